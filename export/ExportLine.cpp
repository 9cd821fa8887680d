#include "SurkExport.h"

#include "Cp1252.h"

#include <algorithm>
#include <charconv>

// The export line is kept apart from the export run, so that it can be checked (and fuzzed)
// without a database.

namespace SurkExport {

QByteArray trimmed(const QByteArray& bytes) {
    qsizetype b = 0, e = bytes.size();
    while (b < e && static_cast<unsigned char>(bytes[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(bytes[e - 1]) <= 0x20)
        --e;
    if (b == 0 && e == bytes.size())
        return bytes;
    return bytes.mid(b, e - b);
}

void appendTextField(QByteArray& line, const char* text, qsizetype length) {
    qsizetype b = 0, e = length;
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    const qsizetype at = line.size();
    line.append(text + b, e - b);
    // A control character inside a text (a line break above all) would split the record's
    // line in the file: it is written as a blank.
    for (char *c = line.data() + at, *end = line.data() + line.size(); c != end; ++c)
        if (static_cast<unsigned char>(*c) < 0x20)
            *c = ' ';
    line += ';';
}

void appendIntegerField(QByteArray& line, qint64 value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 24 characters hold every 64-bit number
    line.append(digits, end - digits);
    line += ';';
}

void appendField(QByteArray& line, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        line += ';';
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        appendTextField(line, bytes.constData(), bytes.size());
        break;
    }
    case QMetaType::LongLong:
        appendIntegerField(line, value.toLongLong());
        break;
    default: {
        const QByteArray bytes = cp1252::encode(value.toString());
        appendTextField(line, bytes.constData(), bytes.size());
        break;
    }
    }
}

int dayKey(const char* text, qsizetype length) {
    // "TT.MM.JJJJ": digits where digits belong, points between them; blanks may follow.
    if (length < 10)
        return 0;
    for (qsizetype i = 10; i < length; ++i)
        if (text[i] != ' ')
            return 0;
    const auto digit = [text](int i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
    int n[8];
    for (int i = 0, k = 0; i < 10; ++i) {
        if (i == 2 || i == 5) {
            if (text[i] != '.')
                return 0;
            continue;
        }
        n[k] = digit(i);
        if (n[k++] < 0)
            return 0;
    }
    const int day = n[0] * 10 + n[1];
    const int month = n[2] * 10 + n[3];
    const int year = n[4] * 1000 + n[5] * 100 + n[6] * 10 + n[7];
    if (month < 1 || month > 12 || day < 1)
        return 0;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > lengths[month - 1] + (month == 2 && leap ? 1 : 0))
        return 0;
    return year * 10000 + month * 100 + day;
}

QByteArray exportLine(const QVariantList& values) {
    QByteArray line;
    for (const QVariant& v : values)
        appendField(line, v);
    line += "\r\n";
    return line;
}

} // namespace SurkExport
