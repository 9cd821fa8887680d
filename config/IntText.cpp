/*
 * Parses a 32-bit int strictly: one optional '+' or '-', then only ASCII digits, with no blanks,
 * so " 5", "5 " and "" give nothing.
 */
#include "IntText.h"

#include <limits>

std::optional<int> parseDecimalInt32(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Bounded each step so a long run of digits cannot overflow.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // The loop lets the magnitude reach INT_MAX + 1 so that "-2147483648" passes; "+2147483648"
    // gets this far and is rejected here.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}
