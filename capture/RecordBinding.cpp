#include "RecordBinding.h"

#include "ChoiceBinding.h"
#include "Clock.h"
#include "CursorColumnSource.h"
#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "RecordFields.h"
#include "RecordPages.h"
#include "RecordValue.h"
#include "SiteParameters.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QApplication>
#include <QComboBox>

namespace {

TTableSel tableOf(const RecordField& f) {
    return f.table == RecordTable::Stammdata ? tsStammData : tsData;
}

// The current row of a cursor as the gate reads it.
QVariantHash rowValues(const TableCursor& cursor) {
    QVariantHash row;
    const QVector<QVariant>& values = cursor.currentValues();
    const QList<CursorColumn>& columns = cursor.columns();
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i)
        row.insert(columns[i].name.toUpper(), values[i]);
    return row;
}

// The three adverse events' combo boxes.
bool isAdverseEvent(const RecordField& f) {
    return qstrncmp(f.group, "GroupBox_AVB", 12) == 0;
}

} // namespace

RecordBinding::RecordBinding(RecordPages& pages, TDataModule_QZ3& dm, const SiteParameters& site,
                             QObject* parent)
    : QObject(parent), m_pages(pages), m_dm(dm), m_site(site),
      m_gebDatum(pages.control<TVELKDBEdit>("DBEdit_GebDatum")),
      m_anDatum1(pages.control<TVELKDBEdit>("DBEdit_An_Datum1")),
      m_anDatum2(pages.control<TVELKDBEdit>("DBEdit_An_Datum2")),
      m_alter1(pages.control<TVELKDBEdit>("DBEdit_Alter1")),
      m_alter2(pages.control<TVELKDBEdit>("DBEdit_Alter2")),
      m_einrId(pages.control<TVELKDBEdit>("DBEdit_Einr_ID")),
      m_datensatzNr(pages.control<TVELKDBEdit>("DBEdit_DatensatzNr")),
      m_erfassSyst(pages.control<TVELKDBEdit>("DBEdit_ErfassSyst")),
      m_version(pages.control<TVELKDBEdit>("DBEdit_Version")),
      m_geschlecht1(pages.control<QComboBox>("CoB_Geschlecht1")),
      m_geschlecht2(pages.control<QComboBox>("CoB_Geschlecht2")),
      m_versStufe(pages.control<QComboBox>("CoB_VersStufe")), m_computedAge(MaskNoValue) {
    for (const RecordField& f : recordFields()) {
        if (f.kind != FieldKind::Edit)
            continue;
        auto* e = static_cast<TVELKDBEdit*>(pages.control(f));
        e->setColumnSource(new CursorColumnSource(dm.cursor(tableOf(f)), f.columnName(), e));
        m_boundEdits.append(e);
    }
    // Every reaction runs guarded, so an error ends only that reaction.
    connect(m_gebDatum, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_GebDatumExit(); }); });
    connect(m_anDatum1, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_An_Datum1Exit(); }); });
    // The copy follows every change of the sex, whatever made it (the list, a key, a screen
    // reader, the program).
    connect(m_geschlecht1, &QComboBox::currentIndexChanged, this, [this] { CoB_Geschlecht1Exit(); });

    // Nothing reaches the rows past the field table, whatever set it.
    dm.setRowGate([](const TableCursor& master, const TableCursor& data) {
        const std::optional<FieldRefusal> refused =
            RecordValue::fromRows(rowValues(master), rowValues(data)).judge(appclock::today(), {});
        if (!refused)
            return;
        const RecordField* at = refused->correctedIn;
        throw RowRefusedError(refused->message(), at ? at->controlName() : QString(),
                              QString::fromLatin1((at ? at : refused->field)->page));
    });
}

