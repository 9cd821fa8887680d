// Every window and dialog of the program on a screen of 1280 × 720 pixels, the smallest the
// program is used on (ctest runs this once with the usual font and once with the font at
// 125 %, SURK_FONT_PERCENT): the window lies on the screen, nothing in it is squeezed below
// the size its text needs, and every control can be brought onto the screen, a control of a
// page that scrolls by scrolling to it as the focus does.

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
#include "LoginDialog.h"
#include "QtPrompts.h"
#include "RecordPages.h"
#include "RecordTabNavigation.h"
#include "ServerWaitDialog.h"
#include "SplashVELK.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <functional>

namespace {

QString describe(const QWidget* w) {
    return w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
           QStringLiteral(")");
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QRect globalRect(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// A part of a control rather than a control: what an item view, a tab bar or a scroll area
// draws of its own.
bool isPart(const QWidget* w, const QWidget* window) {
    if (qobject_cast<const QScrollBar*>(w))
        return true;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p))
            return true;
    return false;
}

// What a user works with: everything that takes the focus, buttons, labels and group boxes.
bool isControl(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QGroupBox*>(w);
}

// Text that the control needs room for: a squeezed button or a label narrower than its line
// is cut.
bool mustNotBeSqueezed(const QWidget* w) {
    if (qobject_cast<const QAbstractButton*>(w))
        return true;
    auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->wordWrap() && !label->text().isEmpty();
}

// The scroll areas of the program's pages around w, innermost first.
QList<QScrollArea*> scrollAreasAround(QWidget* w, QWidget* window) {
    QList<QScrollArea*> out;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            out << area;
    return out;
}

void checkFits(QWidget* window, const QString& what) {
    QApplication::processEvents();
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(screen.contains(window->frameGeometry()),
             qPrintable(what + QStringLiteral(": the window ") + rectText(window->frameGeometry()) +
                        QStringLiteral(" does not lie on the screen")));
    const QSize needed = window->minimumSizeHint();
    QVERIFY2(window->width() >= needed.width() && window->height() >= needed.height(),
             qPrintable(what + QStringLiteral(": the window is smaller than its contents need (") +
                        QString::number(needed.width()) + u'x' + QString::number(needed.height()) + u')'));

    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible() || !isControl(w) || isPart(w, window))
            continue;
        const QString name = what + QStringLiteral(": ") + describe(w);
        if (mustNotBeSqueezed(w)) {
            const QSize hint = w->minimumSizeHint();
            QVERIFY2(w->width() >= hint.width() && w->height() >= hint.height(),
                     qPrintable(name + QStringLiteral(" is squeezed")));
        }
        // Brought into view as the focus brings it; then it lies within every scroll area's
        // view, within the window and on the screen.
        const QList<QScrollArea*> areas = scrollAreasAround(w, window);
        for (QScrollArea* area : areas)
            area->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
        const QRect r = globalRect(w);
        bool largerThanItsView = false;
        for (QScrollArea* area : areas) {
            const QRect view = globalRect(area->viewport());
            if (r.width() > view.width() || r.height() > view.height())
                largerThanItsView = true;
            else
                QVERIFY2(view.contains(r),
                         qPrintable(name + QStringLiteral(" cannot be scrolled into view")));
        }
        // A group larger than the view scrolls over it; its controls are looked at one by one.
        if (largerThanItsView)
            continue;
        QVERIFY2(globalRect(window).contains(r),
                 qPrintable(name + QStringLiteral(" lies outside its window")));
        QVERIFY2(screen.contains(r), qPrintable(name + QStringLiteral(" lies outside the screen")));
    }
}

// The main window as the program opens it.
void showMaximized(QWidget& w) {
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.screen()->availableGeometry().contains(w.frameGeometry()));
}

// Shows a dialog as the program shows it (centred on the main window) and checks it.
void checkDialog(QWidget* dialog, const QString& what) {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    checkFits(dialog, what);
    dialog->hide();
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.size() == QSize(1280, 720), "ctest runs this on a screen of 1280 x 720");
        const int percent = qEnvironmentVariableIntValue("SURK_FONT_PERCENT");
        if (percent > 0) {
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * percent / 100.0);
            QApplication::setFont(font);
        }
    }

    // The window maximised, as the program opens it: the overview, then every record tab while
    // a record is typed, the adverse events shown.
    void mainWindowInEveryTab() {
        CaptureFixture f({QStringLiteral("4711"), 2});
        TFormSURK_QZ3& w = f.w();
        showMaximized(w);
        checkFits(&w, QStringLiteral("Überblick"));
        f.click(f.c.B_Neuer);
        f.c.RG_AVB_vorh->setItemIndex(1);
        for (int i = 0; i < f.c.PageControl1->count(); ++i) {
            if (!f.c.PageControl1->isTabVisible(i))
                continue;
            f.c.PageControl1->setCurrentIndex(i);
            checkFits(&w, f.c.PageControl1->tabText(i));
        }
    }

    // A record tab that needs more room than the window has scrolls in its own area, and the
    // control that gets the focus is scrolled into view.
    void recordTabsScrollToTheFocus() {
        CaptureFixture f({QStringLiteral("4711"), 2});
        TFormSURK_QZ3& w = f.w();
        showMaximized(w);
        f.click(f.c.B_Neuer);
        // Smaller than any tab needs: every tab scrolls now.
        w.showNormal();
        w.resize(640, 420);
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Daten_02);
        QApplication::processEvents();
        auto* page = static_cast<RecordPage*>(f.c.TabSh_Daten_02);
        QScrollArea* area = page->scrollArea();
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(w.height(), 420);
        QWidget* last = RecordTabNavigation::lastTabStop(page);
        QVERIFY(last);
        last->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY(globalRect(area->viewport()).contains(globalRect(last)));
        // Tab from the tab's last field goes on to the next tab, whose first field is in view.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(f.c.PageControl1->currentWidget(), f.c.TabSh_AVB);
        auto* avb = static_cast<RecordPage*>(f.c.TabSh_AVB);
        QVERIFY(globalRect(avb->scrollArea()->viewport()).contains(globalRect(QApplication::focusWidget())));
    }

    void everyDialog_data() {
        QTest::addColumn<int>("dialog");
        for (int i = 0; i < static_cast<int>(dialogs().size()); ++i)
            QTest::newRow(dialogs()[i].first) << i;
    }

    void everyDialog() {
        QFETCH(int, dialog);
        CaptureFixture f({QStringLiteral("4711"), 2});
        showMaximized(f.w());
        dialogs()[dialog].second(f);
    }

    // The program's message boxes, with the longest text of the start-up.
    void messageBox() {
        QtPrompts prompts(TFormSURK_QZ3::captureSystemText());
        bool checked = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            checkFits(box, QStringLiteral("Meldung"));
            checked = true;
            box->accept();
        });
        poll.start();
        prompts.info(QStringLiteral(
            "Hinweis:\r\n\r\nIn Ihrer Datenbank befinden sich noch 12 unterbrochene Datensätze!\r\n\r\n"
            "Unterbrochene Datensätze werden beim SURK-Export NICHT exportiert.\r\n"
            "Sie sollten daher die unterbrochenen Datensätze bei Gelegenheit laden und \r\n"
            "abschließen bzw. löschen.\r\n\r\n"
            "Im Anzeigemodus \"Unterbr. Datensätze\" werden Ihnen alle unterbrochenen\r\nDatensätze "
            "angezeigt."));
        QVERIFY(checked);
    }

