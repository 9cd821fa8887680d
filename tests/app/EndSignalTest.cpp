// The program ends cleanly on SIGTERM, SIGINT and SIGHUP within a few seconds: a record being
// edited is dropped (the next start finds no half record), the database is detached and the
// settings stay written. At the end of the desktop session the close guard answers.

#include "AppHarness.h"
#include "FirebirdServer.h"
#include "RecordEditing.h"
#include "RegIniFile.h"
#include "ServerConfig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSessionManager>
#include <QtTest>

#include <csignal>

namespace {

// Upper limit in milliseconds from sending the signal to the child's end; each signal test
// compares the time from endBySignal with it.
constexpr int kEndWithinMs = 5000;

// Writes a facility id and a care level into the user's settings file, making its folder first;
// with both values present, the start-up asks nothing, and the prompt checks further down rely on
// that.
void setSiteSettings(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    RegIniFile reg(file);
    reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("4711"));
    reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
}

// Returns the trimmed names from the master table, sorted, read over a separate attachment. If the
// data table holds a different number of rows, an extra entry is appended, so a half-stored record
// fails the comparison. For example, one name "Vorher" with two data rows gives {"Vorher", "2 data
// rows"}.
QStringList storedNames(const QString& db) {
    QStringList names;
    fb::Attachment att = fb::Attachment::attach(db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    fb::Transaction tra(att);
    // TRIM drops the surrounding blanks, so the names compare equal to the plain strings the tests
    // expect.
    fb::Statement st(att, tra, QStringLiteral("SELECT TRIM(S.NAME) FROM SURK_QZ3_STAMMDATA S ORDER BY 1"));
    st.open(tra);
    while (st.next())
        names << QString::fromLatin1(st.value(0).toByteArray());
    const int dataRows =
        fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_DATA")).toInt();
    if (dataRows != names.size())
        names << QStringLiteral("%1 data rows").arg(dataRows);
    return names;
}

// Sends the signal and waits for the end; returns the time it took.
qint64 endBySignal(QProcess& child, int signalNumber) {
    // The clock starts before kill, so the time covers delivery of the signal and the whole end of
    // the child.
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(child.processId()), signalNumber);
    // The 30 s wait is far above kEndWithinMs, so a slow end still returns a time for the caller
    // to report; only a child that never ends gives -1.
    if (!child.waitForFinished(30000))
        return -1;
    return t.elapsed();
}

} // namespace

