#pragma once

#include "SurkError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

namespace Firebird {
class IMaster;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IStatus;
class FbException;
} // namespace Firebird

// A failure reported by Firebird. message() is Firebird's own text; gdsCode() is the first
// error code of the status vector (0 when the error did not come from Firebird), codes() all
// of its error codes in order.
class FbError : public SurkError {
public:
    explicit FbError(const QString& message, long gdsCode = 0) : SurkError(message), m_codes{gdsCode} {}
    FbError(const QString& message, const QList<long>& codes)
        : SurkError(message), m_codes(codes.isEmpty() ? QList<long>{0} : codes) {}
    long gdsCode() const { return m_codes.first(); }
    const QList<long>& codes() const { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code); }

private:
    QList<long> m_codes;
};

// The connection to a database server broke (the server was restarted, stopped or cut off,
// or waiting for it was given up). message() puts the line of the attachment (see
// Attachment::setLostConnectionLine) above Firebird's own text. Every later call on that
// attachment fails at once with this error, without going to the network again.
class ConnectionLostError : public FbError {
public:
    using FbError::FbError;
};

// Thin RAII layer over Firebird's object-oriented API (embedded engine, SQL dialect 3).
//
// Values travel as QVariant:
//  - NULL is an invalid QVariant (QVariant()), in both directions;
//  - integers (SMALLINT, INTEGER, BIGINT without scale) come back as qlonglong;
//  - CHAR and VARCHAR come back as QByteArray with the bytes unchanged (CHAR keeps its
//    blank padding); a QByteArray parameter is bound as those bytes, a QString parameter is
//    bound as its Windows-1252 bytes (SurkError when it cannot be represented);
//  - DATE comes back as QDate, TIMESTAMP as QDateTime, scaled and floating types as double.
// Text parameters are described as VARCHAR of their own length, so no padding is needed.
namespace fb {

// The master interface. Before the first call FIREBIRD_LOCK is pointed at a folder private to
// the user (prepareLockDirectory), so the embedded engine never trips over lock folders that
// other users left in the temporary folder.
Firebird::IMaster* master();

struct Column {
    QString name;      // alias (the name a SELECT gives the column)
    QString field;     // underlying field name, empty for expressions
    QString relation;  // table, empty for expressions
    unsigned type = 0; // SQL_xxx without the nullable bit
    int subType = 0;
    int scale = 0;
    int length = 0; // bytes; for CHAR(n) in charset NONE this is n
    bool nullable = true;

    bool isText() const;
    bool isInteger() const;
};

class Transaction;
class OpenedSockets;

// What the objects of one attachment share: the interface, whether it reaches a server over
// the network, and whether its connection has broken.
struct Link {
    Firebird::IAttachment* att = nullptr;
    bool remote = false;
    std::atomic<bool> lost{false};
    QString lostLine; // German line above Firebird's text when the connection breaks
    QString server;   // the server as the configuration names it, for the waiting display
    // The network connection the attachment opened, shut down by abort as well: the client
    // library's own abort leaves a call waiting now and then.
    std::shared_ptr<const OpenedSockets> sockets;

    // Cuts the connection: a call that waits for the server right now returns with a network
    // error, and the attachment is lost. Safe from any thread.
    void abort();
};

// Runs the calls that may have to wait for a database server. The program installs one that
// keeps the user informed and lets the wait be given up; without one (tools, tests of the
// store) a call simply runs where it is made.
class CallWaiter {
public:
    struct Call {
        QString server;      // the server, for messages
        bool commit = false; // the call commits a transaction
    };
    virtual ~CallWaiter() = default;
    // Runs call and returns when it has ended, passing on its exception. abort (empty when
    // the call cannot be given up) cuts the connection the call waits on, so that the call
    // returns with a network error.
    virtual void run(const std::function<void()>& call, const std::function<void()>& abort,
                     const Call& what) = 0;
};
// Installs w (not owned; nullptr removes it) and returns the one before.
CallWaiter* setCallWaiter(CallWaiter* w);
// Runs a call of the client library that goes to a server outside an attachment (the
// services) the way every call of an attachment to a server runs: through the installed
// waiter. abort (empty when the call cannot be given up) cuts the connection the call waits
// on. An exception of Firebird's API becomes FbError.
void runOnServer(const QString& server, const std::function<void()>& call,
                 const std::function<void()>& abort);
// True while the program's waiter waits for a call (see WaitingCalls); reading ahead is
// then left for later.
bool isWaitingForServer();

// Connection settings that only a database on a server uses, passed to the client through the
// attachment's configuration text (firebird.conf syntax).
struct ServerSettings {
    // "Required": no connection without wire encryption; "Enabled": encrypted when the server
    // offers it.
    QString wireCrypt = QStringLiteral("Required");
    // Authentication methods the client offers, in order.
    QString authClient = QStringLiteral("Srp256, Srp");
    // Seconds a connection attempt may take, also against a server that accepts the network
    // connection but does not answer.
    int connectTimeoutSeconds = 3;
    // The SQL role the connection asks for; empty for none. Not part of configText: it goes
    // into the attachment's parameters.
    QString role;

