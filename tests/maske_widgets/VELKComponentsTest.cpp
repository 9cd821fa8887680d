/*
 * Tests the masked line edits TVELKEdit and TVELKDBEdit in real, shown windows. Covered are the
 * template placeholder, the check made when the focus leaves, the value accessors, mask changes,
 * the event hooks, text that arrives past the keys, and hints shown beside a field. Most tests
 * build a Form with the field under test and a second field to move to. They drive it with QTest
 * keys, mouse clicks and events, then check the text, the focus, the beeps counted by
 * RecordingPrompts and the inputRefused signal. init gives every test function fresh prompts, a
 * fixed clock and insert mode, and cleanup undoes the clock and mode.
 */
#include "VELKComponents.h"
#include "Clock.h"
#include "InputHint.h"
#include "RecordingPrompts.h"
#include "SurkError.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// The date mask's template TT.MM.JJJJ is what the tests expect as placeholder text and inside
// refusal reasons.
const QString kDateMask = QStringLiteral("D 10;TT.MM.JJJJ");
// The rows below pin this mask down: 130 passes, a third digit that would make 131 is refused
// while typing, and -5 is refused only when leaving, with the reason "Mindestens 0".
const QString kAgeMask = QStringLiteral("I 00;(>0;<130)");

// A window with a masked field under test and a second field to move the focus to.
template <class Edit> struct Form {
    // The window is declared before the two pointers, and members are built in declaration order,
    // so it exists when each `new Edit(&window)` runs; as parent it deletes both edits.
    QWidget window;
    Edit* field = new Edit(&window);
    Edit* other = new Edit(&window);

    // An empty mask skips SetStr and leaves the field unmasked, which the AutoTrim and mask-change
    // tests need.
    explicit Form(const QString& mask = kDateMask) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setObjectName(QStringLiteral("field"));
        other->setObjectName(QStringLiteral("other"));
        if (!mask.isEmpty())
            field->Maske().SetStr(mask);
        // Focus and focus-out events need an active window, so the form waits for activation
        // before setting the focus; hasFocus is then verified.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QVERIFY(field->hasFocus());
    }
};

// The four ways the focus can leave a field; the leaveCheck rows show that an impossible date is
// held back the same way by each of them.
enum class Leave { Tab, BackTab, Program, Mouse };

// For Tab and BackTab, `to` is not used: a Form holds only two fields, so either key moves from
// one to the other.
void leave(QWidget* from, QWidget* to, Leave how) {
    switch (how) {
    case Leave::Tab:
        QTest::keyClick(from, Qt::Key_Tab);
        break;
    case Leave::BackTab:
        QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Leave::Program:
        to->setFocus();
        break;
    case Leave::Mouse:
        QTest::mouseClick(to, Qt::LeftButton);
        break;
    }
    // The focus comes back through a queued call.
    QCoreApplication::processEvents();
    // A call queued while the first pass delivers the focus events only runs in a second pass;
    // without it a field that takes the focus back would not yet have it.
    QCoreApplication::processEvents();
}

// Sends the character as event text with Key_unknown, so characters with no key of their own, such
// as ü, Ł or €, can be typed one at a time.
void typeChar(QWidget* w, QChar c) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The 31st of February 2010, a date that cannot exist.
const QString kImpossibleDate = QStringLiteral("31.02.2010");

// Types text into the field. Every keystroke is checked, so an impossible date cannot be typed
// straight: it is made by editing the month of a valid one.
void typeInto(QLineEdit* w, const QString& text) {
    // Any other text is typed as it is, including text the mask refuses part-way, as with "131" in
    // the age mask.
    if (text != kImpossibleDate) {
        QTest::keyClicks(w, text);
        return;
    }
    // 31.12.2010 is valid. The cursor at 3 stands before the month's "1", Delete removes it, and
    // "0" typed in its place gives 31.02.2010.
    QTest::keyClicks(w, QStringLiteral("31.12.2010"));
    w->setCursorPosition(3);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClick(w, Qt::Key_0);
    // On a mismatch QCOMPARE returns from typeInto only; the calling test records the failure.
    QCOMPARE(w->text(), kImpossibleDate);
}

} // namespace

// leaveCheck_data stores the way of leaving as an int column, and leaveCheck turns it back with
// Leave(how).
Q_DECLARE_METATYPE(Leave)

class VELKComponentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingPrompts> rec;

private slots:
    // Runs before every test function and data row. Fresh prompts start the beep count at zero,
    // and the fixed clock makes each run see the same day. Insert mode is shared by all fields, as
    // insertKeySwitchesEveryField shows, so a test that left overwrite mode on would change the
    // next.
    void init() {
        rec = std::make_unique<RecordingPrompts>();
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(9, 30)));
        if (!InsertMode())
            ToggleInsertMode();
    }
    // Restores insert mode, hands setFixed an empty date-time and drops the recording prompts, in
    // that order.
    void cleanup() {
        if (!InsertMode())
            ToggleInsertMode();
        appclock::setFixed({});
        rec.reset();
    }

    // The template is shown only as placeholderText, in green, while the field is empty and
    // focused. Text() and text() stay empty, so the template never becomes the value.
    void placeholderWhileEmptyAndFocused() {
        Form<TVELKEdit> f;
        QVERIFY(f.field->isTemplateShown());
        QCOMPARE(f.field->placeholderText(), QStringLiteral("TT.MM.JJJJ"));
        QCOMPARE(f.field->palette().color(QPalette::PlaceholderText), QColor(0, 128, 0));
        QCOMPARE(f.field->Text(), QString());
        QCOMPARE(f.field->text(), QString());

        QTest::keyClick(f.field, Qt::Key_1);
        QCOMPARE(f.field->Text(), QStringLiteral("1"));
        QVERIFY(!f.field->isTemplateShown());
        QCOMPARE(f.field->placeholderText(), QString());

        // Backspacing to empty brings the template back while the focus is still in the field.
        QTest::keyClick(f.field, Qt::Key_Backspace);
        QCOMPARE(f.field->Text(), QString());
        QVERIFY(f.field->isTemplateShown());
        QCOMPARE(f.field->placeholderText(), QStringLiteral("TT.MM.JJJJ"));

        // Leaving takes the template away; an unmasked field never shows one.
        leave(f.field, f.other, Leave::Tab);
        QVERIFY(!f.field->isTemplateShown());
        QVERIFY(!f.other->isTemplateShown());
        QCOMPARE(rec->beeps, 0);
    }

    // "stays" means the leave is refused: the focus stays, the field is invalid and no exited is
    // sent. "beeps" is the expected total for the row.
    void leaveCheck_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<int>("beeps");

        const int tab = int(Leave::Tab), back = int(Leave::BackTab), prog = int(Leave::Program),
                  mouse = int(Leave::Mouse);
        // "1.2.10" is completed to four-digit day, month and year when the field is left.
        QTest::newRow("short date normalised") << kDateMask << "1.2.10" << tab << "01.02.2010" << false << 0;
        // Comma and dash are taken as separators and written back as dots.
        QTest::newRow("comma and dash as separators")
            << kDateMask << "3,4-2011" << prog << "03.04.2011" << false << 0;
        QTest::newRow("impossible date, Tab")
            << kDateMask << kImpossibleDate << tab << kImpossibleDate << true << 1;
        QTest::newRow("impossible date, Shift+Tab")
            << kDateMask << kImpossibleDate << back << kImpossibleDate << true << 1;
        QTest::newRow("impossible date, program")
            << kDateMask << kImpossibleDate << prog << kImpossibleDate << true << 1;
        QTest::newRow("impossible date, mouse")
            << kDateMask << kImpossibleDate << mouse << kImpossibleDate << true << 1;
        QTest::newRow("empty date") << kDateMask << "" << tab << "" << false << 0;
        // -5 gets past typing and is refused only by the leave check; the refusal test below names
        // the reason.
        QTest::newRow("age below minimum") << kAgeMask << "-5" << tab << "-5" << true << 1;
        QTest::newRow("age at 130") << kAgeMask << "130" << tab << "130" << false << 0;
        // The "1" that would make 131 beeps and is dropped, so the valid "13" leaves without a
        // second beep.
        QTest::newRow("age 131 refused while typing") << kAgeMask << "131" << tab << "13" << false << 1;
    }

    void leaveCheck() {
        QFETCH(QString, mask);
        QFETCH(QString, typed);
        QFETCH(int, how);
        QFETCH(QString, text);
        QFETCH(bool, stays);
        QFETCH(int, beeps);

        Form<TVELKEdit> f(mask);
        // The spies are made after Form has already set the focus, so entered counts only entries
        // after that. A refused leave that pulls the focus back must add none.
        QSignalSpy exited(f.field, &TVELKCostomEdit::exited);
        QSignalSpy entered(f.field, &TVELKCostomEdit::entered);
        typeInto(f.field, typed);
        leave(f.field, f.other, Leave(how));

        QCOMPARE(f.field->Text(), text);
        QCOMPARE(f.field->hasFocus(), stays);
        QCOMPARE(f.field->isValid(), !stays);
        QCOMPARE(exited.size(), stays ? 0 : 1);
        QCOMPARE(entered.size(), 0); // taking the focus back is no new enter
        QCOMPARE(rec->beeps, beeps);
        // all stays empty in every row, so a refusal does not go through the prompts' message
        // calls.
        QVERIFY(rec->all.isEmpty()); // refusals beep, they show no message

        // Select all and Delete empties the field. The "empty date" row shows an empty date may
        // leave, so Tab now reaches the other field and exited fires once.
        if (stays) {
            // Corrected, the field lets the user go.
            f.field->selectAll();
            QTest::keyClick(f.field, Qt::Key_Delete);
            leave(f.field, f.other, Leave::Tab);
            QVERIFY(f.other->hasFocus());
            QCOMPARE(exited.size(), 1);
        }
    }

    // SetText puts an invalid age into the second field without any check. Moving the focus there
    // runs the first field's leave check, which takes the focus back, and that runs the second
    // field's check.
    void twoInvalidFieldsDoNotFightForTheFocus() {
        Form<TVELKEdit> f;
        f.other->Maske().SetStr(kAgeMask);
        f.other->SetText(QStringLiteral("-5")); // invalid, but only a leave judges it
        typeInto(f.field, kImpossibleDate);

        f.other->setFocus();
        // The wait gives queued focus returns time to run; if the fields kept sending the focus to
        // each other, more beeps would pile up.
        QTest::qWait(50);
        QVERIFY(f.field->hasFocus());
        QCOMPARE(rec->beeps, 2); // one for each leave check, then quiet
    }

    void invalidFieldOnAnotherPageIsBroughtBack() {
        QTabWidget tabs;
        // Widgets made without a parent are reparented by the layouts and addTab, so the tab
        // widget deletes them.
        auto* field = new TVELKEdit;
        field->Maske().SetStr(kDateMask);
        auto* page1 = new QWidget;
        (new QVBoxLayout(page1))->addWidget(field);
        auto* elsewhere = new TVELKEdit;
        auto* page2 = new QWidget;
        (new QVBoxLayout(page2))->addWidget(elsewhere);
        tabs.addTab(page1, QStringLiteral("Eins"));
        tabs.addTab(page2, QStringLiteral("Zwei"));
        tabs.show();
        QVERIFY(QTest::qWaitForWindowActive(&tabs));
        field->setFocus();
        typeInto(field, kImpossibleDate);

        // Switching pages hides the invalid field. QTRY_VERIFY polls because the focus comes back
        // through a queued call, and page one is shown again with it.
        tabs.setCurrentIndex(1);
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(tabs.currentIndex(), 0);
    }

    // Across both forms only one beep is expected, and closing g's window adds none. Neither the
    // hidden field nor the closed window gets the focus back.
    void hiddenOrClosedFieldIsNotFocusedAgain() {
        Form<TVELKEdit> f;
        typeInto(f.field, kImpossibleDate);
        f.field->hide();
        QTest::qWait(20);
        QVERIFY(!f.field->hasFocus());
        QVERIFY(f.field->isHidden());

        Form<TVELKEdit> g;
        typeInto(g.field, kImpossibleDate);
        g.window.close();
        QTest::qWait(20);
        QVERIFY(!g.window.isVisible());
        QCOMPARE(rec->beeps, 1); // closing the window is no leave
        // Shown again, the window's focus field is entered anew.
        QSignalSpy entered(g.field, &TVELKCostomEdit::entered);
        g.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&g.window));
        QVERIFY(g.field->hasFocus());
        QCOMPARE(entered.size(), 1);
    }

    // Insert pressed in the first field switches overwrite mode on for the second too. There, with
    // the cursor at 1, "5" replaces the "2" of "12", giving 15.03.2010. Insert in the second field
    // turns the shared mode back.
    void insertKeySwitchesEveryField() {
        Form<TVELKEdit> f;
        f.other->Maske().SetStr(kDateMask);
        f.other->SetText(QStringLiteral("12.03.2010"));
        QTest::keyClick(f.field, Qt::Key_Insert);
        QVERIFY(!InsertMode());

        f.other->setFocus();
        f.other->setCursorPosition(1);
        QTest::keyClick(f.other, Qt::Key_5);
        QCOMPARE(f.other->Text(), QStringLiteral("15.03.2010"));

        QTest::keyClick(f.other, Qt::Key_Insert);
        QVERIFY(InsertMode());
        QCOMPARE(rec->beeps, 0);
    }

    // The fields are never shown; the accessors work on unshown widgets. An empty date reports
    // -693593 through both accessors, while an empty age field and an unmasked field report
    // MaskNoValue.
    void valueAccessors() {
        TVELKEdit date, age, plain;
        date.Maske().SetStr(kDateMask);
        age.Maske().SetStr(kAgeMask);
        QCOMPARE(date.AsDatum(), -693593.0);
        QCOMPARE(date.AsInteger(), -693593);
        QCOMPARE(age.AsInteger(), MaskNoValue);
        QCOMPARE(plain.AsInteger(), MaskNoValue);

        // SetText completes the date as a leave would and marks the field modified. 01.02.2010
        // reads as 40210, and SetDatum(40211.75), one day and a fraction later, shows 02.02.2010
        // with no time.
        date.SetText(QStringLiteral("1.2.10"));
        QCOMPARE(date.Text(), QStringLiteral("01.02.2010"));
        QVERIFY(date.isModified());
        QCOMPARE(date.AsDatum(), 40210.0);
        QCOMPARE(date.AsInteger(), 40210);
        date.SetDatum(40211.75);
        QCOMPARE(date.Text(), QStringLiteral("02.02.2010"));
        // SetMaskText and GetMaskText complete 3.3.2010 to 03.03.2010, as the other setters do.
        date.SetMaskText(QStringLiteral("3.3.2010"));
        QCOMPARE(date.GetMaskText(), QStringLiteral("03.03.2010"));
        age.SetText(QStringLiteral("42"));
        QCOMPARE(age.AsInteger(), 42);

        // The assigning code gets the conversion error; the field keeps its text.
        QVERIFY_THROWS_EXCEPTION(SurkError, date.SetText(QStringLiteral("31.02.2010")));
        QCOMPARE(date.Text(), QStringLiteral("03.03.2010"));
    }

    // `Form{QString()}` gives an empty mask, so the field starts unmasked with AutoTrim on.
    // Setting a mask later converts the text already there and turns AutoTrim off.
    void newMaskStringConvertsTheText() {
        Form<TVELKEdit> f{QString()};
        f.field->SetText(QStringLiteral("1.2.10"));
        QVERIFY(f.field->AutoTrim());
        f.field->Maske().SetStr(kDateMask);
        QCOMPARE(f.field->Text(), QStringLiteral("01.02.2010"));
        QVERIFY(!f.field->AutoTrim());

        // Text the new mask cannot convert empties the field.
        f.other->SetText(QStringLiteral("31.02.2010"));
        // The second field is unmasked too, so it holds the impossible date as plain text until
        // the mask arrives.
        f.other->Maske().SetStr(kDateMask);
        QCOMPARE(f.other->Text(), QString());
    }

    // Without a mask, spaces typed stay while editing and are trimmed only when the field is left.
    void autoTrimOnlyWithoutMask() {
        Form<TVELKEdit> f{QString()};
        QTest::keyClicks(f.field, QStringLiteral("  Abc  "));
        QCOMPARE(f.field->Text(), QStringLiteral("  Abc  "));
        leave(f.field, f.other, Leave::Program);
        QCOMPARE(f.field->Text(), QStringLiteral("Abc"));

        f.other->SetText(QStringLiteral(" 7"));
        f.other->Maske().SetStr(QStringLiteral("A 00;"));
        // Focusing the second field and leaving it again runs its leave. With a mask AutoTrim is
        // off, so " 7" keeps its leading space.
        f.other->setFocus();
        f.field->setFocus();
        QCOMPARE(f.other->Text(), QStringLiteral(" 7"));
    }

    void afterErrorHandlerAcceptsEmptyText() {
        Form<TVELKEdit> f;
        QObject* sender = nullptr;
        QString offered;
        // The handler is called on the refused leave with the field as sender, the flag false and
        // the refused text. Setting the flag and clearing the string leads, by the checks below,
        // to an empty field that lets the focus go with one exited.
        f.field->OnAfterErrorEvent = [&](QObject* s, bool& fehler, QString& str) {
            sender = s;
            offered = str;
            QVERIFY(!fehler);
            fehler = true;
            str.clear();
        };
        QSignalSpy exited(f.field, &TVELKCostomEdit::exited);
        typeInto(f.field, kImpossibleDate);
        leave(f.field, f.other, Leave::Tab);

        QCOMPARE(sender, f.field);
        QCOMPARE(offered, QStringLiteral("31.02.2010"));
        QCOMPARE(f.field->Text(), QString());
        QVERIFY(f.other->hasFocus());
        QCOMPARE(exited.size(), 1);
    }

    void keyPreviewTakesTab() {
        Form<TVELKEdit> f;
        QList<int> seen;
        // The hook sees every key, Tab included, before the field. Setting the key to 0 drops it,
        // so "2" never reaches the text.
        f.field->OnKeyPreview = [&](QObject*, int& key, Qt::KeyboardModifiers) {
            seen << key;
            if (key == Qt::Key_2)
                key = 0;
        };
        // The hasFocus check below shows that a Tab passed through the preview does not move the
        // focus.
        QTest::keyClick(f.field, Qt::Key_Tab);
        QTest::keyClicks(f.field, QStringLiteral("12"));
        QCOMPARE(seen, (QList<int>{Qt::Key_Tab, Qt::Key_1, Qt::Key_2}));
        QVERIFY(f.field->hasFocus());
        QCOMPARE(f.field->Text(), QStringLiteral("1"));
    }

    void masksTextCannotBeChangedPastTheEngine() {
        Form<TVELKEdit> f;
        QSignalSpy refused(f.field, &TVELKCostomEdit::inputRefused);
        QTest::keyClicks(f.field, QStringLiteral("12"));
        // Ctrl+V is refused outright with a fixed message asking the user to type.
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
        QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rec->beeps, 1);
        // paste() from the program is taken as text from outside and typed: "x" does not fit the
        // date. Its beep only counts after processEvents, so it arrives through the event loop.
        f.field->paste(); // as from the context menu
        QCOMPARE(f.field->Text(), QStringLiteral("12"));
        QCoreApplication::processEvents();
        QCOMPARE(rec->beeps, 2);
        QTest::keyClick(f.field, Qt::Key_A);
        QCOMPARE(f.field->Text(), QStringLiteral("12"));
        QCOMPARE(rec->beeps, 3);
        QCOMPARE(refused.size(), 3);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("Einfügen geht hier nicht – bitte tippen"));
        // The program's own paste() comes as text from outside: typed, and "x" does not fit.
        QVERIFY2(refused.at(1).at(0).toString().contains(QStringLiteral("TT.MM.JJJJ")),
                 qPrintable(refused.at(1).at(0).toString()));
        // A refused key names itself, lower case as typed, and the mask's template.
        QCOMPARE(refused.at(2).at(0).toString(), QStringLiteral("„a“ passt nicht: TT.MM.JJJJ"));
        // The read-only check is on the text alone; no beep count is asserted for this key.
        f.field->setReadOnly(true);
        QTest::keyClick(f.field, Qt::Key_3);
        QCOMPARE(f.field->Text(), QStringLiteral("12"));
    }

    // Text brought in past the keys is judged whole, whatever brings it: what does not fit
    // is refused with one beep and its reason, and the field keeps what it had; what fits is
    // taken as if typed. A screen reader's text goes through the typing path of a masked field.
    void textBroughtInIsJudgedWhole_data() {
        // Every route meets every unmasked case: six routes times six cases. Masked rows follow,
        // nine for the accessible routes and three for the others.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        // No row may expect an empty result, because an empty "shown" is what marks a refusal.
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::addColumn<QString>("reason");
        const char* routes[] = {
            "paste", "drop", "input method", "accessible insert", "accessible replace", "accessible value"};
        const struct {
            const char *what, *mask, *text, *shown, *reason;
        } cases[] = {
            {"too long", "", "123456789012", "", "Höchstens 10 Zeichen"},
            {"line break", "", "Muster\r\n", "", "Zeilenumbrüche"},
            {"tab", "", "Max\tPeter", "", "Tabulatoren"},
            {"not Windows-1252", "", "Łódź01", "", "„Ł“ kann nicht gespeichert werden"},
            {"umlauts fit", "", "Müller", "Müller", ""},
            {"fits exactly", "", "1234567890", "1234567890", ""},
        };
        for (const char* route : routes)
            for (const auto& c : cases)
                QTest::addRow("%s, %s", route, c.what)
                    << route << c.mask << QString::fromUtf8(c.text) << QString::fromUtf8(c.shown)
                    << QString::fromUtf8(c.reason);
        // Masked: a screen reader's text is typed; anything else past the keys is refused.
        for (const char* route : {"accessible insert", "accessible replace", "accessible value"}) {
            // "15061955" without dots becomes 15.06.1955, because the accessible routes type into
            // a masked field and the dots are filled in.
            QTest::addRow("%s, date typed", route) << route << kDateMask << "15061955"
                                                   << "15.06.1955"
                                                   << "";
            QTest::addRow("%s, not a date", route) << route << kDateMask << "15.x6.1955"
                                                   << ""
                                                   << "TT.MM.JJJJ";
            QTest::addRow("%s, line break in a date", route) << route << kDateMask << "15.06.\n"
                                                             << ""
                                                             << "Zeilenumbrüche";
        }
        // Text that is not typed is refused into a masked field. The reason column is empty here,
        // so only the single beep and refusal are checked.
        for (const char* route : {"paste", "drop", "input method"})
            QTest::addRow("%s, into a date", route) << route << kDateMask << "1506\n"
                                                    << ""
                                                    << "";
    }
    void textBroughtInIsJudgedWhole() {
        QFETCH(QString, route);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        Form<TVELKEdit> f(mask);
        // The limit of 10 and the Windows-1252 check apply to every row: "123456789012" has 12
        // characters, "1234567890" exactly 10, and "Ł" is the first character outside
        // Windows-1252.
        f.field->SetMaxChars(10);
        f.field->SetWindows1252Only(true);
        QSignalSpy refused(f.field, &TVELKCostomEdit::inputRefused);
        // insertText and replaceText need the editable-text interface, so its absence fails the
        // row before any route runs.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.field);
        QVERIFY(a && a->editableTextInterface());

        if (route == u"paste") {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
        } else if (route == u"drop") {
            QMimeData data;
            data.setText(text);
            const QPoint at = f.field->rect().center();
            // The drag is sent as a real one would arrive, enter before drop, with the same mime
            // data.
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.field, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.field, &drop);
        } else if (route == u"input method") {
            // An input method event holding only a commit string, as when a composition is
            // finished.
            QInputMethodEvent composed;
            composed.setCommitString(text);
            QApplication::sendEvent(f.field, &composed);
        } else if (route == u"accessible insert") {
            a->editableTextInterface()->insertText(0, text);
        } else if (route == u"accessible replace") {
            // Replacing the empty range at 0 inserts at the start.
            a->editableTextInterface()->replaceText(0, 0, text);
        } else {
            a->setText(QAccessible::Value, text);
        }

        QCOMPARE(f.field->Text(), shown);
        // QLineEdit::text is checked beside Text(), so the widget holds no other text than the one
        // the field reports.
        QCOMPARE(f.field->QLineEdit::text(), shown);
        const bool wasRefused = shown.isEmpty();
        QCOMPARE(rec->beeps, wasRefused ? 1 : 0);
        QCOMPARE(refused.count(), wasRefused ? 1 : 0);
        if (wasRefused && !reason.isEmpty())
            QVERIFY2(refused.first().first().toString().contains(reason),
                     qPrintable(refused.first().first().toString()));
        // Accepted text counts as a change, as typing would.
        if (!wasRefused)
            QVERIFY(f.field->isModified());
    }

    // ---- refusals told beside the field ----

    void refusalIsToldBesideTheField_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("typed");
        // true means the refusal comes from the leave check rather than from a keystroke.
        QTest::addColumn<bool>("leaving");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The key refused in the middle of a date would otherwise turn 31.11. into 31.01.
        QTest::newRow("Tag im Monat") << kDateMask << "31.11" << false << "31.1"
                                      << "Tag 31 gibt es im November nicht";
        // The last "1" of 2011 is the refused key, so 29.02.201 remains.
        QTest::newRow("Schaltjahr") << kDateMask << "29.02.2011" << false << "29.02.201"
                                    << "Den 29. Februar gibt es 2011 nicht";
        // The fourth digit would make 2170, above 2160, so 217 remains.
        QTest::newRow("Höchstwert") << "I 00;(>1;<2160)"
                                    << "2170" << false << "217"
                                    << "Höchstens 2160";
        // With no mask and no SetWindows1252Only call, the DB edit still refuses "ş"; the "e"
        // after it is typed, giving "Aye".
        QTest::newRow("nicht speicherbar") << QString() << QStringLiteral("Ayşe") << false << "Aye"
                                           << QStringLiteral("„ş“ kann nicht gespeichert werden");
        QTest::newRow("Verlassen") << kAgeMask << "-5" << true << "-5"
                                   << "Mindestens 0";
    }

    void refusalIsToldBesideTheField() {
        QFETCH(QString, mask);
        QFETCH(QString, typed);
        QFETCH(bool, leaving);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // The window is widened so the hint fits beside the field inside it.
        Form<TVELKDBEdit> f(mask);
        f.window.resize(420, 160);
        QSignalSpy refused(f.field, &TVELKCostomEdit::inputRefused);
        // Each character goes in as event text, so "ş" arrives as typed text.
        for (QChar c : typed)
            typeChar(f.field, c);
        if (leaving)
            leave(f.field, f.other, Leave::Tab);
        QCOMPARE(f.field->Text(), text);
        // In every row the focus stays on the field, also in the row that leaves.
        QCOMPARE(QApplication::focusWidget(), f.field);
        QCOMPARE(rec->beeps, 1);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(), reason);

        // Beside the field, in its window, on top of what is there.
        TInputHint* hint = TInputHint::of(&f.window);
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), reason);
        QCOMPARE(hint->field(), f.field);
        // The field's rectangle in window coordinates. The hint must begin to its right or below
        // it, and lie wholly inside the window.
        const QRect field(f.field->mapTo(&f.window, QPoint()), f.field->size());
        QVERIFY(hint->x() >= field.right() || hint->y() >= field.bottom());
        QVERIFY2(f.window.rect().contains(hint->geometry()),
                 qPrintable(QStringLiteral("hint %1,%2 %3x%4 in window %5x%6")
                                .arg(hint->x())
                                .arg(hint->y())
                                .arg(hint->width())
                                .arg(hint->height())
                                .arg(f.window.width())
                                .arg(f.window.height())));

        // For screen readers a notification named by the hint (that it is announced needs a
        // platform bridge; the AT-SPI screen check listens for it).
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hint);
        // The hint is exposed to screen readers as a notification named with the reason.
        QCOMPARE(a->role(), QAccessible::Notification);
        QCOMPARE(a->text(QAccessible::Name), reason);
    }

    // A completed date gets a hint naming the new value; a date typed in full gets none.
    void completionOnLeavingIsTold_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Jahr zweistellig") << "1.2.10"
                                          << "01.02.2010"
                                          << "Ergänzt zu 01.02.2010";
        QTest::newRow("vollständig") << "12.03.2010"
                                     << "12.03.2010" << QString();
    }

    // Nothing typed is replaced by another value without a word: a completed date is told,
    // without a beep.
    void completionOnLeavingIsTold() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        Form<TVELKEdit> f;
        QSignalSpy refused(f.field, &TVELKCostomEdit::inputRefused);
        QTest::keyClicks(f.field, typed);
        leave(f.field, f.other, Leave::Tab);
        QCOMPARE(f.field->Text(), text);
        QCOMPARE(QApplication::focusWidget(), f.other);
        TInputHint* shown = TInputHint::of(&f.window);
        // A missing or hidden hint counts as an empty text.
        QCOMPARE(shown && shown->isVisible() ? shown->text() : QString(), hint);
        QCOMPARE(rec->beeps, 0);
        QCOMPARE(refused.size(), 0);
    }
};

// A main of its own sets the platform before QApplication is built. Without a display the tests
// run offscreen, but a platform already chosen in the environment is kept.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VELKComponentsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VELKComponentsTest.moc"
