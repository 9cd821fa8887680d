/*
 * Exercises the data module against a fresh temporary database in every test: storing new records,
 * cancelling them, changing, deleting, reading fields, opening and lazily fetching the master
 * list, and behaviour on crashes and a locked file. The fixture builds a TempDatabase, connects a
 * TDataModule_QZ3 to it and fixes the application clock so dates written by a store are
 * predictable. Records are edited through EditedRecord, started as new or as a change of the
 * current master row, then stored. Results are checked twice: through a separate attachment that
 * counts committed rows, and through the module's own cursors and field getters.
 */
#include "Clock.h"
#include "DM_QZ3.h"
#include "RecordEditing.h"
#include "TempDatabase.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The same credentials serve the fixture, the extra attachments and the second-process test.
const QString kUser = QString::fromLatin1(TempDatabase::user);
const QString kPassword = QString::fromLatin1(TempDatabase::password);

// Members are constructed in declaration order before SetUp runs, so db exists when Connect uses
// db.path(), and dm is destroyed before db.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed clock makes the EING_DATUM value and the date inside ERFASSSYS checked in the
        // first test predictable.
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(9, 30)));
        dm.Connect(db.path(), kUser, kPassword);
    }
    // An empty QDateTime undoes the fixed time so it does not carry into the next test.
    void TearDown() override { appclock::setFixed({}); }

    // These are the master list cursor and the detail cursor that follows its current row.
    MasterCursor& stamm() { return dm.IBTab_StammData(); }
    DetailCursor& data() { return dm.IBTab_SURK_QZ3_DATA(); }

    // "Neuer", fill, store; returns the new id.
    int addRecord(const QString& name = QStringLiteral("Muster"), int checked = 0, int alter = 0) {
        // startNew takes the next id from the module, and each field is set on the table named by
        // tsStammData or tsData.
        EditedRecord r = EditedRecord::startNew(dm);
        r.set("NAME", name, tsStammData).set("IS_CHECHKED", checked, tsStammData);
        // An age of zero skips ALTER_PAT, leaving it as startNew set it.
        if (alter)
            r.set("ALTER_PAT", alter, tsData);
        return r.store();
    }

    // What another attachment sees: only committed rows.
    int committedRows(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        // The where text is pasted into the statement, so only fixed SQL is passed here; the
        // default 1 = 1 counts the whole table.
        fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
        fb::Transaction tra(att);
        return fb::selectScalar(att, tra,
                                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where))
            .toInt();
    }

    TempDatabase db;
    TDataModule_QZ3 dm;
};

TEST_F(DataModule, NewRecordGetsIdOneAndItsDefaults) {
    EXPECT_EQ(dm.CountInterrupted(), 0);
    EXPECT_FALSE(stamm().hasCurrentRow());
    EXPECT_FALSE(dm.listedRecord());

    // Starts from an empty database with no current row, so the first id is 1; after one store it
    // is 2, the largest plus one.
    EXPECT_EQ(dm.newRecordId(), 1);
    EditedRecord::startNew(dm).store();

    fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
    fb::Transaction tra(att);
    auto s = fb::Statement(
        att, tra,
        QStringLiteral("SELECT EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, IS_DELETED, EING_DATUM, NAME "
                       "FROM SURK_QZ3_STAMMDATA"));
    s.open(tra);
    ASSERT_TRUE(s.next());
    // Integers come back as qlonglong, EING_DATUM as the raw CHAR bytes of the fixed clock's date,
    // and the unset NAME as an invalid QVariant.
    EXPECT_EQ(s.row(), (QVariantList{1LL, 0LL, 0LL, 0LL, QByteArray("08.10.2010"), QVariant()}));
    auto d = fb::Statement(
        att, tra,
        QStringLiteral("SELECT EINTRAG_ID, VERSION, DATENSATZNR, ERFASSSYS, EINR_ID, VERSSTUFE, ASA "
                       "FROM SURK_QZ3_DATA"));
    d.open(tra);
    ASSERT_TRUE(d.next());
    EXPECT_EQ(d.value(0).toLongLong(), 1);
    // CHAR columns come back padded with spaces, so they are trimmed before comparing.
    EXPECT_EQ(d.value(1).toByteArray().trimmed(), QByteArray("3.0"));
    EXPECT_EQ(d.value(2).toByteArray().trimmed(), QByteArray("1"));
    EXPECT_EQ(d.value(3).toByteArray().trimmed(), QByteArray("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])"));
    EXPECT_FALSE(d.value(4).isValid());
    EXPECT_FALSE(d.value(5).isValid());
    EXPECT_FALSE(d.value(6).isValid());
    EXPECT_FALSE(d.next());
    EXPECT_EQ(dm.newRecordId(), 2);
}

