/*
 * Checks the report's queries against a database filled with addReportRecords. summarize is
 * compared month by month with a separate COUNT(*) per status that uses the export's own period
 * condition, so the report and the export agree on which dates fall in a period. openRecords is
 * checked for which records count as open, their order, and the wording, page and focus field of
 * each finding. dateProblems is checked across the whole database, with "today" passed in as a
 * parameter.
 */
#include "ReportData.h"
#include "ReportFixture.h"
#include "RecordRules.h"
#include "SurkExport.h"

#include <gtest/gtest.h>

#include <ostream>

// Makes googletest show a QString in a failed expectation as quoted text rather than as raw bytes.
// It sits outside the anonymous namespace so that the lookup googletest does for the argument's
// type finds it.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// AN_DATUM is stored as text, so a date goes in as a QByteArray; QVariant() stands for NULL
// instead.
QVariant day(const char* text) {
    return QByteArray(text);
}

// Each test gets a fresh ExportDb, so the records of one test never show up in another.
class ReportData : public ::testing::Test {
protected:
    ExportDb db;
    fb::Attachment& att() { return db.dm.attachment(); }
};

// Records in and around 2024 in every status, at month ends, and with dates that are no
// calendar date and so belong to no period.
const QList<ReportRec> kSpread = {
    {1, day("31.01.2024"), 1, 1},  {2, day("01.02.2024"), 1, 1},  {3, day("29.02.2024"), 1, 0},
    {4, day("15.01.2024"), 0, 0},  {5, day("14.01.2024"), 0, 1},  {6, day("31.12.2023"), 1, 1},
    {7, day("01.01.2025"), 0, 0},  {8, day("31.02.2024"), 1, 0},  {9, day("2024-03-01"), 0, 0},
    {10, QVariant(), 0, 0},        {11, day("  .  .2024"), 1, 1}, {12, day("10.12.2024"), 1, 0},
    {13, day("20.03.2024"), 0, 0}, {14, day("21.03.2024"), 1, 1}, {15, day("15.02.2024"), 1, 0},
};

// COUNT(*) of one status in one period, with the export's own period condition.
qint64 countOf(fb::Attachment& att, fb::Transaction& tra, const QString& status, const QDate& from, const QDate& to) {
    // The status is pasted into the SQL as a condition. The period comes from RecordRules, so this
    // reference counts only dates that the export itself would place in [from, to].
    return fb::selectScalar(att, tra,
                            QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA S WHERE %1 AND %2")
                                .arg(status, RecordRules::periodCondition(QStringLiteral("S.AN_DATUM"))),
                            RecordRules::periodParams(from, to))
        .toLongLong();
}

