#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace fb {
class Attachment;
class Statement;
class Transaction;
} // namespace fb
class AutoTransaction;

// The display modes of the list: every record, or those with one value of a flag.
enum class DisplayMode { All, Interrupted, Completed, Exported, NotExported };
// The condition of a display mode over the master table; empty for every record.
QString displayModeCondition(DisplayMode mode);

enum class CursorState { Inactive, Browse };

struct CursorColumn {
    QString name;
    bool isText = false; // CHAR(n); otherwise INTEGER
    int width = 0;       // CHAR width in characters (= bytes, charset NONE); 0 for integers
    bool notNull = false;
};

// A cursor on one table whose rows are identified by the integer key column EINTRAG_ID: the
// current row read by column name, rows read again by key, and the writing of rows for a
// store, which passes the whole row in one transaction of its own. A cursor only reads and
// lists; a record being edited is a value of its own (RecordValue), never a cursor's state.
//
// Values are QVariant: invalid = NULL, int for integer columns, QByteArray with the stored
// bytes for text columns (rows read from the database keep the blank padding of CHAR).
class TableCursor : public QObject {
    Q_OBJECT
public:
    TableCursor(const QString& tableName, QObject* parent = nullptr);
    ~TableCursor() override;

    // Gives the cursor its connection and the transaction it reads in; called by the data
    // module. ensureConnection runs before the cursor goes to the database (the data module
    // reconnects there when the connection has broken).
    void bind(fb::Attachment* att, AutoTransaction* tra, std::function<void()> ensureConnection = {});
    // The connection broke: statements of the old connection are let go of without asking
    // the server. The rows in memory stay.
    virtual void dropConnection();

    const QString& tableName() const { return m_table; }
    CursorState state() const { return m_state; }
    bool isActive() const { return m_state != CursorState::Inactive; }

    // Columns in table order; known once the cursor has been opened.
    const QList<CursorColumn>& columns() const { return m_columns; }
    int columnIndex(const QString& name) const;            // case-insensitive, -1 if unknown
    const CursorColumn& column(const QString& name) const; // SurkError if unknown

    // True when there is a current row (the table or selection may be empty).
    bool hasCurrentRow() const { return m_hasRow; }

    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const { return !value(column).isValid(); }
    // Decoded from Windows-1252, leading and trailing blanks removed; empty for NULL.
    QString text(const QString& column) const;
    // The integer value; 0 for NULL.
    int intValue(const QString& column) const;

    // The values of the current row, in column order.
    const QVector<QVariant>& currentValues() const { return m_current; }
    // A row by column name (upper case), and back: a row of this table from values by column
    // name (a column not named is NULL). A text is encoded in Windows-1252; SurkError for a
    // text it cannot hold or that is longer than its column, or a number that is none.
    QVariantHash rowHash(const QVector<QVariant>& row) const;
    QVector<QVariant> rowOf(const QVariantHash& values) const;
    // Reads the row with this key from the table as committed now (read transaction); false
    // if it does not exist.
    bool readRow(int key, QVector<QVariant>& out);
    // Reads the row with this key as the table holds it now and locks it for tra (SELECT ...
    // WITH LOCK); false when there is no such row.
    bool readLockedRow(fb::Transaction& tra, int key, QVector<QVariant>& out);
    // Writes a row in tra: INSERT, or UPDATE of the row with key updateKey, of the columns
    // that differ from the row as it was (before).
    void insertRow(fb::Transaction& tra, const QVector<QVariant>& row);
    void updateRow(fb::Transaction& tra, int updateKey, const QVector<QVariant>& row,
                   const QVector<QVariant>& before);
    // True when both rows hold the same values; texts are compared without the blanks that
    // pad them to their column width.
    bool sameValues(const QVector<QVariant>& a, const QVector<QVariant>& b) const;
    bool sameValue(int column, const QVariant& a, const QVariant& b) const;

signals:
    // A different row became current, the current row's values were reloaded, or there is
    // no current row any more.
    void currentRowChanged();

protected:
    void loadColumns();
    void setState(CursorState s);
    void setCurrent(const QVector<QVariant>& values, bool hasRow);
    QVector<QVariant> emptyRow() const;
    QString selectList() const;
    void ensureConnection();
    int keyOf(const QVector<QVariant>& row) const;

    QString m_table;
    fb::Attachment* m_att = nullptr;
    AutoTransaction* m_tra = nullptr;
    QList<CursorColumn> m_columns;
    QHash<QString, int> m_index; // upper-case name -> position
    int m_keyIndex = -1;
    CursorState m_state = CursorState::Inactive;
    QVector<QVariant> m_current;
    bool m_hasRow = false;
    std::unique_ptr<fb::Statement> m_readStmt;
    std::function<void()> m_ensureConnection;
};

