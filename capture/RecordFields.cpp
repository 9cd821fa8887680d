/*
 * Builds the field table of the record tabs once, as a static list from makeFields, and answers
 * lookups on it: a row by control name, a tab caption, a table name, and the ordered mandatory
 * fields the plausibility check takes. The small builders edit, combo, yesNo and must fill
 * RecordField aggregates so that each row reads as one call. The code, avb and text templates turn
 * a pointer to a CheckInput member into a plain function pointer, so a row can name the input
 * member it feeds. The age helpers read the date mask and the age bounds back from the table's own
 * rows, so those rules live in one place.
 */
#include "RecordFields.h"

#include "Clock.h"

#include "Cp1252.h"
#include "VELKMaske.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a field's value goes in the plausibility input.
template <int CheckInput::*Member> int* code(CheckInput& in) {
    // Each Member gives its own instantiation, so a capture-free function pointer can stand in the
    // plain RecordField struct where a lambda with state could not.
    return &(in.*Member);
}
template <int Event, int CheckInput::Avb::*Member> int* avb(CheckInput& in) {
    // Event is the index of the adverse event in in.avb: 0 for the rows of GroupBox_AVB1, 2 for
    // those of GroupBox_AVB3.
    return &(in.avb[Event].*Member);
}
template <QString CheckInput::*Member> QString* text(CheckInput& in) {
    return &(in.*Member);
}

using CodeSlot = int* (*)(CheckInput&);
using TextSlot = QString* (*)(CheckInput&);

// Short aliases so that each row of the table fits in a few lines.
constexpr RecordTable S = RecordTable::Stammdata;
constexpr RecordTable D = RecordTable::Data;

// Shared by the birth date and both anaesthesia date edits; ageFromDates reads the mask back from
// the DBEdit_GebDatum row rather than from this constant.
const char* const kDate = "D 10;TT.MM.JJJJ";
// The bounds in this mask are what storableAge reads through TMaskeRecord from the DBEdit_Alter1
// row to decide whether an age may be stored.
const char* const kAge = "I 00;(>0;<130)";

// Positional aggregate initialisation: the order must follow the members of RecordField, with
// codeList empty, checkCode null and the check in checkText. An edit given maxChars 0 is a number
// column, since isText needs maxChars above 0.
RecordField edit(const char* control, const char* label, RecordTable table, const char* column,
                 const char* mask, int maxChars, unsigned flags, const char* page, const char* group,
                 int displayChars, TextSlot check = nullptr, const char* mirrorOf = "") {
    return {control, FieldKind::Edit, label,        table,    column,  mask, "", maxChars, flags,
            page,    group,           displayChars, mirrorOf, nullptr, check};
}

// A combo has no mask, no width and no screen width; its check goes into checkCode because the
// column holds the chosen entry's code.
RecordField combo(const char* control, const char* label, RecordTable table, const char* column,
                  const char* codeList, unsigned flags, const char* page, const char* group, CodeSlot check,
                  const char* mirrorOf = "") {
    return {control, FieldKind::Combo, label, table,  column, "", codeList, 0, flags, page, group,
            0,       mirrorOf,         check, nullptr};
}

// Every yes/no group lies in the data table, uses the JA_NEIN_RGB code list, has no flags and
// copies no other control.
RecordField yesNo(const char* control, const char* label, const char* column, const char* page,
                  const char* group, CodeSlot check = nullptr) {
    return {control, FieldKind::YesNo, label, D, column, "", "JA_NEIN_RGB", 0, NoFlags, page, group, 0, "",
            check,   nullptr};
}

// Marks a field mandatory for completion (see RecordField::mandatoryRank).
RecordField must(RecordField f, int rank, const char* message = nullptr) {
    // Takes the row by value and returns it changed, so it can wrap any builder call. Example:
    // rank 21 on CoB_AVB1_Art places it in the adverse-event phase with its own message.
    f.mandatoryRank = rank;
    f.mandatoryText = message;
    return f;
}

// The same constants name the pages in recordPages, so a row's page always matches a known
// caption.
const char* const kStamm = "TabSh_Stammdaten";
const char* const kDaten1 = "TabSh_Daten_01";
const char* const kDaten2 = "TabSh_Daten_02";
const char* const kAvb = "TabSh_AVB";
const char* const kEntl = "TabSh_Entlassung";

