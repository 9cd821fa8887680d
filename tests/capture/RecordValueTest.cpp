// The record value without a window or a database: how a record is made, opened for change,
// derived for storing and read by the check.

#include "RecordValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fixed date makes the entry date and the computed ages the same on every run; newRecord writes
// this date as 08.10.2010.
const QDate kToday(2010, 10, 8);
// S and D select the table a column is read from. The first holds the name, the entry date and the
// completion flags, and the second holds the record number, the version and the clinical values.
constexpr RecordTable S = RecordTable::Stammdata;
constexpr RecordTable D = RecordTable::Data;

// The result of recordField is dereferenced without a check, so every control name passed here
// must be one the field table knows.
const RecordField& field(const char* name) {
    return *recordField(name);
}

TEST(RecordValue, ANewRecordTakesEveryDefaultOnce) {
    // newRecord takes the id, the site's values (its id and care level) and today's date.
    const RecordValue r = RecordValue::newRecord(7, {QStringLiteral("260100"), 8}, kToday);
    EXPECT_EQ(r.id(), 7);
    EXPECT_EQ(r.value(D, QStringLiteral("EINTRAG_ID")), QVariant(7));
    // The id is stored twice: as the number EINTRAG_ID and as the text DATENSATZNR, so 7 reads
    // back as "7".
    EXPECT_EQ(r.text(D, QStringLiteral("DATENSATZNR")), QStringLiteral("7"));
    EXPECT_EQ(r.text(D, QStringLiteral("VERSION")), QStringLiteral("3.0"));
    EXPECT_EQ(r.text(D, QStringLiteral("ERFASSSYS")), kErfassSys);
    EXPECT_EQ(r.text(D, QStringLiteral("EINR_ID")), QStringLiteral("260100"));
    EXPECT_EQ(r.value(D, QStringLiteral("VERSSTUFE")), QVariant(8));
    EXPECT_EQ(r.text(S, QStringLiteral("EING_DATUM")), QStringLiteral("08.10.2010"));
    for (const char* flag : {"IS_CHECHKED", "IS_EXPORTED", "IS_DELETED"})
        EXPECT_EQ(r.value(S, QString::fromLatin1(flag)), QVariant(0)) << flag;
    int yesNo = 0;
    // Every yes/no field starts at 0. Every combo starts unset except CoB_VersStufe, which the
    // site's care level fills.
    for (const RecordField& f : recordFields()) {
        if (f.kind == FieldKind::YesNo) {
            EXPECT_EQ(r.value(f), QVariant(0)) << f.control;
            ++yesNo;
        } else if (f.kind == FieldKind::Combo && qstrcmp(f.control, "CoB_VersStufe") != 0) {
            EXPECT_FALSE(r.value(f).isValid()) << f.control;
        }
    }
    // 40 is the number of yes/no fields in the field table, so adding or removing one there
    // changes this number.
    EXPECT_EQ(yesNo, 40);

    // Without site values the header fields stay empty; care level 0 is none.
    const RecordValue bare = RecordValue::newRecord(1, {QString(), 0}, kToday);
    // An empty site id and care level 0 leave both header columns unset rather than writing an
    // empty text or 0.
    EXPECT_FALSE(bare.value(D, QStringLiteral("EINR_ID")).isValid());
    EXPECT_FALSE(bare.value(D, QStringLiteral("VERSSTUFE")).isValid());
    // judge finds nothing to refuse in this otherwise empty record, so missing values are not what
    // it refuses.
    EXPECT_FALSE(bare.judge(kToday, {}));
}

