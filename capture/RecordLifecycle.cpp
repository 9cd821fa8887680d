#include "RecordLifecycle.h"

#include "Clock.h"
#include "EndSignals.h"
#include "FbApi.h"
#include "Prompts.h"
#include "RecordConflict.h"

#include <QThread>

namespace {
const QString kOverview = QStringLiteral("TabSh_Ueberblick");
const QString kFirstRecordTab = QStringLiteral("TabSh_Stammdaten");
} // namespace

RecordLifecycle::RecordLifecycle(RecordStore& store, Form& form, View& view, const SiteValues& site)
    : m_store(store), m_form(form), m_view(view), m_site(site) {}

bool RecordLifecycle::CloseQuery() {
    if (mayClose())
        return true;
    // No record can be open yet: the close follows as soon as the start-up has ended.
    if (m_state == State::Starting) {
        m_closeAfterStartup = true;
        return false;
    }
    prompts().info(QStringLiteral("Das Programm kann noch nicht beendet werden!\r\n\r\n"
                                  "Bitte schließen Sie zuerst den aktuellen Datensatz ab,\r\n"
                                  "oder unterbrechen Sie die Eingabe!"));
    return false;
}

bool RecordLifecycle::runCommand(const std::function<void()>& command) {
    // A command that calls another one runs it; one started from an event loop that a running
    // command opened (its box, or its wait for the server) is refused.
    const int level = QThread::currentThread()->loopLevel();
    if (m_running > 0 && level > m_runningLevel) {
        prompts().beep();
        return false;
    }
    if (m_running++ == 0)
        m_runningLevel = level;
    m_form.setLocked(true);
    struct Done {
        RecordLifecycle& l;
        ~Done() {
            if (--l.m_running == 0)
                l.m_form.setLocked(false);
        }
    } done{*this};
    command();
    return true;
}

void RecordLifecycle::startupEnded() {
    if (m_state == State::Starting)
        m_state = State::Browse;
    if (m_closeAfterStartup) {
        m_closeAfterStartup = false;
        m_view.closeLater();
    }
}

void RecordLifecycle::abandon() {
    setState(State::Browse);
}

void RecordLifecycle::setState(State state) {
    const bool was = isEditing();
    m_state = state;
    if (was != isEditing() && editingChanged)
        editingChanged(isEditing());
}

void RecordLifecycle::enterEditing(State state) {
    setState(state);
    m_view.ShowDataTabs(true);
    m_view.showPage(kFirstRecordTab);
    m_view.setEditingControls(true);
    // Typing can start at once.
    m_form.focusFirstField();
}

void RecordLifecycle::B_NeuerClick() {
    // The number shown while the record is typed; storing may move it on (another
    // workstation took it meanwhile).
    const int id = m_store.newRecordId();
    const RecordValue record = RecordValue::newRecord(id, m_site, appclock::today());
    m_original.reset();
    m_shownId = id;
    m_view.showRecordSummary(QString());
    m_form.showRecord(record, RecordValue::siteLockedFields(m_site, nullptr));
    enterEditing(State::New);
}

void RecordLifecycle::B_AendernClick() {
    const std::optional<RecordValue> listed = m_store.listedRecord();
    if (!listed)
        return;
    RecordValue stored;
    try {
        stored = m_store.openRecord(*listed);
    } catch (const RecordConflictError&) {
        // Deleted at another workstation: the list shows what is there now.
        m_view.RefreshOverview();
        throw;
    }
    const QString exportDate = stored.exportDate();
    if (!exportDate.isEmpty() &&
        !prompts().ask(QStringLiteral("Hinweis:\r\nDer Datensatz wurde bereits am %1 exportiert!\r\n\r\n"
                                      "Wollen Sie den Datensatz wirklich bearbeiten?")
                           .arg(exportDate)))
        return;
    // From now on the record counts as interrupted until it passes "Abschließen" again.
    m_original = stored;
    m_form.showRecord(stored.openedForChange(m_site), RecordValue::siteLockedFields(m_site, &stored));
    showRecordSummary(stored);
    enterEditing(State::Change);
}

std::optional<RecordValue> RecordLifecycle::storableRecord(bool completed) {
    const QDate today = appclock::today();
    const RecordValue record = m_form.record().toStore(today, completed);
    // No value reaches a record past the field table, whatever put it into a field.
    if (const std::optional<FieldRefusal> refused = record.judge(today, m_form.choiceCodes())) {
        // As a failed check: the field's tab in front, the field in focus, then why.
        const RecordField* at = refused->correctedIn;
        m_view.showPage(QString::fromLatin1((at ? at : refused->field)->page));
        if (at)
            m_view.focusControl(at->controlName());
        prompts().info(refused->message());
        return std::nullopt;
    }
    return record;
}

