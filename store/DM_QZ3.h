#pragma once

#include "AutoTransaction.h"
#include "DatabaseName.h"
#include "DatabaseRights.h"
#include "FbApi.h"
#include "ModeCounts.h"
#include "RecordConflict.h"
#include "RecordStore.h"
#include "TableCursor.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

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

// The record store: connection, the master cursor on SURK_QZ3_STAMMDATA (the list) with its
// detail on SURK_QZ3_DATA, the read, write and delete transactions, and the record operations:
// records are loaded and stored as values (RecordStore).
class TDataModule_QZ3 : public QObject, public RecordStore {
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
    // cursors keep their rows. When
    // the server cannot be reached, ConnectionLostError; once the program is asked to end, no
    // new connection is tried.
    void ensureConnected();
    // The line above Firebird's text when the connection to the server breaks.
    static QString connectionLostLine(const QString& server);

    // Opens or closes the master cursor, then the detail cursor. Opening uses the master
    // cursor's last condition and order.
    void SetTablesActive(bool on);

    // The current rows of the list.
    std::unique_ptr<TPers_Data> GetPersData() const;
    QString GetFieldText(const QString& column, TTableSel table) const;
    int GetFieldInt(const QString& column, TTableSel table) const;

    // Number of interrupted records: kept in step with the program's own changes on a
    // database file, read again on a server.
    int CountInterrupted();
    // Deletes both rows of the record in IBTransact_Del; the cursors are closed meanwhile and
    // open again afterwards, also when the delete fails (then nothing is deleted). When the
    // record is the current one, it must still be as the cursors show it: a record changed,
    // deleted or held at another workstation meanwhile raises RecordConflictError
    // (deleteRecord: as it was listed).
    void DeleteRecord(int id);

    // RecordStore. storeRecord writes the data row, then the master row, in a transaction of
    // its own and commits; if a step fails, nothing of it stays in the database and the error
    // propagates. On a server, a new record whose id another workstation has taken (or is
    // storing) meanwhile gets the next free id (DATENSATZNR follows it while it still names
    // the id it was shown under) and is stored again, at most kMaxIdAttempts times and within
    // kStoreWithinMs; beyond that RecordConflictError (Busy). A changed record is written only
    // while both rows are still as they were opened (they are locked meanwhile); otherwise
    // RecordConflictError, also (Held) when another workstation is storing it right now, after
    // the lock timeout. When the connection broke while the commit was under way, the attempt
    // is kept (lastUncertainAttempt) until it is settled: the next store of the record first
    // looks whether it arrived (by the attempt's own values, not the ones stored now) and then
    // changes what arrived, or goes under the same id; a look that loses the connection keeps
    // it. So a record is stored once, under the id it went to, with the values stored last.
    int newRecordId() override;
    std::optional<RecordValue> listedRecord() override;
    RecordValue openRecord(const RecordValue& listed) override;
    RecordValue storeRecord(const RecordValue& value, const std::optional<RecordValue>& original) override;
    void recordDiscarded() override;
    void deleteRecord(const RecordValue& listed) override;
    static constexpr int kMaxIdAttempts = 10;
    static constexpr int kStoreWithinMs = 5000;

    // A store whose commit was under way when the connection broke: the value it wrote and the
    // record as it was opened (none for a new one). Whether it arrived is not known yet.
    struct StoreAttempt {
        RecordValue value;
        std::optional<RecordValue> original;
    };
    const std::optional<StoreAttempt>& lastUncertainAttempt() const { return m_uncertain; }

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
    std::optional<int> knownCount(DisplayMode mode);
    bool keepsCounts() const { return !m_shared; }
    void takeNextFreeId(RecordValue& value, int collidedId, int shownId, int attempt);
    void checkUnchanged(TableCursor& cursor, fb::Transaction& tra, const QVector<QVariant>& expected, int id,
                        RecordConflictError::Action action);
    void deleteRows(int id, const QVector<QVariant>& master, const QVector<QVariant>& data);
    fb::Attachment attachTo(const DatabaseName& name) const;
    void reconnect();
    // Where an attempt whose commit was under way when the connection broke stands now: its
    // rows are in the database; not (yet) there, while the rows are as it found them; never,
    // since the record under its id is another or was changed elsewhere.
    enum class Arrival { Arrived, NotYet, Never };
    Arrival arrivalOf(const StoreAttempt& attempt);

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
    std::optional<StoreAttempt> m_uncertain;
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
};

// The program's one data module, set while an instance exists.
extern TDataModule_QZ3* DataModule_QZ3;
