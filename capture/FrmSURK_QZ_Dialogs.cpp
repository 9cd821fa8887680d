// The window's site settings (facility id, care level), the restriction of the overview by
// the search dialog, its sort order, and the export command.

#include "Clock.h"
#include "DLG_Einr_ID.h"
#include "DLG_SURK_Export.h"
#include "DLG_Search.h"
#include "DLG_SortOrder.h"
#include "DLG_VersStufe.h"
#include "DM_QZ3.h"
#include "FrmSURK_QZ.h"
#include "Prompts.h"
#include "RegIniFile.h"
#include "SurkError.h"
#include "VELKComponents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Section names in the site settings. kId is the one entry read and written under both the
// facility id and the care level sections. The search section holds one entry per search field and
// the sort order.
const QString kEinrIdKey = QStringLiteral("Einrichtungs-ID");
const QString kVersStufeKey = QStringLiteral("VersStufe");
const QString kSearchKey = QStringLiteral("SearchParams");
const QString kId = QStringLiteral("ID");

// The settings object is opened by the start-up before any of these commands can run.
RegIniFile& settings(RegIniFile* regIni) {
    // Every settings access in this file goes through here, so a missing settings object ends the
    // running command with a SurkError.
    if (!regIni)
        throw SurkError(QStringLiteral("Die Standort-Einstellungen sind nicht geöffnet."));
    return *regIni;
}

} // namespace

void TFormSURK_QZ3::LoadSiteSettings() {
    RegIniFile& reg = settings(RegIni);
    // The facility id is read trimmed, so " 1234 " is taken as "1234"; an empty result counts as
    // not set and leads to the prompt below.
    Einr_ID = reg.ReadString(kEinrIdKey, kId, QString()).trimmed();
    if (!Einr_ID.isEmpty()) {
        // A stored id is shown in the status bar and copied to the data module, and it locks the
        // record's id field.
        ShowFacilityId(Einr_ID);
        m_dm->Einr_ID = Einr_ID;
        DBEdit_Einr_ID->setEnabled(false);
    } else if (prompts().ask(
                   QStringLiteral("Hinweis: \r\nSie haben bislang noch keine \"Einrichtungs-ID\" für Ihre "
                                  "Einrichtung festgelegt.\r\n"
                                  "Sie haben nun die Möglichkeit Ihre \"Einrichtungs-ID\" einzugeben.\r\n\r\n"
                                  "Möchten Sie die Einrichtungs-ID jetzt eingeben?"))) {
        // The dialog starts with no id. If the user declines the prompt, the id stays unset until
        // the menu command is used.
        Einr_ID_Dlg->Einr_ID.clear();
        EinrichtungsIDndern1Click();
    }

    VersStufe = -1;
    // -1 is the default when no care level is stored, and any negative value counts as not set.
    VersStufe = reg.ReadInteger(kVersStufeKey, kId, -1);
    if (VersStufe < 0) {
        if (prompts().ask(
                QStringLiteral("Hinweis: \r\nSie haben bislang noch keine Versorgungsstufe für Ihre "
                               "Einrichtung festgelegt.\r\n"
                               "Sie haben nun die Möglichkeit Ihre Versorgungsstufe einzugeben.\r\n\r\n"
                               "Möchten Sie die Versorgungsstufe jetzt eingeben?"))) {
            // -1 clears the dialog's choice. Accepting stores the level through
            // Versorgungsstufendern1Click, which also locks the record's box.
            VersStufeDlg->VersStufe = -1;
            Versorgungsstufendern1Click();
        }
    } else {
        // A stored level, for example 2, goes to the data module and locks the record's care level
        // box.
        m_dm->VersStufe = VersStufe;
        CoB_VersStufe->setEnabled(false);
    }
}

