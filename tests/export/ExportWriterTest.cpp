/*
 * Checks the SURK export in two stages: first the pure helpers that format fields, build the mode
 * filter and split registration into UPDATE statements, then whole TSurkExporter runs against a
 * temporary database. Each ExportRun test fixes the clock, fills tables through ExportDb and runs
 * the exporter into a file in a temporary directory. It then compares the written bytes, the
 * outcome and count, the messages captured by RecordingPrompts and the IS_EXPORTED flags. Flags
 * are read both through the module's transaction and through a separate attachment, so a rollback
 * shows. Some tests replace the exporter's executeStatement or writeLine hook, keeping the
 * original to call, to record statements or to throw at a chosen call.
 */
#include "Clock.h"
#include "ExportFixture.h"
#include "RecordingPrompts.h"
#include "SurkExport.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into cp1252 bytes, the single-byte form the database columns hold.
QByteArray cp(const char* utf8) {
    return cp1252::encode(QString::fromUtf8(utf8));
}
QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ---------------------------------------------------------------------------------------
// Pure helpers

TEST(ExportFormat, FieldsAreTrimmedBytesDecimalIntegersOrEmpty) {
    // Each value maps to its field with the ';' terminator. NULL gives only ';', and "3.0       "
    // loses its padding. Control bytes and blanks at either end are trimmed, while inside a value
    // a semicolon is kept and CR, LF and tab each become one space.
    struct Case {
        QVariant value;
        QByteArray field;
    } cases[] = {
        {QVariant(), ";"},
        {QVariant::fromValue<qlonglong>(0), "0;"},
        {QVariant::fromValue<qlonglong>(-2147483647), "-2147483647;"},
        {QVariant::fromValue<qlonglong>(1234567), "1234567;"},
        {QByteArray("3.0       "), "3.0;"},
        {QByteArray(" \t\x01KH;01\r\n  "), "KH;01;"},
        {QByteArray("          "), ";"},
        {cp("Maß € Öl"), cp("Maß € Öl;")},        // single bytes as stored, no conversion
        {QByteArray("\xA0x\xA0"), "\xA0x\xA0;"},  // only bytes up to blank are trimmed
        {QByteArray("a \"b\" c"), "a \"b\" c;"},  // nothing quoted or escaped
        {QByteArray("KH\r\n01\t2"), "KH  01 2;"}, // a record stays one line
    };
    for (const Case& c : cases) {
        QByteArray line;
        // line starts empty, so after the append it holds exactly this one field.
        SurkExport::appendField(line, c.value);
        EXPECT_EQ(line, c.field) << c.value.toString().toStdString();
    }
}

TEST(ExportFormat, ModeFilters) {
    // Each filter ends in a space because it is spliced into SQL text; AllExport adds no
    // condition, only that space.
    EXPECT_EQ(SurkExport::modeFilter(TExportMode::NoneExport), QStringLiteral("AND S.IS_EXPORTED = 0 "));
    EXPECT_EQ(SurkExport::modeFilter(TExportMode::IsExport), QStringLiteral("AND S.IS_EXPORTED = 1 "));
    EXPECT_EQ(SurkExport::modeFilter(TExportMode::AllExport), QStringLiteral(" "));
}

