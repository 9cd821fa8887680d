#include "SurkExport.h"

#include "BusyScope.h"
#include "Clock.h"
#include "Cp1252.h"
#include "DM_QZ3.h"
#include "PrivateFile.h"
#include "Prompts.h"
#include "SurkError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace SurkPeriod {

QString monthName(int month) {
    static const std::array<const char*, 12> names = {"Januar",    "Februar", "März",     "April",
                                                      "Mai",       "Juni",    "Juli",     "August",
                                                      "September", "Oktober", "November", "Dezember"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf8(names[static_cast<std::size_t>(month - 1)]);
}

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QDate monthEnd(int year, int month) {
    if (month == 12)
        return QDate(year + 1, 1, 1).addDays(-1);
    return QDate(year, month + 1, 1).addDays(-1);
}

const Coarse& coarse(CoarseChoice choice) {
    static const std::array<Coarse, CoarseCount> table = {{
        {"01.01.", "31.03.", 1, 3, "1. Quartal ", "_1Q"},
        {"01.04.", "30.06.", 4, 6, "2. Quartal ", "_2Q"},
        {"01.07.", "30.09.", 7, 9, "3. Quartal ", "_3Q"},
        {"01.10.", "31.12.", 10, 12, "4. Quartal ", "_4Q"},
        {"01.01.", "30.06.", 1, 6, "1. Halbjahr ", "_1H"},
        {"01.07.", "31.12.", 7, 12, "2. Halbjahr ", "_2H"},
        {"01.01.", "31.12.", 1, 12, "Jahr ", ""},
    }};
    return table[static_cast<std::size_t>(choice)];
}

Described describeCoarse(CoarseChoice choice, const QString& year) {
    const Coarse& c = coarse(choice);
    const QString start = QString::fromLatin1(c.start) + year;
    const QString end = QString::fromLatin1(c.end) + year;
    return {QString::fromLatin1(c.display) + year + QStringLiteral(" (") + start + QStringLiteral(" -- ") +
                end + QStringLiteral(")"),
            year + QString::fromLatin1(c.tag)};
}

Described describeRange(const QDate& start, const QDate& end, const QString& startText,
                        const QString& endText) {
    const int y1 = start.year(), m1 = start.month();
    const int y2 = end.year(), m2 = end.month();
    const QString texts =
        QStringLiteral(" (") + startText + QStringLiteral(" -- ") + endText + QStringLiteral(")");
    const auto mm = [](int m) { return QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')); };
    if (y1 != y2)
        return {monthName(m1) + u' ' + QString::number(y1) + QStringLiteral(" -- ") + monthName(m2) + u' ' +
                    QString::number(y2) + texts,
                QString::number(y1) + u'_' + QString::number(y2)};
    if (m1 == m2)
        return {monthName(m1) + u' ' + QString::number(y1) + texts, QString::number(y1) + u'_' + mm(m1)};
    return {monthName(m1) + QStringLiteral(" -- ") + monthName(m2) + u' ' + QString::number(y1) + texts,
            QString::number(y1) + u'_' + mm(m1) + u'_' + mm(m2)};
}

QDate inYear(const QDate& date, int year, bool keepMonthEnd) {
    const int last = QDate(year, date.month(), 1).daysInMonth();
    const bool monthEnd = keepMonthEnd && date.day() == date.daysInMonth();
    return QDate(year, date.month(), monthEnd ? last : std::min(date.day(), last));
}

QString fileNamePart(const QString& text) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString part = text;
    for (QChar& c : part)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c))
            c = u'_';
    return part;
}

QString defaultFileName(const QString& current, const QString& einrId, const QString& tag) {
    const QString name =
        fileNamePart(einrId) + QStringLiteral("_SURK_QZ3_Exp_") + tag + QStringLiteral(".Txt");
    const QString path = SurkExport::absoluteFileName(current);
    if (path.isEmpty())
        return QDir(QDir::homePath()).filePath(name);
    // The folder is taken as a path, never by looking for separators in the text: a "/"
    // inside a facility id that an older name holds does not add a folder.
    const bool isFolder = current.trimmed().endsWith(u'/') || QFileInfo(path).isDir();
    return QDir(isFolder ? path : QFileInfo(path).path()).filePath(name);
}

} // namespace SurkPeriod

