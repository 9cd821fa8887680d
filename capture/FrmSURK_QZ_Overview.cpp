// The overview tab: the list of master rows, its display modes, the record count and the
// record navigator.

#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "FrmSURK_QZ.h"
#include "OverviewModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Conditions of the display modes, which openOverview joins to the search filter. The lifecycle
// sets IS_CHECHKED to 1 on "Abschließen" and to 0 on "Ändern", so 0 lists interrupted records and
// 1 lists completed ones.
const QString kNotChecked = QStringLiteral("IS_CHECHKED = 0");
const QString kChecked = QStringLiteral("IS_CHECHKED = 1");
const QString kExported = QStringLiteral("IS_EXPORTED = 1");
const QString kNotExported = QStringLiteral("IS_EXPORTED = 0");

} // namespace

// Builds the list on the left and the mode panel on the right. It then wires the controls to their
// handlers and the list to the master cursor; the navigator buttons must already exist, since they
// are connected here.
void TFormSURK_QZ3::buildOverviewTab() {
    auto* row = new QHBoxLayout(TabSh_Ueberblick);
    row->setContentsMargins(4, 4, 4, 4);

    DBGrid1 = new QTableView(TabSh_Ueberblick);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Datensätze"));
    // The model reads its rows from the master cursor, and the view is handed back to it with
    // setView.
    OverviewRows = new OverviewModel(m_dm->IBTab_StammData(), this);
    DBGrid1->setModel(OverviewRows);
    OverviewRows->setView(DBGrid1);
    // The list is read-only with single-row selection: it only chooses the record, and editing
    // happens on the record tabs.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves the focus out of the list instead of between its cells.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->verticalHeader()->setVisible(false);
    // Row height follows the font: a font 16 pixels high gives rows of 22 pixels.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Events of both the list and its viewport reach this window's event filter.
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    row->addWidget(DBGrid1, 1);

    auto* panel = new QWidget(TabSh_Ueberblick);
    panel->setObjectName(QStringLiteral("Panel_Anzeige"));
    panel->setFixedWidth(185);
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
    // "All records" is the starting mode, and RefreshOverview reopens the list in whichever button
    // is ticked.
    RB_Daten_Alle->setChecked(true);
    side->addWidget(GB_Anzeigemodus);

    CB_Fall_Einschr = new QCheckBox(QStringLiteral("Anzeige Einschränken"), panel);
    CB_Fall_Einschr->setObjectName(QStringLiteral("CB_Fall_Einschr"));
    CB_Fall_Einschr->setAccessibleName(QStringLiteral("Anzeige Einschränken"));
    side->addSpacing(8);
    side->addWidget(CB_Fall_Einschr);

    B_Search = new QPushButton(QStringLiteral("Suchparameter"), panel);
    B_Search->setObjectName(QStringLiteral("B_Search"));
    B_Search->setAccessibleName(QStringLiteral("Suchparameter"));
    // The search button works only while the restriction box is ticked.
    B_Search->setEnabled(false);
    side->addWidget(B_Search);
    side->addStretch(1);
    row->addWidget(panel);

    // Display modes: a button that becomes ticked lists the records again.
    const std::pair<QRadioButton*, void (TFormSURK_QZ3::*)()> handlers[] = {
        {RB_Daten_Alle, &TFormSURK_QZ3::RB_Daten_AlleClick},
        {RB_Daten_Unterbr, &TFormSURK_QZ3::RB_Daten_UnterbrClick},
        {RB_Daten_Abgeschl, &TFormSURK_QZ3::RB_Daten_AbgeschlClick},
        {RB_Daten_Exportiert, &TFormSURK_QZ3::RB_Daten_ExportiertClick},
        {RB_Daten_NoExort, &TFormSURK_QZ3::RB_Daten_NoExortClick},
    };
    // toggled also fires for the button being unticked. Only the one turned on reopens the list,
    // so one change of mode opens it once.
    for (const auto& [button, handler] : handlers)
        connect(button, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                guarded([&] { (this->*handler)(); });
        });
    // Ticked or unticked, by the user or by the program.
    connect(CB_Fall_Einschr, &QCheckBox::toggled, this,
            [this] { guarded([this] { CB_Fall_EinschrClick(); }); });
    connect(B_Search, &QPushButton::clicked, this, [this] { guarded([this] { B_SearchClick(); }); });
    // A right click on the list opens the sort order dialog.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this] { guarded([this] { PopupMenu1Popup(); }); });

    // The list's current row is the master cursor's current row, both ways.
    MasterCursor& cursor = m_dm->IBTab_StammData();
    // Cursor moves, from the navigator or a reopen, select the matching list row; a model reset
    // selects the cursor's row again.
    connect(&cursor, &TableCursor::currentRowChanged, this, &TFormSURK_QZ3::syncGridToCursor);
    connect(OverviewRows, &QAbstractItemModel::modelReset, this, &TFormSURK_QZ3::syncGridToCursor);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // m_syncingGrid keeps a row selected by syncGridToCursor from moving the cursor
                // again.
                if (m_syncingGrid || !current.isValid())
                    return;
                MasterCursor& c = m_dm->IBTab_StammData();
                // While a record is being edited the cursor stays on it, and clicks in the list do
                // not move it.
                if (c.state() != CursorState::Browse)
                    return;
                guarded([&] { c.setCurrentIndex(current.row()); });
            });
    connect(NavFirst, &QToolButton::clicked, this,
            [this] { guarded([this] { m_dm->IBTab_StammData().first(); }); });
    connect(NavPrior, &QToolButton::clicked, this,
            [this] { guarded([this] { m_dm->IBTab_StammData().prior(); }); });
    connect(NavNext, &QToolButton::clicked, this,
            [this] { guarded([this] { m_dm->IBTab_StammData().next(); }); });
    connect(NavLast, &QToolButton::clicked, this,
            [this] { guarded([this] { m_dm->IBTab_StammData().last(); }); });
}

