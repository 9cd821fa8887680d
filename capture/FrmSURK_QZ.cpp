/*
 * Builds the main record window: a tab widget holding the overview page and the record pages, a
 * panel of navigator and record buttons, a three-panel status bar and the menus. It then wires
 * them to a RecordLifecycle that holds the record's state. Nearly every menu action, button and
 * overview request goes through runCommand, so it is refused while another command's box is open
 * and its errors are shown. The window is also handed to the lifecycle as its View, and its show
 * and set methods only change widgets. SiteParameters supplies the facility ID and care level and
 * locks their fields once set.
 */
#include "FrmSURK_QZ.h"

#include "Clock.h"
#include "DLG_SURK_Export.h"
#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "FutureDateHint.h"
#include "OverviewPage.h"
#include "Prompts.h"
#include "RecordForm.h"
#include "RecordPages.h"
#include "RecordTabNavigation.h"
#include "SiteParameters.h"
#include "VELKComponents.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* makeButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // The accessible name drops the access-key marker, so "&Neuer" is read as "Neuer" while Alt+N
    // still works.
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    row->addWidget(b);
    return b;
}

// Connects a signal to a handler that runs as a command of the window: refused while a box of
// another command is open, guarded (an error ends the handler and is shown in the error box).
void connectCommand(QObject* sender, void (QAction::*signal)(bool), TFormSURK_QZ3* window,
                    void (TFormSURK_QZ3::*handler)()) {
    // The lambda keeps the member pointer and calls it on the window inside runCommand, so refusal
    // and error handling apply to every command wired this way.
    QObject::connect(qobject_cast<QAction*>(sender), signal, window,
                     [window, handler] { window->runCommand([&] { (window->*handler)(); }); });
}
void connectCommand(QAbstractButton* sender, TFormSURK_QZ3* window, void (TFormSURK_QZ3::*handler)()) {
    QObject::connect(sender, &QAbstractButton::clicked, window,
                     [window, handler] { window->runCommand([&] { (window->*handler)(); }); });
}

} // namespace

TFormSURK_QZ3::TFormSURK_QZ3(TDataModule_QZ3* dataModule, QWidget* parent)
    : QMainWindow(parent), m_dm(dataModule) {
    setObjectName(QStringLiteral("FormSURK_QZ3"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);

    // The pages are built before the button panel, so that Tab runs as the window reads: the
    // tabs, the page in front, then the buttons below it.
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("Registerkarten"));
    // The overview is added first, so it is tab 0, and the record pages follow in the order
    // RecordPages lists them.
    m_overview = new OverviewPage(*m_dm, PageControl1);
    PageControl1->addTab(m_overview, m_overview->accessibleName());
    m_pages = std::make_unique<RecordPages>(PageControl1);
    QList<QWidget*> recordPages;
    for (RecordPage* p : m_pages->pages()) {
        PageControl1->addTab(p, p->caption());
        recordPages << p;
    }
    // RecordTabNavigation is given only the record pages, not the overview.
    m_tabNavigation = new RecordTabNavigation(PageControl1, recordPages, this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(buildButtonPanel());
    setCentralWidget(central);

    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Widths 200 and 150 fix the first two panels; 0 marks the last one, which gets stretch 1 and
    // takes the rest of the bar.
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

    buildMenu();

    // m_site and m_form must exist before the lifecycle, which takes the form and the site's
    // values, and before connectParts, which connects to both.
    m_site = new SiteParameters(this);
    m_form = new RecordForm(*m_pages, this);
    // The editor named DBEdit_An_Datum1 gets the future-date hint; its widget is cast to
    // TVELKCostomEdit for that.
    hintAtFutureDate(qobject_cast<TVELKCostomEdit*>(m_pages->editor("DBEdit_An_Datum1").widget()));
    RecordLifecycle::View& view = *this;
    m_lifecycle = std::make_unique<RecordLifecycle>(*m_dm, *m_form, view, m_site->values());
    // The lifecycle's editing flag is passed on as the window's editingChanged signal.
    m_lifecycle->editingChanged = [this](bool editing) { Q_EMIT editingChanged(editing); };
    // connectParts runs last because it uses the lifecycle, the site parameters, the form and
    // every button and action built above.
    connectParts();
}

TFormSURK_QZ3::~TFormSURK_QZ3() = default;

QWidget* TFormSURK_QZ3::buildButtonPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Buttons"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 4, 0, 4);

    // The four navigator buttons share one container, so the whole navigator can be disabled at
    // once while editing or without a database.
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
        // The tooltip doubles as the accessible name, since these buttons show only an icon.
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

    // Start state before any record is known: only Neuer is enabled, and the others wait for
    // setEditingControls and showRecordCount.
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
    Tastatur1 = MenuProgramm->addAction(QStringLiteral("&Tastatur"));
    Tastatur1->setObjectName(QStringLiteral("Tastatur1"));
    // With WindowShortcut, F1 works anywhere in the window, not only while the menu has focus.
    Tastatur1->setShortcut(QKeySequence(Qt::Key_F1));
    Tastatur1->setShortcutContext(Qt::WindowShortcut);
    MenuProgramm->addSeparator();
    Schliessen1 = MenuProgramm->addAction(QStringLiteral("S&chließen"));
    Schliessen1->setObjectName(QStringLiteral("Schliessen1"));

    MenuStandort = bar->addMenu(QStringLiteral("&Standort Parameter"));
    MenuStandort->setObjectName(QStringLiteral("StandortParameter1"));
    EinrichtungsIDndern1 = MenuStandort->addAction(QStringLiteral("&Einrichtungs-ID ändern"));
    EinrichtungsIDndern1->setObjectName(QStringLiteral("EinrichtungsIDndern1"));
    Versorgungsstufendern1 = MenuStandort->addAction(QStringLiteral("&Versorgungsstufe ändern"));
    Versorgungsstufendern1->setObjectName(QStringLiteral("Versorgungsstufendern1"));

    // The export is an action on the menu bar itself, not an item inside a menu.
    SURKExport1 = bar->addAction(QStringLiteral("SURK-E&xport"));
    SURKExport1->setObjectName(QStringLiteral("SURKExport1"));
}

