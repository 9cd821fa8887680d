/*
 * Converts between bytes of a single-byte code page and QString. Bytes 0x80 to 0x9F are looked up
 * in kHigh, and every other byte maps to the code point of the same value. Encoding reverses this
 * with a linear search of the table. encode throws SurkError at the first character with no byte,
 * while canEncode lets callers test beforehand.
 */
#include "Cp1252.h"

#include "SurkError.h"

namespace cp1252 {
namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString decode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(u >= 0x80 && u <= 0x9F ? QChar(kHigh[u - 0x80]) : QChar(u));
    }
    return out;
}

std::optional<char> encodeChar(QChar c) {
    const char16_t u = c.unicode();
    // Characters below 0x80 and from 0xA0 to 0xFF are their own byte; for example, U+00E4 becomes
    // byte 0xE4, and anything else must be found in the table.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

bool canEncode(QChar c) { return encodeChar(c).has_value(); }

bool canEncode(const QString& text) {
    for (QChar c : text)
        if (!canEncode(c))
            return false;
    return true;
}

QByteArray encode(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const auto b = encodeChar(c);
        if (!b)
            throw SurkError(QStringLiteral("Das Zeichen \"%1\" kann nicht gespeichert werden (kein Windows-1252-Zeichen).")
                                .arg(c));
        out.append(*b);
    }
    return out;
}

} // namespace cp1252