// The list order is the window order. mandatoryFields sorts only by rank, so CoB_Geschlecht1 (rank
// 1) is named before DBEdit_GebDatum (rank 2) even though the birth date comes first here.
QList<RecordField> makeFields() {
    using In = CheckInput;
    using Avb = CheckInput::Avb;
    // Copies share their column with the control they copy: CoB_Geschlecht2 copies CoB_Geschlecht1
    // and DBEdit_An_Datum2 copies DBEdit_An_Datum1, while both age edits hold ALTER_PAT of the
    // data table. Only the first adverse event's three choices are mandatory, and rows without a
    // check slot are not read by the check.
    return {
        // Stammdaten
        edit("DBEdit_Name", "Na&me", S, "NAME", "", 32, AutoTrimOff, kStamm, "GB_Stammdaten", 26),
        edit("BEdit_Vorname", "&Vorname", S, "VORNAME", "", 32, AutoTrimOff, kStamm, "GB_Stammdaten", 26),
        must(edit("DBEdit_GebDatum", "&Geburtsdatum", S, "GEB_DATUM", kDate, 10, AutoTrimOff | PastYears,
                  kStamm, "GB_Stammdaten", 12, text<&In::gebDatum>),
             2),
        must(combo("CoB_Geschlecht1", "Geschl&echt", S, "GESCHLECHT", "GESCHLECHT", NoFlags, kStamm,
                   "GB_Stammdaten", code<&In::geschlecht>),
             1),
        must(edit("DBEdit_An_Datum1", "Anästhesie&datum", S, "AN_DATUM", kDate, 10, AutoTrimOff | PastYears,
                  kStamm, "GB_Stammdaten", 12, text<&In::anDatum>),
             12),
        must(edit("DBEdit_Alter1", "Alter in Jahren ", D, "ALTER_PAT", kAge, 0,
                  AutoTrimOff | Disabled | Computed, kStamm, "GB_Stammdaten", 5, text<&In::alter>),
             11,
             "Das Feld \"Alter in Jahren\" wird automat. berechnet ist aber obligatorisch!\r\n"
             "Geben Sie bitte hierfür \"Geburtsdatum\" und \"Anästhesiedatum\" ein!"),
        edit("DBEdit_PatNummer", "Pa&tNummer", S, "PATNUMMER", "", 10, NoFlags, kStamm, "GB_Stammdaten", 12),
        edit("DBEdit_FallNummer", "&FallNummer", S, "FALLNUMMER", "", 10, NoFlags, kStamm, "GB_Stammdaten",
             12),

        // Daten (1)
        must(edit("DBEdit_Einr_ID", "&Einrichtungs-ID", D, "EINR_ID", "", 10, ExportField, kDaten1,
                  "GB_Header", 12, text<&In::einrId>),
             3),
        must(combo("CoB_VersStufe", "&Versorgungsstufe", D, "VERSSTUFE", "VERSSTUFE", NoFlags, kDaten1,
                   "GB_Header", code<&In::versStufe>),
             4),
        edit("DBEdit_Alter2", "Alter in Jahren ", D, "ALTER_PAT", kAge, 0, AutoTrimOff | Disabled | Computed,
             kDaten1, "GB_Allgemein", 5),
        combo("CoB_Geschlecht2", "Geschlecht", D, "GESCHLECHT", "GESCHLECHT", Disabled, kDaten1,
              "GB_Allgemein", nullptr, "CoB_Geschlecht1"),
        must(combo("CoB_Fallart", "&Fallart", D, "FALLART", "FALLART", NoFlags, kDaten1, "GB_Allgemein",
                   code<&In::fallart>),
             5),
        edit("DBEdit_An_Datum2", "Anästhesiedatum", D, "AN_DATUM", kDate, 10,
             AutoTrimOff | Disabled | PastYears, kDaten1, "GB_Allgemein", 12, nullptr, "DBEdit_An_Datum1"),
        must(combo("CoB_Fachabteilung", "Fac&habteilung", D, "FACHABTLG", "FACHABTLG", NoFlags, kDaten1,
                   "GB_Allgemein", code<&In::fachabtlg>),
             6),
        must(combo("CoB_Dringlich", "&Dringlich", D, "DRINGLICH", "DRINGLICH", NoFlags, kDaten1,
                   "GB_Allgemein", code<&In::dringlich>),
             7),
        must(combo("CoB_ASA", "ASA", D, "ASA", "ASA", NoFlags, kDaten1, "GB_Risiko", code<&In::asa>), 8),
        yesNo("RG_Herz", "Herz", "HERZ", kDaten1, "GB_Risiko", code<&In::herz>),
        yesNo("RG_Lunge", "Lunge", "LUNGE", kDaten1, "GB_Risiko", code<&In::lunge>),
        yesNo("RG_Kreislauf", "Kreislauf", "KREISLAUF", kDaten1, "GB_Risiko", code<&In::kreislauf>),
        yesNo("RG_Neurol_ZNS", "Neurologie/ZNS", "NEUROL_ZNS", kDaten1, "GB_Risiko", code<&In::neurolZns>),
        yesNo("RG_Stoffechs", "Stoffwechsel", "STOFFW", kDaten1, "GB_Risiko", code<&In::stoffw>),
        yesNo("RG_Adipositas", "Extr. Adipositas", "ADIPOSITAS", kDaten1, "GB_Risiko", code<&In::adipositas>),
        must(edit("DBEdit_AN_DAUER", "Arztbindungs&zeit", D, "AN_DAUER", "I 00;(>1;<2160)", 0, AutoTrimOff,
                  kDaten1, "GB_Zeiten", 6, text<&In::anDauer>),
             13),
        must(edit("DBEdit_Schnitt_Naht", "Schn&itt-Naht Dauer", D, "SN_DAUER", "I 00;(>0;<2160)", 0,
                  AutoTrimOff, kDaten1, "GB_Zeiten", 6, text<&In::schnittNaht>),
             14),
        must(edit("DBEdit_PUEW_DAUER", "P&ost.An./AWR-Dauer", D, "PUEW_DAUER", "I 00;(>0;<2160)", 0,
                  AutoTrimOff, kDaten1, "GB_Zeiten", 6, text<&In::puewDauer>),
             15),

        // Daten (2)
        yesNo("RG_TIVA", "TIVA", "TIVA", kDaten2, "GB_Verfahren", code<&In::tiva>),
        yesNo("RG_BalancAN", "balanc. Anästh.", "BALANCAN", kDaten2, "GB_Verfahren", code<&In::balancAn>),
        yesNo("RG_RSI", "RSI", "RSI", kDaten2, "GB_Verfahren", code<&In::rsi>),
        yesNo("RG_SpinalAn", "Spinalanästh.", "SPINALAN", kDaten2, "GB_Verfahren", code<&In::spinalAn>),
        yesNo("RG_EDA_lumbal", "EDA lumbal", "EDA_LUMB", kDaten2, "GB_Verfahren", code<&In::edaLumb>),
        yesNo("RG_EDA_thorakal", "EDA thorakal", "EDA_THOR", kDaten2, "GB_Verfahren", code<&In::edaThor>),
        yesNo("RG_periph_Regio", "periph. Region. An.", "PERI_REG", kDaten2, "GB_Verfahren",
              code<&In::periReg>),
        yesNo("RG_Region_Kath", "Regionale m. Kath.", "REGKATH", kDaten2, "GB_Verfahren", code<&In::regKath>),
        yesNo("RG_AnalgosSed", "Analgosedierung", "ANALGOSED", kDaten2, "GB_Verfahren", code<&In::analgosed>),
        yesNo("RG_Standby", "Standby/Moni.Care", "STANDBY", kDaten2, "GB_Verfahren", code<&In::standby>),
        yesNo("RG_Maske", "Maske", "MASKE", kDaten2, "GB_Luftweg", code<&In::maske>),
        yesNo("RG_Supragl_LW", "Supragl. Luftweg", "SUPRAG_LW", kDaten2, "GB_Luftweg", code<&In::supragLw>),
        yesNo("RG_Intratrach_LW", "Intratrach. Luftw.", "INTRAT_LW", kDaten2, "GB_Luftweg",
              code<&In::intratLw>),
        yesNo("RG_Endobr_LW", "Endobronch. LW", "ENDOBR_LW", kDaten2, "GB_Luftweg", code<&In::endobrLw>),
        yesNo("RG_SpontanAtm", "Spontanatmung", "SPONTANATM", kDaten2, "GB_Atmung", code<&In::spontanAtm>),
        yesNo("RG_unterst_Beatm", "unterst. Spont.Atm.", "UNTERST_SPATM", kDaten2, "GB_Atmung",
              code<&In::unterstSpAtm>),
        yesNo("RG_kontroll_Beatm", "kontrollierte Beatm.", "KONTR_BEATM", kDaten2, "GB_Atmung",
              code<&In::kontrBeatm>),
        yesNo("RG_Sonst_Beatm", "Sonstige", "SONST_BEATM", kDaten2, "GB_Atmung", code<&In::sonstBeatm>),
        yesNo("RG_invasiv_Blutdrm", "inv. Blutdruckm.", "INVAS_BLUTDR", kDaten2, "GB_Monitoring"),
        yesNo("RG_erweit_Monit", "erw. Monit./HZV", "ERW_MONIT", kDaten2, "GB_Monitoring",
              code<&In::erwMonit>),
        yesNo("RG_ZNS_Monit", "ZNS-Monitoring", "ZNS_MONIT", kDaten2, "GB_Monitoring"),
        yesNo("RG_Ultraschall_Herz", "Ultras. Herz/TEE", "ULTRAS_HERZTEE", kDaten2, "GB_Monitoring"),
        yesNo("RG_Ultraschall_RA", "Ultras. bei RA", "ULTRAS_RA", kDaten2, "GB_Monitoring",
              code<&In::ultrasRa>),
        yesNo("RG_Ultraschall_ZVK", "Ultras. bei ZVK", "ULTRAS_ZVK", kDaten2, "GB_Monitoring",
              code<&In::ultrasZvk>),
        must(combo("CoB_Tracer", "&Tracer", D, "TRACER", "TRACER", NoFlags, kDaten2, "GB_Operationsart",
                   code<&In::tracer>),
             16),

        // Anästh.-Verlaufs-Beobachtung (AVB)
        yesNo("RG_AVB_vorh", "AVB vorhanden", "AVB_VORH", kAvb, "", code<&In::avbVorh>),
        must(combo("CoB_AVB1_Art", "AVB-Art: ", D, "AVB1", "AVB_ART", NoFlags, kAvb, "GroupBox_AVB1",
                   avb<0, &Avb::art>),
             21, "Das Feld \"AVB-Art (1)\" ist somit obligatorisch!"),
        must(combo("CoB_AVB1_SG", "Schweregrad:", D, "AVB1_SG", "AVB_SG", NoFlags, kAvb, "GroupBox_AVB1",
                   avb<0, &Avb::sg>),
             22, "Das Feld \"AVB-Schweregrad (1)\" ist somit obligatorisch!"),
        must(combo("CoB_AVB1_ZP", "Zeitpunkt:", D, "AVB1_ZP", "AVB_ZP", NoFlags, kAvb, "GroupBox_AVB1",
                   avb<0, &Avb::zp>),
             23, "Das Feld \"AVB-Zeitpunkt (1)\" ist somit obligatorisch!"),
        combo("CoB_AVB2_Art", "AVB-Art: ", D, "AVB2", "AVB_ART", NoFlags, kAvb, "GroupBox_AVB2",
              avb<1, &Avb::art>),
        combo("CoB_AVB2_SG", "Schweregrad:", D, "AVB2_SG", "AVB_SG", NoFlags, kAvb, "GroupBox_AVB2",
              avb<1, &Avb::sg>),
        combo("CoB_AVB2_ZP", "Zeitpunkt:", D, "AVB2_ZP", "AVB_ZP", NoFlags, kAvb, "GroupBox_AVB2",
              avb<1, &Avb::zp>),
        combo("CoB_AVB3_Art", "AVB-Art: ", D, "AVB3", "AVB_ART", NoFlags, kAvb, "GroupBox_AVB3",
              avb<2, &Avb::art>),
        combo("CoB_AVB3_SG", "Schweregrad:", D, "AVB3_SG", "AVB_SG", NoFlags, kAvb, "GroupBox_AVB3",
              avb<2, &Avb::sg>),
        combo("CoB_AVB3_ZP", "Zeitpunkt:", D, "AVB3_ZP", "AVB_ZP", NoFlags, kAvb, "GroupBox_AVB3",
              avb<2, &Avb::zp>),

        // Entlassung
        yesNo("RG_AWR", "Aufwachraum", "AWR", kEntl, "GB_Entlassung"),
        must(combo("CoB_Verlegung", "Verle&gung", D, "VERLEG", "VERLEGUNG", NoFlags, kEntl, "GB_Entlassung",
                   code<&In::verleg>),
             31),
        yesNo("RG_Uebelkeit", "Übelkeit", "UEBELK", kEntl, "GB_Qualitaet"),
        yesNo("RG_Erbrechen", "Erbrechen", "ERBR", kEntl, "GB_Qualitaet"),
        yesNo("RG_Zittern", "Zittern Grad > 1", "ZITTERN", kEntl, "GB_Qualitaet"),
        yesNo("RG_Hypothermie", "Hypothermie", "HYPOTH", kEntl, "GB_Qualitaet"),
        yesNo("RG_Schmerzen", "Schmerzen VAS>3", "PAIN_VAS_GR_3", kEntl, "GB_Qualitaet"),
        yesNo("RG_Part_Eff", "RA: Partieller Eff.", "RA_PART_EFF", kEntl, "GB_Qualitaet",
              code<&In::raPartEff>),
        yesNo("RG_Unzur_Eff", "RA: Unzur. Eff.", "RA_UNZ_EFF", kEntl, "GB_Qualitaet", code<&In::raUnzEff>),
        yesNo("RG_Awareness", "Awareness", "AWARENESS", kEntl, "GB_Qualitaet", code<&In::awareness>),
        edit("DBEdit_DatensatzNr", "&Datensatz Nummer", D, "DATENSATZNR", "", 16, AutoTrimOff | ExportField,
             kEntl, "GB_Technisch", 18),
        edit("DBEdit_ErfassSyst", "Erfassungss&ystem", D, "ERFASSSYS", "A 00;", 50, AutoTrimOff | ExportField,
             kEntl, "GB_Technisch", 40),
        edit("DBEdit_Version", "Version", D, "VERSION", "", 10, Disabled | ReadOnly, kEntl, "GB_Technisch",
             6),
    };
}

} // namespace

