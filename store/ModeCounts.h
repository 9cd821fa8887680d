#pragma once

#include "TableCursor.h"

#include <QString>
#include <optional>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// What the program knows about the master table without reading it: the number of records
// in each display mode of the overview and the largest record id.
//
// Counting a table of a million records means reading all of it. The counts are therefore
// taken once, in one scan, and then kept in step with the program's own stores, deletes and
// registrations. That is only sound while the program is the database's only user (a
// database file opened here); on a server the counts are read again each time.
class ModeCounts {
public:
    // Rows by the conditions of the display modes. The flags hold 0 or 1 in every record the
    // program writes; a value written by other means is counted by neither, as the display
    // modes' conditions do.
    struct Values {
        int total = 0;
        int interrupted = 0; // IS_CHECHKED = 0
        int completed = 0;   // IS_CHECHKED = 1
        int exported = 0;    // IS_EXPORTED = 1
        int notExported = 0; // IS_EXPORTED = 0
        int maxId = 0;       // 0 when the table is empty
    };

    bool isKnown() const { return m_known; }
    // The next use reads the counts again.
    void forget() { m_known = false; }
    // Reads them in one scan of the master table.
    void load(fb::Attachment& att, fb::Transaction& tra);
    const Values& values() const { return m_values; }

    // The number of rows of a display mode, when the counts are known.
    std::optional<int> countFor(DisplayMode mode) const;

    // A master row with these flags stored or deleted; a changed row is removed with its old
    // flags and added with its new ones.
    void rowAdded(int id, int checked, int exported);
    void rowRemoved(int checked, int exported);
    // Records set to IS_EXPORTED = 1 by the export, counted by their flag before.
    void rowsRegistered(int wereNotExported, int wereOther);

private:
    bool m_known = false;
    Values m_values;
};

// The next free record id: the largest id present plus one, 1 for an empty table.
//
// MAX over the whole table reads every row: the primary key index is ascending, and Firebird
// walks it downwards only for a descending one. MAX over the ids from a lower bound on walks
// the index from that bound and reads just the few rows above it. When no row lies above the
// bound (the largest record was deleted), lower bounds further down are tried before the
// table is read as a whole.
class NewIdQuery {
public:
    // The largest id present; none for an empty table.
    std::optional<int> largestId(fb::Attachment& att, fb::Transaction& tra);
    // The largest id plus one, 1 for an empty table.
    int nextId(fb::Attachment& att, fb::Transaction& tra);
    // Lower bound for the next search; a row with an id at least this large is known to exist
    // or to have existed.
    void knowId(int id);
    void forget() { m_bound = 0; }
    int bound() const { return m_bound; }

private:
    int m_bound = 0;
};
