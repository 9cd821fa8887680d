#include "RecordLifecycle.h"

#include "DM_QZ3.h"
#include "EndSignals.h"
#include "Prompts.h"
#include "RecordFields.h"

#include <exception>
#include <memory>

namespace {
const QString kIsChecked = QStringLiteral("IS_CHECHKED");
const QString kEintragId = QStringLiteral("EINTRAG_ID");
const QString kOverview = QStringLiteral("TabSh_Ueberblick");
const QString kFirstRecordTab = QStringLiteral("TabSh_Stammdaten");
} // namespace

RecordLifecycle::RecordLifecycle(TDataModule_QZ3& dm, Form& form, View& view)
    : m_dm(dm), m_form(form), m_view(view) {}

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

void RecordLifecycle::startupEnded() {
    if (m_state == State::Starting)
        m_state = State::Browse;
    if (m_closeAfterStartup) {
        m_closeAfterStartup = false;
        m_view.closeLater();
    }
}

void RecordLifecycle::abandon() {
    m_state = State::Browse;
}

void RecordLifecycle::enterEditing(State state) {
    m_state = state;
    m_view.ShowDataTabs(true);
    m_view.showPage(kFirstRecordTab);
    m_view.setEditingControls(true);
    // Typing can start at once.
    m_form.focusFirstField();
}

void RecordLifecycle::B_NeuerClick() {
    try {
        m_dm.IBTab_StammData().insert();
        m_state = State::New;
        // The number shown while the record is typed; storing may move it on (another
        // workstation took it meanwhile).
        m_shownId = m_dm.GetFieldInt(kEintragId, tsStammData);
        m_view.showRecordSummary(QString());
        m_form.PrepareNewRecord();
        enterEditing(State::New);
    } catch (...) {
        // A half-started record (no new id, no data row, a default its column refused) must
        // not stay behind.
        abandonOpening();
        throw;
    }
}

void RecordLifecycle::abandonOpening() {
    try {
        DetailCursor& data = m_dm.IBTab_SURK_QZ3_DATA();
        MasterCursor& master = m_dm.IBTab_StammData();
        if (data.isEditing())
            data.cancel();
        if (master.isEditing())
            master.cancel();
    } catch (...) {
        // The error that ended the opening is the one shown.
    }
    m_state = State::Browse;
    try {
        leaveEditing();
    } catch (...) {
    }
}

void RecordLifecycle::B_AendernClick() {
    MasterCursor& master = m_dm.IBTab_StammData();
    DetailCursor& data = m_dm.IBTab_SURK_QZ3_DATA();
    if (!master.hasCurrentRow())
        return;
    try {
        master.edit();
    } catch (const RecordConflictError&) {
        // Deleted at another workstation: the list shows what is there now.
        m_view.RefreshOverview();
        throw;
    }
    // Whatever fails from here on (a site default the column refuses, a summary) abandons
    // both rows, so that the window never shows Browse over rows in edit.
    try {
        data.edit();
        m_state = State::Change;
        m_form.LoadRecordToControls();

        const QString exportDate = m_dm.GetFieldText(QStringLiteral("EXPORT_DATE"), tsStammData);
        if (!exportDate.isEmpty()) {
            const bool yes = prompts().ask(
                QStringLiteral("Hinweis:\r\nDer Datensatz wurde bereits am %1 exportiert!\r\n\r\n"
                               "Wollen Sie den Datensatz wirklich bearbeiten?")
                    .arg(exportDate));
            if (!yes) {
                Rueckgaengig(false);
                return;
            }
        }

        m_form.ApplySiteDefaultsForChange();
        // From now on the record counts as interrupted until it passes "Abschließen" again.
        m_dm.SetFieldInt(0, kIsChecked, tsStammData);
        ShowRecordSummary();
        enterEditing(State::Change);
    } catch (...) {
        abandonOpening();
        throw;
    }
}

void RecordLifecycle::B_AbschliesenClick() {
    if (!m_form.commitRecordInput())
        return;
    CheckEnvironment env;
    env.recomputeAge = [this] { return m_form.recomputeAge(); };
    env.mandatory = mandatoryFields();
    const CheckOutcome outcome = CheckDatensatz(m_form.ReadCheckInput(), env);
    if (!outcome.passed) {
        m_view.showPage(outcome.page);
        if (!outcome.focus.isEmpty())
            m_view.focusControl(outcome.focus);
        prompts().info(outcome.message);
        return;
    }
    const int before = m_dm.GetFieldInt(kIsChecked, tsStammData);
    m_dm.SetFieldInt(1, kIsChecked, tsStammData);
    // Not stored: the record must not keep the completed mark, or a later "Unterbrechen"
    // would store it as completed without the check. The store's own error is the one shown.
    const auto keepUnchecked = [&] {
        try {
            if (m_dm.IBTab_StammData().isEditing())
                m_dm.SetFieldInt(before, kIsChecked, tsStammData);
        } catch (...) {
        }
    };
    bool stored = false;
    try {
        stored = storeRecord();
    } catch (...) {
        keepUnchecked();
        throw;
    }
    if (!stored) {
        keepUnchecked();
        return;
    }
    // Stored: whatever fails from here on (refreshing the list) is reported as itself.
    leaveStored();
}