// Each slot builds its own AppHarness in a fresh folder. The signal tests run the child as a
// separate process, so the signal ends only that process.
class EndSignalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Six rows: each of the three signals, once with no record and once with a new record being
    // edited.
    void endsCleanlyOnEachSignal_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("recordOpen");
        for (const auto& [name, number] :
             {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
            QTest::addRow("%s", name) << number << false;
            QTest::addRow("%s, record open", name) << number << true;
        }
    }

    void endsCleanlyOnEachSignal() {
        QFETCH(int, signalNumber);
        QFETCH(bool, recordOpen);
        AppHarness h;
        QVERIFY(h.ok);
        setSiteSettings(h.settingsFile());
        // Moves the empty template into place as the records database, so a record can be stored
        // before the child starts.
        QVERIFY(QFile::rename(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")), h.databaseFile()));
        {
            // The inner block ends the data module's lifetime before the child is started.
            TDataModule_QZ3 dm;
            dm.Connect(h.databaseFile(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            EditedRecord::startNew(dm).set("NAME", QStringLiteral("Vorher"), tsStammData).store();
        }
        // Byte snapshot of the settings file, compared at the end; an empty array stands for a
        // file that could not be opened.
        const QByteArray settingsBefore = [&] {
            QFile f(h.settingsFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        QProcess child;
        // The third argument is "record" or "-"; SignalChild opens a record only for "record".
        child.start(
            QStringLiteral(SIGNAL_CHILD),
            {h.dir.path(), h.settingsFile(), recordOpen ? QStringLiteral("record") : QStringLiteral("-")});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // Reads standard output until the child prints "ready", which it does once its start-up
        // has ended. Each read waits up to 60 s, and on a timeout the child's standard error
        // becomes the failure text.
        while (!out.contains("ready\n")) {
            QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().constData());
            out += child.readAllStandardOutput();
        }
        // The signal goes out only after "ready", so the measured end starts from a finished
        // start-up.
        const qint64 ms = endBySignal(child, signalNumber);
        // Collects what the child printed after "ready", including its final "ended connected=..."
        // line.
        out += child.readAllStandardOutput();
        QVERIFY2(ms >= 0, "the program did not end");
        QVERIFY2(ms < kEndWithinMs, qPrintable(QStringLiteral("ended after %1 ms").arg(ms)));
        // QProcess reports a process ended by a signal's default action as a crash, so NormalExit
        // with code 0 shows that the signal was handled.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // No message box on the way out; the record was dropped, not stored in part.
        QVERIFY2(out.endsWith("ready\nended connected=0\n"), out.constData());
        // Only the record stored before the child ran remains: the typed "Halb" is absent, and the
        // data-row count matches.
        QCOMPARE(storedNames(h.databaseFile()), QStringList{QStringLiteral("Vorher")});
        QFile settings(h.settingsFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), settingsBefore);
    }

    // On a server: the program ends as quickly when the server does not answer (stopped) and
    // while a store waits for a record another workstation holds.
    void endsQuicklyOnAServerThatDoesNotAnswer_data() {
        // The "what" value becomes the child's third argument: "record" keeps a new record open,
        // "store" acts on record 1.
        QTest::addColumn<QString>("what");
        QTest::addRow("server stopped, record open") << QStringLiteral("record");
        QTest::addRow("store waiting for a held record") << QStringLiteral("store");
    }

    void endsQuicklyOnAServerThatDoesNotAnswer() {
        QFETCH(QString, what);
        FirebirdServer server;
        const QString db = server.createRecordDatabase();
        AppHarness h;
        QVERIFY(h.ok);
        setSiteSettings(h.settingsFile());
        // The site file names the server database, so the child connects there and not to a local
        // file.
        writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), db, FirebirdServer::user(),
                           server.password());
        // A second attachment plays the other workstation; it holds the row lock and reads the
        // result afterwards.
        fb::Attachment other = fb::Attachment::attach(db, FirebirdServer::user(), server.password());
        {
            TDataModule_QZ3 dm;
            dm.Connect(db, FirebirdServer::user(), server.password());
            EditedRecord::startNew(dm).set("NAME", QStringLiteral("Vorher"), tsStammData).store();
        }
        // The transaction exists in both rows of the test, but only for "store" does the update
        // lock record 1, so the child's action on that record has to wait.
        fb::Transaction holding(other);
        if (what == QLatin1String("store")) {
            fb::Statement hold(
                other, holding,
                QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET VORNAME = 'X' WHERE EINTRAG_ID = 1"));
            hold.execute(holding);
        }

        QProcess child;
        child.start(QStringLiteral(SIGNAL_CHILD), {h.dir.path(), h.settingsFile(), what});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        while (!out.contains("ready\n")) {
            QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().constData());
            out += child.readAllStandardOutput();
        }
        // For "record" the server stops answering while the record is open; for "store" the server
        // keeps running and the wait comes from the lock.
        if (what == QLatin1String("record"))
            server.pause();
        // Gives the child a short time to run into the unanswered server or the lock wait before
        // SIGTERM is sent.
        QTest::qWait(300);
        const qint64 ms = endBySignal(child, SIGTERM);
        out += child.readAllStandardOutput();
        // The server is resumed before the checks, so the rollback and the query below can reach
        // it.
        server.resume();
        QVERIFY2(ms >= 0, "the program did not end");
        QVERIFY2(ms < kEndWithinMs, qPrintable(QStringLiteral("ended after %1 ms").arg(ms)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.endsWith("ready\nended connected=0\n"), out.constData());
        // The rollback releases the lock and undoes the 'X' update before the names are read.
        holding.rollback();
        fb::Transaction tra(other);
        // LIST joins all names with commas, so a result of just "Vorher" shows that no second row
        // and no "Halb" were stored.
        QCOMPARE(fb::selectScalar(
                     other, tra,
                     QStringLiteral("SELECT CAST(LIST(TRIM(NAME)) AS VARCHAR(200)) FROM SURK_QZ3_STAMMDATA")),
                 QVariant(QByteArray("Vorher")));
    }

    // The program itself (main) on SIGTERM while its start-up still shows the splash window.
    void theProgramEndsOnSigtermDuringStartUp() {
        AppHarness h;
        QVERIFY(h.ok);
        const QString config = h.path(QStringLiteral("config"));
        // Settings go to the place the program reads once XDG_CONFIG_HOME points at the config
        // folder below.
        setSiteSettings(config + QStringLiteral("/VELK_SURK_QZ3/Einstellungen.reg"));
        const QString program = h.path(QStringLiteral("SURK_QZ3"));
        // The built program from SURK_STAGE_DIR is copied into the harness folder and made
        // executable for its owner.
        QVERIFY(QFile::copy(qEnvironmentVariable("SURK_STAGE_DIR") + QStringLiteral("/SURK_QZ3"), program));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the splash window and the main window be created without a
        // display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        child.setProcessEnvironment(env);
        child.start(program, {});
        QVERIFY(child.waitForStarted());
        // The template moved into place: the start-up is connecting, the splash still up.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(h.databaseFile()), 30000);
        QTest::qWait(500);
        QCOMPARE(child.state(), QProcess::Running);
        const qint64 ms = endBySignal(child, SIGTERM);
        QVERIFY2(ms >= 0, "the program did not end");
        QVERIFY2(ms < kEndWithinMs, qPrintable(QStringLiteral("ended after %1 ms").arg(ms)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // An empty list means no master rows and no data rows: the interrupted start-up stored
        // nothing.
        QCOMPARE(storedNames(h.databaseFile()), QStringList());
    }

    // Logging out while a record is edited: the close guard refuses with its message and the
    // record stays open; without a record the session may end.
    void sessionEndIsRefusedWhileARecordIsEdited() {
        AppHarness h;
        QVERIFY(h.ok);
        setSiteSettings(h.settingsFile());
        SurkApplication& app = h.start();
        // With no record open, the session may end, and the guard shows nothing.
        QVERIFY(app.allowSessionEnd(true));
        QVERIFY(h.prompts.all.isEmpty());

        // B_Neuer opens a new record, and from then on the close guard refuses.
        QTest::mouseClick(CaptureControls(h.window()).B_Neuer, Qt::LeftButton);
        QVERIFY(!h.window().lifecycle().mayClose());
        // With false the refusal is silent; with true it shows the message checked below.
        QVERIFY(!app.allowSessionEnd(false));
        QVERIFY(h.prompts.all.isEmpty());
        QVERIFY(!app.allowSessionEnd(true));
        QCOMPARE(h.prompts.infos,
                 QStringList{QStringLiteral(
                     "Das Programm kann noch nicht beendet werden!\r\n\r\nBitte schließen Sie "
                     "zuerst den aktuellen Datensatz ab,\r\noder unterbrechen Sie die Eingabe!")});

        // The platform's own request reaches the guard: the window stays with its record.
        auto* manager = qApp->findChild<QSessionManager*>();
        QVERIFY(manager);
        Q_EMIT qApp->commitDataRequest(*manager);
        QVERIFY(h.window().isVisible());
        // The record stays in state New after the refused session end.
        QCOMPARE(h.window().lifecycle().state(), RecordLifecycle::State::New);
    }
};

// QTEST_MAIN supplies main with the application object the widgets need.
QTEST_MAIN(EndSignalTest)
#include "EndSignalTest.moc"