// Cursor on the master table: a selection with an optional condition and order, fetched
// lazily. The first row is current after open.
class MasterCursor : public TableCursor {
    Q_OBJECT
public:
    using TableCursor::TableCursor;
    ~MasterCursor() override;

    // The columns that may be named in an order (EINTRAG_ID NAME VORNAME GEB_DATUM AN_DATUM
    // PATNUMMER FALLNUMMER).
    static const QStringList& orderColumns();
    // What identifies a record as the list shows it: the listed columns, the same ones. A
    // row whose id another record has taken meanwhile differs in them.
    static const QStringList& identityColumns();

    // The rows of a display mode within a restriction. restriction: an SQL condition over the
    // table's columns with ? placeholders for params; empty for none. orderBy: column names
    // from orderColumns(), each ascending; SurkError for any other name. A condition the
    // database rejects throws FbError; the cursor stays closed.
    void open(DisplayMode mode, const QString& restriction = {}, const QVariantList& params = {},
              const QStringList& orderBy = {});
    // Every record within a restriction.
    void open(const QString& restriction, const QVariantList& params = {}, const QStringList& orderBy = {}) {
        open(DisplayMode::All, restriction, params, orderBy);
    }
    // Opens again with the last mode, restriction, parameters and order.
    void reopen();
    void close();

    DisplayMode mode() const { return m_mode; }
    const QString& restriction() const { return m_restriction; }
    const QStringList& orderBy() const { return m_orderBy; }

    // Number of rows satisfying the condition, counted when opened (plus rows inserted since).
    int totalCount() const { return m_total; }

    // The number of rows a display mode selects without a restriction, when the data module
    // knows it without reading the table. The cursor then reads no further than that many
    // rows. Otherwise it reads the rows of a small selection ahead, which counts them, and
    // counts a larger one.
    std::function<std::optional<int>(DisplayMode mode)> knownCount;
    static constexpr int kCountAhead = 1000;

    // Rows fetched so far.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool canFetchMore() const;
    // Fetches up to n more rows; returns how many were added.
    int fetchMore(int n);
    QVariant rowValue(int row, int column) const;
    QVariant rowValue(int row, const QString& column) const;
    QString rowText(int row, const QString& column) const;

    int currentIndex() const { return m_currentIndex; }
    // Makes the row current, fetching up to it if needed; false if there is no such row.
    // Only while browsing.
    bool setCurrentIndex(int row);
    bool first();
    bool prior();
    bool next();
    bool last(); // fetches every row
    // Makes the row with this EINTRAG_ID current, fetching as far as needed.
    bool locate(int eintragId);
    // Makes the record with this id current without reading the list far: where the list
    // holds it among its first kShowWithin rows, there; further down, it is listed first (and
    // passed over where the selection would reach it). False when the selection does not hold
    // it.
    bool showRecord(int eintragId);
    static constexpr int kShowWithin = 1000;
    // The listed row with this key was read again: the list shows what it read.
    void rowReadAgain(int key, const QVector<QVariant>& values);
    void dropConnection() override;

signals:
    void aboutToReset();
    void wasReset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowDataChanged(int row);

private:
    void makeCurrent(int row);
    QString whereClause() const;
    void closeCursor() noexcept;
    int countRows(fb::Transaction& tra, const QString& where, std::unique_ptr<fb::Statement>& select,
                  QVector<QVector<QVariant>>& ahead);
    // Rows the open statement still has to deliver while the count is known exactly.
    int rowsStillToRead() const;
    // The list's selection keeps the read transaction until it has been read to its end.
    void holdRead();
    void releaseRead();
    bool m_holdsRead = false;

    DisplayMode m_mode = DisplayMode::All;
    QString m_restriction;
    QVariantList m_params;
    QStringList m_orderBy;
    std::unique_ptr<fb::Statement> m_select;
    bool m_eof = true;
    QVector<QVector<QVariant>> m_rows;
    QVector<QVector<QVariant>> m_ahead; // read while counting, not yet in the list
    bool m_exactTotal = false;          // m_total known exactly: nothing is read beyond it
    QSet<int> m_shownAhead; // keys listed first by showRecord, skipped when the selection meets them
    int m_currentIndex = -1;
    int m_total = 0;
};

// Cursor on the data table as the detail of a master cursor: it holds only the row whose
// EINTRAG_ID equals the current master row's and follows every change of the current
// master row.
class DetailCursor : public TableCursor {
    Q_OBJECT
public:
    DetailCursor(const QString& tableName, MasterCursor* master, QObject* parent = nullptr);

    void open();
    void close();
    // Reads the data row of the current master row again.
    void refresh();

private:
    void follow();
    MasterCursor* m_master;
};

Q_DECLARE_METATYPE(CursorState)
