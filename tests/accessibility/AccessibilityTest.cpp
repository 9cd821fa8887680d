// The program as screen readers and automation tools meet it: the accessible tree of the main
// window in every state and of every dialog, against a table of what each control must say.

#include "A11yProbe.h"
#include "AccessibleWidgets.h"
#include "CaptureFixture.h"
#include "DLG_About_VELK.h"
#include "DLG_Einr_ID.h"
#include "DLG_SURK_Export.h"
#include "DLG_Search.h"
#include "DLG_SortOrder.h"
#include "DLG_Tastatur.h"
#include "DLG_VersStufe.h"
#include "DLG_disclosure.h"
#include "FrmAuswertung.h"
#include "ModalDriver.h"
#include "QtPrompts.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <vector>

using namespace a11y;
using Role = QAccessible::Role;

namespace {

// Any leaves the checked state unread; Off and On demand that it is clear or set.
enum class Check { Any, Off, On };

// What one control must tell. A null value or description is not looked at.
struct Expect {
    // Matched against objectName among the visible interfaces of the window.
    const char* object;
    Role role;
    const char* name;
    const char* value = nullptr;
    const char* description = nullptr;
    Check checked = Check::Any;
};

// Builds the text that failure messages use: object name, class and accessible name, or "item" for
// an interface with no object.
QString describe(QAccessibleInterface* i) {
    QObject* o = i->object();
    return (o ? o->objectName() + QStringLiteral(" (") + QString::fromLatin1(o->metaObject()->className()) +
                    QStringLiteral(")")
              : QStringLiteral("item")) +
           QStringLiteral(" \"") + i->text(QAccessible::Name) + u'"';
}

// The rules every control of a window follows, whatever its state.
void checkEveryControl(QWidget* window) {
    // Only the visible tree is walked, so hidden controls are not checked.
    for (QAccessibleInterface* i : visibleTree(of(window))) {
        auto* w = qobject_cast<QWidget*>(i->object());
        // Interfaces with no widget behind them, such as list entries, are skipped.
        if (!w)
            continue;
        const QString name = i->text(QAccessible::Name);
        // Every focusable control needs a name, because that is what a screen reader announces on
        // Tab.
        if (i->state().focusable)
            QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("focusable without a name: ") + describe(i)));
        // The name and the buddy label's text are compared after labelName strips the access-key
        // marker, the colon and blanks. For example, "&Name:" and "Name" both become "Name".
        if (QLabel* label = buddyLabel(w))
            QVERIFY2(labelName(name) == labelName(label->text()),
                     qPrintable(describe(i) + QStringLiteral(" has the label \"") + label->text() + u'"'));
        // For a combo box the Value text and the whole of its text interface must both equal the
        // visible current text.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QCOMPARE(i->role(), QAccessible::ComboBox);
            QCOMPARE(i->text(QAccessible::Value), combo->currentText());
            QVERIFY2(i->textInterface(), qPrintable(describe(i)));
            QCOMPARE(i->textInterface()->text(0, i->textInterface()->characterCount()), combo->currentText());
        }
        if (w->inherits("TRadioGroup")) {
            // The cast is checked by class name through inherits, not by qobject_cast.
            auto* g = static_cast<TRadioGroup*>(w);
            QCOMPARE(i->role(), QAccessible::Grouping);
            QCOMPARE(name, g->title());
            // The group's value is the chosen button's text, or empty when itemIndex is -1 and
            // nothing is chosen.
            QCOMPARE(i->text(QAccessible::Value),
                     g->itemIndex() >= 0 ? g->button(g->itemIndex())->text() : QString());
            // Each button must be a radio button whose parent interface is the group, and only the
            // button at itemIndex may be checked.
            for (int k = 0; k < g->count(); ++k) {
                QAccessibleInterface* item = of(g->button(k));
                QCOMPARE(item->role(), QAccessible::RadioButton);
                QCOMPARE(item->text(QAccessible::Name), g->item(k).Text);
                QCOMPARE(item->parent()->object(), g);
                QVERIFY(item->state().checkable);
                QCOMPARE(bool(item->state().checked), k == g->itemIndex());
            }
        }
        if (auto* e = qobject_cast<TVELKCostomEdit*>(w)) {
            // Date and integer masks must explain their format in the Description; other mask
            // kinds are not checked.
            const quint8 kind = e->Maske().MaskKind();
            if (kind == mkDate || kind == mkInteger)
                QVERIFY2(!i->text(QAccessible::Description).isEmpty(), qPrintable(describe(i)));
        }
    }
}

void checkExpectations(QWidget* window, const std::vector<Expect>& expects) {
    const QList<QAccessibleInterface*> tree = visibleTree(of(window));
    for (const Expect& e : expects) {
        const QString object = QString::fromLatin1(e.object);
        QAccessibleInterface* found = nullptr;
        // found is overwritten on every match, so if an object name appears twice, the last one in
        // tree order is checked.
        for (QAccessibleInterface* i : tree)
            if (i->object() && i->object()->objectName() == object)
                found = i;
        // A failed check returns from this helper only; the test is still marked failed.
        QVERIFY2(found, qPrintable(object + QStringLiteral(" is not in the accessible tree")));
        // The actual role is printed in hex so that the failure message names it.
        QVERIFY2(found->role() == e.role,
                 qPrintable(object + QStringLiteral(": role 0x") + QString::number(found->role(), 16)));
        QCOMPARE(found->text(QAccessible::Name), QString::fromUtf8(e.name));
        // A null pointer skips the check, but "" demands an empty value.
        if (e.value)
            QCOMPARE(found->text(QAccessible::Value), QString::fromUtf8(e.value));
        if (e.description)
            QCOMPARE(found->text(QAccessible::Description), QString::fromUtf8(e.description));
        if (e.checked != Check::Any)
            QVERIFY2(bool(found->state().checked) == (e.checked == Check::On), qPrintable(object));
    }
}

