/*
 * Reads the department log of a database with one SQL query, turns its rows into entries, and
 * formats those entries as German text for the page and the report. The private read runs the
 * query over at most kMaxEntries log rows joined to their changed values. inPeriod and ofRecord
 * only supply its WHERE condition and parameters. The join gives one row per changed column, so
 * read folds consecutive rows with the same log number into one Entry. The text helpers work only
 * on finished entries and do not touch the database.
 */
#include "ChangeLogData.h"

#include "Cp1252.h"
#include "DatabaseRights.h"
#include "FbApi.h"

namespace ChangeLog {

namespace {

// Column text arrives as bytes and is decoded as Windows-1252, then trimmed of surrounding spaces.
QString text(const QVariant& v) {
    return cp1252::decode(v.toByteArray()).trimmed();
}

// The inner select takes the newest kMaxEntries log rows that match the condition, with exports
// excluded. The outer LEFT JOIN then adds their values, so the limit counts entries, not value
// rows. The condition is pasted into the SQL text; its values go in as parameters.
QList<Entry> read(fb::Attachment& att, fb::Transaction& tra, const QString& condition,
                  const QVariantList& params) {
    // The newest entries first, each with its values in the order of their columns.
    fb::Statement st(
        att, tra,
        QStringLiteral("SELECT P.PROTOKOLL_ID, P.ZEITPUNKT, P.BENUTZER, P.ROLLE, P.ADRESSE, P.ARBEITSPLATZ, "
                       "P.AKTION, P.TABELLE, P.EINTRAG_ID, W.SPALTE, W.ALT, W.NEU "
                       "FROM (SELECT FIRST %1 * FROM %2 WHERE AKTION <> 'EXPORT' AND %3 "
                       "ORDER BY PROTOKOLL_ID DESC) P "
                       "LEFT JOIN %4 W ON W.PROTOKOLL_ID = P.PROTOKOLL_ID "
                       "ORDER BY P.PROTOKOLL_ID DESC, W.NR")
            .arg(kMaxEntries)
            .arg(DatabaseRights::kLogTable, condition, DatabaseRights::kLogValues));
    st.open(tra, params);
    QList<Entry> entries;
    while (st.next()) {
        const qint64 number = st.value(0).toLongLong();
        // Rows come ordered by log number, so a new number starts a new Entry and the following
        // rows add to it. For example, log 7 with two changed columns gives two rows, which become
        // one entry with two values.
        if (entries.isEmpty() || entries.last().number != number) {
            Entry e;
            e.number = number;
            e.time = st.value(1).toDateTime();
            e.user = text(st.value(2));
            e.role = text(st.value(3));
            e.address = text(st.value(4));
            e.workstation = text(st.value(5));
            e.action = text(st.value(6));
            e.table = text(st.value(7));
            e.recordId = st.value(8).toInt();
            entries << e;
        }
        // A NULL column means the LEFT JOIN found no values for this entry; the entry keeps an
        // empty value list.
        if (st.isNull(9))
            continue;
        Value v;
        v.column = text(st.value(9));
        // The NULL flags are kept apart from the text so that a NULL and a stored empty string
        // stay distinct; quoted shows only a NULL as "leer".
        v.hadBefore = !st.isNull(10);
        v.before = text(st.value(10));
        v.hasAfter = !st.isNull(11);
        v.after = text(st.value(11));
        entries.last().values << v;
    }
    return entries;
}

QString quoted(bool present, const QString& value) {
    return present ? QStringLiteral("„%1“").arg(value) : QStringLiteral("leer");
}

} // namespace

QList<Entry> inPeriod(fb::Attachment& att, fb::Transaction& tra, const QDate& first, const QDate& last) {
    // The end bound is exclusive and one day later, so every time on the last day counts. For
    // example, first 1.3. and last 31.3. give ZEITPUNKT >= 1.3. and < 1.4.
    return read(att, tra, QStringLiteral("ZEITPUNKT >= ? AND ZEITPUNKT < ?"), {first, last.addDays(1)});
}

QList<Entry> ofRecord(fb::Attachment& att, fb::Transaction& tra, int recordId) {
    return read(att, tra, QStringLiteral("EINTRAG_ID = ?"), {recordId});
}

QString actionText(const QString& action) {
    if (action == QLatin1String("NEU"))
        return QStringLiteral("Neu angelegt");
    if (action == QLatin1String("AENDERUNG"))
        return QStringLiteral("Geändert");
    if (action == QLatin1String("LOESCHUNG"))
        return QStringLiteral("Gelöscht");
    // An unknown action code is shown as it is stored.
    return action;
}

QString tableText(const QString& table) {
    if (table == QLatin1String("SURK_QZ3_STAMMDATA"))
        return QStringLiteral("Stammdaten");
    if (table == QLatin1String("SURK_QZ3_DATA"))
        return QStringLiteral("Daten");
    // An unknown table name is shown as it is stored.
    return table;
}

QString valuesText(const Entry& e) {
    QStringList parts;
    for (const Value& v : e.values)
        parts << QStringLiteral("%1: %2 → %3")
                     .arg(v.column, quoted(v.hadBefore, v.before), quoted(v.hasAfter, v.after));
    return parts.join(QStringLiteral("; "));
}

QString whoText(const Entry& e) {
    return e.role.isEmpty() ? e.user : QStringLiteral("%1 (%2)").arg(e.user, e.role);
}

QString whereText(const Entry& e) {
    if (e.workstation.isEmpty() || e.workstation == e.address)
        return e.address;
    return QStringLiteral("%1 (%2)").arg(e.address, e.workstation);
}

} // namespace ChangeLog