private:
    using Check = std::function<void(CaptureFixture&)>;
    static const std::vector<std::pair<const char*, Check>>& dialogs();
};

const std::vector<std::pair<const char*, ScreenFitTest::Check>>& ScreenFitTest::dialogs() {
    static const std::vector<std::pair<const char*, Check>> all{
        {"Einrichtungs-ID",
         [](CaptureFixture& f) {
             TEinr_ID_Dlg d(&f.w());
             checkDialog(&d, QStringLiteral("Einrichtungs-ID"));
         }},
        {"Versorgungsstufe",
         [](CaptureFixture& f) {
             TVersStufeDlg d(&f.w());
             d.CopyItemsFrom(f.c.CoB_VersStufe);
             checkDialog(&d, QStringLiteral("Versorgungsstufe"));
         }},
        {"Suche",
         [](CaptureFixture& f) {
             TSearch_Dlg d(&f.w());
             checkDialog(&d, QStringLiteral("Suche"));
         }},
        {"Sortierung",
         [](CaptureFixture& f) {
             TSortOrderDlg d(&f.w());
             checkDialog(&d, QStringLiteral("Sortierung"));
         }},
        {"Export",
         [](CaptureFixture& f) {
             TSURK_Export_Dlg d(&f.dm, &f.w());
             d.prepare(2010, QStringLiteral("4711"));
             checkDialog(&d, QStringLiteral("Export"));
         }},
        {"Auswertung",
         [](CaptureFixture& f) {
             TFrmAuswertung d(&f.dm, &f.w());
             d.prepare(QStringLiteral("4711"));
             d.show();
             QVERIFY(QTest::qWaitForWindowExposed(&d));
             for (int i = 0; i < d.Tabs->count(); ++i) {
                 d.Tabs->setCurrentIndex(i);
                 checkFits(&d, QStringLiteral("Auswertung, ") + d.Tabs->tabText(i));
             }
             d.hide();
         }},
        {"Über",
         [](CaptureFixture& f) {
             TFRMAboutVELK d(nullptr, &f.w());
             d.setRunningInfo(QStringLiteral("1.0 (Revision 0123456789 vom 16.12.2026)"),
                              QStringLiteral("/home/anwender/.local/share/VELK_SURK_QZ3/DBs/SURK_QZ3.FDB"),
                              QStringLiteral("/etc/velk-surk-qz3/SURK_QZ3_Site.Ini (Standort), "
                                             "/usr/lib/velk-surk-qz3/SURK_QZ3_Codex.Ini"));
             checkDialog(&d, QStringLiteral("Über"));
         }},
        {"Tastatur",
         [](CaptureFixture& f) {
             TDLGTastatur d(&f.w());
             d.setSections(f.w().keyboardHelp());
             checkDialog(&d, QStringLiteral("Tastatur"));
         }},
        {"Disclosure",
         [](CaptureFixture& f) {
             TDLGDisclosure d(qEnvironmentVariable("SURK_STAGE_DIR"), &f.w());
             checkDialog(&d, QStringLiteral("Disclosure"));
         }},
        {"Startbild",
         [](CaptureFixture&) {
             TSplashScreen s(0, 0);
             checkDialog(&s, QStringLiteral("Startbild"));
         }},
        {"Anmeldung",
         [](CaptureFixture& f) {
             TLoginDlg d(QStringLiteral("datenbankserver.klinik.example"),
                         QStringLiteral("/var/lib/firebird/3.0/data/SURK_QZ3.FDB"), &f.w());
             checkDialog(&d, QStringLiteral("Anmeldung"));
         }},
        {"Warten auf den Server",
         [](CaptureFixture& f) {
             ServerWaitDialog d(TFormSURK_QZ3::captureSystemText(), &f.w());
             d.Label_Text->setText(ServerWaitDialog::text(QStringLiteral("datenbankserver.klinik.example")));
             checkDialog(&d, QStringLiteral("Warten auf den Server"));
         }},
    };
    return all;
}

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
