// Export benchmark: writes the export file of half a year of completed records out of a
// year's, as a test run and as a real run, and compares it with isql-fb printing the SELECT.
//
//   export_bench [records]              the whole benchmark (default 100000 records)
//   export_bench --run DB FILE testrun [FROM TO]
//                                       one export in this process (used by the benchmark);
//                                       the period as YYYY-MM-DD, the first half of 2010 without
//   export_bench --populate DB N        only fills a new database with N records
//
// Prints, for a tenth of the records and for all of them, the wall and processor time of
// the test run and the real run (best of three, each in a process of its own) against
// isql-fb printing the export's own SELECT, records per second and the peak memory of the
// export.

#include "BenchPrompts.h"
#include "DM_QZ3.h"
#include "FbApi.h"
#include "SchemaScript.h"
#include "SurkExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

// Peak resident memory of this process so far (VmHWM), in kB.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Fills the database in the engine itself: completed records, not exported, anaesthesia
// dates spread over 2010, the second and third adverse event mostly left open.
void populate(const QString& path, int records) {
    fb::createDatabaseFromScript(path, QStringLiteral(SURK_SCHEMA_DDL), kUser, kPassword);
    fb::Attachment att = fb::Attachment::attach(path, kUser, kPassword);
    // FACHABTLG .. AWARENESS (57 columns)
    const QStringList codes =
        QStringLiteral("FACHABTLG DRINGLICH ASA HERZ LUNGE KREISLAUF NEUROL_ZNS STOFFW ADIPOSITAS AN_DAUER "
                       "SN_DAUER PUEW_DAUER TIVA BALANCAN RSI SPINALAN EDA_LUMB EDA_THOR PERI_REG REGKATH "
                       "ANALGOSED STANDBY MASKE SUPRAG_LW INTRAT_LW ENDOBR_LW SPONTANATM UNTERST_SPATM "
                       "KONTR_BEATM SONST_BEATM INVAS_BLUTDR ERW_MONIT ZNS_MONIT ULTRAS_HERZTEE ULTRAS_RA "
                       "ULTRAS_ZVK TRACER AVB_VORH AVB1 AVB1_SG AVB1_ZP AVB2 AVB2_SG AVB2_ZP AVB3 AVB3_SG "
                       "AVB3_ZP AWR VERLEG UEBELK ERBR ZITTERN HYPOTH PAIN_VAS_GR_3 RA_PART_EFF RA_UNZ_EFF "
                       "AWARENESS")
            .split(u' ');
    QStringList values;
    for (int i = 0; i < codes.size(); ++i)
        values << ((i >= 41 && i <= 46) ? QStringLiteral("IIF(MOD(:I, 3) = 0, MOD(:I + %1, 4), NULL)").arg(i)
                                        : QStringLiteral("MOD(:I + %1, 4)").arg(i));
    att.executeImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE D CHAR(10); BEGIN WHILE (I <= %1) DO BEGIN "
            "D = LPAD(EXTRACT(DAY FROM DATEADD(MOD(I, 365) DAY TO DATE '2010-01-01')), 2, '0') || '.' || "
            "LPAD(EXTRACT(MONTH FROM DATEADD(MOD(I, 365) DAY TO DATE '2010-01-01')), 2, '0') || '.2010'; "
            "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, GESCHLECHT, AN_DATUM, "
            "EING_DATUM, IS_CHECHKED, IS_EXPORTED, IS_DELETED) VALUES (:I, 'Mustermann', 'J\xF6rg', "
            "'01.02.1950', 1, :D, '08.10.2010', 1, 0, 0); "
            "INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, EINR_ID, VERSSTUFE, ALTER_PAT, GESCHLECHT, FALLART, "
            "AN_DATUM, %2, DATENSATZNR, ERFASSSYS, VERSION) VALUES (:I, '260100001', 2, 18 + MOD(:I, 70), "
            "1 + MOD(:I, 2), 1 + MOD(:I, 2), :D, %3, :I, 'VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])', "
            "'3.0'); I = I + 1; END END")
            .arg(records)
            .arg(codes.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    att.detach();
}

// The export's period: the first half of 2010, half of the records.
const QDate kFrom(2010, 1, 1);
const QDate kTo(2010, 6, 30);

// One export in this process; prints "seconds peakKb" on stdout.
int runOnce(const QString& db, const QString& file, bool testRun, const QDate& from = kFrom,
            const QDate& to = kTo) {
    QuietPrompts quiet;
    setPrompts(&quiet);
    TDataModule_QZ3 dm;
    dm.Connect(db, kUser, kPassword);
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    const auto r = TSurkExporter(dm).run({from, to, TExportMode::NoneExport, file, testRun});
    const double secs = t.nsecsElapsed() / 1e9;
    dm.Disconnect();
    std::printf("%.3f %ld %ld %d\n", secs, before, peakKb(), r.count);
    return 0;
}

