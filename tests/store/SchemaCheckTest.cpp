/*
 * Checks that the record-table check accepts the database made from the schema script and refuses
 * altered tables with a message that names the reason. Each case alters a fresh temporary database
 * through an attachment of its own and closes that attachment. It then connects the data module
 * and compares the thrown message with the expected one, where an empty message means the database
 * was accepted.
 */
#include "SchemaCheck.h"
#include "DM_QZ3.h"
#include "TempDatabase.h"

#include <gtest/gtest.h>

namespace {

const QString kUser = QString::fromLatin1(TempDatabase::user);
const QString kPassword = QString::fromLatin1(TempDatabase::password);

// The database made from the schema script is the program's own: the compiled-in column list
// and the script agree.
TEST(RecordTables, TheTemplateHoldsEveryColumn) {
    TempDatabase db;
    fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
    EXPECT_NO_THROW(checkRecordTables(att));
    // The expected data-table columns number 67, which is why an added column is reported at
    // position 68 below.
    EXPECT_EQ(expectedColumns(QString::fromLatin1(kTableData)).size(), 67);
}

// A wider NAME and an extra master-table column are accepted, while the data table must keep its
// column types, order and count.
TEST(RecordTables, ChangedTablesAreRefusedWithTheReason) {
    struct Case {
        const char* ddl;
        const char* error; // empty: the database is accepted
    } cases[] = {
        {"ALTER TABLE SURK_QZ3_STAMMDATA DROP IS_DELETED",
         "In der Tabelle SURK_QZ3_STAMMDATA fehlt die Spalte IS_DELETED."},
        {"ALTER TABLE SURK_QZ3_DATA DROP VERSION", "In der Tabelle SURK_QZ3_DATA fehlt die Spalte VERSION."},
        {"ALTER TABLE SURK_QZ3_STAMMDATA ALTER NAME TYPE VARCHAR(40)", ""},
        {"ALTER TABLE SURK_QZ3_DATA ALTER ASA TYPE VARCHAR(11)",
         "Die Spalte ASA der Tabelle SURK_QZ3_DATA ist keine Ganzzahlspalte."},
        // The export writes the data table's columns as they stand.
        {"ALTER TABLE SURK_QZ3_DATA ADD EXTRA INTEGER",
         "Die Tabelle SURK_QZ3_DATA hat nicht die erwarteten Spalten: an Stelle 68 steht die Spalte EXTRA."},
        {"ALTER TABLE SURK_QZ3_DATA ALTER ASA POSITION 2",
         "Die Tabelle SURK_QZ3_DATA hat nicht die erwarteten Spalten: an Stelle 2 steht die Spalte ASA."},
        {"ALTER TABLE SURK_QZ3_STAMMDATA ADD EXTRA INTEGER", ""},
    };
    for (const Case& c : cases) {
        TempDatabase db;
        {
            fb::Attachment att = fb::Attachment::attach(db.path(), kUser, kPassword);
            att.executeImmediate(QString::fromLatin1(c.ddl));
        }
        TDataModule_QZ3 dm;
        QString error;
        try {
            dm.Connect(db.path(), kUser, kPassword);
        } catch (const SurkError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.ddl;
        // The module must be connected exactly when no error was thrown.
        EXPECT_EQ(dm.isConnected(), error.isEmpty()) << c.ddl;
    }
}

} // namespace
