// The whole program on a database on a private Firebird server, as several workstations
// use it: two program windows in this process for the conversations between them, and two
// program processes storing records at the same time.

#include "AppHarness.h"
#include "Clock.h"
#include "DLG_SURK_Export.h"
#include "FirebirdServer.h"
#include "FrmAuswertung.h"
#include "ModalDriver.h"
#include "QaMenu.h"
#include "RegIniFile.h"
#include "ServerConfig.h"
#include "VELKComponents.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <utility>

namespace {

// Expected start of the message shown whenever a store, change or delete meets a row that another
// workstation changed or deleted in the meantime. The conflict tests match it with startsWith, and
// the export test expects it after the "Error: " line of a failed registration.
const QString kConflict =
    QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.");

// A program folder whose configuration names the server database, with the site settings
// in place so start-up asks nothing.
void prepare(AppHarness& h, const QString& dbName, const QString& user, const QString& password) {
    // The site file is written first, so that it names the server database, user and password; the
    // program then opens that database and does not create a local one.
    writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), dbName, user, password);
    // Creates the settings file's folder, because RegIniFile is given only the file path.
    QDir().mkpath(QFileInfo(h.settingsFile()).absolutePath());
    RegIniFile reg(h.settingsFile());
    // Site ID 260999, the value that StatusPanel1 must show after a successful start
    // ("Einrichtungs-ID: 260999").
    reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("260999"));
    reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
}