// Wall and processor time of child processes, the best of several runs each.
struct Timing {
    double wall = 1e12;
    double cpu = 1e12;
    void keepBest(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
    bool ok() const { return wall < 1e12; }
};

double childrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the process to its end; false when it failed. Adds its times to timing.
bool runTimed(const QString& program, const QStringList& arguments, Timing& timing,
              QByteArray* out = nullptr) {
    QProcess p;
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    timing.keepBest(t.nsecsElapsed() / 1e9, childrenCpuSeconds() - cpuBefore);
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// isql-fb printing the statement's result to /dev/null, best of three; onCopy runs each on a
// fresh copy of the database (for a statement that changes it).
Timing isql(const QString& db, const QString& sql, bool onCopy = false) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("q.sql"));
    QFile f(script);
    Timing timing;
    if (!f.open(QIODevice::WriteOnly))
        return timing;
    f.write(("SET HEADING OFF;\n" + sql + ";\nCOMMIT;\n").toUtf8());
    f.close();
    for (int i = 0; i < 3; ++i) {
        QString target = db;
        if (onCopy) {
            target = dir.filePath(QStringLiteral("copy.fdb"));
            QFile::remove(target);
            QFile::copy(db, target);
        }
        if (!runTimed(QStringLiteral("isql-fb"),
                      {QStringLiteral("-q"), QStringLiteral("-user"), kUser, QStringLiteral("-password"),
                       kPassword, QStringLiteral("-i"), script, QStringLiteral("-o"),
                       QStringLiteral("/dev/null"), target},
                      timing))
            return {};
    }
    return timing;
}

QString withValues(QString sql, const QVariantList& values) {
    for (const QVariant& v : values)
        sql.replace(sql.indexOf(u'?'), 1, u'\'' + v.toString() + u'\'');
    return sql;
}

// The export's own SELECT with its values in place.
QString exportSelect() {
    return withValues(SurkExport::exportSql(TExportMode::NoneExport), SurkExport::exportParams(kFrom, kTo));
}

struct Run {
    Timing timing;
    long rssBefore = 0, rssPeak = 0;
    int count = 0;
};

// Three exports, each in a process of its own; a real run each time on a fresh copy of the
// database, so that it finds the same records to register.
Run exportRuns(const QString& db, const QString& file, bool testRun) {
    QTemporaryDir dir;
    Run r;
    for (int i = 0; i < 3; ++i) {
        QString target = db;
        if (!testRun) {
            target = dir.filePath(QStringLiteral("copy.fdb"));
            QFile::remove(target);
            QFile::copy(db, target);
        }
        QByteArray out;
        if (!runTimed(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), target, file, testRun ? QStringLiteral("1") : QStringLiteral("0")},
                r.timing, &out))
            return {};
        const QStringList f = QString::fromLatin1(out).split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 4)
            return {};
        r.rssBefore = f[1].toLong();
        r.rssPeak = std::max(r.rssPeak, f[2].toLong());
        r.count = f[3].trimmed().toInt();
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--run"))
        return runOnce(args[2], args[3], args[4] == QStringLiteral("1"));
    if (args.size() == 7 && args[1] == QStringLiteral("--run"))
        return runOnce(args[2], args[3], args[4] == QStringLiteral("1"),
                       QDate::fromString(args[5], Qt::ISODate), QDate::fromString(args[6], Qt::ISODate));
    if (args.size() == 4 && args[1] == QStringLiteral("--populate")) {
        populate(args[2], args[3].toInt());
        return 0;
    }

    const int records = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    std::printf(
        "export benchmark: the completed records of the first half of 2010 out of a year's, 66 fields "
        "each\n");

    for (int n : {records / 10, records}) {
        const QString db = dir.filePath(QStringLiteral("bench_%1.fdb").arg(n));
        const QString file = dir.filePath(QStringLiteral("export_%1.Txt").arg(n));
        QElapsedTimer t;
        t.start();
        populate(db, n);
        std::printf("\n%d records: database filled in %.1f s\n", n, t.nsecsElapsed() / 1e9);

        const Timing select = isql(db, exportSelect());
        // What registering the same rows costs the engine at least: one UPDATE of them all.
        const Timing update =
            isql(db,
                 QStringLiteral(
                     "UPDATE SURK_QZ3_STAMMDATA SET EXPORT_DATE = '20.01.2011', IS_EXPORTED = 1 "
                     "WHERE IS_CHECHKED = 1 AND SUBSTRING(AN_DATUM FROM 4 FOR 2) BETWEEN '01' AND '06'"),
                 true);
        const Run test = exportRuns(db, file, true);
        const Run real = exportRuns(db, file, false);
        if (!select.ok() || !update.ok() || !test.timing.ok() || !real.timing.ok())
            return 1;
        std::printf("  isql-fb printing the export's SELECT:          %7.3f s wall  %7.3f s processor\n",
                    select.wall, select.cpu);
        std::printf("  isql-fb, one UPDATE of the same rows + commit: %7.3f s wall  %7.3f s processor\n",
                    update.wall, update.cpu);
        for (const auto& [name, r] : {std::pair{"test run", test}, std::pair{"real run", real}}) {
            std::printf("  %-9s %6d records  %7.3f s wall (%.2fx the SELECT)  %7.3f s processor (%.2fx)  "
                        "%7.0f records/s  peak RSS %ld kB (%+ld kB during the run)\n",
                        name, r.count, r.timing.wall, r.timing.wall / select.wall, r.timing.cpu,
                        r.timing.cpu / select.cpu, r.count / r.timing.wall, r.rssPeak,
                        r.rssPeak - r.rssBefore);
        }
        std::printf("  real run against isql-fb SELECT + UPDATE: %.2fx wall, %.2fx processor\n",
                    real.timing.wall / (select.wall + update.wall),
                    real.timing.cpu / (select.cpu + update.cpu));
        std::printf("  file size %lld bytes\n", static_cast<long long>(QFile(file).size()));
    }
    return 0;
}
