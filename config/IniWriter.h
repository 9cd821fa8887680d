#pragma once

#include <QFileDevice>
#include <QList>
#include <QString>

// Writes configuration files in the program's scrambled form, with the program's own INI
// classes, so reader and file always agree on the transformation.
namespace IniWriter {

struct Entry {
    QString section, key, value;
};

// The entries of a plain INI text (UTF-8, as dist/ keeps it for editing), in file order,
// without Decoder_Key. Throws SurkError for a section without keys or a value too long to
// be scrambled.
QList<Entry> readPlain(const QByteArray& utf8, const QString& sourceName);

// The entries of a configuration file as the program reads them (scrambled or plain).
QList<Entry> readFile(const QString& path);

// Writes target with Decoder_Key and the entries scrambled, reads it back as the program
// will, and only then puts it in place (renamed over target). The file has `permissions`
// from the start and, when group is not empty, that group. Throws SurkError.
void writeScrambled(const QList<Entry>& entries, const QString& target, QFileDevice::Permissions permissions,
                    const QString& group = QString());

} // namespace IniWriter
