// The capture window against a real database: record tabs and their form, the record
// lifecycle and the overview list.

#include "CaptureFixture.h"
#include "ModalDriver.h"
#include "OverviewModel.h"
#include "RecordFields.h"
#include "RecordValue.h"

#include "ErrorApplication.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>

using State = RecordLifecycle::State;

namespace {

// Drives the capture window of the started program through CaptureFixture, which fixes the clock
// at 08.10.2010 10:00. The tests check what the user sees against the rows in SURK_QZ3_STAMMDATA
// and SURK_QZ3_DATA. Each slot builds its own fixture, so no test sees another's records; rows put
// in by addRecord or SQL are only listed after a refresh of the overview. Answers are queued on
// the recorded prompts before the click that asks, and messages, questions and beeps are read back
// afterwards. Data-driven slots pair a _data function of named rows with a body that fetches those
// columns.
const QString kRueckgaengigQuestion =
    QStringLiteral("Wollen Sie wirklich alle eingegebenen Daten verwerfen?");
const QString kCloseMessage = QStringLiteral("Das Programm kann noch nicht beendet werden!\r\n\r\n"
                                             "Bitte schließen Sie zuerst den aktuellen Datensatz ab,\r\n"
                                             "oder unterbrechen Sie die Eingabe!");

// A group counts as marked only when its text colour is exactly Qt::red; the tests expect that for
// the second item (code 1) and never for the first item or for no choice.
bool isRed(const TRadioGroup* g) {
    return g->textColor() == QColor(Qt::red);
}

// The record tab that holds w.
QWidget* pageOf(const CaptureControls& c, QWidget* w) {
    // Walks the tabs in order and returns the first whose widget tree contains w, or nullptr when
    // w lies on no tab; callers set the result as current tab, so they pass fields only.
    for (int i = 0; i < c.PageControl1->count(); ++i)
        if (c.PageControl1->widget(i)->isAncestorOf(w))
            return c.PageControl1->widget(i);
    return nullptr;
}

} // namespace

// QTEST_MAIN below runs every private slot in declaration order, and for each _data slot first
// collects the rows its namesake then runs once each.
class CaptureWindowTest : public QObject {
    Q_OBJECT

private slots:
    // --- Choice controls and their codes ---------------------------------------------------

    void choiceControlsAreFilledFromTheCodeLists() {
        // No site settings: the fixture answered both start-up questions No and cleared them, so
        // the checks below see only the state the lists were filled into.
        CaptureFixture f;
        // Forty yes/no groups, each with code 0 on its first item and code 1 on its second; later
        // tests rely on index and code being the same number in these groups.
        QCOMPARE(f.c.yesNoGroups().size(), 40);
        for (const TRadioGroup* g : f.c.yesNoGroups()) {
            QCOMPARE(g->count(), 2);
            QCOMPARE(g->item(0).Code, 0);
            QCOMPARE(g->item(1).Code, 1);
        }
        // Gaps in the codes: the entry for care level 8 is the fifth.
        QCOMPARE(ComboIndexOfCode(f.c.CoB_VersStufe, 8), 4);
        // Both sex boxes carry the same three entries, which lets the second box mirror the first
        // by index.
        QCOMPARE(f.c.CoB_Geschlecht1->count(), 3);
        QCOMPARE(f.c.CoB_Geschlecht2->count(), 3);
        QCOMPARE(f.c.CoB_AVB3_Art->count(), 48);
        // No entry is preset for the transfer box; index -1 stands for nothing chosen.
        QCOMPARE(f.c.CoB_Verlegung->currentIndex(), -1);
        // The fixture clears the prompts once the window is active, so this only catches messages
        // posted after that point.
        QVERIFY(f.prompts.infos.isEmpty());
    }

    // Runs without the fixture: a bare group with two items, shown as its own window so that real
    // mouse and key events reach its buttons.
    void radioGroupSignalsProgramAndUserChangesAndIsOneTabStop() {
        TRadioGroup g(QStringLiteral("Herz"));
        g.setObjectName(QStringLiteral("RG_Test"));
        g.addItem({0, QStringLiteral("Nein")});
        g.addItem({1, QStringLiteral("Ja")});
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        QList<int> seen;
        connect(&g, &TRadioGroup::itemIndexChanged, [&](int i) { seen << i; });

        // Program changes signal like user ones: 1 here, nothing for the repeated 1, 0 for the
        // click on the first button and -1 for clearing, giving {1, 0, -1}.
        g.setItemIndex(1);
        g.setItemIndex(1); // no change, no signal
        QTest::mouseClick(g.button(0), Qt::LeftButton);
        g.setItemIndex(-1);
        QCOMPARE(seen, (QList<int>{1, 0, -1}));
        // Index -1 leaves neither button checked, unlike a group that always keeps one.
        QVERIFY(!g.button(0)->isChecked() && !g.button(1)->isChecked());

        // Only one item takes the focus by Tab; the arrow keys move the selection.
        QCOMPARE(g.button(0)->focusPolicy(), Qt::StrongFocus);
        // A roving tab stop: only the button that can hold the selection takes Tab, so the group
        // is one stop in the tab order.
        QVERIFY(!(g.button(1)->focusPolicy() & Qt::TabFocus));
        g.button(0)->setFocus();
        // From no choice, Down selects the first item instead of skipping to the second.
        QTest::keyClick(g.button(0), Qt::Key_Down);
        QCOMPARE(g.itemIndex(), 0); // from "nothing" the first item
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(g.itemIndex(), 1);
        // The focus moves with the selection, and the tab stop follows it to the second button.
        QCOMPARE(QApplication::focusWidget(), g.button(1));
        QVERIFY(g.button(1)->focusPolicy() & Qt::TabFocus);
        QVERIFY(!(g.button(0)->focusPolicy() & Qt::TabFocus));
    }

