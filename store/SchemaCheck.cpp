/*
 * Describes the columns both record tables must have and checks a database against them.
 * expectedColumns gives the list for a table name. checkTable prepares SELECT * to learn the real
 * columns and requires each expected name with its kind. For an exact table it also requires the
 * same names in the same positions, with nothing extra. checkRecordTables runs both checks in one
 * transaction that is then rolled back.
 */
#include "SchemaCheck.h"

#include "DM_QZ3.h"
#include "FbApi.h"

namespace {

const QList<ExpectedColumn> kStammData = {
    {"EINTRAG_ID", false}, {"NAME", true},         {"VORNAME", true},      {"GEB_DATUM", true},
    {"GESCHLECHT", false}, {"AN_DATUM", true},     {"PATNUMMER", true},    {"FALLNUMMER", true},
    {"EING_DATUM", true},  {"IS_CHECHKED", false}, {"IS_EXPORTED", false}, {"EXPORT_DATE", true},
    {"IS_DELETED", false},
};

// Gives 67 columns in the template's order: seven leading ones, 57 integer flags, then three text
// columns. The exact check compares against this order position by position.
QList<ExpectedColumn> dataColumns() {
    QList<ExpectedColumn> c = {{"EINTRAG_ID", false}, {"EINR_ID", true},     {"VERSSTUFE", false},
                               {"ALTER_PAT", false},  {"GESCHLECHT", false}, {"FALLART", false},
                               {"AN_DATUM", true}};
    for (const char* name :
         {"FACHABTLG",    "DRINGLICH",  "ASA",        "HERZ",           "LUNGE",       "KREISLAUF",
          "NEUROL_ZNS",   "STOFFW",     "ADIPOSITAS", "AN_DAUER",       "SN_DAUER",    "PUEW_DAUER",
          "TIVA",         "BALANCAN",   "RSI",        "SPINALAN",       "EDA_LUMB",    "EDA_THOR",
          "PERI_REG",     "REGKATH",    "ANALGOSED",  "STANDBY",        "MASKE",       "SUPRAG_LW",
          "INTRAT_LW",    "ENDOBR_LW",  "SPONTANATM", "UNTERST_SPATM",  "KONTR_BEATM", "SONST_BEATM",
          "INVAS_BLUTDR", "ERW_MONIT",  "ZNS_MONIT",  "ULTRAS_HERZTEE", "ULTRAS_RA",   "ULTRAS_ZVK",
          "TRACER",       "AVB_VORH",   "AVB1",       "AVB1_SG",        "AVB1_ZP",     "AVB2",
          "AVB2_SG",      "AVB2_ZP",    "AVB3",       "AVB3_SG",        "AVB3_ZP",     "AWR",
          "VERLEG",       "UEBELK",     "ERBR",       "ZITTERN",        "HYPOTH",      "PAIN_VAS_GR_3",
          "RA_PART_EFF",  "RA_UNZ_EFF", "AWARENESS"})
        c.append({name, false});
    c.append({"DATENSATZNR", true});
    c.append({"ERFASSSYS", true});
    c.append({"VERSION", true});
    return c;
}

void checkTable(fb::Attachment& att, fb::Transaction& tra, const QString& table, bool exactly) {
    // Preparing is enough to learn the columns; a missing table fails here with Firebird's text.
    const fb::Statement select(att, tra, QStringLiteral("SELECT * FROM %1").arg(table));
    const QList<fb::Column>& columns = select.columns();
    const QList<ExpectedColumn> expected = expectedColumns(table);
    for (const ExpectedColumn& e : expected) {
        const QString name = QString::fromLatin1(e.name);
        // The lookup is by name, so this pass accepts the columns in any order and ignores extra
        // ones.
        const int at = select.indexOf(name);
        if (at < 0)
            throw SurkError(QStringLiteral("In der Tabelle %1 fehlt die Spalte %2.").arg(table, name));
        const fb::Column& c = columns[at];
        // isText picks the test: a text column must report isText, and an integer column must
        // report isInteger.
        if (e.isText ? !c.isText() : !c.isInteger())
            throw SurkError(
                QStringLiteral("Die Spalte %2 der Tabelle %1 ist keine %3.")
                    .arg(table, name,
                         e.isText ? QStringLiteral("Textspalte") : QStringLiteral("Ganzzahlspalte")));
    }
    if (!exactly)
        return;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Past the end of expected, any column is extra; a table with fewer columns has already
        // failed above on a missing one. Names must match as written in the list.
        if (i >= expected.size() || columns[i].name != QLatin1String(expected[i].name))
            throw SurkError(
                QStringLiteral("Die Tabelle %1 hat nicht die erwarteten Spalten: an Stelle %2 steht "
                               "die Spalte %3.")
                    .arg(table, QString::number(i + 1), columns[i].name));
    }
}

} // namespace

QList<ExpectedColumn> expectedColumns(const QString& table) {
    if (table == QLatin1String(kTableStammData))
        return kStammData;
    if (table == QLatin1String(kTableData))
        return dataColumns();
    return {};
}

void checkRecordTables(fb::Attachment& att) {
    fb::Transaction tra(att);
    checkTable(att, tra, QString::fromLatin1(kTableStammData), false);
    // The master table may carry further columns; the data table must match exactly.
    checkTable(att, tra, QString::fromLatin1(kTableData), true);
    tra.rollback();
}
