#pragma once

#include "CheckDatensatz.h"
#include "CodeList.h"
#include "RecordLifecycle.h"

#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class RecordPages;
class SiteParameters;
class TCodeDecodeIniFile;
class TDataModule_QZ3;
class TVELKDBEdit;

// The record in the record tabs: each operation walks the field table. Masked edits show
// their column of the current rows and write into it; the choice controls get their codes
// here (load) and give them back (store). The special rules stay explicit code: the copied
// sex and anaesthesia date, the age, the adverse events dropped without "AVB vorhanden",
// the technical fields and the site defaults of the header fields.
class RecordBinding : public QObject, public RecordLifecycle::Form {
    Q_OBJECT
public:
    RecordBinding(RecordPages& pages, TDataModule_QZ3& dm, const SiteParameters& site,
                  QObject* parent = nullptr);

    // Start-up step 2h: every choice control from its code list, the combo boxes first (a
    // copy right after the box it copies), then the yes/no groups.
    void FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath);

    // Controls for the new rows ("Neuer"), from the current rows ("Ändern"), into the
    // current rows ("Unterbrechen", "Abschließen").
    void PrepareNewRecord() override;
    void LoadRecordToControls() override;
    void StoreControlsToRecord();
    // Site defaults of the header fields for a record opened for change.
    void ApplySiteDefaultsForChange() override;

    // The age from the two date edits into both age fields; SurkError for a date that is no
    // calendar date (the age then stays).
    void CalcAge();
    // CalcAge, then the age field read back as the check reads it.
    int recomputeAge() override;
    // The values the plausibility check reads.
    CheckInput ReadCheckInput() const override;

    // The leave check of every bound field before a store command writes anything; false when
    // a field refused its text (the focus is then in it).
    bool commitRecordInput() override;
    // StoreControlsToRecord, and the text of every bound edit into its column.
    void writeRecord() override;
    // Typing starts in the first field.
    void focusFirstField() override;

    // The care-level entries (for the care-level dialog).
    QList<TDB_Obj> careLevels() const;
    // A site value became known: its header field is locked.
    void lockFacilityId();
    void lockCareLevel();

public Q_SLOTS:
    // Leaving the birth date or the anaesthesia date recomputes the age; the anaesthesia date
    // is copied into the data row first. Leaving the sex copies it to its mirror.
    void DBEdit_GebDatumExit();
    void DBEdit_An_Datum1Exit();
    void CoB_Geschlecht1Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    RecordPages& m_pages;
    TDataModule_QZ3& m_dm;
    const SiteParameters& m_site;
    QList<TVELKDBEdit*> m_boundEdits;
    // The fields the special rules name.
    TVELKDBEdit* m_gebDatum;
    TVELKDBEdit* m_anDatum1;
    TVELKDBEdit* m_anDatum2;
    TVELKDBEdit* m_alter1;
    TVELKDBEdit* m_alter2;
    TVELKDBEdit* m_einrId;
    TVELKDBEdit* m_datensatzNr;
    TVELKDBEdit* m_erfassSyst;
    TVELKDBEdit* m_version;
    QComboBox* m_geschlecht1;
    QComboBox* m_geschlecht2;
    QComboBox* m_versStufe;
};
