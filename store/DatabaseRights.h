#pragma once

#include <QString>
#include <QStringList>

namespace fb {
class Attachment;
}

// What the database lets the program's login do, read at connect from Firebird's own
// privileges (RDB$USER_PRIVILEGES) for the user, the role it connected with and PUBLIC. The
// database's owner, SYSDBA and the role RDB$ADMIN may everything; so may every user of a
// local database file, which the embedded engine opens without rights.
//
// On a department server the administrator grants each user one of the roles of
// dist/db/roles.sql. Firebird 3 applies a role only when the connection names it, so the
// program looks the user's roles up (bestRole) and connects with the one that gives the
// most rights.
struct DatabaseRights {
    static inline const QString kRoleErfassung = QStringLiteral("SURK_ERFASSUNG");
    static inline const QString kRoleQs = QStringLiteral("SURK_QS");
    static inline const QString kRoleAdmin = QStringLiteral("RDB$ADMIN");
    // The department log of dist/db/protokoll.sql.
    static inline const QString kLogTable = QStringLiteral("SURK_PROTOKOLL");
    static inline const QString kLogValues = QStringLiteral("SURK_PROTOKOLL_WERT");
    static inline const QString kLogExport = QStringLiteral("SURK_PROTOKOLL_EXPORT");

    QString user; // as the server knows it (upper case); empty for a local file
    QString role; // empty without one
    bool server = false;

    bool read = true;           // SELECT on both record tables
    bool store = true;          // INSERT on both, UPDATE of every record column
    bool remove = true;         // DELETE on both
    bool registerExport = true; // UPDATE of IS_EXPORTED and EXPORT_DATE
    bool backUp = true;         // a backup through the services: owner, SYSDBA, RDB$ADMIN

    bool keepsLog = false;       // the database has the department log
    bool readLog = false;        // SELECT on its tables
    bool writeExportLog = false; // EXECUTE of its procedure for the export runs

    // Every right, no log: a local database file.
    static DatabaseRights local() { return {}; }

    // How many of the rights above are given; the role with the highest number wins.
    int count() const;
    // "ANNA (Rolle SURK_ERFASSUNG)", or the user alone.
    QString loginText() const;
};

namespace DatabaseAccess {

// The roles granted to the connection's user (or to PUBLIC), by name.
QStringList grantedRoles(fb::Attachment& att);
// The rights the connection's user would have when connected with role (empty: none); the
// log is looked for too.
DatabaseRights rightsWith(fb::Attachment& att, const QString& role);
// Of the roles granted to the connection's user, the one that gives the most rights (on a
// tie, the first by name); empty when no role adds a right to what the user has without one.
QString bestRole(fb::Attachment& att);
// The rights of the connection as it is (its user and role).
DatabaseRights currentRights(fb::Attachment& att);

// The role that grants a right, for the texts of disabled commands and refusals.
inline QString deleteNeeds() {
    return DatabaseRights::kRoleQs;
}
inline QString registerNeeds() {
    return DatabaseRights::kRoleQs;
}
inline QString readLogNeeds() {
    return DatabaseRights::kRoleQs;
}

// The German line for Firebird's refusal of a privilege ("no permission for DELETE access
// to TABLE SURK_QZ3_STAMMDATA"): which right is missing and which role has it. Empty for
// any other text.
QString permissionRefusal(const QString& firebirdText);

} // namespace DatabaseAccess
