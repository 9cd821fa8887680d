// The connection to a database server: a restart or a stop of the server costs a workstation
// none of its input, a wait for a server that does not answer can be given up, a store whose
// answer got lost is never stored twice, and the connection is encrypted and authenticated
// with Srp unless the site switches that off.

#include "DM_QZ3.h"
#include "FirebirdServer.h"
#include "RecordEditing.h"
#include "TcpProxy.h"
#include "WaitingCalls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

const QString kName = QStringLiteral("NAME");

// Each test gets its own server with a fresh record database. TearDown resumes the server in case
// a test left it paused, and it removes any call waiter a test installed.
class ServerConnection : public ::testing::Test {
protected:
    void SetUp() override { dbName = server.createRecordDatabase(); }
    void TearDown() override {
        server.resume();
        fb::setCallWaiter(nullptr);
    }

    // Each call gives a separate data module with its own attachment, standing for one
    // workstation.
    std::unique_ptr<TDataModule_QZ3> workstation() {
        auto dm = std::make_unique<TDataModule_QZ3>();
        dm->Connect(dbName, FirebirdServer::user(), server.password());
        return dm;
    }
    // Sets a name in the master table and a duration of 45 in the data table, which storedNames
    // reports as name/45.
    static EditedRecord startRecord(TDataModule_QZ3& dm, const QString& name) {
        EditedRecord r = EditedRecord::startNew(dm);
        r.set("NAME", name, tsStammData).set("AN_DAUER", 45, tsData);
        return r;
    }
    // Reopens the list so rows stored by others are seen, then makes the id current, because
    // change() starts from the current row.
    static EditedRecord change(TDataModule_QZ3& dm, int id) {
        dm.IBTab_StammData().reopen();
        EXPECT_TRUE(dm.IBTab_StammData().locate(id));
        return EditedRecord::change(dm);
    }
    // Reads through a new attachment what the server has committed, one name/duration per record
    // joined across both tables in id order.
    QStringList storedNames() {
        fb::Attachment att = fb::Attachment::attach(dbName, FirebirdServer::user(), server.password());
        fb::Transaction tra(att);
        fb::Statement st(
            att, tra,
            QStringLiteral("SELECT TRIM(S.NAME) || '/' || D.AN_DAUER FROM SURK_QZ3_STAMMDATA S "
                           "JOIN SURK_QZ3_DATA D ON D.EINTRAG_ID = S.EINTRAG_ID ORDER BY S.EINTRAG_ID"));
        st.open(tra);
        QStringList names;
        while (st.next())
            names << QString::fromUtf8(st.value(0).toByteArray());
        return names;
    }
    // The opening of the lost-connection message, naming the server's host and followed by a blank
    // line.
    QString lostLine() const {
        return QStringLiteral("Die Verbindung zum Datenbankserver \"%1\" ist unterbrochen.\r\n\r\n")
            .arg(server.host());
    }

    FirebirdServer server;
    QString dbName;
};

// Records how the waiting shows, and gives the wait up as soon as that is offered.
class GivingUpDisplay : public WaitDisplay {
public:
    void busy(bool on) override { log << (on ? QStringLiteral("busy") : QStringLiteral("idle")); }
    // The abandon is posted through a zero timer, so it arrives from the event loop while the wait
    // is still running.
    void offer(const QString& server, const std::function<void()>& abandon) override {
        log << QStringLiteral("offer ") + server;
        // From the event loop, as a click would come.
        QTimer::singleShot(0, [abandon] { abandon(); });
    }
    void withdraw() override { log << QStringLiteral("withdraw"); }
    QStringList log;
};

