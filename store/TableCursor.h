#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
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

enum class CursorState { Inactive, Browse, Insert, Edit };

struct CursorColumn {
    QString name;
    bool isText = false; // CHAR(n); otherwise INTEGER
    int width = 0;       // CHAR width in characters (= bytes, charset NONE); 0 for integers
    bool notNull = false;
};

// A cursor on one table whose rows are identified by the integer key column EINTRAG_ID.
// The current row is read by column name; while the cursor is in Insert or Edit the values
// can be changed and are written by writeRow() in the transaction of a store.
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
    // the server. The rows and values in memory, and an insert or change under way, stay.
    virtual void dropConnection();

    const QString& tableName() const { return m_table; }
    CursorState state() const { return m_state; }
    bool isActive() const { return m_state != CursorState::Inactive; }
    bool isEditing() const { return m_state == CursorState::Insert || m_state == CursorState::Edit; }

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

    // Only in Insert or Edit. setText throws SurkError when the text cannot be represented in
    // Windows-1252 or is longer than the column; an empty text on an integer column is NULL.
    void setText(const QString& column, const QString& text);
    void setInt(const QString& column, int value);
    void setNull(const QString& column);
    void setValue(const QString& column, const QVariant& value);

    // Puts the current row into Edit. SurkError when there is no current row or the cursor
    // is not browsing.
    virtual void edit();
    // Abandons the insert or change and returns to Browse.
    virtual void cancel();

    // For the data module's store: writes the row in tra (INSERT, or UPDATE by EINTRAG_ID)
    // without leaving Insert/Edit, and later finishes the post once tra has been committed.
    // On failure the error propagates and the cursor stays in Insert/Edit with its values. A
    // changed row is written only while the table still holds it as it was when edit() began
    // (it is locked for tra meanwhile); otherwise RecordConflictError, also for a row that
    // another transaction holds.
    void writeRow(fb::Transaction& tra);
    void finishPost();

    // The values of the current row, in column order.
    const QVector<QVariant>& currentValues() const { return m_current; }
    // In Edit: the row's values as they were when the change began.
    const QVector<QVariant>& originalValues() const { return m_original; }
    // Reads the row with this key from the table as committed now (read transaction); false
    // if it does not exist.
    bool readRow(int key, QVector<QVariant>& out);
    // Reads the row with this key as the table holds it now and locks it for tra (SELECT ...
    // WITH LOCK); false when there is no such row.
    bool readLockedRow(fb::Transaction& tra, int key, QVector<QVariant>& out);
    // True when both rows hold the same values; texts are compared without the blanks that
    // pad them to their column width.
    bool sameValues(const QVector<QVariant>& a, const QVector<QVariant>& b) const;
    bool sameValue(int column, const QVariant& a, const QVariant& b) const;

signals:
    // A different row became current, the current row's values were reloaded, or there is
    // no current row any more.
    void currentRowChanged();
    void stateChanged(CursorState state);
    // A value of the current row was set by the program (setText/setInt/setNull/setValue).
    void fieldChanged(const QString& column);

protected:
    void loadColumns();
    void setState(CursorState s);
    void setCurrent(const QVector<QVariant>& values, bool hasRow);
    QVector<QVariant> emptyRow() const;
    QString selectList() const;
    void ensureConnection();
    virtual void afterPost(bool wasInsert) { (void)wasInsert; }
    virtual void afterCancel(bool wasInsert) { (void)wasInsert; }
    int keyOf(const QVector<QVariant>& row) const;

    QString m_table;
    fb::Attachment* m_att = nullptr;
    AutoTransaction* m_tra = nullptr;
    QList<CursorColumn> m_columns;
    QHash<QString, int> m_index; // upper-case name -> position
    int m_keyIndex = -1;
    CursorState m_state = CursorState::Inactive;
    QVector<QVariant> m_current;
    QVector<QVariant> m_original; // values before Edit, restored by cancel
    bool m_hasRow = false;
    int m_originalKey = 0;  // key of the row being edited
    bool m_written = false; // writeRow() succeeded, finishPost() pending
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

    // condition: an SQL condition over the table's columns with ? placeholders for params;
    // empty for none. orderBy: column names from orderColumns(), each ascending; SurkError for
    // any other name. A condition the database rejects throws FbError; the cursor stays closed.
    void open(const QString& condition, const QVariantList& params = {}, const QStringList& orderBy = {});
    // Opens again with the last condition, parameters and order.
    void reopen();
    void close();

    const QString& condition() const { return m_condition; }
    const QStringList& orderBy() const { return m_orderBy; }

    // Number of rows satisfying the condition, counted when opened (plus rows inserted since).
    int totalCount() const { return m_total; }

    // The number of rows a condition selects, when the data module knows it without reading
    // the table. The cursor then reads no further than that many rows. Otherwise it reads the
    // rows of a small selection ahead, which counts them, and counts a larger one.
    std::function<std::optional<int>(const QString& condition, const QVariantList& params)> knownCount;
    static constexpr int kCountAhead = 1000;

    // Rows fetched so far (including a row being inserted).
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

    // Starts a new row at the current position in Insert and runs the after-insert hook.
    void insert();
    // Reads the current row again before putting it into Edit, so a change stored at another
    // workstation is what gets edited. RecordConflictError when the row has gone, or when
    // the row under its id is no longer the record as listed (identityColumns).
    void edit() override;
    void dropConnection() override;

    // Hooks of the data module, run right after insert() and right after cancel().
    std::function<void()> afterInsertHook;
    std::function<void()> afterCancelHook;

    void cancel() override;

signals:
    void aboutToReset();
    void wasReset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowDataChanged(int row);

protected:
    void afterPost(bool wasInsert) override;
    void afterCancel(bool wasInsert) override;

private:
    void makeCurrent(int row);
    void closeCursor() noexcept;
    int countRows(fb::Transaction& tra, const QString& where, std::unique_ptr<fb::Statement>& select,
                  QVector<QVector<QVariant>>& ahead);
    // Rows the open statement still has to deliver while the count is known exactly.
    int rowsStillToRead() const;
    // The list's selection keeps the read transaction until it has been read to its end.
    void holdRead();
    void releaseRead();
    bool m_holdsRead = false;

    QString m_condition;
    QVariantList m_params;
    QStringList m_orderBy;
    std::unique_ptr<fb::Statement> m_select;
    bool m_eof = true;
    QVector<QVector<QVariant>> m_rows;
    QVector<QVector<QVariant>> m_ahead; // read while counting, not yet in the list
    bool m_exactTotal = false;          // m_total known exactly: nothing is read beyond it
    QSet<int> m_localInserts;           // keys posted since open, skipped when the open cursor meets them
    int m_currentIndex = -1;
    int m_total = 0;
};

// Cursor on the data table as the detail of a master cursor: it holds only the row whose
// EINTRAG_ID equals the current master row's and follows every change of the current
// master row (except while the master row is being inserted, when insert() starts the row).
class DetailCursor : public TableCursor {
    Q_OBJECT
public:
    DetailCursor(const QString& tableName, MasterCursor* master, QObject* parent = nullptr);

    void open();
    void close();
    // Reads the data row of the current master row again.
    void refresh();
    // Reads the data row again before putting it into Edit, so a change stored at another
    // workstation is what gets edited.
    void edit() override;
    // Starts a new, empty row in Insert (all columns NULL).
    void insert();
    void cancel() override;

private:
    void follow();
    MasterCursor* m_master;
};

Q_DECLARE_METATYPE(CursorState)