TEST(Registration, StatementsNameAtMostTwentyIds) {
    const auto ids = [](int n) {
        QList<int> l;
        for (int i = 1; i <= n; ++i)
            l << i;
        return l;
    };
    // Counts the ids between the first '(' and the last ')' by splitting on ", ". With 45 ids the
    // groups come out as 20, 20 and 5.
    const auto countIds = [](const QString& sql) {
        const qsizetype open = sql.indexOf(u'(');
        return sql.mid(open + 1, sql.lastIndexOf(u')') - open - 1).split(QStringLiteral(", ")).size();
    };
    struct Case {
        int n;
        QList<qsizetype> groups;
    } cases[] = {{0, {}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {40, {20, 20}}, {45, {20, 20, 5}}};
    for (const Case& c : cases) {
        const auto st = SurkExport::registrationStatements(ids(c.n), QStringLiteral("08.10.2010"));
        QList<qsizetype> groups;
        for (const auto& s : st) {
            groups << countIds(s.sql);
            // Each statement's own id list must match the ids its SQL names.
            EXPECT_EQ(s.ids.size(), countIds(s.sql));
        }
        EXPECT_EQ(groups, c.groups) << c.n;
    }

    const auto st = SurkExport::registrationStatements(ids(21), QStringLiteral("08.10.2010"));
    ASSERT_EQ(st.size(), 2);
    EXPECT_EQ(st[1].ids, QList<int>{21});
    // The text must match exactly: CRLF line breaks, a trailing space, and the date quoted as
    // passed in.
    EXPECT_EQ(
        st[0].sql,
        QStringLiteral("UPDATE SURK_QZ3_STAMMDATA \r\nSET EXPORT_DATE = '08.10.2010', IS_EXPORTED = 1 \r\n"
                       "WHERE EINTRAG_ID IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
                       "17, 18, 19, 20) "));
    EXPECT_EQ(
        st[1].sql,
        QStringLiteral("UPDATE SURK_QZ3_STAMMDATA \r\nSET EXPORT_DATE = '08.10.2010', IS_EXPORTED = 1 \r\n"
                       "WHERE EINTRAG_ID IN (21) "));
}

// ---------------------------------------------------------------------------------------
// Against a real database

class ExportRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed time makes the registration date predictable: this day is what the later tests
        // expect as EXPORT_DATE.
        appclock::setFixed(QDateTime(QDate(2011, 1, 20), QTime(10, 0)));
        ASSERT_TRUE(dir.isValid());
    }
    // Undoes SetUp's setFixed call with an empty QDateTime.
    void TearDown() override { appclock::setFixed({}); }

    // Defaults to a test run, which writes the file but registers nothing; the real-run tests pass
    // false.
    TSurkExporter::Params march2010(TExportMode mode = TExportMode::NoneExport, bool testRun = true) {
        return {QDate(2010, 3, 1), QDate(2010, 3, 31), mode, file(), testRun};
    }
    QString file() const { return dir.filePath(QStringLiteral("export.Txt")); }
    QList<int> exportedIds() {
        QList<int> ids;
        for (const auto& p : x.exported())
            ids << p.first;
        return ids;
    }

    RecordingPrompts prompts;
    QTemporaryDir dir;
    ExportDb x;
};

using Rec = ExportDb::Rec;

// Of eleven records only 1 to 3 are completed, unexported and dated inside March in the padded
// day.month.year form. The rest fall out by flag, by period, or by an impossible, blank, NULL or
// unpadded date.
TEST_F(ExportRun, WritesTheCompletedRecordsOfThePeriodByteForByte) {
    x.add({
        {1,
         QByteArray("01.03.2010"),
         1,
         0,
         {},
         {{QStringLiteral("EINR_ID"), QByteArray(" KH;01")},
          {QStringLiteral("ERFASSSYS"), cp("Erfassung Süd")}}},
        {2,
         QByteArray("31.03.2010"),
         1,
         0,
         {},
         {{QStringLiteral("AVB2"), 102},
          {QStringLiteral("AVB2_SG"), 1},
          {QStringLiteral("AVB2_ZP"), 2},
          {QStringLiteral("DATENSATZNR"), QByteArray("\t2")},
          {QStringLiteral("ERFASSSYS"), cp("Ärzte Öl Übung")}}},
        {3, QByteArray("15.03.2010"), 1, 0, {}, {{QStringLiteral("ERFASSSYS"), cp("Maß € ß")}}},
        {4, QByteArray("15.03.2010"), 0},                  // interrupted
        {5, QByteArray("01.04.2010")},                     // after the period
        {6, QByteArray("28.02.2010")},                     // before it
        {7, QByteArray("20.03.2010"), 1, 1, "01.01.2011"}, // exported before
        {8, QByteArray("31.02.2010")},                     // impossible date
        {9, QByteArray("          ")},
        {10, QVariant()},
        {11, QByteArray("1.3.2010")},
    });

    const auto r = TSurkExporter(x.dm).run(march2010());

    EXPECT_EQ(r.outcome, TSurkExporter::Outcome::TestRunWritten);
    EXPECT_EQ(r.count, 3);
    QFile expected(QStringLiteral(EXPORT_TEST_DATA "/expected_march_2010.txt"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QByteArray written = readFile(file());
    EXPECT_EQ(written, expected.readAll());
    // split('\n') leaves the '\r' of each CRLF, so each line ends with VERSION and its ';'. A line
    // has 66 fields and so 66 semicolons, one more when EINR_ID kept the inner ';' of " KH;01".
    for (const QByteArray& line : written.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith("3.0;\r"));
            EXPECT_EQ(line.count(';'), line.startsWith("KH;01") ? 67 : 66);
        }
    }
    EXPECT_EQ(
        prompts.infos,
        QStringList{qs("SURK-Export durchgeführt!\r\nSiehe die Datei:\r\n\r\n%1\r\n\r\nAnzahl der "
                       "Datensätze: 3\r\n\r\n"
                       "Achtung: Nur Testlauf:\r\nDie Datensätze wurden NICHT als exportiert registriert!")
                        .arg(file())});
    // Only record 7, flagged by its own data, counts as exported; the test run set no flag.
    EXPECT_EQ(exportedIds(), QList<int>{7});

    // A test run changed nothing, so the next run exports the same records again.
    prompts.setNextAnswer(true);
    EXPECT_EQ(TSurkExporter(x.dm).run(march2010()).count, 3);
}

