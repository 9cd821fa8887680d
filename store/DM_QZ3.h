#pragma once

#include "AutoTransaction.h"
#include "DatabaseName.h"
#include "DatabaseRights.h"
#include "FbApi.h"
#include "ModeCounts.h"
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
    // connected. A database on a server is reached with the server settings (see
    // setServerSettings).
    void Connect(const QString& dbName, const QString& userName, const QString& password);
    // Closes the cursors and detaches.
    void Disconnect();
    bool isConnected() const { return m_att.isAttached(); }
    // True when connected to a database on a server, which other workstations may use too.
    bool isShared() const { return m_shared; }
    // What the connection may do, read at Connect. On a server the connection takes the role
    // granted to its user that gives the most rights (DatabaseAccess::bestRole).
    const DatabaseRights& rights() const { return m_rights; }

    // Wire encryption and authentication for a database on a server; used from the next
    // Connect on.
    void setServerSettings(const fb::ServerSettings& settings) { m_serverSettings = settings; }
    const fb::ServerSettings& serverSettings() const { return m_serverSettings; }

    // Before every use of the database: when the connection to the server has broken (see
    // fb::ConnectionLostError), connects again with the values of the last Connect. The
    // cursors keep their rows and a record being inserted or changed, with its values. When
    // the server cannot be reached, ConnectionLostError; once the program is asked to end, no
    // new connection is tried.
    void ensureConnected();
    // The line above Firebird's text when the connection to the server breaks.
    static QString connectionLostLine(const QString& server);

    // Opens or closes the master cursor, then the detail cursor. Opening uses the master
    // cursor's last condition and order.
    void SetTablesActive(bool on);

    std::unique_ptr<TPers_Data> GetPersData() const;
    QString GetFieldText(const QString& column, TTableSel table) const;
    int GetFieldInt(const QString& column, TTableSel table) const;
    void SetFieldInt(int value, const QString& column, TTableSel table);
    void SetFieldText(const QString& text, const QString& column, TTableSel table);

    // Number of interrupted records: kept in step with the program's own changes on a
    // database file, read again on a server.
    int CountInterrupted();
    // Deletes both rows of the record in IBTransact_Del; the cursors are closed meanwhile and
    // open again afterwards, also when the delete fails (then nothing is deleted). When the
    // record is the current one, it must still be as the cursors show it: a record changed,
    // deleted or held at another workstation meanwhile raises RecordConflictError.
    void DeleteRecord(int id);

    // Stores the record being inserted or changed in a transaction of its own: writes the
    // data row, then the master row, and commits. If a step fails, nothing of it stays in the
    // database, the error propagates and both cursors stay in Insert/Edit with their values.
    // Returns the id the record was stored under.
    // On a server, a new record whose id another workstation has taken (or is storing)
    // meanwhile gets the next free id (DATENSATZNR follows it while it still names the old
    // id) and is stored again, at most kMaxIdAttempts times and within kStoreWithinMs;
    // beyond that RecordConflictError (Busy). A changed record that another workstation has
    // changed or deleted meanwhile raises RecordConflictError; one that another workstation
    // is storing right now, after the lock timeout, RecordConflictError (Held).
    // When the connection broke while the commit was under way, the next StoreRecord first
    // looks whether the record arrived, so that it is never stored twice.
    int StoreRecord();
    static constexpr int kMaxIdAttempts = 10;
    static constexpr int kStoreWithinMs = 5000;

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

    // Free SQL for tools and tests, in a read-committed transaction of its own that lasts
    // until it is committed; the program's own reads and stores never use it. The statement
    // is prepared and, for a query, opened; walk it with next().
    std::unique_ptr<fb::Statement> openQuery(const QString& sql, const QVariantList& params = {});
    void executeSql(const QString& sql, const QVariantList& params = {});
    void commitRetaining();
    void rollbackRetaining();

    fb::Attachment& attachment() { return m_att; }

    // Facility id for new records; empty means none.
    QString Einr_ID;
    // Care-level code for new records; 0 or less means none.
    int VersStufe = 0;
    TFormatSettings FormatSettings;

    // The largest record id present; none for an empty table. Reads only the few rows above
    // the largest id known (see NewIdQuery).
    std::optional<int> largestId();
    // The export marked records exported, counted by their IS_EXPORTED before: the kept
    // counts follow. countsChanged() when rows changed in ways the module cannot tell; the
    // counts are then read again when next needed.
    void recordsRegistered(int wereNotExported, int wereOther);
    void countsChanged();
    // The counts of the display modes as kept (read first if they are not known); none on a
    // server, where they are read again each time.
    std::optional<ModeCounts::Values> keptCounts();

    // How long a statement waits for a row that another workstation holds before it gives up
    // with a conflict; applies to transactions started afterwards.
    void setLockTimeout(int seconds);
    static constexpr int kLockTimeoutSeconds = 2;
    // A transaction of its own that reads one state of the database and fails to change a row
    // that another transaction has changed since it began (snapshot), waiting for a held row
    // as long as a store does.
    fb::TransactionOptions snapshotOptions() const;
    // Lists and rows are read read-only and read committed: such a transaction keeps no old
    // record versions alive, however long it lasts.
    static fb::TransactionOptions readOptions();
    // Stores and deletes: read committed, waiting for a row another workstation holds only
    // for the lock timeout; a new record does not wait at all (it takes the next free id).
    fb::TransactionOptions writeOptions(bool inserting = false) const;

private:
    int queryInt(const QString& sql);
    std::optional<int> knownCount(const QString& condition, const QVariantList& params);
    int newRecordId();
    bool keepsCounts() const { return !m_shared; }
    void takeNextFreeId(int collidedId, int attempt);
    void checkUnchanged(TableCursor& cursor, const QVector<QVariant>& expected, int id);
    fb::Attachment attachTo(const DatabaseName& name) const;
    void reconnect();
    bool arrivedAlready();

    fb::Attachment m_att;
    bool m_shared = false;
    int m_lockTimeout = kLockTimeoutSeconds;
    fb::ServerSettings m_serverSettings;
    // What the last Connect used, for connecting again after the connection broke.
    QString m_dbName;
    QString m_userName;
    QString m_password;
    bool m_reconnect = false;
    // The role the connection was made with (and is made again with); empty for none.
    QString m_role;
    DatabaseRights m_rights;
    // A store's commit was under way when the connection broke: it may have arrived.
    bool m_storeUncertain = false;
    // The id a new record got at "Neuer", shown while it is typed.
    int m_insertedId = 0;
    AutoTransaction m_read; // lists, rows and counts
    AutoTransaction m_free; // free SQL of tools and tests
    fb::Transaction m_del;  // IBTransact_Del: started for each delete
    MasterCursor* m_stamm;
    DetailCursor* m_data;
    ModeCounts m_counts;
    NewIdQuery m_ids;
    // Free SQL since the last commit of its transaction: the counts may have been read without
    // its changes.
    bool m_freeSqlPending = false;
    RowGate m_rowGate;
};

// The program's one data module, set while an instance exists.
extern TDataModule_QZ3* DataModule_QZ3;
