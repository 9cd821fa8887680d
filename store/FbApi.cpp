/*
 * Wraps the Firebird object interface in owning classes. An Attachment holds a shared Link with
 * the IAttachment; its Transactions and Statements keep the same Link, so each can tell when the
 * connection is lost. Each call made through onLink turns FbException into FbError, sends remote
 * calls through the installed CallWaiter, which can abort them, and marks the Link lost on a
 * network failure. After that, further calls through onLink fail at once and clean-up only
 * releases interfaces. A Statement is prepared against a started transaction and then run by
 * execute() or open()/next(). Parameters travel in a message built from the QVariant types, and
 * results arrive in a message in which every number has been widened to BIGINT or DOUBLE.
 */
#include "FbApi.h"

#include "Cp1252.h"
#include "DatabaseRights.h"
#include "LockDirectory.h"
#include "NetworkSockets.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using namespace Firebird;

namespace fb {
namespace {

// A status wrapper that is disposed on every path.
struct Status {
    Status() : w(master()->getStatus()) {}
    ~Status() { w.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    // Overloaded so that "&st" hands the API the throwing wrapper rather than the struct's
    // address.
    ThrowStatusWrapper* operator&() { return &w; }
    ThrowStatusWrapper w;
};

FbError toError(const FbException& e) {
    // The formatted text is cut at the buffer size.
    char buf[2048];
    IStatus* st = e.getStatus();
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, st);
    // The vector is a list of (argument type, value) pairs; strings and numbers of a message
    // follow its code, and isc_arg_end closes it.
    QList<long> codes;
    const ISC_STATUS* v = st->getErrors();
    // Each entry takes two slots, except isc_arg_cstring, which carries a length and a pointer and
    // takes three. Example: {gds, A, string, s, gds, B, end} yields the codes [A, B].
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds)
            codes.append(static_cast<long>(v[1]));
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    QString text = QString::fromLocal8Bit(buf).trimmed();
    // A refused privilege says in German which right is missing and which role has it.
    if (codes.contains(isc_no_priv)) {
        const QString line = DatabaseAccess::permissionRefusal(text);
        if (!line.isEmpty())
            text = line + QStringLiteral("\r\n\r\n") + text;
    }
    return FbError(text, codes);
}

[[noreturn]] void raise(const FbException& e) {
    throw toError(e);
}

// Set through setCallWaiter; while it is null, every call runs directly on the calling thread.
CallWaiter* g_waiter = nullptr;

ConnectionLostError lostError(const Link& link, const FbError& e) {
    const QString text = link.lostLine.isEmpty() ? e.message()
                                                 : link.lostLine + QStringLiteral("\r\n\r\n") + e.message();
    return ConnectionLostError(text, e.codes());
}

// Runs one call of the client library for the attachment of link. A lost attachment fails at
// once; a call that meets a broken connection marks the attachment lost. Calls that go to a
// server run through the installed waiter.
void onLink(const std::shared_ptr<Link>& link, const std::function<void()>& call, bool commit = false) {
    // Once a Link is marked lost, no call reaches the library; each fails here with a
    // ConnectionLostError.
    if (link && link->lost)
        throw lostError(*link, FbError(QStringLiteral("Die Verbindung wurde getrennt."), isc_network_error));
    // The conversion happens inside the callable, so the waiter only ever sees FbError and not
    // FbException.
    const auto run = [&call] {
        try {
            call();
        } catch (const FbException& e) {
            throw toError(e);
        }
    };
    try {
        // Only remote links use the waiter. The abort callback holds a weak_ptr, so it neither
        // keeps the Link alive nor acts once the Link is gone; commit tells the waiter whether the
        // call is a commit.
        if (g_waiter && link && link->remote) {
            const std::weak_ptr<Link> weak = link;
            g_waiter->run(run,
                          [weak] {
                              if (const auto l = weak.lock())
                                  l->abort();
                          },
                          CallWaiter::Call{link->server, commit});
        } else {
            run();
        }
    } catch (const ConnectionLostError&) {
        // A ConnectionLostError passes through unchanged, so its text is not prefixed a second
        // time in the FbError handler.
        throw;
    } catch (const FbError& e) {
        // The Link is marked lost either by an abort during the call or by an error code from
        // isConnectionFailure. Other errors, and every error without a Link, are rethrown as they
        // are.
        if (link && (link->lost || isConnectionFailure(e))) {
            link->lost = true;
            throw lostError(*link, e);
        }
        throw;
    }
}

// 8-byte aligned message buffer.
struct AlignedBuffer {
    std::vector<std::uint64_t> words;
    // Whole 64-bit words give 8-byte alignment and are zero-filled. 13 bytes become 2 words, that
    // is 16 bytes.
    void resize(unsigned bytes) { words.assign((bytes + 7) / 8, 0); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(words.data()); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(words.data()); }
};

// Byte arrays are passed as they are; strings are encoded as CP1252.
QByteArray textBytes(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return cp1252::encode(v.toString());
}

bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // bool counts as an integer and is sent as BIGINT 0 or 1.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Input message built from the values themselves: texts as VARCHAR of their length,
// integers as BIGINT, so Firebird converts to the column types.
struct InputMessage {
    // Owned by the message and released in the destructor. It stays null when there are no
    // parameters, and execute and open then pass no input message.
    IMessageMetadata* meta = nullptr;
    AlignedBuffer buf;