TEST_F(DataModule, SiteDefaultsAreWrittenOnlyWhenConfigured) {
    struct Case {
        QString einr;
        int vers;
        QString wantEinr;
        bool wantVersNull;
    };
    // The cases show that an empty EINR leaves EINR_ID NULL, that versions 0 and -1 both leave
    // VERSSTUFE NULL, and that version 2 is written.
    const Case cases[] = {
        {QString(), 0, QString(), true},
        {QStringLiteral("260100023"), -1, QStringLiteral("260100023"), true},
        {QString(), 2, QString(), false},
    };
    // Three stores give ids 1 to 3, and each count below must match exactly one of them.
    for (const Case& c : cases)
        EditedRecord::startNew(dm, {c.einr, c.vers}).store();
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"),
                            QStringLiteral("EINR_ID IS NULL AND VERSSTUFE IS NULL")),
              1);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"),
                            QStringLiteral("EINR_ID = '260100023' AND VERSSTUFE IS NULL")),
              1);
    EXPECT_EQ(
        committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("EINR_ID IS NULL AND VERSSTUFE = 2")),
        1);
}

// Ids are the largest plus one: deleting 3 of 1, 2, 3 makes the next id 3 again, while deleting 2
// leaves 1 and 3, so the next is 4 and the gap at 2 stays.
TEST_F(DataModule, IdsAreLargestPlusOneAndReusedAfterDeletingTheLargest) {
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(addRecord(), i);
    dm.DeleteRecord(3);
    EXPECT_EQ(addRecord(), 3);
    dm.DeleteRecord(2);
    EXPECT_EQ(addRecord(), 4);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA")), 3);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA")), 3);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("EINTRAG_ID = 2")), 0);
}

TEST_F(DataModule, CancelledNewRecordLeavesNothingAndItsIdIsGivenAgain) {
    addRecord(QStringLiteral("Erster"), 1, 41);
    // Closing and reopening the tables puts the list on the stored record, which is the state
    // recordDiscarded must bring back.
    dm.SetTablesActive(false);
    dm.SetTablesActive(true);
    EditedRecord r = EditedRecord::startNew(dm);
    // The cancelled record holds id 2 while open, and the last check shows the next real store
    // still gets 2.
    EXPECT_EQ(r.id(), 2);
    r.set("NAME", QStringLiteral("Zweiter"), tsStammData);
    dm.recordDiscarded();

    // The list and its current record are as they were.
    EXPECT_EQ(stamm().state(), CursorState::Browse);
    EXPECT_EQ(stamm().rowCount(), 1);
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Erster"));
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData), 1);
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("ALTER_PAT"), tsData), 41);

    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA")), 1);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA")), 1);
    EXPECT_EQ(addRecord(), 2);
}

TEST_F(DataModule, CountInterruptedCountsRecordsStoredUnchecked) {
    // Only A is stored with IS_CHECHKED 0, so one record counts as interrupted.
    addRecord(QStringLiteral("A"), 0);
    addRecord(QStringLiteral("B"), 1);
    addRecord(QStringLiteral("C"), 1);
    EXPECT_EQ(dm.CountInterrupted(), 1);

    // Reopened for change and stored as interrupted.
    stamm().reopen();
    // Id 3 is record C; storing it with IS_CHECHKED 0 raises the count to 2.
    ASSERT_TRUE(stamm().locate(3));
    EditedRecord::change(dm).set("IS_CHECHKED", 0, tsStammData).store();
    EXPECT_EQ(dm.CountInterrupted(), 2);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_CHECHKED = 0")), 2);
}

TEST_F(DataModule, DeleteRecordRemovesBothRowsAndReopensTheCursors) {
    addRecord(QStringLiteral("A"));
    addRecord(QStringLiteral("B"));
    // Deleting id 1 of two must remove both rows, reopen both cursors in browse with one record,
    // and leave the detail on id 2.
    dm.DeleteRecord(1);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("EINTRAG_ID = 1")), 0);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("EINTRAG_ID = 1")), 0);
    EXPECT_EQ(stamm().state(), CursorState::Browse);
    EXPECT_EQ(data().state(), CursorState::Browse);
    EXPECT_EQ(stamm().totalCount(), 1);
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData), 2);
}

