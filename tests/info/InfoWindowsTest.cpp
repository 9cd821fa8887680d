/*
 * Tests the splash window's timing and the info dialogs. The splash window holds its minimum
 * display time while events keep flowing, fades at once after that time, and hides as soon as any
 * dialog appears, but not for tool tips. The about box is driven by a timer that clicks its
 * buttons and those of the disclosure while they are modal. This checks that only one button
 * brings up the disclosure and that the disclosure text is loaded once. A missing Disclosure.rtf
 * must produce one recorded error and an empty view.
 */
#include "DLG_About_VELK.h"
#include "DLG_disclosure.h"
#include "RecordingPrompts.h"
#include "SplashVELK.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

class InfoWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splashWaitsForItsMinimumTimeWhileEventsFlow() {
        // The first argument is the minimum time in ms. The check against 390 rather than 400
        // allows for timer granularity.
        TSplashScreen splash(400, 0);
        splash.show();
        QElapsedTimer clock;
        clock.start();
        bool eventSeen = false;
        // This 50 ms timer fires only if FadeOutAndHide keeps processing events while it waits.
        QTimer::singleShot(50, [&] { eventSeen = true; });
        splash.FadeOutAndHide();
        QVERIFY(clock.elapsed() >= 390);
        QVERIFY(eventSeen);
        QVERIFY(splash.MinTimeElapsed);
        QVERIFY(!splash.isVisible());
    }

    void splashAfterItsMinimumTimeFadesAtOnce() {
        TSplashScreen splash(50, 0);
        splash.show();
        // The wait lets the 50 ms minimum pass before timing starts, so the fade alone is
        // measured.
        QTRY_VERIFY(splash.MinTimeElapsed);
        QElapsedTimer clock;
        clock.start();
        splash.FadeOutAndHide();
        QVERIFY(clock.elapsed() < 300);
        QVERIFY(!splash.isVisible());
    }

    // A message box or a dialog that appears while the splash window is shown (a question of
    // the start-up, an error, the wait for a server) is never covered: the splash window goes
    // at once, without its minimum time, and closing it afterwards returns at once.
    void splashGivesWayToAnyDialog() {
        TSplashScreen splash(60000, 10);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        bool boxSeen = false;
        bool splashShownWithTheBox = true;
        // QMessageBox::information blocks, so this zero-delay timer runs inside the box's own
        // event loop while the box is visible.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            boxSeen = box && box->isVisible();
            splashShownWithTheBox = splash.isVisible();
            if (box)
                box->accept();
        });
        QMessageBox::information(nullptr, QStringLiteral("SURK QZ3"), QStringLiteral("Hinweis"));
        QVERIFY(boxSeen);
        QVERIFY(!splashShownWithTheBox);
        QElapsedTimer clock;
        clock.start();
        splash.FadeOutAndHide();
        // Well under the 60 s minimum, so returning here shows the minimum time was dropped.
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(!splash.isVisible());

        // A window that is no dialog (a tool tip, a menu) leaves it alone.
        TSplashScreen again(60000, 0);
        again.show();
        // A tool tip is not a dialog and must leave the second splash window visible.
        QWidget tip(nullptr, Qt::ToolTip);
        tip.show();
        QApplication::processEvents();
        QVERIFY(again.isVisible());
    }

    void aboutBoxOpensDisclosureOnlyFromItsButton() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(SURK_DIST_DIR "/Disclosure.rtf"), dir.filePath(QStringLiteral("Disclosure.rtf"))));
        TDLGDisclosure disclosure(dir.path());
        TFRMAboutVELK about(&disclosure);

        int disclosureShown = 0;
        QString shownText;
        // Closes the modal windows as they appear.
        auto closer = [&] {
            // The closer runs every 20 ms. The disclosure is checked first because it is open
            // above the about box while both are visible.
            if (disclosure.isVisible()) {
                ++disclosureShown;
                shownText = disclosure.RichEdit1->toPlainText();
                disclosure.OKBtn->click();
            } else if (about.isVisible()) {
                about.Button2->click();
            }
        };
        QTimer timer;
        connect(&timer, &QTimer::timeout, closer);
        timer.start(20);
        about.exec();
        QCOMPARE(disclosureShown, 1);
        QVERIFY(shownText.contains(QStringLiteral("Haftung")));

        // "Schließen" closes without the disclosure.
        disconnect(&timer, nullptr, nullptr, nullptr);
        connect(&timer, &QTimer::timeout, [&] {
            if (disclosure.isVisible()) {
                ++disclosureShown;
                disclosure.OKBtn->click();
            } else if (about.isVisible())
                about.Button1->click();
        });
        about.exec();
        QCOMPARE(disclosureShown, 1);

        // Shown twice, the text appears once.
        disclosure.show();
        disclosure.hide();
        disclosure.show();
        QCOMPARE(disclosure.RichEdit1->toPlainText().count(QStringLiteral("Haftung")), 1);
        disclosure.hide();
    }

    void missingDisclosureFileIsReportedAndTheViewStaysEmpty() {
        RecordingPrompts prompts;
        QTemporaryDir dir;
        TDLGDisclosure disclosure(dir.path());
        disclosure.show();
        // RecordingPrompts collects the error instead of showing a box, so exactly one error
        // naming the file is expected.
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY(prompts.errors.first().contains(QStringLiteral("Disclosure.rtf")));
        QVERIFY(disclosure.RichEdit1->toPlainText().isEmpty());
        disclosure.hide();
    }
};

QTEST_MAIN(InfoWindowsTest)
#include "InfoWindowsTest.moc"