    InputMessage() = default;
    InputMessage(const InputMessage&) = delete;
    InputMessage& operator=(const InputMessage&) = delete;
    ~InputMessage() {
        if (meta)
            meta->release();
    }

    // Two passes: the first describes every parameter to the builder, the second writes the values
    // at the offsets the finished metadata reports.
    void build(const QVariantList& params) {
        if (params.isEmpty())
            return;
        Status st;
        const auto n = static_cast<unsigned>(params.size());
        std::vector<QByteArray> texts(n);
        IMetadataBuilder* b = master()->getMetadataBuilder(&st, n);
        try {
            for (unsigned i = 0; i < n; ++i) {
                const QVariant& v = params[static_cast<int>(i)];
                if (!v.isValid()) {
                    // An invalid QVariant is sent as NULL, typed as a one-byte VARCHAR so it still
                    // has a slot. The "+ 1" sets the nullable bit that gives each slot a null
                    // indicator.
                    b->setType(&st, i, SQL_VARYING + 1);
                    b->setLength(&st, i, 1);
                    // Character set 0 is NONE, the same as the connection's lc_ctype, so the text
                    // bytes are sent without a declared character set.
                    b->setCharSet(&st, i, 0);
                } else if (isIntegerType(v)) {
                    b->setType(&st, i, SQL_INT64 + 1);
                    b->setLength(&st, i, 8);
                    b->setScale(&st, i, 0);
                } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                    b->setType(&st, i, SQL_DOUBLE + 1);
                    b->setLength(&st, i, 8);
                } else if (v.typeId() == QMetaType::QDate) {
                    b->setType(&st, i, SQL_TYPE_DATE + 1);
                    b->setLength(&st, i, 4);
                } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                    texts[i] = textBytes(v);
                    b->setType(&st, i, SQL_VARYING + 1);
                    // An empty text still gets a declared length of 1; its length prefix written
                    // below is 0.
                    b->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(1, texts[i].size())));
                    b->setCharSet(&st, i, 0);
                } else {
                    // Other types, such as QDateTime or QTime, are refused; the catch-all below
                    // releases the builder before rethrowing.
                    throw SurkError(QStringLiteral("Parametertyp nicht unterstützt: %1")
                                        .arg(QString::fromLatin1(v.typeName())));
                }
            }
            meta = b->getMetadata(&st);
            // b is cleared after release so that a later exception does not release the builder a
            // second time.
            b->release();
            b = nullptr;
        } catch (const FbException& e) {
            if (b)
                b->release();
            raise(e);
        } catch (...) {
            if (b)
                b->release();
            throw;
        }

        try {
            buf.resize(meta->getMessageLength(&st));
            unsigned char* base = buf.data();
            for (unsigned i = 0; i < n; ++i) {
                const QVariant& v = params[static_cast<int>(i)];
                // Each slot has a short null indicator at its null offset; -1 means NULL and 0
                // means a value follows.
                auto* nullFlag = reinterpret_cast<short*>(base + meta->getNullOffset(&st, i));
                unsigned char* p = base + meta->getOffset(&st, i);
                if (!v.isValid()) {
                    *nullFlag = -1;
                    continue;
                }
                *nullFlag = 0;
                if (isIntegerType(v)) {
                    const std::int64_t x = v.toLongLong();
                    std::memcpy(p, &x, 8);
                } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                    const double x = v.toDouble();
                    std::memcpy(p, &x, 8);
                } else if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    const ISC_DATE x = master()->getUtilInterface()->encodeDate(
                        static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()),
                        static_cast<unsigned>(d.day()));
                    std::memcpy(p, &x, sizeof x);
                } else {
                    // A VARCHAR slot is a 2-byte length followed by the bytes.
                    const auto len = static_cast<unsigned short>(texts[i].size());
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, texts[i].constData(), len);
                }
            }
        } catch (const FbException& e) {
            raise(e);
        }
    }
};

} // namespace