TEST_F(ExportRun, ModesSelectByExportFlagAndNeverTakeInterruptedRecords) {
    x.add({{1, QByteArray("10.03.2010"), 1, 0},
           {2, QByteArray("10.03.2010"), 1, 1, "01.01.2011"},
           {3, QByteArray("10.03.2010"), 0, 0},
           {4, QByteArray("10.03.2010"), 0, 1, "01.01.2011"}});
    struct Case {
        TExportMode mode;
        QByteArray ids;
    } cases[] = {
        {TExportMode::NoneExport, "1"}, {TExportMode::IsExport, "2"}, {TExportMode::AllExport, "1,2"}};
    for (const Case& c : cases) {
        // Removing the file keeps the overwrite question out of each case.
        QFile::remove(file());
        TSurkExporter(x.dm).run(march2010(c.mode));
        QByteArrayList nrs;
        // Field 63 is DATENSATZNR because baseRow's EINR_ID has no ';' to shift it.
        for (const QByteArray& line : readFile(file()).split('\n'))
            if (!line.isEmpty())
                nrs << line.split(';').value(63); // DATENSATZNR holds the id here
        // Line order is not asserted, so the ids are sorted before the join.
        std::sort(nrs.begin(), nrs.end());
        EXPECT_EQ(nrs.join(','), c.ids) << int(c.mode);
    }
}

