// A department on one database on a private Firebird server for a while: twenty simulated
// workstations, each with its own connection and data module, type records (with pauses),
// store them as interrupted or completed, refresh their lists, now and then change or delete
// a record, any workstation's, and count the interrupted records.
//
//   soak_bench            SURK_SOAK_SECONDS (default 600), SURK_SOAK_WORKSTATIONS (default 20),
//                         SURK_SOAK_PAUSE_MS (longest typing pause, default 2000)
//
// Printed: records stored, conflicts met (by kind), records lost or misplaced (must be 0),
// records stored under another number than the one shown while typing, the store latency
// (median and 95th percentile), and at the end, with every workstation still open, the gap
// between the next transaction and the oldest snapshot of the database.
//
// Lost or misplaced: a workstation was told that a record was stored under an id, nobody
// deleted it, and it is not there under that id; a record stored twice; a master row and a
// data row that do not belong together (the master's first name and the data row's recovery
// time are changed together by "Ändern").

#include "Clock.h"
#include "DM_QZ3.h"
#include "FirebirdServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// A record's identity: workstation and its running number. It never changes.
struct Identity {
    int ws;
    int n;
    bool operator<(const Identity& o) const { return ws != o.ws ? ws < o.ws : n < o.n; }
    bool operator==(const Identity& o) const { return ws == o.ws && n == o.n; }
};

// What the workstations were told, shared by all of them.
struct Ledger {
    std::mutex m;
    QMap<int, Identity> storedUnder; // id -> record, as the store said
    std::vector<Identity> deleted;

    void stored(int id, Identity who) {
        const std::lock_guard<std::mutex> lock(m);
        storedUnder.insert(id, who);
    }
    // The record who, listed under id, was deleted (meanwhile the id may hold a new one).
    void gone(int id, Identity who) {
        const std::lock_guard<std::mutex> lock(m);
        if (storedUnder.contains(id) && storedUnder.value(id) == who)
            deleted.push_back(storedUnder.take(id));
    }
    int anyId(std::mt19937& rng) {
        const std::lock_guard<std::mutex> lock(m);
        if (storedUnder.isEmpty())
            return 0;
        auto it = storedUnder.begin();
        std::advance(it, std::uniform_int_distribution<int>(0, int(storedUnder.size()) - 1)(rng));
        return it.key();
    }
};

struct Counts {
    std::atomic<int> stored{0}, changed{0}, deleted{0}, refreshes{0};
    std::atomic<int> changedElsewhere{0}, held{0}, busy{0}, connectionLost{0}, otherErrors{0};
    std::atomic<int> numberMoved{0};
    std::mutex m;
    std::vector<double> storeMs;
    void latency(double ms) {
        const std::lock_guard<std::mutex> lock(m);
        storeMs.push_back(ms);
    }
};

class Workstation {
public:
    Workstation(int ws, const QString& db, const QString& password, Ledger& ledger, Counts& counts,
                std::atomic<bool>& stop, int pauseMs)
        : m_ws(ws), m_ledger(ledger), m_counts(counts), m_stop(stop), m_pauseMs(pauseMs), m_rng(1000u + ws) {
        m_dm.Connect(db, FirebirdServer::user(), password);
    }

