/*
 * Maps choice controls to code-list codes: a combo box stores each TDB_Obj as its item data and
 * unwraps it again, while a radio group hands out its items directly. The selection readers and
 * index searches answer -1 for no selection or no match, and a search returns the first matching
 * item.
 */
#include "ChoiceBinding.h"

#include "TRadioGroup.h"

#include <QComboBox>

void addComboEntry(QComboBox* combo, const TDB_Obj& obj) {
    combo->addItem(obj.Text, QVariant::fromValue(obj));
}

TDB_Obj comboEntry(const QComboBox* combo, int index) {
    const QVariant v = combo->itemData(index);
    return v.canConvert<TDB_Obj>() ? v.value<TDB_Obj>() : TDB_Obj{};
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
