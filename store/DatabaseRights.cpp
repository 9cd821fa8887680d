/*
 * Reads what the login may do from Firebird's system tables, and turns a privilege refusal into
 * German text. rightsWith collects the grants of the user, of PUBLIC and optionally of one role on
 * the two record tables and the three log objects. It keys them as "letter object" strings and
 * derives each right from them; the owner, SYSDBA and RDB$ADMIN skip that step. bestRole calls
 * rightsWith once without a role and once per granted role and keeps the highest count.
 * currentRights uses the role the connection already has. Each look-up runs in its own read-only
 * transaction, committed when it goes out of scope.
 */
#include "DatabaseRights.h"

#include "DM_QZ3.h"
#include "FbApi.h"
#include "SchemaCheck.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString kSysdba = QStringLiteral("SYSDBA");
// RDB$USER_TYPE of a user and of a role.
constexpr int kUserType = 8;
constexpr int kRoleType = 13;

// Values come back as Latin-1 bytes; trimming drops the blank padding of CHAR columns, so names
// compare equal to the plain constants.
QString text(const QVariant& v) {
    return QString::fromLatin1(v.toByteArray()).trimmed();
}

// The columns a store may change: every column of a record but its id, the export
// registration and the unused deletion flag.
QStringList recordColumns(const QString& table) {
    // Columns come from expectedColumns for the table. If that list is empty, the result is empty
    // too, and hasColumns then holds for any table.
    QStringList columns;
    for (const ExpectedColumn& c : expectedColumns(table)) {
        const QString name = QString::fromLatin1(c.name);
        if (name != QLatin1String("EINTRAG_ID") && name != QLatin1String("IS_EXPORTED") &&
            name != QLatin1String("EXPORT_DATE") && name != QLatin1String("IS_DELETED"))
            columns << name;
    }
    return columns;
}

// The privileges that apply: letter, table, and the column of a column-level grant.
struct Privileges {
    QSet<QString> table;  // "D SURK_QZ3_DATA"
    QSet<QString> column; // "U SURK_QZ3_STAMMDATA.NAME"

    // Only table-level grants count here; column grants are kept apart in the column set.
    bool has(QChar privilege, const QString& object) const {
        return table.contains(privilege + u' ' + object);
    }
    // A table-level grant covers every column; without one, each listed column needs its own
    // grant. An empty column list yields true.
    bool hasColumns(QChar privilege, const QString& object, const QStringList& columns) const {
        if (has(privilege, object))
            return true;
        return std::all_of(columns.begin(), columns.end(), [&](const QString& c) {
            return column.contains(privilege + u' ' + object + u'.' + c);
        });
    }
};

// A read-only transaction for the look-ups, ended on every path.
struct Transaction {
    explicit Transaction(fb::Attachment& att) : tra(att, TDataModule_QZ3::readOptions()) {}
    // Exceptions are swallowed because a destructor must not throw; a transaction that is no
    // longer active is left alone.
    ~Transaction() {
        try {
            if (tra.isActive())
                tra.commit();
        } catch (...) {
        }
    }
    fb::Transaction tra;
};

// The log counts only when both tables (count 2) and the procedure (count 1) exist; with any one
// missing, every log right stays false.
bool logPresent(fb::Attachment& att, fb::Transaction& tra) {
    const QVariant tables = fb::selectScalar(
        att, tra, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN (?, ?)"),
        {DatabaseRights::kLogTable, DatabaseRights::kLogValues});
    const QVariant procedure = fb::selectScalar(
        att, tra, QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"),
        {DatabaseRights::kLogExport});
    return tables.toInt() == 2 && procedure.toInt() == 1;
}

} // namespace

// Sums seven flags, giving 0 to 7. DatabaseRights::local() gives 5, because the two log rights are
// off.
int DatabaseRights::count() const {
    return int(read) + int(store) + int(remove) + int(registerExport) + int(backUp) + int(readLog) +
           int(writeExportLog);
}

QString DatabaseRights::loginText() const {
    return role.isEmpty() ? user : QStringLiteral("%1 (Rolle %2)").arg(user, role);
}