// Each date goes into its own record, ids 1 to 20 in case order, and is checked under its own
// period. "01.02.2010" shows why the condition must not compare text: as text it lies between
// "01.01.2010" and "31.01.2010", yet the day is outside January. Leap days count only in real leap
// years, so 2012 and 2000 pass while 2011 and 1900 fail.
TEST_F(ExportRun, PeriodConditionIgnoresMalformedDatesAndKeepsBothEnds) {
    struct Case {
        QVariant anDatum;
        QDate from, to;
        bool in;
    } cases[] = {
        {QByteArray("15.03.2010"), {2010, 3, 15}, {2010, 3, 15}, true}, // one-day period
        {QByteArray("14.03.2010"), {2010, 3, 15}, {2010, 3, 15}, false},
        {QByteArray("01.01.2010"), {2009, 12, 31}, {2010, 1, 1}, true}, // across the year
        {QByteArray("31.12.2009"), {2009, 12, 31}, {2010, 1, 1}, true},
        {QByteArray("01.02.2010"), {2010, 1, 1}, {2010, 1, 31}, false}, // not a text comparison
        {QByteArray("29.02.2012"), {2012, 1, 1}, {2012, 12, 31}, true},
        {QByteArray("29.02.2000"), {2000, 1, 1}, {2000, 12, 31}, true},
        {QByteArray("29.02.2011"), {2011, 1, 1}, {2011, 12, 31}, false},
        {QByteArray("29.02.1900"), {1900, 1, 1}, {1900, 12, 31}, false},
        {QByteArray("31.02.2010"), {2010, 1, 1}, {2010, 12, 31}, false},
        {QByteArray("31.04.2010"), {2010, 1, 1}, {2010, 12, 31}, false},
        {QByteArray("00.04.2010"), {2010, 1, 1}, {2010, 12, 31}, false},
        {QByteArray("10.13.2010"), {2010, 1, 1}, {2011, 12, 31}, false},
        {QByteArray("10.00.2010"), {2009, 1, 1}, {2010, 12, 31}, false},
        {QByteArray("1.3.2010"), {2010, 1, 1}, {2010, 12, 31}, false},
        {QByteArray("15-03-2010"), {2010, 1, 1}, {2010, 12, 31}, false},
        {QByteArray("ab.cd.efgh"), {1, 1, 1}, {9999, 12, 31}, false},
        {QByteArray("          "), {1, 1, 1}, {9999, 12, 31}, false},
        {QByteArray(""), {1, 1, 1}, {9999, 12, 31}, false},
        {QVariant(), {1, 1, 1}, {9999, 12, 31}, false},
    };
    int id = 0;
    for (const Case& c : cases)
        x.add(Rec{++id, c.anDatum});

    id = 0;
    for (const Case& c : cases) {
        ++id;
        // The condition text is spliced in and its parameters come from periodParams, so the SQL
        // alone decides inclusion for this record.
        auto q = x.dm.openQuery(
            QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_DATA D WHERE D.EINTRAG_ID = %1 AND %2")
                .arg(id)
                .arg(SurkExport::periodCondition()),
            SurkExport::periodParams(c.from, c.to));
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->value(0).toInt(), c.in ? 1 : 0) << c.anDatum.toByteArray().constData();
    }

    // The export tells the real days from the fetched text: it takes exactly the records the
    // condition puts into each period.
    const auto periodIds = [&](const Case& c) {
        QList<int> ids;
        auto q = x.dm.openQuery(QStringLiteral("SELECT D.EINTRAG_ID FROM SURK_QZ3_DATA D WHERE %1 "
                                               "ORDER BY D.EINTRAG_ID")
                                    .arg(SurkExport::periodCondition()),
                                SurkExport::periodParams(c.from, c.to));
        while (q->next())
            ids << static_cast<int>(q->value(0).toLongLong());
        return ids;
    };
    for (const Case& c : cases) {
        QFile::remove(file());
        // AllExport ignores the export flag and a test run registers nothing, so every case picks
        // from all 20 records.
        TSurkExporter(x.dm).run({c.from, c.to, TExportMode::AllExport, file(), true});
        QList<int> exported;
        // A period with no matching record can leave no file, so an absent file counts as an empty
        // export.
        for (const QByteArray& line : QFile::exists(file()) ? readFile(file()).split('\n') : QByteArrayList())
            if (!line.isEmpty())
                exported << line.split(';').value(63).toInt(); // DATENSATZNR, the record's id here
        std::sort(exported.begin(), exported.end());
        EXPECT_EQ(exported, periodIds(c)) << c.anDatum.toByteArray().constData();
    }

    // The whole export runs although the database holds such dates.
    QFile::remove(file());
    const auto r =
        TSurkExporter(x.dm).run({QDate(1, 1, 1), QDate(9999, 12, 31), TExportMode::AllExport, file(), true});
    // Seven of the twenty dates are real days: the two in mid-March, the two around the year end,
    // the first of February and the two leap days.
    EXPECT_EQ(r.count, 7);
}