void RecordBinding::FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath) {
    auto fill = [&](const RecordField& f) {
        const QString section = QString::fromLatin1(f.codeList);
        QWidget* w = m_pages.control(f);
        if (f.kind == FieldKind::Combo) {
            auto* combo = static_cast<QComboBox*>(w);
            FillComboFromCodeList(ini, iniPath, section, combo);
            combo->setCurrentIndex(-1);
        } else {
            FillRadioGroupFromCodeList(ini, iniPath, section, static_cast<TRadioGroup*>(w));
        }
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

void RecordBinding::PrepareNewRecord() {
    // The care level is cleared too; the site defaults below choose it again.
    for (const RecordField& f : recordFields())
        if (f.kind == FieldKind::Combo)
            static_cast<QComboBox*>(m_pages.control(f))->setCurrentIndex(-1);

    const QString& einrId = m_site.Einr_ID();
    if (!einrId.isEmpty()) {
        m_einrId->SetText(einrId);
        m_einrId->setEnabled(false);
    } else {
        if (!m_einrId->Text().isEmpty())
            m_einrId->SetText(QString());
        m_einrId->setEnabled(true);
    }
    const int level = m_site.VersStufe();
    if (level > 0) {
        m_versStufe->setCurrentIndex(ComboIndexOfCode(m_versStufe, level));
        m_versStufe->setEnabled(false);
    } else {
        m_versStufe->setCurrentIndex(-1);
        m_versStufe->setEnabled(true);
    }

    // "Nein" everywhere, in the normal colour; the adverse events are hidden with it.
    for (const RecordField& f : recordFields())
        if (f.kind == FieldKind::YesNo)
            SetRadioIndex(static_cast<TRadioGroup*>(m_pages.control(f)), 0);
}

void RecordBinding::LoadRecordToControls() {
    // A copy shows what the field it copies holds. A NULL yes/no column reads as code 0.
    for (const RecordField& f : recordFields()) {
        if (!f.isChoice())
            continue;
        const RecordField& source = *f.mirrorOf ? *recordField(f.mirrorOf) : f;
        QWidget* w = m_pages.control(f);
        if (f.kind == FieldKind::Combo)
            LoadComboBox(m_dm, static_cast<QComboBox*>(w), source.columnName(), QString(), tableOf(source));
        else
            LoadRadioGroup(m_dm, static_cast<TRadioGroup*>(w), source.columnName(), QStringLiteral("0"),
                           tableOf(source));
    }
    m_pages.ShowAVBGroups(m_pages.control<TRadioGroup>("RG_AVB_vorh")->itemIndex() > 0);

    // Technical fields, refilled when found empty.
    const QString nr = m_dm.GetFieldText(QStringLiteral("DATENSATZNR"), tsData);
    m_datensatzNr->SetText(
        nr.isEmpty() ? QString::number(m_dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData)) : nr);
    const QString sys = m_dm.GetFieldText(QStringLiteral("ERFASSSYS"), tsData);
    m_erfassSyst->SetText(sys.isEmpty() ? kErfassSys : sys);
    m_version->SetText(kDataSetVersion);
}

void RecordBinding::ApplySiteDefaultsForChange() {
    const QString& einrId = m_site.Einr_ID();
    const QString stored = m_dm.GetFieldText(QStringLiteral("EINR_ID"), tsData);
    if (stored.isEmpty() && !einrId.isEmpty())
        m_einrId->SetText(einrId);
    m_einrId->setEnabled(stored != einrId);

    const int level = m_site.VersStufe();
    const int storedLevel = m_dm.GetFieldInt(QStringLiteral("VERSSTUFE"), tsData);
    if (storedLevel <= 0 && level > 0)
        m_versStufe->setCurrentIndex(ComboIndexOfCode(m_versStufe, level));
    m_versStufe->setEnabled(storedLevel != level);
}

void RecordBinding::StoreControlsToRecord() {
    // Adverse events count only while "AVB vorhanden" is yes.
    const bool adverseEvents = m_pages.control<TRadioGroup>("RG_AVB_vorh")->itemIndex() == 1;
    for (const RecordField& f : recordFields()) {
        if (!f.isChoice())
            continue;
        QWidget* w = m_pages.control(f);
        if (f.kind == FieldKind::Combo) {
            auto* combo = static_cast<QComboBox*>(w);
            if (!adverseEvents && isAdverseEvent(f))
                combo->setCurrentIndex(-1);
            StoreComboBox(m_dm, combo, f.columnName(), tableOf(f));
        } else {
            StoreRadioGroup(m_dm, static_cast<TRadioGroup*>(w), f.columnName(), tableOf(f));
        }
    }
    m_dm.SetFieldText(m_dm.FormatSettings.formatDate(appclock::today()), QStringLiteral("EING_DATUM"),
                      tsStammData);
}

void RecordBinding::CalcAge() {
    // A date that is no calendar date raises; the age then stays as it was.
    const QDate today = appclock::today();
    const std::optional<int> age = ageFromDates(m_gebDatum->Text(), m_anDatum1->Text(), today);
    m_computedAge = age.value_or(MaskNoValue);
    // An age from a mistaken pair of dates, or one the field cannot hold, is never stored.
    const std::optional<int> stored = storableAge(m_gebDatum->Text(), m_anDatum1->Text(), today);
    const QString text = stored ? QString::number(*stored) : QString();
    m_alter1->SetText(text);
    m_alter2->SetText(text);
}

int RecordBinding::recomputeAge() {
    CalcAge();
    return m_computedAge;
}

void RecordBinding::DBEdit_GebDatumExit() {
    CalcAge();
}

void RecordBinding::DBEdit_An_Datum1Exit() {
    m_anDatum2->SetText(m_anDatum1->Text());
    CalcAge();
}

void RecordBinding::CoB_Geschlecht1Exit() {
    m_geschlecht2->setCurrentIndex(m_geschlecht1->currentIndex());
}

CheckInput RecordBinding::ReadCheckInput() const {
    CheckInput in;
    for (const RecordField& f : recordFields()) {
        const QWidget* w = m_pages.control(f);
        if (f.checkCode)
            *f.checkCode(in) = f.kind == FieldKind::Combo
                                   ? ComboCode(static_cast<const QComboBox*>(w))
                                   : RadioGroupCode(static_cast<const TRadioGroup*>(w));
        if (f.checkText)
            *f.checkText(in) = static_cast<const TVELKDBEdit*>(w)->Text();
    }
    return in;
}

bool RecordBinding::commitRecordInput() {
    // Every field is checked, not only the one in focus: a click that reaches the window in
    // one pass of the event loop runs the command before a refused field has taken the focus
    // back, and a shortcut runs it before the field in focus has been left at all.
    const QList<TVELKCostomEdit*> fields(m_boundEdits.cbegin(), m_boundEdits.cend());
    return TVELKCostomEdit::commitInputs(fields);
}

void RecordBinding::writeRecord() {
    // A value may have reached a field without its leave (a screen reader, the program): what
    // depends on it is made again, so that the rows agree with themselves.
    copyMirrors();
    CalcAge();
    StoreControlsToRecord();
    for (TVELKDBEdit* e : std::as_const(m_boundEdits))
        e->updateRecord();
}

void RecordBinding::copyMirrors() {
    for (const RecordField& f : recordFields()) {
        if (!*f.mirrorOf)
            continue;
        const QWidget* source = m_pages.control(*recordField(f.mirrorOf));
        QWidget* copy = m_pages.control(f);
        if (f.kind == FieldKind::Combo)
            static_cast<QComboBox*>(copy)->setCurrentIndex(
                static_cast<const QComboBox*>(source)->currentIndex());
        else if (f.kind == FieldKind::Edit)
            static_cast<TVELKDBEdit*>(copy)->SetText(static_cast<const TVELKDBEdit*>(source)->Text());
    }
}

void RecordBinding::focusFirstField() {
    m_pages.control(recordFields().constFirst())->setFocus(Qt::OtherFocusReason);
}

QList<TDB_Obj> RecordBinding::careLevels() const {
    QList<TDB_Obj> entries;
    for (int i = 0; i < m_versStufe->count(); ++i)
        entries << comboEntry(m_versStufe, i);
    return entries;
}

void RecordBinding::lockFacilityId() {
    m_einrId->setEnabled(false);
}

void RecordBinding::lockCareLevel() {
    m_versStufe->setEnabled(false);
}
