// Creates the empty template database from the schema script:
//   make_template_db <script.sql> <target.FDB>
#include "FbApi.h"
#include "SchemaScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

// Exit status is 2 for a wrong argument count, 1 when creating the database throws a SurkError,
// else 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_template_db <script.sql> <target.FDB>\n");
        return 2;
    }
    // The target is made absolute and its folder created first, so the file can be created even
    // where that folder is new.
    const QString target = QFileInfo(args[2]).absoluteFilePath();
    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        fb::createDatabaseFromScript(target, args[1]);
    } catch (const SurkError& e) {
        std::fprintf(stderr, "make_template_db: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