// Tab from the first stop around the window and back to it.
void checkTabCycle(QWidget* first, const QStringList& expected) {
    // Focus is given with a Tab reason, and processEvents lets the change take effect before it is
    // compared.
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(tabCycle(), expected);
}

// Every cycle that starts on a record tab ends with these three buttons.
const QStringList kRecordButtons{"B_Abschliesen", "B_Unterbrechen", "B_Rueckgaengig"};

struct WindowState {
    const char* page; // object name of the page in front
    std::vector<Expect> expects;
    // For the overview, the list is its whole cycle; for a record tab, only that tab's stops,
    // which windowTabCycle joins.
    QStringList tabStops; // the overview: from the tab bar on; a record tab: its own stops
};

// Fills a few controls of the page in front, so that values can be read back.
void fillPage(CaptureFixture& f, const QString& page) {
    // The values set here are the ones the table reads back. Stammdaten expects "Muster" as the
    // name and "männlich" for entry 1 of CoB_Geschlecht1.
    if (page == QLatin1String("TabSh_Stammdaten")) {
        f.c.DBEdit_Name->SetText(QStringLiteral("Muster"));
        f.choose(f.c.CoB_Geschlecht1, 1);
    } else if (page == QLatin1String("TabSh_Daten_01")) {
        f.choose(f.c.CoB_ASA, 2);
        f.group("RG_Herz")->setItemIndex(1);
        // Index -1 leaves RG_Lunge with nothing chosen, which the table expects as an empty value
        // with both buttons unchecked.
        f.group("RG_Lunge")->setItemIndex(-1);
        f.c.DBEdit_AN_DAUER->SetText(QStringLiteral("90"));
    } else if (page == QLatin1String("TabSh_AVB")) {
        // Choosing item 1 of RG_AVB_vorh gives the value "Ja" the table expects, which shows the
        // AVB fields.
        f.c.RG_AVB_vorh->setItemIndex(1);
        f.c.CoB_AVB1_Art->setCurrentIndex(0);
    }
}

