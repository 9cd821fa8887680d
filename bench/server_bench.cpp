// Records stored per second by 1, 2 and 4 writer processes at the same time against a
// database on a private Firebird server, and by one writer on an embedded database file.
//
//   server_bench [RECORDS_PER_WRITER]          (default 500)
//
// Each writer is this program started again with --writer; it connects its own data module
// and stores its records one after another as "Neuer" and "Unterbrechen" do, with a few
// fields filled. The figure is all records of a run divided by the time from the common
// start to the last writer's end. Each figure is measured with forced writes on, as in use,
// where every commit waits for the disk, and again with them off (gfix -write async), which
// shows what the server and the program manage beyond the disk's flushes.

#include "Clock.h"
#include "DM_QZ3.h"
#include "FirebirdServer.h"
#include "SchemaScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

void storeRecords(TDataModule_QZ3& dm, const QString& tag, int count) {
    for (int n = 1; n <= count; ++n) {
        RecordValue r = RecordValue::newRecord(dm.newRecordId(), {}, appclock::today());
        r.setValue(RecordTable::Stammdata, QStringLiteral("NAME"), tag);
        r.setValue(RecordTable::Stammdata, QStringLiteral("PATNUMMER"), QString::number(n));
        r.setValue(RecordTable::Stammdata, QStringLiteral("AN_DATUM"), QStringLiteral("08.10.2010"));
        r.setValue(RecordTable::Stammdata, QStringLiteral("GESCHLECHT"), 1);
        r.setValue(RecordTable::Data, QStringLiteral("GESCHLECHT"), 1);
        r.setValue(RecordTable::Data, QStringLiteral("AN_DAUER"), n);
        dm.storeRecord(r, std::nullopt);
    }
}

// Child: database name, user, password, tag, count and start file on standard input.
int writer() {
    QTextStream in(stdin);
    const QString db = in.readLine();
    const QString user = in.readLine();
    const QString password = in.readLine();
    const QString tag = in.readLine();
    const int count = in.readLine().toInt();
    const QString startFile = in.readLine();
    try {
        TDataModule_QZ3 dm;
        dm.Connect(db, user, password);
        while (!QFile::exists(startFile))
            QThread::msleep(2);
        storeRecords(dm, tag, count);
        dm.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %s: %s\n", qPrintable(tag), e.what());
        return 1;
    }
    return 0;
}

// Starts the writers, releases them together and returns records per second.
double runWriters(const QString& db, const QString& user, const QString& password, int writers, int count) {
    QTemporaryDir dir;
    const QString startFile = dir.filePath(QStringLiteral("los"));
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < writers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer")});
        if (!p->waitForStarted())
            throw std::runtime_error("writer does not start");
        p->write(QStringList{db, user, password, QStringLiteral("W%1").arg(i + 1), QString::number(count),
                             startFile}
                     .join(u'\n')
                     .toUtf8() +
                 "\n");
        p->closeWriteChannel();
        procs.push_back(std::move(p));
    }
    QThread::msleep(1500); // all connected
    QElapsedTimer t;
    QFile(startFile).open(QIODevice::WriteOnly);
    t.start();
    for (auto& p : procs) {
        if (!p->waitForFinished(-1) || p->exitCode() != 0)
            throw std::runtime_error("a writer failed");
    }
    return writers * count / (t.nsecsElapsed() / 1e9);
}

// Switches forced writes of a database off; the credentials go through the environment.
void writeAsync(const QString& db, const QString& user, const QString& password) {
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    gfix.setProcessEnvironment(env);
    gfix.setProcessChannelMode(QProcess::ForwardedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), db});
    if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0)
        throw std::runtime_error("gfix -write async failed");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(9, 30)));
    if (app.arguments().contains(QStringLiteral("--writer")))
        return writer();
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    try {
        std::printf("records per writer: %d\n", count);
        for (const bool forced : {true, false}) {
            const char* mode = forced ? "forced writes on " : "forced writes off";
            {
                FirebirdServer server;
                for (const int writers : {1, 2, 4}) {
                    const QString db =
                        server.createRecordDatabase(QStringLiteral("Bench%1.FDB").arg(writers));
                    if (!forced)
                        writeAsync(db, FirebirdServer::adminUser(), server.adminPassword());
                    const double rate =
                        runWriters(db, FirebirdServer::user(), server.password(), writers, count);
                    std::printf("%s  server, %d writer process%s %8.1f records/s\n", mode, writers,
                                writers == 1 ? ":  " : "es:", rate);
                    std::fflush(stdout);
                }
            }
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("SURK_QZ3.FDB"));
            fb::createDatabaseFromScript(file, QStringLiteral(SURK_SCHEMA_DDL));
            if (!forced)
                writeAsync(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            const double rate =
                runWriters(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), 1, count);
            std::printf("%s  embedded, 1 writer process:   %8.1f records/s\n", mode, rate);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