// Selects the row at the cursor's index: index 3 selects and scrolls to the fourth row. An index
// outside the model, such as -1 on an empty list, leaves the selection as it is.
void TFormSURK_QZ3::syncGridToCursor() {
    if (!DBGrid1 || m_syncingGrid)
        return;
    const MasterCursor& cursor = m_dm->IBTab_StammData();
    const int row = cursor.currentIndex();
    QItemSelectionModel* sel = DBGrid1->selectionModel();
    if (row < 0 || row >= OverviewRows->rowCount()) {
        return;
    }
    // When the row is already current, nothing is selected again, so no currentRowChanged is
    // emitted.
    if (sel->currentIndex().row() == row)
        return;
    m_syncingGrid = true;
    const QModelIndex index = OverviewRows->index(row, 0);
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGrid1->scrollTo(index);
    m_syncingGrid = false;
}

// Worked case: the filter "A OR B" with kChecked gives "(A OR B) AND IS_CHECHKED = 1". Without a
// filter in the mode "Alle", the condition is empty.
void TFormSURK_QZ3::openOverview(const QString& modeCondition) {
    // The restriction comes first; it is bracketed so that an OR inside it cannot swallow
    // the mode's condition.
    QString condition;
    QVariantList params;
    const QString filter = SearchFilter.trimmed();
    if (!filter.isEmpty()) {
        condition = QStringLiteral("(") + filter + QStringLiteral(")");
        params = SearchParams;
    }
    if (!modeCondition.isEmpty())
        condition = condition.isEmpty() ? modeCondition : condition + QStringLiteral(" AND ") + modeCondition;
    // The order is kept as fields separated by ';', so "NAME;VORNAME" gives two sort keys; empty
    // pieces are dropped.
    const QStringList order = SortOrder.split(QLatin1Char(';'), Qt::SkipEmptyParts);

    MasterCursor& cursor = m_dm->IBTab_StammData();
    try {
        // The cursor is closed first, so it reopens with the new condition, parameters and order.
        cursor.close();
        cursor.open(condition, params, order);
    } catch (...) {
        // The list stays closed until the next refresh; the count says so.
        UpdateRecordCount();
        throw;
    }
    UpdateRecordCount();
}