TEST_F(DataModule, FailingDeleteKeepsBothRowsAndReopensTheCursors) {
    addRecord(QStringLiteral("A"));
    addRecord(QStringLiteral("B"));
    {
        // The master row refuses to go; the data row is deleted first and must come back.
        fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
        // A BEFORE DELETE trigger that raises this exception makes the master delete fail, and the
        // test expects the exception text inside the FbError.
        att.executeImmediate(QStringLiteral("CREATE EXCEPTION KEEP_ROW 'Datensatz gesperrt'"));
        att.executeImmediate(QStringLiteral("CREATE TRIGGER T_KEEP FOR SURK_QZ3_STAMMDATA BEFORE DELETE AS "
                                            "BEGIN EXCEPTION KEEP_ROW; END"));
    }
    try {
        dm.DeleteRecord(2);
        FAIL() << "delete succeeded";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Datensatz gesperrt"))) << qPrintable(e.message());
    }
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA")), 2);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA")), 2);
    EXPECT_EQ(stamm().state(), CursorState::Browse);
    EXPECT_EQ(data().state(), CursorState::Browse);
    EXPECT_EQ(stamm().totalCount(), 2);
    EXPECT_TRUE(data().hasCurrentRow());

    // The delete transaction was ended: once the obstacle is gone, deleting works.
    fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
    att.executeImmediate(QStringLiteral("DROP TRIGGER T_KEEP"));
    att.detach();
    dm.DeleteRecord(2);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA")), 1);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA")), 1);
}

TEST_F(DataModule, Windows1252TextIsStoredByteExactAndReadBackTrimmed) {
    // The name holds letters and the euro sign, all of which have single bytes in Windows-1252, so
    // the round trip must be exact.
    const QString name = QStringLiteral("Müßig-Öztürk €");
    EditedRecord::startNew(dm)
        .set("NAME", name, tsStammData)
        .set("VORNAME", QStringLiteral("  Jürgen"), tsStammData)
        .set("EINR_ID", QStringLiteral("Ä€"), tsData)
        .store();

    // The name is bound as a parameter, so the comparison runs on the stored bytes.
    auto q =
        dm.openQuery(QStringLiteral("SELECT S.NAME, D.EINR_ID FROM SURK_QZ3_STAMMDATA S, SURK_QZ3_DATA D "
                                    "WHERE S.EINTRAG_ID = D.EINTRAG_ID AND S.NAME = ?"),
                     {name});
    ASSERT_TRUE(q->next());
    // The expected raw bytes of the name, padded with spaces to 32, the width of the NAME CHAR
    // column.
    QByteArray want("M\xFC\xDFig-\xD6zt\xFCrk \x80");
    want.append(32 - want.size(), ' ');
    EXPECT_EQ(q->value(QStringLiteral("NAME")).toByteArray(), want);
    // EINR_ID is 2 bytes plus 8 spaces, filling its width of 10.
    EXPECT_EQ(q->value(QStringLiteral("EINR_ID")).toByteArray(), QByteArray("\xC4\x80        "));

    dm.SetTablesActive(false);
    dm.SetTablesActive(true);
    // Read through the module, the value is decoded and trimmed, so it equals the original text
    // again.
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("NAME"), tsStammData), name);
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("EINR_ID"), tsData), QStringLiteral("Ä€"));
    const auto p = dm.GetPersData();
    EXPECT_EQ(p->ID, 1);
    EXPECT_EQ(p->Name, name);
    // The two leading spaces are gone, so GetPersData trims both ends of the text.
    EXPECT_EQ(p->Vorname, QStringLiteral("Jürgen"));
    EXPECT_EQ(p->GebDatum, QString());
}