void TFormSURK_QZ3::EinrichtungsIDndern1Click() {
    // The dialog opens with the current id; cancelling it changes nothing.
    Einr_ID_Dlg->Einr_ID = Einr_ID;
    if (Einr_ID_Dlg->exec() != QDialog::Accepted)
        return;
    const QString value = Einr_ID_Dlg->Einr_ID;
    // The window's copies change only when the setting is stored.
    if (!WriteRegString(kEinrIdKey, kId, value))
        return;
    Einr_ID = value;
    ShowFacilityId(value);
    m_dm->Einr_ID = value;
    DBEdit_Einr_ID->setEnabled(false);
}

void TFormSURK_QZ3::Versorgungsstufendern1Click() {
    // The dialog offers the same items as the record form's care level box.
    VersStufeDlg->CopyItemsFrom(CoB_VersStufe);
    VersStufeDlg->VersStufe = VersStufe;
    if (VersStufeDlg->exec() != QDialog::Accepted)
        return;
    const int value = VersStufeDlg->VersStufe;
    // A failed write leaves the window and the data module on the previous level.
    if (!WriteRegInteger(kVersStufeKey, kId, value))
        return;
    VersStufe = value;
    m_dm->VersStufe = value;
    CoB_VersStufe->setEnabled(false);
}

bool TFormSURK_QZ3::WriteRegString(const QString& section, const QString& ident, const QString& value) {
    // Passes the window's settings object to the free function of the same name and returns its
    // success flag; callers stop on false.
    return ::WriteRegString(settings(RegIni), section, ident, value);
}

bool TFormSURK_QZ3::WriteRegInteger(const QString& section, const QString& ident, int value) {
    return ::WriteRegInteger(settings(RegIni), section, ident, value);
}

// Fills the search dialog from the stored values. A missing entry gives an empty text or an
// unticked box.
void TFormSURK_QZ3::LoadSearchParams() {
    const RegIniFile& reg = settings(RegIni);
    auto text = [&reg](const char* ident) {
        return reg.ReadString(kSearchKey, QString::fromLatin1(ident), QString());
    };
    auto flag = [&reg](const char* ident) {
        // Only a stored 1 ticks a box, so a missing entry read as 0, or any other number such as
        // 2, leaves it unticked.
        return reg.ReadInteger(kSearchKey, QString::fromLatin1(ident), 0) == 1;
    };
    // A stored date the field's mask would refuse (written by an older version or by hand)
    // counts as empty: the dialog must never offer a value it would not let the user confirm.
    auto date = [&text](TVELKEdit* edit, const char* ident) {
        const QString stored = text(ident);
        edit->SetText(edit->acceptsText(stored) ? stored : QString());
    };
    TSearch_Dlg& d = *Search_Dlg;
    d.Edit_Nachname->setText(text("SearchName"));
    d.CB_NachName_Like->setChecked(flag("SearchNameLike"));
    d.Edit_Vorname->setText(text("SearchVName"));
    d.CB_Vorname_Like->setChecked(flag("SearchVNameLike"));
    d.Edit_VorgNr->setText(text("SearchEintrID"));
    date(d.Edit_An_Von, "SearchVon");
    date(d.Edit_An_Bis, "SearchBis");
    date(d.Edit_GebDatum, "SearchGebDat");
    d.Edit_SAP_PatNummer->setText(text("SearchPatNr"));
    d.Edit_SAP_FallNummer->setText(text("SearchFallNr"));
}

namespace {

// All three text roles are set, so the caption takes the colour whichever of them the style draws
// it with.
void setCaptionColour(QCheckBox* box, const QColor& colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}

} // namespace

// Runs on every toggle of the box. Ticking shows the restriction in red, enables the search button
// and opens the search dialog at once. Unticking drops the filter and its parameters and lists the
// records again in the current mode.
void TFormSURK_QZ3::CB_Fall_EinschrClick() {
    if (CB_Fall_Einschr->isChecked()) {
        CB_Fall_Einschr->setText(QStringLiteral("Anzeige ist eingeschränkt"));
        setCaptionColour(CB_Fall_Einschr, Qt::red);
        B_Search->setEnabled(true);
        B_SearchClick();
        return;
    }
    CB_Fall_Einschr->setText(QStringLiteral("Anzeige Einschränken"));
    setCaptionColour(CB_Fall_Einschr, Qt::black);
    B_Search->setEnabled(false);
    SearchFilter.clear();
    SearchParams.clear();
    RefreshOverview();
}

