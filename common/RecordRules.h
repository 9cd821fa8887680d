#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QVariantList>

// Rules about a record's values that both the dialogs and the export follow, kept below both.
namespace RecordRules {

// Whether a character would break the fields of an exported line if a text held it: the ";"
// that ends every field, and the control characters (DEL included).
bool breaksField(QChar c);
bool breaksField(const QString& text);

// What a one-line text field may hold, wherever the text comes from (typed, pasted, dropped,
// composed, set by the program or by a screen reader) and wherever it goes (a column of the
// record, the site settings): characters Windows-1252 can hold, no control characters, not
// more characters than the column takes, and, in a field that becomes a field of the export
// line, no semicolon.
//
// A line break, a tab and the other control characters (C0, DEL, C1) never belong to a
// one-line value: a search would miss the value.
bool isControl(QChar c);
// Why the character cannot stand in such a field; empty when it can. The reasons are short
// German texts of what is expected, for the hint beside the field and the message of a
// refused store. Without windows1252 (a file name) any other character may stand.
QString textRefusal(QChar c, bool exportField, bool windows1252 = true);
// The same for a whole text that a column of width characters (0: no limit) is to take.
QString textRefusal(const QString& text, int width, bool exportField, bool windows1252 = true);

// The condition that puts a record into a period, over the given anaesthesia-date column,
// with the parameters of periodParams. It compares a year-month-day key built from the CHAR
// text of the date and yields no key for a blank, malformed or impossible date, so such a
// record is in no period instead of breaking the query. The key alone is compared first: the
// costly test of the date's form runs only for the rows that may lie in the period.
QString periodCondition(const QString& column);
QVariantList periodParams(const QDate& start, const QDate& end);

} // namespace RecordRules
