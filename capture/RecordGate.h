#pragma once

// The one gate before a record's rows are written. Every value of the two rows is judged
// against its field's row in the field table (kind and mask, bounds, the column's width,
// characters the database can hold, no control characters, no semicolon in a field of the
// export line), whatever put it there: the keyboard, the clipboard, a drop, an input method,
// the program itself or a screen reader. The values the program derives from others (the
// copied anaesthesia date and sex, the age) must agree with what they are derived from.
// The checks of the edits give feedback while typing; this is the guarantee.
//
// No widgets: it judges a record value, so whatever writes or reads a stored record can use it.

#include "RecordFields.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct FieldRefusal {
    // The field whose value is refused.
    const RecordField* field = nullptr;
    // Short German text of what is expected.
    QString reason;
    // Where the user corrects it: the field itself, or the one its value is made from; null
    // when the user cannot change it.
    const RecordField* correctedIn = nullptr;

    // The message box text naming the field and the reason.
    QString message() const;
};

// Why this text cannot be the value of the field; empty when it can. Choice fields hold codes
// and are not judged here.
QString fieldValueRefusal(const RecordField& field, const QString& text);

class RecordValue;
// The codes of each code list, by its section: what a choice field may hold.
using ChoiceCodes = QHash<QString, QList<int>>;

// The first value of the record that may not be stored, in the order of the window, the
// derived values last; none when it may be stored. A choice's code must be one its code list
// carries (codes by code-list section; a section not given is not judged).
std::optional<FieldRefusal> judgeRecord(const RecordValue& record, const QDate& today,
                                        const ChoiceCodes& codes);
