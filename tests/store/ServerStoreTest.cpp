// Several workstations on one database on a private Firebird server: each data module is a
// workstation with its own connection, logged in as the database's dedicated user.

#include "Clock.h"
#include "DM_QZ3.h"
#include "FirebirdServer.h"
#include "RecordEditing.h"
#include "RecordingPrompts.h"
#include "SurkExport.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

// This is the master-table column read back with GetFieldText.
const QString kName = QStringLiteral("NAME");

// The server is a member, so each test gets its own server and, in SetUp, a fresh record database.
// Workstations and helper queries all log in as the server's dedicated user.
class ServerStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed clock makes stored dates predictable. The export test expects EXPORT_DATE to
        // be this day.
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(9, 30)));
        dbName = server.createRecordDatabase();
    }
    // Undoes SetUp's fixed clock after each test.
    void TearDown() override { appclock::setFixed({}); }

    std::unique_ptr<TDataModule_QZ3> workstation() {
        auto dm = std::make_unique<TDataModule_QZ3>();
        dm->setLockTimeout(1);
        dm->Connect(dbName, FirebirdServer::user(), server.password());
        return dm;
    }

    // "Neuer" at workstation `tag` for its n-th record: the master row names the workstation
    // and the number, the data row carries the number and the workstation's sex code, so a
    // data row stored under another record's id shows.
    static EditedRecord startRecord(TDataModule_QZ3& dm, const QString& tag, int n) {
        EditedRecord r = EditedRecord::startNew(dm);
        // Workstation A gets sex code 1 and any other tag gets 2. That lets the join check in the
        // first test tell A's and B's rows apart.
        const int sex = tag == QLatin1String("A") ? 1 : 2;
        r.set("NAME", tag, tsStammData)
            .set("PATNUMMER", QString::number(n), tsStammData)
            .set("GESCHLECHT", sex, tsStammData)
            .set("GESCHLECHT", sex, tsData)
            .set("AN_DAUER", n, tsData);
        // The record is returned unstored, so each caller decides whether to store or discard it.
        return r;
    }

    // "Ändern" on the record with this id.
    static EditedRecord change(TDataModule_QZ3& dm, int id) {
        // Reopening the tables re-reads the list, so a record stored by another workstation can be
        // located.
        dm.SetTablesActive(false);
        dm.SetTablesActive(true);
        // A helper that returns a value cannot use ASSERT. A failed locate is reported and change
        // still runs.
        EXPECT_TRUE(dm.IBTab_StammData().locate(id));
        return EditedRecord::change(dm);
    }

    // Each query opens its own attachment and transaction. It therefore sees only what other
    // connections have committed, never a workstation's open transaction.
    QVariant scalar(const QString& sql) {
        fb::Attachment att = fb::Attachment::attach(dbName, FirebirdServer::user(), server.password());
        fb::Transaction tra(att);
        return fb::selectScalar(att, tra, sql);
    }
    // The where text is pasted into the SQL as is. The default "1 = 1" counts every row.
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // The value is trimmed so that a stored "B" compares equal to "B" despite trailing blanks.
    QString nameOf(int id) {
        return QString::fromLatin1(
            scalar(QStringLiteral("SELECT NAME FROM SURK_QZ3_STAMMDATA WHERE EINTRAG_ID = %1").arg(id))
                .toByteArray()
                .trimmed());
    }

    FirebirdServer server;
    QString dbName;
};

