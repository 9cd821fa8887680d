/*
 * Tests the record check through CheckDatensatz, which stops at the first finding, and
 * CheckDatensatzFindings, which lists every finding. Each table Case starts from the valid() input
 * and applies its change. It then runs both functions with an environment whose age callback
 * returns the case's age, and compares the message, the page, the focus control and how often the
 * age was asked for. Separate suites cover the mandatory fields in their order, consistency rules
 * 01 to 33, the two dates under a fixed clock, the age range, the advisory note, the full findings
 * list and an exception from the age callback. RecordingPrompts records any box shown, and most
 * tests require it to stay empty.
 */
#include "CheckDatensatz.h"
#include "Clock.h"
#include "RecordFields.h"
#include "RecordingPrompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

// gtest prints QString values through this overload, so a failing comparison shows the quoted text
// instead of raw bytes.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// These are the prefixes of every message: S opens a missing-field finding and L a broken rule.
// Both end in two CRLF pairs before the detail.
const QString S = QStringLiteral("Syntax-Fehler: Datensatz nicht korrekt!\r\n\r\n");
const QString L = QStringLiteral("Logischer-Fehler: Datensatz nicht korrekt!\r\n\r\n");

// Object names of the window's tab pages, which the check reports as the page to show.
const QString Stamm = QStringLiteral("TabSh_Stammdaten");
const QString Daten1 = QStringLiteral("TabSh_Daten_01");
const QString Daten2 = QStringLiteral("TabSh_Daten_02");
const QString Avb = QStringLiteral("TabSh_AVB");
const QString Entl = QStringLiteral("TabSh_Entlassung");

// This line is put before an event field's missing-field text while "AVB vorhanden" is on.
const QString F14 =
    QStringLiteral("Fehler-ID 14: Wenn ein AVB vorliegt, muss mindestens ein AVB angegeben werden!\r\n");

// A complete record without remarks: woman, ASA II with a heart condition, TIVA with
// controlled ventilation through a tube, no adverse event, transferred normally.
CheckInput valid() {
    CheckInput in;
    in.geschlecht = 2;
    in.versStufe = 1;
    in.fallart = 1;
    in.fachabtlg = 1;
    in.dringlich = 2;
    in.asa = 2;
    in.tracer = 2;
    in.verleg = 1;
    // Every yes/no flag is cleared first, so that only the four set below are on. A yes/no member
    // added to CheckInput but not listed here keeps its default.
    for (int* yn :
         {&in.herz,     &in.lunge,    &in.kreislauf,  &in.neurolZns,    &in.stoffw,     &in.adipositas,
          &in.tiva,     &in.balancAn, &in.rsi,        &in.spinalAn,     &in.edaLumb,    &in.edaThor,
          &in.periReg,  &in.regKath,  &in.analgosed,  &in.standby,      &in.maske,      &in.supragLw,
          &in.intratLw, &in.endobrLw, &in.spontanAtm, &in.unterstSpAtm, &in.kontrBeatm, &in.sonstBeatm,
          &in.erwMonit, &in.ultrasRa, &in.ultrasZvk,  &in.avbVorh,      &in.raPartEff,  &in.raUnzEff,
          &in.awareness})
        *yn = 0;
    // Each of these four satisfies a rule: herz gives ASA II its condition (04), tiva a procedure
    // (07), kontrBeatm a breathing entry (09) and intratLw the airway that controlled ventilation
    // needs (10).
    in.herz = 1;
    in.tiva = 1;
    in.kontrBeatm = 1;
    in.intratLw = 1;
    // 01.02.1970 to 08.10.2010 is 40 whole years, matching alter and the default Case age.
    // 08.10.2010 is also the day DateRules fixes as today.
    in.gebDatum = QStringLiteral("01.02.1970");
    in.einrId = QStringLiteral("123456");
    in.alter = QStringLiteral("40");
    in.anDatum = QStringLiteral("08.10.2010");
    in.anDauer = QStringLiteral("90");
    in.schnittNaht = QStringLiteral("60");
    in.puewDauer = QStringLiteral("30");
    return in;
}

// Sets adverse event n (1..3) and switches "AVB vorhanden" on.
void setAvb(CheckInput& in, int n, int art, int sg, int zp) {
    // Event fields count only while avbVorh is on, as AvbFieldsIgnoredWithoutAvbVorh shows, so
    // setting any event switches it on.
    in.avbVorh = 1;
    // n is 1-based. The triple is type code, severity and time, and -1 means no choice.
    in.avb[n - 1] = {art, sg, zp};
}

// No general anaesthesia, but still a procedure so that rule 07 holds.
void noGeneral(CheckInput& in) {
    // analgosed keeps rule 07 satisfied, yet the rule 21 and 33 cases show it does not count as a
    // general anaesthesia.
    in.tiva = 0;
    in.analgosed = 1;
}

// The check's environment: the mandatory fields of the record's field table and an age.
CheckEnvironment env(std::function<int()> age) {
    // An empty function, as env({}) passes, means no age can be recomputed, and AllFindings then
    // lacks the age range finding.
    CheckEnvironment e;
    e.recomputeAge = std::move(age);
    e.mandatory = mandatoryFields();
    return e;
}

using Change = std::function<void(CheckInput&)>;

// One row of a table. An empty message means the check must pass, and focus stays empty where the
// finding names no single control. age is what the recompute callback returns.
struct Case {
    std::string name;
    Change change;
    QString message; // empty: the check passes
    QString page;
    QString focus;
    int age = 40;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// passes and fails fill a Case. A failing case given no focus expects an empty focus.
Case passes(std::string name, Change change, int age = 40) {
    return {std::move(name), std::move(change), {}, {}, {}, age};
}
Case fails(std::string name, Change change, QString message, QString page, QString focus = {}, int age = 40) {
    return {std::move(name), std::move(change), std::move(message), std::move(page), std::move(focus), age};
}

// Each test gets its own prompts object, which records every box raised while it exists.
class CheckTable : public ::testing::TestWithParam<Case> {
protected:
    RecordingPrompts prompts;
};

TEST_P(CheckTable, OutcomeMatches) {
    const Case& c = GetParam();
    CheckInput in = valid();
    c.change(in);
    // Counting the calls into the age callback shows whether the check reached its age step.
    int ageCalls = 0;
    const CheckOutcome out = CheckDatensatz(in, env([&] {
                                                ++ageCalls;
                                                return c.age;
                                            }));

    EXPECT_EQ(out.passed, c.message.isEmpty());
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.page, c.page);
    EXPECT_EQ(out.focus, c.focus);
    // The age fields are refreshed only once every rule holds.
    const bool reachedAge = c.message.isEmpty() || c.message.contains(QStringLiteral("\r\nDas Alter "));
    EXPECT_EQ(ageCalls, reachedAge ? 1 : 0);
    // No table case may raise a box; the advisory note is covered by the Hinweis tests.
    EXPECT_TRUE(prompts.all.isEmpty()) << prompts.all.join(QStringLiteral(" | ")).toStdString();

