/*
 * Implements the record form's three field editors and the factory that builds them by field kind.
 * Each editor keeps the value it was given and returns it unchanged until the user changes the
 * control, so a code no entry carries, or NULL, survives a read-back. The combo and the yes/no
 * group remember the index they show; a refused outside change puts that index back under the
 * m_setting guard, then beeps and shows a hint. The edit instead filters characters that break an
 * export field, in its key, platform-edit and outside-text hooks.
 */
#include "FieldEditors.h"

#include "ChoiceBinding.h"
#include "InputHint.h"
#include "Prompts.h"
#include "RecordRules.h"

namespace {

const QString kNotNow = QStringLiteral("Der Datensatz kann gerade nicht geändert werden");
const QString kFieldLocked = QStringLiteral("Dieses Feld kann nicht geändert werden");

QVariant codeOf(int code) {
    return QVariant(code);
}

// The code a value names; none for NULL or a value that is no number.
std::optional<int> wantedCode(const QVariant& v) {
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    // Trimming first lets " 3 " name code 3, while "3a" fails toInt and names none, so setValue
    // then shows no selection but still keeps the value.
    const int code = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

// A change from outside refused: the beep, and why beside the field.
void refuseChange(QWidget* control, const QString& why) {
    prompts().beep();
    TInputHint::show(control, why);
}

} // namespace

QString FieldEditor::changeRefusal(const QWidget* control) const {
    // The form-wide state is checked first, so while no record is open every field gives the same
    // message whatever its own state.
    if (!m_state.acceptsChanges())
        return kNotNow;
    // Disabled, or hidden on its tab (an adverse event while "AVB vorhanden" is not "Ja").
    if (!control->isEnabled() || !control->isVisibleTo(m_page))
        return kFieldLocked;
    return {};
}

// ---------------------------------------------------------------------------------------
// RecordEdit

RecordEdit::RecordEdit(const RecordField& field, const FormState& state, QWidget* page, QWidget* parent)
    : TVELKDBEdit(parent), FieldEditor(field, state, page) {
    setObjectName(field.controlName());
    SetAutoTrim(!field.has(AutoTrimOff));
    SetMaxChars(field.maxChars);
    if (field.has(PastYears))
        Maske().MaskeRecord().SetYearCompletion(TYearCompletion::NotAfterThisYear);
    if (*field.mask)
        Maske().SetStr(QString::fromLatin1(field.mask));
    if (field.has(::ReadOnly))
        SetReadOnly(true);
}

QVariant RecordEdit::value() const {
    // While the text still equals givenValue(), the stored variant is returned, so a NULL given
    // stays NULL instead of becoming an empty string; once the text differs, the text itself is
    // the value.
    return Text() == givenValue() ? m_given : QVariant(Text());
}

void RecordEdit::setValue(const QVariant& value) {
    m_given = value;
    TVELKDBEdit::setValue(value.isValid() ? value.toString() : QString());
}

QString RecordEdit::changeRefusal() const {
    return FieldEditor::changeRefusal(this);
}

// A text that becomes a field of the export line, whose fields end with ";": a semicolon is
// refused like any other character the column cannot take, whether typed, pasted, dropped or
// set by a screen reader.
void RecordEdit::InheritedKeyPress(QChar& ch) {
    // Backspace (8) and Escape (27) always pass so that editing keys keep working, and only a
    // writable export field is filtered.
    if (m_field.has(ExportField) && !isReadOnly() && ch != QChar(8) && ch != QChar(27) &&
        RecordRules::breaksField(ch)) {
        refuse(RecordRules::textRefusal(ch, true));
        // Clearing ch passes the refusal back to the caller through the reference, and the base
        // handler is not run.
        ch = QChar();
        return;
    }
    TVELKDBEdit::InheritedKeyPress(ch);
}

QString RecordEdit::platformEditRefusal(const QString& newText) const {
    const QString why = TVELKDBEdit::platformEditRefusal(newText);
    // The base check comes first and its refusal wins; only a text it accepts is then checked as a
    // whole from position 0, and only for an export field.
    if (!why.isEmpty() || !m_field.has(ExportField))
        return why;
    return RecordRules::textRefusal(newText, 0, true);
}

QString RecordEdit::outsideTextRefusal(const QString& text, QString& result) {
    const QString why = TVELKDBEdit::outsideTextRefusal(text, result);
    if (!why.isEmpty() || !m_field.has(ExportField))
        return why;
    // Checks result, the text as the base has taken it in, not the raw outside text.
    return RecordRules::textRefusal(result, 0, true);
}

// ---------------------------------------------------------------------------------------
// RecordCombo

RecordCombo::RecordCombo(const RecordField& field, const FormState& state, QWidget* page, QWidget* parent)
    : TCodeComboBox(parent), FieldEditor(field, state, page) {
    setObjectName(field.controlName());
    setEditable(false);
    // First of all the reactions to a change: a refused one is undone before the others see it.
    connect(this, &QComboBox::currentIndexChanged, this, &RecordCombo::changed);
}

QVariant RecordCombo::value() const {
    if (m_untouched)
        return m_given;
    const int i = currentIndex();
    return i < 0 ? QVariant() : codeOf(comboEntry(this, i).Code);
}

void RecordCombo::setValue(const QVariant& value) {
    const std::optional<int> code = wantedCode(value);
    // A code missing from the list gives index -1: the combo shows nothing, but m_given still
    // holds the code for value().
    const int index = code ? ComboIndexOfCode(this, *code) : -1;
    m_given = value;
    m_untouched = true;
    m_shown = index;
    // m_setting makes changed() ignore the currentIndexChanged this call emits, so the program's
    // own change is never refused and does not clear m_untouched.
    m_setting = true;
    setCurrentIndex(index);
    m_setting = false;
}

void RecordCombo::setEntries(const QList<TDB_Obj>& entries) {
    m_setting = true;
    // Clearing and refilling emit index changes that changed() must ignore; m_given and
    // m_untouched are left as they were.
    clear();
    for (const TDB_Obj& e : entries)
        addComboEntry(this, e);
    setCurrentIndex(-1);
    m_setting = false;
    m_shown = -1;
}

void RecordCombo::changed(int index) {
    if (m_setting)
        return;
    if (const QString why = FieldEditor::changeRefusal(this); !why.isEmpty()) {
        m_setting = true;
        // Returns to the index shown before the refused change, for example from 3 back to 1, with
        // m_setting so the undo is not itself checked.
        setCurrentIndex(m_shown);
        m_setting = false;
        refuseChange(this, why);
        return;
    }
    // From an accepted change on, the control's own selection is the value rather than m_given.
    m_untouched = false;
    m_shown = index;
}

// ---------------------------------------------------------------------------------------
// RecordYesNo

RecordYesNo::RecordYesNo(const RecordField& field, const FormState& state, QWidget* page, QWidget* parent)
    : TRadioGroup(QString::fromUtf8(field.label), parent), FieldEditor(field, state, page) {
    setObjectName(field.controlName());
    connect(this, &TRadioGroup::itemIndexChanged, this, &RecordYesNo::changed);
    // "Nein" and "Ja" until the code list fills the group.
    setEntries({{0, QStringLiteral("Nein")}, {1, QStringLiteral("Ja")}});
}

QVariant RecordYesNo::value() const {
    if (m_untouched)
        return m_given;
    const int i = itemIndex();
    return i < 0 ? QVariant() : codeOf(item(i).Code);
}

void RecordYesNo::setValue(const QVariant& value) {
    const std::optional<int> code = wantedCode(value);
    const int index = code ? RadioGroupIndexOfCode(this, *code) : -1;
    m_given = value;
    m_untouched = true;
    m_shown = index;
    m_setting = true;
    setItemIndex(index);
    m_setting = false;
}

void RecordYesNo::setEntries(const QList<TDB_Obj>& entries) {
    m_setting = true;
    // As for the combo, refilling is guarded so no item change counts as the user's, and m_shown
    // goes back to -1.
    clearItems();
    for (const TDB_Obj& e : entries)
        addItem(e);
    m_setting = false;
    m_shown = -1;
}

void RecordYesNo::changed(int index) {
    if (m_setting)
        return;
    if (const QString why = FieldEditor::changeRefusal(this); !why.isEmpty()) {
        m_setting = true;
        setItemIndex(m_shown);
        m_setting = false;
        refuseChange(this, why);
        return;
    }
    m_untouched = false;
    m_shown = index;
}

// ---------------------------------------------------------------------------------------

FieldEditor* makeFieldEditor(const RecordField& field, const FormState& state, QWidget* page,
                             QWidget* parent) {
    FieldEditor* editor = nullptr;
    switch (field.kind) {
    case FieldKind::Edit:
        editor = new RecordEdit(field, state, page, parent);
        break;
    case FieldKind::Combo:
        editor = new RecordCombo(field, state, page, parent);
        break;
    case FieldKind::YesNo:
        editor = new RecordYesNo(field, state, page, parent);
        break;
    }
    // The remaining settings go through the widget, so they apply the same way to all three kinds.
    QWidget* w = editor->widget();
    w->setAccessibleName(field.accessibleName());
    // A disabled control also makes changeRefusal answer with the field-locked message.
    if (field.has(Disabled))
        w->setEnabled(false);
    return editor;
}