// Any value other than Stammdata gives the data table.
QString recordTableName(RecordTable table) {
    return table == RecordTable::Stammdata ? QStringLiteral("SURK_QZ3_STAMMDATA")
                                           : QStringLiteral("SURK_QZ3_DATA");
}

QString RecordField::tableName() const {
    return recordTableName(table);
}

// Example: "Na&me" gives "Name"; "Alter in Jahren " loses its trailing blank and gives "Alter in
// Jahren".
QString RecordField::accessibleName() const {
    return QString::fromUtf8(label).remove(QLatin1Char('&')).trimmed();
}

// Example without a message of its own: "Fac&habteilung" gives Das Feld "Fachabteilung" ist
// obligatorisch!.
QString RecordField::mandatoryMessage() const {
    if (mandatoryText)
        return QString::fromUtf8(mandatoryText);
    return QStringLiteral("Das Feld \"%1\" ist obligatorisch!").arg(accessibleName());
}

// A function-local static, built on the first call; the returned reference stays valid for the
// rest of the program.
const QList<RecordPageInfo>& recordPages() {
    static const QList<RecordPageInfo> pages = {
        {kStamm, "Stammdaten"}, {kDaten1, "Daten (1)"},
        {kDaten2, "Daten (2)"}, {kAvb, "Anästh.-Verlaufs-Beobachtung (AVB)"},
        {kEntl, "Entlassung"},
    };
    return pages;
}

