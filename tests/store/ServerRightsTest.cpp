// Users with the roles of dist/db/roles.sql on a private Firebird server: the role the data
// module connects with, the rights it reads, and what the server refuses.

#include "DM_QZ3.h"
#include "DatabaseRights.h"
#include "FirebirdServer.h"
#include "RecordEditing.h"

#include <gtest/gtest.h>

namespace {

// All tests in this suite share one server and one database. The roles and users are created once,
// and each test connects through its own data module.
class ServerRights : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. It creates the database and its roles, then
    // the five users with their first role each. DIRK gets an empty role, so he has no role at
    // all.
    static void SetUpTestSuite() {
        server = new FirebirdServer;
        db = server->createRecordDatabase(QStringLiteral("Rollen.FDB"));
        server->addRoles(db);
        for (const auto& [user, role] : std::initializer_list<std::pair<QString, QString>>{
                 {QStringLiteral("ANNA"), DatabaseRights::kRoleErfassung},
                 {QStringLiteral("BERND"), DatabaseRights::kRoleQs},
                 {QStringLiteral("CARLA"), DatabaseRights::kRoleErfassung},
                 {QStringLiteral("DIRK"), QString()},
                 {QStringLiteral("EVA"), DatabaseRights::kRoleAdmin}})
            server->createUser(db, user, password(user), role);
        // CARLA has both roles: the one with more rights wins.
        server->createUser(db, QStringLiteral("CARLA"), password(QStringLiteral("CARLA")),
                           DatabaseRights::kRoleQs);
    }
    // Runs after the last test. Resetting the pointer leaves no dangling server behind for
    // anything that reads it later.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Each password is derived from the user name, so setup and every connection agree without
    // storing one. For example, ANNA gets "anna-Kennwort-1".
    static QString password(const QString& user) { return user.toLower() + QStringLiteral("-Kennwort-1"); }

    // Each call gives a fresh data module connected as that user, owned by the caller. An
    // exception from Connect ends the test as a failure.
    std::unique_ptr<TDataModule_QZ3> as(const QString& user) {
        auto dm = std::make_unique<TDataModule_QZ3>();
        dm->Connect(db, user, password(user));
        return dm;
    }

    // These are shared by every test of the suite and set in SetUpTestSuite.
    static FirebirdServer* server;
    static QString db;
};
FirebirdServer* ServerRights::server = nullptr;
QString ServerRights::db;

TEST_F(ServerRights, EachUserConnectsWithTheRoleThatGivesTheMostRights) {
    // The six flags are the rights each user is expected to get. The rights common to every role
    // are checked outside the table.
    struct Case {
        const char* user;
        QString role;
        bool store, remove, registerExport, backUp, readLog, writeExportLog;
    };
    // CARLA holds both roles but is expected to have the role and the rights of BERND. DIRK is
    // left out because he cannot connect.
    const Case cases[] = {
        {"ANNA", DatabaseRights::kRoleErfassung, true, false, false, false, false, true},
        {"BERND", DatabaseRights::kRoleQs, true, true, true, false, true, true},
        {"CARLA", DatabaseRights::kRoleQs, true, true, true, false, true, true},
        {"EVA", DatabaseRights::kRoleAdmin, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const auto dm = as(QString::fromLatin1(c.user));
        const DatabaseRights& r = dm->rights();
        EXPECT_EQ(r.user, QString::fromLatin1(c.user));
        EXPECT_EQ(r.role, c.role);
        // Every user who connects at all is expected to have server, read and keepsLog set,
        // whatever the role.
        EXPECT_TRUE(r.server);
        EXPECT_TRUE(r.read);
        EXPECT_TRUE(r.keepsLog);
        EXPECT_EQ(r.store, c.store);
        EXPECT_EQ(r.remove, c.remove);
        EXPECT_EQ(r.registerExport, c.registerExport);
        EXPECT_EQ(r.backUp, c.backUp);
        EXPECT_EQ(r.readLog, c.readLog);
        EXPECT_EQ(r.writeExportLog, c.writeExportLog);
        // The login text joins the user and the role, for example "ANNA (Rolle " followed by the
        // value of kRoleErfassung and ")".
        EXPECT_EQ(r.loginText(), QStringLiteral("%1 (Rolle %2)").arg(QString::fromLatin1(c.user), c.role));
    }
}

// DIRK has no role, so Connect must throw SurkError. The message must name the SELECT right on the
// master table and both roles that grant it.
TEST_F(ServerRights, AUserWithoutARoleIsToldWhichRoleHeNeeds) {
    TDataModule_QZ3 dm;
    try {
        dm.Connect(db, QStringLiteral("DIRK"), password(QStringLiteral("DIRK")));
        FAIL() << "connected without rights";
    } catch (const SurkError& e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("Ihrem Datenbank-Benutzer fehlt das Recht, die Tabelle "
                                                "SURK_QZ3_STAMMDATA zu lesen (SELECT)")))
            << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("Rolle SURK_ERFASSUNG oder SURK_QS")))
            << qPrintable(e.message());
    }
    // A refused connection must not leave the module connected.
    EXPECT_FALSE(dm.isConnected());
}