    // The list of all findings starts with the one that completion reports, and is empty
    // exactly when the record passes.
    const QList<CheckOutcome> all = CheckDatensatzFindings(in, env([&] { return c.age; }));
    ASSERT_EQ(all.isEmpty(), c.message.isEmpty());
    if (!all.isEmpty()) {
        EXPECT_EQ(all.first().message, c.message);
        EXPECT_EQ(all.first().page, c.page);
        EXPECT_EQ(all.first().focus, c.focus);
    }
    EXPECT_TRUE(prompts.all.isEmpty()) << prompts.all.join(QStringLiteral(" | ")).toStdString();
}

// The case name becomes the parameter's name in gtest output, so names must be unique and use only
// letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// ---------------------------------------------------------------------------------------------
// Mandatory fields

const QString missingAge =
    S + QStringLiteral("Das Feld \"Alter in Jahren\" wird automat. berechnet ist aber obligatorisch!\r\n"
                       "Geben Sie bitte hierfür \"Geburtsdatum\" und \"Anästhesiedatum\" ein!");

// Captions carry umlauts, as in Anästhesiedatum, hence the UTF-8 conversion.
QString obligatory(const char* caption) {
    return S + QStringLiteral("Das Feld \"%1\" ist obligatorisch!").arg(QString::fromUtf8(caption));
}
// Missing event fields are reported with F14 in front and "somit" in the text.
QString avbObligatory(const char* caption) {
    return S + F14 +
           QStringLiteral("Das Feld \"%1\" ist somit obligatorisch!").arg(QString::fromUtf8(caption));
}

// Findings come in row order 01 to 18, so with several fields missing the lowest row wins, as the
// Row09 and Row15 cases show.
INSTANTIATE_TEST_SUITE_P(
    Mandatory, CheckTable,
    ::testing::Values(
        fails(
            "EmptyRecordFailsOnSex", [](CheckInput& in) { in = CheckInput{}; }, obligatory("Geschlecht"),
            Stamm, "CoB_Geschlecht1"),
        fails(
            "Row01_Geschlecht", [](CheckInput& in) { in.geschlecht = -1; }, obligatory("Geschlecht"), Stamm,
            "CoB_Geschlecht1"),
        fails(
            "Row02_GebDatum", [](CheckInput& in) { in.gebDatum.clear(); }, obligatory("Geburtsdatum"), Stamm,
            "DBEdit_GebDatum"),
        fails(
            "Row02_BlanksAndControlCharsAreEmpty",
            [](CheckInput& in) { in.gebDatum = QStringLiteral("  \t\x01\r\n  "); },
            obligatory("Geburtsdatum"), Stamm, "DBEdit_GebDatum"),
        passes("IncompleteDateIsNotEmpty",
               [](CheckInput& in) { in.gebDatum = QStringLiteral(" 12.  .     "); }),
        fails(
            "Row03_EinrId", [](CheckInput& in) { in.einrId = QStringLiteral("   "); },
            obligatory("Einrichtungs-ID"), Daten1, "DBEdit_Einr_ID"),
        fails(
            "Row04_VersStufe", [](CheckInput& in) { in.versStufe = -1; }, obligatory("Versorgungsstufe"),
            Daten1, "CoB_VersStufe"),
        passes("ChosenEntryWithCodeZeroIsNotEmpty", [](CheckInput& in) { in.versStufe = 0; }),
        fails(
            "Row05_Fallart", [](CheckInput& in) { in.fallart = -1; }, obligatory("Fallart"), Daten1,
            "CoB_Fallart"),
        fails(
            "Row06_Fachabteilung", [](CheckInput& in) { in.fachabtlg = -1; }, obligatory("Fachabteilung"),
            Daten1, "CoB_Fachabteilung"),
        fails(
            "Row07_Dringlich", [](CheckInput& in) { in.dringlich = -1; }, obligatory("Dringlich"), Daten1,
            "CoB_Dringlich"),
        fails(
            "Row08_ASA", [](CheckInput& in) { in.asa = -1; }, obligatory("ASA"), Daten1, "CoB_ASA"),
        fails(
            "Row09_AlterHasNoFocus",
            [](CheckInput& in) {
                // A birth date with gaps gives no age, so the empty age is reported as missingAge,
                // which names the page but no control.
                in.alter.clear();
                in.gebDatum = QStringLiteral("12.  .    ");
            },
            missingAge, Stamm),
        // Both dates given: the age was left empty because it cannot be stored; the range
        // rule names it at the end.
        passes("Row09_EmptyAgeOfTwoDatesIsRecomputed", [](CheckInput& in) { in.alter.clear(); }),
        fails(
            "Row09_BeforeRow10WhenDateAlsoEmpty",
            [](CheckInput& in) {
                // With the anaesthesia date also empty, the age row (09) is reported before the
                // date of row 10.
                in.alter.clear();
                in.anDatum.clear();
            },
            missingAge, Stamm),
        fails(
            "Row10_AnDatum", [](CheckInput& in) { in.anDatum.clear(); }, obligatory("Anästhesiedatum"), Stamm,
            "DBEdit_An_Datum1"),
        fails(
            "Row11_AnDauer", [](CheckInput& in) { in.anDauer.clear(); }, obligatory("Arztbindungszeit"),
            Daten1, "DBEdit_AN_DAUER"),
        fails(
            "Row12_SchnittNaht", [](CheckInput& in) { in.schnittNaht.clear(); },
            obligatory("Schnitt-Naht Dauer"), Daten1, "DBEdit_Schnitt_Naht"),
        fails(
            "Row13_PuewDauer", [](CheckInput& in) { in.puewDauer.clear(); }, obligatory("Post.An./AWR-Dauer"),
            Daten1, "DBEdit_PUEW_DAUER"),
        fails(
            "Row14_Tracer", [](CheckInput& in) { in.tracer = -1; }, obligatory("Tracer"), Daten2,
            "CoB_Tracer"),
        fails(
            "Row15_AvbArtBeforeVerlegung",
            [](CheckInput& in) {
                // With "AVB vorhanden" on and no event given, the first event's type is demanded
                // before Verlegung (row 18).
                in.avbVorh = 1;
                in.verleg = -1;
            },
            avbObligatory("AVB-Art (1)"), Avb, "CoB_AVB1_Art"),
        fails(
            "Row16_AvbSchweregrad",
            [](CheckInput& in) {
                // With the type given, the severity is demanded next; with type and severity
                // given, the time comes next.
                setAvb(in, 1, 2000, -1, -1);
                in.verleg = -1;
            },
            avbObligatory("AVB-Schweregrad (1)"), Avb, "CoB_AVB1_SG"),
        fails(
            "Row17_AvbZeitpunkt",
            [](CheckInput& in) {
                setAvb(in, 1, 2000, 11, -1);
                in.verleg = -1;
            },
            avbObligatory("AVB-Zeitpunkt (1)"), Avb, "CoB_AVB1_ZP"),
        fails(
            "Row18_VerlegungAfterCompleteAvb1",
            [](CheckInput& in) {
                // A complete first event lets the check go on to Verlegung.
                setAvb(in, 1, 2000, 11, 1);
                in.verleg = -1;
            },
            obligatory("Verlegung"), Entl, "CoB_Verlegung"),
        fails(
            "Row18_AvbNotRequiredWithoutAvbVorh",
            [](CheckInput& in) {
                // An incomplete event left without avbVorh is not demanded, so Verlegung is the
                // only finding.
                in.avb[0] = {2000, -1, -1};
                in.verleg = -1;
            },
            obligatory("Verlegung"), Entl, "CoB_Verlegung")),
    caseName);

