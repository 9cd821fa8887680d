/*
 * Holds the site's facility id and care level and keeps them in step with the site settings.
 * LoadSiteSettings reads both values at start-up, drops one that a record could not take, and
 * offers to ask for a missing one through the same commands that change them later. setRegIni and
 * setDialogs must run first: settings() throws a SurkError while no settings object is set, and
 * the dialog pointers are used without a check. A value changes only after its dialog is accepted
 * and the value is written, and each known value is announced through facilityIdSet or
 * careLevelSet.
 */
#include "SiteParameters.h"

#include "DLG_Einr_ID.h"
#include "DLG_VersStufe.h"
#include "Prompts.h"
#include "RecordGate.h"
#include "RegIniFile.h"
#include "SurkError.h"

namespace {
const QString kEinrIdKey = QStringLiteral("Einrichtungs-ID");
const QString kVersStufeKey = QStringLiteral("VersStufe");
const QString kId = QStringLiteral("ID");
} // namespace

SiteParameters::SiteParameters(QObject* parent) : QObject(parent) {}

void SiteParameters::setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe) {
    m_einrIdDlg = einrId;
    m_versStufeDlg = versStufe;
}

// The settings object is opened by the start-up before any of these commands can run.
RegIniFile& SiteParameters::settings() const {
    if (!m_regIni)
        throw SurkError(QStringLiteral("Die Standort-Einstellungen sind nicht geöffnet."));
    return *m_regIni;
}

QString SiteParameters::storedFacilityId(QString* refusal) const {
    // The stored id is trimmed, and an absent entry reads as empty.
    const QString id = settings().ReadString(kEinrIdKey, kId, QString()).trimmed();
    // Edited by hand or written by an older version: an id that a record could not take (and
    // the facility-id dialog would refuse) is no facility id.
    const QString why = id.isEmpty() ? QString() : fieldValueRefusal(*recordField("DBEdit_Einr_ID"), id);
    if (refusal)
        *refusal = why.isEmpty() ? QString() : QStringLiteral("\"%1\": %2").arg(id, why);
    return why.isEmpty() ? id : QString();
}

void SiteParameters::LoadSiteSettings() {
    RegIniFile& reg = settings();
    QString refused;
    // refused is filled only when a non-empty id was refused, which chooses the wording of the
    // question below.
    m_values.einrId = storedFacilityId(&refused);
    const QString why =
        refused.isEmpty() ? QStringLiteral("Sie haben bislang noch keine \"Einrichtungs-ID\" für Ihre "
                                           "Einrichtung festgelegt.\r\n")
                          : QStringLiteral("Die gespeicherte \"Einrichtungs-ID\" kann nicht verwendet werden "
                                           "(%1).\r\n")
                                .arg(refused);
    // When the user declines the question, the id stays empty and no signal is sent.
    if (!m_values.einrId.isEmpty()) {
        Q_EMIT facilityIdSet(m_values.einrId);
    } else if (prompts().ask(
                   QStringLiteral("Hinweis: \r\n") + why +
                   QStringLiteral("Sie haben nun die Möglichkeit Ihre \"Einrichtungs-ID\" einzugeben.\r\n\r\n"
                                  "Möchten Sie die Einrichtungs-ID jetzt eingeben?"))) {
        m_einrIdDlg->Einr_ID.clear();
        EinrichtungsIDndern();
    }

    // Edited by hand or written by an older version: a care level its list does not carry is
    // no care level (a new record could never be completed with it).
    const int stored = reg.ReadInteger(kVersStufeKey, kId, -1);
    bool listed = false;
    // Without a careLevels callback the list is empty, so any stored level counts as unlisted and
    // is asked for again.
    for (const TDB_Obj& level : careLevels ? careLevels() : QList<TDB_Obj>())
        listed = listed || level.Code == stored;
    // A stored 2, for example, is kept only if some entry's Code is 2.
    m_values.versStufe = listed ? stored : -1;
    if (m_values.versStufe < 0) {
        const QString whyLevel =
            stored < 0 ? QStringLiteral("Sie haben bislang noch keine Versorgungsstufe für Ihre "
                                        "Einrichtung festgelegt.\r\n")
                       : QStringLiteral("Die gespeicherte Versorgungsstufe kann nicht verwendet werden (%1: "
                                        "keine Versorgungsstufe der Liste).\r\n")
                             .arg(stored);
        if (prompts().ask(
                QStringLiteral("Hinweis: \r\n") + whyLevel +
                QStringLiteral("Sie haben nun die Möglichkeit Ihre Versorgungsstufe einzugeben.\r\n\r\n"
                               "Möchten Sie die Versorgungsstufe jetzt eingeben?"))) {
            m_versStufeDlg->VersStufe = -1;
            Versorgungsstufendern();
        }
    } else {
        Q_EMIT careLevelSet(m_values.versStufe);
    }
}

void SiteParameters::EinrichtungsIDndern() {
    // The dialog opens on the current id, and Cancel leaves everything as it was.
    m_einrIdDlg->Einr_ID = m_values.einrId;
    if (m_einrIdDlg->exec() != QDialog::Accepted)
        return;
    const QString value = m_einrIdDlg->Einr_ID;
    // When writing fails the old id stays in m_values and no signal is sent, so the value in
    // memory remains the one last read or written.
    if (!WriteRegString(settings(), kEinrIdKey, kId, value))
        return;
    m_values.einrId = value;
    Q_EMIT facilityIdSet(value);
}

void SiteParameters::Versorgungsstufendern() {
    // The entries are fetched again on each call, so the dialog offers the care-level box's
    // current list.
    m_versStufeDlg->SetItems(careLevels ? careLevels() : QList<TDB_Obj>());
    m_versStufeDlg->VersStufe = m_values.versStufe;
    if (m_versStufeDlg->exec() != QDialog::Accepted)
        return;
    const int value = m_versStufeDlg->VersStufe;
    // As with the id, a failed write keeps the old level and sends no signal.
    if (!WriteRegInteger(settings(), kVersStufeKey, kId, value))
        return;
    m_values.versStufe = value;
    Q_EMIT careLevelSet(value);
}
