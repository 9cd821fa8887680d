#include "TableCursor.h"

#include "AutoTransaction.h"
#include "BusyScope.h"
#include "Cp1252.h"
#include "FbApi.h"
#include "RecordConflict.h"

namespace {

const QString kKey = QStringLiteral("EINTRAG_ID");

// Rows are kept with int for integer columns and the raw bytes for text columns.
QVector<QVariant> rowFrom(const fb::Statement& stmt, const QList<CursorColumn>& cols) {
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

QByteArray rightTrimmed(QByteArray b) {
    while (!b.isEmpty() && b.back() == ' ')
        b.chop(1);
    return b;
}

} // namespace

TableCursor::TableCursor(const QString& tableName, QObject* parent) : QObject(parent), m_table(tableName) {}

TableCursor::~TableCursor() = default;

void TableCursor::bind(fb::Attachment* att, AutoTransaction* tra, std::function<void()> ensureConnection) {
    m_att = att;
    m_tra = tra;
    m_ensureConnection = std::move(ensureConnection);
}

void TableCursor::ensureConnection() {
    if (m_ensureConnection)
        m_ensureConnection();
}

void TableCursor::dropConnection() {
    m_readStmt.reset();
}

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

int TableCursor::columnIndex(const QString& name) const {
    return m_index.value(name.trimmed().toUpper(), -1);
}

const CursorColumn& TableCursor::column(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw SurkError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    return m_columns[i];
}

void TableCursor::setState(CursorState s) {
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void TableCursor::setCurrent(const QVector<QVariant>& values, bool hasRow) {
    m_current = values;
    m_hasRow = hasRow;
    emit currentRowChanged();
}

QVector<QVariant> TableCursor::emptyRow() const {
    return QVector<QVariant>(m_columns.size());
}

int TableCursor::keyOf(const QVector<QVariant>& row) const {
    if (m_keyIndex < 0 || m_keyIndex >= row.size())
        return 0;
    return row[m_keyIndex].toInt();
}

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
    if (v.typeId() == QMetaType::QByteArray)
        return cp1252::decode(v.toByteArray()).trimmed();
    return v.toString().trimmed();
}

int TableCursor::intValue(const QString& name) const {
    const QVariant v = value(name);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().trimmed().toInt();
    return v.toInt();
}

void TableCursor::setValue(const QString& name, const QVariant& v) {
    if (!isEditing())
        throw SurkError(QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus.").arg(m_table));
    const int i = columnIndex(name);
    if (i < 0)
        throw SurkError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    const CursorColumn& c = m_columns[i];
    QVariant stored;
    if (!v.isValid()) {
        stored = QVariant();
    } else if (c.isText) {
        QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : cp1252::encode(v.toString());
        // CHAR pads with blanks anyway; only the significant part has to fit.
        bytes = rightTrimmed(bytes);
        if (bytes.size() > c.width)
            throw SurkError(
                QStringLiteral("Der Text \"%1\" ist zu lang für das Feld %2 (höchstens %3 Zeichen).")
                    .arg(cp1252::decode(bytes), c.name)
                    .arg(c.width));
        stored = bytes.isNull() ? QByteArray("") : bytes;
    } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) {
            stored = QVariant();
        } else {
            bool ok = false;
            const int n = s.toInt(&ok);
            if (!ok)
                throw SurkError(
                    QStringLiteral("'%1' ist kein gültiger Integerwert für das Feld %2.").arg(s, c.name));
            stored = n;
        }
    } else {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw SurkError(QStringLiteral("'%1' ist kein gültiger Integerwert für das Feld %2.")
                                .arg(v.toString(), c.name));
        stored = static_cast<int>(n);
    }
    m_current[i] = stored;
    emit fieldChanged(c.name);
}

void TableCursor::setText(const QString& name, const QString& text) {
    setValue(name, text);
}
void TableCursor::setInt(const QString& name, int v) {
    setValue(name, v);
}
void TableCursor::setNull(const QString& name) {
    setValue(name, QVariant());
}

