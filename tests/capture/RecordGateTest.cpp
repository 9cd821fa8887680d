// The gate before a record is stored, on the record value: whatever put a value there, the
// first one its field refuses is named with the field where the user corrects it.

#include "Clock.h"
#include "RecordValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const QDate kToday(2026, 12, 16);

// A record that may be stored: the rows as "Unterbrechen" writes them.
struct Rows {
    QVariantHash master{
        {"EINTRAG_ID", 1},
        {"NAME", QByteArray("Muster")},
        {"VORNAME", QByteArray("Max")},
        {"GEB_DATUM", QByteArray("15.06.1955")},
        {"AN_DATUM", QByteArray("14.12.2026")},
        {"PATNUMMER", QByteArray("4711      ")}, // CHAR pads with blanks
        {"GESCHLECHT", 2},
    };
    QVariantHash data{
        {"EINTRAG_ID", 1},
        {"AN_DATUM", QByteArray("14.12.2026")},
        {"ALTER_PAT", 71},
        {"GESCHLECHT", 2},
        {"EINR_ID", QByteArray("260100")},
        {"AN_DAUER", 90},
        {"DATENSATZNR", QByteArray("1")},
        {"ERFASSSYS", QByteArray("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])")},
        {"VERSION", QByteArray("3.0")},
    };
};

// The codes of the lists the gate is given.
const ChoiceCodes kCodes{{"GESCHLECHT", {1, 2, 3}}, {"JA_NEIN_RGB", {0, 1}}, {"FALLART", {1, 2}}};

std::optional<FieldRefusal> judgeRecordRows(const QVariantHash& master, const QVariantHash& data,
                                            const QDate& today) {
    return RecordValue::fromRows(master, data).judge(today, kCodes);
}

TEST(RecordGate, ASoundRecordPasses) {
    Rows r;
    EXPECT_FALSE(judgeRecordRows(r.master, r.data, kToday));
    // Nothing entered but what a new record gets.
    const QVariantHash fresh{{"EINTRAG_ID", 2}};
    const QVariantHash freshData{{"EINTRAG_ID", 2}, {"VERSION", QByteArray("3.0")}};
    EXPECT_FALSE(judgeRecordRows(fresh, freshData, kToday));
}