void throwFbError(const FbException& e) {
    raise(e);
}

// Returns the previous waiter so that the caller can restore it.
CallWaiter* setCallWaiter(CallWaiter* w) {
    CallWaiter* before = g_waiter;
    g_waiter = w;
    return before;
}

// Runs a call that has no Link through the waiter, with the caller's own abort callback. There is
// no lost check and no marking as lost.
void runOnServer(const QString& server, const std::function<void()>& call,
                 const std::function<void()>& abort) {
    const auto run = [&call] {
        try {
            call();
        } catch (const FbException& e) {
            throw toError(e);
        }
    };
    if (g_waiter)
        g_waiter->run(run, abort, CallWaiter::Call{server, false});
    else
        run();
}

// Gives the text passed as isc_dpb_config. Example: "Enabled", "Srp" and 10 give "WireCrypt =
// Enabled\nAuthClient = Srp\nConnectionTimeout = 10\n". The number is filled in by a second arg
// call because it is an int.
QString ServerSettings::configText() const {
    return QStringLiteral("WireCrypt = %1\nAuthClient = %2\nConnectionTimeout = %3\n")
        .arg(wireCrypt, authClient)
        .arg(connectTimeoutSeconds);
}

void Link::abort() {
    // Marked lost first, so that the error the aborted call returns is turned into a
    // ConnectionLostError in onLink.
    lost = true;
    if (sockets)
        sockets->cut();
    if (!att)
        return;
    // The client cuts the network connection at once; the call waiting on it gets an error.
    CheckStatusWrapper st(master()->getStatus());
    att->cancelOperation(&st, fb_cancel_abort);
    st.dispose();
}

IMaster* master() {
    // The lock directory is prepared exactly once, before the first master interface is fetched;
    // initialising a function-local static runs only once.
    static IMaster* m = [] {
        prepareLockDirectory();
        return fb_get_master_interface();
    }();
    return m;
}

bool Column::isText() const {
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool Column::isInteger() const {
    // Scaled integer types, such as NUMERIC(9,2), are not integers here.
    return (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale == 0;
}

// ---------------------------------------------------------------------------------------

Attachment::Attachment(Attachment&& other) noexcept : m_link(std::move(other.m_link)) {}

// The current attachment is detached first; errors from that are dropped so the move cannot throw.
Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        try {
            detach();
        } catch (...) {
        }
        m_link = std::move(other.m_link);
    }
    return *this;
}

Attachment::~Attachment() {
    try {
        detach();
    } catch (...) {
    }
}

namespace {

// Builds the parameter block. User and password go in only when non-empty, and the connection
// character set is always NONE. A new database also gets the page size, dialect 3, character set
// NONE and forced writes.
IAttachment* openDatabase(bool create, const QString& path, const QString& user, const QString& password,
                          int pageSize, const QString& config = {}, const QString& role = {}) {
    Status st;
    IXpbBuilder* dpb = nullptr;
    IProvider* prov = master()->getDispatcher();
    try {
        dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        const QByteArray u = user.toLocal8Bit();
        const QByteArray pw = password.toLocal8Bit();
        if (!u.isEmpty())
            dpb->insertString(&st, isc_dpb_user_name, u.constData());
        if (!pw.isEmpty())
            dpb->insertString(&st, isc_dpb_password, pw.constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "NONE");
        if (!config.isEmpty())
            dpb->insertString(&st, isc_dpb_config, config.toLatin1().constData());
        // Quoted, so that the role's name is taken as it is written.
        if (!role.isEmpty())
            dpb->insertString(
                &st, isc_dpb_sql_role_name,
                (u'"' + QString(role).replace(u'"', QStringLiteral("\"\"")) + u'"').toUtf8().constData());
        if (create) {
            dpb->insertInt(&st, isc_dpb_page_size, pageSize);
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            dpb->insertString(&st, isc_dpb_set_db_charset, "NONE");
            dpb->insertInt(&st, isc_dpb_force_write, 1);
        }
        // The path is encoded the way QFile encodes file names for the system.
        const QByteArray file = QFile::encodeName(path);
        IAttachment* att =
            create
                ? prov->createDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                : prov->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // The builder and the provider are let go on both the success path and the error path.
        dpb->dispose();
        prov->release();
        return att;
    } catch (const FbException& e) {
        if (dpb)
            dpb->dispose();
        prov->release();
        raise(e);
    }
}

} // namespace

