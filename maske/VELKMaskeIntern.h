#pragma once

// Small text helpers shared by the mask engine's units.

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>

namespace maskeintern {

// Character at a 1-based position, null outside the text.
inline QChar at1(const QString& s, qsizetype pos) {
    return pos >= 1 && pos <= s.size() ? s.at(pos - 1) : QChar();
}

// Inserts piece before the 1-based position, or appends it when the text is shorter.
inline void insertAt(QString& s, qsizetype pos, const QString& piece) {
    if (pos < 1)
        pos = 1;
    if (pos - 1 >= s.size())
        s.append(piece);
    else
        s.insert(pos - 1, piece);
}

inline bool isBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}
inline bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Removes leading and trailing blanks and control characters.
QString trimmed(const QString& s);

// A decimal integer: optional sign and digits only, within the 32-bit range.
std::optional<int> readInt(QStringView s);
// A decimal number with the given decimal separator: blanks around it, optional sign,
// digits with at most one separator, optional exponent. Only finite values read.
std::optional<double> readReal(QStringView s, QChar decimalSeparator);
// Value of a run of digits, saturated far above any date or time part; empty gives 0.
long long digitsValue(QStringView s);

// C-locale general format with up to 15 significant digits.
QString formatGeneral(double v);

} // namespace maskeintern
