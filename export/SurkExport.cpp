#include "SurkExport.h"

#include "Clock.h"
#include "Cp1252.h"
#include "DM_QZ3.h"
#include "Prompts.h"
#include "SurkError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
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

namespace {
QString selectFrom(const QString& what, TExportMode mode) {
    return QStringLiteral("Select %1 From SURK_QZ3_STAMMDATA S, SURK_QZ3_DATA D Where S.IS_CHECHKED = 1 %2"
                          "AND S.EINTRAG_ID = D.EINTRAG_ID AND %3 ")
        .arg(what, modeFilter(mode), periodCondition());
}
} // namespace

QString exportSql(TExportMode mode) {
    return selectFrom(QStringLiteral("D.*"), mode);
}
QString countSql(TExportMode mode) {
    return selectFrom(QStringLiteral("Count(*)"), mode);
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

} // namespace

TSurkExporter::TSurkExporter(TDataModule_QZ3& dm) : m_dm(dm) {
    writeLine = [](QFileDevice& file, const QByteArray& line) {
        if (file.write(line) != line.size())
            throw SurkError(file.errorString());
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

    // Other workstations may change or delete a record after the export has read it. On a
    // server the query and the registration therefore share one snapshot of their own: the
    // registration of such a record fails, so no record is marked exported while the file
    // holds an older state of it.
    fb::Transaction own;
    if (m_dm.isShared())
        own.start(m_dm.attachment(), m_dm.snapshotOptions());
    m_own = own.isActive() ? &own : nullptr;
    struct Forget {
        TSurkExporter* self;
        ~Forget() { self->m_own = nullptr; }
    } forgetOwn{this};

    const QVariantList params = periodParams(p.start, p.end);
    int rows = 0;
    {
        std::unique_ptr<fb::Statement> count = openQuery(countSql(p.mode), params);
        if (count->next())
            rows = count->value(0).toInt();
    }

    QList<int> ids;
    int written = 0;
    {
        std::unique_ptr<fb::Statement> query = openQuery(exportSql(p.mode), params);
        if (!query->next()) {
            prompts().info(QStringLiteral("Keine Daten im betreffendem Zeitraum gefunden!"));
            return {Outcome::NoData, 0};
        }

        // Every column of the data row except the record id, in the table's order.
        std::vector<int> fields;
        const int idColumn = query->indexOf(QStringLiteral("EINTRAG_ID"));
        for (int i = 0; i < query->columns().size(); ++i)
            if (i != idColumn)
                fields.push_back(i);

        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw SurkError(fileErrorMessage(file.errorString(), fileName));

        progressStart(SurkExport::writingCaption(), rows);
        struct Finish {
            TSurkExporter* self;
            ~Finish() { self->progressFinish(); }
        } finishProgress{this};

        QVariantList values;
        do {
            values.clear();
            for (int i : fields)
                values << query->value(i);
            const QByteArray line = exportLine(values);
            const qint64 lineStart = file.pos();
            try {
                writeLine(file, line);
                ++written;
                if (!p.testRun)
                    ids.append(static_cast<int>(query->value(idColumn).toLongLong()));
            } catch (const std::exception& e) {
                prompts().info(fileErrorMessage(errorText(e), fileName));
                // The next line starts where the failed one did, so no part of it stays.
                file.seek(lineStart);
            }
            progressStep();
        } while (query->next());

        const qint64 end = file.pos();
        const bool complete = file.flush() && (file.size() <= end || file.resize(end));
        const QString closeError = file.errorString();
        file.close();
        if (!complete)
            throw SurkError(fileErrorMessage(closeError, fileName));
    }

    if (p.testRun) {
        prompts().info(
            QStringLiteral(
                "SURK-Export durchgeführt!\r\nSiehe die Datei:\r\n\r\n%1\r\n\r\nAnzahl der Datensätze: %2"
                "\r\n\r\nAchtung: Nur Testlauf:\r\nDie Datensätze wurden NICHT als exportiert registriert!")
                .arg(fileName, QString::number(written)));
        return {Outcome::TestRunWritten, written};
    }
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
    for (qsizetype i = 0; i < ids.size(); ++i)
        progressStep();

    // The browse cursors are read again afterwards, so the list shows the new flags.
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
    } catch (const FbError& e) {
        // Another workstation holds one of the records.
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
            prompts().info(
                QStringLiteral(
                    "Fehler bei der Registrierung der exportierten Datensätze:\r\nError: %1\r\n\r\n"
                    "SQL-Statement:\r\n%2\r\n\r\nDie Registrierung wurde nicht durchgeführt!")
                    .arg(errorText(e), st.sql));
            endRegistration(false);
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
    return m_own ? *m_own : m_dm.IBTransact_Default().get();
}

std::unique_ptr<fb::Statement> TSurkExporter::openQuery(const QString& sql, const QVariantList& params) {
    fb::Transaction& tra = transaction();
    auto stmt = std::make_unique<fb::Statement>(m_dm.attachment(), tra, sql);
    stmt->open(tra, params);
    return stmt;
}

void TSurkExporter::endRegistration(bool commit) {
    if (m_own && commit)
        m_own->commit();
    else if (m_own)
        m_own->rollback();
    else if (commit)
        m_dm.commitRetaining();
    else
        m_dm.rollbackRetaining();
}
