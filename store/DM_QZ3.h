#pragma once

#include "AutoTransaction.h"
#include "DatabaseName.h"
#include "FbApi.h"
#include "RecordConflict.h"
#include "RowRefused.h"
#include "TableCursor.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// Text written into ERFASSSYS of every new record; also the main window's caption.
inline const QString kErfassSys = QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])");
// Core data set version written into VERSION.
inline const QString kDataSetVersion = QStringLiteral("3.0");

inline constexpr char kTableStammData[] = "SURK_QZ3_STAMMDATA";
inline constexpr char kTableData[] = "SURK_QZ3_DATA";

// Short date format of the German locale: every date text the program writes ("TT.MM.JJJJ").
struct TFormatSettings {
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QChar DateSeparator = QLatin1Char('.');

    static TFormatSettings german() { return {}; }
    QString formatDate(const QDate& date) const { return date.toString(ShortDateFormat); }
};

// Identity of the current master row; made by GetPersData, owned by the caller.
class TPers_Data {
public:
    int ID = -1;
    QString Name;
    QString Vorname;
    QString GebDatum;
    QString PatNr;
    QString FallNr;
};

enum TTableSel { tsStammData = 0, tsData = 1 };

// The record store: connection, the master cursor on SURK_QZ3_STAMMDATA with its detail
// on SURK_QZ3_DATA, the default and the delete transaction, and the record operations.
class TDataModule_QZ3 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_QZ3(QObject* parent = nullptr);
    ~TDataModule_QZ3() override;

    // Attaches to the database (a local file, or a database on a server, see DatabaseName),
    // checks that it holds the record tables (checkRecordTables) and opens both cursors.
    // Firebird's errors pass on; when a server database cannot be opened, a line naming the
    // server and the database precedes Firebird's text. After an error the module is not
    // connected.
    void Connect(const QString& dbName, const QString& userName, const QString& password);
    // Closes the cursors (committing the default transaction) and detaches.
    void Disconnect();
    bool isConnected() const { return m_att.isAttached(); }
    // True when connected to a database on a server, which other workstations may use too.
    bool isShared() const { return m_shared; }

    // Opens or closes the master cursor, then the detail cursor. Opening uses the master
    // cursor's last condition and order.
    void SetTablesActive(bool on);

    std::unique_ptr<TPers_Data> GetPersData() const;
    QString GetFieldText(const QString& column, TTableSel table) const;
    int GetFieldInt(const QString& column, TTableSel table) const;
    void SetFieldInt(int value, const QString& column, TTableSel table);
    void SetFieldText(const QString& text, const QString& column, TTableSel table);

    int CountInterrupted();
    // Deletes both rows of the record in IBTransact_Del; the cursors are closed meanwhile and
    // open again afterwards, also when the delete fails (then nothing is deleted). When the
    // record is the current one, it must still be as the cursors show it: a record changed,
    // deleted or held at another workstation meanwhile raises RecordConflictError.
    void DeleteRecord(int id);

    // Stores the record being inserted or changed: posts the data row, then the master row,
    // then commits the default transaction retaining it. If a step fails, nothing of it stays
    // in the database, the error propagates and both cursors stay in Insert/Edit with their
    // values.
    // On a server, a new record whose id another workstation has taken meanwhile gets the
    // next free id (DATENSATZNR follows it while it still names the old id) and is stored
    // again, at most kMaxIdAttempts times. A changed record that another workstation has changed or deleted
    // meanwhile raises RecordConflictError.
    void StoreRecord();
    static constexpr int kMaxIdAttempts = 10;

    // Judges the rows before StoreRecord writes anything; it throws RowRefusedError for a
    // value that must not be written, and then nothing is. The record form sets it.
    using RowGate = std::function<void(const TableCursor& master, const TableCursor& data)>;
    void setRowGate(RowGate gate) { m_rowGate = std::move(gate); }

    // Run by the master cursor right after insert() and right after cancel().
    void IBTab_StammDataAfterInsert();
    void IBTab_StammDataAfterCancel();

    MasterCursor& IBTab_StammData() { return *m_stamm; }
    DetailCursor& IBTab_SURK_QZ3_DATA() { return *m_data; }
    TableCursor& cursor(TTableSel table) const;

    // Free SQL on the default transaction (the export and the overview use these).
    // The statement is prepared and, for a query, opened; walk it with next().
    std::unique_ptr<fb::Statement> openQuery(const QString& sql, const QVariantList& params = {});
    void executeSql(const QString& sql, const QVariantList& params = {});
    void commitRetaining();
    void rollbackRetaining();

    fb::Attachment& attachment() { return m_att; }
    AutoTransaction& IBTransact_Default() { return m_default; }

    // Facility id for new records; empty means none.
    QString Einr_ID;
    // Care-level code for new records; 0 or less means none.
    int VersStufe = 0;
    TFormatSettings FormatSettings;

    // How long a statement waits for a row that another workstation holds before it gives up
    // with a conflict; applies to transactions started afterwards.
    void setLockTimeout(int seconds);
    // A transaction of its own that reads one state of the database and fails to change a row
    // that another transaction has changed since it began (snapshot), waiting for a held row
    // as long as the default transaction does.
    fb::TransactionOptions snapshotOptions() const;

private:
    int queryInt(const QString& sql);
    fb::TransactionOptions transactionOptions() const;
    void takeNextFreeId(int collidedId, int attempt);
    void checkUnchanged(TableCursor& cursor, const QVector<QVariant>& expected, int id);

    fb::Attachment m_att;
    bool m_shared = false;
    int m_lockTimeout = 10;
    AutoTransaction m_default;
    fb::Transaction m_del; // IBTransact_Del: started for each delete
    MasterCursor* m_stamm;
    DetailCursor* m_data;
    RowGate m_rowGate;
};

// The program's one data module, set while an instance exists.
extern TDataModule_QZ3* DataModule_QZ3;
