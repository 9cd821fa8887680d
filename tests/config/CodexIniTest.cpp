/*
 * Checks the shipped codex INI file against what the program relies on. The first test decodes it,
 * checks a few settings, compares every code list with its expected codes in order, and pins the
 * labels that plausibility rules depend on. The second reads the file twice, decoded and with
 * Coding switched off, to show that section and key names are plain while every value is stored
 * coded and its plain text does not occur in the raw bytes.
 */
#include "CodeList.h"

#include "Cp1252.h"
#include "DeCodeIni.h"
#include "RecordingPrompts.h"
#include "TestFiles.h"

#include <QFileInfo>
#include <QMap>

namespace {

// Path of the shipped file, supplied to the build as a string macro.
const QString CodexPath = QStringLiteral(SURK_CODEX_INI);

// Each section name paired with the codes it must hold, in file order; the function-local static
// builds the list once, on first use.
const QList<std::pair<const char*, QList<int>>>& expectedLists() {
    static const QList<std::pair<const char*, QList<int>>> lists = {
        {"JA_NEIN_RGB", {0, 1}},
        {"GESCHLECHT", {1, 2, 3}},
        {"VERSSTUFE", {1, 2, 3, 4, 8, 9}},
        {"FALLART", {1, 2}},
        {"FACHABTLG",
         {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 99}},
        {"DRINGLICH", {1, 2, 3}},
        {"ASA", {1, 2, 3, 4, 5, 9}},
        {"TRACER", {0, 1, 2, 3, 4, 5}},
        {"AVB_ART",
         {1101, 1102, 1105, 1201, 1204, 1301, 1309, 1999, 2101, 2102, 2201, 2202, 2203, 2304, 2306, 2307,
          2308, 2999, 3106, 3108, 3201, 3202, 3999, 4200, 4300, 4400, 4999, 5202, 5203, 5204, 5999, 6100,
          6103, 6106, 6201, 6401, 6999, 7100, 7101, 7300, 7999, 8100, 8200, 8301, 8999, 9100, 9200, 9999}},
        {"AVB_SG", {11, 12, 13}},
        {"AVB_ZP", {1, 2}},
        {"VERLEGUNG", {2, 3, 4, 5, 6, 7}},
    };
    return lists;
}

} // namespace

TEST(CodexIni, ShippedFileCarriesEveryCodeListInOrder) {
    ASSERT_TRUE(QFileInfo::exists(CodexPath)) << CodexPath.toStdString();
    RecordingPrompts rec;
    TCodeDecodeIniFile ini(CodexPath);
    ASSERT_TRUE(DecideCodingMode(ini));
    EXPECT_EQ(ini.ReadIniValue(QStringLiteral("DECODER_SECTION"), QStringLiteral("INI_Version"), QString()),
              QStringLiteral("1.0"));
    EXPECT_EQ(ini.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("DataBaseName"), QString()),
              QStringLiteral("DBs/SURK_QZ3.FDB"));
    EXPECT_FALSE(
        ini.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("User_Name"), QString()).isEmpty());

    QMap<QString, QMap<int, QString>> labels;
    for (const auto& [section, expected] : expectedLists()) {
        // Section names are ASCII, so QLatin1String is enough to turn them into the lookup key.
        const QList<TDB_Obj> entries = ReadCodeList(ini, QLatin1String(section), CodexPath);
        QList<int> got;
        for (const TDB_Obj& e : entries) {
            got << e.Code;
            // Every label must be non-empty and at most 40 characters long.
            EXPECT_FALSE(e.Text.isEmpty()) << section << " " << e.Code;
            EXPECT_LE(e.Text.size(), 40) << section << " " << e.Code;
            labels[QLatin1String(section)][e.Code] = e.Text;
        }
        EXPECT_EQ(got, expected) << section;
    }
    // Reading all lists must raise no prompt and must leave DecodeError unset.
    EXPECT_TRUE(rec.all.isEmpty());
    EXPECT_FALSE(ini.DecodeError);

    // Labels whose meaning the plausibility rules and their messages rely on.
    const struct {
        const char* section;
        int code;
        const char* label;
    } fixed[] = {
        {"JA_NEIN_RGB", 0, "Nein"},
        {"JA_NEIN_RGB", 1, "Ja"},
        {"GESCHLECHT", 1, "männlich"},
        {"GESCHLECHT", 2, "weiblich"},
        {"TRACER", 1, "Sectio caesarea"},
        {"TRACER", 4, "TUR"},
        {"ASA", 1, "ASA I"},
        {"ASA", 2, "ASA II"},
        {"ASA", 3, "ASA III"},
        {"ASA", 9, "ASA VI (Hirntod)"},
        {"AVB_SG", 12, "Verlegung auf ICU/Wachst."},
        {"AVB_SG", 13, "Verstorben"},
        {"VERLEGUNG", 5, "verstorben"},
    };
    // QMap's operator[] yields an empty string for a missing section or code, so an absent entry
    // fails the comparison instead of crashing; labels are read as UTF-8 because some, such as
    // "männlich", hold non-ASCII letters.
    for (const auto& f : fixed)
        EXPECT_EQ(labels[QLatin1String(f.section)][f.code], QString::fromUtf8(f.label))
            << f.section << " " << f.code;
}

TEST(CodexIni, NoValueIsStoredInTheClear) {
    const QByteArray bytes = TempFolder::read(CodexPath);
    ASSERT_FALSE(bytes.isEmpty());
    // Section and key names stay readable in the raw bytes; only the values are coded.
    EXPECT_TRUE(bytes.contains("[AVB_ART]\r\n  1101 = ")) << "plain section and key names, two-blank indent";

    TCodeDecodeIniFile ini(CodexPath);
    ASSERT_TRUE(DecideCodingMode(ini));
    // A second reader with Coding off returns each value exactly as stored, undecoded.
    TCodeDecodeIniFile raw(CodexPath);
    raw.Coding = false;
    QStringList sections;
    ini.ListSections(sections);
    int values = 0;
    for (const QString& section : std::as_const(sections)) {
        QStringList keys;
        ini.ListSectionKeys(section, keys);
        for (const QString& key : std::as_const(keys)) {
            const QString plain = ini.ReadIniValue(section, key, QString());
            const QString stored = raw.ReadIniValue(section, key, QString());
            // Each plain character takes six stored characters; a four-character label, for
            // example, is stored as 24.
            EXPECT_EQ(stored.size(), 6 * plain.size()) << section.toStdString() << "/" << key.toStdString();
            // Only values of three or more characters are searched for, so a chance one- or
            // two-byte match elsewhere in the file cannot fail the test.
            if (plain.size() >= 3) {
                EXPECT_FALSE(bytes.contains(cp1252::encode(plain))) << plain.toStdString();
            }
            ++values;
        }
    }
    // Ensures the loops actually visited the file's values rather than passing on an empty section
    // list.
    EXPECT_GT(values, 100);
}
