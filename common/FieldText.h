#pragma once

#include <QChar>
#include <QString>

// What a one-line text field may hold, wherever the text comes from (typed, pasted, dropped,
// composed, set by the program or by a screen reader) and wherever it goes (a column of the
// record, the site settings): characters Windows-1252 can hold, no control characters, not
// more characters than the column takes, and, in a field that becomes a field of the export
// line, no semicolon.
namespace fieldtext {

// A line break, a tab and the other control characters (C0, DEL, C1) never belong to a
// one-line value: a search would miss the value and the export line would break.
bool isControl(QChar c);

// Why the character cannot stand in such a field; empty when it can. The reasons are short
// German texts of what is expected, for the hint beside the field and the message of a
// refused store.
QString refusal(QChar c, bool exportField);
// The same for a whole text that a column of width characters (0: no limit) is to take.
QString refusal(const QString& text, int width, bool exportField);

} // namespace fieldtext
