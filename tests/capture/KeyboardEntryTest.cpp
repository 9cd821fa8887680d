// The record tabs from the keyboard, with real key events: Tab across the tabs, the tab
// switching keys from every kind of control, yes/no groups by letter, choice lists by code,
// and the keyboard help. One program run serves every case; each case leaves the record as
// it found it where it matters.

#include "CaptureFixture.h"
#include "DLG_Tastatur.h"
#include "InputHint.h"
#include "ModalDriver.h"
#include "RecordTabNavigation.h"

#include <QTabBar>
#include <QTableWidget>

namespace {

// A Tab stop by name: an item of a yes/no group by its group, the tab bar as "Reiter".
QString stopName(const QWidget* w) {
    // A missing focus widget gives "<keine>", so a comparison against an expected stop fails with
    // a readable value instead of dereferencing null.
    if (!w)
        return QStringLiteral("<keine>");
    // The tab bar is reported as "Reiter" whatever its object name is; the data row "Stammdaten ←
    // Reiter" expects Shift+Tab from the first field to land there.
    if (qobject_cast<const QTabBar*>(w))
        return QStringLiteral("Reiter");
    // An item of a yes/no group is reported by its group's name, so expected stops such as
    // "RG_TIVA" hold whichever item of the group has the focus.
    if (qobject_cast<const TRadioGroup*>(w->parentWidget()))
        return w->parentWidget()->objectName();
    return w->objectName();
}

QWidget* focused() {
    return QApplication::focusWidget();
}

// Presses a key where the focus is, as the keyboard does.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The key goes to whatever has the focus now, so the widget under test handles it exactly as a
    // keyboard press. Two event passes let events posted while the first pass runs, such as a
    // queued focus move or tab switch, be handled before the caller checks the result.
    QTest::keyClick(focused(), static_cast<Qt::Key>(key), mods);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Each character is sent as its own key click with an event pass after it, so a choice list's
// keyboard search sees the keys one at a time, as typed. Only Latin-1 text can be typed this way.
void type(const QString& text) {
    for (QChar c : text) {
        QTest::keyClick(focused(), c.toLatin1());
        QCoreApplication::processEvents();
    }
}

} // namespace

// A single fixture with one new record serves every case. init puts the adverse events back to
// "no" and empties the prompt log, and cleanup fails a case that left any prompt behind. Beeps are
// counted by the cases themselves.
class KeyboardEntryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CaptureFixture> f;

    // Searches every descendant of the window by object name and returns null when none matches.
    QWidget* control(const QString& name) const { return f->w().findChild<QWidget*>(name); }

    // The record tab that holds w.
    QWidget* pageOf(QWidget* w) const {
        // Walks up from w to the widget whose grandparent is the QTabWidget: Qt keeps the pages
        // inside a stack that the tab widget owns. Controls outside the tabs give null.
        for (QWidget* p = w; p; p = p->parentWidget())
            if (p->parentWidget() && qobject_cast<QTabWidget*>(p->parentWidget()->parentWidget()))
                return p;
        return nullptr;
    }

    // Brings the tab of a control to the front and gives it the focus as Tab would: a yes/no
    // group at its current item.
    void focusOn(const QString& name) {
        QWidget* w = control(name);
        QVERIFY2(w, qPrintable(name));
        f->c.PageControl1->setCurrentWidget(pageOf(w));
        QCoreApplication::processEvents();
        // A group is focused at its chosen item, or at its first item when nothing is chosen
        // (itemIndex -1 becomes 0), the same place Tab would reach.
        if (auto* g = qobject_cast<TRadioGroup*>(w))
            w = g->button(qMax(0, g->itemIndex()));
        // TabFocusReason makes controls that react to the reason for the focus behave as they
        // would after a Tab.
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Confirms the focus really arrived, so a failure here is not mistaken for a failure of
        // the key pressed afterwards.
        QCOMPARE(stopName(focused()), name);
    }

    void setAdverseEvents(bool present) {
        // Item 1 is "yes" (the letter test maps 'j' to 1). The event pass lets the adverse event
        // boxes show or hide before Tab order or visibility is checked.
        f->c.RG_AVB_vorh->setItemIndex(present ? 1 : 0);
        QCoreApplication::processEvents();
    }

    // The value a control shows, for "nothing changed".
    static QString valueOf(QWidget* w) {
        // Choice lists compare by index, groups by item and edits by text. Any other control, such
        // as a button, gives an empty string, so for those the check that nothing changed always
        // holds.
        if (auto* c = qobject_cast<QComboBox*>(w))
            return QString::number(c->currentIndex());
        if (auto* g = qobject_cast<TRadioGroup*>(w))
            return QString::number(g->itemIndex());
        if (auto* e = qobject_cast<TVELKCostomEdit*>(w))
            return e->Text();
        return {};
    }

    // The visible record tab step tabs away from page, round from the last to the first.
    QWidget* pageAfter(QWidget* page, int step) const {
        // Adding count before the modulo keeps the index non-negative: with 6 tabs, index 0 and
        // step -1 gives (0 - 1 + 6) % 6 = 5. The loop then keeps stepping past hidden tabs.
        QTabWidget* tabs = f->c.PageControl1;
        int i = tabs->indexOf(page);
        do
            i = (i + step + tabs->count()) % tabs->count();
        while (!tabs->isTabVisible(i));
        return tabs->widget(i);
    }