TEST_F(ServerStore, TwoWorkstationsStoreFiveHundredRecordsEachAtTheSameTime) {
    constexpr int kPerWorkstation = 500;
    // Each thread increments the counter after connecting and then spins until both have done so.
    // This makes the two store loops really overlap instead of one finishing before the other
    // connects.
    std::atomic<int> ready{0};
    // Both threads may append to this list, so it is guarded by the mutex. The threads use no
    // gtest assertions; failures are checked after the join.
    QStringList failures;
    std::mutex failuresLock;
    auto run = [&](const QString& tag) {
        try {
            auto dm = workstation();
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            for (int n = 1; n <= kPerWorkstation; ++n) {
                EditedRecord r = startRecord(*dm, tag, n);
                // Records 7, 14, 21 and so on are discarded and started again. The row counts
                // below show that a discarded start leaves no row behind.
                if (n % 7 == 0) { // "Rückgängig", then the record again
                    dm->recordDiscarded();
                    r = startRecord(*dm, tag, n);
                }
                // Every third one "Abschließen", the others "Unterbrechen".
                r.set("IS_CHECHKED", n % 3 == 0 ? 1 : 0, tsStammData).store();
            }
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> lock(failuresLock);
            failures << tag + QStringLiteral(": ") + QString::fromStdString(e.what());
        }
    };
    std::thread a(run, QStringLiteral("A"));
    std::thread b(run, QStringLiteral("B"));
    a.join();
    b.join();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // Exactly 1000 rows in each table shows that no record was lost or stored twice, although both
    // threads drew ids at the same time.
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA")), 2 * kPerWorkstation);
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_DATA")), 2 * kPerWorkstation);
    for (const char* tag : {"A", "B"}) {
        const QString where = QStringLiteral("NAME = '%1'").arg(QLatin1String(tag));
        // 500 distinct numbers per tag means each n of each workstation was stored once.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(DISTINCT PATNUMMER) FROM SURK_QZ3_STAMMDATA WHERE ") + where)
                .toInt(),
            kPerWorkstation)
            << tag;
        EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), where + QStringLiteral(" AND IS_CHECHKED = 1")),
                  kPerWorkstation / 3)
            << tag;
    }
    // Every data row belongs to its master row, and the record number follows the id.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA S JOIN SURK_QZ3_DATA D "
                                    "ON D.EINTRAG_ID = S.EINTRAG_ID WHERE D.GESCHLECHT = S.GESCHLECHT "
                                    "AND D.AN_DAUER = CAST(S.PATNUMMER AS INTEGER) "
                                    "AND TRIM(D.DATENSATZNR) = CAST(S.EINTRAG_ID AS VARCHAR(16))"))
                  .toInt(),
              2 * kPerWorkstation);
}