    void run() {
        std::uniform_int_distribution<int> pick(1, 100);
        while (!m_stop) {
            try {
                const int p = pick(m_rng);
                if (p <= 60)
                    newRecord();
                else if (p <= 75)
                    refresh();
                else if (p <= 90)
                    change();
                else if (p <= 95)
                    remove();
                else
                    m_dm.CountInterrupted();
            } catch (const RecordConflictError& e) {
                (e.reason() == RecordConflictError::Reason::Held   ? m_counts.held
                 : e.reason() == RecordConflictError::Reason::Busy ? m_counts.busy
                                                                   : m_counts.changedElsewhere)++;
                discard();
            } catch (const ConnectionLostError& e) {
                ++m_counts.connectionLost;
                std::fprintf(stderr, "W%02d: %s\n", m_ws, qPrintable(e.message()));
                discard();
            } catch (const std::exception& e) {
                ++m_counts.otherErrors;
                std::fprintf(stderr, "W%02d: %s\n", m_ws, e.what());
                discard();
            }
        }
        // The workstation stays open with its list, as a window left standing.
        try {
            m_dm.SetTablesActive(false);
            m_dm.SetTablesActive(true);
        } catch (...) {
        }
    }

private:
    void pause(int longest) {
        const int ms = std::uniform_int_distribution<int>(longest / 5, longest)(m_rng);
        for (int waited = 0; waited < ms && !m_stop; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, ms - waited)));
    }

    // The record being typed, as a value, and as it was opened for change (none for a new one).
    void set(RecordTable table, const char* column, const QVariant& value) {
        m_record.setValue(table, QString::fromLatin1(column), value);
    }

    void store(bool complete) {
        set(RecordTable::Stammdata, "IS_CHECHKED", complete ? 1 : 0);
        QElapsedTimer t;
        t.start();
        m_record = m_dm.storeRecord(m_record, m_original);
        m_original.reset();
        m_counts.latency(t.nsecsElapsed() / 1e6);
    }

    void newRecord() {
        const Identity who{m_ws, ++m_next};
        const int shown = m_dm.newRecordId();
        m_record = RecordValue::newRecord(shown, {}, appclock::today());
        m_original.reset();
        set(RecordTable::Stammdata, "NAME", QStringLiteral("W%1").arg(m_ws, 2, 10, QLatin1Char('0')));
        set(RecordTable::Stammdata, "PATNUMMER", QString::number(who.n));
        set(RecordTable::Stammdata, "VORNAME", QStringLiteral("c0"));
        set(RecordTable::Stammdata, "AN_DATUM", QStringLiteral("08.10.2010"));
        set(RecordTable::Data, "AN_DAUER", who.n);
        set(RecordTable::Data, "SN_DAUER", m_ws);
        set(RecordTable::Data, "PUEW_DAUER", 0);
        pause(m_pauseMs); // typing
        store(who.n % 3 == 0);
        const int id = m_record.id();
        if (id != shown)
            ++m_counts.numberMoved;
        m_ledger.stored(id, who);
        ++m_counts.stored;
    }

    void refresh() {
        static const DisplayMode modes[] = {DisplayMode::All, DisplayMode::Interrupted,
                                            DisplayMode::Completed, DisplayMode::NotExported};
        m_dm.IBTab_StammData().open(modes[std::uniform_int_distribution<int>(0, 3)(m_rng)]);
        m_dm.IBTab_StammData().fetchMore(30); // one screenful
        ++m_counts.refreshes;
        pause(m_pauseMs / 2);
    }

    // The record with this id alone in the list, as a search shows it.
    bool list(int id) {
        m_dm.IBTab_StammData().open(QStringLiteral("EINTRAG_ID = ?"), {id});
        return m_dm.IBTab_StammData().hasCurrentRow();
    }

    void change() {
        const int id = m_ledger.anyId(m_rng);
        if (id == 0 || !list(id))
            return;
        pause(m_pauseMs / 4); // choosing
        m_original = m_dm.openRecord(*m_dm.listedRecord());
        m_record = *m_original;
        const int k = ++m_changes + m_ws * 100000;
        set(RecordTable::Stammdata, "VORNAME", QStringLiteral("c%1").arg(k));
        set(RecordTable::Data, "PUEW_DAUER", k);
        pause(m_pauseMs / 2); // typing
        store(false);
        ++m_counts.changed;
    }

    void remove() {
        const int id = m_ledger.anyId(m_rng);
        if (id == 0 || !list(id))
            return;
        const Identity who{m_dm.GetFieldText(QStringLiteral("NAME"), tsStammData).mid(1).toInt(),
                           m_dm.GetFieldText(QStringLiteral("PATNUMMER"), tsStammData).toInt()};
        pause(m_pauseMs / 4); // reading the question
        m_dm.DeleteRecord(id);
        m_ledger.gone(id, who);
        ++m_counts.deleted;
    }

    void discard() {
        m_dm.recordDiscarded();
        m_original.reset();
    }

    int m_ws;
    Ledger& m_ledger;
    Counts& m_counts;
    std::atomic<bool>& m_stop;
    int m_pauseMs;
    std::mt19937 m_rng;
    TDataModule_QZ3 m_dm;
    RecordValue m_record;
    std::optional<RecordValue> m_original;
    int m_next = 0;
    int m_changes = 0;
};