// ---------------------------------------------------------------------------------------------
// Consistency rules

const QString m01 = L + QStringLiteral("(Feld: \"Geschlecht\") Fehler-ID 01: Das Geschlecht muss bei der "
                                       "Tracerdiagnose \"Sectio caesarea\" weiblich sein!");
const QString m02 = L + QStringLiteral("(Feld: \"Geschlecht\") Fehler-ID 02: Das Geschlecht muss bei der "
                                       "Tracerdiagnose \"TUR\" männlich sein!");
const QString m03 =
    L + QStringLiteral("Fehler-ID 03: Bei einer Vorerkrankung ist der Risikostatus nicht ASA I");
const QString m04 = L + QStringLiteral("(Feld: \"ASA\") Fehler-ID 04: Bei einem Risikostatus ASA ungleich I "
                                       "müssen per Definition Vorerkrankungen vorliegen!");
const QString m05 =
    L + QStringLiteral("(Feld: \"ASA\") Fehler-ID 05: Eine extreme Adipositas (BMI größer/gleich "
                       "40 kg/m²) ist mindestens als ASA III zu klassifizieren!");
const QString m06 =
    L + QStringLiteral("(Feld: \"Neurologie/ZNS\") Fehler-ID 06: Bei ASA VI (Hirntod) muss eine "
                       "neurologische Erkrankung angegeben sein!");
const QString m07 =
    L + QStringLiteral("Fehler-ID 07: Es muss mindestens ein Anästhesieverfahren angegeben sein!");
const QString m08 = L + QStringLiteral("(Feld: \"RSI\") Fehler-ID 08: Bei einer RSI muss ein "
                                       "Allgemeinanästhesieverfahren angegeben sein!");
const QString m09 =
    L + QStringLiteral("Fehler-ID 09: Es muss mindestens eine Angabe zur Atmung/Beatmung erfolgen!");
const QString m10u =
    L + QStringLiteral("(Feld: \"unterst. Spont. Atm.\") Fehler-ID 10: Bei einer Beatmung muss "
                       "ein Atemweg angegeben werden!");
const QString m10k =
    L + QStringLiteral("(Feld: \"kontrollierte Beatm.\") Fehler-ID 10: Bei einer Beatmung muss "
                       "ein Atemweg angegeben werden!");
const QString m11 =
    L + QStringLiteral("(Feld: \"Ultras. bei RA\") Fehler-ID 11: Ultraschall bei "
                       "Regionalanästhesie ist nur möglich, wenn ein Regionalanästhesieverfahren "
                       "gewählt wurde!");
const QString m12 =
    L + QStringLiteral("(Feld: \"Ultras. bei ZVK\") Fehler-ID 12: Ultraschall bei ZVK-Anlage ist "
                       "nur möglich, wenn auch eine ZVK-Anlage dokumentiert wurde!");
const QString m13 =
    L + QStringLiteral("(Kein AVB vorhanden) Fehler-ID 13: Bei einer nicht geplanten Aufnahme auf "
                       "Station oder in die Klinik, muss mindestens ein AVB vorliegen!");
QString incomplete(int n) {
    return L + QStringLiteral("Fehler-ID %1: Die AVB%2 muss vollständig mit Art der AVB, Zeitpunkt und "
                              "Schweregrad dokumentiert sein!")
                   .arg(14 + n)
                   .arg(n);
}
const QString m18 =
    L + QStringLiteral("Fehler-ID 18: Wenn der Patient verstorben ist, muss der Patient hirntot "
                       "sein oder es muss ein AVB-Schweregrad \"Verstorben\" dokumentiert werden!");
const QString m19 = L + QStringLiteral("(Feld: \"Verlegung\") Fehler-ID 19: Wenn der Schweregrad einer AVB "
                                       "\"Verstorben\" ist, kann der Patient nicht verlegt worden sein!");
const QString m20 =
    L + QStringLiteral("(Feld: \"Verlegung\") Fehler-ID 20: AVB Schweregrad = \"Verlegung auf "
                       "ICU/Wachst.\" bedingt Verlegung = \"(ungeplante Aufnahme ICU)\". Problem "
                       "kann nicht im AWR gelöst werden!");
QString avbType(int n, const char* text) {
    return L + QStringLiteral("(Feld: \"AVB %1 (AVB-Art\") ").arg(n) + QString::fromUtf8(text);
}
const char* const t21 = "Fehler-ID 21: Ein Intubationsversuch bedingt ein Allgemeinanästhesieverfahren!";
const char* const t22 = "Fehler-ID 22: Eine fehlerhafte Tubuslage bedingt ein Allgemeinanästhesieverfahren!";
const char* const t23 =
    "Fehler-ID 23: Eine fehlerhafte Tubuslage bedingt einen trachealen oder bronchialen Luftweg!";
const char* const t24 = "Fehler-ID 24: Für punktionsbedingte Läsionen bei der Regionalanästhesie muss ein "
                        "Regionalanästhesieverfahren angegeben sein!";
const char* const t25 = "Fehler-ID 25: Für eine akzidentelle Duraperformation muss ein epidurales "
                        "Anästhesieverfahren angegeben sein!";
const char* const t26 = "Fehler-ID 26: Für technische Probleme der Regionalanästhesie muss ein "
                        "Regionalanästhesieverfahren angegeben sein!";
const char* const t27 =
    "Fehler-ID 27: Für Schmerzen bei der Injektion/Instillation bei der Regionalanästhesie "
    "muss ein Regionalanästhesieverfahren angegeben sein!";
const char* const t28 = "Fehler-ID 28: Für eine hohe/totale rückenmarksnahe Anästhesie muss ein "
                        "rückenmarksnahes Anästhesieverfahren angegeben sein!";
