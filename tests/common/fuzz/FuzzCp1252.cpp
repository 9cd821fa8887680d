// Fuzz target: the Windows-1252 codec. The input is read twice: as bytes, which decode to one
// character each and encode back to the same bytes; and as UTF-16 text, which encodes exactly
// when every character can be held, one byte per character, and then decodes back to itself.

#include "FuzzChecks.h"

#include "Cp1252.h"
#include "SurkError.h"

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzcheck::bytes(data, size);
    const QString decoded = cp1252::decode(bytes);
    check(decoded.size() == bytes.size(), "one character per byte");
    check(cp1252::canEncode(decoded), "decoded text can be encoded");
    check(cp1252::encode(decoded) == bytes, "bytes survive decoding and encoding");

    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    bool each = true;
    for (QChar c : text) {
        const auto b = cp1252::encodeChar(c);
        check(b.has_value() == cp1252::canEncode(c), "encodeChar and canEncode agree");
        if (b)
            check(cp1252::decode(QByteArray(1, *b)) == QString(c), "a character's byte decodes to it");
        each = each && b.has_value();
    }
    check(each == cp1252::canEncode(text), "canEncode of a text is that of its characters");
    try {
        const QByteArray encoded = cp1252::encode(text);
        check(each, "encoding refuses what cannot be held");
        check(encoded.size() == text.size(), "one byte per character");
        check(cp1252::decode(encoded) == text, "text survives encoding and decoding");
    } catch (const SurkError&) {
        check(!each, "encoding takes what can be held");
    }
    return 0;
}
