#include "Backup.h"

#include "DatabaseName.h"
#include "FbApi.h"
#include "NetworkSockets.h"
#include "PrivateFile.h"
#include "SchemaCheck.h"
#include "SurkError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <map>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace Firebird;

RecordCounts countRecords(fb::Attachment& att) {
    fb::Transaction tra(att);
    RecordCounts c;
    c.master = fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA")).toLongLong();
    c.data = fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_DATA")).toLongLong();
    tra.commit();
    return c;
}

namespace DatabaseBackup {

namespace {

// The services answer in buffers of at most 64 KiB; a length above 32 KiB is not taken.
constexpr unsigned kBufferSize = 32000;

QByteArray fileNameBytes(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

// Runs one call of Firebird's API with a status of its own; its error becomes FbError.
template <typename F> void call(F&& f) {
    ThrowStatusWrapper st(fb::master()->getStatus());
    try {
        f(&st);
    } catch (const FbException& e) {
        st.dispose();
        fb::throwFbError(e);
    }
    st.dispose();
}

// A parameter block built through Firebird's own builder.
class Spb {
public:
    explicit Spb(unsigned kind) {
        call([&](ThrowStatusWrapper* st) {
            m_b = fb::master()->getUtilInterface()->getXpbBuilder(st, kind, nullptr, 0);
        });
    }
    ~Spb() {
        if (m_b)
            m_b->dispose();
    }
    Spb(const Spb&) = delete;
    Spb& operator=(const Spb&) = delete;

    Spb& tag(unsigned char t) {
        call([&](ThrowStatusWrapper* st) { m_b->insertTag(st, t); });
        return *this;
    }
    Spb& text(unsigned char t, const QByteArray& value) {
        call([&](ThrowStatusWrapper* st) { m_b->insertString(st, t, value.constData()); });
        return *this;
    }
    Spb& number(unsigned char t, int value) {
        call([&](ThrowStatusWrapper* st) { m_b->insertInt(st, t, value); });
        return *this;
    }
    std::vector<unsigned char> bytes() {
        std::vector<unsigned char> out;
        call([&](ThrowStatusWrapper* st) {
            const unsigned char* p = m_b->getBuffer(st);
            out.assign(p, p + m_b->getBufferLength(st));
        });
        return out;
    }

private:
    IXpbBuilder* m_b = nullptr;
};

// The network connection of one service attachment to a server. The services of this
// Firebird version have no call that gives a waiting call up (an attachment has
// cancelOperation): its socket is shut down instead.
using ServiceConnection = fb::OpenedSockets;

// One attachment to a service manager; one action is started on it and its output read.
// On a server (remote given) it connects with the site's settings, and every call waits
// through the installed waiter and can be given up.
class Service {
public:
    Service(const QString& name, const QString& user, const QString& password, const QString& role = {},
            const fb::ServerSettings* remote = nullptr, const QString& server = {})
        : m_remote(remote != nullptr), m_server(server) {
        Spb spb(IXpbBuilder::SPB_ATTACH);
        spb.text(isc_spb_user_name, user.toUtf8());
        if (!password.isEmpty())
            spb.text(isc_spb_password, password.toUtf8());
        if (!role.isEmpty())
            spb.text(isc_spb_sql_role_name, role.toUtf8());
        if (remote)
            spb.text(isc_spb_config, remote->configText().toLatin1());
        const std::vector<unsigned char> b = spb.bytes();
        const auto attach = [&](ThrowStatusWrapper* st) {
            m_svc = fb::master()->getDispatcher()->attachServiceManager(
                st, name.toUtf8().constData(), static_cast<unsigned>(b.size()), b.data());
        };
        if (!m_remote) {
            call(attach);
            return;
        }
        // The attempt itself cannot be given up; ConnectionTimeout bounds it.
        fb::runOnServer(m_server,
                        [&] {
                            m_connection.before();
                            call(attach);
                            m_connection.after();
                        },
                        {});
    }
    ~Service() {
        if (!m_svc)
            return;
        try {
            run([&](ThrowStatusWrapper* st) { m_svc->detach(st); });
            m_svc = nullptr;
        } catch (...) {
        }
        if (m_svc)
            m_svc->release();
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void start(Spb& action) {
        const std::vector<unsigned char> b = action.bytes();
        run([&](ThrowStatusWrapper* st) { m_svc->start(st, static_cast<unsigned>(b.size()), b.data()); });
    }

    // Reads the service's text output line by line until it ends; a failure of the service
    // arrives as the query's error.
    void readLines(const std::function<void(const QByteArray&)>& onLine) {
        read(isc_info_svc_line, [&](const unsigned char* data, unsigned length) {
            onLine(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length)));
        });
    }
    // Reads what the service writes to its standard output (a backup sent to the client).
    void readData(const std::function<void(const unsigned char*, unsigned)>& onData) {
        read(isc_info_svc_to_eof, onData);
    }

private:
    // One call to the service manager: on a server through the waiter, which may cut the
    // connection.
    template <typename F> void run(F&& f) {
        if (!m_remote) {
            call(f);
            return;
        }
        fb::runOnServer(
            m_server, [&] { call(f); }, [this] { m_connection.cut(); });
    }

    void read(unsigned char item, const std::function<void(const unsigned char*, unsigned)>& onData) {
        std::vector<unsigned char> buf(kBufferSize);
        for (;;) {
            run([&](ThrowStatusWrapper* st) {
                m_svc->query(st, 0, nullptr, 1, &item, static_cast<unsigned>(buf.size()), buf.data());
            });
            bool more = false;
            const unsigned char* p = buf.data();
            const unsigned char* const end = buf.data() + buf.size();
            while (p < end && *p != isc_info_end) {
                const unsigned char kind = *p++;
                if (kind == isc_info_truncated || kind == isc_info_data_not_ready ||
                    kind == isc_info_svc_timeout) {
                    more = true;
                    continue;
                }
                if (kind != item || end - p < 2)
                    throw SurkError(QStringLiteral("Unerwartete Antwort des Firebird-Dienstes (%1).").arg(kind));
                const auto length = static_cast<unsigned>(isc_portable_integer(p, 2));
                p += 2;
                if (length > static_cast<unsigned>(end - p))
                    throw SurkError(QStringLiteral("Unerwartete Antwort des Firebird-Dienstes."));
                if (length > 0) {
                    onData(p, length);
                    more = true;
                }
                p += length;
            }
            if (!more)
                return;
        }
    }

    IService* m_svc = nullptr;
    bool m_remote = false;
    QString m_server;
    ServiceConnection m_connection;
};

// Follows gbak's verbose output: "writing data for table X" (or "restoring"), then every
// interval "N records written" (or "restored") for that table.
class RecordProgress {
public:
    RecordProgress(qint64 expected, const Progress& progress) : m_expected(expected), m_progress(progress) {}

