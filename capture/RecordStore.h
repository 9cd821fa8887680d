#pragma once

#include "RecordValue.h"

#include <optional>

// Where the records are kept, as the record lifecycle needs it: records are loaded and stored
// as values. The data module implements it over the database; the lifecycle's own tests over
// records held in memory.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    // The id a new record is shown under while it is typed; storing may move it on.
    virtual int newRecordId() = 0;
    // The record the list highlights, both rows as listed; none when the list is empty.
    virtual std::optional<RecordValue> listedRecord() = 0;
    // The listed record read again to be changed, as it is stored now. RecordConflictError
    // (Open) when it has gone or its id belongs to another record now.
    virtual RecordValue openRecord(const RecordValue& listed) = 0;
    // Stores both rows of the record or neither and returns the record as stored: a new record
    // may have moved on to the next free id, and its record number with it while it named the
    // id. original: the record as it was opened for change, none for a new record; one that has
    // been changed or deleted elsewhere since raises RecordConflictError and nothing is written.
    // ConnectionLostError when the connection broke on the way: storing the same value again
    // connects again and settles whether the attempt arrived.
    virtual RecordValue storeRecord(const RecordValue& value, const std::optional<RecordValue>& original) = 0;
    // The record being edited is dropped: an attempt to store it whose outcome is not known
    // is no longer settled.
    virtual void recordDiscarded() = 0;
    // Deletes both rows of the listed record. RecordConflictError when it has been changed or
    // deleted elsewhere since it was listed; then nothing is deleted.
    virtual void deleteRecord(const RecordValue& listed) = 0;
};
