// The record lifecycle on its own, against records kept in memory: no window and no database.
// Each command is judged by what reaches the store: exactly the value that was checked, and
// nothing when a command is refused.

#include "RecordLifecycle.h"
#include "Clock.h"
#include "FbApi.h"
#include "RecordConflict.h"
#include "RecordingPrompts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QDate kToday(2010, 10, 8);
constexpr RecordTable S = RecordTable::Stammdata;
constexpr RecordTable D = RecordTable::Data;

const RecordField& field(const char* name) {
    return *recordField(name);
}

// Records kept in a map, listed in the order of their ids.
class MemoryStore final : public RecordStore {
public:
    QMap<int, RecordValue> records;
    std::optional<int> listed;
    // The list as it was read, when another workstation has changed the records since.
    std::optional<RecordValue> stale;
    int stores = 0;
    int discarded = 0;
    // Runs before each store; may throw to make it fail.
    std::function<void()> beforeStore;

    int newRecordId() override { return records.isEmpty() ? 1 : records.lastKey() + 1; }
    std::optional<RecordValue> listedRecord() override {
        if (stale)
            return stale;
        if (!listed || !records.contains(*listed))
            return std::nullopt;
        return records.value(*listed);
    }
    RecordValue openRecord(const RecordValue& l) override {
        if (!records.contains(l.id()) ||
            records.value(l.id()).value(S, QStringLiteral("NAME")) != l.value(S, QStringLiteral("NAME")))
            throw RecordConflictError(RecordConflictError::Action::Open);
        return records.value(l.id());
    }
    RecordValue storeRecord(const RecordValue& value, const std::optional<RecordValue>& original) override {
        if (beforeStore)
            beforeStore();
        RecordValue stored = value;
        if (original) {
            if (records.value(original->id()) != *original)
                throw RecordConflictError(RecordConflictError::Action::Store);
        } else if (records.contains(stored.id())) {
            stored.setId(newRecordId()); // taken at another workstation meanwhile
        }
        records.insert(stored.id(), stored);
        ++stores;
        return stored;
    }
    void recordDiscarded() override { ++discarded; }
    void deleteRecord(const RecordValue& l) override {
        if (records.value(l.id()) != l)
            throw RecordConflictError(RecordConflictError::Action::Delete);
        records.remove(l.id());
    }
};

// The record tabs: the value shown, and what the user types into it.
class MemoryForm final : public RecordLifecycle::Form {
public:
    RecordValue shown;
    QStringList locked;
    bool open = false;
    bool commandRunning = false;
    bool inputAccepted = true;

    void showRecord(const RecordValue& record, const QStringList& l) override {
        shown = record;
        locked = l;
        open = true;
    }
    RecordValue record() const override { return shown; }
    void closeRecord() override { open = false; }
    bool commitRecordInput() override { return inputAccepted; }
    void focusFirstField() override {}
    ChoiceCodes choiceCodes() const override {
        return {{QStringLiteral("JA_NEIN_RGB"), {0, 1}}, {QStringLiteral("ASA"), {1, 2, 3, 4, 5, 6, 9}}};
    }
    void setLocked(bool l) override { commandRunning = l; }

    // The user types: refused while a command runs, as the editors refuse it.
    bool type(const char* control, const QVariant& v) {
        if (commandRunning || !open)
            return false;
        shown.setValue(field(control), v);
        return true;
    }
};

class MemoryView final : public RecordLifecycle::View {
public:
    QStringList pages;
    QString summary;
    bool editing = false;
    QList<std::optional<int>> refreshes;

    void ShowDataTabs(bool) override {}
    void showPage(const QString& objectName) override { pages << objectName; }
    void setEditingControls(bool e) override { editing = e; }
    void focusControl(const QString&) override {}
    void showRecordSummary(const QString& text) override { summary = text; }
    void RefreshOverview(std::optional<int> current) override { refreshes << current; }
    void closeLater() override {}
};

