#include "DM_QZ3.h"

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
    return queryInt(
        QStringLiteral("Select Count(*) As Anzahl From SURK_QZ3_STAMMDATA Where IS_CHECHKED = 0"));
}

void TDataModule_QZ3::IBTab_StammDataAfterInsert() {
    int id = queryInt(QStringLiteral("Select Max(EINTRAG_ID)+1 As New_ID From SURK_QZ3_STAMMDATA"));
    if (id == 0)
        id = 1; // NULL: empty table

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
    m_default.rollbackRetaining();
    m_data->refresh();
}

void TDataModule_QZ3::StoreRecord() {
    if (!m_stamm->isEditing() || !m_data->isEditing())
        throw SurkError(QStringLiteral("Es wird kein Datensatz bearbeitet."));
    if (m_rowGate)
        m_rowGate(*m_stamm, *m_data);
    const bool inserting = m_stamm->state() == CursorState::Insert;
    auto rollBack = [this] {
        // Both rows or neither: a data row written before a failing master row must not
        // stay, or storing again would meet it as a duplicate.
        try {
            m_default.rollbackRetaining();
        } catch (...) {
        }
    };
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
    m_data->finishPost();
    m_stamm->finishPost();
}

void TDataModule_QZ3::takeNextFreeId(int collidedId, int attempt) {
    // Another workstation stored (or is storing) a record with this id. Its row may not be
    // committed yet, so the next id is at least one above the one that collided. A
    // workstation that collides again steps further ahead, so that it does not keep meeting
    // the next record of a faster one.
    int id = queryInt(QStringLiteral("Select Max(EINTRAG_ID)+1 As New_ID From SURK_QZ3_STAMMDATA"));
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
    fb::Transaction& tra = m_default.get();
    fb::Statement stmt(m_att, tra, sql);
    stmt.execute(tra, params);
}

void TDataModule_QZ3::commitRetaining() {
    m_default.commitRetaining();
}

void TDataModule_QZ3::rollbackRetaining() {
    m_default.rollbackRetaining();
}