TEST_F(ServerStore, NewIdTakenMeanwhileMovesOnToTheNextFreeId) {
    auto a = workstation();
    auto b = workstation();

    // Both start record 1; B stores first.
    EditedRecord ra = startRecord(*a, QStringLiteral("A"), 1);
    // Neither has stored yet, so both are offered id 1.
    EditedRecord rb = startRecord(*b, QStringLiteral("B"), 1);
    EXPECT_EQ(ra.id(), 1);
    EXPECT_EQ(rb.id(), 1);
    rb.store();
    // A stores second, finds id 1 taken, and moves to 2. DATENSATZNR follows the new id.
    ra.store();
    EXPECT_EQ(ra.id(), 2);
    EXPECT_EQ(ra.value.text(RecordTable::Data, QStringLiteral("DATENSATZNR")), QStringLiteral("2"));
    EXPECT_EQ(nameOf(1), QStringLiteral("B"));
    EXPECT_EQ(nameOf(2), QStringLiteral("A"));

    // A record number the user typed in stays as it is.
    ra = startRecord(*a, QStringLiteral("A"), 2);
    rb = startRecord(*b, QStringLiteral("B"), 2);
    // A takes id 3 because it stores first. B, also offered 3, moves to 4 but keeps the typed
    // number instead of getting "4".
    rb.set("DATENSATZNR", QStringLiteral("KH-0815"), tsData);
    ra.store();
    rb.store();
    EXPECT_EQ(rb.id(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRIM(DATENSATZNR) FROM SURK_QZ3_DATA WHERE EINTRAG_ID = 4")),
              QVariant(QByteArray("KH-0815")));

    // A third workstation is storing id 5 right now (not yet committed): B waits for it,
    // gives up after its lock timeout and takes 6; the other record is kept when it commits.
    rb = startRecord(*b, QStringLiteral("B"), 3);
    // 4 is the highest committed id, so B is offered 5.
    ASSERT_EQ(rb.id(), 5);
    fb::Attachment other = fb::Attachment::attach(dbName, FirebirdServer::user(), server.password());
    fb::Transaction pending(other);
    // The other connection inserts record 5 into both tables and leaves its transaction open.
    for (const char* sql : {"INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, VERSION) VALUES (5, '3.0')",
                            "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, IS_EXPORTED, "
                            "IS_DELETED) VALUES (5, 'C', 0, 0, 0)"}) {
        fb::Statement s(other, pending, QString::fromLatin1(sql));
        s.execute(pending);
    }
    // B's store runs while record 5 is uncommitted, and the commit only follows. So B cannot have
    // waited for the commit; it ends at id 6.
    rb.store();
    pending.commit();
    EXPECT_EQ(rb.id(), 6);
    EXPECT_EQ(nameOf(5), QStringLiteral("C"));
    EXPECT_EQ(nameOf(6), QStringLiteral("B"));
    // The six rows are ids 1 to 4, C's 5 and B's 6.
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_DATA")), 6);
}

TEST_F(ServerStore, RecordChangedOrDeletedElsewhereIsNotOverwrittenAndKeepsTheInput) {
    for (const bool deleteIt : {false, true}) {
        SCOPED_TRACE(deleteIt ? "deleted at B" : "changed at B");
        auto a = workstation();
        auto b = workstation();
        // Storing returns the id of the new record that both workstations then open.
        const int id = startRecord(*a, QStringLiteral("Erst"), 1).store();

        // A opens the record and types first, but stores only after B has changed or deleted it.
        EditedRecord ra = change(*a, id);
        ra.set("NAME", QStringLiteral("Von A"), tsStammData).set("ALTER_PAT", 40, tsData);
        const RecordValue typed = ra.value;
        EditedRecord rb = change(*b, id);
        if (deleteIt) {
            b->recordDiscarded();
            b->DeleteRecord(id);
        } else {
            rb.set("NAME", QStringLiteral("Von B"), tsStammData).store();
        }

        // A's store must be refused with action Store. The message is the same whether B changed
        // or deleted the record.
        try {
            ra.store();
            FAIL() << "stored over the other workstation's change";
        } catch (const RecordConflictError& e) {
            EXPECT_EQ(e.action(), RecordConflictError::Action::Store);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.")));
        }
        // The input is still there, nothing of it reached the database.
        EXPECT_EQ(ra.value, typed);
        const QString thisOne = QStringLiteral("EINTRAG_ID = %1").arg(id);
        // ALTER_PAT 40 was typed only at A. No such row shows that A's data row was not written
        // either, not only its master row.
        EXPECT_EQ(count(QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("ALTER_PAT = 40")), 0);
        // The master row is still there only in the change case.
        EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), thisOne), deleteIt ? 0 : 1);

        // "Rückgängig" brings back what is stored now.
        a->recordDiscarded();
        a->SetTablesActive(false);
        a->SetTablesActive(true);
        // After the deletion the record can no longer be located.
        EXPECT_EQ(a->IBTab_StammData().locate(id), !deleteIt);
        if (!deleteIt) {
            EXPECT_EQ(a->GetFieldText(kName, tsStammData), QStringLiteral("Von B"));
        }
    }
}

