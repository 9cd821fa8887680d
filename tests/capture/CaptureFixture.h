#pragma once

// The whole program in a temporary program folder, started as the program starts (its real
// start-up sequence), with the site settings given, on a fresh database; the capture window
// then rests in the state the start-up leaves it.

#include "AppHarness.h"
#include "CaptureControls.h"
#include "ChoiceBinding.h"
#include "Clock.h"
#include "DM_QZ3.h"
#include "FbApi.h"
#include "FrmSURK_QZ.h"
#include "RecordingPrompts.h"
#include "RegIniFile.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"
#include "ValidRecord.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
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
    explicit CaptureFixture(const Site& site = {})
        : dm(start(site)), window(h.app->mainWindow()), c(*window) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        // The start-up's questions for a missing facility id or care level were answered No.
        prompts.clear();
    }

    ~CaptureFixture() {
        h.stop();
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
    // Every column of a stored row as the database delivers it, by column name.
    QVariantHash storedValues(const char* table, int id) {
        auto q = dm.openQuery(
            QStringLiteral("SELECT * FROM %1 WHERE EINTRAG_ID = ?").arg(QString::fromLatin1(table)), {id});
        QVariantHash values;
        if (q->next())
            for (int i = 0; i < static_cast<int>(q->columns().size()); ++i)
                values.insert(q->columns()[i].name, q->value(i));
        return values;
    }
    int rowCount(const char* table) {
        auto q = dm.openQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
        q->next();
        return q->value(0).toInt();
    }

    // The ids the overview lists, in list order (fetching every row).
    QList<int> listedIds() {
        QAbstractItemModel* m = c.OverviewRows;
        while (m->canFetchMore({}))
            m->fetchMore({});
        QList<int> ids;
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->data(m->index(r, 0)).toInt();
        return ids;
    }

    TRadioGroup* group(const char* name) { return c.group(name); }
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
    void fillValidRecord() { ::fillValidRecord(*window, c); }

    bool tabShown(QWidget* page) { return c.PageControl1->isTabVisible(c.PageControl1->indexOf(page)); }
    QString countText() { return c.StatusPanel2->text(); }

private:
    TDataModule_QZ3& start(const Site& site) {
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0)));
        if (!h.ok)
            throw std::runtime_error("the program folder could not be prepared");
        QDir().mkpath(QFileInfo(h.settingsFile()).absolutePath());
        {
            RegIniFile reg(h.settingsFile());
            if (!site.einrId.isEmpty())
                reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), site.einrId);
            if (site.versStufe >= 0)
                reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), site.versStufe);
        }
        if (site.einrId.isEmpty())
            h.prompts.setNextAnswer(false);
        if (site.versStufe < 0)
            h.prompts.setNextAnswer(false);
        h.start();
        return h.dm();
    }

    AppHarness h;

public:
    RecordingPrompts& prompts = h.prompts;
    TDataModule_QZ3& dm;
    TFormSURK_QZ3* window;
    CaptureControls c;
};