void TFormSURK_QZ3::connectParts() {
    // About, disclosure and keyboard help are only signalled; they still run inside runCommand, so
    // they are refused while a command's box is open.
    connect(About1, &QAction::triggered, this, [this] { runCommand([this] { Q_EMIT aboutRequested(); }); });
    connect(Disclosure1, &QAction::triggered, this,
            [this] { runCommand([this] { Q_EMIT disclosureRequested(); }); });
    connect(Tastatur1, &QAction::triggered, this,
            [this] { runCommand([this] { Q_EMIT keyboardHelpRequested(); }); });
    // Closing is not wrapped here, because closeEvent makes its own runCommand check.
    connect(Schliessen1, &QAction::triggered, this, &QWidget::close);
    connectCommand(EinrichtungsIDndern1, &QAction::triggered, this,
                   &TFormSURK_QZ3::EinrichtungsIDndern1Click);
    connectCommand(Versorgungsstufendern1, &QAction::triggered, this,
                   &TFormSURK_QZ3::Versorgungsstufendern1Click);
    connectCommand(SURKExport1, &QAction::triggered, this, &TFormSURK_QZ3::SURKExport1Click);

    connectCommand(B_Neuer, this, &TFormSURK_QZ3::B_NeuerClick);
    connectCommand(B_Abschliesen, this, &TFormSURK_QZ3::B_AbschliesenClick);
    connectCommand(B_Unterbrechen, this, &TFormSURK_QZ3::B_UnterbrechenClick);
    connectCommand(B_Aendern, this, &TFormSURK_QZ3::B_AendernClick);
    connectCommand(B_Rueckgaengig, this, &TFormSURK_QZ3::B_RueckgaengigClick);
    connectCommand(B_Delete, this, &TFormSURK_QZ3::B_DeleteClick);

    // The record navigator moves the list's current row.
    MasterCursor& cursor = m_dm->IBTab_StammData();
    // Each move is a member pointer of MasterCursor, and its bool result is ignored.
    const std::pair<QToolButton*, bool (MasterCursor::*)()> moves[] = {
        {NavFirst, &MasterCursor::first},
        {NavPrior, &MasterCursor::prior},
        {NavNext, &MasterCursor::next},
        {NavLast, &MasterCursor::last},
    };
    for (const auto& [button, move] : moves)
        connect(button, &QToolButton::clicked, this,
                [this, &cursor, move] { runCommand([&] { (cursor.*move)(); }); });

    connect(m_overview, &OverviewPage::recordCountChanged, this, &TFormSURK_QZ3::showRecordCount);
    connect(m_overview, &OverviewPage::changeRequested, this,
            [this] { runCommand([this] { DBGrid1DblClick(); }); });
    // The overview runs its commands through the lifecycle directly, without the window's error
    // guard, and gets back whether the command ran.
    m_overview->setCommandRunner(
        [this](const std::function<void()>& f) { return m_lifecycle->runCommand(f); });

    connect(m_site, &SiteParameters::facilityIdSet, this, [this](const QString& id) {
        ShowFacilityId(id);
        // Once the facility ID is set, its field on the record tabs is locked.
        m_form->lockField("DBEdit_Einr_ID");
    });
    connect(m_site, &SiteParameters::careLevelSet, this, [this] { m_form->lockField("CoB_VersStufe"); });
    // The site parameters ask the form for the care levels each time they need them.
    m_site->careLevels = [this] { return m_form->careLevels(); };
}