namespace SurkExport {

QString absoluteFileName(const QString& typed) {
    QString name = typed.trimmed();
    if (name.isEmpty())
        return {};
    if (name == u'~' || name.startsWith(QStringLiteral("~/")))
        name = QDir::homePath() + name.mid(1);
    if (QDir::isRelativePath(name))
        name = QDir(QDir::homePath()).filePath(name);
    return QDir::cleanPath(name);
}

QString modeFilter(TExportMode mode) {
    switch (mode) {
    case TExportMode::NoneExport:
        return QStringLiteral("AND S.IS_EXPORTED = 0 ");
    case TExportMode::IsExport:
        return QStringLiteral("AND S.IS_EXPORTED = 1 ");
    case TExportMode::AllExport:
        break;
    }
    return QStringLiteral(" ");
}


QString exportSql(TExportMode mode) {
    const QString c = QStringLiteral("D.AN_DATUM");
    return QStringLiteral(
               "Select D.*, S.IS_EXPORTED From SURK_QZ3_STAMMDATA S, SURK_QZ3_DATA D Where "
               "S.IS_CHECHKED = 1 %1AND S.EINTRAG_ID = D.EINTRAG_ID AND "
               "SUBSTRING(%2 FROM 7 FOR 4) || SUBSTRING(%2 FROM 4 FOR 2) || SUBSTRING(%2 FROM 1 FOR 2) "
               "BETWEEN ? AND ? ")
        .arg(modeFilter(mode), c);
}

QVariantList exportParams(const QDate& start, const QDate& end) {
    const QString key = QStringLiteral("yyyyMMdd");
    return {start.toString(key), end.toString(key)};
}

QList<RegistrationStatement> registrationStatements(const QList<int>& ids, const QString& date) {
    static const QString sql =
        QStringLiteral("UPDATE SURK_QZ3_STAMMDATA \r\nSET EXPORT_DATE = '%1', IS_EXPORTED = 1 \r\n"
                       "WHERE EINTRAG_ID IN (%2) ");
    QList<RegistrationStatement> statements;
    RegistrationStatement next{{}, date, {}};
    QString joined;
    const auto keep = [&] {
        next.sql = sql.arg(date, joined);
        statements << next;
        next.ids.clear();
        joined.clear();
    };
    for (int id : ids) {
        if (!next.ids.isEmpty())
            joined += QStringLiteral(", ");
        joined += QString::number(id);
        next.ids << id;
        if (next.ids.size() == kIdsPerStatement)
            keep();
    }
    if (!next.ids.isEmpty())
        keep();
    return statements;
}

} // namespace SurkExport

namespace {

QString errorText(const std::exception& e) {
    if (const auto* s = dynamic_cast<const SurkError*>(&e))
        return s->message();
    return QString::fromLocal8Bit(e.what());
}

QString fileErrorMessage(const QString& error, const QString& fileName) {
    return QStringLiteral("Error \"%1\" bei der Datei %2").arg(error, fileName);
}

// Why a write failed. Qt names no reason when part of its buffer reached the file before the
// disk was full; the system's own error of the failed call does.
QString writeErrorText(const QFileDevice& file, int error) {
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return file.errorString();
}

// The one message of a run that could not write its file.
QString writeFailedMessage(const QString& error, const QString& fileName, bool removed) {
    return fileErrorMessage(error, fileName) +
           QStringLiteral(
               "\r\n\r\nDer Export wurde abgebrochen; kein Datensatz wurde als exportiert registriert.\r\n") +
           (removed ? QStringLiteral("Die unvollständige Datei wurde gelöscht.")
                    : QStringLiteral("Die Datei %1 ist unvollständig und darf nicht verwendet werden.")
                          .arg(fileName));
}

// The file of a failed run goes, unless it is no file of its own (a device).
bool removePartialFile(const QString& fileName) {
    if (!QFileInfo(fileName).isFile())
        return false;
    return QFile::remove(fileName);
}

} // namespace