// A change writes only the columns that changed: SURK_ERFASSUNG may change the record and
// not its export registration, which the server checks column by column.
TEST_F(ServerRights, ErfassungChangesRecordColumnsButNotTheRegistration) {
    const auto dm = as(QStringLiteral("ANNA"));
    // startNew followed by store returns the new record's id. ANNA may insert records.
    const int id = EditedRecord::startNew(*dm).set("NAME", QStringLiteral("Erfasst"), tsStammData).store();
    // Closing and reopening the tables re-reads the list, so that the just stored record can be
    // located.
    dm->SetTablesActive(false);
    dm->SetTablesActive(true);
    ASSERT_TRUE(dm->IBTab_StammData().locate(id));
    EditedRecord r = EditedRecord::change(*dm);
    // VORNAME and AN_DAUER are both columns this role may update, so the store succeeds and keeps
    // the id.
    r.set("VORNAME", QStringLiteral("Geändert"), tsStammData).set("AN_DAUER", 45, tsData);
    EXPECT_EQ(r.store(), id);

    // The same edit now also carries IS_EXPORTED, which the role may not update. The server itself
    // has to refuse it.
    r.set("IS_EXPORTED", 1, tsStammData);
    const RecordValue typed = r.value;
    try {
        r.store();
        FAIL() << "the registration column was written";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.hasCode(335544352L)); // isc_no_priv
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "Der Datenbankserver hat den Befehl abgelehnt: Ihrem Datenbank-Benutzer fehlt das "
            "Recht, die Spalte IS_EXPORTED der Tabelle SURK_QZ3_STAMMDATA zu ändern (UPDATE).\r\n"
            "Dieses Recht gibt die Rolle SURK_QS;")))
            << qPrintable(e.message());
    }
    // The input stays for another try.
    EXPECT_EQ(r.value, typed);
    EXPECT_EQ(r.value.text(RecordTable::Stammdata, QStringLiteral("VORNAME")), QStringLiteral("Geändert"));
    // Ends the edit that the refused store left open.
    dm->recordDiscarded();
}

// permissionRefusal turns a Firebird message into a German line. It is tested here without any
// server.
TEST(PermissionRefusal, NamesTheRightAndTheRoleThatHasIt) {
    struct Case {
        const char* firebird;
        const char* right;
        // For the FREMD table no role grants the right, so the line must not mention any role.
        const char* role; // empty: none named
    };
    const Case cases[] = {
        {"no permission for DELETE access to TABLE SURK_QZ3_DATA",
         "Zeilen der Tabelle SURK_QZ3_DATA zu löschen (DELETE)", "SURK_QS"},
        {"no permission for UPDATE access to COLUMN SURK_QZ3_STAMMDATA.EXPORT_DATE",
         "die Spalte EXPORT_DATE der Tabelle SURK_QZ3_STAMMDATA zu ändern (UPDATE)", "SURK_QS"},
        {"no permission for INSERT access to TABLE SURK_QZ3_STAMMDATA",
         "in die Tabelle SURK_QZ3_STAMMDATA neue Zeilen zu schreiben (INSERT)",
         "SURK_ERFASSUNG oder SURK_QS"},
        {"no permission for SELECT access to TABLE SURK_PROTOKOLL",
         "die Tabelle SURK_PROTOKOLL zu lesen (SELECT)", "SURK_QS"},
        {"no permission for EXECUTE access to PROCEDURE SURK_PROTOKOLL_EXPORT",
         "die Prozedur SURK_PROTOKOLL_EXPORT auszuführen (EXECUTE)", "SURK_ERFASSUNG oder SURK_QS"},
        {"no permission for SELECT access to TABLE FREMD", "die Tabelle FREMD zu lesen (SELECT)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firebird);
        const QString line = DatabaseAccess::permissionRefusal(QString::fromUtf8(c.firebird));
        // The expected phrase must end with a full stop, so the right ends its sentence and the
        // role hint follows separately.
        EXPECT_TRUE(line.contains(QStringLiteral("fehlt das Recht, ") + QString::fromUtf8(c.right) + u'.'))
            << qPrintable(line);
        if (*c.role)
            EXPECT_TRUE(
                line.endsWith(QStringLiteral("Dieses Recht gibt die Rolle %1; bitte wenden Sie sich an die "
                                             "Systembetreuung.")
                                  .arg(QString::fromUtf8(c.role))))
                << qPrintable(line);
        else
            EXPECT_FALSE(line.contains(QStringLiteral("Rolle")));
    }
    // A message that is not a permission refusal gives an empty string, so callers can tell
    // refusals apart from other errors.
    EXPECT_EQ(DatabaseAccess::permissionRefusal(QStringLiteral("lock conflict on no wait transaction")),
              QString());
}

} // namespace
