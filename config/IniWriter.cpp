/*
 * Moves configuration entries between plain INI text, existing configuration files and the
 * scrambled form, always through TCodeDecodeIniFile so the program's own reading rules apply.
 * readPlain and readFile both go through entriesOf, which walks sections and keys in file order
 * and leaves out the Decoder_Key marker. writeScrambled then puts the marker back first, writes
 * every entry into a work file beside the target, reads it back with the coding decided as at
 * program start, and renames it over the target only after every value matches.
 */
#include "IniWriter.h"

#include "Cp1252.h"
#include "DeCodeIni.h"
#include "SurkError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <unistd.h>

namespace IniWriter {
namespace {

// Compared without regard to case, as the INI reader matches names, so the marker is skipped
// whatever its spelling.
const QString DecoderSection = QStringLiteral("DECODER_SECTION");
const QString DecoderKey = QStringLiteral("Decoder_Key");

// With requireKeys set, a section without keys throws; readFile passes false so an existing file
// with an empty section still reads.
QList<Entry> entriesOf(TCodeDecodeIniFile& in, bool requireKeys) {
    QList<Entry> entries;
    QStringList sections;
    in.ListSections(sections);
    for (const QString& section : std::as_const(sections)) {
        QStringList keys;
        in.ListSectionKeys(section, keys);
        if (keys.isEmpty() && requireKeys)
            throw SurkError(QStringLiteral("section [%1] has no keys").arg(section));
        for (const QString& key : std::as_const(keys)) {
            if (section.compare(DecoderSection, Qt::CaseInsensitive) == 0 &&
                key.compare(DecoderKey, Qt::CaseInsensitive) == 0)
                continue;
            // ReadIniValue unscrambles only when Coding is set, so the same walk serves plain and
            // scrambled files.
            entries.append(Entry{section, key, in.ReadIniValue(section, key, QString())});
        }
    }
    return entries;
}

void setGroup(const QString& path, const QString& group) {
    errno = 0;
    const struct group* g = ::getgrnam(group.toLocal8Bit().constData());
    if (!g)
        throw SurkError(QStringLiteral("Gruppe \"%1\" nicht gefunden").arg(group));
    // A uid of -1 leaves the owner unchanged and sets only the group.
    if (::chown(QFile::encodeName(path).constData(), uid_t(-1), g->gr_gid) != 0)
        throw SurkError(QStringLiteral("%1: Gruppe \"%2\" nicht setzbar: %3")
                            .arg(path, group, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

// The text is recoded from UTF-8 into a file inside a temporary folder, which is removed on
// return, because the INI class only reads files.
QList<Entry> readPlain(const QByteArray& utf8, const QString& sourceName) {
    // The reader works on Windows-1252 bytes; the source is UTF-8 for editing.
    QTemporaryDir work;
    const QString plainPath = work.filePath(QStringLiteral("plain.ini"));
    QFile plain(plainPath);
    if (!work.isValid() || !plain.open(QIODevice::WriteOnly) ||
        plain.write(cp1252::encode(QString::fromUtf8(utf8))) < 0 || !plain.flush())
        throw SurkError(QStringLiteral("temporary file: %1").arg(plain.errorString()));
    plain.close();
    TCodeDecodeIniFile in(plainPath);
    // The source holds plain values, so they are taken unchanged.
    in.Coding = false;
    const QList<Entry> entries = entriesOf(in, true);
    for (const Entry& e : entries) {
        // Checked here so writeScrambled never stores a value that could not be unscrambled back
        // to itself.
        if (e.value.size() > ScrambleMaxLength)
            throw SurkError(QStringLiteral("%1: [%2] %3: value longer than %4 characters")
                                .arg(sourceName, e.section, e.key)
                                .arg(ScrambleMaxLength));
    }
    return entries;
}

QList<Entry> readFile(const QString& path) {
    TCodeDecodeIniFile in(path);
    // Coding follows the marker, so both scrambled and plain files give plain values.
    DecideCodingMode(in);
    return entriesOf(in, false);
}

void writeScrambled(const QList<Entry>& entries, const QString& target, QFileDevice::Permissions permissions,
                    const QString& group) {
    // Built beside the target and renamed at the end, so a failure never leaves a partial
    // file, and a reader never meets the values under wider permissions than the final ones.
    const QString work = target + QStringLiteral(".tmp");
    // NewOnly below fails on an existing file, so a work file left by an earlier failed run is
    // removed first.
    QFile::remove(work);
    {
        QFile create(work);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
            throw SurkError(QStringLiteral("%1: %2").arg(work, create.errorString()));
    }
    try {
        // The writer replaces the file keeping its permissions.
        {
            TCodeDecodeIniFile out(work);
            out.Coding = true;
            // Lines look like "  key = value"; blanks around keys and values are ignored on
            // reading, so this changes only the layout.
            out.SetNewKeyFormat(QStringLiteral("  "), QStringLiteral(" = "));
            // Written first so the marker leads the file and DecideCodingMode on the read-back can
            // confirm the scrambling.
            out.WriteIniValue(DecoderSection, DecoderKey, QLatin1String(DecoderMarkerText));
            for (const Entry& e : entries)
                out.WriteIniValue(e.section, e.key, e.value);
        }
        // Set again because the mode given at creation is narrowed by the process umask.
        QFile::setPermissions(work, permissions);
        if (!group.isEmpty())
            setGroup(work, group);

        // Read back as the program will.
        TCodeDecodeIniFile check(work);
        if (!DecideCodingMode(check))
            throw SurkError(QStringLiteral("%1 does not read as scrambled").arg(work));
        for (const Entry& e : entries) {
            // Compared with the trimmed text because encoding trims; DecodeError catches a value
            // that came back empty because it could not be unscrambled.
            if (check.ReadIniValue(e.section, e.key, QString()) != e.value.trimmed() || check.DecodeError)
                throw SurkError(QStringLiteral("[%1] %2 does not read back").arg(e.section, e.key));
        }
        // rename replaces the target in one step, so readers see either the old file or the
        // checked new one.
        if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(target).constData()) != 0)
            throw SurkError(QStringLiteral("cannot rename %1 to %2: %3")
                                .arg(work, target, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        // Any failure, the read-back check included, removes the work file before the error goes
        // on.
        QFile::remove(work);
        throw;
    }
}

} // namespace IniWriter
