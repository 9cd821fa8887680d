/*
 * Keeps the export log in two places: a JSON-lines file per user, and a department table that is
 * written through a stored procedure. record and recordInDatabase first filter out runs that wrote
 * no file, then build the entry from the run's parameters and result. A failure to write either
 * log becomes an info message, so the export result stands. read and readDatabase both return
 * entries newest first. modeKey and modeFromKey give the mode keys that the file and the database
 * share.
 */
#include "ExportLog.h"

#include "Clock.h"
#include "Cp1252.h"
#include "DM_QZ3.h"
#include "PrivateFile.h"
#include "Prompts.h"
#include "SurkError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace ExportLog {

namespace {

// Used both to write and to parse the von/bis dates; changing it makes dates in existing lines
// unreadable.
const QString kDate = QStringLiteral("dd.MM.yyyy");

// A value outside the enum yields an empty key, which modeFromKey never matches.
QString modeKey(TExportMode mode) {
    switch (mode) {
    case TExportMode::NoneExport:
        return QStringLiteral("NoneExport");
    case TExportMode::AllExport:
        return QStringLiteral("AllExport");
    case TExportMode::IsExport:
        return QStringLiteral("IsExport");
    }
    return {};
}

// On no match, mode is left as the caller set it; readDatabase relies on this to keep the entry's
// default NoneExport.
bool modeFromKey(const QString& key, TExportMode& mode) {
    for (TExportMode m : {TExportMode::NoneExport, TExportMode::AllExport, TExportMode::IsExport})
        if (modeKey(m) == key) {
            mode = m;
            return true;
        }
    return false;
}

// A text for a VARCHAR of the log: what Windows-1252 cannot hold becomes "?", and it is cut
// to the column's width.
QString logText(const QString& text, int width) {
    // The check is per character, so a 120-character text with one unencodable sign keeps its
    // first 100 characters with that sign as "?" when width is 100.
    QString out;
    for (const QChar c : text)
        out += cp1252::canEncode(c) ? c : QLatin1Char('?');
    return out.left(width);
}

// Refused, NotOverwritten, NoData and WriteFailed leave no file behind, so they are not logged.
bool loggedRun(const TSurkExporter::Result& result) {
    using Outcome = TSurkExporter::Outcome;
    return result.outcome == Outcome::TestRunWritten || result.outcome == Outcome::Registered ||
           result.outcome == Outcome::RegistrationFailed;
}

} // namespace

QString defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/VELK_SURK_QZ3/Export-Protokoll.txt");
}

void append(const QString& logFile, const ExportLogEntry& e) {
    const QJsonObject o{
        {QStringLiteral("zeit"), e.time.toString(Qt::ISODate)},
        {QStringLiteral("zeitraum"), e.period},
        {QStringLiteral("von"), e.start.toString(kDate)},
        {QStringLiteral("bis"), e.end.toString(kDate)},
        {QStringLiteral("modus"), modeKey(e.mode)},
        {QStringLiteral("testlauf"), e.testRun},
        {QStringLiteral("registriert"), e.registered},
        {QStringLiteral("datei"), e.fileName},
        {QStringLiteral("anzahl"), e.count},
    };
    // Compact JSON holds no raw line breaks (they are escaped inside strings), so the trailing
    // '\n' is the only separator between entries.
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    {
        // The owner-only umask is scoped to mkpath alone, so any folders created are private; the
        // file itself is opened privately afterwards.
        const PrivateFile::OwnerOnlyUmask ownerOnly;
        QDir().mkpath(QFileInfo(logFile).absolutePath());
    }
    QFile f(logFile);
    // One write in append mode: a line never lands inside another program's line. The log
    // names the export files and periods: the user's alone.
    if (!PrivateFile::open(f, QIODevice::WriteOnly | QIODevice::Append) || f.write(line) != line.size() ||
        !f.flush())
        throw SurkError(QStringLiteral("Das Export-Protokoll \"%1\" kann nicht geschrieben werden:\r\n%2")
                            .arg(QDir::toNativeSeparators(logFile), f.errorString()));
}

QList<ExportLogEntry> read(const QString& logFile) {
    QList<ExportLogEntry> entries;
    QFile f(logFile);
    // A missing or unreadable log gives an empty list, not an error.
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    // The text after the last '\n' is an empty element; it parses to an empty object and is
    // skipped like any broken line.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        ExportLogEntry e;
        e.time = QDateTime::fromString(o.value(QStringLiteral("zeit")).toString(), Qt::ISODate);
        // Only the time and mode are required; any other missing field falls back to an empty,
        // zero or false value.
        if (!e.time.isValid() || !modeFromKey(o.value(QStringLiteral("modus")).toString(), e.mode))
            continue;
        e.period = o.value(QStringLiteral("zeitraum")).toString();
        e.start = QDate::fromString(o.value(QStringLiteral("von")).toString(), kDate);
        e.end = QDate::fromString(o.value(QStringLiteral("bis")).toString(), kDate);
        e.testRun = o.value(QStringLiteral("testlauf")).toBool();
        e.registered = o.value(QStringLiteral("registriert")).toBool();
        e.fileName = o.value(QStringLiteral("datei")).toString();
        e.count = o.value(QStringLiteral("anzahl")).toInt();
        entries << e;
    }
    // The file is in the order of the runs; a clock set back keeps that order too.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

