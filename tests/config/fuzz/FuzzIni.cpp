// Fuzz target: the configuration file. The input is the file's bytes. It is read as the
// start-up reads it (mode decision, version, database parameters, every section as a code
// list), in plain and in scrambled mode, and one value is written the way the build tool
// writes the file. Checks: section lines and single reads agree, every line of a section
// becomes an entry or one message, unscrambling undoes scrambling, and a write changes only
// its own value.

#include "FuzzChecks.h"

#include "CodeList.h"
#include "Cp1252.h"
#include "DeCodeIni.h"
#include "IntText.h"

#include <QFile>
#include <QHash>

using fuzzcheck::check;

namespace {

QString trimControl(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// Every value of the file as the plain reader gives it, keyed by section and key as the
// lists name them.
QHash<QString, QString> allValues(TCodeDecodeIniFile& ini) {
    QHash<QString, QString> values;
    QStringList sections;
    ini.ListSections(sections);
    for (const QString& s : std::as_const(sections)) {
        QStringList keys;
        ini.ListSectionKeys(s, keys);
        for (const QString& k : std::as_const(keys))
            values.insert(s.toCaseFolded() + u'\n' + k.toCaseFolded(), ini.ReadIniValue(s, k, QString()));
    }
    return values;
}

void readSections(TCodeDecodeIniFile& ini, const QString& path, bool typedReads) {
    auto& prompts = fuzzcheck::quietPrompts();
    QStringList sections;
    ini.ListSections(sections);
    for (const QString& s : std::as_const(sections)) {
        QStringList keys, lines;
        ini.ListSectionKeys(s, keys);
        ini.ReadSectionLines(s, lines);
        check(keys.size() == lines.size(), "one line per key");
        for (qsizetype i = 0; i < keys.size(); ++i)
            check(lines[i] == keys[i] + u'=' + ini.ReadIniValue(s, keys[i], QString()),
                  "section line = key '=' single read", lines[i]);

        const int infosBefore = prompts.infos;
        const QList<TDB_Obj> entries = ReadCodeList(ini, s, path);
        check(entries.size() + (prompts.infos - infosBefore) == lines.size(),
              "every line is an entry or a message");
        qsizetype at = 0;
        for (const TDB_Obj& e : entries) {
            while (at < keys.size() && !parseDecimalInt32(keys[at]))
                ++at;
            check(at < keys.size() && *parseDecimalInt32(keys[at]) == e.Code, "entries in file order");
            check(e.Text == ini.ReadIniValue(s, keys[at], QString()), "label is the whole value");
            ++at;
        }
        for (const QString& k : std::as_const(keys)) {
            if (!typedReads)
                break;
            ini.ReadInteger(s, k, -1);
            ini.ReadBool(s, k, false);
            ini.ReadFloat(s, k, 0.0);
            ini.ReadDate(s, k, QDate());
        }
    }
    check(ini.BufferSize() % 2047 == 0, "buffer grows in steps of 2047");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::quietPrompts();
    const QString path = fuzzcheck::scratchFile("SURK_QZ3_Codex.Ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzcheck::fail("cannot write the scratch file");
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    // As the start-up reads it, then in the other mode as well.
    bool coding = false;
    {
        TCodeDecodeIniFile ini(path);
        coding = DecideCodingMode(ini);
        check(coding == ini.Coding, "mode decision reported");
        for (const char* key : {"INI_Version", "Decoder_Key"})
            ini.ReadIniValue(QStringLiteral("DECODER_SECTION"), QString::fromLatin1(key), QString());
        for (const char* key : {"DataBaseName", "User_Name", "Password"})
            ini.ReadIniValue(QStringLiteral("DB_Parameter"), QString::fromLatin1(key), QString());
        readSections(ini, path, true);
    }
    TCodeDecodeIniFile plain(path);
    plain.Coding = false;
    TCodeDecodeIniFile scrambled(path);
    scrambled.Coding = true;
    readSections(coding ? plain : scrambled, path, false);

    // Every stored value unscrambles without throwing, and scrambling undoes.
    const QHash<QString, QString> before = allValues(plain);
    for (const QString& stored : before) {
        const QString text = trimControl(stored);
        if (text.size() <= ScrambleMaxLength) {
            const QString s = ScrambleText(text);
            check(s.size() == text.size() * 6, "six characters per character");
            check(UnscrambleText(s) == text, "unscrambling undoes scrambling", text);
        }
    }

    // A scrambled write of an existing value (or of a new one) changes only that value.
    QStringList sections;
    plain.ListSections(sections);
    QString section = QStringLiteral("FUZZ_SECTION"), key = QStringLiteral("Neu");
    QString value = QStringLiteral("Wert = ä;\"x\"");
    if (!sections.isEmpty()) {
        section = sections.back();
        QStringList keys;
        plain.ListSectionKeys(section, keys);
        if (!keys.isEmpty()) {
            key = keys.front();
            value = trimControl(plain.ReadIniValue(section, keys.back(), QString()) + QStringLiteral("x"))
                        .left(ScrambleMaxLength);
        }
    }
    scrambled.WriteIniValue(section, key, value);

    TCodeDecodeIniFile reread(path);
    reread.Coding = true;
    check(reread.ReadIniValue(section, key, QString()) == trimControl(value), "written value reads back",
          section + u'/' + key + u'=' + value);
    reread.Coding = false;
    QHash<QString, QString> after = allValues(reread);
    const QString written = section.toCaseFolded() + u'\n' + key.toCaseFolded();
    check(after.contains(written), "written key is listed");
    after.remove(written);
    QHash<QString, QString> expected = before;
    expected.remove(written);
    check(after == expected, "a write keeps every other value");
    return 0;
}
