#pragma once

#include "CodeList.h"
#include "DM_QZ3.h"

#include <QMetaType>
#include <QString>

class QComboBox;
class TCodeDecodeIniFile;
class TRadioGroup;

// Choice controls and their code-list entries. Every item of a combo box carries its TDB_Obj
// as item data; a radio group keeps its own. Codes, never positions, identify an entry.

// Appends the entries of one code-list section to a combo box.
void FillComboFromCodeList(TCodeDecodeIniFile& ini, const QString& iniPath, const QString& section,
                           QComboBox* combo);
// Replaces the entries of a radio group by those of one section.
void FillRadioGroupFromCodeList(TCodeDecodeIniFile& ini, const QString& iniPath, const QString& section,
                                TRadioGroup* group);

void addComboEntry(QComboBox* combo, const TDB_Obj& obj);
// The entry of an item; an item without one reads as code -1.
TDB_Obj comboEntry(const QComboBox* combo, int index);

// Sets a radio group's selection; with -1 also its normal colour.
void SetRadioIndex(TRadioGroup* group, int index);

// Code of the selected item, -1 when nothing is selected.
int ComboCode(const QComboBox* combo);
int RadioGroupCode(const TRadioGroup* group);
// Index of the first item with this code, -1 when no item has it.
int ComboIndexOfCode(const QComboBox* combo, int code);
int RadioGroupIndexOfCode(const TRadioGroup* group, int code);

// Moving a code between a column of the current row and a choice control. The default text
// stands for a NULL column when it is a decimal whole number; otherwise a NULL column selects
// nothing. A code that no item carries selects nothing.
void LoadComboBox(TDataModule_QZ3& dm, QComboBox* combo, const QString& column, const QString& defaultText,
                  TTableSel table);
void LoadRadioGroup(TDataModule_QZ3& dm, TRadioGroup* group, const QString& column,
                    const QString& defaultText, TTableSel table);
// Writes the selected item's code; with nothing selected, a combo box writes NULL and a radio
// group leaves the column as it is. Puts the table into edit state first when needed.
void StoreComboBox(TDataModule_QZ3& dm, QComboBox* combo, const QString& column, TTableSel table);
void StoreRadioGroup(TDataModule_QZ3& dm, TRadioGroup* group, const QString& column, TTableSel table);
