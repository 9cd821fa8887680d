#pragma once

// The record being edited as one value: the columns of its two rows, by table and column.
// The form is filled from it and gives it back, the lifecycle checks, judges and stores it,
// the store loads and writes it. No widgets and no database.
//
// A column's value is invalid for NULL, an int for an integer column and a QString for a
// text column: decoded from Windows-1252, without the blanks that pad the column. Values are
// kept in this form whatever they are set from (the bytes a database delivers, a number typed
// as text), so two values that a stored row cannot tell apart compare equal.

#include "RecordFields.h"
#include "RecordGate.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <optional>

// Text written into ERFASSSYS of every new record; also the main window's caption.
inline const QString kErfassSys = QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])");
// Core data set version written into VERSION.
inline const QString kDataSetVersion = QStringLiteral("3.0");

// The site's values that new records take: the facility id (empty for none) and the care
// level (0 or less for none).
struct SiteValues {
    QString einrId;
    int versStufe = -1;
    bool hasCareLevel() const { return versStufe > 0; }
};

class RecordValue {
public:
    RecordValue() = default;

    // A record as the database delivers its two rows (keyed by column name in any case; text
    // columns as their Windows-1252 bytes or as text, NULL invalid).
    static RecordValue fromRows(const QVariantHash& master, const QVariantHash& data);
    // A new record under this id, with every default it starts with: the record number and
    // the technical fields, the site's facility id and care level, "Nein" in every yes/no
    // field, unchecked, not exported, the entry date.
    static RecordValue newRecord(int id, const SiteValues& site, const QDate& today);

    bool isEmpty() const { return m_rows[0].isEmpty() && m_rows[1].isEmpty(); }
    // EINTRAG_ID of the master row, 0 when there is none.
    int id() const;
    // The id of both rows.
    void setId(int id);
    // IS_CHECHKED = 1: the record passed "Abschließen".
    bool isCompleted() const;
    // EXPORT_DATE, empty when the record was never exported.
    QString exportDate() const;

    QVariant value(RecordTable table, const QString& column) const;
    void setValue(RecordTable table, const QString& column, const QVariant& value);
    QVariant value(const RecordField& field) const { return value(field.table, field.columnName()); }
    // A field's value as an editor gives it: an edit's text (an empty text of an integer column
    // is NULL, a number its int), a choice's code.
    void setValue(const RecordField& field, const QVariant& value);
    // The value as a field shows it: the text, the number as text, empty for NULL.
    QString text(RecordTable table, const QString& column) const;
    QString text(const RecordField& field) const { return text(field.table, field.columnName()); }
    // An integer column's value, 0 for NULL.
    int number(RecordTable table, const QString& column) const;

    // The columns of a row, keyed by upper-case name.
    const QVariantHash& row(RecordTable table) const { return m_rows[index(table)]; }

    bool operator==(const RecordValue& other) const;
    bool operator!=(const RecordValue& other) const { return !(*this == other); }

    // The record as it is opened for change, from what is stored: the technical fields
    // refilled when found empty (the record number from the id, the capture system, the
    // version), a NULL yes/no field as "Nein", the site's facility id and care level where the
    // record has none, and interrupted from now on until it passes "Abschließen" again.
    RecordValue openedForChange(const SiteValues& site) const;
    // The header fields the site's values lock: the facility id and the care level of a new
    // record when the site has them, of a stored record when it holds the site's value (stored:
    // the record as stored; none for a new one). Object names of the fields.
    static QStringList siteLockedFields(const SiteValues& site, const RecordValue* stored);

    // The values the program derives from others, made again: the copies (the data row's sex
    // and anaesthesia date), the age from the two dates (none for a missing or impossible date,
    // a mistaken pair, an age beyond the field's bounds), and the adverse events dropped while
    // "AVB vorhanden" is not "Ja". The record as it is stored, also marked completed or not and
    // entered today.
    RecordValue derived(const QDate& today) const;
    RecordValue toStore(const QDate& today, bool completed) const;

    // What the plausibility check reads: a choice's code (-1 for NULL, a yes/no field's 0 for
    // NULL), an edit's text. Codes are taken as they are, also one no entry carries.
    CheckInput checkInput() const;
    // What the check needs besides the input: the mandatory fields of the table and the age
    // from the record's dates.
    CheckEnvironment checkEnvironment() const;
    // The gate: the first value that may not be stored, in the order of the window, the derived
    // values last; none when the record may be stored. A choice's code must be one of its list
    // (codes: by code-list section; a section not given is not judged).
    std::optional<FieldRefusal> judge(const QDate& today, const ChoiceCodes& codes) const;

private:
    static int index(RecordTable table) { return table == RecordTable::Stammdata ? 0 : 1; }
    QVariantHash m_rows[2];
};