// Sends a real mouse press and release through QTest instead of calling click(), so the button
// gets the same input events a user's click produces.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class ServerFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One FirebirdServer serves every test function of the class. If it cannot be started, QFAIL
    // in initTestCase reports the exception text and Qt Test runs none of the tests.
    void initTestCase() {
        try {
            server = std::make_unique<FirebirdServer>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    // Destroys the shared server after the last test function.
    void cleanupTestCase() { server.reset(); }

    void workstationsSeeEachOthersRecordsAndConflictsKeepTheInput() {
        // Each test creates its own database file on the shared server, so records stored by one
        // test never show up in another.
        const QString db = server->createRecordDatabase(QStringLiteral("Zwei.FDB"));
        AppHarness h1;
        AppHarness h2; // its prompts record the messages of both windows
        QVERIFY(h1.ok && h2.ok);
        prepare(h1, db, FirebirdServer::user(), server->password());
        prepare(h2, db, FirebirdServer::user(), server->password());
        h1.start();
        h2.start();
        TFormSURK_QZ3& w1 = h1.window();
        const CaptureControls ui1(w1);
        TFormSURK_QZ3& w2 = h2.window();
        const CaptureControls ui2(w2);
        // Both windows must be connected to the same server database before anything is stored.
        QVERIFY(h1.dm().isConnected() && h2.dm().isConnected());
        QCOMPARE(h2.prompts.all, QStringList());
        // No template was put in place beside a server database.
        QVERIFY(QFile::exists(h1.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
        QVERIFY(!QFile::exists(h1.path(QStringLiteral("DBs/SURK_QZ3.FDB"))));

        // A new record at workstation 1 shows at workstation 2 after a refresh.
        click(ui1.B_Neuer);
        // SetText fills the field without key events; only the content matters here.
        ui1.DBEdit_Name->SetText(QStringLiteral("Erster"));
        click(ui1.B_Unterbrechen);
        // Workstation 2 still shows the count it read at start-up; the new record appears only
        // after its list is read again.
        QCOMPARE(ui2.StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        // Switching the filter to "interrupted" and back to "all" makes workstation 2 read the
        // list again; the current row is then the new record.
        click(ui2.RB_Daten_Unterbr);
        QCOMPARE(ui2.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        click(ui2.RB_Daten_Alle);
        QCOMPARE(h2.dm().GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Erster"));

        // Both change it; workstation 2 stores first.
        click(ui1.B_Aendern);
        ui1.BEdit_Vorname->SetText(QStringLiteral("Von Eins"));
        click(ui2.B_Aendern);
        ui2.BEdit_Vorname->SetText(QStringLiteral("Von Zwei"));
        // Workstation 2 stores first, so its change is the one on the row, and no error follows.
        click(ui2.B_Unterbrechen);
        QCOMPARE(h2.prompts.errors, QStringList());

        // Workstation 1 stores a row that changed since it opened it, so the store is refused with
        // the conflict message. The message is recorded by h2's prompts, as noted where h2 is
        // declared.
        click(ui1.B_Unterbrechen);
        QCOMPARE(h2.prompts.errors.size(), 1);
        QVERIFY2(h2.prompts.errors[0].startsWith(kConflict), qPrintable(h2.prompts.errors[0]));
        QVERIFY(h2.prompts.errors[0].contains(QStringLiteral("\"Rückgängig\"")));
        // After the conflict the window stays in Change with its own input. mayClose must be false
        // so the window cannot close and drop that input.
        QCOMPARE(w1.lifecycle().state(), RecordLifecycle::State::Change);
        QCOMPARE(ui1.BEdit_Vorname->Text(), QStringLiteral("Von Eins"));
        QCOMPARE(ui1.DBEdit_Name->Text(), QStringLiteral("Erster"));
        QVERIFY(!w1.lifecycle().mayClose());

        // "Rückgängig" shows what workstation 2 stored.
        h2.prompts.setNextAnswer(true);
        // The yes prepared above answers the question this click raises. Afterwards the row is
        // read again and shows the first name stored by workstation 2.
        click(ui1.B_Rueckgaengig);
        QCOMPARE(w1.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(h1.dm().GetFieldText(QStringLiteral("VORNAME"), tsStammData), QStringLiteral("Von Zwei"));

        // Deleted at workstation 2 while workstation 1 still lists it: changing it is refused
        // and the list is read again.
        h2.prompts.clear();
        // Yes confirms the delete question at workstation 2.
        h2.prompts.setNextAnswer(true);
        click(ui2.B_Delete);
        QCOMPARE(ui2.StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        // Workstation 1 has not read its list again, so it still lists the deleted row.
        QCOMPARE(ui1.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        // "Ändern" on the deleted row is refused with the conflict message. Workstation 1 stays in
        // Browse and reads its list again, so its count drops to 0.
        click(ui1.B_Aendern);
        QCOMPARE(h2.prompts.errors.size(), 1);
        QVERIFY(h2.prompts.errors[0].startsWith(kConflict));
        QCOMPARE(w1.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(ui1.StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
    }

    void exportedRecordChangedAtAnotherWorkstationIsNotRegistered() {
        // Fixed clock (8 October 2010) so that the export year and the recorded export date are
        // predictable. The scope guard restores the real clock even when a QVERIFY returns early.
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0)));
        const auto realClock = qScopeGuard([] { appclock::setFixed({}); });
        const QString db = server->createRecordDatabase(QStringLiteral("Export.FDB"));
        {
            // Two completed records of June 2010.
            fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), server->password());
            // Both records are inserted in one transaction and committed before either program
            // starts, so both windows see them at start-up.
            fb::Transaction tra(att);
            // For each id, a DATA row and a STAMMDATA row are written. IS_CHECHKED = 1 and
            // IS_EXPORTED = 0 make them completed and not yet exported.
            for (int id : {1, 2})
                for (const QString& sql :
                     {QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, AN_DATUM, AN_DAUER, VERSION) "
                                     "VALUES (%1, '14.06.2010', %1, '3.0')"),
                      QStringLiteral(
                          "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, AN_DATUM, IS_CHECHKED, "
                          "IS_EXPORTED, IS_DELETED) VALUES (%1, 'Name %1', '14.06.2010', 1, 0, 0)")}) {
                    // arg replaces every %1, so for id 2 the row gets EINTRAG_ID 2, AN_DAUER 2 and
                    // NAME 'Name 2'.
                    fb::Statement st(att, tra, sql.arg(id));
                    st.execute(tra);
                }
            tra.commit();
        }
        AppHarness h1;
        AppHarness h2;
        QVERIFY(h1.ok && h2.ok);
        prepare(h1, db, FirebirdServer::user(), server->password());
        prepare(h2, db, FirebirdServer::user(), server->password());
        h1.start();
        h2.start();
        TFormSURK_QZ3& w1 = h1.window();
        const CaptureControls ui1(w1);
        TFormSURK_QZ3& w2 = h2.window();
        const CaptureControls ui2(w2);

        // Workstation 1 exports for real; when its registration starts, the file written,
        // workstation 2 has reopened record 1 and stored it as interrupted.
        const QString file = h1.path(QStringLiteral("export.Txt"));
        // Runs one real export of all records from workstation 1's menu. The hook passed as
        // meanwhile runs once, just before the first registration statement, after the file is
        // written; an empty function runs nothing.
        auto exportFromMenu = [&](const std::function<void()>& meanwhile) {
            ModalDriver driver;
            driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
                d.CB_Testlauf->setChecked(false);
                d.RB_Exp_AllExport->setChecked(true);
                d.Edit_Exp_F_Name->setText(file);
                bool first = true;
                // aroundStatement wraps each registration statement; the normal runner still
                // carries out every one of them.
                d.aroundStatement = [&](const SurkExport::RegistrationStatement& st,
                                        const TSurkExporter::StatementRunner& normal) {
                    // std::exchange returns the old value of first and clears it, so meanwhile
                    // runs before the first statement only.
                    if (std::exchange(first, false) && meanwhile)
                        meanwhile();
                    normal(st);
                };
                click(d.B_Export);
                d.close();
            });
            ui1.SURKExport1->trigger();
            // allUsed proves that the menu command really opened the export dialog and that the
            // handler ran.
            QVERIFY(driver.allUsed());
        };
        h2.prompts.setNextAnswer(true); // overwrite: none the first time
        // While registration is about to start, workstation 2 locates record 1, changes the first
        // name and stores it as interrupted. Its window must end in Browse, so that store
        // succeeded.
        exportFromMenu([&] {
            QVERIFY(h2.dm().IBTab_StammData().locate(1));
            click(ui2.B_Aendern);
            ui2.BEdit_Vorname->SetText(QStringLiteral("Geändert"));
            click(ui2.B_Unterbrechen);
            QCOMPARE(w2.lifecycle().state(), RecordLifecycle::State::Browse);
        });
        // The failed registration is reported as info, not as an error. The text starts with the
        // conflict message and ends by saying nothing was registered.
        QCOMPARE(h2.prompts.errors, QStringList());
        QCOMPARE(h2.prompts.infos.size(), 1);
        const QString said = h2.prompts.infos[0];
        QVERIFY2(said.startsWith(
                     QStringLiteral("Fehler bei der Registrierung der exportierten Datensätze:\r\nError: ") +
                     kConflict),
                 qPrintable(said));
        QVERIFY(said.endsWith(QStringLiteral("Die Registrierung wurde nicht durchgeführt!")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Both records were written to the file before the failure, and the file is left as
        // written.
        QCOMPARE(f.readAll().count("\r\n"), 2); // the file stays as written
        f.close();
        ui1.RB_Daten_Exportiert->click();
        // Not even record 2, which nobody touched, is listed as exported: the failed registration
        // registered none of the records.
        QCOMPARE(ui1.StatusPanel2->text(), QStringLiteral("Anzahl: 0"));

        // The next run exports and registers what is completed now: record 2.
        h2.prompts.clear();
        // This time export.Txt exists from the first run, and the yes is there for the overwrite
        // question.
        h2.prompts.setNextAnswer(true);
        exportFromMenu({});
        // Record 1 is now interrupted, so only record 2 is exported and registered; the exported
        // list shows one row named "Name 2".
        QCOMPARE(h2.prompts.infos.size(), 1);
        QVERIFY2(h2.prompts.infos[0].endsWith(QStringLiteral(
                     "Anzahl der Datensätze: 1\r\n\r\nDie Datensätze wurden als exportiert registriert!")),
                 qPrintable(h2.prompts.infos[0]));
        ui1.RB_Daten_Exportiert->click();
        QCOMPARE(ui1.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        QCOMPARE(h1.dm().GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Name 2"));
    }

    // A server restart and a stopped server while a record is typed: the input stays in the
    // form, the program says in German what happened, connects again on the next command and
    // stores the record once.
    void serverOutageCostsNoInput() {
        const QString db = server->createRecordDatabase(QStringLiteral("Ausfall.FDB"));
        AppHarness h;
        QVERIFY(h.ok);
        prepare(h, db, FirebirdServer::user(), server->password());
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        // Start of the question asked after a lost connection. It names the server's host and is
        // followed by a blank line.
        const QString lost =
            QStringLiteral("Die Verbindung zum Datenbankserver \"%1\" ist unterbrochen.\r\n\r\n").arg(server->host());
        const QString retry = QStringLiteral("Ihre Eingaben sind noch da.\r\nSoll das Programm die Verbindung jetzt "
                                             "neu aufbauen und den Datensatz speichern?");
        // Starts a new record with a typed name and a set first name, and leaves the window in New
        // with unsaved input.
        const auto typeRecord = [&](const QString& name) {
            click(ui.B_Neuer);
            QTest::keyClicks(ui.DBEdit_Name, name);
            ui.BEdit_Vorname->SetText(QStringLiteral("Eva"));
        };

        // Restarted while a record is typed: "Unterbrechen" offers to connect again, and does.
        typeRecord(QStringLiteral("Neustart"));
        // The restart breaks the open connection while the record is still unsaved.
        server->restart();
        // Yes answers the reconnect-and-store question that "Unterbrechen" asks.
        h.prompts.setNextAnswer(true);
        click(ui.B_Unterbrechen);
        // Exactly one question comes: the lost-connection text plus the retry offer. After the
        // yes, the record is stored and the count becomes 1.
        QVERIFY2(h.prompts.questions.size() == 1, qPrintable(h.prompts.questions.join(u'|')));
        QVERIFY2(h.prompts.questions[0].startsWith(lost), qPrintable(h.prompts.questions[0]));
        QVERIFY(h.prompts.questions[0].endsWith(retry));
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));

        // Restarted again: "Rückgängig" leaves the record, the list connects again, and the
        // next record starts and stores as usual.
        h.prompts.clear();
        typeRecord(QStringLiteral("Verworfen"));
        server->restart();
        h.prompts.setNextAnswer(true);
        // After the restart, "Rückgängig" discards the record, and the prepared yes answers its
        // question. No error comes, and the count stays 1 because "Verworfen" was never stored.
        click(ui.B_Rueckgaengig);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));

        // Stopped: the window waits with the wait cursor and offers to give up; given up,
        // the input stays; storing later (the server back) stores it.
        h.prompts.clear();
        typeRecord(QStringLiteral("Gestoppt"));
        // A paused server accepts the connection but never answers, so the store waits instead of
        // failing at once.
        server->pause();
        // The guard resumes the server even if a check below returns early, so later tests find it
        // running.
        const auto goOn = qScopeGuard([&] { server->resume(); });
        {
            ModalDriver driver;
            Qt::CursorShape cursor = Qt::ArrowCursor;
            // The wait dialog must be the one named ServerWaitDialog. The override cursor's shape
            // is recorded while the dialog is shown.
            driver.then<QDialog>([&](QDialog& d) {
                QCOMPARE(d.objectName(), QStringLiteral("ServerWaitDialog"));
                cursor = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : cursor;
                // Return typed on while the offer appears does not give the wait up.
                auto* giveUp = d.findChild<QPushButton*>(QStringLiteral("B_Abbrechen"));
                giveUp->setFocus();
                // Return on the focused give-up button must leave the dialog open; only the mouse
                // click after it gives up.
                QTest::keyClick(giveUp, Qt::Key_Return);
                QVERIFY(d.isVisible());
                click(giveUp);
            });
            // No to "reconnect and store now?" keeps the input in the form without storing.
            h.prompts.setNextAnswer(false); // not now
            click(ui.B_Unterbrechen);
            QVERIFY(driver.allUsed());
            // The wait cursor was shown during the wait and is gone afterwards.
            QCOMPARE(cursor, Qt::BusyCursor);
        }
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(h.prompts.questions.size(), 1);
        QVERIFY2(h.prompts.questions[0].startsWith(lost), qPrintable(h.prompts.questions[0]));
        // Giving up leaves the record in New, with the name and first name still in the form.
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QCOMPARE(ui.DBEdit_Name->Text(), QStringLiteral("Gestoppt"));
        QCOMPARE(ui.BEdit_Vorname->Text(), QStringLiteral("Eva"));
        server->resume();
        h.prompts.clear();
        // With the server back, a plain "Unterbrechen" stores the kept input without any prompt.
        click(ui.B_Unterbrechen);
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);

        // Reads the server directly. The join lists only records whose STAMMDATA and DATA rows
        // both exist, ordered by id.
        fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), server->password());
        fb::Transaction tra(att);
        fb::Statement names(att, tra,
                            QStringLiteral("SELECT TRIM(S.NAME) FROM SURK_QZ3_STAMMDATA S JOIN SURK_QZ3_DATA D "
                                           "ON D.EINTRAG_ID = S.EINTRAG_ID ORDER BY S.EINTRAG_ID"));
        names.open(tra);
        QStringList stored;
        while (names.next())
            stored << QString::fromLatin1(names.value(0).toByteArray());
        // Exactly "Neustart" and "Gestoppt": the discarded record never reached the server, and
        // each kept record was stored once.
        QCOMPARE(stored, (QStringList{QStringLiteral("Neustart"), QStringLiteral("Gestoppt")}));
    }

    // "Auswertung" on the server: its figures after a restart of the server.
    void reportAfterAServerRestart() {
        // Fixed clock in 2024, so the record dated 14.06.2024 falls in the period the report
        // counts.
        appclock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        const auto realClock = qScopeGuard([] { appclock::setFixed({}); });
        const QString db = server->createRecordDatabase(QStringLiteral("Auswertung.FDB"));
        AppHarness h;
        QVERIFY(h.ok);
        prepare(h, db, FirebirdServer::user(), server->password());
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        QVERIFY(h.dm().isConnected());
        click(ui.B_Neuer);
        ui.DBEdit_Name->SetText(QStringLiteral("Vorher"));
        ui.DBEdit_An_Datum1->SetText(QStringLiteral("14.06.2024"));
        click(ui.B_Unterbrechen);
        QCOMPARE(h.prompts.all, QStringList());

        const QString lost =
            QStringLiteral("Die Verbindung zum Datenbankserver \"%1\" ist unterbrochen.").arg(server->host());
        server->restart();
        // The first command after the restart finds the connection broken and says so; the
        // next one connects again and reads the figures.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ModalDriver driver;
            // -1 stays when the report window never opens, so the comparison with 1 fails.
            qint64 interrupted = -1;
            driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
                // The figure is read from the report before it is closed; 1 is the one interrupted
                // record, "Vorher".
                interrupted = r.summary().sum.interrupted;
                r.close();
            });
            h.app->qaMenu()->Auswertung1->trigger();
            if (attempt == 0 && !h.prompts.errors.isEmpty()) {
                QVERIFY2(h.prompts.errors.last().startsWith(lost), qPrintable(h.prompts.errors.last()));
                h.prompts.clear();
                continue;
            }
            QVERIFY(driver.allUsed());
            QCOMPARE(interrupted, 1);
            QCOMPARE(h.prompts.errors, QStringList());
            break;
        }
    }

    // Workstation 2 lists a patient; workstation 1 deletes him and stores another patient,
    // who gets the same id. "Ändern" and "Löschen" at workstation 2 refuse the row and show
    // the list as it is now. And a new record whose number another workstation took while it
    // was typed says under which number it was stored.
    void theListedRecordOnlyAndTheNumberStoredUnder() {
        const QString db = server->createRecordDatabase(QStringLiteral("Wieder.FDB"));
        AppHarness h1;
        AppHarness h2; // its prompts record the messages of both windows
        QVERIFY(h1.ok && h2.ok);
        prepare(h1, db, FirebirdServer::user(), server->password());
        prepare(h2, db, FirebirdServer::user(), server->password());
        h1.start();
        h2.start();
        TFormSURK_QZ3& w1 = h1.window();
        const CaptureControls ui1(w1);
        TFormSURK_QZ3& w2 = h2.window();
        const CaptureControls ui2(w2);
        // Stores a new record with just a name as interrupted; the three calls below give Alpha,
        // Bravo and Charlie ids 1 to 3.
        const auto store = [&](const CaptureControls& ui, const QString& name) {
            click(ui.B_Neuer);
            ui.DBEdit_Name->SetText(name);
            click(ui.B_Unterbrechen);
        };
        for (const char* name : {"Alpha", "Bravo", "Charlie"})
            store(ui1, QString::fromLatin1(name));
        // Reads workstation 2's list again by switching filters, and puts it on id 3 with all
        // three records listed.
        const auto listedAt2 = [&] {
            click(ui2.RB_Daten_Unterbr);
            click(ui2.RB_Daten_Alle);
            QVERIFY(h2.dm().IBTab_StammData().locate(3));
            QCOMPARE(ui2.StatusPanel2->text(), QStringLiteral("Anzahl: 3"));
        };
        // Workstation 1 deletes id 3 (the yes confirms the delete) and stores a new patient, who
        // gets id 3 again.
        const auto replaceAt1 = [&](const QString& newName) {
            QVERIFY(h1.dm().IBTab_StammData().locate(3));
            h2.prompts.setNextAnswer(true);
            click(ui1.B_Delete);
            store(ui1, newName);
        };

        listedAt2();
        const QString charlie = h2.dm().GetFieldText(QStringLiteral("NAME"), tsStammData);
        QCOMPARE(charlie, QStringLiteral("Charlie"));
        replaceAt1(QStringLiteral("Delta"));
        h2.prompts.clear();
        // The row with id 3 now belongs to Delta, not to the Charlie listed at workstation 2, so
        // "Ändern" is refused. The list is read again and shows Delta under id 3.
        click(ui2.B_Aendern);
        QCOMPARE(h2.prompts.errors.size(), 1);
        QVERIFY2(h2.prompts.errors[0].startsWith(kConflict), qPrintable(h2.prompts.errors[0]));
        QCOMPARE(w2.lifecycle().state(), RecordLifecycle::State::Browse);
        QVERIFY(h2.dm().IBTab_StammData().locate(3));
        QCOMPARE(h2.dm().GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Delta"));

        listedAt2();
        replaceAt1(QStringLiteral("Echo"));
        h2.prompts.clear();
        h2.prompts.setNextAnswer(true); // "wirklich löschen?"
        // Deleting the listed row that Echo replaced is refused in the same way; the yes answers
        // only the "really delete?" question.
        click(ui2.B_Delete);
        QCOMPARE(h2.prompts.errors.size(), 1);
        QVERIFY2(h2.prompts.errors[0].startsWith(kConflict), qPrintable(h2.prompts.errors[0]));
        // Echo is still stored: workstation 1 finds id 3, and its interrupted list still counts 3.
        QVERIFY(h1.dm().IBTab_StammData().locate(3));
        click(ui1.RB_Daten_Unterbr);
        QCOMPARE(ui1.StatusPanel2->text(), QStringLiteral("Anzahl: 3"));

        // Both start a record as number 4; workstation 1 stores first.
        h2.prompts.clear();
        click(ui1.B_Neuer);
        click(ui2.B_Neuer);
        // Both windows offer 4 as the next number, since neither has stored yet.
        QCOMPARE(ui2.DBEdit_DatensatzNr->Text(), QStringLiteral("4"));
        click(ui1.B_Unterbrechen);
        QCOMPARE(ui1.StatusPanel3->text(), QStringLiteral("Datensatz 4 gespeichert (unterbrochen)"));
        // Workstation 2's store is not refused and asks nothing. It stores under 5 and says in the
        // status panel why the number differs.
        click(ui2.B_Unterbrechen);
        QCOMPARE(h2.prompts.all, QStringList());
        QCOMPARE(
            ui2.StatusPanel3->text(),
            QStringLiteral("Datensatz 5 gespeichert (unterbrochen). Gespeichert unter der Nummer 5 (statt 4: "
                           "diese war inzwischen an einem anderen Arbeitsplatz vergeben)"));
        QVERIFY(h2.dm().IBTab_StammData().locate(5));
        // The number field itself is stored as 5, not as the 4 shown while typing.
        QCOMPARE(h2.dm().GetFieldText(QStringLiteral("DATENSATZNR"), tsData), QStringLiteral("5"));
        // The next record starts with an empty panel.
        click(ui2.B_Neuer);
        QCOMPARE(ui2.StatusPanel3->text(), QString());
        // The yes confirms discarding the empty new record so the test ends in Browse.
        h2.prompts.setNextAnswer(true);
        click(ui2.B_Rueckgaengig);
    }

    // The site's switch for a server without wire encryption, in the configuration file.
    void wireEncryptionSwitchOfTheConfiguration() {
        // A second server whose configuration line disables wire encryption, separate from the
        // shared one.
        FirebirdServer old(QStringLiteral("WireCrypt = Disabled"));
        const QString db = old.createRecordDatabase();
        struct Case {
            const char* what;
            QString wireCrypt;
            QString error; // beginning of the start-up's error, empty when it connects
        };
        // Without a WireCrypt entry the start is refused, and the error begins with the database
        // message. "Enabled" connects. An unknown value is refused with an error naming the value
        // and the section.
        const Case cases[] = {
            {"required (the default)", QString(), QStringLiteral("Die Datenbank \"")},
            {"enabled", QStringLiteral("Enabled"), QString()},
            {"a value Firebird does not know", QStringLiteral("Gern"),
             QStringLiteral("Der Wert \"Gern\" von WireCrypt im Abschnitt [DB_Parameter]")},
        };
        for (const Case& c : cases) {
            AppHarness h;
            QVERIFY(h.ok);
            prepare(h, db, FirebirdServer::user(), old.password());
            // Only cases with a value rewrite the site file, adding the WireCrypt entry; the
            // default case keeps the file written by prepare.
            if (!c.wireCrypt.isEmpty())
                writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), db, FirebirdServer::user(),
                                   old.password(), {{QStringLiteral("WireCrypt"), c.wireCrypt}});
            // Choice 1 is "Beenden" for a refused start. In the connecting case it is never used.
            h.prompts.setNextChoice(1); // a refused connection: "Beenden"
            h.start();
            // The start connects exactly in the cases that expect no error text.
            QCOMPARE(h.dm().isConnected(), c.error.isEmpty());
            if (c.error.isEmpty()) {
                QCOMPARE(h.prompts.all, QStringList());
            } else {
                QCOMPARE(h.prompts.all.size(), 1);
                QVERIFY2(h.prompts.all[0].startsWith(c.error), qPrintable(h.prompts.all[0]));
            }
        }
    }

    // Nobody listens on the server's port: the start says so, names server and database (not
    // the password), and ends when the user chooses "Beenden"; nothing is put in place.
    void unreachableServerIsNamedAndNothingIsPutInPlace() {
        AppHarness h;
        QVERIFY(h.ok);
        // A free port has no listener, so the connection attempt fails with a network error.
        const int port = FirebirdServer::freePort();
        const QString db = QStringLiteral("127.0.0.1/%1:/srv/surk/SURK_QZ3.FDB").arg(port);
        // The password is given only so the check below can prove the message never shows it.
        prepare(h, db, FirebirdServer::user(), QStringLiteral("Geheim-4711"));
        h.prompts.setNextChoice(1);
        h.start();
        // The failure is offered as a choice, not shown as an error, and exactly once.
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.choices.size(), 1);
        const QString said = h.prompts.choices[0];
        // The message names the database path and the server with its port, in the form host/port,
        // followed by a blank line.
        QVERIFY2(said.startsWith(QStringLiteral("Die Datenbank \"/srv/surk/SURK_QZ3.FDB\" auf dem Server "
                                                "\"127.0.0.1/%1\" konnte nicht geöffnet werden.\r\n\r\n")
                                     .arg(port)),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("network request")), qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("Geheim-4711")));
        // After "Beenden" the program must quit, unconnected and with its window hidden.
        QVERIFY(h.app->mustQuit());
        QVERIFY(!h.dm().isConnected());
        QVERIFY(!h.window().isVisible());
        // Start-up put the empty template in place but created no local database.
        QVERIFY(QFile::exists(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
        QVERIFY(!QFile::exists(h.path(QStringLiteral("DBs/SURK_QZ3.FDB"))));
    }

    // The server is down when the program starts (killed, or stopped so that it takes the
    // connection but never answers): the start says so in German and offers "Erneut
    // verbinden" and "Beenden". Connecting again while it is still down asks again; once it
    // is back, the start-up goes on and every command works. "Beenden" ends the program: no
    // window stays without its database.
    void startWithTheServerDown_data() {
        // Three rows: killed or paused, and reconnect or end. A paused server that is then ended
        // is not a row.
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("connectAgain");
        QTest::addRow("killed, connected again") << false << true;
        QTest::addRow("stopped, connected again") << true << true;
        QTest::addRow("killed, ended") << false << false;
    }
    void startWithTheServerDown() {
        QFETCH(bool, stopped);
        QFETCH(bool, connectAgain);
        // The counter gives each data row its own file, Start1.FDB to Start3.FDB, on the shared
        // server.
        static int run = 0;
        const QString file = QStringLiteral("Start%1.FDB").arg(++run);
        const QString db = server->createRecordDatabase(file);
        // Whatever the row did to the server, the guard resumes and restarts it so later tests
        // find it running.
        const auto back = qScopeGuard([&] {
            server->resume();
            server->restart();
        });
        AppHarness h;
        QVERIFY(h.ok);
        prepare(h, db, FirebirdServer::user(), server->password());
        if (stopped)
            server->pause();
        else
            server->stop();
        // The first offer is taken while the server is still down; during the second one it
        // comes back.
        // Behind the question no command can be given, not even by a screen reader.
        QStringList behind;
        // Runs while each prompt is shown. It presses "Neuer" through the accessibility interface,
        // then records whether "Neuer" is enabled, whether the export is usable and the lifecycle
        // state. When one choice is on record, it brings the server back.
        h.prompts.whileShown = [&](const QString&) {
            const CaptureControls ui(h.window());
            QAccessibleInterface* neuer = QAccessible::queryAccessibleInterface(ui.B_Neuer);
            neuer->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            behind << QStringLiteral("%1 %2 %3")
                          .arg(ui.B_Neuer->isEnabled())
                          .arg(ui.SURKExport1->isEnabled() && h.window().menuBar()->isEnabled())
                          .arg(static_cast<int>(h.window().lifecycle().state()));
            if (h.prompts.choices.size() == 1) {
                server->resume();
                server->restart();
            }
        };
        if (connectAgain) {
            // Two "Erneut verbinden" answers: the first fails while the server is still down, the
            // second connects.
            h.prompts.setNextChoice(0);
            h.prompts.setNextChoice(0);
        } else {
            h.prompts.setNextChoice(1);
        }
        h.start();
        // The hook is cleared so later prompts in this test run nothing.
        h.prompts.whileShown = {};
        const QString down =
            QStringLiteral("Die Datenbank \"%1\" auf dem Server \"%2\" konnte nicht geöffnet werden.\r\n\r\n")
                .arg(QDir(server->root()).filePath(file), server->host());
        const QString offer =
            QStringLiteral("Ohne die Datenbank kann das Programm nicht arbeiten. Ist der "
                           "Datenbankserver wieder erreichbar, verbindet \"Erneut verbinden\" das "
                           "Programm mit ihm; \"Beenden\" beendet das Programm.");
        // Two offers when reconnecting, one when ending; every offer has the same text.
        QCOMPARE(h.prompts.choices.size(), connectAgain ? 2 : 1);
        for (const QString& said : h.prompts.choices) {
            QVERIFY2(said.startsWith(down), qPrintable(said));
            QVERIFY2(said.endsWith(QStringLiteral("\r\n\r\n") + offer), qPrintable(said));
        }
        QCOMPARE(h.prompts.choiceButtons,
                 (QStringList{QStringLiteral("&Erneut verbinden"), QStringLiteral("&Beenden")}));
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.unexpected, QStringList());
        const QString starting = QString::number(static_cast<int>(RecordLifecycle::State::Starting));
        // One entry per offer, each "0 0 Starting": "Neuer" disabled, export unusable, and the
        // accessibility press left the start-up state unchanged.
        QCOMPARE(behind, QStringList(h.prompts.choices.size(), QStringLiteral("0 0 ") + starting));
        if (!connectAgain) {
            QVERIFY(h.app->mustQuit());
            QVERIFY(!h.dm().isConnected());
            QVERIFY(!h.window().isVisible());
            return;
        }

        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        QVERIFY(!h.app->mustQuit());
        QVERIFY(h.dm().isConnected());
        // After reconnecting, start-up finishes as usual with the site ID written by prepare.
        QCOMPARE(ui.StatusPanel1->text(), QStringLiteral("Einrichtungs-ID: 260999"));
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        click(ui.B_Neuer);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QTest::keyClicks(ui.DBEdit_Name, QStringLiteral("Danach"));
        click(ui.B_Unterbrechen);
        // Only the two offers are on record; storing the new record adds no prompt.
        QCOMPARE(h.prompts.all.size(), connectAgain ? 2 : 1);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
    }

    // An export whose file cannot be written (a device that is always full, a disk that fills
    // up) stops at the first line that does not fit, registers nothing and says so once; its
    // transaction has ended before the message is shown, so it holds nothing back on the
    // server while the message waits. A plain file that holds only part of the records goes.
    void exportThatCannotWrite_data() {
        QTest::addColumn<bool>("device");
        QTest::addRow("/dev/full") << true;
        QTest::addRow("disk full") << false;
    }
    void exportThatCannotWrite() {
        QFETCH(bool, device);
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0)));
        const auto realClock = qScopeGuard([] { appclock::setFixed({}); });
        // A separate database for each row, so records registered in one row cannot affect the
        // other.
        const QString name = device ? QStringLiteral("Voll1.FDB") : QStringLiteral("Voll2.FDB");
        const QString db = server->createRecordDatabase(name);
        // 400 records produce a file larger than the 8192-byte limit set below, so the write fails
        // partway.
        constexpr int kRecords = 400; // far more than one buffer of the file
        {
            fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), server->password());
            fb::Transaction tra(att);
            fb::Statement data(
                att, tra,
                QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, AN_DATUM, AN_DAUER, VERSION) "
                               "VALUES (?, '14.06.2010', ?, '3.0')"));
            fb::Statement master(att, tra,
                                 QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, AN_DATUM, "
                                                "IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
                                                "VALUES (?, 'Voll', '14.06.2010', 1, 0, 0)"));
            // Both statements are prepared once and run with bound values for each id.
            for (int id = 1; id <= kRecords; ++id) {
                data.execute(tra, {id, id});
                master.execute(tra, {id});
            }
            tra.commit();
        }
        AppHarness h;
        QVERIFY(h.ok);
        prepare(h, db, FirebirdServer::user(), server->password());
        h.start();
        const CaptureControls ui(h.window());
        // /dev/full fails every write with "no space". The plain file fails once it reaches the
        // size limit.
        const QString file = device ? QStringLiteral("/dev/full") : h.path(QStringLiteral("export.Txt"));

        // What the program's transactions are on the server while the message is shown.
        fb::Attachment monitor =
            fb::Attachment::attach(db, FirebirdServer::adminUser(), server->adminPassword());
        QStringList whileShown;
        // Acts only for the export's error message, which starts with "Error \"". Through the
        // admin attachment it lists the read-only flag and isolation mode of every transaction of
        // user SURK, then appends the "shown" marker.
        h.prompts.whileShown = [&](const QString& text) {
            if (!text.startsWith(QStringLiteral("Error \"")))
                return;
            fb::Transaction tra(monitor);
            fb::Statement st(
                monitor, tra,
                QStringLiteral("SELECT T.MON$READ_ONLY, T.MON$ISOLATION_MODE FROM MON$TRANSACTIONS T "
                               "JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID "
                               "WHERE A.MON$USER = 'SURK'"));
            st.open(tra);
            while (st.next())
                whileShown << QStringLiteral("read only %1, isolation %2")
                                  .arg(st.value(0).toInt())
                                  .arg(st.value(1).toInt());
            tra.commit();
            whileShown << QStringLiteral("shown");
        };
        // The file size limit is saved and restored by the guard, so a failed check cannot leave
        // the limit in place.
        struct rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto limitBack = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &before); });
        ModalDriver driver;
        driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
            d.CB_Testlauf->setChecked(false);
            d.RB_Exp_AllExport->setChecked(true);
            d.Edit_Exp_F_Name->setText(file);
            if (!device) {
                // The disk fills up after 8 KiB.
                std::signal(SIGXFSZ, SIG_IGN);
                // Only the soft limit is lowered to 8192 bytes, so the limit can be raised back
                // afterwards.
                struct rlimit full = before;
                full.rlim_cur = 8192;
                ::setrlimit(RLIMIT_FSIZE, &full);
            }
            // The export runs under the lowered limit. Because SIGXFSZ is ignored, crossing the
            // limit makes the write fail instead of ending the test process.
            click(d.B_Export);
            ::setrlimit(RLIMIT_FSIZE, &before);
            d.close();
        });
        // /dev/full already exists, so the export asks whether to overwrite it, and the yes
        // answers that.
        if (device)
            h.prompts.setNextAnswer(true); // overwrite /dev/full
        QVERIFY(ui.SURKExport1->isEnabled());
        ui.SURKExport1->trigger();
        // On failure, every recorded prompt is printed, showing which dialog or message came
        // instead.
        QVERIFY2(driver.allUsed(), qPrintable(h.prompts.all.join(u'|')));
        h.prompts.whileShown = {};

        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.infos.size(), 1);
        const QString said = h.prompts.infos[0];
        // The system's text for "no space left" with /dev/full and "file too large" with the size
        // limit, matched without regard to case.
        const QString reason =
            device ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
        QVERIFY2(said.startsWith(QStringLiteral("Error \"")), qPrintable(said));
        QVERIFY2(said.contains(reason, Qt::CaseInsensitive), qPrintable(said));
        const QString tail =
            device ? QStringLiteral("Die Datei /dev/full ist unvollständig und darf nicht verwendet "
                                    "werden.")
                   : QStringLiteral("Die unvollständige Datei wurde gelöscht.");
        // Everything after the first blank line must be exactly the cancellation sentence plus the
        // tail. A plain file is deleted; /dev/full cannot be and is only warned about.
        QCOMPARE(said.section(QStringLiteral("\r\n\r\n"), 1),
                 QStringLiteral(
                     "Der Export wurde abgebrochen; kein Datensatz wurde als exportiert registriert.\r\n") +
                     tail);
        // The first part must end with the name of the file that failed.
        QVERIFY2(said.section(QStringLiteral("\r\n\r\n"), 0, 0)
                     .endsWith(QStringLiteral("\" bei der Datei ") + file),
                 qPrintable(said));
        // Only the list's read-only, read-committed reading may be there, nothing that
        // writes or holds a snapshot.
        QVERIFY(!whileShown.isEmpty());
        // The hook ran for the message, and "shown" was its last entry. Every entry before it is a
        // transaction that was open while the message waited.
        QCOMPARE(whileShown.last(), QStringLiteral("shown"));
        for (const QString& t : whileShown.mid(0, whileShown.size() - 1))
            QVERIFY2(t.startsWith(QStringLiteral("read only 1, isolation 2")) ||
                         t.startsWith(QStringLiteral("read only 1, isolation 3")),
                     qPrintable(whileShown.join(u'|')));
        // The deleted plain file is gone; /dev/full remains.
        QCOMPARE(QFileInfo::exists(file), device);
        fb::Transaction tra(monitor);
        // No record is registered as exported after the failed export.
        QCOMPARE(
            fb::selectScalar(monitor, tra,
                             QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA WHERE IS_EXPORTED <> 0"))
                .toInt(),
            0);
        tra.commit();
        // Nothing was logged as written.
        QVERIFY(!QFileInfo::exists(h.exportLogFile()));
    }

    void twoProgramsStoreFiveHundredRecordsEachAtTheSameTime() {
        constexpr int kPerWorkstation = 500;
        const QString db = server->createRecordDatabase(QStringLiteral("Viele.FDB"));
        // Handshake folder for the two programs: each writes its ready file there, and the test
        // creates the start file.
        QTemporaryDir dir;
        const QString startFile = dir.filePath(QStringLiteral("los"));
        QProcess programs[2];
        const char* tags[2] = {"A", "B"};
        for (int i = 0; i < 2; ++i) {
            QProcess& p = programs[i];
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral(SURK_SERVER_WORKSTATION), {});
            QVERIFY(p.waitForStarted());
            // Seven lines on standard input: database, user, password, tag, record count, the
            // program's ready file and the shared start file.
            p.write(QStringList{db, FirebirdServer::user(), server->password(), QString::fromLatin1(tags[i]),
                                QString::number(kPerWorkstation),
                                dir.filePath(QStringLiteral("bereit-") + QLatin1String(tags[i])), startFile}
                        .join(u'\n')
                        .toUtf8() +
                    "\n");
            // Closing the write channel ends standard input, so the program has read all seven
            // lines.
            p.closeWriteChannel();
        }
        // Both programs have started up; now they store at the same time.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("bereit-A"))) &&
                                     QFile::exists(dir.filePath(QStringLiteral("bereit-B"))),
                                 120000);
        // Creating the start file releases both programs at once. The temporary QFile closes at
        // the end of the statement.
        QFile(startFile).open(QIODevice::WriteOnly);
        for (QProcess& p : programs) {
            // Each program has up to eight minutes, and must end normally with exit code 0.
            QVERIFY(p.waitForFinished(480000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
        }

        fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), server->password());
        fb::Transaction tra(att);
        auto scalar = [&](const QString& sql) { return fb::selectScalar(att, tra, sql).toInt(); };
        // Every record of both programs arrived, with one STAMMDATA row and one DATA row each.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA")), 2 * kPerWorkstation);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_DATA")), 2 * kPerWorkstation);
        for (const char* tag : tags) {
            const QString where = QStringLiteral(" WHERE NAME = '%1'").arg(QLatin1String(tag));
            QCOMPARE(
                scalar(QStringLiteral("SELECT COUNT(DISTINCT PATNUMMER) FROM SURK_QZ3_STAMMDATA") + where),
                kPerWorkstation);
            // Integer division: 500 / 3 = 166 completed records per program.
            QCOMPARE(scalar(QStringLiteral("SELECT SUM(IS_CHECHKED) FROM SURK_QZ3_STAMMDATA") + where),
                     kPerWorkstation / 3);
        }
        // All 1000 pairs match: same sex, AN_DAUER one more than the patient number, and record
        // number equal to EINTRAG_ID. So no DATA row was joined to another record's STAMMDATA row.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA S JOIN SURK_QZ3_DATA D "
                                       "ON D.EINTRAG_ID = S.EINTRAG_ID WHERE D.GESCHLECHT = S.GESCHLECHT "
                                       "AND D.AN_DAUER = CAST(S.PATNUMMER AS INTEGER) + 1 "
                                       "AND TRIM(D.DATENSATZNR) = CAST(S.EINTRAG_ID AS VARCHAR(16))")),
                 2 * kPerWorkstation);
    }

private:
    // The one server started in initTestCase; every test creates its own databases on it.
    std::unique_ptr<FirebirdServer> server;
};

QTEST_MAIN(ServerFlowTest)
#include "ServerFlowTest.moc"