void record(const QString& logFile, const TSurkExporter::Params& params, const TSurkExporter::Result& result,
            const QString& period) {
    using Outcome = TSurkExporter::Outcome;
    if (!loggedRun(result))
        return;
    ExportLogEntry e;
    // The time is taken when logging, after the run and its message boxes.
    e.time = appclock::now();
    e.period = period;
    e.start = params.start;
    e.end = params.end;
    e.mode = params.mode;
    // A RegistrationFailed run has both flags false, which outcomeText shows as the failed
    // registration.
    e.testRun = result.outcome == Outcome::TestRunWritten;
    e.registered = result.outcome == Outcome::Registered;
    // This is the same absolute path that the run's messages named.
    e.fileName = SurkExport::absoluteFileName(params.fileName);
    e.count = result.count;
    // append throws SurkError; catching it here keeps a log failure from undoing the finished
    // export.
    try {
        append(logFile, e);
    } catch (const SurkError& error) {
        prompts().info(error.message());
    }
}

void recordInDatabase(TDataModule_QZ3& dm, const TSurkExporter::Params& params,
                      const TSurkExporter::Result& result, const QString& period) {
    using Outcome = TSurkExporter::Outcome;
    if (!loggedRun(result))
        return;
    const QString date = QStringLiteral("dd.MM.yyyy");
    try {
        dm.ensureConnected();
        fb::Transaction tra(dm.attachment(), dm.writeOptions());
        fb::Statement st(
            dm.attachment(), tra,
            QStringLiteral("EXECUTE PROCEDURE %1 (?, ?, ?, ?, ?, ?, ?, ?)").arg(DatabaseRights::kLogExport));
        // The parameters follow the procedure's order. Period text is cut to 100 and the file name
        // to 1000. A test run sends 1,0, a registered run 0,1, and a failed registration 0,0.
        st.execute(tra, {logText(period, 100), params.start.toString(date), params.end.toString(date),
                         modeKey(params.mode), result.outcome == Outcome::TestRunWritten ? 1 : 0,
                         result.outcome == Outcome::Registered ? 1 : 0,
                         logText(SurkExport::absoluteFileName(params.fileName), 1000), result.count});
        tra.commit();
    } catch (const SurkError& error) {
        prompts().info(
            QStringLiteral("Der Export konnte nicht in das Protokoll der Datenbank eingetragen werden:"
                           "\r\n\r\n%1")
                .arg(error.message()));
    }
}

// Unlike the record functions, this one lets database errors reach the caller.
QList<ExportLogEntry> readDatabase(TDataModule_QZ3& dm) {
    dm.ensureConnected();
    fb::Transaction tra(dm.attachment(), TDataModule_QZ3::readOptions());
    fb::Statement st(
        dm.attachment(), tra,
        QStringLiteral("SELECT ZEITPUNKT, ZEITRAUM, VON, BIS, MODUS, TESTLAUF, REGISTRIERT, DATEI, "
                       "ANZAHL, BENUTZER, ADRESSE, ARBEITSPLATZ FROM %1 WHERE AKTION = 'EXPORT' "
                       "ORDER BY PROTOKOLL_ID DESC")
            .arg(DatabaseRights::kLogTable));
    st.open(tra);
    // Text columns are decoded from Windows-1252 and trimmed of surrounding blanks.
    const auto text = [&](int i) { return cp1252::decode(st.value(i).toByteArray()).trimmed(); };
    QList<ExportLogEntry> entries;
    while (st.next()) {
        ExportLogEntry e;
        e.time = st.value(0).toDateTime();
        e.period = text(1);
        e.start = QDate::fromString(text(2), kDate);
        e.end = QDate::fromString(text(3), kDate);
        // An unknown mode key keeps the default NoneExport.
        modeFromKey(text(4), e.mode);
        e.testRun = st.value(5).toInt() != 0;
        e.registered = st.value(6).toInt() != 0;
        e.fileName = text(7);
        e.count = st.value(8).toInt();
        e.user = text(9);
        const QString address = text(10);
        const QString host = text(11);
        // Address "a" with host "h" gives "a (h)"; an empty host, or one equal to the address,
        // gives just "a".
        e.workstation =
            host.isEmpty() || host == address ? address : QStringLiteral("%1 (%2)").arg(address, host);
        entries << e;
    }
    tra.commit();
    return entries;
}

QString modeText(TExportMode mode) {
    switch (mode) {
    case TExportMode::NoneExport:
        return QStringLiteral("nicht exportierte");
    case TExportMode::AllExport:
        return QStringLiteral("alle");
    case TExportMode::IsExport:
        return QStringLiteral("bereits exportierte");
    }
    return {};
}

// testRun is checked first, so a test-run entry never reads as failed, whatever registered holds.
QString outcomeText(const ExportLogEntry& e) {
    if (e.testRun)
        return QStringLiteral("Testlauf");
    return e.registered ? QStringLiteral("registriert") : QStringLiteral("Registrierung fehlgeschlagen");
}

} // namespace ExportLog
