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

void populate(const QString& path, int records) {
    fb::createDatabaseFromScript(path, QStringLiteral(SURK_SCHEMA_DDL), kUser, kPassword);
    fb::Attachment att = fb::Attachment::attach(path, kUser, kPassword);
    fb::Transaction tra(att);
    fb::Statement stamm(
        att, tra,
        QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, GESCHLECHT, "
                       "AN_DATUM, EING_DATUM, IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
                       "VALUES (?, 'Mustermann', 'Jörg', '01.02.1950', 1, ?, '08.10.2010', 1, 0, 0)"));
    QStringList marks;
    // VERSSTUFE .. DATENSATZNR
    for (int i = 0; i < 63; ++i)
        marks << QStringLiteral("?");
    fb::Statement data(
        att, tra,
        QStringLiteral(
            "INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, EINR_ID, VERSSTUFE, ALTER_PAT, GESCHLECHT, FALLART, "
            "AN_DATUM, "
            "FACHABTLG, DRINGLICH, ASA, HERZ, LUNGE, KREISLAUF, NEUROL_ZNS, STOFFW, ADIPOSITAS, AN_DAUER, "
            "SN_DAUER, PUEW_DAUER, TIVA, BALANCAN, RSI, SPINALAN, EDA_LUMB, EDA_THOR, PERI_REG, REGKATH, "
            "ANALGOSED, STANDBY, MASKE, SUPRAG_LW, INTRAT_LW, ENDOBR_LW, SPONTANATM, UNTERST_SPATM, "
            "KONTR_BEATM, SONST_BEATM, INVAS_BLUTDR, ERW_MONIT, ZNS_MONIT, ULTRAS_HERZTEE, ULTRAS_RA, "
            "ULTRAS_ZVK, TRACER, AVB_VORH, AVB1, AVB1_SG, AVB1_ZP, AVB2, AVB2_SG, AVB2_ZP, AVB3, AVB3_SG, "
            "AVB3_ZP, AWR, VERLEG, UEBELK, ERBR, ZITTERN, HYPOTH, PAIN_VAS_GR_3, RA_PART_EFF, RA_UNZ_EFF, "
            "AWARENESS, DATENSATZNR, ERFASSSYS, VERSION) VALUES (?, '260100001', %1, 'VELK SURK QZ3 "
            "Erfassung (V 1.0 [08.10.2010])', '3.0')")
            .arg(marks.join(QStringLiteral(", "))));
    for (int id = 1; id <= records; ++id) {
        const QDate day = QDate(2010, 1, 1).addDays(id % 365);
        const QByteArray an = day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        stamm.execute(tra, {id, an});
        QVariantList p{id, 2, 18 + id % 70, 1 + id % 2, 1 + id % 2, an};
        // FACHABTLG .. AWARENESS; the second and third adverse event mostly left open
        for (int i = 0; i < 57; ++i)
            p << ((i >= 41 && i <= 46 && id % 3) ? QVariant() : QVariant((id + i) % 4));
        p << QByteArray::number(id);
        data.execute(tra, p);
        if (id % 10000 == 0)
            tra.commitRetaining();
    }
    tra.commit();
}

// One export in this process; prints "seconds peakKb" on stdout.
int runOnce(const QString& db, const QString& file, bool testRun) {
    QuietPrompts quiet;
    setPrompts(&quiet);
    TDataModule_QZ3 dm;
    dm.Connect(db, kUser, kPassword);
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    const auto r = TSurkExporter(dm).run(
        {QDate(2010, 1, 1), QDate(2010, 12, 31), TExportMode::NoneExport, file, testRun});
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

QString exportSelect() {
    QString sql = SurkExport::exportSql(TExportMode::NoneExport);
    sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("'20100101'"));
    sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("'20101231'"));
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
    std::printf("export benchmark: %d completed records of 2010, 66 fields each\n", records);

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
                                       "IS_EXPORTED = 1 WHERE IS_CHECHKED = 1"),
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
