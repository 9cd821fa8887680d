#include "Backup.h"
#include "FirebirdServer.h"
#include "ReportFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every row of both tables, in key order, as the database holds it.
QList<QVariantList> allRows(fb::Attachment& att) {
    fb::Transaction tra(att);
    QList<QVariantList> rows;
    for (const char* table : {"SURK_QZ3_STAMMDATA", "SURK_QZ3_DATA"}) {
        fb::Statement st(att, tra, QStringLiteral("SELECT * FROM %1 ORDER BY EINTRAG_ID").arg(QLatin1String(table)));
        st.open(tra);
        while (st.next())
            rows << st.row();
    }
    tra.commit();
    return rows;
}

QList<QVariantList> allRows(const QString& file) {
    fb::Attachment att = fb::Attachment::attach(file, ExportDb::user(), ExportDb::password());
    QList<QVariantList> rows = allRows(att);
    att.detach();
    return rows;
}

QList<ReportRec> someRecords(int from, int n) {
    QList<ReportRec> recs;
    for (int id = from; id < from + n; ++id)
        recs << ReportRec{id, QByteArray("0") + QByteArray::number(1 + id % 9) + QByteArray(".03.2024"), id % 2,
                          id % 3 == 0 ? 1 : 0, {{QStringLiteral("EINR_ID"), QByteArray("Ä-") + QByteArray::number(id)}}};
    return recs;
}

