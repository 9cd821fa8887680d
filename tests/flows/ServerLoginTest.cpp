// Every user with an own login on a department server (private Firebird server): the login
// dialog, what the roles SURK_ERFASSUNG and SURK_QS let the window offer and the server do, the
// department log, and what must never happen: the shipped SYSDBA used for a server, or a
// password in a file, an argument or the environment of the program.

#include "AppHarness.h"
#include "ChangeLogPage.h"
#include "DLG_SURK_Export.h"
#include "DLG_Tastatur.h"
#include "DatabaseRights.h"
#include "DeCodeIni.h"
#include "FirebirdServer.h"
#include "FrmAuswertung.h"
#include "LoginDialog.h"
#include "ModalDriver.h"
#include "QaMenu.h"
#include "ReportPrinter.h"
#include "ServerConfig.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString kWrong = QStringLiteral("Benutzername oder Kennwort ist falsch.");

// Sends a real left mouse click, so the button's signals fire just as they would for a user. A
// plain setChecked or direct slot call would skip that.
void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// A program folder whose site file names the database and nothing else: each user logs in.
void prepareOwnLogin(AppHarness& h, const QString& db) {
    // The site file written here names only the database, with no user and no password. The login
    // dialog is then the only source of credentials. The arguments passed to writeSite are copied
    // into every test unchanged.
    writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), db);
    h.writeSite(QStringLiteral("260999"), 2);
}

// Answers the next "Anmeldung" as a user types it: the name typed over the suggestion (kept
// when empty), the password, Return.
void typeLogin(ModalDriver& driver, const QString& user, const QString& password,
               QString* suggested = nullptr) {
    // Queues a handler for the next TLoginDlg that the driver sees. Two calls in a row therefore
    // answer two dialogs in the order they were queued.
    driver.then<TLoginDlg>([=](TLoginDlg& d) {
        // Stores whatever the dialog suggests before anything is typed, so callers can check which
        // name was offered.
        if (suggested)
            *suggested = d.Edit_Benutzer->text();
        if (!user.isEmpty()) {
            // Selecting everything first means the typed name replaces the suggestion instead of
            // being appended to it.
            d.Edit_Benutzer->selectAll();
            QTest::keyClicks(d.Edit_Benutzer, user);
        }
        QTest::keyClicks(d.Edit_Kennwort, password);
        // Return stands in for the OK button, so the default-button path is exercised as well.
        QTest::keyClick(d.Edit_Kennwort, Qt::Key_Return);
    });
}

// Starts the program and logs in as user.
void startAs(AppHarness& h, const QString& user, const QString& password) {
    ModalDriver driver;
    // Only one dialog is queued. A second login prompt, as after a wrong password, would be left
    // unanswered.
    typeLogin(driver, user, password);
    h.start();
    QVERIFY(driver.allUsed());
    // If the connection fails, the message lists every prompt the harness recorded, joined by '|'.
    QVERIFY2(h.dm().isConnected(), qPrintable(h.prompts.all.join(u'|')));
}

QString loginPanel(AppHarness& h) {
    // Looks up the status bar label by its object name. A missing label yields an empty string, so
    // the comparisons fail with a readable diff instead of crashing.
    auto* panel = h.window().statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel_Anmeldung"));
    return panel ? panel->text() : QString();
}

QString text(const QVariant& v) {
    // Database values arrive as bytes. They are read as Latin-1 and trimmed of surrounding blanks
    // so that they compare equal to the literal strings built by the log check.
    return QString::fromLatin1(v.toByteArray()).trimmed();
}

// Opens "Auswertung" from the menu and hands the window to look.
void inReport(AppHarness& h, const std::function<void(TFrmAuswertung&)>& look, QAction* how = nullptr) {
    ModalDriver driver;
    // The handler closes the window after the checks, which ends its modal loop and lets the
    // trigger below return.
    driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
        look(r);
        r.close();
    });
    // A caller may pass a different action that opens the same window. Without one, the
    // "Auswertung" entry of the QA menu is used.
    if (how)
        how->trigger();
    else
        h.app->qaMenu()->Auswertung1->trigger();
    // Fails when the window never appeared, meaning the queued handler was not consumed.
    QVERIFY(driver.allUsed());
}

} // namespace

class ServerLoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Creating the server can throw. The exception text becomes the failure message, so none
        // of the later tests run without a server.
        try {
            server = std::make_unique<FirebirdServer>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    // Resetting the pointer destroys the server once, after every test has finished.
    void cleanupTestCase() { server.reset(); }

    // A wrong password, then the right one; the next start suggests the user. A database with
    // roles but without the log works as before and says so.
    void loginAsksAgainUntilTheRightPassword() {
        const QString db = server->createRecordDatabase(QStringLiteral("Anmeldung.FDB"));
        // The false argument gives the database its roles but no change log. The "Auswertung"
        // checks further down rely on that.
        server->addRoles(db, false);
        const QString password = FirebirdServer::newPassword();
        // ANNA is created in upper case, while the login below types "anna" in lower case. The
        // status panel later shows ANNA.
        server->createUser(db, QStringLiteral("ANNA"), password, DatabaseRights::kRoleErfassung);
        AppHarness h;
        QVERIFY(h.ok);
        prepareOwnLogin(h, db);

        QString first, second;
        {
            ModalDriver driver;
            // The first dialog records the suggestion and is answered with a wrong password. The
            // second keeps whatever is suggested then and gives the right password.
            typeLogin(driver, QStringLiteral("anna"), QStringLiteral("falsch"), &first);
            // An empty user skips the select-and-type step, so the name the dialog suggests after
            // the failed attempt is used as it stands.
            typeLogin(driver, {}, password, &second);
            h.start();
            QVERIFY(driver.allUsed());
        }
        // With no previous login stored, the dialog suggests the operating-system account, taken
        // from USER or, when USER is unset, from LOGNAME.
        const QString linuxUser = qEnvironmentVariableIsSet("USER") ? qEnvironmentVariable("USER")
                                                                    : qEnvironmentVariable("LOGNAME");
        QCOMPARE(first, linuxUser);
        // Exactly one prompt is expected, the wrong-password message. The second attempt must
        // succeed without further messages.
        QCOMPARE(h.prompts.all, QStringList{kWrong});
        QCOMPARE(second, QStringLiteral("anna"));
        QVERIFY(h.dm().isConnected());
        QCOMPARE(loginPanel(h), QStringLiteral("Angemeldet: ANNA (Rolle SURK_ERFASSUNG)"));

        // Without the log: no "Verlauf", and the page says that no log is kept.
        QVERIFY(!h.app->qaMenu()->B_Verlauf->isVisible());
        // Because the database has no log, the change page carries the explanation text, holds no
        // rows and reports that no changes are shown.
        inReport(h, [](TFrmAuswertung& r) {
            QVERIFY(r.Page_Aenderungen->Label_Aenderungen->text().startsWith(
                QStringLiteral("Für diese Datenbank wird kein Änderungsprotokoll geführt.")));
            QCOMPARE(r.Page_Aenderungen->Grid_Aenderungen->rowCount(), 0);
            QVERIFY(!r.content().changesShown);
        });
        // Prompts are cleared before the restart, so the check at the end sees only what the
        // second start produced.
        h.prompts.clear();
        h.stop();

        // The next start suggests the last login, with the focus in the password.
        QString suggested;
        {
            ModalDriver driver;
            driver.then<TLoginDlg>([&](TLoginDlg& d) {
                suggested = d.Edit_Benutzer->text();
                // Once a user is remembered, focus goes straight to the password field. Typing
                // there and clicking OK is enough to log in.
                QCOMPARE(d.focusWidget(), d.Edit_Kennwort);
                QTest::keyClicks(d.Edit_Kennwort, password);
                click(d.OKBtn);
            });
            h.start();
            QVERIFY(driver.allUsed());
        }
        QCOMPARE(suggested, QStringLiteral("anna"));
        QVERIFY(h.dm().isConnected());
        // A successful login on the second start raises no prompt at all.
        QCOMPARE(h.prompts.all, QStringList());
    }

    // SURK_ERFASSUNG stores and changes, and cannot delete or register an export: the window
    // does not offer it, and the server refuses it when forced. SURK_QS can. Everything lands in
    // the department log with the right user and values, and "Auswertung" shows it.
    void rolesDecideWhatTheWindowOffersAndTheServerDoes() {
        const QString db = server->createRecordDatabase(QStringLiteral("Rollen.FDB"));
        // Without a second argument the database receives the roles together with the change log,
        // unlike the first test.
        server->addRoles(db);
        const QString anna = FirebirdServer::newPassword();
        const QString bernd = FirebirdServer::newPassword();
        server->createUser(db, QStringLiteral("ANNA"), anna, DatabaseRights::kRoleErfassung);
        server->createUser(db, QStringLiteral("BERND"), bernd, DatabaseRights::kRoleQs);
        // The date is formatted as dd.MM.yyyy and placed directly into the SQL text, so both
        // records carry today's date.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        {
            // Two completed records of this year, stored by the administrator.
            fb::Attachment att =
                fb::Attachment::attach(db, FirebirdServer::adminUser(), server->adminPassword());
            // Both records are written in one administrator transaction. It is committed before
            // the program starts, so the program's own login can see them.
            fb::Transaction tra(att);
            for (int id : {1, 2}) {
                fb::Statement(att, tra,
                              QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, AN_DATUM, VERSION) "
                                             "VALUES (%1, '%2', '3.0')")
                                  .arg(id)
                                  .arg(today))
                    .execute(tra);
                // IS_CHECHKED is 1, and IS_EXPORTED and IS_DELETED are 0. These two records are
                // therefore the candidates for the export runs later on.
                fb::Statement(
                    att, tra,
                    QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, AN_DATUM, IS_CHECHKED, "
                                   "IS_EXPORTED, IS_DELETED) VALUES (%1, 'Vorher %1', '%2', 1, 0, 0)")
                        .arg(id)
                        .arg(today))
                    .execute(tra);
            }
            tra.commit();
        }

        // --- ANNA, SURK_ERFASSUNG ------------------------------------------------------------
        AppHarness h;
        QVERIFY(h.ok);
        prepareOwnLogin(h, db);
        startAs(h, QStringLiteral("ANNA"), anna);
        TFormSURK_QZ3& w = h.window();
        // CaptureControls gathers the window's widgets once, so the steps below reach them by
        // member name.
        const CaptureControls ui(w);
        TQaMenu& qa = *h.app->qaMenu();
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(loginPanel(h), QStringLiteral("Angemeldet: ANNA (Rolle SURK_ERFASSUNG)"));

        click(ui.B_Neuer);
        ui.DBEdit_Name->SetText(QStringLiteral("Anna-Patient"));
        // The log check at the end shows a NEU entry for this record, so this click stores the new
        // record and returns to Browse.
        click(ui.B_Unterbrechen);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        // The administrator's records have IDs 1 and 2, and the test expects the record ANNA
        // stores to receive ID 3.
        const int annas = 3;
        QVERIFY(h.dm().IBTab_StammData().locate(annas));
        // The change sets VORNAME, which was empty, to "Eva". The "Verlauf" check later expects
        // exactly that old and new value.
        click(ui.B_Aendern);
        ui.BEdit_Vorname->SetText(QStringLiteral("Eva"));
        click(ui.B_Unterbrechen);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(h.prompts.all, QStringList());

        // Not offered: "Löschen", the real export, "Datensicherung"; each says why, and so does
        // the keyboard help.
        QVERIFY(!ui.B_Delete->isEnabled());
        // The tooltip must name the role that would allow the action. On failure the actual
        // tooltip is shown.
        QVERIFY2(ui.B_Delete->toolTip().contains(QStringLiteral("braucht die Rolle SURK_QS")),
                 qPrintable(ui.B_Delete->toolTip()));
        QVERIFY(!qa.Datensicherung1->isEnabled());
        QVERIFY(qa.Datensicherung1->toolTip().contains(QStringLiteral("RDB$ADMIN")));
        // The database keeps a log, so "Verlauf" is visible. It stays disabled because this role
        // may not read the log.
        QVERIFY(qa.B_Verlauf->isVisible());
        QVERIFY(!qa.B_Verlauf->isEnabled());
        {
            ModalDriver driver;
            QList<TDLGTastatur::Section> help;
            driver.then<TDLGTastatur>([&](TDLGTastatur& d) {
                help = d.sections();
                d.close();
            });
            // The keyboard help is opened through its action, found by object name. The queued
            // handler copies its sections and closes it.
            w.findChild<QAction*>(QStringLiteral("Tastatur1"))->trigger();
            QVERIFY(driver.allUsed());
            QVERIFY(!help.isEmpty());
            const TDLGTastatur::Section& last = help.last();
            QCOMPARE(last.title, QStringLiteral("Nicht freigegeben (Rechte der Datenbank)"));
            QStringList commands;
            // Each row of the last section pairs a blocked command with its reason. Every reason
            // has to mention a role.
            for (const auto& [command, why] : last.rows) {
                commands << command;
                QVERIFY2(why.contains(QStringLiteral("Rolle")), qPrintable(why));
            }
            // Exactly these three commands, in this order, are listed as not granted for
            // SURK_ERFASSUNG.
            QCOMPARE(commands,
                     (QStringList{QStringLiteral("Löschen"), QStringLiteral("SURK-Export (ohne Testlauf)"),
                                  QStringLiteral("Programm: Datensicherung")}));
        }

        // The export offers the test run only; forced to a real run, the server refuses the
        // registration and the file stays as a test run's.
        const QString file = h.path(QStringLiteral("export.Txt"));
        {
            ModalDriver driver;
            driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
                // For this role the test-run box starts checked and disabled, so the dialog on its
                // own offers only test runs.
                QVERIFY(d.CB_Testlauf->isChecked());
                QVERIFY(!d.CB_Testlauf->isEnabled());
                QVERIFY(d.CB_Testlauf->toolTip().contains(QStringLiteral("SURK_QS")));
                d.RB_Exp_AllExport->setChecked(true);
                d.Edit_Exp_F_Name->setText(file);
                // The first export is a test run and writes the file.
                click(d.B_Export);
                // Enabling and unchecking the box by hand bypasses the dialog's restriction, so
                // the export goes on to the registration and the server has to refuse it.
                d.CB_Testlauf->setEnabled(true);
                d.CB_Testlauf->setChecked(false);
                // The file already exists from the test run, so the overwrite question that
                // follows is answered yes.
                h.prompts.setNextAnswer(true); // overwrite
                click(d.B_Export);
                d.close();
            });
            ui.SURKExport1->trigger();
            QVERIFY(driver.allUsed());
        }
        // Two info messages are expected: the first from the test run, the second reporting the
        // refused registration.
        QCOMPARE(h.prompts.infos.size(), 2);
        QVERIFY(h.prompts.infos[0].endsWith(
            QStringLiteral("Die Datensätze wurden NICHT als exportiert registriert!")));
        QVERIFY2(h.prompts.infos[1].startsWith(
                     QStringLiteral("Fehler bei der Registrierung der exportierten "
                                    "Datensätze:\r\nError: Der Datenbankserver hat den "
                                    "Befehl abgelehnt: Ihrem Datenbank-Benutzer fehlt das "
                                    "Recht, die Spalte ")),
                 qPrintable(h.prompts.infos[1]));
        // The refusal text must name the role that grants the missing right.
        QVERIFY(h.prompts.infos[1].contains(QStringLiteral("Dieses Recht gibt die Rolle SURK_QS")));
        ui.RB_Daten_Exportiert->click();
        // Filtering for exported records shows none, because the refused registration marked
        // nothing.
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        // Switches back to all records, so the delete below can locate record 3.
        ui.RB_Daten_Alle->click();

        // "Löschen" forced: refused by the server, naming the right; the record stays.
        h.prompts.clear();
        QVERIFY(h.dm().IBTab_StammData().locate(annas));
        // The delete button is forced on and the confirmation is answered yes, so the delete
        // reaches the server, which refuses it.
        ui.B_Delete->setEnabled(true);
        h.prompts.setNextAnswer(true);
        click(ui.B_Delete);
        QCOMPARE(h.prompts.errors.size(), 1);
        QVERIFY2(
            h.prompts.errors[0].startsWith(QStringLiteral(
                "Der Datenbankserver hat den Befehl abgelehnt: Ihrem Datenbank-Benutzer fehlt das Recht, "
                "Zeilen "
                "der Tabelle SURK_QZ3_DATA zu löschen (DELETE).\r\nDieses Recht gibt die Rolle SURK_QS;")),
            qPrintable(h.prompts.errors[0]));
        // All three records are still counted, so the refused delete removed nothing.
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 3"));

        // Without the right to read the log, "Auswertung" says which role reads it.
        inReport(h, [](TFrmAuswertung& r) {
            // The change page explains that only SURK_QS reads the log. On failure the actual
            // label text is shown.
            QVERIFY2(r.Page_Aenderungen->Label_Aenderungen->text().contains(
                         QStringLiteral("nur die Rolle SURK_QS")),
                     qPrintable(r.Page_Aenderungen->Label_Aenderungen->text()));
            QVERIFY(r.Label_Protokoll->text().contains(QStringLiteral("Protokolldatei")));
        });
        h.stop();

        // --- BERND, SURK_QS ----------------------------------------------------------------
        AppHarness q;
        QVERIFY(q.ok);
        prepareOwnLogin(q, db);
        // A separate harness runs the same database as BERND, so the log ends up holding entries
        // from both users.
        startAs(q, QStringLiteral("BERND"), bernd);
        TFormSURK_QZ3& wq = q.window();
        const CaptureControls uq(wq);
        TQaMenu& qq = *q.app->qaMenu();
        QCOMPARE(loginPanel(q), QStringLiteral("Angemeldet: BERND (Rolle SURK_QS)"));
        QVERIFY(uq.B_Delete->isEnabled());
        // With the right in place, the delete button carries no explanatory tooltip.
        QCOMPARE(uq.B_Delete->toolTip(), QString());
        QVERIFY(qq.B_Verlauf->isEnabled());
        // A backup on the server still needs its administrator.
        QVERIFY(!qq.Datensicherung1->isEnabled());

        QVERIFY(q.dm().IBTab_StammData().locate(2));
        q.prompts.setNextAnswer(true);
        // Deletes record 2. The count falls from 3 to 2, and the log check expects a LOESCHUNG
        // entry for NAME "Vorher 2".
        click(uq.B_Delete);
        QCOMPARE(q.prompts.errors, QStringList());
        QCOMPARE(uq.StatusPanel2->text(), QStringLiteral("Anzahl: 2"));
        {
            ModalDriver driver;
            driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
                QVERIFY(d.CB_Testlauf->isEnabled());
                // A real run this time. It registers what it exports, and the log records the run
                // as 0/1/1.
                d.CB_Testlauf->setChecked(false);
                d.RB_Exp_AllExport->setChecked(true);
                d.Edit_Exp_F_Name->setText(q.path(QStringLiteral("export.Txt")));
                click(d.B_Export);
                d.close();
            });
            uq.SURKExport1->trigger();
            QVERIFY(driver.allUsed());
        }
        QCOMPARE(q.prompts.errors, QStringList());
        QVERIFY2(q.prompts.infos.last().endsWith(
                     QStringLiteral("Die Datensätze wurden als exportiert registriert!")),
                 qPrintable(q.prompts.all.join(u'|')));

        // "Auswertung": the export runs of both workstations from the database, and the log.
        inReport(q, [](TFrmAuswertung& r) {
            QTableWidget& runs = *r.Grid_Protokoll;
            // Three runs are expected. Row 0 is BERND's registered run, row 1 ANNA's failed
            // registration and row 2 ANNA's test run, so the newest comes first.
            QCOMPARE(runs.rowCount(), 3);
            // Column 6 holds the user. The header text is checked first so the column index cannot
            // silently point at another column.
            QCOMPARE(runs.horizontalHeaderItem(6)->text(), QStringLiteral("Benutzer"));
            QCOMPARE(runs.item(0, 6)->text(), QStringLiteral("BERND"));
            QCOMPARE(runs.item(0, 3)->text(), QStringLiteral("registriert"));
            QCOMPARE(runs.item(1, 6)->text(), QStringLiteral("ANNA"));
            QCOMPARE(runs.item(1, 3)->text(), QStringLiteral("Registrierung fehlgeschlagen"));
            QCOMPARE(runs.item(2, 3)->text(), QStringLiteral("Testlauf"));
            // The runs are read from the database, so the label says they cover all workstations.
            QVERIFY(r.Label_Protokoll->text().contains(QStringLiteral("aller Arbeitsplätze")));
            const QList<ChangeLog::Entry>& changes = r.Page_Aenderungen->entries();
            QVERIFY(!changes.isEmpty());
            QCOMPARE(r.Page_Aenderungen->Grid_Aenderungen->rowCount(), changes.size());
            // The change list is sorted newest first, so BERND's changes come ahead of ANNA's.
            QCOMPARE(changes.first().user, QStringLiteral("BERND"));
            const ReportContent printed = r.content();
            QVERIFY(printed.changesShown);
            // The printed report shows each user together with their role in parentheses.
            QVERIFY(reportHtml(printed).contains(QStringLiteral("ANNA (SURK_ERFASSUNG)")));
        });

        // "Verlauf" of ANNA's record, newest first: changed, then stored (both rows).
        {
            ModalDriver driver;
            driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
                // "Verlauf" opens the report directly on the change page, filtered to the current
                // record, with the record ID in the title.
                QCOMPARE(r.Tabs->currentWidget(), r.Page_Aenderungen);
                QVERIFY(r.Page_Aenderungen->RB_Aend_Datensatz->isChecked());
                QCOMPARE(r.Page_Aenderungen->title(),
                         QStringLiteral("Verlauf des Datensatzes %1").arg(annas));
                const QList<ChangeLog::Entry>& e = r.Page_Aenderungen->entries();
                // Three entries are expected: the change, then one NEU for each of the two tables
                // filled when the record was stored.
                QCOMPARE(e.size(), 3);
                QCOMPARE(e[0].action, QStringLiteral("AENDERUNG"));
                QCOMPARE(e[0].user, QStringLiteral("ANNA"));
                // valuesText writes a NULL old value as "leer" and puts the new value in German
                // quotation marks.
                QCOMPARE(ChangeLog::valuesText(e[0]), QStringLiteral("VORNAME: leer → „Eva“"));
                QCOMPARE(e[1].action, QStringLiteral("NEU"));
                QCOMPARE(e[2].action, QStringLiteral("NEU"));
                QCOMPARE(r.Page_Aenderungen->Text_Aenderung->toPlainText(),
                         QStringLiteral("VORNAME: leer → „Eva“"));
                r.close();
            });
            // The record must be current before the click, because "Verlauf" shows the history of
            // the selected record.
            QVERIFY(q.dm().IBTab_StammData().locate(annas));
            click(qq.B_Verlauf);
            QVERIFY(driver.allUsed());
        }
        q.stop();

        // --- The log as the server keeps it ------------------------------------------------
        fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::adminUser(), server->adminPassword());
        fb::Transaction tra(att);
        // The LEFT JOIN keeps log entries that have no value rows, such as export runs, with NULL
        // columns. Ordering by PROTOKOLL_ID and NR keeps the rows stable.
        fb::Statement log(
            att, tra,
            QStringLiteral("SELECT P.BENUTZER, P.ROLLE, P.AKTION, P.TABELLE, P.EINTRAG_ID, W.SPALTE, "
                           "W.ALT, W.NEU, P.ADRESSE, P.TESTLAUF, P.REGISTRIERT, P.ANZAHL "
                           "FROM SURK_PROTOKOLL P LEFT JOIN SURK_PROTOKOLL_WERT W "
                           "ON W.PROTOKOLL_ID = P.PROTOKOLL_ID ORDER BY P.PROTOKOLL_ID, W.NR"));
        log.open(tra);
        QStringList rows;
        while (log.next()) {
            QStringList cells;
            // The first eight columns are written as text, with "-" for NULL. A row looks like
            // "user role action table id column old new".
            for (int c : {0, 1, 2, 3, 4, 5, 6, 7})
                cells << (log.isNull(c) ? QStringLiteral("-") : text(log.value(c)));
            // Export rows get one more cell with TESTLAUF/REGISTRIERT/ANZAHL as integers. For
            // example, ANNA's test run of two records becomes "1/0/2".
            if (text(log.value(2)) == QLatin1String("EXPORT"))
                cells << QStringLiteral("%1/%2/%3")
                             .arg(log.value(9).toInt())
                             .arg(log.value(10).toInt())
                             .arg(log.value(11).toInt());
            // Every client in this test connects from the local machine, so each log entry must
            // carry the loopback address.
            QCOMPARE(text(log.value(8)), QStringLiteral("127.0.0.1"));
            rows << cells.join(u' ');
        }
        // When an expected row is missing, all rows are printed before the check fails, to show
        // what the log actually holds.
        const auto has = [&](const QString& row) {
            if (!rows.contains(row))
                qWarning().noquote() << rows.join(u'\n');
            return rows.contains(row);
        };
        const QString id = QString::number(annas);
        QVERIFY(
            has(QStringLiteral("ANNA SURK_ERFASSUNG NEU SURK_QZ3_STAMMDATA %1 NAME - Anna-Patient").arg(id)));
        QVERIFY(has(QStringLiteral("ANNA SURK_ERFASSUNG NEU SURK_QZ3_DATA %1 VERSION - 3.0").arg(id)));
        QVERIFY(
            has(QStringLiteral("ANNA SURK_ERFASSUNG AENDERUNG SURK_QZ3_STAMMDATA %1 VORNAME - Eva").arg(id)));
        // Two ANNA export rows are expected. The test run reads 1/0/2, and the real run whose
        // registration was refused reads 0/0/2.
        QVERIFY(has(QStringLiteral("ANNA SURK_ERFASSUNG EXPORT - - - - - 1/0/2")));
        QVERIFY(has(QStringLiteral("ANNA SURK_ERFASSUNG EXPORT - - - - - 0/0/2")));
        QVERIFY(has(QStringLiteral("BERND SURK_QS LOESCHUNG SURK_QZ3_STAMMDATA 2 NAME Vorher 2 -")));
        // BERND's registered export shows up as a change of IS_EXPORTED from 0 to 1 on record 1.
        QVERIFY(has(QStringLiteral("BERND SURK_QS AENDERUNG SURK_QZ3_STAMMDATA 1 IS_EXPORTED 0 1")));
        QVERIFY(has(QStringLiteral("BERND SURK_QS EXPORT - - - - - 0/1/1")));
        // ANNA's refused delete and registration left nothing behind.
        QVERIFY(std::none_of(rows.begin(), rows.end(), [](const QString& r) {
            return r.startsWith(QStringLiteral("ANNA SURK_ERFASSUNG LOESCHUNG")) ||
                   r.contains(QStringLiteral("ANNA SURK_ERFASSUNG AENDERUNG SURK_QZ3_STAMMDATA 1"));
        }));
        // Nobody but the owner changes the log.
        for (const auto& [user, password] : {std::pair{QStringLiteral("BERND"), bernd}}) {
            fb::ServerSettings settings;
            settings.role = DatabaseRights::kRoleQs;
            fb::Attachment as = fb::Attachment::attachRemote(db, user, password, settings, server->host());
            fb::Transaction t(as);
            for (const char* sql : {"DELETE FROM SURK_PROTOKOLL", "UPDATE SURK_PROTOKOLL SET BENUTZER = 'X'",
                                    "INSERT INTO SURK_PROTOKOLL (AKTION) VALUES ('NEU')"}) {
                bool refused = false;
                try {
                    fb::Statement(as, t, QString::fromLatin1(sql)).execute(t);
                } catch (const FbError& e) {
                    // Only an error carrying this specific code counts as a refusal. Any other
                    // failure leaves refused false and the check fails.
                    refused = e.hasCode(335544352L);
                }
                QVERIFY2(refused, sql);
            }
        }
    }

    // The program in a process of its own after a login: neither its command line nor its
    // environment nor any file it wrote (program folder, settings, home) holds the password,
    // plain or scrambled.
    void noPasswordInAnyFileArgumentOrEnvironment() {
        const QString db = server->createRecordDatabase(QStringLiteral("Prozess.FDB"));
        server->addRoles(db);
        const QString password = FirebirdServer::newPassword();
        server->createUser(db, QStringLiteral("ANNA"), password, DatabaseRights::kRoleErfassung);
        // Every directory the child may write to is placed under one temporary root: home, temp,
        // config, data and runtime. A single scan then covers all its files.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char* sub : {"home", "tmp", "config", "data", "runtime"})
            QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
        // The runtime directory is given owner-only access, as the XDG base directory rules
        // require.
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString ready = root.filePath(QStringLiteral("bereit"));
        const QString end = root.filePath(QStringLiteral("ende"));
        // SURK_LOGIN_WORKSTATION is the path of the helper program. It starts with no arguments,
        // so no credentials can appear on its command line.
        program.start(QStringLiteral(SURK_LOGIN_WORKSTATION), {});
        QVERIFY(program.waitForStarted());
        // Database, user, password and the two marker paths are sent one per line on standard
        // input. Closing the channel afterwards gives the child end-of-input.
        program.write(QStringList{db, QStringLiteral("ANNA"), password, ready, end}.join(u'\n').toUtf8() +
                      "\n");
        program.closeWriteChannel();
        // Waits up to 120 seconds for the ready file to appear or the process to end. The next
        // check tells the two outcomes apart.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready) || program.state() == QProcess::NotRunning, 120000);
        QVERIFY2(QFile::exists(ready), "the program did not log in and store");

        const QByteArray plain = password.toUtf8();
        // Besides the plain bytes, the form produced by ScrambleText is searched for as well, so a
        // scrambled copy also counts as a leak.
        const QByteArray scrambled = ScrambleText(password).toLatin1();
        const auto holds = [&](const QByteArray& bytes) {
            return bytes.contains(plain) || bytes.contains(scrambled);
        };
        // /proc holds the live process's arguments and environment, so they are read while the
        // child is still waiting for the end file.
        const QString proc = QStringLiteral("/proc/%1/").arg(program.processId());
        for (const char* part : {"cmdline", "environ"}) {
            QFile f(proc + QLatin1String(part));
            QVERIFY2(f.open(QIODevice::ReadOnly), part);
            const QByteArray bytes = f.readAll();
            // An empty command line would mean nothing was read, so it must have content. An empty
            // environment is allowed.
            QVERIFY2(!bytes.isEmpty() || QByteArray(part) == "environ", part);
            QVERIFY2(!holds(bytes), part);
        }
        int files = 0;
        // Hidden and system files in all subdirectories are included. Files that cannot be opened
        // are skipped and not counted.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++files;
            QVERIFY2(!holds(f.readAll()), qPrintable(f.fileName()));
        }
        // The settings (with the last login) and the program folder were among them.
        QVERIFY(files >= 4);
        // Creating the end file is the signal the child was given. It should then exit within 60
        // seconds with code 0.
        QFile(end).open(QIODevice::WriteOnly);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
    }

    // A server name never takes user and password from the shipped configuration, even when
    // the server's SYSDBA has the shipped password. "Abbrechen" ends the program; Qt keeps
    // that request for every later modal loop of this process, so this test comes last.
    void neverTheShippedSysdba() {
        // A separate server is used so that setting its SYSDBA password does not affect the shared
        // server the other tests use.
        FirebirdServer weak;
        const QString db = weak.createRecordDatabase();
        weak.runIsql(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD '%2';\nALTER USER SYSDBA PASSWORD "
                                    "'masterkey';\nCOMMIT;\n")
                         .arg(db, weak.adminPassword()));
        // Counts the other remote SYSDBA attachments. The connection doing the counting is
        // excluded, and so is any attachment without a remote protocol.
        const auto sysdbaAttachments = [&] {
            fb::Attachment att =
                fb::Attachment::attach(db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            fb::Transaction tra(att);
            return fb::selectScalar(
                       att, tra,
                       QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = 'SYSDBA' "
                                      "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                      "MON$REMOTE_PROTOCOL IS NOT NULL"))
                .toInt();
        };
        enum How { ShippedOnly, PasswordWithoutUser, DatabaseOnly };
        struct Case {
            const char* what;
            How how;
            QString message; // part of the start-up's message; empty: none (the login is asked)
        };
        // Two cases end in a start-up error that must contain the given text. The third asks for a
        // login, which is then cancelled.
        const Case cases[] = {
            {"server in the shipped file only", ShippedOnly,
             QStringLiteral("werden nie aus der mitgelieferten Konfiguration genommen")},
            {"site password without user", PasswordWithoutUser,
             QStringLiteral("nennt ein Kennwort (Password), aber keinen Benutzer (User_Name)")},
            {"site names the database only", DatabaseOnly, QString()},
        };
        for (const Case& c : cases) {
            AppHarness h;
            QVERIFY(h.ok);
            h.writeSite(QStringLiteral("260999"), 2);
            // The codex file is the shipped configuration inside the harness's program folder.
            // Only the ShippedOnly case edits it.
            const QString codex = h.path(QStringLiteral("SURK_QZ3_Codex.Ini"));
            switch (c.how) {
            case ShippedOnly: {
                // The shipped file as an older installation edited it by hand: the server with
                // the shipped SYSDBA.
                TCodeDecodeIniFile ini(codex);
                // The coding mode is decided before reading or writing, so the values go through
                // the same encoding the program uses.
                DecideCodingMode(ini);
                ini.WriteIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("DatabaseName"), db);
                // Confirms that the shipped file really names SYSDBA, so this case checks the
                // shipped user and not an empty one.
                QCOMPARE(ini.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("User_Name"), {}),
                         QStringLiteral("SYSDBA"));
                break;
            }
            case PasswordWithoutUser:
                // The empty third argument leaves the user out while a password is set, which is
                // the combination the start-up must reject.
                writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), db, {},
                                   QStringLiteral("masterkey"));
                break;
            case DatabaseOnly:
                writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), db);
                break;
            }
            ModalDriver driver;
            driver.then<TLoginDlg>([&](TLoginDlg& d) {
                // At the moment the login is asked, no SYSDBA connection may have been made behind
                // the dialog.
                QCOMPARE(sysdbaAttachments(), 0);
                click(d.CancelBtn);
            });
            h.start();
            QVERIFY2(!h.dm().isConnected(), c.what);
            QCOMPARE(sysdbaAttachments(), 0);
            // Without an expected message, the dialog must have appeared. Cancelling it sets the
            // program to quit.
            if (c.message.isEmpty()) {
                QVERIFY2(driver.allUsed(), c.what);
                QVERIFY(h.app->mustQuit());
            } else {
                // With an expected message, the start-up stops before any login dialog appears.
                // Exactly one error names the database, the reason and the site file.
                QVERIFY2(!driver.allUsed(), c.what);
                QCOMPARE(h.prompts.errors.size(), 1);
                const QString& e = h.prompts.errors[0];
                QVERIFY2(e.startsWith(QStringLiteral("Die Datenbank \"")), qPrintable(e));
                QVERIFY2(
                    e.contains(QStringLiteral("wird nicht geöffnet: Es ist keine Anmeldung eingerichtet.")),
                    qPrintable(e));
                QVERIFY2(e.contains(c.message), qPrintable(e));
                QVERIFY(e.contains(QStringLiteral("SURK_QZ3_Site.Ini")));
                // The error text must not repeat the password from the site file.
                QVERIFY(!e.contains(QStringLiteral("masterkey")));
            }
        }
    }

private:
    // The server shared by the first three tests. Each test creates its own database file on it,
    // and the last test brings its own server.
    std::unique_ptr<FirebirdServer> server;
};

// Generates main, which runs the private slots in declaration order. neverTheShippedSysdba comes
// last because its cancel leaves the quit request in place.
QTEST_MAIN(ServerLoginTest)
#include "ServerLoginTest.moc"