TEST_F(ServerStore, ChangeActsOnlyOnTheListedRecordAndStartsFromItsStoredState) {
    // What workstation B does to record 2 after A has listed records 1 to 3, and whether A's
    // "Ändern" on the row that showed it may go on.
    struct Case {
        const char* what;
        std::function<void(TDataModule_QZ3& b)> elsewhere;
        bool mayChange;
    };
    // B changing the data row or a master column the list hides still lets A change the record. A
    // name change, a deletion, or a deletion whose id is reused does not.
    const Case cases[] = {
        {"changes the data row only",
         [](TDataModule_QZ3& b) { change(b, 2).set("ALTER_PAT", 77, tsData).store(); }, true},
        {"changes a master column the list does not show",
         [](TDataModule_QZ3& b) {
             change(b, 2).set("GESCHLECHT", 3, tsStammData).set("ALTER_PAT", 77, tsData).store();
         },
         true},
        {"changes the name",
         [](TDataModule_QZ3& b) {
             change(b, 2).set("NAME", QStringLiteral("Geändert"), tsStammData).store();
         },
         false},
        {"deletes it", [](TDataModule_QZ3& b) { b.DeleteRecord(2); }, false},
        {"deletes it and stores another patient, who gets its id",
         [](TDataModule_QZ3& b) {
             // Deleting 3 and then 2 makes 2 the next free id. The ASSERT checks that a different
             // patient really took id 2.
             b.DeleteRecord(3);
             b.DeleteRecord(2);
             ASSERT_EQ(startRecord(b, QStringLiteral("Delta"), 2).store(), 2);
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own database so that ids start at 1 again.
        dbName = server.createRecordDatabase(QStringLiteral("Aendern%1.FDB").arg(++n));
        auto a = workstation();
        auto b = workstation();
        for (int i = 1; i <= 3; ++i)
            startRecord(*a, QStringLiteral("A"), i).store();
        // The reopen happens before B acts, so A's list holds records 1 to 3 as they were stored.
        a->IBTab_StammData().reopen(); // A's list: records 1 to 3, as they were
        c.elsewhere(*b);

        ASSERT_TRUE(a->IBTab_StammData().locate(2));
        if (!c.mayChange) {
            // In the refused cases, opening the change already throws, with action Open, before
            // any input is typed.
            try {
                EditedRecord::change(*a);
                FAIL() << "opened for change";
            } catch (const RecordConflictError& e) {
                EXPECT_EQ(e.action(), RecordConflictError::Action::Open);
            }
            continue;
        }
        // The change is opened after B's action, so it starts from B's stored state.
        EditedRecord r = EditedRecord::change(*a);
        // Both rows as B stored them: the data row is read again too, and the list shows them.
        EXPECT_EQ(r.value.value(RecordTable::Data, QStringLiteral("ALTER_PAT")), QVariant(77));
        EXPECT_EQ(a->GetFieldInt(QStringLiteral("ALTER_PAT"), tsData), 77);
        r.set("VORNAME", QStringLiteral("Weiter"), tsStammData).store(); // no conflict: from B's state
        EXPECT_EQ(scalar(QStringLiteral("SELECT TRIM(VORNAME) FROM SURK_QZ3_STAMMDATA WHERE EINTRAG_ID = 2")),
                  QVariant(QByteArray("Weiter")));
        EXPECT_EQ(scalar(QStringLiteral("SELECT ALTER_PAT FROM SURK_QZ3_DATA WHERE EINTRAG_ID = 2")).toInt(),
                  77);
    }
}

TEST_F(ServerStore, DeletingARecordChangedOrDeletedElsewhereDeletesNothing) {
    auto a = workstation();
    auto b = workstation();
    for (int n = 1; n <= 3; ++n)
        startRecord(*a, QStringLiteral("A"), n).store();
    // A confirms the deletion of the record as its list shows it; meanwhile B changes (1)
    // or deletes (2) it.
    for (const int id : {1, 2}) {
        SCOPED_TRACE(id);
        a->IBTab_StammData().reopen();
        ASSERT_TRUE(a->IBTab_StammData().locate(id));
        // The listed record is copied before B acts, so deleteRecord compares the stored row
        // against what A's list showed.
        const RecordValue listed = *a->listedRecord();
        if (id == 1)
            change(*b, id).set("NAME", QStringLiteral("Geändert"), tsStammData).store();
        else
            b->DeleteRecord(id);
        try {
            a->deleteRecord(listed);
            FAIL() << "deleted";
        } catch (const RecordConflictError& e) {
            EXPECT_EQ(e.action(), RecordConflictError::Action::Delete);
        }
        // After a refused deletion A's list is still open.
        EXPECT_TRUE(a->IBTab_StammData().isActive());
    }
    // B's change survived. Three data rows minus B's deletion of record 2 leaves 2, so A deleted
    // nothing.
    EXPECT_EQ(nameOf(1), QStringLiteral("Geändert"));
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_DATA")), 2);

    // Unchanged elsewhere: deleted as usual.
    ASSERT_TRUE(a->IBTab_StammData().locate(3));
    // Record 3 was not touched elsewhere, so both of its rows go. Only record 1 is left.
    a->DeleteRecord(3);
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA")), 1);
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_DATA")), 1);
}

TEST_F(ServerStore, RecordHeldElsewhereIsExplainedWithinSecondsAndKeepsTheInput) {
    // The lock timeout of the program, not the tests' shorter one.
    auto a = std::make_unique<TDataModule_QZ3>();
    a->Connect(dbName, FirebirdServer::user(), server.password());
    auto b = workstation();
    for (int n = 1; n <= 2; ++n)
        startRecord(*a, QStringLiteral("A"), n).store();
    // Setting VORNAME to itself changes nothing, but it keeps rows 1 and 2 locked until the
    // holding transaction ends.
    fb::Attachment other = fb::Attachment::attach(dbName, FirebirdServer::user(), server.password());
    fb::Transaction holding(other);
    for (int id : {1, 2}) {
        fb::Statement s(
            other, holding,
            QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET VORNAME = VORNAME WHERE EINTRAG_ID = %1").arg(id));
        s.execute(holding);
    }

    // A opens record 1 while the other connection holds it. The lock only bites when A stores.
    EditedRecord r = change(*a, 1);
    r.set("NAME", QStringLiteral("Neu"), tsStammData);
    const RecordValue typed = r.value;
    QElapsedTimer waited;
    waited.start();
    try {
        r.store();
        FAIL() << "stored";
    } catch (const RecordConflictError& e) {
        EXPECT_EQ(e.reason(), RecordConflictError::Reason::Held);
        EXPECT_EQ(e.message(),
                  QStringLiteral("Der Datensatz wird gerade an einem anderen Arbeitsplatz bearbeitet – "
                                 "bitte versuchen Sie es gleich noch einmal.\r\n\r\nIhre Eingaben "
                                 "wurden noch nicht gespeichert, sie sind aber noch da."));
    }
    // Before, the window stood still for ten seconds.
    EXPECT_LT(waited.elapsed(), 8000);
    EXPECT_EQ(r.value, typed);

    // Deleting a held record says the same and deletes nothing.
    b->IBTab_StammData().reopen();
    ASSERT_TRUE(b->IBTab_StammData().locate(2));
    try {
        b->DeleteRecord(2);
        FAIL() << "deleted";
    } catch (const RecordConflictError& e) {
        EXPECT_EQ(e.reason(), RecordConflictError::Reason::Held);
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Er wurde nicht gelöscht.")));
    }

    // Once the other workstation is done, storing again succeeds.
    holding.rollback();
    r.store();
    EXPECT_EQ(nameOf(1), QStringLiteral("Neu"));
    // Still two records: the retry changed record 1 and added none.
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA")), 2);
}

TEST_F(ServerStore, NewIdRetriesAgainstIdsOthersAreStoringEndWithinSeconds) {
    // Another workstation is storing the records 1 to n and has not committed yet, so the
    // new-id query does not see them. The new record skips ahead (ids 2, 4, 7, ... 46); past
    // its attempts it is not stored and says so in German, the input kept.
    for (const int held : {40, 80}) {
        SCOPED_TRACE(held);
        dbName = server.createRecordDatabase(QStringLiteral("Ids%1.FDB").arg(held));
        auto a = workstation();
        fb::Attachment other = fb::Attachment::attach(dbName, FirebirdServer::user(), server.password());
        fb::Transaction pending(other);
        // Prepared statements are executed once per id, with the id as the parameter.
        fb::Statement data(
            other, pending,
            QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, VERSION) VALUES (?, '3.0')"));
        fb::Statement master(other, pending,
                             QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, "
                                            "IS_EXPORTED, IS_DELETED) VALUES (?, 'C', 0, 0, 0)"));
        for (int id = 1; id <= held; ++id) {
            data.execute(pending, {id});
            master.execute(pending, {id});
        }

        EditedRecord r = startRecord(*a, QStringLiteral("A"), 1);
        QElapsedTimer took;
        took.start();
        // With 40 held ids the retries find a free id and the record is stored as 46. With 80 they
        // run out and the store throws Busy.
        if (held == 40) {
            EXPECT_EQ(r.store(), 46);
            EXPECT_EQ(r.value.text(RecordTable::Data, QStringLiteral("DATENSATZNR")), QStringLiteral("46"));
        } else {
            const RecordValue typed = r.value;
            try {
                r.store();
                FAIL() << "stored";
            } catch (const RecordConflictError& e) {
                EXPECT_EQ(e.reason(), RecordConflictError::Reason::Busy);
                EXPECT_TRUE(
                    e.message().startsWith(QStringLiteral("An anderen Arbeitsplätzen werden gerade")));
            }
            EXPECT_EQ(r.value, typed);
            // A failed store leaves the record on its first proposed id.
            EXPECT_EQ(r.id(), 1);
        }
        // Before, each attempt waited ten seconds for the other's rows.
        EXPECT_LT(took.elapsed(), 10000);
        // Once the other connection commits, A's record exists only in the 40 case.
        pending.commit();
        EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("NAME = 'A'")),
                  held == 40 ? 1 : 0);
    }
}