TEST_F(ReportData, SummaryEqualsCountsPerStatusAndMonth) {
    addReportRecords(db.dm, kSpread);
    fb::Transaction tra(att());
    const struct {
        QDate start, end;
    } periods[] = {
        {QDate(2024, 1, 1), QDate(2024, 12, 31)},  // a year
        {QDate(2024, 1, 15), QDate(2024, 2, 15)},  // days cut into both months
        {QDate(2023, 12, 1), QDate(2025, 1, 31)},  // across three years
        {QDate(2019, 6, 1), QDate(2025, 6, 30)},   // so many years that the scan cuts out the year
    };
    // The three statuses split the records: checked and exported, checked but not exported, and
    // not checked whatever the exported flag says. Record 5 (14.01., exported 1, checked 0), for
    // example, counts as interrupted.
    const QString exported = QStringLiteral("S.IS_CHECHKED = 1 AND S.IS_EXPORTED = 1");
    const QString notExported = QStringLiteral("S.IS_CHECHKED = 1 AND S.IS_EXPORTED = 0");
    const QString interrupted = QStringLiteral("S.IS_CHECHKED = 0");
    for (const auto& p : periods) {
        SCOPED_TRACE(p.start.toString(Qt::ISODate).toStdString());
        const PeriodSummary s = summarize(att(), tra, p.start, p.end);
        // Every calendar month the period touches has an entry. For 01.12.2023 to 31.01.2025 that
        // is (2025 − 2023) · 12 + 1 − 12 + 1 = 14 months.
        ASSERT_EQ(s.months.size(), (p.end.year() - p.start.year()) * 12 + p.end.month() - p.start.month() + 1);
        for (const MonthCounts& m : s.months) {
            // A month is clipped to the period, so the first and last months are counted only over
            // the days inside it. For 15.01.–15.02., January covers 15.01.–31.01., and record 5
            // (14.01.) drops out.
            const QDate first = std::max(p.start, QDate(m.year, m.month, 1));
            const QDate last = std::min(p.end, SurkPeriod::monthEnd(m.year, m.month));
            EXPECT_EQ(m.exported, countOf(att(), tra, exported, first, last)) << m.year << '-' << m.month;
            EXPECT_EQ(m.notExported, countOf(att(), tra, notExported, first, last)) << m.year << '-' << m.month;
            EXPECT_EQ(m.interrupted, countOf(att(), tra, interrupted, first, last)) << m.year << '-' << m.month;
        }
        // "1 = 1" matches every status, so the sum must equal all records whose date lies in the
        // period.
        EXPECT_EQ(s.sum.total(), countOf(att(), tra, QStringLiteral("1 = 1"), p.start, p.end));
    }
    // Spelled out for the year, so that the reference itself is checked once.
    const PeriodSummary year = summarize(att(), tra, QDate(2024, 1, 1), QDate(2024, 12, 31));
    // Only record 1 is both checked and exported in January; record 4 (15.01.) and record 5
    // (14.01.) are not checked.
    EXPECT_EQ(year.months[0].exported, 1);    // 31.01.
    EXPECT_EQ(year.months[0].interrupted, 2); // 14.01. (exported before) and 15.01.
    EXPECT_EQ(year.months[1].exported, 1);    // 01.02.
    EXPECT_EQ(year.months[1].notExported, 2); // 15.02. and 29.02.; 31.02. is no date
    // Nine of the fifteen records count: 1–5 and 12–15. Records 6 and 7 fall in other years.
    // Records 8 (31.02.), 9 (ISO text), 10 (NULL) and 11 (blanks) have no date a period can take.
    EXPECT_EQ(year.sum.total(), 9);
}

// Record 21 carries five faults and gender 2. Record 22 is interrupted but has nothing to find.
// Record 23 is completed, and record 24 lies in April. Record 25 lacks ALTER_PAT and was born in
// 1880.
TEST_F(ReportData, OpenRecordsListEveryFindingInOrder) {
    QVariantMap faulty = {
        {QStringLiteral("FACHABTLG"), QVariant()},  // missing
        {QStringLiteral("PUEW_DAUER"), QVariant()}, // missing
        {QStringLiteral("TRACER"), 4},              // TUR for a woman: 02
        {QStringLiteral("ULTRAS_ZVK"), 1},          // without ZVK: 12
        {QStringLiteral("AVB1"), 8301},             // airway lesion ...
        {QStringLiteral("MASKE"), 0},               // ... without airway: 30
    };
    addReportRecords(db.dm, {
                                {21, day("10.03.2024"), 0, 0, faulty, "01.02.1980", 2},
                                {22, day("11.03.2024"), 0, 1},    // no problem left, exported before
                                {23, day("12.03.2024"), 1, 0, faulty}, // completed: not open
                                {24, day("10.04.2024"), 0, 0, faulty}, // outside the period
                                {25, day("12.03.2024"), 0, 0, {{QStringLiteral("ALTER_PAT"), QVariant()}},
                                 "01.02.1880"},
                            });
    fb::Transaction tra(att());

    const QList<OpenRecord> open = openRecords(att(), tra, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Open means interrupted and within the period, whether or not there are findings. That leaves
    // 21, 22 and 25, in id order.
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open[0].id, 21);
    EXPECT_EQ(open[0].name, QStringLiteral("Muster21"));
    EXPECT_EQ(open[0].anDatum, QStringLiteral("10.03.2024"));

    QStringList messages;
    for (const CheckOutcome& f : open[0].findings)
        messages << findingText(f);
    // The two missing fields come first, as syntax errors, then the logical rules 02, 12 and 30.
    // Each finding is turned into its text by findingText.
    EXPECT_EQ(messages,
              QStringList({
                  QStringLiteral("Syntax-Fehler: Das Feld \"Fachabteilung\" ist obligatorisch!"),
                  QStringLiteral("Syntax-Fehler: Das Feld \"Post.An./AWR-Dauer\" ist obligatorisch!"),
                  QStringLiteral("Logischer-Fehler: (Feld: \"Geschlecht\") Fehler-ID 02: Das Geschlecht muss bei "
                                 "der Tracerdiagnose \"TUR\" männlich sein!"),
                  QStringLiteral("Logischer-Fehler: (Feld: \"Ultras. bei ZVK\") Fehler-ID 12: Ultraschall bei "
                                 "ZVK-Anlage ist nur möglich, wenn auch eine ZVK-Anlage dokumentiert wurde!"),
                  QStringLiteral("Logischer-Fehler: (Feld: \"AVB 1 (AVB-Art\") Fehler-ID 30: Bei einer AVB "
                                 "Atemwegsläsionen sollte ein Atemweg angegeben sein!"),
              }));
    // Each finding names the page and the control that show its field. This is what lets the
    // window open a record on the right tab with the right field in focus.
    EXPECT_EQ(open[0].findings[0].page, QStringLiteral("TabSh_Daten_01"));
    EXPECT_EQ(open[0].findings[0].focus, QStringLiteral("CoB_Fachabteilung"));
    EXPECT_EQ(pageCaption(open[0].findings[4].page), QStringLiteral("Anästh.-Verlaufs-Beobachtung (AVB)"));

    EXPECT_EQ(open[1].id, 22);
    EXPECT_TRUE(open[1].exportedBefore);
    EXPECT_TRUE(open[1].findings.isEmpty());

    // The stored age is missing because the one the dates give (144) is out of range: that is
    // what is told, not that the age is missing.
    ASSERT_EQ(open[2].id, 25);
    ASSERT_EQ(open[2].findings.size(), 1);
    // Born 01.02.1880 with the anaesthesia on 12.03.2024, after the birthday: 2024 − 1880 = 144.
    EXPECT_TRUE(open[2].findings[0].message.contains(QStringLiteral("Das Alter = 144 liegt nicht")));
}

