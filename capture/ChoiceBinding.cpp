#include "ChoiceBinding.h"

#include "TRadioGroup.h"

#include <QComboBox>
#include <QRegularExpression>

namespace {

// The wanted code of a column: its value, or the default for NULL; nothing when NULL has no
// usable default.
bool wantedCode(TDataModule_QZ3& dm, const QString& column, const QString& defaultText, TTableSel table,
                int& code) {
    TableCursor& cursor = dm.cursor(table);
    if (!cursor.isNull(column)) {
        code = cursor.intValue(column);
        return true;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString d = defaultText.trimmed();
    if (!decimal.match(d).hasMatch())
        return false;
    bool ok = false;
    code = d.toInt(&ok);
    return ok;
}

void ensureEditing(TDataModule_QZ3& dm, TTableSel table) {
    TableCursor& cursor = dm.cursor(table);
    if (!cursor.isEditing())
        cursor.edit();
}

} // namespace

void addComboEntry(QComboBox* combo, const TDB_Obj& obj) {
    combo->addItem(obj.Text, QVariant::fromValue(obj));
}

TDB_Obj comboEntry(const QComboBox* combo, int index) {
    const QVariant v = combo->itemData(index);
    return v.canConvert<TDB_Obj>() ? v.value<TDB_Obj>() : TDB_Obj{};
}

void FillComboFromCodeList(TCodeDecodeIniFile& ini, const QString& iniPath, const QString& section,
                           QComboBox* combo) {
    for (const TDB_Obj& obj : ReadCodeList(ini, section, iniPath))
        addComboEntry(combo, obj);
}

void FillRadioGroupFromCodeList(TCodeDecodeIniFile& ini, const QString& iniPath, const QString& section,
                                TRadioGroup* group) {
    group->clearItems();
    for (const TDB_Obj& obj : ReadCodeList(ini, section, iniPath))
        group->addItem(obj);
}

void SetRadioIndex(TRadioGroup* group, int index) {
    group->setItemIndex(index);
    if (index < 0)
        group->setTextColor({});
}

int ComboCode(const QComboBox* combo) {
    const int i = combo->currentIndex();
    return i < 0 ? -1 : comboEntry(combo, i).Code;
}

int RadioGroupCode(const TRadioGroup* group) {
    const int i = group->itemIndex();
    return i < 0 ? -1 : group->item(i).Code;
}

int ComboIndexOfCode(const QComboBox* combo, int code) {
    for (int i = 0; i < combo->count(); ++i)
        if (comboEntry(combo, i).Code == code)
            return i;
    return -1;
}

int RadioGroupIndexOfCode(const TRadioGroup* group, int code) {
    for (int i = 0; i < group->count(); ++i)
        if (group->item(i).Code == code)
            return i;
    return -1;
}

void LoadComboBox(TDataModule_QZ3& dm, QComboBox* combo, const QString& column, const QString& defaultText,
                  TTableSel table) {
    combo->setCurrentIndex(-1);
    int code = 0;
    if (wantedCode(dm, column, defaultText, table, code))
        combo->setCurrentIndex(ComboIndexOfCode(combo, code));
}

void LoadRadioGroup(TDataModule_QZ3& dm, TRadioGroup* group, const QString& column,
                    const QString& defaultText, TTableSel table) {
    // The group's itemIndexChanged applies the colour rule, also for "nothing selected".
    group->setItemIndex(-1);
    int code = 0;
    if (wantedCode(dm, column, defaultText, table, code))
        group->setItemIndex(RadioGroupIndexOfCode(group, code));
}

void StoreComboBox(TDataModule_QZ3& dm, QComboBox* combo, const QString& column, TTableSel table) {
    ensureEditing(dm, table);
    const int code = ComboCode(combo);
    if (combo->currentIndex() < 0)
        dm.cursor(table).setNull(column);
    else
        dm.SetFieldInt(code, column, table);
}

void StoreRadioGroup(TDataModule_QZ3& dm, TRadioGroup* group, const QString& column, TTableSel table) {
    ensureEditing(dm, table);
    if (group->itemIndex() >= 0)
        dm.SetFieldInt(RadioGroupCode(group), column, table);
}
