// A clinician's day in one flow: a record typed in from the keyboard, completed after the
// check, exported for real from the menu, and then listed as exported; a second record that
// stays interrupted is never exported.

#include "AppHarness.h"
#include "ChoiceBinding.h"
#include "Clock.h"
#include "DLG_SURK_Export.h"
#include "ModalDriver.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Types text key by key (umlauts too, which QTest::keyClicks cannot); leaves the field with
// Tab unless told to stay.
void type(TVELKDBEdit* edit, const QString& text, bool leave = true) {
    edit->setFocus();
    for (QChar c : text) {
        // Qt's key codes of Latin-1 characters are their upper-case code points.
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
    if (leave)
        QTest::keyClick(edit, Qt::Key_Tab);
}

void choose(QComboBox* combo, int code) {
    combo->setCurrentIndex(ComboIndexOfCode(combo, code));
}

void yes(const CaptureControls& ui, const char* group) {
    ui.group(group)->button(1)->click();
}

} // namespace

class RecordToExportFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0))); }
    void cleanup() { appclock::setFixed({}); }

    void typedRecordIsCompletedExportedAndListedAsExported() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(QStringLiteral("260999"), 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);

        // An interrupted record in the same period.
        ui.B_Neuer->click();
        type(ui.DBEdit_An_Datum1, QStringLiteral("14.06.2010"));
        ui.B_Unterbrechen->click();

        ui.B_Neuer->click();
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        type(ui.DBEdit_Name, QStringLiteral("Müller"));
        // A birth year typed with two digits lies in the past, never in 2050.
        type(ui.DBEdit_GebDatum, QStringLiteral("15.6.50"));
        QCOMPARE(ui.DBEdit_GebDatum->Text(), QStringLiteral("15.06.1950"));
        // A patient number pasted one digit too long is refused whole, not cut to ten digits.
        QGuiApplication::clipboard()->setText(QStringLiteral("12345678901"));
        ui.DBEdit_PatNummer->setFocus();
        const int beepsBefore = h.prompts.beeps;
        QTest::keyClick(ui.DBEdit_PatNummer, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(h.prompts.beeps, beepsBefore + 1);
        QCOMPARE(ui.DBEdit_PatNummer->Text(), QString());
        type(ui.DBEdit_PatNummer, QStringLiteral("4711"));
        choose(ui.CoB_Geschlecht1, 2);
        w.form().CoB_Geschlecht1Exit();
        type(ui.DBEdit_An_Datum1, QStringLiteral("14.6.2010"));
        QCOMPARE(ui.DBEdit_Alter1->Text(), QStringLiteral("59"));
        choose(ui.CoB_Fallart, 1);
        choose(ui.CoB_Fachabteilung, 1);
        choose(ui.CoB_Dringlich, 2);
        choose(ui.CoB_ASA, 2);
        yes(ui, "RG_Herz");
        type(ui.DBEdit_AN_DAUER, QStringLiteral("95"));
        type(ui.DBEdit_Schnitt_Naht, QStringLiteral("60"));
        yes(ui, "RG_TIVA");
        yes(ui, "RG_kontroll_Beatm");
        yes(ui, "RG_Intratrach_LW");
        choose(ui.CoB_Tracer, 0);
        choose(ui.CoB_Verlegung, 2);

        // A quick click (press and release in one pass of the event loop) on "Abschließen"
        // while the last field still holds a duration below its minimum stores nothing and
        // leaves the user in that field.
        ui.PageControl1->setCurrentWidget(ui.TabSh_Daten_01);
        type(ui.DBEdit_PUEW_DAUER, QStringLiteral("-5"), false);
        const int beeps = h.prompts.beeps;
        QTest::mouseClick(ui.B_Abschliesen, Qt::LeftButton);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QCOMPARE(QApplication::focusWidget(), ui.DBEdit_PUEW_DAUER);
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(h.prompts.beeps, beeps + 1);
        QCOMPARE(h.dm().CountInterrupted(), 1);

        // Corrected and clicked as quickly: stored and completed.
        QTest::keyClick(ui.DBEdit_PUEW_DAUER, Qt::Key_Backspace);
        QTest::keyClick(ui.DBEdit_PUEW_DAUER, Qt::Key_Backspace);
        type(ui.DBEdit_PUEW_DAUER, QStringLiteral("30"), false);
        QTest::mouseClick(ui.B_Abschliesen, Qt::LeftButton);
        QCOMPARE(h.prompts.infos, QStringList());
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 2"));
        {
            auto q = h.dm().openQuery(QStringLiteral("SELECT s.NAME, s.IS_CHECHKED, d.AN_DAUER, d.SN_DAUER, "
                                                     "d.PUEW_DAUER, d.ALTER_PAT, s.GEB_DATUM, s.PATNUMMER "
                                                     "FROM SURK_QZ3_STAMMDATA s JOIN "
                                                     "SURK_QZ3_DATA d ON d.EINTRAG_ID = s.EINTRAG_ID "
                                                     "WHERE s.EINTRAG_ID = 2"));
            QVERIFY(q->next());
            QCOMPARE(QString::fromLatin1(q->value(0).toByteArray()).trimmed(), QStringLiteral("Müller"));
            QCOMPARE(q->value(1).toInt(), 1);
            QCOMPARE(q->value(2).toInt(), 95);
            QCOMPARE(q->value(3).toInt(), 60);
            QCOMPARE(q->value(4).toInt(), 30);
            QCOMPARE(q->value(5).toInt(), 59);
            QCOMPARE(QString::fromLatin1(q->value(6).toByteArray()).trimmed(), QStringLiteral("15.06.1950"));
            QCOMPARE(QString::fromLatin1(q->value(7).toByteArray()).trimmed(), QStringLiteral("4711"));
        }

        // The real export of 2010 from the menu.
        const QString file = h.path(QStringLiteral("export.Txt"));
        ModalDriver driver;
        driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
            d.CB_Testlauf->setChecked(false);
            d.Edit_Exp_F_Name->setText(file);
            d.B_Export->click();
            d.close();
        });
        ui.SURKExport1->trigger();
        QVERIFY(driver.allUsed());
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.infos.size(), 1);
        QVERIFY(h.prompts.infos.first().endsWith(QStringLiteral(
            "Anzahl der Datensätze: 1\r\n\r\nDie Datensätze wurden als exportiert registriert!")));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QCOMPARE(content.count("\r\n"), 1);
        QCOMPARE(content.count(';'), 66);
        QVERIFY2(content.startsWith("260999;2;59;2;1;14.06.2010;1;2;2;1;0;0;0;0;0;95;60;30;1;0;"),
                 content.constData());
        QVERIFY2(content.endsWith(";0;0;0;0;0;0;0;0;2;VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010]);3.0;\r\n"),
                 content.constData());

        // Listed as exported, with the export date; the interrupted one is not.
        ui.RB_Daten_Exportiert->click();
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        QCOMPARE(h.dm().GetFieldText(QStringLiteral("NAME"), tsStammData), QStringLiteral("Müller"));
        QCOMPARE(h.dm().GetFieldText(QStringLiteral("EXPORT_DATE"), tsStammData),
                 QStringLiteral("08.10.2010"));
        ui.RB_Daten_Unterbr->click();
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 1"));
        QCOMPARE(h.dm().GetFieldInt(QStringLiteral("IS_EXPORTED"), tsStammData), 0);
    }
};

QTEST_MAIN(RecordToExportFlowTest)
#include "RecordToExportFlowTest.moc"
