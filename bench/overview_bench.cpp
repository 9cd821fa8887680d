// Overview benchmark: the whole program on a database of N records, each command timed from
// the user's action until the list on screen is complete, beside the engine's own COUNT(*)
// of the master table measured in the same process.
//
//   overview_bench N [N ...]   one block of figures per N, each N in a process of its own
//   overview_bench --one N     the measurement for one N in this process (used by the above)
//
// The program is built as main() builds it (SurkApplication, without the splash window) in a
// program folder made from the staged installation folder, with N records in its database:
// a quarter interrupted, half of the completed ones exported, anaesthesia dates spread over
// 2010. Measured: the start-up to the first screen with its record count, each display mode,
// "Neuer", "Unterbrechen", a search by surname and one by a month of anaesthesia dates, the
// rows the list has read, and the peak resident memory of the process.
//
// SURK_BENCH_DB_DIR keeps the filled databases in that folder and reuses them.

#include "BenchPrompts.h"
#include "DLG_Search.h"
#include "DM_QZ3.h"
#include "FbApi.h"
#include "FrmSURK_QZ.h"
#include "RegIniFile.h"
#include "SchemaScript.h"
#include "SurkApplication.h"
#include "VELKComponents.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// A control of the window by its object name, as automation tools find it.
template <class T> T* control(const QWidget& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "no control named %s\n", name);
        std::exit(1);
    }
    return found;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss; // kB on Linux
}

// Fills the database in the engine itself: a quarter interrupted, half of the completed ones
// exported, the dates spread over 2010.
void populate(const QString& path, int records) {
    fb::createDatabaseFromScript(path, QStringLiteral(SURK_SCHEMA_DDL), kUser, kPassword);
    fb::Attachment att = fb::Attachment::attach(path, kUser, kPassword);
    att.executeImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE D CHAR(10); DECLARE C INTEGER; BEGIN "
            "WHILE (I <= %1) DO BEGIN "
            "D = LPAD(EXTRACT(DAY FROM DATEADD(MOD(I, 365) DAY TO DATE '2010-01-01')), 2, '0') || '.' || "
            "LPAD(EXTRACT(MONTH FROM DATEADD(MOD(I, 365) DAY TO DATE '2010-01-01')), 2, '0') || '.2010'; "
            "C = IIF(MOD(I, 4) = 0, 0, 1); "
            "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, GESCHLECHT, AN_DATUM, "
            "PATNUMMER, FALLNUMMER, EING_DATUM, IS_CHECHKED, IS_EXPORTED, EXPORT_DATE, IS_DELETED) VALUES "
            "(:I, 'NAME' || :I, 'MAX', '01.02.1950', 1, :D, :I, :I, '08.10.2010', :C, "
            "IIF(:C = 1 AND MOD(:I, 2) = 1, 1, 0), IIF(:C = 1 AND MOD(:I, 2) = 1, '20.01.2011', NULL), 0); "
            "INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, EINR_ID, VERSSTUFE, ALTER_PAT, GESCHLECHT, AN_DATUM, "
            "HERZ, "
            "DATENSATZNR, ERFASSSYS, VERSION) VALUES (:I, '260100', 1, 60, 1, :D, 0, :I, "
            "'VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])', '3.0'); "
            "I = I + 1; END END")
            .arg(records));
    att.detach();
}

// The engine's own time for reading the master table once: COUNT(*) through the API, best of
// five (the first reads the pages into the cache, as the program's first scan does).
double countStarMs(const QString& path) {
    fb::Attachment att = fb::Attachment::attach(path, kUser, kPassword);
    double best = 1e12;
    for (int i = 0; i < 5; ++i) {
        fb::Transaction tra(att);
        QElapsedTimer t;
        t.start();
        fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA"));
        best = std::min(best, ms(t));
        tra.commit();
    }
    att.detach();
    return best;
}

// Lets the view ask for its rows (it does so from a zero timer) until the screen is filled
// and drawn.
int listedRows(const QWidget& w) {
    return control<QTableView>(w, "DBGrid1")->model()->rowCount();
}

QString countText(const QWidget& w) {
    return control<QLabel>(w, "StatusPanel2")->text();
}

void settle(const QWidget& w) {
    int stable = 0;
    int rows = -1;
    while (stable < 3) {
        QApplication::processEvents();
        const int now = listedRows(w);
        stable = now == rows ? stable + 1 : 0;
        rows = now;
    }
    control<QTableView>(w, "DBGrid1")->viewport()->repaint();
}

struct Figures {
    double countMs = 0;
    void line(const char* what, double t, const QString& note = {}) const {
        std::printf("  %-34s %9.1f ms  %6.2fx COUNT(*)  %s\n", what, t, countMs > 0 ? t / countMs : 0.0,
                    qPrintable(note));
        std::fflush(stdout);
    }
};