TEST_F(ExportRun, RealRunRegistersInGroupsOfTwentyWithTodaysDate) {
    QList<Rec> recs;
    for (int id = 1; id <= 21; ++id)
        recs << Rec{id, QByteArray("05.03.2010")};
    x.add(recs);
    TSurkExporter ex(x.dm);
    QStringList run;
    // Keeps the original hook so the wrapper can record each statement and still execute it.
    const auto normal = ex.executeStatement;
    ex.executeStatement = [&](const SurkExport::RegistrationStatement& st) {
        run << st.sql;
        normal(st);
    };

    const auto r = ex.run(march2010(TExportMode::NoneExport, false));

    EXPECT_EQ(r.outcome, TSurkExporter::Outcome::Registered);
    // 21 ids make one full group of twenty and one group of a single id.
    EXPECT_EQ(run.size(), 2);
    EXPECT_TRUE(run.value(1).endsWith(QStringLiteral("IN (21) ")));
    // Counted on a separate attachment, which shows the registration was committed and not only
    // done in the module's transaction.
    EXPECT_EQ(x.committedExported(), 21);
    // Each registered row carries the fixed clock's day.
    for (const auto& p : x.exported())
        EXPECT_EQ(p.second, QByteArray("20.01.2011"));
    EXPECT_EQ(prompts.infos, QStringList{qs("SURK-Export durchgeführt!\r\nSiehe die "
                                            "Datei:\r\n\r\n%1\r\n\r\nAnzahl der Datensätze: 21\r\n\r\n"
                                            "Die Datensätze wurden als exportiert registriert!")
                                             .arg(file())});
    // The browse cursors are open again.
    EXPECT_TRUE(x.dm.IBTab_StammData().isActive());

    // The file exists from the first run, and Yes lets the second run go on. With every record
    // already registered, it finds none.
    prompts.setNextAnswer(true);
    EXPECT_EQ(TSurkExporter(x.dm).run(march2010(TExportMode::NoneExport, false)).outcome,
              TSurkExporter::Outcome::NoData);
}

// IsExport takes records 1 and 3, which are already registered, and a real run stamps them with
// the clock's day; record 2 stays unregistered.
TEST_F(ExportRun, IsExportModeRegistersAgainWithTodaysDate) {
    x.add({{1, QByteArray("05.03.2010"), 1, 1, "01.04.2010"},
           {2, QByteArray("06.03.2010"), 1, 0},
           {3, QByteArray("07.03.2010"), 1, 1, "01.04.2010"}});
    const auto r = TSurkExporter(x.dm).run(march2010(TExportMode::IsExport, false));
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(x.exported(), (QList<QPair<int, QByteArray>>{{1, "20.01.2011"}, {3, "20.01.2011"}}));
}

// 45 records give statements of 20, 20 and 5. The second statement throws, so the first group's
// update must be undone as well.
TEST_F(ExportRun, FailingUpdateLeavesNoRecordOfTheRunRegistered) {
    QList<Rec> recs;
    for (int id = 1; id <= 45; ++id)
        recs << Rec{id, QByteArray("05.03.2010")};
    recs << Rec{46, QByteArray("05.03.2009"), 1, 1, "01.01.2010"}; // registered earlier, stays
    x.add(recs);
    TSurkExporter ex(x.dm);
    int calls = 0;
    QString failing;
    const auto normal = ex.executeStatement;
    ex.executeStatement = [&](const SurkExport::RegistrationStatement& st) {
        // Fails on the second statement, after the first has already run, and keeps its SQL for
        // the expected message.
        if (++calls == 2) {
            failing = st.sql;
            throw FbError(QStringLiteral("lock conflict on no wait transaction"));
        }
        normal(st);
    };

    const auto r = ex.run(march2010(TExportMode::NoneExport, false));

    EXPECT_EQ(r.outcome, TSurkExporter::Outcome::RegistrationFailed);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(
        prompts.infos,
        QStringList{
            qs("Fehler bei der Registrierung der exportierten Datensätze:\r\nError: lock conflict on no wait "
               "transaction\r\n\r\nSQL-Statement:\r\n%1\r\n\r\nDie Registrierung wurde nicht durchgeführt!")
                .arg(failing)});
    // Both the module's view and the committed count show only the earlier registration.
    EXPECT_EQ(exportedIds(), QList<int>{46});
    EXPECT_EQ(x.committedExported(), 1);
    EXPECT_EQ(readFile(file()).count('\n'), 45); // the file stays as written
    EXPECT_TRUE(x.dm.IBTab_StammData().isActive());
}

