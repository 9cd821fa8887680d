#pragma once

#include "FbApi.h"

#include <QDateTime>
#include <QString>
#include <functional>

// How the program logs in to its database: the DataBaseName it connected with (a local
// file's full path, or a database on a server), the user and the role it connected with, and
// for a server the site's connection settings (wire encryption, authentication), which the
// services use too.
struct DatabaseLogin {
    QString dbName;
    QString user;
    QString password;
    QString role = {};
    fb::ServerSettings settings = {};
};

// Rows of the two record tables.
struct RecordCounts {
    qint64 master = 0; // SURK_QZ3_STAMMDATA
    qint64 data = 0;   // SURK_QZ3_DATA
    bool operator==(const RecordCounts&) const = default;
};

// Rows of both tables as a new transaction of att sees them.
RecordCounts countRecords(fb::Attachment& att);

// Backup and restore of the record database through Firebird's services, as gbak does it:
// the engine writes a consistent backup of the database while the program keeps it open.
namespace DatabaseBackup {

// Reports the progress of a backup or restore: records done so far of total (total 0 when
// not known; done then counts bytes).
using Progress = std::function<void(qint64 done, qint64 total)>;

// The service manager that serves a database name: "service_mgr" of the embedded engine for a
// local file, the server's own ("host/3050:service_mgr") for a database on a server.
QString serviceManagerName(const QString& dbName);

// Whether the user may back the database up through the services: on a server only the
// database's owner, SYSDBA and a connection with the role RDB$ADMIN may; the embedded engine
// lets every user.
bool mayBackUp(fb::Attachment& att, const DatabaseLogin& login);

// Writes the backup of the database into file, replacing it; the file is readable by its
// owner only. A local database is backed up by the embedded engine; one on a server by the
// server, which sends the backup here: every call to the server then runs through the
// installed waiter (fb::runOnServer) and can be given up, which cuts the service's
// connection. expected is the number of records for the progress (0 when not known). Throws
// FbError with Firebird's text when the service fails (and whatever progress throws); the
// file is then removed.
void backup(const DatabaseLogin& login, const QString& file, qint64 expected, const Progress& progress);

// Restores a backup file into a new database file target (which must not exist yet) through
// the embedded engine. Throws FbError with Firebird's text when it fails.
void restore(const QString& file, const QString& target, const QString& user, const QString& password,
             qint64 expected, const Progress& progress);

// Restores the backup into a temporary database, checks that it holds the record tables and
// returns its record counts; the temporary database is removed again.
RecordCounts verify(const QString& file, const QString& user, const QString& password, qint64 expected,
                    const Progress& progress);

// The name the current database file keeps beside the restored one:
// "SURK_QZ3-vor-Wiederherstellung-2024-05-01-103000.FDB" in the same folder.
QString keptFileName(const QString& dbPath, const QDateTime& now);

// A restore of a backup into the place of a local database file, in two steps: prepare()
// restores the backup into a new file in the database's folder and checks it while the
// program still works on the current file; swapIn(), called once nothing holds the current
// file open, renames the current file to keptFile() and the restored one into its place.
// A restored file that is never swapped in is removed.
class PreparedRestore {
public:
    PreparedRestore(const QString& backupFile, const QString& dbPath, const QString& user,
                    const QString& password, qint64 expected, const Progress& progress);
    ~PreparedRestore();
    PreparedRestore(const PreparedRestore&) = delete;
    PreparedRestore& operator=(const PreparedRestore&) = delete;

    const RecordCounts& counts() const { return m_counts; }
    const QString& keptFile() const { return m_kept; }

    // Throws SurkError when a rename fails; the current file is then back in its place.
    void swapIn();

private:
    QString m_dbPath;
    QString m_restored;
    QString m_kept;
    RecordCounts m_counts;
    bool m_swapped = false;
};

} // namespace DatabaseBackup
