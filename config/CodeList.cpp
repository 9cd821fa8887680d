/*
 * Turns the key=label lines of one INI section into code-list entries, each key parsed as a
 * decimal 32-bit integer.
 */
#include "CodeList.h"

#include "DeCodeIni.h"
#include "IntText.h"
#include "Prompts.h"

#include <QStringList>

QList<TDB_Obj> ReadCodeList(TCodeDecodeIniFile& ini, const QString& section, const QString& iniPath) {
    QStringList lines;
    ini.ReadSectionLines(section, lines);
    QList<TDB_Obj> entries;
    entries.reserve(lines.size());
    for (const QString& line : std::as_const(lines)) {
        // Keys cannot hold '=', so the first one ends the key and the label may contain more.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq);
        const QString label = line.mid(eq + 1);
        // With "12=abc", code 12 and label "abc" are appended; a key such as "x1" is reported and
        // skipped, and the loop goes on.
        if (const auto code = parseDecimalInt32(key)) {
            entries.append(TDB_Obj{*code, label});
        } else {
            prompts().info(
                QStringLiteral("Ungültige Definition in der INI-Datei \"%1\"\r\nSection: \"%2\"\r\n"
                               "Wert \"%3\" ist kein Integer!\r\nBedeutung: \"%4\"")
                    .arg(iniPath, section, key, label));
        }
    }
    return entries;
}
