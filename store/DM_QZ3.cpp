#include "DM_QZ3.h"

#include "BusyScope.h"
#include "Clock.h"
#include "SchemaCheck.h"

#include <algorithm>

TDataModule_QZ3* DataModule_QZ3 = nullptr;

namespace {
const QString kEintragId = QStringLiteral("EINTRAG_ID");
}

TDataModule_QZ3::TDataModule_QZ3(QObject* parent)
    : QObject(parent), m_default(&m_att), m_stamm(new MasterCursor(QString::fromLatin1(kTableStammData))),
      m_data(new DetailCursor(QString::fromLatin1(kTableData), m_stamm)) {
    m_default.setOptions(transactionOptions());
    m_stamm->bind(&m_att, &m_default);
    m_data->bind(&m_att, &m_default);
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

void TDataModule_QZ3::Connect(const QString& dbName, const QString& userName, const QString& password) {
    if (m_att.isAttached())
        Disconnect();
    const DatabaseName name = DatabaseName::classify(dbName);
    fb::Attachment att;
    try {
        att = fb::Attachment::attach(dbName, userName, password);
    } catch (const FbError& e) {
        if (!name.isServer())
            throw;
        throw FbError(name.connectionFailedLine() + QStringLiteral("\r\n\r\n") + e.message(), e.codes());
    }
    // A database that is not the program's is only looked at: no row is read or written,
    // and the module stays unconnected.
    try {
        checkRecordTables(att);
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
    m_default.setOptions(transactionOptions());
    try {
        SetTablesActive(true);
    } catch (...) {
        try {
            SetTablesActive(false);
            m_default.rollback();
        } catch (...) {
        }
        try {
            m_att.detach();
        } catch (...) {
        }
        throw;
    }
}

fb::TransactionOptions TDataModule_QZ3::transactionOptions() const {
    // A database file opened here has no other user: Firebird's default transaction. On a
    // server, read committed: every refresh shows what other workstations have stored, and a
    // row that another workstation holds is waited for only so long.
    fb::TransactionOptions o;
    if (m_shared) {
        o.readCommitted = true;
        o.lockTimeoutSeconds = m_lockTimeout;
    }
    return o;
}

fb::TransactionOptions TDataModule_QZ3::snapshotOptions() const {
    fb::TransactionOptions o;
    o.lockTimeoutSeconds = m_shared ? m_lockTimeout : 0;
    return o;
}

void TDataModule_QZ3::setLockTimeout(int seconds) {
    m_lockTimeout = seconds;
    m_default.setOptions(transactionOptions());
}

void TDataModule_QZ3::Disconnect() {
    if (!m_att.isAttached())
        return;
    SetTablesActive(false);
    m_default.commit();
    m_del.rollback();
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
    // Like a data set on the default transaction: the last one to close commits it.
    m_default.acquire();
    QVariant v;
    try {
        v = fb::selectScalar(m_att, m_default.get(), sql);
    } catch (...) {
        try {
            m_default.release();
        } catch (...) {
        }
        throw;
    }
    m_default.release();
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
        m_default.acquire();
        try {
            m_counts.load(m_att, m_default.get());
        } catch (...) {
            try {
                m_default.release();
            } catch (...) {
            }
            throw;
        }
        m_default.release();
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
    m_default.acquire();
    std::optional<int> largest;
    try {
        largest = m_ids.largestId(m_att, m_default.get());
    } catch (...) {
        try {
            m_default.release();
        } catch (...) {
        }
        throw;
    }
    m_default.release();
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
    rollbackDefaultRetaining();
    m_data->refresh();
}

void TDataModule_QZ3::rollbackDefaultRetaining() {
    if (m_freeSqlPending)
        m_counts.forget();
    m_freeSqlPending = false;
    m_default.rollbackRetaining();
}

void TDataModule_QZ3::StoreRecord() {
    if (!m_stamm->isEditing() || !m_data->isEditing())
        throw SurkError(QStringLiteral("Es wird kein Datensatz bearbeitet."));
    const bool inserting = m_stamm->state() == CursorState::Insert;
    auto rollBack = [this] {
        // Both rows or neither: a data row written before a failing master row must not
        // stay, or storing again would meet it as a duplicate.
        try {
            rollbackDefaultRetaining();
        } catch (...) {
        }
    };
    // The flags the table holds for a changed record, so that the kept counts can follow.
    const auto flagsOf = [this](const QVector<QVariant>& row) {
        const auto flag = [&](const char* column) {
            return row.value(m_stamm->columnIndex(QString::fromLatin1(column))).toInt();
        };
        return std::pair{flag("IS_CHECHKED"), flag("IS_EXPORTED")};
    };
    const std::pair<int, int> before = inserting ? std::pair{0, 0} : flagsOf(m_stamm->originalValues());
    for (int attempt = 1;; ++attempt) {
        try {
            m_data->writeRow();
            m_stamm->writeRow();
            m_default.commitRetaining();
            break;
        } catch (const FbError& e) {
            rollBack();
            if (!m_shared || !inserting || !fb::isKeyCollision(e) || attempt >= kMaxIdAttempts)
                throw;
        } catch (...) {
            rollBack();
            throw;
        }
        takeNextFreeId(m_stamm->intValue(kEintragId), attempt);
    }
    m_freeSqlPending = false;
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
    if (number.isEmpty() || number == oldNumber)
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
    SetTablesActive(false);
    try {
        try {
            m_del.start(m_att, transactionOptions());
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
        } catch (const FbError& e) {
            if (fb::isConcurrencyConflict(e))
                throw RecordConflictError(RecordConflictError::Action::Delete);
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
    fb::Transaction& tra = m_default.get();
    auto stmt = std::make_unique<fb::Statement>(m_att, tra, sql);
    stmt->open(tra, params);
    return stmt;
}

void TDataModule_QZ3::executeSql(const QString& sql, const QVariantList& params) {
    // The statement may change any row: the counts are read again when next needed.
    m_counts.forget();
    m_freeSqlPending = true;
    fb::Transaction& tra = m_default.get();
    fb::Statement stmt(m_att, tra, sql);
    stmt.execute(tra, params);
}

void TDataModule_QZ3::commitRetaining() {
    m_default.commitRetaining();
    m_freeSqlPending = false;
}

void TDataModule_QZ3::rollbackRetaining() {
    rollbackDefaultRetaining();
}