const std::vector<WindowState>& windowStates() {
    // Built once. The order of the entries is the order of the tabs, which windowTabCycle relies
    // on.
    static const std::vector<WindowState> states{
        {"TabSh_Ueberblick",
         {{"PageControl1", Role::Client, "Registerkarten"},
          {"DBGrid1", Role::Table, "Datensätze"},
          {"RB_Daten_Alle", Role::RadioButton, "Alle Datensätze", nullptr, nullptr, Check::On},
          {"RB_Daten_NoExort", Role::RadioButton, "Nicht exp. Datensätze", nullptr, nullptr, Check::Off},
          {"CB_Fall_Einschr", Role::CheckBox, "Anzeige Einschränken"},
          {"B_Search", Role::Button, "Suchparameter"},
          {"NavFirst", Role::Button, "Erster Datensatz"},
          {"B_Neuer", Role::Button, "Neuer"},
          {"B_Aendern", Role::Button, "Ändern"},
          {"StatusPanel1", Role::StaticText, "Einrichtungs-ID: 4711"},
          {"StatusPanel2", Role::StaticText, "Anzahl: 2"}},
         {"Reiter", "DBGrid1", "RB_Daten_Alle", "CB_Fall_Einschr", "NavFirst", "NavPrior", "NavNext",
          "NavLast", "B_Neuer", "B_Aendern", "B_Delete"}},
        {"TabSh_Stammdaten",
         {{"DBEdit_Name", Role::EditableText, "Name", "Muster", ""},
          {"BEdit_Vorname", Role::EditableText, "Vorname", ""},
          {"DBEdit_GebDatum", Role::EditableText, "Geburtsdatum", "", "TT.MM.JJJJ"},
          {"CoB_Geschlecht1", Role::ComboBox, "Geschlecht", "männlich"},
          {"DBEdit_An_Datum1", Role::EditableText, "Anästhesiedatum", "", "TT.MM.JJJJ"},
          {"DBEdit_Alter1", Role::EditableText, "Alter in Jahren", nullptr, "ganze Zahl von 0 bis 130"},
          {"DBEdit_PatNummer", Role::EditableText, "PatNummer", ""},
          {"B_Abschliesen", Role::Button, "Abschließen"}},
         {"DBEdit_Name", "BEdit_Vorname", "DBEdit_GebDatum", "CoB_Geschlecht1", "DBEdit_An_Datum1",
          "DBEdit_PatNummer", "DBEdit_FallNummer"}},
        {"TabSh_Daten_01",
         {{"DBEdit_Einr_ID", Role::EditableText, "Einrichtungs-ID", "4711"},
          {"CoB_VersStufe", Role::ComboBox, "Versorgungsstufe", "Schwerpunktversorgung"},
          {"CoB_Fallart", Role::ComboBox, "Fallart", ""},
          {"CoB_ASA", Role::ComboBox, "ASA", "ASA II"},
          {"RG_Herz", Role::Grouping, "Herz", "Ja"},
          {"RG_Herz_0", Role::RadioButton, "Nein", nullptr, nullptr, Check::Off},
          {"RG_Herz_1", Role::RadioButton, "Ja", nullptr, nullptr, Check::On},
          {"RG_Lunge", Role::Grouping, "Lunge", ""},
          {"RG_Lunge_0", Role::RadioButton, "Nein", nullptr, nullptr, Check::Off},
          {"RG_Lunge_1", Role::RadioButton, "Ja", nullptr, nullptr, Check::Off},
          {"RG_Kreislauf", Role::Grouping, "Kreislauf", "Nein"},
          {"DBEdit_AN_DAUER", Role::EditableText, "Arztbindungszeit", "90", "ganze Zahl von 1 bis 2160"},
          {"DBEdit_Schnitt_Naht", Role::EditableText, "Schnitt-Naht Dauer", "", "ganze Zahl von 0 bis 2160"},
          {"DBEdit_PUEW_DAUER", Role::EditableText, "Post.An./AWR-Dauer", "", "ganze Zahl von 0 bis 2160"}},
         // The header fields hold the site's values and are locked.
         {"CoB_Fallart", "CoB_Fachabteilung", "CoB_Dringlich", "CoB_ASA", "RG_Herz", "RG_Lunge", "RG_Kreislauf",
          "RG_Neurol_ZNS", "RG_Stoffechs", "RG_Adipositas", "DBEdit_AN_DAUER", "DBEdit_Schnitt_Naht",
          "DBEdit_PUEW_DAUER"}},
        {"TabSh_Daten_02",
         {{"RG_TIVA", Role::Grouping, "TIVA", "Nein"},
          {"RG_TIVA_0", Role::RadioButton, "Nein", nullptr, nullptr, Check::On},
          {"RG_Standby", Role::Grouping, "Standby/Moni.Care", "Nein"},
          {"CoB_Tracer", Role::ComboBox, "Tracer", ""},
          {"RG_Ultraschall_ZVK", Role::Grouping, "Ultras. bei ZVK", "Nein"}},
         QStringList{"RG_TIVA",
                     "RG_BalancAN",
                     "RG_RSI",
                     "RG_SpinalAn",
                     "RG_EDA_lumbal",
                     "RG_EDA_thorakal",
                     "RG_periph_Regio",
                     "RG_Region_Kath",
                     "RG_AnalgosSed",
                     "RG_Standby",
                     "CoB_Tracer",
                     "RG_Maske",
                     "RG_Supragl_LW",
                     "RG_Intratrach_LW",
                     "RG_Endobr_LW",
                     "RG_SpontanAtm",
                     "RG_unterst_Beatm",
                     "RG_kontroll_Beatm",
                     "RG_Sonst_Beatm",
                     "RG_invasiv_Blutdrm",
                     "RG_erweit_Monit",
                     "RG_ZNS_Monit",
                     "RG_Ultraschall_Herz",
                     "RG_Ultraschall_RA",
                     "RG_Ultraschall_ZVK"}},
        {"TabSh_AVB",
         {{"RG_AVB_vorh", Role::Grouping, "AVB vorhanden", "Ja"},
          {"GroupBox_AVB1", Role::Grouping, "AVB 1"},
          {"CoB_AVB1_Art", Role::ComboBox, "AVB-Art:", "Hypoxämie"},
          {"CoB_AVB1_SG", Role::ComboBox, "Schweregrad:", ""},
          {"CoB_AVB3_ZP", Role::ComboBox, "Zeitpunkt:", ""},
          {"B_AVB2_Clear", Role::Button, "AVB2 Löschen"}},
         {"RG_AVB_vorh", "CoB_AVB1_Art", "CoB_AVB1_SG", "CoB_AVB1_ZP", "CoB_AVB2_Art", "CoB_AVB2_SG",
          "CoB_AVB2_ZP", "B_AVB2_Clear", "CoB_AVB3_Art", "CoB_AVB3_SG", "CoB_AVB3_ZP", "B_AVB3_Clear"}},
        {"TabSh_Entlassung",
         {{"RG_AWR", Role::Grouping, "Aufwachraum", "Nein"},
          {"CoB_Verlegung", Role::ComboBox, "Verlegung", ""},
          {"RG_Awareness", Role::Grouping, "Awareness", "Nein"},
          {"DBEdit_DatensatzNr", Role::EditableText, "Datensatz Nummer", "3"},
          {"DBEdit_ErfassSyst", Role::EditableText, "Erfassungssystem",
           "VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])"},
          {"DBEdit_Version", Role::EditableText, "Version", "3.0"}},
         {"RG_AWR", "CoB_Verlegung", "RG_Uebelkeit", "RG_Erbrechen", "RG_Zittern", "RG_Hypothermie",
          "RG_Schmerzen", "RG_Part_Eff", "RG_Unzur_Eff", "RG_Awareness", "DBEdit_DatensatzNr",
          "DBEdit_ErfassSyst"}},
    };
    return states;
}