namespace {
std::shared_ptr<Link> newLink(IAttachment* att, bool remote, const QString& server = {}) {
    auto link = std::make_shared<Link>();
    link->att = att;
    link->remote = remote;
    link->server = server;
    return link;
}
} // namespace

Attachment Attachment::attach(const QString& path, const QString& user, const QString& password) {
    // A local attachment is not remote, so its calls never go through the waiter.
    return Attachment(newLink(openDatabase(false, path, user, password, 0), false));
}

Attachment Attachment::attachRemote(const QString& name, const QString& user, const QString& password,
                                    const ServerSettings& settings, const QString& server) {
    // The attempt itself cannot be given up; ConnectionTimeout bounds it.
    IAttachment* att = nullptr;
    const QString config = settings.configText();
    auto sockets = std::make_shared<OpenedSockets>();
    // The open is bracketed by the OpenedSockets calls; the Link keeps that object so that abort
    // can cut the connection later.
    const auto attachIt = [&] {
        sockets->before();
        att = openDatabase(false, name, user, password, 0, config, settings.role);
        sockets->after();
    };
    if (g_waiter)
        g_waiter->run(attachIt, {}, CallWaiter::Call{server, false});
    else
        attachIt();
    std::shared_ptr<Link> link = newLink(att, true, server);
    link->sockets = std::move(sockets);
    return Attachment(std::move(link));
}

Attachment Attachment::create(const QString& path, const QString& user, const QString& password,
                              int pageSize) {
    return Attachment(newLink(openDatabase(true, path, user, password, pageSize), false));
}

void Attachment::setLostConnectionLine(const QString& line) {
    if (m_link)
        m_link->lostLine = line;
}

void Attachment::abort() {
    if (m_link)
        m_link->abort();
}

// m_link is emptied first, so this Attachment is empty whatever happens next; Transactions and
// Statements that share the Link then find no interface on it.
void Attachment::detach() {
    if (!m_link)
        return;
    const std::shared_ptr<Link> link = std::move(m_link);
    IAttachment* att = std::exchange(link->att, nullptr);
    if (!att)
        return;
    // With a lost Link the interface is cancelled and released without a detach request.
    if (link->lost) {
        // Nothing to wait for: the server may not answer at all.
        CheckStatusWrapper st(master()->getStatus());
        att->cancelOperation(&st, fb_cancel_abort);
        st.dispose();
        att->release();
        return;
    }
    // Still reachable through the link while detaching, so that the wait can be given up.
    link->att = att;
    try {
        // A successful detach() also releases the interface, so only the pointer is cleared. On
        // failure the interface is released here and the error is rethrown.
        onLink(link, [&] {
            Status st;
            att->detach(&st);
        });
        link->att = nullptr;
    } catch (...) {
        // The interface must go even when detaching failed.
        link->att = nullptr;
        att->release();
        throw;
    }
}

// Uses a transaction with default options. If execute throws, the commit is skipped and the
// Transaction's destructor rolls back.
void Attachment::executeImmediate(const QString& sql) {
    Transaction tra(*this);
    Statement stmt(*this, tra, sql);
    stmt.execute(tra);
    tra.commit();
}

// ---------------------------------------------------------------------------------------

Transaction::Transaction(Transaction&& other) noexcept
    : m_tra(std::exchange(other.m_tra, nullptr)), m_link(std::move(other.m_link)) {}

// The transaction held so far is rolled back first; errors from that are dropped.
Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        try {
            rollback();
        } catch (...) {
        }
        m_tra = std::exchange(other.m_tra, nullptr);
        m_link = std::move(other.m_link);
    }
    return *this;
}

