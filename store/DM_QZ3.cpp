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
    m_stamm->afterInsertHook = [this] { IBTab_StammDataAfterInsert(); };
    m_stamm->afterCancelHook = [this] { IBTab_StammDataAfterCancel(); };
    m_stamm->knownCount = [this](const QString& condition, const QVariantList& params) {
        return knownCount(condition, params);
    };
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

void TDataModule_QZ3::SetFieldInt(int value, const QString& column, TTableSel table) {
    cursor(table).setInt(column, value);
}

void TDataModule_QZ3::SetFieldText(const QString& text, const QString& column, TTableSel table) {
    cursor(table).setText(column, text);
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

std::optional<int> TDataModule_QZ3::knownCount(const QString& condition, const QVariantList& params) {
    // Only a display mode's own condition is kept; anything else (a search) is counted.
    if (!keepsCounts() || !ModeCounts::isModeCondition(condition, params))
        return std::nullopt;
    keptCounts();
    return m_counts.countFor(condition, params);
}

std::optional<int> TDataModule_QZ3::largestId() {
    ReadUse use(&m_read);
    const std::optional<int> largest = m_ids.largestId(m_att, m_read.get());
    use.done();
    return largest;
}

int TDataModule_QZ3::newRecordId() {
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

void TDataModule_QZ3::IBTab_StammDataAfterInsert() {
    const int id = newRecordId();

    m_stamm->setInt(kEintragId, id);
    m_insertedId = id;
    m_stamm->setInt(QStringLiteral("IS_CHECHKED"), 0);
    m_stamm->setInt(QStringLiteral("IS_EXPORTED"), 0);
    m_stamm->setInt(QStringLiteral("IS_DELETED"), 0);
    FormatSettings = TFormatSettings::german();
    m_stamm->setText(QStringLiteral("EING_DATUM"), FormatSettings.formatDate(appclock::today()));

    m_data->insert();
    m_data->setInt(kEintragId, id);
    m_data->setText(QStringLiteral("VERSION"), kDataSetVersion);
    m_data->setText(QStringLiteral("DATENSATZNR"), QString::number(id));
    m_data->setText(QStringLiteral("ERFASSSYS"), kErfassSys);
    if (!Einr_ID.isEmpty())
        m_data->setText(QStringLiteral("EINR_ID"), Einr_ID);
    if (VersStufe > 0)
        m_data->setInt(QStringLiteral("VERSSTUFE"), VersStufe);
}

void TDataModule_QZ3::IBTab_StammDataAfterCancel() {
    // Nothing of an abandoned record is in the database: stores write and commit in one go.
    m_storeUncertain = false;
    // Without a connection the data row stays unread until the next command connects again.
    m_data->refresh();
}

bool TDataModule_QZ3::arrivedAlready() {
    // Both rows as this record would have written them: then the commit did arrive.
    const int key = m_stamm->intValue(kEintragId);
    QVector<QVariant> master;
    QVector<QVariant> data;
    return m_stamm->readRow(key, master) && m_stamm->sameValues(master, m_stamm->currentValues()) &&
           m_data->readRow(key, data) && m_data->sameValues(data, m_data->currentValues());
}

int TDataModule_QZ3::StoreRecord() {
    if (!m_stamm->isEditing() || !m_data->isEditing())
        throw SurkError(QStringLiteral("Es wird kein Datensatz bearbeitet."));
    if (m_rowGate)
        m_rowGate(*m_stamm, *m_data);
    ensureConnected();
    const bool inserting = m_stamm->state() == CursorState::Insert;
    // The flags the table holds for a changed record, so that the kept counts can follow.
    const auto flagsOf = [this](const QVector<QVariant>& row) {
        const auto flag = [&](const char* column) {
            return row.value(m_stamm->columnIndex(QString::fromLatin1(column))).toInt();
        };
        return std::pair{flag("IS_CHECHKED"), flag("IS_EXPORTED")};
    };
    const std::pair<int, int> before = inserting ? std::pair{0, 0} : flagsOf(m_stamm->originalValues());
    const auto finish = [this, inserting, before, &flagsOf] {
        const int id = m_stamm->intValue(kEintragId);
        m_ids.knowId(id);
        if (keepsCounts() && m_counts.isKnown()) {
            if (!inserting)
                m_counts.rowRemoved(before.first, before.second);
            const std::pair<int, int> after = flagsOf(m_stamm->currentValues());
            m_counts.rowAdded(id, after.first, after.second);
        }
        m_data->finishPost();
        m_stamm->finishPost();
        return id;
    };
    // The commit of an earlier attempt may have arrived, or may still arrive: a server that
    // was stopped reads it when it goes on. Until that is known, this attempt waits for rows
    // another transaction holds, and a conflict is first checked against it.
    bool earlier = std::exchange(m_storeUncertain, false);
    if (earlier && arrivedAlready())
        return finish();
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        // Both rows or neither: a transaction of its own, committed or rolled back as a whole.
        fb::Transaction tra;
        try {
            tra.start(m_att, writeOptions(inserting && !earlier));
            m_data->writeRow(tra);
            m_stamm->writeRow(tra);
            m_storeUncertain = true;
            tra.commit();
            m_storeUncertain = false;
            break;
        } catch (const ConnectionLostError&) {
            // Lost before the commit went out: the server rolls this attempt back.
            if (tra.isActive())
                m_storeUncertain = earlier;
            throw;
        } catch (const RecordConflictError&) {
            m_storeUncertain = false;
            if (earlier && arrivedAlready())
                return finish();
            throw;
        } catch (const FbError& e) {
            m_storeUncertain = false;
            try {
                tra.rollback();
            } catch (...) {
            }
            if (earlier && fb::isKeyCollision(e) && arrivedAlready())
                return finish();
            earlier = false;
            if (inserting && m_shared && fb::isKeyCollision(e)) {
                if (attempt >= kMaxIdAttempts || clock.elapsed() >= kStoreWithinMs)
                    throw RecordConflictError(RecordConflictError::Action::Store,
                                              RecordConflictError::Reason::Busy);
            } else if (fb::isConcurrencyConflict(e)) {
                throw RecordConflictError(RecordConflictError::Action::Store, RecordConflictError::Reason::Held);
            } else {
                throw;
            }
        }
        takeNextFreeId(m_stamm->intValue(kEintragId), attempt);
    }
    return finish();
}

void TDataModule_QZ3::takeNextFreeId(int collidedId, int attempt) {
    // Another workstation stored (or is storing) a record with this id. Its row may not be
    // committed yet, so the next id is at least one above the one that collided. A
    // workstation that collides again steps further ahead, so that it does not keep meeting
    // the next record of a faster one.
    int id = newRecordId();
    id = std::max(id, collidedId + 1) + (attempt - 1);
    const QString oldNumber = QString::number(collidedId);
    const QString number = m_data->text(QStringLiteral("DATENSATZNR"));
    m_stamm->setInt(kEintragId, id);
    m_data->setInt(kEintragId, id);
    // The form may have written back the number shown since "Neuer" (an earlier store
    // that did not get through had moved the id already).
    if (number.isEmpty() || number == oldNumber || number == QString::number(m_insertedId))
        m_data->setText(QStringLiteral("DATENSATZNR"), QString::number(id));
}

void TDataModule_QZ3::checkUnchanged(TableCursor& cursor, const QVector<QVariant>& expected, int id) {
    QVector<QVariant> now;
    if (!cursor.readLockedRow(m_del, id, now) || !cursor.sameValues(now, expected))
        throw RecordConflictError(RecordConflictError::Action::Delete);
}

void TDataModule_QZ3::DeleteRecord(int id) {
    // The record as the user saw it when confirming, if it is the current one.
    const bool current = m_stamm->hasCurrentRow() && m_stamm->intValue(kEintragId) == id;
    const QVector<QVariant> master = current ? m_stamm->currentValues() : QVector<QVariant>();
    const QVector<QVariant> data =
        current && m_data->hasCurrentRow() ? m_data->currentValues() : QVector<QVariant>();
    ensureConnected();
    SetTablesActive(false);
    try {
        try {
            m_del.start(m_att, writeOptions());
            if (!master.isEmpty())
                checkUnchanged(*m_stamm, master, id);
            if (!data.isEmpty())
                checkUnchanged(*m_data, data, id);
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
            if (current && masterRows == 0)
                throw RecordConflictError(RecordConflictError::Action::Delete);
            m_del.commit();
            if (flags && masterRows > 0)
                m_counts.rowRemoved(flags->first, flags->second);
        } catch (const ConnectionLostError&) {
            throw;
        } catch (const FbError& e) {
            // Read committed: a change committed elsewhere shows in the values, so a conflict
            // means that another workstation holds the record.
            if (fb::isConcurrencyConflict(e))
                throw RecordConflictError(RecordConflictError::Action::Delete, RecordConflictError::Reason::Held);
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
