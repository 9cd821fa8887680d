/*
 * Sets up a temporary database with a TDataModule_QZ3 connected to it, and puts export records
 * straight into its tables for the export tests. Each record becomes a master row in
 * SURK_QZ3_STAMMDATA and a data row in SURK_QZ3_DATA, both written through the module's own
 * transaction. The data row starts from baseRow(), whose columns follow dataColumns(), and the
 * record's overrides are laid over it. exported() reads the flags through that same transaction,
 * while committedExported() opens a second attachment and so counts only committed rows.
 */
#pragma once

#include "Cp1252.h"
#include "DM_QZ3.h"
#include "TempDatabase.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QVariantMap>

// A connected data module on a fresh database, and records put straight into its tables.
class ExportDb {
public:
    static QString user() { return QString::fromLatin1(TempDatabase::user); }
    static QString password() { return QString::fromLatin1(TempDatabase::password); }

    // Members are built before the body runs, so the database exists when the module connects. db
    // is declared before dm, so dm is also destroyed first.
    ExportDb() { dm.Connect(db.path(), user(), password()); }

    // The data columns after EINTRAG_ID, in the table's order.
    static const QStringList& dataColumns() {
        // Built once per process and split on single spaces, so each literal piece must end with a
        // space or two names would merge. The 66 names put DATENSATZNR at index 63, which the
        // tests use to find the record id in an exported line.
        static const QStringList cols =
            QStringLiteral(
                "EINR_ID VERSSTUFE ALTER_PAT GESCHLECHT FALLART AN_DATUM FACHABTLG DRINGLICH ASA HERZ LUNGE "
                "KREISLAUF "
                "NEUROL_ZNS STOFFW ADIPOSITAS AN_DAUER SN_DAUER PUEW_DAUER TIVA BALANCAN RSI SPINALAN "
                "EDA_LUMB EDA_THOR "
                "PERI_REG REGKATH ANALGOSED STANDBY MASKE SUPRAG_LW INTRAT_LW ENDOBR_LW SPONTANATM "
                "UNTERST_SPATM "
                "KONTR_BEATM SONST_BEATM INVAS_BLUTDR ERW_MONIT ZNS_MONIT ULTRAS_HERZTEE ULTRAS_RA "
                "ULTRAS_ZVK TRACER "
                "AVB_VORH AVB1 AVB1_SG AVB1_ZP AVB2 AVB2_SG AVB2_ZP AVB3 AVB3_SG AVB3_ZP AWR VERLEG UEBELK "
                "ERBR "
                "ZITTERN HYPOTH PAIN_VAS_GR_3 RA_PART_EFF RA_UNZ_EFF AWARENESS DATENSATZNR ERFASSSYS VERSION")
                .split(u' ');
        return cols;
    }

    // A plausible completed data row: every integer column 0 unless named here, the second
    // and third adverse event left open (NULL).
    static QVariantMap baseRow() {
        QVariantMap r;
        // Every column is zeroed first so each name in dataColumns() has a value; the overrides
        // below then replace some of them.
        for (const QString& c : dataColumns())
            r[c] = 0;
        // Text columns take QByteArray, as stored bytes; an empty QVariant is bound as NULL.
        const QVariantMap set = {
            {QStringLiteral("EINR_ID"), QByteArray("260100001")},
            {QStringLiteral("VERSSTUFE"), 2},
            {QStringLiteral("ALTER_PAT"), 45},
            {QStringLiteral("GESCHLECHT"), 1},
            {QStringLiteral("FALLART"), 1},
            {QStringLiteral("FACHABTLG"), 10},
            {QStringLiteral("DRINGLICH"), 1},
            {QStringLiteral("ASA"), 2},
            {QStringLiteral("HERZ"), 1},
            {QStringLiteral("AN_DAUER"), 125},
            {QStringLiteral("SN_DAUER"), 20},
            {QStringLiteral("PUEW_DAUER"), 90},
            {QStringLiteral("TIVA"), 1},
            {QStringLiteral("MASKE"), 1},
            {QStringLiteral("SPONTANATM"), 1},
            {QStringLiteral("TRACER"), 3},
            {QStringLiteral("AVB_VORH"), 1},
            {QStringLiteral("AVB1"), 101},
            {QStringLiteral("AVB1_SG"), 2},
            {QStringLiteral("AVB1_ZP"), 1},
            {QStringLiteral("AVB2"), QVariant()},
            {QStringLiteral("AVB2_SG"), QVariant()},
            {QStringLiteral("AVB2_ZP"), QVariant()},
            {QStringLiteral("AVB3"), QVariant()},
            {QStringLiteral("AVB3_SG"), QVariant()},
            {QStringLiteral("AVB3_ZP"), QVariant()},
            {QStringLiteral("VERLEG"), 1},
            {QStringLiteral("ERFASSSYS"), QByteArray("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])")},
            {QStringLiteral("VERSION"), QByteArray("3.0")},
        };
        for (auto it = set.begin(); it != set.end(); ++it)
            r[it.key()] = it.value();
        return r;
    }