// A record that passes the check: the window's standard record.
void fillValidRecord(MemoryForm& f) {
    const std::pair<const char*, QVariant> values[] = {
        {"DBEdit_Name", QStringLiteral("Muster")},
        {"CoB_Geschlecht1", 2},
        {"DBEdit_GebDatum", QStringLiteral("01.02.1970")},
        {"DBEdit_An_Datum1", QStringLiteral("08.10.2010")},
        {"DBEdit_Einr_ID", QStringLiteral("260100")},
        {"CoB_VersStufe", 1},
        {"CoB_Fallart", 1},
        {"CoB_Fachabteilung", 1},
        {"CoB_Dringlich", 2},
        {"CoB_ASA", 2},
        {"CoB_Tracer", 2},
        {"CoB_Verlegung", 2},
        {"RG_Herz", 1},
        {"RG_TIVA", 1},
        {"RG_kontroll_Beatm", 1},
        {"RG_Intratrach_LW", 1},
        {"DBEdit_AN_DAUER", 90},
        {"DBEdit_Schnitt_Naht", 60},
        {"DBEdit_PUEW_DAUER", 30},
    };
    for (const auto& [control, value] : values)
        ASSERT_TRUE(f.type(control, value)) << control;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        appclock::setFixed(QDateTime(kToday, QTime(10, 0)));
        life.startupEnded();
    }
    void TearDown() override { appclock::setFixed({}); }

    // A record stored as interrupted, listed.
    int storeInterrupted(const QString& name) {
        life.B_NeuerClick();
        form.type("DBEdit_Name", name);
        life.B_UnterbrechenClick();
        store.listed = store.records.lastKey();
        return *store.listed;
    }

    RecordingPrompts prompts;
    MemoryStore store;
    MemoryForm form;
    MemoryView view;
    SiteValues site{QStringLiteral("260100"), 1};
    RecordLifecycle life{store, form, view, site};
};

TEST_F(Lifecycle, NewThenCompleteStoresExactlyTheValueChecked) {
    life.B_NeuerClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::New);
    EXPECT_EQ(form.shown, RecordValue::newRecord(1, site, kToday));
    EXPECT_EQ(form.locked, (QStringList{QStringLiteral("DBEdit_Einr_ID"), QStringLiteral("CoB_VersStufe")}));
    fillValidRecord(form);
    const RecordValue checked = form.record().toStore(kToday, true);

    life.B_AbschliesenClick();
    EXPECT_EQ(prompts.all, QStringList());
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);
    ASSERT_EQ(store.records.size(), 1);
    EXPECT_EQ(store.records.value(1), checked);
    EXPECT_EQ(store.records.value(1).value(field("DBEdit_Alter1")), QVariant(40));
    EXPECT_TRUE(store.records.value(1).isCompleted());
    // The list is on the record stored.
    EXPECT_EQ(view.refreshes.last(), std::optional<int>(1));
    EXPECT_FALSE(form.open);
}

TEST_F(Lifecycle, ChangeInterruptUndoAndDelete) {
    const int id = storeInterrupted(QStringLiteral("Alt"));
    const RecordValue before = store.records.value(id);

    // "Ändern": the record as stored is the original; the form shows it opened for change.
    life.B_AendernClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Change);
    ASSERT_TRUE(life.original());
    EXPECT_EQ(*life.original(), before);
    EXPECT_EQ(form.shown, before.openedForChange(site));
    EXPECT_EQ(view.summary, QStringLiteral("ID: 1; Name: Alt; "));
    form.type("BEdit_Vorname", QStringLiteral("Max"));
    life.B_UnterbrechenClick();
    EXPECT_EQ(store.records.value(id).text(S, QStringLiteral("VORNAME")), QStringLiteral("Max"));
    EXPECT_EQ(view.refreshes.last(), std::optional<int>(id));

    // "Rückgängig" after a change: nothing stored.
    const RecordValue stored = store.records.value(id);
    life.B_AendernClick();
    form.type("BEdit_Vorname", QStringLiteral("Verworfen"));
    prompts.setNextAnswer(false);
    life.B_RueckgaengigClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Change);
    prompts.setNextAnswer(true);
    life.B_RueckgaengigClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);
    EXPECT_EQ(store.records.value(id), stored);
    EXPECT_EQ(store.discarded, 1);
    EXPECT_FALSE(life.original());

    // "Löschen" names the listed record and deletes it.
    prompts.clear();
    prompts.setNextAnswer(true);
    life.B_DeleteClick();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions.first().contains(QStringLiteral("ID: 1\r\nName: Alt\r\nVorname: Max")));
    EXPECT_TRUE(store.records.isEmpty());
}