// A search from the search dialog: ticking the restriction box opens it, the criterion is
// typed and OK pressed; the time runs from OK to the complete first screen.
double search(QWidget& w, const std::function<void(TSearch_Dlg&)>& fill, QString& count) {
    QElapsedTimer t;
    QTimer::singleShot(0, &w, [&] {
        auto* d = qobject_cast<TSearch_Dlg*>(QApplication::activeModalWidget());
        if (!d) {
            std::fprintf(stderr, "the search dialog did not open\n");
            std::exit(1);
        }
        d->ClearValues();
        fill(*d);
        t.start();
        d->OKBtn->click();
    });
    QCheckBox* restriction = control<QCheckBox>(w, "CB_Fall_Einschr");
    restriction->click();
    settle(w);
    const double searchMs = ms(t);
    count = countText(w);
    restriction->click(); // restriction off again
    settle(w);
    return searchMs;
}

int measure(int records) {
    QuietPrompts quiet;
    setPrompts(&quiet);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString stage = QStringLiteral(SURK_STAGE_DIR);
    QDir(folder).mkpath(QStringLiteral("DBs"));
    for (const char* file : {"SURK_QZ3_Codex.Ini", "Disclosure.rtf", "DBs/Leer_SURK_QZ3.FDB"})
        QFile::copy(stage + u'/' + QLatin1String(file), folder + u'/' + QLatin1String(file));
    const QString db = folder + QStringLiteral("/DBs/SURK_QZ3.FDB");

    QElapsedTimer t;
    t.start();
    const QString keep = qEnvironmentVariable("SURK_BENCH_DB_DIR");
    const QString kept =
        keep.isEmpty() ? QString() : QDir(keep).filePath(QStringLiteral("overview_%1.fdb").arg(records));
    if (!kept.isEmpty() && QFile::exists(kept)) {
        QFile::copy(kept, db);
    } else {
        populate(db, records);
        if (!kept.isEmpty()) {
            QDir().mkpath(keep);
            QFile::copy(db, kept);
        }
    }
    const double fillS = ms(t) / 1000;
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);

    Figures f;
    f.countMs = countStarMs(db);
    std::printf("%d records (database ready in %.1f s); COUNT(*) of the master table: %.1f ms\n", records,
                fillS, f.countMs);

    const QString settingsFile = folder + QStringLiteral("/settings/Einstellungen.reg");
    QDir().mkpath(folder + QStringLiteral("/settings"));
    {
        RegIniFile reg(settingsFile);
        reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("260100"));
        reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 1);
    }

    // Start-up: the program built and started, until its first screen is drawn.
    t.restart();
    SurkApplication::Options o;
    o.programFile = folder + QStringLiteral("/SURK_QZ3");
    o.showSplash = false;
    o.settingsFile = settingsFile;
    SurkApplication program(o);
    TFormSURK_QZ3& w = *program.mainWindow();
    w.resize(1280, 800);
    w.show();
    program.FormActivate();
    settle(w);
    f.line("start-up to first screen", ms(t),
           QStringLiteral("%1, %2 rows read").arg(countText(w)).arg(listedRows(w)));

    const std::pair<const char*, const char*> modes[] = {
        {"RB_Daten_Unterbr", "mode \"Unterbr. Datensätze\""},
        {"RB_Daten_Abgeschl", "mode \"Abgeschl. Datensätze\""},
        {"RB_Daten_Exportiert", "mode \"Export. Datensätze\""},
        {"RB_Daten_NoExort", "mode \"Nicht exp. Datensätze\""},
        {"RB_Daten_Alle", "mode \"Alle Datensätze\""},
    };
    for (const auto& [button, name] : modes) {
        QRadioButton* b = control<QRadioButton>(w, button);
        t.restart();
        b->click();
        settle(w);
        f.line(name, ms(t), countText(w));
    }

    QPushButton* neuer = control<QPushButton>(w, "B_Neuer");
    t.restart();
    neuer->click();
    QApplication::processEvents();
    f.line(
        "\"Neuer\"", ms(t),
        QStringLiteral("id %1").arg(w.dataModule()->GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData)));
    QPushButton* unterbrechen = control<QPushButton>(w, "B_Unterbrechen");
    t.restart();
    unterbrechen->click();
    settle(w);
    f.line("\"Unterbrechen\"", ms(t), countText(w));

    // The time includes storing the ten search values in the settings file.
    QString found;
    const QString oneName = QStringLiteral("NAME%1").arg(records / 2);
    double searchMs = search(
        w, [&](TSearch_Dlg& d) { d.Edit_Nachname->setText(oneName); }, found);
    f.line("search: one surname", searchMs, found);
    searchMs = search(
        w,
        [](TSearch_Dlg& d) {
            d.Edit_An_Von->setText(QStringLiteral("01.03.2010"));
            d.Edit_An_Bis->setText(QStringLiteral("31.03.2010"));
        },
        found);
    f.line("search: March 2010", searchMs, found);

    std::printf("  peak resident memory %.1f MB\n", peakRssKb() / 1024.0);
    std::fflush(stdout);
    program.shutDown();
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
    std::printf("overview benchmark: each command from the user's action to the complete screen\n");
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
