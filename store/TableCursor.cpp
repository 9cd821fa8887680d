/*
 * Reads and writes rows of one record table and presents the master table's selection as a list
 * that grows on demand. TableCursor learns the columns once from SELECT *, keeps rows as vectors
 * of int or raw CP1252 bytes, and converts them to and from hashes. It also reads, locks, inserts
 * and updates single rows; bind must come before any of that. MasterCursor opens a selection by
 * display mode, restriction and order, counts it, and appends rows in batches while it holds the
 * shared read transaction. DetailCursor rereads its own row each time the master's current row
 * changes.
 */
#include "TableCursor.h"

#include "AutoTransaction.h"
#include "BusyScope.h"
#include "Cp1252.h"
#include "FbApi.h"
#include "RecordConflict.h"

#include <algorithm>
#include <limits>

namespace {

const QString kKey = QStringLiteral("EINTRAG_ID");

// Rows are kept with int for integer columns and the raw bytes for text columns.
QVector<QVariant> rowFrom(const fb::Statement& stmt, const QList<CursorColumn>& cols) {
    // NULL stays an invalid variant; an integer column's value is narrowed to int.
    QVector<QVariant> row(cols.size());
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = stmt.value(i);
        if (v.isValid() && !cols[i].isText)
            row[i] = v.toInt();
        else
            row[i] = v;
    }
    return row;
}

// Only trailing blanks are stripped, so " AB  " becomes " AB" and an all-blank value becomes
// empty.
QByteArray rightTrimmed(QByteArray b) {
    while (!b.isEmpty() && b.back() == ' ')
        b.chop(1);
    return b;
}

} // namespace

TableCursor::TableCursor(const QString& tableName, QObject* parent) : QObject(parent), m_table(tableName) {}

TableCursor::~TableCursor() = default;

// The pointers are kept but not owned. The callback may be empty; it runs before each read so the
// owner can reconnect first.
void TableCursor::bind(fb::Attachment* att, AutoTransaction* tra, std::function<void()> ensureConnection) {
    m_att = att;
    m_tra = tra;
    m_ensureConnection = std::move(ensureConnection);
}

void TableCursor::ensureConnection() {
    if (m_ensureConnection)
        m_ensureConnection();
}

// The cached single-row statement belongs to the old connection; the next readRow prepares it
// again.
void TableCursor::dropConnection() {
    m_readStmt.reset();
}

// Runs once: while columns are cached, later calls return at once. Nothing is stored until
// EINTRAG_ID is found, so a failed load leaves the cursor empty and the next call tries again.
void TableCursor::loadColumns() {
    if (!m_columns.isEmpty())
        return;
    if (!m_att || !m_tra)
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    ensureConnection();
    const ReadUse use(m_tra);
    fb::Transaction& tra = m_tra->get();
    fb::Statement stmt(*m_att, tra, QStringLiteral("SELECT * FROM ") + m_table);
    QList<CursorColumn> cols;
    QHash<QString, int> index;
    for (const fb::Column& c : stmt.columns()) {
        CursorColumn cc;
        cc.name = c.field.toUpper();
        cc.isText = c.isText();
        // Width is the CHAR length in bytes for text and 0 for integers; rowOf checks encoded
        // values against it.
        cc.width = cc.isText ? c.length : 0;
        cc.notNull = !c.nullable;
        index.insert(cc.name, static_cast<int>(cols.size()));
        cols.append(cc);
    }
    const int key = index.value(kKey, -1);
    if (key < 0)
        throw SurkError(QStringLiteral("Tabelle %1 hat keine Spalte EINTRAG_ID").arg(m_table));
    m_columns = cols;
    m_index = index;
    m_keyIndex = key;
}

// Names are stored upper-case, so " name " finds NAME; -1 when absent.
int TableCursor::columnIndex(const QString& name) const {
    return m_index.value(name.trimmed().toUpper(), -1);
}

const CursorColumn& TableCursor::column(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw SurkError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    return m_columns[i];
}

QString displayModeCondition(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::All:
        return {};
    case DisplayMode::Interrupted:
        return QStringLiteral("IS_CHECHKED = 0");
    case DisplayMode::Completed:
        return QStringLiteral("IS_CHECHKED = 1");
    case DisplayMode::Exported:
        return QStringLiteral("IS_EXPORTED = 1");
    case DisplayMode::NotExported:
        return QStringLiteral("IS_EXPORTED = 0");
    }
    return {};
}