TEST_F(DataModule, FieldAccessorsTreatNullAsZeroOrEmptyAndRefuseWhatCannotBeStored) {
    addRecord();
    // NULL columns read as 0 or as an empty string, but an unknown column throws SurkError instead
    // of giving a default.
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("ASA"), tsData), 0);
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("GEB_DATUM"), tsStammData), QString());
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("EXPORT_DATE"), tsStammData), QString());
    EXPECT_THROW(dm.GetFieldInt(QStringLiteral("NO_SUCH"), tsData), SurkError);

    // A value its column cannot hold is refused before anything is written.
    stamm().reopen();
    EditedRecord r = EditedRecord::change(dm);
    const struct {
        const char* column;
        QVariant value;
        TTableSel table;
    } refused[] = {
        {"PATNUMMER", QStringLiteral("12345678901"), tsStammData},
        {"NAME", QStringLiteral("\u0416"), tsStammData},
        {"ASA", QStringLiteral("drei"), tsData},
    };
    // Each wrong value is set on a copy, so r stays valid for the store after the loop: 11
    // characters exceed PATNUMMER's 10, the letter has no Windows-1252 byte, and "drei" is no
    // integer.
    for (const auto& c : refused) {
        EditedRecord wrong = r;
        wrong.set(c.column, c.value, c.table);
        EXPECT_THROW(wrong.store(), SurkError) << c.column;
    }
    // ASA is still NULL on the only row, so no refused store wrote anything.
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("ASA IS NULL")), 1);
    // Exactly ten characters fit PATNUMMER.
    r.set("PATNUMMER", QStringLiteral("1234567890"), tsStammData).set("ASA", 3, tsData).store();
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("ASA = 3")), 1);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("PATNUMMER = '1234567890'")),
              1);
}

TEST_F(DataModule, DetailFollowsTheCurrentMasterRow) {
    for (int i = 1; i <= 3; ++i)
        addRecord(QStringLiteral("R%1").arg(i), 0, 10 * i);
    dm.SetTablesActive(false);
    dm.SetTablesActive(true);
    QSignalSpy moved(&data(), &TableCursor::currentRowChanged);

    ASSERT_TRUE(stamm().first());
    const auto check = [&](int id) {
        EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), id);
        EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData), id);
        EXPECT_EQ(dm.GetFieldInt(QStringLiteral("ALTER_PAT"), tsData), 10 * id);
    };
    check(1);
    ASSERT_TRUE(stamm().last());
    check(3);
    ASSERT_TRUE(stamm().prior());
    check(2);
    // Only last and prior are counted as certain moves, because first may find the cursor already
    // on row 1.
    EXPECT_GE(moved.count(), 2);

    // A record opened for change is a value of its own: the list's rows stay as they are.
    EditedRecord r = EditedRecord::change(dm);
    EXPECT_EQ(r.value.text(RecordTable::Stammdata, QStringLiteral("NAME")), QStringLiteral("R2"));
    EXPECT_EQ(r.value.value(RecordTable::Data, QStringLiteral("ALTER_PAT")), QVariant(20));
    r.set("NAME", QStringLiteral("Anders"), tsStammData).set("ALTER_PAT", 99, tsData);
    dm.recordDiscarded();
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("R2"));
    // The discarded change must leave both the list's row and the detail's row unchanged.
    check(2);
}

TEST_F(DataModule, MasterOpensWithConditionOrderAndCount) {
    const QStringList names = {QStringLiteral("Meier"), QStringLiteral("Abel"), QStringLiteral("Maier"),
                               QStringLiteral("Zander")};
    for (const QString& n : names)
        addRecord(n);

    // Names starting with M and not yet checked are Meier (id 1) and Maier (id 3); sorted by name,
    // Maier comes first, so the detail shows id 3.
    stamm().open(QStringLiteral("NAME LIKE ? AND IS_CHECHKED = ?"), {QStringLiteral("M%"), 0},
                 {QStringLiteral("name")});
    EXPECT_EQ(stamm().totalCount(), 2);
    EXPECT_EQ(stamm().currentIndex(), 0);
    EXPECT_EQ(dm.GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Maier"));
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData), 3);
    // Moving to the last row fetches the rest of the list, and the second row by name is Meier.
    stamm().last();
    EXPECT_EQ(stamm().rowCount(), 2);
    EXPECT_EQ(stamm().rowText(1, QStringLiteral("NAME")), QStringLiteral("Meier"));

    // A value is never part of the statement text.
    stamm().open(QStringLiteral("NAME = ?"), {QStringLiteral("x' OR '1'='1")});
    EXPECT_EQ(stamm().totalCount(), 0);
    EXPECT_FALSE(stamm().hasCurrentRow());
    EXPECT_FALSE(data().hasCurrentRow());

    // A sort column that is not a plain name is refused with SurkError before any SQL runs, while
    // an unknown column fails in Firebird with FbError; after that the cursor is left inactive.
    EXPECT_THROW(stamm().open(QString(), {}, {QStringLiteral("NAME; DROP TABLE X")}), SurkError);
    EXPECT_THROW(stamm().open(QStringLiteral("NO_SUCH_COLUMN = 1")), FbError);
    EXPECT_FALSE(stamm().isActive());

    // Reopening uses the last accepted condition again; an empty one lists everything.
    stamm().open(QString(), {}, {QStringLiteral("EINTRAG_ID")});
    dm.SetTablesActive(false);
    dm.SetTablesActive(true);
    // The reopened list uses the empty condition with EINTRAG_ID order, so it holds all four
    // records and id 1 comes first.
    EXPECT_EQ(stamm().totalCount(), 4);
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), 1);
}

