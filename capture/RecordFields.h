#pragma once

// The fields of the record tabs as data: one row per control, in the order of the window.
// The record pages build their editors from it; the record value (RecordValue) is made,
// derived, checked and judged by walking it, with or without a window. The check takes its
// mandatory fields, and the window its tab captions, from here.
//
// Plain data and no widgets, so that code without widgets can use it too.

#include "CheckDatensatz.h"

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QVariantHash>
#include <optional>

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
    // A date of the past (a birth, an anaesthesia): a year typed with two digits becomes the
    // latest year that is not after the current one.
    PastYears = 1u << 5,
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
    // Mandatory for completion: the order in which the check names a missing field (0 for a
    // field that may stay empty); below 10 before the dates are judged, from 10 after them,
    // from 20 only while adverse events are present, from 30 last.
    int mandatoryRank = 0;
    // The message for the missing field; null for "Das Feld "<label>" ist obligatorisch!".
    const char* mandatoryText = nullptr;

    QString controlName() const { return QString::fromLatin1(control); }
    QString columnName() const { return QString::fromLatin1(column); }
    QString tableName() const;
    // The label without its access-key marker: the accessible name.
    QString accessibleName() const;
    bool has(FieldFlag flag) const { return (flags & flag) != 0; }
    bool isChoice() const { return kind != FieldKind::Edit; }
    // Computed or copied: the program alone gives it its value.
    bool isDerived() const { return has(Computed) || *mirrorOf != 0; }
    // An edit on a text column (the others hold whole numbers).
    bool isText() const { return kind == FieldKind::Edit && maxChars > 0; }
    // One of the three adverse events' choices, which count only while "AVB vorhanden" is yes.
    bool isAdverseEvent() const { return qstrncmp(group, "GroupBox_AVB", 12) == 0; }
    QString mandatoryMessage() const;
};

// A record tab: object name and caption.
struct RecordPageInfo {
    const char* name;
    const char* caption;
};
// The five record tabs in the order of the window.
const QList<RecordPageInfo>& recordPages();
// The caption of a record tab ("TabSh_Daten_01" gives "Daten (1)"); empty for another name.
QString recordPageCaption(QAnyStringView name);

QString recordTableName(RecordTable table);

// Every field of the record tabs, in the order of the window.
const QList<RecordField>& recordFields();
// The field with this object name; null when there is none.
const RecordField* recordField(QAnyStringView control);

// The age as the window computes it from the birth date and the anaesthesia date, given as
// their fields' texts: AgeFromDates (the check's rule, days / 365.25), none for a missing
// date or a mistaken pair. SurkError when a text is no calendar date.
std::optional<int> ageFromDates(const QString& birth, const QString& anaesthesia, const QDate& today);
// The age the age fields take: ageFromDates within their bounds; none otherwise, and the
// fields stay empty.
std::optional<int> storableAge(const QString& birth, const QString& anaesthesia, const QDate& today);
// What the check needs besides the values: the mandatory fields of the table, and the age
// computed again from the input's dates (the no-value marker when there is none).
CheckEnvironment checkEnvironmentFor(const CheckInput& in);
// The mandatory fields of the table as the check takes them, in the order it names them.
QList<MandatoryField> mandatoryFields();
