// A department on one database on a private Firebird server, with the faults a department
// meets: twenty simulated workstations, each with its own connection and data module, type
// records (with pauses), store them as interrupted or completed, refresh their lists, now and
// then change or delete a record, any workstation's, and count the interrupted records.
// Meanwhile the server is restarted and stopped for a while (SIGSTOP) at random moments, and
// a relay between each workstation and the server drops the answer to a commit that the
// server has carried out. A workstation acts as its user would: a store or delete that did
// not get through is tried again once the server answers (the program keeps the input), a
// wait of more than a few seconds is given up ("Warten abbrechen").
//
//   soak_bench            SURK_SOAK_FAULTS (faults of each kind, default 100; 0: none),
//                         SURK_SOAK_SECONDS (longest run with faults, default 900; without
//                         faults the length of the run, default 600), SURK_SOAK_WORKSTATIONS
//                         (default 20), SURK_SOAK_PAUSE_MS (longest typing pause, default 600
//                         with faults, 2000 without)
//
// Each workstation keeps its own record of what it believes it stored: the record (its
// workstation and running number, typed into NAME and PATNUMMER, and into AN_DAUER and
// SN_DAUER of the data row) under the id it was told. At the end the database is compared with
// it. Printed: records stored, duplicates (the same typed record under two ids), lost (believed
// stored, not there), misplaced (an id that holds another record than believed, a master row
// and a data row of different records, or values of another change), stored without being
// told (an attempt whose outcome the workstation never learnt and gave up), the faults by
// kind, the conflicts and errors met, the store latency, and at the end, with every
// workstation still open, the gap between the next transaction and the oldest snapshot.

#include "Clock.h"
#include "DM_QZ3.h"
#include "FirebirdServer.h"
#include "TcpProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v >= 0 ? v : fallback;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A record's identity: workstation and its running number. It never changes.
struct Identity {
    int ws = 0;
    int n = 0;
    bool operator<(const Identity& o) const { return ws != o.ws ? ws < o.ws : n < o.n; }
    bool operator==(const Identity& o) const { return ws == o.ws && n == o.n; }
};

// What the workstations were told, shared so that any workstation can pick any record.
struct Ledger {
    std::mutex m;
    QMap<int, Identity> storedUnder; // id -> record, as the store said
    // Records whose delete may or may not have arrived: not counted as lost.
    QSet<int> maybeDeleted;
    // What happened to the stores of a record that did not go through at once.
    std::map<Identity, QStringList> traces;

    void trace(Identity who, const QString& step) {
        const std::lock_guard<std::mutex> lock(m);
        traces[who] << step;
    }

