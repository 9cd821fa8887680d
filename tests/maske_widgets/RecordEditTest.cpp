// A record's masked edit needs no database: it shows the value it is given and gives back its
// text. This test links the edit widgets alone.

#include "RecordingPrompts.h"
#include "VELKComponents.h"

#include <QAccessible>
#include <QApplication>
#include <QtTest>

namespace {

// A field that may be changed only while the test allows it, as a record's form decides.
class Field final : public TVELKDBEdit {
public:
    using TVELKDBEdit::TVELKDBEdit;
    bool mayChange = true;
    QString changeRefusal() const override {
        const QString why = TVELKDBEdit::changeRefusal();
        return why.isEmpty() && !mayChange ? QStringLiteral("Gerade nicht") : why;
    }
};

void typeChar(QWidget* w, QChar c) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class RecordEditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsItsValueAndTakesTypingWithinItsWidth() {
        RecordingPrompts prompts;
        QWidget window;
        auto* edit = new Field(&window);
        auto* name = new Field(&window);
        edit->SetMaxChars(10);
        name->SetMaxChars(32);
        edit->setValue(QStringLiteral("4711"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(edit->Text(), QStringLiteral("4711"));

        // The width is the limit; a character Windows-1252 cannot hold is refused.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12345678901"));
        QCOMPARE(edit->Text(), QStringLiteral("1234567890"));
        QCOMPARE(prompts.beeps, 1);
        name->setFocus();
        typeChar(name, QLatin1Char('M'));
        typeChar(name, QChar(0x00FC));
        typeChar(name, QChar(0x0141));
        typeChar(name, QChar(0x20AC)); // the euro sign is in Windows-1252
        QCOMPARE(name->Text(), QStringLiteral("M\u00FC\u20AC"));
        QCOMPARE(prompts.beeps, 2);

        // Escape brings the value given back and selects it.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->Text(), QStringLiteral("4711"));
        QCOMPARE(edit->selectedText(), QStringLiteral("4711"));

        // A value is shown as given, also one its mask would not take.
        edit->Maske().SetStr(QStringLiteral("D 10;TT.MM.JJJJ"));
        edit->setValue(QStringLiteral("31.02.2010"));
        QCOMPARE(edit->Text(), QStringLiteral("31.02.2010"));
        QCOMPARE(edit->givenValue(), QStringLiteral("31.02.2010"));
    }

    // A field that may not be changed refuses keys and a screen reader's text alike, with the
    // reason beside it; the program's own value still shows.
    void aFieldThatMayNotChangeRefusesTextFromOutside() {
        RecordingPrompts prompts;
        QWidget window;
        auto* edit = new Field(&window);
        auto* other = new Field(&window);
        edit->SetMaxChars(10);
        edit->setValue(QStringLiteral("260100"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy refused(edit, &TVELKCostomEdit::inputRefused);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(a && a->editableTextInterface());

        edit->mayChange = false;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_5);
        a->editableTextInterface()->replaceText(0, 6, QStringLiteral("9999"));
        QCOMPARE(edit->Text(), QStringLiteral("260100"));
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused.last().first().toString(), QStringLiteral("Gerade nicht"));

        // Disabled: no text from outside either (a screen reader reaches disabled fields).
        edit->mayChange = true;
        other->setFocus();
        edit->setEnabled(false);
        a->editableTextInterface()->replaceText(0, 6, QStringLiteral("9999"));
        a->setText(QAccessible::Value, QStringLiteral("9999"));
        QCOMPARE(edit->Text(), QStringLiteral("260100"));
        QCOMPARE(refused.last().first().toString(), QStringLiteral("Dieses Feld kann nicht geändert werden"));
        edit->setValue(QStringLiteral("0815"));
        QCOMPARE(edit->Text(), QStringLiteral("0815"));

        edit->setEnabled(true);
        a->editableTextInterface()->replaceText(0, 4, QStringLiteral("9999"));
        QCOMPARE(edit->Text(), QStringLiteral("9999"));
    }
};

QTEST_MAIN(RecordEditTest)
#include "RecordEditTest.moc"
