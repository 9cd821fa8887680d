#include "DM_QZ3.h"

#include "BusyScope.h"
#include "Clock.h"
#include "EndSignals.h"
#include "SchemaCheck.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

TDataModule_QZ3* DataModule_QZ3 = nullptr;

namespace {
const QString kEintragId = QStringLiteral("EINTRAG_ID");
}

TDataModule_QZ3::TDataModule_QZ3(QObject* parent)
    : QObject(parent), m_read(&m_att), m_free(&m_att),
      m_stamm(new MasterCursor(QString::fromLatin1(kTableStammData))),
      m_data(new DetailCursor(QString::fromLatin1(kTableData), m_stamm)) {
    m_read.setOptions(readOptions());
    fb::TransactionOptions free;
    free.readCommitted = true;
    m_free.setOptions(free);
    const auto ensure = [this] { ensureConnected(); };
    m_stamm->bind(&m_att, &m_read, ensure);
    m_data->bind(&m_att, &m_read, ensure);
    m_stamm->knownCount = [this](DisplayMode mode) { return knownCount(mode); };
    if (!DataModule_QZ3)
        DataModule_QZ3 = this;
}

TDataModule_QZ3::~TDataModule_QZ3() {
    try {
        Disconnect();
    } catch (...) {
    }
    // The cursors hold statements of the attachment: they go before it.
    delete m_data;
    delete m_stamm;
    if (DataModule_QZ3 == this)
        DataModule_QZ3 = nullptr;
}

QString TDataModule_QZ3::connectionLostLine(const QString& server) {
    return QStringLiteral("Die Verbindung zum Datenbankserver \"%1\" ist unterbrochen.").arg(server);
}

fb::Attachment TDataModule_QZ3::attachTo(const DatabaseName& name) const {
    if (!name.isServer())
        return fb::Attachment::attach(m_dbName, m_userName, m_password);
    fb::ServerSettings settings = m_serverSettings;
    settings.role = m_role;
    fb::Attachment att =
        fb::Attachment::attachRemote(m_dbName, m_userName, m_password, settings, name.server());
    att.setLostConnectionLine(connectionLostLine(name.server()));
    return att;
}

void TDataModule_QZ3::Connect(const QString& dbName, const QString& userName, const QString& password) {
    if (m_att.isAttached())
        Disconnect();
    m_reconnect = false;
    m_dbName = dbName;
    m_userName = userName;
    m_password = password;
    m_role.clear();
    m_rights = DatabaseRights::local();
    const DatabaseName name = DatabaseName::classify(dbName);
    fb::Attachment att;
    try {
        att = attachTo(name);
        // Firebird 3 applies a role only when the connection names it: connected again with
        // the user's role that gives the most rights.
        if (name.isServer()) {
            if (QString role = DatabaseAccess::bestRole(att); !role.isEmpty()) {
                att.detach();
                m_role = std::move(role);
                att = attachTo(name);
            }
        }
    } catch (const FbError& e) {
        if (!name.isServer())
            throw;
        throw FbError(name.connectionFailedLine() + QStringLiteral("\r\n\r\n") + e.message(), e.codes());
    }
    // A database that is not the program's is only looked at: no row is read or written,
    // and the module stays unconnected.
    try {
        checkRecordTables(att);
        m_rights = DatabaseAccess::currentRights(att);
    } catch (const FbError& e) {
        // A connection lost while looking stays a failure of the connection.
        if (!name.isServer())
            throw;
        throw FbError(name.connectionFailedLine() + QStringLiteral("\r\n\r\n") + e.message(), e.codes());
    } catch (const SurkError& e) {
        if (!name.isServer())
            throw;
        throw SurkError(name.connectionFailedLine() + QStringLiteral("\r\n\r\n") + e.message());
    }
    m_att = std::move(att);
    m_shared = name.isServer();
    m_counts.forget();
    m_ids.forget();
    m_freeSqlPending = false;
    try {
        SetTablesActive(true);
    } catch (...) {
        try {
            SetTablesActive(false);
            m_read.forget();
        } catch (...) {
        }
        try {
            m_att.detach();
        } catch (...) {
        }
        throw;
    }
    m_reconnect = true;
}