void RecordLifecycle::B_UnterbrechenClick() {
    if (!m_form.commitRecordInput())
        return;
    if (storeRecord())
        leaveStored();
}

bool RecordLifecycle::storeRecord() {
    for (;;) {
        try {
            m_form.writeRecord();
            m_storedId = m_dm.StoreRecord();
            return true;
        } catch (const RowRefusedError& refused) {
            // As a failed check: the field's tab in front, the field in focus, then why.
            if (!refused.page().isEmpty())
                m_view.showPage(refused.page());
            if (!refused.control().isEmpty())
                m_view.focusControl(refused.control());
            prompts().info(refused.message());
            return false;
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
void RecordLifecycle::leaveStored() {
    const bool moved = m_state == State::New && m_storedId != m_shownId;
    leaveEditing();
    if (moved)
        m_view.showRecordSummary(
            QStringLiteral("Gespeichert unter der Nummer %1 (statt %2: diese war inzwischen an einem anderen "
                           "Arbeitsplatz vergeben)")
                .arg(m_storedId)
                .arg(m_shownId));
}

void RecordLifecycle::leaveEditing() {
    m_state = State::Browse;
    m_view.showPage(kOverview);
    m_view.ShowDataTabs(false);
    m_view.setEditingControls(false);
    m_view.showRecordSummary(QString());
    m_view.RefreshOverview();
}

void RecordLifecycle::B_RueckgaengigClick() {
    Rueckgaengig(true);
}

void RecordLifecycle::Rueckgaengig(bool ask) {
    if (ask && !prompts().ask(QStringLiteral("Wollen Sie wirklich alle eingegebenen Daten verwerfen?")))
        return;
    // The window leaves the record in any case; an error on the way is shown afterwards.
    std::exception_ptr failed;
    for (TableCursor* cursor : {static_cast<TableCursor*>(&m_dm.IBTab_SURK_QZ3_DATA()),
                                static_cast<TableCursor*>(&m_dm.IBTab_StammData())}) {
        try {
            cursor->cancel();
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    leaveEditing();
    if (failed)
        std::rethrow_exception(failed);
}

void RecordLifecycle::B_DeleteClick() {
    if (!m_dm.IBTab_StammData().hasCurrentRow())
        return;
    const std::unique_ptr<TPers_Data> pers = m_dm.GetPersData();
    const bool yes =
        prompts().ask(QStringLiteral("Wollen Sie wirklich folgenden Datensatz löschen?\r\n\r\n"
                                     "ID: %1\r\nName: %2\r\nVorname: %3\r\nGeb-Datum: %4\r\n"
                                     "PatNummer: %5\r\nFallNummer: %6")
                          .arg(pers->ID)
                          .arg(pers->Name, pers->Vorname, pers->GebDatum, pers->PatNr, pers->FallNr));
    if (!yes)
        return;
    try {
        m_dm.DeleteRecord(pers->ID);
    } catch (const RecordConflictError&) {
        // Nothing deleted; the list shows the record as another workstation left it.
        m_view.RefreshOverview();
        throw;
    }
    m_view.showPage(kOverview);
    m_view.ShowDataTabs(false);
    m_view.RefreshOverview();
    m_state = State::Browse;
}

void RecordLifecycle::ShowRecordSummary() {
    const std::unique_ptr<TPers_Data> p = m_dm.GetPersData();
    QString s;
    auto part = [&s](const QString& label, const QString& value) {
        if (!value.isEmpty())
            s += label + value + QStringLiteral("; ");
    };
    if (p->ID != 0)
        part(QStringLiteral("ID: "), QString::number(p->ID));
    part(QStringLiteral("Name: "), p->Name);
    part(QStringLiteral("Vorname: "), p->Vorname);
    part(QStringLiteral("GebDatum: "), p->GebDatum);
    part(QStringLiteral("PatNr: "), p->PatNr);
    part(QStringLiteral("FallNr: "), p->FallNr);
    m_view.showRecordSummary(s);
}

void RecordLifecycle::DiscardOpenRecord() {
    if (isEditing())
        Rueckgaengig(false);
}
