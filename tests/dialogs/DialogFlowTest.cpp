// The whole program: the site-settings questions at start-up, the menu "Standort Parameter",
// the restriction of the overview, its sort order and the export command.

#include "AppHarness.h"
#include "Clock.h"
#include "DLG_Einr_ID.h"
#include "DLG_SURK_Export.h"
#include "DLG_Search.h"
#include "DLG_SortOrder.h"
#include "DLG_VersStufe.h"
#include "ModalDriver.h"
#include "RegIniFile.h"
#include "VELKComponents.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

namespace {

// The exact question the start-up asks when no facility id is set, with its CR LF line breaks. The
// refused-id test reuses its tail from "Sie haben nun" onwards.
const QString kAskEinrId = QStringLiteral(
    "Hinweis: \r\nSie haben bislang noch keine \"Einrichtungs-ID\" für Ihre Einrichtung festgelegt.\r\n"
    "Sie haben nun die Möglichkeit Ihre \"Einrichtungs-ID\" einzugeben.\r\n\r\n"
    "Möchten Sie die Einrichtungs-ID jetzt eingeben?");
// The exact question the start-up asks when no care level is set. It is compared whole, so any
// change to the wording or the line breaks fails the tests.
const QString kAskVersStufe = QStringLiteral(
    "Hinweis: \r\nSie haben bislang noch keine Versorgungsstufe für Ihre Einrichtung festgelegt.\r\n"
    "Sie haben nun die Möglichkeit Ihre Versorgungsstufe einzugeben.\r\n\r\n"
    "Möchten Sie die Versorgungsstufe jetzt eingeben?");

// Settings group for the search values and also for the stored sort order (ident "SortOrder").
const QString kSearch = QStringLiteral("SearchParams");
// The order in which a confirmed search stores its values.
const QStringList kSearchValues = {QStringLiteral("SearchName"),      QStringLiteral("SearchNameLike"),
                                   QStringLiteral("SearchVNameLike"), QStringLiteral("SearchVName"),
                                   QStringLiteral("SearchEintrID"),   QStringLiteral("SearchVon"),
                                   QStringLiteral("SearchBis"),       QStringLiteral("SearchGebDat"),
                                   QStringLiteral("SearchPatNr"),     QStringLiteral("SearchFallNr")};

// The folder is created first so that a harness's settings can be filled before the program
// starts. The RegIniFile writes through fill.
void writeSettings(const QString& file, const std::function<void(RegIniFile&)>& fill) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    RegIniFile reg(file);
    fill(reg);
}

// Stores facility id "4711" and care level 2, so the start-up asks neither question. The menu test
// expects "4711" to be offered and combo index 1 to be preselected for this level.
void setSite(RegIniFile& reg) {
    reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("4711"));
    reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
}

// Record ids of the overview in list order.
QList<int> listed(TDataModule_QZ3& dm) {
    // More rows are fetched until none remain, so rowCount covers the whole result and not just
    // the rows fetched so far.
    MasterCursor& c = dm.IBTab_StammData();
    while (c.canFetchMore())
        c.fetchMore(100);
    QList<int> ids;
    for (int i = 0; i < c.rowCount(); ++i)
        ids << c.rowValue(i, QStringLiteral("EINTRAG_ID")).toInt();
    return ids;
}

void addPatients(TDataModule_QZ3& dm) {
    // Two rows share the name Muster. A name search for "muster" lists ids 1 and 3, and sorting by
    // name then first name gives 2 (Abel Zoe), 3 (Muster Anna), 1 (Muster Max).
    const std::tuple<int, const char*, const char*> rows[] = {
        {1, "Muster", "Max"}, {2, "Abel", "Zoe"}, {3, "Muster", "Anna"}};
    for (const auto& [id, name, vorname] : rows)
        dm.executeSql(
            QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, IS_CHECHKED, "
                           "IS_EXPORTED, IS_DELETED) VALUES (?, ?, ?, 0, 0, 0)"),
            {id, QByteArray(name), QByteArray(vorname)});
    // The inserts are committed before any refresh of the overview reads them.
    dm.commitRetaining();
}

// Item texts of the list widget in their shown order.
QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Starts the program with the site already set, so that start-up asks nothing, and lists
// three patients.
void startWithPatients(AppHarness& h) {
    // The settings are written before start so that no question is asked. The patients are
    // inserted afterwards, so the overview must be refreshed explicitly to list them.
    writeSettings(h.settingsFile(), setSite);
    h.start();
    addPatients(h.dm());
    h.window().overview().RefreshOverview();
}

} // namespace

