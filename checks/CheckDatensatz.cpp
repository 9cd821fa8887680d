/*
 * Decides whether a captured record may be completed, in two modes that run the same rule phases.
 * checkMandatory walks the caller's field table in four phases, with the date plausibility rule
 * between the first two, and checkConsistency then applies the numbered logic rules. Both hand
 * each finding to a Report callback, whose return value decides whether the phase goes on.
 * CheckDatensatz keeps the first finding and stops, then judges the recomputed age and may show an
 * advisory note, while CheckDatensatzFindings collects every finding and never shows the note.
 * Dates are read only through RecordDate, and "today" comes from appclock so that tests can fix
 * it.
 */
#include "CheckDatensatz.h"

#include "Clock.h"
#include "Prompts.h"
#include "SurkError.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace {

// Object names of the tab pages a finding brings to the front, passed on unchanged in
// CheckOutcome::page.
const QString kPageStammdaten = QStringLiteral("TabSh_Stammdaten");
const QString kPageDaten01 = QStringLiteral("TabSh_Daten_01");
const QString kPageDaten02 = QStringLiteral("TabSh_Daten_02");
const QString kPageAvb = QStringLiteral("TabSh_AVB");
const QString kPageEntlassung = QStringLiteral("TabSh_Entlassung");

// Every message starts with one of these lines: syntax for a missing field, logic for a broken
// rule. The double CRLF leaves a blank line before the detail.
const char* const kSyntaxPrefix = "Syntax-Fehler: Datensatz nicht korrekt!\r\n\r\n";
const char* const kLogicPrefix = "Logischer-Fehler: Datensatz nicht korrekt!\r\n\r\n";

// Inclusive bounds for checkAge: 0 and 130 pass, while -1 and 131 fail.
constexpr int kAgeMin = 0;
constexpr int kAgeMax = 130;

// Only 1 counts as "Ja"; both 0 and the unanswered -1 give false.
bool yes(int v) {
    return v == 1;
}