TEST_F(ServerConnection, RestartedServerCostsNoInputAndTheNextStoreConnectsAgain) {
    auto a = workstation();
    startRecord(*a, QStringLiteral("Vorher")).store();
    // Runs first for a new record, then for changing record 1, the one stored before the loop.
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "new record" : "changed record");
        EditedRecord r = inserting ? startRecord(*a, QStringLiteral("Neu")) : change(*a, 1);
        r.set("VORNAME", QStringLiteral("Getippt"), tsStammData);
        // A copy of the input, to show that the failed store leaves it as typed.
        const RecordValue typed = r.value;
        server.restart();
        try {
            r.store();
            FAIL() << "stored";
        } catch (const ConnectionLostError& e) {
            EXPECT_TRUE(e.message().startsWith(lostLine())) << e.message().toStdString();
            // After the German line, the message must still carry the underlying error text,
            // checked by the word connection.
            EXPECT_TRUE(e.message().contains(QStringLiteral("connection"))) << e.message().toStdString();
        }
        EXPECT_EQ(r.value, typed);

        // The next store connects again and stores the kept input.
        r.store();
        // Two records exist after each pass, because the change of record 1 adds none.
        EXPECT_EQ(storedNames().size(), 2);
    }
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("Vorher/45"), QStringLiteral("Neu/45")}));
    a->IBTab_StammData().reopen();
    EXPECT_EQ(a->IBTab_StammData().totalCount(), 2);
    // Neither record set a completion flag, and the interrupted count is expected to match both.
    EXPECT_EQ(a->CountInterrupted(), 2);
}

TEST_F(ServerConnection, WaitForAStoppedServerShowsAndCanBeGivenUpKeepingTheInput) {
    // The zero timer in GivingUpDisplay needs an application object to be delivered.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    GivingUpDisplay display;
    WaitTiming timing;
    // Busy is shown after 50 ms of waiting, and the offer to give up after 300 ms.
    timing.busyAfterMs = 50;
    timing.offerAfterMs = 300;
    WaitingCalls waiting(&display, timing);
    fb::setCallWaiter(&waiting);

    auto a = workstation();
    EditedRecord r = startRecord(*a, QStringLiteral("Gestoppt"));
    display.log.clear();
    server.pause();
    try {
        r.store();
        FAIL() << "stored";
    } catch (const ConnectionLostError& e) {
        EXPECT_TRUE(e.message().startsWith(lostLine())) << e.message().toStdString();
    }
    // The expected order is busy, then the offer naming the host, then withdraw and idle once the
    // wait is given up.
    EXPECT_EQ(display.log, (QStringList{QStringLiteral("busy"), QStringLiteral("offer ") + server.host(),
                                        QStringLiteral("withdraw"), QStringLiteral("idle")}));
    // Without an original the record is still a new one, and its typed name is kept.
    EXPECT_FALSE(r.original);
    EXPECT_EQ(r.value.text(RecordTable::Stammdata, kName), QStringLiteral("Gestoppt"));

    // While the server still stands, connecting again fails within its time limit, and says so.
    display.log.clear();
    EXPECT_THROW(r.store(), ConnectionLostError);

    server.resume();
    r.store();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Gestoppt/45")});
}

// Loses the server's answer to a commit: the commit reaches the server and is carried out,
// but its answer is held back on the way until the program gives up waiting.
class LoseTheCommitsAnswer : public fb::CallWaiter {
public:
    explicit LoseTheCommitsAnswer(TcpProxy& proxy) : m_proxy(proxy) {}
    // Every call passes straight through except the first commit while armed. For that commit, the
    // proxy holds the server's replies and a thread calls abort after 500 ms, so the commit
    // reaches the server but its answer never arrives.
    void run(const std::function<void()>& call, const std::function<void()>& abort,
             const Call& what) override {
        if (!what.commit || !armed) {
            call();
            return;
        }
        armed = false;
        m_proxy.holdReplies(true);
        std::thread cut([abort] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            abort();
        });
        // The destructor runs when run() leaves, also if call() throws. It joins the abort thread,
        // so no joinable std::thread is destroyed, and it then releases the held replies for later
        // traffic.
        struct Join {
            std::thread& t;
            TcpProxy& proxy;
            ~Join() {
                t.join();
                proxy.holdReplies(false);
            }
        } join{cut, m_proxy};
        call();
    }
    // Cleared after the first commit, so later calls, reconnects included, go straight through.
    bool armed = true;

private:
    TcpProxy& m_proxy;
};

