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
        QCOMPARE(w->CoB_Fachabteilung->count(), 24);
        w->B_Neuer->click();
        QCOMPARE(w->DBEdit_Einr_ID->Text(), QStringLiteral("260100"));
        QCOMPARE(ComboCode(w->CoB_VersStufe), 3);
        w->DBEdit_Name->SetText(QStringLiteral("Flow"));
        w->B_Unterbrechen->click();
        QCOMPARE(w->statusPanel(1)->text(), QStringLiteral("Anzahl: 1"));
        h.stop();

        h.prompts.clear();
        h.start();
        w = &h.window();
        QCOMPARE(h.prompts.infos.size(), 1);
        QVERIFY(h.prompts.infos.first().contains(QStringLiteral("noch ein unterbrochener Datensatz")));
        h.prompts.clear();

        w->B_Aendern->click();
        QCOMPARE(w->DBEdit_Name->Text(), QStringLiteral("Flow"));
        QVERIFY(!w->DBEdit_Einr_ID->isEnabled() && !w->CoB_VersStufe->isEnabled());
        auto choose = [](QComboBox* c, int code) { c->setCurrentIndex(ComboIndexOfCode(c, code)); };
        choose(w->CoB_Geschlecht1, 1);
        w->CoB_Geschlecht1Exit();
        w->DBEdit_GebDatum->SetText(QStringLiteral("15.06.1950"));
        w->DBEdit_An_Datum1->SetText(QStringLiteral("14.06.2010"));
        w->DBEdit_An_Datum1Exit();
        choose(w->CoB_Fallart, 1);
        choose(w->CoB_Fachabteilung, 2);
        choose(w->CoB_Dringlich, 1);
        choose(w->CoB_ASA, 3);
        choose(w->CoB_Tracer, 3);
        choose(w->CoB_Verlegung, 2);
        for (const char* yes : {"RG_Herz", "RG_BalancAN", "RG_kontroll_Beatm", "RG_Intratrach_LW"})
            w->SetRadioIndex(w->findChild<TRadioGroup*>(QString::fromLatin1(yes)), 1);
        w->DBEdit_AN_DAUER->SetText(QStringLiteral("120"));
        w->DBEdit_Schnitt_Naht->SetText(QStringLiteral("80"));
        w->DBEdit_PUEW_DAUER->SetText(QStringLiteral("40"));
        w->B_Abschliesen->click();
        QVERIFY2(h.prompts.all.isEmpty(), qPrintable(h.prompts.all.join(QStringLiteral(" | "))));
        QCOMPARE(w->editState(), TFormSURK_QZ3::EditState::Browse);
        QCOMPARE(h.dm().CountInterrupted(), 0);
        QCOMPARE(h.dm().GetFieldInt(QStringLiteral("ALTER_PAT"), tsData), 59);
        QCOMPARE(h.dm().GetFieldText(QStringLiteral("EINR_ID"), tsData), QStringLiteral("260100"));
    }
};

QTEST_MAIN(CaptureFlowTest)
#include "CaptureFlowTest.moc"
