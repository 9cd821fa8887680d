/*
 * Tests the fb wrapper around the Firebird client on a temporary database: splitting SQL scripts,
 * the schema created, binding and reading parameters, the error texts and transaction retaining.
 * The attach helper logs in with the TempDatabase credentials. The strings helper runs a query in
 * its own transaction and turns each row into one line joined by spaces.
 */
#include "FbApi.h"
#include "SchemaScript.h"
#include "TempDatabase.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

fb::Attachment attach(const TempDatabase& db) {
    return fb::Attachment::attach(db.path(), QString::fromLatin1(TempDatabase::user),
                                  QString::fromLatin1(TempDatabase::password));
}

QStringList strings(fb::Attachment& att, const QString& sql) {
    fb::Transaction tra(att);
    fb::Statement st(att, tra, sql);
    st.open(tra);
    QStringList out;
    while (st.next()) {
        QStringList cells;
        for (const QVariant& v : st.row())
            cells << (v.isValid() ? QString::fromLatin1(v.toByteArray()).trimmed()
                                  : QStringLiteral("<null>"));
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

TEST(SqlScript, SplitsAtSemicolonsOutsideCommentsAndQuotes) {
    // A semicolon inside a block comment, a line comment or a quoted literal does not split,
    // comments are dropped, and the empty statement between two semicolons is skipped, which
    // leaves three statements.
    const QStringList s = fb::splitSqlScript(
        QStringLiteral("/* head; comment */ CREATE TABLE A (X INTEGER); -- trailing; note\n"
                       "INSERT INTO A VALUES (';');\n ; \nSELECT 1 FROM A"));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], QStringLiteral("CREATE TABLE A (X INTEGER)"));
    EXPECT_EQ(s[1], QStringLiteral("INSERT INTO A VALUES (';')"));
    EXPECT_EQ(s[2], QStringLiteral("SELECT 1 FROM A"));
}

