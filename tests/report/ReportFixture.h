#pragma once

// Records put straight into a fresh database for the report's tests: the master row with
// the dates and flags a case needs, the data row a plausible one with the case's changes.

#include "ExportFixture.h"

struct ReportRec {
    int id;
    QVariant anDatum; // master AN_DATUM: QByteArray or NULL
    int checked = 0;
    int exported = 0;
    QVariantMap data = {};              // changes of ExportDb::baseRow()
    QByteArray gebDatum = "01.02.1980"; // master GEB_DATUM
    int geschlecht = 1;                 // master GESCHLECHT
};

inline void addReportRecords(TDataModule_QZ3& dm, const QList<ReportRec>& recs) {
    for (const ReportRec& r : recs) {
        dm.executeSql(QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, "
                                     "GESCHLECHT, AN_DATUM, IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                      {r.id, QByteArray("Muster") + QByteArray::number(r.id), QByteArray("Eva"), r.gebDatum,
                       r.geschlecht, r.anDatum, r.checked, r.exported});
        QVariantMap row = ExportDb::baseRow();
        row[QStringLiteral("AN_DATUM")] = r.anDatum;
        row[QStringLiteral("GESCHLECHT")] = r.geschlecht;
        row[QStringLiteral("DATENSATZNR")] = QByteArray::number(r.id);
        for (auto it = r.data.begin(); it != r.data.end(); ++it)
            row[it.key()] = it.value();
        QVariantList params{r.id};
        QStringList marks{QStringLiteral("?")};
        for (const QString& c : ExportDb::dataColumns()) {
            params << row.value(c);
            marks << QStringLiteral("?");
        }
        dm.executeSql(QStringLiteral("INSERT INTO SURK_QZ3_DATA (EINTRAG_ID, %1) VALUES (%2)")
                          .arg(ExportDb::dataColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      params);
    }
    dm.commitRetaining();
}