void TableCursor::edit() {
    if (m_state == CursorState::Edit)
        return;
    if (m_state != CursorState::Browse)
        throw SurkError(QStringLiteral("Die Tabelle %1 ist nicht im Lesemodus.").arg(m_table));
    if (!m_hasRow)
        throw SurkError(QStringLiteral("Die Tabelle %1 ist leer.").arg(m_table));
    m_original = m_current;
    m_originalKey = keyOf(m_current);
    setState(CursorState::Edit);
}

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

void TableCursor::writeRow(fb::Transaction& tra) {
    if (!isEditing())
        throw SurkError(QStringLiteral("Die Tabelle %1 ist nicht im Bearbeitungsmodus.").arg(m_table));
    if (m_state == CursorState::Edit) {
        // Another workstation may have changed or deleted the row since it was read here.
        try {
            QVector<QVariant> now;
            if (!readLockedRow(tra, m_originalKey, now) || !sameValues(now, m_original))
                throw RecordConflictError(RecordConflictError::Action::Store);
        } catch (const FbError& e) {
            // A change committed elsewhere shows in the values; a conflict here means that
            // another transaction holds the row (tra reads committed rows).
            if (fb::isConcurrencyConflict(e))
                throw RecordConflictError(RecordConflictError::Action::Store, RecordConflictError::Reason::Held);
            throw;
        }
    }
    QVariantList params;
    QString sql;
    if (m_state == CursorState::Insert) {
        QStringList marks;
        for (int i = 0; i < m_columns.size(); ++i)
            marks << QStringLiteral("?");
        for (const QVariant& v : m_current)
            params.append(v);
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_table, selectList(), marks.join(QStringLiteral(", ")));
    } else {
        // Only the columns that changed: a role may change some columns of a row and not
        // others (the record id, the export registration), and the server checks every
        // column an UPDATE names.
        QStringList sets;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (sameValue(i, m_current[i], m_original.value(i)))
                continue;
            sets << m_columns[i].name + QStringLiteral(" = ?");
            params.append(m_current[i]);
        }
        if (sets.isEmpty()) {
            m_written = true;
            return;
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE EINTRAG_ID = ?")
                  .arg(m_table, sets.join(QStringLiteral(", ")));
        params.append(m_originalKey);
    }
    fb::Statement stmt(*m_att, tra, sql);
    try {
        stmt.execute(tra, params);
    } catch (const FbError& e) {
        if (m_state == CursorState::Edit && fb::isConcurrencyConflict(e))
            throw RecordConflictError(RecordConflictError::Action::Store, RecordConflictError::Reason::Held);
        throw;
    }
    m_written = true;
}

void TableCursor::finishPost() {
    if (!isEditing())
        return;
    const bool wasInsert = m_state == CursorState::Insert;
    m_written = false;
    m_original.clear();
    setState(CursorState::Browse);
    afterPost(wasInsert);
}

void TableCursor::cancel() {
    if (!isEditing())
        return;
    const bool wasInsert = m_state == CursorState::Insert;
    m_written = false;
    setState(CursorState::Browse);
    if (!wasInsert)
        setCurrent(m_original, true);
    m_original.clear();
    afterCancel(wasInsert);
}

// ---------------------------------------------------------------------------------------

MasterCursor::~MasterCursor() = default;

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

