// Export benchmark: writes the export file of one year of completed records, as a test run
// and as a real run, and compares the wall time with isql-fb running the same SELECT.
//
//   export_bench [records]              the whole benchmark (default 100000 records)
//   export_bench --run DB FILE testrun  one export in this process (used by the benchmark)
//   export_bench --populate DB N        only fills a new database with N records
//
// Prints records per second, the ratio to isql-fb and the peak memory of the export
// process for a tenth of the records and for all of them.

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
int runOnce(const QString& db, const QString& file, bool testRun) {
    QuietPrompts quiet;
    setPrompts(&quiet);
    TDataModule_QZ3 dm;
    dm.Connect(db, kUser, kPassword);
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    const auto r = TSurkExporter(dm).run({kFrom, kTo, TExportMode::NoneExport, file, testRun});
    const double secs = t.nsecsElapsed() / 1e9;
    dm.Disconnect();
    std::printf("%.3f %ld %ld %d\n", secs, before, peakKb(), r.count);
    return 0;
}

// Best of three isql-fb runs of the script, output to /dev/null; -1 when isql-fb fails.
double isqlSeconds(const QString& db, const QString& sql, bool onCopy = false) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("q.sql"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(("SET HEADING OFF;\n" + sql + ";\nCOMMIT;\n").toUtf8());
    f.close();
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QString target = db;
        if (onCopy) {
            target = dir.filePath(QStringLiteral("copy.fdb"));
            QFile::remove(target);
            QFile::copy(db, target);
        }
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("isql-fb"),
                {QStringLiteral("-q"), QStringLiteral("-user"), kUser, QStringLiteral("-password"), kPassword,
                 QStringLiteral("-i"), script, QStringLiteral("-o"), QStringLiteral("/dev/null"), target});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "isql-fb failed: %s\n", p.readAllStandardError().constData());
            return -1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// The export's own SELECT with its values in place.
QString exportSelect() {
    QString sql = SurkExport::exportSql(TExportMode::NoneExport);
    for (const QVariant& v : SurkExport::exportParams(kFrom, kTo))
        sql.replace(sql.indexOf(u'?'), 1, u'\'' + v.toString() + u'\'');
    return sql;
}

struct Run {
    double secs = 0;
    long rssBefore = 0, rssPeak = 0;
    int count = 0;
};

Run runChild(const QString& db, const QString& file, bool testRun) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--run"), db, file, testRun ? QStringLiteral("1") : QStringLiteral("0")});
    p.waitForFinished(-1);
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    if (f.size() < 4) {
        std::fprintf(stderr, "export failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    return {f[0].toDouble(), f[1].toLong(), f[2].toLong(), f[3].trimmed().toInt()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--run"))
        return runOnce(args[2], args[3], args[4] == QStringLiteral("1"));
    if (args.size() == 4 && args[1] == QStringLiteral("--populate")) {
        populate(args[2], args[3].toInt());
        return 0;
    }

    const int records = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    std::printf("export benchmark: the completed records of the first half of 2010 out of a year's, 66 fields "
                "each\n");

    for (int n : {records / 10, records}) {
        const QString db = dir.filePath(QStringLiteral("bench_%1.fdb").arg(n));
        const QString file = dir.filePath(QStringLiteral("export_%1.Txt").arg(n));
        QElapsedTimer t;
        t.start();
        populate(db, n);
        std::printf("\n%d records: database filled in %.1f s\n", n, t.nsecsElapsed() / 1e9);

        const double isql = isqlSeconds(db, exportSelect());
        // What registering the same rows costs the engine at least: one UPDATE of them all.
        const double isqlUpdate =
            isqlSeconds(db,
                        QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET EXPORT_DATE = '20.01.2011', "
                                       "IS_EXPORTED = 1 WHERE IS_CHECHKED = 1 AND SUBSTRING(AN_DATUM FROM 4 FOR 2) "
                                       "BETWEEN '01' AND '06'"),
                        true);
        const Run test = runChild(db, file, true);
        const Run real = runChild(db, file, false);
        std::printf("  isql-fb, same SELECT to /dev/null: %.3f s (best of 3)\n", isql);
        std::printf("  isql-fb, one UPDATE of the same rows + commit: %.3f s (best of 3)\n", isqlUpdate);
        for (const auto& [name, r] : {std::pair{"test run", test}, std::pair{"real run", real}}) {
            std::printf("  %-9s %6d records  %.3f s  %8.0f records/s  %.2fx isql-fb  peak RSS %ld kB (%+ld "
                        "kB during the run)\n",
                        name, r.count, r.secs, r.secs > 0 ? r.count / r.secs : 0.0,
                        isql > 0 ? r.secs / isql : 0.0, r.rssPeak, r.rssPeak - r.rssBefore);
        }
        std::printf("  real run against isql-fb SELECT + UPDATE: %.2fx\n", real.secs / (isql + isqlUpdate));
        std::printf("  file size %lld bytes\n", static_cast<long long>(QFile(file).size()));
    }
    return 0;
}