// A linear, case-sensitive match on the object name, so "tabsh_avb" finds nothing and gives an
// empty string.
QString recordPageCaption(QAnyStringView name) {
    for (const RecordPageInfo& p : recordPages())
        if (QAnyStringView::equal(name, QLatin1StringView(p.name)))
            return QString::fromUtf8(p.caption);
    return {};
}

// Pointers into the static field table are collected; they stay valid because that list is built
// once and never changed.
QList<MandatoryField> mandatoryFields() {
    QList<const RecordField*> ordered;
    for (const RecordField& f : recordFields())
        if (f.mandatoryRank > 0)
            ordered << &f;
    // A stable sort, so fields of equal rank would keep their table order and the order of the
    // messages stays fixed.
    std::stable_sort(ordered.begin(), ordered.end(), [](const RecordField* a, const RecordField* b) {
        return a->mandatoryRank < b->mandatoryRank;
    });
    QList<MandatoryField> out;
    for (const RecordField* f : std::as_const(ordered)) {
        MandatoryField m;
        const int rank = f->mandatoryRank;
        // Example: rank 5 (Fallart) gives BeforeDates, 12 (anaesthesia date) AfterDates, 22 (AVB1
        // Schweregrad) AdverseEvents and 31 (Verlegung) Last.
        m.phase = rank < 10   ? MandatoryField::Phase::BeforeDates
                  : rank < 20 ? MandatoryField::Phase::AfterDates
                  : rank < 30 ? MandatoryField::Phase::AdverseEvents
                              : MandatoryField::Phase::Last;
        // The check only reads the input.
        if (const auto slot = f->checkCode)
            m.code = [slot](const CheckInput& in) { return *slot(const_cast<CheckInput&>(in)); };
        else if (const auto slot = f->checkText)
            m.text = [slot](const CheckInput& in) { return *slot(const_cast<CheckInput&>(in)); };
        // Of the mandatory rows, only DBEdit_Alter1 carries Computed; its own message asks for the
        // two dates instead.
        m.computed = f->has(Computed);
        m.page = QString::fromLatin1(f->page);
        // A derived or disabled field cannot take typing, so it gets no focus target. Example:
        // DBEdit_Alter1 (Disabled and Computed) leaves m.focus as it was.
        if (!f->isDerived() && !f->has(Disabled))
            m.focus = f->controlName();
        m.message = f->mandatoryMessage();
        out << m;
    }
    return out;
}