    void line(const QByteArray& text) {
        static const QRegularExpression records(QStringLiteral("(\\d+) records (?:written|restored)"));
        const QString s = QString::fromLocal8Bit(text);
        if (s.contains(QStringLiteral("data for table"))) {
            m_finished += m_current;
            m_current = 0;
            return;
        }
        const QRegularExpressionMatch m = records.match(s);
        if (!m.hasMatch())
            return;
        m_current = m.captured(1).toLongLong();
        if (m_progress)
            m_progress(qMin(m_finished + m_current, m_expected), m_expected);
    }

private:
    qint64 m_expected;
    Progress m_progress;
    qint64 m_finished = 0;
    qint64 m_current = 0;
};

// gbak reports every so many records; a tenth of the whole at most, at least every 1000.
int reportInterval(qint64 expected) {
    return static_cast<int>(std::clamp<qint64>(expected / 20, 1000, 100000));
}

void checkRestoredTables(const QString& file, const QString& user, const QString& password, RecordCounts& counts) {
    fb::Attachment att = fb::Attachment::attach(file, user, password);
    checkRecordTables(att);
    counts = countRecords(att);
    att.detach();
}

QString notWritable(const QString& file, const QString& reason) {
    return QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden:\r\n%2")
        .arg(QDir::toNativeSeparators(file), reason);
}

void backupInto(const DatabaseLogin& login, const QString& file, qint64 expected, const Progress& progress) {
    const DatabaseName name = DatabaseName::classify(login.dbName);
    Spb action(IXpbBuilder::SPB_START);
    action.tag(isc_action_svc_backup).text(isc_spb_dbname, fileNameBytes(name.path()));
    if (!name.isServer()) {
        Service svc(serviceManagerName(login.dbName), login.user, login.password, login.role);
        action.text(isc_spb_bkp_file, fileNameBytes(file)).number(isc_spb_verbint, reportInterval(expected));
        // The embedded engine creates the file itself, on a thread of its own, while the
        // service runs.
        const PrivateFile::OwnerOnlyUmask ownerOnly;
        svc.start(action);
        RecordProgress records(expected, progress);
        svc.readLines([&](const QByteArray& line) { records.line(line); });
        PrivateFile::restrict(file);
        return;
    }

    // The server writes the backup to its standard output, which the service sends here.
    Service svc(serviceManagerName(login.dbName), login.user, login.password, login.role, &login.settings,
                name.server());
    QFile out(file);
    if (!PrivateFile::open(out, QIODevice::WriteOnly | QIODevice::Truncate))
        throw SurkError(notWritable(file, out.errorString()));
    action.text(isc_spb_bkp_file, QByteArray("stdout"));
    svc.start(action);
    qint64 written = 0;
    svc.readData([&](const unsigned char* data, unsigned length) {
        if (out.write(reinterpret_cast<const char*>(data), length) != length)
            throw SurkError(notWritable(file, out.errorString()));
        written += length;
        if (progress)
            progress(written, 0);
    });
    if (!out.flush())
        throw SurkError(notWritable(file, out.errorString()));
}

} // namespace

QString serviceManagerName(const QString& dbName) {
    const DatabaseName name = DatabaseName::classify(dbName);
    if (!name.isServer())
        return QStringLiteral("service_mgr");
    // The name without the database's path or alias, which always comes last.
    const QString s = dbName.trimmed();
    return s.left(s.size() - name.path().size()) + QStringLiteral("service_mgr");
}

bool mayBackUp(fb::Attachment& att, const DatabaseLogin& login) {
    if (!DatabaseName::classify(login.dbName).isServer())
        return true;
    fb::Transaction tra(att);
    fb::Statement st(att, tra,
                     QStringLiteral("SELECT TRIM(CURRENT_USER), TRIM(RDB$OWNER_NAME), TRIM(CURRENT_ROLE) "
                                    "FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE'"));
    st.open(tra);
    bool may = false;
    if (st.next()) {
        const QByteArray user = st.value(0).toByteArray();
        may =
            user == "SYSDBA" || user == st.value(1).toByteArray() || st.value(2).toByteArray() == "RDB$ADMIN";
    }
    st.close();
    tra.commit();
    return may;
}

void backup(const DatabaseLogin& login, const QString& file, qint64 expected, const Progress& progress) {
    // A backup that did not get through leaves nothing behind: a part of the database is no
    // backup, and it holds patient data.
    try {
        backupInto(login, file, expected, progress);
    } catch (...) {
        if (QFileInfo(file).isFile())
            QFile::remove(file);
        throw;
    }
}

void restore(const QString& file, const QString& target, const QString& user, const QString& password,
             qint64 expected, const Progress& progress) {
    Service svc(QStringLiteral("service_mgr"), user, password);
    Spb action(IXpbBuilder::SPB_START);
    action.tag(isc_action_svc_restore)
        .text(isc_spb_bkp_file, fileNameBytes(file))
        .text(isc_spb_dbname, fileNameBytes(target))
        .number(isc_spb_options, isc_spb_res_create)
        .number(isc_spb_verbint, reportInterval(expected));
    svc.start(action);
    RecordProgress records(expected, progress);
    svc.readLines([&](const QByteArray& line) { records.line(line); });
}

RecordCounts verify(const QString& file, const QString& user, const QString& password, qint64 expected,
                    const Progress& progress) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw SurkError(QStringLiteral("Kein temporärer Ordner für die Prüfung der Sicherung: %1").arg(dir.errorString()));
    const QString target = dir.filePath(QStringLiteral("Pruefung.FDB"));
    restore(file, target, user, password, expected, progress);
    RecordCounts counts;
    checkRestoredTables(target, user, password, counts);
    return counts;
}