// Blanks and control characters at either end do not count; anything else, even an
// incomplete date, does (validity is the masked edit's business).
bool isEmptyText(const QString& s) {
    // The whole text is scanned, so " 12" is not empty while "  \t" is; the first character above
    // code 32 ends the scan.
    for (const QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

// Takes one finding; false ends the check there.
using Report = std::function<bool(const CheckOutcome&)>;

// The UTF-8 prefix is put in front of the message; page and focus name the tab page and the
// control to show, and focus is left empty when there is none.
CheckOutcome failure(const char* prefix, const QString& message, const QString& page,
                     const QString& focus = {}) {
    return CheckOutcome{false, QString::fromUtf8(prefix) + message, page, focus};
}

// Both dates given: the anaesthesia cannot lie after today, nor the birth after the
// anaesthesia. The age is not computed from such a pair, so without this rule the user would
// only hear that the age is missing.
std::optional<CheckOutcome> checkDates(const CheckInput& in) {
    // If either date is not a full ten-character "dd.MM.yyyy" text, the rule stays silent and
    // leaves the problem to the mandatory-field or age finding.
    const QDate birth = RecordDate(in.gebDatum);
    const QDate anaesthesia = RecordDate(in.anDatum);
    if (!birth.isValid() || !anaesthesia.isValid())
        return std::nullopt;
    const QDate today = appclock::today();
    // This test runs before the birth-date test, so a pair that breaks both reports only the
    // anaesthesia date, with the focus on its edit.
    if (anaesthesia > today)
        return failure(
            kLogicPrefix,
            QStringLiteral("(Feld: \"Anästhesiedatum\") \r\nDas Anästhesiedatum %1 liegt nach dem "
                           "heutigen Datum %2!\r\nKontrollieren Sie bitte die Eingabe für das Feld "
                           "\r\n  -- Anästhesiedatum")
                .arg(in.anDatum.trimmed(), today.toString(QStringLiteral("dd.MM.yyyy"))),
            kPageStammdaten, QStringLiteral("DBEdit_An_Datum1"));
    if (birth > anaesthesia)
        return failure(
            kLogicPrefix,
            QStringLiteral("(Felder: \"Geburtsdatum\" und \"Anästhesiedatum\") \r\nDas Geburtsdatum "
                           "%1 liegt nach dem Anästhesiedatum %2!\r\nKontrollieren Sie bitte die "
                           "Eingaben für die Felder \r\n  -- Geburtsdatum  und \r\n  -- Anästhesiedatum")
                .arg(in.gebDatum.trimmed(), in.anDatum.trimmed()),
            kPageStammdaten, QStringLiteral("DBEdit_GebDatum"));
    return std::nullopt;
}

// Hands every missing mandatory field to report, in order; false when report stopped the
// phase.
bool checkMandatory(const CheckInput& in, const QList<MandatoryField>& fields, const Report& report) {
    // An empty table is a setup error, not a finding, so it throws instead of calling report;
    // neither entry point catches it.
    if (fields.isEmpty())
        throw SurkError(QStringLiteral("Die Pflichtfelder des Datensatzes sind nicht bekannt."));
    const char* const avbRequired =
        "Fehler-ID 14: Wenn ein AVB vorliegt, muss mindestens ein AVB angegeben werden!\r\n";
    // Once both dates are given, an empty age means that it cannot be stored (the dates are
    // judged next, the age range at the end); it is missing only while a date is.
    const bool datesGiven = RecordDate(in.gebDatum).isValid() && RecordDate(in.anDatum).isValid();
    // A choice counts as missing only at -1. An edit counts as missing when its text is blank,
    // except a computed field once both dates are valid. Example: with gebDatum "01.02.1980",
    // anDatum "03.04.2020" and alter blank, the age is not missing; with anDatum "3.4.2020" it is,
    // because RecordDate rejects that text.
    const auto missing = [&](const MandatoryField& f) {
        if (f.code)
            return f.code(in) == -1;
        return isEmptyText(f.text(in)) && !(f.computed && datesGiven);
    };
    // Reports each missing field of phase p in table order, with lead put before its message. It
    // returns false as soon as report does, so the later fields of the phase are skipped.
    const auto phase = [&](MandatoryField::Phase p, const char* lead = "") {
        for (const MandatoryField& f : fields)
            if (f.phase == p && missing(f) &&
                !report(failure(kSyntaxPrefix, QString::fromUtf8(lead) + f.message, f.page, f.focus)))
                return false;
        return true;
    };
    // This order decides which finding CheckDatensatz shows: the fields before the dates, then the
    // date rule, the fields after them, the adverse-event fields, and the last fields.
    if (!phase(MandatoryField::Phase::BeforeDates))
        return false;
    if (const std::optional<CheckOutcome> dates = checkDates(in); dates && !report(*dates))
        return false;
    if (!phase(MandatoryField::Phase::AfterDates))
        return false;
    // The adverse-event fields are demanded only when AVB vorhanden is 1, and each of their
    // messages then starts with the rule 14 line.
    if (yes(in.avbVorh) && !phase(MandatoryField::Phase::AdverseEvents, avbRequired))
        return false;
    return phase(MandatoryField::Phase::Last);
}

// Hands every rule of 01 to 33 that fires to report, in order (14 belongs to the mandatory
// fields); false when report stopped the phase.
//
// A rule that compares a mandatory choice only judges a chosen one: during completion every
// such choice is made before this phase runs, and a list of all findings names the missing
// choice already.
bool checkConsistency(const CheckInput& in, const Report& report) {
    // Literals convert to QString as UTF-8. A rule fires with "cond && !fail(...)": the
    // finding is reported, and the phase ends there when report says so.
    const auto fail = [&report](const QString& message, const QString& page, const QString& focus = {}) {
        // Wraps the message with the logic prefix and returns report's answer, so "!fail(...)" is
        // true exactly when the phase must stop.
        return report(failure(kLogicPrefix, message, page, focus));
    };
    // Any code except -1 counts as a made choice, 0 included.
    const auto chosen = [](int code) { return code != -1; };

    // The hidden adverse-event fields keep their values after "AVB vorhanden" is set back to
    // "Nein"; they must not count then.
    const bool avbVorh = yes(in.avbVorh);
    // Value-initialised, so every art, sg and zp starts at -1 and matches no event type or
    // severity; the real events are copied in only when AVB vorhanden is 1. Example: with avbVorh
    // 0 and in.avb[0].sg 13, anySeverity(13) stays false.
    std::array<CheckInput::Avb, 3> avb{};
    if (avbVorh)
        std::copy(std::begin(in.avb), std::end(in.avb), avb.begin());
    const auto anySeverity = [&](int sg) {
        return std::any_of(avb.begin(), avb.end(), [sg](const CheckInput::Avb& a) { return a.sg == sg; });
    };

    // Group flags shared by several rules below; any member answered 1 sets its flag.
    const bool generalAn = yes(in.tiva) || yes(in.balancAn);
    const bool regionalAn =
        yes(in.spinalAn) || yes(in.edaLumb) || yes(in.edaThor) || yes(in.periReg) || yes(in.regKath);
    const bool airway = yes(in.maske) || yes(in.supragLw) || yes(in.intratLw) || yes(in.endobrLw);
    const bool preCondition = yes(in.herz) || yes(in.lunge) || yes(in.kreislauf) || yes(in.neurolZns) ||
                              yes(in.stoffw) || yes(in.adipositas);

    // The chosen(...) guards keep a missing choice from firing a rule. For example, tracer 1 with
    // geschlecht -1 reports nothing here.
    if (in.tracer == 1 && chosen(in.geschlecht) && in.geschlecht != 2 &&
        !fail("(Feld: \"Geschlecht\") Fehler-ID 01: Das Geschlecht muss bei der Tracerdiagnose "
              "\"Sectio caesarea\" weiblich sein!",
              kPageStammdaten, QStringLiteral("CoB_Geschlecht1")))
        return false;
    if (in.tracer == 4 && chosen(in.geschlecht) && in.geschlecht != 1 &&
        !fail("(Feld: \"Geschlecht\") Fehler-ID 02: Das Geschlecht muss bei der Tracerdiagnose \"TUR\" "
              "männlich sein!",
              kPageStammdaten, QStringLiteral("CoB_Geschlecht1")))
        return false;
    // Rules 03 and 04 split on the ASA code. ASA 1 with any pre-existing condition fires 03; any
    // other chosen code with no condition fires 04, which sets no focus.
    if (in.asa == 1 && preCondition &&
        !fail("Fehler-ID 03: Bei einer Vorerkrankung ist der Risikostatus nicht ASA I", kPageDaten01,
              QStringLiteral("CoB_ASA")))
        return false;
    if (chosen(in.asa) && in.asa != 1 && !preCondition &&
        !fail("(Feld: \"ASA\") Fehler-ID 04: Bei einem Risikostatus ASA ungleich I müssen per Definition "
              "Vorerkrankungen vorliegen!",
              kPageDaten01))
        return false;
    // Example: adipositas 1 with asa 2 fires rule 05, while asa 3 or higher passes.
    if (yes(in.adipositas) && chosen(in.asa) && in.asa < 3 &&
        !fail("(Feld: \"ASA\") Fehler-ID 05: Eine extreme Adipositas (BMI größer/gleich 40 kg/m²) ist "
              "mindestens als ASA III zu klassifizieren!",
              kPageDaten01, QStringLiteral("CoB_ASA")))
        return false;
    if (in.asa == 9 && !yes(in.neurolZns) &&
        !fail("(Feld: \"Neurologie/ZNS\") Fehler-ID 06: Bei ASA VI (Hirntod) muss eine neurologische "
              "Erkrankung angegeben sein!",
              kPageDaten01))
        return false;
    // At least one general or regional procedure, or RSI, analgosedation or standby, must be
    // answered 1.
    if (!(generalAn || regionalAn || yes(in.rsi) || yes(in.analgosed) || yes(in.standby)) &&
        !fail("Fehler-ID 07: Es muss mindestens ein Anästhesieverfahren angegeben sein!", kPageDaten02))
        return false;
    if (yes(in.rsi) && !generalAn &&
        !fail("(Feld: \"RSI\") Fehler-ID 08: Bei einer RSI muss ein Allgemeinanästhesieverfahren "
              "angegeben sein!",
              kPageDaten02))
        return false;
    if (!(yes(in.spontanAtm) || yes(in.unterstSpAtm) || yes(in.kontrBeatm) || yes(in.sonstBeatm)) &&
        !fail("Fehler-ID 09: Es muss mindestens eine Angabe zur Atmung/Beatmung erfolgen!", kPageDaten02))
        return false;
    // When supported and controlled ventilation are both 1, the message names the
    // supported-ventilation field.
    if ((yes(in.unterstSpAtm) || yes(in.kontrBeatm)) && !airway &&
        !fail(
            yes(in.unterstSpAtm)
                ? QStringLiteral("(Feld: \"unterst. Spont. Atm.\") Fehler-ID 10: Bei einer Beatmung muss ein "
                                 "Atemweg angegeben werden!")
                : QStringLiteral("(Feld: \"kontrollierte Beatm.\") Fehler-ID 10: Bei einer Beatmung muss ein "
                                 "Atemweg angegeben werden!"),
            kPageDaten02))
        return false;
    if (yes(in.ultrasRa) && !yes(in.periReg) && !yes(in.regKath) &&
        !fail("(Feld: \"Ultras. bei RA\") Fehler-ID 11: Ultraschall bei Regionalanästhesie ist nur "
              "möglich, wenn ein Regionalanästhesieverfahren gewählt wurde!",
              kPageDaten02))
        return false;
    if (yes(in.ultrasZvk) && !yes(in.erwMonit) &&
        !fail("(Feld: \"Ultras. bei ZVK\") Fehler-ID 12: Ultraschall bei ZVK-Anlage ist nur möglich, "
              "wenn auch eine ZVK-Anlage dokumentiert wurde!",
              kPageDaten02))
        return false;
    // Uses the gated flag, so rule 13 fires for transfer code 6 or 7 whenever AVB vorhanden is
    // anything but 1.
    if (!avbVorh && (in.verleg == 6 || in.verleg == 7) &&
        !fail("(Kein AVB vorhanden) Fehler-ID 13: Bei einer nicht geplanten Aufnahme auf Station oder in "
              "die Klinik, muss mindestens ein AVB vorliegen!",
              kPageEntlassung))
        return false;

    if (avbVorh) {
        const char* const incomplete[] = {
            "Fehler-ID 15: Die AVB1 muss vollständig mit Art der AVB, Zeitpunkt und Schweregrad dokumentiert "
            "sein!",
            "Fehler-ID 16: Die AVB2 muss vollständig mit Art der AVB, Zeitpunkt und Schweregrad dokumentiert "
            "sein!",
            "Fehler-ID 17: Die AVB3 muss vollständig mit Art der AVB, Zeitpunkt und Schweregrad dokumentiert "
            "sein!",
        };
        // Rules 15 to 17 fire for an event with one or two of art, severity and time given; only
        // codes above 0 count as given. Example: AVB2 with art 1301, sg -1 and zp -1 gives given =
        // 1 and fires rule 16, while an event with all three or none passes.
        for (int n = 0; n < 3; ++n) {
            // A missing value of the first event is a missing mandatory field already.
            if (n == 0 && !(chosen(avb[0].art) && chosen(avb[0].sg) && chosen(avb[0].zp)))
                continue;
            const int given = (avb[n].art > 0) + (avb[n].sg > 0) + (avb[n].zp > 0);
            if (given > 0 && given < 3 && !fail(QString::fromUtf8(incomplete[n]), kPageAvb))
                return false;
        }
    }

    // Rules 18 to 20 compare the transfer code with the severities of the copied events. When AVB
    // vorhanden is not 1, rule 18 fires for transfer code 5 unless ASA is 9, and rules 19 and 20
    // cannot fire.
    if (in.verleg == 5 && chosen(in.asa) && in.asa != 9 && !anySeverity(13) &&
        !fail("Fehler-ID 18: Wenn der Patient verstorben ist, muss der Patient hirntot sein oder es muss "
              "ein AVB-Schweregrad \"Verstorben\" dokumentiert werden!",
              kPageEntlassung))
        return false;
    if (chosen(in.verleg) && in.verleg != 5 && anySeverity(13) &&
        !fail("(Feld: \"Verlegung\") Fehler-ID 19: Wenn der Schweregrad einer AVB \"Verstorben\" ist, kann "
              "der Patient nicht verlegt worden sein!",
              kPageEntlassung, QStringLiteral("CoB_Verlegung")))
        return false;
    if ((in.verleg == 2 || in.verleg == 3 || in.verleg == 4 || in.verleg == 6) && anySeverity(12) &&
        !fail("(Feld: \"Verlegung\") Fehler-ID 20: AVB Schweregrad = \"Verlegung auf ICU/Wachst.\" bedingt "
              "Verlegung = \"(ungeplante Aufnahme ICU)\". Problem kann nicht im AWR gelöst werden!",
              kPageEntlassung, QStringLiteral("CoB_Verlegung")))
        return false;

    // Each rule ties an event type to a precondition computed once here. Type 1309 appears twice,
    // so one event can yield both finding 22 and finding 23.
    struct TypeRule {
        int type;
        bool procedureMissing;
        const char* text;
    };
    const TypeRule typeRules[] = {
        {1301, !generalAn, "Fehler-ID 21: Ein Intubationsversuch bedingt ein Allgemeinanästhesieverfahren!"},
        {1309, !generalAn,
         "Fehler-ID 22: Eine fehlerhafte Tubuslage bedingt ein Allgemeinanästhesieverfahren!"},
        {1309, !yes(in.intratLw) && !yes(in.endobrLw),
         "Fehler-ID 23: Eine fehlerhafte Tubuslage bedingt einen trachealen oder bronchialen Luftweg!"},
        {6100, !regionalAn,
         "Fehler-ID 24: Für punktionsbedingte Läsionen bei der Regionalanästhesie muss ein "
         "Regionalanästhesieverfahren angegeben sein!"},
        {6103, !yes(in.edaLumb) && !yes(in.edaThor),
         "Fehler-ID 25: Für eine akzidentelle Duraperformation muss ein epidurales Anästhesieverfahren "
         "angegeben sein!"},
        {6106, !regionalAn,
         "Fehler-ID 26: Für technische Probleme der Regionalanästhesie muss ein Regionalanästhesieverfahren "
         "angegeben sein!"},
        {6201, !regionalAn,
         "Fehler-ID 27: Für Schmerzen bei der Injektion/Instillation bei der Regionalanästhesie muss ein "
         "Regionalanästhesieverfahren angegeben sein!"},
        {6401, !yes(in.spinalAn) && !yes(in.edaLumb) && !yes(in.edaThor),
         "Fehler-ID 28: Für eine hohe/totale rückenmarksnahe Anästhesie muss ein rückenmarksnahes "
         "Anästhesieverfahren angegeben sein!"},
        {6999, !regionalAn,
         "Fehler-ID 29: Für eine sonstige AVB Regionalanästhesie muss mindestens ein "
         "Regionalanästhesieverfahren angegeben sein!"},
        {8301, !airway, "Fehler-ID 30: Bei einer AVB Atemwegsläsionen sollte ein Atemweg angegeben sein!"},
    };
    // Rules are tried in table order; a rule is skipped when its procedure is present or when no
    // event has its type.
    for (const TypeRule& r : typeRules) {
        if (!r.procedureMissing)
            continue;
        // The first event of the type names the rule's finding.
        const auto* event =
            std::find_if(avb.begin(), avb.end(), [&r](const CheckInput::Avb& a) { return a.art == r.type; });
        if (event == avb.end())
            continue;
        // The finding names the event by its 1-based position. Example: if only avb[1].art is 6100
        // and no regional procedure is set, the message starts with "(Feld: "AVB 2 (AVB-Art") "
        // and the focus is CoB_AVB2_Art.
        const int n = static_cast<int>(event - avb.begin()) + 1;
        if (!fail(QStringLiteral("(Feld: \"AVB %1 (AVB-Art\") ").arg(n) + QString::fromUtf8(r.text), kPageAvb,
                  QStringLiteral("CoB_AVB%1_Art").arg(n)))
            return false;
    }

    // Rules 31 to 33 use the group flags: a recovery finding about regional or general anaesthesia
    // needs a procedure of that group.
    if (!regionalAn && yes(in.raPartEff) &&
        !fail("(Feld: \"RA: Partieller Eff.\") Fehler-ID 31: Für einen partiellen Effekt der "
              "Regionalanästhesie muss mindestens ein Regionalanästhesieverfahren angegeben sein!",
              kPageEntlassung))
        return false;
    if (!regionalAn && yes(in.raUnzEff) &&
        !fail("(Feld: \"RA: Unzur. Eff.\") Fehler-ID 32: Für eine unzureichende Wirkung der "
              "Regionalanästhesie muss mindestens ein Regionalanästhesieverfahren angegeben sein!",
              kPageEntlassung))
        return false;
    if (!generalAn && yes(in.awareness) &&
        !fail("(Feld: \"Awareness\") Fehler-ID 33: Für eine Awarenesss muss ein "
              "Allgemeinanästhesieverfahren angegeben sein!",
              kPageEntlassung))
        return false;
    // Reached when no rule fired, or when report returned true for each one that did.
    return true;
}

// The advisory note for an urgent ASA I/II case with a transfer to ICU or a death among the
// adverse events; empty when it does not apply.
QString hinweis(const CheckInput& in) {
    // The note needs urgency 1, ASA 1 or 2 and AVB vorhanden 1; only then are the raw events in
    // in.avb read.
    if (in.dringlich != 1 || (in.asa != 1 && in.asa != 2) || !yes(in.avbVorh))
        return {};
    QString lines;
    // Adds one line for each event with severity 12 or 13, numbered 1 to 3; other severities add
    // nothing, and with none the note is empty. Example: asa 2 with avb[2].sg 13 gives the ASA II
    // header followed by "AVB (3) : Schweregrad = 13!" and its explanation.
    for (int n = 0; n < 3; ++n) {
        const int sg = in.avb[n].sg;
        if (sg == 12)
            lines += QString::asprintf("\r\nAVB (%d) : Schweregrad = %d! (dies entspricht \"Verlegung auf "
                                       "ICU/Wachst.\")",
                                       n + 1, sg);
        else if (sg == 13)
            lines += QString::asprintf(
                "\r\nAVB (%d) : Schweregrad = %d! (dies entspricht \"Tod des Patienten\")", n + 1, sg);
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Hinweis: \r\n") +
           (in.asa == 1
                ? QStringLiteral("Bei einem ASA-Wert von ASA I, traten folgende AVB-Schweregrade auf: ")
                : QStringLiteral("Bei einem ASA-Wert von ASA II, traten folgende AVB-Schweregrade auf: ")) +
           lines;
}

// The age range, judged once the age has been computed again. An age that could not be
// computed is told as missing, never as the marker that stands for it.
std::optional<CheckOutcome> checkAge(int age) {
    // kAgeNoValue lies far below kAgeMin, so it always takes the failure path and is then told
    // apart by equality.
    if (age >= kAgeMin && age <= kAgeMax)
        return std::nullopt;
    const QString stated =
        age == kAgeNoValue
            ? QString::asprintf("Das Alter fehlt, es lässt sich aus den Datumsangaben nicht berechnen "
                                "(erlaubt ist der Bereich > %d bzw. < %d)",
                                kAgeMin, kAgeMax)
            : QString::asprintf("Das Alter = %d liegt nicht im erlaubten Bereich > %d bzw. < %d", age,
                                kAgeMin, kAgeMax);
    return failure(
        kLogicPrefix,
        QStringLiteral("(Feld: \"Alter in Jahren\") \r\n") + stated +
            QStringLiteral("\r\nKontrollieren Sie bitte die Eingaben für die Felder \r\n  -- "
                           "Geburtsdatum  und \r\n  -- Anästhesiedatum \r\nAus diesen Feldern wird "
                           "das Alter errechnet!"),
        kPageStammdaten);
}

} // namespace

// Trims the text, requires exactly ten characters and parses it as "dd.MM.yyyy". Example: "
// 05.03.2021 " is valid and "5.3.2021" is not; "31.02.2021" has ten characters but QDate rejects
// it.
QDate RecordDate(const QString& text) {
    const QString t = text.trimmed();
    // Exactly "TT.MM.JJJJ": QDate would also take one-digit days and months.
    if (t.size() != 10)
        return {};
    return QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
}

// Refuses the same pairs that checkDates reports, but measures against the today it is given.
// Example: 01.01.2000 to 01.01.2010 is 3653 days, and 3653 / 365.25 ≈ 10.0014 gives 10; an
// anaesthesia one day earlier gives 3652 days and 9.
std::optional<int> AgeFromDates(const QString& gebDatum, const QString& anDatum, const QDate& today) {
    const QDate birth = RecordDate(gebDatum);
    const QDate anaesthesia = RecordDate(anDatum);
    if (!birth.isValid() || !anaesthesia.isValid() || birth > anaesthesia || anaesthesia > today)
        return std::nullopt;
    // The division is done in double before the cast, so the fraction is dropped; the day count
    // cannot be negative after the check above.
    return static_cast<int>(static_cast<double>(birth.daysTo(anaesthesia)) / 365.25);
}

CheckOutcome CheckDatensatz(const CheckInput& in, const CheckEnvironment& env) {
    // Holds the first finding; stopAtFirst stores it and returns false, so the running phase ends
    // at once.
    std::optional<CheckOutcome> first;
    const Report stopAtFirst = [&first](const CheckOutcome& o) {
        first = o;
        return false;
    };
    // The || skips the consistency rules once a mandatory field or the date rule has failed. A
    // false result only follows a report call, so first is set whenever it is read.
    if (!checkMandatory(in, env.mandatory, stopAtFirst) || !checkConsistency(in, stopAtFirst))
        return *first;

    // recomputeAge is called here without a null test, and only after every rule held; anything it
    // throws passes to the caller.
    if (auto failed = checkAge(env.recomputeAge()))
        return *failed;

    // The note only informs; the outcome is passed whether it is shown or not.
    const QString note = hinweis(in);
    if (!note.isEmpty())
        prompts().info(note);
    return CheckOutcome{true, {}, {}, {}};
}

// collect appends and returns true, so no phase stops early and the boolean results go unused. The
// list follows the order: mandatory phases with the date rule, then the consistency rules, then
// the age.
QList<CheckOutcome> CheckDatensatzFindings(const CheckInput& in, const CheckEnvironment& env) {
    QList<CheckOutcome> all;
    const Report collect = [&all](const CheckOutcome& o) {
        all << o;
        return true;
    };
    checkMandatory(in, env.mandatory, collect);
    checkConsistency(in, collect);
    // Unlike CheckDatensatz, the age is judged even after other findings and skipped when
    // recomputeAge is unset, and hinweis is never called.
    if (env.recomputeAge)
        if (auto failed = checkAge(env.recomputeAge()))
            all << *failed;
    return all;
}
