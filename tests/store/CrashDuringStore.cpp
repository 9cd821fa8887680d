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
        RecordValue r = RecordValue::newRecord(dm.newRecordId(), {}, QDate::currentDate());
        r.setValue(RecordTable::Stammdata, QStringLiteral("NAME"), QStringLiteral("Absturz"));
        if (args[2] == QLatin1String("posted")) {
            fb::Transaction tra(dm.attachment(), dm.writeOptions(true));
            TableCursor& data = dm.IBTab_SURK_QZ3_DATA();
            TableCursor& master = dm.IBTab_StammData();
            data.insertRow(tra, data.rowOf(r.row(RecordTable::Data)));
            master.insertRow(tra, master.rowOf(r.row(RecordTable::Stammdata)));
            std::_Exit(3);
        } else {
            dm.storeRecord(r, std::nullopt);
        }
        std::_Exit(3);
    } catch (const SurkError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