void TableCursor::setState(CursorState s) {
    m_state = s;
}

void TableCursor::setCurrent(const QVector<QVariant>& values, bool hasRow) {
    m_current = values;
    m_hasRow = hasRow;
    emit currentRowChanged();
}

QVector<QVariant> TableCursor::emptyRow() const {
    return QVector<QVariant>(m_columns.size());
}

// Returns 0 when the key column is unknown or the row is too short, as an empty row is before the
// columns are loaded.
int TableCursor::keyOf(const QVector<QVariant>& row) const {
    if (m_keyIndex < 0 || m_keyIndex >= row.size())
        return 0;
    return row[m_keyIndex].toInt();
}

// Columns appear in m_columns order, so every row vector, SELECT list and INSERT list line up
// position by position.
QString TableCursor::selectList() const {
    QStringList names;
    for (const CursorColumn& c : m_columns)
        names << c.name;
    return names.join(QStringLiteral(", "));
}

bool TableCursor::readRow(int key, QVector<QVariant>& out) {
    ensureConnection();
    const ReadUse use(m_tra);
    fb::Transaction& tra = m_tra->get();
    // Prepared on first use and reused for every key; dropConnection and close discard it.
    if (!m_readStmt)
        m_readStmt = std::make_unique<fb::Statement>(
            *m_att, tra, QStringLiteral("SELECT %1 FROM %2 WHERE EINTRAG_ID = ?").arg(selectList(), m_table));
    m_readStmt->open(tra, {key});
    const bool found = m_readStmt->next();
    if (found) {
        out = rowFrom(*m_readStmt, m_columns);
        m_readStmt->close();
    }
    return found;
}

QVariant TableCursor::value(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw SurkError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    if (!m_hasRow || i >= m_current.size())
        return {};
    return m_current[i];
}

QString TableCursor::text(const QString& name) const {
    const QVariant v = value(name);
    if (!v.isValid())
        return {};
    // Text columns are held as bytes, decoded from CP1252 and trimmed at both ends.
    if (v.typeId() == QMetaType::QByteArray)
        return cp1252::decode(v.toByteArray()).trimmed();
    return v.toString().trimmed();
}

int TableCursor::intValue(const QString& name) const {
    const QVariant v = value(name);
    if (!v.isValid())
        return 0;
    // A number held in a text column is parsed after trimming; anything unparsable yields 0.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().trimmed().toInt();
    return v.toInt();
}

QVariantHash TableCursor::rowHash(const QVector<QVariant>& row) const {
    QVariantHash hash;
    for (qsizetype i = 0; i < m_columns.size() && i < row.size(); ++i)
        hash.insert(m_columns[i].name, row[i]);
    return hash;
}

// Builds a row for storing. Columns that are missing, invalid or null in values stay NULL. Text is
// encoded and checked against its width, and numbers are checked to fit an int.
QVector<QVariant> TableCursor::rowOf(const QVariantHash& values) const {
    QVector<QVariant> row = emptyRow();
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const CursorColumn& c = m_columns[i];
        const QVariant v = values.value(c.name);
        if (!v.isValid() || v.isNull())
            continue;
        if (c.isText) {
            // CHAR pads with blanks anyway; only the significant part has to fit.
            const QByteArray bytes = rightTrimmed(
                v.typeId() == QMetaType::QByteArray ? v.toByteArray() : cp1252::encode(v.toString()));
            // Width counts encoded bytes after the right trim: with width 10, "Müller    " is 6
            // bytes and fits.
            if (bytes.size() > c.width)
                throw SurkError(
                    QStringLiteral("Der Text \"%1\" ist zu lang für das Feld %2 (höchstens %3 Zeichen).")
                        .arg(cp1252::decode(bytes), c.name)
                        .arg(c.width));
            // A null byte array is replaced by an empty one, so the column gets a value rather
            // than NULL.
            row[i] = bytes.isNull() ? QByteArray("") : bytes;
            continue;
        }
        bool ok = false;
        // Strings and byte arrays are parsed after trimming, so " 42 " gives 42; other types
        // convert directly.
        const qlonglong n = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray
                                ? v.toString().trimmed().toLongLong(&ok)
                                : v.toLongLong(&ok);
        // The range test on the 64-bit value refuses 3000000000, which a plain cast to int would
        // wrap.
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw SurkError(QStringLiteral("'%1' ist kein gültiger Integerwert für das Feld %2.")
                                .arg(v.toString(), c.name));
        row[i] = static_cast<int>(n);
    }
    return row;
}

