#pragma once

#include <QString>
#include <QStringList>

namespace fb {
class Attachment;
}

// The columns the program reads and writes, as the template database holds them.
struct ExpectedColumn {
    const char* name;
    bool isText; // CHAR; otherwise INTEGER
};

// Checks that an attached database holds both record tables with every column the program
// uses, each of its kind (text or integer), and that SURK_QZ3_DATA holds nothing else and in
// the template's order, since the export writes its columns as they stand. Throws FbError
// with Firebird's text when a table is missing, SurkError naming the column otherwise.
// Reads only; the transaction it uses is rolled back.
void checkRecordTables(fb::Attachment& att);

// The expected columns of a table in their order (empty for an unknown table).
QList<ExpectedColumn> expectedColumns(const QString& table);