    void stored(int id, Identity who) {
        const std::lock_guard<std::mutex> lock(m);
        storedUnder.insert(id, who);
        maybeDeleted.remove(id);
    }
    // The record who, listed under id, was deleted (meanwhile the id may hold a new one).
    void gone(int id, Identity who) {
        const std::lock_guard<std::mutex> lock(m);
        if (storedUnder.contains(id) && storedUnder.value(id) == who)
            storedUnder.remove(id);
    }
    void deleteUncertain(int id, Identity who) {
        const std::lock_guard<std::mutex> lock(m);
        if (storedUnder.contains(id) && storedUnder.value(id) == who)
            maybeDeleted.insert(id);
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
    std::atomic<int> storesRetried{0}, inputDropped{0};
    std::atomic<int> numberMoved{0};
    // Faults.
    std::atomic<int> restarts{0}, pauses{0}, answersDropped{0}, waitsGivenUp{0};
    std::atomic<int> stuckAfterGivingUp{0};
    std::mutex m;
    std::vector<double> storeMs;
    std::map<std::string, int> errorTexts;
    void latency(double ms) {
        const std::lock_guard<std::mutex> lock(m);
        storeMs.push_back(ms);
    }
    void error(const QString& text) {
        // The first line names the error; the rest is Firebird's detail.
        const std::lock_guard<std::mutex> lock(m);
        ++errorTexts[text.section(QStringLiteral("\r\n"), 0, 0).left(120).toStdString()];
    }
};

// What one workstation's thread is, for the waiter that runs its calls.
struct Station {
    TcpProxy* proxy = nullptr;
    std::atomic<bool> dropNextCommit{false};
    // The last call to the server that failed, for the trace of a record stored twice.
    QString lastFailure;
};
thread_local Station* t_station = nullptr;

// Runs every call to the server where it is made, as the program's waiter does without a
// window: a call that waits longer than giveUpMs is given up (the user presses "Warten
// abbrechen" when the program offers it), which cuts the connection. A commit of a
// workstation chosen for it has its answer dropped by the relay.
class SoakWaiter : public fb::CallWaiter {
public:
    SoakWaiter(int giveUpMs, Counts& counts) : m_giveUpMs(giveUpMs), m_counts(counts) {
        m_thread = std::thread([this] { watch(); });
    }
    ~SoakWaiter() override {
        {
            const std::lock_guard<std::mutex> lock(m_m);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

    void run(const std::function<void()>& call, const std::function<void()>& abort,
             const Call& what) override {
        Station* st = t_station;
        const bool dropping = what.commit && st && st->proxy && st->dropNextCommit.exchange(false);
        const int droppedBefore = dropping ? st->proxy->repliesDropped() : 0;
        if (dropping)
            st->proxy->dropNextReply();
        std::list<Entry>::iterator entry;
        const bool watched = static_cast<bool>(abort);
        if (watched) {
            const std::lock_guard<std::mutex> lock(m_m);
            entry = m_entries.insert(
                m_entries.end(),
                Entry{std::chrono::steady_clock::now() + std::chrono::milliseconds(m_giveUpMs), abort, false,
                      false, what.commit ? "(a commit)" : "(not a commit)"});
        }
        struct Done {
            SoakWaiter* self;
            bool watched;
            std::list<Entry>::iterator entry;
            Station* st;
            bool dropping;
            int before;
            ~Done() {
                if (watched) {
                    const std::lock_guard<std::mutex> lock(self->m_m);
                    self->m_entries.erase(entry);
                }
                if (dropping) {
                    st->proxy->cancelDrop();
                    if (st->proxy->repliesDropped() > before)
                        ++self->m_counts.answersDropped;
                }
            }
        } done{this, watched, entry, st, dropping, droppedBefore};
        try {
            call();
        } catch (...) {
            if (st) {
                bool givenUp = false;
                if (watched) {
                    const std::lock_guard<std::mutex> lock(m_m);
                    givenUp = entry->fired;
                }
                st->lastFailure = QStringLiteral("%1%2%3")
                                      .arg(what.commit ? QStringLiteral("commit") : QStringLiteral("call"))
                                      .arg(dropping && st->proxy->repliesDropped() > droppedBefore
                                               ? QStringLiteral(", its answer dropped")
                                               : QString())
                                      .arg(givenUp ? QStringLiteral(", wait given up") : QString());
            }
            throw;
        }
    }

private:
    struct Entry {
        std::chrono::steady_clock::time_point deadline;
        std::function<void()> abort;
        bool fired;
        bool reported;
        const char* what;
        pid_t thread = ::gettid(); // the workstation's thread, for a debugger
    };

    void watch() {
        std::unique_lock<std::mutex> lock(m_m);
        while (!m_stop) {
            m_cv.wait_for(lock, std::chrono::milliseconds(20));
            const auto now = std::chrono::steady_clock::now();
            for (Entry& e : m_entries) {
                if (!e.fired && now >= e.deadline) {
                    e.fired = true;
                    ++m_counts.waitsGivenUp;
                    e.abort(); // safe from any thread; the waiting call returns at once
                } else if (e.fired && !e.reported && now >= e.deadline + std::chrono::seconds(5)) {
                    // A call that giving up did not end: the program's window would wait too.
                    e.reported = true;
                    ++m_counts.stuckAfterGivingUp;
                    std::fprintf(stderr, "a call given up %s still waits after 5 s (thread %d)\n", e.what,
                                 static_cast<int>(e.thread));
                }
            }
        }
    }

    int m_giveUpMs;
    Counts& m_counts;
    std::mutex m_m;
    std::condition_variable m_cv;
    std::list<Entry> m_entries;
    bool m_stop = false;
    std::thread m_thread;
};

class Workstation {
public:
    Workstation(int ws, const QString& db, const QString& password, Ledger& ledger, Counts& counts,
                std::atomic<bool>& stop, int pauseMs, Station& station)
        : m_ws(ws), m_ledger(ledger), m_counts(counts), m_stop(stop), m_pauseMs(pauseMs), m_rng(1000u + ws),
          m_station(station) {
        t_station = &station;
        for (int attempt = 1;; ++attempt) {
            try {
                m_dm.Connect(db, FirebirdServer::user(), password);
                break;
            } catch (const FbError&) {
                // A restart or a stop at the moment of the first connection: the program
                // is started again, for up to a minute.
                if (attempt == 240)
                    throw;
                sleepMs(250);
            }
        }
    }

    void run() {
        std::uniform_int_distribution<int> pick(1, 100);
        while (!m_stop) {
            try {
                if (m_pending) {
                    settle();
                    continue;
                }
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
            } catch (...) {
                failed();
            }
        }
    }

    // After the faults: what is still pending is done now that the server answers.
    void finish() {
        for (int attempt = 0; m_pending && attempt < 40; ++attempt) {
            try {
                settle();
            } catch (...) {
                failed();
                sleepMs(250);
            }
        }
        if (m_pending) {
            std::fprintf(stderr, "W%02d: a %s did not get through\n", m_ws,
                         m_pending->kind == Pending::Delete ? "delete" : "store");
            if (m_pending->kind == Pending::Delete)
                m_ledger.deleteUncertain(m_pending->id, m_pending->who);
            drop();
        }
        // The workstation stays open with its list, as a window left standing.
        try {
            m_dm.SetTablesActive(false);
            m_dm.SetTablesActive(true);
        } catch (...) {
        }
    }

private:
    // An operation that did not get through, which the user does again.
    struct Pending {
        enum Kind { NewStore, ChangeStore, Delete } kind;
        Identity who;
        int id = 0;    // Delete: the id the record was listed under
        int shown = 0; // NewStore: the id shown while typing
    };

    void failed() {
        try {
            throw;
        } catch (const RecordConflictError& e) {
            (e.reason() == RecordConflictError::Reason::Held   ? m_counts.held
             : e.reason() == RecordConflictError::Reason::Busy ? m_counts.busy
                                                               : m_counts.changedElsewhere)++;
            // A new record that found no free id in time is stored again; anything else
            // another workstation changed or holds is given up.
            if (!(m_pending && m_pending->kind == Pending::NewStore &&
                  e.reason() == RecordConflictError::Reason::Busy))
                drop();
        } catch (const ConnectionLostError&) {
            // The input stays; the user tries again once the server answers.
            ++m_counts.connectionLost;
            if (m_pending && m_pending->kind == Pending::NewStore)
                m_ledger.trace(m_pending->who,
                               QStringLiteral("connection lost (%1)").arg(m_station.lastFailure));
            pause(m_pauseMs / 2);
        } catch (const SurkError& e) {
            ++m_counts.otherErrors;
            m_counts.error(e.message());
            if (m_pending && m_pending->kind == Pending::NewStore)
                m_ledger.trace(m_pending->who,
                               QStringLiteral("given up: %1").arg(e.message().section(u'\r', 0, 0)));
            drop();
        } catch (const std::exception& e) {
            ++m_counts.otherErrors;
            m_counts.error(QString::fromLocal8Bit(e.what()));
            drop();
        }
    }

    // Gives the pending operation up: a record being typed or changed is left ("Rückgängig").
    void drop() {
        if (m_pending && m_pending->kind != Pending::Delete)
            ++m_counts.inputDropped;
        m_pending.reset();
        m_dm.recordDiscarded();
        m_original.reset();
    }

    void pause(int longest) {
        const int ms = std::uniform_int_distribution<int>(longest / 5, std::max(1, longest))(m_rng);
        for (int waited = 0; waited < ms && !m_stop; waited += 50)
            sleepMs(std::min(50, ms - waited));
    }

    // The record being typed, as a value, and as it was opened for change (none for a new one).
    void set(RecordTable table, const char* column, const QVariant& value) {
        m_record.setValue(table, QString::fromLatin1(column), value);
    }

    // Stores the record; it stays for another try when the store fails.
    int storeRecord() {
        const RecordValue stored = m_dm.storeRecord(m_record, m_original);
        m_original.reset();
        return stored.id();
    }

    int store(bool complete) {
        set(RecordTable::Stammdata, "IS_CHECHKED", complete ? 1 : 0);
        QElapsedTimer t;
        t.start();
        const int id = storeRecord();
        m_counts.latency(t.nsecsElapsed() / 1e6);
        return id;
    }

    // The pending operation, once more.
    void settle() {
        Pending& p = *m_pending;
        if (p.kind == Pending::Delete) {
            retryDelete();
            return;
        }
        ++m_counts.storesRetried;
        const int id = storeRecord();
        storedDone(id);
    }

    void storedDone(int id) {
        const Pending p = *m_pending;
        m_pending.reset();
        if (p.kind == Pending::NewStore) {
            if (id != p.shown)
                ++m_counts.numberMoved;
            m_ledger.trace(p.who, QStringLiteral("stored under %1 (shown %2)").arg(id).arg(p.shown));
            m_ledger.stored(id, p.who);
            ++m_counts.stored;
        } else {
            ++m_counts.changed;
        }
    }

    void newRecord() {
        const Identity who{m_ws, ++m_next};
        const int shown = m_dm.newRecordId();
        m_record = RecordValue::newRecord(shown, {}, appclock::today());
        m_original.reset();
        m_pending = Pending{Pending::NewStore, who, 0, shown};
        set(RecordTable::Stammdata, "NAME", QStringLiteral("W%1").arg(m_ws, 2, 10, QLatin1Char('0')));
        set(RecordTable::Stammdata, "PATNUMMER", QString::number(who.n));
        set(RecordTable::Stammdata, "VORNAME", QStringLiteral("c0"));
        set(RecordTable::Stammdata, "AN_DATUM", QStringLiteral("08.10.2010"));
        set(RecordTable::Data, "AN_DAUER", who.n);
        set(RecordTable::Data, "SN_DAUER", m_ws);
        set(RecordTable::Data, "PUEW_DAUER", 0);
        pause(m_pauseMs); // typing
        storedDone(store(who.n % 3 == 0));
    }

    void refresh() {
        static const DisplayMode modes[] = {DisplayMode::All, DisplayMode::Interrupted, DisplayMode::Completed,
                                            DisplayMode::NotExported};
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
    Identity listed() const {
        return {m_dm.GetFieldText(QStringLiteral("NAME"), tsStammData).mid(1).toInt(),
                m_dm.GetFieldText(QStringLiteral("PATNUMMER"), tsStammData).toInt()};
    }

    void change() {
        const int id = m_ledger.anyId(m_rng);
        if (id == 0 || !list(id))
            return;
        pause(m_pauseMs / 4); // choosing
        m_original = m_dm.openRecord(*m_dm.listedRecord());
        m_record = *m_original;
        m_pending = Pending{Pending::ChangeStore, listed(), id, 0};
        const int k = ++m_changes + m_ws * 100000;
        set(RecordTable::Stammdata, "VORNAME", QStringLiteral("c%1").arg(k));
        set(RecordTable::Data, "PUEW_DAUER", k);
        pause(m_pauseMs / 2); // typing
        storedDone(store(false));
    }

    void remove() {
        const int id = m_ledger.anyId(m_rng);
        if (id == 0 || !list(id))
            return;
        const Identity who = listed();
        pause(m_pauseMs / 4); // reading the question
        m_pending = Pending{Pending::Delete, who, id, 0};
        m_dm.DeleteRecord(id);
        m_pending.reset();
        m_ledger.gone(id, who);
        ++m_counts.deleted;
    }

    // A delete whose outcome is not known: the record is looked for again, and deleted when
    // it is still there.
    void retryDelete() {
        const Pending p = *m_pending;
        if (!list(p.id) || !(listed() == p.who)) {
            m_pending.reset();
            m_ledger.gone(p.id, p.who);
            ++m_counts.deleted;
            return;
        }
        m_dm.DeleteRecord(p.id);
        m_pending.reset();
        m_ledger.gone(p.id, p.who);
        ++m_counts.deleted;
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
    Station& m_station;
    std::optional<Pending> m_pending;
    int m_next = 0;
    int m_changes = 0;
};

struct Findings {
    int records = 0;    // distinct typed records in the database
    int duplicates = 0; // rows beyond the first of a typed record
    int lost = 0;
    int misplaced = 0;
    int untold = 0; // typed records in the database that no workstation believes stored
};

// Compares the database with what the workstations believe.
Findings check(const QString& db, const QString& password, Ledger& ledger) {
    fb::Attachment att = fb::Attachment::attach(db, FirebirdServer::user(), password);
    fb::Transaction tra(att);
    fb::Statement st(
        att, tra,
        QStringLiteral("SELECT S.EINTRAG_ID, TRIM(S.NAME), TRIM(S.PATNUMMER), TRIM(S.VORNAME), "
                       "D.EINTRAG_ID, D.AN_DAUER, D.SN_DAUER, D.PUEW_DAUER "
                       "FROM SURK_QZ3_STAMMDATA S FULL JOIN SURK_QZ3_DATA D ON D.EINTRAG_ID = S.EINTRAG_ID"));
    st.open(tra);
    Findings f;
    QMap<int, Identity> inDb;
    std::map<Identity, QList<int>> idsOf;
    while (st.next()) {
        if (!st.value(0).isValid() || !st.value(4).isValid()) {
            std::fprintf(stderr, "half a record: master %s, data %s\n", st.value(0).isValid() ? "yes" : "no",
                         st.value(4).isValid() ? "yes" : "no");
            ++f.misplaced;
            continue;
        }
        const int id = st.value(0).toInt();
        const Identity who{QString::fromLatin1(st.value(1).toByteArray()).mid(1).toInt(),
                           QString::fromLatin1(st.value(2).toByteArray()).toInt()};
        const QString vorname = QString::fromLatin1(st.value(3).toByteArray());
        if (st.value(5).toInt() != who.n || st.value(6).toInt() != who.ws ||
            vorname != QStringLiteral("c%1").arg(st.value(7).toInt())) {
            std::fprintf(stderr, "id %d: master and data row do not belong together\n", id);
            ++f.misplaced;
        }
        inDb.insert(id, who);
        idsOf[who].append(id);
    }
    for (const auto& [who, ids] : idsOf) {
        if (ids.size() > 1) {
            QStringList list;
            for (int id : ids)
                list << QString::number(id);
            std::fprintf(stderr, "record W%d/%d stored %lld times: ids %s\n", who.ws, who.n,
                         static_cast<long long>(ids.size()), qPrintable(list.join(QStringLiteral(", "))));
            if (ledger.traces.count(who))
                std::fprintf(stderr, "    %s\n",
                             qPrintable(ledger.traces.at(who).join(QStringLiteral("; "))));
            f.duplicates += static_cast<int>(ids.size()) - 1;
        }
    }
    f.records = static_cast<int>(idsOf.size());
    const std::lock_guard<std::mutex> lock(ledger.m);
    std::map<Identity, int> believed;
    for (auto it = ledger.storedUnder.begin(); it != ledger.storedUnder.end(); ++it) {
        believed[*it] = it.key();
        if (ledger.maybeDeleted.contains(it.key()))
            continue;
        if (!idsOf.count(*it)) {
            std::fprintf(stderr, "record W%d/%d lost (told id %d)\n", it->ws, it->n, it.key());
            ++f.lost;
        } else if (!inDb.contains(it.key()) || !(inDb.value(it.key()) == *it)) {
            std::fprintf(stderr, "record W%d/%d: told id %d, which holds another record\n", it->ws, it->n,
                         it.key());
            ++f.misplaced;
        }
    }
    for (const auto& [who, ids] : idsOf)
        if (!believed.count(who)) {
            std::fprintf(stderr, "record W%d/%d (id %d): stored without the workstation knowing\n", who.ws,
                         who.n, ids.first());
            ++f.untold;
        }
    return f;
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
    const int faultsEach = envInt("SURK_SOAK_FAULTS", 100);
    const bool faults = faultsEach > 0;
    const int seconds = envInt("SURK_SOAK_SECONDS", faults ? 900 : 600);
    const int count = std::max(1, envInt("SURK_SOAK_WORKSTATIONS", 20));
    const int pauseMs = std::max(1, envInt("SURK_SOAK_PAUSE_MS", faults ? 600 : 2000));
    const int giveUpMs = 3000; // when the program offers to give the wait up
    try {
        FirebirdServer server;
        const QString file = QDir(server.root()).filePath(QStringLiteral("SURK_QZ3.FDB"));
        const QString db = server.createRecordDatabase();
        Ledger ledger;
        Counts counts;
        SoakWaiter waiter(giveUpMs, counts);
        fb::setCallWaiter(&waiter);
        std::atomic<bool> stop{false};
        std::atomic<bool> release{false};
        std::atomic<int> idle{0};
        std::atomic<int> failed{0};
        if (faults)
            std::printf(
                "%d workstations, faults until %d of each kind (at most %d s), typing pauses up to %d ms\n",
                count, faultsEach, seconds, pauseMs);
        else
            std::printf("%d workstations, %d s, no faults, typing pauses up to %d ms\n", count, seconds,
                        pauseMs);
        std::fflush(stdout);

        // Each workstation reaches the server through a relay of its own.
        std::vector<std::unique_ptr<TcpProxy>> proxies;
        std::vector<std::unique_ptr<Station>> stations;
        for (int i = 0; i < count; ++i) {
            proxies.push_back(std::make_unique<TcpProxy>(server.port()));
            stations.push_back(std::make_unique<Station>());
            stations.back()->proxy = proxies.back().get();
        }

        // Each workstation lives in its own thread (its cursors belong to it) and stays open,
        // idle with its list, until the figures at the end have been taken.
        std::vector<std::thread> threads;
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= count; ++i)
            threads.emplace_back([&, i] {
                const QString viaRelay =
                    QStringLiteral("127.0.0.1/%1:%2").arg(proxies[i - 1]->port()).arg(file);
                try {
                    Workstation w(i, viaRelay, server.password(), ledger, counts, stop, pauseMs,
                                  *stations[i - 1]);
                    w.run(); // until the faults are over and the server answers again
                    w.finish();
                    ++idle;
                    while (!release)
                        sleepMs(20);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "W%02d: %s\n", i, e.what());
                    ++failed;
                    ++idle;
                }
            });

        // The faults, from this thread (it owns the server's process): a restart, a stop of a
        // random length (now and then longer than a user waits), and a commit answer dropped
        // at a random workstation, each after a random pause.
        std::mt19937 rng(4711);
        const auto between = [&] { sleepMs(std::uniform_int_distribution<int>(300, 900)(rng)); };
        const auto done = [&] {
            const int ms = static_cast<int>(clock.elapsed());
            if (ms >= seconds * 1000)
                return true;
            return faults && counts.restarts >= faultsEach && counts.pauses >= faultsEach &&
                   counts.answersDropped >= faultsEach;
        };
        while (!done()) {
            if (!faults) {
                sleepMs(200);
                continue;
            }
            if (counts.answersDropped < faultsEach) {
                // One workstation at a time loses the answer to its next commit.
                Station& s = *stations[std::uniform_int_distribution<int>(0, count - 1)(rng)];
                s.dropNextCommit = true;
            }
            if (counts.restarts < faultsEach) {
                server.restart();
                ++counts.restarts;
                between();
            }
            if (counts.pauses < faultsEach) {
                const bool longOne = std::uniform_int_distribution<int>(1, 5)(rng) == 1;
                const int ms = longOne
                                   ? std::uniform_int_distribution<int>(giveUpMs + 500, giveUpMs + 1500)(rng)
                                   : std::uniform_int_distribution<int>(200, 1200)(rng);
                server.pause();
                ++counts.pauses;
                sleepMs(ms);
                server.resume();
            }
            between();
        }
        for (const auto& s : stations)
            s->dropNextCommit = false;
        server.resume();
        const double faultSeconds = clock.elapsed() / 1000.0;
        stop = true;
        // A workstation whose call to the server never returns (not even when given up) is
        // left behind after a while; it is counted.
        QElapsedTimer settling;
        settling.start();
        while (idle < count && settling.elapsed() < 180000)
            sleepMs(20);
        const int stuck = count - idle;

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
        monitor.detach();

        release = true;
        for (std::thread& t : threads) {
            if (stuck == 0)
                t.join();
            else
                t.detach();
        }
        if (stuck == 0)
            fb::setCallWaiter(nullptr);
        if (failed > 0)
            throw std::runtime_error("a workstation could not start");

        const Findings f = check(db, server.password(), ledger);
        std::printf("run:                            %.0f s\n", faultSeconds);
        std::printf("records stored:                 %d (stores told %d, changed %d, deleted %d, list "
                    "refreshes %d)\n",
                    f.records, counts.stored.load(), counts.changed.load(), counts.deleted.load(),
                    counts.refreshes.load());
        std::printf("duplicates:                     %d\n", f.duplicates);
        std::printf("lost:                           %d\n", f.lost);
        std::printf("misplaced:                      %d\n", f.misplaced);
        std::printf("stored without being told:      %d (input given up after an error: %d)\n", f.untold,
                    counts.inputDropped.load());
        std::printf("faults injected:                server restarted %d, server stopped %d, commit answers "
                    "dropped %d (waits given up %d)\n",
                    counts.restarts.load(), counts.pauses.load(), counts.answersDropped.load(),
                    counts.waitsGivenUp.load());
        std::printf("conflicts met:                  %d (changed or deleted elsewhere %d, held elsewhere %d, "
                    "no free id in time %d)\n",
                    counts.changedElsewhere + counts.held + counts.busy, counts.changedElsewhere.load(),
                    counts.held.load(), counts.busy.load());
        std::printf("connection lost, stores again:  %d, %d\n", counts.connectionLost.load(),
                    counts.storesRetried.load());
        std::printf("calls still waiting 5 s after being given up: %d\n", counts.stuckAfterGivingUp.load());
        std::printf("other errors:                   %d\n", counts.otherErrors.load());
        for (const auto& [text, n] : counts.errorTexts)
            std::printf("    %5d  %s\n", n, text.c_str());
        std::printf("stored under another number:    %d\n", counts.numberMoved.load());
        std::printf("store latency:                  median %.1f ms, 95th percentile %.1f ms (%zu stores)\n",
                    percentile(counts.storeMs, 0.5), percentile(counts.storeMs, 0.95), counts.storeMs.size());
        std::printf("next transaction - oldest snapshot at the end: %lld (next %lld, oldest snapshot %lld, "
                    "oldest active %lld)\n",
                    next - oldestSnapshot, next, oldestSnapshot, oldestActive);
        const bool enough = !faults || (counts.restarts >= faultsEach && counts.pauses >= faultsEach &&
                                        counts.answersDropped >= faultsEach);
        const int rc = f.duplicates == 0 && f.lost == 0 && f.misplaced == 0 && stuck == 0 && enough ? 0 : 1;
        if (stuck > 0) {
            // Their threads still wait inside the client library: no clean way out.
            std::printf("workstations that never came back: %d\n", stuck);
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(rc);
        }
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak_bench: %s\n", e.what());
        return 1;
    }
}