// WITH LOCK in the caller's transaction holds the row against other writers until that transaction
// ends. The statement is prepared on each call, unlike readRow's cached one.
bool TableCursor::readLockedRow(fb::Transaction& tra, int key, QVector<QVariant>& out) {
    fb::Statement stmt(
        *m_att, tra,
        QStringLiteral("SELECT %1 FROM %2 WHERE EINTRAG_ID = ? WITH LOCK").arg(selectList(), m_table));
    stmt.open(tra, {key});
    if (!stmt.next())
        return false;
    out = rowFrom(stmt, m_columns);
    stmt.close();
    return true;
}

// NULL equals only NULL. Text compares after the right trim, so "AB" and "AB  " match as CHAR
// padding makes them; integers compare as 64-bit numbers.
bool TableCursor::sameValue(int column, const QVariant& a, const QVariant& b) const {
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (m_columns.value(column).isText)
        return rightTrimmed(a.toByteArray()) == rightTrimmed(b.toByteArray());
    return a.toLongLong() == b.toLongLong();
}

bool TableCursor::sameValues(const QVector<QVariant>& a, const QVector<QVariant>& b) const {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameValue(i, a[i], b[i]))
            return false;
    return true;
}

// Every column is written in selectList order, with one placeholder each.
void TableCursor::insertRow(fb::Transaction& tra, const QVector<QVariant>& row) {
    QStringList marks;
    for (int i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    fb::Statement stmt(*m_att, tra,
                       QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(m_table, selectList(), marks.join(QStringLiteral(", "))));
    stmt.execute(tra, QVariantList(row.cbegin(), row.cend()));
}

void TableCursor::updateRow(fb::Transaction& tra, int updateKey, const QVector<QVariant>& row,
                            const QVector<QVariant>& before) {
    // Only the columns that changed: a role may change some columns of a row and not others
    // (the record id, the export registration), and the server checks every column an UPDATE
    // names.
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (sameValue(i, row.value(i), before.value(i)))
            continue;
        sets << m_columns[i].name + QStringLiteral(" = ?");
        params.append(row.value(i));
    }
    // When no column changed, no statement is run.
    if (sets.isEmpty())
        return;
    // The key goes last to match the WHERE placeholder that follows the SET ones.
    params.append(updateKey);
    fb::Statement stmt(*m_att, tra,
                       QStringLiteral("UPDATE %1 SET %2 WHERE EINTRAG_ID = ?")
                           .arg(m_table, sets.join(QStringLiteral(", "))));
    stmt.execute(tra, params);
}

// ---------------------------------------------------------------------------------------

MasterCursor::~MasterCursor() = default;

// These are the same seven columns that are allowed in ORDER BY.
const QStringList& MasterCursor::identityColumns() {
    return orderColumns();
}

const QStringList& MasterCursor::orderColumns() {
    static const QStringList cols = {
        QStringLiteral("EINTRAG_ID"), QStringLiteral("NAME"),     QStringLiteral("VORNAME"),
        QStringLiteral("GEB_DATUM"),  QStringLiteral("AN_DATUM"), QStringLiteral("PATNUMMER"),
        QStringLiteral("FALLNUMMER"),
    };
    return cols;
}