TSurkExporter::TSurkExporter(TDataModule_QZ3& dm) : m_dm(dm) {
    writeLine = [](QFileDevice& file, const QByteArray& line) {
        errno = 0;
        if (file.write(line) != line.size())
            throw SurkError(writeErrorText(file, errno));
    };
    executeStatement = [this](const SurkExport::RegistrationStatement& st) { executePrepared(st); };
}

void TSurkExporter::progressStart(const QString& caption, int maximum) {
    if (m_progress)
        m_progress->start(caption, maximum);
}
void TSurkExporter::progressStep() {
    if (m_progress)
        m_progress->step();
}
void TSurkExporter::progressPosition(int position) {
    if (m_progress)
        m_progress->setPosition(position);
}
void TSurkExporter::progressFinish() {
    if (m_progress)
        m_progress->finish();
}

TSurkExporter::Result TSurkExporter::run(const Params& p) {
    using namespace SurkExport;
    const QString startText = SurkPeriod::dateText(p.start);
    const QString endText = SurkPeriod::dateText(p.end);
    if (p.end < p.start) {
        prompts().info(
            QStringLiteral("Ungültiger Zeitraum: Das Von-Datum \"%1\" liegt nach dem Bis-Datum \"%2\"!\r\n"
                           "Es wird keine Export-Datei erstellt.")
                .arg(startText, endText));
        return {Outcome::Refused, 0};
    }

    // Every message names the file with its full path, so the user finds it.
    const QString fileName = SurkExport::absoluteFileName(p.fileName);
    if (fileName.isEmpty()) {
        prompts().info(QStringLiteral("Bitte den Namen der Export-Datei angeben!"));
        return {Outcome::Refused, 0};
    }
    if (QFileInfo(fileName).isDir()) {
        prompts().info(QStringLiteral("\"%1\" ist ein Ordner.\r\nBitte den Namen der Export-Datei angeben!")
                           .arg(fileName));
        return {Outcome::Refused, 0};
    }
    if (QFileInfo::exists(fileName) &&
        !prompts().ask(
            QStringLiteral(
                "Die Datei \r\n\r\n\"%1\"\r\n\r\nexistiert bereits! \r\nSoll die Datei überschrieben werden?")
                .arg(fileName)))
        return {Outcome::NotOverwritten, 0};

    // Other workstations may change or delete a record after the export has read it. The
    // query and the registration therefore share one snapshot of their own: the registration
    // of such a record fails, so no record is marked exported while the file holds an older
    // state of it.
    m_dm.ensureConnected();
    fb::Transaction own;
    own.start(m_dm.attachment(), m_dm.snapshotOptions());
    m_own = &own;
    struct Forget {
        TSurkExporter* self;
        ~Forget() { self->m_own = nullptr; }
    } forgetOwn{this};

    QList<int> ids;
    int written = 0;
    // Why the file could not be written completely.
    std::optional<QString> writeError;
    // Flags before the registration, for the data module's kept counts.
    int wereNotExported = 0, wereOther = 0;
    {
        const BusyScope busy;
        std::unique_ptr<fb::Statement> query = openQuery(exportSql(p.mode), exportParams(p.start, p.end));

        // Every column of the data row except the record id, in the table's order; then the
        // master row's export flag.
        const int idColumn = query->indexOf(QStringLiteral("EINTRAG_ID"));
        const int dateColumn = query->indexOf(QStringLiteral("AN_DATUM"));
        const int flagColumn = static_cast<int>(query->columns().size()) - 1;
        std::vector<int> fields;
        for (int i = 0; i < flagColumn; ++i)
            if (i != idColumn)
                fields.push_back(i);

        const int fromKey = dayKey(p.start);
        const int toKey = dayKey(p.end);
        const auto nextInPeriod = [&] {
            while (query->next()) {
                const fb::Statement::RawValue date = query->raw(dateColumn);
                if (date.kind != fb::Statement::RawValue::Text)
                    continue;
                const int key = dayKey(date.text, date.length);
                if (key != 0 && key >= fromKey && key <= toKey)
                    return true;
            }
            return false;
        };
        if (!nextInPeriod()) {
            // Nothing of the run stays open while the message is shown.
            query.reset();
            own.rollback();
            prompts().info(QStringLiteral("Keine Daten im betreffendem Zeitraum gefunden!"));
            return {Outcome::NoData, 0};
        }

        // The file holds patient data: the user's alone.
        QFile file(fileName);
        if (!PrivateFile::open(file, QIODevice::WriteOnly | QIODevice::Truncate))
            throw SurkError(fileErrorMessage(file.errorString(), fileName));

        // Counting the rows first would read both tables a second time. The rows come in the
        // order of the master table, which is the order of the record ids but for gaps that
        // later records filled: the share of the ids passed tells how far the run has come.
        const std::optional<int> largestId = m_dm.largestId();
        progressStart(SurkExport::writingCaption(), 100);
        struct Finish {
            TSurkExporter* self;
            ~Finish() { self->progressFinish(); }
        } finishProgress{this};
        int percent = 0;

        QByteArray line;
        do {
            const qint64 id = query->raw(idColumn).integer;
            line.clear();
            for (int i : fields) {
                const fb::Statement::RawValue v = query->raw(i);
                switch (v.kind) {
                case fb::Statement::RawValue::Null:
                    line += ';';
                    break;
                case fb::Statement::RawValue::Integer:
                    appendIntegerField(line, v.integer);
                    break;
                case fb::Statement::RawValue::Text:
                    appendTextField(line, v.text, v.length);
                    break;
                case fb::Statement::RawValue::Other:
                    appendField(line, query->value(i));
                    break;
                }
            }
            line += "\r\n";
            // A line that cannot be written (a full disk) ends the run: the next ones would
            // fail the same way, and a file without some records must not go out.
            try {
                writeLine(file, line);
            } catch (const std::exception& e) {
                writeError = errorText(e);
                break;
            }
            ++written;
            if (!p.testRun) {
                ids.append(static_cast<int>(id));
                const fb::Statement::RawValue flag = query->raw(flagColumn);
                wereNotExported += flag.integer == 0;
                wereOther += flag.integer != 0 && flag.integer != 1;
            }
            if (largestId && *largestId > 0) {
                const int now = static_cast<int>(std::clamp<qint64>(id * 100 / *largestId, 0, 100));
                if (now > percent) {
                    percent = now;
                    progressPosition(percent);
                }
            }
        } while (nextInPeriod());

        if (!writeError) {
            progressPosition(100);
            const qint64 end = file.pos();
            errno = 0;
            if (!file.flush() || (file.size() > end && !file.resize(end)))
                writeError = writeErrorText(file, errno);
        }
        file.close();
    }

    if (writeError) {
        // Nothing of the run stays open while the message is shown, and nothing is
        // registered; the file that holds only a part goes.
        own.rollback();
        const bool removed = removePartialFile(fileName);
        prompts().info(writeFailedMessage(*writeError, fileName, removed));
        return {Outcome::WriteFailed, 0};
    }

    if (p.testRun) {
        own.rollback();
        prompts().info(
            QStringLiteral(
                "SURK-Export durchgeführt!\r\nSiehe die Datei:\r\n\r\n%1\r\n\r\nAnzahl der Datensätze: %2"
                "\r\n\r\nAchtung: Nur Testlauf:\r\nDie Datensätze wurden NICHT als exportiert registriert!")
                .arg(fileName, QString::number(written)));
        return {Outcome::TestRunWritten, written};
    }
    m_registeredFlags = {wereNotExported, wereOther};
    if (!registerExported(ids))
        return {Outcome::RegistrationFailed, written};
    prompts().info(
        QStringLiteral(
            "SURK-Export durchgeführt!\r\nSiehe die Datei:\r\n\r\n%1\r\n\r\nAnzahl der Datensätze: %2"
            "\r\n\r\nDie Datensätze wurden als exportiert registriert!")
            .arg(fileName, QString::number(written)));
    return {Outcome::Registered, written};
}