// A line that cannot be written (the disk is full) ends the run: no further line is tried,
// nothing is registered, the file that holds only a part goes, and one message says so.
TEST_F(ExportRun, FailedLineEndsTheRunRegistersNothingAndRemovesTheFile) {
    x.add({{1, QByteArray("05.03.2010")}, {2, QByteArray("06.03.2010")}, {3, QByteArray("07.03.2010")}});
    TSurkExporter ex(x.dm);
    const auto normal = ex.writeLine;
    int lines = 0;
    // The second line is written in part and then fails; a third call would show that the run went
    // on.
    ex.writeLine = [&](QFileDevice& f, const QByteArray& bytes) {
        if (++lines == 2) {
            f.write(bytes.left(10)); // part of it reached the file
            throw SurkError(QStringLiteral("Auf dem Gerät ist kein Speicherplatz mehr verfügbar"));
        }
        normal(f, bytes);
    };

    const auto r = ex.run(march2010(TExportMode::NoneExport, false));

    EXPECT_EQ(r.outcome, TSurkExporter::Outcome::WriteFailed);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(lines, 2);
    // prompts.all holds every prompt, so this proves the failure produced exactly one message and
    // no success note.
    EXPECT_EQ(prompts.all,
              QStringList{
                  qs("Error \"Auf dem Gerät ist kein Speicherplatz mehr verfügbar\" bei der Datei %1\r\n\r\n"
                     "Der Export wurde abgebrochen; kein Datensatz wurde als exportiert registriert.\r\n"
                     "Die unvollständige Datei wurde gelöscht.")
                      .arg(file())});
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_TRUE(exportedIds().isEmpty());
    EXPECT_EQ(x.committedExported(), 0);
}

TEST_F(ExportRun, StopsWithoutTouchingTheFile) {
    x.add(Rec{1, QByteArray("05.03.2010")});
    // An existing file forces the overwrite question.
    writeFile(file(), "alt\r\n");

    // Existing file, answer No.
    prompts.setNextAnswer(false);
    EXPECT_EQ(TSurkExporter(x.dm).run(march2010()).outcome, TSurkExporter::Outcome::NotOverwritten);
    EXPECT_EQ(
        prompts.questions,
        QStringList{
            qs("Die Datei \r\n\r\n\"%1\"\r\n\r\nexistiert bereits! \r\nSoll die Datei überschrieben werden?")
                .arg(file())});
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_EQ(readFile(file()), "alt\r\n");

    // Answer Yes, but no data in the period.
    prompts.clear();
    prompts.setNextAnswer(true);
    const auto r = TSurkExporter(x.dm).run(
        {QDate(2010, 4, 1), QDate(2010, 4, 30), TExportMode::NoneExport, file(), false});
    EXPECT_EQ(r.outcome, TSurkExporter::Outcome::NoData);
    EXPECT_EQ(prompts.infos, QStringList{QStringLiteral("Keine Daten im betreffendem Zeitraum gefunden!")});
    EXPECT_EQ(readFile(file()), "alt\r\n");

    // End before start: refused before anything is asked.
    prompts.clear();
    // The file exists, yet reversed dates stop the run before the overwrite question is asked: the
    // only prompt is the warning.
    const auto refused = TSurkExporter(x.dm).run(
        {QDate(2010, 3, 31), QDate(2010, 3, 1), TExportMode::NoneExport, file(), false});
    EXPECT_EQ(refused.outcome, TSurkExporter::Outcome::Refused);
    ASSERT_EQ(prompts.all.size(), 1);
    const QString& warning = prompts.all[0];
    EXPECT_GE(warning.indexOf(QStringLiteral("31.03.2010")), 0) << warning.toStdString();
    // The warning names the end date before the start date.
    EXPECT_GT(warning.indexOf(QStringLiteral("01.03.2010")), warning.indexOf(QStringLiteral("31.03.2010")));
    EXPECT_EQ(readFile(file()), "alt\r\n");
    EXPECT_TRUE(exportedIds().isEmpty());
}

TEST_F(ExportRun, FileThatCannotBeCreatedRegistersNothing) {
    x.add(Rec{1, QByteArray("05.03.2010")});
    auto p = march2010(TExportMode::NoneExport, false);
    // A directory that does not exist makes the file impossible to create.
    p.fileName = dir.filePath(QStringLiteral("fehlt/export.Txt"));
    try {
        // Here the run reports by throwing SurkError rather than by an outcome; reaching the next
        // line means no error was thrown.
        TSurkExporter(x.dm).run(p);
        FAIL() << "no error";
    } catch (const SurkError& e) {
        // The message wraps the error text in quotes and ends with the file path.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error \""))) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\" bei der Datei ") + p.fileName));
    }
    // Registration is never reached, as both views show.
    EXPECT_TRUE(exportedIds().isEmpty());
    EXPECT_EQ(x.committedExported(), 0);
}

} // namespace