const char* const t29 = "Fehler-ID 29: Für eine sonstige AVB Regionalanästhesie muss mindestens ein "
                        "Regionalanästhesieverfahren angegeben sein!";
const char* const t30 = "Fehler-ID 30: Bei einer AVB Atemwegsläsionen sollte ein Atemweg angegeben sein!";
const QString m31 =
    L + QStringLiteral("(Feld: \"RA: Partieller Eff.\") Fehler-ID 31: Für einen partiellen Effekt "
                       "der Regionalanästhesie muss mindestens ein Regionalanästhesieverfahren "
                       "angegeben sein!");
const QString m32 =
    L + QStringLiteral("(Feld: \"RA: Unzur. Eff.\") Fehler-ID 32: Für eine unzureichende Wirkung "
                       "der Regionalanästhesie muss mindestens ein Regionalanästhesieverfahren "
                       "angegeben sein!");
const QString m33 = L + QStringLiteral("(Feld: \"Awareness\") Fehler-ID 33: Für eine Awarenesss muss ein "
                                       "Allgemeinanästhesieverfahren angegeben sein!");

// When several rules are broken, the one with the lowest ID is reported, as
// R04_AsaNineHealthyFails04Not06 and R05_AdipositasAsaOneFails03 show.
INSTANTIATE_TEST_SUITE_P(
    Rules01To13, CheckTable,
    ::testing::Values(
        passes("BaselineIsValid", [](CheckInput&) {}),
        fails(
            "R01_CaesareanNeedsFemale",
            [](CheckInput& in) {
                // The Caesarean tracer with a sex code other than the baseline's female 2 breaks
                // rule 01.
                in.tracer = 1;
                in.geschlecht = 3;
            },
            m01, Stamm, "CoB_Geschlecht1"),
        passes("R01_CaesareanFemale", [](CheckInput& in) { in.tracer = 1; }),
        fails(
            "R02_TurNeedsMale", [](CheckInput& in) { in.tracer = 4; }, m02, Stamm, "CoB_Geschlecht1"),
        passes("R02_TurMale",
               [](CheckInput& in) {
                   // TUR needs sex code 1, which the message calls male.
                   in.tracer = 4;
                   in.geschlecht = 1;
               }),
        fails(
            "R03_AsaOneWithCondition", [](CheckInput& in) { in.asa = 1; }, m03, Daten1, "CoB_ASA"),
        passes("R03_AsaOneHealthy",
               [](CheckInput& in) {
                   in.asa = 1;
                   in.herz = 0;
               }),
        fails(
            "R04_AsaTwoHealthy", [](CheckInput& in) { in.herz = 0; }, m04, Daten1),
        fails(
            "R04_AsaNineHealthyFails04Not06",
            [](CheckInput& in) {
                // ASA code 9, which rule 06 treats as brain death, with no condition breaks both
                // 04 and 06, and 04 is reported.
                in.asa = 9;
                in.herz = 0;
            },
            m04, Daten1),
        fails(
            "R05_AdipositasAsaOneFails03",
            [](CheckInput& in) {
                in.asa = 1;
                in.herz = 0;
                in.adipositas = 1;
            },
            m03, Daten1, "CoB_ASA"),
        fails(
            "R05_AdipositasAsaTwo",
            [](CheckInput& in) {
                // Obesity counts as the condition that rule 04 asks for, so only rule 05 is
                // broken.
                in.herz = 0;
                in.adipositas = 1;
            },
            m05, Daten1, "CoB_ASA"),
        passes("R05_AdipositasAsaThree",
               [](CheckInput& in) {
                   in.asa = 3;
                   in.adipositas = 1;
               }),
        passes("R05_AdipositasAsaNine",
               [](CheckInput& in) {
                   // Code 9 counts as above ASA III for rule 05, but rule 06 still requires a
                   // neurological condition.
                   in.asa = 9;
                   in.adipositas = 1;
                   in.neurolZns = 1;
               }),
        fails(
            "R06_AsaNineWithoutNeurology", [](CheckInput& in) { in.asa = 9; }, m06, Daten1),
        passes("R06_AsaNineWithNeurology",
               [](CheckInput& in) {
                   in.asa = 9;
                   in.neurolZns = 1;
               }),
        fails(
            "R07_NoProcedure", [](CheckInput& in) { in.tiva = 0; }, m07, Daten2),
        passes("R07_StandbyAlone",
               [](CheckInput& in) {
                   // Standby alone counts as a procedure for rule 07.
                   in.tiva = 0;
                   in.standby = 1;
               }),
        fails(
            "R08_RsiAlonePasses07Fails08",
            [](CheckInput& in) {
                // RSI satisfies rule 07 but then needs a general anaesthesia, which balancAn
                // supplies in the next case.
                in.tiva = 0;
                in.rsi = 1;
            },
            m08, Daten2),
        passes("R08_RsiWithBalanced",
               [](CheckInput& in) {
                   in.tiva = 0;
                   in.rsi = 1;
                   in.balancAn = 1;
               }),
        fails(
            "R09_NoBreathing", [](CheckInput& in) { in.kontrBeatm = 0; }, m09, Daten2),
        passes("R09_OtherBreathingOnly",
               [](CheckInput& in) {
                   // Other ventilation alone satisfies rule 09.
                   in.kontrBeatm = 0;
                   in.sonstBeatm = 1;
               }),
        fails(
            "R10_ControlledWithoutAirway", [](CheckInput& in) { in.intratLw = 0; }, m10k, Daten2),
        fails(
            "R10_BothNamesSupported",
            [](CheckInput& in) {
                // When both supported and controlled ventilation lack an airway, the message names
                // supported ventilation.
                in.intratLw = 0;
                in.unterstSpAtm = 1;
            },
            m10u, Daten2),
        passes("R10_SpontaneousWithoutAirway",
               [](CheckInput& in) {
                   // Spontaneous breathing needs no airway, and in the next case a mask counts as
                   // one.
                   in.intratLw = 0;
                   in.kontrBeatm = 0;
                   in.spontanAtm = 1;
               }),
        passes("R10_MaskIsAnAirway",
               [](CheckInput& in) {
                   in.intratLw = 0;
                   in.maske = 1;
               }),
        fails(
            "R11_UltrasoundWithSpinalOnly",
            [](CheckInput& in) {
                // Spinal anaesthesia does not allow ultrasound for regional anaesthesia, but a
                // regional catheter does.
                in.ultrasRa = 1;
                in.spinalAn = 1;
            },
            m11, Daten2),
        passes("R11_UltrasoundWithCatheter",
               [](CheckInput& in) {
                   in.ultrasRa = 1;
                   in.regKath = 1;
               }),
        fails(
            "R12_UltrasoundZvkWithoutMonitoring", [](CheckInput& in) { in.ultrasZvk = 1; }, m12, Daten2),
        passes("R12_UltrasoundZvkWithMonitoring",
               [](CheckInput& in) {
                   // Extended monitoring is what rule 12 accepts as the documented ZVK placement.
                   in.ultrasZvk = 1;
                   in.erwMonit = 1;
               }),
        fails(
            "R13_UnplannedAdmissionWithoutAvb", [](CheckInput& in) { in.verleg = 7; }, m13, Entl),
        passes("R13_UnplannedAdmissionWithAvb",
               [](CheckInput& in) {
                   // The failing case uses Verlegung code 7 without an event, and the passing one
                   // uses code 6 with a complete event.
                   in.verleg = 6;
                   setAvb(in, 1, 2000, 11, 1);
               })),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Rules15To20, CheckTable,
    ::testing::Values(
        // A chosen entry whose code is not above 0 passes the mandatory test but is not "chosen" here.
        fails(
            "R15_Avb1WithNonPositiveCode", [](CheckInput& in) { setAvb(in, 1, 2000, 0, 1); }, incomplete(1),
            Avb),
        fails(
            "R16_Avb2TypeWithoutTime",
            [](CheckInput& in) {
                // incomplete(n) gives ID 14 + n; here the second event lacks its time, so the ID
                // is 16.
                setAvb(in, 1, 2000, 11, 1);
                setAvb(in, 2, 2000, 11, -1);
            },
            incomplete(2), Avb),
        passes("R16_Avb2Empty", [](CheckInput& in) { setAvb(in, 1, 2000, 11, 1); }),
        fails(
            "R17_Avb3SeverityOnly",
            [](CheckInput& in) {
                // A third event with only a severity gives ID 17.
                setAvb(in, 1, 2000, 11, 1);
                setAvb(in, 3, -1, 11, -1);
            },
            incomplete(3), Avb),
        passes("R17_Avb3Complete",
               [](CheckInput& in) {
                   setAvb(in, 1, 2000, 11, 1);
                   setAvb(in, 3, 2000, 11, 2);
               }),
        fails(
            "R18_DiedWithoutReason", [](CheckInput& in) { in.verleg = 5; }, m18, Entl),
        passes("R18_DiedBrainDead",
               [](CheckInput& in) {
                   // Death together with ASA code 9 and a neurological condition passes rule 18.
                   in.verleg = 5;
                   in.asa = 9;
                   in.neurolZns = 1;
               }),
        passes("R18_DiedWithSeverity13OnAvb2",
               [](CheckInput& in) {
                   // Severity 13 on the second event, or on the third in the next case, also
                   // passes rule 18.
                   in.verleg = 5;
                   setAvb(in, 1, 2000, 11, 1);
                   setAvb(in, 2, 2000, 13, 1);
               }),
        passes("R18_DiedWithSeverity13OnAvb3",
               [](CheckInput& in) {
                   in.verleg = 5;
                   setAvb(in, 1, 2000, 11, 1);
                   setAvb(in, 3, 2000, 13, 1);
               }),
        fails(
            "R19_DeathButTransferred",
            [](CheckInput& in) {
                // Severity 13 with Verlegung code 2 breaks rule 19 and focuses CoB_Verlegung.
                in.verleg = 2;
                setAvb(in, 1, 2000, 13, 1);
            },
            m19, Entl, "CoB_Verlegung"),
        fails(
            "R20_Severity12Verleg2",
            [](CheckInput& in) {
                // Severity 12 on any event breaks rule 20 with Verlegung codes 2, 3, 4 and 6,
                // while code 7 passes.
                in.verleg = 2;
                setAvb(in, 1, 2000, 12, 1);
            },
            m20, Entl, "CoB_Verlegung"),
        fails(
            "R20_Severity12Verleg3",
            [](CheckInput& in) {
                in.verleg = 3;
                setAvb(in, 1, 2000, 11, 1);
                setAvb(in, 2, 2000, 12, 1);
            },
            m20, Entl, "CoB_Verlegung"),
        fails(
            "R20_Severity12Verleg4",
            [](CheckInput& in) {
                in.verleg = 4;
                setAvb(in, 1, 2000, 12, 1);
            },
            m20, Entl, "CoB_Verlegung"),
        fails(
            "R20_Severity12Verleg6",
            [](CheckInput& in) {
                in.verleg = 6;
                setAvb(in, 1, 2000, 11, 1);
                setAvb(in, 3, 2000, 12, 1);
            },
            m20, Entl, "CoB_Verlegung"),
        passes("R20_Severity12Verleg7",
               [](CheckInput& in) {
                   in.verleg = 7;
                   setAvb(in, 1, 2000, 12, 1);
               }),
        // Values left behind in the hidden event fields do not count once "AVB vorhanden" is "Nein".
        passes("AvbFieldsIgnoredWithoutAvbVorh",
               [](CheckInput& in) {
                   // While avbVorh is 0, leftovers are ignored: values that would break rules 21
                   // and 24, and severities that would call up the advisory note for this urgent
                   // case.
                   noGeneral(in);
                   in.avb[0] = {1301, 13, 1};
                   in.avb[1] = {6100, -1, -1};
                   in.avb[2] = {8301, 12, 0};
                   in.dringlich = 1;
               }),
        fails(
            "R18_LeftoverSeverity13DoesNotCount",
            [](CheckInput& in) {
                // A leftover severity 13 without avbVorh does not account for the death, so rule
                // 18 is still reported.
                in.verleg = 5;
                in.avb[0] = {2000, 13, 1};
            },
            m18, Entl),
        passes("R18_LeftoverAndBrainDead",
               [](CheckInput& in) {
                   in.verleg = 5;
                   in.asa = 9;
                   in.neurolZns = 1;
                   in.avb[0] = {2000, 13, 1};
               })),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Rules21To33, CheckTable,
    ::testing::Values(
        fails(
            "R21_IntubationWithoutGeneral",
            [](CheckInput& in) {
                // No general anaesthesia together with event code 1301 breaks rule 21, and both
                // the message and the focus name the event's type field.
                noGeneral(in);
                setAvb(in, 1, 1301, 11, 1);
            },
            avbType(1, t21), Avb, "CoB_AVB1_Art"),
        fails(
            "R21_FirstMatchingEventIsNamed",
            [](CheckInput& in) {
                // Events 2 and 3 both break rule 21, and the first of them, event 2, is named.
                noGeneral(in);
                setAvb(in, 1, 2000, 11, 1);
                setAvb(in, 2, 1301, 11, 1);
                setAvb(in, 3, 1301, 11, 1);
            },
            avbType(2, t21), Avb, "CoB_AVB2_Art"),
        passes("R21_IntubationWithGeneral", [](CheckInput& in) { setAvb(in, 1, 1301, 11, 1); }),
        fails(
            "R22_TubeWithoutGeneralFails22Not23",
            [](CheckInput& in) {
                // Code 1309 with no general anaesthesia and only a mask breaks both 22 and 23, and
                // 22 is reported.
                noGeneral(in);
                in.intratLw = 0;
                in.maske = 1;
                setAvb(in, 1, 1309, 11, 1);
            },
            avbType(1, t22), Avb, "CoB_AVB1_Art"),
        fails(
            "R23_TubeWithMaskOnly",
            [](CheckInput& in) {
                // With TIVA kept, a mask-only airway breaks rule 23 alone; in the next case a
                // bronchial airway satisfies it.
                in.intratLw = 0;
                in.maske = 1;
                setAvb(in, 1, 1309, 11, 1);
            },
            avbType(1, t23), Avb, "CoB_AVB1_Art"),
        passes("R23_TubeWithBronchialAirway",
               [](CheckInput& in) {
                   in.intratLw = 0;
                   in.endobrLw = 1;
                   setAvb(in, 1, 1309, 11, 1);
               }),
        fails(
            "R24_PunctureLesionWithoutRegional",
            [](CheckInput& in) {
                // Code 6100 on the third event without any regional procedure breaks rule 24, and
                // the message names AVB 3.
                setAvb(in, 1, 2000, 11, 1);
                setAvb(in, 3, 6100, 11, 1);
            },
            avbType(3, t24), Avb, "CoB_AVB3_Art"),
        passes("R24_PunctureLesionWithPeripheral",
               [](CheckInput& in) {
                   in.periReg = 1;
                   setAvb(in, 1, 6100, 11, 1);
               }),
        fails(
            "R25_DuraWithSpinalOnly",
            [](CheckInput& in) {
                // Code 6103 needs an epidural: spinal alone fails, and a thoracic epidural in the
                // next case passes.
                in.spinalAn = 1;
                setAvb(in, 1, 6103, 11, 1);
            },
            avbType(1, t25), Avb, "CoB_AVB1_Art"),
        passes("R25_DuraWithThoracicEpidural",
               [](CheckInput& in) {
                   in.edaThor = 1;
                   setAvb(in, 1, 6103, 11, 1);
               }),
        fails(
            "R26_TechnicalWithoutRegional", [](CheckInput& in) { setAvb(in, 1, 6106, 11, 1); },
            avbType(1, t26), Avb, "CoB_AVB1_Art"),
        passes("R26_TechnicalWithSpinal",
               [](CheckInput& in) {
                   // Spinal anaesthesia satisfies rule 26, and a lumbar epidural satisfies rule 27
                   // in the 6201 case below.
                   in.spinalAn = 1;
                   setAvb(in, 1, 6106, 11, 1);
               }),
        fails(
            "R27_InjectionPainWithoutRegional", [](CheckInput& in) { setAvb(in, 1, 6201, 11, 1); },
            avbType(1, t27), Avb, "CoB_AVB1_Art"),
        passes("R27_InjectionPainWithLumbarEpidural",
               [](CheckInput& in) {
                   in.edaLumb = 1;
                   setAvb(in, 1, 6201, 11, 1);
               }),
        fails(
            "R28_HighBlockWithPeripheralOnly",
            [](CheckInput& in) {
                // Code 6401 needs a neuraxial procedure: peripheral alone fails, and spinal in the
                // next case passes.
                in.periReg = 1;
                setAvb(in, 1, 6401, 11, 1);
            },
            avbType(1, t28), Avb, "CoB_AVB1_Art"),
        passes("R28_HighBlockWithSpinal",
               [](CheckInput& in) {
                   in.spinalAn = 1;
                   setAvb(in, 1, 6401, 11, 1);
               }),
        fails(
            "R29_OtherRegionalWithoutRegional", [](CheckInput& in) { setAvb(in, 1, 6999, 11, 1); },
            avbType(1, t29), Avb, "CoB_AVB1_Art"),
        passes("R29_OtherRegionalWithCatheter",
               [](CheckInput& in) {
                   // A regional catheter satisfies rule 29.
                   in.regKath = 1;
                   setAvb(in, 1, 6999, 11, 1);
               }),
        fails(
            "R30_AirwayLesionWithoutAirway",
            [](CheckInput& in) {
                // Spontaneous breathing with no airway passes rules 09 and 10 but breaks rule 30
                // for code 8301; a supraglottic airway in the next case satisfies it.
                in.intratLw = 0;
                in.kontrBeatm = 0;
                in.spontanAtm = 1;
                setAvb(in, 1, 8301, 11, 1);
            },
            avbType(1, t30), Avb, "CoB_AVB1_Art"),
        passes("R30_AirwayLesionWithSupraglottic",
               [](CheckInput& in) {
                   in.intratLw = 0;
                   in.supragLw = 1;
                   setAvb(in, 1, 8301, 11, 1);
               }),
        fails(
            "R31_PartialEffectWithoutRegional", [](CheckInput& in) { in.raPartEff = 1; }, m31, Entl),
        passes("R31_PartialEffectWithSpinal",
               [](CheckInput& in) {
                   // Spinal anaesthesia satisfies rule 31, and a thoracic epidural satisfies rule
                   // 32.
                   in.raPartEff = 1;
                   in.spinalAn = 1;
               }),
        fails(
            "R32_InsufficientEffectWithoutRegional", [](CheckInput& in) { in.raUnzEff = 1; }, m32, Entl),
        passes("R32_InsufficientEffectWithThoracicEpidural",
               [](CheckInput& in) {
                   in.raUnzEff = 1;
                   in.edaThor = 1;
               }),
        fails(
            "R33_AwarenessWithoutGeneral",
            [](CheckInput& in) {
                // Awareness needs a general anaesthesia: analgosedation fails, while balanced
                // anaesthesia in the next case passes.
                noGeneral(in);
                in.awareness = 1;
            },
            m33, Entl),
        passes("R33_AwarenessWithBalanced",
               [](CheckInput& in) {
                   in.tiva = 0;
                   in.balancAn = 1;
                   in.awareness = 1;
               })),
    caseName);

