// The QA officer's commands in the whole program: the "Auswertung" window reached from the
// menu, a record opened from it by keyboard and mouse, its PDF, the export log, backup and
// restore from the menu "Programm", and the backup reminder at start-up.

#include "AppHarness.h"
#include "Clock.h"
#include "DLG_SURK_Export.h"
#include "ExportLog.h"
#include "FrmAuswertung.h"
#include "ModalDriver.h"
#include "QaMenu.h"
#include "ReportFixture.h"
#include "VELKComponents.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <tuple>

namespace {

// The facility ID written into the site settings by writeSite; the PDF test expects it in every
// page header.
const QString kFacility = QStringLiteral("260999");

// An interrupted record with five problems: two missing fields, rules 02, 12 and 30.
ReportRec faulty(int id, const char* date) {
    // An interrupted record from a woman (gender 2) whose data row holds the same five faults as
    // in ReportDataTest. The report lists it with five child rows.
    return {id,
            QByteArray(date),
            0,
            0,
            {{QStringLiteral("FACHABTLG"), QVariant()},
             {QStringLiteral("PUEW_DAUER"), QVariant()},
             {QStringLiteral("TRACER"), 4},
             {QStringLiteral("ULTRAS_ZVK"), 1},
             {QStringLiteral("AVB1"), 8301},
             {QStringLiteral("MASKE"), 0}},
            "01.02.1980",
            2};
}

// Extracts the PDF text with pdftotext, writing to standard output ("-"). -layout keeps columns on
// their lines, which lets the page tests match rows by regular expression. pdftotext ends each
// page with a form feed, and the page checks split on it. A timeout after 30 seconds or a nonzero
// exit returns a marker text holding stderr, so the failing check prints why.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    // Ligatures ("ﬀ") as the letters they join.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Counts the master rows of a database file, such as the copy kept by a restore, over its own
// attachment, which is detached before returning.
qint64 masterRows(const QString& file) {
    fb::Attachment att = fb::Attachment::attach(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    const qint64 n = countRecords(att).master;
    att.detach();
    return n;
}

} // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs at 15.06.2024 10:00. The default year (2024), the dated backup file name,
    // the log times and the reminder days all follow from this. cleanup gives the real clock back
    // with an empty QDateTime.
    void init() { appclock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0))); }
    void cleanup() { appclock::setFixed({}); }

    // In "Programm", the backup sits after "Disclosure1", the restore right after the backup, and
    // "Schliessen1" at least two entries further down. "Auswertung" is on the menu bar itself.
    void entriesSitInTheMenusAndFollowEditing() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        CaptureControls c(w);
        TQaMenu& qa = *h.app->qaMenu();

        const QList<QAction*> programm = c.find<QMenu>("Programm1")->actions();
        const qsizetype backupAt = programm.indexOf(qa.Datensicherung1);
        QVERIFY(backupAt > programm.indexOf(c.find<QAction>("Disclosure1")));
        QCOMPARE(programm.indexOf(qa.Wiederherstellen1), backupAt + 1);
        QVERIFY(programm.indexOf(c.find<QAction>("Schliessen1")) > backupAt + 2);
        QVERIFY(w.menuBar()->actions().contains(qa.Auswertung1));

        // The order is report, backup, restore; every check below compares the same three flags.
        const auto enabled = [&] {
            return QList<bool>{qa.Auswertung1->isEnabled(), qa.Datensicherung1->isEnabled(),
                               qa.Wiederherstellen1->isEnabled()};
        };
        QCOMPARE(enabled(), (QList<bool>{true, true, true}));
        // Starting a new record puts the window into editing.
        c.B_Neuer->click();
        // While a record is edited the report (which opens records) and the restore wait; a
        // backup may run.
        QCOMPARE(enabled(), (QList<bool>{false, true, false}));
        // Undo asks for confirmation; a Yes is queued first so the prompt does not stop the test.
        h.prompts.setNextAnswer(true);
        c.B_Rueckgaengig->click();
        QCOMPARE(enabled(), (QList<bool>{true, true, true}));
    }

    void recordOpensOnTheTabOfItsProblem() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        CaptureControls c(w);
        // Record 1 is interrupted with five faults; record 2 is completed and so is not open.
        addReportRecords(h.dm(), {faulty(1, "10.03.2024"), {2, QByteArray("11.03.2024"), 1, 0}});
        // The list shows only completed records: the record is found all the same.
        c.RB_Daten_Abgeschl->click();
        TQaMenu& qa = *h.app->qaMenu();

        // Enter on the record: the tab of its first problem, the field in focus.
        ModalDriver driver;
        // The handler works in the report window while it is shown modally. allUsed after the
        // trigger makes the test fail if the handler never ran.
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            // Column 0 holds the id and column 4 the problem count. There is one child row per
            // finding; child 1 (the missing PUEW_DAUER) names its page in column 3.
            QCOMPARE(r.Tree_Offen->topLevelItemCount(), 1);
            QTreeWidgetItem* record = r.Tree_Offen->topLevelItem(0);
            QCOMPARE(record->text(0), QStringLiteral("1"));
            QCOMPARE(record->text(4), QStringLiteral("5 Probleme"));
            QCOMPARE(record->childCount(), 5);
            QCOMPARE(record->child(1)->text(3), QStringLiteral("Daten (1)"));
            r.Tree_Offen->setFocus();
            r.Tree_Offen->setCurrentItem(record);
            // Return on the record row opens it at its first finding: the missing Fachabteilung on
            // TabSh_Daten_01.
            QTest::keyClick(r.Tree_Offen, Qt::Key_Return);
        });
        qa.Auswertung1->trigger();
        QVERIFY(driver.allUsed());
        // The record is open for change, not only shown.
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Change);
        QCOMPARE(c.DBEdit_Name->Text(), QStringLiteral("Muster1"));
        QCOMPARE(c.PageControl1->currentWidget(), c.TabSh_Daten_01);
        // The window is active again once the report has gone.
        QTRY_COMPARE(QApplication::focusWidget(), c.CoB_Fachabteilung);
        // Undo ends the editing; while a record is edited the report entry is disabled, and the
        // second trigger below would do nothing.
        h.prompts.setNextAnswer(true);
        c.B_Rueckgaengig->click();

        // A double click on one problem: that problem's tab and field.
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            QTabBar* tabs = r.Tabs->tabBar();
            // Tab 1 is the page that holds Tree_Offen; clicking it must make that page current.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QCOMPARE(r.Tabs->currentWidget(), r.Tree_Offen->parentWidget());
            // Child 4 is the fifth finding, rule 30 on the AVB page.
            QTreeWidgetItem* airway = r.Tree_Offen->topLevelItem(0)->child(4);
            QVERIFY(airway->text(4).contains(QStringLiteral("Fehler-ID 30")));
            // Without this the newly shown tree has no valid geometry yet, and visualItemRect
            // would return an empty rectangle.
            QApplication::processEvents(); // the page just shown is laid out
            r.Tree_Offen->scrollToItem(airway);
            const QRect rect = r.Tree_Offen->visualItemRect(airway);
            // The clicks below go to the item's centre, so it must be inside the viewport.
            QVERIFY(r.Tree_Offen->viewport()->rect().contains(rect.center()));
            // As a mouse sends it: press, release, the second press as double click, release.
            QTest::mouseClick(r.Tree_Offen->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(r.Tree_Offen->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseRelease(r.Tree_Offen->viewport(), Qt::LeftButton, {}, rect.center());
            // The double click may already have closed the report by opening the record; close it
            // only if it is still there.
            if (r.isVisible())
                r.close();
        });
        qa.Auswertung1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Change);
        // The AVB finding opens the AVB page with the AVB type field in focus.
        QCOMPARE(c.PageControl1->currentWidget(), c.TabSh_AVB);
        QTRY_COMPARE(QApplication::focusWidget(), c.CoB_AVB1_Art);
        QCOMPARE(h.prompts.errors, QStringList());
    }

    // Enter opens the row that is highlighted, also the first one, highlighted from the start,
    // however the list was reached: its page's access key, Tab, or a click on the page's tab.
    void enterOpensTheFirstHighlightedRow_data() {
        // One row per way of reaching the open records list.
        QTest::addColumn<QString>("way");
        for (const char* way : {"access key", "Tab", "mouse"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void enterOpensTheFirstHighlightedRow() {
        QFETCH(QString, way);
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        CaptureControls c(w);
        addReportRecords(h.dm(), {faulty(1, "10.03.2024"), faulty(2, "11.03.2024")});
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const auto focused = [] { return QApplication::focusWidget(); };

        ModalDriver driver;
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            const auto closer = qScopeGuard([&r] {
                if (r.isVisible())
                    r.close();
            });
            // Key events go to the focus widget of the active window, so the report must be active
            // before any key is sent.
            QTRY_VERIFY(r.isActiveWindow());
            if (way == u"Tab") {
                // The page is made current, focus starts at the year field, and Tab is pressed
                // until the tree has focus. The limit of ten presses keeps a broken tab order from
                // looping forever.
                r.Tabs->setCurrentWidget(r.Tree_Offen->parentWidget());
                r.SpinEdit_Jahr->setFocus(Qt::TabFocusReason);
                for (int i = 0; i < 10 && focused() != r.Tree_Offen; ++i)
                    QTest::keyClick(focused(), Qt::Key_Tab);
            } else if (way == u"mouse") {
                QTabBar* tabs = r.Tabs->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            } else {
                // Alt+O is the access key of the open records page.
                QTest::keyClick(focused(), Qt::Key_O, Qt::AltModifier);
            }
            QCOMPARE(focused(), r.Tree_Offen);
            // The first row must be current and selected without any arrow key having been
            // pressed.
            QCOMPARE(r.Tree_Offen->currentItem(), r.Tree_Offen->topLevelItem(0));
            QVERIFY(r.Tree_Offen->currentItem()->isSelected());
            QTest::keyClick(focused(), Qt::Key_Return);
            // Return opens record 1 and closes the report.
            QVERIFY(!r.isVisible());
        });
        h.app->qaMenu()->Auswertung1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Change);
        QCOMPARE(c.DBEdit_Name->Text(), QStringLiteral("Muster1"));
        h.prompts.setNextAnswer(true);
        c.B_Rueckgaengig->click();
    }

    // The period takes effect however it is chosen: the year by its arrow keys, the part of
    // the year by keys in the closed list or set from outside the list's own events (as an
    // automation tool does), two dates taken over by Enter on "Zeitraum übernehmen".
    void periodTakesEffectHoweverItIsChosen() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        // In 2024 there are one exported record (March), one completed (April) and one interrupted
        // (August); record 4 lies in 2023.
        addReportRecords(h.dm(), {{1, QByteArray("10.03.2024"), 1, 1},
                                  {2, QByteArray("11.04.2024"), 1, 0},
                                  {3, QByteArray("12.08.2024"), 0, 0},
                                  {4, QByteArray("05.05.2023"), 1, 1}});

        ModalDriver driver;
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            const auto shown = [&r] {
                return std::make_tuple(r.Label_Zeitraum->text(), r.summary().months.size(),
                                       r.summary().sum.total());
            };
            // The report starts on the whole current year: twelve months and the three 2024
            // records.
            QCOMPARE(shown(), std::make_tuple(
                                  QStringLiteral("Gewählter Zeitraum: Jahr 2024 (01.01.2024 -- 31.12.2024)"),
                                  qsizetype(12), qint64(3)));

            // Down lowers the year to 2023, which holds only record 4. Up returns to 2024.
            QTest::keyClick(r.SpinEdit_Jahr, Qt::Key_Down);
            QCOMPARE(shown(), std::make_tuple(
                                  QStringLiteral("Gewählter Zeitraum: Jahr 2023 (01.01.2023 -- 31.12.2023)"),
                                  qsizetype(12), qint64(1)));
            QTest::keyClick(r.SpinEdit_Jahr, Qt::Key_Up);
            QCOMPARE(r.summary().sum.total(), 3);

            // Home picks the first entry of the closed list, the first quarter: three months with
            // record 1 only.
            QTest::keyClick(r.CoB_Zeitraum, Qt::Key_Home); // "1. Quartal"
            QCOMPARE(std::get<1>(shown()), 3);
            QCOMPARE(std::get<2>(shown()), 1);

            // Setting the index directly, not through the list's own key or mouse events, must
            // also update the report. January has no record.
            r.CoB_Zeitraum->setCurrentIndex(r.CoB_Zeitraum->findText(QStringLiteral("Januar")));
            QCOMPARE(
                shown(),
                std::make_tuple(QStringLiteral("Gewählter Zeitraum: Januar 2024 (01.01.2024 -- 31.01.2024)"),
                                qsizetype(1), qint64(0)));

            // End picks the last entry, the free period. This enables the date fields and disables
            // the year.
            QTest::keyClick(r.CoB_Zeitraum, Qt::Key_End); // "Individuell (Von – Bis)"
            QVERIFY(r.VELKEdit_Von->isEnabled());
            QVERIFY(!r.SpinEdit_Jahr->isEnabled());
            r.VELKEdit_Von->SetText(QStringLiteral("01.04.2024"));
            r.VELKEdit_Bis->SetText(QStringLiteral("31.08.2024"));
            r.B_Uebernehmen->setFocus();
            // Enter on "Zeitraum übernehmen" applies 01.04.–31.08.: five months holding records 2
            // and 3.
            QTest::keyClick(r.B_Uebernehmen, Qt::Key_Return);
            QCOMPARE(shown(), std::make_tuple(
                                  QStringLiteral(
                                      "Gewählter Zeitraum: April -- August 2024 (01.04.2024 -- 31.08.2024)"),
                                  qsizetype(5), qint64(2)));
            QVERIFY(r.isVisible()); // Enter took the dates over and left the window open
            r.close();
        });
        h.app->qaMenu()->Auswertung1->trigger();
        QVERIFY(driver.allUsed());
        // No step here may raise an error or an information message.
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.infos, QStringList());
    }

    void pdfHoldsHeadingsFacilityPeriodAndPageNumbers() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        QList<ReportRec> recs;
        // Forty faulty records with five findings each, plus one exported and one completed
        // record, 42 in all.
        for (int id = 1; id <= 40; ++id)
            recs << faulty(id, "10.03.2024");
        recs << ReportRec{41, QByteArray("05.01.2024"), 1, 1}
             << ReportRec{42, QByteArray("06.02.2024"), 1, 0};
        addReportRecords(h.dm(), recs);
        const QString pdf = h.path(QStringLiteral("Auswertung.pdf"));
        h.prompts.setNextFileName(pdf);

        ModalDriver driver;
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            QCOMPARE(r.summary().sum.total(), 42);
            QTest::mouseClick(r.B_Pdf, Qt::LeftButton);
            r.close();
        });
        h.app->qaMenu()->Auswertung1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(h.prompts.errors, QStringList());
        // The save dialog is offered a name in the home folder that carries the report's year.
        QCOMPARE(h.prompts.lastSavePreset,
                 QDir::home().filePath(QStringLiteral("SURK_QZ3-Auswertung-2024.pdf")));
        QVERIFY(h.prompts.infos.last().startsWith(QStringLiteral("Die Auswertung wurde gespeichert")));

        const QString text = pdfText(pdf);
        QFile dump(h.path(QStringLiteral("pdf.txt")));
        // With SURK_KEEP_PDF set, the extracted text and a copy of the PDF are kept for
        // inspection.
        if (qEnvironmentVariableIsSet("SURK_KEEP_PDF") && dump.open(QIODevice::WriteOnly)) {
            dump.write(text.toUtf8());
            QFile::copy(pdf, qEnvironmentVariable("SURK_KEEP_PDF"));
        }
        for (const QString& expected :
             {QStringLiteral("SURK QZ3 – Auswertung"), QStringLiteral("Einrichtungs-ID: 260999"),
              QStringLiteral("Zeitraum: Jahr 2024 (01.01.2024 -- 31.12.2024)"),
              QStringLiteral("Übersicht nach Monaten"), QStringLiteral("Offene Datensätze"),
              QStringLiteral("Unterbrochen"), QStringLiteral("Fehler-ID 02"), QStringLiteral("Seite 1 von ")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
        // 40 records with five problems each do not fit on one page; each page says which it is.
        const qsizetype pages = text.count(QChar(u'\f'));
        // Each page ends with a form feed, so the count of form feeds equals the count of pages.
        QVERIFY2(pages >= 2, qPrintable(text));
        // The last page reads "Seite N von N" with N the page count.
        QVERIFY(text.contains(QStringLiteral("Seite %1 von %1").arg(pages)));
        // The facility header is printed once per page.
        QCOMPARE(text.count(QStringLiteral("Einrichtungs-ID: 260999")), pages);
        // Forty interrupted records take the plural.
        QVERIFY(text.contains(QStringLiteral("40 unterbrochene Datensätze im Zeitraum")));

        // A problem is never cut by a page break (nothing of it runs into the next page's
        // header), and a record whose problems run on over a page break starts the next page
        // with its number and name again: the first row under the repeated heading names it.
        const QRegularExpression firstRow(QStringLiteral("^\\s*(\\d+)\\s+Muster(\\d+), Eva"));
        // Counts pages that begin by continuing a record from the page before.
        int continued = 0;
        const QStringList pageTexts = text.split(QChar(u'\f'));
        // The piece after the last form feed is empty and is skipped. On every page the period
        // line must be followed by an empty line, so no finding text runs into the header.
        for (int p = 0; p + 1 < pageTexts.size(); ++p) {
            const QStringList lines = pageTexts[p].split(u'\n');
            const qsizetype period = lines.indexOf(QRegularExpression(QStringLiteral("^Zeitraum:.*")));
            QCOMPARE(lines.value(period).trimmed(),
                     QStringLiteral("Zeitraum: Jahr 2024 (01.01.2024 -- 31.12.2024)"));
            QCOMPARE(lines.value(period + 1).trimmed(), QString());
        }
        // From the second page on, the first row under the repeated "Datensatz Name" heading must
        // show a record number and "Muster" with the same number. Pages without a heading are
        // skipped.
        for (int p = 1; p < pageTexts.size(); ++p) {
            const QStringList lines = pageTexts[p].split(u'\n');
            const qsizetype heading =
                lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Datensatz\\s+Name.*")));
            if (heading < 0)
                continue;
            const QRegularExpressionMatch m = firstRow.match(lines.value(heading + 1));
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("page %1 starts with: ").arg(p + 1) +
                                              lines.value(heading + 1)));
            // Names are "Muster" plus the id, so both captured numbers must agree.
            QCOMPARE(m.captured(1), m.captured(2));
            // Its first row was on the page before.
            if (pageTexts[p - 1].contains(
                    QRegularExpression(QStringLiteral("\\n\\s*%1\\s+Muster%1,").arg(m.captured(1)))))
                ++continued;
        }
        // With 200 findings at least one record must cross a page break; otherwise the repeated
        // row would go untested.
        QVERIFY2(continued > 0, "no record ran over a page break");
    }

    // A record whose dates give no age: its findings say that the age is missing, on the
    // screen and on paper, never the marker that stands for it; one open record is one.
    void findingsAndPdfOfARecordWithMissingValues() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        // Born after the anaesthesia, the duration missing.
        addReportRecords(
            h.dm(),
            {{7, QByteArray("01.05.2024"), 0, 0, {{QStringLiteral("AN_DAUER"), QVariant()}}, "05.05.2024"}});
        const QString pdf = h.path(QStringLiteral("Auswertung.pdf"));
        h.prompts.setNextFileName(pdf);
        QStringList shown;
        ModalDriver driver;
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            QTreeWidgetItem* record = r.Tree_Offen->topLevelItem(0);
            // Gathers each finding's text from column 4 and the detail shown for it in
            // Text_Meldung once it is current. The guard on record avoids a crash when no open
            // record is listed.
            for (int i = 0; record && i < record->childCount(); ++i) {
                shown << record->child(i)->text(4);
                r.Tree_Offen->setCurrentItem(record->child(i));
                shown << r.Text_Meldung->toPlainText();
            }
            QTest::mouseClick(r.B_Pdf, Qt::LeftButton);
            r.close();
        });
        h.app->qaMenu()->Auswertung1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(h.prompts.errors, QStringList());
        const QString all = shown.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("Das Feld \"Arztbindungszeit\" ist obligatorisch!")),
                 qPrintable(all));
        QVERIFY2(all.contains(
                     QStringLiteral("Das Geburtsdatum 05.05.2024 liegt nach dem Anästhesiedatum 01.05.2024")),
                 qPrintable(all));
        QVERIFY2(all.contains(
                     QStringLiteral("Das Alter fehlt, es lässt sich aus den Datumsangaben nicht berechnen")),
                 qPrintable(all));
        // The marker value that stands for the missing age must never reach the screen.
        QVERIFY2(!all.contains(QStringLiteral("2147483647")), qPrintable(all));

        const QString text = pdfText(pdf).simplified();
        // A single interrupted record takes the singular form.
        QVERIFY2(text.contains(QStringLiteral("1 unterbrochener Datensatz im Zeitraum")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Das Alter fehlt")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("2147483647")), qPrintable(text));
    }

    void exportLogListsTestAndRealRunsNewestFirst() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        CaptureControls c(h.window());
        addReportRecords(h.dm(), {{1, QByteArray("10.03.2024"), 1, 0}, {2, QByteArray("11.04.2024"), 1, 0}});
        const QString file = h.path(QStringLiteral("SURK_Exp.Txt"));
        // The window shows the log path with native separators; the expected texts use the same
        // form.
        const QString logFile = QDir::toNativeSeparators(h.exportLogFile());

        ModalDriver driver;
        // Before any export the page says so and where the log will be.
        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            // Before any export the log grid is empty, and the label says where the log will be
            // written.
            QCOMPARE(r.Grid_Protokoll->rowCount(), 0);
            QCOMPARE(r.Label_Protokoll->text(),
                     QStringLiteral("Noch kein Export protokolliert (Protokolldatei: %1).").arg(logFile));
            r.close();
        });
        h.app->qaMenu()->Auswertung1->trigger();
        QVERIFY(driver.allUsed());

        driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
            d.Edit_Exp_F_Name->setText(file);
            // The dialog starts with the test run checked. The file written by that run already
            // exists, so an overwrite answer is queued before the real run. After the real run
            // there is nothing left to export, and the third click writes neither a file nor a log
            // entry.
            d.B_Export->click();           // test run, as the dialog starts
            h.prompts.setNextAnswer(true); // overwrite
            d.CB_Testlauf->setChecked(false);
            d.B_Export->click();
            h.prompts.setNextAnswer(true);
            d.B_Export->click(); // nothing left to export: no file, no entry
            d.close();
        });
        c.SURKExport1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(h.prompts.errors, QStringList());

        const QList<ExportLogEntry> log = ExportLog::read(h.exportLogFile());
        // Newest first: entry 0 is the real run, which registered the records, and entry 1 is the
        // test run.
        QCOMPARE(log.size(), 2);
        QVERIFY(!log[0].testRun);
        QVERIFY(log[0].registered);
        QVERIFY(log[1].testRun);
        for (const ExportLogEntry& e : log) {
            // Both runs covered the same two records, with the same mode, the default year, and
            // the fixed clock time.
            QCOMPARE(e.count, 2);
            QCOMPARE(e.fileName, file);
            QCOMPARE(e.mode, TExportMode::NoneExport);
            QCOMPARE(e.period, QStringLiteral("Jahr 2024 (01.01.2024 -- 31.12.2024)"));
            QCOMPARE(e.start, QDate(2024, 1, 1));
            QCOMPARE(e.time, QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        }

        driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
            QTableWidget* g = r.Grid_Protokoll;
            QCOMPARE(g->rowCount(), 2);
            // Column 3 holds the kind of run, column 2 the mode, column 4 the file and column 5
            // the count, for the newest row at the top.
            QCOMPARE(g->item(0, 3)->text(), QStringLiteral("registriert"));
            QCOMPARE(g->item(1, 3)->text(), QStringLiteral("Testlauf"));
            QCOMPARE(g->item(0, 2)->text(), QStringLiteral("nicht exportierte"));
            QCOMPARE(g->item(0, 4)->text(), QDir::toNativeSeparators(file));
            QCOMPARE(g->item(0, 5)->text(), QStringLiteral("2"));
            QVERIFY(r.Label_Protokoll->text().endsWith(QStringLiteral("(Protokolldatei: %1).").arg(logFile)));
            // The summary shows the registration.
            QCOMPARE(r.summary().sum.exported, 2);
            r.close();
        });
        h.app->qaMenu()->Auswertung1->trigger();
        QVERIFY(driver.allUsed());
    }

    void backupAndRestoreFromTheMenu() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        CaptureControls c(w);
        TQaMenu& qa = *h.app->qaMenu();
        QList<ReportRec> first;
        for (int id = 1; id <= 5; ++id)
            first << ReportRec{id, QByteArray("10.03.2024"), 1, 0};
        addReportRecords(h.dm(), first);
        // Refreshing the overview updates the record count that StatusPanel2 shows.
        w.overview().RefreshOverview();

        const QString backup = h.path(QStringLiteral("Sicherung.fbk"));
        h.prompts.setNextFileName(backup);
        qa.Datensicherung1->trigger();
        QCOMPARE(h.prompts.errors, QStringList());
        // The backup name offered carries the fixed date.
        QCOMPARE(h.prompts.lastSavePreset,
                 QDir::home().filePath(QStringLiteral("SURK_QZ3-Sicherung-2024-06-15.fbk")));
        // The backup is counted again after it is written, and the message compares that count
        // with the database.
        QVERIFY2(h.prompts.infos.last().contains(
                     QStringLiteral("ergab 5 Datensätze, ebenso viele wie die Datenbank")),
                 qPrintable(h.prompts.infos.last()));
        QVERIFY(QFileInfo::exists(backup));
        // Only the finished file remains; no partial ".teil" file is left next to it.
        QVERIFY(!QFileInfo::exists(backup + QStringLiteral(".teil")));
        // The backup date is stored; the reminder counts its days from this value.
        QCOMPARE(h.app->regIni()->ReadString(TQaMenu::settingsGroup(), QStringLiteral("LetzteSicherung"), {}),
                 QStringLiteral("15.06.2024"));

        // Seven records now, two of them added after the backup.
        addReportRecords(h.dm(), {{6, QByteArray("11.03.2024"), 0, 0}, {7, QByteArray("12.03.2024"), 0, 0}});
        w.overview().RefreshOverview();
        QCOMPARE(c.StatusPanel2->text(), QStringLiteral("Anzahl: 7"));

        // Answered No: nothing happens.
        h.prompts.setNextFileName(backup);
        // With No answered, the restore does nothing and the count stays at 7.
        h.prompts.setNextAnswer(false);
        qa.Wiederherstellen1->trigger();
        QCOMPARE(c.StatusPanel2->text(), QStringLiteral("Anzahl: 7"));

        h.prompts.setNextFileName(backup);
        // With Yes the backup replaces the database. Afterwards the count is 5 and the program is
        // connected again.
        h.prompts.setNextAnswer(true);
        qa.Wiederherstellen1->trigger();
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.unexpected, QStringList());
        QVERIFY2(h.prompts.infos.last().contains(QStringLiteral("enthält 5 Datensätze")),
                 qPrintable(h.prompts.infos.last()));
        QCOMPARE(c.StatusPanel2->text(), QStringLiteral("Anzahl: 5"));
        QVERIFY(h.dm().isConnected());

        // The database before the restore, kept beside it.
        const QStringList kept = QDir(h.path(QStringLiteral("DBs")))
                                     .entryList({QStringLiteral("SURK_QZ3-vor-Wiederherstellung-*.FDB")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(h.prompts.infos.last().contains(kept.first()));
        QCOMPARE(masterRows(h.path(QStringLiteral("DBs/")) + kept.first()), 7);

        // Work goes on in the restored database.
        w.overview().ResetOverviewState();
        c.B_Neuer->click();
        QCOMPARE(c.DBEdit_DatensatzNr->Text(), QStringLiteral("6"));
        h.prompts.setNextAnswer(true);
        c.B_Rueckgaengig->click();
    }

    // The counts in the messages of backup and restore agree in number with their noun.
    void backupMessagesCountInNumber_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("backedUp");
        QTest::addColumn<QString>("restored");
        // 0 and 2 take "Datensätze", 1 takes "Datensatz", in both the backup and the restore
        // message.
        QTest::newRow("0") << 0 << QStringLiteral("ergab 0 Datensätze, ebenso viele")
                           << QStringLiteral("sie enthält 0 Datensätze.");
        QTest::newRow("1") << 1 << QStringLiteral("ergab 1 Datensatz, ebenso viele")
                           << QStringLiteral("sie enthält 1 Datensatz.");
        QTest::newRow("2") << 2 << QStringLiteral("ergab 2 Datensätze, ebenso viele")
                           << QStringLiteral("sie enthält 2 Datensätze.");
    }

    void backupMessagesCountInNumber() {
        QFETCH(int, records);
        QFETCH(QString, backedUp);
        QFETCH(QString, restored);
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        CaptureControls c(w);
        TQaMenu& qa = *h.app->qaMenu();
        QList<ReportRec> recs;
        for (int id = 1; id <= records; ++id)
            recs << ReportRec{id, QByteArray("10.03.2024"), 1, 0};
        addReportRecords(h.dm(), recs);
        w.overview().RefreshOverview();

        const QString backup = h.path(QStringLiteral("Sicherung.fbk"));
        h.prompts.setNextFileName(backup);
        qa.Datensicherung1->trigger();
        QCOMPARE(h.prompts.errors, QStringList());
        QVERIFY2(h.prompts.infos.last().contains(backedUp), qPrintable(h.prompts.infos.last()));

        // A record stored after the backup: its store text goes with the database it was in.
        c.B_Neuer->click();
        c.B_Unterbrechen->click();
        QCOMPARE(c.StatusPanel3->text(),
                 QStringLiteral("Datensatz %1 gespeichert (unterbrochen)").arg(records + 1));

        h.prompts.setNextFileName(backup);
        h.prompts.setNextAnswer(true);
        qa.Wiederherstellen1->trigger();
        QCOMPARE(h.prompts.errors, QStringList());
        QVERIFY2(h.prompts.infos.last().contains(restored), qPrintable(h.prompts.infos.last()));
        QCOMPARE(c.StatusPanel3->text(), QString());
    }

    void backupReminderOnceADayAfterTheInterval() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(kFacility, 2);
        // Without a backup the days count from the database file's making, at the first start.
        appclock::setFixed(QDateTime::currentDateTime().addDays(7)); // 7 days: not older
        h.start();
        QCOMPARE(h.prompts.infos, QStringList());
        // A start without a notice must not write the settings.
        const QByteArray settingsBefore = readFile(h.settingsFile());
        h.stop();
        // A start without the notice leaves the settings as they were.
        QCOMPARE(readFile(h.settingsFile()), settingsBefore);

        // The database was made today by the real clock, and the notice names that day.
        const QDate made = QDate::currentDate();
        appclock::setFixed(QDateTime::currentDateTime().addDays(8));
        h.start();
        QCOMPARE(h.prompts.infos.size(), 1);
        QVERIFY2(
            h.prompts.infos[0].contains(QStringLiteral("noch keine Datensicherung; sie besteht seit dem %1")
                                            .arg(made.toString(QStringLiteral("dd.MM.yyyy")))),
            qPrintable(h.prompts.infos[0]));
        TQaMenu& qa = *h.app->qaMenu();
        // A second reminder on the same day stays silent.
        qa.remindOfBackup();
        QCOMPARE(h.prompts.infos.size(), 1); // once a day

        // From a stored backup date of 20.06., 27.06. is seven days later and brings no notice;
        // 28.06. is eight days later and brings one.
        h.app->regIni()->WriteString(TQaMenu::settingsGroup(), QStringLiteral("LetzteSicherung"),
                                     QStringLiteral("20.06.2024"));
        appclock::setFixed(QDateTime(QDate(2024, 6, 27), QTime(9, 0))); // 7 days
        qa.remindOfBackup();
        QCOMPARE(h.prompts.infos.size(), 1);
        appclock::setFixed(QDateTime(QDate(2024, 6, 28), QTime(9, 0)));
        qa.remindOfBackup();
        QCOMPARE(h.prompts.infos.size(), 2);
        QVERIFY(h.prompts.infos[1].contains(
            QStringLiteral("Die letzte Datensicherung ist vom 20.06.2024, also 8 Tage alt.")));

        // 0 days: never.
        h.app->regIni()->WriteInteger(TQaMenu::settingsGroup(), QStringLiteral("ErinnerungNachTagen"), 0);
        // With an interval of 0 days there is no reminder, even a month later.
        appclock::setFixed(QDateTime(QDate(2024, 7, 28), QTime(9, 0)));
        qa.remindOfBackup();
        QCOMPARE(h.prompts.infos.size(), 2);
    }
};

// Runs every private slot of ReportWindowTest, each between init and cleanup.
QTEST_MAIN(ReportWindowTest)
#include "ReportWindowTest.moc"
