/*
 * Keyboard help: a two-column read-only table that setSections fills from the sections supplied by
 * the owning window. Each section becomes a heading row spanning both columns, in larger bold type
 * on the alternate base colour, followed by its key rows with the key in bold. fitKeyColumn
 * measures the keys kept in m_sections against the viewport width, so it runs again after each
 * fill, show and resize. An event filter on the table maps plain Home and End to the first and
 * last row.
 */
#include "DLG_Tastatur.h"

#include "ScreenFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TDLGTastatur::TDLGTastatur(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLGTastatur"));
    setWindowTitle(QStringLiteral("Tastatur"));
    auto* layout = new QVBoxLayout(this);
    // The table starts with no rows; rows come only from setSections.
    Grid_Tastatur = new QTableWidget(0, 2, this);
    Grid_Tastatur->setObjectName(QStringLiteral("Grid_Tastatur"));
    Grid_Tastatur->setAccessibleName(QStringLiteral("Tastenbelegung"));
    Grid_Tastatur->setHorizontalHeaderLabels({QStringLiteral("Taste"), QStringLiteral("Wirkung")});
    Grid_Tastatur->verticalHeader()->setVisible(false);
    // Rows as high as their wrapped text.
    Grid_Tastatur->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid_Tastatur->horizontalHeader()->setStretchLastSection(true);
    Grid_Tastatur->setWordWrap(true);
    Grid_Tastatur->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Tastatur->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Tastatur->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the button; the arrows move within it.
    Grid_Tastatur->setTabKeyNavigation(false);
    Grid_Tastatur->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid_Tastatur->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    Grid_Tastatur->setMinimumSize(480, 200);
    // The dialog sees the table's key presses before the table handles them; see eventFilter.
    Grid_Tastatur->installEventFilter(this);
    layout->addWidget(Grid_Tastatur, 1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("&Schließen"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAccessibleName(QStringLiteral("Schließen"));
    OKBtn->setDefault(true);
    row->addWidget(OKBtn);
    row->addStretch(1);
    layout->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    resize(screenfit::bounded(this, QSize(680, 640)));
}

// Resets the spans and the rows first, so a second call replaces the content instead of adding to
// it.
void TDLGTastatur::setSections(const QList<Section>& sections) {
    m_sections = sections;
    QTableWidget* g = Grid_Tastatur;
    g->clearSpans();
    g->setRowCount(0);
    QFont bold = g->font();
    bold.setBold(true);
    // Appends a row whose two cells are enabled and selectable but never editable, and returns the
    // new row's index.
    const auto add = [g](const QString& key, const QString& meaning, const QFont& keyFont) {
        const int row = g->rowCount();
        g->insertRow(row);
        auto* k = new QTableWidgetItem(key);
        k->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        k->setFont(keyFont);
        g->setItem(row, 0, k);
        auto* m = new QTableWidgetItem(meaning);
        m->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        g->setItem(row, 1, m);
        return row;
    };
    for (const Section& s : sections) {
        QFont heading = bold;
        // For example, a 10 pt bold font gives 11.5 pt headings.
        heading.setPointSizeF(bold.pointSizeF() * 1.15);
        const int row = add(s.title, QString(), heading);
        // Only the key cell gets the background; with the span it covers the whole row.
        g->item(row, 0)->setBackground(g->palette().alternateBase());
        g->setSpan(row, 0, 1, 2);
        for (const auto& [key, meaning] : s.rows)
            add(key, meaning, bold);
    }
    fitKeyColumn();
    // Starts the selection at the top row; an empty table gets no current cell.
    if (g->rowCount() > 0)
        g->setCurrentCell(0, 0);
}

// Starts from the width of the header "Taste", so the column is never narrower than its header. It
// measures in bold because the keys are shown bold, and ignores section titles because they span
// both columns.
void TDLGTastatur::fitKeyColumn() {
    // The keys in one column as wide as the longest key, at most two fifths of the table.
    QFont bold = Grid_Tastatur->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int widest = fm.horizontalAdvance(QStringLiteral("Taste"));
    for (const Section& s : std::as_const(m_sections))
        for (const auto& row : s.rows)
            widest = std::max(widest, fm.horizontalAdvance(row.first));
    const int available = Grid_Tastatur->viewport()->width();
    // Adds 16 px of padding, capped at two fifths of the viewport. For example, a widest key of
    // 120 in a 600 px viewport gives min(136, 240) = 136.
    Grid_Tastatur->setColumnWidth(0, std::min(widest + 16, available * 2 / 5));
}

bool TDLGTastatur::eventFilter(QObject* watched, QEvent* e) {
    // Home and End go to the first and the last row, as in a list: the table's rows are read
    // whole, so moving between its two columns would say nothing new.
    if (watched == Grid_Tastatur && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Only unmodified Home and End in a non-empty table are handled here; Ctrl+Home and the
        // empty table fall through to the table's own handling.
        if ((k->key() == Qt::Key_Home || k->key() == Qt::Key_End) && k->modifiers() == Qt::NoModifier &&
            Grid_Tastatur->rowCount() > 0) {
            const int row = k->key() == Qt::Key_Home ? 0 : Grid_Tastatur->rowCount() - 1;
            Grid_Tastatur->setCurrentCell(row, 0);
            Grid_Tastatur->scrollTo(Grid_Tastatur->currentIndex());
            // Returning true consumes the key, so the table does not also move to a column.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TDLGTastatur::showEvent(QShowEvent* e) {
    // The base show runs first, so the viewport already has its final width when the key column is
    // fitted.
    QDialog::showEvent(e);
    fitKeyColumn();
    // The help is read from its table: it has the focus, at its first row.
    Grid_Tastatur->setFocus(Qt::OtherFocusReason);
}

// A new width changes the two-fifths cap, so the key column is fitted again.
void TDLGTastatur::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    fitKeyColumn();
}
