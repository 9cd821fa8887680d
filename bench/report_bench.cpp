// "Auswertung" benchmark: the summary of one year against one COUNT(*) scan of the master
// table, on a database of N records.
//
//   report_bench [N]   (default 1000000)
//
// The records spread over six years (2020 to 2025) in every status. Each figure is the
// best of five runs after one unmeasured run, so both read a warm page cache; the goal is
// a summary in at most twice the time of the scan. The open records and the date check of
// the same database follow for information.

#include "FbApi.h"
#include "ReportData.h"
#include "SchemaScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

void populate(const QString& path, int records) {
    fb::createDatabaseFromScript(path, QStringLiteral(SURK_SCHEMA_DDL), kUser, kPassword);
    fb::Attachment att = fb::Attachment::attach(path, kUser, kPassword);
    fb::Transaction tra(att);
    // Filled by the engine itself: a million round trips would take longer than the figures.
    fb::Statement fill(
        att, tra,
        QStringLiteral(
            "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; DECLARE D DATE; DECLARE T CHAR(10); "
            "BEGIN WHILE (I <= N) DO BEGIN "
            "D = DATEADD(MOD(I * 7919, 2191) DAY TO DATE '2020-01-01'); "
            "T = LPAD(EXTRACT(DAY FROM D), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM D), 2, '0') || '.' || "
            "EXTRACT(YEAR FROM D); "
            "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, GESCHLECHT, AN_DATUM, "
            "EING_DATUM, IS_CHECHKED, IS_EXPORTED, IS_DELETED) VALUES (:I, 'Name' || :I, 'Max', '01.02.1950', 1, "
            ":T, :T, IIF(MOD(:I, 10) = 0, 0, 1), IIF(MOD(:I, 3) = 0, 0, 1), 0); "
            "INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, EINR_ID, VERSSTUFE, ALTER_PAT, GESCHLECHT, AN_DATUM, "
            "FACHABTLG, DRINGLICH, ASA, HERZ, AN_DAUER, SN_DAUER, PUEW_DAUER, TIVA, KONTR_BEATM, INTRAT_LW, "
            "TRACER, AVB_VORH, VERLEG, DATENSATZNR, ERFASSSYS, VERSION) VALUES (:I, '260100', 1, 60, 1, :T, "
            "1, 2, 2, 1, 90, 60, 30, 1, 1, 1, 2, 0, IIF(MOD(:I, 20) = 0, NULL, 1), :I, 'bench', '3.0'); "
            "I = I + 1; END END"));
    fill.execute(tra, {records});
    tra.commit();
    att.detach();
}

// The best of five runs, after one unmeasured run.
double bestMs(const std::function<void()>& run) {
    run();
    double best = 1e18;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("report_bench.fdb"));

    QElapsedTimer t;
    t.start();
    populate(db, records);
    std::printf("%d records filled in %.1f s\n", records, t.nsecsElapsed() / 1e9);

    fb::Attachment att = fb::Attachment::attach(db, kUser, kPassword);
    qint64 count = 0;
    const double scanMs = bestMs([&] {
        fb::Transaction tra(att);
        count = fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA")).toLongLong();
        tra.commit();
    });
    PeriodSummary year;
    const double summaryMs = bestMs([&] {
        fb::Transaction tra(att);
        year = summarize(att, tra, QDate(2024, 1, 1), QDate(2024, 12, 31));
        tra.commit();
    });
    std::printf("COUNT(*) scan          %9.1f ms (%lld records)\n", scanMs, static_cast<long long>(count));
    std::printf("summary of 2024        %9.1f ms (%lld records in 12 months) = %.2f x the scan (goal: at most 2)\n",
                summaryMs, static_cast<long long>(year.sum.total()), summaryMs / scanMs);

    QList<OpenRecord> open;
    const double openMs = bestMs([&] {
        fb::Transaction tra(att);
        open = openRecords(att, tra, QDate(2024, 1, 1), QDate(2024, 12, 31));
        tra.commit();
    });
    std::printf("open records of 2024   %9.1f ms (%lld records with all their findings)\n", openMs,
                static_cast<long long>(open.size()));
    QList<DateProblem> dates;
    const double datesMs = bestMs([&] {
        fb::Transaction tra(att);
        dates = dateProblems(att, tra, QDate(2025, 6, 30));
        tra.commit();
    });
    std::printf("date check, whole db   %9.1f ms (%lld records found)\n", datesMs, static_cast<long long>(dates.size()));
    att.detach();
    return 0;
}