bool TFormSURK_QZ3::runCommand(const std::function<void()>& f) {
    // Returns the lifecycle's answer, false when the command was refused.
    return m_lifecycle->runCommand([&] { guarded(f); });
}

bool TFormSURK_QZ3::isEditing() const {
    return m_lifecycle->isEditing();
}

QString TFormSURK_QZ3::facilityId() const {
    return m_site->Einr_ID();
}

bool TFormSURK_QZ3::openRecordForChange(int id, const QString& page, const QString& focus) {
    // Refused while a record is already being edited, so the open record is never replaced.
    if (isEditing())
        return false;
    // The overview's current row is the record "Ändern" opens.
    MasterCursor& cursor = m_dm->IBTab_StammData();
    // If the cursor is closed or cannot find the record, the overview's state is reset and the
    // list reloaded, then the record is looked for once more; only a second miss tells the user it
    // is gone.
    if (!cursor.isActive() || !cursor.locate(id)) {
        // The list's display mode or restriction leaves the record out.
        m_overview->ResetOverviewState();
        m_overview->RefreshOverview();
        if (!cursor.locate(id)) {
            prompts().info(QStringLiteral("Der Datensatz %1 ist nicht mehr in der Datenbank.").arg(id));
            return false;
        }
    }
    B_AendernClick();
    // B_AendernClick can leave the lifecycle outside Change, and then nothing is raised, paged or
    // focused.
    if (m_lifecycle->state() != RecordLifecycle::State::Change)
        return false;
    raise();
    activateWindow();
    // Page and focus are optional, and an empty name skips that step.
    if (!page.isEmpty())
        showPage(page);
    if (!focus.isEmpty())
        focusControl(focus);
    return true;
}

void TFormSURK_QZ3::listEveryRecord() {
    // Another database: what the last store said is not about it.
    showRecordSummary(QString());
    m_overview->ResetOverviewState();
    m_overview->RefreshOverview();
}

void TFormSURK_QZ3::addProgramCommands(const QList<QAction*>& actions) {
    // The added actions go just above Schliessen1, with a separator between them and it.
    MenuProgramm->insertActions(Schliessen1, actions);
    MenuProgramm->insertSeparator(Schliessen1);
    MenuProgramm->setToolTipsVisible(true);
}

void TFormSURK_QZ3::addOverviewCommand(QPushButton* button) {
    m_overview->addCommand(button);
}

void TFormSURK_QZ3::setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe, TSearch_Dlg* search,
                               TSortOrderDlg* sortOrder, TSURK_Export_Dlg* exportDlg) {
    m_site->setDialogs(einrId, versStufe);
    m_overview->setDialogs(search, sortOrder);
    // Kept for SURKExport1Click, which opens it.
    m_exportDlg = exportDlg;
}

void TFormSURK_QZ3::setRegIni(RegIniFile* regIni) {
    m_site->setRegIni(regIni);
    m_overview->setRegIni(regIni);
}

// ---------------------------------------------------------------------------------------
// Handlers of the button panel and the menu.

