// Stores a new record and ends the process abruptly at a given point, as a crash or a kill
// would: "posted" after both rows were written but before the commit, "committed" right after
// the commit. Exit code 3 means the point was reached.
#include "DM_QZ3.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    try {
        TDataModule_QZ3 dm;
        dm.Connect(args[1], QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        dm.IBTab_StammData().insert();
        dm.SetFieldText(QStringLiteral("Absturz"), QStringLiteral("NAME"), tsStammData);
        if (args[2] == QLatin1String("posted")) {
            fb::Transaction tra(dm.attachment(), dm.writeOptions(true));
            dm.IBTab_SURK_QZ3_DATA().writeRow(tra);
            dm.IBTab_StammData().writeRow(tra);
            std::_Exit(3);
        } else {
            dm.StoreRecord();
        }
        std::_Exit(3);
    } catch (const SurkError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
