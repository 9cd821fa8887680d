// Rewrites the settings file over and over until it is killed: prints "writing", then writes
// the value "Lauf"/"Wert" as "<n>:" and 4000 times the letter of n, for n = 1, 2, 3, ...
#include "RegIniFile.h"
#include "SurkError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    try {
        RegIniFile reg(args[1]);
        std::printf("writing\n");
        std::fflush(stdout);
        for (int n = 1;; ++n)
            reg.WriteString(QStringLiteral("Lauf"), QStringLiteral("Wert"),
                            QString::number(n) + u':' + QString(4000, QChar(u'a' + n % 26)));
    } catch (const SurkError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