void MasterCursor::open(DisplayMode mode, const QString& restriction, const QVariantList& params,
                        const QStringList& orderBy) {
    QStringList order;
    // Every sort name is checked before anything is closed, so a bad name leaves the current list
    // as it was; only names from orderColumns reach the ORDER BY text.
    for (const QString& o : orderBy) {
        const QString name = o.trimmed().toUpper();
        if (name.isEmpty())
            continue;
        if (!orderColumns().contains(name))
            throw SurkError(QStringLiteral("Ungültige Sortierspalte: %1").arg(o));
        order << name;
    }
    if (isActive())
        close();
    m_mode = mode;
    m_restriction = restriction.trimmed();
    m_params = params;
    m_orderBy = order;

    ensureConnection();
    loadColumns();
    // The shared read transaction stays held while the selection has rows to deliver; fetchMore
    // and close release it.
    holdRead();
    fb::Transaction& tra = m_tra->get();
    const QString where = whereClause();
    QString sql = QStringLiteral("SELECT %1 FROM %2%3").arg(selectList(), m_table, where);
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_orderBy.join(QStringLiteral(", "));

    try {
        const BusyScope busy;
        auto stmt = std::make_unique<fb::Statement>(*m_att, tra, sql);
        // A count kept elsewhere is used only for a whole display mode; with a restriction the
        // rows are always counted here.
        const std::optional<int> known =
            knownCount && m_restriction.isEmpty() ? knownCount(m_mode) : std::nullopt;
        // A mode known to hold 0 rows is never opened, and m_eof is then set from isOpen below.
        if (!known || *known > 0)
            stmt->open(tra, m_params);
        // Without a known count, the rows read while counting are kept here and listed before more
        // are fetched.
        QVector<QVector<QVariant>> ahead;
        int total = 0;
        if (known)
            total = *known;
        else
            total = countRows(tra, where, stmt, ahead);
        // The new state is assigned only once statement, count and prepared rows have all
        // succeeded.
        emit aboutToReset();
        m_select = std::move(stmt);
        m_total = total;
        // Only a known count limits reading. A count from countRows sets the size shown, and
        // reading still goes on until next() fails.
        m_exactTotal = known.has_value();
        m_ahead = std::move(ahead);
        m_eof = !m_select->isOpen();
        m_rows.clear();
        m_shownAhead.clear();
        m_currentIndex = -1;
        setState(CursorState::Browse);
        emit wasReset();
        // The first row is fetched at once so that the list has a current row.
        fetchMore(1);
        // Nothing to read (a mode known to be empty): the transaction is not needed.
        if (m_eof && m_ahead.isEmpty())
            releaseRead();
    } catch (...) {
        m_select.reset();
        m_eof = true;
        releaseRead();
        throw;
    }
    if (m_rows.isEmpty())
        setCurrent(emptyRow(), false);
    else
        makeCurrent(0);
}

// Reads up to kCountAhead rows; if the selection ends first, their number is the count. With 3
// matches the fourth next() fails and 3 is returned without a COUNT(*).
int MasterCursor::countRows(fb::Transaction& tra, const QString& where,
                            std::unique_ptr<fb::Statement>& select, QVector<QVector<QVariant>>& ahead) {
    // A search mostly selects a few records: reading them counts them as well, where a
    // COUNT(*) would read the whole table a second time.
    while (ahead.size() < kCountAhead) {
        if (!select->next())
            return static_cast<int>(ahead.size());
        ahead.append(rowFrom(*select, m_columns));
    }
    // The table is counted only when more rows remain, with the same WHERE and parameters.
    return fb::selectScalar(*m_att, tra, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(m_table, where),
                            m_params)
        .toInt();
}

// Unlimited without an exact count. Example: a total of 100, 11 listed of which 1 was shown ahead,
// and none in ahead give 100 − 10 − 0 = 90.
int MasterCursor::rowsStillToRead() const {
    if (!m_exactTotal)
        return std::numeric_limits<int>::max();
    // A row listed ahead of its place is still to come from the selection.
    const int listed = rowCount() - static_cast<int>(m_shownAhead.size());
    return m_total - listed - static_cast<int>(m_ahead.size());
}

void MasterCursor::reopen() {
    open(m_mode, m_restriction, m_params, m_orderBy);
}

// Errors from discarding the statement are dropped, so calling this from a catch block or from
// dropConnection adds no second exception.
void MasterCursor::closeCursor() noexcept {
    try {
        m_select.reset();
    } catch (...) {
    }
    m_eof = true;
    m_ahead.clear();
    m_exactTotal = false;
}

// The flag pairs each acquire with exactly one release, however often these are called.
void MasterCursor::holdRead() {
    if (!m_holdsRead) {
        m_tra->acquire();
        m_holdsRead = true;
    }
}

void MasterCursor::releaseRead() {
    if (m_holdsRead) {
        m_holdsRead = false;
        m_tra->release();
    }
}

void MasterCursor::dropConnection() {
    TableCursor::dropConnection();
    // The rows read so far stay listed; the rest is read after the next refresh.
    closeCursor();
    // The flag is cleared without calling release, so a later releaseRead makes no call for the
    // lost connection's hold.
    m_holdsRead = false;
}

void MasterCursor::close() {
    if (!isActive())
        return;
    // The statements go first, so that the list is never reset while the server is asked.
    closeCursor();
    m_readStmt.reset();
    emit aboutToReset();
    m_rows.clear();
    m_shownAhead.clear();
    m_currentIndex = -1;
    m_total = 0;
    setState(CursorState::Inactive);
    emit wasReset();
    setCurrent({}, false);
    // Released last, after the rows and the current row are cleared.
    releaseRead();
}