    // One test record: id and flags go into the master row, anDatum and data into the data row.
    // The defaults give a completed record that is not yet exported.
    struct Rec {
        int id;
        QVariant anDatum; // D.AN_DATUM: QByteArray or NULL
        // Written to IS_CHECHKED; the tests set 0 for an interrupted record, which the export
        // never takes.
        int checked = 1;
        int exported = 0;
        // Left empty, EXPORT_DATE is bound as NULL.
        QByteArray exportDate = {};
        QVariantMap data = {}; // overrides of baseRow()
    };

    // Inserts both rows of the record in the data module's transaction and commits.
    void add(const Rec& rec) {
        addNoCommit(rec);
        dm.commitRetaining();
    }
    // All records go into one transaction and are committed together once.
    void add(const QList<Rec>& recs) {
        for (const Rec& r : recs)
            addNoCommit(r);
        dm.commitRetaining();
    }

    // Ids of the master rows with IS_EXPORTED = 1 as this module sees them, with their dates.
    QList<QPair<int, QByteArray>> exported() {
        QList<QPair<int, QByteArray>> out;
        // Runs in the module's transaction, so registrations not yet committed show up here too.
        auto q = dm.openQuery(QStringLiteral("SELECT EINTRAG_ID, EXPORT_DATE FROM SURK_QZ3_STAMMDATA "
                                             "WHERE IS_EXPORTED = 1 ORDER BY EINTRAG_ID"));
        while (q->next())
            out.append({static_cast<int>(q->value(0).toLongLong()), q->value(1).toByteArray()});
        return out;
    }
    // The same, as committed (what another attachment sees).
    int committedExported() {
        // A separate attachment and transaction see only committed rows, which tells a rolled-back
        // registration from a kept one.
        fb::Attachment att = fb::Attachment::attach(db.path(), user(), password());
        fb::Transaction tra(att);
        return fb::selectScalar(
                   att, tra, QStringLiteral("SELECT COUNT(*) FROM SURK_QZ3_STAMMDATA WHERE IS_EXPORTED = 1"))
            .toInt();
    }

    TempDatabase db;
    TDataModule_QZ3 dm;

private:
    void addNoCommit(const Rec& rec) {
        // IS_DELETED is always 0, and an empty exportDate binds NULL rather than empty text.
        dm.executeSql(
            QStringLiteral(
                "INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, GESCHLECHT, AN_DATUM, "
                "IS_CHECHKED, IS_EXPORTED, EXPORT_DATE, IS_DELETED) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
            // The master row's own sex and date differ on purpose: the data row's are exported.
            {rec.id, QByteArray("Muster"), 2, QByteArray("01.01.1990"), rec.checked, rec.exported,
             rec.exportDate.isEmpty() ? QVariant() : QVariant(rec.exportDate)});
        // The order matters: baseRow first, then the record's date and its id as DATENSATZNR text,
        // then rec.data last. This lets an override replace even DATENSATZNR, as one test does
        // with a tab before the id.
        QVariantMap row = baseRow();
        row[QStringLiteral("AN_DATUM")] = rec.anDatum;
        row[QStringLiteral("DATENSATZNR")] = QByteArray::number(rec.id);
        for (auto it = rec.data.begin(); it != rec.data.end(); ++it)
            row[it.key()] = it.value();
        // EINTRAG_ID leads, then one value per column in dataColumns() order, so params, marks and
        // the column list stay aligned: 67 placeholders for 66 data columns.
        QVariantList params{rec.id};
        QStringList marks{QStringLiteral("?")};
        for (const QString& c : dataColumns()) {
            params << row.value(c);
            marks << QStringLiteral("?");
        }
        dm.executeSql(QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, %1) VALUES (%2)")
                          .arg(dataColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      params);
    }
};

// A file that cannot be opened yields the text <missing>, so it never equals expected content or
// an empty file.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// If the file cannot be opened, nothing is written and no error is reported.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
