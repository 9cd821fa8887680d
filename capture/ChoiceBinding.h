#pragma once

#include "CodeList.h"

#include <QMetaType>
#include <QString>

class QComboBox;
class TRadioGroup;

// Choice controls and their code-list entries. Every item of a combo box carries its TDB_Obj
// as item data; a radio group keeps its own. Codes, never positions, identify an entry.

void addComboEntry(QComboBox* combo, const TDB_Obj& obj);
// The entry of an item; an item without one reads as code -1.
TDB_Obj comboEntry(const QComboBox* combo, int index);

// Code of the selected item, -1 when nothing is selected.
int ComboCode(const QComboBox* combo);
int RadioGroupCode(const TRadioGroup* group);
// Index of the first item with this code, -1 when no item has it.
int ComboIndexOfCode(const QComboBox* combo, int code);
int RadioGroupIndexOfCode(const TRadioGroup* group, int code);