bool TSurkExporter::registerExported(const QList<int>& ids) {
    const QString today = SurkPeriod::dateText(appclock::today());

    progressStart(SurkExport::registeringCaption(), static_cast<int>(ids.size()));
    struct Finish {
        TSurkExporter* self;
        ~Finish() { self->progressFinish(); }
    } finishProgress{this};
    const auto statements = SurkExport::registrationStatements(ids, today);
    progressPosition(static_cast<int>(ids.size()));
    // Known only for the records the run itself exported.
    const std::optional<std::pair<int, int>> flags = std::exchange(m_registeredFlags, std::nullopt);

    // The browse cursors are read again afterwards, so the list shows the new flags.
    const BusyScope busy;
    m_dm.SetTablesActive(false);
    bool ok = false;
    try {
        ok = executeRegistration(statements);
    } catch (...) {
        m_prepared.clear();
        try {
            m_dm.SetTablesActive(true);
        } catch (...) {
        }
        throw;
    }
    m_prepared.clear();
    if (ok && flags)
        m_dm.recordsRegistered(flags->first, flags->second);
    else if (ok)
        m_dm.countsChanged();
    m_dm.SetTablesActive(true);
    return ok;
}

void TSurkExporter::executePrepared(const SurkExport::RegistrationStatement& st) {
    // The same text is prepared once per group size; the values are bound.
    std::unique_ptr<fb::Statement>& stmt = m_prepared[st.ids.size()];
    fb::Transaction& tra = transaction();
    if (!stmt) {
        QStringList marks;
        for (qsizetype i = 0; i < st.ids.size(); ++i)
            marks << QStringLiteral("?");
        stmt = std::make_unique<fb::Statement>(
            m_dm.attachment(), tra,
            QStringLiteral(
                "UPDATE SURK_QZ3_STAMMDATA SET EXPORT_DATE = ?, IS_EXPORTED = 1 WHERE EINTRAG_ID IN (%1)")
                .arg(marks.join(QStringLiteral(", "))));
    }
    QVariantList params{st.date};
    for (int id : st.ids)
        params << id;
    try {
        stmt->execute(tra, params);
    } catch (const ConnectionLostError&) {
        throw;
    } catch (const FbError& e) {
        // Another workstation holds one of the records, or has changed it since the export
        // read it (the snapshot cannot tell which).
        if (fb::isConcurrencyConflict(e))
            throw RecordConflictError(RecordConflictError::Action::Register);
        throw;
    }
    // A record deleted at another workstation since the export read it.
    if (stmt->affectedRows() != st.ids.size())
        throw RecordConflictError(RecordConflictError::Action::Register);
}