TEST(Schema, DatabaseHasTheTwoTablesWithTheirColumnsAndIndexes) {
    TempDatabase db;
    fb::Attachment att = attach(db);

    // Expects dialect 3, 4096-byte pages and forced writes on.
    EXPECT_EQ(strings(att, QStringLiteral(
                               "SELECT MON$SQL_DIALECT, MON$PAGE_SIZE, MON$FORCED_WRITES FROM MON$DATABASE")),
              QStringList{QStringLiteral("3 4096 1")});
    // With character set NONE the database stores bytes as they are sent, so the encoding is
    // chosen on the client side.
    EXPECT_EQ(strings(att, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")),
              QStringList{QStringLiteral("NONE")});
    EXPECT_EQ(
        strings(att, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                    "ORDER BY RDB$RELATION_NAME")),
        (QStringList{QStringLiteral("SURK_QZ3_DATA"), QStringLiteral("SURK_QZ3_STAMMDATA")}));

    // Column order, type (8 integer, 14 char), width and NOT NULL of the master table.
    const QString cols = QStringLiteral(
        "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, COALESCE(RF.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = '%1' ORDER BY RF.RDB$FIELD_POSITION");
    EXPECT_EQ(strings(att, cols.arg(QStringLiteral("SURK_QZ3_STAMMDATA"))),
              (QStringList{"EINTRAG_ID 8 4 1", "NAME 14 32 0", "VORNAME 14 32 0", "GEB_DATUM 14 10 0",
                           "GESCHLECHT 8 4 0", "AN_DATUM 14 10 0", "PATNUMMER 14 10 0", "FALLNUMMER 14 10 0",
                           "EING_DATUM 14 10 0", "IS_CHECHKED 8 4 1", "IS_EXPORTED 8 4 1",
                           "EXPORT_DATE 14 10 0", "IS_DELETED 8 4 1"}));
    const QStringList data = strings(att, cols.arg(QStringLiteral("SURK_QZ3_DATA")));
    // All 67 data columns are counted, but only a few positions are checked.
    ASSERT_EQ(data.size(), 67);
    EXPECT_EQ(data[0], QStringLiteral("EINTRAG_ID 8 4 1"));
    EXPECT_EQ(data[1], QStringLiteral("EINR_ID 14 10 0"));
    EXPECT_EQ(data[43], QStringLiteral("TRACER 8 4 0"));
    EXPECT_EQ(data[56], QStringLiteral("UEBELK 8 4 0"));
    EXPECT_EQ(data[63], QStringLiteral("AWARENESS 8 4 0"));
    EXPECT_EQ(data[64], QStringLiteral("DATENSATZNR 14 16 0"));
    EXPECT_EQ(data[65], QStringLiteral("ERFASSSYS 14 50 0"));
    EXPECT_EQ(data[66], QStringLiteral("VERSION 14 10 1"));

    // Each index is listed as its name, table, unique flag, type (0 means ascending) and its
    // columns.
    EXPECT_EQ(
        strings(att,
                QStringLiteral(
                    "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                    "COALESCE(I.RDB$INDEX_TYPE, 0), "
                    "(SELECT CAST(LIST(TRIM(S.RDB$FIELD_NAME)) AS VARCHAR(200)) FROM RDB$INDEX_SEGMENTS S "
                    "WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                    "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY I.RDB$INDEX_NAME")),
        (QStringList{"SURK_QZ3_DATA1 SURK_QZ3_DATA 1 0 EINTRAG_ID",
                     "SURK_QZ3_DATA2 SURK_QZ3_DATA 0 0 EINTRAG_ID,EINR_ID",
                     "SURK_QZ3_DATAPRIMARYKEY1 SURK_QZ3_DATA 1 0 EINTRAG_ID",
                     "SURK_QZ3_STAMMDATA1 SURK_QZ3_STAMMDATA 1 0 EINTRAG_ID",
                     "SURK_QZ3_STAMMDATAPRIMARYKEY1 SURK_QZ3_STAMMDATA 1 0 EINTRAG_ID"}));
    // There are no user generators, so ids are not drawn from a sequence.
    EXPECT_EQ(strings(att, QStringLiteral(
                               "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
              QStringList{QStringLiteral("0")});
}

TEST(Statement, BindsAndReadsEachValueKind) {
    TempDatabase db;
    fb::Attachment att = attach(db);
    fb::Transaction tra(att);
    fb::Statement st(
        att, tra,
        QStringLiteral(
            "SELECT CAST(? AS INTEGER) AS I, CAST(? AS CHAR(6)) AS C, CAST(? AS VARCHAR(10)) AS V, "
            "CAST(? AS DATE) AS D, CAST(? AS INTEGER) AS N, CAST(? AS NUMERIC(9,2)) AS R "
            "FROM RDB$DATABASE"));
    EXPECT_EQ(st.parameterCount(), 6);
    // An empty QVariant binds NULL, and 12.5 goes into NUMERIC(9,2).
    st.open(tra, {-7, QStringLiteral("Ä€"), QByteArray("raw"), QDate(2010, 10, 8), QVariant(), 12.5});
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(QStringLiteral("I")).toLongLong(), -7);
    EXPECT_EQ(st.value(QStringLiteral("c")).toByteArray(),
              QByteArray("\xC4\x80    ", 6)); // padded, Windows-1252
    // VARCHAR comes back without padding, unlike CHAR.
    EXPECT_EQ(st.value(2).toByteArray(), QByteArray("raw"));
    EXPECT_EQ(st.value(3).toDate(), QDate(2010, 10, 8));
    EXPECT_FALSE(st.value(4).isValid());
    EXPECT_DOUBLE_EQ(st.value(5).toDouble(), 12.5);
    EXPECT_FALSE(st.next());
    // Reading past the last row closes the statement.
    EXPECT_FALSE(st.isOpen());
}

TEST(Statement, TextThatWindows1252CannotHoldIsRefusedBeforeReachingTheDatabase) {
    TempDatabase db;
    fb::Attachment att = attach(db);
    fb::Transaction tra(att);
    fb::Statement st(att, tra, QStringLiteral("SELECT CAST(? AS CHAR(6)) FROM RDB$DATABASE"));
    // The text is refused on the client with SurkError rather than failing on the server.
    EXPECT_THROW(st.open(tra, {QStringLiteral("\u0416")}), SurkError);
}

TEST(FbErrors, CarryFirebirdsOwnText) {
    TempDatabase db;
    try {
        // The missing file must produce a nonzero code and a message that names the file.
        fb::Attachment::attach(db.dir() + QStringLiteral("/missing.FDB"), QStringLiteral("SYSDBA"),
                               QString());
        FAIL() << "attach to a missing file succeeded";
    } catch (const FbError& e) {
        EXPECT_NE(e.gdsCode(), 0);
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.FDB"))) << qPrintable(e.message());
    }

    fb::Attachment att = attach(db);
    fb::Transaction tra(att);
    try {
        fb::Statement st(att, tra, QStringLiteral("SELECT NOSUCHCOLUMN FROM SURK_QZ3_DATA"));
        FAIL() << "prepare succeeded";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOSUCHCOLUMN"))) << qPrintable(e.message());
    }
    // The transaction is still usable after the failed prepare.
    EXPECT_EQ(fb::selectScalar(att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_DATA")).toInt(), 0);

    fb::Statement ins(
        att, tra,
        QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
                       "VALUES (?, 0, 0, 0)"));
    ins.execute(tra, {1});
    // Inserting id 1 a second time breaks the primary key.
    EXPECT_THROW(ins.execute(tra, {1}), FbError); // duplicate key
}

TEST(Transaction, RetainingKeepsItUsableAndCommitEndsIt) {
    TempDatabase db;
    fb::Attachment att = attach(db);
    fb::Transaction tra(att);
    const QString ins = QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, IS_CHECHKED, "
                                       "IS_EXPORTED, IS_DELETED) VALUES (?, 0, 0, 0)");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA");
    fb::Statement(att, tra, ins).execute(tra, {1});
    // Row 1 is committed and row 2 rolled back while the transaction stays active, so its count is
    // 1; commit then ends it, and a new transaction also sees 1.
    tra.commitRetaining();
    fb::Statement(att, tra, ins).execute(tra, {2});
    tra.rollbackRetaining();
    EXPECT_TRUE(tra.isActive());
    EXPECT_EQ(fb::selectScalar(att, tra, count).toInt(), 1);
    tra.commit();
    EXPECT_FALSE(tra.isActive());

    fb::Transaction other(att);
    EXPECT_EQ(fb::selectScalar(att, other, count).toInt(), 1);
}