void TFormSURK_QZ3::B_NeuerClick() {
    m_lifecycle->B_NeuerClick();
}
void TFormSURK_QZ3::B_AbschliesenClick() {
    m_lifecycle->B_AbschliesenClick();
}
void TFormSURK_QZ3::B_UnterbrechenClick() {
    m_lifecycle->B_UnterbrechenClick();
}
void TFormSURK_QZ3::B_AendernClick() {
    m_lifecycle->B_AendernClick();
}
void TFormSURK_QZ3::B_RueckgaengigClick() {
    m_lifecycle->B_RueckgaengigClick();
}
void TFormSURK_QZ3::B_DeleteClick() {
    m_lifecycle->B_DeleteClick();
}
// A double-click on a list with records changes the current record.
void TFormSURK_QZ3::DBGrid1DblClick() {
    // Only from Browse; while a record is being edited, a double-click does nothing.
    if (m_lifecycle->state() == RecordLifecycle::State::Browse)
        m_lifecycle->B_AendernClick();
}
void TFormSURK_QZ3::EinrichtungsIDndern1Click() {
    m_site->EinrichtungsIDndern();
}
void TFormSURK_QZ3::Versorgungsstufendern1Click() {
    m_site->Versorgungsstufendern();
}
// The export may mark records as exported, so the list is listed again afterwards.
void TFormSURK_QZ3::SURKExport1Click() {
    // The export opens for the current year by the app clock and for the current facility ID.
    m_exportDlg->open(appclock::today().year(), m_site->Einr_ID());
    m_overview->RefreshOverview();
}

// ---------------------------------------------------------------------------------------
// Window events.

bool TFormSURK_QZ3::event(QEvent* e) {
    // firstActivated is emitted once, after the base has handled the first activation, so
    // listeners see a window that is already active.
    if (e->type() == QEvent::WindowActivate && !m_activatedOnce) {
        m_activatedOnce = true;
        const bool result = QMainWindow::event(e);
        Q_EMIT firstActivated();
        return result;
    }
    return QMainWindow::event(e);
}

// FormCloseQuery: the close guard. Not while a box of a command is open either.
void TFormSURK_QZ3::closeEvent(QCloseEvent* e) {
    bool may = false;
    // A refused runCommand leaves may false, so the window stays open while another command's box
    // is open.
    if (!m_lifecycle->runCommand([&] { may = m_lifecycle->CloseQuery(); }))
        may = false;
    if (may)
        e->accept();
    else
        e->ignore();
}

// FormShow and FormResize: the list's column widths.
void TFormSURK_QZ3::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Column widths follow the window's size, so they are set on show and again after each resize.
    m_overview->SetGridColumnWidths();
}

void TFormSURK_QZ3::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    m_overview->SetGridColumnWidths();
}

// ---------------------------------------------------------------------------------------
// What the window shows.

void TFormSURK_QZ3::ShowDataTabs(bool show) {
    // The overview tab is left as it is and only the record pages change; the export and the site
    // menu are enabled exactly when the record pages are hidden.
    for (RecordPage* p : m_pages->pages())
        PageControl1->setTabVisible(PageControl1->indexOf(p), show);
    SURKExport1->setEnabled(!show);
    MenuStandort->menuAction()->setEnabled(!show);
}

void TFormSURK_QZ3::ShowWithoutDatabase() {
    ShowDataTabs(false);
    // Every record command and the navigator are disabled and the overview is made unusable;
    // nothing in this method enables them again.
    for (QWidget* w : {B_Neuer, B_Abschliesen, B_Unterbrechen, B_Aendern, B_Rueckgaengig, B_Delete})
        w->setEnabled(false);
    DBNavigator1->setEnabled(false);
    m_overview->setUsable(false);
    SURKExport1->setEnabled(false);
    MenuStandort->menuAction()->setEnabled(false);
    // The start-up did not get as far as the site settings: no placeholder stays.
    m_panels[0]->setText(QStringLiteral("Einrichtungs-ID: nicht festgelegt"));
    m_panels[1]->setText(QStringLiteral("Keine Datenbank"));
}

void TFormSURK_QZ3::setDeleteRefused(const QString& why) {
    m_deleteRefused = why;
    B_Delete->setToolTip(why);
    // An empty reason enables nothing here; showRecordCount and setEditingControls enable Delete
    // again while no reason is set.
    if (!why.isEmpty())
        B_Delete->setEnabled(false);
}

