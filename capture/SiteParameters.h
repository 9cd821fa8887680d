#pragma once

#include "CodeList.h"
#include "RecordValue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class RegIniFile;
class TEinr_ID_Dlg;
class TVersStufeDlg;

// The site's facility id and care level, in this one place: read from the site settings at
// start-up, asked for when missing, changed by the menu "Standort Parameter". New records take
// them from here.
class SiteParameters : public QObject {
    Q_OBJECT
public:
    explicit SiteParameters(QObject* parent = nullptr);

    const SiteValues& values() const { return m_values; }
    // Empty when none is set.
    const QString& Einr_ID() const { return m_values.einrId; }
    // -1 when none is set.
    int VersStufe() const { return m_values.versStufe; }

    void setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe);
    void setRegIni(RegIniFile* regIni) { m_regIni = regIni; }
    // The entries the care-level dialog offers (those of the care-level box).
    std::function<QList<TDB_Obj>()> careLevels;

    // Start-up steps 4 and 5: both values from the site settings, each asked for when missing.
    // A facility id that a record's field would refuse, or a care level its list does not
    // carry, counts as missing; the question then says why.
    void LoadSiteSettings();
    // The facility id of the site settings without asking: empty when none is set or the
    // one set would be refused (refusal, when given, then names it and why).
    QString storedFacilityId(QString* refusal = nullptr) const;
    // "Einrichtungs-ID ändern" and "Versorgungsstufe ändern": the dialog, and on OK the value
    // written to the site settings; the value changes only when it was written.
    void EinrichtungsIDndern();
    void Versorgungsstufendern();

Q_SIGNALS:
    // A facility id or care level is known from now on (read, or chosen and written).
    void facilityIdSet(const QString& id);
    void careLevelSet(int level);

private:
    RegIniFile& settings() const;

    RegIniFile* m_regIni = nullptr;
    TEinr_ID_Dlg* m_einrIdDlg = nullptr;
    TVersStufeDlg* m_versStufeDlg = nullptr;
    SiteValues m_values;
};