void RecordLifecycle::B_AbschliesenClick() {
    if (!m_form.commitRecordInput())
        return;
    // The one value that is judged, checked and stored.
    const std::optional<RecordValue> record = storableRecord(true);
    if (!record)
        return;
    const CheckOutcome outcome = CheckDatensatz(record->checkInput(), record->checkEnvironment());
    if (!outcome.passed) {
        m_view.showPage(outcome.page);
        if (!outcome.focus.isEmpty())
            m_view.focusControl(outcome.focus);
        prompts().info(outcome.message);
        return;
    }
    if (storeRecord(*record))
        leaveStored(true);
}

void RecordLifecycle::B_UnterbrechenClick() {
    if (!m_form.commitRecordInput())
        return;
    if (const std::optional<RecordValue> record = storableRecord(false); record && storeRecord(*record))
        leaveStored(false);
}

bool RecordLifecycle::storeRecord(const RecordValue& value) {
    for (;;) {
        try {
            m_storedId = m_store.storeRecord(value, m_original).id();
            return true;
        } catch (const ConnectionLostError& e) {
            // The input stays in the form; the store connects again when it is tried again.
            // A program that is ending asks nothing.
            if (endRequested())
                throw;
            if (!prompts().ask(e.message() +
                               QStringLiteral("\r\n\r\nIhre Eingaben sind noch da.\r\n"
                                              "Soll das Programm die Verbindung jetzt neu aufbauen und den "
                                              "Datensatz speichern?")))
                return false;
        }
    }
}

void RecordLifecycle::leaveStored(bool completed) {
    const bool moved = m_state == State::New && m_storedId != m_shownId;
    leaveEditing(m_storedId);
    QString text = QStringLiteral("Datensatz %1 gespeichert (%2)")
                       .arg(m_storedId)
                       .arg(completed ? QStringLiteral("abgeschlossen") : QStringLiteral("unterbrochen"));
    // The number typed under is no longer the record's: where it went is said as well.
    if (moved)
        text += QStringLiteral(". Gespeichert unter der Nummer %1 (statt %2: diese war inzwischen an einem "
                               "anderen Arbeitsplatz vergeben)")
                    .arg(m_storedId)
                    .arg(m_shownId);
    m_view.showRecordSummary(text);
}

void RecordLifecycle::leaveEditing(std::optional<int> listed) {
    setState(State::Browse);
    m_original.reset();
    m_form.closeRecord();
    m_view.showPage(kOverview);
    m_view.ShowDataTabs(false);
    m_view.setEditingControls(false);
    m_view.showRecordSummary(QString());
    m_view.RefreshOverview(listed);
}

void RecordLifecycle::B_RueckgaengigClick() {
    Rueckgaengig(true);
}

void RecordLifecycle::Rueckgaengig(bool ask) {
    if (ask && !prompts().ask(QStringLiteral("Wollen Sie wirklich alle eingegebenen Daten verwerfen?")))
        return;
    m_store.recordDiscarded();
    leaveEditing();
}

void RecordLifecycle::B_DeleteClick() {
    // The record as the list shows it: the one the question names is the one deleted.
    const std::optional<RecordValue> listed = m_store.listedRecord();
    if (!listed)
        return;
    const auto text = [&](const char* column) {
        return listed->text(RecordTable::Stammdata, QString::fromLatin1(column)).trimmed();
    };
    const bool yes = prompts().ask(
        QStringLiteral("Wollen Sie wirklich folgenden Datensatz löschen?\r\n\r\n"
                       "ID: %1\r\nName: %2\r\nVorname: %3\r\nGeb-Datum: %4\r\n"
                       "PatNummer: %5\r\nFallNummer: %6")
            .arg(listed->id())
            .arg(text("NAME"), text("VORNAME"), text("GEB_DATUM"), text("PATNUMMER"), text("FALLNUMMER")));
    if (!yes)
        return;
    try {
        m_store.deleteRecord(*listed);
    } catch (const RecordConflictError&) {
        // Nothing deleted; the list shows the record as another workstation left it.
        m_view.RefreshOverview();
        throw;
    }
    m_view.showPage(kOverview);
    m_view.ShowDataTabs(false);
    // What a store before it said is no longer the latest news (it may name this record).
    m_view.showRecordSummary(QString());
    m_view.RefreshOverview();
    setState(State::Browse);
}

void RecordLifecycle::showRecordSummary(const RecordValue& record) {
    QString s;
    auto part = [&s](const QString& label, const QString& value) {
        if (!value.isEmpty())
            s += label + value + QStringLiteral("; ");
    };
    const auto text = [&](const char* column) {
        return record.text(RecordTable::Stammdata, QString::fromLatin1(column)).trimmed();
    };
    if (record.id() != 0)
        part(QStringLiteral("ID: "), QString::number(record.id()));
    part(QStringLiteral("Name: "), text("NAME"));
    part(QStringLiteral("Vorname: "), text("VORNAME"));
    part(QStringLiteral("GebDatum: "), text("GEB_DATUM"));
    part(QStringLiteral("PatNr: "), text("PATNUMMER"));
    part(QStringLiteral("FallNr: "), text("FALLNUMMER"));
    m_view.showRecordSummary(s);
}

void RecordLifecycle::DiscardOpenRecord() {
    if (isEditing())
        Rueckgaengig(false);
}