void TDataModule_QZ3::ensureConnected() {
    if (!m_reconnect || (m_att.isAttached() && !m_att.isLost()))
        return;
    reconnect();
}

void TDataModule_QZ3::reconnect() {
    const DatabaseName name = DatabaseName::classify(m_dbName);
    const QString line = connectionLostLine(name.server());
    // What belongs to the broken connection goes without a word to the server.
    m_stamm->dropConnection();
    m_data->dropConnection();
    m_read.forget();
    m_free.forget();
    m_counts.forget();
    m_ids.forget();
    try {
        m_del.rollback();
    } catch (...) {
    }
    try {
        m_att.detach();
    } catch (...) {
    }
    // A program that is ending does not start a new connection.
    if (endRequested())
        throw ConnectionLostError(line);
    try {
        m_att = attachTo(name);
    } catch (const FbError& e) {
        throw ConnectionLostError(line + QStringLiteral("\r\n\r\n") + e.message(), e.codes());
    }
}

fb::TransactionOptions TDataModule_QZ3::readOptions() {
    fb::TransactionOptions o;
    o.readCommitted = true;
    o.readOnly = true;
    return o;
}

fb::TransactionOptions TDataModule_QZ3::writeOptions(bool inserting) const {
    fb::TransactionOptions o;
    o.readCommitted = true;
    o.lockTimeoutSeconds = m_lockTimeout;
    o.noWait = inserting;
    return o;
}

fb::TransactionOptions TDataModule_QZ3::snapshotOptions() const {
    fb::TransactionOptions o;
    o.lockTimeoutSeconds = m_lockTimeout;
    return o;
}

void TDataModule_QZ3::setLockTimeout(int seconds) {
    m_lockTimeout = seconds;
}

void TDataModule_QZ3::Disconnect() {
    m_reconnect = false;
    if (!m_att.isAttached())
        return;
    // Each step on its own: a broken connection must not keep the others from ending.
    try {
        SetTablesActive(false);
    } catch (...) {
    }
    try {
        m_free.commit();
    } catch (...) {
        m_free.forget();
    }
    m_read.forget();
    try {
        m_del.rollback();
    } catch (...) {
    }
    m_att.detach();
    m_counts.forget();
    m_ids.forget();
}

void TDataModule_QZ3::SetTablesActive(bool on) {
    if (on) {
        m_stamm->reopen();
        m_data->open();
    } else {
        m_stamm->close();
        m_data->close();
    }
}

TableCursor& TDataModule_QZ3::cursor(TTableSel table) const {
    if (table == tsData)
        return *m_data;
    return *m_stamm;
}

std::unique_ptr<TPers_Data> TDataModule_QZ3::GetPersData() const {
    auto p = std::make_unique<TPers_Data>();
    p->ID = m_stamm->intValue(kEintragId);
    p->Name = m_stamm->text(QStringLiteral("NAME"));
    p->Vorname = m_stamm->text(QStringLiteral("VORNAME"));
    p->GebDatum = m_stamm->text(QStringLiteral("GEB_DATUM"));
    p->PatNr = m_stamm->text(QStringLiteral("PATNUMMER"));
    p->FallNr = m_stamm->text(QStringLiteral("FALLNUMMER"));
    return p;
}

QString TDataModule_QZ3::GetFieldText(const QString& column, TTableSel table) const {
    return cursor(table).text(column);
}

int TDataModule_QZ3::GetFieldInt(const QString& column, TTableSel table) const {
    return cursor(table).intValue(column);
}

int TDataModule_QZ3::queryInt(const QString& sql) {
    // In the read transaction, which ends with the last read under way.
    ensureConnected();
    ReadUse use(&m_read);
    const QVariant v = fb::selectScalar(m_att, m_read.get(), sql);
    use.done();
    return v.isValid() ? v.toInt() : 0;
}

