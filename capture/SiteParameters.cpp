#include "SiteParameters.h"

#include "DLG_Einr_ID.h"
#include "DLG_VersStufe.h"
#include "DM_QZ3.h"
#include "Prompts.h"
#include "RecordGate.h"
#include "RegIniFile.h"
#include "SurkError.h"

namespace {
const QString kEinrIdKey = QStringLiteral("Einrichtungs-ID");
const QString kVersStufeKey = QStringLiteral("VersStufe");
const QString kId = QStringLiteral("ID");
} // namespace

SiteParameters::SiteParameters(TDataModule_QZ3& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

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
    m_einrId = storedFacilityId(&refused);
    const QString why =
        refused.isEmpty() ? QStringLiteral("Sie haben bislang noch keine \"Einrichtungs-ID\" für Ihre "
                                           "Einrichtung festgelegt.\r\n")
                          : QStringLiteral("Die gespeicherte \"Einrichtungs-ID\" kann nicht verwendet werden "
                                           "(%1).\r\n")
                                .arg(refused);
    if (!m_einrId.isEmpty()) {
        m_dm.Einr_ID = m_einrId;
        Q_EMIT facilityIdSet(m_einrId);
    } else if (prompts().ask(
                   QStringLiteral("Hinweis: \r\n") + why +
                   QStringLiteral("Sie haben nun die Möglichkeit Ihre \"Einrichtungs-ID\" einzugeben.\r\n\r\n"
                                  "Möchten Sie die Einrichtungs-ID jetzt eingeben?"))) {
        m_einrIdDlg->Einr_ID.clear();
        EinrichtungsIDndern();
    }

    m_versStufe = -1;
    m_versStufe = reg.ReadInteger(kVersStufeKey, kId, -1);
    if (m_versStufe < 0) {
        if (prompts().ask(
                QStringLiteral("Hinweis: \r\nSie haben bislang noch keine Versorgungsstufe für Ihre "
                               "Einrichtung festgelegt.\r\n"
                               "Sie haben nun die Möglichkeit Ihre Versorgungsstufe einzugeben.\r\n\r\n"
                               "Möchten Sie die Versorgungsstufe jetzt eingeben?"))) {
            m_versStufeDlg->VersStufe = -1;
            Versorgungsstufendern();
        }
    } else {
        m_dm.VersStufe = m_versStufe;
        Q_EMIT careLevelSet(m_versStufe);
    }
}

void SiteParameters::EinrichtungsIDndern() {
    m_einrIdDlg->Einr_ID = m_einrId;
    if (m_einrIdDlg->exec() != QDialog::Accepted)
        return;
    const QString value = m_einrIdDlg->Einr_ID;
    if (!WriteRegString(settings(), kEinrIdKey, kId, value))
        return;
    m_einrId = value;
    m_dm.Einr_ID = value;
    Q_EMIT facilityIdSet(value);
}

void SiteParameters::Versorgungsstufendern() {
    m_versStufeDlg->SetItems(careLevels ? careLevels() : QList<TDB_Obj>());
    m_versStufeDlg->VersStufe = m_versStufe;
    if (m_versStufeDlg->exec() != QDialog::Accepted)
        return;
    const int value = m_versStufeDlg->VersStufe;
    if (!WriteRegInteger(settings(), kVersStufeKey, kId, value))
        return;
    m_versStufe = value;
    m_dm.VersStufe = value;
    Q_EMIT careLevelSet(value);
}
