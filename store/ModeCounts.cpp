/*
 * Keeps the per-display-mode record counts and the largest id of the master table, and finds the
 * next free id. ModeCounts::load takes all counts in one SELECT; after it, rowAdded, rowRemoved
 * and rowsRegistered adjust them in memory. countFor answers from load until forget is called.
 * NewIdQuery keeps a lower bound on the largest id, which knowId and each search raise, and
 * searches upward from it before reading the whole table.
 */
#include "ModeCounts.h"

#include "BusyScope.h"
#include "FbApi.h"

#include <algorithm>

namespace {

// COUNT(NULLIF(x, v)) counts the rows where x is not v, so each display mode's count comes
// exactly out of the same single pass, whatever else a flag may hold.
const QString kCountsSql =
    QStringLiteral("SELECT COUNT(*), COUNT(NULLIF(IS_CHECHKED, 0)), COUNT(NULLIF(IS_CHECHKED, 1)), "
                   "COUNT(NULLIF(IS_EXPORTED, 0)), COUNT(NULLIF(IS_EXPORTED, 1)), MAX(EINTRAG_ID) "
                   "FROM SURK_QZ3_STAMMDATA");

// NULL, an invalid variant, reads as 0, so MAX over an empty table gives maxId 0.
int intOf(const QVariant& v) {
    return v.isValid() ? static_cast<int>(v.toLongLong()) : 0;
}

} // namespace

void ModeCounts::load(fb::Attachment& att, fb::Transaction& tra) {
    fb::Statement stmt(att, tra, kCountsSql);
    stmt.open(tra);
    Values v;
    if (stmt.next()) {
        v.total = intOf(stmt.value(0));
        // Each mode's count is the total less what its COUNT(NULLIF) column returned: with 10 rows
        // and 7 from column 1, interrupted is 10 − 7 = 3.
        v.interrupted = v.total - intOf(stmt.value(1));
        v.completed = v.total - intOf(stmt.value(2));
        v.notExported = v.total - intOf(stmt.value(3));
        v.exported = v.total - intOf(stmt.value(4));
        v.maxId = intOf(stmt.value(5));
    }
    stmt.close();
    // The values are assigned only after the statement has run through, so a failed read leaves
    // the old counts and m_known unchanged.
    m_values = v;
    m_known = true;
}

std::optional<int> ModeCounts::countFor(DisplayMode mode) const {
    if (!m_known)
        return std::nullopt;
    switch (mode) {
    case DisplayMode::All:
        return m_values.total;
    case DisplayMode::Interrupted:
        return m_values.interrupted;
    case DisplayMode::Completed:
        return m_values.completed;
    case DisplayMode::Exported:
        return m_values.exported;
    case DisplayMode::NotExported:
        return m_values.notExported;
    }
    return std::nullopt;
}

void ModeCounts::rowAdded(int id, int checked, int exported) {
    ++m_values.total;
    // Each comparison adds 1 or 0, so a flag outside 0 and 1 changes only total.
    m_values.interrupted += checked == 0;
    m_values.completed += checked == 1;
    m_values.exported += exported == 1;
    m_values.notExported += exported == 0;
    m_values.maxId = std::max(m_values.maxId, id);
}

void ModeCounts::rowRemoved(int checked, int exported) {
    --m_values.total;
    m_values.interrupted -= checked == 0;
    m_values.completed -= checked == 1;
    m_values.exported -= exported == 1;
    m_values.notExported -= exported == 0;
}

// Example: 3 rows that were 0 and 2 with another value give exported +5 and notExported −3.
void ModeCounts::rowsRegistered(int wereNotExported, int wereOther) {
    m_values.exported += wereNotExported + wereOther;
    m_values.notExported -= wereNotExported;
}

// ---------------------------------------------------------------------------------------

std::optional<int> NewIdQuery::largestId(fb::Attachment& att, fb::Transaction& tra) {
    // With a bound of 0 or 1 there is nothing to search above, so the whole table is read.
    if (m_bound > 1) {
        fb::Statement above(
            att, tra, QStringLiteral("SELECT MAX(EINTRAG_ID) FROM SURK_QZ3_STAMMDATA WHERE EINTRAG_ID >= ?"));
        // Each step reads at most the rows between two bounds; after a few the rest of the
        // table is cheaper to read as a whole.
        qint64 from = m_bound;
        // There are at most three probes: from the bound, from 64 below it, then from 4160 below
        // it. With bound 10000 they start at 10000, 9936 and 5840. A probe that starts at id 1 is
        // the last.
        for (qint64 step = 64; step <= 64 * 64 * 64; step *= 64) {
            above.open(tra, {from});
            QVariant v;
            if (above.next())
                v = above.value(0);
            above.close();
            if (v.isValid()) {
                m_bound = intOf(v);
                return m_bound;
            }
            if (from <= 1)
                break;
            from = std::max<qint64>(1, from - step);
        }
    }
    const BusyScope busy;
    const QVariant v = fb::selectScalar(
        att, tra, QStringLiteral("Select Max(EINTRAG_ID)+1 As New_ID From SURK_QZ3_STAMMDATA"));
    if (!v.isValid()) {
        m_bound = 0;
        return std::nullopt;
    }
    // The query yields MAX+1, so one is taken off to get the largest id.
    m_bound = intOf(v) - 1;
    return m_bound;
}

int NewIdQuery::nextId(fb::Attachment& att, fb::Transaction& tra) {
    const std::optional<int> largest = largestId(att, tra);
    return largest ? *largest + 1 : 1;
}

void NewIdQuery::knowId(int id) {
    m_bound = std::max(m_bound, id);
}
