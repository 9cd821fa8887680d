#pragma once

#include <QByteArray>
#include <QString>

// Reads the small subset of RTF that the disclosure text uses (paragraphs, bold, italic,
// \'hh escapes in Windows-1252, \uN with its fallback, a few named characters) and gives
// HTML for a read-only rich-text view. Unknown control words and destination groups are
// skipped; any input ends in a result, never a crash or an endless loop.
namespace rtf {

// Throws SurkError when the data is not RTF at all (does not start with "{\rtf").
QString toHtml(const QByteArray& rtf);

} // namespace rtf
