#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class MasterCursor;
class QAbstractItemView;

// The overview list's rows: the master cursor's selection, read lazily. Rows are fetched from
// the open cursor only as the view asks for them, a screenful at a time, so a list of a million
// records opens as quickly as one of ten and memory grows only with what has been scrolled
// through.
class OverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit OverviewModel(MasterCursor& cursor, QObject* parent = nullptr);

    // Column names and titles, in the order of the list.
    static const QStringList& columnNames();
    static const QStringList& columnTitles();
    // Each column's share of the grid's width, in percent.
    static const QList<int>& columnShares();
    // Widths for a grid of this width: width x share / 100, rounded half to even.
    static QList<int> columnWidths(int gridWidth);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    MasterCursor& cursor() const { return m_cursor; }

    // The view that shows the rows: its height tells how many rows a screen holds.
    void setView(QAbstractItemView* view);
    // Rows that fit the view (at least 1); kDefaultScreenRows without a view.
    int screenRows() const;
    static constexpr int kDefaultScreenRows = 40;

private:
    MasterCursor& m_cursor;
    QPointer<QAbstractItemView> m_view;
    bool m_fetchFailed = false;
};