QString keptFileName(const QString& dbPath, const QDateTime& now) {
    const QFileInfo fi(dbPath);
    const QString stem = fi.completeBaseName() + QStringLiteral("-vor-Wiederherstellung-") +
                         now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString suffix = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    QString name = fi.dir().filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = fi.dir().filePath(stem + QStringLiteral("-%1").arg(n) + suffix);
    return name;
}

PreparedRestore::PreparedRestore(const QString& backupFile, const QString& dbPath, const QString& user,
                                 const QString& password, qint64 expected, const Progress& progress)
    : m_dbPath(dbPath) {
    const QFileInfo db(dbPath);
    // Beside the database, so that putting it in place is a rename on the same file system.
    for (int n = 1; m_restored.isEmpty() || QFileInfo::exists(m_restored); ++n)
        m_restored = db.dir().filePath(QStringLiteral(".%1-Wiederherstellung-%2.tmp").arg(db.fileName()).arg(n));
    try {
        restore(backupFile, m_restored, user, password, expected, progress);
        checkRestoredTables(m_restored, user, password, m_counts);
    } catch (...) {
        QFile::remove(m_restored);
        throw;
    }
    if (db.exists())
        QFile::setPermissions(m_restored, QFile::permissions(dbPath));
}

PreparedRestore::~PreparedRestore() {
    if (!m_swapped)
        QFile::remove(m_restored);
}

void PreparedRestore::swapIn() {
    m_kept = keptFileName(m_dbPath, QDateTime::currentDateTime());
    QFile current(m_dbPath);
    if (!current.rename(m_kept)) {
        const QString error = current.errorString();
        m_kept.clear();
        throw SurkError(QStringLiteral("Die Datenbank \"%1\" kann nicht umbenannt werden:\r\n%2")
                            .arg(QDir::toNativeSeparators(m_dbPath), error));
    }
    QFile restored(m_restored);
    if (!restored.rename(m_dbPath)) {
        const QString error = restored.errorString();
        QFile::rename(m_kept, m_dbPath);
        m_kept.clear();
        throw SurkError(QStringLiteral("Die wiederhergestellte Datenbank kann nicht an ihren Platz \"%1\" gelegt "
                                       "werden:\r\n%2")
                            .arg(QDir::toNativeSeparators(m_dbPath), error));
    }
    m_swapped = true;
}

} // namespace DatabaseBackup