int TDataModule_QZ3::CountInterrupted() {
    if (const std::optional<ModeCounts::Values> kept = keptCounts())
        return kept->interrupted;
    const BusyScope busy;
    return queryInt(
        QStringLiteral("Select Count(*) As Anzahl From SURK_QZ3_STAMMDATA Where IS_CHECHKED = 0"));
}

std::optional<ModeCounts::Values> TDataModule_QZ3::keptCounts() {
    if (!keepsCounts() || !m_att.isAttached())
        return std::nullopt;
    if (!m_counts.isKnown()) {
        const BusyScope busy;
        ReadUse use(&m_read);
        m_counts.load(m_att, m_read.get());
        use.done();
        m_ids.knowId(m_counts.values().maxId);
    }
    return m_counts.values();
}

std::optional<int> TDataModule_QZ3::knownCount(DisplayMode mode) {
    // Only a display mode's own count is kept; a restriction (a search) is counted.
    if (!keepsCounts())
        return std::nullopt;
    keptCounts();
    return m_counts.countFor(mode);
}

std::optional<int> TDataModule_QZ3::largestId() {
    ReadUse use(&m_read);
    const std::optional<int> largest = m_ids.largestId(m_att, m_read.get());
    use.done();
    return largest;
}

int TDataModule_QZ3::newRecordId() {
    // "Neuer" after the connection to the server broke connects again first.
    ensureConnected();
    const std::optional<int> largest = largestId();
    return largest ? *largest + 1 : 1;
}

void TDataModule_QZ3::recordsRegistered(int wereNotExported, int wereOther) {
    if (keepsCounts() && m_counts.isKnown())
        m_counts.rowsRegistered(wereNotExported, wereOther);
}

void TDataModule_QZ3::countsChanged() {
    m_counts.forget();
}

std::optional<RecordValue> TDataModule_QZ3::listedRecord() {
    if (!m_stamm->hasCurrentRow())
        return std::nullopt;
    return RecordValue::fromRows(m_stamm->rowHash(m_stamm->currentValues()),
                                 m_data->hasCurrentRow() ? m_data->rowHash(m_data->currentValues())
                                                         : QVariantHash());
}

RecordValue TDataModule_QZ3::openRecord(const RecordValue& listed) {
    const int key = listed.id();
    QVector<QVariant> master;
    if (!m_stamm->readRow(key, master))
        throw RecordConflictError(RecordConflictError::Action::Open);
    // Another record under the same id (the listed one deleted, its id given again), or this
    // one with another identity: the user chose something else.
    const RecordValue now = RecordValue::fromRows(m_stamm->rowHash(master), {});
    for (const QString& name : MasterCursor::identityColumns())
        if (now.value(RecordTable::Stammdata, name) != listed.value(RecordTable::Stammdata, name))
            throw RecordConflictError(RecordConflictError::Action::Open);
    // A change stored at another workstation is what gets changed; the list shows it too.
    m_stamm->rowReadAgain(key, master);
    QVector<QVariant> data;
    if (!m_data->readRow(key, data))
        throw SurkError(QStringLiteral("Die Tabelle %1 ist leer.").arg(QString::fromLatin1(kTableData)));
    return RecordValue::fromRows(m_stamm->rowHash(master), m_data->rowHash(data));
}

TDataModule_QZ3::Arrival TDataModule_QZ3::arrivalOf(const StoreAttempt& attempt) {
    // Read committed: an attempt whose commit is still on its way (a stopped server) is not
    // seen yet.
    const int key = attempt.value.id();
    QVector<QVariant> master;
    QVector<QVariant> data;
    const bool hasMaster = m_stamm->readRow(key, master);
    const bool hasData = m_data->readRow(key, data);
    const auto holds = [&](const RecordValue& v) {
        return hasMaster && hasData &&
               m_stamm->sameValues(master, m_stamm->rowOf(v.row(RecordTable::Stammdata))) &&
               m_data->sameValues(data, m_data->rowOf(v.row(RecordTable::Data)));
    };
    if (holds(attempt.value))
        return Arrival::Arrived;
    if (attempt.original ? holds(*attempt.original) : !hasMaster && !hasData)
        return Arrival::NotYet;
    // Another record under the id, or the record changed or deleted elsewhere: this attempt
    // can never arrive now.
    return Arrival::Never;
}

