#include "RecordForm.h"

#include "Clock.h"
#include "ErrorApplication.h"
#include "RecordPages.h"
#include "VELKComponents.h"

#include <QComboBox>
#include <QWidget>

RecordForm::RecordForm(RecordPages& pages, QObject* parent) : QObject(parent), m_pages(pages) {
    // Every reaction runs guarded, so an error ends only that reaction.
    auto* birth = qobject_cast<TVELKCostomEdit*>(pages.editor("DBEdit_GebDatum").widget());
    auto* anaesthesia = qobject_cast<TVELKCostomEdit*>(pages.editor("DBEdit_An_Datum1").widget());
    connect(birth, &TVELKCostomEdit::exited, this, [this] { guarded([this] { DBEdit_GebDatumExit(); }); });
    connect(anaesthesia, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_An_Datum1Exit(); }); });
    // The copy follows every change of the sex, whatever made it (the list, a key, a screen
    // reader, the program).
    auto* sex = qobject_cast<QComboBox*>(pages.editor("CoB_Geschlecht1").widget());
    connect(sex, &QComboBox::currentIndexChanged, this, [this] { CoB_Geschlecht1Exit(); });
}

void RecordForm::FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath) {
    auto fill = [&](const RecordField& f) {
        const QString section = QString::fromLatin1(f.codeList);
        if (!m_entries.contains(section)) {
            const QList<TDB_Obj> entries = ReadCodeList(ini, section, iniPath);
            m_entries.insert(section, entries);
            QList<int>& codes = m_codes[section];
            for (const TDB_Obj& e : entries)
                codes << e.Code;
        }
        m_pages.editor(f).setEntries(m_entries.value(section));
    };
    for (const FieldKind kind : {FieldKind::Combo, FieldKind::YesNo})
        for (const RecordField& f : recordFields()) {
            if (f.kind != kind || *f.mirrorOf)
                continue;
            fill(f);
            for (const RecordField& copy : recordFields())
                if (qstrcmp(copy.mirrorOf, f.control) == 0)
                    fill(copy);
        }
}

void RecordForm::showRecord(const RecordValue& record, const QStringList& locked) {
    m_shown = record;
    m_pages.state().recordOpen = true;
    for (const RecordField& f : recordFields()) {
        FieldEditor& e = m_pages.editor(f);
        e.setValue(record.value(f));
        e.widget()->setEnabled(!f.has(Disabled) && !locked.contains(f.controlName()));
    }
    m_pages.ShowAVBGroups(record.number(RecordTable::Data, QStringLiteral("AVB_VORH")) == 1);
}

RecordValue RecordForm::record() const {
    RecordValue r = m_shown;
    // The derived fields only show what their sources give; the value makes them again.
    for (const RecordField& f : recordFields())
        if (!f.isDerived())
            r.setValue(f, m_pages.editor(f).value());
    return r;
}

void RecordForm::lockField(const char* name) {
    m_pages.editor(name).widget()->setEnabled(false);
}

void RecordForm::closeRecord() {
    m_pages.state().recordOpen = false;
}

void RecordForm::setLocked(bool locked) {
    m_pages.state().commandRunning = locked;
}

bool RecordForm::commitRecordInput() {
    // Every field is checked, not only the one in focus: a click that reaches the window in
    // one pass of the event loop runs the command before a refused field has taken the focus
    // back, and a shortcut runs it before the field in focus has been left at all.
    return TVELKCostomEdit::commitInputs(m_pages.edits());
}

void RecordForm::focusFirstField() {
    m_pages.editor(recordFields().constFirst()).widget()->setFocus(Qt::OtherFocusReason);
}

void RecordForm::CalcAge() {
    // A date that is no calendar date raises; the age then stays as it was.
    const QString birth = m_pages.editor("DBEdit_GebDatum").value().toString();
    const QString anaesthesia = m_pages.editor("DBEdit_An_Datum1").value().toString();
    const QDate today = appclock::today();
    (void)ageFromDates(birth, anaesthesia, today);
    // An age from a mistaken pair of dates, or one the field cannot hold, is never shown.
    const std::optional<int> age = storableAge(birth, anaesthesia, today);
    for (const RecordField& f : recordFields())
        if (f.has(Computed))
            m_pages.editor(f).setValue(age ? QVariant(*age) : QVariant());
}

void RecordForm::DBEdit_GebDatumExit() {
    CalcAge();
}

void RecordForm::DBEdit_An_Datum1Exit() {
    m_pages.editor("DBEdit_An_Datum2").setValue(m_pages.editor("DBEdit_An_Datum1").value());
    CalcAge();
}

void RecordForm::CoB_Geschlecht1Exit() {
    m_pages.editor("CoB_Geschlecht2").setValue(m_pages.editor("CoB_Geschlecht1").value());
}