// makeFields runs only on the first call, so every later call and every pointer handed out refers
// to the same list.
const QList<RecordField>& recordFields() {
    static const QList<RecordField> fields = makeFields();
    return fields;
}

// A linear, case-sensitive search that gives null when no row has this name. ageFromDates and
// storableAge dereference its result for DBEdit_GebDatum and DBEdit_Alter1, so those rows must
// stay in the table under these names.
const RecordField* recordField(QAnyStringView control) {
    for (const RecordField& f : recordFields())
        if (QAnyStringView::equal(control, QLatin1StringView(f.control)))
            return &f;
    return nullptr;
}

std::optional<int> ageFromDates(const QString& birth, const QString& anaesthesia, const QDate& today) {
    // A text that is no calendar date raises, as the window's date conversion does.
    const TMaskeRecord date(QString::fromLatin1(recordField("DBEdit_GebDatum")->mask));
    // TextToDate is called only for its error and its result is discarded. Blank texts are
    // skipped, so a missing date gives no age from AgeFromDates rather than an error.
    for (const QString& text : {birth, anaesthesia})
        if (!text.trimmed().isEmpty())
            (void)date.TextToDate(text);
    // The age itself comes from AgeFromDates, the rule the check uses.
    return AgeFromDates(birth, anaesthesia, today);
}