// ---------------------------------------------------------------------------------------------
// The two dates of the record: checked once both are given, before the age is missing.

const QString futureAnaesthesia =
    L + QStringLiteral("(Feld: \"Anästhesiedatum\") \r\nDas Anästhesiedatum 09.10.2010 liegt nach dem "
                       "heutigen Datum 08.10.2010!\r\nKontrollieren Sie bitte die Eingabe für das Feld \r\n  "
                       "-- Anästhesiedatum");
const QString birthAfterAnaesthesia =
    L +
    QStringLiteral("(Felder: \"Geburtsdatum\" und \"Anästhesiedatum\") \r\nDas Geburtsdatum 15.06.2055 "
                   "liegt nach dem Anästhesiedatum 08.10.2010!\r\nKontrollieren Sie bitte die Eingaben für "
                   "die Felder \r\n  -- Geburtsdatum  und \r\n  -- Anästhesiedatum");

class DateRules : public CheckTable {
protected:
    // The clock is fixed to the last minute of 08.10.2010, the baseline's anaesthesia date, so
    // today passes and the next day counts as future. TearDown's empty value releases the fixed
    // time for the other tests.
    void SetUp() override { appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(23, 59))); }
    void TearDown() override { appclock::setFixed({}); }
};

// Only the first finding is compared here; the age call count and the findings list are left to
// CheckTable.
TEST_P(DateRules, OutcomeMatches) {
    const Case& c = GetParam();
    CheckInput in = valid();
    c.change(in);
    const CheckOutcome out = CheckDatensatz(in, env([&] { return c.age; }));
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.page, c.page);
    EXPECT_EQ(out.focus, c.focus);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DateRules,
    ::testing::Values(passes("AnaesthesiaToday", [](CheckInput&) {}),
                      fails(
                          "AnaesthesiaTomorrow",
                          [](CheckInput& in) { in.anDatum = QStringLiteral("09.10.2010"); },
                          futureAnaesthesia, Stamm, "DBEdit_An_Datum1"),
                      passes("BirthOnTheDay", [](CheckInput& in) { in.gebDatum = in.anDatum; }),
                      // The age is left empty for such a pair; the dates are named, not the missing age.
                      fails(
                          "BirthAfterAnaesthesia",
                          [](CheckInput& in) {
                              // When the birth date comes after the anaesthesia and the age is
                              // empty, the dates are named rather than the missing age.
                              in.gebDatum = QStringLiteral("15.06.2055");
                              in.alter.clear();
                          },
                          birthAfterAnaesthesia, Stamm, "DBEdit_GebDatum"),
                      fails(
                          "BeforeOtherMandatoryFieldsAfterIt",
                          [](CheckInput& in) {
                              // The date finding is reported ahead of the missing Arztbindungszeit
                              // (row 11) and Tracer (row 14).
                              in.gebDatum = QStringLiteral("15.06.2055");
                              in.anDauer.clear();
                              in.tracer = -1;
                          },
                          birthAfterAnaesthesia, Stamm, "DBEdit_GebDatum"),
                      fails(
                          "AfterTheMandatoryFieldsBeforeIt",
                          [](CheckInput& in) {
                              // A missing ASA (row 08), however, is reported before the date
                              // finding.
                              in.gebDatum = QStringLiteral("15.06.2055");
                              in.asa = -1;
                          },
                          obligatory("ASA"), Daten1, "CoB_ASA")),
    caseName);

