#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

// Windows-1252 is the byte form of all text outside the user interface: configuration
// file, database columns and export file. Conversion happens only at those boundaries.
namespace cp1252 {

// Decodes every byte; the five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same value, so decoding followed by encoding is lossless.
QString decode(const QByteArray& bytes);

// The byte of one character, or nothing when Windows-1252 cannot hold it.
std::optional<char> encodeChar(QChar c);
bool canEncode(QChar c);
bool canEncode(const QString& text);

// Encodes a text that canEncode() accepts; throws SurkError otherwise, so a character is
// never silently stored as '?'.
QByteArray encode(const QString& text);

} // namespace cp1252
