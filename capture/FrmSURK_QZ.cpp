#include "FrmSURK_QZ.h"

#include "ErrorApplication.h"
#include "Prompts.h"
#include "VELKComponents.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget* makePage(QTabWidget* pages, const char* name, const QString& caption) {
    auto* w = new QWidget(pages);
    w->setObjectName(QString::fromLatin1(name));
    w->setAccessibleName(caption);
    pages->addTab(w, caption);
    return w;
}

QPushButton* makeButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    row->addWidget(b);
    return b;
}

} // namespace

TFormSURK_QZ3::TFormSURK_QZ3(TDataModule_QZ3* dataModule, QWidget* parent)
    : QMainWindow(parent), m_dm(dataModule) {
    setObjectName(QStringLiteral("FormSURK_QZ3"));
    buildFrame();
    buildMenu();
    buildOverviewTab();
    buildRecordTabs();
    setReadingTabOrder();
    connectHandlers();
}

TFormSURK_QZ3::~TFormSURK_QZ3() = default;

void TFormSURK_QZ3::buildFrame() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setAccessibleName(QStringLiteral("Registerkarten"));
    TabSh_Ueberblick = makePage(m_pages, "TabSh_Ueberblick", QStringLiteral("Überblick"));
    TabSh_Stammdaten = makePage(m_pages, "TabSh_Stammdaten", QStringLiteral("Stammdaten"));
    TabSh_Daten_01 = makePage(m_pages, "TabSh_Daten_01", QStringLiteral("Daten (1)"));
    TabSh_Daten_02 = makePage(m_pages, "TabSh_Daten_02", QStringLiteral("Daten (2)"));
    TabSh_AVB = makePage(m_pages, "TabSh_AVB", QStringLiteral("Anästh.-Verlaufs-Beobachtung (AVB)"));
    TabSh_Entlassung = makePage(m_pages, "TabSh_Entlassung", QStringLiteral("Entlassung"));

    layout->addWidget(m_pages, 1);
    layout->addWidget(buildButtonPanel());
    setCentralWidget(central);

    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    const int widths[3] = {200, 150, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0)
            m_panels[i]->setFixedWidth(widths[i]);
        bar->addWidget(m_panels[i], widths[i] > 0 ? 0 : 1);
    }
    m_panels[0]->setText(QStringLiteral("Einr_ID"));
    // No accessible names: a panel is then read by its current text, and Qt announces every
    // change of that text to screen readers.
    m_panels[0]->setAccessibleDescription(QStringLiteral("Einrichtungs-ID"));
    m_panels[1]->setAccessibleDescription(QStringLiteral("Anzahl der Datensätze"));
    m_panels[2]->setAccessibleDescription(QStringLiteral("Bearbeiteter Datensatz"));
}