// Each case pins one pair. The day before the 60th birthday gives 59 and the birthday itself 60. A
// reversed pair, an empty or incomplete date, 31.02 and an anaesthesia after today give no age.
TEST(AgeFromDates, WholeYearsOfASanePair) {
    const QDate today(2026, 12, 16);
    const struct {
        const char *birth, *anaesthesia;
        int age; // -1: none
    } cases[] = {
        {"15.06.1950", "14.06.2010", 59}, {"15.06.1950", "15.06.2010", 60}, {"01.03.2000", "01.03.2001", 0},
        {"15.06.1955", "16.12.2026", 71}, {"14.06.2010", "15.06.1950", -1}, {"", "14.06.2010", -1},
        {"14.06.2010", "", -1},           {"14.06.", "16.12.2026", -1},     {"01.01.2000", "17.12.2026", -1},
        {"31.02.2000", "16.12.2026", -1},
    };
    for (const auto& c : cases) {
        const std::optional<int> age =
            AgeFromDates(QString::fromLatin1(c.birth), QString::fromLatin1(c.anaesthesia), today);
        EXPECT_EQ(age.value_or(-1), c.age) << c.birth << " / " << c.anaesthesia;
    }
}

// The range finding for an age the callback returned, where %1 is that age.
QString ageMessage(int age) {
    return L +
           QStringLiteral("(Feld: \"Alter in Jahren\") \r\nDas Alter = %1 liegt nicht im erlaubten Bereich "
                          "> 0 bzw. < 130\r\nKontrollieren Sie bitte die Eingaben für die Felder \r\n  -- "
                          "Geburtsdatum  und \r\n  -- Anästhesiedatum \r\nAus diesen Feldern wird das "
                          "Alter errechnet!")
               .arg(age);
}

