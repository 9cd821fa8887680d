#pragma once

#include "SurkExport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// One export run that wrote a file.
struct ExportLogEntry {
    QDateTime time;
    QString period; // the period's description as the export dialog showed it
    QDate start;
    QDate end;
    TExportMode mode = TExportMode::NoneExport;
    bool testRun = true;
    // The records were registered as exported; false for a test run and for a registration
    // that failed.
    bool registered = false;
    QString fileName; // full path
    int count = 0;
    // From the department log of a server database only: who ran it, and where.
    QString user;
    QString workstation;
};

class TDataModule_QZ3;

// The export log: every export run that wrote a file, one line each, appended to a text file
// in the user's data folder so that the QA officer can see what went out when. Each line is
// one JSON object (UTF-8), so a file name or period holding any character stays one line.
namespace ExportLog {

// <user's data folder>/VELK_SURK_QZ3/Export-Protokoll.txt
QString defaultFilePath();

// Appends the run; throws SurkError with the system's text when the file cannot be written.
void append(const QString& logFile, const ExportLogEntry& entry);
// Every run of the log, newest first; a line that cannot be read is skipped. An empty list
// when there is no log yet.
QList<ExportLogEntry> read(const QString& logFile);

// Logs a run of the export dialog when it wrote a file (a test run, a registered run or one
// whose registration failed); period is the description the dialog showed. A log that cannot
// be written is said in a message box; the export itself stands.
void record(const QString& logFile, const TSurkExporter::Params& params, const TSurkExporter::Result& result,
            const QString& period);

// The department log of a database on a server (DatabaseRights::keepsLog) keeps the runs
// of every workstation. recordInDatabase adds a run that wrote a file through the log's
// procedure (the server adds the time, the user and the workstation); a run it cannot add is
// said in a message box, and the export itself stands.
void recordInDatabase(TDataModule_QZ3& dm, const TSurkExporter::Params& params,
                      const TSurkExporter::Result& result, const QString& period);
// Every run of the department log, newest first.
QList<ExportLogEntry> readDatabase(TDataModule_QZ3& dm);

// "nicht exportierte", "alle", "bereits exportierte"
QString modeText(TExportMode mode);
// "Testlauf", "registriert" or "Registrierung fehlgeschlagen"
QString outcomeText(const ExportLogEntry& entry);

} // namespace ExportLog