void MasterCursor::open(const QString& condition, const QVariantList& params, const QStringList& orderBy) {
    QStringList order;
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
    m_condition = condition.trimmed();
    m_params = params;
    m_orderBy = order;

    ensureConnection();
    loadColumns();
    holdRead();
    fb::Transaction& tra = m_tra->get();
    const QString where = m_condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_condition;
    QString sql = QStringLiteral("SELECT %1 FROM %2%3").arg(selectList(), m_table, where);
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_orderBy.join(QStringLiteral(", "));

    try {
        const BusyScope busy;
        auto stmt = std::make_unique<fb::Statement>(*m_att, tra, sql);
        const std::optional<int> known = knownCount ? knownCount(m_condition, m_params) : std::nullopt;
        if (!known || *known > 0)
            stmt->open(tra, m_params);
        QVector<QVector<QVariant>> ahead;
        int total = 0;
        if (known)
            total = *known;
        else
            total = countRows(tra, where, stmt, ahead);
        emit aboutToReset();
        m_select = std::move(stmt);
        m_total = total;
        m_exactTotal = known.has_value();
        m_ahead = std::move(ahead);
        m_eof = !m_select->isOpen();
        m_rows.clear();
        m_localInserts.clear();
        m_currentIndex = -1;
        setState(CursorState::Browse);
        emit wasReset();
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

int MasterCursor::countRows(fb::Transaction& tra, const QString& where,
                            std::unique_ptr<fb::Statement>& select, QVector<QVector<QVariant>>& ahead) {
    // A search mostly selects a few records: reading them counts them as well, where a
    // COUNT(*) would read the whole table a second time.
    while (ahead.size() < kCountAhead) {
        if (!select->next())
            return static_cast<int>(ahead.size());
        ahead.append(rowFrom(*select, m_columns));
    }
    return fb::selectScalar(*m_att, tra, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(m_table, where),
                            m_params)
        .toInt();
}

int MasterCursor::rowsStillToRead() const {
    if (!m_exactTotal)
        return std::numeric_limits<int>::max();
    // A row being inserted is not in the table yet, nor in the count.
    const int listed = rowCount() - (m_state == CursorState::Insert ? 1 : 0);
    return m_total - listed - static_cast<int>(m_ahead.size());
}

void MasterCursor::reopen() {
    open(m_condition, m_params, m_orderBy);
}

void MasterCursor::closeCursor() noexcept {
    try {
        m_select.reset();
    } catch (...) {
    }
    m_eof = true;
    m_ahead.clear();
    m_exactTotal = false;
}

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
    m_localInserts.clear();
    m_currentIndex = -1;
    m_total = 0;
    m_original.clear();
    m_written = false;
    setState(CursorState::Inactive);
    emit wasReset();
    setCurrent({}, false);
    releaseRead();
}

bool MasterCursor::canFetchMore() const {
    // While a call waits for the server, reading ahead waits too.
    return isActive() && !fb::isWaitingForServer() &&
           (!m_ahead.isEmpty() || (!m_eof && m_select && rowsStillToRead() > 0));
}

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
        // A row this cursor inserted itself is already in the list.
        if (m_localInserts.contains(keyOf(row)))
            continue;
        batch.append(std::move(row));
    }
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
    if (row == m_currentIndex && isEditing())
        return m_current.value(column);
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
        if (i >= rowCount() && (!canFetchMore() || fetchMore(256) == 0))
            return false;
        if (keyOf(m_rows[i]) == eintragId)
            return setCurrentIndex(i);
    }
}

void MasterCursor::insert() {
    if (m_state != CursorState::Browse)
        throw SurkError(QStringLiteral("Die Tabelle %1 ist nicht im Lesemodus.").arg(m_table));
    const int at = m_currentIndex >= 0 ? m_currentIndex : 0;
    emit rowsAboutToBeInserted(at, at);
    m_rows.insert(at, emptyRow());
    emit rowsInserted(at, at);
    m_currentIndex = at;
    m_original.clear();
    setState(CursorState::Insert);
    setCurrent(emptyRow(), true);
    if (afterInsertHook)
        afterInsertHook();
}