// A transaction that was neither committed nor rolled back is rolled back when the object is
// destroyed.
Transaction::~Transaction() {
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::start(Attachment& att, const TransactionOptions& options) {
    if (m_tra)
        throw SurkError(QStringLiteral("Transaktion läuft bereits"));
    if (!att.raw())
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    QByteArray tpb;
    // A TPB is built only when an option differs from the defaults; an empty TPB leaves the
    // server's default transaction (write, wait, concurrency).
    if (options.readCommitted || options.lockTimeoutSeconds > 0 || options.noWait || options.readOnly) {
        Status st;
        IXpbBuilder* b = nullptr;
        try {
            b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
            b->insertTag(&st, options.readOnly ? isc_tpb_read : isc_tpb_write);
            b->insertTag(&st, options.noWait ? isc_tpb_nowait : isc_tpb_wait);
            if (options.readCommitted) {
                b->insertTag(&st, isc_tpb_read_committed);
                b->insertTag(&st, isc_tpb_rec_version);
            } else {
                b->insertTag(&st, isc_tpb_concurrency);
            }
            // A lock timeout only has meaning while waiting, so it is left out with noWait.
            if (options.lockTimeoutSeconds > 0 && !options.noWait)
                b->insertInt(&st, isc_tpb_lock_timeout, options.lockTimeoutSeconds);
            tpb = QByteArray(reinterpret_cast<const char*>(b->getBuffer(&st)),
                             static_cast<qsizetype>(b->getBufferLength(&st)));
            b->dispose();
        } catch (const FbException& e) {
            if (b)
                b->dispose();
            raise(e);
        }
    }
    const std::shared_ptr<Link> link = att.link();
    ITransaction* started = nullptr;
    onLink(link, [&] {
        Status st;
        started = link->att->startTransaction(&st, static_cast<unsigned>(tpb.size()),
                                              reinterpret_cast<const unsigned char*>(tpb.constData()));
    });
    // The members are set only after the server has started the transaction; a failure leaves this
    // object empty.
    m_tra = started;
    m_link = link;
}

namespace {
// A transaction of a lost connection ended with it: the server rolls it back.
bool endedWithConnection(ITransaction*& tra, const std::shared_ptr<Link>& link) {
    if (!link || !link->lost)
        return false;
    tra->release();
    tra = nullptr;
    return true;
}
} // namespace

void Transaction::commit() {
    if (!m_tra)
        return;
    // Unlike rollback, a commit on a lost connection is an error, because the work did not
    // persist.
    if (endedWithConnection(m_tra, m_link))
        throw lostError(*m_link, FbError(QStringLiteral("Die Verbindung wurde getrennt."), isc_network_error));
    try {
        // The last argument tells the waiter that this call is a commit.
        onLink(
            m_link,
            [&] {
                Status st;
                m_tra->commit(&st);
            },
            true);
        // A successful commit releases the interface, so only the pointer is cleared. For any
        // other FbError the transaction is kept, so the caller can still roll back.
        m_tra = nullptr;
    } catch (const ConnectionLostError&) {
        // Whether the commit arrived is unknown; the interface is of no use any more.
        m_tra->release();
        m_tra = nullptr;
        throw;
    }
}

// Commits but keeps the same transaction open, so m_tra stays; a lost Link makes onLink throw.
void Transaction::commitRetaining() {
    if (!m_tra)
        return;
    onLink(m_link, [&] {
        Status st;
        m_tra->commitRetaining(&st);
    });
}

// A lost connection returns quietly, since the server rolls back. A failed rollback drops the
// interface and rethrows.
void Transaction::rollback() {
    if (!m_tra)
        return;
    if (endedWithConnection(m_tra, m_link))
        return;
    try {
        onLink(m_link, [&] {
            Status st;
            m_tra->rollback(&st);
        });
        m_tra = nullptr;
    } catch (...) {
        // A rollback that fails leaves nothing to retry with; drop the interface.
        m_tra->release();
        m_tra = nullptr;
        throw;
    }
}

void Transaction::rollbackRetaining() {
    if (!m_tra)
        return;
    onLink(m_link, [&] {
        Status st;
        m_tra->rollbackRetaining(&st);
    });
}

// ---------------------------------------------------------------------------------------

struct Statement::Buffer : AlignedBuffer {
    // Per-column offset, null offset, type and length taken from the widened output metadata, so
    // that value() needs no metadata calls.
    std::vector<unsigned> offsets, nullOffsets, types, lengths;
};

Statement::Statement(Attachment& att, Transaction& tra, const QString& sql)
    : m_sql(sql), m_link(att.link()) {
    // Needs an attached Link and a started transaction.
    if (!m_link || !tra.raw())
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    Status st;
    IMessageMetadata* meta = nullptr;
    IMetadataBuilder* b = nullptr;
    try {
        // The SQL text is sent as CP1252 and prepared in dialect 3 (SQL_DIALECT_V6).
        const QByteArray text = cp1252::encode(sql);
        onLink(m_link, [&] {
            Status prepareStatus;
            m_stmt = m_link->att->prepare(&prepareStatus, tra.raw(), 0, text.constData(), SQL_DIALECT_V6,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        });
        meta = m_stmt->getOutputMetadata(&st);
        const unsigned n = meta->getCount(&st);
        if (n > 0) {
            b = meta->getBuilder(&st);
            for (unsigned i = 0; i < n; ++i) {
                Column c;
                // The alias is the name that indexOf and value(name) match against.
                c.name = QString::fromLatin1(meta->getAlias(&st, i));
                c.field = QString::fromLatin1(meta->getField(&st, i));
                c.relation = QString::fromLatin1(meta->getRelation(&st, i));
                // Clearing the low bit drops the nullable flag, leaving the base type code.
                c.type = meta->getType(&st, i) & ~1u;
                c.subType = meta->getSubType(&st, i);
                c.scale = meta->getScale(&st, i);
                c.length = static_cast<int>(meta->getLength(&st, i));
                c.nullable = meta->isNullable(&st, i);
                m_columns.append(c);
                // Read every number as BIGINT or DOUBLE, so one decoder serves all.
                if (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64) {
                    if (c.scale == 0) {
                        b->setType(&st, i, SQL_INT64 + 1);
                        b->setLength(&st, i, 8);
                    } else {
                        // A scaled integer is read as DOUBLE with scale 0, so NUMERIC(9,2) holding
                        // 12345 arrives as 123.45.
                        b->setType(&st, i, SQL_DOUBLE + 1);
                        b->setLength(&st, i, 8);
                        b->setScale(&st, i, 0);
                    }
                } else if (c.type == SQL_FLOAT || c.type == SQL_D_FLOAT) {
                    b->setType(&st, i, SQL_DOUBLE + 1);
                    b->setLength(&st, i, 8);
                } else {
                    // Every other type keeps its own type, with the nullable bit set so that each
                    // column has a null indicator.
                    b->setType(&st, i, c.type + 1);
                }
            }
            m_outMeta = b->getMetadata(&st);
            b->release();
            b = nullptr;
            m_out = std::make_unique<Buffer>();
            m_out->resize(m_outMeta->getMessageLength(&st));
            for (unsigned i = 0; i < n; ++i) {
                m_out->offsets.push_back(m_outMeta->getOffset(&st, i));
                m_out->nullOffsets.push_back(m_outMeta->getNullOffset(&st, i));
                // Types are read back from the widened metadata, which is what value() and raw()
                // decode.
                m_out->types.push_back(m_outMeta->getType(&st, i) & ~1u);
                m_out->lengths.push_back(m_outMeta->getLength(&st, i));
            }
        }
        meta->release();
        meta = nullptr;
    } catch (const FbException& e) {
        if (b)
            b->release();
        if (meta)
            meta->release();
        // On any failure, a statement that was already prepared is freed before the error leaves
        // the constructor.
        releaseAll();
        raise(e);
    } catch (...) {
        if (b)
            b->release();
        if (meta)
            meta->release();
        releaseAll();
        throw;
    }
}

Statement::Statement(Statement&& other) noexcept
    : m_sql(std::move(other.m_sql)), m_link(std::move(other.m_link)), m_stmt(other.m_stmt), m_rs(other.m_rs), m_outMeta(other.m_outMeta),
      m_columns(std::move(other.m_columns)), m_out(std::move(other.m_out)) {
    // The source's pointers are cleared so that its destructor releases nothing.
    other.m_stmt = nullptr;
    other.m_rs = nullptr;
    other.m_outMeta = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        releaseAll();
        m_sql = std::move(other.m_sql);
        m_link = std::move(other.m_link);
        m_stmt = other.m_stmt;
        m_rs = other.m_rs;
        m_outMeta = other.m_outMeta;
        m_columns = std::move(other.m_columns);
        m_out = std::move(other.m_out);
        other.m_stmt = nullptr;
        other.m_rs = nullptr;
        other.m_outMeta = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    releaseAll();
}

// Closes the cursor, frees the statement and releases the metadata, in that order. Whenever the
// Link is lost or a server call fails, the interface is only released, and no exception leaves the
// function.
void Statement::releaseAll() noexcept {
    if (m_rs || m_stmt || m_outMeta) {
        // On a lost connection there is nothing to tell the server: only let go.
        const bool lost = m_link && m_link->lost;
        if (m_rs) {
            try {
                // Throwing jumps straight to the catch, which releases without asking the server.
                if (lost)
                    throw SurkError(QString());
                onLink(m_link, [&] {
                    Status st;
                    m_rs->close(&st);
                });
            } catch (...) {
                m_rs->release();
            }
            m_rs = nullptr;
        }
        if (m_stmt) {
            try {
                if (lost || (m_link && m_link->lost))
                    throw SurkError(QString());
                onLink(m_link, [&] {
                    Status st;
                    m_stmt->free(&st);
                });
            } catch (...) {
                m_stmt->release();
            }
            m_stmt = nullptr;
        }
        if (m_outMeta) {
            m_outMeta->release();
            m_outMeta = nullptr;
        }
    }
}

// Counts the "?" markers from the prepared statement's input metadata; 0 before preparing.
int Statement::parameterCount() const {
    if (!m_stmt)
        return 0;
    Status st;
    try {
        IMessageMetadata* in = m_stmt->getInputMetadata(&st);
        const unsigned n = in->getCount(&st);
        in->release();
        return static_cast<int>(n);
    } catch (const FbException& e) {
        raise(e);
    }
}

// The first column whose alias matches, ignoring case, or -1 when none does.
int Statement::indexOf(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Statement::execute(Transaction& tra, const QVariantList& params) {
    // Any open cursor is closed first, so the output buffer holds the row of this execution.
    close();
    InputMessage in;
    in.build(params);
    onLink(m_link, [&] {
        Status st;
        // A statement that returns one row (EXECUTE PROCEDURE, INSERT ... RETURNING) needs the
        // output message; a SELECT goes through open().
        if (m_outMeta)
            m_stmt->execute(&st, tra.raw(), in.meta, in.meta ? in.buf.data() : nullptr, m_outMeta,
                            m_out->data());
        else
            m_stmt->execute(&st, tra.raw(), in.meta, in.meta ? in.buf.data() : nullptr, nullptr, nullptr);
    });
}

qint64 Statement::affectedRows() const {
    if (!m_stmt)
        return 0;
    qint64 n = 0;
    onLink(m_link, [&] {
        Status st;
        n = static_cast<qint64>(m_stmt->getAffectedRecords(&st));
    });
    return n;
}

// Opens a cursor for next(); the rows are fetched into the same output buffer that value() reads.
void Statement::open(Transaction& tra, const QVariantList& params) {
    close();
    InputMessage in;
    in.build(params);
    onLink(m_link, [&] {
        Status st;
        m_rs = m_stmt->openCursor(&st, tra.raw(), in.meta, in.meta ? in.buf.data() : nullptr, m_outMeta, 0);
    });
}

// Without a cursor the result is false. When fetchNext reports no further row, the cursor is
// closed, so later calls also return false. On an error the cursor is closed and the original
// error is rethrown.
bool Statement::next() {
    if (!m_rs)
        return false;
    int result = 0;
    try {
        onLink(m_link, [&] {
            Status st;
            result = m_rs->fetchNext(&st, m_out ? m_out->data() : nullptr);
        });
    } catch (...) {
        try {
            close();
        } catch (...) {
        }
        throw;
    }
    if (result == IStatus::RESULT_OK)
        return true;
    close();
    return false;
}

void Statement::close() {
    if (!m_rs)
        return;
    // With a lost Link the cursor is only released. Otherwise close() releases it on success; on
    // failure it is released here and the error is rethrown.
    if (m_link && m_link->lost) {
        m_rs->release();
        m_rs = nullptr;
        return;
    }
    try {
        onLink(m_link, [&] {
            Status st;
            m_rs->close(&st);
        });
        m_rs = nullptr;
    } catch (...) {
        m_rs->release();
        m_rs = nullptr;
        throw;
    }
}

QVariant Statement::value(int index) const {
    // Columns are counted from 0, and a value is only there after a fetch or an execute that
    // filled the output buffer.
    if (!m_out || index < 0 || index >= m_columns.size())
        throw SurkError(QStringLiteral("Spalte %1 nicht vorhanden").arg(index));
    const auto i = static_cast<std::size_t>(index);
    const unsigned char* base = m_out->data();
    short nullFlag;
    std::memcpy(&nullFlag, base + m_out->nullOffsets[i], sizeof nullFlag);
    if (nullFlag)
        return {};
    const unsigned char* p = base + m_out->offsets[i];
    switch (m_out->types[i]) {
    case SQL_INT64: {
        std::int64_t x;
        std::memcpy(&x, p, 8);
        return QVariant::fromValue<qlonglong>(x);
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, p, 8);
        return x;
    }
    case SQL_TEXT:
        // CHAR values come back at their full declared length, blank padding included.
        return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(m_out->lengths[i]));
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, 2);
        return QByteArray(reinterpret_cast<const char*>(p + 2), len);
    }
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        unsigned y, m, dd;
        master()->getUtilInterface()->decodeDate(d, &y, &m, &dd);
        return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(dd));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        unsigned h, mi, s, frac;
        master()->getUtilInterface()->decodeTime(t, &h, &mi, &s, &frac);
        // Time fractions are in ten-thousandths of a second; dividing by 10 gives milliseconds, so
        // 12345 becomes 1234 ms.
        return QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
                     static_cast<int>(frac / 10));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        unsigned y, m, dd, h, mi, s, frac;
        master()->getUtilInterface()->decodeDate(ts.timestamp_date, &y, &m, &dd);
        master()->getUtilInterface()->decodeTime(ts.timestamp_time, &h, &mi, &s, &frac);
        return QDateTime(QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(dd)),
                         QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
                               static_cast<int>(frac / 10)));
    }
    default:
        // Types not decoded above, such as BLOB, are refused.
        throw SurkError(QStringLiteral("Spaltentyp nicht unterstützt: %1").arg(m_columns[index].name));
    }
}

