// The counts of the display modes and the new ids that the data module keeps instead of
// reading the whole master table: after every kind of change they must be what the table
// holds.

#include "BusyScope.h"
#include "Clock.h"
#include "DM_QZ3.h"
#include "RecordEditing.h"
#include "RecordingPrompts.h"
#include "SurkExport.h"
#include "TempDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Credentials of the temporary database, used by the data module and by the separate counting
// attachments.
const QString kUser = QString::fromLatin1(TempDatabase::user);
const QString kPassword = QString::fromLatin1(TempDatabase::password);

// The five display modes.
const DisplayMode kModes[] = {DisplayMode::All, DisplayMode::Interrupted, DisplayMode::Completed,
                              DisplayMode::Exported, DisplayMode::NotExported};

// Each test gets a fresh database with a data module connected to it at a fixed clock, plus
// prompts whose answers the test sets in advance.
class KeptCounts : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed clock makes any time the data module writes the same on every run; TearDown
        // resets it with an empty QDateTime.
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(9, 30)));
        dm.Connect(db.path(), kUser, kPassword);
    }
    void TearDown() override { appclock::setFixed({}); }

    MasterCursor& stamm() { return dm.IBTab_StammData(); }

    // Stores a new record with a name, a completion flag and a date in the data table; the test
    // uses the returned value as the record's id.
    int addRecord(const QString& name, int checked) {
        return EditedRecord::startNew(dm)
            .set("NAME", name, tsStammData)
            .set("IS_CHECHKED", checked, tsStammData)
            .set("AN_DATUM", QStringLiteral("05.03.2010"), tsData)
            .store();
    }

    // Opens the record for change, sets its completion flag and stores it.
    void storeChecked(int id, int checked) {
        // Lists all rows so the record can be located; change() then works on that current row, so
        // locate must succeed first.
        stamm().open(QString());
        ASSERT_TRUE(stamm().locate(id));
        EditedRecord::change(dm).set("IS_CHECHKED", checked, tsStammData).store();
    }

    // What another attachment counts, committed rows only.
    int freshCount(const QString& condition) {
        // A separate attachment and transaction see only what the data module has committed, so
        // this is the reference the kept counts are compared with.
        fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
        fb::Transaction tra(att);
        // An empty condition counts the whole table; otherwise the mode's condition follows "
        // WHERE ".
        const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
        return fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA") + where)
            .toInt();
    }

    // Every display mode lists and counts what the table holds.
    void expectCountsOfTheTable(const char* after) {
        // The step name is added to each failure, because the same checks run after every change.
        SCOPED_TRACE(after);
        for (const DisplayMode mode : kModes) {
            const QString condition = displayModeCondition(mode);
            const int fresh = freshCount(condition);
            stamm().open(mode);
            // totalCount is the count the cursor keeps, while rowCount counts the rows read so
            // far. last() reads them all before rowCount is compared, so both must match the fresh
            // count.
            EXPECT_EQ(stamm().totalCount(), fresh) << qPrintable(condition);
            stamm().last();
            EXPECT_EQ(stamm().rowCount(), fresh) << qPrintable(condition);
        }
        EXPECT_EQ(dm.CountInterrupted(), freshCount(displayModeCondition(DisplayMode::Interrupted)));
        // Leaves all rows listed, as the next steps expect when they locate records.
        stamm().open(QString());
    }

    TempDatabase db;
    TDataModule_QZ3 dm;
    RecordingPrompts prompts;
};

