#pragma once

#include "FbApi.h"
#include "RecordRules.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QFileDevice;
class TDataModule_QZ3;

// Which records of the period the export takes, by their export flag.
enum class TExportMode { NoneExport, AllExport, IsExport };

// The period, its description and its tag, as the export dialog derives them.
namespace SurkPeriod {

// "Januar" .. "Dezember" for 1..12.
QString monthName(int month);
// The date text "TT.MM.JJJJ" of the program.
QString dateText(const QDate& date);
// Last day of the month.
QDate monthEnd(int year, int month);

// One of the seven coarse choices.
struct Coarse {
    const char* start; // "01.01."
    const char* end;   // "31.03."
    int fromMonth;
    int toMonth;
    const char* display; // "1. Quartal "
    const char* tag;     // "_1Q"
};
enum CoarseChoice { Quartal1, Quartal2, Quartal3, Quartal4, Halbjahr1, Halbjahr2, Jahr, CoarseCount };
const Coarse& coarse(CoarseChoice choice);

struct Described {
    QString description;
    QString tag;
};
// Description and tag of a coarse choice; year is the year's text as shown.
Described describeCoarse(CoarseChoice choice, const QString& year);
// Description and tag of a period between two dates (end not before start); the texts are
// those of the fields the dates came from.
Described describeRange(const QDate& start, const QDate& end, const QString& startText,
                        const QString& endText);

// The same day and month in another year. A day past the month's end there becomes the
// month's last day (29.02.2012 gives 28.02.2011); with keepMonthEnd the last day of a month
// stays the last day (28.02.2011 gives 29.02.2012).
QDate inYear(const QDate& date, int year, bool keepMonthEnd);

// The text as it can stand in a file name on Linux and on Windows: every character that one
// of them refuses in a name (the control characters and / \ : * ? " < > |) becomes "_".
QString fileNamePart(const QString& text);

// The folder of the current file name (see SurkExport::absoluteFileName; a name ending in
// "/" or naming a folder is that folder), then the facility id as a file name part,
// "_SURK_QZ3_Exp_", the tag and ".Txt". An empty name gives the home folder.
QString defaultFileName(const QString& current, const QString& einrId, const QString& tag);

} // namespace SurkPeriod

namespace SurkExport {

// The export file a typed name stands for: blanks around it dropped, a leading "~" or a
// relative name taken from the home folder, "." and ".." resolved. Empty for an empty name.
QString absoluteFileName(const QString& typed);

// "AND S.IS_EXPORTED = 0 " and so on.
QString modeFilter(TExportMode mode);

// The condition that puts a record into the period (RecordRules), over the data row's date.
inline QString periodCondition(const QString& column = QStringLiteral("D.AN_DATUM")) {
    return RecordRules::periodCondition(column);
}
using RecordRules::periodParams;

// The key JJJJMMTT of a date text "TT.MM.JJJJ" (blanks may follow) that names a real day,
// as a number; 0 for a blank, malformed or impossible date. The same test as
// periodCondition's, made on the fetched text.
int dayKey(const char* text, qsizetype length);
inline int dayKey(const QDate& date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// The export query: the data rows (D.*) of the completed records whose AN_DATUM may lie in
// the period, with the master row's IS_EXPORTED last. The database compares only the
// year-month-day key of AN_DATUM (exportParams); which dates are real days, the export
// tells from the fetched text (dayKey), much faster than the database would.
QString exportSql(TExportMode mode);
QVariantList exportParams(const QDate& start, const QDate& end);

// Removes leading and trailing blanks and control characters (bytes up to 0x20).
QByteArray trimmed(const QByteArray& bytes);
// Appends one field and its ";": NULL empty, integers in decimal, text as its own bytes
// (trimmed; a control character inside it, such as a line break, written as a blank).
void appendField(QByteArray& line, const QVariant& value);
void appendTextField(QByteArray& line, const char* text, qsizetype length);
void appendIntegerField(QByteArray& line, qint64 value);
// One record's line: every value as a field with its ";", then CR LF.
QByteArray exportLine(const QVariantList& values);

// The characters that break an exported line's fields (RecordRules).
using RecordRules::breaksField;

// One registration statement: its text (as shown when it fails) and its values.
struct RegistrationStatement {
    QString sql;
    QString date;
    QList<int> ids;
};
// UPDATE statements registering the ids, at most 20 ids each.
QList<RegistrationStatement> registrationStatements(const QList<int>& ids, const QString& date);

inline constexpr int kIdsPerStatement = 20;

// Captions of the progress display while the file is written and while the records are
// registered.
inline QString writingCaption() {
    return QStringLiteral("Export-Datei wird geschrieben...");
}
inline QString registeringCaption() {
    return QStringLiteral("Exportierte Datensätze werden registriert...");
}

} // namespace SurkExport

// The progress display of the dialog; the export and the registration drive it.
class TExportProgress {
public:
    virtual ~TExportProgress() = default;
    virtual void start(const QString& caption, int maximum) = 0;
    virtual void step() = 0;
    virtual void setPosition(int position) = 0;
    virtual void finish() = 0;
};

// Writes the export file of a period and registers the exported records.
class TSurkExporter {
public:
    struct Params {
        QDate start;
        QDate end;
        TExportMode mode = TExportMode::NoneExport;
        QString fileName; // as typed; see SurkExport::absoluteFileName
        bool testRun = true;
    };
    // WriteFailed: the file could not be written completely; nothing was registered and the
    // file was removed (or named as incomplete when it could not be).
    enum class Outcome {
        Refused,
        NotOverwritten,
        NoData,
        TestRunWritten,
        Registered,
        RegistrationFailed,
        WriteFailed
    };
    struct Result {
        Outcome outcome = Outcome::Refused;
        int count = 0;
    };

    // Writes one finished line; throws with the error's text when it fails.
    using LineWriter = std::function<void(QFileDevice& file, const QByteArray& line)>;
    // Executes one registration statement in the default transaction.
    using StatementRunner = std::function<void(const SurkExport::RegistrationStatement& statement)>;

    explicit TSurkExporter(TDataModule_QZ3& dm);

    // The export run. Messages go through prompts(); errors the run does not handle itself
    // (query failed, file not created) propagate.
    Result run(const Params& params);
    // Marks the records exported today; false when it failed (its message was shown).
    bool registerExported(const QList<int>& ids);

    void setProgress(TExportProgress* progress) { m_progress = progress; }
    LineWriter writeLine;
    StatementRunner executeStatement;

private:
    void progressStart(const QString& caption, int maximum);
    void progressStep();
    void progressPosition(int position);
    void progressFinish();
    bool executeRegistration(const QList<SurkExport::RegistrationStatement>& statements);
    void executePrepared(const SurkExport::RegistrationStatement& statement);
    // The run's own transaction while there is one, else one of the registration's own.
    fb::Transaction& transaction();
    std::unique_ptr<fb::Statement> openQuery(const QString& sql, const QVariantList& params);
    void endRegistration(bool commit);

    TDataModule_QZ3& m_dm;
    fb::Transaction* m_own = nullptr;
    fb::Transaction m_single;
    TExportProgress* m_progress = nullptr;
    // Prepared UPDATEs by their number of ids, kept for one registration.
    std::map<qsizetype, std::unique_ptr<fb::Statement>> m_prepared;
    // How many of the records a run hands to the registration were not exported before, and
    // how many held neither 0 nor 1.
    std::optional<std::pair<int, int>> m_registeredFlags;
};
