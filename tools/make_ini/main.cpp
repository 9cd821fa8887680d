// Writes the scrambled configuration file from its plain UTF-8 source, with the program's own
// INI classes, so reader and file always agree on the transformation.
//
//   make_ini <source.ini> <SURK_QZ3_Codex.Ini>

#include "Cp1252.h"
#include "DeCodeIni.h"
#include "SurkError.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>

namespace {

const QString DecoderSection = QStringLiteral("DECODER_SECTION");
const QString DecoderKey = QStringLiteral("Decoder_Key");

[[noreturn]] void fail(const QString& message) {
    throw SurkError(message);
}

void build(const QString& sourcePath, const QString& outputPath) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()));
    // The source is UTF-8 for editing; the reader works on Windows-1252 bytes.
    QTemporaryFile plain;
    if (!plain.open() || plain.write(cp1252::encode(QString::fromUtf8(source.readAll()))) < 0 ||
        !plain.flush())
        fail(QStringLiteral("temporary file: %1").arg(plain.errorString()));

    TCodeDecodeIniFile in(plain.fileName());
    in.Coding = false;

    // Built beside the target and renamed at the end, so a failure never leaves a partial file.
    const QString work = outputPath + QStringLiteral(".tmp");
    QFile::remove(work);
    struct Entry {
        QString section, key, value;
    };
    QList<Entry> written;
    {
        TCodeDecodeIniFile out(work);
        out.Coding = true;
        out.SetNewKeyFormat(QStringLiteral("  "), QStringLiteral(" = "));
        out.WriteIniValue(DecoderSection, DecoderKey, QLatin1String(DecoderMarkerText));

        QStringList sections;
        in.ListSections(sections);
        for (const QString& section : std::as_const(sections)) {
            QStringList keys;
            in.ListSectionKeys(section, keys);
            if (keys.isEmpty())
                fail(QStringLiteral("section [%1] has no keys").arg(section));
            for (const QString& key : std::as_const(keys)) {
                if (section.compare(DecoderSection, Qt::CaseInsensitive) == 0 &&
                    key.compare(DecoderKey, Qt::CaseInsensitive) == 0)
                    continue;
                const QString value = in.ReadIniValue(section, key, QString());
                if (value.size() > ScrambleMaxLength)
                    fail(QStringLiteral("[%1] %2: value longer than %3 characters")
                             .arg(section, key)
                             .arg(ScrambleMaxLength));
                out.WriteIniValue(section, key, value);
                written.append(Entry{section, key, value});
            }
        }
    }

    // Read back as the program will.
    TCodeDecodeIniFile check(work);
    if (!DecideCodingMode(check))
        fail(QStringLiteral("%1 does not read as scrambled").arg(work));
    for (const Entry& e : std::as_const(written)) {
        if (check.ReadIniValue(e.section, e.key, QString()) != e.value.trimmed() || check.DecodeError)
            fail(QStringLiteral("[%1] %2 does not read back").arg(e.section, e.key));
    }

    QFile::remove(outputPath);
    if (!QFile::rename(work, outputPath))
        fail(QStringLiteral("cannot rename %1 to %2").arg(work, outputPath));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ini <source.ini> <output.ini>\n");
        return 2;
    }
    try {
        build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const SurkError& e) {
        std::fprintf(stderr, "make_ini: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