void MasterCursor::edit() {
    if (m_state == CursorState::Browse && m_hasRow && m_currentIndex >= 0 && m_currentIndex < rowCount()) {
        QVector<QVariant> now;
        if (!readRow(keyOf(m_current), now))
            throw RecordConflictError(RecordConflictError::Action::Open);
        // Another record under the same id (the listed one deleted, its id given again), or
        // this one with another identity: the user chose something else.
        for (const QString& name : identityColumns()) {
            const int i = columnIndex(name);
            if (i >= 0 && !sameValue(i, now.value(i), m_current.value(i)))
                throw RecordConflictError(RecordConflictError::Action::Open);
        }
        if (!sameValues(now, m_current)) {
            m_rows[m_currentIndex] = now;
            setCurrent(now, true);
            emit rowDataChanged(m_currentIndex);
        }
    }
    TableCursor::edit();
}

void MasterCursor::cancel() {
    if (!isEditing())
        return;
    TableCursor::cancel();
    if (afterCancelHook)
        afterCancelHook();
}

void MasterCursor::afterPost(bool wasInsert) {
    if (m_currentIndex < 0 || m_currentIndex >= rowCount())
        return;
    m_rows[m_currentIndex] = m_current;
    if (wasInsert) {
        m_localInserts.insert(keyOf(m_current));
        ++m_total;
    }
    emit rowDataChanged(m_currentIndex);
}

void MasterCursor::afterCancel(bool wasInsert) {
    if (!wasInsert) {
        if (m_currentIndex >= 0)
            emit rowDataChanged(m_currentIndex);
        return;
    }
    const int at = m_currentIndex;
    if (at >= 0 && at < rowCount()) {
        emit rowsAboutToBeRemoved(at, at);
        m_rows.removeAt(at);
        emit rowsRemoved(at, at);
    }
    if (rowCount() == 0)
        fetchMore(1);
    if (rowCount() == 0) {
        m_currentIndex = -1;
        setCurrent(emptyRow(), false);
    } else {
        makeCurrent(std::clamp(at, 0, rowCount() - 1));
    }
}

// ---------------------------------------------------------------------------------------

DetailCursor::DetailCursor(const QString& tableName, MasterCursor* master, QObject* parent)
    : TableCursor(tableName, parent), m_master(master) {
    connect(m_master, &TableCursor::currentRowChanged, this, &DetailCursor::follow);
}

void DetailCursor::open() {
    if (isActive())
        return;
    loadColumns();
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
    m_original.clear();
    m_written = false;
    setState(CursorState::Inactive);
    setCurrent({}, false);
}

void DetailCursor::edit() {
    if (m_state == CursorState::Browse && m_master->hasCurrentRow() && m_master->state() != CursorState::Insert) {
        QVector<QVariant> now;
        if (readRow(m_master->intValue(QStringLiteral("EINTRAG_ID")), now)) {
            if (!m_hasRow || !sameValues(now, m_current))
                setCurrent(now, true);
        } else if (m_hasRow) {
            setCurrent(emptyRow(), false);
        }
    }
    TableCursor::edit();
}

void DetailCursor::follow() {
    if (!isActive())
        return;
    // The master moved on: a change of the data row that was not stored is dropped here;
    // the default transaction's rollback removes anything of it that reached the database.
    if (isEditing()) {
        m_original.clear();
        m_written = false;
        setState(CursorState::Browse);
    }
    if (!m_master->hasCurrentRow() || m_master->state() == CursorState::Insert) {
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
    if (found)
        setCurrent(row, true);
    else
        setCurrent(emptyRow(), false);
}

void DetailCursor::refresh() {
    follow();
}

void DetailCursor::insert() {
    if (!isActive())
        throw SurkError(QStringLiteral("Die Tabelle %1 ist nicht geöffnet.").arg(m_table));
    if (isEditing()) {
        m_original.clear();
        m_written = false;
    }
    setState(CursorState::Insert);
    setCurrent(emptyRow(), true);
}

void DetailCursor::cancel() {
    if (!isEditing())
        return;
    const bool wasInsert = m_state == CursorState::Insert;
    TableCursor::cancel();
    if (wasInsert)
        follow();
}