TEST_F(ServerConnection, StoreWhoseCommitArrivedButWhoseAnswerGotLostIsNotStoredTwice) {
    // The module connects through the proxy as host/port:path so its replies can be held, while
    // storedNames still reads the server directly.
    TcpProxy proxy(server.port());
    const QString viaProxy = QStringLiteral("127.0.0.1/%1:%2")
                                 .arg(proxy.port())
                                 .arg(QDir(server.root()).filePath(QStringLiteral("SURK_QZ3.FDB")));
    TDataModule_QZ3 a;
    a.Connect(viaProxy, FirebirdServer::user(), server.password());
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "new record" : "changed record");
        EditedRecord r = inserting ? startRecord(a, QStringLiteral("Einmal")) : change(a, 1);
        // The change sets the duration to 50 so the arrived row differs from the inserted one.
        if (!inserting)
            r.set("AN_DAUER", 50, tsData);
        LoseTheCommitsAnswer lose(proxy);
        fb::setCallWaiter(&lose);
        EXPECT_THROW(r.store(), ConnectionLostError);
        fb::setCallWaiter(nullptr);
        // The attempt is kept, value and all, until it is settled.
        ASSERT_TRUE(a.lastUncertainAttempt());
        EXPECT_EQ(a.lastUncertainAttempt()->value, r.value);
        // An attempt on a new record has no original, while a change keeps one.
        EXPECT_EQ(a.lastUncertainAttempt()->original.has_value(), !inserting);
        const QStringList arrived{inserting ? QStringLiteral("Einmal/45") : QStringLiteral("Einmal/50")};
        ASSERT_EQ(storedNames(), arrived) << "the commit did not reach the server";

        // Storing again finds the record arrived: stored once, under its id.
        EXPECT_EQ(r.store(), 1);
        EXPECT_FALSE(a.lastUncertainAttempt());
        EXPECT_EQ(storedNames(), arrived);
    }
}

TEST(ServerSecurity, WireEncryptionAndSrpAreRequiredUnlessTheSiteSwitchesThemOff) {
    // A server without wire encryption, as an older site may run it, and a current one.
    FirebirdServer old(QStringLiteral("WireCrypt = Disabled"));
    FirebirdServer current;
    const QString oldDb = old.createRecordDatabase();
    const QString currentDb = current.createRecordDatabase();
    // The client's default settings, the baseline the cases start from.
    const fb::ServerSettings defaults;
    struct Case {
        const char* what;
        const FirebirdServer& server;
        QString db;
        QString wireCrypt;
        QString authClient;
        QString refusal;      // empty: connects
        QByteArray encrypted; // then: what the server says of the connection
    };
    // With default settings the unencrypted server is refused for wire encryption, while setting
    // Enabled lets it connect unencrypted (FALSE). The current server with defaults connects
    // encrypted (TRUE). Allowing only Legacy_Auth is refused at login.
    const Case cases[] = {
        {"unencrypted server, defaults",
         old,
         oldDb,
         defaults.wireCrypt,
         defaults.authClient,
         QStringLiteral("wire encryption"),
         {}},
        {"unencrypted server, the site's switch",
         old,
         oldDb,
         QStringLiteral("Enabled"),
         defaults.authClient,
         {},
         "FALSE"},
        {"current server, defaults", current, currentDb, defaults.wireCrypt, defaults.authClient, {}, "TRUE"},
        {"current server, legacy authentication only",
         current,
         currentDb,
         defaults.wireCrypt,
         QStringLiteral("Legacy_Auth"),
         QStringLiteral("login"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDataModule_QZ3 dm;
        fb::ServerSettings s;
        s.wireCrypt = c.wireCrypt;
        s.authClient = c.authClient;
        dm.setServerSettings(s);
        if (!c.refusal.isEmpty()) {
            try {
                dm.Connect(c.db, FirebirdServer::user(), c.server.password());
                FAIL() << "connected";
            } catch (const FbError& e) {
                // A refusal starts with the module's line naming the database, followed by the
                // server's cause.
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datenbank \"")));
                EXPECT_TRUE(e.message().contains(c.refusal, Qt::CaseInsensitive))
                    << e.message().toStdString();
            }
            continue;
        }
        dm.Connect(c.db, FirebirdServer::user(), c.server.password());
        fb::Transaction tra(dm.attachment());
        // The server's own context variable tells whether this connection is encrypted.
        EXPECT_EQ(fb::selectScalar(
                      dm.attachment(), tra,
                      QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') FROM RDB$DATABASE")),
                  QVariant(c.encrypted));
        // Each case that connects must have authenticated by an Srp method, checked by the prefix
        // of MON$AUTH_METHOD.
        EXPECT_TRUE(fb::selectScalar(dm.attachment(), tra,
                                     QStringLiteral("SELECT MON$AUTH_METHOD FROM MON$ATTACHMENTS "
                                                    "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                        .toByteArray()
                        .startsWith("Srp"));
    }
}

} // namespace