void TFormSURK_QZ3::B_SearchClick() {
    // Switching the restriction off is the box's unticking step, run by its signal.
    auto restrictionOff = [this] {
        SearchFilter.clear();
        SearchParams.clear();
        // Unticking emits toggled, which runs CB_Fall_EinschrClick. When the box is already
        // unticked no signal comes, so the handler is called directly; either way it runs once.
        if (CB_Fall_Einschr->isChecked())
            CB_Fall_Einschr->setChecked(false);
        else
            CB_Fall_EinschrClick();
    };

    // Accepting with a non-empty filter restricts the list. Accepting an empty filter, or
    // cancelling, switches the restriction off through the box, so its caption and button follow.
    if (Search_Dlg->exec() == QDialog::Accepted) {
        const QString filter = Search_Dlg->SearchFilter.trimmed();
        if (!filter.isEmpty()) {
            // The filter and its parameters are kept as a pair; openOverview brackets the filter
            // and binds these parameters with it.
            SearchFilter = filter;
            SearchParams = Search_Dlg->SearchParams;
            RefreshOverview();
        } else {
            restrictionOff();
        }

        // Stored for the next run; a failed write has shown its message and the others go on.
        const TSearch_Dlg& d = *Search_Dlg;
        WriteRegString(kSearchKey, QStringLiteral("SearchName"), d.Edit_Nachname->text().trimmed());
        WriteRegInteger(kSearchKey, QStringLiteral("SearchNameLike"),
                        d.CB_NachName_Like->isChecked() ? 1 : 0);
        WriteRegInteger(kSearchKey, QStringLiteral("SearchVNameLike"),
                        d.CB_Vorname_Like->isChecked() ? 1 : 0);
        WriteRegString(kSearchKey, QStringLiteral("SearchVName"), d.Edit_Vorname->text().trimmed());
        WriteRegString(kSearchKey, QStringLiteral("SearchEintrID"), d.Edit_VorgNr->text().trimmed());
        WriteRegString(kSearchKey, QStringLiteral("SearchVon"), d.Edit_An_Von->Text().trimmed());
        WriteRegString(kSearchKey, QStringLiteral("SearchBis"), d.Edit_An_Bis->Text().trimmed());
        WriteRegString(kSearchKey, QStringLiteral("SearchGebDat"), d.Edit_GebDatum->Text().trimmed());
        WriteRegString(kSearchKey, QStringLiteral("SearchPatNr"), d.Edit_SAP_PatNummer->text().trimmed());
        WriteRegString(kSearchKey, QStringLiteral("SearchFallNr"), d.Edit_SAP_FallNummer->text().trimmed());
    } else {
        restrictionOff();
    }
    // Runs on every path, including a cancelled dialog.
    UpdateRecordCount();
}

void TFormSURK_QZ3::PopupMenu1Popup() {
    // The stored order is read only until one has been confirmed; after that the popup starts from
    // the window's own order.
    if (SortOrderNotLoaded)
        SortOrder = settings(RegIni).ReadString(kSearchKey, QStringLiteral("SortOrder"), QString());
    SortOrderDlg->SortOrder = SortOrder;
    // Accepted: the list is reopened with the new order before the order is stored. From then on
    // the stored value is no longer reread.
    if (SortOrderDlg->exec() == QDialog::Accepted) {
        SortOrder = SortOrderDlg->SortOrder;
        RefreshOverview();
        WriteRegString(kSearchKey, QStringLiteral("SortOrder"), SortOrder);
        SortOrderNotLoaded = false;
    } else if (SortOrderNotLoaded) {
        // The stored order takes effect only once it has been confirmed.
        SortOrder.clear();
    }
}

void TFormSURK_QZ3::SURKExport1Click() {
    // The export covers the current year of the application clock for the window's facility id.
    SURK_Export_Dlg->open(appclock::today().year(), Einr_ID);
    // The export may have marked records as exported.
    RefreshOverview();
}
