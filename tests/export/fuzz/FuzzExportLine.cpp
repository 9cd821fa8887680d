// Fuzz target: the export line of one record, fed arbitrary column values. Input: a sequence
// of values, each a kind byte (0 NULL, 1 integer of 8 bytes, 2 stored text bytes, 3 text)
// and, for texts, a length byte and that many bytes. Checks: one line ending in ";" CR LF,
// one field per value (plus the semicolons the texts hold), no field starting or ending
// with a blank or control character, NULL empty and integers in decimal.

#include "FuzzChecks.h"

#include "Cp1252.h"
#include "SurkExport.h"

#include <QVariant>

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QVariantList values;
    size_t pos = 0;
    while (pos < size && values.size() < 200) {
        const int kind = data[pos++] % 4;
        if (kind == 0) {
            values << QVariant();
        } else if (kind == 1) {
            qulonglong v = 0;
            for (int i = 0; i < 8 && pos < size; ++i)
                v |= qulonglong(data[pos++]) << (8 * i);
            values << QVariant::fromValue<qlonglong>(static_cast<qlonglong>(v));
        } else {
            size_t n = 0;
            if (pos < size) {
                n = data[pos++];
                n = std::min(n, size - pos);
            }
            const QByteArray bytes(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(n));
            pos += n;
            values << (kind == 2 ? QVariant(bytes) : QVariant(cp1252::decode(bytes)));
        }
    }

    const QByteArray line = SurkExport::exportLine(values);
    check(line.endsWith("\r\n"), "line ends with CR LF");
    const QByteArray body = line.chopped(2);
    check(!body.contains('\r') && !body.contains('\n'), "one record is one line", QString::fromLatin1(line));
    if (values.isEmpty()) {
        check(body.isEmpty(), "no values, no fields");
        return 0;
    }
    check(body.endsWith(';'), "the last field has its semicolon too");

    qsizetype semicolons = values.size();
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QByteArray)
            semicolons += v.toByteArray().count(';');
        else if (v.typeId() == QMetaType::QString)
            semicolons += v.toString().count(u';');
    }
    check(body.count(';') == semicolons, "one semicolon per field and those of the texts");
    if (semicolons != values.size())
        return 0;

    const QList<QByteArray> fields = body.chopped(1).split(';');
    for (const QByteArray& f : fields)
        check(f.isEmpty() || (quint8(f.front()) > 0x20 && quint8(f.back()) > 0x20),
              "fields are trimmed of blanks and control characters");
    check(fields.size() == values.size(), "one field per value");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i].isValid())
            check(fields[i].isEmpty(), "NULL gives an empty field");
        else if (values[i].typeId() == QMetaType::LongLong)
            check(fields[i] == QByteArray::number(values[i].toLongLong()), "integers in decimal");
    }
    return 0;
}