void TFormSURK_QZ3::RB_Daten_AlleClick() {
    openOverview(QString());
}
void TFormSURK_QZ3::RB_Daten_UnterbrClick() {
    openOverview(kNotChecked);
}
void TFormSURK_QZ3::RB_Daten_AbgeschlClick() {
    openOverview(kChecked);
}
void TFormSURK_QZ3::RB_Daten_ExportiertClick() {
    openOverview(kExported);
}
void TFormSURK_QZ3::RB_Daten_NoExortClick() {
    openOverview(kNotExported);
}

// Reopens the list in the ticked mode, so the filter and the sort order apply again.
void TFormSURK_QZ3::RefreshOverview() {
    if (RB_Daten_Alle->isChecked())
        RB_Daten_AlleClick();
    else if (RB_Daten_Unterbr->isChecked())
        RB_Daten_UnterbrClick();
    else if (RB_Daten_Abgeschl->isChecked())
        RB_Daten_AbgeschlClick();
    else if (RB_Daten_Exportiert->isChecked())
        RB_Daten_ExportiertClick();
    else if (RB_Daten_NoExort->isChecked())
        RB_Daten_NoExortClick();
    // This also refreshes the count when no mode button is ticked.
    UpdateRecordCount();
}

void TFormSURK_QZ3::UpdateRecordCount() {
    const MasterCursor& cursor = m_dm->IBTab_StammData();
    // A closed cursor counts as 0 records, which disables "Ändern" and "Löschen".
    const int n = cursor.isActive() ? cursor.totalCount() : 0;
    // While a record is edited only storing or discarding it may follow.
    const bool editing = m_state == EditState::New || m_state == EditState::Change;
    B_Aendern->setEnabled(n > 0 && !editing);
    B_Delete->setEnabled(n > 0 && !editing);
    statusPanel(1)->setText(QStringLiteral("Anzahl: %1").arg(n));
}

// Returns the overview to all records with no restriction and no sort order. The stored sort order
// is read again at the next popup.
void TFormSURK_QZ3::ResetOverviewState() {
    SearchFilter.clear();
    SearchParams.clear();
    SortOrder.clear();
    SortOrderNotLoaded = true;
    {
        // The list is reset below in one go, not by each control's handler.
        const QSignalBlocker blockMode(RB_Daten_Alle);
        const QSignalBlocker blockBox(CB_Fall_Einschr);
        RB_Daten_Alle->setChecked(true);
        CB_Fall_Einschr->setChecked(false);
    }
    CB_Fall_Einschr->setText(QStringLiteral("Anzeige Einschränken"));
    // The default palette undoes the red caption set by setCaptionColour.
    CB_Fall_Einschr->setPalette(QPalette());
    CB_Fall_Einschr->setStyleSheet(QString());
    B_Search->setEnabled(false);
    // The start-up state ends here.
    if (m_state == EditState::Starting)
        m_state = EditState::Browse;
    // A record being edited keeps its row; the list follows when it is stored or discarded.
    if (m_state == EditState::New || m_state == EditState::Change)
        return;
    const MasterCursor& cursor = m_dm->IBTab_StammData();
    // The cursor's condition includes the mode's condition, so a list left restricted, sorted or
    // in another mode is reopened. An unrestricted, unsorted list already matches.
    if (cursor.isActive() && (!cursor.condition().isEmpty() || !cursor.orderBy().isEmpty()))
        RefreshOverview();
}

// A double-click opens the current record for change. It does so only when no record is being
// edited and the list has a current row.
void TFormSURK_QZ3::DBGrid1DblClick() {
    const MasterCursor& cursor = m_dm->IBTab_StammData();
    if (m_state == EditState::New || m_state == EditState::Change)
        return;
    if (cursor.isActive() && cursor.totalCount() > 0 && cursor.hasCurrentRow())
        B_AendernClick();
}

void TFormSURK_QZ3::SetGridColumnWidths() {
    if (!DBGrid1)
        return;
    // The model derives the column widths from the list's current width.
    const QList<int> widths = OverviewModel::columnWidths(DBGrid1->width());
    for (int i = 0; i < widths.size(); ++i)
        DBGrid1->setColumnWidth(i, widths[i]);
}