TEST(RecordValue, ValuesAreKeptAsAStoredRowHoldsThem) {
    // fromRows takes the first table's row and then the second's. Column names match regardless of
    // case, a byte text loses its trailing blanks and reads byte 0xFC as ü, a NULL equals an unset
    // value, and qint64 3 equals int 3.
    const RecordValue fromBytes = RecordValue::fromRows(
        {{"eintrag_id", 3}, {"NAME", QByteArray("M\xfcller    ")}, {"VORNAME", QVariant()}},
        {{"EINTRAG_ID", qint64(3)}, {"AN_DAUER", 90}});
    RecordValue typed;
    typed.setId(3);
    typed.setValue(field("DBEdit_Name"), QStringLiteral("Müller"));
    // Text set on a number column is converted, so "90" compares equal to the stored integer 90.
    typed.setValue(field("DBEdit_AN_DAUER"), QStringLiteral("90"));
    EXPECT_EQ(fromBytes, typed);
    // Column lookup ignores case, so "name" finds NAME.
    EXPECT_EQ(fromBytes.value(S, QStringLiteral("name")), QVariant(QStringLiteral("Müller")));
    // An empty text of a number column is NULL, of a text column an empty text.
    typed.setValue(field("DBEdit_AN_DAUER"), QString());
    typed.setValue(field("BEdit_Vorname"), QString());
    EXPECT_FALSE(typed.value(D, QStringLiteral("AN_DAUER")).isValid());
    EXPECT_EQ(typed.value(S, QStringLiteral("VORNAME")), QVariant(QString()));
    // The two values now differ in AN_DAUER (90 against NULL) and in VORNAME (an empty text
    // against NULL).
    EXPECT_NE(fromBytes, typed);
}

TEST(RecordValue, OpenedForChangeFillsWhatIsMissingAndOnlyThat) {
    const RecordValue stored = RecordValue::fromRows({{"EINTRAG_ID", 5},
                                                      {"IS_CHECHKED", 1},
                                                      {"IS_EXPORTED", 1},
                                                      {"EXPORT_DATE", QByteArray("01.11.2010")}},
                                                     {{"EINTRAG_ID", 5},
                                                      {"HERZ", 1},
                                                      {"LUNGE", QVariant()},
                                                      {"FALLART", 77},
                                                      {"ERFASSSYS", QByteArray("")},
                                                      {"VERSION", QByteArray("2.9")}});
    // openedForChange returns a copy made ready for editing. NULL yes/no values become 0,
    // DATENSATZNR is rebuilt from the id, the empty ERFASSSYS and the old VERSION are replaced,
    // and the site fills the missing header columns. HERZ and FALLART stay as they were stored.
    const RecordValue opened = stored.openedForChange({QStringLiteral("260100"), 2});
    EXPECT_EQ(opened.value(field("RG_Herz")), QVariant(1));
    EXPECT_EQ(opened.value(field("RG_Lunge")), QVariant(0));     // NULL reads as "Nein"
    EXPECT_EQ(opened.value(field("CoB_Fallart")), QVariant(77)); // kept: the gate names it
    EXPECT_EQ(opened.text(D, QStringLiteral("DATENSATZNR")), QStringLiteral("5"));
    EXPECT_EQ(opened.text(D, QStringLiteral("ERFASSSYS")), kErfassSys);
    EXPECT_EQ(opened.text(D, QStringLiteral("VERSION")), QStringLiteral("3.0"));
    EXPECT_EQ(opened.text(D, QStringLiteral("EINR_ID")), QStringLiteral("260100"));
    EXPECT_EQ(opened.value(D, QStringLiteral("VERSSTUFE")), QVariant(2));
    // Opening clears the completed state but keeps the export date.
    EXPECT_FALSE(opened.isCompleted());
    EXPECT_EQ(opened.exportDate(), QStringLiteral("01.11.2010"));
    // The stored value itself is left as it was.
    EXPECT_TRUE(stored.isCompleted());
    EXPECT_FALSE(stored.value(D, QStringLiteral("EINR_ID")).isValid());
}