// An age the dates do not give is told as missing: the marker that stands for it never shows.
const QString noAgeMessage =
    L +
    QStringLiteral("(Feld: \"Alter in Jahren\") \r\nDas Alter fehlt, es lässt sich aus den Datumsangaben "
                   "nicht berechnen (erlaubt ist der Bereich > 0 bzw. < 130)\r\nKontrollieren Sie bitte die "
                   "Eingaben für die Felder \r\n  -- Geburtsdatum  und \r\n  -- Anästhesiedatum \r\nAus "
                   "diesen Feldern wird das Alter errechnet!");

// The age cases keep the valid baseline and vary only the callback's result.
const Change unchanged = [](CheckInput&) {};

// The cases pin the accepted bounds: 0 and 130 pass, while -1 and 131 fail with the page but no
// focus.
INSTANTIATE_TEST_SUITE_P(Age, CheckTable,
                         ::testing::Values(passes("Age0", unchanged, 0), passes("Age130", unchanged, 130),
                                           fails("Age131", unchanged, ageMessage(131), Stamm, {}, 131),
                                           fails("AgeMinus1", unchanged, ageMessage(-1), Stamm, {}, -1),
                                           // an unreadable age field reads back as the no-value marker
                                           fails("AgeNoValue", unchanged, noAgeMessage, Stamm, {},
                                                 -2147483647)),
                         caseName);

// ---------------------------------------------------------------------------------------------
// Advisory note

const QString icuLine =
    QStringLiteral("AVB (%1) : Schweregrad = 12! (dies entspricht \"Verlegung auf ICU/Wachst.\")");
const QString deathLine =
    QStringLiteral("AVB (%1) : Schweregrad = 13! (dies entspricht \"Tod des Patienten\")");

// Urgent ASA II case that died: event 1 transferred to ICU, event 3 the death.
CheckInput severeUrgentCase() {
    // An urgent case with Verlegung code 5, the death code of rule 18. Severity 13 on event 3
    // satisfies rule 18, and code 5 is not among the codes rule 20 refuses with the severity 12 on
    // event 1.
    CheckInput in = valid();
    in.dringlich = 1;
    in.verleg = 5;
    setAvb(in, 1, 2000, 12, 1);
    setAvb(in, 2, 2000, 11, 1);
    setAvb(in, 3, 2000, 13, 2);
    return in;
}

CheckOutcome run(const CheckInput& in, int age = 40) {
    return CheckDatensatz(in, env([age] { return age; }));
}