// Compares the database with the ledger; returns the number of lost or misplaced records.
int check(const QString& db, const QString& password, Ledger& ledger) {
    fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), password);
    fb::Transaction tra(att);
    fb::Statement st(
        att, tra,
        QStringLiteral("SELECT S.EINTRAG_ID, TRIM(S.NAME), TRIM(S.PATNUMMER), TRIM(S.VORNAME), "
                       "D.EINTRAG_ID, D.AN_DAUER, D.SN_DAUER, D.PUEW_DAUER "
                       "FROM SURK_QZ3_STAMMDATA S FULL JOIN SURK_QZ3_DATA D ON D.EINTRAG_ID = S.EINTRAG_ID"));
    st.open(tra);
    QMap<int, Identity> inDb;
    int bad = 0;
    QSet<QString> seen;
    while (st.next()) {
        if (!st.value(0).isValid() || !st.value(4).isValid()) {
            std::fprintf(stderr, "half a record: master %s, data %s\n", st.value(0).isValid() ? "yes" : "no",
                         st.value(4).isValid() ? "yes" : "no");
            ++bad;
            continue;
        }
        const int id = st.value(0).toInt();
        const Identity who{QString::fromLatin1(st.value(1).toByteArray()).mid(1).toInt(),
                           QString::fromLatin1(st.value(2).toByteArray()).toInt()};
        const QString vorname = QString::fromLatin1(st.value(3).toByteArray());
        if (st.value(5).toInt() != who.n || st.value(6).toInt() != who.ws ||
            vorname != QStringLiteral("c%1").arg(st.value(7).toInt())) {
            std::fprintf(stderr, "id %d: master and data row do not belong together\n", id);
            ++bad;
        }
        const QString key = QStringLiteral("%1/%2").arg(who.ws).arg(who.n);
        if (seen.contains(key)) {
            std::fprintf(stderr, "record W%d/%d stored twice\n", who.ws, who.n);
            ++bad;
        }
        seen.insert(key);
        inDb.insert(id, who);
    }
    const std::lock_guard<std::mutex> lock(ledger.m);
    for (auto it = ledger.storedUnder.begin(); it != ledger.storedUnder.end(); ++it) {
        if (!inDb.contains(it.key())) {
            std::fprintf(stderr, "record W%d/%d lost (told id %d)\n", it->ws, it->n, it.key());
            ++bad;
        } else if (!(inDb.value(it.key()) == *it)) {
            std::fprintf(stderr, "record W%d/%d: id %d holds another record\n", it->ws, it->n, it.key());
            ++bad;
        }
    }
    for (auto it = inDb.begin(); it != inDb.end(); ++it)
        if (!ledger.storedUnder.contains(it.key())) {
            std::fprintf(stderr, "id %d: a record nobody was told of\n", it.key());
            ++bad;
        }
    return bad;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * double(v.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(9, 30)));
    const int seconds = envInt("SURK_SOAK_SECONDS", 600);
    const int count = envInt("SURK_SOAK_WORKSTATIONS", 20);
    const int pauseMs = envInt("SURK_SOAK_PAUSE_MS", 2000);
    try {
        FirebirdServer server;
        const QString db = server.createRecordDatabase();
        Ledger ledger;
        Counts counts;
        std::atomic<bool> stop{false};
        std::atomic<bool> release{false};
        std::atomic<int> started{0};
        std::atomic<int> idle{0};
        std::atomic<int> failed{0};
        std::printf("%d workstations, %d s, typing pauses up to %d ms\n", count, seconds, pauseMs);
        std::fflush(stdout);

        // Each workstation lives in its own thread (its cursors belong to it) and stays open,
        // idle with its list, until the figures at the end have been taken.
        std::vector<std::thread> threads;
        for (int i = 1; i <= count; ++i)
            threads.emplace_back([&, i] {
                try {
                    Workstation w(i, db, server.password(), ledger, counts, stop, pauseMs);
                    ++started;
                    w.run();
                    ++idle;
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "W%02d: %s\n", i, e.what());
                    ++failed;
                    ++started;
                    ++idle;
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        while (idle < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));

        // Every workstation still open, its list too.
        fb::Attachment monitor =
            fb::Attachment::attach(db, FirebirdServer::adminUser(), server.adminPassword());
        fb::Transaction tra(monitor);
        fb::Statement mon(
            monitor, tra,
            QStringLiteral("SELECT MON$NEXT_TRANSACTION, MON$OLDEST_SNAPSHOT, MON$OLDEST_ACTIVE "
                           "FROM MON$DATABASE"));
        mon.open(tra);
        mon.next();
        const qint64 next = mon.value(0).toLongLong();
        const qint64 oldestSnapshot = mon.value(1).toLongLong();
        const qint64 oldestActive = mon.value(2).toLongLong();
        mon.close();
        tra.commit();

        release = true;
        for (std::thread& t : threads)
            t.join();
        if (failed > 0)
            throw std::runtime_error("a workstation could not start");

        const int bad = check(db, server.password(), ledger);
        std::printf("records stored:                 %d (changed %d, deleted %d, list refreshes %d)\n",
                    counts.stored.load(), counts.changed.load(), counts.deleted.load(),
                    counts.refreshes.load());
        std::printf("conflicts met:                  %d (changed or deleted elsewhere %d, held elsewhere %d, "
                    "no free id in time %d)\n",
                    counts.changedElsewhere + counts.held + counts.busy, counts.changedElsewhere.load(),
                    counts.held.load(), counts.busy.load());
        std::printf("connection lost, other errors:  %d, %d\n", counts.connectionLost.load(),
                    counts.otherErrors.load());
        std::printf("lost or misplaced records:      %d\n", bad);
        std::printf("stored under another number:    %d\n", counts.numberMoved.load());
        std::printf("store latency:                  median %.1f ms, 95th percentile %.1f ms (%zu stores)\n",
                    percentile(counts.storeMs, 0.5), percentile(counts.storeMs, 0.95), counts.storeMs.size());
        std::printf("next transaction - oldest snapshot at the end: %lld (next %lld, oldest snapshot %lld, "
                    "oldest active %lld)\n",
                    next - oldestSnapshot, next, oldestSnapshot, oldestActive);
        return bad == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak_bench: %s\n", e.what());
        return 1;
    }
}
