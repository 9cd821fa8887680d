#pragma once

#include "CodeList.h"
#include "RecordLifecycle.h"
#include "RecordValue.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class RecordPages;
class TCodeDecodeIniFile;

// The record in the record tabs: it is shown from a record value and given back as one, each
// field through its editor. What the form does beyond that is what the user sees while typing:
// the copied sex and anaesthesia date and the age follow the fields they come from. The values
// the program derives are made again for storing from the value itself (RecordValue::toStore).
class RecordForm : public QObject, public RecordLifecycle::Form {
    Q_OBJECT
public:
    explicit RecordForm(RecordPages& pages, QObject* parent = nullptr);

    // Start-up step 2h: every choice field from its code list, the combo boxes first (a copy
    // right after the box it copies), then the yes/no groups.
    void FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath);

    // RecordLifecycle::Form
    void showRecord(const RecordValue& record, const QStringList& locked) override;
    RecordValue record() const override;
    void closeRecord() override;
    bool commitRecordInput() override;
    void focusFirstField() override;
    ChoiceCodes choiceCodes() const override { return m_codes; }
    void setLocked(bool locked) override;

    // The age from the two date fields into both age fields: empty when it cannot be computed
    // (a date missing, the birth after the anaesthesia, the anaesthesia after today) or lies
    // outside the field's bounds. SurkError for a date that is no calendar date (the age then
    // stays).
    void CalcAge();

    // A site value became known: its header field is locked until a record opens (which locks
    // it as the record's value asks).
    void lockField(const char* name);

    // The care-level entries (for the care-level dialog).
    QList<TDB_Obj> careLevels() const { return m_entries.value(QStringLiteral("VERSSTUFE")); }

public Q_SLOTS:
    // Leaving the birth date or the anaesthesia date recomputes the age; the anaesthesia date
    // is copied into the data row's field first. The sex is copied whenever it changes.
    void DBEdit_GebDatumExit();
    void DBEdit_An_Datum1Exit();
    void CoB_Geschlecht1Exit();

private:
    RecordPages& m_pages;
    // The record as it was shown: what the fields give back is put over it.
    RecordValue m_shown;
    QHash<QString, QList<TDB_Obj>> m_entries;
    ChoiceCodes m_codes;
};
