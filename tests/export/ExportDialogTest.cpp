/*
 * Qt Test cases for the SURK export dialog TSURK_Export_Dlg, driven as a user would: clicks, arrow
 * keys in the month lists, typed years and file names, and accessible actions. Each slot opens a
 * fresh dialog through openIn and then checks the chosen period, its description, its tag, the
 * default file name, the prompts collected by the shared RecordingPrompts member, and the files
 * and registrations an ExportDb fixture sees. init fixes the application clock at 20.05.2011 10:00
 * and clears the prompts. cleanup destroys the dialog, frees the clock and fails the slot if any
 * prompt was recorded as unexpected. The dialog's writeLine and aroundStatement hooks let tests
 * look at the progress display while an export is running.
 */
#include "Clock.h"
#include "DLG_SURK_Export.h"
#include "ExportFixture.h"
#include "RecordingPrompts.h"
#include "VELKComponents.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Table texts and messages held as const char* contain umlauts such as "März", so they are decoded
// as UTF-8. ASCII-only texts elsewhere in this file go through fromLatin1.
QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The user's choice of a month in a drop-down list.
void chooseMonth(QComboBox* cb, int month) {
    // Index is month - 1, so February is index 1.
    cb->setCurrentIndex(month - 1);
    // setCurrentIndex never emits activated, so the user's signal is emitted by hand. When the
    // list already showed that month, setCurrentIndex changes nothing and only this activation
    // reaches the dialog.
    emit cb->activated(month - 1);
}

// Joins the dialog's start and end as "dd.mm.yyyy to dd.mm.yyyy", for example "01.01.2011 to
// 31.12.2011". This gives one string to compare and to print in failure messages.
QString period(const TSURK_Export_Dlg& d) {
    return SurkPeriod::dateText(d.periodStart()) + QStringLiteral(" to ") +
           SurkPeriod::dateText(d.periodEnd());
}

// The user's way through the dialog: clicks, arrow keys in the month lists, a year typed and
// confirmed with Enter, a file name typed.
void click(QAbstractButton* b) {
    // Near the left edge: a radio button or check box takes clicks on its indicator and
    // caption only, not on the rest of its layout cell.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(std::min(8, b->width() / 2), b->height() / 2));
}
// Arrow keys choose a month as they move; a month already shown is chosen by moving away
// and back (fine for the start list, where every month is a valid choice).
void pickMonth(QComboBox* cb, int month) {
    // A month already shown is first left by one step, upwards for December because nothing lies
    // below it. The loops below then bring it back so that a real change is seen.
    if (cb->currentIndex() == month - 1)
        QTest::keyClick(cb, month < 12 ? Qt::Key_Down : Qt::Key_Up);
    // Each loop is capped at 12 key presses, so a list that ignores keys fails the later
    // comparison instead of hanging. Example: index 10 and month 12 give one Down press.
    for (int i = 0; i < 12 && cb->currentIndex() < month - 1; ++i)
        QTest::keyClick(cb, Qt::Key_Down);
    for (int i = 0; i < 12 && cb->currentIndex() > month - 1; ++i)
        QTest::keyClick(cb, Qt::Key_Up);
}
// Focus first so the key events land in the spin box's editor.
void typeYear(QSpinBox* spin, int year) {
    spin->setFocus();
    // Ctrl+A selects the shown year, so the typed digits replace it instead of being appended.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(year));
    // Return commits the typed value; before that the spin box may still hold the old year.
    QTest::keyClick(spin, Qt::Key_Return);
}
// Empties the field completely, so a name made of blanks such as "  " really arrives as only
// blanks.
void typeFileName(QLineEdit* edit, const QString& name) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects all and Delete removes it, which leaves an empty field before the new text is
    // typed.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, name);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // The counter has no parent; Qt drops the filter when the counter is destroyed, so its
    // lifetime bounds the counting.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // Only paint events are counted; all other events pass untouched.
        if (e->type() == QEvent::Paint)
            ++count;
        // Returning false lets the paint go through, so counting never suppresses drawing.
        return false;
    }
    int count = 0;
};