QWidget* TFormSURK_QZ3::buildButtonPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Buttons"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 4, 0, 4);

    DBNavigator1 = new QWidget(panel);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setAccessibleName(QStringLiteral("Datensatz-Navigator"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    auto navButton = [&](QToolButton*& b, const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        b = new QToolButton(DBNavigator1);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        nav->addWidget(b);
    };
    navButton(NavFirst, "NavFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("Erster Datensatz"));
    navButton(NavPrior, "NavPrior", QStyle::SP_MediaSeekBackward, QStringLiteral("Vorheriger Datensatz"));
    navButton(NavNext, "NavNext", QStyle::SP_MediaSeekForward, QStringLiteral("Nächster Datensatz"));
    navButton(NavLast, "NavLast", QStyle::SP_MediaSkipForward, QStringLiteral("Letzter Datensatz"));
    row->addWidget(DBNavigator1);
    row->addSpacing(12);

    auto* label = new QLabel(QStringLiteral("Datensatz:"), panel);
    label->setObjectName(QStringLiteral("Label_Datensatz"));
    row->addWidget(label);

    B_Neuer = makeButton(panel, row, "B_Neuer", QStringLiteral("&Neuer"));
    B_Abschliesen = makeButton(panel, row, "B_Abschliesen", QStringLiteral("&Abschließen"));
    B_Unterbrechen = makeButton(panel, row, "B_Unterbrechen", QStringLiteral("&Unterbrechen"));
    B_Aendern = makeButton(panel, row, "B_Aendern", QStringLiteral("Än&dern"));
    B_Rueckgaengig = makeButton(panel, row, "B_Rueckgaengig", QStringLiteral("&Rückgängig"));
    B_Delete = makeButton(panel, row, "B_Delete", QStringLiteral("&Löschen"));
    row->addStretch(1);

    B_Neuer->setEnabled(true);
    for (QPushButton* b : {B_Abschliesen, B_Unterbrechen, B_Aendern, B_Rueckgaengig, B_Delete})
        b->setEnabled(false);
    return panel;
}

void TFormSURK_QZ3::buildMenu() {
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    MenuProgramm = bar->addMenu(QStringLiteral("&Programm"));
    MenuProgramm->setObjectName(QStringLiteral("Programm1"));
    About1 = MenuProgramm->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));
    Disclosure1 = MenuProgramm->addAction(QStringLiteral("Disclosure"));
    Disclosure1->setObjectName(QStringLiteral("Disclosure1"));
    MenuProgramm->addSeparator();
    Schliessen1 = MenuProgramm->addAction(QStringLiteral("S&chließen"));
    Schliessen1->setObjectName(QStringLiteral("Schliessen1"));

    MenuStandort = bar->addMenu(QStringLiteral("&Standort Parameter"));
    MenuStandort->setObjectName(QStringLiteral("StandortParameter1"));
    EinrichtungsIDndern1 = MenuStandort->addAction(QStringLiteral("&Einrichtungs-ID ändern"));
    EinrichtungsIDndern1->setObjectName(QStringLiteral("EinrichtungsIDndern1"));
    Versorgungsstufendern1 = MenuStandort->addAction(QStringLiteral("&Versorgungsstufe ändern"));
    Versorgungsstufendern1->setObjectName(QStringLiteral("Versorgungsstufendern1"));

    SURKExport1 = bar->addAction(QStringLiteral("SURK-E&xport"));
    SURKExport1->setObjectName(QStringLiteral("SURKExport1"));

    connect(About1, &QAction::triggered, this, &TFormSURK_QZ3::aboutRequested);
    connect(Disclosure1, &QAction::triggered, this, &TFormSURK_QZ3::disclosureRequested);
    connect(Schliessen1, &QAction::triggered, this, &QWidget::close);
    // Handlers run guarded: an exception ends the command and is shown in the error box.
    connect(EinrichtungsIDndern1, &QAction::triggered, this,
            [this] { guarded([this] { EinrichtungsIDndern1Click(); }); });
    connect(Versorgungsstufendern1, &QAction::triggered, this,
            [this] { guarded([this] { Versorgungsstufendern1Click(); }); });
    connect(SURKExport1, &QAction::triggered, this, [this] { guarded([this] { SURKExport1Click(); }); });
}

void TFormSURK_QZ3::setReadingTabOrder() {
    // Tab runs as the window reads: the tabs, the page in front, then the buttons below it.
    // The pages are filled after the button panel is built, so the order is set here; hidden
    // pages and disabled controls are skipped by Qt.
    const auto chain = [](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* w : widgets) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    };
    chain({m_pages->tabBar(), DBGrid1, RB_Daten_Alle, RB_Daten_Unterbr, RB_Daten_Abgeschl,
           RB_Daten_Exportiert, RB_Daten_NoExort, CB_Fall_Einschr, B_Search});
    // The last control of the record pages, then the panel.
    chain({DBEdit_Version, NavFirst, NavPrior, NavNext, NavLast, B_Neuer, B_Abschliesen, B_Unterbrechen,
           B_Aendern, B_Rueckgaengig, B_Delete});
}

QWidget* TFormSURK_QZ3::page(const QString& objectName) const {
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == objectName)
            return m_pages->widget(i);
    return nullptr;
}

