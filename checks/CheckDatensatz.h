#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Values of the capture window at the moment "Abschließen" is pressed, one field per
// control. The window fills it through a thin adapter, so the check itself needs no widgets.
//
// Choice fields hold the code of the chosen entry, -1 when no entry is chosen.
// Yes/no fields hold 0 ("Nein") or 1 ("Ja"), -1 when no answer is chosen; only 1 counts as "Ja".
// Text fields hold the masked edit's text as it delivers it.
struct CheckInput {
    // Choice fields.
    int geschlecht = -1; // GESCHLECHT, CoB_Geschlecht1
    int versStufe = -1;  // VERSSTUFE, CoB_VersStufe
    int fallart = -1;    // FALLART, CoB_Fallart
    int fachabtlg = -1;  // FACHABTLG, CoB_Fachabteilung
    int dringlich = -1;  // DRINGLICH, CoB_Dringlich
    int asa = -1;        // ASA, CoB_ASA
    int tracer = -1;     // TRACER, CoB_Tracer
    int verleg = -1;     // VERLEG, CoB_Verlegung

    // One adverse event: AVBn (CoB_AVBn_Art), AVBn_SG (CoB_AVBn_SG), AVBn_ZP (CoB_AVBn_ZP).
    struct Avb {
        int art = -1;
        int sg = -1;
        int zp = -1;
    };
    Avb avb[3];

    // Yes/no fields: pre-existing conditions.
    int herz = -1;       // HERZ
    int lunge = -1;      // LUNGE
    int kreislauf = -1;  // KREISLAUF
    int neurolZns = -1;  // NEUROL_ZNS
    int stoffw = -1;     // STOFFW
    int adipositas = -1; // ADIPOSITAS

    // Anaesthesia procedures.
    int tiva = -1;      // TIVA
    int balancAn = -1;  // BALANCAN
    int rsi = -1;       // RSI
    int spinalAn = -1;  // SPINALAN
    int edaLumb = -1;   // EDA_LUMB
    int edaThor = -1;   // EDA_THOR
    int periReg = -1;   // PERI_REG
    int regKath = -1;   // REGKATH
    int analgosed = -1; // ANALGOSED
    int standby = -1;   // STANDBY

    // Airway.
    int maske = -1;    // MASKE
    int supragLw = -1; // SUPRAG_LW
    int intratLw = -1; // INTRAT_LW
    int endobrLw = -1; // ENDOBR_LW

    // Breathing.
    int spontanAtm = -1;   // SPONTANATM
    int unterstSpAtm = -1; // UNTERST_SPATM
    int kontrBeatm = -1;   // KONTR_BEATM
    int sonstBeatm = -1;   // SONST_BEATM

    // Monitoring.
    int erwMonit = -1;  // ERW_MONIT
    int ultrasRa = -1;  // ULTRAS_RA
    int ultrasZvk = -1; // ULTRAS_ZVK

    // Adverse events present.
    int avbVorh = -1; // AVB_VORH

    // Recovery quality.
    int raPartEff = -1; // RA_PART_EFF
    int raUnzEff = -1;  // RA_UNZ_EFF
    int awareness = -1; // AWARENESS

    // Masked edit texts.
    QString gebDatum;    // DBEdit_GebDatum
    QString einrId;      // DBEdit_Einr_ID
    QString alter;       // DBEdit_Alter1
    QString anDatum;     // DBEdit_An_Datum1
    QString anDauer;     // DBEdit_AN_DAUER
    QString schnittNaht; // DBEdit_Schnitt_Naht
    QString puewDauer;   // DBEdit_PUEW_DAUER
};

// What recomputeAge returns for an age that cannot be computed: the masked edits' no-value
// marker.
inline constexpr int kAgeNoValue = -2147483647;

// A field that completion requires, as the record's field table gives it.
struct MandatoryField {
    // When the check names it: before the two dates are judged, after them, only while
    // adverse events are present (after the line of rule 14), or last.
    enum class Phase { BeforeDates, AfterDates, AdverseEvents, Last };
    Phase phase = Phase::BeforeDates;
    // A choice: the chosen code, -1 for none. An edit: its text (text set, code null).
    std::function<int(const CheckInput&)> code;
    std::function<QString(const CheckInput&)> text;
    // Computed from the two dates: missing only while a date is (with both dates given, an
    // empty value means that it cannot be stored, which the age range names).
    bool computed = false;
    QString page;
    QString focus; // empty: the field takes no focus
    QString message;
};

// What the check needs besides the values.
struct CheckEnvironment {
    // Recomputes the age from birth and anaesthesia date and returns it (the no-value marker
    // kAgeNoValue when it cannot be computed). Called only once every rule holds. Required;
    // any exception it throws leaves the check unfinished and reaches the caller.
    std::function<int()> recomputeAge;
    // The mandatory fields, in the order the check names them. Required: a check without
    // them raises SurkError.
    QList<MandatoryField> mandatory;
};

// A date text of the record ("TT.MM.JJJJ") as a date; invalid for any other text.
QDate RecordDate(const QString& text);

// The age in whole years from a birth and an anaesthesia date of the record: the days between
// them divided by 365.25, the fraction cut off. None when either text is no date of the
// record, when the birth lies after the anaesthesia or the anaesthesia after today: such a
// pair is a mistake in one of the dates, and an age from it would look plausible.
std::optional<int> AgeFromDates(const QString& gebDatum, const QString& anDatum, const QDate& today);

// passed, or the message to show, the objectName of the tab page to bring to the front and
// the objectName of the control to focus (empty for none).
struct CheckOutcome {
    bool passed = false;
    QString message;
    QString page;
    QString focus;
};

// Decides whether the record may be completed: mandatory fields first, then the consistency
// rules, the age range and, when the record passes, the advisory note for an ASA I/II urgent
// case with a severe adverse event. The note is shown through prompts().info (a plain OK box)
// and never stops completion. Stops at the first failure, so exactly one problem is reported.
CheckOutcome CheckDatensatz(const CheckInput& in, const CheckEnvironment& env);

// Every problem of a record at once, in the order the check meets them: each missing
// mandatory field, then each consistency rule that fails, then the age range. Each finding
// carries the message, page and focus field that CheckDatensatz would report for it; the
// record passes when the list is empty (the advisory note is no finding and shows nothing).
// A rule that compares a missing mandatory choice is left to that field's finding. The age
// range is judged only when env.recomputeAge is set; a caller that has no valid dates to
// compute it from leaves it empty.
QList<CheckOutcome> CheckDatensatzFindings(const CheckInput& in, const CheckEnvironment& env);