// The note lists events 1 and 3, the ones with severity 12 or 13, in event order and joined by
// CRLF with none at the end. The check still passes and asks no question.
TEST(Hinweis, ListsEachSevereEventOnItsOwnLineAndPasses) {
    RecordingPrompts p;
    const CheckOutcome out = run(severeUrgentCase());
    EXPECT_TRUE(out.passed);
    EXPECT_TRUE(out.message.isEmpty());
    ASSERT_EQ(p.infos.size(), 1);
    EXPECT_EQ(p.infos[0], QStringLiteral("Hinweis: \r\nBei einem ASA-Wert von ASA II, traten folgende "
                                         "AVB-Schweregrade auf: \r\n") +
                              icuLine.arg(1) + QStringLiteral("\r\n") + deathLine.arg(3));
    EXPECT_TRUE(p.questions.isEmpty());
}

TEST(Hinweis, AsaOneWording) {
    RecordingPrompts p;
    CheckInput in = severeUrgentCase();
    in.asa = 1;
    in.herz = 0;
    in.avb[0].sg = 11;
    ASSERT_TRUE(run(in).passed);
    ASSERT_EQ(p.infos.size(), 1);
    EXPECT_EQ(p.infos[0], QStringLiteral("Hinweis: \r\nBei einem ASA-Wert von ASA I, traten folgende "
                                         "AVB-Schweregrade auf: \r\n") +
                              deathLine.arg(3));
}

TEST(Hinweis, NotShownOutsideItsCase) {
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"not urgent", [](CheckInput& in) { in.dringlich = 2; }},
        {"ASA III", [](CheckInput& in) { in.asa = 3; }},
        {"no severity 12 or 13",
         [](CheckInput& in) {
             // Verlegung is set to 1 because, with no severity 13 left, the death code would break
             // rule 18.
             in.verleg = 1;
             in.avb[0].sg = 11;
             in.avb[2].sg = 11;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrompts p;
        CheckInput in = severeUrgentCase();
        c.change(in);
        EXPECT_TRUE(run(in).passed);
        EXPECT_TRUE(p.all.isEmpty());
    }
}

// Age 131 fails only after every rule has held, and still no note appears, so the note is not
// shown once the age fails.
TEST(Hinweis, NotShownWhenAgeFails) {
    RecordingPrompts p;
    const CheckOutcome out = run(severeUrgentCase(), 131);
    EXPECT_FALSE(out.passed);
    EXPECT_EQ(out.message, ageMessage(131));
    EXPECT_TRUE(p.all.isEmpty());
}

// Every problem at once, in the check's order: missing fields, then broken rules, then the
// age. A rule that compares a missing choice leaves it to that field's finding.
TEST(AllFindings, EveryProblemInOrder) {
    RecordingPrompts p;
    CheckInput in = valid();
    in.asa = -1; // missing: rules 03 to 06 wait for it
    in.anDauer = QStringLiteral("  ");
    in.tracer = 4;              // TUR for a woman: rule 02
    in.rsi = 1;                 // with TIVA: fine
    in.ultrasZvk = 1;           // without ZVK: rule 12
    setAvb(in, 1, 1301, -1, 3); // severity missing; intubation attempt with TIVA is fine
    in.avb[1] = {6100, 2, -1};  // incomplete second event (16), and no regional anaesthesia (24)
    in.awareness = 1;
    in.tiva = 0; // now no general anaesthesia: 08, 21, 33
    in.analgosed = 1;

    // The callback's 131 adds the age range finding last.
    const QList<CheckOutcome> all = CheckDatensatzFindings(in, env([] { return 131; }));
    QStringList messages;
    for (const CheckOutcome& f : all)
        messages << f.message;
    const QStringList expected = {
        obligatory("ASA"),
        obligatory("Arztbindungszeit"),
        avbObligatory("AVB-Schweregrad (1)"),
        L + QStringLiteral("(Feld: \"Geschlecht\") Fehler-ID 02: Das Geschlecht muss bei der Tracerdiagnose "
                           "\"TUR\" männlich sein!"),
        L + QStringLiteral(
                "(Feld: \"RSI\") Fehler-ID 08: Bei einer RSI muss ein Allgemeinanästhesieverfahren "
                "angegeben sein!"),
        L + QStringLiteral("(Feld: \"Ultras. bei ZVK\") Fehler-ID 12: Ultraschall bei ZVK-Anlage ist nur "
                           "möglich, wenn auch eine ZVK-Anlage dokumentiert wurde!"),
        L + QStringLiteral(
                "Fehler-ID 16: Die AVB2 muss vollständig mit Art der AVB, Zeitpunkt und Schweregrad "
                "dokumentiert sein!"),
        L + QStringLiteral("(Feld: \"AVB 1 (AVB-Art\") Fehler-ID 21: Ein Intubationsversuch bedingt ein "
                           "Allgemeinanästhesieverfahren!"),
        L + QStringLiteral("(Feld: \"AVB 2 (AVB-Art\") Fehler-ID 24: Für punktionsbedingte Läsionen bei der "
                           "Regionalanästhesie muss ein Regionalanästhesieverfahren angegeben sein!"),
        L + QStringLiteral("(Feld: \"Awareness\") Fehler-ID 33: Für eine Awarenesss muss ein "
                           "Allgemeinanästhesieverfahren angegeben sein!"),
        ageMessage(131),
    };
    EXPECT_EQ(messages, expected);
    ASSERT_EQ(all.size(), expected.size());
    // all[0] is ASA on Daten1, all[7] is rule 21 on event 1's type, all[8] is rule 24 on the AVB
    // page, and the age finding points at the Stammdaten page.
    EXPECT_EQ(all[0].page, Daten1);
    EXPECT_EQ(all[0].focus, QStringLiteral("CoB_ASA"));
    EXPECT_EQ(all[7].focus, QStringLiteral("CoB_AVB1_Art"));
    EXPECT_EQ(all[8].page, Avb);
    EXPECT_EQ(all.last().page, Stamm);
    // No advisory note and no box: the list is read, not shown.
    EXPECT_TRUE(p.all.isEmpty());

    // Without dates to compute from, the age range is not judged; completion still stops at
    // the first finding.
    EXPECT_EQ(CheckDatensatzFindings(in, env({})).size(), expected.size() - 1);
    // With env({}) there is no age callback, so only the age finding drops out of the list.
    // CheckDatensatz, with age 40, reports just the first finding, ASA.
    EXPECT_EQ(CheckDatensatz(in, env([] { return 40; })).message, expected.first());
}

// An exception thrown by the age callback is not caught by CheckDatensatz and reaches the caller.
TEST(AgeRecompute, ErrorReachesTheCaller) {
    RecordingPrompts p;
    EXPECT_THROW(CheckDatensatz(valid(), env([]() -> int { throw std::runtime_error("conversion"); })),
                 std::runtime_error);
}

} // namespace
