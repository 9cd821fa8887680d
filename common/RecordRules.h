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

// The condition that puts a record into a period, over the given anaesthesia-date column,
// with two parameters (periodParams). It compares a year-month-day key built from the CHAR
// text of the date and yields no key for a blank, malformed or impossible date, so such a
// record is in no period instead of breaking the query.
QString periodCondition(const QString& column);
QVariantList periodParams(const QDate& start, const QDate& end);

} // namespace RecordRules