std::optional<int> storableAge(const QString& birth, const QString& anaesthesia, const QDate& today) {
    const std::optional<int> age = ageFromDates(birth, anaesthesia, today);
    // The bounds come from the age field's mask, so changing that mask changes which ages are
    // stored.
    const TMaskeRecord bounds(QString::fromLatin1(recordField("DBEdit_Alter1")->mask));
    // Each bound is tested only when the mask has it, so a mask with a single bound limits only
    // that side.
    if (!age || (bounds.HasMinimum() && *age < bounds.Minimum()) ||
        (bounds.HasMaximum() && *age > bounds.Maximum()))
        return std::nullopt;
    return age;
}

CheckEnvironment checkEnvironmentFor(const CheckInput& in) {
    CheckEnvironment env;
    // The input is captured by value, so the function can still be called after the caller's input
    // is gone. It reads today's date at each call, not at creation. It uses ageFromDates, not
    // storableAge, so an age outside the field's bounds is still returned; only a missing age
    // becomes MaskNoValue.
    env.recomputeAge = [in] {
        return ageFromDates(in.gebDatum, in.anDatum, appclock::today()).value_or(MaskNoValue);
    };
    // The mandatory list is built anew for each environment from the static table.
    env.mandatory = mandatoryFields();
    return env;
}