// Points into the output buffer instead of copying, so the text stays valid only until the next
// fetch or execute, and it has no closing zero byte. NULL returns a default RawValue. Doubles,
// dates and times come back as Other.
Statement::RawValue Statement::raw(int index) const {
    if (!m_out || index < 0 || index >= m_columns.size())
        throw SurkError(QStringLiteral("Spalte %1 nicht vorhanden").arg(index));
    const auto i = static_cast<std::size_t>(index);
    const unsigned char* base = m_out->data();
    RawValue r;
    short nullFlag;
    std::memcpy(&nullFlag, base + m_out->nullOffsets[i], sizeof nullFlag);
    if (nullFlag)
        return r;
    const unsigned char* p = base + m_out->offsets[i];
    switch (m_out->types[i]) {
    case SQL_INT64:
        r.kind = RawValue::Integer;
        std::memcpy(&r.integer, p, 8);
        break;
    case SQL_TEXT:
        r.kind = RawValue::Text;
        r.text = reinterpret_cast<const char*>(p);
        r.length = static_cast<int>(m_out->lengths[i]);
        break;
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, 2);
        r.kind = RawValue::Text;
        r.text = reinterpret_cast<const char*>(p + 2);
        r.length = len;
        break;
    }
    default:
        r.kind = RawValue::Other;
        break;
    }
    return r;
}

