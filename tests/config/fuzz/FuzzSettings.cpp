// Fuzz target: the per-user settings file. Input: the file's bytes, NUL, group name, NUL,
// value name, NUL, then the value: "i" and a decimal number for an integer, anything else
// for a text. The file is read, the value written and the file read again: the value reads
// back with its type, every other value survives unchanged, and writing the same value once
// more gives the same bytes.

#include "FuzzChecks.h"

#include "IntText.h"
#include "RegIniFile.h"
#include "SurkError.h"

#include <QFile>

using fuzzcheck::check;

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameValue(const RegIniFile::Value& a, const RegIniFile::Value& b) {
    return a.name == b.name && a.type == b.type && a.text == b.text && a.dword == b.dword && a.raw == b.raw;
}

const RegIniFile::Value* findValue(const RegIniFile& reg, const QString& group, const QString& name) {
    for (const RegIniFile::Group& g : reg.Groups()) {
        if (g.name != group)
            continue;
        for (const RegIniFile::Value& v : g.values)
            if (v.name == name)
                return &v;
    }
    return nullptr;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Typed reads either give a value or fail with the program's error for a wrong type.
void readAll(const RegIniFile& reg) {
    for (const RegIniFile::Group& g : reg.Groups())
        for (const RegIniFile::Value& v : g.values) {
            const bool text =
                v.type == RegIniFile::ValueType::Text || v.type == RegIniFile::ValueType::ExpandText;
            try {
                check(reg.ReadString(g.name, v.name, QString()) == v.text, "text read");
                check(text, "only text reads as text");
            } catch (const SurkError&) {
                check(!text, "text reads");
            }
            try {
                reg.ReadInteger(g.name, v.name, -1);
                check(v.type != RegIniFile::ValueType::Unknown, "unknown types do not read as numbers");
            } catch (const SurkError&) {
                check(v.type == RegIniFile::ValueType::Unknown, "numbers and texts read as numbers");
            }
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> in = fuzzcheck::parts(fuzzcheck::bytes(data, size), 4);
    const QString path = fuzzcheck::scratchFile("Einstellungen.reg");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzcheck::fail("cannot write the scratch file");
        f.write(in[0]);
    }
    const QString group = QString::fromUtf8(in[1]);
    const QString name = QString::fromUtf8(in[2]);
    const bool asInteger = in[3].startsWith('i');
    const QString text = QString::fromUtf8(asInteger ? in[3].mid(1) : in[3]);
    const int number = parseDecimalInt32(text).value_or(static_cast<int>(text.size()));

    RegIniFile before(path);
    readAll(before);
    const QList<RegIniFile::Group> original = before.Groups();
    auto write = [&](RegIniFile& reg) {
        if (asInteger)
            reg.WriteInteger(group, name, number);
        else
            reg.WriteString(group, name, text);
    };
    try {
        write(before);
    } catch (const SurkError& e) {
        // Refused: nothing changed.
        check(fileBytes(path) == in[0], "a refused write leaves the file", e.message());
        return 0;
    }
    const QByteArray written = fileBytes(path);

    RegIniFile after(path);
    readAll(after);
    if (asInteger)
        check(after.ReadInteger(group, name, number + 1) == number, "integer reads back");
    else
        check(after.ReadString(group, name, QString()) == text, "text reads back", text);

    // Every other value, in a fresh read, as it was.
    int others = 0;
    for (const RegIniFile::Group& g : original)
        for (const RegIniFile::Value& v : g.values) {
            if (sameName(g.name, group) && sameName(v.name, name))
                continue;
            ++others;
            const RegIniFile::Value* kept = findValue(after, g.name, v.name);
            check(kept && sameValue(*kept, v), "other values survive", g.name + u'/' + v.name);
        }
    int total = 0;
    for (const RegIniFile::Group& g : after.Groups())
        total += static_cast<int>(g.values.size());
    check(total == others + 1, "no value appears from nowhere");

    write(after);
    check(fileBytes(path) == written, "writing the same value again gives the same file");
    return 0;
}