// Record 37 is dated exactly "today" (15.06.2024, passed to dateProblems) and is not reported as
// lying in the future.
TEST_F(ReportData, DateProblemsOfTheWholeDatabase) {
    addReportRecords(db.dm, {
                                {31, day("01.07.2024"), 1, 0},                     // future
                                {32, day("01.05.2024"), 0, 0, {}, "05.05.2024"}, // born afterwards
                                {33, day("01.01.0001"), 1, 1},                     // older versions
                                {34, day("01.05.2024"), 0, 0, {}, "01.01.0001"},
                                {35, day("31.02.2024"), 0, 0},                     // no date
                                {36, QVariant(), 0, 0},                            // missing
                                {37, day("15.06.2024"), 1, 0},                     // today: fine
                                {38, day("01.05.2024"), 0, 0, {}, "1.5.1980"},     // birth no date
                            });
    fb::Transaction tra(att());
    // Only records with a problem appear, in id order, each with its status word. Checked without
    // exported reads "abgeschlossen", checked with exported reads "exportiert", and not checked
    // reads "unterbrochen".
    const QList<DateProblem> found = dateProblems(att(), tra, QDate(2024, 6, 15));
    QStringList lines;
    for (const DateProblem& p : found)
        lines << QStringLiteral("%1 %2: %3").arg(p.id).arg(p.status, p.problems.join(u' '));
    EXPECT_EQ(lines, QStringList({
                         QStringLiteral("31 abgeschlossen: Das Anästhesiedatum liegt in der Zukunft."),
                         QStringLiteral("32 unterbrochen: Das Geburtsdatum liegt nach dem Anästhesiedatum."),
                         QStringLiteral("33 exportiert: Das Anästhesiedatum hat das Jahr 0001."),
                         QStringLiteral("34 unterbrochen: Das Geburtsdatum hat das Jahr 0001."),
                         QStringLiteral("35 unterbrochen: Das Anästhesiedatum ist kein gültiges Datum."),
                         QStringLiteral("36 unterbrochen: Das Anästhesiedatum fehlt."),
                         QStringLiteral("38 unterbrochen: Das Geburtsdatum ist kein gültiges Datum."),
                     }));
}

} // namespace