TEST_F(KeptCounts, EqualAFreshCountAfterEveryKindOfChange) {
    expectCountsOfTheTable("empty database");

    // Anna stays interrupted with flag 0, and the other three are stored completed.
    const int interrupted = addRecord(QStringLiteral("Anna"), 0);
    for (const char* name : {"Berta", "Carl", "Dora"})
        addRecord(QString::fromLatin1(name), 1);
    expectCountsOfTheTable("new records stored");

    storeChecked(interrupted, 1);
    expectCountsOfTheTable("an interrupted record completed");

    QTemporaryDir dir;
    // Exports March 2010, which holds the date every record was given, and expects the records to
    // be registered as exported; this moves rows between the Exported and NotExported counts.
    const auto exported =
        TSurkExporter(dm).run({QDate(2010, 3, 1), QDate(2010, 3, 31), TExportMode::NoneExport,
                               dir.filePath(QStringLiteral("x.Txt")), false});
    ASSERT_EQ(exported.outcome, TSurkExporter::Outcome::Registered);
    expectCountsOfTheTable("records registered as exported");

    // Record 2, exported above, is changed back to interrupted, so it must move between the
    // completed and interrupted counts.
    storeChecked(2, 0);
    expectCountsOfTheTable("an exported record changed and interrupted");
    addRecord(QStringLiteral("Emil"), 1);
    // The prepared yes answers a prompt the export may raise, letting it go ahead.
    prompts.setNextAnswer(true);
    ASSERT_EQ(TSurkExporter(dm)
                  .run({QDate(2010, 3, 1), QDate(2010, 3, 31), TExportMode::AllExport,
                        dir.filePath(QStringLiteral("x.Txt")), false})
                  .outcome,
              TSurkExporter::Outcome::Registered);
    expectCountsOfTheTable("exported again together with a record exported before");

    // A new record and a change are started and then discarded without a store; every count must
    // stay as it was.
    EditedRecord::startNew(dm).set("NAME", QStringLiteral("Weg"), tsStammData);
    dm.recordDiscarded();
    stamm().open(QString());
    EditedRecord::change(dm).set("IS_CHECHKED", 0, tsStammData);
    dm.recordDiscarded();
    expectCountsOfTheTable("a new and a changed record abandoned");

    stamm().open(QString());
    ASSERT_TRUE(stamm().locate(3));
    // Deletes the current record, another record and an id that does not exist; the last call must
    // change nothing.
    dm.DeleteRecord(3);
    dm.DeleteRecord(1);  // not the current record
    dm.DeleteRecord(99); // none such
    expectCountsOfTheTable("records deleted");

    // A search with a bound parameter is counted on its own; the check after it shows that the
    // mode counts are untouched.
    stamm().open(QStringLiteral("NAME = ?"), {QStringLiteral("Berta")});
    EXPECT_EQ(stamm().totalCount(), 1);
    expectCountsOfTheTable("a search");

    // Free SQL may change any row: the counts are read again once it is committed; a rollback
    // leaves them as they were.
    dm.executeSql(QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, "
                                 "IS_DELETED) VALUES (50, 0, 1, 0)"));
    // Committing makes the module read its counts again, as the existing comment above requires.
    dm.commitRetaining();
    expectCountsOfTheTable("a row inserted by free SQL");
    dm.executeSql(QStringLiteral("DELETE FROM SURK_QZ3_STAMMDATA WHERE EINTRAG_ID = 50"));
    // The list reads committed rows only: the uncommitted delete is not seen yet.
    stamm().open(DisplayMode::Interrupted);
    // The two are record 2, made interrupted earlier, and row 50, still counted despite its
    // pending delete.
    EXPECT_EQ(stamm().totalCount(), 2);
    dm.rollbackRetaining();
    expectCountsOfTheTable("free SQL rolled back");
}

TEST_F(KeptCounts, NewIdsFollowTheLargestIdAlsoFarBelowADeletedTop) {
    // Fills ids 1 to 300 straight through free SQL, not through the data module's record path.
    dm.executeSql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN "
                                 "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, "
                                 "IS_DELETED) VALUES (:I, 0, 0, 0); I = I + 1; END END"));
    dm.commitRetaining();
    stamm().open(QString());
    struct Step {
        QString sql; // free SQL before the next new record, empty for none
        int deleteId;
        int expected;
    };
    // Each step runs optional committed SQL, then an optional delete through the module, then
    // checks the new record's id. Each new id is one above the largest id left. Traced: after
    // 1..300 it is 301; deleting that stored 301 gives 301 again; with ids above 100 gone it is
    // 101; with ids from 40 up gone it is 40; after 70000 it is 70001; with the table empty it is
    // 1.
    const Step steps[] = {
        {{}, 0, 301},
        {{}, 301, 301}, // the largest deleted: given again
        {QStringLiteral("DELETE FROM SURK_QZ3_STAMMDATA WHERE EINTRAG_ID > 100"), 0, 101},
        {QStringLiteral("DELETE FROM SURK_QZ3_STAMMDATA WHERE EINTRAG_ID >= 40"), 0, 40},
        {QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
                        "VALUES (70000, 0, 0, 0)"),
         0, 70001},
        {QStringLiteral("DELETE FROM SURK_QZ3_STAMMDATA"), 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        if (!s.sql.isEmpty()) {
            dm.executeSql(s.sql);
            dm.commitRetaining();
        }
        if (s.deleteId)
            dm.DeleteRecord(s.deleteId);
        stamm().open(QString());
        // The id is fixed when the record starts; storing it makes it the largest id for the next
        // step.
        EditedRecord r = EditedRecord::startNew(dm);
        EXPECT_EQ(r.id(), s.expected);
        r.store();
    }
    // After the last step only the record stored with id 1 remains.
    EXPECT_EQ(freshCount(QStringLiteral("EINTRAG_ID = 1")), 1);
}