TEST(RecordGate, RefusedValuesNameTheirFieldAndWhereToCorrectThem) {
    const struct {
        const char* what;
        bool master;
        const char* column;
        QVariant value;
        const char* field;       // refused
        const char* correctedIn; // "" for none
        const char* reason;      // part of the reason
    } cases[] = {
        {"line break in a name", true, "NAME", QByteArray("Muster\r\n"), "DBEdit_Name", "DBEdit_Name",
         "Zeilenumbrüche"},
        {"tab in a first name", true, "VORNAME", QByteArray("Max\tPeter"), "BEdit_Vorname", "BEdit_Vorname",
         "Tabulatoren"},
        {"undefined Windows-1252 byte", true, "FALLNUMMER", QByteArray("F\x81"), "DBEdit_FallNummer",
         "DBEdit_FallNummer", "Steuerzeichen"},
        {"semicolon in a field of the export line", false, "EINR_ID", QByteArray("26;0100"), "DBEdit_Einr_ID",
         "DBEdit_Einr_ID", "Semikolon"},
        {"longer than the field", false, "EINR_ID", QByteArray("12345678901"), "DBEdit_Einr_ID",
         "DBEdit_Einr_ID", "Höchstens 10 Zeichen"},
        {"date without its year", true, "GEB_DATUM", QByteArray("14.06."), "DBEdit_GebDatum",
         "DBEdit_GebDatum", "TT.MM.JJJJ"},
        {"date not in its own form", true, "GEB_DATUM", QByteArray("15.6.1955"), "DBEdit_GebDatum",
         "DBEdit_GebDatum", "TT.MM.JJJJ"},
        {"impossible date", true, "AN_DATUM", QByteArray("31.11.2026"), "DBEdit_An_Datum1",
         "DBEdit_An_Datum1", "TT.MM.JJJJ"},
        {"duration below its bound", false, "AN_DAUER", 0, "DBEdit_AN_DAUER", "DBEdit_AN_DAUER",
         "ganze Zahl von 1 bis 2160"},
        {"duration above its bound", false, "SN_DAUER", 2161, "DBEdit_Schnitt_Naht", "DBEdit_Schnitt_Naht",
         "ganze Zahl von 0 bis 2160"},
        {"copied date differs", false, "AN_DATUM", QByteArray("13.12.2026"), "DBEdit_An_Datum2",
         "DBEdit_An_Datum1", "Anästhesiedatum"},
        {"copied sex differs", false, "GESCHLECHT", 1, "CoB_Geschlecht2", "CoB_Geschlecht1", "Geschlecht"},
        {"age from another birth date", false, "ALTER_PAT", 28, "DBEdit_Alter1", "DBEdit_GebDatum",
         "Geburtsdatum und Anästhesiedatum"},
        {"age without the dates it comes from", false, "ALTER_PAT", QVariant(), "DBEdit_Alter1",
         "DBEdit_GebDatum", "berechnet"},
        {"version not the program's", false, "VERSION", QByteArray("3.0\t"), "DBEdit_Version", "",
         "Steuerzeichen"},
        // A code its list does not carry, written by another program: refused, never stored as
        // if chosen (a list the gate is not given is not judged).
        {"yes/no code outside its list", false, "HERZ", 2, "RG_Herz", "RG_Herz", "Schlüssel 2"},
        {"sex code outside its list", true, "GESCHLECHT", 7, "CoB_Geschlecht1", "CoB_Geschlecht1",
         "Auswahlliste"},
        {"copied sex outside its list", false, "GESCHLECHT", 9, "CoB_Geschlecht2", "CoB_Geschlecht1",
         "Auswahlliste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rows r;
        (c.master ? r.master : r.data).insert(QString::fromLatin1(c.column), c.value);
        const std::optional<FieldRefusal> refused = judgeRecordRows(r.master, r.data, kToday);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->field->controlName().toStdString(), c.field);
        EXPECT_EQ(refused->correctedIn ? refused->correctedIn->controlName().toStdString() : std::string(),
                  c.correctedIn);
        EXPECT_TRUE(refused->reason.contains(QString::fromUtf8(c.reason))) << refused->reason.toStdString();
        const QString message = refused->message();
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("Der Wert im Feld \"%1\" kann nicht gespeichert werden!\r\n")
                                   .arg(refused->field->accessibleName())))
            << message.toStdString();
    }
}

// The age a pair of dates gives is stored only when it is sane and the field can hold it.
TEST(RecordGate, TheAgeFollowsTheDates) {
    const struct {
        const char *birth, *anaesthesia;
        QVariant age;
    } cases[] = {
        {"15.06.1955", "14.12.2026", 71},
        {"15.06.2055", "14.12.2026", QVariant()}, // birth after the anaesthesia
        {"15.06.1955", "17.12.2026", QVariant()}, // anaesthesia after today
        {"", "14.12.2026", QVariant()},           // no birth date: not 2025
        {"01.01.1850", "14.12.2026", QVariant()}, // 176 is beyond the field's bounds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.birth) + " / " + c.anaesthesia);
        Rows r;
        r.master.insert(QStringLiteral("GEB_DATUM"), QByteArray(c.birth));
        r.master.insert(QStringLiteral("AN_DATUM"), QByteArray(c.anaesthesia));
        r.data.insert(QStringLiteral("AN_DATUM"), QByteArray(c.anaesthesia));
        r.data.insert(QStringLiteral("ALTER_PAT"), c.age);
        EXPECT_FALSE(judgeRecordRows(r.master, r.data, kToday));
        r.data.insert(QStringLiteral("ALTER_PAT"),
                      c.age.isValid() ? QVariant(c.age.toInt() + 1) : QVariant(0));
        EXPECT_TRUE(judgeRecordRows(r.master, r.data, kToday));
    }
}

} // namespace