TEST_F(Lifecycle, AnExportedRecordIsOpenedOnlyWhenTheUserSaysSo) {
    const int id = storeInterrupted(QStringLiteral("Export"));
    store.records[id].setValue(S, QStringLiteral("EXPORT_DATE"), QStringLiteral("01.11.2010"));
    prompts.setNextAnswer(false);
    life.B_AendernClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);
    EXPECT_FALSE(form.open);
    EXPECT_FALSE(life.original());
    prompts.setNextAnswer(true);
    life.B_AendernClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Change);
}

// A store that is refused, by the gate or by the store, changes nothing in the form: the
// adverse events kept while "AVB vorhanden" is "Nein" are still there, and dropped only from
// what is stored.
TEST_F(Lifecycle, ARefusedStoreChangesNothingInTheForm) {
    life.B_NeuerClick();
    form.type("RG_AVB_vorh", 1);
    form.type("CoB_AVB1_Art", 1101);
    form.type("CoB_AVB1_SG", 11);
    form.type("RG_AVB_vorh", 0);
    form.type("DBEdit_Name", QStringLiteral("Max\tPeter")); // refused by the gate
    const RecordValue typed = form.record();

    life.B_UnterbrechenClick();
    EXPECT_EQ(store.stores, 0);
    EXPECT_EQ(form.record(), typed);
    ASSERT_EQ(prompts.infos.size(), 1);
    EXPECT_TRUE(prompts.infos.first().startsWith(QStringLiteral("Der Wert im Feld \"Name\"")));
    EXPECT_EQ(view.pages.last(), QStringLiteral("TabSh_Stammdaten"));

    // The store itself fails: the same.
    form.type("DBEdit_Name", QStringLiteral("Max"));
    store.beforeStore = [] { throw SurkError(QStringLiteral("Platte voll")); };
    EXPECT_THROW(life.B_UnterbrechenClick(), SurkError);
    EXPECT_EQ(life.state(), RecordLifecycle::State::New);
    EXPECT_EQ(form.record().value(field("CoB_AVB1_Art")), QVariant(1101));

    // "AVB vorhanden" back on: the events are there and are stored.
    store.beforeStore = nullptr;
    form.type("RG_AVB_vorh", 1);
    life.B_UnterbrechenClick();
    EXPECT_EQ(store.records.value(1).value(field("CoB_AVB1_Art")), QVariant(1101));
    EXPECT_EQ(store.records.value(1).value(field("CoB_AVB1_SG")), QVariant(11));
}

TEST_F(Lifecycle, ALostConnectionOffersToStoreTheSameValueAgain) {
    life.B_NeuerClick();
    form.type("DBEdit_Name", QStringLiteral("Verbindung"));
    const RecordValue expected = form.record().toStore(kToday, false);
    int failures = 2;
    store.beforeStore = [&] {
        if (failures-- > 0)
            throw ConnectionLostError(
                QStringLiteral("Die Verbindung zum Datenbankserver \"s\" ist unterbrochen."));
    };
    // Not now: the input stays.
    prompts.setNextAnswer(false);
    life.B_UnterbrechenClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::New);
    EXPECT_TRUE(store.records.isEmpty());
    EXPECT_TRUE(prompts.questions.last().endsWith(QStringLiteral(
        "Ihre Eingaben sind noch da.\r\nSoll das Programm die Verbindung jetzt neu aufbauen und den "
        "Datensatz speichern?")));
    // Connected again at once: stored, the value as it was.
    prompts.setNextAnswer(true);
    life.B_UnterbrechenClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);
    EXPECT_EQ(store.records.value(1), expected);
    EXPECT_EQ(store.stores, 1);
}

