// Draws each tab of the capture window at 1280x800, and the dialogs, into PNG files, for looking
// at the layout:
//   capture_tab_shots OUTDIR   (uses the staged configuration file of SURK_STAGE_DIR)
#include "CaptureFixture.h"
#include "DLG_Einr_ID.h"
#include "DLG_SURK_Export.h"
#include "DLG_Search.h"
#include "DLG_SortOrder.h"
#include "DLG_VersStufe.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The work is posted to run once the event loop has started, so widgets can lay out and paint.
    // QApplication::quit at its end makes app.exec return.
    QTimer::singleShot(0, [&] {
        {
            // The fixture and its window live only in this block and are gone before the dialogs
            // are drawn.
            CaptureFixture f({QStringLiteral("260100"), 3});
            for (int id = 1; id <= 40; ++id)
                f.addRecord(id, QStringLiteral("Mustermann"), id % 2, 0);
            TFormSURK_QZ3& w = f.w();
            w.showMaximized();
            // Resizing after maximising fixes the shot at 1280x800, whatever the screen size.
            w.resize(1280, 800);
            w.overview().RefreshOverview();
            // Pending layout and paint events are handled before each grab, so the shot shows the
            // current layout.
            QApplication::processEvents();
            w.grab().save(out + QStringLiteral("/tab0_Ueberblick.png"));
            // A new record is opened, and two radio groups are set to their second item before the
            // tabs are drawn.
            w.B_NeuerClick();
            f.c.RG_AVB_vorh->setItemIndex(1);
            f.c.RG_Herz->setItemIndex(1);
            int i = 1;
            // Files are numbered from 1 after tab0 and named by each page's object name.
            for (QWidget* p : {f.c.TabSh_Stammdaten, f.c.TabSh_Daten_01, f.c.TabSh_Daten_02, f.c.TabSh_AVB,
                               f.c.TabSh_Entlassung}) {
                f.c.PageControl1->setCurrentWidget(p);
                QApplication::processEvents();
                w.grab().save(out + QStringLiteral("/tab%1_%2.png").arg(i++).arg(p->objectName()));
            }
            // A yes is queued for the prompt the undo may raise, so the run does not wait on a
            // box.
            f.prompts.setNextAnswer(true);
            w.B_RueckgaengigClick();
        }
        // The dialogs the window opens.
        TSearch_Dlg search;
        TSortOrderDlg sortOrder;
        sortOrder.SortOrder = QStringLiteral("AN_DATUM;NAME");
        TEinr_ID_Dlg einrId;
        TVersStufeDlg versStufe;
        TSURK_Export_Dlg exportDlg(nullptr);
        exportDlg.prepare(2010, QStringLiteral("260100"));
        const std::pair<QDialog*, const char*> dialogs[] = {{&search, "dlg_search"},
                                                            {&sortOrder, "dlg_sortorder"},
                                                            {&einrId, "dlg_einr_id"},
                                                            {&versStufe, "dlg_versstufe"},
                                                            {&exportDlg, "dlg_export"}};
        // Each dialog is shown, given its pending events, drawn into its own file and hidden
        // again.
        for (const auto& [dialog, name] : dialogs) {
            dialog->show();
            QApplication::processEvents();
            dialog->grab().save(out + QStringLiteral("/%1.png").arg(QString::fromLatin1(name)));
            dialog->hide();
        }
        QApplication::quit();
    });
    return app.exec();
}