// A backup taken while the program holds the database open restores to the same rows; the
// proof restore counts them.
TEST(Backup, WhileTheProgramHoldsTheDatabase) {
    ExportDb db;
    addReportRecords(db.dm, someRecords(1, 250));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SURK_QZ3-Sicherung.fbk"));
    const DatabaseLogin login{db.db.path(), ExportDb::user(), ExportDb::password()};

    qint64 lastDone = 0;
    qint64 lastTotal = 0;
    DatabaseBackup::backup(login, file, 500, [&](qint64 done, qint64 total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_EQ(lastTotal, 500);
    EXPECT_EQ(lastDone, 500); // both tables' records

    // Still the program's: it goes on reading and writing.
    addReportRecords(db.dm, someRecords(251, 1));
    const RecordCounts counts = DatabaseBackup::verify(file, login.user, login.password, 500, {});
    EXPECT_EQ(counts, (RecordCounts{250, 250}));

    const QString restored = dir.filePath(QStringLiteral("Wieder.FDB"));
    DatabaseBackup::restore(file, restored, login.user, login.password, 500, {});
    QList<QVariantList> expected = allRows(db.dm.attachment());
    // Record 251 came after the backup: one row in each table.
    expected.removeAt(250);
    expected.removeLast();
    EXPECT_EQ(allRows(restored), expected);

    // A restore never overwrites a database that is there.
    EXPECT_THROW(DatabaseBackup::restore(file, restored, login.user, login.password, 0, {}), FbError);
}

// The restored database takes the place of the current file, which is kept beside it.
TEST(Backup, RestoreKeepsThePreviousFile) {
    ExportDb db;
    addReportRecords(db.dm, someRecords(1, 5));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.fbk"));
    const DatabaseLogin login{db.db.path(), ExportDb::user(), ExportDb::password()};
    DatabaseBackup::backup(login, file, 0, {});
    addReportRecords(db.dm, someRecords(6, 3));
    const QList<QVariantList> before = allRows(db.dm.attachment());

    DatabaseBackup::PreparedRestore restore(file, db.db.path(), login.user, login.password, 0, {});
    EXPECT_EQ(restore.counts(), (RecordCounts{5, 5}));
    // Prepared while the program still works on its file.
    EXPECT_EQ(countRecords(db.dm.attachment()), (RecordCounts{8, 8}));
    db.dm.Disconnect();
    restore.swapIn();

    ASSERT_TRUE(QFileInfo::exists(restore.keptFile()));
    EXPECT_EQ(QFileInfo(restore.keptFile()).absolutePath(), QFileInfo(db.db.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(restore.keptFile()).fileName().startsWith(QStringLiteral("SURK_QZ3-vor-Wiederherstellung-")));
    EXPECT_EQ(allRows(restore.keptFile()), before);
    db.dm.Connect(db.db.path(), login.user, login.password);
    EXPECT_EQ(countRecords(db.dm.attachment()), (RecordCounts{5, 5}));
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(db.db.path()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(Backup, BrokenBackupLeavesTheDatabaseAlone) {
    ExportDb db;
    addReportRecords(db.dm, someRecords(1, 2));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kaputt.fbk"));
    writeFile(file, QByteArray(4096, 'x'));
    EXPECT_THROW(DatabaseBackup::PreparedRestore(file, db.db.path(), ExportDb::user(), ExportDb::password(), 0, {}),
                 FbError);
    EXPECT_EQ(QDir(QFileInfo(db.db.path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("SURK_QZ3.FDB")});
    EXPECT_EQ(countRecords(db.dm.attachment()), (RecordCounts{2, 2}));
}

TEST(Backup, ServiceManagerOfADatabaseName) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/SURK_QZ3.FDB", "service_mgr"},
        {"dbserver:/var/lib/firebird/3.0/data/SURK_QZ3.FDB", "dbserver:service_mgr"},
        {"dbserver/3051:/data/SURK.FDB", "dbserver/3051:service_mgr"},
        {"inet://dbserver:3050//data/SURK.FDB", "inet://dbserver:3050/service_mgr"},
        {"dbserver:surk", "dbserver:service_mgr"},
    };
    for (const auto& [db, svc] : cases)
        EXPECT_EQ(DatabaseBackup::serviceManagerName(QString::fromLatin1(db)), QString::fromLatin1(svc)) << db;
}

// On a server only the database's owner or SYSDBA may back up; the server then sends the
// backup to this computer.
TEST(Backup, OnAServerThroughTheServersServices) {
    FirebirdServer server;
    const QString name = server.createRecordDatabase();
    TDataModule_QZ3 dm;
    dm.Connect(name, FirebirdServer::user(), server.password());
    addReportRecords(dm, someRecords(1, 40));

    const DatabaseLogin user{name, FirebirdServer::user(), server.password()};
    const DatabaseLogin admin{name, FirebirdServer::adminUser(), server.adminPassword()};
    EXPECT_FALSE(DatabaseBackup::mayBackUp(dm.attachment(), user));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("server.fbk"));
    try {
        DatabaseBackup::backup(user, file, 80, {});
        ADD_FAILURE() << "the server backed up for a user without the right";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SYSDBA or owner of the database"))) << e.message().toStdString();
    }

    fb::Attachment adminAtt = fb::Attachment::attach(name, admin.user, admin.password);
    EXPECT_TRUE(DatabaseBackup::mayBackUp(adminAtt, admin));
    adminAtt.detach();
    qint64 bytes = 0;
    DatabaseBackup::backup(admin, file, 80, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 0);
        bytes = done;
    });
    EXPECT_EQ(bytes, QFileInfo(file).size());
    EXPECT_EQ(DatabaseBackup::verify(file, ExportDb::user(), ExportDb::password(), 80, {}), (RecordCounts{40, 40}));
}

// The services reach the server with the site's settings, as the program's own connection
// does: no backup without wire encryption unless the site allows it, and no authentication
// the site has not chosen. The backup is readable by its owner only; a refused one leaves no
// file.
TEST(Backup, TheServicesUseTheSitesConnectionSettings) {
    FirebirdServer server(QStringLiteral("WireCrypt = Disabled"));
    const QString name = server.createRecordDatabase();
    const fb::ServerSettings defaults;
    struct Case {
        const char* what;
        QString wireCrypt;
        QString authClient;
        QString refusal; // empty: backed up
    };
    const Case cases[] = {
        {"encryption required (the default)", defaults.wireCrypt, defaults.authClient,
         QStringLiteral("encryption")},
        {"the site allows no encryption", QStringLiteral("Enabled"), defaults.authClient, {}},
        {"legacy authentication only", QStringLiteral("Enabled"), QStringLiteral("Legacy_Auth"),
         QStringLiteral("login")},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("server.fbk"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseLogin admin{name, FirebirdServer::adminUser(), server.adminPassword()};
        admin.settings.wireCrypt = c.wireCrypt;
        admin.settings.authClient = c.authClient;
        if (!c.refusal.isEmpty()) {
            try {
                DatabaseBackup::backup(admin, file, 0, {});
                ADD_FAILURE() << "backed up";
            } catch (const FbError& e) {
                EXPECT_TRUE(e.message().contains(c.refusal, Qt::CaseInsensitive))
                    << e.message().toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(file));
            continue;
        }
        DatabaseBackup::backup(admin, file, 0, {});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(DatabaseBackup::verify(file, ExportDb::user(), ExportDb::password(), 0, {}),
                  (RecordCounts{0, 0}));
        QFile::remove(file);
    }
}

} // namespace