namespace DatabaseAccess {

// Privilege 'M' is role membership, and user type 8 restricts the grantee to users. DISTINCT
// merges a role granted both to the user and to PUBLIC. ORDER BY 1 returns names in order, which
// decides ties in bestRole.
QStringList grantedRoles(fb::Attachment& att) {
    Transaction t(att);
    fb::Statement st(att, t.tra,
                     QStringLiteral("SELECT DISTINCT TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
                                    "WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = %1 "
                                    "AND (RDB$USER = CURRENT_USER OR RDB$USER = 'PUBLIC') ORDER BY 1")
                         .arg(kUserType));
    st.open(t.tra);
    QStringList roles;
    while (st.next())
        roles << text(st.value(0));
    return roles;
}

DatabaseRights rightsWith(fb::Attachment& att, const QString& role) {
    Transaction t(att);
    DatabaseRights r;
    // server follows isRemote; the local case normally takes DatabaseRights::local() in
    // currentRights instead.
    r.server = att.isRemote();
    r.role = role;
    r.user = text(fb::selectScalar(att, t.tra, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")));
    r.keepsLog = logPresent(att, t.tra);
    // The database's owner: the relation RDB$DATABASE is his.
    const QString owner = text(fb::selectScalar(
        att, t.tra,
        QStringLiteral("SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE'")));
    // For these logins every default right stays true, backUp included, and the log rights follow
    // whether the log exists.
    if (r.user == kSysdba || r.user == owner || role == DatabaseRights::kRoleAdmin) {
        r.readLog = r.writeExportLog = r.keepsLog;
        return r;
    }

    const QString stamm = QString::fromLatin1(kTableStammData);
    const QString data = QString::fromLatin1(kTableData);
    Privileges p;
    // The user's own grants, PUBLIC's and the role's.
    QString grantees =
        QStringLiteral("(RDB$USER_TYPE = %1 AND (RDB$USER = ? OR RDB$USER = 'PUBLIC'))").arg(kUserType);
    QVariantList params{
        stamm, data, DatabaseRights::kLogTable, DatabaseRights::kLogValues, DatabaseRights::kLogExport,
        r.user};
    if (!role.isEmpty()) {
        // Role grants use user type 13, so a user who happens to share the role's name does not
        // match.
        grantees += QStringLiteral(" OR (RDB$USER_TYPE = %1 AND RDB$USER = ?)").arg(kRoleType);
        params << role;
    }
    fb::Statement st(
        att, t.tra,
        QStringLiteral("SELECT TRIM(RDB$PRIVILEGE), TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) "
                       "FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME IN (?, ?, ?, ?, ?) AND (%1)")
            .arg(grantees));
    st.open(t.tra, params);
    while (st.next()) {
        const QString privilege = text(st.value(0));
        const QString object = text(st.value(1));
        // A NULL field name marks a table-level grant; otherwise the key carries ".COLUMN".
        if (st.isNull(2))
            p.table.insert(privilege + u' ' + object);
        else
            p.column.insert(privilege + u' ' + object + u'.' + text(st.value(2)));
    }

    r.read = p.has(u'S', stamm) && p.has(u'S', data);
    // Storing needs reading, INSERT on both tables and UPDATE of every record column, given either
    // for the whole table or column by column.
    r.store = r.read && p.has(u'I', stamm) && p.has(u'I', data) &&
              p.hasColumns(u'U', stamm, recordColumns(stamm)) &&
              p.hasColumns(u'U', data, recordColumns(data));
    r.remove = r.read && p.has(u'D', stamm) && p.has(u'D', data);
    r.registerExport =
        r.read && p.hasColumns(u'U', stamm, {QStringLiteral("IS_EXPORTED"), QStringLiteral("EXPORT_DATE")});
    // A plain user never gets backUp, whatever roles are granted.
    r.backUp = false;
    r.readLog =
        r.keepsLog && p.has(u'S', DatabaseRights::kLogTable) && p.has(u'S', DatabaseRights::kLogValues);
    // 'X' is EXECUTE on the export procedure.
    r.writeExportLog = r.keepsLog && p.has(u'X', DatabaseRights::kLogExport);
    return r;
}

// The baseline is the count without a role, so a role wins only with strictly more rights. Because
// the comparison is ">", the earlier name keeps a tie. Example: baseline 1, SURK_ERFASSUNG 2,
// SURK_QS 4 gives SURK_QS.
QString bestRole(fb::Attachment& att) {
    QString best;
    int most = rightsWith(att, {}).count();
    for (const QString& role : grantedRoles(att)) {
        const int n = rightsWith(att, role).count();
        if (n > most) {
            most = n;
            best = role;
        }
    }
    return best;
}

DatabaseRights currentRights(fb::Attachment& att) {
    // A local file is never queried: it gets every right and no log.
    if (!att.isRemote())
        return DatabaseRights::local();
    QString role;
    {
        Transaction t(att);
        role = text(fb::selectScalar(att, t.tra, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")));
    }
    // With no role, CURRENT_ROLE reads "NONE"; that is turned into an empty role so rightsWith
    // adds no role grants.
    if (role == QLatin1String("NONE"))
        role.clear();
    return rightsWith(att, role);
}

QString permissionRefusal(const QString& firebirdText) {
    // Captures the privilege word, the object kind, and the object name, either quoted (which may
    // hold blanks) or up to the next blank.
    static const QRegularExpression refusal(
        QStringLiteral(R"(no permission for (\w+) access to (\w+) ("[^"]+"|[^\s]+))"));
    const QRegularExpressionMatch m = refusal.match(firebirdText);
    if (!m.hasMatch())
        return {};
    // Example: "no permission for DELETE access to TABLE X" gives privilege DELETE, kind TABLE and
    // object X, so the text speaks of deleting rows of table X.
    const QString privilege = m.captured(1).toUpper();
    const QString kind = m.captured(2).toUpper();
    QString object = m.captured(3);
    object.remove(u'"');
    QString table = object;
    QString column;
    // "T.C" splits at the first dot; section(1) keeps the rest, dots included, as the column.
    if (kind == QLatin1String("COLUMN") && object.contains(u'.')) {
        table = object.section(u'.', 0, 0);
        column = object.section(u'.', 1);
    }

    QString what;
    // Procedures and functions are checked first, then column grants, then the table privilege;
    // any other privilege falls back to naming the privilege and object as they are.
    if (kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION"))
        what = QStringLiteral("die Prozedur %1 auszuführen").arg(object);
    else if (!column.isEmpty())
        what = QStringLiteral("die Spalte %1 der Tabelle %2 zu ändern").arg(column, table);
    else if (privilege == QLatin1String("SELECT"))
        what = QStringLiteral("die Tabelle %1 zu lesen").arg(table);
    else if (privilege == QLatin1String("INSERT"))
        what = QStringLiteral("in die Tabelle %1 neue Zeilen zu schreiben").arg(table);
    else if (privilege == QLatin1String("UPDATE"))
        what = QStringLiteral("Zeilen der Tabelle %1 zu ändern").arg(table);
    else if (privilege == QLatin1String("DELETE"))
        what = QStringLiteral("Zeilen der Tabelle %1 zu löschen").arg(table);
    else
        what = QStringLiteral("%1 auf %2 anzuwenden").arg(privilege, object);

    // The role of dist/db/roles.sql (and protokoll.sql) that has the right.
    const bool recordTable = table == QLatin1String(kTableStammData) || table == QLatin1String(kTableData);
    const bool logTable = table == DatabaseRights::kLogTable || table == DatabaseRights::kLogValues;
    QString role;
    // Deleting, or changing the export columns of a record table, points to kRoleQs. Any other
    // record-table right, or the export procedure, points to either role, and reading the log
    // tables points to kRoleQs. For anything else no role is named and the hint line is left out.
    if (recordTable && (privilege == QLatin1String("DELETE") || column == QLatin1String("IS_EXPORTED") ||
                        column == QLatin1String("EXPORT_DATE")))
        role = DatabaseRights::kRoleQs;
    else if (recordTable || object == DatabaseRights::kLogExport)
        role = QStringLiteral("%1 oder %2").arg(DatabaseRights::kRoleErfassung, DatabaseRights::kRoleQs);
    else if (logTable && privilege == QLatin1String("SELECT"))
        role = DatabaseRights::kRoleQs;

    // The English privilege word stays in parentheses after the German description.
    QString line =
        QStringLiteral("Der Datenbankserver hat den Befehl abgelehnt: Ihrem Datenbank-Benutzer fehlt "
                       "das Recht, %1 (%2).")
            .arg(what, privilege);
    if (!role.isEmpty())
        line += QStringLiteral(
                    "\r\nDieses Recht gibt die Rolle %1; bitte wenden Sie sich an die Systembetreuung.")
                    .arg(role);
    return line;
}

} // namespace DatabaseAccess
