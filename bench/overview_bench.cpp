// Overview benchmark: the capture window on a database of N records.
//
//   overview_bench N [N ...]   one line of figures per N, each N in a process of its own
//   overview_bench --one N     the measurement for one N in this process (used by the above)
//
// For each N: filling the database (prepared INSERTs in one transaction), opening the
// overview until its first screen is drawn with the record count, switching the display mode
// to "Unterbr. Datensätze" and back, "Neuer" followed by "Unterbrechen", the rows the list
// has read, and the peak resident memory of the process.

#include "BenchPrompts.h"
#include "DM_QZ3.h"
#include "FbApi.h"
#include "FrmSURK_QZ.h"
#include "OverviewPage.h"
#include "SchemaScript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

template <class T>
T* control(const TFormSURK_QZ3& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Lets the view ask for its rows (it does so from a zero timer) until the screen is filled.
void settle(const TFormSURK_QZ3& w) {
    int stable = 0;
    int rows = -1;
    while (stable < 3) {
        QApplication::processEvents();
        const int now = control<QTableView>(w, "DBGrid1")->model()->rowCount();
        stable = now == rows ? stable + 1 : 0;
        rows = now;
    }
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss; // kB on Linux
}

void populate(const QString& path, int records) {
    fb::createDatabaseFromScript(path, QStringLiteral(SURK_SCHEMA_DDL), kUser, kPassword);
    fb::Attachment att = fb::Attachment::attach(path, kUser, kPassword);
    fb::Transaction tra(att);
    fb::Statement stamm(
        att, tra,
        QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, "
                       "GESCHLECHT, AN_DATUM, PATNUMMER, FALLNUMMER, EING_DATUM, IS_CHECHKED, "
                       "IS_EXPORTED, IS_DELETED) VALUES (?, ?, 'Max', '01.02.1950', 1, "
                       "'08.10.2010', ?, ?, '08.10.2010', ?, 0, 0)"));
    fb::Statement data(att, tra,
                       QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, EINR_ID, VERSSTUFE, ALTER_PAT, "
                                      "GESCHLECHT, AN_DATUM, HERZ, DATENSATZNR, ERFASSSYS, VERSION) VALUES "
                                      "(?, '260100', 1, 60, 1, '08.10.2010', 0, ?, ?, '3.0')"));
    const QByteArray sys = kErfassSys.toLatin1();
    for (int id = 1; id <= records; ++id) {
        const QByteArray nr = QByteArray::number(id);
        stamm.execute(tra, {id, QByteArray("Name") + nr, nr, nr, id % 4 == 0 ? 0 : 1});
        data.execute(tra, {id, nr, sys});
    }
    tra.commit();
    att.detach();
}

int measure(int records) {
    QuietPrompts quiet;
    setPrompts(&quiet);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("overview_bench.fdb"));

    QElapsedTimer t;
    t.start();
    populate(db, records);
    const double fillMs = ms(t);

    TDataModule_QZ3 dm;
    TFormSURK_QZ3 w(&dm);
    w.resize(1280, 800);

    // Opening: connect (both cursors open), the overview reset and counted, first screen drawn.
    t.restart();
    dm.Connect(db, kUser, kPassword);
    w.show();
    w.lifecycle().startupEnded();
    w.overview().ResetOverviewState();
    w.overview().UpdateRecordCount();
    settle(w);
    control<QTableView>(w, "DBGrid1")->viewport()->repaint();
    const double openMs = ms(t);
    const QString count = control<QLabel>(w, "StatusPanel2")->text();
    const int firstScreenRows = control<QTableView>(w, "DBGrid1")->model()->rowCount();

    t.restart();
    control<QRadioButton>(w, "RB_Daten_Unterbr")->click();
    settle(w);
    const double modeMs = ms(t);
    const QString modeCount = control<QLabel>(w, "StatusPanel2")->text();
    t.restart();
    control<QRadioButton>(w, "RB_Daten_Alle")->click();
    settle(w);
    const double modeBackMs = ms(t);

    t.restart();
    w.B_NeuerClick();
    QApplication::processEvents();
    const double newMs = ms(t);
    t.restart();
    w.B_UnterbrechenClick();
    settle(w);
    const double storeMs = ms(t);

    std::printf("%9d  fill %8.1f s  open %8.1f ms (%s, %d rows read)  mode %7.1f ms (%s) / back %7.1f ms  "
                "Neuer %7.1f ms + Unterbrechen %7.1f ms  peak %6.1f MB\n",
                records, fillMs / 1000, openMs, qPrintable(count), firstScreenRows, modeMs,
                qPrintable(modeCount), modeBackMs, newMs, storeMs, peakRssKb() / 1024.0);
    std::fflush(stdout);
    dm.Disconnect();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--one"))
        return measure(args[2].toInt());

    QList<int> sizes;
    for (int i = 1; i < args.size(); ++i)
        sizes << args[i].toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    std::printf("overview benchmark: figures per database size (records)\n");
    std::fflush(stdout);
    for (int n : sizes) {
        // A process per size, so that the peak memory belongs to that size alone.
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), QString::number(n)});
        p.waitForFinished(-1);
    }
    return 0;
}