QVariant Statement::value(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0)
        throw SurkError(QStringLiteral("Spalte %1 nicht vorhanden").arg(name));
    return value(i);
}

// One QVariant per column, in column order; NULLs are invalid QVariants.
QVariantList Statement::row() const {
    QVariantList r;
    r.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        r.append(value(i));
    return r;
}

// The codes of an update conflict, a deadlock or a lock wait that ran out.
bool isConcurrencyConflict(const FbError& e) {
    for (long code :
         {isc_update_conflict, isc_deadlock, isc_lock_conflict, isc_lock_timeout, isc_concurrent_transaction})
        if (e.hasCode(code))
            return true;
    return false;
}

// onLink uses these codes to mark a Link lost and to turn the error into a ConnectionLostError.
bool isConnectionFailure(const FbError& e) {
    for (long code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                      isc_conn_lost, isc_att_shutdown, isc_connect_reject, isc_net_connect_err})
        if (e.hasCode(code))
            return true;
    return false;
}

bool isKeyCollision(const FbError& e) {
    // A concurrency conflict also counts, besides unique and duplicate key violations.
    return e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup) || isConcurrencyConflict(e);
}

// Gives the first column of the first row, or an invalid QVariant when there is no row; the cursor
// is closed either way.
QVariant selectScalar(Attachment& att, Transaction& tra, const QString& sql, const QVariantList& params) {
    Statement stmt(att, tra, sql);
    stmt.open(tra, params);
    QVariant v;
    if (stmt.next())
        v = stmt.value(0);
    stmt.close();
    return v;
}

} // namespace fb