void TFormSURK_QZ3::ShowDataTabs(bool show) {
    for (QWidget* p : {TabSh_Stammdaten, TabSh_Daten_01, TabSh_Daten_02, TabSh_AVB, TabSh_Entlassung})
        m_pages->setTabVisible(m_pages->indexOf(p), show);
    SURKExport1->setEnabled(!show);
    MenuStandort->menuAction()->setEnabled(!show);
}

void TFormSURK_QZ3::ShowWithoutDatabase() {
    ShowDataTabs(false);
    const QList<QWidget*> commands = {B_Neuer,         B_Abschliesen, B_Unterbrechen, B_Aendern,
                                      B_Rueckgaengig,  B_Delete,      DBNavigator1,   GB_Anzeigemodus,
                                      CB_Fall_Einschr, B_Search};
    for (QWidget* w : commands)
        w->setEnabled(false);
    SURKExport1->setEnabled(false);
    MenuStandort->menuAction()->setEnabled(false);
    m_panels[1]->setText(QStringLiteral("Keine Datenbank"));
}

void TFormSURK_QZ3::ShowFacilityId(const QString& id) {
    m_panels[0]->setText(QStringLiteral("Einrichtungs-ID: ") + id);
}

bool TFormSURK_QZ3::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !m_activatedOnce) {
        m_activatedOnce = true;
        const bool result = QMainWindow::event(e);
        Q_EMIT firstActivated();
        return result;
    }
    return QMainWindow::event(e);
}

bool TFormSURK_QZ3::CloseQuery() {
    if (CanClose)
        return true;
    prompts().info(QStringLiteral("Das Programm kann noch nicht beendet werden!\r\n\r\n"
                                  "Bitte schließen Sie zuerst den aktuellen Datensatz ab,\r\n"
                                  "oder unterbrechen Sie die Eingabe!"));
    return false;
}

void TFormSURK_QZ3::closeEvent(QCloseEvent* e) {
    // The close guard.
    if (CloseQuery())
        e->accept();
    else
        e->ignore();
}

void TFormSURK_QZ3::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    SetGridColumnWidths();
}

void TFormSURK_QZ3::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    SetGridColumnWidths();
}

bool TFormSURK_QZ3::eventFilter(QObject* watched, QEvent* e) {
    if (watched == DBGrid1 && e->type() == QEvent::Resize) {
        SetGridColumnWidths();
    } else if (DBGrid1 && watched == DBGrid1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { DBGrid1DblClick(); });
        return true;
    } else if (watched == CoB_Geschlecht1 && e->type() == QEvent::FocusOut) {
        // Opening the drop-down list is no leaving.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            guarded([this] { CoB_Geschlecht1Exit(); });
    }
    return QMainWindow::eventFilter(watched, e);
}

void TFormSURK_QZ3::connectHandlers() {
    // Every command runs guarded: an error ends it and is shown in the error box.
    const std::pair<QPushButton*, void (TFormSURK_QZ3::*)()> commands[] = {
        {B_Neuer, &TFormSURK_QZ3::B_NeuerClick},
        {B_Abschliesen, &TFormSURK_QZ3::B_AbschliesenClick},
        {B_Unterbrechen, &TFormSURK_QZ3::B_UnterbrechenClick},
        {B_Aendern, &TFormSURK_QZ3::B_AendernClick},
        {B_Rueckgaengig, &TFormSURK_QZ3::B_RueckgaengigClick},
        {B_Delete, &TFormSURK_QZ3::B_DeleteClick},
    };
    for (const auto& [button, handler] : commands)
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
}

void TFormSURK_QZ3::setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe, TSearch_Dlg* search,
                               TSortOrderDlg* sortOrder, TSURK_Export_Dlg* exportDlg) {
    Einr_ID_Dlg = einrId;
    VersStufeDlg = versStufe;
    Search_Dlg = search;
    SortOrderDlg = sortOrder;
    SURK_Export_Dlg = exportDlg;
}