TEST_F(ServerStore, AnOpenWorkstationKeepsNoOldRecordVersionsAlive) {
    // A workstation that stays open (its list open and not read to its end, a record being
    // changed) while another connection changes rows: after its store and a refresh, the
    // oldest snapshot of the database has moved past them. Embedded and on a server alike.
    TempDatabase file;
    // The same check runs on an embedded database file and on the server database.
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "server" : "embedded");
        const QString db = onServer ? dbName : file.path();
        const QString user = onServer ? FirebirdServer::user() : QString::fromLatin1(TempDatabase::user);
        const QString password = onServer ? server.password() : QString::fromLatin1(TempDatabase::password);
        fb::Attachment other = fb::Attachment::attach(db, user, password);
        // Each statement runs in its own transaction on the other attachment and is committed at
        // once.
        auto run = [&](const QString& sql) {
            fb::Transaction tra(other);
            fb::Statement st(other, tra, sql);
            st.execute(tra);
            tra.commit();
        };
        // 300 rows are enough that A's list is not fetched to its end on connect, which
        // canFetchMore confirms.
        run(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN "
            "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
            "VALUES (:I, 'Alt', 0, 0, 0); INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, VERSION) "
            "VALUES (:I, '3.0'); I = I + 1; END END"));
        // Reads one column of MON$DATABASE in a new transaction on the other attachment.
        const auto monitor = [&](const char* column) {
            fb::Transaction tra(other);
            return fb::selectScalar(other, tra,
                                    QStringLiteral("SELECT %1 FROM MON$DATABASE").arg(QLatin1String(column)))
                .toLongLong();
        };

        TDataModule_QZ3 a;
        a.Connect(db, user, password);
        ASSERT_TRUE(a.IBTab_StammData().canFetchMore());
        a.CountInterrupted();
        // The next transaction number before A's store is the mark. An oldest snapshot above it
        // means no transaction started before that point is still open.
        const qint64 before = monitor("MON$NEXT_TRANSACTION");
        startRecord(a, QStringLiteral("A"), 1).store();
        a.IBTab_StammData().reopen();
        // Five committed updates set GESCHLECHT on record 1 to 1, 2, 3, 4 and finally 5.
        for (int i = 1; i <= 5; ++i)
            run(QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET GESCHLECHT = %1 WHERE EINTRAG_ID = 1").arg(i));
        a.IBTab_StammData().first();
        // The change is opened on the list's first row after the refresh and must read the last
        // update, 5.
        const EditedRecord r = EditedRecord::change(a);

        EXPECT_GT(monitor("MON$OLDEST_SNAPSHOT"), before);
        EXPECT_EQ(r.value.value(RecordTable::Stammdata, QStringLiteral("GESCHLECHT")), QVariant(5));
    }
}

