#pragma once

// The fields of the record tabs as data: one row per control, in the order of the window.
// The record pages build their controls from it, the binding loads, stores and reads the
// plausibility input by walking it, and whatever judges a stored record (without a window)
// turns the two rows into the same plausibility input through it.
//
// Plain data and no widgets, so that code without widgets can use it too.

#include "CheckDatensatz.h"

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QVariantHash>

enum class FieldKind {
    Edit,  // masked edit bound to its column
    Combo, // combo box filled from its code list; the column holds the chosen entry's code
    YesNo, // yes/no group filled from its code list; the column holds the chosen entry's code
};

enum class RecordTable { Stammdata, Data };

enum FieldFlag : unsigned {
    NoFlags = 0,
    // The edit's automatic trimming of blanks on leaving is off.
    AutoTrimOff = 1u << 0,
    // Shown but never enabled: the program alone sets its value.
    Disabled = 1u << 1,
    // The edit cannot be typed into.
    ReadOnly = 1u << 2,
    // The program computes the value (the age); the user never enters it.
    Computed = 1u << 3,
    // The text becomes a field of the export line, so characters that break such a field are
    // refused.
    ExportField = 1u << 4,
};

struct RecordField {
    const char* control; // object name
    FieldKind kind;
    const char* label; // the caption beside or on the control; "&" marks its access key
    RecordTable table;
    const char* column;
    const char* mask;     // Edit: the mask string, "" for none
    const char* codeList; // Combo, YesNo: the code-list section
    int maxChars;         // text columns: their width, the most characters the field takes
    unsigned flags;       // FieldFlag
    const char* page;     // object name of the record tab
    const char* group;    // object name of the group box; "" directly on the page
    int displayChars;     // Edit: width on screen in characters
    // The control whose value this one copies ("" for none): it is filled, loaded and
    // cleared with it and takes its value from it.
    const char* mirrorOf;
    // The member of the plausibility input the field feeds; null when the check does not
    // read it. A choice field feeds a code, an edit its text.
    int* (*checkCode)(CheckInput&);
    QString* (*checkText)(CheckInput&);

    QString controlName() const { return QString::fromLatin1(control); }
    QString columnName() const { return QString::fromLatin1(column); }
    QString tableName() const;
    // The label without its access-key marker: the accessible name.
    QString accessibleName() const;
    bool has(FieldFlag flag) const { return (flags & flag) != 0; }
    bool isChoice() const { return kind != FieldKind::Edit; }
    // Computed or copied: the program alone gives it its value.
    bool isDerived() const { return has(Computed) || *mirrorOf != 0; }
};

QString recordTableName(RecordTable table);

// Every field of the record tabs, in the order of the window.
const QList<RecordField>& recordFields();
// The field with this object name; null when there is none.
const RecordField* recordField(QAnyStringView control);

// The plausibility input of a stored record, from the column values of its two rows as the
// database delivers them (keyed by column name in upper case; an invalid value is NULL, a
// text column holds its Windows-1252 bytes). It is what the window would give the check
// right after opening the record for change: a choice field's stored code (-1 for NULL), a
// yes/no field's code (0 for NULL, as the window shows "Nein" then), an edit's text without
// the blanks that pad the column. Codes are taken as stored; the window would show a code no
// entry carries as nothing chosen.
CheckInput checkInputFromRow(const QVariantHash& master, const QVariantHash& data);

// The age as the window computes it: the whole number of years between the birth date and the
// anaesthesia date, given as their fields' texts (a missing day, month or year counts as 1).
// SurkError when a text is no calendar date.
int ageFromDates(const QString& birth, const QString& anaesthesia);
// What the check needs besides the values when it judges a stored record: the age computed
// again from the input's dates and read as the window's age field reads it.
CheckEnvironment checkEnvironmentFor(const CheckInput& in);