TEST_F(DataModule, MasterRowsAreFetchedLazily) {
    // 300 master rows are inserted in one block and committed, so the list is opened against a
    // committed table.
    dm.executeSql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN "
                                 "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, "
                                 "IS_DELETED) VALUES (:I, 0, 0, 0); "
                                 "I = I + 1; END END"));
    dm.commitRetaining();
    stamm().open(QString(), {}, {QStringLiteral("EINTRAG_ID")});
    // The total is known at once, but fewer than 30 rows are loaded.
    EXPECT_EQ(stamm().totalCount(), 300);
    EXPECT_LT(stamm().rowCount(), 30);
    EXPECT_TRUE(stamm().canFetchMore());

    QSignalSpy inserted(&stamm(), &MasterCursor::rowsInserted);
    const int before = stamm().rowCount();
    // fetchMore reports how many rows it added and emits one rowsInserted whose first argument is
    // the first new index; ids run from 1 in EINTRAG_ID order, so the row at index i has id i + 1.
    EXPECT_EQ(stamm().fetchMore(30), 30);
    EXPECT_EQ(stamm().rowCount(), before + 30);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).toInt(), before);
    EXPECT_EQ(stamm().rowValue(before + 29, QStringLiteral("EINTRAG_ID")).toInt(), before + 30);

    ASSERT_TRUE(stamm().setCurrentIndex(99));
    EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), 100);
    ASSERT_TRUE(stamm().last());
    EXPECT_EQ(stamm().rowCount(), 300);
    EXPECT_FALSE(stamm().canFetchMore());
    // Once all 300 rows are loaded, index 300 is one past the end and is refused.
    EXPECT_FALSE(stamm().setCurrentIndex(300));
}

// The record just stored is highlighted in a long list without the list being read down to it:
// further down than the first rows it is listed first, and once where the list reaches it.
TEST_F(DataModule, TheRecordStoredIsShownWithoutReadingTheListFar) {
    // kShowWithin + 200 filler rows put the new record, with id many + 1, well past the first rows
    // of the list.
    const int many = MasterCursor::kShowWithin + 200;
    dm.executeSql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                 "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, "
                                 "IS_DELETED) VALUES (:I, 0, 0, 0); I = I + 1; END END")
                      .arg(many));
    dm.commitRetaining();
    const int id = addRecord(QStringLiteral("Neu"), 1);
    ASSERT_EQ(id, many + 1);

    for (const DisplayMode mode : {DisplayMode::All, DisplayMode::Completed, DisplayMode::Interrupted}) {
        stamm().open(mode, {}, {}, {QStringLiteral("EINTRAG_ID")});
        // The new record is stored checked, so it appears under All and Completed but not under
        // Interrupted, where showRecord returns false and the cursor stays at index 0.
        const bool listed = mode != DisplayMode::Interrupted;
        EXPECT_EQ(stamm().showRecord(id), listed);
        if (!listed) {
            EXPECT_EQ(stamm().currentIndex(), 0);
            continue;
        }
        EXPECT_EQ(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), id);
        EXPECT_EQ(dm.GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Neu"));
        // Showing it loads no more than kShowWithin rows plus the record itself.
        EXPECT_LE(stamm().rowCount(), MasterCursor::kShowWithin + 1);
        stamm().last();
        // Reading to the end, Completed holds only the new record, since the fillers are
        // unchecked, and totalCount equal to rowCount shows the record is not listed twice.
        EXPECT_EQ(stamm().rowCount(), mode == DisplayMode::All ? many + 1 : 1);
        EXPECT_EQ(stamm().totalCount(), stamm().rowCount());
    }
    // Among the first rows it is highlighted where it is.
    stamm().open(DisplayMode::All, QStringLiteral("EINTRAG_ID > ?"), {many - 10},
                 {QStringLiteral("EINTRAG_ID")});
    EXPECT_TRUE(stamm().showRecord(id));
    EXPECT_EQ(stamm().currentIndex(), 10);
}