// The Tab stops from the tab bar with the given tab in front: Tab runs on through the record
// tabs after it (the adverse events shown only on their own tab's state), then the buttons.
QStringList windowTabCycle(const WindowState& state) {
    // The overview's list is already its whole cycle from the tab bar.
    if (qstrcmp(state.page, "TabSh_Ueberblick") == 0)
        return state.tabStops;
    QStringList stops{QStringLiteral("Reiter")};
    bool reached = false;
    for (const WindowState& s : windowStates()) {
        // reached turns true at the state's own page and stays true, so pages before it add
        // nothing.
        reached = reached || qstrcmp(s.page, state.page) == 0;
        if (!reached || qstrcmp(s.page, "TabSh_Ueberblick") == 0)
            continue;
        // A page other than AVB in front leaves only the AVB group as a Tab stop on the AVB page.
        // For Daten_02 in front, the cycle is Reiter, the Daten_02 stops, RG_AVB_vorh, the
        // Entlassung stops, then the record buttons.
        const bool avbHidden = qstrcmp(s.page, "TabSh_AVB") == 0 && qstrcmp(state.page, "TabSh_AVB") != 0;
        stops += avbHidden ? QStringList{QStringLiteral("RG_AVB_vorh")} : s.tabStops;
    }
    return stops + kRecordButtons;
}

// A dialog with its table, built on demand.
struct DialogCase {
    const char* name;
    // Builds a new dialog that the test then owns; it gets the fixture so that it can copy items
    // or use the data module.
    std::function<QDialog*(CaptureFixture&)> make;
    std::vector<Expect> expects;
    // The first entry is also looked up by object name as the starting focus.
    QStringList tabStops; // from the first control the dialog focuses on
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test, so the accessible interfaces under test are installed before
    // any window is built.
    void initTestCase() { installAccessibleWidgets(); }

    // --- The main window in every state ------------------------------------------------------

    void mainWindowReadsAsItShows_data() {
        QTest::addColumn<int>("state");
        // One data row per window state, named after its page.
        for (int i = 0; i < static_cast<int>(windowStates().size()); ++i)
            QTest::newRow(windowStates()[i].page) << i;
    }

    void mainWindowReadsAsItShows() {
        QFETCH(int, state);
        const WindowState& s = windowStates()[state];
        // The expected texts "Einrichtungs-ID: 4711" and "4711" in the table come from this
        // fixture.
        CaptureFixture f({QStringLiteral("4711"), 2});
        TFormSURK_QZ3& w = f.w();
        f.addRecord(1, QStringLiteral("Muster"), 0, 0);
        f.addRecord(2, QStringLiteral("Beispiel"), 1, 0);
        // Refreshes the overview so that the grid and the count show the two records, which
        // StatusPanel2 reads as "Anzahl: 2".
        w.overview().RefreshOverview();
        QWidget* page = f.c.page(QString::fromLatin1(s.page));
        QVERIFY(page);
        // A record tab is reached only with a record open, so a new one is begun first.
        if (page != f.c.TabSh_Ueberblick) {
            f.click(f.c.B_Neuer);
            f.c.PageControl1->setCurrentWidget(page);
            fillPage(f, QString::fromLatin1(s.page));
        }
        // Lets the page switch and the filled values settle before the tree is read.
        QApplication::processEvents();

        checkEveryControl(&w);
        checkExpectations(&w, s.expects);
        checkTabCycle(f.c.PageControl1->tabBar(), windowTabCycle(s));
        QCOMPARE(accessKeyClashes(&w), QStringList());
        // Reading the window must not have raised any prompt.
        QVERIFY(f.prompts.all.isEmpty());
    }

    // --- The status bar ----------------------------------------------------------------------

    // That a change is announced needs a platform bridge; screen_check.py listens for it.
    void statusPanelsReadTheirCurrentText() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        QAccessibleInterface* id = of(f.c.StatusPanel1);
        QAccessibleInterface* count = of(f.c.StatusPanel2);
        QAccessibleInterface* record = of(f.c.StatusPanel3);
        // The panels must sit inside a status bar, so screen readers find them there.
        QCOMPARE(id->parent()->role(), QAccessible::StatusBar);
        QCOMPARE(id->text(QAccessible::Name), QStringLiteral("Einr_ID"));
        QCOMPARE(count->text(QAccessible::Name), QStringLiteral("Anzahl: 0"));
        QCOMPARE(record->text(QAccessible::Name), QString());

        // The panel's name follows its text at once, without a refresh.
        w.ShowFacilityId(QStringLiteral("1234"));
        QCOMPARE(id->text(QAccessible::Name), QStringLiteral("Einrichtungs-ID: 1234"));

        f.addRecord(7, QStringLiteral("Muster"), 0, 0);
        w.overview().RefreshOverview();
        QCOMPARE(count->text(QAccessible::Name), QStringLiteral("Anzahl: 1"));

