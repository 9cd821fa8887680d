/*
 * Builds the tab "Überblick". It holds a read-only single-row table over the master cursor, a side
 * panel of five display-mode radio buttons, a restriction check box and the search button. Each
 * user action goes through command(), which hands it to the window's runner when one is set and
 * always runs it guarded; a refused action puts its control back. openOverview closes and reopens
 * the cursor with the mode, the trimmed filter and the sort columns, then reports the count. The
 * grid's current row and the cursor's current row follow each other, and m_syncingGrid stops the
 * echo between them. Search values and the sort order are read from and written to the settings
 * under a single section.
 */
#include "OverviewPage.h"

#include "DLG_Search.h"
#include "DLG_SortOrder.h"
#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "OverviewModel.h"
#include "RegIniFile.h"
#include "SurkError.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The single settings section for both the saved search values and the sort order.
const QString kSearchKey = QStringLiteral("SearchParams");

// Sets all three text roles, since a style may draw a check box caption with any of them.
void setCaptionColour(QCheckBox* box, const QColor& colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}

} // namespace

OverviewPage::OverviewPage(TDataModule_QZ3& dm, QWidget* parent) : QWidget(parent), m_dm(dm) {
    setObjectName(QStringLiteral("TabSh_Ueberblick"));
    setAccessibleName(QStringLiteral("Überblick"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Datensätze"));
    // The model belongs to the page; it is given the grid so that screenRows can size each fetch
    // by the grid's height.
    OverviewRows = new OverviewModel(m_dm.IBTab_StammData(), this);
    DBGrid1->setModel(OverviewRows);
    OverviewRows->setView(DBGrid1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->verticalHeader()->setVisible(false);
    // The font height plus 6 pixels; screenRows reads this default section size as the row height.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The grid's own filter catches resizes for the column widths; the viewport's filter catches
    // double-clicks, because the view's mouse events arrive on its viewport.
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    row->addWidget(DBGrid1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_Anzeige"));
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(4, 0, 0, 0);

    GB_Anzeigemodus = new QGroupBox(QStringLiteral("Anzeigemodus"), panel);
    GB_Anzeigemodus->setObjectName(QStringLiteral("GB_Anzeigemodus"));
    GB_Anzeigemodus->setAccessibleName(QStringLiteral("Anzeigemodus"));
    auto* modes = new QVBoxLayout(GB_Anzeigemodus);
    auto mode = [&](QRadioButton*& b, const char* name, const QString& caption) {
        b = new QRadioButton(caption, GB_Anzeigemodus);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(caption);
        modes->addWidget(b);
    };
    mode(RB_Daten_Alle, "RB_Daten_Alle", QStringLiteral("Alle Datensätze"));
    mode(RB_Daten_Unterbr, "RB_Daten_Unterbr", QStringLiteral("Unterbr. Datensätze"));
    mode(RB_Daten_Abgeschl, "RB_Daten_Abgeschl", QStringLiteral("Abgeschl. Datensätze"));
    mode(RB_Daten_Exportiert, "RB_Daten_Exportiert", QStringLiteral("Export. Datensätze"));
    mode(RB_Daten_NoExort, "RB_Daten_NoExort", QStringLiteral("Nicht exp. Datensätze"));
    // Ticked before the toggled handlers are connected below, so building the page lists nothing;
    // m_mode starts at this button.
    RB_Daten_Alle->setChecked(true);
    m_mode = RB_Daten_Alle;
    side->addWidget(GB_Anzeigemodus);

    CB_Fall_Einschr = new QCheckBox(QStringLiteral("Anzeige Einschränken"), panel);
    CB_Fall_Einschr->setObjectName(QStringLiteral("CB_Fall_Einschr"));
    CB_Fall_Einschr->setAccessibleName(QStringLiteral("Anzeige Einschränken"));
    side->addSpacing(8);
    side->addWidget(CB_Fall_Einschr);

    B_Search = new QPushButton(QStringLiteral("Suchparameter"), panel);
    B_Search->setObjectName(QStringLiteral("B_Search"));
    B_Search->setAccessibleName(QStringLiteral("Suchparameter"));
    // The search button is enabled only while the restriction box is ticked.
    B_Search->setEnabled(false);
    side->addWidget(B_Search);
    side->addStretch(1);
    // 185 pixels, or as wide as the captions of the display modes need with a larger font.
    panel->setFixedWidth(std::max(185, panel->sizeHint().width()));
    row->addWidget(panel);

    // Every handler runs guarded: an error ends it and is shown in the error box.
    // Display modes: a button that becomes ticked lists the records again.
    const std::pair<QRadioButton*, void (OverviewPage::*)()> handlers[] = {
        {RB_Daten_Alle, &OverviewPage::RB_Daten_AlleClick},
        {RB_Daten_Unterbr, &OverviewPage::RB_Daten_UnterbrClick},
        {RB_Daten_Abgeschl, &OverviewPage::RB_Daten_AbgeschlClick},
        {RB_Daten_Exportiert, &OverviewPage::RB_Daten_ExportiertClick},
        {RB_Daten_NoExort, &OverviewPage::RB_Daten_NoExortClick},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QRadioButton::toggled, this, [this, button, handler](bool on) {
            // Only the button turning on runs its handler, so one switch of mode lists the records
            // once and not also for the button turning off.
            if (!on)
                return;
            // Refused while another command runs: the mode ticked before stays ticked.
            QRadioButton* before = m_mode;
            // ran is set only if the runner actually starts the command; a runner that refuses
            // leaves it false.
            bool ran = false;
            command([&] {
                ran = true;
                m_mode = button;
                (this->*handler)();
            });
            // A refused switch re-ticks the previous button with its signals blocked, so its
            // handler does not list again; auto-exclusive buttons of one parent then untick the
            // new one.
            if (!ran && before) {
                const QSignalBlocker block(before);
                before->setChecked(true);
            }
        });
    // Ticked or unticked, by the user or by the program.
    connect(CB_Fall_Einschr, &QCheckBox::toggled, this, [this](bool on) {
        bool ran = false;
        command([&] {
            ran = true;
            CB_Fall_EinschrClick();
        });
        // A refused toggle puts the box back to its old state, with signals blocked so the handler
        // does not run for that.
        if (!ran) {
            const QSignalBlocker block(CB_Fall_Einschr);
            CB_Fall_Einschr->setChecked(!on);
        }
    });
    connect(B_Search, &QPushButton::clicked, this, [this] { command([this] { B_SearchClick(); }); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this] { command([this] { PopupMenu1Popup(); }); });

    // The list's current row is the master cursor's current row, both ways: the record
    // highlighted is the one "Ändern" and "Löschen" act on. A row the cursor cannot move to
    // (a record open, a failed read) does not stay highlighted.
    MasterCursor& cursor = m_dm.IBTab_StammData();
    // Cursor moves and model resets both push the cursor's current row into the grid.
    connect(&cursor, &TableCursor::currentRowChanged, this, &OverviewPage::syncGridToCursor);
    connect(OverviewRows, &QAbstractItemModel::modelReset, this, &OverviewPage::syncGridToCursor);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // m_syncingGrid is set while syncGridToCursor moves the grid, so that move is not
                // sent back to the cursor.
                if (m_syncingGrid || !current.isValid())
                    return;
                MasterCursor& c = m_dm.IBTab_StammData();
                // The cursor is moved only while browsing. In any other state, or when the command
                // is refused or fails, the check below puts the highlight back on the cursor's
                // row.
                if (c.state() == CursorState::Browse)
                    command([&] { c.setCurrentIndex(current.row()); });
                if (c.currentIndex() != current.row())
                    syncGridToCursor();
            });
}

void OverviewPage::setDialogs(TSearch_Dlg* search, TSortOrderDlg* sortOrder) {
    m_searchDlg = search;
    m_sortOrderDlg = sortOrder;
}

void OverviewPage::setSearchFilter(const QString& condition, const QVariantList& params) {
    m_searchFilter = condition;
    m_searchParams = params;
}

void OverviewPage::setSortOrder(const QString& order) {
    m_sortOrder = order;
    m_sortOrderNotLoaded = false;
}

void OverviewPage::addCommand(QPushButton* button) {
    // Each new button is inserted directly below "Suchparameter", so buttons added later sit above
    // those added earlier.
    QWidget* panel = B_Search->parentWidget();
    button->setParent(panel);
    if (auto* column = qobject_cast<QVBoxLayout*>(panel->layout()))
        column->insertWidget(column->indexOf(B_Search) + 1, button);
}

void OverviewPage::setUsable(bool usable) {
    for (QWidget* w : {static_cast<QWidget*>(GB_Anzeigemodus), static_cast<QWidget*>(CB_Fall_Einschr),
                       static_cast<QWidget*>(B_Search)})
        w->setEnabled(usable);
}

bool OverviewPage::eventFilter(QObject* watched, QEvent* e) {
    // Column widths follow each resize of the grid widget.
    if (watched == DBGrid1 && e->type() == QEvent::Resize) {
        SetGridColumnWidths();
    } else if (watched == DBGrid1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        DBGrid1DblClick();
        // The double-click is consumed, so the view does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void OverviewPage::syncGridToCursor() {
    if (m_syncingGrid)
        return;
    const MasterCursor& cursor = m_dm.IBTab_StammData();
    const int row = cursor.currentIndex();
    QItemSelectionModel* sel = DBGrid1->selectionModel();
    // A cursor row of -1, or one the model has not fetched yet, leaves the grid as it is.
    if (row < 0 || row >= OverviewRows->rowCount())
        return;
    // Returning when the row is already current also ends the round trip through the grid's
    // currentRowChanged handler.
    if (sel->currentIndex().row() == row)
        return;
    m_syncingGrid = true;
    const QModelIndex index = OverviewRows->index(row, 0);
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGrid1->scrollTo(index);
    m_syncingGrid = false;
}

void OverviewPage::command(const std::function<void()>& f) {
    // With a runner, the runner decides whether f runs at all, and the bool it returns is not used
    // here; without one, f runs at once.
    if (m_run)
        m_run([&] { guarded(f); });
    else
        guarded(f);
}

void OverviewPage::openOverview(DisplayMode mode) {
    // A blank filter means no restriction, and its parameters are then dropped too. Sort columns
    // come from the ";" list with empty pieces skipped: "NAME;;VORNAME" gives NAME and VORNAME.
    const QString filter = m_searchFilter.trimmed();
    const QStringList order = m_sortOrder.split(QLatin1Char(';'), Qt::SkipEmptyParts);

    MasterCursor& cursor = m_dm.IBTab_StammData();
    try {
        // The cursor is closed first, so a failing open leaves it closed rather than showing the
        // previous selection.
        cursor.close();
        cursor.open(mode, filter, filter.isEmpty() ? QVariantList() : m_searchParams, order);
    } catch (...) {
        // The list stays closed until the next refresh; the count says so.
        UpdateRecordCount();
        // The error goes on to the guard of the command that called this.
        throw;
    }
    UpdateRecordCount();
}

void OverviewPage::RB_Daten_AlleClick() {
    openOverview(DisplayMode::All);
}
void OverviewPage::RB_Daten_UnterbrClick() {
    openOverview(DisplayMode::Interrupted);
}
void OverviewPage::RB_Daten_AbgeschlClick() {
    openOverview(DisplayMode::Completed);
}
void OverviewPage::RB_Daten_ExportiertClick() {
    openOverview(DisplayMode::Exported);
}
void OverviewPage::RB_Daten_NoExortClick() {
    openOverview(DisplayMode::NotExported);
}

// The buttons are tested in a fixed order, and "Alle Datensätze" is the result when none of the
// other four is ticked.
DisplayMode OverviewPage::displayMode() const {
    if (RB_Daten_Unterbr->isChecked())
        return DisplayMode::Interrupted;
    if (RB_Daten_Abgeschl->isChecked())
        return DisplayMode::Completed;
    if (RB_Daten_Exportiert->isChecked())
        return DisplayMode::Exported;
    if (RB_Daten_NoExort->isChecked())
        return DisplayMode::NotExported;
    return DisplayMode::All;
}

void OverviewPage::RefreshOverview() {
    openOverview(displayMode());
}

void OverviewPage::showRecord(int id) {
    MasterCursor& cursor = m_dm.IBTab_StammData();
    // With the cursor closed, the call does nothing.
    if (cursor.isActive())
        cursor.showRecord(id);
}

void OverviewPage::UpdateRecordCount() {
    const MasterCursor& cursor = m_dm.IBTab_StammData();
    // A closed cursor reports 0 records.
    Q_EMIT recordCountChanged(cursor.isActive() ? cursor.totalCount() : 0);
}

// Marking the order as not loaded makes the next sort dialog read the stored order from the
// settings again.
void OverviewPage::ResetOverviewState() {
    m_searchFilter.clear();
    m_searchParams.clear();
    m_sortOrder.clear();
    m_sortOrderNotLoaded = true;
    {
        // The list is reset below in one go, not by each control's handler.
        const QSignalBlocker blockMode(RB_Daten_Alle);
        const QSignalBlocker blockBox(CB_Fall_Einschr);
        RB_Daten_Alle->setChecked(true);
        m_mode = RB_Daten_Alle;
        CB_Fall_Einschr->setChecked(false);
    }
    // The caption, palette and style sheet are reset here because the box's own handler was
    // blocked above.
    CB_Fall_Einschr->setText(QStringLiteral("Anzeige Einschränken"));
    CB_Fall_Einschr->setPalette(QPalette());
    CB_Fall_Einschr->setStyleSheet(QString());
    B_Search->setEnabled(false);
    // A record being edited keeps its row; the list follows when it is stored or discarded.
    if (m_recordOpen)
        return;
    const MasterCursor& cursor = m_dm.IBTab_StammData();
    // A relisting is needed only when the open cursor differs from the plain state: a mode other
    // than All, a restriction or an order. A closed cursor stays closed.
    if (cursor.isActive() &&
        (cursor.mode() != DisplayMode::All || !cursor.restriction().isEmpty() || !cursor.orderBy().isEmpty()))
        RefreshOverview();
}

void OverviewPage::DBGrid1DblClick() {
    const MasterCursor& cursor = m_dm.IBTab_StammData();
    // Nothing happens while a record is open, on a closed or empty list, or without a current row.
    if (m_recordOpen)
        return;
    if (cursor.isActive() && cursor.totalCount() > 0 && cursor.hasCurrentRow())
        Q_EMIT changeRequested();
}

void OverviewPage::SetGridColumnWidths() {
    // From the whole widget width: 800 pixels gives 40, 160, 160, 80, 80, 136 and 136.
    const QList<int> widths = OverviewModel::columnWidths(DBGrid1->width());
    for (int i = 0; i < widths.size(); ++i)
        DBGrid1->setColumnWidth(i, widths[i]);
}

// ---------------------------------------------------------------------------------------
// Restriction and sort order.

// The settings object is opened by the start-up before any of these commands can run.
RegIniFile& OverviewPage::settings() const {
    // The error is thrown to the guard of whatever command called for the settings.
    if (!m_regIni)
        throw SurkError(QStringLiteral("Die Standort-Einstellungen sind nicht geöffnet."));
    return *m_regIni;
}

void OverviewPage::LoadSearchParams() {
    const RegIniFile& reg = settings();
    auto text = [&reg](const char* ident) {
        return reg.ReadString(kSearchKey, QString::fromLatin1(ident), QString());
    };
    auto flag = [&reg](const char* ident) {
        // A flag is set only when stored as exactly 1; a missing entry reads as 0, so it is off.
        return reg.ReadInteger(kSearchKey, QString::fromLatin1(ident), 0) == 1;
    };
    SearchCriteria c;
    c.name = text("SearchName");
    c.nameLike = flag("SearchNameLike");
    c.vorname = text("SearchVName");
    c.vornameLike = flag("SearchVNameLike");
    c.eintragId = text("SearchEintrID");
    c.von = text("SearchVon");
    c.bis = text("SearchBis");
    c.gebDatum = text("SearchGebDat");
    c.patNr = text("SearchPatNr");
    c.fallNr = text("SearchFallNr");
    // The search dialog must have been given by setDialogs before this runs.
    m_searchDlg->setCriteria(c);
}

void OverviewPage::CB_Fall_EinschrClick() {
    // Ticking shows the red caption, enables the search and opens the search dialog at once.
    // Unticking restores the caption, clears the restriction and lists again.
    if (CB_Fall_Einschr->isChecked()) {
        CB_Fall_Einschr->setText(QStringLiteral("Anzeige ist eingeschränkt"));
        setCaptionColour(CB_Fall_Einschr, Qt::red);
        B_Search->setEnabled(true);
        // If the dialog is cancelled or gives a blank filter, B_SearchClick unticks the box again,
        // which comes back here through the box's toggled signal.
        B_SearchClick();
        return;
    }
    CB_Fall_Einschr->setText(QStringLiteral("Anzeige Einschränken"));
    setCaptionColour(CB_Fall_Einschr, Qt::black);
    B_Search->setEnabled(false);
    m_searchFilter.clear();
    m_searchParams.clear();
    RefreshOverview();
}

void OverviewPage::B_SearchClick() {
    // Switching the restriction off is the box's unticking step, run by its signal.
    auto restrictionOff = [this] {
        m_searchFilter.clear();
        m_searchParams.clear();
        // An unticked box would emit no toggled signal, so the unticking step is called directly
        // instead.
        if (CB_Fall_Einschr->isChecked())
            CB_Fall_Einschr->setChecked(false);
        else
            CB_Fall_EinschrClick();
    };

    // Both the accepted and the cancelled path end with a fresh count.
    if (m_searchDlg->exec() == QDialog::Accepted) {
        const QString filter = m_searchDlg->SearchFilter.trimmed();
        // A blank filter from the dialog means no restriction.
        if (!filter.isEmpty()) {
            m_searchFilter = filter;
            m_searchParams = m_searchDlg->SearchParams;
            RefreshOverview();
        } else {
            restrictionOff();
        }

        // Stored for the next run; a failed write has shown its message and the others go on.
        const SearchCriteria c = m_searchDlg->criteria();
        // The values are written only after the listing has been refreshed, so an error here
        // leaves the new listing in place.
        RegIniFile& reg = settings();
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchName"), c.name);
        WriteRegInteger(reg, kSearchKey, QStringLiteral("SearchNameLike"), c.nameLike ? 1 : 0);
        WriteRegInteger(reg, kSearchKey, QStringLiteral("SearchVNameLike"), c.vornameLike ? 1 : 0);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchVName"), c.vorname);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchEintrID"), c.eintragId);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchVon"), c.von);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchBis"), c.bis);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchGebDat"), c.gebDatum);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchPatNr"), c.patNr);
        WriteRegString(reg, kSearchKey, QStringLiteral("SearchFallNr"), c.fallNr);
    } else {
        restrictionOff();
    }
    UpdateRecordCount();
}

void OverviewPage::PopupMenu1Popup() {
    // The stored order is read only while none has been confirmed; after that, m_sortOrder keeps
    // what the user chose.
    if (m_sortOrderNotLoaded)
        m_sortOrder = settings().ReadString(kSearchKey, QStringLiteral("SortOrder"), QString());
    m_sortOrderDlg->SortOrder = m_sortOrder;
    if (m_sortOrderDlg->exec() == QDialog::Accepted) {
        m_sortOrder = m_sortOrderDlg->SortOrder;
        // The records are listed with the new order first. If that fails, the order is neither
        // stored nor marked loaded, but m_sortOrder keeps it.
        RefreshOverview();
        WriteRegString(settings(), kSearchKey, QStringLiteral("SortOrder"), m_sortOrder);
        m_sortOrderNotLoaded = false;
    } else if (m_sortOrderNotLoaded) {
        // The stored order takes effect only once it has been confirmed.
        m_sortOrder.clear();
    }
}
