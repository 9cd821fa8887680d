/*
 * Tests the program's start-up through SurkApplication. It covers the template moving into place
 * on the first start, the configuration's version check, the installation message for a missing or
 * unusable database name, and the notice about interrupted records. It also covers how the splash
 * window, the start-up messages, the start-up dialogs and a close requested during the start-up
 * interleave. Helpers write a plain configuration, store interrupted records directly through a
 * data module, and preset the facility id and care level so no first-start questions come. Some
 * tests build SurkApplication themselves with short splash times, to watch the order in which
 * splash, message and main window appear.
 */
#include "AppHarness.h"
#include "DLG_Einr_ID.h"
#include "DeCodeIni.h"
#include "ModalDriver.h"
#include "RecordEditing.h"
#include "RegIniFile.h"
#include "SplashVELK.h"
#include "VELKComponents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// A plain (unscrambled) configuration with the given version and database path.
void writePlainIni(const QString& path, const QString& version, const QString& dbName) {
    QFile::remove(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // For version "0.9" and name "DBs/SURK_QZ3.FDB", this writes [DECODER_SECTION] with
    // INI_Version = 0.9 and [DB_Parameter] with the name and the fixed user and password lines,
    // all with CRLF endings. An empty name leaves "DatabaseName = " with no value.
    f.write("[DECODER_SECTION]\r\n  INI_Version = " + version.toLatin1() +
            "\r\n[DB_Parameter]\r\n  DatabaseName = " + dbName.toLatin1() +
            "\r\n  User_Name = SYSDBA\r\n  Password = masterkey\r\n");
}

// Stores n interrupted records directly through the record store.
void addInterrupted(const QString& dbFile, int n) {
    TDataModule_QZ3 dm;
    dm.Connect(dbFile, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    for (int i = 0; i < n; ++i)
        EditedRecord::startNew(dm).store();
    dm.Disconnect();
}

void setSiteSettings(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    RegIniFile reg(file);
    reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("4711"));
    reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
}

// The common start of the wrong-version message; the test below matches the full text exactly.
const QString kVersionMessageStart = QStringLiteral("ACHTUNG:\r\nDie INI-Datei des Programms (\"");

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartMovesTheTemplateIntoPlace() {
        AppHarness h;
        QVERIFY(h.ok);
        setSiteSettings(h.settingsFile());
        h.start();
        // The template is gone and the records file exists: the template was moved, not copied.
        QVERIFY(!QFile::exists(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
        QVERIFY(QFile::exists(h.databaseFile()));
        QVERIFY(h.dm().isConnected());
        QCOMPARE(h.window().windowTitle(), QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])"));
        // The count is 0 because the template holds no records.
        QCOMPARE(CaptureControls(h.window()).StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        QCOMPARE(CaptureControls(h.window()).StatusPanel1->text(), QStringLiteral("Einrichtungs-ID: 4711"));
        QVERIFY(CaptureControls(h.window()).B_Neuer->isEnabled());
        // With no record open, only B_Neuer is enabled; a failing check names the button.
        for (QPushButton* b :
             {CaptureControls(h.window()).B_Abschliesen, CaptureControls(h.window()).B_Unterbrechen,
              CaptureControls(h.window()).B_Aendern, CaptureControls(h.window()).B_Rueckgaengig,
              CaptureControls(h.window()).B_Delete})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // Only "Überblick" is visible.
        QTabWidget* pages = CaptureControls(h.window()).PageControl1;
        // Index 0 is the overview page, so the loop starts at 1.
        for (int i = 1; i < pages->count(); ++i)
            QVERIFY(!pages->isTabVisible(i));
        QVERIFY(h.window().lifecycle().mayClose());
        QVERIFY(h.prompts.all.isEmpty());
    }

    void wrongVersionEndsTheProgramBeforeAnythingElse() {
        AppHarness h;
        // Version 0.9 against the required 1.0.
        writePlainIni(h.path(QStringLiteral("SURK_QZ3_Codex.Ini")), QStringLiteral("0.9"),
                      QStringLiteral("DBs/SURK_QZ3.FDB"));
        h.start();
        QVERIFY(h.app->mustQuit());
        QCOMPARE(h.prompts.infos.size(), 1);
        // The path in the message is the configuration file as QDir::toNativeSeparators gives it.
        const QString expected =
            kVersionMessageStart + QDir::toNativeSeparators(h.path(QStringLiteral("SURK_QZ3_Codex.Ini"))) +
            QStringLiteral(
                "\") \r\nhat die Version: \"0.9\".\r\nDas Programm benötigt aber die Version: \"1.0\"\r\n\r\n"
                "Bitte laden Sie sich das neuste Update unter\r\n              \"www.velk.example\"\r\n"
                "herunter.\r\nDas Programm wird aus Sicherheitsgründen jetzt beendet!");
        QCOMPARE(h.prompts.infos.first(), expected);
        // Nothing after the version check ran: the template is still there, no connection.
        QVERIFY(QFile::exists(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
        QVERIFY(!h.dm().isConnected());
    }

    void missingConfigurationReadsAsWrongVersion() {
        AppHarness h;
        // Without a configuration the version reads as an empty string, so the same message
        // appears with "".
        QFile::remove(h.path(QStringLiteral("SURK_QZ3_Codex.Ini")));
        h.start();
        QVERIFY(h.app->mustQuit());
        // value(0) yields an empty string if no info came, so the check fails instead of indexing
        // past the end.
        QVERIFY(h.prompts.infos.value(0).contains(QStringLiteral("hat die Version: \"\".")));
    }

    void plainConfigurationWithTheRightVersionIsAccepted() {
        AppHarness h;
        setSiteSettings(h.settingsFile());
        writePlainIni(h.path(QStringLiteral("SURK_QZ3_Codex.Ini")), QStringLiteral("1.0"),
                      QStringLiteral("DBs/SURK_QZ3.FDB"));
        h.start();
        QVERIFY(!h.app->mustQuit());
        QVERIFY(h.dm().isConnected());
    }

    void missingDatabaseAndTemplateEndWithTheInstallationMessage() {
        AppHarness h;
        // No records file and no template: the message names the template path.
        QFile::remove(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")));
        h.start();
        QVERIFY(h.app->mustQuit());
        QCOMPARE(h.prompts.infos.value(0),
                 QStringLiteral("Achtung:\r\nKorrupte Installation!\r\nDatenbank \"%1\" nicht vorhanden.\r\n"
                                "Das Programm wird aus Sicherheitsgründen jetzt beendet!")
                     .arg(QDir::toNativeSeparators(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")))));
    }

    // An empty name or a folder never reaches the database engine: the program ends with the
    // installation message and the template stays where it is.
    void databaseNameThatCannotBeAFileEndsWithTheInstallationMessage() {
        const struct {
            QString configured;
            QString shown; // relative to the program folder; empty for an empty name
        } cases[] = {
            {QString(), QString()},
            {QStringLiteral("DBs"), QStringLiteral("DBs")},
            {QStringLiteral("DBs/"), QStringLiteral("DBs/")},
            {QStringLiteral("."), QStringLiteral(".")},
            {QStringLiteral("Neu/"), QStringLiteral("Neu/")},
        };
        for (const auto& c : cases) {
            AppHarness h;
            setSiteSettings(h.settingsFile());
            writePlainIni(h.path(QStringLiteral("SURK_QZ3_Codex.Ini")), QStringLiteral("1.0"), c.configured);
            h.start();
            QVERIFY2(h.app->mustQuit(), qPrintable(c.configured));
            QString shown;
            if (!c.shown.isEmpty())
                shown = QDir::cleanPath(h.path(c.shown)) +
                        (c.shown.endsWith(u'/') ? QStringLiteral("/") : QString());
            QCOMPARE(h.prompts.infos,
                     QStringList{QStringLiteral(
                                     "Achtung:\r\nKorrupte Installation!\r\nDatenbank \"%1\" nicht "
                                     "vorhanden.\r\nDas Programm wird aus Sicherheitsgründen jetzt beendet!")
                                     .arg(shown)});
            QVERIFY(!h.dm().isConnected());
            QVERIFY(QFile::exists(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
            // The configured "Neu/" must not be created as a folder.
            QVERIFY(!QFile::exists(h.path(QStringLiteral("Neu"))));
        }
    }

    void interruptedRecordsAreReportedInSingularAndPlural() {
        // One record gives the singular text; three give the plural with the count.
        for (int n : {1, 3}) {
            AppHarness h;
            setSiteSettings(h.settingsFile());
            QVERIFY(QFile::rename(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")), h.databaseFile()));
            addInterrupted(h.databaseFile(), n);
            h.start();
            QCOMPARE(h.prompts.infos.size(), 1);
            if (n == 1)
                QVERIFY(h.prompts.infos.first().startsWith(QStringLiteral(
                    "Hinweis:\r\n\r\nIn Ihrer Datenbank befindet sich noch ein unterbrochener Datensatz!")));
            else
                QVERIFY(h.prompts.infos.first().startsWith(QStringLiteral(
                    "Hinweis:\r\n\r\nIn Ihrer Datenbank befinden sich noch 3 unterbrochene Datensätze!")));
            // The count panel includes the interrupted records.
            QCOMPARE(CaptureControls(h.window()).StatusPanel2->text(), QStringLiteral("Anzahl: %1").arg(n));
        }
    }

    // The program's start as main runs it: whatever the start-up tells comes with the splash
    // window gone, and the main window appears only once the start-up has built it (list,
    // count, facility id), maximised; a start-up that ends the program shows no window at all
    // and does not wait for the splash window's minimum time before its message.
    void startUpMessagesComeWithoutTheSplashAndTheWindowOnlyWhenBuilt_data() {
        QTest::addColumn<bool>("ends");
        QTest::newRow("interrupted records") << false;
        QTest::newRow("wrong version") << true;
    }
    void startUpMessagesComeWithoutTheSplashAndTheWindowOnlyWhenBuilt() {
        QFETCH(bool, ends);
        AppHarness h;
        setSiteSettings(h.settingsFile());
        QVERIFY(QFile::rename(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")), h.databaseFile()));
        addInterrupted(h.databaseFile(), 2);
        if (ends)
            writePlainIni(h.path(QStringLiteral("SURK_QZ3_Codex.Ini")), QStringLiteral("0.9"),
                          QStringLiteral("DBs/SURK_QZ3.FDB"));
        SurkApplication::Options o;
        o.programFile = h.path(QStringLiteral("SURK_QZ3"));
        // When the start-up ends the program, the splash minimum is 60 s, far above the 30 s check
        // in note, so a message that waited for the minimum fails. Otherwise 300 ms keeps the test
        // short.
        o.splashMinimumMs = ends ? 60000 : 300;
        o.splashFadeStepMs = 0;
        o.settingsFile = h.settingsFile();
        SurkApplication app(o);
        TFormSURK_QZ3& w = *app.mainWindow();
        // The splash window is already shown at construction, before start runs.
        QVERIFY(app.splash() && app.splash()->isVisible());

        // What the screen shows at each message and when the window appears.
        QStringList seen;
        QElapsedTimer clock;
        clock.start();
        // A null splash pointer counts as "gone", the same as a hidden one.
        const auto screen = [&] {
            return QStringLiteral("splash %1, window %2")
                .arg(app.splash() && app.splash()->isVisible() ? u"shown" : u"gone",
                     w.isVisible() ? u"shown" : u"hidden");
        };
        // Records every message without showing it. info keeps only the text up to the first '\r',
        // so "Hinweis:\r\n..." is noted as "Hinweis:", and the ": " added in note gives "Hinweis::
        // ...". ask answers No.
        struct AtMessage final : Prompts {
            std::function<void(const QString&)> note;
            void info(const QString& text) override { note(text.section(u'\r', 0, 0)); }
            bool ask(const QString& text) override {
                note(text);
                return false;
            }
            void error(const QString& text) override { note(text); }
            QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
            void beep() override {}
        } atMessage;
        atMessage.note = [&](const QString& first) {
            seen << first + QStringLiteral(": ") + screen();
            QVERIFY2(clock.elapsed() < 30000, "the message waited for the splash window");
        };
        // The scope guard puts the previous prompts back even when a check returns early.
        Prompts* previous = setPrompts(&atMessage);
        const auto restore = qScopeGuard([previous] { setPrompts(previous); });
        // Notes the window's state at its Show event (panels and whether the overview list has
        // rows), proving the window was built before it first appeared. It returns false, so the
        // event still reaches the window.
        struct OnShow final : QObject {
            std::function<void()> shown;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Show)
                    shown();
                return false;
            }
        } onShow;
        onShow.shown = [&] {
            const CaptureControls ui(w);
            seen << QStringLiteral("window: ") + screen() + QStringLiteral(", ") + ui.StatusPanel1->text() +
                        QStringLiteral(", ") + ui.StatusPanel2->text() + QStringLiteral(", ") +
                        (ui.OverviewRows->rowCount() > 0 ? QStringLiteral("list filled")
                                                         : QStringLiteral("list empty"));
        };
        w.installEventFilter(&onShow);

        app.start();
        QApplication::processEvents();
        if (ends) {
            // Only the wrong-version message, taken with the splash gone; no window line is noted
            // because the window never shows.
            QCOMPARE(seen, QStringList{QStringLiteral("ACHTUNG:: splash gone, window hidden")});
            QVERIFY(app.mustQuit());
            QVERIFY(!w.isVisible());
            return;
        }
        // First the notice with the splash gone, then the window shown with facility id, count and
        // a filled list.
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("Hinweis:: splash gone, window hidden"),
                              QStringLiteral("window: splash gone, window shown, Einrichtungs-ID: 4711, "
                                             "Anzahl: 2, list filled")}));
        QVERIFY(w.isMaximized());
        // The filter is removed before onShow, declared after app, is destroyed.
        w.removeEventFilter(&onShow);
        w.close();
    }

    // A dialog of the start-up (here the facility id at the first start) comes up in the
    // middle of the screen, although the main window is not shown yet.
    void startUpDialogsAreCentredOnTheScreen() {
        AppHarness h;
        // Answers are used in order: yes to the facility question, no to the care level question.
        h.prompts.setNextAnswer(true);  // enter the facility id now
        h.prompts.setNextAnswer(false); // not the care level
        SurkApplication::Options o;
        o.programFile = h.path(QStringLiteral("SURK_QZ3"));
        // Without a splash window, the dialog is the first thing on screen.
        o.showSplash = false;
        o.settingsFile = h.settingsFile();
        SurkApplication app(o);
        QPoint centre;
        ModalDriver driver;
        // Handles the next TEinr_ID_Dlg: it checks that the main window is still hidden, records
        // the dialog's centre, enters the id and confirms.
        driver.then<TEinr_ID_Dlg>([&](TEinr_ID_Dlg& d) {
            QVERIFY(!app.mainWindow()->isVisible());
            centre = d.frameGeometry().center();
            d.VELKEdit_Einr_ID->SetText(QStringLiteral("4711"));
            d.OKBtn->click();
        });
        app.start();
        QVERIFY(driver.allUsed());
        const QPoint screen = app.mainWindow()->screen()->availableGeometry().center();
        // The dialog's centre must lie within 20 pixels (Manhattan distance) of the centre of the
        // available screen area.
        QVERIFY2((centre - screen).manhattanLength() < 20,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        QVERIFY(app.mainWindow()->isVisible());
        QCOMPARE(CaptureControls(*app.mainWindow()).StatusPanel1->text(),
                 QStringLiteral("Einrichtungs-ID: 4711"));
        app.mainWindow()->close();
    }

    // The splash window's wait lets events through: a record started then keeps the close
    // guard when the start-up ends, and keeps its row and its input.
    void recordStartedDuringTheSplashWaitKeepsTheCloseGuard() {
        AppHarness h;
        setSiteSettings(h.settingsFile());
        SurkApplication::Options o;
        o.programFile = h.path(QStringLiteral("SURK_QZ3"));
        // The 100 ms timer below fires inside the 600 ms splash wait.
        o.splashMinimumMs = 600;
        o.splashFadeStepMs = 0;
        o.settingsFile = h.settingsFile();
        SurkApplication app(o);
        TFormSURK_QZ3& w = *app.mainWindow();
        const CaptureControls ui(w);
        w.show();
        bool startedDuringWait = false;
        QTimer::singleShot(100, &w, [&] {
            // A non-null splash pointer shows that the click really happened during the wait.
            startedDuringWait = app.splash() != nullptr;
            ui.B_Neuer->click();
            ui.DBEdit_Name->SetText(QStringLiteral("Früh"));
        });
        // FormActivate runs the start-up, including the splash wait, and returns once it has
        // ended.
        app.FormActivate();
        QVERIFY(startedDuringWait);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QVERIFY(!w.lifecycle().mayClose());
        // For a new record, change and delete are disabled and interrupt is enabled.
        QVERIFY(!ui.B_Aendern->isEnabled() && !ui.B_Delete->isEnabled() && ui.B_Unterbrechen->isEnabled());
        QVERIFY(!w.close());
        QCOMPARE(
            h.prompts.infos.value(0),
            QStringLiteral("Das Programm kann noch nicht beendet werden!\r\n\r\nBitte schließen Sie zuerst "
                           "den aktuellen Datensatz ab,\r\noder unterbrechen Sie die Eingabe!"));
        QCOMPARE(ui.DBEdit_Name->Text(), QStringLiteral("Früh"));

        // Interrupting stores the record with its typed name, so the count becomes 1 and closing
        // is allowed again.
        ui.B_Unterbrechen->click();
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(app.dataModule()->GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Früh"));
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        QVERIFY(w.lifecycle().mayClose());
        QVERIFY(w.close());
    }

    // No record can be open while the start-up runs: a close asked for then (here during the
    // splash window's wait) is carried out once it has ended, without the message about an
    // open record. Without a database the splash window gives way to the error box at once,
    // so the close comes after the start-up; the panel shows no placeholder either.
    void closeDuringTheStartUpFollowsItsEnd_data() {
        QTest::addColumn<bool>("database");
        QTest::newRow("database") << true;
        QTest::newRow("no database") << false;
    }
    void closeDuringTheStartUpFollowsItsEnd() {
        QFETCH(bool, database);
        AppHarness h;
        // With a database, only the settings are written. Without one, the configuration names
        // kaputt.FDB, which is created below as an empty file, so the connection fails with an
        // error box.
        if (database)
            setSiteSettings(h.settingsFile());
        else
            writePlainIni(h.path(QStringLiteral("SURK_QZ3_Codex.Ini")), QStringLiteral("1.0"),
                          h.path(QStringLiteral("DBs")) + QStringLiteral("/kaputt.FDB"));
        if (!database)
            QFile(h.path(QStringLiteral("DBs/kaputt.FDB"))).open(QIODevice::WriteOnly);
        SurkApplication::Options o;
        o.programFile = h.path(QStringLiteral("SURK_QZ3"));
        o.splashMinimumMs = 600;
        o.splashFadeStepMs = 0;
        o.settingsFile = h.settingsFile();
        SurkApplication app(o);
        TFormSURK_QZ3& w = *app.mainWindow();
        w.show();
        bool refused = false;
        // The close is asked for at 100 ms, inside the 600 ms splash wait; refused records whether
        // close returned false.
        QTimer::singleShot(100, &w, [&] { refused = !w.close(); });
        app.FormActivate();
        // With a database the close is refused during the start-up and carried out afterwards.
        // Without one the error box has already replaced the splash, so the close comes after the
        // start-up and is not refused.
        QCOMPARE(refused, database);
        // In both cases the window ends hidden; QTRY polls until then.
        QTRY_VERIFY(!w.isVisible());
        // No info at all, so in particular no message about an open record.
        QCOMPARE(h.prompts.infos, QStringList());
        QCOMPARE(h.prompts.errors.size(), database ? 0 : 1);
        // No settings were written in this case, so the panel shows "nicht festgelegt" rather than
        // a placeholder.
        if (!database)
            QCOMPARE(CaptureControls(w).StatusPanel1->text(),
                     QStringLiteral("Einrichtungs-ID: nicht festgelegt"));
    }
};

// QTEST_MAIN supplies main with the application object the widgets need.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