bool TSurkExporter::executeRegistration(const QList<SurkExport::RegistrationStatement>& statements) {
    for (const auto& st : statements) {
        try {
            executeStatement(st);
        } catch (const std::exception& e) {
            // Rolled back before the message: while it is shown, no other workstation waits
            // for the records this run has already marked.
            const QString message =
                QStringLiteral(
                    "Fehler bei der Registrierung der exportierten Datensätze:\r\nError: %1\r\n\r\n"
                    "SQL-Statement:\r\n%2\r\n\r\nDie Registrierung wurde nicht durchgeführt!")
                    .arg(errorText(e), st.sql);
            try {
                endRegistration(false);
            } catch (...) {
            }
            prompts().info(message);
            return false;
        }
    }
    try {
        endRegistration(true);
    } catch (...) {
        try {
            endRegistration(false);
        } catch (...) {
        }
        throw;
    }
    return true;
}

fb::Transaction& TSurkExporter::transaction() {
    if (m_own)
        return *m_own;
    // A registration on its own (not after a run of this exporter): a snapshot of its own too.
    if (!m_single.isActive()) {
        m_dm.ensureConnected();
        m_single.start(m_dm.attachment(), m_dm.snapshotOptions());
    }
    return m_single;
}

std::unique_ptr<fb::Statement> TSurkExporter::openQuery(const QString& sql, const QVariantList& params) {
    fb::Transaction& tra = transaction();
    auto stmt = std::make_unique<fb::Statement>(m_dm.attachment(), tra, sql);
    stmt->open(tra, params);
    return stmt;
}

void TSurkExporter::endRegistration(bool commit) {
    fb::Transaction& tra = transaction();
    if (commit)
        tra.commit();
    else
        tra.rollback();
}
