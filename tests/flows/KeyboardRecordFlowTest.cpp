// The standard record typed with the keyboard only, by a fixed key script, from "Neuer" to
// "Abschließen", and the row the database then holds. The script moves with Tab across the
// tabs, answers yes/no groups by letter and chooses list entries by their codes; it reports
// how many keys it took.

#include "AppHarness.h"
#include "Clock.h"

#include <QPushButton>
#include <QtTest>

namespace {

// One step of the script: a key with modifiers ("<Alt+N>", "<Tab>", "<Strg+Tab>") or a text
// typed character by character.
struct KeyScript {
    QStringList steps;
    int keyCount() const {
        int n = 0;
        for (const QString& s : steps)
            n += s.startsWith(u'<') ? 1 : static_cast<int>(s.size());
        return n;
    }
};

void press(const QString& step) {
    QWidget* target = QApplication::focusWidget();
    if (step.startsWith(u'<')) {
        QString key = step.mid(1).chopped(1);
        key.replace(QStringLiteral("Strg"), QStringLiteral("Ctrl"));
        QTest::keySequence(target, QKeySequence::fromString(key, QKeySequence::PortableText));
        // A button's access key clicks it the way Qt shows a click: a moment later.
        if (key.startsWith(QStringLiteral("Alt+")))
            QTest::qWait(200);
    } else {
        for (QChar c : step) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class KeyboardRecordFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(10, 0))); }
    void cleanup() { appclock::setFixed({}); }

    void standardRecordTypedWithTheKeyboardOnly() {
        AppHarness h;
        QVERIFY(h.ok);
        // The site has its facility id; its care level is chosen in the record.
        h.writeSite(QStringLiteral("260999"));
        h.prompts.setNextAnswer(false); // no care level now
        h.start();
        TFormSURK_QZ3& w = h.window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        h.prompts.clear();

        const KeyScript script{{
            "<Alt+N>",                                    // Neuer: the name has the focus
            "Muster",     "<Tab>",      "Max",   "<Tab>", // Name, Vorname
            "15061950",   "<Tab>",                        // Geburtsdatum (the points come by themselves)
            "1",          "<Tab>",                        // Geschlecht: code 1, männlich
            "08102010",   "<Tab>",                        // Anästhesiedatum
            "<Strg+Tab>",                                 // Daten (1), at the care level
            "2",          "<Tab>",      "1",     "<Tab>", "1",
            "<Tab>",      "1",          "<Tab>", // Versorgungsstufe, Fallart, Fachabt., Dringlich
            "2",          "<Tab>",      "j",     // ASA II, Herz: Ja
            "<Alt+Z>",    "90",         "<Tab>", "60",    "<Tab>",
            "30",         "<Tab>",                    // the three durations; Tab goes on to Daten (2)
            "j",                                      // TIVA: Ja
            "<Alt+T>",    "2",                        // Tracer: Cholezystektomie
            "<Tab>",      "<Tab>",      "<Tab>", "j", // Intratrach. Luftweg: Ja
            "<Tab>",      "<Tab>",      "<Tab>", "<Tab>", "j", // kontrollierte Beatmung: Ja
            "<Strg+Tab>", "<Strg+Tab>",                        // past "AVB" (none) to "Entlassung"
            "<Alt+G>",    "2",                                 // Verlegung: Normalstation
            "<Alt+A>",                                         // Abschließen
        }};
        for (const QString& step : script.steps)
            press(step);

        qInfo("Tastenanschläge für den Standard-Datensatz: %d", script.keyCount());
        QVERIFY2(script.keyCount() <= 75, qPrintable(QString::number(script.keyCount())));
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(h.prompts.beeps, 0);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);

        auto q = h.dm().openQuery(QStringLiteral(
            "SELECT s.NAME, s.VORNAME, s.GEB_DATUM, s.GESCHLECHT, s.AN_DATUM, s.IS_CHECHKED, d.EINR_ID, "
            "d.VERSSTUFE, d.ALTER_PAT, d.FALLART, d.FACHABTLG, d.DRINGLICH, d.ASA, d.HERZ, d.LUNGE, "
            "d.AN_DAUER, "
            "d.SN_DAUER, d.PUEW_DAUER, d.TIVA, d.BALANCAN, d.TRACER, d.MASKE, d.INTRAT_LW, d.SPONTANATM, "
            "d.KONTR_BEATM, d.AVB_VORH, d.AVB1, d.AWR, d.VERLEG, d.GESCHLECHT "
            "FROM SURK_QZ3_STAMMDATA s JOIN SURK_QZ3_DATA d ON d.EINTRAG_ID = s.EINTRAG_ID"));
        QVERIFY(q->next());
        QStringList row;
        for (int i = 0; i < 30; ++i) {
            const QVariant v = q->value(i);
            row << (!v.isValid()                          ? QStringLiteral("NULL")
                    : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()).trimmed()
                                                          : v.toString());
        }
        QCOMPARE(row, (QStringList{"Muster", "Max", "15.06.1950", "1", "08.10.2010", "1", "260999", "2",
                                   "60",     "1",   "1",          "1", "2",          "1", "0",      "90",
                                   "60",     "30",  "1",          "0", "2",          "0", "1",      "0",
                                   "1",      "0",   "NULL",       "0", "2",          "1"}));
        QVERIFY(!q->next());
    }

    // Return and Enter press the button that has the focus, in the window and in its dialogs;
    // in a field they press no button.
    void focusedButtonTakesReturnAndEnter() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(QStringLiteral("260999"), 2);
        h.start();
        TFormSURK_QZ3& w = h.window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        h.prompts.clear();
        const auto button = [&w](const char* name) {
            auto* b = w.findChild<QPushButton*>(QLatin1String(name));
            b->setFocus(Qt::TabFocusReason);
            return b;
        };

        QTest::keyClick(button("B_Neuer"), Qt::Key_Return);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QWidget* field = QApplication::focusWidget();
        QVERIFY(qobject_cast<QPushButton*>(field) == nullptr);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);

        h.prompts.setNextAnswer(true); // discard the new record
        QTest::keyClick(button("B_Rueckgaengig"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QCOMPARE(h.prompts.errors, QStringList());
    }
};

QTEST_MAIN(KeyboardRecordFlowTest)
#include "KeyboardRecordFlowTest.moc"