bool MasterCursor::canFetchMore() const {
    // While a call waits for the server, reading ahead waits too.
    return isActive() && !fb::isWaitingForServer() &&
           (!m_ahead.isEmpty() || (!m_eof && m_select && rowsStillToRead() > 0));
}

// Builds a batch of up to n rows, taking rows read ahead first and then reading the selection, and
// appends it between the insert signals; returns the number appended.
int MasterCursor::fetchMore(int n) {
    if (!canFetchMore() || n <= 0)
        return 0;
    const BusyScope busy;
    QVector<QVector<QVariant>> batch;
    while (static_cast<int>(batch.size()) < n) {
        QVector<QVariant> row;
        if (!m_ahead.isEmpty()) {
            row = m_ahead.takeFirst();
        } else {
            bool more = false;
            // Every row counted is listed: the rest of the table need not be read.
            if (!m_eof && rowsStillToRead() - static_cast<int>(batch.size()) > 0) {
                // A read error ends the selection and frees the transaction before the exception
                // goes on.
                try {
                    more = m_select->next();
                } catch (...) {
                    closeCursor();
                    releaseRead();
                    throw;
                }
            }
            if (more) {
                row = rowFrom(*m_select, m_columns);
            } else {
                m_eof = true;
                break;
            }
        }
        // A row listed ahead of its place is in the list already.
        if (m_shownAhead.remove(keyOf(row)))
            continue;
        // A row skipped because it was shown ahead does not count toward n, so the loop reads on.
        batch.append(std::move(row));
    }
    // With an exact count, the last counted row ends reading without another next() call.
    if (!m_eof && m_ahead.isEmpty() && rowsStillToRead() - static_cast<int>(batch.size()) <= 0) {
        m_eof = true;
    }
    if (m_eof) {
        if (m_select && m_select->isOpen()) {
            try {
                m_select->close();
            } catch (...) {
                // Only the rows the list no longer needs are left unread.
            }
        }
        // Read to its end: the read transaction is not needed for the list any more.
        releaseRead();
    }
    if (batch.isEmpty())
        return 0;
    // Rows go to the end: with 10 listed and 5 fetched, the signals name rows 10 to 14.
    const int first = rowCount();
    const int last = first + static_cast<int>(batch.size()) - 1;
    emit rowsAboutToBeInserted(first, last);
    m_rows.append(batch);
    emit rowsInserted(first, last);
    return static_cast<int>(batch.size());
}

QVariant MasterCursor::rowValue(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[row].value(column);
}

QVariant MasterCursor::rowValue(int row, const QString& column) const {
    return rowValue(row, columnIndex(column));
}

QString MasterCursor::rowText(int row, const QString& column) const {
    const QVariant v = rowValue(row, column);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return cp1252::decode(v.toByteArray()).trimmed();
    return v.toString();
}

void MasterCursor::makeCurrent(int row) {
    m_currentIndex = row;
    setCurrent(m_rows[row], true);
}

bool MasterCursor::setCurrentIndex(int row) {
    if (m_state != CursorState::Browse || row < 0)
        return false;
    // Fetches at least 64 rows per round, so stepping down one row at a time does not ask the
    // server for each row.
    while (row >= rowCount() && canFetchMore())
        fetchMore(std::max(64, row - rowCount() + 1));
    if (row >= rowCount())
        return false;
    if (row != m_currentIndex)
        makeCurrent(row);
    return true;
}

bool MasterCursor::first() {
    return setCurrentIndex(0);
}
bool MasterCursor::prior() {
    return m_currentIndex > 0 && setCurrentIndex(m_currentIndex - 1);
}
bool MasterCursor::next() {
    return setCurrentIndex(m_currentIndex + 1);
}

// Reads the whole remaining selection in steps of 1000 before moving to the last row.
bool MasterCursor::last() {
    if (m_state != CursorState::Browse)
        return false;
    while (canFetchMore())
        fetchMore(1000);
    return rowCount() > 0 && setCurrentIndex(rowCount() - 1);
}

bool MasterCursor::locate(int eintragId) {
    if (m_state != CursorState::Browse)
        return false;
    for (int i = 0;; ++i) {
        // Fetches 256 more rows whenever the scan reaches the end of the list; returns false once
        // nothing more can come.
        if (i >= rowCount() && (!canFetchMore() || fetchMore(256) == 0))
            return false;
        if (keyOf(m_rows[i]) == eintragId)
            return setCurrentIndex(i);
    }
}