void TFormSURK_QZ3::ShowFacilityId(const QString& id) {
    m_panels[0]->setText(QStringLiteral("Einrichtungs-ID: ") + id);
}

void TFormSURK_QZ3::showRecordCount(int count) {
    const bool editing = m_lifecycle->isEditing();
    // With count 0, Aendern and Delete are disabled; with count 5 and no record open, both are
    // enabled, Delete only while no refusal reason is set.
    B_Aendern->setEnabled(count > 0 && !editing);
    B_Delete->setEnabled(count > 0 && !editing && m_deleteRefused.isEmpty());
    m_panels[1]->setText(QStringLiteral("Anzahl: %1").arg(count));
}

void TFormSURK_QZ3::showPage(const QString& objectName) {
    // Pages are matched by object name, and an unknown name leaves the current tab unchanged.
    for (int i = 0; i < PageControl1->count(); ++i) {
        if (PageControl1->widget(i)->objectName() != objectName)
            continue;
        // A hidden tab cannot become the current one: it is shown first.
        PageControl1->setTabVisible(i, true);
        PageControl1->setCurrentIndex(i);
        return;
    }
}

void TFormSURK_QZ3::setEditingControls(bool editing) {
    // Editing enables Abschließen, Unterbrechen and Rückgängig and disables the navigator, Neuer,
    // Ändern and Löschen; leaving editing reverses that.
    B_Abschliesen->setEnabled(editing);
    B_Unterbrechen->setEnabled(editing);
    B_Rueckgaengig->setEnabled(editing);
    B_Neuer->setEnabled(!editing);
    DBNavigator1->setEnabled(!editing);
    B_Aendern->setEnabled(!editing);
    B_Delete->setEnabled(!editing && m_deleteRefused.isEmpty());
    // While a record is edited no other record can become current.
    PageControl1->setTabVisible(PageControl1->indexOf(m_overview), !editing);
    m_overview->setRecordOpen(editing);
}

void TFormSURK_QZ3::focusControl(const QString& objectName) {
    // A control that cannot take the focus is passed over; a yes/no group gives it to its item
    // that Tab reaches.
    auto* w = findChild<QWidget*>(objectName);
    if (!w || !w->isEnabled())
        return;
    // Children are searched in findChildren order, and if none qualifies, the group itself gets
    // setFocus.
    if (w->focusPolicy() == Qt::NoFocus)
        for (QWidget* item : w->findChildren<QWidget*>())
            if ((item->focusPolicy() & Qt::TabFocus) && item->isEnabled()) {
                w = item;
                break;
            }
    w->setFocus(Qt::OtherFocusReason);
}

void TFormSURK_QZ3::showRecordSummary(const QString& text) {
    // setText, unlike clear, tells screen readers that the panel is empty now.
    m_panels[2]->setText(text);
}

void TFormSURK_QZ3::RefreshOverview(std::optional<int> current) {
    // The record is stored or dropped already: a connection to the server found broken on
    // the way is made again once, so that the list does not stay empty for it.
    try {
        m_overview->RefreshOverview();
    } catch (const ConnectionLostError&) {
        // The retry is made once only: a second ConnectionLostError is not caught and leaves this
        // method.
        m_overview->RefreshOverview();
    }
    // After a store the list is on the record stored, not on its first row (another patient,
    // whom the next "Ändern" would open).
    if (current)
        m_overview->showRecord(*current);
}

void TFormSURK_QZ3::closeLater() {
    // A zero-delay timer closes the window only after the current event has been handled, so the
    // caller is not torn down while it is still running.
    QTimer::singleShot(0, this, &QWidget::close);
}

// ---------------------------------------------------------------------------------------
// The keyboard help.

namespace {

// "Alt+N" for "&Neuer"; empty without an access key.
QString accessKey(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    // PortableText gives a fixed form such as "Alt+N" rather than the platform's native key names.
    return key.isEmpty() ? QString() : key.toString(QKeySequence::PortableText);
}

QString withoutMarker(QString text) {
    // Removes each '&' not followed by another '&': "Än&dern" becomes "Ändern", and a doubled "&&"
    // keeps one '&'.
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed();
}

// The access keys of a page in the order of its controls: labels of fields, buttons and
// group boxes.
QList<QPair<QString, QString>> accessKeysOf(const QWidget* page) {
    QList<QPair<QString, QString>> rows;
    // findChildren covers all descendants, so nested controls are included; a label counts only
    // with a buddy, because only then does its access key move the focus.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            text = box->title();
        const QString key = accessKey(text);
        if (!key.isEmpty())
            rows.append({key, withoutMarker(text)});
    }
    return rows;
}

} // namespace

