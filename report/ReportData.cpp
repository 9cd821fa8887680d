#include "ReportData.h"

#include "Cp1252.h"
#include "FbApi.h"
#include "SurkExport.h"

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

// The columns of the current row by their names.
QVariantMap rowMap(const fb::Statement& st, int from, int to) {
    QVariantMap m;
    for (int i = from; i < to; ++i)
        m.insert(st.columns()[i].name, st.value(i));
    return m;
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

    // The year text narrows the scan cheaply; the database groups by the date text, so only
    // the distinct days of those years come back.
    fb::Statement st(att, tra,
                     QStringLiteral("SELECT AN_DATUM, "
                                    "SUM(CASE WHEN IS_CHECHKED = 1 AND IS_EXPORTED = 1 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN IS_CHECHKED = 1 AND IS_EXPORTED <> 1 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN IS_CHECHKED <> 1 THEN 1 ELSE 0 END) "
                                    "FROM SURK_QZ3_STAMMDATA "
                                    "WHERE SUBSTRING(AN_DATUM FROM 7 FOR 4) BETWEEN ? AND ? "
                                    "GROUP BY AN_DATUM"));
    const auto year = [](const QDate& d) { return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')); };
    st.open(tra, {year(start), year(end)});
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

bool ageFromDates(const QString& gebDatum, const QString& anDatum, int& age) {
    const QDate birth = parseDateText(gebDatum);
    const QDate anaesthesia = parseDateText(anDatum);
    if (!birth.isValid() || !anaesthesia.isValid())
        return false;
    // As the capture window computes it from its two date fields.
    age = static_cast<int>(std::floor(std::fabs(static_cast<double>(birth.daysTo(anaesthesia))) / 365.25));
    return true;
}

CheckInput checkInputFromColumns(const QVariantMap& master, const QVariantMap& data) {
    const auto choice = [&data](const char* column) { return intOf(data.value(QString::fromLatin1(column)), -1); };
    // The form shows "Nein" for a yes/no column that holds nothing.
    const auto yesNo = [&data](const char* column) { return intOf(data.value(QString::fromLatin1(column)), 0); };
    const auto number = [&data](const char* column) {
        const QVariant v = data.value(QString::fromLatin1(column));
        return v.isValid() ? QString::number(v.toLongLong()) : QString();
    };

    CheckInput in;
    in.geschlecht = intOf(master.value(QStringLiteral("GESCHLECHT")), -1);
    in.versStufe = choice("VERSSTUFE");
    in.fallart = choice("FALLART");
    in.fachabtlg = choice("FACHABTLG");
    in.dringlich = choice("DRINGLICH");
    in.asa = choice("ASA");
    in.tracer = choice("TRACER");
    in.verleg = choice("VERLEG");
    const char* const avb[3][3] = {
        {"AVB1", "AVB1_SG", "AVB1_ZP"}, {"AVB2", "AVB2_SG", "AVB2_ZP"}, {"AVB3", "AVB3_SG", "AVB3_ZP"}};
    for (int i = 0; i < 3; ++i) {
        in.avb[i].art = choice(avb[i][0]);
        in.avb[i].sg = choice(avb[i][1]);
        in.avb[i].zp = choice(avb[i][2]);
    }

    const std::pair<int CheckInput::*, const char*> flags[] = {
        {&CheckInput::herz, "HERZ"},
        {&CheckInput::lunge, "LUNGE"},
        {&CheckInput::kreislauf, "KREISLAUF"},
        {&CheckInput::neurolZns, "NEUROL_ZNS"},
        {&CheckInput::stoffw, "STOFFW"},
        {&CheckInput::adipositas, "ADIPOSITAS"},
        {&CheckInput::tiva, "TIVA"},
        {&CheckInput::balancAn, "BALANCAN"},
        {&CheckInput::rsi, "RSI"},
        {&CheckInput::spinalAn, "SPINALAN"},
        {&CheckInput::edaLumb, "EDA_LUMB"},
        {&CheckInput::edaThor, "EDA_THOR"},
        {&CheckInput::periReg, "PERI_REG"},
        {&CheckInput::regKath, "REGKATH"},
        {&CheckInput::analgosed, "ANALGOSED"},
        {&CheckInput::standby, "STANDBY"},
        {&CheckInput::maske, "MASKE"},
        {&CheckInput::supragLw, "SUPRAG_LW"},
        {&CheckInput::intratLw, "INTRAT_LW"},
        {&CheckInput::endobrLw, "ENDOBR_LW"},
        {&CheckInput::spontanAtm, "SPONTANATM"},
        {&CheckInput::unterstSpAtm, "UNTERST_SPATM"},
        {&CheckInput::kontrBeatm, "KONTR_BEATM"},
        {&CheckInput::sonstBeatm, "SONST_BEATM"},
        {&CheckInput::erwMonit, "ERW_MONIT"},
        {&CheckInput::ultrasRa, "ULTRAS_RA"},
        {&CheckInput::ultrasZvk, "ULTRAS_ZVK"},
        {&CheckInput::avbVorh, "AVB_VORH"},
        {&CheckInput::raPartEff, "RA_PART_EFF"},
        {&CheckInput::raUnzEff, "RA_UNZ_EFF"},
        {&CheckInput::awareness, "AWARENESS"},
    };
    for (const auto& [field, column] : flags)
        in.*field = yesNo(column);

    in.gebDatum = textOf(master.value(QStringLiteral("GEB_DATUM")));
    in.anDatum = textOf(master.value(QStringLiteral("AN_DATUM")));
    in.einrId = textOf(data.value(QStringLiteral("EINR_ID")));
    in.alter = number("ALTER_PAT");
    in.anDauer = number("AN_DAUER");
    in.schnittNaht = number("SN_DAUER");
    in.puewDauer = number("PUEW_DAUER");
    return in;
}

QList<OpenRecord> openRecords(fb::Attachment& att, fb::Transaction& tra, const QDate& start, const QDate& end) {
    QList<OpenRecord> out;
    if (!start.isValid() || !end.isValid() || end < start)
        return out;
    // The master columns first, then the data row (NULL throughout when it is missing).
    const QString master = QStringLiteral("S.EINTRAG_ID, S.NAME, S.VORNAME, S.GEB_DATUM, S.GESCHLECHT, "
                                          "S.AN_DATUM, S.IS_EXPORTED");
    const int masterColumns = 7;
    fb::Statement st(att, tra,
                     QStringLiteral("SELECT %1, D.* FROM SURK_QZ3_STAMMDATA S "
                                    "LEFT JOIN SURK_QZ3_DATA D ON D.EINTRAG_ID = S.EINTRAG_ID "
                                    "WHERE S.IS_CHECHKED = 0 AND %2 ORDER BY S.EINTRAG_ID")
                         .arg(master, SurkExport::periodCondition(QStringLiteral("S.AN_DATUM"))));
    st.open(tra, SurkExport::periodParams(start, end));
    while (st.next()) {
        const QVariantMap m = rowMap(st, 0, masterColumns);
        const QVariantMap d = rowMap(st, masterColumns, static_cast<int>(st.columns().size()));
        OpenRecord r;
        r.id = intOf(m.value(QStringLiteral("EINTRAG_ID")), 0);
        r.name = textOf(m.value(QStringLiteral("NAME")));
        r.vorname = textOf(m.value(QStringLiteral("VORNAME")));
        r.anDatum = textOf(m.value(QStringLiteral("AN_DATUM")));
        r.exportedBefore = intOf(m.value(QStringLiteral("IS_EXPORTED")), 0) == 1;

        const CheckInput in = checkInputFromColumns(m, d);
        CheckEnvironment env;
        int age = 0;
        if (ageFromDates(in.gebDatum, in.anDatum, age))
            env.recomputeAge = [age] { return age; };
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

// The distinct texts of a date column that judge finds wrong, as stored. The database groups
// the column, so each distinct date is judged once however many records share it.
QVariantList wrongTexts(fb::Attachment& att, fb::Transaction& tra, const QString& column,
                        const std::function<bool(const QString&)>& wrong) {
    fb::Statement st(att, tra, QStringLiteral("SELECT %1 FROM SURK_QZ3_STAMMDATA GROUP BY %1").arg(column));
    st.open(tra);
    QVariantList out;
    while (st.next())
        if (!st.isNull(0) && wrong(textOf(st.value(0))))
            out << st.value(0);
    return out;
}

// "COLUMN IN (?, ...)" for the values, in groups that Firebird takes; "1 = 0" for none.
QString inList(const QString& column, qsizetype count) {
    constexpr qsizetype kGroup = 1000;
    QStringList groups;
    for (qsizetype i = 0; i < count; i += kGroup) {
        QStringList marks;
        for (qsizetype j = i; j < std::min(count, i + kGroup); ++j)
            marks << QStringLiteral("?");
        groups << QStringLiteral("%1 IN (%2)").arg(column, marks.join(QStringLiteral(", ")));
    }
    return groups.isEmpty() ? QStringLiteral("1 = 0") : groups.join(QStringLiteral(" OR "));
}

} // namespace

QList<DateProblem> dateProblems(fb::Attachment& att, fb::Transaction& tra, const QDate& today) {
    const QVariantList badAn = wrongTexts(att, tra, QStringLiteral("AN_DATUM"),
                                          [&](const QString& t) { return !anaesthesiaProblem(t, today).isEmpty(); });
    const QVariantList badGeb = wrongTexts(att, tra, QStringLiteral("GEB_DATUM"),
                                           [](const QString& t) { return !birthProblem(t).isEmpty(); });
    // A birth after the anaesthesia needs both dates of a row: the year decides first, the
    // month and day only within the same year.
    const auto part = [](const char* column, int from, int length) {
        return QStringLiteral("SUBSTRING(%1 FROM %2 FOR %3)").arg(QLatin1String(column)).arg(from).arg(length);
    };
    const QString bornAfter =
        QStringLiteral("(%1 > %2 OR (%1 = %2 AND %3 || %4 > %5 || %6))")
            .arg(part("GEB_DATUM", 7, 4), part("AN_DATUM", 7, 4), part("GEB_DATUM", 4, 2), part("GEB_DATUM", 1, 2),
                 part("AN_DATUM", 4, 2), part("AN_DATUM", 1, 2));
    fb::Statement st(att, tra,
                     QStringLiteral("SELECT EINTRAG_ID, NAME, VORNAME, GEB_DATUM, AN_DATUM, IS_CHECHKED, IS_EXPORTED "
                                    "FROM SURK_QZ3_STAMMDATA WHERE AN_DATUM IS NULL OR %1 OR %2 OR %3 "
                                    "ORDER BY EINTRAG_ID")
                         .arg(inList(QStringLiteral("AN_DATUM"), badAn.size()),
                              inList(QStringLiteral("GEB_DATUM"), badGeb.size()), bornAfter));
    st.open(tra, badAn + badGeb);
    QList<DateProblem> out;
    while (st.next()) {
        DateProblem p;
        p.id = intOf(st.value(0), 0);
        p.name = textOf(st.value(1));
        p.vorname = textOf(st.value(2));
        p.gebDatum = textOf(st.value(3));
        p.anDatum = textOf(st.value(4));
        p.status = intOf(st.value(5), 0) != 1 ? QStringLiteral("unterbrochen")
                   : intOf(st.value(6), 0) == 1 ? QStringLiteral("exportiert")
                                                : QStringLiteral("abgeschlossen");
        for (const QString& problem : {anaesthesiaProblem(p.anDatum, today), birthProblem(p.gebDatum)})
            if (!problem.isEmpty())
                p.problems << problem;
        const QDate geb = parseDateText(p.gebDatum);
        const QDate an = parseDateText(p.anDatum);
        if (geb.isValid() && an.isValid() && geb.year() != 1 && an.year() != 1 && geb > an)
            p.problems << QStringLiteral("Das Geburtsdatum liegt nach dem Anästhesiedatum.");
        if (!p.problems.isEmpty())
            out << p;
    }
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
    static const QMap<QString, QString> captions = {
        {QStringLiteral("TabSh_Stammdaten"), QStringLiteral("Stammdaten")},
        {QStringLiteral("TabSh_Daten_01"), QStringLiteral("Daten (1)")},
        {QStringLiteral("TabSh_Daten_02"), QStringLiteral("Daten (2)")},
        {QStringLiteral("TabSh_AVB"), QStringLiteral("Anästh.-Verlaufs-Beobachtung (AVB)")},
        {QStringLiteral("TabSh_Entlassung"), QStringLiteral("Entlassung")},
    };
    return captions.value(pageName);
}
