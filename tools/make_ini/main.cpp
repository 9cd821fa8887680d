// Writes the scrambled configuration file from its plain UTF-8 source, with the program's own
// INI classes, so reader and file always agree on the transformation.
//
//   make_ini <source.ini> <SURK_QZ3_Codex.Ini>

#include "IniWriter.h"
#include "SurkError.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ini <source.ini> <output.ini>\n");
        return 2;
    }
    try {
        const QString sourcePath = QString::fromLocal8Bit(argv[1]);
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly))
            throw SurkError(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()));
        // The shipped file holds no secret: readable by everyone, like the program.
        IniWriter::writeScrambled(IniWriter::readPlain(source.readAll(), sourcePath),
                                  QString::fromLocal8Bit(argv[2]),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    } catch (const SurkError& e) {
        std::fprintf(stderr, "make_ini: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