TEST_F(ServerStore, RefreshShowsWhatOtherWorkstationsStored) {
    auto a = workstation();
    auto b = workstation();
    // CountInterrupted already counts A's record without a reopen, while the list's totalCount
    // changes only after reopen.
    EXPECT_EQ(b->CountInterrupted(), 0);
    EXPECT_EQ(b->IBTab_StammData().totalCount(), 0);

    startRecord(*a, QStringLiteral("A"), 1).store();

    // B's list was open all the time; a refresh shows A's record.
    EXPECT_EQ(b->CountInterrupted(), 1);
    b->IBTab_StammData().reopen();
    EXPECT_EQ(b->IBTab_StammData().totalCount(), 1);
    EXPECT_EQ(b->GetFieldText(kName, tsStammData), QStringLiteral("A"));
    EXPECT_EQ(b->GetFieldInt(QStringLiteral("AN_DAUER"), tsData), 1);
}

TEST_F(ServerStore, RegistrationIsAllOrNothingWhileAnotherWorkstationHoldsARecord) {
    auto a = workstation();
    // All three records are checked, so all three can be registered.
    for (int n = 1; n <= 3; ++n)
        startRecord(*a, QStringLiteral("A"), n).set("IS_CHECHKED", 1, tsStammData).store();
    // The prompts recorder collects the info messages, which the tests read from infos.
    RecordingPrompts prompts;
    TSurkExporter exporter(*a);

    {
        // Another workstation is storing record 2 at this moment.
        fb::Attachment other = fb::Attachment::attach(dbName, FirebirdServer::user(), server.password());
        fb::Transaction holding(other);
        fb::Statement s(other, holding,
                        QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET VORNAME = 'X' WHERE EINTRAG_ID = 2"));
        s.execute(holding);

        // Records 1 and 3 are free, yet nothing is registered: registration is all or nothing. The
        // message shows the conflict and the SQL statement.
        EXPECT_FALSE(exporter.registerExported({1, 2, 3}));
        ASSERT_EQ(prompts.infos.size(), 1);
        EXPECT_TRUE(prompts.infos[0].startsWith(QStringLiteral(
            "Fehler bei der Registrierung der exportierten Datensätze:\r\nError: Der Datensatz wurde "
            "inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.\r\n\r\nSQL-Statement:")))
            << prompts.infos[0].toStdString();
        holding.rollback();
    }
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_EXPORTED = 1")), 0);

    // A record deleted elsewhere since the export read it: nothing registered either.
    auto b = workstation();
    // Workstation B deletes record 3, which the exporter still asks to register.
    b->DeleteRecord(3);
    prompts.clear();
    EXPECT_FALSE(exporter.registerExported({1, 2, 3}));
    EXPECT_EQ(prompts.infos.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_EXPORTED = 1")), 0);

    prompts.clear();
    // Without the deleted record the registration succeeds, for exactly two rows.
    EXPECT_TRUE(exporter.registerExported({1, 2}));
    EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_EXPORTED = 1")), 2);
}

TEST_F(ServerStore, ExportRegistersNothingWhenAnExportedRecordChangesElsewhereBeforeItsRegistration) {
    // What workstation B does after A's export has read and written its records, when A's
    // registration starts; and whether A may still register them.
    struct Case {
        const char* what;
        std::function<void(TDataModule_QZ3& b)> elsewhere;
        bool registered;
    };
    // These are declared outside the cases so the held transaction stays open through
    // exporter.run. The loop rolls it back afterwards.
    std::optional<fb::Attachment> holder;
    std::optional<fb::Transaction> holding;
    const Case cases[] = {
        {"nothing", [](TDataModule_QZ3&) {}, true},
        {"stores a new completed record of the period",
         [](TDataModule_QZ3& b) {
             // A completed record of the period stored by B after A's export has read its records
             // must neither block the registration nor be registered.
             startRecord(b, QStringLiteral("B"), 4)
                 .set("AN_DATUM", QStringLiteral("01.10.2010"), tsData)
                 .set("IS_CHECHKED", 1, tsStammData)
                 .store();
         },
         true},
        {"changes an exported record",
         [](TDataModule_QZ3& b) { change(b, 2).set("AN_DAUER", 99, tsData).store(); }, false},
        {"deletes an exported record", [](TDataModule_QZ3& b) { b.DeleteRecord(3); }, false},
        {"is storing an exported record, not yet committed",
         [&](TDataModule_QZ3&) {
             holder.emplace(fb::Attachment::attach(dbName, FirebirdServer::user(), server.password()));
             holding.emplace(*holder);
             for (const char* sql : {"UPDATE SURK_QZ3_DATA SET AN_DAUER = 98 WHERE EINTRAG_ID = 1",
                                     "UPDATE SURK_QZ3_STAMMDATA SET VORNAME = 'X' WHERE EINTRAG_ID = 1"}) {
                 fb::Statement s(*holder, *holding, QString::fromLatin1(sql));
                 s.execute(*holding);
             }
         },
         false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbName = server.createRecordDatabase(QStringLiteral("Export%1.FDB").arg(++n));
        auto a = workstation();
        auto b = workstation();
        for (int i = 1; i <= 3; ++i)
            startRecord(*a, QStringLiteral("A"), i)
                .set("AN_DATUM", QStringLiteral("01.10.2010"), tsData)
                .set("IS_CHECHKED", 1, tsStammData)
                .store();

        RecordingPrompts prompts;
        TSurkExporter exporter(*a);
        // The exporter's own executor is saved so the wrapper can delegate to it. std::exchange
        // lets B act exactly once, before the first registration statement.
        const auto normal = exporter.executeStatement;
        bool acted = false;
        exporter.executeStatement = [&](const SurkExport::RegistrationStatement& st) {
            if (!std::exchange(acted, true))
                c.elsewhere(*b);
            normal(st);
        };
        TSurkExporter::Params p;
        p.start = QDate(2010, 10, 1);
        p.end = QDate(2010, 10, 31);
        p.fileName = dir.filePath(QStringLiteral("Export.Txt"));
        p.testRun = false;
        // Every case writes the same file name, so the overwrite question is answered yes.
        prompts.setNextAnswer(true); // overwrite the file of the case before
        const TSurkExporter::Result r = exporter.run(p);
        // Only the holding case sets these. Resetting them makes the next case start with no held
        // transaction.
        if (holding) {
            holding->rollback();
            holding.reset();
            holder.reset();
        }

        EXPECT_EQ(r.count, 3);
        // The file holds the records as they were read, whatever happened afterwards.
        QFile file(p.fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<int> durations;
        // The field at index 15 of each line must hold the durations 1, 2 and 3 stored above,
        // never B's 99 or 98.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                durations << line.split(';').value(15).toInt();
        std::sort(durations.begin(), durations.end());
        EXPECT_EQ(durations, QList<int>({1, 2, 3}));

        ASSERT_FALSE(prompts.infos.isEmpty());
        const QString& said = prompts.infos.last();
        if (c.registered) {
            EXPECT_EQ(r.outcome, TSurkExporter::Outcome::Registered);
            EXPECT_TRUE(said.startsWith(QStringLiteral("SURK-Export durchgeführt!"))) << said.toStdString();
            // Exactly the records in the file: a record stored meanwhile waits for the next export.
            EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"),
                            QStringLiteral("IS_EXPORTED = 1 AND NAME = 'A' AND EXPORT_DATE = '08.10.2010'")),
                      3);
            EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_EXPORTED = 1")), 3);
        } else {
            EXPECT_EQ(r.outcome, TSurkExporter::Outcome::RegistrationFailed);
            EXPECT_TRUE(said.startsWith(QStringLiteral(
                "Fehler bei der Registrierung der exportierten Datensätze:\r\nError: Der Datensatz wurde "
                "inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.\r\n\r\nSQL-Statement:")))
                << said.toStdString();
            EXPECT_TRUE(said.endsWith(QStringLiteral("Die Registrierung wurde nicht durchgeführt!")));
            EXPECT_EQ(count(QStringLiteral("SURK_QZ3_STAMMDATA"), QStringLiteral("IS_EXPORTED = 1")), 0);
        }
        // A's list is open again and shows the current state.
        EXPECT_TRUE(a->IBTab_StammData().isActive());
    }
}

TEST_F(ServerStore, FailedConnectionNamesServerAndDatabaseButNeverThePassword) {
    // This names a database path under the server's root. It is used with a port where nothing
    // listens.
    const QString file = QDir(server.root()).filePath(QStringLiteral("SURK_QZ3.FDB"));
    // The three cases are an unreachable server, a wrong password and a missing database file.
    // Each must fail with its own Firebird text.
    const struct {
        QString name, password, firebirdSays;
    } cases[] = {
        {QStringLiteral("127.0.0.1/%1:%2").arg(FirebirdServer::freePort()).arg(file), server.password(),
         QStringLiteral("network request")},
        {dbName, QStringLiteral("Falsch-Geheim-123"), QStringLiteral("user name and password")},
        {server.databaseName(QStringLiteral("Fehlt.FDB")), server.password(), QStringLiteral("Fehlt.FDB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TDataModule_QZ3 dm;
        try {
            dm.Connect(c.name, FirebirdServer::user(), c.password);
            FAIL() << "connected";
        } catch (const FbError& e) {
            // classify splits the name into the server and the path that the expected message
            // quotes.
            const DatabaseName n = DatabaseName::classify(c.name);
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Die Datenbank \"%1\" auf dem Server \"%2\" konnte "
                                                      "nicht geöffnet werden.\r\n\r\n")
                                           .arg(n.path(), n.server())))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.firebirdSays)) << e.message().toStdString();
            // The password typed must never show in the error text.
            EXPECT_FALSE(e.message().contains(c.password));
        }
        EXPECT_FALSE(dm.isConnected());
    }
}

} // namespace
