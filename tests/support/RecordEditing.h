#pragma once

// A record edited with a data module alone, as "Neuer", "Ändern" and the store commands do it:
// a record value, the record as it was opened (none for a new one), stored through the data
// module's store of values.

#include "Clock.h"
#include "DM_QZ3.h"

#include <optional>

struct EditedRecord {
    TDataModule_QZ3* dm;
    RecordValue value;
    std::optional<RecordValue> original;

    // "Neuer": the next id, every default, the site's values.
    static EditedRecord startNew(TDataModule_QZ3& dm, const SiteValues& site = {}) {
        return {&dm, RecordValue::newRecord(dm.newRecordId(), site, appclock::today()), std::nullopt};
    }
    // "Ändern" on the record the list highlights.
    static EditedRecord change(TDataModule_QZ3& dm) {
        const std::optional<RecordValue> listed = dm.listedRecord();
        if (!listed)
            throw SurkError(QStringLiteral("Die Liste zeigt keinen Datensatz."));
        const RecordValue opened = dm.openRecord(*listed);
        return {&dm, opened, opened};
    }

    EditedRecord& set(const char* column, const QVariant& v, TTableSel table) {
        value.setValue(table == tsStammData ? RecordTable::Stammdata : RecordTable::Data,
                       QString::fromLatin1(column), v);
        return *this;
    }
    int id() const { return value.id(); }
    // Stores the value; from then on it is the record as stored. Returns the id it is stored under.
    int store() {
        value = dm->storeRecord(value, original);
        original = value;
        return value.id();
    }
};
