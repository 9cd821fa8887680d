// The capture window inside the whole program: a record interrupted in one run is reported,
// changed and completed in the next.

#include "AppHarness.h"
#include "ChoiceBinding.h"
#include "RegIniFile.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <optional>

// Runs the whole program twice on one program folder and database to show that an unfinished
// record outlives a restart. The first run writes the site settings (facility id 260100, care
// level 3), starts a new record, types only a name and interrupts it. After `h.stop()` the second
// start reports the waiting record once. The test then opens it for change, fills every mandatory
// choice, duration and date, and completes it. The controls are rebuilt after each start because
// the window is built anew. The final checks read the cursor of the data module rather than the
// window.
class CaptureFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void interruptedInOneRunCompletedInTheNext() {
        AppHarness h;
        QVERIFY(h.ok);
        QDir().mkpath(QFileInfo(h.settingsFile()).absolutePath());
        {
            RegIniFile reg(h.settingsFile());
            reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"),
                            QStringLiteral("260100"));
            reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 3);
        }
        h.start();
        TFormSURK_QZ3* w = &h.window();
        // Held in an optional so the second run can emplace fresh controls on the new window; the
        // old ones refer to a window that `h.stop()` has taken down.
        std::optional<CaptureControls> controls(std::in_place, *w);
        const CaptureControls* ui = &*controls;
        // The department list of a started program holds 24 entries; an empty list here would mean
        // the code lists were not loaded before the window showed.
        QCOMPARE(ui->CoB_Fachabteilung->count(), 24);
        ui->B_Neuer->click();
        QCOMPARE(ui->DBEdit_Einr_ID->Text(), QStringLiteral("260100"));
        QCOMPARE(ComboCode(ui->CoB_VersStufe), 3);
        ui->DBEdit_Name->SetText(QStringLiteral("Flow"));
        ui->B_Unterbrechen->click();
        // Interrupting stores the row and returns to the list, which now counts this one record.
        QCOMPARE(ui->StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        h.stop();

        // Cleared before the second start, so the single info counted below can only come from
        // that start-up.
        h.prompts.clear();
        h.start();
        w = &h.window();
        controls.emplace(*w);
        ui = &*controls;
        // With both site settings written, start-up asks nothing, and its only message is the
        // notice about the interrupted record.
        QCOMPARE(h.prompts.infos.size(), 1);
        QVERIFY(h.prompts.infos.first().contains(QStringLiteral("noch ein unterbrochener Datensatz")));
        h.prompts.clear();

        ui->B_Aendern->click();
        QCOMPARE(ui->DBEdit_Name->Text(), QStringLiteral("Flow"));
        // The stored id and care level equal the site's values, so both controls stay locked while
        // changing.
        QVERIFY(!ui->DBEdit_Einr_ID->isEnabled() && !ui->CoB_VersStufe->isEnabled());
        auto choose = [](QComboBox* c, int code) { c->setCurrentIndex(ComboIndexOfCode(c, code)); };
        choose(ui->CoB_Geschlecht1, 1);
        // The exit handler is called directly because setting the index does not move the focus,
        // and leaving the box is what copies the sex to the data tab.
        w->form().CoB_Geschlecht1Exit();
        ui->DBEdit_GebDatum->SetText(QStringLiteral("15.06.1950"));
        ui->DBEdit_An_Datum1->SetText(QStringLiteral("14.06.2010"));
        w->form().DBEdit_An_Datum1Exit();
        choose(ui->CoB_Fallart, 1);
        choose(ui->CoB_Fachabteilung, 2);
        choose(ui->CoB_Dringlich, 1);
        choose(ui->CoB_ASA, 3);
        choose(ui->CoB_Tracer, 3);
        choose(ui->CoB_Verlegung, 2);
        for (const char* yes : {"RG_Herz", "RG_BalancAN", "RG_kontroll_Beatm", "RG_Intratrach_LW"})
            w->findChild<TRadioGroup*>(QString::fromLatin1(yes))->setItemIndex(1);
        ui->DBEdit_AN_DAUER->SetText(QStringLiteral("120"));
        ui->DBEdit_Schnitt_Naht->SetText(QStringLiteral("80"));
        ui->DBEdit_PUEW_DAUER->SetText(QStringLiteral("40"));
        ui->B_Abschliesen->click();
        // Any message, question or beep recorded here would mean the check refused the record; the
        // join makes the failure show them all.
        QVERIFY2(h.prompts.all.isEmpty(), qPrintable(h.prompts.all.join(QStringLiteral(" | "))));
        QCOMPARE(w->lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(h.dm().CountInterrupted(), 0);
        // 15.06.1950 to 14.06.2010 falls one day short of the sixtieth birthday, so the stored age
        // is 59.
        QCOMPARE(h.dm().GetFieldInt(QStringLiteral("ALTER_PAT"), tsData), 59);
        QCOMPARE(h.dm().GetFieldText(QStringLiteral("EINR_ID"), tsData), QStringLiteral("260100"));
    }
};

QTEST_MAIN(CaptureFlowTest)
#include "CaptureFlowTest.moc"
