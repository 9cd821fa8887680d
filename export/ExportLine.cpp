#include "SurkExport.h"

#include "Cp1252.h"

#include <algorithm>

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

namespace {

// A control character inside a text (a line break above all) would split the record's line
// in the file: it is written as a blank.
QByteArray textField(const QByteArray& stored) {
    QByteArray field = trimmed(stored);
    for (char& c : field)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return field;
}

} // namespace

void appendField(QByteArray& line, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::QByteArray:
        line += textField(value.toByteArray());
        break;
    case QMetaType::LongLong:
        line += QByteArray::number(value.toLongLong());
        break;
    default:
        line += textField(cp1252::encode(value.toString()));
        break;
    }
    line += ';';
}

QByteArray exportLine(const QVariantList& values) {
    QByteArray line;
    for (const QVariant& v : values)
        appendField(line, v);
    line += "\r\n";
    return line;
}

} // namespace SurkExport