    QString configText() const;
};

class Attachment {
public:
    Attachment() = default;
    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();

    // Attaches to a database file by its plain local path (embedded engine).
    static Attachment attach(const QString& path, const QString& user, const QString& password);
    // Attaches to a database on a server ("host/port:path" and the other forms the client
    // library accepts) with the settings given.
    static Attachment attachRemote(const QString& name, const QString& user, const QString& password,
                                   const ServerSettings& settings, const QString& server);
    // Creates a new database file: dialect 3, default character set NONE, forced writes on.
    static Attachment create(const QString& path, const QString& user, const QString& password,
                             int pageSize = 4096);

    bool isAttached() const { return m_link != nullptr; }
    // Detaches. A lost connection is only let go of, without waiting for the server.
    void detach();
    // Runs one statement without parameters in its own transaction and commits it (DDL).
    void executeImmediate(const QString& sql);

    bool isRemote() const { return m_link && m_link->remote; }
    // True once the connection has broken (see ConnectionLostError).
    bool isLost() const { return m_link && m_link->lost; }
    // The line put above Firebird's text when this attachment's connection breaks.
    void setLostConnectionLine(const QString& line);
    // See Link::abort.
    void abort();

    Firebird::IAttachment* raw() const { return m_link ? m_link->att : nullptr; }
    const std::shared_ptr<Link>& link() const { return m_link; }

private:
    explicit Attachment(std::shared_ptr<Link> link) : m_link(std::move(link)) {}
    std::shared_ptr<Link> m_link;
};

// How a transaction sees other transactions' work and waits for their locks. The default is
// Firebird's own: concurrency (snapshot), read-write, wait without limit.
struct TransactionOptions {
    // Read committed (record versions): every statement sees what others have committed.
    bool readCommitted = false;
    // Seconds to wait for a row another transaction holds; 0 waits without limit.
    int lockTimeoutSeconds = 0;
    // Never wait for a row another transaction holds: fail at once.
    bool noWait = false;
    // Read only. Read committed and read only, it keeps no old record versions alive.
    bool readOnly = false;
};

class Transaction {
public:
    Transaction() = default;
    explicit Transaction(Attachment& att, const TransactionOptions& options = {}) { start(att, options); }
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Rolls back a transaction that is still active.
    ~Transaction();

    void start(Attachment& att, const TransactionOptions& options = {});
    bool isActive() const { return m_tra != nullptr; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    Firebird::ITransaction* raw() const { return m_tra; }

private:
    Firebird::ITransaction* m_tra = nullptr;
    std::shared_ptr<Link> m_link;
};

// A prepared statement and, after open(), its cursor. SQL text is sent as Windows-1252.
class Statement {
public:
    Statement(Attachment& att, Transaction& tra, const QString& sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    const QString& sql() const { return m_sql; }
    int parameterCount() const;
    const QList<Column>& columns() const { return m_columns; }
    // Index of the first output column with this alias (case-insensitive), -1 if none.
    int indexOf(const QString& name) const;

    // Executes a statement that returns no rows (or one row from EXECUTE PROCEDURE, ignored).
    void execute(Transaction& tra, const QVariantList& params = {});
    // Rows inserted, changed or deleted by the last execute().
    qint64 affectedRows() const;

    // Opens the cursor; rows are fetched one by one with next().
    void open(Transaction& tra, const QVariantList& params = {});
    bool isOpen() const { return m_rs != nullptr; }
    // Fetches the next row; false at the end (the cursor is then closed).
    bool next();
    void close();

    // A value of the row last fetched, read in place, for walking many rows without a QVariant
    // per value: the integer of an integer column, the bytes of a CHAR (with its padding) or
    // VARCHAR column, which stay valid until the next fetch. Other types are Other; read them
    // with value().
    struct RawValue {
        enum Kind { Null, Integer, Text, Other };
        Kind kind = Null;
        qint64 integer = 0;
        const char* text = nullptr;
        int length = 0;
    };
    RawValue raw(int index) const;

    // Values of the row last fetched.
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    bool isNull(int index) const { return !value(index).isValid(); }
    QVariantList row() const;

private:
    struct Buffer;
    void releaseAll() noexcept;

    QString m_sql;
    std::shared_ptr<Link> m_link;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IResultSet* m_rs = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    QList<Column> m_columns;
    std::unique_ptr<Buffer> m_out;
};

// Errors that mean another transaction holds or has just changed the same row: an update
// conflict, a deadlock, a lock conflict or a lock wait that ran out.
bool isConcurrencyConflict(const FbError& e);
// A new row whose key another transaction has stored (or is storing) meanwhile: a duplicate
// in a unique index, or a concurrency conflict with the other's uncommitted row.
bool isKeyCollision(const FbError& e);
// Firebird's codes for a connection that broke or could not be made.
bool isConnectionFailure(const FbError& e);

// Turns an exception of Firebird's API into FbError with Firebird's text and codes.
[[noreturn]] void throwFbError(const Firebird::FbException& e);

// Convenience: the first column of the first row, or an invalid QVariant when there is none.
QVariant selectScalar(Attachment& att, Transaction& tra, const QString& sql, const QVariantList& params = {});

} // namespace fb