bool MasterCursor::showRecord(int eintragId) {
    if (m_state != CursorState::Browse)
        return false;
    for (int i = 0;; ++i) {
        // Only the first kShowWithin rows are searched; beyond them the record is fetched on its
        // own.
        if (i >= rowCount() && (rowCount() >= kShowWithin || !canFetchMore() ||
                                fetchMore(std::min(256, kShowWithin - rowCount())) == 0))
            break;
        if (keyOf(m_rows[i]) == eintragId)
            return setCurrentIndex(i);
    }
    // Further down (or not read yet): listed first, if the selection holds it.
    QVector<QVariant> row;
    {
        ensureConnection();
        const ReadUse use(m_tra);
        fb::Transaction& tra = m_tra->get();
        const QString where = whereClause();
        // Uses the same WHERE and parameters plus the key, giving for example " WHERE (…) AND
        // IS_CHECHKED = 0 AND EINTRAG_ID = ?", so a record outside the selection is not shown.
        fb::Statement stmt(*m_att, tra,
                           QStringLiteral("SELECT %1 FROM %2%3%4 EINTRAG_ID = ?")
                               .arg(selectList(), m_table, where,
                                    where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND")));
        QVariantList params = m_params;
        params.append(eintragId);
        stmt.open(tra, params);
        if (!stmt.next())
            return false;
        row = rowFrom(stmt, m_columns);
        stmt.close();
    }
    emit rowsAboutToBeInserted(0, 0);
    m_rows.insert(0, row);
    // The key is remembered, so fetchMore skips the row when the selection reaches it and
    // rowsStillToRead does not count it as listed.
    m_shownAhead.insert(eintragId);
    emit rowsInserted(0, 0);
    makeCurrent(0);
    return true;
}

// Every listed copy with the key is replaced when its values differ, and the current row is
// updated too.
void MasterCursor::rowReadAgain(int key, const QVector<QVariant>& values) {
    for (int i = 0; i < rowCount(); ++i) {
        if (keyOf(m_rows[i]) != key || sameValues(m_rows[i], values))
            continue;
        m_rows[i] = values;
        if (i == m_currentIndex)
            setCurrent(values, true);
        emit rowDataChanged(i);
    }
}

QString MasterCursor::whereClause() const {
    // The restriction comes first; it is bracketed so that an OR inside it cannot swallow the
    // mode's condition.
    QStringList parts;
    if (!m_restriction.isEmpty())
        parts << QStringLiteral("(") + m_restriction + QStringLiteral(")");
    if (const QString mode = displayModeCondition(m_mode); !mode.isEmpty())
        parts << mode;
    // Example: restriction "NAME = ? OR VORNAME = ?" in mode Interrupted gives " WHERE (NAME = ?
    // OR VORNAME = ?) AND IS_CHECHKED = 0"; with neither, the result is an empty string.
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// ---------------------------------------------------------------------------------------

DetailCursor::DetailCursor(const QString& tableName, MasterCursor* master, QObject* parent)
    : TableCursor(tableName, parent), m_master(master) {
    // Each change of the master's current row rereads this cursor's row.
    connect(m_master, &TableCursor::currentRowChanged, this, &DetailCursor::follow);
}

void DetailCursor::open() {
    if (isActive())
        return;
    loadColumns();
    // The state is set before follow, which does nothing on an inactive cursor; a failure sets it
    // back.
    setState(CursorState::Browse);
    try {
        follow();
    } catch (...) {
        setState(CursorState::Inactive);
        throw;
    }
}

void DetailCursor::close() {
    if (!isActive())
        return;
    m_readStmt.reset();
    setState(CursorState::Inactive);
    setCurrent({}, false);
}

void DetailCursor::follow() {
    if (!isActive())
        return;
    if (!m_master->hasCurrentRow()) {
        setCurrent(emptyRow(), false);
        return;
    }
    QVector<QVariant> row;
    bool found = false;
    try {
        found = readRow(m_master->intValue(QStringLiteral("EINTRAG_ID")), row);
    } catch (const ConnectionLostError&) {
        // Without a connection the row stays unread: every use of it (a change, a store)
        // reads it again once connected.
    }
    // The detail row is the one with the master row's EINTRAG_ID; when there is none or it could
    // not be read, the current row is empty.
    if (found)
        setCurrent(row, true);
    else
        setCurrent(emptyRow(), false);
}

void DetailCursor::refresh() {
    follow();
}