TEST_F(KeptCounts, SearchesAreCountedByReadingASmallSelectionAndCountingALargeOne) {
    // 1500 interrupted rows are inserted. Every 500th row is named Rar (ids 500, 1000 and 1500),
    // so Rar gets 3 matches and Oft gets the other 1497.
    dm.executeSql(
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1500) DO BEGIN "
                       "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, IS_EXPORTED, "
                       "IS_DELETED) VALUES (:I, IIF(MOD(:I, 500) = 0, 'Rar', 'Oft'), 0, 0, 0); "
                       "I = I + 1; END END"));
    dm.commitRetaining();
    // Rar is the small selection and Oft the large one; both must report their full total while
    // rows come in one at a time.
    for (const auto& [name, count] : {std::pair{"Rar", 3}, std::pair{"Oft", 1497}}) {
        stamm().open(QStringLiteral("NAME = ? AND IS_CHECHKED = 0"), {QString::fromLatin1(name)});
        EXPECT_EQ(stamm().totalCount(), count) << name;
        // Rows read ahead reach the list only as it asks for them.
        EXPECT_EQ(stamm().rowCount(), 1) << name;
        stamm().last();
        EXPECT_EQ(stamm().rowCount(), count) << name;
        // The last row read, at index count - 1, must still be a match.
        EXPECT_EQ(stamm().rowText(count - 1, QStringLiteral("NAME")), QString::fromLatin1(name));
    }
}

TEST(BusyWork, ShowsTheIndicatorOnceForNestedWorkAndHidesItForMessagesAndErrors) {
    QStringList seen;
    // Logs each switch of the indicator, so the list shows how often it went on and off.
    BusyScope::setIndicator(
        [&](bool busy) { seen << (busy ? QStringLiteral("on") : QStringLiteral("off")); });
    {
        const BusyScope outer;
        {
            const BusyScope inner;
            const BusyScope::Pause message;
            const BusyScope::Pause nestedMessage;
        }
        EXPECT_TRUE(BusyScope::isBusy());
    }
    try {
        const BusyScope failing;
        throw SurkError(QStringLiteral("x"));
    } catch (const SurkError&) {
    }
    { const BusyScope::Pause withoutWork; }
    // The callback is removed before checking, so nothing else writes into seen.
    BusyScope::setIndicator({});
    // Traced: outer turns it on and inner adds nothing. The first pause turns it off and the
    // nested pause adds nothing. Ending the pauses turns it on again, and outer's end turns it
    // off. The failing scope turns it on, and the unwinding throw turns it off. The pause with no
    // work adds nothing, for six entries in all.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("on"),
                                 QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("off")}));

    // Opening a list that has to be counted is such work.
    TempDatabase db;
    TDataModule_QZ3 dm;
    dm.Connect(db.path(), kUser, kPassword);
    seen.clear();
    BusyScope::setIndicator(
        [&](bool busy) { seen << (busy ? QStringLiteral("on") : QStringLiteral("off")); });
    // Connecting happened with no callback set, so only this counted open's own on and off are
    // logged.
    dm.IBTab_StammData().open(QStringLiteral("NAME = ?"), {QStringLiteral("X")});
    BusyScope::setIndicator({});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
}

} // namespace