TEST_F(Lifecycle, ANewRecordWhoseNumberWasTakenSaysWhereItWent) {
    life.B_NeuerClick();
    store.records.insert(1, RecordValue::newRecord(1, {}, kToday)); // another workstation
    life.B_UnterbrechenClick();
    EXPECT_EQ(store.records.value(2).id(), 2);
    EXPECT_EQ(
        view.summary,
        QStringLiteral("Datensatz 2 gespeichert (unterbrochen). Gespeichert unter der Nummer 2 (statt 1: "
                       "diese war inzwischen an einem anderen Arbeitsplatz vergeben)"));
    EXPECT_EQ(view.refreshes.last(), std::optional<int>(2));

    // "Abschließen" says the same, with its own word.
    life.B_NeuerClick();
    store.records.insert(3, RecordValue::newRecord(3, {}, kToday));
    fillValidRecord(form);
    life.B_AbschliesenClick();
    EXPECT_EQ(
        view.summary,
        QStringLiteral("Datensatz 4 gespeichert (abgeschlossen). Gespeichert unter der Nummer 4 (statt 3: "
                       "diese war inzwischen an einem anderen Arbeitsplatz vergeben)"));
}

// After a store the third status panel says what was stored, until the next command that
// changes what the panel says; a store that did not happen says nothing.
TEST_F(Lifecycle, AStoreSaysWhatWasStoredUntilTheNextCommand) {
    life.B_NeuerClick();
    form.type("DBEdit_Name", QStringLiteral("Muster"));
    life.B_UnterbrechenClick();
    EXPECT_EQ(view.summary, QStringLiteral("Datensatz 1 gespeichert (unterbrochen)"));

    // "Ändern" shows the record instead; a refused "Abschließen" leaves that.
    store.listed = 1;
    life.B_AendernClick();
    EXPECT_EQ(view.summary, QStringLiteral("ID: 1; Name: Muster; "));
    life.B_AbschliesenClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Change);
    EXPECT_EQ(view.summary, QStringLiteral("ID: 1; Name: Muster; "));
    fillValidRecord(form);
    life.B_AbschliesenClick();
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);
    EXPECT_EQ(view.summary, QStringLiteral("Datensatz 1 gespeichert (abgeschlossen)"));

    // "Neuer" clears it; a store that fails says nothing stored.
    life.B_NeuerClick();
    EXPECT_EQ(view.summary, QString());
    store.beforeStore = [] { throw SurkError(QStringLiteral("Platte voll")); };
    EXPECT_THROW(life.B_UnterbrechenClick(), SurkError);
    EXPECT_EQ(view.summary, QString());
    store.beforeStore = nullptr;
    life.B_UnterbrechenClick();
    EXPECT_EQ(view.summary, QStringLiteral("Datensatz 2 gespeichert (unterbrochen)"));

    // "Löschen" clears it: the record it named may be the one gone.
    store.listed = 2;
    prompts.setNextAnswer(true);
    life.B_DeleteClick();
    EXPECT_FALSE(store.records.contains(2));
    EXPECT_EQ(view.summary, QString());

    // "Rückgängig" of a change leaves the panel empty.
    store.listed = 1;
    life.B_AendernClick();
    prompts.setNextAnswer(true);
    life.B_RueckgaengigClick();
    EXPECT_EQ(view.summary, QString());
}

