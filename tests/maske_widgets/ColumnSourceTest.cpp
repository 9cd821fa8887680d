// A bound masked edit needs nothing but its column source: this test links the edit widgets
// alone, without the store, and binds an edit to a column held in memory.

#include "ColumnSource.h"
#include "RecordingPrompts.h"
#include "VELKComponents.h"

#include <QApplication>
#include <QtTest>

namespace {

// One text column of one row, as narrow as a patient number.
class MemoryColumn final : public TColumnSource {
public:
    QString value;
    bool editing = false;
    bool editable = true;
    int writes = 0;

    QString text() const override { return value; }
    void setText(const QString& text) override {
        value = text;
        ++writes;
    }
    int width() const override { return 10; }
    bool isEditing() const override { return editing; }
    bool beginEdit() override {
        editing = editing || editable;
        return editing;
    }
    void changeElsewhere(const QString& text) {
        value = text;
        Q_EMIT reloaded();
    }
};

} // namespace

class ColumnSourceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundEditWorksThroughItsColumnSourceAlone() {
        RecordingPrompts prompts;
        QWidget window;
        auto* edit = new TVELKDBEdit(&window);
        auto* other = new TVELKDBEdit(&window);
        MemoryColumn column;
        column.value = QStringLiteral("4711");
        edit->setColumnSource(&column);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(edit->Text(), QStringLiteral("4711"));

        // Typing starts editing; the column's width is the limit; leaving writes.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12345678901"));
        QCOMPARE(edit->Text(), QStringLiteral("1234567890"));
        QCOMPARE(prompts.beeps, 1);
        QVERIFY(column.editing);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), other);
        QCOMPARE(column.value, QStringLiteral("1234567890"));

        // A change from elsewhere is shown; a text the program sets goes into the column at once.
        column.changeElsewhere(QStringLiteral("0815"));
        QCOMPARE(edit->Text(), QStringLiteral("0815"));
        edit->SetText(QStringLiteral("99"));
        QCOMPARE(column.value, QStringLiteral("99"));
        QCOMPARE(column.writes, 2);

        // A row that cannot be edited refuses typing with the beep.
        column.editing = false;
        column.editable = false;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_5);
        QCOMPARE(edit->Text(), QStringLiteral("99"));
        QCOMPARE(prompts.beeps, 2);
    }
};

QTEST_MAIN(ColumnSourceTest)
#include "ColumnSourceTest.moc"