// With no stored record, a non-empty site locks both of its fields and an empty site locks none.
// With a record, both are locked when the stored id and level match the site, and none when they
// differ or are empty.
TEST(RecordValue, TheSiteLocksItsOwnValues) {
    const SiteValues site{QStringLiteral("260100"), 3};
    const QStringList both{QStringLiteral("DBEdit_Einr_ID"), QStringLiteral("CoB_VersStufe")};
    EXPECT_EQ(RecordValue::siteLockedFields(site, nullptr), both);
    EXPECT_EQ(RecordValue::siteLockedFields({}, nullptr), QStringList());
    const struct {
        const char* what;
        QVariant einrId, level;
        QStringList locked;
    } cases[] = {
        {"same as the site", QByteArray("260100"), 3, both},
        {"differs from the site", QByteArray("999999"), 4, {}},
        {"empty", QVariant(), QVariant(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordValue stored =
            RecordValue::fromRows({{"EINTRAG_ID", 1}}, {{"EINR_ID", c.einrId}, {"VERSSTUFE", c.level}});
        EXPECT_EQ(RecordValue::siteLockedFields(site, &stored), c.locked);
    }
}

TEST(RecordValue, DerivedValuesAreMadeOnlyInTheCopy) {
    RecordValue r = RecordValue::newRecord(1, {}, kToday);
    r.setValue(field("CoB_Geschlecht1"), 2);
    r.setValue(field("DBEdit_GebDatum"), QStringLiteral("15.06.1950"));
    r.setValue(field("DBEdit_An_Datum1"), QStringLiteral("14.06.2010"));
    r.setValue(field("CoB_AVB2_Art"), 1105);
    r.setValue(field("CoB_AVB1_SG"), 12);
    const RecordValue before = r;

    // toStore works on a copy. It mirrors Geschlecht1 and An_Datum1 into their second fields and
    // computes Alter1 from the dates: 15.06.1950 to 14.06.2010 is one day short of the 60th
    // birthday, which gives 59. Its flag sets the completed state, as isCompleted shows for true
    // here and for false below.
    const RecordValue stored = r.toStore(kToday, true);
    EXPECT_EQ(stored.value(field("CoB_Geschlecht2")), QVariant(2));
    EXPECT_EQ(stored.text(field("DBEdit_An_Datum2")), QStringLiteral("14.06.2010"));
    EXPECT_EQ(stored.value(field("DBEdit_Alter1")), QVariant(59));
    // Without "AVB vorhanden" the adverse events are dropped from what is stored.
    for (const RecordField& f : recordFields()) {
        if (f.isAdverseEvent()) {
            EXPECT_FALSE(stored.value(f).isValid()) << f.control;
        }
    }
    EXPECT_TRUE(stored.isCompleted());
    EXPECT_FALSE(stored.judge(kToday, {}));
    // toStore is const, so the value it was called on is unchanged.
    EXPECT_EQ(r, before);

    // With it, they stay.
    r.setValue(field("RG_AVB_vorh"), 1);
    const RecordValue withEvents = r.toStore(kToday, false);
    EXPECT_EQ(withEvents.value(field("CoB_AVB2_Art")), QVariant(1105));
    EXPECT_FALSE(withEvents.isCompleted());

    // An impossible date gives no age; the gate names the date.
    r.setValue(field("DBEdit_An_Datum1"), QStringLiteral("31.04.2010"));
    // 31.04.2010 does not exist, so no age is stored and judge refuses with the control of the
    // anaesthesia date.
    const RecordValue impossible = r.toStore(kToday, false);
    EXPECT_FALSE(impossible.value(field("DBEdit_Alter1")).isValid());
    const std::optional<FieldRefusal> refused = impossible.judge(kToday, {});
    ASSERT_TRUE(refused);
    EXPECT_STREQ(refused->field->control, "DBEdit_An_Datum1");
}

TEST(RecordValue, TheCheckReadsTheValue) {
    RecordValue r = RecordValue::fromRows({{"EINTRAG_ID", 4}, {"GEB_DATUM", QByteArray("01.02.1970")}},
                                          {{"EINTRAG_ID", 4},
                                           {"HERZ", 2},
                                           {"LUNGE", QVariant()},
                                           {"ASA", 3},
                                           {"ALTER_PAT", 40},
                                           {"AVB2_SG", 11}});
    // checkInput maps the stored values into the check's input. A stored 2 for HERZ passes through
    // unchanged, a NULL yes/no reads 0, an unset combo reads -1 and the age is passed as text.
    // avb[1] is the second event.
    const CheckInput in = r.checkInput();
    EXPECT_EQ(in.herz, 2); // as it is: the gate refuses it before the check
    EXPECT_EQ(in.lunge, 0);
    EXPECT_EQ(in.asa, 3);
    EXPECT_EQ(in.fallart, -1);
    EXPECT_EQ(in.alter, QStringLiteral("40"));
    EXPECT_EQ(in.gebDatum, QStringLiteral("01.02.1970"));
    EXPECT_EQ(in.avb[1].sg, 11);
    // The mandatory list of checkEnvironment comes from the field table, and its first entry is
    // the sex field.
    const CheckEnvironment env = r.checkEnvironment();
    EXPECT_FALSE(env.mandatory.isEmpty());
    EXPECT_EQ(env.mandatory.first().message, QStringLiteral("Das Feld \"Geschlecht\" ist obligatorisch!"));
}

} // namespace