private Q_SLOTS:
    void initTestCase() {
        // The site has its facility id and care level: both header fields are locked.
        f = std::make_unique<CaptureFixture>(Site{QStringLiteral("4711"), 2});
        // "Neuer" opens a record, so the record tabs are shown and editable for every case of the
        // run.
        f->click(f->c.B_Neuer);
    }
    void cleanupTestCase() { f.reset(); }
    void init() {
        // Some cases turn the adverse events on, which changes the visible AVB controls and the
        // last Tab stop of the AVB tab. Resetting here keeps each case independent of the one
        // before.
        setAdverseEvents(false);
        f->prompts.clear();
    }
    void cleanup() { QCOMPARE(f->prompts.all, QStringList()); }

    // With adverse events on, the AVB tab ends at "B_AVB3_Clear" rather than at "RG_AVB_vorh". The
    // "Entlassung → Befehle" row leaves the last tab, so the focus moves to the command buttons
    // while the page stays the same.
    void tabGoesOnAcrossTheRecordTabs_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("adverseEvents");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("page");
        QTest::newRow("Stammdaten → Daten (1)") << "DBEdit_FallNummer" << true << false << "CoB_Fallart"
                                                << "TabSh_Daten_01";
        QTest::newRow("Daten (1) → Daten (2)") << "DBEdit_PUEW_DAUER" << true << false << "RG_TIVA"
                                               << "TabSh_Daten_02";
        QTest::newRow("Daten (2) → AVB") << "RG_Ultraschall_ZVK" << true << false << "RG_AVB_vorh"
                                         << "TabSh_AVB";
        QTest::newRow("AVB → Entlassung") << "RG_AVB_vorh" << true << false << "RG_AWR"
                                          << "TabSh_Entlassung";
        QTest::newRow("AVB mit Ereignissen → Entlassung") << "B_AVB3_Clear" << true << true << "RG_AWR"
                                                          << "TabSh_Entlassung";
        QTest::newRow("Entlassung → Befehle") << "DBEdit_ErfassSyst" << true << false << "B_Abschliesen"
                                              << "TabSh_Entlassung";
        QTest::newRow("Daten (1) ← Stammdaten") << "CoB_Fallart" << false << false << "DBEdit_FallNummer"
                                                << "TabSh_Stammdaten";
        QTest::newRow("Daten (2) ← Daten (1)") << "RG_TIVA" << false << false << "DBEdit_PUEW_DAUER"
                                               << "TabSh_Daten_01";
        QTest::newRow("AVB ← Daten (2)") << "RG_AVB_vorh" << false << false << "RG_Ultraschall_ZVK"
                                         << "TabSh_Daten_02";
        QTest::newRow("Entlassung ← AVB mit Ereignissen") << "RG_AWR" << false << true << "B_AVB3_Clear"
                                                          << "TabSh_AVB";
        QTest::newRow("Stammdaten ← Reiter") << "DBEdit_Name" << false << false << "Reiter"
                                             << "TabSh_Stammdaten";
    }

    void tabGoesOnAcrossTheRecordTabs() {
        QFETCH(QString, from);
        QFETCH(bool, forward);
        QFETCH(bool, adverseEvents);
        QFETCH(QString, to);
        QFETCH(QString, page);
        // The adverse events are set before focusing so that the tab's last stop exists before Tab
        // is pressed.
        setAdverseEvents(adverseEvents);
        focusOn(from);
        if (forward)
            press(Qt::Key_Tab);
        else
            press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(stopName(focused()), to);
        QCOMPARE(f->c.PageControl1->currentWidget()->objectName(), page);
    }

    // Within a tab Tab keeps the reading order.
    void tabKeepsTheOrderWithinATab() {
        focusOn(QStringLiteral("DBEdit_Name"));
        QStringList stops;
        // Seven Tabs from the name field; the last one leaves Stammdaten and lands on
        // "CoB_Fallart" on the next tab, so the step across tabs is checked in order too.
        for (int i = 0; i < 7; ++i) {
            press(Qt::Key_Tab);
            stops << stopName(focused());
        }
        QCOMPARE(stops,
                 (QStringList{"BEdit_Vorname", "DBEdit_GebDatum", "CoB_Geschlecht1", "DBEdit_An_Datum1",
                              "DBEdit_PatNummer", "DBEdit_FallNummer", "CoB_Fallart"}));
    }

    // The last field of a tab holding a text it refuses: neither Tab nor the tab switching
    // keys take the user away; the hint tells why.
    void refusedFieldKeepsItsTab() {
        focusOn(QStringLiteral("DBEdit_PUEW_DAUER"));
        // "-5" is below the field's minimum; the hint expects "Mindestens 0".
        type(QStringLiteral("-5"));
        for (const auto& [key, mods] :
             {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
              std::pair{Qt::Key_PageDown, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            press(key, mods);
            QCOMPARE(stopName(focused()), QStringLiteral("DBEdit_PUEW_DAUER"));
            QCOMPARE(f->c.PageControl1->currentWidget(), f->c.TabSh_Daten_01);
        }
        // One beep for each refused key, two in all.
        QCOMPARE(f->prompts.beeps, 2);
        TInputHint* hint = TInputHint::of(&f->w());
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Mindestens 0"));
        // Two Backspaces remove both typed characters, so the shared record goes back to an empty
        // field for the later cases.
        press(Qt::Key_Backspace);
        press(Qt::Key_Backspace);
        QCOMPARE(f->c.DBEdit_PUEW_DAUER->Text(), QString());
    }

    // An anaesthesia date after today is said beside the field when it is left; the field
    // keeps it ("Abschließen" refuses it later). A completion told at the same leave stays.
    void futureAnaesthesiaDateIsHintedWhenLeft_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The rows rely on today being 08.10.2010, the date the expected hint names. "011210" has
        // a two-digit year that is completed to 2010; the completion note comes first and is
        // joined to the future notice by " – ".
        QTest::addColumn<QString>("hint"); // empty: nothing about the future
        const QString future = QStringLiteral("Liegt in der Zukunft (heute ist der 08.10.2010)");
        QTest::newRow("future") << "01122010"
                                << "01.12.2010" << future;
        QTest::newRow("future, completed")
            << "011210"
            << "01.12.2010" << QStringLiteral("Ergänzt zu 01.12.2010 – ") + future;
        QTest::newRow("today") << "08102010"
                               << "08.10.2010" << QString();
        QTest::newRow("past") << "07102010"
                              << "07.10.2010" << QString();
    }
    void futureAnaesthesiaDateIsHintedWhenLeft() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, hint);
        TVELKDBEdit* date = f->c.DBEdit_An_Datum1;
        // The field is emptied and any earlier hint hidden, so a hint left over from another case
        // cannot count as told.
        date->SetText(QString());
        if (TInputHint* earlier = TInputHint::of(&f->w()))
            earlier->hide();
        focusOn(QStringLiteral("DBEdit_An_Datum1"));
        type(typed);
        press(Qt::Key_Tab);
        QCOMPARE(date->Text(), kept);
        const TInputHint* shown = TInputHint::of(&f->w());
        // A hint counts only if it is visible, belongs to this date field and speaks of the
        // future; a hint that only reports a completion does not count.
        const bool told = shown && shown->isVisible() && shown->field() == date &&
                          shown->text().contains(QStringLiteral("Zukunft"));
        QCOMPARE(told, !hint.isEmpty());
        if (told)
            QCOMPARE(shown->text(), hint);
        // A future date is kept, not refused, so it causes no beep.
        QCOMPARE(f->prompts.beeps, 0);
        date->SetText(QString());
    }

    void tabKeysSwitchFromEveryControl_data() {
        QTest::addColumn<QString>("name");
        // Every choice list that takes the focus, and one control of each other kind.
        setAdverseEvents(true);
        for (QComboBox* c : f->w().findChildren<QComboBox*>())
            if (pageOf(c) && pageOf(c) != f->c.TabSh_Ueberblick && c->isEnabled())
                QTest::newRow(qPrintable(c->objectName())) << c->objectName();
        for (const char* other : {"RG_Herz", "RG_AVB_vorh", "DBEdit_Name", "DBEdit_AN_DAUER", "B_AVB2_Clear"})
            QTest::newRow(other) << QString::fromLatin1(other);
    }

    void tabKeysSwitchFromEveryControl() {
        QFETCH(QString, name);
        setAdverseEvents(true);
        QWidget* w = control(name);
        QWidget* page = pageOf(w);
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(1);
        const QString before = valueOf(w);
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int step;
        } keys[] = {{Qt::Key_PageDown, Qt::ControlModifier, 1},
                    {Qt::Key_PageUp, Qt::ControlModifier, -1},
                    {Qt::Key_Tab, Qt::ControlModifier, 1},
                    {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1}};
        for (const auto& k : keys) {
            // Each key starts again from the control, because the key before it moved the focus to
            // another tab.
            focusOn(name);
            press(k.key, k.mods);
            // The expected tab is the neighbour of the control's own tab, wrapping around and
            // skipping hidden tabs.
            QWidget* expected = pageAfter(page, k.step);
            QCOMPARE(f->c.PageControl1->currentWidget()->objectName(), expected->objectName());
            // The focus went along to the first field of the new tab.
            QCOMPARE(focused(), RecordTabNavigation::firstTabStop(expected));
            QCOMPARE(valueOf(w), before);
        }
        QCOMPARE(f->prompts.beeps, 0);
    }

    void yesNoGroupsByLetter_data() {
        QTest::addColumn<QString>("name");
        for (const TRadioGroup* g : f->c.yesNoGroups())
            QTest::newRow(qPrintable(g->objectName())) << g->objectName();
    }

    void yesNoGroupsByLetter() {
        QFETCH(QString, name);
        auto* g = static_cast<TRadioGroup*>(control(name));
        focusOn(name);
        // The palette's text colour is what a "no" answer is expected to return to.
        const QColor normal = QApplication::palette(g).color(QPalette::Active, QPalette::WindowText);
        const struct {
            char key;
            int index;
        } keys[] = {{'j', 1}, {'n', 0}, {'1', 1}, {'0', 0}, {'J', 1}, {'N', 0}};
        for (const auto& k : keys) {
            // The key is sent straight to the button in focus, so it is that button that handles
            // the letter.
            QTest::keyClick(focused(), k.key);
            QCOMPARE(g->itemIndex(), k.index);
            QCOMPARE(focused(), g->button(k.index));
            // The colour rule and the adverse events follow as for a click.
            QCOMPARE(g->textColor(), k.index == 1 ? QColor(Qt::red) : normal);
            if (g == f->c.RG_AVB_vorh)
                QCOMPARE(f->c.GroupBox_AVB1->isVisible(), k.index == 1);
        }
        // Space keeps its meaning: it chooses the item in focus.
        g->button(1)->setFocus(Qt::OtherFocusReason);
        // Space on the focused "yes" button selects it, and a letter afterwards still works from
        // there.
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(g->itemIndex(), 1);
        QTest::keyClick(focused(), 'n');
        QCOMPARE(g->itemIndex(), 0);
    }

    void choiceListsByCode_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("code");
        // A digit prefix chooses the first code that starts with it: "13" gives 1301. In "17" no
        // Fachabteilung code goes on with 7, so the 7 starts a new code. Letters still search the
        // text ("w" gives 2), and a code the list lacks leaves nothing chosen (-1).
        QTest::newRow("ASA II") << "CoB_ASA"
                                << "2" << 2;
        QTest::newRow("AVB-Art, vierstellig") << "CoB_AVB1_Art"
                                              << "1301" << 1301;
        QTest::newRow("AVB-Art, Anfang des Schlüssels") << "CoB_AVB2_Art"
                                                        << "13" << 1301;
        QTest::newRow("Fachabteilung zweistellig") << "CoB_Fachabteilung"
                                                   << "10" << 10;
        QTest::newRow("Fachabteilung einstellig") << "CoB_Fachabteilung"
                                                  << "9" << 9;
        QTest::newRow("Ziffer ohne Fortsetzung beginnt neu") << "CoB_Fachabteilung"
                                                             << "17" << 7;
        QTest::newRow("Tracer 0") << "CoB_Tracer"
                                  << "0" << 0;
        QTest::newRow("Verlegung") << "CoB_Verlegung"
                                   << "7" << 7;
        QTest::newRow("Text wie bisher") << "CoB_Geschlecht1"
                                         << "w" << 2;
        QTest::newRow("kein solcher Schlüssel") << "CoB_ASA"
                                                << "7" << -1;
    }

    void choiceListsByCode() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(int, code);
        // The adverse events are turned on so that the AVB choice lists can take the focus.
        setAdverseEvents(true);
        auto* combo = static_cast<QComboBox*>(control(name));
        // With nothing chosen at the start, the result comes only from the typed digits.
        combo->setCurrentIndex(-1);
        focusOn(name);
        type(typed);
        QCOMPARE(ComboCode(combo), code);
        // Typing chooses an item without opening the popup.
        QVERIFY(!combo->view()->isVisible());
    }

    // A pause between two digits starts a new code, as with letters.
    void pauseStartsANewCode() {
        const int interval = QApplication::keyboardInputInterval();
        // With a 100 ms interval, the 150 ms wait counts as a pause, so "3" starts a new code
        // instead of making 13.
        QApplication::setKeyboardInputInterval(100);
        auto* combo = f->c.CoB_Fachabteilung;
        combo->setCurrentIndex(-1);
        focusOn(QStringLiteral("CoB_Fachabteilung"));
        type(QStringLiteral("1"));
        QTest::qWait(150);
        type(QStringLiteral("3"));
        // The interval is restored before the comparison, because a failing QCOMPARE returns from
        // the function and would otherwise leave it changed for the later cases.
        QApplication::setKeyboardInputInterval(interval);
        QCOMPARE(ComboCode(combo), 3);
    }

    // F1 and the menu "Programm" open the list of the window's keys.
    void keyboardHelpListsTheKeys() {
        QList<TDLGTastatur::Section> shown;
        ModalDriver driver;
        // Two handlers are queued, one for F1 and one for the menu entry. Each records the
        // sections, checks that a row mentions "Strg+Bild ab" and closes the dialog with Return.
        for (int i = 0; i < 2; ++i)
            driver.then<TDLGTastatur>([&](TDLGTastatur& d) {
                shown = d.sections();
                QVERIFY(
                    !d.Grid_Tastatur->findItems(QStringLiteral("Strg+Bild ab"), Qt::MatchContains).isEmpty());
                QTest::keyClick(&d, Qt::Key_Return);
            });
        focusOn(QStringLiteral("CoB_ASA"));
        press(Qt::Key_F1);
        QVERIFY(!shown.isEmpty());
        // Emptying the list between the two openings shows that the menu entry itself filled it
        // again.
        shown.clear();
        f->c.find<QAction>("Tastatur1")->trigger();
        // Both queued handlers must have run, and no other dialog may have appeared.
        QVERIFY(driver.allUsed());
        QCOMPARE(driver.unexpected, QStringList());

        // Returns the rows of the section with this title, or an empty list when there is no such
        // section.
        auto rows = [&](const QString& title) {
            for (const TDLGTastatur::Section& s : shown)
                if (s.title == title)
                    return s.rows;
            return QList<QPair<QString, QString>>();
        };
        const auto commands = rows(QStringLiteral("Befehle"));
        QVERIFY(commands.contains(qMakePair(QStringLiteral("Alt+N"), QStringLiteral("Neuer"))));
        QVERIFY(commands.contains(qMakePair(QStringLiteral("Alt+A"), QStringLiteral("Abschließen"))));
        QVERIFY(commands.contains(qMakePair(QStringLiteral("Alt+U"), QStringLiteral("Unterbrechen"))));
        QVERIFY(rows(QStringLiteral("Menü"))
                    .contains(qMakePair(QStringLiteral("F1"), QStringLiteral("Diese Hilfe"))));
        QVERIFY(rows(QStringLiteral("Registerkarte „Stammdaten“"))
                    .contains(qMakePair(QStringLiteral("Alt+G"), QStringLiteral("Geburtsdatum"))));
        QVERIFY(rows(QStringLiteral("Registerkarte „Entlassung“"))
                    .contains(qMakePair(QStringLiteral("Alt+G"), QStringLiteral("Verlegung"))));
        // Every listed access key of a tab reaches its field there.
        f->w().activateWindow();
        // After the dialogs close, the window must be active again, or the key sequences below
        // would not reach it.
        QVERIFY(QTest::qWaitForWindowActive(&f->w()));
        for (const TDLGTastatur::Section& s : shown) {
            // Only sections of record tabs are checked; the overview tab is skipped.
            if (!s.title.startsWith(QStringLiteral("Registerkarte „")) ||
                s.title.contains(QStringLiteral("Überblick")))
                continue;
            // Removes the 15-character prefix "Registerkarte „" and the closing quote:
            // "Registerkarte „Stammdaten“" gives "Stammdaten".
            const QString caption = s.title.mid(15).chopped(1);
            for (int i = 0; i < f->c.PageControl1->count(); ++i)
                if (f->c.PageControl1->tabText(i) == caption)
                    focusOn(stopName(RecordTabNavigation::firstTabStop(f->c.PageControl1->widget(i))));
            for (const auto& [key, label] : s.rows) {
                // Access keys are tried only while the current tab is still shown.
                if (!f->c.PageControl1->currentWidget()->isVisible())
                    continue;
                QTest::keySequence(focused(), QKeySequence(key));
                QCoreApplication::processEvents();
                // The access key must move the focus to a field on the same tab; the message names
                // the section and the key.
                QVERIFY2(pageOf(focused()) == f->c.PageControl1->currentWidget(), qPrintable(s.title + key));
            }
        }
    }
};

// Creates the application and runs every private slot as a test case against the single fixture.
QTEST_MAIN(KeyboardEntryTest)
#include "KeyboardEntryTest.moc"
