// Attaches to a database, reports "ready" and keeps the attachment until stdin closes.
#include "FbApi.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    try {
        fb::Attachment att =
            fb::Attachment::attach(args[1], QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        std::printf("ready\n");
        std::fflush(stdout);
        int c;
        while ((c = std::getchar()) != EOF) {
        }
    } catch (const SurkError& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