TEST_F(DataModule, FailedStoreStoresNothingAndKeepsTheValue) {
    addRecord(QStringLiteral("Vorher"));
    EditedRecord r = EditedRecord::startNew(dm);
    r.set("NAME", QStringLiteral("Neu"), tsStammData).set("ALTER_PAT", 25, tsData);
    // Setting IS_CHECHKED to NULL makes the store fail after the data row is posted.
    r.set("IS_CHECHKED", QVariant(), tsStammData); // NOT NULL: the master row fails after the data row
    const RecordValue typed = r.value;
    EXPECT_THROW(r.store(), FbError);
    // The typed value survives the failure, and an empty original means it is still a new record.
    EXPECT_EQ(r.value, typed);
    EXPECT_FALSE(r.original);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA")), 1);

    // Corrected and stored again: no leftover data row in the way.
    r.set("IS_CHECHKED", 1, tsStammData).store();
    EXPECT_EQ(
        committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("EINTRAG_ID = 2 AND ALTER_PAT = 25")),
        1);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"),
                            QStringLiteral("EINTRAG_ID = 2 AND IS_CHECHKED = 1")),
              1);

    // A failed store of a change leaves both rows as they were.
    stamm().reopen();
    ASSERT_TRUE(stamm().locate(2));
    EditedRecord change = EditedRecord::change(dm);
    // IS_EXPORTED is NOT NULL, so this change must fail, and ALTER_PAT 26 must not be committed
    // either.
    change.set("IS_EXPORTED", QVariant(), tsStammData).set("ALTER_PAT", 26, tsData);
    EXPECT_THROW(change.store(), FbError);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("ALTER_PAT = 26")), 0);
    // Both records still have IS_EXPORTED 0.
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_EXPORTED = 0")), 2);
}

TEST_F(DataModule, ACrashWhileStoringLeavesBothRowsOrNeither) {
    addRecord(QStringLiteral("Vorher"));
    // The module lets go of the file first so the helper can attach; the second-process test shows
    // the file cannot be open in two processes at once.
    dm.Disconnect();
    for (const char* point : {"posted", "committed"}) {
        QProcess crash;
        // The helper exits with code 3 at the point named: "posted" after both rows are written
        // but before the commit, "committed" just after the commit.
        crash.start(QStringLiteral(STORE_CRASH_HELPER), {db.path(), QString::fromLatin1(point)});
        ASSERT_TRUE(crash.waitForFinished(60000)) << point;
        ASSERT_EQ(crash.exitCode(), 3) << point << crash.readAllStandardError().constData();
        // The helper's record gets id 2 after Vorher; the uncommitted run must leave neither row,
        // the committed run both.
        const int expected = QByteArray(point) == "posted" ? 0 : 1;
        EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("NAME = 'Absturz'")),
                  expected)
            << point;
        EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("EINTRAG_ID = 2")), expected)
            << point;
    }
    // The record stored before the crashes is untouched, and the database works on.
    dm.Connect(db.path(), kUser, kPassword);
    EXPECT_EQ(committedRows(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("NAME = 'Vorher'")), 1);
    // Ids 1 and 2 are committed and the posted run left no id behind, so the next record is 3.
    EXPECT_EQ(addRecord(QStringLiteral("Danach")), 3);
}

TEST_F(DataModule, SecondProcessOnTheSameFileGetsFirebirdsError) {
    dm.Disconnect();
    QProcess holder;
    // The holder keeps the file open and prints ready once it has it.
    holder.start(QStringLiteral(STORE_HOLD_DB), {db.path()});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));

    TDataModule_QZ3 other;
    try {
        // The second attach must fail with Firebird's own message and a nonzero GDS code, and must
        // leave the module disconnected.
        other.Connect(db.path(), kUser, kPassword);
        ADD_FAILURE() << "second process could attach";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Database already opened")))
            << qPrintable(e.message());
        EXPECT_NE(e.gdsCode(), 0);
        EXPECT_FALSE(other.isConnected());
    }
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(20000));
}

} // namespace
