#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

class TCodeDecodeIniFile;

// One entry of a code list as attached to an item of a choice control: the stored code and
// the label shown.
struct TDB_Obj {
    int Code = -1;
    QString Text;
};
// Choice controls carry their entry as item data.
Q_DECLARE_METATYPE(TDB_Obj)

// The entries of one code-list section in file order. A key that is not a 32-bit integer is
// reported in an information box naming iniPath, the section, the key and its label, and
// skipped. A missing or empty section gives no entries.
QList<TDB_Obj> ReadCodeList(TCodeDecodeIniFile& ini, const QString& section, const QString& iniPath);