// Each private slot is one scenario on a fresh AppHarness. ModalDriver handlers are queued with
// then<Dialog>() and run in order as each modal dialog opens; h.prompts records questions, infos,
// errors and beeps, and answers queued questions in order.
class DialogFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fixed clock in 2010 makes date completion and the export dialog's year deterministic. A
    // two-digit year 10 completes to 2010, and the export dialog offers 2010.
    void init() { appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0))); }
    // An empty QDateTime releases the fixed clock for the next test.
    void cleanup() { appclock::setFixed({}); }

    void firstStartAsksForTheSiteAndTheNextStartDoesNot() {
        AppHarness h;
        QVERIFY(h.ok);
        ModalDriver driver;
        // Two answers are queued in asking order: yes to the facility id question, then yes to the
        // care level question.
        h.prompts.setNextAnswer(true);
        h.prompts.setNextAnswer(true);
        driver.then<TEinr_ID_Dlg>([](TEinr_ID_Dlg& d) {
            QTest::keyClicks(d.VELKEdit_Einr_ID, QStringLiteral("1234"));
            d.OKBtn->click();
        });
        driver.then<TVersStufeDlg>([](TVersStufeDlg& d) {
            // Combo index 4 is stored as care level 8, as the later checks on site() and the
            // settings show.
            d.CoB_VersorgStufe->setCurrentIndex(4);
            d.OKBtn->click();
        });
        // start() runs both questions and both dialogs before it returns, so every check below
        // sees the finished start-up.
        h.start();

        QCOMPARE(h.prompts.questions, (QStringList{kAskEinrId, kAskVersStufe}));
        QCOMPARE(driver.seen, (QStringList{QStringLiteral("Einr_ID_Dlg"), QStringLiteral("VersStufeDlg")}));
        QCOMPARE(h.prompts.errors, QStringList());
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        QCOMPARE(ui.StatusPanel1->text(), QStringLiteral("Einrichtungs-ID: 1234"));
        QCOMPARE(w.site().Einr_ID(), QStringLiteral("1234"));
        QCOMPARE(w.site().VersStufe(), 8);
        // Once a value is confirmed, its field in the main window is locked.
        QVERIFY(!ui.DBEdit_Einr_ID->isEnabled());
        QVERIFY(!ui.CoB_VersStufe->isEnabled());
        {
            RegIniFile reg(h.settingsFile());
            QCOMPARE(reg.ReadString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), {}),
                     QStringLiteral("1234"));
            QCOMPARE(reg.ReadInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), -1), 8);
        }

        // A second start with the settings written by the first asks nothing and restores both
        // values.
        h.stop();
        h.prompts.clear();
        h.start();
        QCOMPARE(h.prompts.questions, QStringList());
        QCOMPARE(CaptureControls(h.window()).StatusPanel1->text(), QStringLiteral("Einrichtungs-ID: 1234"));
        QCOMPARE(h.window().site().VersStufe(), 8);
        // No dialog opened without a queued handler.
        QVERIFY(driver.unexpected.isEmpty());
    }

    // A facility id in the settings that a record could not hold (edited by hand, written
    // by an older version) counts as not set: the start asks for it as at first start and
    // says why; the settings keep it until another is confirmed, and "Neuer" works.
    void storedFacilityIdTheRecordsCannotHoldCountsAsUnset_data() {
        // Each row gives a stored id the records cannot hold and a fragment of the reason the
        // question must contain.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("why");
        QTest::newRow("not Windows-1252")
            << QStringLiteral("Łódź01") << QStringLiteral("„Ł“ kann nicht gespeichert werden");
        QTest::newRow("semicolon") << QStringLiteral("KH;01") << QStringLiteral("Kein Semikolon (;)");
        QTest::newRow("tab inside") << QStringLiteral("KH\t01") << QStringLiteral("Tabulatoren");
        QTest::newRow("too long") << QStringLiteral("12345678901") << QStringLiteral("Höchstens 10 Zeichen");
    }
    void storedFacilityIdTheRecordsCannotHoldCountsAsUnset() {
        QFETCH(QString, stored);
        QFETCH(QString, why);
        AppHarness h;
        writeSettings(h.settingsFile(), [&](RegIniFile& reg) {
            reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), stored);
            reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
        });
        // The single question is answered no, so no id dialog opens and the id stays empty.
        h.prompts.setNextAnswer(false);
        h.start();
        QCOMPARE(h.prompts.questions.size(), 1);
        const QString question = h.prompts.questions.first();
        QVERIFY2(
            question.startsWith(QStringLiteral("Hinweis: \r\nDie gespeicherte \"Einrichtungs-ID\" kann nicht "
                                               "verwendet werden (\"%1\": ")
                                    .arg(stored)),
            qPrintable(question));
        QVERIFY2(question.contains(why), qPrintable(question));
        // After the reason, the question continues with the usual wording from "Sie haben nun" to
        // the end.
        QVERIFY(question.endsWith(kAskEinrId.mid(kAskEinrId.indexOf(QStringLiteral("Sie haben nun")))));
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        QCOMPARE(w.site().Einr_ID(), QString());
        QVERIFY(ui.DBEdit_Einr_ID->isEnabled());
        // The refused id is not removed from the settings.
        QCOMPARE(RegIniFile(h.settingsFile())
                     .ReadString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), {}),
                 stored);

        // "Neuer" still works without a facility id. The new record starts with an empty id field
        // and no error is shown.
        ui.B_Neuer->click();
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QCOMPARE(ui.DBEdit_Einr_ID->Text(), QString());
    }

    // Only an id padded with blanks is stored. It is taken trimmed as "4711", only the care level
    // question is asked, and answering no leaves the level at -1 with its combo still editable.
    void answeringNoLeavesTheCareLevelOpen() {
        AppHarness h;
        writeSettings(h.settingsFile(), [](RegIniFile& reg) {
            reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"),
                            QStringLiteral("  4711 "));
        });
        h.prompts.setNextAnswer(false);
        h.start();
        QCOMPARE(h.prompts.questions, QStringList{kAskVersStufe});
        QCOMPARE(h.window().site().Einr_ID(), QStringLiteral("4711"));
        QCOMPARE(h.window().site().VersStufe(), -1);
        QVERIFY(!CaptureControls(h.window()).DBEdit_Einr_ID->isEnabled());
        QVERIFY(CaptureControls(h.window()).CoB_VersStufe->isEnabled());
    }

    void changingTheSiteFromTheMenu() {
        AppHarness h;
        writeSettings(h.settingsFile(), setSite);
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        ModalDriver driver;
        // The dialog offers the current id; an emptied edit changes nothing.
        QString offered;
        // The dialog shows the current id. Confirming it emptied keeps "4711".
        driver.then<TEinr_ID_Dlg>([&](TEinr_ID_Dlg& d) {
            offered = d.VELKEdit_Einr_ID->Text();
            d.VELKEdit_Einr_ID->clear();
            d.OKBtn->click();
        });
        ui.EinrichtungsIDndern1->trigger();
        QCOMPARE(offered, QStringLiteral("4711"));
        QCOMPARE(w.site().Einr_ID(), QStringLiteral("4711"));

        driver.then<TEinr_ID_Dlg>([](TEinr_ID_Dlg& d) {
            // SetText replaces the offered id without typing. Once confirmed, the id reaches both
            // site() and the status panel.
            d.VELKEdit_Einr_ID->SetText(QStringLiteral("0815"));
            d.OKBtn->click();
        });
        ui.EinrichtungsIDndern1->trigger();
        QCOMPARE(w.site().Einr_ID(), QStringLiteral("0815"));
        QCOMPARE(ui.StatusPanel1->text(), QStringLiteral("Einrichtungs-ID: 0815"));

        // Confirming the care level without a selection stores -1.
        int preselected = -2;
        // The stored level 2 shows as index 1. Index -1 (no selection) is confirmed on purpose.
        driver.then<TVersStufeDlg>([&](TVersStufeDlg& d) {
            preselected = d.CoB_VersorgStufe->currentIndex();
            d.CoB_VersorgStufe->setCurrentIndex(-1);
            d.OKBtn->click();
        });
        ui.Versorgungsstufendern1->trigger();
        QCOMPARE(preselected, 1);
        QCOMPARE(w.site().VersStufe(), -1);
        QCOMPARE(driver.unexpected, QStringList());
        // The whole menu sequence produces no question, info or error.
        QCOMPARE(h.prompts.all, QStringList());
        RegIniFile reg(h.settingsFile());
        QCOMPARE(reg.ReadString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), {}),
                 QStringLiteral("0815"));
        QCOMPARE(reg.ReadInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 0), -1);
    }

    void settingsThatCannotBeWrittenLeaveTheWindowAsItWas() {
        AppHarness h;
        // The settings folder's place is taken by a plain file, so no write can succeed.
        QFile blocker(h.path(QStringLiteral("settings")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        ModalDriver driver;
        // Yes to the id question, no to the care level question, so only the id dialog opens.
        h.prompts.setNextAnswer(true);
        h.prompts.setNextAnswer(false);
        driver.then<TEinr_ID_Dlg>([](TEinr_ID_Dlg& d) {
            QTest::keyClicks(d.VELKEdit_Einr_ID, QStringLiteral("1234"));
            d.OKBtn->click();
        });
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        // The failed write of the id is reported once as an info that names the group, ident and
        // value. It is not reported as an error.
        QCOMPARE(h.prompts.infos.size(), 1);
        const QString message = h.prompts.infos.first();
        QVERIFY2(message.startsWith(QStringLiteral("Error: \"")), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral(
                     "\" bei\r\nKey: \"Einrichtungs-ID\"\r\nIdent: \"ID\"\r\nValue: \"1234\"")),
                 qPrintable(message));
        // Because the write failed, the id is not taken: site() stays empty, the status panel
        // keeps its placeholder text and the field stays editable.
        QCOMPARE(w.site().Einr_ID(), QString());
        QCOMPARE(ui.StatusPanel1->text(), QStringLiteral("Einr_ID"));
        QVERIFY(ui.DBEdit_Einr_ID->isEnabled());

        // A confirmed search still restricts the list; each of its ten writes reports, in order.
        addPatients(h.dm());
        h.prompts.clear();
        driver.then<TSearch_Dlg>([](TSearch_Dlg& d) {
            d.Edit_Nachname->setText(QStringLiteral("Abel"));
            d.OKBtn->click();
        });
        ui.CB_Fall_Einschr->click();
        // One info per stored search value, in the order of kSearchValues, each naming its ident.
        QCOMPARE(h.prompts.infos.size(), kSearchValues.size());
        for (int i = 0; i < kSearchValues.size(); ++i)
            QVERIFY2(h.prompts.infos[i].contains(
                         QStringLiteral("Key: \"SearchParams\"\r\nIdent: \"%1\"\r\n").arg(kSearchValues[i])),
                     qPrintable(h.prompts.infos[i]));
        QVERIFY(ui.CB_Fall_Einschr->isChecked());
        // The filter is applied even though every write failed. "Abel" lists only record 2.
        QCOMPARE(listed(h.dm()), QList<int>{2});
        QCOMPARE(driver.unexpected, QStringList());
    }

    void restrictionBoxAndSearchDialog() {
        AppHarness h;
        startWithPatients(h);
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        ModalDriver driver;

        // Closing the dialog without OK switches the restriction off again.
        driver.then<TSearch_Dlg>([](TSearch_Dlg& d) {
            d.Edit_Nachname->setText(QStringLiteral("Abel"));
            // The dialog is closed without OK.
            d.close();
        });
        ui.CB_Fall_Einschr->click();
        QVERIFY(!ui.CB_Fall_Einschr->isChecked());
        QCOMPARE(ui.CB_Fall_Einschr->text(), QStringLiteral("Anzeige Einschränken"));
        QCOMPARE(ui.CB_Fall_Einschr->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!ui.B_Search->isEnabled());
        QCOMPARE(w.overview().SearchFilter(), QString());
        QCOMPARE(listed(h.dm()), (QList<int>{1, 2, 3}));
        // A cancelled search writes no SearchParams group.
        QVERIFY(!RegIniFile(h.settingsFile()).SectionExists(kSearch));

        driver.then<TSearch_Dlg>([](TSearch_Dlg& d) {
            // Blanks and lower case still match both Muster rows. The name is stored trimmed as
            // "muster".
            d.Edit_Nachname->setText(QStringLiteral(" muster "));
            // The ticked first-name box is stored as SearchVNameLike 1.
            d.CB_Vorname_Like->setChecked(true);
            d.OKBtn->click();
        });
        ui.CB_Fall_Einschr->click();
        QVERIFY(ui.CB_Fall_Einschr->isChecked());
        QCOMPARE(ui.CB_Fall_Einschr->text(), QStringLiteral("Anzeige ist eingeschränkt"));
        QCOMPARE(ui.CB_Fall_Einschr->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(ui.B_Search->isEnabled());
        QCOMPARE(listed(h.dm()), (QList<int>{1, 3}));
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 2"));
        {
            RegIniFile reg(h.settingsFile());
            QCOMPARE(reg.ReadString(kSearch, QStringLiteral("SearchName"), {}), QStringLiteral("muster"));
            QCOMPARE(reg.ReadInteger(kSearch, QStringLiteral("SearchVNameLike"), -1), 1);
        }

        // The restriction combines with a display mode.
        ui.RB_Daten_Abgeschl->click();
        // With the restriction on, this display mode lists none of the three rows.
        QCOMPARE(listed(h.dm()), QList<int>{});
        ui.RB_Daten_Alle->click();

        // Confirming with every field empty switches it off and stores ten empty values.
        driver.then<TSearch_Dlg>([](TSearch_Dlg& d) {
            // "Clear" empties the fields, and the first-name box is unticked too, so nothing is
            // left to search for.
            d.B_ClearValues->click();
            d.CB_Vorname_Like->setChecked(false);
            d.OKBtn->click();
        });
        ui.B_Search->click();
        QVERIFY(!ui.CB_Fall_Einschr->isChecked());
        QVERIFY(!ui.B_Search->isEnabled());
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 3"));
        RegIniFile reg(h.settingsFile());
        // All ten values are written even though they are empty. The two "Like" flags read 0, and
        // the texts read empty rather than the "?" default, which shows the values exist.
        for (const QString& ident : kSearchValues) {
            QVERIFY2(reg.ValueExists(kSearch, ident), qPrintable(ident));
            if (ident.endsWith(QStringLiteral("Like")))
                QCOMPARE(reg.ReadInteger(kSearch, ident, -1), 0);
            else
                QCOMPARE(reg.ReadString(kSearch, ident, QStringLiteral("?")), QString());
        }
        QCOMPARE(driver.unexpected, QStringList());
        QCOMPARE(h.prompts.all, QStringList());
    }

    // The dialog opens with the cursor in "Nachname" at every opening, so that what is typed
    // at once is searched for; every field is reached by its access key; Return searches by
    // what the fields show.
    void searchTypedRightAfterOpeningAndConfirmedByReturn() {
        AppHarness h;
        startWithPatients(h);
        const CaptureControls ui(h.window());
        // The main window must be active so that focus moves in the dialog behave as for a user.
        h.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        const auto focused = [] { return QApplication::focusWidget(); };
        ModalDriver driver;
        driver.then<TSearch_Dlg>([&](TSearch_Dlg& d) {
            // As soon as the dialog is the active window.
            QTRY_COMPARE(focused(), d.Edit_Nachname);
            QTest::keyClicks(focused(), QStringLiteral("muster"));
            // Alt+V jumps to the first-name field.
            QTest::keyClick(focused(), Qt::Key_V, Qt::AltModifier);
            QCOMPARE(focused(), d.Edit_Vorname);
            QTest::keyClicks(focused(), QStringLiteral("anna"));
            // Return confirms "muster" plus "anna", which lists only record 3.
            QTest::keyClick(focused(), Qt::Key_Return);
        });
        ui.CB_Fall_Einschr->click();
        QVERIFY(ui.CB_Fall_Einschr->isChecked());
        QCOMPARE(listed(h.dm()), QList<int>{3});

        driver.then<TSearch_Dlg>([&](TSearch_Dlg& d) {
            // The second opening puts the cursor in Nachname again and keeps the last search's
            // first name.
            QTRY_COMPARE(focused(), d.Edit_Nachname);
            QCOMPARE(d.Edit_Vorname->text(), QStringLiteral("anna"));
            // Access key and target widget pairs. Each Alt+key must move the focus to its field,
            // and for the two boxes it also ticks them.
            const std::pair<Qt::Key, QWidget*> fields[] = {
                {Qt::Key_N, d.Edit_Nachname},      {Qt::Key_V, d.Edit_Vorname},
                {Qt::Key_E, d.Edit_VorgNr},        {Qt::Key_O, d.Edit_An_Von},
                {Qt::Key_B, d.Edit_An_Bis},        {Qt::Key_G, d.Edit_GebDatum},
                {Qt::Key_P, d.Edit_SAP_PatNummer}, {Qt::Key_F, d.Edit_SAP_FallNummer},
                {Qt::Key_I, d.CB_NachName_Like},   {Qt::Key_T, d.CB_Vorname_Like}};
            for (const auto& [key, field] : fields) {
                QTest::keyClick(focused(), key, Qt::AltModifier);
                QVERIFY2(focused() == field, qPrintable(field->objectName()));
            }
            QTest::keyClick(focused(), Qt::Key_L, Qt::AltModifier);
            // The boxes were ticked by their keys and "Lösche..." emptied the fields (a key
            // presses a button as a short click does).
            QTRY_VERIFY(d.CB_NachName_Like->isChecked() && d.CB_Vorname_Like->isChecked());
            QTRY_COMPARE(d.Edit_Nachname->text(), QString());
            // Pressing the key of the first-name box again unticks it.
            QTest::keyClick(focused(), Qt::Key_T, Qt::AltModifier);
            QTRY_VERIFY(!d.CB_Vorname_Like->isChecked());
            // Searching "2" in the field reached by Alt+E, with the other fields cleared, lists
            // only record 2.
            QTest::keyClick(focused(), Qt::Key_E, Qt::AltModifier);
            QTest::keyClicks(focused(), QStringLiteral("2"));
            QTest::keyClick(focused(), Qt::Key_Return);
        });
        ui.B_Search->click();
        QCOMPARE(listed(h.dm()), QList<int>{2});
        QCOMPARE(driver.unexpected, QStringList());
        QCOMPARE(h.prompts.all, QStringList());
    }

    void storedSearchValuesFillTheDialogAtStart() {
        AppHarness h;
        writeSettings(h.settingsFile(), [](RegIniFile& reg) {
            setSite(reg);
            reg.WriteString(kSearch, QStringLiteral("SearchName"), QStringLiteral("O'Brien"));
            // SearchNameLike 2 leaves the name box unticked, while SearchVNameLike 1 ticks the
            // first-name box.
            reg.WriteInteger(kSearch, QStringLiteral("SearchNameLike"), 2);
            reg.WriteInteger(kSearch, QStringLiteral("SearchVNameLike"), 1);
            reg.WriteString(kSearch, QStringLiteral("SearchEintrID"), QStringLiteral("12a"));
            reg.WriteString(kSearch, QStringLiteral("SearchVon"), QStringLiteral("01.01.2010"));
            reg.WriteString(kSearch, QStringLiteral("SearchGebDat"), QStringLiteral("03.04.1980"));
            reg.WriteString(kSearch, QStringLiteral("SearchFallNr"), QStringLiteral("F2"));
        });
        h.start();
        // The search dialog already exists as a child of the main window after start, filled from
        // the settings without being opened.
        auto* d = h.window().findChild<TSearch_Dlg*>();
        QVERIFY(d);
        QCOMPARE(d->Edit_Nachname->text(), QStringLiteral("O'Brien"));
        QVERIFY(!d->CB_NachName_Like->isChecked());
        QVERIFY(d->CB_Vorname_Like->isChecked());
        QCOMPARE(d->Edit_VorgNr->text(), QStringLiteral("12a"));
        QCOMPARE(d->Edit_An_Von->Text(), QStringLiteral("01.01.2010"));
        // SearchBis is not stored, so its field stays empty.
        QCOMPARE(d->Edit_An_Bis->Text(), QString());
        QCOMPARE(d->Edit_GebDatum->Text(), QStringLiteral("03.04.1980"));
        QCOMPARE(d->Edit_SAP_FallNummer->text(), QStringLiteral("F2"));
        // Loading fills the dialog only; the list starts unrestricted.
        QVERIFY(!CaptureControls(h.window()).CB_Fall_Einschr->isChecked());
        QCOMPARE(h.prompts.all, QStringList());
    }

    // The search dialog confirms only dates that their leave check accepts, whichever way it
    // is confirmed; a refused one keeps the dialog open with the focus in it and stores
    // nothing. An accepted one is used and stored as the leave completes it.
    void searchConfirmsOnlyCheckedDates_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("completed"); // empty: refused
        // Each way of confirming gets its own row, so all three must refuse day 0.
        for (const char* way : {"Enter", "quick click", "accept"})
            QTest::addRow("day 0 in Von by %s", way) << "Edit_An_Von"
                                                     << "0" << way << "";
        QTest::newRow("half-typed Bis by quick click") << "Edit_An_Bis"
                                                       << "12.0"
                                                       << "quick click"
                                                       << "";
        QTest::newRow("half-typed birth date by Enter") << "Edit_GebDatum"
                                                        << "31.00"
                                                        << "Enter"
                                                        << "";
        // A two-digit birth year as the record's birth date completes it: not after this year.
        QTest::newRow("short birth date by Enter") << "Edit_GebDatum"
                                                   << "1.2.60"
                                                   << "Enter"
                                                   << "01.02.1960";
        QTest::newRow("short birth date by quick click") << "Edit_GebDatum"
                                                         << "1.2.10"
                                                         << "quick click"
                                                         << "01.02.2010";
        // A date without its year would be searched as year 0001.
        QTest::newRow("birth date without its year by Enter") << "Edit_GebDatum"
                                                              << "14.06."
                                                              << "Enter"
                                                              << "";
        QTest::newRow("start without its year by quick click") << "Edit_An_Von"
                                                               << "1.1"
                                                               << "quick click"
                                                               << "";
        QTest::newRow("short start by Enter") << "Edit_An_Von"
                                              << "15.1.10"
                                              << "Enter"
                                              << "15.01.2010";
    }
    void searchConfirmsOnlyCheckedDates() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, way);
        QFETCH(QString, completed);
        AppHarness h;
        startWithPatients(h);
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        // An empty expected completion marks the rows that must be refused.
        const bool refused = completed.isEmpty();
        ModalDriver driver;
        bool stayedOpen = false;
        QWidget* focus = nullptr;
        int beeps = -1;
        driver.then<TSearch_Dlg>([&](TSearch_Dlg& d) {
            // The dialog is made the active window so that key clicks and focus checks act on it.
            QApplication::setActiveWindow(&d);
            QVERIFY(QTest::qWaitForWindowActive(&d));
            auto* edit = d.findChild<TVELKEdit*>(field);
            edit->setFocus();
            QTest::keyClicks(edit, typed);
            // As typed (a day or month typed with one digit gets its zero as the dot is typed).
            const QString shown = edit->Text();
            if (way == u"Enter")
                QTest::keyClick(edit, Qt::Key_Return);
            else if (way == u"quick click")
                QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            else
                d.accept();
            // These values are taken inside the handler while the dialog is still running, before
            // it is closed below.
            stayedOpen = d.isVisible();
            focus = QApplication::focusWidget();
            beeps = h.prompts.beeps;
            // A refused dialog must keep the text exactly as typed; it is then closed without OK.
            if (stayedOpen) {
                QCOMPARE(edit->Text(), shown);
                d.close();
            }
        });
        ui.CB_Fall_Einschr->click();
        // The handler must have run, that is, the dialog really opened.
        QVERIFY(driver.allUsed());
        QCOMPARE(h.prompts.all, QStringList());
        RegIniFile reg(h.settingsFile());
        // A refusal beeps once, keeps the focus in the refused field, stores nothing and leaves
        // the list unrestricted.
        if (refused) {
            QVERIFY(stayedOpen);
            QCOMPARE(focus ? focus->objectName() : QString(), field);
            QCOMPARE(beeps, 1);
            QVERIFY(!reg.SectionExists(kSearch));
            QCOMPARE(w.overview().SearchFilter(), QString());
            QVERIFY(!ui.CB_Fall_Einschr->isChecked());
        } else {
            QVERIFY(!stayedOpen);
            QCOMPARE(beeps, 0);
            // An accepted date is the single search parameter, already completed.
            QCOMPARE(w.overview().SearchParams(), QVariantList{completed});
            // Only Von and birth date rows are accepted, so these two idents cover every accepted
            // case.
            const QString ident =
                field == u"Edit_GebDatum" ? QStringLiteral("SearchGebDat") : QStringLiteral("SearchVon");
            QCOMPARE(reg.ReadString(kSearch, ident, {}), completed);
        }
    }

    // Stored search values that the date fields would refuse (an older version's, or edited
    // by hand) count as empty, without an error box, and the rest of the start-up runs.
    void storedSearchDatesTheFieldsRefuseCountAsEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a number") << "0"
                                  << "";
        QTest::newRow("impossible date") << "31.02.2010"
                                         << "";
        QTest::newRow("empty month") << "12..2010"
                                     << "";
        QTest::newRow("no date at all") << "abc"
                                        << "";
        QTest::newRow("short date") << "1.2.10"
                                    << "01.02.2010";
        QTest::newRow("full date") << "15.01.2010"
                                   << "15.01.2010";
    }
    void storedSearchDatesTheFieldsRefuseCountAsEmpty() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        AppHarness h;
        writeSettings(h.settingsFile(), [&](RegIniFile& reg) {
            setSite(reg);
            reg.WriteString(kSearch, QStringLiteral("SearchName"), QStringLiteral("Muster"));
            // The same stored text goes into all three date values, so each date field must show
            // the same result.
            for (const char* ident : {"SearchVon", "SearchBis", "SearchGebDat"})
                reg.WriteString(kSearch, QString::fromLatin1(ident), stored);
            reg.WriteString(kSearch, QStringLiteral("SearchPatNr"), QStringLiteral("4711"));
        });
        h.start();
        QCOMPARE(h.prompts.all, QStringList());
        auto* d = h.window().findChild<TSearch_Dlg*>();
        // Refused values show empty, and short ones show completed as a date field would complete
        // them.
        QCOMPARE(d->Edit_An_Von->Text(), shown);
        QCOMPARE(d->Edit_An_Bis->Text(), shown);
        QCOMPARE(d->Edit_GebDatum->Text(), shown);
        QCOMPARE(d->Edit_Nachname->text(), QStringLiteral("Muster"));
        QCOMPARE(d->Edit_SAP_PatNummer->text(), QStringLiteral("4711"));
        // The start-up still resets and counts the list (no patients were added), and the window
        // may be closed.
        QCOMPARE(CaptureControls(h.window()).StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        QVERIFY(h.window().lifecycle().mayClose());
    }

    // A stored value of the wrong type is an error of its own; the list is still reset and
    // counted.
    void unreadableSearchValueStillEndsTheStartUp() {
        AppHarness h;
        writeSettings(h.settingsFile(), [&](RegIniFile& reg) {
            setSite(reg);
            // An integer where the search expects a text.
            reg.WriteInteger(kSearch, QStringLiteral("SearchVon"), 0);
        });
        h.start();
        // Exactly one error is shown; the start-up still reaches the count and the window may be
        // closed.
        QCOMPARE(h.prompts.errors.size(), 1);
        QCOMPARE(CaptureControls(h.window()).StatusPanel2->text(), QStringLiteral("Anzahl: 0"));
        QVERIFY(h.window().lifecycle().mayClose());
    }

    // Enter confirms the facility id as the leave leaves it: without blanks around it.
    void facilityIdConfirmedByEnterIsTrimmed() {
        AppHarness h;
        writeSettings(h.settingsFile(), setSite);
        h.start();
        ModalDriver driver;
        driver.then<TEinr_ID_Dlg>([](TEinr_ID_Dlg& d) {
            // The offered "4711" is selected so that the typed text replaces it.
            d.VELKEdit_Einr_ID->selectAll();
            QTest::keyClicks(d.VELKEdit_Einr_ID, QStringLiteral(" 0815 "));
            QTest::keyClick(d.VELKEdit_Einr_ID, Qt::Key_Return);
        });
        CaptureControls(h.window()).EinrichtungsIDndern1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(driver.unexpected, QStringList());
        QCOMPARE(h.window().site().Einr_ID(), QStringLiteral("0815"));
        QCOMPARE(RegIniFile(h.settingsFile())
                     .ReadString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), {}),
                 QStringLiteral("0815"));
    }

    void confirmedSortOrderOrdersTheListAndIsStored() {
        AppHarness h;
        startWithPatients(h);
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        ModalDriver driver;
        driver.then<TSortOrderDlg>([](TSortOrderDlg& d) {
            // Name is ticked first, then first name, which gives the order "NAME;VORNAME" and the
            // ids 2, 3, 1.
            d.CB_Name->click();
            d.CB_Vorname->click();
            d.OKBtn->click();
        });
        // A context menu request on the grid opens the sort order dialog.
        Q_EMIT ui.DBGrid1->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(driver.seen, QStringList{QStringLiteral("SortOrderDlg")});
        QCOMPARE(w.overview().SortOrder(), QStringLiteral("NAME;VORNAME"));
        QCOMPARE(listed(h.dm()), (QList<int>{2, 3, 1}));
        QCOMPARE(RegIniFile(h.settingsFile()).ReadString(kSearch, QStringLiteral("SortOrder"), {}),
                 QStringLiteral("NAME;VORNAME"));

        // Once confirmed, a cancelled opening keeps the order in use.
        driver.then<TSortOrderDlg>([](TSortOrderDlg& d) {
            // Resetting and then closing without OK leaves the confirmed order in use.
            d.B_Reset->click();
            d.close();
        });
        Q_EMIT ui.DBGrid1->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(w.overview().SortOrder(), QStringLiteral("NAME;VORNAME"));
        QCOMPARE(driver.unexpected, QStringList());
    }

    void cancelledFirstSortOpeningLeavesTheListUnsorted() {
        AppHarness h;
        writeSettings(h.settingsFile(), [](RegIniFile& reg) {
            setSite(reg);
            // Order stored by an earlier run. It must fill the dialog's list but not sort the list
            // at start.
            reg.WriteString(kSearch, QStringLiteral("SortOrder"), QStringLiteral("VORNAME;EINTRAG_ID"));
        });
        h.start();
        addPatients(h.dm());
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        w.overview().RefreshOverview();
        // The stored order is not applied at start.
        QCOMPARE(h.dm().IBTab_StammData().orderBy(), QStringList());

        // Two openings, each cancelled, to show that a cancel neither applies nor loses the stored
        // order.
        QStringList shown[2];
        for (QStringList& s : shown) {
            ModalDriver driver;
            driver.then<TSortOrderDlg>([&s](TSortOrderDlg& d) {
                // The stored columns VORNAME;EINTRAG_ID appear as "Vorname" and "ID".
                s = entries(d.LB_SortOrder);
                d.close();
            });
            Q_EMIT ui.DBGrid1->customContextMenuRequested(QPoint(5, 5));
            QCOMPARE(w.overview().SortOrder(), QString());
            // After a cancel the stored order still counts as not loaded, so the next opening
            // shows it again.
            QVERIFY(w.overview().SortOrderNotLoaded());
            QCOMPARE(h.dm().IBTab_StammData().orderBy(), QStringList());
        }
        QCOMPARE(shown[0], (QStringList{QStringLiteral("Vorname"), QStringLiteral("ID")}));
        QCOMPARE(shown[1], shown[0]);
    }

    void exportCommandOpensTheDialogAndRefreshesTheList() {
        AppHarness h;
        startWithPatients(h);
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        // A record that the list shows only after a refresh.
        h.dm().executeSql(QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, IS_CHECHKED, "
                                         "IS_EXPORTED, IS_DELETED) VALUES (4, 'Neu', 1, 0, 0)"));
        h.dm().commitRetaining();
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 3"));

        ModalDriver driver;
        int year = 0;
        QString einrId;
        // Only the offered year and id are read; the dialog is closed without exporting.
        driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
            year = d.SpinEdit_Jahr->value();
            einrId = d.einrId();
            d.close();
        });
        ui.SURKExport1->trigger();
        // The year comes from the fixed clock and the id from the settings written by setSite.
        QCOMPARE(year, 2010);
        QCOMPARE(einrId, QStringLiteral("4711"));
        // The list is refreshed after the dialog closes even though nothing was exported, so
        // record 4 is now counted.
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 4"));
        QCOMPARE(h.prompts.errors, QStringList());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(DialogFlowTest)
#include "DialogFlowTest.moc"
