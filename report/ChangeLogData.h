#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The department log of a database on a server (dist/db/protokoll.sql), as "Auswertung"
// reads it: every insert, change and delete of a row of the record tables, with who, when,
// from where and the columns that changed.
namespace ChangeLog {

struct Value {
    QString column;
    QString before;         // empty and
    bool hadBefore = false; // false for NULL
    QString after;
    bool hasAfter = false;
};

struct Entry {
    qint64 number = 0; // in the order the log was written
    QDateTime time;
    QString user;
    QString role;
    QString address;     // the workstation's network address
    QString workstation; // the host name the workstation gave
    QString action;      // NEU, AENDERUNG, LOESCHUNG
    QString table;
    int recordId = 0;
    QList<Value> values; // in the order of the table's columns
};

// At most this many entries are read at a time, the newest.
inline constexpr int kMaxEntries = 5000;

// The entries written from the first day to the last, newest first.
QList<Entry> inPeriod(fb::Attachment& att, fb::Transaction& tra, const QDate& first, const QDate& last);
// Every entry of one record, newest first.
QList<Entry> ofRecord(fb::Attachment& att, fb::Transaction& tra, int recordId);

// "Neu angelegt", "Geändert", "Gelöscht".
QString actionText(const QString& action);
// "Stammdaten" for SURK_QZ3_STAMMDATA, "Daten" for SURK_QZ3_DATA.
QString tableText(const QString& table);
// The changed columns in one line: NAME: „Alt“ → „Neu“; empty values as "leer".
QString valuesText(const Entry& entry);
// "ANNA (SURK_ERFASSUNG)"
QString whoText(const Entry& entry);
// "192.168.1.20 (pc-anae-3)"
QString whereText(const Entry& entry);

} // namespace ChangeLog