// Points the home folder at a temporary one while it lives.
class TemporaryHome {
public:
    // m_dir is declared first and therefore exists before HOME is pointed at it. m_old keeps the
    // previous value to restore.
    TemporaryHome() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toLocal8Bit()); }
    // The destructor body runs before m_dir is destroyed, so HOME is restored while the temporary
    // folder still exists.
    ~TemporaryHome() { qputenv("HOME", m_old); }
    // Goes through QDir::homePath so expected paths come from the same source the dialog uses for
    // bare names.
    QString path() const { return QDir::homePath(); }
    QString filePath(const QString& name) const { return QDir(path()).filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

// Every slot uses a new dialog from openIn. The prompt recorder and the dialog are the only state
// kept across slots, and init and cleanup reset both.
class ExportDialogTest : public QObject {
    Q_OBJECT

    RecordingPrompts prompts;
    // Owned here, replaced by each openIn and destroyed in cleanup, so no dialog survives into the
    // next slot.
    std::unique_ptr<TSURK_Export_Dlg> dlg;

    // A fresh dialog, opened as the capture window opens it, without the modal loop.
    TSURK_Export_Dlg& openIn(int year, const QString& einrId = {}, TDataModule_QZ3* dm = nullptr) {
        // A null data module is enough for tests that only change the period and never export.
        dlg = std::make_unique<TSURK_Export_Dlg>(dm);
        // openIn and reopen share this path, so a first opening and a later one go through the
        // same prepare call.
        reopen(year, einrId);
        return *dlg;
    }
    void reopen(int year, const QString& einrId = {}) {
        // prepare runs on a hidden dialog, as when the capture window opens it again.
        dlg->hide();
        dlg->prepare(year, einrId);
        // show rather than exec: the test needs control back without a modal loop.
        dlg->show();
        // Mouse clicks reach only a window that is on the screen.
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qWarning("export dialog not exposed");
    }

private slots:
    // Each slot starts with no recorded prompts and a fixed clock.
    void init() {
        prompts.clear();
        // 20.05.2011 is the date later expected as the registration date of exported records.
        appclock::setFixed(QDateTime(QDate(2011, 5, 20), QTime(10, 0)));
    }
    void cleanup() {
        // The dialog goes before the clock is released, so nothing it does on destruction sees the
        // real time.
        dlg.reset();
        appclock::setFixed({});
        // Prompts that RecordingPrompts filed as unexpected fail the slot here, joined with "|" in
        // the message.
        QVERIFY2(prompts.unexpected.isEmpty(), qPrintable(prompts.unexpected.join(u'|')));
    }

    // Table-driven: each case opens the given year, acts on the dialog, and then expects no
    // prompt, a period, a description, a tag, and the default file name built from that tag.
    void periodEdgeCases() {
        struct Case {
            const char* name;
            int year;
            std::function<void(TSURK_Export_Dlg&)> act;
            const char* period;
            const char* description;
            const char* tag;
        };
        // Unlocks the individual fields, sets both dates as text and applies them with the second
        // "take over" button.
        const auto individual = [](const char* from, const char* to) {
            return [=](TSURK_Export_Dlg& d) {
                d.Button_Freischalten->click();
                d.VELKEdit_Von->SetText(QString::fromLatin1(from));
                d.VELKEdit_Bis->SetText(QString::fromLatin1(to));
                d.B_ZeitraumOK_2->click();
            };
        };
        // Columns: case name, opening year, action, expected period, expected description and tag.
        const Case cases[] = {
            {"opened", 2011, [](TSURK_Export_Dlg&) {}, "01.01.2011 to 31.12.2011",
             "Jahr 2011 (01.01.2011 -- 31.12.2011)", "2011"},
            {"2. Quartal, then 2012", 2011,
             [](TSURK_Export_Dlg& d) {
                 // A quarter picked and then a new year set: the quarter moves with the year,
                 // giving "01.04.2012 to 30.06.2012".
                 d.RB_2Quartal->click();
                 d.SpinEdit_Jahr->setValue(2012);
             },
             "01.04.2012 to 30.06.2012", "2. Quartal 2012 (01.04.2012 -- 30.06.2012)", "2012_2Q"},
            {"4. Quartal", 2003, [](TSURK_Export_Dlg& d) { d.RB_4Quartal->click(); },
             "01.10.2003 to 31.12.2003", "4. Quartal 2003 (01.10.2003 -- 31.12.2003)", "2003_4Q"},
            {"2. Halbjahr", 2010, [](TSURK_Export_Dlg& d) { d.RB_2Halbjahr->click(); },
             "01.07.2010 to 31.12.2010", "2. Halbjahr 2010 (01.07.2010 -- 31.12.2010)", "2010_2H"},
            {"Februar of a leap year", 2012,
             [](TSURK_Export_Dlg& d) {
                 // Reset clears the coarse choice and enables the month lists; the start month
                 // alone then sets a one-month period.
                 d.B_RB_Reset->click();
                 // Only the start month is chosen, so the period ends on the last day of that
                 // month: 29.02 in 2012, 28.02 in 2011.
                 chooseMonth(d.CB_Von, 2);
             },
             "01.02.2012 to 29.02.2012", "Februar 2012 (01.02.2012 -- 29.02.2012)", "2012_02"},
            {"Februar of a common year", 2011,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 chooseMonth(d.CB_Von, 2);
             },
             "01.02.2011 to 28.02.2011", "Februar 2011 (01.02.2011 -- 28.02.2011)", "2011_02"},
            {"März to Mai", 2010,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 // With start March and end May the period runs from 01.03 to 31.05.
                 chooseMonth(d.CB_Von, 3);
                 chooseMonth(d.CB_Bis, 5);
             },
             "01.03.2010 to 31.05.2010", "März -- Mai 2010 (01.03.2010 -- 31.05.2010)", "2010_03_05"},
            {"Dezember", 2010,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 chooseMonth(d.CB_Von, 12);
             },
             "01.12.2010 to 31.12.2010", "Dezember 2010 (01.12.2010 -- 31.12.2010)", "2010_12"},
            {"individual across years", 2010, individual("15.11.2010", "10.02.2011"),
             "15.11.2010 to 10.02.2011", "November 2010 -- Februar 2011 (15.11.2010 -- 10.02.2011)",
             "2010_2011"},
            {"individual in one month", 2010, individual("05.03.2010", "20.03.2010"),
             "05.03.2010 to 20.03.2010", "März 2010 (05.03.2010 -- 20.03.2010)", "2010_03"},
            {"fine period, then 2011", 2010,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 chooseMonth(d.CB_Von, 3);
                 chooseMonth(d.CB_Bis, 5);
                 // The fine months survive a year change; only the year moves.
                 d.SpinEdit_Jahr->setValue(2011);
             },
             "01.03.2011 to 31.05.2011", "März -- Mai 2011 (01.03.2011 -- 31.05.2011)", "2011_03_05"},
            {"individual state, then 2011", 2010,
             [](TSURK_Export_Dlg& d) {
                 // In the individual state a year change resets both fields to 01.01 of the new
                 // year, which the description reports as "Januar 2011".
                 d.Button_Freischalten->click();
                 d.SpinEdit_Jahr->setValue(2011);
                 // A failed QCOMPARE here returns only from this lambda, which is why the loop
                 // checks for a failure after each act.
                 QCOMPARE(d.VELKEdit_Von->Text(), QStringLiteral("01.01.2011"));
                 QCOMPARE(d.VELKEdit_Bis->Text(), QStringLiteral("01.01.2011"));
             },
             "01.01.2011 to 01.01.2011", "Januar 2011 (01.01.2011 -- 01.01.2011)", "2011_01"},
            // A month period ends on its month's last day in whatever year it moves to.
            {"Februar 2012, then 2011", 2012,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 chooseMonth(d.CB_Von, 2);
                 // February chosen in 2012 and moved to 2011 loses its 29th: end 28.02.2011.
                 d.SpinEdit_Jahr->setValue(2011);
             },
             "01.02.2011 to 28.02.2011", "Februar 2011 (01.02.2011 -- 28.02.2011)", "2011_02"},
            {"Februar 2011, then 2012", 2011,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 chooseMonth(d.CB_Von, 2);
                 // February moved from 2011 into 2012 gains its 29th: end 29.02.2012.
                 d.SpinEdit_Jahr->setValue(2012);
             },
             "01.02.2012 to 29.02.2012", "Februar 2012 (01.02.2012 -- 29.02.2012)", "2012_02"},
            {"Januar -- Februar 2011, then 2012", 2011,
             [](TSURK_Export_Dlg& d) {
                 d.B_RB_Reset->click();
                 chooseMonth(d.CB_Von, 1);
                 chooseMonth(d.CB_Bis, 2);
                 // A two-month period moved into a leap year also ends on 29.02.2012.
                 d.SpinEdit_Jahr->setValue(2012);
             },
             "01.01.2012 to 29.02.2012", "Januar -- Februar 2012 (01.01.2012 -- 29.02.2012)", "2012_01_02"},
        };
        for (const Case& c : cases) {
            // Each case gets its own dialog, so no state leaks from one case into the next.
            TSURK_Export_Dlg& d = openIn(c.year);
            c.act(d);
            // Stops the slot when an assertion inside the action already failed.
            if (QTest::currentTestFailed())
                return;
            // The case name is the failure message if any prompt appeared.
            QVERIFY2(prompts.all.isEmpty(), c.name);
            QCOMPARE(period(d), QString::fromLatin1(c.period));
            QCOMPARE(d.Edit_Zeitraum->text(), QString::fromUtf8(c.description));
            QCOMPARE(d.periodTag(), QString::fromLatin1(c.tag));
            // No facility id was given, so the name starts directly with "_SURK_QZ3_Exp_".
            // Example: tag "2010_12" gives "<home>/_SURK_QZ3_Exp_2010_12.Txt".
            QCOMPARE(d.Edit_Exp_F_Name->text(), QDir::homePath() + QStringLiteral("/_SURK_QZ3_Exp_") +
                                                    QString::fromLatin1(c.tag) + QStringLiteral(".Txt"));
        }
    }

    // Every month, chosen by keys, keeps ending on its last day while the year is typed
    // forwards and backwards, across leap years and the century years 2000 and 2100.
    void monthPeriodEndsOnItsLastDayInEveryYear() {
        // The first year of each path opens the dialog and the rest are typed. 2000 is a leap year
        // and 2100 is not, so February swings between 28 and 29 days along these paths.
        const QList<QList<int>> yearPaths = {{2011, 2012},       {2012, 2011},       {2011, 2012, 2011},
                                             {2012, 2011, 2012}, {2100, 2000, 2100}, {2000, 2100, 2000}};
        // All twelve months are tried with each of the six year paths.
        for (int month = 1; month <= 12; ++month) {
            for (const QList<int>& years : yearPaths) {
                TSURK_Export_Dlg& d = openIn(years.first());
                // A real mouse click on Reset unlocks the month lists for the arrow keys.
                click(d.B_RB_Reset);
                pickMonth(d.CB_Von, month);
                // Confirms the arrow keys reached the month before any year is typed.
                QCOMPARE(d.CB_Von->currentIndex(), month - 1);
                // Every year after the first is typed and confirmed with Enter.
                for (int y : years.mid(1))
                    typeYear(d.SpinEdit_Jahr, y);
                const int year = years.last();
                QCOMPARE(d.SpinEdit_Jahr->value(), year);
                const QDate start(year, month, 1);
                // QDate supplies the expected last day. Example: February with path {2100, 2000,
                // 2100} ends on 28.02.2100.
                const QDate end(year, month, start.daysInMonth());
                const QString texts =
                    SurkPeriod::dateText(start) + QStringLiteral(" -- ") + SurkPeriod::dateText(end);
                // Message naming the month and the length of the year path, shown only on failure.
                const QString where = QStringLiteral("month %1, years %2").arg(month).arg(years.size());
                QVERIFY2(d.periodStart() == start && d.periodEnd() == end,
                         qPrintable(where + u' ' + period(d)));
                // Both the fine and the individual end fields must follow the period.
                QCOMPARE(d.LeiEdit_Bis->Text(), SurkPeriod::dateText(end));
                QCOMPARE(d.VELKEdit_Bis->Text(), SurkPeriod::dateText(end));
                // Expected text, for example "Februar 2012 (01.02.2012 -- 29.02.2012)".
                QCOMPARE(d.Edit_Zeitraum->text(), SurkPeriod::monthName(month) + u' ' +
                                                      QString::number(year) + QStringLiteral(" (") + texts +
                                                      u')');
                // Month padded to two digits: February 2012 gives "2012_02".
                QCOMPARE(d.periodTag(),
                         QStringLiteral("%1_%2").arg(year).arg(month, 2, 10, QLatin1Char('0')));
                QVERIFY2(prompts.all.isEmpty(), qPrintable(prompts.all.join(u'|')));
            }
        }
    }

    // The day the February period used to lose: a record of 29.02.2012 belongs to a
    // "Februar" chosen in 2011 and moved to 2012, and is exported.
    void februaryMovedIntoALeapYearExportsItsTwentyNinth() {
        // Records dated on both sides of the 29th; only the first two belong to February 2012.
        ExportDb x;
        x.add({{1, QByteArray("28.02.2012")}, {2, QByteArray("29.02.2012")}, {3, QByteArray("01.03.2012")}});
        QTemporaryDir dir;
        // Opened with id "KH1" and a data module, so the export can read records and the file name
        // carries the id.
        TSURK_Export_Dlg& d = openIn(2011, QStringLiteral("KH1"), &x.dm);
        // The typed folder is kept; each later period change renames the file inside it.
        typeFileName(d.Edit_Exp_F_Name, dir.filePath(QStringLiteral("x.Txt")));
        click(d.B_RB_Reset);
        pickMonth(d.CB_Von, 2);
        typeYear(d.SpinEdit_Jahr, 2012);
        QCOMPARE(d.Edit_Zeitraum->text(), QStringLiteral("Februar 2012 (01.02.2012 -- 29.02.2012)"));
        click(d.B_Export);
        // The name was rebuilt from the id, the folder and the tag "2012_02".
        const QByteArray written = readFile(dir.filePath(QStringLiteral("KH1_SURK_QZ3_Exp_2012_02.Txt")));
        // One CRLF per record: 28.02 and 29.02 are written and 01.03 is not.
        QCOMPARE(written.count("\r\n"), 2);
        QVERIFY(written.contains(";29.02.2012;"));
        QVERIFY(!written.contains(";01.03.2012;"));
    }

    // A coarse choice fills both date field pairs and both month lists with its bounds.
    void coarseChoiceShowsItsDatesAndMonths() {
        TSURK_Export_Dlg& d = openIn(2010);
        d.RB_3Quartal->click();
        QCOMPARE(d.LeiEdit_Von->Text(), QStringLiteral("01.07.2010"));
        QCOMPARE(d.LeiEdit_Bis->Text(), QStringLiteral("30.09.2010"));
        QCOMPARE(d.VELKEdit_Von->Text(), QStringLiteral("01.07.2010"));
        QCOMPARE(d.VELKEdit_Bis->Text(), QStringLiteral("30.09.2010"));
        QCOMPARE(d.CB_Von->currentText(), QStringLiteral("Juli"));
        QCOMPARE(d.CB_Bis->currentText(), QStringLiteral("September"));
        QCOMPARE(d.Edit_Zeitraum->text(), QStringLiteral("3. Quartal 2010 (01.07.2010 -- 30.09.2010)"));
        d.RB_1Halbjahr->click();
        // Switching to 1. Halbjahr changes the period and the tag to "2010_1H".
        QCOMPARE(period(d), QStringLiteral("01.01.2010 to 30.06.2010"));
        QCOMPARE(d.periodTag(), QStringLiteral("2010_1H"));
    }

    // The state string has one digit per control, in the order of the list below; "1" means
    // enabled.
    void statesEnableTheirControls() {
        TSURK_Export_Dlg& d = openIn(2010);
        const auto state = [&] {
            QString s;
            for (QWidget* w : std::initializer_list<QWidget*>{d.CB_Von, d.CB_Bis, d.LeiEdit_Von,
                                                              d.LeiEdit_Bis, d.B_ZeitraumOK, d.VELKEdit_Von,
                                                              d.VELKEdit_Bis, d.B_ZeitraumOK_2})
                s += w->isEnabled() ? u'1' : u'0';
            return s;
        };
        // On opening the whole year is chosen, so every fine and individual control is disabled.
        QCOMPARE(state(), QStringLiteral("00000000"));
        QVERIFY(d.RB_Jahr->isChecked());

        d.B_RB_Reset->click();
        // After Reset only the two month lists and their take-over button are enabled.
        QCOMPARE(state(), QStringLiteral("11001000"));
        for (QRadioButton* rb : {d.RB_1Quartal, d.RB_2Quartal, d.RB_3Quartal, d.RB_4Quartal, d.RB_1Halbjahr,
                                 d.RB_2Halbjahr, d.RB_Jahr})
            QVERIFY(!rb->isChecked());
        QCOMPARE(d.Edit_Zeitraum->text(),
                 QStringLiteral("Jahr 2010 (01.01.2010 -- 31.12.2010)")); // period stays

        d.Button_Freischalten->click();
        // After unlocking, the month lists stay enabled and the two individual fields with their
        // button join them.
        QCOMPARE(state(), QStringLiteral("11000111"));
        // Unlocking clears the month lists and the fine date fields, while the applied period
        // stays.
        QCOMPARE(d.CB_Von->currentIndex(), -1);
        QCOMPARE(d.CB_Bis->currentIndex(), -1);
        QCOMPARE(d.LeiEdit_Von->Text(), QString());
        QCOMPARE(d.Edit_Zeitraum->text(), QStringLiteral("Jahr 2010 (01.01.2010 -- 31.12.2010)"));

        d.RB_4Quartal->click();
        // A coarse choice disables everything again.
        QCOMPARE(state(), QStringLiteral("00000000"));
        QVERIFY(!d.B_ZeitraumOK->isVisible());
        QVERIFY(d.LeiEdit_Von->isReadOnly());
        // All twelve months are listed at once and the list cannot be typed into.
        QCOMPARE(d.CB_Von->maxVisibleItems(), 12);
        QCOMPARE(d.CB_Von->count(), 12);
        QVERIFY(!d.CB_Von->isEditable());
    }

    // End month January after start month March must be reported and leave the tag and file name
    // as they were.
    void endBeforeStartIsReportedEndFirst() {
        ExportDb x;
        TSURK_Export_Dlg& d = openIn(2010, QString(), &x.dm);
        d.B_RB_Reset->click();
        chooseMonth(d.CB_Von, 3);
        const QString fileBefore = d.Edit_Exp_F_Name->text();
        chooseMonth(d.CB_Bis, 1);
        // The message names the end date first, then the start date.
        QCOMPARE(prompts.infos, QStringList{QStringLiteral(
                                    "Bis-Datum \"31.01.2010\" kleiner als Von_Datum \"01.03.2010\"!")});
        // The description is emptied, while the dialog still holds the reversed dates.
        QCOMPARE(d.Edit_Zeitraum->text(), QString());
        QCOMPARE(d.periodTag(), QStringLiteral("2010_03"));
        QCOMPARE(d.Edit_Exp_F_Name->text(), fileBefore);
        QCOMPARE(period(d), QStringLiteral("01.03.2010 to 31.01.2010"));

        // The export refuses that period, naming start and end in this order.
        prompts.clear();
        // A real export attempt with this reversed period.
        d.B_Export->click();
        // Exactly one prompt, in which the start date must appear before the end date.
        QCOMPARE(prompts.all.size(), 1);
        const QString w = prompts.all[0];
        QVERIFY2(w.indexOf(QStringLiteral("01.03.2010")) >= 0 &&
                     w.indexOf(QStringLiteral("01.03.2010")) < w.indexOf(QStringLiteral("31.01.2010")),
                 qPrintable(w));
    }

    // Typing a date and moving focus away applies it without pressing the take-over button.
    void leavingAnIndividualFieldAppliesIt() {
        TSURK_Export_Dlg& d = openIn(2010);
        // Focus events reach only an active window, so the dialog is activated and the test waits
        // for it.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.Button_Freischalten->click();
        d.VELKEdit_Bis->SetText(QStringLiteral("30.04.2010"));
        d.VELKEdit_Von->SetText(QString());
        d.VELKEdit_Von->setFocus();
        QTRY_VERIFY(d.VELKEdit_Von->hasFocus());
        // Digits only; the applied "01.04.2010" shows that the field's mask puts in the dots.
        QTest::keyClicks(d.VELKEdit_Von, QStringLiteral("01042010"));
        // Leaving the field applies it; QTRY waits because the focus change can be handled later.
        d.VELKEdit_Bis->setFocus();
        QTRY_COMPARE(d.Edit_Zeitraum->text(), QStringLiteral("April 2010 (01.04.2010 -- 30.04.2010)"));
        QCOMPARE(d.periodTag(), QStringLiteral("2010_04"));
    }

    // A refused date in an individual field is neither applied nor exported, also when the
    // click on the button arrives in one pass of the event loop with the leave that refused it.
    void refusedDateIsNeitherAppliedNorExported_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        // Four refused entries, each followed by either button, give eight rows.
        for (const char* button : {"B_ZeitraumOK_2", "B_Export"}) {
            QTest::addRow("day 0 in Von, %s", button) << "VELKEdit_Von"
                                                      << "0" << button;
            // "31.0" stops in the middle of the month.
            QTest::addRow("half-typed Bis, %s", button) << "VELKEdit_Bis"
                                                        << "31.0" << button;
            // Year 0001 would open a period that registers every older record.
            QTest::addRow("Von without its year, %s", button) << "VELKEdit_Von"
                                                              << "1.1." << button;
            QTest::addRow("Bis without its year, %s", button) << "VELKEdit_Bis"
                                                              << "31.3" << button;
        }
    }
    // A valid March 2011 period is set first; a refused entry must leave it and everything else
    // unchanged.
    void refusedDateIsNeitherAppliedNorExported() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        ExportDb x;
        x.add(ExportDb::Rec{1, QByteArray("05.03.2011")});
        QTemporaryDir dir;
        TSURK_Export_Dlg& d = openIn(2011, QString(), &x.dm);
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Test run off: an export that slipped through would write the file and register the
        // record, so the checks below would catch it.
        d.CB_Testlauf->setChecked(false);
        d.Edit_Exp_F_Name->setText(dir.filePath(QStringLiteral("x.Txt")));
        d.Button_Freischalten->click();
        d.VELKEdit_Von->SetText(QStringLiteral("01.03.2011"));
        d.VELKEdit_Bis->SetText(QStringLiteral("31.03.2011"));
        d.B_ZeitraumOK_2->click();
        const QString description = d.Edit_Zeitraum->text();
        QCOMPARE(description, QStringLiteral("März 2011 (01.03.2011 -- 31.03.2011)"));
        prompts.clear();

        // The field is found by its object name from the data row.
        auto* edit = d.findChild<TVELKEdit*>(field);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Selecting all lets the typed text replace the previous date.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // As typed (a day or month typed with one digit gets its zero as the dot is typed).
        const QString shown = edit->Text();
        // A real mouse click: the edit loses focus and the button gets its press in the same pass
        // of the event loop.
        QTest::mouseClick(d.findChild<QPushButton*>(button), Qt::LeftButton);

        // The refusal is a single beep with no message box.
        QCOMPARE(prompts.beeps, 1);
        QCOMPARE(prompts.all, QStringList());
        // Focus is kept in the refused field.
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->Text(), shown);
        QCOMPARE(period(d), QStringLiteral("01.03.2011 to 31.03.2011"));
        QCOMPARE(d.Edit_Zeitraum->text(), description);
        // No file was created and no record was registered.
        QVERIFY(!QFile::exists(d.Edit_Exp_F_Name->text()));
        QVERIFY(x.exported().isEmpty());
    }

    // Every choice takes effect whatever made it, also a screen reader's action (the
    // toggle action toggles without a click): the period, the test-run colour, the mode.
    void choicesReactToTheirStateThroughTheAccessibleAction_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("range");
        // Name of the accessible toggle action.
        const QString toggle = QAccessibleActionInterface::toggleAction();
        const struct {
            const char *control, *description, *range;
        } coarse[] = {
            {"RB_1Quartal", "1. Quartal 2026 (01.01.2026 -- 31.03.2026)", "01.01.2026 to 31.03.2026"},
            {"RB_2Quartal", "2. Quartal 2026 (01.04.2026 -- 30.06.2026)", "01.04.2026 to 30.06.2026"},
            {"RB_3Quartal", "3. Quartal 2026 (01.07.2026 -- 30.09.2026)", "01.07.2026 to 30.09.2026"},
            {"RB_4Quartal", "4. Quartal 2026 (01.10.2026 -- 31.12.2026)", "01.10.2026 to 31.12.2026"},
            {"RB_1Halbjahr", "1. Halbjahr 2026 (01.01.2026 -- 30.06.2026)", "01.01.2026 to 30.06.2026"},
            {"RB_2Halbjahr", "2. Halbjahr 2026 (01.07.2026 -- 31.12.2026)", "01.07.2026 to 31.12.2026"},
        };
        // A radio button or check box offers only the toggle action.
        for (const auto& c : coarse)
            QTest::addRow("%s by %s", c.control, qPrintable(toggle))
                << c.control << toggle << qs(c.description) << c.range;
        // Empty description and range send the check of the test-run colour into its own branch.
        QTest::addRow("test run off by %s", qPrintable(toggle)) << "CB_Testlauf" << toggle << "" << "";
        // The two mode buttons are checked by the third branch.
        for (const char* mode : {"RB_Exp_AllExport", "RB_Exp_IsExport"})
            QTest::addRow("%s by %s", mode, qPrintable(toggle)) << mode << toggle << "" << "";
    }
    void choicesReactToTheirStateThroughTheAccessibleAction() {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(QString, description);
        QFETCH(QString, range);
        // Overrides the date fixed in init so the dialog opens in 2026.
        appclock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        TSURK_Export_Dlg& d = openIn(2026);
        QCOMPARE(d.Edit_Zeitraum->text(), QStringLiteral("Jahr 2026 (01.01.2026 -- 31.12.2026)"));
        auto* button = d.findChild<QAbstractButton*>(control);
        // The button's accessibility interface must offer the toggle action.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        QVERIFY(a && a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().contains(action));
        const bool before = button->isChecked();
        a->actionInterface()->doAction(action);
        QTRY_VERIFY(button->isChecked() != before); // the press action clicks after a moment
        // A coarse radio button sets its period and disables the month lists.
        if (!description.isEmpty()) {
            QCOMPARE(d.Edit_Zeitraum->text(), description);
            QCOMPARE(period(d), range);
            QVERIFY(!d.CB_Von->isEnabled());
        } else if (button == d.CB_Testlauf) {
            // Test run off: the box no longer shows in red but in the dialog's own text colour.
            QCOMPARE(d.CB_Testlauf->palette().color(QPalette::WindowText),
                     d.palette().color(QPalette::WindowText));
        } else {
            // A mode chosen by the action has unchecked the default mode.
            QVERIFY(!d.RB_Exp_NoneExport->isChecked());
        }
    }

    // The month lists take effect however a month is chosen (a key, a screen reader, choosing
    // by code): the state change applies the fine period, the activation only for the month
    // already shown.
    void monthChosenWithoutActivationApplies() {
        // After Reset the month lists show the whole year's January.
        TSURK_Export_Dlg& d = openIn(2010);
        d.B_RB_Reset->click();
        // The month shown (the whole year's January), chosen again from the list.
        chooseMonth(d.CB_Von, 1);
        QCOMPARE(d.Edit_Zeitraum->text(), qs("Januar 2010 (01.01.2010 -- 31.01.2010)"));
        // A programmatic change with no activated signal still applies March.
        d.CB_Von->setCurrentIndex(2);
        QCOMPARE(d.Edit_Zeitraum->text(), qs("März 2010 (01.03.2010 -- 31.03.2010)"));
        // Index 4 is May, which extends the period to "März -- Mai".
        d.CB_Bis->setCurrentIndex(4);
        QCOMPARE(d.Edit_Zeitraum->text(), qs("März -- Mai 2010 (01.03.2010 -- 31.05.2010)"));
        QCOMPARE(prompts.all, QStringList());
    }

    void openingKeepsTheStateOfTheSameYear() {
        TSURK_Export_Dlg& d = openIn(2011);
        // Default name in the home folder, without an id.
        QCOMPARE(d.Edit_Exp_F_Name->text(), QDir::homePath() + QStringLiteral("/_SURK_QZ3_Exp_2011.Txt"));

        // Same year, whole year still chosen: a typed name stays.
        d.Edit_Exp_F_Name->setText(QStringLiteral("/daten/eigene.Txt"));
        // Same year with the whole year still chosen: the typed name survives the new opening.
        reopen(2011, QStringLiteral("123"));
        QCOMPARE(d.Edit_Exp_F_Name->text(), QStringLiteral("/daten/eigene.Txt"));

        // Another quarter chosen: the next opening returns to the whole year with the new id.
        d.RB_1Quartal->click();
        // A period change rebuilds the name in the typed folder "/daten", with the id "123" from
        // the last opening.
        QCOMPARE(d.Edit_Exp_F_Name->text(), QStringLiteral("/daten/123_SURK_QZ3_Exp_2011_1Q.Txt"));
        reopen(2011, QStringLiteral("123"));
        // The new opening returned to the whole year, and the name followed it.
        QVERIFY(d.RB_Jahr->isChecked());
        QCOMPARE(d.Edit_Exp_F_Name->text(), QStringLiteral("/daten/123_SURK_QZ3_Exp_2011.Txt"));

        // A new year recomputes the chosen coarse period at once.
        reopen(2012, QStringLiteral("123"));
        // A new year recomputes the period and keeps the id given at opening.
        QCOMPARE(d.Edit_Zeitraum->text(), QStringLiteral("Jahr 2012 (01.01.2012 -- 31.12.2012)"));
        QCOMPARE(d.einrId(), QStringLiteral("123"));
    }

    // The folder of the current name is taken as a path: a Windows-style name is one bare
    // name on Linux, and a bare name, "~" or a name ending in "/" say where the folder is.
    void defaultFileNameKeepsTheFolderOfTheCurrentName() {
        // Temporary home folder, so bare names resolve into a folder the test owns.
        TemporaryHome home;
        // An existing "Export" folder makes the bare name "Export" count as a folder.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Export")));
        const QString name = QStringLiteral("123_SURK_QZ3_Exp_2010_1Q.Txt");
        // Current name on the left, folder that the new default name must land in on the right.
        const struct {
            const char* current;
            QString folder;
        } cases[] = {
            {"/daten/Export/alt.Txt", QStringLiteral("/daten/Export")},
            {"/", QStringLiteral("/")},
            {"/daten/", QStringLiteral("/daten")},
            {"/daten/alt/../neu/alt.Txt", QStringLiteral("/daten/neu")},
            {"  /daten/alt.Txt ", QStringLiteral("/daten")},
            {"alt.Txt", home.path()},
            {"", home.path()},
            {"D:\\Export\\alt.Txt", home.path()},
            {"Export/alt.Txt", home.filePath(QStringLiteral("Export"))},
            {"Export", home.filePath(QStringLiteral("Export"))}, // an existing folder
            {"~/Export/alt.Txt", home.filePath(QStringLiteral("Export"))},
            {"~", home.path()},
        };
        // Each case must give the folder joined with "123_SURK_QZ3_Exp_2010_1Q.Txt".
        for (const auto& c : cases)
            QCOMPARE(SurkPeriod::defaultFileName(QString::fromLatin1(c.current), QStringLiteral("123"),
                                                 QStringLiteral("2010_1Q")),
                     QDir(c.folder).filePath(name));
    }

    // Ids with characters a file name cannot hold on Linux or Windows: every period change
    // keeps the name in the folder the user typed, and the export writes the file there.
    void facilityIdBecomesOneFileNamePart() {
        // One record dated 05.04.2012, inside 2. Quartal 2012.
        ExportDb x;
        x.add({{1, QByteArray("05.04.2012")}});
        // Slash, backslash, colon, "*?\"<>|" and control characters become "_"; ";", umlauts and
        // ".." are kept. Example: "a*?\"<>|b" has six replaced characters and gives "a______b".
        const struct {
            const char* id;
            const char* part;
        } cases[] = {
            {"KH/01", "KH_01"},         {"KH\\01", "KH_01"},       {"C:01", "C_01"},     {"KH;01", "KH;01"},
            {"Ärzte-Süd", "Ärzte-Süd"}, {"a*?\"<>|b", "a______b"}, {"K\tH\x7f", "K_H_"}, {"..", ".."},
        };
        for (const auto& c : cases) {
            QTemporaryDir dir;
            // The id is handed over when the dialog opens.
            TSURK_Export_Dlg& d = openIn(2011, QString::fromUtf8(c.id), &x.dm);
            typeFileName(d.Edit_Exp_F_Name, dir.filePath(QStringLiteral("x.Txt")));
            // Two quarter clicks and a typed year rebuild the name three times, and it must stay
            // in the typed folder each time.
            click(d.RB_1Quartal);
            click(d.RB_2Quartal);
            typeYear(d.SpinEdit_Jahr, 2012);
            const QString expected =
                dir.filePath(QString::fromUtf8(c.part) + QStringLiteral("_SURK_QZ3_Exp_2012_2Q.Txt"));
            QCOMPARE(d.Edit_Exp_F_Name->text(), expected);
            prompts.clear();
            click(d.B_Export);
            // The info message names the file on a line of its own, between CRLFs.
            QVERIFY2(
                prompts.infos.value(0).contains(QStringLiteral("\r\n") + expected + QStringLiteral("\r\n")),
                qPrintable(prompts.all.join(u'|')));
            // The folder holds only that file. Hidden files are listed too because the ".." id
            // gives a name starting with a dot.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QFileInfo(expected).fileName()});
            // One CRLF for the one record in the period.
            QCOMPARE(readFile(expected).count("\r\n"), 1);
        }
    }

    // A name typed without a folder lands in the home folder, like the default name, and
    // every message names the file with its full path.
    void relativeNameLandsInTheHomeFolder() {
        // The home folder is swapped before the dialog opens.
        TemporaryHome home;
        ExportDb x;
        x.add({{1, QByteArray("05.03.2011")}});
        TSURK_Export_Dlg& d = openIn(2011, QStringLiteral("KH1"), &x.dm);
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("sub")));
        const QString full = home.filePath(QStringLiteral("sub/bare.Txt"));
        // Expected message: full path, one record and the test-run note.
        const QString done =
            qs("SURK-Export durchgeführt!\r\nSiehe die Datei:\r\n\r\n%1\r\n\r\nAnzahl der Datensätze: "
               "1\r\n\r\n"
               "Achtung: Nur Testlauf:\r\nDie Datensätze wurden NICHT als exportiert registriert!")
                .arg(full);
        // Three spellings of the same file: relative, with "~", and with blanks and "./".
        for (const char* typed : {"sub/bare.Txt", "~/sub/bare.Txt", " sub/./bare.Txt "}) {
            prompts.clear();
            // The file is removed before each pass, so no overwrite question is asked.
            QFile::remove(full);
            typeFileName(d.Edit_Exp_F_Name, QString::fromLatin1(typed));
            click(d.B_Export);
            QCOMPARE(prompts.all, QStringList{done});
            QCOMPARE(readFile(full).count("\r\n"), 1);
            // Only the export uses the full path; the field keeps what was typed.
            QCOMPARE(d.Edit_Exp_F_Name->text(), QString::fromLatin1(typed)); // the typed name stays
        }

        // Overwriting is asked with the full path too.
        prompts.clear();
        // The overwrite question is answered no, so no info message follows.
        prompts.setNextAnswer(false);
        click(d.B_Export);
        QCOMPARE(prompts.questions, QStringList{qs("Die Datei \r\n\r\n\"%1\"\r\n\r\nexistiert bereits! \r\n"
                                                   "Soll die Datei überschrieben werden?")
                                                    .arg(full)});
        QCOMPARE(prompts.infos, QStringList());

        // A failing file names its full path as well.
        prompts.clear();
        // The folder "fehlt" does not exist, so the file cannot be created.
        typeFileName(d.Edit_Exp_F_Name, QStringLiteral("fehlt/x.Txt"));
        click(d.B_Export);
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY2(prompts.errors[0].endsWith(QStringLiteral(" bei der Datei ") +
                                            home.filePath(QStringLiteral("fehlt/x.Txt"))),
                 qPrintable(prompts.errors[0]));

        // A folder or no name at all is refused before anything is written.
        const struct {
            const char* typed;
            QString message;
        } refused[] = {
            {"sub", qs("\"%1\" ist ein Ordner.\r\nBitte den Namen der Export-Datei angeben!")
                        .arg(home.filePath(QStringLiteral("sub")))},
            {"  ", qs("Bitte den Namen der Export-Datei angeben!")},
        };
        // An existing folder and a blank name each give exactly one message, and nothing is
        // written.
        for (const auto& r : refused) {
            prompts.clear();
            typeFileName(d.Edit_Exp_F_Name, QString::fromLatin1(r.typed));
            click(d.B_Export);
            QCOMPARE(prompts.all, QStringList{r.message});
        }

        // A period change puts the default name into the folder the bare name stands for.
        typeFileName(d.Edit_Exp_F_Name, QStringLiteral("bare.Txt"));
        click(d.RB_3Quartal);
        QCOMPARE(d.Edit_Exp_F_Name->text(), home.filePath(QStringLiteral("KH1_SURK_QZ3_Exp_2011_3Q.Txt")));
        // "sub" is an existing folder, so the default name is put inside it.
        typeFileName(d.Edit_Exp_F_Name, QStringLiteral("sub"));
        click(d.RB_4Quartal);
        QCOMPARE(d.Edit_Exp_F_Name->text(),
                 home.filePath(QStringLiteral("sub/KH1_SURK_QZ3_Exp_2011_4Q.Txt")));
    }

    // Checks the window title, accessible names, group titles and the initial state of the dialog.
    void controlsCarryNamesAndCaptions() {
        TSURK_Export_Dlg& d = openIn(2011);
        QCOMPARE(d.windowTitle(), qs("Festlegung der Parameter für den SURK-Export"));
        const struct {
            const char* name;
            const char* accessible;
        } controls[] = {
            {"RB_1Quartal", "1.Quartal"},
            {"RB_4Quartal", "4.Quartal"},
            {"RB_1Halbjahr", "1.Halbjahr"},
            {"RB_2Halbjahr", "2.Halbjahr"},
            {"RB_Jahr", "Gesamtjahr"},
            {"SpinEdit_Jahr", "Jahr"},
            {"B_RB_Reset", "Auswahl aufheben"},
            {"CB_Von", "Von Anfang:"},
            {"CB_Bis", "Bis Ende:"},
            {"B_ZeitraumOK", "Zeitraum übernehmen"},
            {"Edit_Zeitraum", "Gewählter Zeitraum"},
            {"VELKEdit_Von", "Von:"},
            {"VELKEdit_Bis", "Bis:"},
            {"Button_Freischalten", "<== Individ. Festlegung freischalten"},
            {"B_ZeitraumOK_2", "Zeitraum übernehmen"},
            {"RB_Exp_NoneExport", "Export der Datensätze, die bislang noch NICHT exportiert wurden."},
            {"RB_Exp_AllExport",
             "Export ALLER Datensätze (d.h. sowohl exportierte, als auch nicht exportierte)"},
            {"RB_Exp_IsExport", "Nur Export der Datensätze, die bereits exportiert wurden."},
            {"Edit_Exp_F_Name", "Export-Datei:"},
            {"B_Browser", "Auswahl..."},
            {"CB_Testlauf",
             "Nur Testlauf: D.h. exportierte Datensätze werden nicht als exportiert registriert!"},
            {"B_Export", "Erstelle Export-Datei"},
        };
        for (const auto& c : controls) {
            auto* w = d.findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(w, c.name);
            // Each control is found by object name and must carry the expected accessible name.
            QCOMPARE(w->accessibleName(), QString::fromUtf8(c.accessible));
        }
        for (const char* group :
             {"Zeitraum (grobe Festlegung)", "Zeitraum (feine Festlegung)", "Individuelle Festlegung",
              "Export-Modus für die Datensätze im gewählten Zeitraum:"}) {
            bool found = false;
            // A group counts as found as soon as any group box has that title.
            for (QGroupBox* g : d.findChildren<QGroupBox*>())
                found = found || g->title() == QString::fromUtf8(group);
            QVERIFY2(found, group);
        }
        // Defaults: mode "not exported yet", test run ticked, progress display and OK/Cancel
        // hidden.
        QVERIFY(d.RB_Exp_NoneExport->isChecked());
        QVERIFY(d.CB_Testlauf->isChecked());
        QVERIFY(!d.ProgressBar1->isVisible());
        QVERIFY(!d.Label_ProgressBar->isVisible());
        QVERIFY(!d.OKBtn->isVisible());
        QVERIFY(!d.CancelBtn->isVisible());
        QCOMPARE(d.VELKEdit_Von->Maske().Str(), QStringLiteral("D 10;TT.MM.JJJJ"));
    }

    void testRunBoxIsRedWhileTicked() {
        TSURK_Export_Dlg& d = openIn(2011);
        // Red while ticked, the dialog's text colour while not.
        QCOMPARE(d.CB_Testlauf->palette().color(QPalette::WindowText), QColor(Qt::red));
        d.CB_Testlauf->click();
        QCOMPARE(d.CB_Testlauf->palette().color(QPalette::WindowText),
                 d.palette().color(QPalette::WindowText));
        d.CB_Testlauf->click();
        QCOMPARE(d.CB_Testlauf->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void browserReplacesTheNameOnlyOnOk() {
        TSURK_Export_Dlg& d = openIn(2011);
        const QString before = d.Edit_Exp_F_Name->text();
        // The recorder answers with no file, so the field stays.
        d.B_Browser->click(); // cancelled
        QCOMPARE(prompts.lastSavePreset, before);
        QCOMPARE(d.Edit_Exp_F_Name->text(), before);
        // The next save dialog returns this name.
        prompts.setNextFileName(QStringLiteral("/daten/export.csv"));
        d.B_Browser->click();
        QCOMPARE(d.Edit_Exp_F_Name->text(), QStringLiteral("/daten/export.csv"));

        // A bare name opens the dialog where the export would write it.
        typeFileName(d.Edit_Exp_F_Name, QStringLiteral("bare.Txt"));
        // A bare name is offered to the save dialog as the path the export would use.
        click(d.B_Browser);
        QCOMPARE(prompts.lastSavePreset, QDir::homePath() + QStringLiteral("/bare.Txt"));
        QCOMPARE(d.Edit_Exp_F_Name->text(), QStringLiteral("bare.Txt"));
    }

    void exportFromTheDialogShowsProgressAndRegisters() {
        ExportDb x;
        // Record 3 is dated 2010 and lies outside the period 2011.
        x.add({{1, QByteArray("05.03.2011")}, {2, QByteArray("06.07.2011")}, {3, QByteArray("06.07.2010")}});
        QTemporaryDir dir;
        TSURK_Export_Dlg& d = openIn(2011, QStringLiteral("KH1"), &x.dm);
        d.Edit_Exp_F_Name->setText(dir.filePath(QStringLiteral("x.Txt")));
        // Clicking the chosen year again rebuilds the name in the typed folder.
        d.RB_Jahr->click(); // rebuilds the name in that folder
        const QString file = dir.filePath(QStringLiteral("KH1_SURK_QZ3_Exp_2011.Txt"));
        QCOMPARE(d.Edit_Exp_F_Name->text(), file);

        // Default state: a test run in the mode "not exported yet".
        QStringList seen;
        // Before each line is written, records the label, bar value, bar maximum and bar
        // visibility.
        d.writeLine = [&](QFileDevice& f, const QByteArray& line) {
            seen << QStringLiteral("%1 %2/%3 %4")
                        .arg(d.Label_ProgressBar->text())
                        .arg(d.ProgressBar1->value())
                        .arg(d.ProgressBar1->maximum())
                        .arg(d.ProgressBar1->isVisible());
            f.write(line);
        };
        // Default test run: the file is written and nothing is registered.
        d.B_Export->click();
        // The bar counts in percent of the records passed, by their ids (3 is the largest).
        QCOMPARE(seen, (QStringList{QStringLiteral("Export-Datei wird geschrieben... 0/100 1"),
                                    QStringLiteral("Export-Datei wird geschrieben... 33/100 1")}));
        QVERIFY(!d.ProgressBar1->isVisible());
        QCOMPARE(prompts.infos.size(), 1);
        QVERIFY(prompts.infos[0].contains(QStringLiteral("Achtung: Nur Testlauf")));
        QCOMPARE(readFile(file).count("\r\n"), 2);
        QVERIFY(x.exported().isEmpty());

        // Real run: overwrite asked, registration shown with its own caption.
        prompts.clear();
        // Test run off, so the records are now registered.
        d.CB_Testlauf->click();
        // The file exists from the test run, so overwriting is asked and answered yes.
        prompts.setNextAnswer(true);
        QString registering;
        // Wraps the registration statement to read the label while it runs, then runs the
        // statement normally.
        d.aroundStatement = [&](const SurkExport::RegistrationStatement& st,
                                const TSurkExporter::StatementRunner& normal) {
            registering = d.Label_ProgressBar->text();
            normal(st);
        };
        d.B_Export->click();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(registering, QStringLiteral("Exportierte Datensätze werden registriert..."));
        QVERIFY(prompts.infos.value(0).endsWith(qs("Die Datensätze wurden als exportiert registriert!")));
        // Records 1 and 2 are registered with the fixed date 20.05.2011; record 3 lies outside the
        // period and is not.
        QCOMPARE(x.exported(), (QList<QPair<int, QByteArray>>{{1, "20.05.2011"}, {2, "20.05.2011"}}));
        QVERIFY(!d.ProgressBar1->isVisible());
    }

    // The progress label and bar appear in room the dialog keeps for them: its size is the
    // same before, while the file is written, while the records are registered and after.
    void dialogKeepsItsSizeThroughAnExport() {
        // Two records give two written lines, so three looks are expected below.
        ExportDb x;
        x.add({{1, QByteArray("05.03.2011")}, {2, QByteArray("06.07.2011")}});
        QTemporaryDir dir;
        TSURK_Export_Dlg& d = openIn(2011, QStringLiteral("KH1"), &x.dm);
        typeFileName(d.Edit_Exp_F_Name, dir.filePath(QStringLiteral("x.Txt")));
        // Clicking the ticked box turns the test run off, so registration runs and shows its
        // caption.
        click(d.CB_Testlauf);
        // Delivers pending layout requests and other events, so sizes and positions are final when
        // read.
        const auto settle = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        };
        settle();
        const QSize before = d.size();
        // The run holds the event loop; the progress must still be painted when it starts.
        PaintCounter labelPaints(d.Label_ProgressBar);
        int paintsSeen = labelPaints.count;
        QList<bool> paintedSinceLastLook;
        QStringList seen;
        const auto look = [&] {
            // Whether the label was painted since the previous look.
            paintedSinceLastLook << (labelPaints.count > paintsSeen);
            settle();
            paintsSeen = labelPaints.count;
            const auto inside = [&](QWidget* w) {
                // Both the label's and the bar's full rectangle must lie inside the dialog and be
                // visible.
                return d.rect().contains(QRect(w->mapTo(&d, QPoint()), w->size())) && w->isVisible();
            };
            // Each entry: label text, dialog size, inside flag, and whether the label is wide
            // enough for its text; the two flags print as 1 or 0.
            seen << QStringLiteral("%1 %2x%3 %4 %5")
                        .arg(d.Label_ProgressBar->text())
                        .arg(d.width())
                        .arg(d.height())
                        .arg(inside(d.Label_ProgressBar) && inside(d.ProgressBar1))
                        .arg(d.Label_ProgressBar->width() >= d.Label_ProgressBar->sizeHint().width());
        };
        d.writeLine = [&](QFileDevice& f, const QByteArray& line) {
            look();
            f.write(line);
        };
        d.aroundStatement = [&](const SurkExport::RegistrationStatement& st,
                                const TSurkExporter::StatementRunner& normal) {
            look();
            normal(st);
        };
        click(d.B_Export);
        settle();
        const QString size = QStringLiteral("%1x%2").arg(before.width()).arg(before.height());
        // One entry per written line and one for the registration statement, all at the size taken
        // before the export.
        QCOMPARE(seen, (QStringList{QStringLiteral("Export-Datei wird geschrieben... %1 1 1").arg(size),
                                    QStringLiteral("Export-Datei wird geschrieben... %1 1 1").arg(size),
                                    qs("Exportierte Datensätze werden registriert... %1 1 1").arg(size)}));
        QCOMPARE(d.size(), before);
        QVERIFY(!d.ProgressBar1->isVisible());
        QVERIFY(prompts.infos.value(0).endsWith(qs("Die Datensätze wurden als exportiert registriert!")));
        // The first and third looks follow a caption change and must each have seen a paint.
        QVERIFY(paintedSinceLastLook.value(0) && paintedSinceLastLook.value(2));
    }

    // Test run off and a missing folder "fehlt": one error naming the path, no registration,
    // progress hidden again.
    void fileThatCannotBeCreatedGoesToTheErrorBox() {
        ExportDb x;
        x.add(ExportDb::Rec{1, QByteArray("05.03.2011")});
        QTemporaryDir dir;
        TSURK_Export_Dlg& d = openIn(2011, QString(), &x.dm);
        d.CB_Testlauf->click();
        d.Edit_Exp_F_Name->setText(dir.filePath(QStringLiteral("fehlt/x.Txt")));
        d.B_Export->click();
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY(prompts.errors[0].contains(dir.filePath(QStringLiteral("fehlt/x.Txt"))));
        QVERIFY(x.exported().isEmpty());
        QVERIFY(!d.ProgressBar1->isVisible());
    }
};

// Creates the application object and runs every private slot with init and cleanup around it; the
// moc include builds the Q_OBJECT code of this class.
QTEST_MAIN(ExportDialogTest)
#include "ExportDialogTest.moc"