    void colourRuleFollowsUserAndProgramChanges() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        TRadioGroup* herz = f.c.RG_Herz;
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Daten_01);
        QApplication::processEvents(); // lays out the page just brought to the front
        // On the indicator: a radio button takes clicks only on its circle and its text.
        QTest::mouseClick(herz->button(1), Qt::LeftButton, {}, QPoint(8, herz->button(1)->height() / 2));
        // The red mark follows the chosen item whatever set it: yes (1) is red, while no (0) and
        // nothing (-1) are not.
        QVERIFY(isRed(herz));
        herz->setItemIndex(0);
        QVERIFY(!isRed(herz));
        herz->setItemIndex(1);
        QVERIFY(isRed(herz));
        herz->setItemIndex(-1);
        QVERIFY(!isRed(herz));

        // "AVB vorhanden" also shows and hides the three event groups.
        f.c.RG_AVB_vorh->setItemIndex(1);
        // Choosing yes for events marks the group red and shows the first and third event groups.
        QVERIFY(isRed(f.c.RG_AVB_vorh));
        QVERIFY(!f.c.GroupBox_AVB1->isHidden() && !f.c.GroupBox_AVB3->isHidden());
        f.c.RG_AVB_vorh->setItemIndex(0);
        // Back to no hides the event groups again.
        QVERIFY(f.c.GroupBox_AVB2->isHidden());
    }

    void newRecordShowsDefaults() {
        // Care level 8 set and no facility id: the fixture answered the id question No, and a new
        // record takes 8 as its care level.
        CaptureFixture f({QString(), 8});
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);

        QCOMPARE(w.lifecycle().state(), State::New);
        QCOMPARE(f.c.PageControl1->currentWidget(), f.c.TabSh_Stammdaten);
        QCOMPARE(QApplication::focusWidget(), f.c.DBEdit_Name);
        // All five record tabs are visible while editing, and the overview tab is hidden until the
        // record is stored or dropped.
        for (QWidget* p : {f.c.TabSh_Stammdaten, f.c.TabSh_Daten_01, f.c.TabSh_Daten_02, f.c.TabSh_AVB,
                           f.c.TabSh_Entlassung})
            QVERIFY(f.tabShown(p));
        QVERIFY(!f.tabShown(f.c.TabSh_Ueberblick));
        // Every yes/no group starts on its first item, code 0, and none is red.
        for (const TRadioGroup* g : f.c.yesNoGroups()) {
            QCOMPARE(g->itemIndex(), 0);
            QVERIFY2(!isRed(g), qPrintable(g->objectName()));
        }
        // The listed boxes start with nothing chosen, so the user has to make each choice.
        for (QComboBox* c : {f.c.CoB_Geschlecht1, f.c.CoB_Geschlecht2, f.c.CoB_Fallart, f.c.CoB_ASA,
                             f.c.CoB_Tracer, f.c.CoB_AVB1_Art, f.c.CoB_AVB3_ZP, f.c.CoB_Verlegung})
            QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(ComboCode(f.c.CoB_VersStufe), 8);
        QVERIFY(f.c.GroupBox_AVB1->isHidden());
        // On an empty database the first record gets number 1, and the capture system and version
        // fields are filled in before the user types.
        QCOMPARE(f.c.DBEdit_DatensatzNr->Text(), QStringLiteral("1"));
        QCOMPARE(f.c.DBEdit_ErfassSyst->Text(), TFormSURK_QZ3::captureSystemText());
        QCOMPARE(f.c.DBEdit_Version->Text(), QStringLiteral("3.0"));

        // Buttons, navigator and menus of the editing state.
        QVERIFY(f.c.B_Abschliesen->isEnabled() && f.c.B_Unterbrechen->isEnabled() &&
                f.c.B_Rueckgaengig->isEnabled());
        // Editing state: the store and undo commands are on, while new, change, delete, the
        // navigator and export are off, and the window refuses to close.
        QVERIFY(!f.c.B_Neuer->isEnabled() && !f.c.B_Aendern->isEnabled() && !f.c.B_Delete->isEnabled());
        QVERIFY(!f.c.DBNavigator1->isEnabled());
        QVERIFY(!f.c.SURKExport1->isEnabled());
        QVERIFY(!w.lifecycle().mayClose());
    }

    void ageFromTypedDates() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        f.c.DBEdit_GebDatum->setFocus();
        // Typed as digits only; the date mask adds the dots, as the comparison with 15.06.1950
        // below shows.
        QTest::keyClicks(f.c.DBEdit_GebDatum, QStringLiteral("15061950"));
        QTest::keyClick(f.c.DBEdit_GebDatum, Qt::Key_Tab);
        // One Tab leaves the birth date for the sex box, and a second reaches the anaesthesia
        // date, as the next check confirms.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // past the sex box
        QCOMPARE(QApplication::focusWidget(), f.c.DBEdit_An_Datum1);
        QTest::keyClicks(f.c.DBEdit_An_Datum1, QStringLiteral("14062010"));
        QTest::keyClick(f.c.DBEdit_An_Datum1, Qt::Key_Tab);

        QCOMPARE(f.c.DBEdit_GebDatum->Text(), QStringLiteral("15.06.1950"));
        // The birthday on 15.06 is one day later than 14.06.2010, so the age is 59 and not 60,
        // shown in both age fields.
        QCOMPARE(f.c.DBEdit_Alter1->Text(), QStringLiteral("59"));
        QCOMPARE(f.c.DBEdit_Alter2->Text(), QStringLiteral("59"));
        // The anaesthesia date is copied into the data row's field, and into the data row.
        QCOMPARE(f.c.DBEdit_An_Datum2->Text(), QStringLiteral("14.06.2010"));
        // Builds the value that storing would write, using the fixture's fixed today, and reads
        // AN_DATUM from its data-table part.
        QCOMPARE(f.w()
                     .form()
                     .record()
                     .toStore(appclock::today(), false)
                     .text(RecordTable::Data, QStringLiteral("AN_DATUM")),
                 QStringLiteral("14.06.2010"));
    }

    void ageComputation_data() {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("anaesthesia");
        QTest::addColumn<QString>("age");
        // One day before the sixtieth birthday.
        QTest::newRow("a day short of 60") << "15.06.1950"
                                           << "14.06.2010"
                                           << "59";
        // 21915 days are 60 × 365 days plus the 15 leap days from 1952 to 2008, so the sixtieth
        // birthday itself yields 60.
        QTest::newRow("60 exactly (21915 days)") << "15.06.1950"
                                                 << "15.06.2010"
                                                 << "60";
        // The age counts days: this span is a calendar year but only 365 days, and the expected
        // age is 0.
        QTest::newRow("365 days are not a year") << "01.03.2000"
                                                 << "01.03.2001"
                                                 << "0";
        // A mistaken pair, or an age the field cannot hold, leaves the age empty.
        QTest::newRow("birth after the anaesthesia") << "14.06.2010"
                                                     << "15.06.1950"
                                                     << "";
        // 09.10.2010 is one day after the fixture's fixed today, 08.10.2010, so the pair is
        // refused.
        QTest::newRow("anaesthesia after today") << "15.06.1950"
                                                 << "09.10.2010"
                                                 << "";
        // With no birth date there is nothing to count from, so both age fields stay empty.
        QTest::newRow("no birth date") << ""
                                       << "14.06.2010"
                                       << "";
        // From 01.01.1850 to 14.06.2010 is 160 years, an age the field cannot hold, so the age is
        // left empty.
        QTest::newRow("beyond the field's bounds") << "01.01.1850"
                                                   << "14.06.2010"
                                                   << "";
    }
    void ageComputation() {
        QFETCH(QString, birth);
        QFETCH(QString, anaesthesia);
        QFETCH(QString, age);
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.c.DBEdit_GebDatum->SetText(birth);
        f.c.DBEdit_An_Datum1->SetText(anaesthesia);
        // Called directly, as leaving either date field would, so every row reaches the same
        // computation.
        w.form().CalcAge();
        QCOMPARE(f.c.DBEdit_Alter1->Text(), age);
        QCOMPARE(f.c.DBEdit_Alter2->Text(), age);
        // An interrupted record keeps such dates; the age stored is the one shown.
        f.click(f.c.B_Unterbrechen);
        // Interrupting stores even pairs that give no age; the record is back in the list.
        QCOMPARE(w.lifecycle().state(), State::Browse);
        const QVariant stored = f.stored("SURK_QZ3_DATA", 1, "ALTER_PAT");
        // A NULL column reads as an invalid value, which stands for the empty text of the refused
        // rows.
        QCOMPARE(stored.isValid() ? stored.toString() : QString(), age);
        // The same age without the window, as a stored record is judged.
        const std::optional<int> same = storableAge(birth, anaesthesia, appclock::today());
        // storableAge with the same fixed today must give the age the window showed, or nothing
        // where the window showed nothing.
        QCOMPARE(same ? QString::number(*same) : QString(), age);
    }

    // A stored date that is no calendar date (written past the mask): the age stays as it was
    // and the error is shown.
    void impossibleDateLeavesTheAgeAndShowsTheError() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        // A stored record whose data row already holds the age 59.
        f.addRecord(1, QStringLiteral("Alt"), 0, 0, {}, QStringLiteral("ALTER_PAT"), QStringLiteral("59"));
        // 31 April does not exist; written by SQL, the date gets past the field's mask into the
        // row.
        f.dm.executeSql(QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET GEB_DATUM = '15.06.1950', "
                                       "AN_DATUM = '31.04.2010' WHERE EINTRAG_ID = 1"));
        f.dm.commitRetaining();
        // Rows added after start-up are only listed, and thus reachable by Ändern, after a
        // refresh.
        w.overview().RefreshOverview();
        f.click(f.c.B_Aendern);
        QCOMPARE(f.c.DBEdit_An_Datum1->Text(), QStringLiteral("31.04.2010"));
        // The failed computation makes guarded report false, and its error reaches the prompts
        // exactly once.
        QVERIFY(!guarded([&] { w.form().CalcAge(); }));
        QCOMPARE(f.prompts.errors.size(), 1);
        // The age shown before the failure is kept, not blanked.
        QCOMPARE(f.c.DBEdit_Alter1->Text(), QStringLiteral("59"));
    }

    void sexAndDateAreCopied() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        // The copy follows the choice at once, whatever made it.
        f.c.CoB_Geschlecht1->setFocus();
        // Choosing code 3 in the first box sets the second at once, without the focus leaving the
        // box.
        f.choose(f.c.CoB_Geschlecht1, 3);
        QCOMPARE(ComboCode(f.c.CoB_Geschlecht2), 3);

        // Stored by its keyboard shortcut while the focus is still in the box: both tables
        // get the same sex.
        f.c.CoB_Geschlecht1->setFocus();
        // Code 1 is chosen while the focus stays in the box, and the click handler runs directly,
        // as the shortcut would, without the exit handler of the box.
        f.choose(f.c.CoB_Geschlecht1, 1);
        w.B_UnterbrechenClick();
        // Both tables must hold code 1, so the copy may not wait for the box to be left.
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "GESCHLECHT").toInt(), 1);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "GESCHLECHT").toInt(), 1);
    }

    // --- Lifecycle ---------------------------------------------------------------------------

    void interruptStoresTheRecordAndListsIt() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        // On an empty database the status bar reads zero, and nothing can be changed or deleted.
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: 0"));
        QVERIFY(!f.c.B_Aendern->isEnabled() && !f.c.B_Delete->isEnabled());

        f.click(f.c.B_Neuer);
        f.c.DBEdit_Name->SetText(QStringLiteral("Müller"));
        f.c.DBEdit_PatNummer->setFocus();
        // Typed key by key so that the field's own checks run on the text before it is stored.
        QTest::keyClicks(f.c.DBEdit_PatNummer, QStringLiteral("4711"));
        f.click(f.c.B_Unterbrechen);

        QVERIFY(f.prompts.errors.isEmpty());
        QCOMPARE(w.lifecycle().state(), State::Browse);
        // IS_CHECHKED 0 marks the record as interrupted rather than completed.
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "IS_CHECHKED").toInt(), 0);
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "NAME").toString(), QStringLiteral("Müller"));
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "PATNUMMER").toString(), QStringLiteral("4711"));
        // The entry date is the fixture's fixed today.
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "EING_DATUM").toString(), QStringLiteral("08.10.2010"));
        // The untouched heart group stores its default, code 0.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "HERZ").toInt(), 0);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "VERSION").toString(), QStringLiteral("3.0"));
        QCOMPARE(f.dm.CountInterrupted(), 1);

        // After storing, the overview tab comes to the front and the record tabs are hidden.
        QCOMPARE(f.c.PageControl1->currentWidget(), f.c.TabSh_Ueberblick);
        QVERIFY(f.tabShown(f.c.TabSh_Ueberblick) && !f.tabShown(f.c.TabSh_Stammdaten));
        QCOMPARE(f.listedIds(), (QList<int>{1}));
        // Column 1 of the overview holds the name.
        QCOMPARE(f.c.OverviewRows->data(f.c.OverviewRows->index(0, 1)).toString(), QStringLiteral("Müller"));
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: 1"));
        QVERIFY(f.c.B_Aendern->isEnabled() && f.c.B_Delete->isEnabled() && f.c.B_Neuer->isEnabled());
        // Browse state: list commands are on, interrupt is off, export and navigator are on, and
        // the window may close.
        QVERIFY(!f.c.B_Unterbrechen->isEnabled());
        QVERIFY(f.c.SURKExport1->isEnabled() && f.c.DBNavigator1->isEnabled());
        QVERIFY(w.lifecycle().mayClose());
    }

    void keyboardCommandFinishesTheFieldInFocus() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        // A duration below its minimum can be typed, but not left: Alt+U must refuse too.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Daten_01);
        f.c.DBEdit_AN_DAUER->setFocus();
        // "0" is below the minimum duration; the field accepts the keystroke but will not let the
        // text leave.
        QTest::keyClicks(f.c.DBEdit_AN_DAUER, QStringLiteral("0"));
        const int beeps = f.prompts.beeps;
        QSignalSpy clicked(f.c.B_Unterbrechen, &QPushButton::clicked);
        // Alt+U is the mnemonic of B_Unterbrechen, pressed while the focus is still in the
        // duration.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE(clicked.count(), 1); // a mnemonic clicks after a short animation
        // Refused: the record stays new with one beep, the focus is kept, and an invalid
        // EINTRAG_ID means no row was written.
        QCOMPARE(w.lifecycle().state(), State::New);
        QCOMPARE(f.prompts.beeps, beeps + 1);
        QCOMPARE(QApplication::focusWidget(), f.c.DBEdit_AN_DAUER);
        QVERIFY(!f.stored("SURK_QZ3_STAMMDATA", 1, "EINTRAG_ID").isValid());

        // A date typed short is stored in its full form, and the age follows it.
        QTest::keyClick(f.c.DBEdit_AN_DAUER, Qt::Key_Backspace);
        // The empty duration no longer blocks, so the dates typed next decide what is stored.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Stammdaten);
        f.c.DBEdit_An_Datum1->setFocus();
        // Typed short with one-digit day and month and a two-digit year; stored as 14.06.2010.
        QTest::keyClicks(f.c.DBEdit_An_Datum1, QStringLiteral("14.6.10"));
        f.c.DBEdit_GebDatum->setFocus();
        QTest::keyClicks(f.c.DBEdit_GebDatum, QStringLiteral("15.6.1950"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        // Retried because the mnemonic clicks only after the button's short animation.
        QTRY_COMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "GEB_DATUM").toString(), QStringLiteral("15.06.1950"));
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "AN_DATUM").toString(), QStringLiteral("14.06.2010"));
        // 15.06.1950 to 14.06.2010 gives 59, computed from the completed dates.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "ALTER_PAT").toInt(), 59);
    }

    // --- Refused values --------------------------------------------------------------------

    // A text that its field refuses never reaches the rows, however the store command starts:
    // a click whose press and release arrive in one pass of the event loop (the field has
    // been left but has not taken the focus back yet) or the shortcut (the field still has
    // the focus). Corrected, the same command stores.
    void refusedTextStoresNothing_data() {
        // A field is named by the object name of its control, looked up by findChild in the
        // window.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before"); // the field's text before typing
        QTest::addColumn<int>("replace");    // characters at the start that the typing replaces
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // the refused text, kept as typed
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<QString>("command"); // the button's object name
        QTest::addColumn<bool>("shortcut");
        // Each text row is run with both store commands and both ways of starting them.
        const struct {
            const char *what, *field, *before;
            int replace;
            const char *typed, *shown, *corrected;
        } texts[] = {
            {"below minimum", "DBEdit_AN_DAUER", "", 0, "0", "0", "90"},
            {"half-typed date", "DBEdit_GebDatum", "", 0, "31.00", "31.00", "15.06.1950"},
            // Only the text before the caret is judged while typing, so a new day makes it
            // impossible.
            {"impossible date", "DBEdit_An_Datum1", "28.02.2010", 2, "31", "31.02.2010", "28.02.2010"},
            // A date without its year would be stored as year 0001.
            {"date without its year", "DBEdit_GebDatum", "", 0, "14.06.", "14.06.", "14.06.1950"},
        };
        // Four texts, two commands and two ways give 16 rows, named such as "impossible date,
        // B_Unterbrechen by shortcut".
        for (const auto& t : texts)
            for (const char* command : {"B_Abschliesen", "B_Unterbrechen"})
                for (const bool shortcut : {false, true})
                    QTest::addRow("%s, %s by %s", t.what, command, shortcut ? "shortcut" : "quick click")
                        << t.field << t.before << t.replace << t.typed << t.shown << t.corrected << command
                        << shortcut;
    }
    void refusedTextStoresNothing() {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(int, replace);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, corrected);
        QFETCH(QString, command);
        QFETCH(bool, shortcut);
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        // A fully valid record, so the typed text is the only thing that can stop storing.
        f.fillValidRecord();
        auto* edit = w.findChild<TVELKDBEdit*>(field);
        auto* button = w.findChild<QPushButton*>(command);
        QWidget* page = pageOf(f.c, edit);
        // Sets the starting text, such as 28.02.2010 for the impossible date, before the field
        // gets the focus.
        edit->SetText(before);
        // Switching to the last tab first makes the next switch a real change even when the
        // field's page was already in front.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Entlassung);
        f.c.PageControl1->setCurrentWidget(page);
        edit->setFocus();
        // Selects the first replace characters so typing overwrites them; "31" over the "28" of
        // 28.02.2010 gives 31.02.2010.
        edit->setSelection(0, replace);
        QTest::keyClicks(edit, typed);
        // The field keeps the text as typed, so the user sees what was refused.
        QCOMPARE(edit->Text(), shown);
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Entlassung); // the shortcut works from any tab
        if (!shortcut)
            f.c.PageControl1->setCurrentWidget(page);
        const int beeps = f.prompts.beeps;

        // The spy is built on each call, so every start waits for its own click.
        auto start = [&] {
            if (shortcut) {
                QSignalSpy clicked(button, &QPushButton::clicked);
                QTest::keyClick(QApplication::focusWidget(),
                                command == u"B_Abschliesen" ? Qt::Key_A : Qt::Key_U, Qt::AltModifier);
                QTRY_COMPARE(clicked.count(), 1); // a mnemonic clicks after a short animation
            } else {
                // A synthetic click delivers press and release at once, before the field can take
                // the focus back.
                QTest::mouseClick(button, Qt::LeftButton);
            }
        };
        start();
        // The refusal leaves no row in either table, one beep and no message, the field's tab in
        // front with the focus in the field, and the rest of the form kept.
        QCOMPARE(w.lifecycle().state(), State::New);
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 0);
        QCOMPARE(f.rowCount("SURK_QZ3_DATA"), 0);
        QCOMPARE(f.prompts.beeps, beeps + 1);
        QCOMPARE(f.prompts.all, QStringList());
        QCOMPARE(f.c.PageControl1->currentWidget(), page);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->Text(), shown);
        // "Muster" is the name fillValidRecord put in, proving the other fields survived the
        // refusal.
        QCOMPARE(f.c.DBEdit_Name->Text(), QStringLiteral("Muster"));
        QVERIFY(!w.lifecycle().mayClose());
        // Waits so that any queued focus change would have happened before the second check.
        QTest::qWait(20); // nothing pending takes the focus elsewhere
        QCOMPARE(QApplication::focusWidget(), edit);

        // The corrected text is accepted, and the same way of starting now stores.
        edit->SetText(corrected);
        start();
        QCOMPARE(f.prompts.all, QStringList());
        QCOMPARE(w.lifecycle().state(), State::Browse);
        const bool complete = command == u"B_Abschliesen";
        // Completing marks the record checked (1); interrupting leaves 0.
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "IS_CHECHKED").toInt(), complete ? 1 : 0);
        const RecordField* bound = recordField(field);
        // The bound column, found through the field table, holds the corrected text, such as 90
        // for the duration.
        QCOMPARE(f.stored(bound->tableName().toLatin1().constData(), 1, bound->column).toString(), corrected);
    }

    // Text brought into a field past its keys that the field cannot take never reaches a row:
    // refused whole with one beep, the field keeps what it had and the focus, and storing
    // writes what the field had.
    void textThatDoesNotFitNeverReachesTheRow_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("text");
        // Four text fields, each tried by paste, drop and screen reader, make twelve rows, plus
        // one row for an input method.
        for (const char* field : {"DBEdit_PatNummer", "DBEdit_FallNummer", "DBEdit_Name", "DBEdit_Einr_ID"}) {
            const int width = recordField(field)->maxChars;
            // One character beyond the column width that the field table gives.
            QTest::addRow("%s, pasted one too long", field) << field << "paste" << QString(width + 1, u'7');
            // A line break cannot go into a single-line field.
            QTest::addRow("%s, dropped line break", field) << field << "drop"
                                                           << "Muster\r\n";
            // A tab character inserted through the accessibility interface.
            QTest::addRow("%s, tab by a screen reader", field) << field << "screen reader"
                                                               << "Max\tPeter";
        }
        // Eleven digits, named one too long, so this row relies on the patient number holding ten
        // characters.
        QTest::newRow("composed one too long") << "DBEdit_PatNummer"
                                               << "input method"
                                               << "12345678901";
    }
    void textThatDoesNotFitNeverReachesTheRow() {
        QFETCH(QString, field);
        QFETCH(QString, route);
        QFETCH(QString, text);
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        auto* edit = w.findChild<TVELKDBEdit*>(field);
        f.c.PageControl1->setCurrentWidget(pageOf(f.c, edit));
        edit->setFocus();
        // Everything is selected, so the new text would replace the field whole; the refusal is
        // about the text, not about room left.
        edit->selectAll();
        const QString before = edit->Text();
        // Cleared so that the beep count starts at zero for this route.
        f.prompts.clear();

        if (route == u"paste") {
            QGuiApplication::clipboard()->setText(text);
            // Ctrl+V pastes from the clipboard set just before.
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (route == u"drop") {
            QMimeData data;
            data.setText(text);
            // A drop always follows the drag's arrival over the field.
            QDragEnterEvent enter(edit->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            // The enter event is sent before the drop, as a real drag would deliver them.
            QApplication::sendEvent(edit, &enter);
            QDropEvent drop(edit->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        } else if (route == u"input method") {
            QInputMethodEvent composed;
            // The input method delivers a finished commit string with no preedit.
            composed.setCommitString(text);
            QApplication::sendEvent(edit, &composed);
        } else {
            // Inserts at position 0 through the screen reader's editable-text interface.
            QAccessible::queryAccessibleInterface(edit)->editableTextInterface()->replaceText(0, 0, text);
        }
        // Refused whole: the old text stays, with one beep, the focus in place, and no row
        // written.
        QCOMPARE(edit->Text(), before);
        QCOMPARE(f.prompts.beeps, 1);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 0);

        // Storing now writes the text the field had before the attempt.
        QTest::mouseClick(f.c.B_Unterbrechen, Qt::LeftButton);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        // The field table says which of the two tables holds the field's column.
        const char* table =
            recordField(field)->table == RecordTable::Stammdata ? "SURK_QZ3_STAMMDATA" : "SURK_QZ3_DATA";
        QCOMPARE(f.stored(table, 1, recordField(field)->column).toString(), before);
    }

    // A screen reader's text goes the way of typed text: checked, then written with the
    // record, and what depends on it follows (the age). Text the typing would refuse is
    // refused whole.
    void screenReaderTextIsTypedAndBound() {
        // Site id 260100 and care level 2 are set, so start-up asks nothing.
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        f.c.DBEdit_Name->setFocus();
        QAccessibleInterface* birth = QAccessible::queryAccessibleInterface(f.c.DBEdit_GebDatum);
        // The birth date field must offer an editable-text interface for the screen-reader route.
        QVERIFY(birth && birth->editableTextInterface());

        // 31 February cannot be typed: refused, the field keeps its date.
        birth->editableTextInterface()->replaceText(0, 10, QStringLiteral("31.02.1955"));
        // The field keeps 01.02.1970, the date fillValidRecord entered, and beeps once.
        QCOMPARE(f.c.DBEdit_GebDatum->Text(), QStringLiteral("01.02.1970"));
        QCOMPARE(f.prompts.beeps, 1);

        // A two-digit year typed is completed into the past when the record is completed.
        birth->setText(QAccessible::Value, QStringLiteral("150655"));
        // Set through the accessible value, "150655" passes the mask like typed digits and shows
        // as 15.06.55.
        QCOMPARE(f.c.DBEdit_GebDatum->Text(), QStringLiteral("15.06.55"));
        // Completing completes the two-digit year into the past, giving 1955; 2055 would lie after
        // today.
        f.click(f.c.B_Abschliesen);
        QCOMPARE(f.prompts.all, QStringList());
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "GEB_DATUM").toString(), QStringLiteral("15.06.1955"));
        // The age follows the completed birth date rather than the short text.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "ALTER_PAT").toInt(), 55);
    }

    // Values that reach a record past the fields' own checks (stored by another program or an
    // old version) stop at the gate: nothing is written, the message names the field, its tab
    // comes to the front and the field gets the focus when the user can change it.
    void valuesPastTheFieldsStopAtTheGate_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("master");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focus"); // empty: the field cannot take the focus
        // A tab in a master-table column, bound to the name field on the first tab.
        QTest::newRow("tab in a name") << "NAME" << true << "Max\tPeter"
                                       << "Name"
                                       << "TabSh_Stammdaten"
                                       << "DBEdit_Name";
        // A semicolon in a data-table column whose field sits on the discharge tab.
        QTest::newRow("semicolon in the record number") << "DATENSATZNR" << false << "1;2"
                                                        << "Datensatz Nummer"
                                                        << "TabSh_Entlassung"
                                                        << "DBEdit_DatensatzNr";
        // The same rule for the facility id, whose field is on the first data tab.
        QTest::newRow("semicolon in the facility id") << "EINR_ID" << false << "26;0100"
                                                      << "Einrichtungs-ID"
                                                      << "TabSh_Daten_01"
                                                      << "DBEdit_Einr_ID";
        // The capture system field refuses it too, also on the discharge tab.
        QTest::newRow("semicolon in the capture system") << "ERFASSSYS" << false << "A;B"
                                                         << "Erfassungssystem"
                                                         << "TabSh_Entlassung"
                                                         << "DBEdit_ErfassSyst";
    }
    void valuesPastTheFieldsStopAtTheGate() {
        QFETCH(QString, column);
        QFETCH(bool, master);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, page);
        QFETCH(QString, focus);
        // Both site settings are given so the facility id field is filled from the site.
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        // Written with EINR_ID 260100; for the facility id row that value is then overwritten by
        // the SQL below.
        f.addRecord(1, QStringLiteral("Alt"), 0, 0, {}, QStringLiteral("EINR_ID"),
                    QStringLiteral("'260100'"));
        // The value is written as Latin-1 bytes into the chosen table, past every check of the
        // fields.
        f.dm.executeSql(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE EINTRAG_ID = 1")
                .arg(master ? QStringLiteral("SURK_QZ3_STAMMDATA") : QStringLiteral("SURK_QZ3_DATA"), column),
            {value.toLatin1()});
        f.dm.commitRetaining();
        w.overview().RefreshOverview();
        // Snapshots of both rows before changing, to prove afterwards that nothing was written.
        const QStringList masterRow = f.storedRow("SURK_QZ3_STAMMDATA", 1);
        const QStringList dataRow = f.storedRow("SURK_QZ3_DATA", 1);
        f.click(f.c.B_Aendern);
        // The focus starts in the name, so a move of focus to the named field can be seen.
        f.c.DBEdit_Name->setFocus();
        f.click(f.c.B_Unterbrechen);

        // Refused: the record stays open for change and both rows equal their snapshots.
        QCOMPARE(w.lifecycle().state(), State::Change);
        QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 1), masterRow);
        QCOMPARE(f.storedRow("SURK_QZ3_DATA", 1), dataRow);
        // Exactly one message, and it begins with the field's label.
        QCOMPARE(f.prompts.infos.size(), 1);
        QVERIFY2(f.prompts.infos.first().startsWith(
                     QStringLiteral("Der Wert im Feld \"%1\" kann nicht gespeichert werden!").arg(label)),
                 qPrintable(f.prompts.infos.first()));
        // The tab that holds the named field is in front.
        QCOMPARE(f.c.PageControl1->currentWidget()->objectName(), page);
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // The open record still keeps the window from closing.
        QVERIFY(!w.lifecycle().mayClose());
    }

    // Every choice of the window takes effect whatever made it, also the toggle action of the
    // accessibility interface (a screen reader's; a radio button or check box offers no other):
    // it toggles without a click.
    void choicesReactToTheAccessibleAction() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        // One interrupted record (1) and one completed record (2), neither exported.
        f.addRecord(1, QStringLiteral("Offen"), 0, 0);
        f.addRecord(2, QStringLiteral("Fertig"), 1, 0);
        w.overview().RefreshOverview();
        const QString toggle = QAccessibleActionInterface::toggleAction();
        const QString press = QAccessibleActionInterface::pressAction();
        // A failed QVERIFY2 only leaves the lambda; QtTest has already recorded the failure.
        const auto act = [](QWidget* control, const QString& action) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(a && a->actionInterface() && a->actionInterface()->actionNames().contains(action),
                     qPrintable(control->objectName()));
            a->actionInterface()->doAction(action);
        };
        // Sorted because the display modes are compared by membership, not by list order.
        const auto sortedIds = [&] {
            QList<int> ids = f.listedIds();
            std::sort(ids.begin(), ids.end());
            return ids;
        };

        // Display modes.
        const struct {
            // With no exported rows the exported mode lists nothing, while the not-exported and
            // all modes list both records.
            QRadioButton* mode;
            QString action;
            QList<int> listed;
        } modes[] = {
            {f.c.RB_Daten_Unterbr, toggle, {1}},   {f.c.RB_Daten_Abgeschl, toggle, {2}},
            {f.c.RB_Daten_Exportiert, toggle, {}}, {f.c.RB_Daten_NoExort, toggle, {1, 2}},
            {f.c.RB_Daten_Alle, toggle, {1, 2}},
        };
        for (const auto& m : modes) {
            act(m.mode, m.action);
            // Retried because the toggle action may take effect only once events are processed.
            QTRY_VERIFY2(m.mode->isChecked(), qPrintable(m.mode->objectName()));
            QCOMPARE(sortedIds(), m.listed);
        }

        // The restriction box opens the search dialog; closed without OK, it is unticked again.
        ModalDriver driver;
        // Queues a handler that closes the next dialog without OK.
        driver.then<QDialog>([](QDialog& d) { d.close(); });
        act(f.c.CB_Fall_Einschr, toggle);
        // Retried until the queued handler has run, that is, until the dialog appeared and was
        // closed.
        QTRY_VERIFY(driver.allUsed());
        QVERIFY(!f.c.CB_Fall_Einschr->isChecked());
        // The box is unticked again, and its label is unchanged.
        QCOMPARE(f.c.CB_Fall_Einschr->text(), QStringLiteral("Anzeige Einschränken"));

        // Every yes/no group, by each of its items.
        f.click(f.c.B_Neuer);
        // The record was created on the line before, so the groups are editable.
        for (TRadioGroup* g : f.c.yesNoGroups()) {
            // Toggling the second button selects yes and marks the group red; for the events group
            // the event boxes appear too.
            act(g->button(1), toggle);
            QCOMPARE(g->itemIndex(), 1);
            QVERIFY2(isRed(g), qPrintable(g->objectName()));
            if (g == f.c.RG_AVB_vorh)
                QVERIFY(!f.c.GroupBox_AVB1->isHidden());
            act(g->button(0), toggle);
            QCOMPARE(g->itemIndex(), 0);
            QVERIFY(!isRed(g));
            // The chosen item cannot be unchecked alone.
            act(g->button(0), toggle);
            // Toggling the chosen item again does not clear the group; it stays on no.
            QCOMPARE(g->itemIndex(), 0);
            QVERIFY(g->button(0)->isChecked());
        }
        // After the loop every group is back on no, so the event groups are hidden again.
        QVERIFY(f.c.GroupBox_AVB1->isHidden());

        // The sex list, opened by its action and chosen in the list: the copy follows.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Stammdaten);
        // The press action opens the sex list.
        act(f.c.CoB_Geschlecht1, press);
        QTRY_VERIFY(f.c.CoB_Geschlecht1->view()->isVisible());
        QTest::keyClick(f.c.CoB_Geschlecht1->view(), Qt::Key_Down);
        // Down then Return picks an entry in the open popup, which then closes.
        QTest::keyClick(f.c.CoB_Geschlecht1->view(), Qt::Key_Return);
        QTRY_VERIFY(!f.c.CoB_Geschlecht1->view()->isVisible());
        QVERIFY(f.c.CoB_Geschlecht1->currentIndex() >= 0);
        // A choice made in the popup copies to the second box like any other.
        QCOMPARE(f.c.CoB_Geschlecht2->currentIndex(), f.c.CoB_Geschlecht1->currentIndex());
    }

    // A failure while "Ändern" opens the record leaves nothing half-open: the window is in
    // Browse, and "Löschen" then acts on the record the list highlights and names it.
    void failedOpeningLeavesWindowAndRowsAgreeing() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        // An exported record, so Ändern asks before opening it.
        f.addRecord(1, QStringLiteral("Erster"), 1, 1, QStringLiteral("01.10.2010"));
        // A completed, unexported record that the user will delete later.
        f.addRecord(2, QStringLiteral("Zweiter"), 1, 0);
        w.overview().RefreshOverview();
        const QStringList first = f.storedRow("SURK_QZ3_STAMMDATA", 1);

        // The question about an exported record fails (the session ends, say): "Ändern" too.
        struct FailingQuestion final : Prompts {
            // Stubs every prompt except the question, which throws, as a session ending
            // mid-question would.
            void info(const QString&) override {}
            bool ask(const QString&) override { throw SurkError(QStringLiteral("Abgebrochen")); }
            void error(const QString&) override {}
            QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
            void beep() override {}
        } failing;
        // Makes record 1 current in the master cursor, so Ändern acts on the exported one.
        QVERIFY(f.dm.IBTab_StammData().locate(1));
        // The recording prompts are put back right after the call, so the later checks can read
        // them.
        Prompts* recording = setPrompts(&failing);
        // guarded yields false because the question threw inside Ändern.
        const bool opened = guarded([&] { w.B_AendernClick(); });
        setPrompts(recording);
        QVERIFY(!opened);
        // Nothing is half-open: both the window and the master cursor are in Browse, and the
        // record tabs stay hidden.
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.dm.IBTab_StammData().state(), CursorState::Browse);
        QVERIFY(!f.tabShown(f.c.TabSh_Stammdaten));

        // The user highlights the second record and deletes it: the question names it, and the
        // first stays as it was.
        f.prompts.clear();
        // The row of id 2 in list order, column 1 (the name).
        const QModelIndex second = f.c.OverviewRows->index(f.listedIds().indexOf(2), 1);
        // A real click on the cell, so the highlight decides which record Löschen acts on.
        QTest::mouseClick(f.c.DBGrid1->viewport(), Qt::LeftButton, {},
                          f.c.DBGrid1->visualRect(second).center());
        f.prompts.setNextAnswer(true);
        f.click(f.c.B_Delete);
        QCOMPARE(f.prompts.questions.size(), 1);
        // The question names record 2, not record 1 that was current when opening failed.
        QVERIFY2(f.prompts.questions.first().contains(QStringLiteral("ID: 2\r\nName: Zweiter")),
                 qPrintable(f.prompts.questions.first()));
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 1);
        // One row is left, and it is record 1 exactly as before.
        QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 1), first);
    }

    // A value stored earlier that its field refuses (written past the mask) is not stored
    // again: the store command brings the user to it, and the row stays as it was.
    void storedValueTheFieldRefusesKeepsTheRow_data() {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("shortcut");
        // Each update writes a value the field would refuse: 31 February, a date with no month and
        // a zero duration; with one record, no WHERE clause is needed.
        const std::pair<const char*, const char*> values[] = {
            {"UPDATE SURK_QZ3_STAMMDATA SET GEB_DATUM = '31.02.2010'", "DBEdit_GebDatum"},
            {"UPDATE SURK_QZ3_STAMMDATA SET AN_DATUM = '12..2010'", "DBEdit_An_Datum1"},
            {"UPDATE SURK_QZ3_DATA SET AN_DAUER = 0", "DBEdit_AN_DAUER"},
        };
        // Three values, each stored by button and by shortcut, give six rows.
        for (const auto& [update, field] : values)
            for (const bool shortcut : {false, true})
                QTest::addRow("%s by %s", field, shortcut ? "shortcut" : "button")
                    << update << field << shortcut;
    }
    void storedValueTheFieldRefusesKeepsTheRow() {
        QFETCH(QString, update);
        QFETCH(QString, field);
        QFETCH(bool, shortcut);
        CaptureFixture f;
        // A completed, unexported record, so Ändern asks no question.
        f.addRecord(1, QStringLiteral("Alt"), 1, 0);
        f.dm.executeSql(update);
        f.dm.commitRetaining();
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        const QStringList master = f.storedRow("SURK_QZ3_STAMMDATA", 1);
        const QStringList data = f.storedRow("SURK_QZ3_DATA", 1);
        f.click(f.c.B_Aendern);
        // The focus starts on the last tab, away from every refused field, so the move to it can
        // be seen.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Entlassung);
        f.c.DBEdit_DatensatzNr->setFocus();
        if (shortcut) {
            QSignalSpy clicked(f.c.B_Unterbrechen, &QPushButton::clicked);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
            QTRY_COMPARE(clicked.count(), 1);
        } else {
            f.click(f.c.B_Unterbrechen);
        }
        auto* edit = w.findChild<TVELKDBEdit*>(field);
        // Not stored: the record stays open with one beep, and the refused field's tab and focus
        // are brought forward.
        QCOMPARE(w.lifecycle().state(), State::Change);
        QCOMPARE(f.prompts.beeps, 1);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(f.c.PageControl1->currentWidget(), pageOf(f.c, edit));
        // Undo with Yes closes the record, and both rows are as they were before Ändern.
        f.prompts.setNextAnswer(true);
        f.click(f.c.B_Rueckgaengig);
        QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 1), master);
        QCOMPARE(f.storedRow("SURK_QZ3_DATA", 1), data);
    }

    // The record is stored and completed; the failure of the list's refresh afterwards is the
    // error the user sees, not a follow-up of it.
    void failingRefreshAfterCompletingShowsItsOwnError() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        // A filter naming a column that does not exist makes the list's refresh after storing
        // fail.
        w.overview().setSearchFilter(QStringLiteral("NO_SUCH_COLUMN = 1"), {});
        f.click(f.c.B_Abschliesen);
        // The user gets exactly one error, and it names the failing column.
        QCOMPARE(f.prompts.errors.size(), 1);
        QVERIFY2(f.prompts.errors.first().contains(QStringLiteral("NO_SUCH_COLUMN")),
                 qPrintable(f.prompts.errors.first()));
        // Completion itself went through: the row is checked and the window is back in Browse.
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "IS_CHECHKED").toInt(), 1);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QVERIFY(w.lifecycle().mayClose());
    }

    // Blanks around a patient number, a case number or a facility id are dropped on leaving,
    // so that a search finds them; names and the record number keep what was typed.
    void blanksAroundNumbersAreTrimmed() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        // Each field pairs what is typed with what the row must hold.
        const struct {
            TVELKDBEdit* edit;
            const char *table, *typed, *stored;
        } cases[] = {
            {f.c.DBEdit_Name, "SURK_QZ3_STAMMDATA", " Muster", " Muster"},
            {f.c.BEdit_Vorname, "SURK_QZ3_STAMMDATA", " Max", " Max"},
            {f.c.DBEdit_PatNummer, "SURK_QZ3_STAMMDATA", " 4711 ", "4711"},
            {f.c.DBEdit_FallNummer, "SURK_QZ3_STAMMDATA", "  F 1", "F 1"},
            {f.c.DBEdit_Einr_ID, "SURK_QZ3_DATA", " 260100", "260100"},
            {f.c.DBEdit_DatensatzNr, "SURK_QZ3_DATA", " 7", " 7"},
        };
        for (const auto& c : cases) {
            f.c.PageControl1->setCurrentWidget(pageOf(f.c, c.edit));
            c.edit->setFocus();
            c.edit->selectAll();
            // After selectAll, typing replaces whatever the field held.
            QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        }
        // The last field is left by a quick click on the command.
        QTest::mouseClick(f.c.B_Unterbrechen, Qt::LeftButton);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        for (const auto& c : cases) {
            // Each field's column is read straight from its table.
            auto q = f.dm.openQuery(
                QStringLiteral("SELECT %1 FROM %2 WHERE EINTRAG_ID = 1")
                    .arg(recordField(c.edit->objectName())->columnName(), QString::fromLatin1(c.table)));
            QVERIFY(q->next());
            // Only the padding of the CHAR column goes.
            QString v = QString::fromLatin1(q->value(0).toByteArray());
            // Trailing blanks are chopped only here; leading blanks of names must survive.
            while (v.endsWith(u' '))
                v.chop(1);
            QCOMPARE(v, QString::fromLatin1(c.stored));
        }
        // An exact match on "4711" finds the row, which would fail had the typed blanks been
        // stored.
        auto q = f.dm.openQuery(QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA WHERE PATNUMMER = ?"),
                                {QByteArray("4711")});
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toInt(), 1);
    }

    // The facility id, record number and capture system become fields of the exported line,
    // whose fields end with ";": a semicolon is refused there like any refused keystroke,
    // typed or pasted, while a field the export does not write takes it.
    void exportedTextFieldsRefuseSemicolons() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        // The same walk as the file's pageOf, but over the fixture's tabs.
        const auto pageOf = [&](QWidget* field) {
            for (int i = 0; i < f.c.PageControl1->count(); ++i)
                if (f.c.PageControl1->widget(i)->isAncestorOf(field))
                    return f.c.PageControl1->widget(i);
            return static_cast<QWidget*>(nullptr);
        };
        // The three exported fields; End puts the caret after the current text.
        for (TVELKDBEdit* e : {f.c.DBEdit_Einr_ID, f.c.DBEdit_DatensatzNr, f.c.DBEdit_ErfassSyst}) {
            f.c.PageControl1->setCurrentWidget(pageOf(e));
            e->setFocus();
            QTest::keyClick(e, Qt::Key_End);
            const QString before = e->Text();
            const int beeps = f.prompts.beeps;
            QTest::keyClicks(e, QStringLiteral("A;B"));
            // "A;B" gives "AB": the semicolon is dropped as a refused key, with one beep.
            QCOMPARE(e->Text(), before + QStringLiteral("AB"));
            QCOMPARE(f.prompts.beeps, beeps + 1);
        }
        // A paste holding a semicolon or a tab is refused whole: the field stays "AB", with one
        // beep.
        for (const char* pasted : {"K;H", "K\tH"}) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
            const int beeps = f.prompts.beeps;
            f.c.DBEdit_Einr_ID->setFocus();
            QTest::keyClick(f.c.DBEdit_Einr_ID, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(f.c.DBEdit_Einr_ID->Text(), QStringLiteral("AB"));
            QCOMPARE(f.prompts.beeps, beeps + 1);
        }
        // A paste with neither character replaces the selected "AB".
        QGuiApplication::clipboard()->setText(QStringLiteral("KH/01"));
        f.c.DBEdit_Einr_ID->selectAll();
        QTest::keyClick(f.c.DBEdit_Einr_ID, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.c.DBEdit_Einr_ID->Text(), QStringLiteral("KH/01"));

        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Stammdaten);
        f.c.DBEdit_Name->setFocus();
        // The name is not exported, so it keeps the semicolon.
        QTest::keyClicks(f.c.DBEdit_Name, QStringLiteral("A;B"));
        QCOMPARE(f.c.DBEdit_Name->Text(), QStringLiteral("A;B"));
        f.click(f.c.B_Unterbrechen);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "EINR_ID").toString(), QStringLiteral("KH/01"));
        // The record number of the first record, "1", with "AB" appended.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "DATENSATZNR").toString(), QStringLiteral("1AB"));
    }

    void completeChecksFirstAndStoresCompleted() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        // Clears the one mandatory choice that the rest of the filled record lacks.
        f.c.CoB_Tracer->setCurrentIndex(-1);
        // Starting on the first tab makes the switch to the tracer's tab visible.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Stammdaten);
        f.click(f.c.B_Abschliesen);

        // Not passed: the tab of the failing field in front, the field focused, one message.
        QCOMPARE(f.prompts.infos, QStringList{QStringLiteral("Syntax-Fehler: Datensatz nicht korrekt!\r\n\r\n"
                                                             "Das Feld \"Tracer\" ist obligatorisch!")});
        // The failing field's tab comes to the front with the tracer box focused, and nothing is
        // stored.
        QCOMPARE(f.c.PageControl1->currentWidget(), f.c.TabSh_Daten_02);
        QCOMPARE(QApplication::focusWidget(), f.c.CoB_Tracer);
        QCOMPARE(w.lifecycle().state(), State::New);
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 0);

        f.prompts.clear();
        // Choosing the tracer and completing again now passes with no prompt at all.
        f.choose(f.c.CoB_Tracer, 2);
        f.click(f.c.B_Abschliesen);
        QVERIFY2(f.prompts.all.isEmpty(), qPrintable(f.prompts.all.join(QStringLiteral(" | "))));
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 1, "IS_CHECHKED").toInt(), 1);
        // The age is computed from the dates fillValidRecord entered.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "ALTER_PAT").toInt(), 40);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "TRACER").toInt(), 2);
        // The data table gets the sex of the filled record, code 2.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "GESCHLECHT").toInt(), 2);
        QCOMPARE(f.dm.CountInterrupted(), 0);
    }

    void undoAfterChangeLeavesTheStoredRow() {
        CaptureFixture f;
        // A completed, unexported record, so Ändern asks nothing.
        f.addRecord(1, QStringLiteral("Alt"), 1, 0);
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        const QStringList master = f.storedRow("SURK_QZ3_STAMMDATA", 1);
        const QStringList data = f.storedRow("SURK_QZ3_DATA", 1);

        f.click(f.c.B_Aendern);
        QCOMPARE(w.lifecycle().state(), State::Change);
        // While changing, the status bar shows which record is open.
        QCOMPARE(f.c.StatusPanel3->text(),
                 QStringLiteral("ID: 1; Name: Alt; Vorname: Max; GebDatum: 01.02.1970; "));
        f.c.DBEdit_Name->SetText(QStringLiteral("Neu"));

        // No keeps everything.
        f.prompts.setNextAnswer(false);
        // No keeps the record open with the typed name; exactly one question was asked.
        f.click(f.c.B_Rueckgaengig);
        QCOMPARE(f.prompts.questions, QStringList{kRueckgaengigQuestion});
        QCOMPARE(w.lifecycle().state(), State::Change);
        QCOMPARE(f.c.DBEdit_Name->Text(), QStringLiteral("Neu"));

        f.prompts.setNextAnswer(true);
        // Yes drops the edit: both rows equal their snapshots, the list shows the old name and the
        // status text is cleared.
        f.click(f.c.B_Rueckgaengig);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 1), master);
        QCOMPARE(f.storedRow("SURK_QZ3_DATA", 1), data);
        QCOMPARE(f.c.OverviewRows->data(f.c.OverviewRows->index(0, 1)).toString(), QStringLiteral("Alt"));
        QVERIFY(f.c.StatusPanel3->text().isEmpty());
        QVERIFY(w.lifecycle().mayClose());
    }

    void undoAfterNewStoresNothingAndReusesTheId() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        f.c.DBEdit_Name->SetText(QStringLiteral("Weg"));
        f.prompts.setNextAnswer(true);
        f.click(f.c.B_Rueckgaengig);
        // Nothing of the dropped record reaches either table, and the count stays at zero.
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 0);
        QCOMPARE(f.rowCount("SURK_QZ3_DATA"), 0);
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: 0"));
        f.click(f.c.B_Neuer);
        // The dropped record used no number, so the next new record is number 1 again.
        QCOMPARE(f.c.DBEdit_DatensatzNr->Text(), QStringLiteral("1"));
    }

    void changeOfAnExportedRecordWarnsFirst() {
        CaptureFixture f;
        // Exported on 01.11.2010; the warning quotes that date.
        f.addRecord(5, QStringLiteral("Export"), 1, 1, QStringLiteral("01.11.2010"));
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        const QStringList master = f.storedRow("SURK_QZ3_STAMMDATA", 5);
        const QStringList data = f.storedRow("SURK_QZ3_DATA", 5);
        const QString warning =
            QStringLiteral("Hinweis:\r\nDer Datensatz wurde bereits am 01.11.2010 exportiert!\r\n\r\n"
                           "Wollen Sie den Datensatz wirklich bearbeiten?");

        // No leaves the record closed and both rows untouched.
        f.prompts.setNextAnswer(false);
        f.click(f.c.B_Aendern);
        QCOMPARE(f.prompts.questions, QStringList{warning});
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QVERIFY(!f.tabShown(f.c.TabSh_Stammdaten));
        QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 5), master);
        QCOMPARE(f.storedRow("SURK_QZ3_DATA", 5), data);

        // Yes, then interrupted: interrupted now, the export marks stay, entry date today.
        appclock::setFixed(QDateTime(QDate(2010, 12, 1), QTime(9, 0)));
        // The clock moved to 01.12.2010, so the new entry date is told apart from the fixture's
        // today.
        f.prompts.setNextAnswer(true);
        f.click(f.c.B_Aendern);
        QCOMPARE(w.lifecycle().state(), State::Change);
        f.click(f.c.B_Unterbrechen);
        // Storing it interrupted clears the checked mark but keeps the export flag and date.
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 5, "IS_CHECHKED").toInt(), 0);
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 5, "IS_EXPORTED").toInt(), 1);
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 5, "EXPORT_DATE").toString(), QStringLiteral("01.11.2010"));
        QCOMPARE(f.stored("SURK_QZ3_STAMMDATA", 5, "EING_DATUM").toString(), QStringLiteral("01.12.2010"));
    }

    void deleteRemovesBothRows() {
        CaptureFixture f;
        f.addRecord(3, QStringLiteral("Lösch"), 0, 0);
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        // The question lists id, names and birth date; empty patient and case numbers still get
        // their labels.
        const QString question =
            QStringLiteral("Wollen Sie wirklich folgenden Datensatz löschen?\r\n\r\nID: 3\r\n"
                           "Name: Lösch\r\nVorname: Max\r\nGeb-Datum: 01.02.1970\r\n"
                           "PatNummer: \r\nFallNummer: ");
        // No deletes nothing.
        f.prompts.setNextAnswer(false);
        f.click(f.c.B_Delete);
        QCOMPARE(f.prompts.questions, QStringList{question});
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 1);

        f.prompts.setNextAnswer(true);
        // Yes removes both rows; with an empty list, change and delete are off.
        f.click(f.c.B_Delete);
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 0);
        QCOMPARE(f.rowCount("SURK_QZ3_DATA"), 0);
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: 0"));
        QVERIFY(!f.c.B_Aendern->isEnabled() && !f.c.B_Delete->isEnabled());
        QVERIFY(f.prompts.errors.isEmpty());
    }

    void storeFailureKeepsTheInput() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        f.c.DBEdit_Name->SetText(QStringLiteral("Bleibt"));
        // Another row with the new record's id makes the insert fail.
        f.dm.executeSql(
            QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, "
                           "IS_DELETED) VALUES (1, 0, 0, 0)"));
        // The test's row with id 1 is still uncommitted in the same transaction, so the form's
        // insert of id 1 fails.
        f.click(f.c.B_Abschliesen);

        // One error, and the window stays in the new record with its tabs and typed name kept.
        QCOMPARE(f.prompts.errors.size(), 1);
        QCOMPARE(w.lifecycle().state(), State::New);
        QVERIFY(f.tabShown(f.c.TabSh_Stammdaten) && !f.tabShown(f.c.TabSh_Ueberblick));
        QCOMPARE(f.c.DBEdit_Name->Text(), QStringLiteral("Bleibt"));
        QVERIFY(f.c.B_Unterbrechen->isEnabled() && !w.lifecycle().mayClose());
        // Not stored, so not completed either.
        QCOMPARE(f.dm.GetFieldInt(QStringLiteral("IS_CHECHKED"), tsStammData), 0);

        f.prompts.setNextAnswer(true);
        // Undo with Yes returns to Browse; the rollback then drops the test's own row, leaving
        // both tables empty.
        f.click(f.c.B_Rueckgaengig);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        f.dm.rollbackRetaining(); // the test's own row
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 0);
        QCOMPARE(f.rowCount("SURK_QZ3_DATA"), 0);
    }

    void closeIsRefusedWhileEditing() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        // close() returns false while a record is open, and the window shows the message once and
        // stays visible.
        QVERIFY(!w.close());
        QCOMPARE(f.prompts.infos, QStringList{kCloseMessage});
        QVERIFY(w.isVisible());
        f.prompts.setNextAnswer(true);
        f.click(f.c.B_Rueckgaengig);
        // After undo the window may close.
        QVERIFY(w.close());
    }

    // --- Rules of the record value --------------------------------------------------------

    void avbChoicesAreDroppedWhenStoredWithoutAvb() {
        CaptureFixture f;
        f.click(f.c.B_Neuer);
        // With events switched on, three choices are made in the first event group.
        f.c.RG_AVB_vorh->setItemIndex(1);
        f.choose(f.c.CoB_AVB1_Art, 1101);
        f.choose(f.c.CoB_AVB1_SG, 11);
        f.choose(f.c.CoB_AVB1_ZP, 1);
        f.c.RG_AVB_vorh->setItemIndex(0);
        QCOMPARE(ComboCode(f.c.CoB_AVB1_Art), 1101); // hiding keeps the choice
        f.click(f.c.B_Unterbrechen);
        // Stored with events off, every event column is NULL, so hidden choices never reach the
        // row.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "AVB_VORH").toInt(), 0);
        for (const char* col :
             {"AVB1", "AVB1_SG", "AVB1_ZP", "AVB2", "AVB2_SG", "AVB2_ZP", "AVB3", "AVB3_SG", "AVB3_ZP"})
            QVERIFY2(!f.stored("SURK_QZ3_DATA", 1, col).isValid(), col);

        // "AVB2 Löschen" clears the second event only.
        f.prompts.clear();
        // The record just interrupted is still current, so Ändern opens it.
        f.click(f.c.B_Aendern);
        f.c.RG_AVB_vorh->setItemIndex(1);
        f.choose(f.c.CoB_AVB1_Art, 1102);
        f.choose(f.c.CoB_AVB2_Art, 1105);
        f.choose(f.c.CoB_AVB2_SG, 12);
        // Clears the second event's choices only.
        f.click(f.c.B_AVB2_Clear);
        f.click(f.c.B_Unterbrechen);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "AVB_VORH").toInt(), 1);
        // The first event's type stays; the second event's type and SG are NULL.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 1, "AVB1").toInt(), 1102);
        QVERIFY(!f.stored("SURK_QZ3_DATA", 1, "AVB2").isValid());
        QVERIFY(!f.stored("SURK_QZ3_DATA", 1, "AVB2_SG").isValid());
    }

    void loadingStoredCodes() {
        CaptureFixture f;
        // 77 and 5 are codes no entry carries; AVB_VORH 1 shows the event groups.
        f.addRecord(2, QStringLiteral("Code"), 0, 0, {},
                    QStringLiteral("FALLART, HERZ, ASA, LUNGE, AVB_VORH, AVB1"),
                    QStringLiteral("77, 5, 9, 1, 1, 9999"));
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        f.click(f.c.B_Aendern);
        // 77 matches no entry, so the box shows nothing chosen.
        QCOMPARE(f.c.CoB_Fallart->currentIndex(), -1);
        QCOMPARE(f.c.RG_Herz->itemIndex(), -1);
        // Code 5 fits neither yes nor no, so the group shows no choice and is not red.
        QVERIFY(!isRed(f.c.RG_Herz));
        // ASA 9 and AVB1 9999 are shown, so both are codes their lists carry.
        QCOMPARE(ComboCode(f.c.CoB_ASA), 9);
        QCOMPARE(f.group("RG_Lunge")->itemIndex(), 1);
        // LUNGE 1 selects yes and marks the group red.
        QVERIFY(isRed(f.group("RG_Lunge")));
        QCOMPARE(f.group("RG_Kreislauf")->itemIndex(), 0); // NULL reads as no
        QVERIFY(!f.c.GroupBox_AVB1->isHidden());
        QCOMPARE(ComboCode(f.c.CoB_AVB1_Art), 9999);

        // A code no entry carries is not stored as if it had been chosen: the field is named, in
        // the order of the window, until a choice is made.
        const QStringList data = f.storedRow("SURK_QZ3_DATA", 2);
        // Fallart is named before Herz, in the order of the window.
        for (const auto& [field, label] :
             {std::pair{"CoB_Fallart", "Fallart"}, std::pair{"RG_Herz", "Herz"}}) {
            f.prompts.clear();
            f.click(f.c.B_Unterbrechen);
            // Each attempt is refused in Change with one message naming the field, and the data
            // row unchanged.
            QCOMPARE(w.lifecycle().state(), State::Change);
            QCOMPARE(f.prompts.infos.size(), 1);
            QVERIFY2(f.prompts.infos.first().startsWith(
                         QStringLiteral("Der Wert im Feld \"%1\" kann nicht gespeichert werden!\r\n"
                                        "Der Schlüssel ")
                             .arg(QLatin1String(label))),
                     qPrintable(f.prompts.infos.first()));
            QWidget* control = f.c.find<QWidget>(field);
            // For a radio group the focus lands on one of its buttons, hence the ancestor test.
            QVERIFY(control == QApplication::focusWidget() ||
                    control->isAncestorOf(QApplication::focusWidget()));
            QCOMPARE(f.storedRow("SURK_QZ3_DATA", 2), data);
            // Choosing a real value lets the next attempt go on to the following field.
            if (qstrcmp(field, "CoB_Fallart") == 0)
                f.choose(f.c.CoB_Fallart, 2);
            else
                f.c.RG_Herz->setItemIndex(0);
        }
        f.click(f.c.B_Unterbrechen);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 2, "FALLART").toInt(), 2);
        QCOMPARE(f.stored("SURK_QZ3_DATA", 2, "HERZ").toInt(), 0);
        // Kreislauf, NULL when loaded, is stored as the no it showed, code 0.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 2, "KREISLAUF").toInt(), 0);
    }

    void technicalFieldsAreRefilledWhenEmpty() {
        CaptureFixture f;
        f.addRecord(7, QStringLiteral("Technik"), 0, 0);
        TFormSURK_QZ3& w = f.w();
        // The record number is NULL, the capture system empty and the version outdated.
        f.dm.executeSql(QStringLiteral("UPDATE SURK_QZ3_DATA SET DATENSATZNR = NULL, ERFASSSYS = '', "
                                       "VERSION = '2.9' WHERE EINTRAG_ID = 7"));
        f.dm.commitRetaining();
        w.overview().RefreshOverview();
        f.click(f.c.B_Aendern);
        // The record number is refilled from the entry id, 7, and the capture system and version
        // are refilled too.
        QCOMPARE(f.c.DBEdit_DatensatzNr->Text(), QStringLiteral("7"));
        QCOMPARE(f.c.DBEdit_ErfassSyst->Text(), TFormSURK_QZ3::captureSystemText());
        QCOMPARE(f.c.DBEdit_Version->Text(), QStringLiteral("3.0"));
        f.click(f.c.B_Unterbrechen);
        // The refilled values are what gets stored.
        QCOMPARE(f.stored("SURK_QZ3_DATA", 7, "DATENSATZNR").toString(), QStringLiteral("7"));
        QCOMPARE(f.stored("SURK_QZ3_DATA", 7, "ERFASSSYS").toString(), TFormSURK_QZ3::captureSystemText());
        QCOMPARE(f.stored("SURK_QZ3_DATA", 7, "VERSION").toString(), QStringLiteral("3.0"));
    }

    void siteDefaultsOfANewRecord_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("einrEnabled");
        QTest::addColumn<int>("levelCode");
        QTest::addColumn<bool>("levelEnabled");
        // Both settings set: the new record takes them, and both controls are locked.
        QTest::newRow("both set") << "260100" << 8 << false << 8 << false;
        // Neither set: both start empty and open for input.
        QTest::newRow("none set") << "" << -1 << true << -1 << true;
        // Care level 0 is treated as unset, so the box is empty and open while the set id stays
        // locked.
        QTest::newRow("care level 0 counts as none") << "260100" << 0 << false << -1 << true;
    }
    void siteDefaultsOfANewRecord() {
        QFETCH(QString, site);
        QFETCH(int, level);
        QFETCH(bool, einrEnabled);
        QFETCH(int, levelCode);
        QFETCH(bool, levelEnabled);
        // The site comes from the row; for the unset row the fixture answered the start-up
        // questions No.
        CaptureFixture f({site, level});
        f.click(f.c.B_Neuer);
        QCOMPARE(f.c.DBEdit_Einr_ID->Text(), site);
        QCOMPARE(f.c.DBEdit_Einr_ID->isEnabled(), einrEnabled);
        QCOMPARE(ComboCode(f.c.CoB_VersStufe), levelCode);
        QCOMPARE(f.c.CoB_VersStufe->isEnabled(), levelEnabled);
    }

    void siteDefaultsOfAChangedRecord_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("storedEinr");
        QTest::addColumn<int>("storedLevel");
        QTest::addColumn<QString>("shownEinr");
        QTest::addColumn<bool>("einrEnabled");
        QTest::addColumn<int>("shownLevel");
        QTest::addColumn<bool>("levelEnabled");
        // Stored values equal to the site's are locked.
        QTest::newRow("same as the site")
            << "260100" << 3 << "260100" << 3 << "260100" << false << 3 << false;
        // Values different from the site are shown as stored and left open.
        QTest::newRow("differs from the site")
            << "260100" << 3 << "999999" << 4 << "999999" << true << 4 << true;
        // An empty stored record takes the site's values but stays open.
        QTest::newRow("empty, filled from the site")
            << "260100" << 3 << "" << 0 << "260100" << true << 3 << true;
        // With no value anywhere, the id stays empty and locked, while the care level is open.
        QTest::newRow("nothing anywhere") << "" << -1 << "" << 0 << "" << false << -1 << true;
    }
    void siteDefaultsOfAChangedRecord() {
        QFETCH(QString, site);
        QFETCH(int, level);
        QFETCH(QString, storedEinr);
        QFETCH(int, storedLevel);
        QFETCH(QString, shownEinr);
        QFETCH(bool, einrEnabled);
        QFETCH(int, shownLevel);
        QFETCH(bool, levelEnabled);
        CaptureFixture f({site, level});
        // Empty or 0 become NULL; otherwise the data-table columns get, for example, '260100' and
        // 3.
        f.addRecord(
            1, QStringLiteral("Site"), 0, 0, {}, QStringLiteral("EINR_ID, VERSSTUFE"),
            QStringLiteral("%1, %2")
                .arg(storedEinr.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(storedEinr))
                .arg(storedLevel > 0 ? QString::number(storedLevel) : QStringLiteral("NULL")));
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        f.click(f.c.B_Aendern);
        QCOMPARE(f.c.DBEdit_Einr_ID->Text(), shownEinr);
        QCOMPARE(f.c.DBEdit_Einr_ID->isEnabled(), einrEnabled);
        QCOMPARE(ComboCode(f.c.CoB_VersStufe), shownLevel);
        QCOMPARE(f.c.CoB_VersStufe->isEnabled(), levelEnabled);
    }

    // --- Overview list ------------------------------------------------------------------------

    void displayModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        // Records: 1 Muster interrupted, 2 Beispiel completed, 3 Muster completed and exported, 4
        // Beispiel interrupted and exported.
        QTest::newRow("all") << "RB_Daten_Alle"
                             << "" << QList<int>{1, 2, 3, 4};
        QTest::newRow("interrupted") << "RB_Daten_Unterbr"
                                     << "" << QList<int>{1, 4};
        QTest::newRow("completed") << "RB_Daten_Abgeschl"
                                   << "" << QList<int>{2, 3};
        QTest::newRow("exported") << "RB_Daten_Exportiert"
                                  << "" << QList<int>{3, 4};
        QTest::newRow("not exported") << "RB_Daten_NoExort"
                                      << "" << QList<int>{1, 2};
        // Restricted to Muster: 1 and 3.
        QTest::newRow("restricted, all") << "RB_Daten_Alle"
                                         << "Muster" << QList<int>{1, 3};
        // Only 1 is right; an OR reaching past the restriction would also bring in 3 through its
        // second NAME condition.
        QTest::newRow("restricted, interrupted") << "RB_Daten_Unterbr"
                                                 << "Muster" << QList<int>{1};
    }
    void displayModes() {
        QFETCH(QString, mode);
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        CaptureFixture f;
        f.addRecord(1, QStringLiteral("Muster"), 0, 0);
        f.addRecord(2, QStringLiteral("Beispiel"), 1, 0);
        f.addRecord(3, QStringLiteral("Muster"), 1, 1, QStringLiteral("01.11.2010"));
        f.addRecord(4, QStringLiteral("Beispiel"), 0, 1, QStringLiteral("01.11.2010"));
        TFormSURK_QZ3& w = f.w();
        if (!filter.isEmpty()) {
            // An OR inside the restriction must not reach past it.
            w.overview().setSearchFilter(QStringLiteral("NAME = ? OR NAME = ?"),
                                         {filter.toLatin1(), filter.toLatin1()});
        }
        // For RB_Daten_Alle the list is refreshed directly; every other mode is chosen by a click
        // that refreshes it.
        auto* button = w.findChild<QRadioButton*>(mode);
        if (button == f.c.RB_Daten_Alle) {
            w.overview().RefreshOverview();
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // No error, the listed ids, and a count equal to their number.
        QVERIFY(f.prompts.errors.isEmpty());
        QCOMPARE(f.listedIds(), ids);
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: %1").arg(ids.size()));
        // The first listed row is current, in the cursor and in the view.
        QCOMPARE(f.dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), ids.first());
        // The first listed row is current both in the master cursor and in the view, at row 0.
        QCOMPARE(f.c.DBGrid1->currentIndex().row(), 0);
    }

    void emptyListInEveryMode() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        for (QRadioButton* b : {f.c.RB_Daten_Unterbr, f.c.RB_Daten_Abgeschl, f.c.RB_Daten_Exportiert,
                                f.c.RB_Daten_NoExort, f.c.RB_Daten_Alle}) {
            // Each mode on an empty database counts zero and leaves change and delete off.
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(f.countText(), QStringLiteral("Anzahl: 0"));
            QVERIFY(!f.c.B_Aendern->isEnabled() && !f.c.B_Delete->isEnabled());
        }
        // A double-click on the empty list changes nothing.
        QTest::mouseDClick(f.c.DBGrid1->viewport(), Qt::LeftButton);
        // A double-click on the empty list opens nothing and asks nothing.
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QVERIFY(f.prompts.all.isEmpty());
    }

    void sortOrderAndResetOfTheListState() {
        CaptureFixture f;
        f.addRecord(1, QStringLiteral("Zeta"), 0, 0);
        f.addRecord(2, QStringLiteral("Alpha"), 0, 0);
        f.addRecord(3, QStringLiteral("Mitte"), 1, 0);
        TFormSURK_QZ3& w = f.w();
        // Sorted by name: Alpha (2), Mitte (3), Zeta (1).
        w.overview().setSortOrder(QStringLiteral("NAME;VORNAME"));
        w.overview().RefreshOverview();
        QCOMPARE(f.listedIds(), (QList<int>{2, 3, 1}));

        // Sets a mode, a filter and a sort so that the reset has something to clear.
        QTest::mouseClick(f.c.RB_Daten_Unterbr, Qt::LeftButton);
        w.overview().setSearchFilter(QStringLiteral("NAME = ?"), {QByteArray("Zeta")});
        w.overview().setSortOrder(QStringLiteral("NAME;VORNAME"));
        w.overview().ResetOverviewState();
        QVERIFY(w.overview().SearchFilter().isEmpty() && w.overview().SearchParams().isEmpty() &&
                w.overview().SortOrder().isEmpty());
        // After the reset the sort order counts as not loaded, besides being empty.
        QVERIFY(w.overview().SortOrderNotLoaded());
        // The controls are reset too: all mode, restriction unticked, search off.
        QVERIFY(f.c.RB_Daten_Alle->isChecked() && !f.c.CB_Fall_Einschr->isChecked() &&
                !f.c.B_Search->isEnabled());
        // All three records are listed again.
        QCOMPARE(f.listedIds().size(), 3);
    }

    void listAndCursorMoveTogether() {
        CaptureFixture f;
        for (int id = 1; id <= 5; ++id)
            f.addRecord(id, QStringLiteral("N%1").arg(id), 0, 0);
        TFormSURK_QZ3& w = f.w();
        // Sorted by id, so row r holds id r + 1.
        w.overview().setSortOrder(QStringLiteral("EINTRAG_ID"));
        w.overview().RefreshOverview();
        auto currentId = [&] { return f.dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData); };

        // Last goes to id 5, row 4; Prior goes to row 3.
        f.c.NavLast->click();
        QCOMPARE(currentId(), 5);
        QCOMPARE(f.c.DBGrid1->currentIndex().row(), 4);
        f.c.NavPrior->click();
        QCOMPARE(f.c.DBGrid1->currentIndex().row(), 3);
        // Setting the view's row 1 makes id 2 current in the master cursor.
        f.c.DBGrid1->setCurrentIndex(f.c.OverviewRows->index(1, 2));
        QCOMPARE(currentId(), 2);
        // The data row follows the master row.
        QCOMPARE(f.dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData), 2);
        // First then Next lands on id 2 again.
        f.c.NavFirst->click();
        f.c.NavNext->click();
        QCOMPARE(currentId(), 2);

        // A double-click opens the current record for change.
        const QRect cell = f.c.DBGrid1->visualRect(f.c.OverviewRows->index(2, 1));
        // Row 2 holds id 3; the click makes it current and the double-click opens it, showing N3.
        QTest::mouseClick(f.c.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(f.c.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w.lifecycle().state(), State::Change);
        QCOMPARE(f.c.DBEdit_Name->Text(), QStringLiteral("N3"));
    }

    void countCoversRowsNotYetFetched() {
        CaptureFixture f;
        // id % 2 makes odd ids completed and even ids interrupted: 150 of each.
        for (int id = 1; id <= 300; ++id)
            f.addRecord(id, QStringLiteral("Patient"), id % 2, 0);
        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        // The view fills its screen (it asks from a zero timer) and reads one row more, so
        // that it can scroll, and no further.
        auto* rows = qobject_cast<OverviewModel*>(f.c.OverviewRows);
        // The cast must succeed, since screenRows belongs to OverviewModel.
        QVERIFY(rows);
        const int screen = rows->screenRows();
        QVERIFY(screen > 10);
        // The model stops at one row beyond the screen and reads nothing more after the wait.
        QTRY_COMPARE(rows->rowCount(), screen + 1);
        QTest::qWait(50);
        QCOMPARE(rows->rowCount(), screen + 1);
        // The count covers all 300 records, not only the rows read.
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: 300"));
        // Going to the end of what is listed reads further screenfuls, not all.
        f.c.DBGrid1->setFocus();
        // Ctrl+End moves to the last row read, which makes the view ask for more.
        QTest::keyClick(f.c.DBGrid1, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(rows->rowCount() > screen + 1);
        QTest::qWait(50);
        const int scrolled = rows->rowCount();
        // After the jump fewer than 300 rows are read, so the list did not fetch everything.
        QVERIFY2(scrolled < 300, "the list reads its rows as they are needed");
        // A taller list reads what fills it.
        f.c.DBGrid1->scrollToTop();
        f.c.DBGrid1->setCurrentIndex(rows->index(0, 0));
        // Grows the window by one row height per row read, so more rows fit than were read.
        w.resize(1280, 800 + f.c.DBGrid1->verticalHeader()->defaultSectionSize() * scrolled);
        QTRY_VERIFY(rows->screenRows() > scrolled);
        QTRY_COMPARE(rows->rowCount(), rows->screenRows() + 1);
        // The interrupted mode counts 150, the even ids, and the model again reads one row beyond
        // the screen.
        QTest::mouseClick(f.c.RB_Daten_Unterbr, Qt::LeftButton);
        QCOMPARE(f.countText(), QStringLiteral("Anzahl: 150"));
        QTRY_COMPARE(rows->rowCount(), rows->screenRows() + 1);
    }

    void columnWidths_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        // 807 × 5 % = 40.35 gives 40, × 20 % = 161.4 gives 161, × 10 % = 80.7 gives 81, × 17 % =
        // 137.19 gives 137; the seven widths add up to 798.
        QTest::newRow("807") << 807 << QList<int>{40, 161, 161, 81, 81, 137, 137};
        // 10 x 5 % = 0.5 goes down to 0, 30 x 5 % = 1.5 up to 2, 50 x 17 % = 8.5 to 8.
        QTest::newRow("halves to even") << 50 << QList<int>{2, 10, 10, 5, 5, 8, 8};
        // 10 gives 0.5 → 0, 2, 2, 1, 1, 1.7 → 2.
        QTest::newRow("10") << 10 << QList<int>{0, 2, 2, 1, 1, 2, 2};
        // 30 gives 1.5 → 2, 6, 6, 3, 3, 5.1 → 5.
        QTest::newRow("30") << 30 << QList<int>{2, 6, 6, 3, 3, 5, 5};
    }
    void columnWidths() {
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        // A static function, so this test runs without the program.
        QCOMPARE(OverviewModel::columnWidths(width), widths);
    }

    void gridColumnsFollowItsWidth() {
        CaptureFixture f;
        // A grid 807 wide gets the same widths as the 807 data row.
        f.c.DBGrid1->resize(807, 300);
        QList<int> shown;
        for (int c = 0; c < 7; ++c)
            shown << f.c.DBGrid1->columnWidth(c);
        QCOMPARE(shown, (QList<int>{40, 161, 161, 81, 81, 137, 137}));
        QStringList titles;
        for (int c = 0; c < 7; ++c)
            titles << f.c.OverviewRows->headerData(c, Qt::Horizontal).toString();
        // The fixed column titles, with the ID header in bold.
        QCOMPARE(titles,
                 (QStringList{"ID", "NAME", "VORNAME", "GEB-DATUM", "AN_DATUM", "PATNUMMER", "FALLNUMMER"}));
        QVERIFY(f.c.OverviewRows->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    }

    // --- Field table -------------------------------------------------------------------------

    // Each row of the table is a control of the window, of its kind, named for screen readers
    // by its label, on its tab, bound to a column the database has, of the column's kind and
    // width. A row that drifts from the window or the schema fails here, not silently.
    void fieldTableMatchesTheWindowAndTheDatabase() {
        CaptureFixture f;
        for (const RecordField& field : recordFields()) {
            // Each row names its control, which must exist in the window.
            const QString name = field.controlName();
            auto* w = f.window->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // The expected class follows the row's kind: an edit, a combo box, otherwise a radio
            // group.
            const char* expectedClass = field.kind == FieldKind::Edit    ? "TVELKDBEdit"
                                        : field.kind == FieldKind::Combo ? "QComboBox"
                                                                         : "TRadioGroup";
            QVERIFY2(w->inherits(expectedClass), qPrintable(name));
            QCOMPARE(w->accessibleName(), field.accessibleName());
            QVERIFY2(f.c.page(QString::fromLatin1(field.page))->isAncestorOf(w), qPrintable(name));
            // An empty group name means the row claims no group box.
            if (*field.group)
                QVERIFY2(f.window->findChild<QWidget*>(QString::fromLatin1(field.group))->isAncestorOf(w),
                         qPrintable(name));
            if (field.has(Disabled))
                QVERIFY2(!w->isEnabled(), qPrintable(name));

            // A query of that column alone, read only for its metadata.
            auto q = f.dm.openQuery(
                QStringLiteral("SELECT %1 FROM %2").arg(field.columnName(), field.tableName()));
            const fb::Column& column = q->columns().first();
            const bool text = field.kind == FieldKind::Edit && column.isText();
            // Edits bound to text columns are text; every other field must be bound to an integer
            // column.
            QVERIFY2(text || column.isInteger(), qPrintable(name));
            // maxChars must equal the column width for text and be 0 otherwise, so typing cannot
            // outgrow the column.
            QCOMPARE(field.maxChars, text ? column.length : 0);
            if (field.kind == FieldKind::Edit)
                QCOMPARE(static_cast<TVELKDBEdit*>(w)->isReadOnly(), field.has(ReadOnly));
        }
        QCOMPARE(f.c.yesNoGroups().size(), 40);
    }

    // A stored record turns into the same plausibility input without the window as the window
    // gives the check once the record is opened for change: codes, NULLs, padded texts.
    void storedRecordGivesTheWindowsCheckInput() {
        CaptureFixture f({QStringLiteral("260100"), 2});
        // LUNGE NULL, and a second event with type 1101 and SG 11.
        f.addRecord(
            4, QStringLiteral("Row"), 1, 0, {},
            QStringLiteral("EINR_ID, VERSSTUFE, ALTER_PAT, FALLART, AN_DATUM, ASA, HERZ, LUNGE, AN_DAUER, "
                           "TRACER, AVB_VORH, AVB2, AVB2_SG, AWARENESS"),
            QStringLiteral("'260100', 2, 40, 1, '08.10.2010', 2, 1, NULL, 95, 3, 1, 1101, 11, 0"));
        // Sex and date also go into the master row, where the window reads them.
        f.dm.executeSql(
            QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET GESCHLECHT = 2, AN_DATUM = '08.10.2010' "
                           "WHERE EINTRAG_ID = 4"));
        f.dm.commitRetaining();
        // Turns both stored rows into check input without the window.
        CheckInput stored =
            RecordValue::fromRows(f.storedValues("SURK_QZ3_STAMMDATA", 4), f.storedValues("SURK_QZ3_DATA", 4))
                .checkInput();

        TFormSURK_QZ3& w = f.w();
        w.overview().RefreshOverview();
        f.click(f.c.B_Aendern);
        // The same record opened in the window gives its own check input for comparison.
        CheckInput shown = w.form().record().checkInput();
        int checked = 0;
        for (const RecordField& field : recordFields()) {
            // Compares each field's code and text accessors on both inputs.
            if (field.checkCode) {
                QVERIFY2(*field.checkCode(shown) == *field.checkCode(stored), field.control);
                ++checked;
            }
            if (field.checkText) {
                QVERIFY2(*field.checkText(shown) == *field.checkText(stored), field.control);
                ++checked;
            }
        }
        // Every member of the plausibility input is fed by one field.
        QCOMPARE(checked, 55);
        // Every field that feeds the check took part: 55 comparisons. A NULL yes/no reads as no
        // (0), a NULL choice as -1, and avb[1], the second event, has SG 11.
        QCOMPARE(stored.lunge, 0);      // NULL yes/no reads as "Nein"
        QCOMPARE(stored.fachabtlg, -1); // NULL choice: nothing chosen
        QCOMPARE(stored.einrId, QStringLiteral("260100"));
        QCOMPARE(stored.avb[1].sg, 11);
    }

    // A stored record is judged without the window as the window judges it, down to the age
    // computed again from its dates.
    void storedRecordIsJudgedAsTheWindowJudgesIt() {
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        // A birth in 1850 gives an age of 160, which the check refuses.
        f.c.DBEdit_GebDatum->SetText(QStringLiteral("01.01.1850"));
        f.click(f.c.B_Unterbrechen);
        const CheckInput stored =
            RecordValue::fromRows(f.storedValues("SURK_QZ3_STAMMDATA", 1), f.storedValues("SURK_QZ3_DATA", 1))
                .checkInput();
        // Judged without the window: the record fails with the age message.
        const CheckOutcome judged = CheckDatensatz(stored, checkEnvironmentFor(stored));
        QVERIFY(!judged.passed);
        QVERIFY2(judged.message.contains(QStringLiteral("Das Alter = 160")), qPrintable(judged.message));

        f.click(f.c.B_Aendern);
        // Completing in the window shows that same message and leaves the record open.
        f.click(f.c.B_Abschliesen);
        QCOMPARE(f.prompts.infos, QStringList{judged.message});
        QCOMPARE(w.lifecycle().state(), State::Change);
    }

    // --- Keyboard and accessibility ----------------------------------------------------------

    void tabOrderRunsThroughTheFormAfterFilling() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Daten_01);
        QApplication::processEvents();
        // The walk starts at the ASA box, before the yes/no groups.
        f.c.CoB_ASA->setFocus();
        QStringList visited;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* fw = QApplication::focusWidget();
            // The focus lands on a radio button, so the group's name is recorded instead.
            visited << (qobject_cast<TRadioGroup*>(fw->parentWidget()) ? fw->parentWidget()->objectName()
                                                                       : fw->objectName());
        }
        // Tab visits the six groups in order, then the anaesthesia and incision-to-suture
        // durations.
        QCOMPARE(visited, (QStringList{"RG_Herz", "RG_Lunge", "RG_Kreislauf", "RG_Neurol_ZNS", "RG_Stoffechs",
                                       "RG_Adipositas", "DBEdit_AN_DAUER", "DBEdit_Schnitt_Naht"}));
        // Alt+letter reaches a field through its label.
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Stammdaten);
        QApplication::processEvents();
        // Alt+G on the first tab focuses the birth date through its label.
        QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), f.c.DBEdit_GebDatum);
    }

    void everyControlHasItsNameAndLabel() {
        CaptureFixture f;
        TFormSURK_QZ3& w = f.w();
        const QStringList names = {"DBEdit_Name",
                                   "BEdit_Vorname",
                                   "DBEdit_GebDatum",
                                   "CoB_Geschlecht1",
                                   "DBEdit_An_Datum1",
                                   "DBEdit_Alter1",
                                   "DBEdit_PatNummer",
                                   "DBEdit_FallNummer",
                                   "DBEdit_Einr_ID",
                                   "CoB_VersStufe",
                                   "DBEdit_Alter2",
                                   "CoB_Geschlecht2",
                                   "CoB_Fallart",
                                   "DBEdit_An_Datum2",
                                   "CoB_Fachabteilung",
                                   "CoB_Dringlich",
                                   "CoB_ASA",
                                   "DBEdit_AN_DAUER",
                                   "DBEdit_Schnitt_Naht",
                                   "DBEdit_PUEW_DAUER",
                                   "CoB_Tracer",
                                   "CoB_AVB1_Art",
                                   "CoB_AVB2_SG",
                                   "CoB_AVB3_ZP",
                                   "B_AVB2_Clear",
                                   "B_AVB3_Clear",
                                   "CoB_Verlegung",
                                   "DBEdit_DatensatzNr",
                                   "DBEdit_ErfassSyst",
                                   "DBEdit_Version",
                                   "DBGrid1",
                                   "RB_Daten_NoExort",
                                   "CB_Fall_Einschr",
                                   "B_Search",
                                   "GroupBox_AVB1"};
        for (const QString& n : names) {
            // Each listed control exists and has an accessible name.
            auto* c = w.findChild<QWidget*>(n);
            QVERIFY2(c, qPrintable(n));
            QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(n));
        }
        // Every yes/no group is named by its own title.
        for (const TRadioGroup* g : f.c.yesNoGroups())
            QCOMPARE(g->accessibleName(), g->title());
        QCOMPARE(w.findChild<QWidget*>("DBEdit_GebDatum")->accessibleName(), QStringLiteral("Geburtsdatum"));
        QCOMPARE(f.c.RG_Herz->title(), QStringLiteral("Herz"));
        // Derived fields are off, and the version is also read-only.
        QVERIFY(f.c.DBEdit_Version->isReadOnly() && !f.c.DBEdit_Version->isEnabled());
        QVERIFY(!f.c.DBEdit_Alter1->isEnabled() && !f.c.CoB_Geschlecht2->isEnabled() &&
                !f.c.DBEdit_An_Datum2->isEnabled());
    }
};

// Creates the application object and runs the slots above.
QTEST_MAIN(CaptureWindowTest)
#include "CaptureWindowTest.moc"
