// The record lifecycle: new, change, complete, interrupt, discard and delete.

#include "CheckDatensatz.h"
#include "DM_QZ3.h"
#include "FrmSURK_QZ.h"
#include "Prompts.h"
#include "VELKComponents.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {
const QString kIsChecked = QStringLiteral("IS_CHECHKED");
}

TFormSURK_QZ3::EditState TFormSURK_QZ3::editState() const {
    // The start-up sequence ends by allowing the window to close, also after an error.
    if (m_state == EditState::Starting && CanClose)
        return EditState::Browse;
    return m_state;
}

void TFormSURK_QZ3::setEditingControls(bool editing) {
    B_Abschliesen->setEnabled(editing);
    B_Unterbrechen->setEnabled(editing);
    B_Rueckgaengig->setEnabled(editing);
    B_Neuer->setEnabled(!editing);
    DBNavigator1->setEnabled(!editing);
    if (editing) {
        B_Aendern->setEnabled(false);
        B_Delete->setEnabled(false);
    } else {
        B_Aendern->setEnabled(true);
        B_Delete->setEnabled(true);
    }
    m_pages->setTabVisible(m_pages->indexOf(TabSh_Ueberblick), !editing);
}

void TFormSURK_QZ3::B_NeuerClick() {
    MasterCursor& master = m_dm->IBTab_StammData();
    try {
        master.insert();
    } catch (...) {
        // A half-started record (no new id, no data row) must not stay behind.
        if (master.isEditing())
            master.cancel();
        throw;
    }
    m_state = EditState::New;
    PrepareNewRecord();
    ShowDataTabs(true);
    m_pages->setCurrentWidget(TabSh_Stammdaten);
    setEditingControls(true);
    CanClose = false;
    // Typing can start at once.
    DBEdit_Name->setFocus(Qt::OtherFocusReason);
}

void TFormSURK_QZ3::B_AendernClick() {
    MasterCursor& master = m_dm->IBTab_StammData();
    DetailCursor& data = m_dm->IBTab_SURK_QZ3_DATA();
    if (!master.hasCurrentRow())
        return;
    try {
        master.edit();
    } catch (const RecordConflictError&) {
        // Deleted at another workstation: the list shows what is there now.
        RefreshOverview();
        throw;
    }
    try {
        data.edit();
        m_state = EditState::Change;
        LoadRecordToControls();
    } catch (...) {
        m_state = EditState::Browse;
        data.cancel();
        master.cancel();
        throw;
    }

    const QString exportDate = m_dm->GetFieldText(QStringLiteral("EXPORT_DATE"), tsStammData);
    if (!exportDate.isEmpty()) {
        const bool yes =
            prompts().ask(QStringLiteral("Hinweis:\r\nDer Datensatz wurde bereits am %1 exportiert!\r\n\r\n"
                                         "Wollen Sie den Datensatz wirklich bearbeiten?")
                              .arg(exportDate));
        if (!yes) {
            Rueckgaengig(false);
            return;
        }
    }

    ApplySiteDefaultsForChange();
    // From now on the record counts as interrupted until it passes "Abschließen" again.
    m_dm->SetFieldInt(0, kIsChecked, tsStammData);
    ShowRecordSummary();
    m_pages->setCurrentWidget(TabSh_Stammdaten);
    ShowDataTabs(true);
    setEditingControls(true);
    CanClose = false;
    DBEdit_Name->setFocus(Qt::OtherFocusReason);
}

void TFormSURK_QZ3::B_AbschliesenClick() {
    if (!commitRecordInput())
        return;
    CheckEnvironment env;
    env.recomputeAge = [this] {
        CalcAge();
        return DBEdit_Alter1->AsInteger();
    };
    const CheckOutcome outcome = CheckDatensatz(ReadCheckInput(), env);
    if (!outcome.passed) {
        if (QWidget* p = page(outcome.page))
            m_pages->setCurrentWidget(p);
        if (!outcome.focus.isEmpty())
            if (auto* w = findChild<QWidget*>(outcome.focus); w && w->isEnabled())
                w->setFocus(Qt::OtherFocusReason);
        prompts().info(outcome.message);
        return;
    }
    const int before = m_dm->GetFieldInt(kIsChecked, tsStammData);
    m_dm->SetFieldInt(1, kIsChecked, tsStammData);
    try {
        storeRecord();
    } catch (...) {
        // Not stored: the record must not keep the completed mark, or a later "Unterbrechen"
        // would store it as completed without the check. The store's own error is the one
        // shown.
        try {
            if (m_dm->IBTab_StammData().isEditing())
                m_dm->SetFieldInt(before, kIsChecked, tsStammData);
        } catch (...) {
        }
        throw;
    }
    // Stored: whatever fails from here on (refreshing the list) is reported as itself.
    leaveEditing();
}

void TFormSURK_QZ3::B_UnterbrechenClick() {
    if (!commitRecordInput())
        return;
    storeRecord();
    leaveEditing();
}

void TFormSURK_QZ3::storeRecord() {
    StoreControlsToRecord();
    flushBoundEdits();
    m_dm->StoreRecord();
}

void TFormSURK_QZ3::leaveEditing() {
    m_state = EditState::Browse;
    // A hidden tab cannot become the current one: show it first.
    m_pages->setTabVisible(m_pages->indexOf(TabSh_Ueberblick), true);
    m_pages->setCurrentWidget(TabSh_Ueberblick);
    ShowDataTabs(false);
    setEditingControls(false);
    // setText, unlike clear, tells screen readers that the panel is empty now.
    statusPanel(2)->setText(QString());
    CanClose = true;
    RefreshOverview();
}

void TFormSURK_QZ3::B_RueckgaengigClick() {
    Rueckgaengig(true);
}

void TFormSURK_QZ3::Rueckgaengig(bool ask) {
    if (ask && !prompts().ask(QStringLiteral("Wollen Sie wirklich alle eingegebenen Daten verwerfen?")))
        return;
    m_dm->IBTab_SURK_QZ3_DATA().cancel();
    m_dm->IBTab_StammData().cancel();
    leaveEditing();
}

void TFormSURK_QZ3::B_DeleteClick() {
    if (!m_dm->IBTab_StammData().hasCurrentRow())
        return;
    const std::unique_ptr<TPers_Data> pers = m_dm->GetPersData();
    const bool yes =
        prompts().ask(QStringLiteral("Wollen Sie wirklich folgenden Datensatz löschen?\r\n\r\n"
                                     "ID: %1\r\nName: %2\r\nVorname: %3\r\nGeb-Datum: %4\r\n"
                                     "PatNummer: %5\r\nFallNummer: %6")
                          .arg(pers->ID)
                          .arg(pers->Name, pers->Vorname, pers->GebDatum, pers->PatNr, pers->FallNr));
    if (!yes)
        return;
    try {
        m_dm->DeleteRecord(pers->ID);
    } catch (const RecordConflictError&) {
        // Nothing deleted; the list shows the record as another workstation left it.
        RefreshOverview();
        throw;
    }
    m_pages->setCurrentWidget(TabSh_Ueberblick);
    ShowDataTabs(false);
    RefreshOverview();
    CanClose = true;
}

void TFormSURK_QZ3::ShowRecordSummary() {
    const std::unique_ptr<TPers_Data> p = m_dm->GetPersData();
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
    statusPanel(2)->setText(s);
}

void TFormSURK_QZ3::DiscardOpenRecord() {
    const EditState state = editState();
    if (state == EditState::New || state == EditState::Change)
        Rueckgaengig(false);
}