TEST_F(Lifecycle, AConflictOnOpeningOrStoringShowsTheListAsItIsNow) {
    const int id = storeInterrupted(QStringLiteral("Weg"));
    life.B_AendernClick();
    form.type("BEdit_Vorname", QStringLiteral("Neu"));
    store.records[id].setValue(S, QStringLiteral("VORNAME"), QStringLiteral("Anderswo")); // changed elsewhere
    const RecordValue typed = form.record();
    EXPECT_THROW(life.B_UnterbrechenClick(), RecordConflictError);
    EXPECT_EQ(life.state(), RecordLifecycle::State::Change);
    EXPECT_EQ(form.record(), typed);

    prompts.setNextAnswer(true);
    life.B_RueckgaengigClick();

    // The list still shows the record; another workstation has given its id to another one.
    store.stale = store.records.value(id);
    store.records[id] = RecordValue::fromRows(
        {{QStringLiteral("EINTRAG_ID"), id}, {QStringLiteral("NAME"), QStringLiteral("Andere")}}, {});
    const qsizetype refreshes = view.refreshes.size();
    EXPECT_THROW(life.B_AendernClick(), RecordConflictError);
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);
    EXPECT_FALSE(form.open);
    EXPECT_EQ(view.refreshes.size(), refreshes + 1);
    prompts.setNextAnswer(true);
    EXPECT_THROW(life.B_DeleteClick(), RecordConflictError);
    EXPECT_TRUE(store.records.contains(id));
}

// While a box of a command is open (a nested event loop), no other command and no field may
// act: a screen reader's actions reach the window behind a modal box.
class BoxPrompts final : public Prompts {
public:
    BoxPrompts() { m_previous = setPrompts(this); }
    ~BoxPrompts() override { setPrompts(m_previous); }
    // Runs while the box is open.
    std::function<void()> whileOpen;
    QStringList infos;
    int beeps = 0;

    void info(const QString& text) override {
        infos << text;
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
            if (whileOpen)
                whileOpen();
            box.quit();
        });
        box.exec();
    }
    bool ask(const QString&) override { return true; }
    void error(const QString&) override {}
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override { ++beeps; }

private:
    Prompts* m_previous = nullptr;
};

TEST_F(Lifecycle, NothingActsWhileABoxOfACommandIsOpen) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const int other = storeInterrupted(QStringLiteral("Andere"));
    const RecordValue otherBefore = store.records.value(other);
    life.B_NeuerClick();
    fillValidRecord(form);
    // The advisory note: ASA II, urgent, an adverse event with a transfer to ICU.
    form.type("CoB_Dringlich", 1);
    form.type("RG_AVB_vorh", 1);
    form.type("CoB_AVB1_Art", 1101);
    form.type("CoB_AVB1_SG", 12);
    form.type("CoB_AVB1_ZP", 1);
    form.type("CoB_Verlegung", 7);
    const RecordValue checked = form.record().toStore(kToday, true);

    BoxPrompts box;
    QList<bool> acted;
    box.whileOpen = [&] {
        acted << life.runCommand([&] { life.B_UnterbrechenClick(); })
              << life.runCommand([&] { life.B_RueckgaengigClick(); })
              << life.runCommand([&] { life.B_AendernClick(); }) << form.type("RG_Herz", 0);
    };
    ASSERT_TRUE(life.runCommand([&] { life.B_AbschliesenClick(); }));
    ASSERT_EQ(box.infos.size(), 1);
    EXPECT_TRUE(box.infos.first().startsWith(QStringLiteral("Hinweis: \r\n")))
        << box.infos.first().toStdString();
    EXPECT_EQ(acted, (QList<bool>{false, false, false, false}));
    EXPECT_EQ(box.beeps, 3);
    EXPECT_EQ(store.records.value(2), checked);
    EXPECT_EQ(store.records.value(other), otherBefore);
    EXPECT_FALSE(form.commandRunning);
    EXPECT_EQ(life.state(), RecordLifecycle::State::Browse);

    // A command the running one calls itself runs.
    bool inner = false;
    EXPECT_TRUE(life.runCommand([&] { inner = life.runCommand([] {}); }));
    EXPECT_TRUE(inner);
}

} // namespace