void TDataModule_QZ3::recordDiscarded() {
    // Nothing of an abandoned record is in the database unless an uncertain commit arrived;
    // that is not looked after any more.
    m_uncertain.reset();
}

namespace {

// The id a value goes to. The record number follows while it names the id before or the one
// the record was shown under.
void moveTo(RecordValue& value, int id, int shownId = 0) {
    const int before = value.id();
    if (before == id)
        return;
    const QString number = value.text(RecordTable::Data, QStringLiteral("DATENSATZNR")).trimmed();
    value.setId(id);
    if (number.isEmpty() || number == QString::number(before) || (shownId != 0 && number == QString::number(shownId)))
        value.setValue(RecordTable::Data, QStringLiteral("DATENSATZNR"), QString::number(id));
}

} // namespace

RecordValue TDataModule_QZ3::storeRecord(const RecordValue& value,
                                         const std::optional<RecordValue>& original) {
    ensureConnected();
    RecordValue stored = value;
    // What the database holds of this record when it is written: for a change the record as
    // it was opened, for a new one nothing, unless an earlier attempt arrived.
    std::optional<RecordValue> base = original;
    const int shownId = value.id();
    // Both rows of the value, checked against their columns before anything is written.
    (void)m_stamm->rowOf(stored.row(RecordTable::Stammdata));
    (void)m_data->rowOf(stored.row(RecordTable::Data));
    // The flags the table holds for a changed record, so that the kept counts can follow.
    const auto flagsOf = [](const RecordValue& r) {
        return std::pair{r.number(RecordTable::Stammdata, QStringLiteral("IS_CHECHKED")),
                         r.number(RecordTable::Stammdata, QStringLiteral("IS_EXPORTED"))};
    };
    const std::pair<int, int> before = original ? flagsOf(*original) : std::pair{0, 0};
    const auto finish = [&] {
        const int id = stored.id();
        m_ids.knowId(id);
        if (keepsCounts() && m_counts.isKnown()) {
            if (original)
                m_counts.rowRemoved(before.first, before.second);
            const std::pair<int, int> after = flagsOf(stored);
            m_counts.rowAdded(id, after.first, after.second);
        }
        return stored;
    };
    // An attempt of another record is not this one's business.
    if (m_uncertain && (m_uncertain->original.has_value() != original.has_value() ||
                        (original && m_uncertain->original->id() != original->id())))
        m_uncertain.reset();
    // An earlier attempt of this record whose commit was under way when the connection broke
    // may have arrived, or may still arrive: a stopped server carries it out when it goes on.
    // It is settled before anything else is written, and stays remembered until it is, also
    // when looking loses the connection again. Returns true when nothing is left to write.
    const auto settle = [&] {
        if (!m_uncertain)
            return false;
        switch (arrivalOf(*m_uncertain)) {
        case Arrival::Arrived:
            // It is the record in the database now: this store changes it.
            base = m_uncertain->value;
            moveTo(stored, base->id());
            m_uncertain.reset();
            return m_stamm->sameValues(m_stamm->rowOf(stored.row(RecordTable::Stammdata)),
                                       m_stamm->rowOf(base->row(RecordTable::Stammdata))) &&
                   m_data->sameValues(m_data->rowOf(stored.row(RecordTable::Data)),
                                      m_data->rowOf(base->row(RecordTable::Data)));
        case Arrival::NotYet:
            // It may still come: this attempt goes where it went, and waits for its rows.
            if (!base)
                moveTo(stored, m_uncertain->value.id());
            return false;
        case Arrival::Never:
            m_uncertain.reset();
            return false;
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        if (settle())
            return finish();
        const bool inserting = !base;
        const bool earlier = m_uncertain.has_value();
        // Both rows or neither: a transaction of its own, committed or rolled back as a whole.
        fb::Transaction tra;
        try {
            tra.start(m_att, writeOptions(inserting && !earlier));
            const QVector<QVariant> master = m_stamm->rowOf(stored.row(RecordTable::Stammdata));
            const QVector<QVariant> data = m_data->rowOf(stored.row(RecordTable::Data));
            if (inserting) {
                m_data->insertRow(tra, data);
                m_stamm->insertRow(tra, master);
            } else {
                // Another workstation may have changed or deleted the record since it was
                // opened here; its rows are locked for this transaction from now on.
                const int key = base->id();
                const QVector<QVariant> dataBefore = m_data->rowOf(base->row(RecordTable::Data));
                const QVector<QVariant> masterBefore = m_stamm->rowOf(base->row(RecordTable::Stammdata));
                checkUnchanged(*m_data, tra, dataBefore, key, RecordConflictError::Action::Store);
                checkUnchanged(*m_stamm, tra, masterBefore, key, RecordConflictError::Action::Store);
                m_data->updateRow(tra, key, data, dataBefore);
                m_stamm->updateRow(tra, key, master, masterBefore);
            }
            // These rows are written and held: an earlier attempt can no longer arrive. From
            // here on this one may.
            m_uncertain = StoreAttempt{stored, base};
            tra.commit();
            m_uncertain.reset();
            break;
        } catch (const ConnectionLostError&) {
            // Lost before the commit went out: the server rolls this attempt back, and an
            // earlier one stays as uncertain as it was. Lost on the commit: this one is.
            throw;
        } catch (const RecordConflictError& e) {
            try {
                tra.rollback();
            } catch (...) {
            }
            // Changed meanwhile, perhaps by the earlier attempt arriving, or held by it:
            // settle again while there is time.
            if (!earlier || clock.elapsed() >= kStoreWithinMs)
                throw;
            if (e.reason() == RecordConflictError::Reason::Held && attempt >= kMaxIdAttempts)
                throw;
        } catch (const FbError& e) {
            try {
                tra.rollback();
            } catch (...) {
            }
            if (earlier && (fb::isKeyCollision(e) || fb::isConcurrencyConflict(e))) {
                // The id is taken or held: by the earlier attempt (settled on the next
                // round) or by another workstation (then the earlier one never arrives).
                if (attempt >= kMaxIdAttempts || clock.elapsed() >= kStoreWithinMs)
                    throw RecordConflictError(RecordConflictError::Action::Store,
                                              RecordConflictError::Reason::Held);
                continue;
            }
            if (inserting && m_shared && fb::isKeyCollision(e)) {
                if (attempt >= kMaxIdAttempts || clock.elapsed() >= kStoreWithinMs)
                    throw RecordConflictError(RecordConflictError::Action::Store,
                                              RecordConflictError::Reason::Busy);
                takeNextFreeId(stored, stored.id(), shownId, attempt);
            } else if (fb::isConcurrencyConflict(e)) {
                throw RecordConflictError(RecordConflictError::Action::Store,
                                          RecordConflictError::Reason::Held);
            } else {
                throw;
            }
        }
    }
    return finish();
}

void TDataModule_QZ3::takeNextFreeId(RecordValue& value, int collidedId, int shownId, int attempt) {
    // Another workstation stored (or is storing) a record with this id. Its row may not be
    // committed yet, so the next id is at least one above the one that collided. A
    // workstation that collides again steps further ahead, so that it does not keep meeting
    // the next record of a faster one.
    const int id = std::max(newRecordId(), collidedId + 1) + (attempt - 1);
    moveTo(value, id, shownId);
}

void TDataModule_QZ3::checkUnchanged(TableCursor& cursor, fb::Transaction& tra,
                                     const QVector<QVariant>& expected, int id,
                                     RecordConflictError::Action action) {
    QVector<QVariant> now;
    try {
        if (!cursor.readLockedRow(tra, id, now) || !cursor.sameValues(now, expected))
            throw RecordConflictError(action);
    } catch (const FbError& e) {
        // Read committed: a change committed elsewhere shows in the values, so a conflict
        // means that another transaction holds the record.
        if (fb::isConcurrencyConflict(e))
            throw RecordConflictError(action, RecordConflictError::Reason::Held);
        throw;
    }
}

void TDataModule_QZ3::DeleteRecord(int id) {
    // The record as the user saw it when confirming, if it is the current one.
    const bool current = m_stamm->hasCurrentRow() && m_stamm->intValue(kEintragId) == id;
    deleteRows(id, current ? m_stamm->currentValues() : QVector<QVariant>(),
               current && m_data->hasCurrentRow() ? m_data->currentValues() : QVector<QVariant>());
}

void TDataModule_QZ3::deleteRecord(const RecordValue& listed) {
    const bool hasData = !listed.row(RecordTable::Data).isEmpty();
    deleteRows(listed.id(), m_stamm->rowOf(listed.row(RecordTable::Stammdata)),
               hasData ? m_data->rowOf(listed.row(RecordTable::Data)) : QVector<QVariant>());
}

void TDataModule_QZ3::deleteRows(int id, const QVector<QVariant>& master, const QVector<QVariant>& data) {
    ensureConnected();
    SetTablesActive(false);
    try {
        try {
            m_del.start(m_att, writeOptions());
            if (!master.isEmpty())
                checkUnchanged(*m_stamm, m_del, master, id, RecordConflictError::Action::Delete);
            if (!data.isEmpty())
                checkUnchanged(*m_data, m_del, data, id, RecordConflictError::Action::Delete);
            // The flags of the row that goes, for the kept counts.
            std::optional<std::pair<int, int>> flags;
            if (keepsCounts() && m_counts.isKnown()) {
                fb::Statement read(m_att, m_del,
                                   QStringLiteral("SELECT IS_CHECHKED, IS_EXPORTED FROM SURK_QZ3_STAMMDATA "
                                                  "WHERE EINTRAG_ID = ?"));
                read.open(m_del, {id});
                if (read.next())
                    flags = std::pair{static_cast<int>(read.value(0).toLongLong()),
                                      static_cast<int>(read.value(1).toLongLong())};
                read.close();
            }
            qint64 masterRows = 0;
            for (const char* table : {kTableData, kTableStammData}) {
                fb::Statement stmt(m_att, m_del,
                                   QStringLiteral("DELETE FROM \"%1\" WHERE EINTRAG_ID = %2")
                                       .arg(QString::fromLatin1(table))
                                       .arg(id));
                stmt.execute(m_del);
                masterRows = stmt.affectedRows();
            }
            // Gone already: deleted at another workstation.
            if (!master.isEmpty() && masterRows == 0)
                throw RecordConflictError(RecordConflictError::Action::Delete);
            m_del.commit();
            if (flags && masterRows > 0)
                m_counts.rowRemoved(flags->first, flags->second);
        } catch (const ConnectionLostError&) {
            throw;
        } catch (const FbError& e) {
            if (fb::isConcurrencyConflict(e))
                throw RecordConflictError(RecordConflictError::Action::Delete,
                                          RecordConflictError::Reason::Held);
            throw;
        }
    } catch (...) {
        try {
            m_del.rollback();
        } catch (...) {
        }
        try {
            SetTablesActive(true);
        } catch (...) {
        }
        throw;
    }
    SetTablesActive(true);
}

std::unique_ptr<fb::Statement> TDataModule_QZ3::openQuery(const QString& sql, const QVariantList& params) {
    fb::Transaction& tra = m_free.get();
    auto stmt = std::make_unique<fb::Statement>(m_att, tra, sql);
    stmt->open(tra, params);
    return stmt;
}

void TDataModule_QZ3::executeSql(const QString& sql, const QVariantList& params) {
    // The statement may change any row: the counts are read again when next needed.
    m_counts.forget();
    m_freeSqlPending = true;
    fb::Transaction& tra = m_free.get();
    fb::Statement stmt(m_att, tra, sql);
    stmt.execute(tra, params);
}

void TDataModule_QZ3::commitRetaining() {
    m_free.commitRetaining();
    // Read committed, the counts could have been read before these changes were committed.
    if (std::exchange(m_freeSqlPending, false))
        m_counts.forget();
}

void TDataModule_QZ3::rollbackRetaining() {
    m_free.rollbackRetaining();
    m_freeSqlPending = false;
}
