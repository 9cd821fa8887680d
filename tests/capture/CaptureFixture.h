#pragma once

// The capture window with its data module on a fresh database, its choice controls filled
// from the staged configuration file, in the state the start-up sequence leaves it.

#include "ChoiceBinding.h"
#include "Clock.h"
#include "DM_QZ3.h"
#include "DeCodeIni.h"
#include "FbApi.h"
#include "FrmSURK_QZ.h"
#include "OverviewModel.h"
#include "RecordingPrompts.h"
#include "TRadioGroup.h"
#include "TempDatabase.h"
#include "VELKComponents.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest/QTest>
#include <memory>

struct Site {
    QString einrId;
    int versStufe = -1;
};

class CaptureFixture {
public:
    explicit CaptureFixture(const Site& site = {}) {
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0)));
        dm.Connect(db.path(), QString::fromLatin1(TempDatabase::user),
                   QString::fromLatin1(TempDatabase::password));
        window = std::make_unique<TFormSURK_QZ3>(&dm);
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());

        window->ShowDataTabs(false);
        const QString iniPath =
            qEnvironmentVariable("SURK_STAGE_DIR") + QStringLiteral("/SURK_QZ3_Codex.Ini");
        TCodeDecodeIniFile ini(iniPath);
        DecideCodingMode(ini);
        window->FillChoiceControls(ini, iniPath);

        window->Einr_ID = site.einrId;
        window->VersStufe = site.versStufe;
        dm.Einr_ID = site.einrId;
        dm.VersStufe = site.versStufe < 0 ? 0 : site.versStufe;
        window->CanClose = true;
        window->ResetOverviewState();
        window->UpdateRecordCount();
    }

    ~CaptureFixture() {
        if (window)
            window->CanClose = true;
        window.reset();
        appclock::setFixed({});
    }

    TFormSURK_QZ3& w() { return *window; }

    // A record written straight into both tables; extra sets further data-table columns,
    // e.g. "FALLART = 77".
    void addRecord(int id, const QString& name, int checked, int exported, const QString& exportDate = {},
                   const QString& dataColumns = {}, const QString& dataValues = {}) {
        dm.executeSql(QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, "
                                     "EING_DATUM, IS_CHECHKED, IS_EXPORTED, EXPORT_DATE, IS_DELETED) "
                                     "VALUES (?, ?, 'Max', '01.02.1970', '01.10.2010', ?, ?, ?, 0)"),
                      {id, name.toLatin1(), checked, exported,
                       exportDate.isEmpty() ? QVariant() : QVariant(exportDate.toLatin1())});
        QString cols = QStringLiteral("EINTRAG_ID, VERSION, DATENSATZNR, ERFASSSYS");
        QString vals = QStringLiteral("?, '3.0', ?, ?");
        if (!dataColumns.isEmpty()) {
            cols += QStringLiteral(", ") + dataColumns;
            vals += QStringLiteral(", ") + dataValues;
        }
        dm.executeSql(QStringLiteral("INSERT INTO SURK_QZ3_DATA (%1) VALUES (%2)").arg(cols, vals),
                      {id, QString::number(id).toLatin1(), kErfassSys.toLatin1()});
        dm.commitRetaining();
    }

    // One value of a stored row, read with a query of its own; invalid for NULL or no row.
    QVariant stored(const char* table, int id, const char* column) {
        auto q = dm.openQuery(QStringLiteral("SELECT %1 FROM %2 WHERE EINTRAG_ID = ?")
                                  .arg(QString::fromLatin1(column), QString::fromLatin1(table)),
                              {id});
        if (!q->next())
            return {};
        QVariant v = q->value(0);
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray()).trimmed();
        return v;
    }
    // Every column of a stored row, as text, for "nothing changed" comparisons.
    QStringList storedRow(const char* table, int id) {
        auto q = dm.openQuery(
            QStringLiteral("SELECT * FROM %1 WHERE EINTRAG_ID = ?").arg(QString::fromLatin1(table)), {id});
        QStringList out;
        if (!q->next())
            return out;
        for (int i = 0; i < static_cast<int>(q->columns().size()); ++i) {
            const QVariant v = q->value(i);
            out << (v.isValid() ? (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray())
                                                                       : v.toString())
                                : QStringLiteral("<NULL>"));
        }
        return out;
    }
    int rowCount(const char* table) {
        auto q = dm.openQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
        q->next();
        return q->value(0).toInt();
    }

    // The ids the overview lists, in list order (fetching every row).
    QList<int> listedIds() {
        OverviewModel* m = window->OverviewRows;
        while (m->canFetchMore({}))
            m->fetchMore({});
        QList<int> ids;
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->data(m->index(r, 0)).toInt();
        return ids;
    }

    TRadioGroup* group(const char* name) {
        return window->findChild<TRadioGroup*>(QString::fromLatin1(name));
    }
    void choose(QComboBox* combo, int code) {
        const int i = ComboIndexOfCode(combo, code);
        QVERIFY2(i >= 0, qPrintable(combo->objectName()));
        combo->setCurrentIndex(i);
    }
    void click(QPushButton* b) {
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        b->click();
    }

    // Fills every control so that the record passes the plausibility check.
    void fillValidRecord() {
        TFormSURK_QZ3& f = *window;
        choose(f.CoB_Geschlecht1, 2);
        f.CoB_Geschlecht1Exit();
        f.DBEdit_Name->SetText(QStringLiteral("Muster"));
        f.DBEdit_GebDatum->SetText(QStringLiteral("01.02.1970"));
        f.DBEdit_An_Datum1->SetText(QStringLiteral("08.10.2010"));
        f.DBEdit_An_Datum1Exit();
        if (f.DBEdit_Einr_ID->Text().isEmpty())
            f.DBEdit_Einr_ID->SetText(QStringLiteral("123456"));
        if (f.CoB_VersStufe->currentIndex() < 0)
            choose(f.CoB_VersStufe, 1);
        choose(f.CoB_Fallart, 1);
        choose(f.CoB_Fachabteilung, 1);
        choose(f.CoB_Dringlich, 2);
        choose(f.CoB_ASA, 2);
        choose(f.CoB_Tracer, 2);
        choose(f.CoB_Verlegung, 2);
        for (const char* yes : {"RG_Herz", "RG_TIVA", "RG_kontroll_Beatm", "RG_Intratrach_LW"})
            f.SetRadioIndex(group(yes), 1);
        f.DBEdit_AN_DAUER->SetText(QStringLiteral("90"));
        f.DBEdit_Schnitt_Naht->SetText(QStringLiteral("60"));
        f.DBEdit_PUEW_DAUER->SetText(QStringLiteral("30"));
    }

    bool tabShown(QWidget* page) {
        return window->pageControl()->isTabVisible(window->pageControl()->indexOf(page));
    }
    QString countText() { return window->statusPanel(1)->text(); }

    RecordingPrompts prompts;
    TempDatabase db;
    TDataModule_QZ3 dm;
    std::unique_ptr<TFormSURK_QZ3> window;
};
