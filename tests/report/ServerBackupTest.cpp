// "Datensicherung" of a database on a server whose server stops answering in the middle of
// it (SIGSTOP while the backup arrives): the program waits for it as for every other call to
// the server, with the wait cursor and, after a few seconds, the window that offers to give
// the wait up. Given up, or the program asked to end, the backup stops at once and leaves no
// part of itself behind. The end request comes last: once asked, this process stays ending.

#include "AppHarness.h"
#include "FirebirdServer.h"
#include "QaMenu.h"
#include "ServerConfig.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The server's window that offers to give the wait up, when it is shown.
QWidget* waitWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ServerWaitDialog") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class ServerBackupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        try {
            server = std::make_unique<FirebirdServer>();
            db = server->createRecordDatabase();
            // Enough records that the backup comes in several answers of the server.
            fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), server->password());
            fb::Transaction tra(att);
            fb::Statement data(
                att, tra,
                QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, AN_DATUM, ERFASSSYS, VERSION) "
                               "VALUES (?, '14.06.2010', 'Datensicherung vom Server', '3.0')"));
            fb::Statement master(
                att, tra,
                QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, "
                               "IS_EXPORTED, IS_DELETED) VALUES (?, 'Sicherung', 1, 0, 0)"));
            for (int id = 1; id <= 2000; ++id) {
                data.execute(tra, {id});
                master.execute(tra, {id});
            }
            tra.commit();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { server.reset(); }

    // "Warten abbrechen": the backup fails with the server's text, nothing of it stays; the
    // next backup, with the server back, is made and is the user's alone.
    void givingTheWaitUpLeavesNoPartOfTheBackup() {
        Run run(*this);
        QVERIFY(run.h.ok);
        QString cursorWhileOffered;
        run.atOffer = [&](QWidget& offer) {
            cursorWhileOffered = QGuiApplication::overrideCursor()
                                     ? QString::number(QGuiApplication::overrideCursor()->shape())
                                     : QStringLiteral("none");
            auto* giveUp = offer.findChild<QPushButton*>(QStringLiteral("B_Abbrechen"));
            QVERIFY(giveUp);
            QTest::mouseClick(giveUp, Qt::LeftButton);
        };
        run.backup();
        QVERIFY(run.offered);
        QCOMPARE(cursorWhileOffered, QString::number(Qt::BusyCursor));
        QCOMPARE(run.h.prompts.errors.size(), 1);
        QVERIFY2(run.h.prompts.errors[0].startsWith(QStringLiteral("Die Datensicherung ist fehlgeschlagen:")),
                 qPrintable(run.h.prompts.errors[0]));
        QCOMPARE(run.leftInFolder(), QStringList());
        QVERIFY(!QGuiApplication::overrideCursor());

        // The server answers again: the next backup goes through.
        server->resume();
        run.h.prompts.clear();
        run.pauseAtFirstData = false;
        run.backup();
        QCOMPARE(run.h.prompts.errors, QStringList());
        QCOMPARE(run.h.prompts.infos.size(), 1);
        QVERIFY2(
            run.h.prompts.infos[0].startsWith(QStringLiteral("Die Datensicherung ist erstellt und geprüft")),
            qPrintable(run.h.prompts.infos[0]));
        QCOMPARE(run.leftInFolder(), QStringList{QStringLiteral("Sicherung.fbk")});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(run.file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    // SIGTERM while the backup waits for the stopped server: the backup ends within five
    // seconds and leaves nothing.
    void anEndRequestEndsTheBackupWithinFiveSeconds() {
        Run run(*this);
        QVERIFY(run.h.ok);
        QElapsedTimer sinceSignal;
        run.atOffer = [&](QWidget&) {
            sinceSignal.start();
            ::kill(::getpid(), SIGTERM);
        };
        run.backup();
        const qint64 ms = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
        server->resume();
        QVERIFY(run.offered);
        QVERIFY2(ms >= 0 && ms < 5000, qPrintable(QStringLiteral("ended after %1 ms").arg(ms)));
        // A program that is ending shows no box that would wait for the user.
        QVERIFY2(run.h.prompts.all.isEmpty(), qPrintable(run.h.prompts.all.join(u'|')));
        QCOMPARE(run.leftInFolder(), QStringList());
    }

private:
    // The program on the server's database, logged in as its owner, and one backup from the
    // menu into its folder.
    struct Run {
        explicit Run(ServerBackupTest& t) : test(t) {
            if (!h.ok)
                return;
            writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), t.db, FirebirdServer::adminUser(),
                               t.server->adminPassword());
            h.writeSite(QStringLiteral("260999"), 2);
            h.start();
            QDir(h.path(QString())).mkdir(QStringLiteral("Sicherungen"));
            file = QDir(h.path(QStringLiteral("Sicherungen"))).filePath(QStringLiteral("Sicherung.fbk"));
        }
        ~Run() { test.server->resume(); }

        void backup() {
            TQaMenu& qa = *h.app->qaMenu();
            QVERIFY(qa.mayBackUp());
            bool paused = false;
            const QMetaObject::Connection atData =
                QObject::connect(&qa, &TQaMenu::progressed, [&](qint64 done, qint64 total) {
                    // The first part of the backup has arrived: the server stops.
                    if (pauseAtFirstData && total == 0 && done > 0 && !paused) {
                        paused = true;
                        test.server->pause();
                    }
                });
            QTimer look;
            look.setInterval(20);
            QObject::connect(&look, &QTimer::timeout, [&] {
                QWidget* offer = waitWindow();
                if (!offer || offered)
                    return;
                offered = true;
                if (atOffer)
                    atOffer(*offer);
            });
            look.start();
            h.prompts.setNextFileName(file);
            qa.Datensicherung1->trigger();
            look.stop();
            QObject::disconnect(atData);
        }
        QStringList leftInFolder() const {
            return QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        }

        ServerBackupTest& test;
        AppHarness h;
        QString file;
        bool pauseAtFirstData = true;
        bool offered = false;
        std::function<void(QWidget&)> atOffer;
    };

    std::unique_ptr<FirebirdServer> server;
    QString db;
};

QTEST_MAIN(ServerBackupTest)
#include "ServerBackupTest.moc"