QList<TDLGTastatur::Section> TFormSURK_QZ3::keyboardHelp() const {
    QList<TDLGTastatur::Section> sections;
    // The first two sections are fixed text and do not follow any control's settings.
    sections.append(
        {QStringLiteral("Zwischen Feldern und Registerkarten"),
         {{QStringLiteral("Tab"), QStringLiteral("Nächstes Feld; vom letzten Feld einer Registerkarte zum "
                                                 "ersten Feld der nächsten")},
          {QStringLiteral("Umschalt+Tab"), QStringLiteral("Voriges Feld; vom ersten Feld einer "
                                                          "Registerkarte zum letzten Feld der vorigen")},
          {QStringLiteral("Strg+Tab oder Strg+Bild ab"), QStringLiteral("Nächste Registerkarte")},
          {QStringLiteral("Strg+Umschalt+Tab oder Strg+Bild auf"), QStringLiteral("Vorige Registerkarte")},
          {QStringLiteral("Alt+Buchstabe"),
           QStringLiteral("Zum Feld oder Befehl mit dem unterstrichenen Buchstaben")},
          {QStringLiteral("Eingabetaste oder Leertaste"),
           QStringLiteral("Die Schaltfläche mit dem Fokus betätigen")}}});
    sections.append(
        {QStringLiteral("In den Feldern"),
         {{QStringLiteral("j oder 1"), QStringLiteral("Ja/Nein-Gruppe: „Ja“ wählen")},
          {QStringLiteral("n oder 0"), QStringLiteral("Ja/Nein-Gruppe: „Nein“ wählen")},
          {QStringLiteral("Pfeiltasten"),
           QStringLiteral("Ja/Nein-Gruppe: zwischen „Nein“ und „Ja“ wechseln")},
          {QStringLiteral("Schlüsselzahl"),
           QStringLiteral(
               "Auswahlliste: den Eintrag mit diesem Schlüssel wählen (z. B. 2 für ASA II, 1301 bei "
               "der AVB-Art); Buchstaben suchen den Anfang des Textes")},
          {QStringLiteral("Alt+Pfeil ab"), QStringLiteral("Auswahlliste aufklappen")},
          {QStringLiteral("Einfg"),
           QStringLiteral("Datums- und Zahlenfelder: zwischen Einfügen und Überschreiben wechseln")},
          {QStringLiteral("Esc"), QStringLiteral("Feld: die gespeicherte Eingabe wiederherstellen")}}});

    TDLGTastatur::Section commands{QStringLiteral("Befehle"), {}};
    // Button rows take their keys from the captions, so a changed caption changes the help; a
    // caption without '&' still gets a row, with an empty key.
    for (const QPushButton* b : {B_Neuer, B_Abschliesen, B_Unterbrechen, B_Aendern, B_Rueckgaengig, B_Delete})
        commands.rows.append({accessKey(b->text()), withoutMarker(b->text())});
    sections.append(commands);

    TDLGTastatur::Section menu{QStringLiteral("Menü"), {}};
    // Only top-level menu-bar entries that have an access key are listed, and the items inside the
    // menus are not.
    for (const QAction* a : menuBar()->actions())
        if (const QString key = accessKey(a->text()); !key.isEmpty())
            menu.rows.append({key, QStringLiteral("Menü „%1“").arg(withoutMarker(a->text()))});
    // The text of F1 comes from the shortcut itself.
    menu.rows.append(
        {Tastatur1->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Diese Hilfe")});
    sections.append(menu);

    // Each tab, the overview included, gets a section only if it has access keys, and hidden tabs
    // are listed too, under their tab text.
    for (int i = 0; i < PageControl1->count(); ++i) {
        const QList<QPair<QString, QString>> keys = accessKeysOf(PageControl1->widget(i));
        if (!keys.isEmpty())
            sections.append({QStringLiteral("Registerkarte „%1“").arg(PageControl1->tabText(i)), keys});
    }
    return sections;
}
