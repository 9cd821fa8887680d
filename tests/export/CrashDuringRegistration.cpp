// Exports the completed records of 2010 for real (no test run) into a new file. Prints
// "registering" when the registration's first statement is about to run and "done" after a
// successful run; the test kills it at a random point in between.
#include "DM_QZ3.h"
#include "SurkExport.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    try {
        TDataModule_QZ3 dm;
        dm.Connect(args[1], QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        TSurkExporter exporter(dm);
        const TSurkExporter::StatementRunner execute = exporter.executeStatement;
        bool first = true;
        exporter.executeStatement = [&](const SurkExport::RegistrationStatement& st) {
            if (first) {
                std::printf("registering\n");
                std::fflush(stdout);
                first = false;
            }
            execute(st);
        };
        TSurkExporter::Params p;
        p.start = QDate(2010, 1, 1);
        p.end = QDate(2010, 12, 31);
        p.mode = TExportMode::AllExport;
        p.fileName = args[2];
        p.testRun = false;
        const TSurkExporter::Result r = exporter.run(p);
        if (r.outcome != TSurkExporter::Outcome::Registered)
            return 1;
        std::printf("done %d\n", r.count);
        std::fflush(stdout);
        return 0;
    } catch (const SurkError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