        // Opening the record writes its summary into the third panel.
        f.click(f.c.B_Aendern);
        QCOMPARE(record->text(QAccessible::Name),
                 QStringLiteral("ID: 7; Name: Muster; Vorname: Max; GebDatum: 01.02.1970; "));
        f.click(f.c.B_Unterbrechen);
        QCOMPARE(record->text(QAccessible::Name), QStringLiteral("Datensatz 7 gespeichert (unterbrochen)"));
        // Storing an interrupted record does not change the count.
        QCOMPARE(count->text(QAccessible::Name), QStringLiteral("Anzahl: 1"));
    }

    // After "Unterbrechen" (Alt+U) and "Abschließen" (Enter on the button) the record panel
    // says what was stored, read as its accessible name; "Neuer" (Alt+N) empties it again.
    // That the new name is announced needs a platform bridge: screen_check.py listens for it.
    void storeIsReadInTheStatusBar() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        QLabel* panel = f.c.StatusPanel3;
        QAccessibleInterface* record = of(panel);
        const auto focused = [] { return QApplication::focusWidget(); };
        const auto says = [&](const QString& text) {
            QCOMPARE(panel->text(), text);
            QCOMPARE(record->text(QAccessible::Name), text);
        };

        // The key goes to whatever has focus, as a user's would; QTRY_COMPARE waits until the
        // state changes.
        QTest::keyClick(focused(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        f.c.DBEdit_Name->setFocus();
        // Typed key by key, so the edit changes as it does under real input.
        QTest::keyClicks(f.c.DBEdit_Name, QStringLiteral("Muster"));
        QTest::keyClick(focused(), Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        // An interrupted store must not ask anything; the message lists any prompts that appeared.
        QVERIFY2(f.prompts.all.isEmpty(), qPrintable(f.prompts.all.join(u'|')));
        says(QStringLiteral("Datensatz 1 gespeichert (unterbrochen)"));

        // Opened again ("Ändern", Alt+D), completed by Enter on "Abschließen".
        QTest::keyClick(focused(), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(w.lifecycle().state(), RecordLifecycle::State::Change);
        // Fills the record so that completing it raises no prompt, which is checked below.
        f.fillValidRecord();
        f.c.B_Abschliesen->setFocus();
        // Completion is done by Return on the focused button, not by a click.
        QTest::keyClick(f.c.B_Abschliesen, Qt::Key_Return);
        QTRY_COMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QVERIFY2(f.prompts.all.isEmpty(), qPrintable(f.prompts.all.join(u'|')));
        says(QStringLiteral("Datensatz 1 gespeichert (abgeschlossen)"));

        QTest::keyClick(focused(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        // A new record empties the panel, so its name is empty too.
        says(QString());
    }

    // --- Yes/no groups and choice lists ------------------------------------------------------

    void yesNoGroupsAreChosenThroughTheirRadioButtons() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        // Forty yes/no groups are expected on a new record.
        QCOMPARE(f.c.yesNoGroups().size(), 40);
        for (TRadioGroup* g : f.c.yesNoGroups()) {
            QAccessibleInterface* group = of(g);
            QAccessibleInterface* nein = of(g->button(0));
            QAccessibleInterface* ja = of(g->button(1));
            // A new record starts every group at "Nein".
            QCOMPARE(group->text(QAccessible::Value), QStringLiteral("Nein"));
            QVERIFY(group->indexOfChild(nein) >= 0 && group->indexOfChild(ja) >= 0);

            // Choosing "Ja" as an automation tool does: the group follows, "Nein" is released.
            QVERIFY(
                ja->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            // The toggle action is what automation tools send; the group must follow it.
            ja->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCOMPARE(g->itemIndex(), 1);
            QVERIFY(ja->state().checked && !nein->state().checked);
            QCOMPARE(group->text(QAccessible::Value), QStringLiteral("Ja"));
            // Choosing the chosen item again keeps it.
            ja->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            // Toggling a checked radio button does not clear it, so the index stays 1.
            QCOMPARE(g->itemIndex(), 1);

            // "Nothing selected" stays possible for the program.
            g->setItemIndex(-1);
            QVERIFY(!ja->state().checked && !nein->state().checked);
            QCOMPARE(group->text(QAccessible::Value), QString());
        }
        // A disabled group cannot be changed from outside.
        TRadioGroup* herz = f.group("RG_Herz");
        herz->setEnabled(false);
        // The toggle goes to the disabled group's "Ja" button; an index of 1 afterwards would mean
        // it went through.
        of(herz->button(1))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(herz->itemIndex(), -1);
    }

    void choiceListsKeepTheirNameWhenAnEntryIsChosen() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        QAccessibleInterface* combo = of(f.c.CoB_Fachabteilung);
        QCOMPARE(combo->text(QAccessible::Name), QStringLiteral("Fachabteilung"));
        // Before a choice the value is empty, but the name is already set.
        QCOMPARE(combo->text(QAccessible::Value), QString());

        f.choose(f.c.CoB_Fachabteilung, 1);
        QVERIFY(!f.c.CoB_Fachabteilung->currentText().isEmpty());
        QCOMPARE(combo->text(QAccessible::Name), QStringLiteral("Fachabteilung"));
        QCOMPARE(combo->text(QAccessible::Value), f.c.CoB_Fachabteilung->currentText());

        // The drop-down list is the box's child and opens and closes by the box's action.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Daten_01);
        QApplication::processEvents();
        // Child 0 must be the box's own drop-down view.
        QAccessibleInterface* list = combo->child(0);
        QVERIFY(list);
        QCOMPARE(list->object(), f.c.CoB_Fachabteilung->view());
        QCOMPARE(combo->indexOfChild(list), 0);
        QCOMPARE(list->childCount() > 0, true);
        // The same action opens the list and, sent again, closes it; QTRY waits for the popup.
        combo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(f.c.CoB_Fachabteilung->view()->isVisible());
        QVERIFY(combo->state().expanded);
        combo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(!f.c.CoB_Fachabteilung->view()->isVisible());
    }

    // --- Dialogs and message boxes -----------------------------------------------------------

    void dialogsReadAsTheyShow_data() {
        QTest::addColumn<int>("dialog");
        // One data row per dialog case, named after the case.
        for (int i = 0; i < static_cast<int>(dialogCases().size()); ++i)
            QTest::newRow(dialogCases()[i].name) << i;
    }

    void dialogsReadAsTheyShow() {
        QFETCH(int, dialog);
        const DialogCase& c = dialogCases()[dialog];
        CaptureFixture f({QStringLiteral("4711"), 2});
        // The unique_ptr deletes the dialog even when a check returns early.
        std::unique_ptr<QDialog> d(c.make(f));
        d->show();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        checkEveryControl(d.get());
        checkExpectations(d.get(), c.expects);
        // The cycle starts at the first listed stop, found by its object name.
        QWidget* first = d->findChild<QWidget*>(c.tabStops.first());
        QVERIFY(first);
        checkTabCycle(first, c.tabStops);
        QCOMPARE(accessKeyClashes(d.get()), QStringList());
        d->hide();
    }

    // F1: the help opens in its table, which the arrow and page keys walk and scroll, and a
    // screen reader reads it as a table, row by row: key and meaning, a heading per section.
    void keyboardHelpIsWalkedByKeysAndReadRowByRow() {
        CaptureFixture f({QStringLiteral("4711"), 2});
        f.w().activateWindow();
        // The main window must be active for F1 to reach it.
        QVERIFY(QTest::qWaitForWindowActive(&f.w()));
        const auto focused = [] { return QApplication::focusWidget(); };
        // Set only at the end of the handler, so a check that fails inside it leaves ran false and
        // the test fails below.
        bool ran = false;
        ModalDriver driver;
        driver.then<TDLGTastatur>([&](TDLGTastatur& d) {
            // Closed also when a check fails on the way.
            const auto closer = qScopeGuard([&d] {
                if (d.isVisible())
                    d.reject();
            });
            QTableWidget* g = d.Grid_Tastatur;
            QTRY_COMPARE(focused(), g);
            QCOMPARE(g->currentRow(), 0);

            // The table as a screen reader gets it: every row of every section in order.
            QAccessibleTableInterface* table = of(g)->tableInterface();
            QVERIFY(table);
            QCOMPARE(table->columnCount(), 2);
            QCOMPARE(table->columnDescription(0), QStringLiteral("Taste"));
            QCOMPARE(table->columnDescription(1), QStringLiteral("Wirkung"));
            // A missing cell yields a marker text, so the comparison fails with a readable value.
            const auto cellText = [table](int row, int column) {
                QAccessibleInterface* cell = table->cellAt(row, column);
                return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
            };
            // Each section takes one title row, then one row per key. For example, 6 sections with
            // 4 keys each give 30 rows.
            int row = 0;
            for (const TDLGTastatur::Section& s : d.sections()) {
                QCOMPARE(cellText(row++, 0), s.title);
                for (const auto& [key, meaning] : s.rows) {
                    QCOMPARE(cellText(row, 0), key);
                    QCOMPARE(cellText(row, 1), meaning);
                    ++row;
                }
            }
            QCOMPARE(table->rowCount(), row);
            // More than five sections: one for the window, the rest for the tabs.
            QVERIFY(d.sections().size() > 5); // the keys of the window and of every tab

            // Down reaches the first key; the row read out is the row in focus.
            QTest::keyClick(focused(), Qt::Key_Down);
            QCOMPARE(g->currentRow(), 1);
            // The selected row the table interface reports must be the current row.
            QCOMPARE(table->selectedRows(), QList<int>{1});
            QVERIFY(table->cellAt(1, 0)->state().focused);
            // Page Down scrolls on to rows not yet seen; End reaches the last row.
            const int before = g->verticalScrollBar()->value();
            QTest::keyClick(focused(), Qt::Key_PageDown);
            QVERIFY(g->currentRow() > 5);
            QVERIFY(g->verticalScrollBar()->value() > before);
            QTest::keyClick(focused(), Qt::Key_End);
            QCOMPARE(g->currentRow(), g->rowCount() - 1);
            // The last row must lie within the visible viewport after End.
            QVERIFY(g->viewport()->rect().intersects(g->visualRect(g->currentIndex())));
            QCOMPARE(table->selectedRows(), QList<int>{g->rowCount() - 1});
            QTest::keyClick(focused(), Qt::Key_Home);
            // Home scrolls back to the top.
            QCOMPARE(g->verticalScrollBar()->value(), 0);

            // Tab leaves the table for "Schließen"; Return closes.
            QTest::keyClick(focused(), Qt::Key_Tab);
            // Tab leaves the table straight for the button, with no other stop between.
            QCOMPARE(focused(), d.OKBtn);
            QTest::keyClick(focused(), Qt::Key_Return);
            ran = true;
        });
        // F1 opens the help; ran is checked right after, so the handler must have run and closed
        // the dialog by then.
        QTest::keyClick(f.c.B_Neuer, Qt::Key_F1);
        QVERIFY(ran);
        QVERIFY(driver.allUsed());
        // Dialogs the driver did not expect are recorded here; none may appear.
        QCOMPARE(driver.unexpected, QStringList());
    }

    void messageBoxesReadTheirTextAndButtons() {
        QtPrompts prompts(TFormSURK_QZ3::captureSystemText());
        QStringList texts, clashes;
        QString unnamed;
        QTimer poll;
        // Every 5 ms the handler looks for a shown message box.
        poll.setInterval(5);
        QElapsedTimer waited;
        waited.start();
        connect(&poll, &QTimer::timeout, this, [&] {
            // Only a visible QMessageBox that is the active modal widget is handled; anything else
            // waits for the next tick.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // An access key reaches a box only once it is the active window, which can take a
            // while on a loaded machine; a box that never gets there fails instead of hanging.
            if (!box->isActiveWindow()) {
                // After 30 s without the box becoming active, it is rejected so that ask returns
                // and the test ends.
                if (waited.elapsed() > 30000) {
                    poll.stop();
                    box->reject();
                }
                return;
            }
            // Stopped before reading, so the box is inspected and answered only once.
            poll.stop();
            for (QAccessibleInterface* i : visibleTree(of(box))) {
                // Collects each interface's name and value, so the text and the button labels can
                // be searched below.
                texts << i->text(QAccessible::Name) << i->text(QAccessible::Value);
                if (i->state().focusable && i->text(QAccessible::Name).isEmpty())
                    unnamed = describe(i);
            }
            clashes = accessKeyClashes(box);
            // Answered by its access key.
            QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
        });
        poll.start();
        QVERIFY(!prompts.ask(QStringLiteral("Erste Zeile\r\nzweite Zeile")));
        // The message's "\r\n" must reach the reader as a single "\n".
        QVERIFY2(texts.contains(QStringLiteral("Erste Zeile\nzweite Zeile")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Ja")) && texts.contains(QStringLiteral("Nein")));
        QCOMPARE(unnamed, QString());
        QCOMPARE(clashes, QStringList());
    }

    // --- Masked edits ------------------------------------------------------------------------

    void maskedEditsDescribeTheirCurrentFormat() {
        TVELKEdit edit;
        edit.setObjectName(QStringLiteral("Feld"));
        QAccessibleInterface* i = of(&edit);
        // With no mask set, the description is empty.
        QCOMPARE(i->text(QAccessible::Description), QString());
        edit.Maske().SetStr(QStringLiteral("D 10;TT.MM.JJJJ"));
        QCOMPARE(i->text(QAccessible::Description), QStringLiteral("TT.MM.JJJJ"));
        edit.Maske().SetStr(QStringLiteral("I 00;(>1;<2160)"));
        // The description follows each change of the mask at once.
        QCOMPARE(i->text(QAccessible::Description), QStringLiteral("ganze Zahl von 1 bis 2160"));
        // A value is read as the value, the template never.
        edit.SetText(QStringLiteral("15"));
        QCOMPARE(i->text(QAccessible::Value), QStringLiteral("15"));
        // Removing the mask empties the description again.
        edit.SetMaske(nullptr);
        QCOMPARE(i->text(QAccessible::Description), QString());
    }

private:
    // Static so that the _data slot and the test slot share one table.
    static const std::vector<DialogCase>& dialogCases();
};

const std::vector<DialogCase>& AccessibilityTest::dialogCases() {
    // Built once on first use; each entry's make builds a fresh dialog per run.
    static const std::vector<DialogCase> cases{
        {"Einrichtungs-ID",
         [](CaptureFixture&) {
             auto* d = new TEinr_ID_Dlg;
             // The edit is expected to show this ID.
             d->Einr_ID = QStringLiteral("4711");
             return d;
         },
         {{"Einr_ID_Dlg", Role::Dialog, "Festlegung der Einrichtungs-ID"},
          {"VELKEdit_Einr_ID", Role::EditableText, "Einrichtungs-ID", "4711"},
          {"OKBtn", Role::Button, "OK"}},
         {"VELKEdit_Einr_ID", "OKBtn"}},
        {"Versorgungsstufe",
         [](CaptureFixture& f) {
             auto* d = new TVersStufeDlg;
             d->CopyItemsFrom(f.c.CoB_VersStufe);
             // "Fachklinik" in the table is the entry this VersStufe selects among the items
             // copied from the main window's box.
             d->VersStufe = 8;
             return d;
         },
         {{"VersStufeDlg", Role::Dialog, "Versorgungsstufe ändern"},
          {"CoB_VersorgStufe", Role::ComboBox, "Versorgungsstufe", "Fachklinik"},
          {"OKBtn", Role::Button, "OK"}},
         {"CoB_VersorgStufe", "OKBtn"}},
        {"Suche",
         [](CaptureFixture&) { return new TSearch_Dlg; },
         {{"Search_Dlg", Role::Dialog, "Parameter für den Patientensuchdialog"},
          {"B_ClearValues", Role::Button, "Lösche alle vorgegebenen Werte"},
          {"Edit_Nachname", Role::EditableText, "Nachname", ""},
          {"CB_NachName_Like", Role::CheckBox, "(im Namen enthalten)", nullptr, nullptr, Check::Off},
          {"Edit_VorgNr", Role::EditableText, "Eintrags-ID"},
          {"GroupBox_AnZeitraum", Role::Grouping, "Anästhesie-Zeitraum"},
          {"Edit_An_Von", Role::EditableText, "Von", "", "TT.MM.JJJJ"},
          {"Edit_An_Bis", Role::EditableText, "Bis", "", "TT.MM.JJJJ"},
          {"Edit_GebDatum", Role::EditableText, "Geburtsdatum", "", "TT.MM.JJJJ"},
          {"Edit_SAP_FallNummer", Role::EditableText, "Fallnummer"}},
         {"Edit_Nachname", "CB_NachName_Like", "Edit_Vorname", "CB_Vorname_Like", "Edit_VorgNr",
          "Edit_An_Von", "Edit_An_Bis", "Edit_GebDatum", "Edit_SAP_PatNummer", "Edit_SAP_FallNummer", "OKBtn",
          "B_ClearValues"}},
        {"Sortierung",
         [](CaptureFixture&) {
             auto* d = new TSortOrderDlg;
             // NAME in the order makes CB_Name checked; CB_GebDatum, absent from it, stays
             // unchecked.
             d->SortOrder = QStringLiteral("NAME;EINTRAG_ID");
             return d;
         },
         {{"SortOrderDlg", Role::Dialog, "Festlegung der Sortierungsparameter"},
          {"GroupBox_SortiertNach", Role::Grouping, "Sortiert nach.."},
          {"CB_Name", Role::CheckBox, "Name", nullptr, nullptr, Check::On},
          {"CB_GebDatum", Role::CheckBox, "Geb-Datum", nullptr, nullptr, Check::Off},
          {"LB_SortOrder", Role::List, "Sortierreihenfolge"},
          {"B_Reset", Role::Button, "Reset"}},
         {"CB_ID", "CB_Name", "CB_Vorname", "CB_GebDatum", "CB_AnDatum", "CB_Patnummer", "CB_Fallnummer",
          "B_Reset", "OKBtn"}},
        {"Export",
         [](CaptureFixture& f) {
             auto* d = new TSURK_Export_Dlg(&f.dm);
             // The year passed here is the value "2010" expected in SpinEdit_Jahr.
             d->prepare(2010, QStringLiteral("4711"));
             return d;
         },
         {{"SURK_Export_Dlg", Role::Dialog, "Festlegung der Parameter für den SURK-Export"},
          {"GroupBox_Grob", Role::Grouping, "Zeitraum (grobe Festlegung)"},
          {"RB_Jahr", Role::RadioButton, "Gesamtjahr"},
          {"SpinEdit_Jahr", Role::SpinBox, "Jahr", "2010"},
          {"CB_Von", Role::ComboBox, "Von Anfang:"},
          {"Edit_Zeitraum", Role::EditableText, "Gewählter Zeitraum"},
          {"VELKEdit_Von", Role::EditableText, "Von:", nullptr, "TT.MM.JJJJ"},
          {"RB_Exp_NoneExport", Role::RadioButton,
           "Export der Datensätze, die bislang noch NICHT exportiert wurden.", nullptr, nullptr, Check::On},
          {"Edit_Exp_F_Name", Role::EditableText, "Export-Datei:"},
          {"CB_Testlauf", Role::CheckBox,
           "Nur Testlauf: D.h. exportierte Datensätze werden nicht als exportiert registriert!"},
          {"B_Export", Role::Button, "Erstelle Export-Datei"}},
         // The coarse choice is one Tab stop, entered at its first button.
         {"SpinEdit_Jahr", "B_RB_Reset", "Edit_Zeitraum", "Button_Freischalten", "RB_Exp_NoneExport",
          "Edit_Exp_F_Name", "B_Browser", "CB_Testlauf", "B_Export", "RB_1Quartal"}},
        {"Auswertung",
         [](CaptureFixture& f) {
             auto* d = new TFrmAuswertung(&f.dm);
             d->prepare(QStringLiteral("4711"));
             return d;
         },
         {{"SpinEdit_Jahr", Role::SpinBox, "Jahr"},
          {"CoB_Zeitraum", Role::ComboBox, "Zeitraum", "Gesamtjahr"},
          {"VELKEdit_Von", Role::EditableText, "Von", nullptr, "TT.MM.JJJJ"},
          {"B_Uebernehmen", Role::Button, "Zeitraum übernehmen"},
          {"Grid_Uebersicht", Role::Table, "Übersicht nach Monaten"},
          {"B_Pdf", Role::Button, "Als PDF speichern..."},
          {"B_Schliessen", Role::Button, "Schließen"}},
         {"SpinEdit_Jahr", "CoB_Zeitraum", "Reiter", "Grid_Uebersicht", "B_Drucken", "B_Pdf", "B_Schliessen"}},
        {"Über",
         [](CaptureFixture&) { return new TFRMAboutVELK(nullptr); },
         {{"Button2", Role::Button, "Disclosure"}, {"Button1", Role::Button, "Schließen"}},
         {"Button2", "Button1"}},
        {"Tastatur",
         [](CaptureFixture& f) {
             auto* d = new TDLGTastatur;
             // The sections come from the main window, so the dialog shows the real key table.
             d->setSections(f.w().keyboardHelp());
             return d;
         },
         {{"DLGTastatur", Role::Dialog, "Tastatur"},
          {"Grid_Tastatur", Role::Table, "Tastenbelegung"},
          {"OKBtn", Role::Button, "Schließen"}},
         {"Grid_Tastatur", "OKBtn"}},
        {"Disclosure",
         [](CaptureFixture&) { return new TDLGDisclosure(qEnvironmentVariable("SURK_STAGE_DIR")); },
         {{"DLGDisclosure", Role::Dialog,
           "Disclosure – weitere Informationen auf den Internetseiten von VELK"},
          {"RichEdit1", Role::StaticText, "Rechtliche Hinweise"},
          {"OKBtn", Role::Button, "Schließen"}},
         {"RichEdit1", "OKBtn"}},
    };
    return cases;
}

// Creates the application and runs every private slot above in order.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
