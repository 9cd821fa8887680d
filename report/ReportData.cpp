#include "ReportData.h"

#include "Cp1252.h"
#include "FbApi.h"
#include "RecordRules.h"
#include "RecordValue.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString textOf(const QVariant& v) {
    return v.isValid() ? cp1252::decode(v.toByteArray()).trimmed() : QString();
}

int intOf(const QVariant& v, int none) {
    return v.isValid() ? static_cast<int>(v.toLongLong()) : none;
}

} // namespace

QDate parseDateText(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 10 || t[2] != u'.' || t[5] != u'.')
        return {};
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!t[i].isDigit() || t[i].unicode() > '9')
            return {};
    return QDate(t.mid(6, 4).toInt(), t.mid(3, 2).toInt(), t.mid(0, 2).toInt());
}

// Up to this many years the summary's scan looks for each year's text at the end of the date.
constexpr int kYearsByPattern = 4;

PeriodSummary summarize(fb::Attachment& att, fb::Transaction& tra, const QDate& start, const QDate& end) {
    PeriodSummary s;
    if (!start.isValid() || !end.isValid() || end < start)
        return s;
    QMap<int, MonthCounts> byMonth; // key: year * 100 + month
    for (QDate d(start.year(), start.month(), 1); d <= end; d = d.addMonths(1)) {
        MonthCounts& m = byMonth[d.year() * 100 + d.month()];
        m.year = d.year();
        m.month = d.month();
    }

    // The year at the end of the date text narrows the scan; the database groups by the date
    // text, so only the distinct days of those years come back, and the days are judged here.
    // A LIKE per year costs the scan less than cutting out the year (measured: 2.6 against 3.0
    // times a COUNT(*) for a year of 1,000,000 records); a period of many years is narrowed by
    // the year's text range.
    const auto year = [](int y) { return QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')); };
    QString where;
    QVariantList params;
    if (end.year() - start.year() < kYearsByPattern) {
        QStringList any;
        for (int y = start.year(); y <= end.year(); ++y) {
            any << QStringLiteral("AN_DATUM LIKE ?");
            params << QStringLiteral("%") + year(y);
        }
        where = any.join(QStringLiteral(" OR "));
    } else {
        where = QStringLiteral("SUBSTRING(AN_DATUM FROM 7 FOR 4) BETWEEN ? AND ?");
        params << year(start.year()) << year(end.year());
    }
    fb::Statement st(att, tra,
                     QStringLiteral("SELECT AN_DATUM, "
                                    "SUM(CASE WHEN IS_CHECHKED = 1 AND IS_EXPORTED = 1 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN IS_CHECHKED = 1 AND IS_EXPORTED <> 1 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN IS_CHECHKED <> 1 THEN 1 ELSE 0 END) "
                                    "FROM SURK_QZ3_STAMMDATA WHERE %1 GROUP BY AN_DATUM")
                         .arg(where));
    st.open(tra, params);
    while (st.next()) {
        const QDate day = parseDateText(textOf(st.value(0)));
        if (!day.isValid() || day < start || day > end)
            continue;
        MonthCounts& m = byMonth[day.year() * 100 + day.month()];
        m.exported += st.value(1).toLongLong();
        m.notExported += st.value(2).toLongLong();
        m.interrupted += st.value(3).toLongLong();
    }
    for (const MonthCounts& m : std::as_const(byMonth)) {
        s.months << m;
        s.sum.exported += m.exported;
        s.sum.notExported += m.notExported;
        s.sum.interrupted += m.interrupted;
    }
    return s;
}

QList<OpenRecord> openRecords(fb::Attachment& att, fb::Transaction& tra, const QDate& start,
                              const QDate& end) {
    QList<OpenRecord> out;
    if (!start.isValid() || !end.isValid() || end < start)
        return out;
    // Both rows whole (the data row NULL throughout when it is missing), told apart by table.
    fb::Statement st(att, tra,
                     QStringLiteral("SELECT S.*, D.* FROM SURK_QZ3_STAMMDATA S "
                                    "LEFT JOIN SURK_QZ3_DATA D ON D.EINTRAG_ID = S.EINTRAG_ID "
                                    "WHERE S.IS_CHECHKED = 0 AND %1 ORDER BY S.EINTRAG_ID")
                         .arg(RecordRules::periodCondition(QStringLiteral("S.AN_DATUM"))));
    st.open(tra, RecordRules::periodParams(start, end));
    const QString masterTable = recordTableName(RecordTable::Stammdata);
    while (st.next()) {
        QVariantHash master;
        QVariantHash data;
        for (int i = 0; i < st.columns().size(); ++i) {
            const fb::Column& c = st.columns()[i];
            (c.relation == masterTable ? master : data).insert(c.field.toUpper(), st.value(i));
        }
        OpenRecord r;
        r.id = intOf(master.value(QStringLiteral("EINTRAG_ID")), 0);
        r.name = textOf(master.value(QStringLiteral("NAME")));
        r.vorname = textOf(master.value(QStringLiteral("VORNAME")));
        r.anDatum = textOf(master.value(QStringLiteral("AN_DATUM")));
        r.exportedBefore = intOf(master.value(QStringLiteral("IS_EXPORTED")), 0) == 1;

        const CheckInput in = RecordValue::fromRows(master, data).checkInput();
        // The age range is judged only when both dates are calendar dates; a date that is not
        // is listed among the implausible dates.
        CheckEnvironment env = checkEnvironmentFor(in);
        if (!parseDateText(in.gebDatum).isValid() || !parseDateText(in.anDatum).isValid())
            env.recomputeAge = nullptr;
        r.findings = CheckDatensatzFindings(in, env);
        out << r;
    }
    return out;
}

namespace {

// What is wrong with an anaesthesia date text and with a birth date text, each on its own.
QString anaesthesiaProblem(const QString& text, const QDate& today) {
    const QDate d = parseDateText(text);
    if (text.isEmpty())
        return QStringLiteral("Das Anästhesiedatum fehlt.");
    if (!d.isValid())
        return QStringLiteral("Das Anästhesiedatum ist kein gültiges Datum.");
    if (d.year() == 1)
        return QStringLiteral("Das Anästhesiedatum hat das Jahr 0001.");
    if (d > today)
        return QStringLiteral("Das Anästhesiedatum liegt in der Zukunft.");
    return {};
}

QString birthProblem(const QString& text) {
    const QDate d = parseDateText(text);
    if (text.isEmpty())
        return {};
    if (!d.isValid())
        return QStringLiteral("Das Geburtsdatum ist kein gültiges Datum.");
    if (d.year() == 1)
        return QStringLiteral("Das Geburtsdatum hat das Jahr 0001.");
    return {};
}

} // namespace

QList<DateProblem> dateProblems(fb::Attachment& att, fb::Transaction& tra, const QDate& today) {
    // One plain scan: the database evaluates nothing per row, and each distinct date text is
    // judged here once.
    fb::Statement st(
        att, tra,
        QStringLiteral("SELECT EINTRAG_ID, GEB_DATUM, AN_DATUM, IS_CHECHKED, IS_EXPORTED, NAME, VORNAME "
                       "FROM SURK_QZ3_STAMMDATA"));
    st.open(tra);
    QHash<QByteArray, QDate> dates;
    const auto dateOf = [&dates](const QVariant& v) {
        const QByteArray bytes = v.toByteArray();
        auto it = dates.constFind(bytes);
        if (it == dates.constEnd())
            it = dates.insert(bytes, parseDateText(textOf(v)));
        return *it;
    };
    QList<DateProblem> out;
    while (st.next()) {
        const QDate geb = dateOf(st.value(1));
        const QDate an = dateOf(st.value(2));
        // Quick pass for the usual record: both dates right.
        if (an.isValid() && geb.isValid() && an.year() != 1 && geb.year() != 1 && an <= today && geb <= an)
            continue;
        DateProblem p;
        p.id = intOf(st.value(0), 0);
        p.gebDatum = textOf(st.value(1));
        p.anDatum = textOf(st.value(2));
        for (const QString& problem : {anaesthesiaProblem(p.anDatum, today), birthProblem(p.gebDatum)})
            if (!problem.isEmpty())
                p.problems << problem;
        if (geb.isValid() && an.isValid() && geb.year() != 1 && an.year() != 1 && geb > an)
            p.problems << QStringLiteral("Das Geburtsdatum liegt nach dem Anästhesiedatum.");
        if (p.problems.isEmpty())
            continue;
        p.status = intOf(st.value(3), 0) != 1   ? QStringLiteral("unterbrochen")
                   : intOf(st.value(4), 0) == 1 ? QStringLiteral("exportiert")
                                                : QStringLiteral("abgeschlossen");
        p.name = textOf(st.value(5));
        p.vorname = textOf(st.value(6));
        out << p;
    }
    std::sort(out.begin(), out.end(), [](const DateProblem& a, const DateProblem& b) { return a.id < b.id; });
    return out;
}

QString findingText(const CheckOutcome& finding) {
    // "Syntax-Fehler: Datensatz nicht korrekt!\r\n\r\n" and the message.
    const QString blankLine = QStringLiteral("\r\n\r\n");
    const qsizetype split = finding.message.indexOf(blankLine);
    QString kind;
    QString text = finding.message;
    if (split >= 0) {
        kind = finding.message.left(split).section(u':', 0, 0);
        text = finding.message.mid(split + blankLine.size());
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text = text.simplified();
    return kind.isEmpty() ? text : kind + QStringLiteral(": ") + text;
}

QString pageCaption(const QString& pageName) {
    return recordPageCaption(pageName);
}
