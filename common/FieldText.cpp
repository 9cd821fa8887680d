/*
 * Checks one-line field text character by character. The first control character, the first
 * character Windows-1252 cannot hold, or, in an export field, the first semicolon yields its
 * German refusal text. The length is checked against width only once every character has passed.
 */
#include "FieldText.h"

#include "Cp1252.h"

namespace fieldtext {

bool isControl(QChar c) {
    const char16_t u = c.unicode();
    // C0 below 0x20, then DEL 0x7f and the C1 range up to 0x9f.
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

QString refusal(QChar c, bool exportField) {
    if (isControl(c))
        return QStringLiteral("Keine Zeilenumbrüche, Tabulatoren oder anderen Steuerzeichen");
    if (!cp1252::canEncode(c))
        return QStringLiteral("„%1“ kann nicht gespeichert werden").arg(c);
    // The export line's fields end with ";".
    if (exportField && c == u';')
        return QStringLiteral("Kein Semikolon (;) in diesem Feld");
    return {};
}

QString refusal(const QString& text, int width, bool exportField) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is refused whole, not as two halves.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return QStringLiteral("„%1“ kann nicht gespeichert werden").arg(text.mid(i, 2));
        const QString why = refusal(text.at(i), exportField);
        if (!why.isEmpty())
            return why;
    }
    // Counts UTF-16 units: width 3 and "abcd" give "Höchstens 3 Zeichen".
    if (width > 0 && text.size() > width)
        return QStringLiteral("Höchstens %1 Zeichen").arg(width);
    return {};
}

} // namespace fieldtext
