/*
 * Presents the master cursor's rows as a flat, read-only table of seven fixed columns, filled
 * lazily. The constructor forwards each change signal of the cursor to the matching begin/end call
 * of the model, so a view sees inserts, removals and resets in the order the cursor makes them.
 * fetchMore sizes each request from the attached view's height through screenRows. A failed fetch
 * sets a flag that stops canFetchMore until the cursor's next reset clears it.
 */
#include "OverviewModel.h"

#include "ErrorApplication.h"
#include "TableCursor.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHeaderView>
#include <QTableView>

OverviewModel::OverviewModel(MasterCursor& cursor, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor) {
    connect(&m_cursor, &MasterCursor::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_cursor, &MasterCursor::wasReset, this, [this] {
        // The reset is the only place the failure flag is cleared, so a list whose fetch failed
        // asks for rows again only after the cursor resets.
        m_fetchFailed = false;
        endResetModel();
    });
    connect(&m_cursor, &MasterCursor::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&m_cursor, &MasterCursor::rowsInserted, this, [this] { endInsertRows(); });
    connect(&m_cursor, &MasterCursor::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&m_cursor, &MasterCursor::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&m_cursor, &MasterCursor::rowDataChanged, this,
            [this](int row) { Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

const QStringList& OverviewModel::columnNames() {
    static const QStringList names = {
        QStringLiteral("EINTRAG_ID"), QStringLiteral("NAME"),     QStringLiteral("VORNAME"),
        QStringLiteral("GEB_DATUM"),  QStringLiteral("AN_DATUM"), QStringLiteral("PATNUMMER"),
        QStringLiteral("FALLNUMMER"),
    };
    return names;
}

const QStringList& OverviewModel::columnTitles() {
    static const QStringList titles = {
        QStringLiteral("ID"),         QStringLiteral("NAME"),     QStringLiteral("VORNAME"),
        QStringLiteral("GEB-DATUM"),  QStringLiteral("AN_DATUM"), QStringLiteral("PATNUMMER"),
        QStringLiteral("FALLNUMMER"),
    };
    return titles;
}

const QList<int>& OverviewModel::columnShares() {
    // Shares are matched to columnNames by position; they add up to 99, so the columns together
    // take 99 hundredths of the grid's width.
    static const QList<int> shares = {5, 20, 20, 10, 10, 17, 17};
    return shares;
}

// Integer rounding, half to even on the remainder: at width 810, share 5 gives 4050, so q 40 and r
// 50; q is even, so 40. Share 17 gives 13770, so q 137 and r 70, which makes 138. The qint64
// product keeps a large width times a share from overflowing int.
QList<int> OverviewModel::columnWidths(int gridWidth) {
    QList<int> widths;
    for (int share : columnShares()) {
        const qint64 scaled = static_cast<qint64>(gridWidth) * share;
        qint64 q = scaled / 100;
        const qint64 r = scaled % 100;
        if (r > 50 || (r == 50 && (q % 2) != 0))
            ++q;
        widths << static_cast<int>(q);
    }
    return widths;
}

int OverviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_cursor.rowCount();
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnNames().size());
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_cursor.rowText(index.row(), columnNames().value(index.column()));
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columnTitles().value(section);
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags OverviewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool OverviewModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_fetchFailed && m_cursor.canFetchMore();
}

void OverviewModel::setView(QAbstractItemView* view) {
    m_view = view;
}

int OverviewModel::screenRows() const {
    if (!m_view)
        return kDefaultScreenRows;
    const auto* table = qobject_cast<const QTableView*>(m_view.data());
    // A table view's rows all have its default section size; any other view is measured by its row
    // 0.
    const int rowHeight = table ? table->verticalHeader()->defaultSectionSize() : m_view->sizeHintForRow(0);
    if (rowHeight <= 0)
        return kDefaultScreenRows;
    // Rounds up, so a partly visible last row counts: a viewport of 410 pixels with rows of 20
    // gives (410 + 19) / 20 = 21.
    return std::max(1, (m_view->viewport()->height() + rowHeight - 1) / rowHeight);
}

void OverviewModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    // The view asks while its last row is in sight: first for the rows that fill the screen
    // and one more (so that it can scroll), then for a screenful whenever the user scrolls to
    // the end or makes the list taller.
    const int screen = screenRows();
    const int listed = m_cursor.rowCount();
    // With a screen of 21 rows, an empty list asks for 22, a list of 5 asks for 17 to reach 22,
    // and a list of 30 asks for 21.
    const int rows = listed <= screen ? screen + 1 - listed : screen;
    // Called from inside the view's own event handling: an error is shown here, and the list
    // stops asking for more rows until it is opened again, instead of failing over and over.
    if (!guarded([this, rows] { m_cursor.fetchMore(rows); }))
        m_fetchFailed = true;
}
