// The search dialog's restriction, run through the master cursor on a real database.

#include "DLG_Search.h"
#include "DM_QZ3.h"
#include "RecordingPrompts.h"
#include "TempDatabase.h"
#include "VELKComponents.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// One stored record; each text field is later bound as a QByteArray, so the database receives
// these Windows-1252 bytes as they stand rather than a converted string.
struct Row {
    int id;
    const char* name; // Windows-1252 bytes
    const char* vorname;
    const char* gebDatum;
    const char* anDatum;
    const char* patNr;
    const char* fallNr;
};

// Names that look like SQL or LIKE patterns, letter cases, umlauts and broken dates.
const Row kRows[] = {
    {1, "Muster", "Max", "01.02.1970", "15.01.2010", "P1", "F1"},
    {2, "MUSTERMANN", "Erika", "03.04.1980", "01.02.2010", "P2", "F2"},
    {3, "O'Brien", "Se\xe1n", "05.06.1990", "15.03.2009", "P'3", "F3"},
    {4, "muster", "max", "01.02.1970", "", "P4", "F4"},
    {5, "Ab%c_d", "Eva", "07.08.1960", "31.02.2010", "P5", "F5"},
    {6, "Abxcyd", "Eva", "07.08.1960", "xx.yy.zzzz", "P6", "F6"},
    {7, "Meier;--", "Tom", "09.10.1950", "28.02.2010", "P7", "F7"},
    {8, "M\xfcller", "J\xfcrgen", "11.12.1940", "01.01.2010", "P8", "F8"},
    {9, "Select", "From", "11.12.1940", "1.1.2010", "P9", "F9"},
};

using Ids = QList<int>;

} // namespace

// All test functions share one database, filled once in initTestCase. init builds a fresh dialog
// before every test function and every data row, so ticks and texts from one case never carry into
// the next.
class SearchDialogTest : public QObject {
    Q_OBJECT

    TempDatabase m_db;
    // Connected once in initTestCase; its master cursor is reopened by listed() for each check.
    TDataModule_QZ3 m_dm;
    // Held by pointer so init can replace the whole dialog before each test.
    std::unique_ptr<TSearch_Dlg> m_dlg;

    // The rows the built restriction lists, in key order.
    Ids listed() {
        // The cursor is closed first so that open runs the dialog's current filter instead of
        // keeping the previous result.
        MasterCursor& c = m_dm.IBTab_StammData();
        c.close();
        // The filter text and its bound values go to open separately. Ordering by EINTRAG_ID gives
        // a stable key order that can be compared directly with the expected Ids.
        c.open(m_dlg->SearchFilter, m_dlg->SearchParams, {QStringLiteral("EINTRAG_ID")});
        // Fetches in batches of 100 until the cursor reports no more rows, so rowCount covers
        // every matching row and not just the first batch.
        while (c.canFetchMore())
            c.fetchMore(100);
        Ids ids;
        for (int i = 0; i < c.rowCount(); ++i)
            ids << c.rowValue(i, QStringLiteral("EINTRAG_ID")).toInt();
        return ids;
    }

private Q_SLOTS:
    // Runs once before all tests. It inserts the nine rows of kRows with the checked, exported and
    // deleted flags set to 0, then commits them so the later queries see the same data.
    void initTestCase() {
        m_dm.Connect(m_db.path(), QString::fromLatin1(TempDatabase::user),
                     QString::fromLatin1(TempDatabase::password));
        for (const Row& r : kRows)
            m_dm.executeSql(
                QStringLiteral("INSERT INTO SURK_QZ3_STAMMDATA (EINTRAG_ID, NAME, VORNAME, GEB_DATUM, "
                               "AN_DATUM, PATNUMMER, FALLNUMMER, IS_CHECHKED, IS_EXPORTED, IS_DELETED) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                {r.id, QByteArray(r.name), QByteArray(r.vorname), QByteArray(r.gebDatum),
                 QByteArray(r.anDatum), QByteArray(r.patNr), QByteArray(r.fallNr)});
        m_dm.commitRetaining();
    }

    void init() { m_dlg = std::make_unique<TSearch_Dlg>(); }

    // Each row names a line edit by its object name and gives the text to put in it. It also says
    // whether both like-boxes are ticked and lists the EINTRAG_IDs expected, in key order.
    void criteriaListTheMatchingRecords_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("contained");
        QTest::addColumn<Ids>("expected");

        const QString name = QStringLiteral("Edit_Nachname");
        const QString vorname = QStringLiteral("Edit_Vorname");
        const QString id = QStringLiteral("Edit_VorgNr");
        const QString geb = QStringLiteral("Edit_GebDatum");
        const QString von = QStringLiteral("Edit_An_Von");
        const QString pat = QStringLiteral("Edit_SAP_PatNummer");
        const QString fall = QStringLiteral("Edit_SAP_FallNummer");

        // Lower-case input finds both "Muster" and "muster" but not "MUSTERMANN" without the
        // contained box: case is ignored, but the whole name must match.
        QTest::newRow("surname in lower case, any stored case") << name << "muster" << false << Ids{1, 4};
        QTest::newRow("surname contained also finds longer names")
            << name << "muster" << true << Ids{1, 2, 4};
        // Blanks around the value are trimmed before comparing, so "  MUSTER " still gives rows 1
        // and 4.
        QTest::newRow("blanks around the surname") << name << "  MUSTER " << false << Ids{1, 4};
        QTest::newRow("apostrophe") << name << "o'brien" << false << Ids{3};
        QTest::newRow("apostrophe contained") << name << "'B" << true << Ids{3};
        QTest::newRow("semicolon and comment dashes") << name << "meier;--" << false << Ids{7};
        // Quote characters in the value are plain data; no stored name equals this text, so no row
        // is listed.
        QTest::newRow("quote breaking out") << name << "x' OR '1'='1" << false << Ids{};
        QTest::newRow("quote breaking out, contained") << name << "' OR 1=1 --" << true << Ids{};
        QTest::newRow("statement after a semicolon")
            << name << "x'; DELETE FROM SURK_QZ3_STAMMDATA; --" << true << Ids{};
        QTest::newRow("double quotes") << name << "\"NAME\"" << false << Ids{};
        QTest::newRow("SQL keyword as name") << name << "select" << false << Ids{9};
        // With contained ticked, "%" finds only row 5, whose name holds a literal percent sign,
        // and not every row as a LIKE wildcard would.
        QTest::newRow("percent is literal") << name << "%" << true << Ids{5};
        // "c_d" finds row 5 but not row 6 "Abxcyd", so the underscore does not stand for an
        // arbitrary character.
        QTest::newRow("underscore is literal") << name << "c_d" << true << Ids{5};
        QTest::newRow("percent and underscore, whole name") << name << "ab%c_d" << false << Ids{5};
        QTest::newRow("backslash") << name << "\\" << true << Ids{};
        // Row 8 holds a lower-case umlaut byte and the typed lower-case umlaut finds it. The next
        // row expects the upper-case umlaut to find nothing, so case folding does not reach this
        // letter.
        QTest::newRow("umlaut stays as typed on both sides") << name << "m\u00fcller" << false << Ids{8};
        QTest::newRow("upper-case umlaut is another letter") << name << "M\u00dcLLER" << false << Ids{};
        // A 40-character value gives an empty result and no prompt, which the prompts check in the
        // test function requires.
        QTest::newRow("longer than the column") << name << QString(40, QLatin1Char('x')) << false << Ids{};
        QTest::newRow("longer than the column, contained")
            << name << QString(40, QLatin1Char('%')) << true << Ids{};
        // A character with no Windows-1252 form gives no match and no prompt.
        QTest::newRow("no Windows-1252 character") << name << "\u4e2d" << true << Ids{};
        QTest::newRow("first name") << vorname << "MAX" << false << Ids{1, 4};
        QTest::newRow("first name contained, umlaut") << vorname << "\u00fcrg" << true << Ids{8};
        QTest::newRow("first name with accent") << vorname << "se\u00e1n" << false << Ids{3};
        // The id is trimmed, and "+7" in the next row finds row 7, so the id is parsed as a number
        // rather than compared as text.
        QTest::newRow("record id") << id << " 3 " << false << Ids{3};
        QTest::newRow("record id with sign") << id << "+7" << false << Ids{7};
        QTest::newRow("birth date") << geb << "01.02.1970" << false << Ids{1, 4};
        // With only Von given, the period is that single date, so only row 1 is listed.
        QTest::newRow("only Von: exactly that date") << von << "15.01.2010" << false << Ids{1};
        QTest::newRow("patient number with quote") << pat << "P'3" << false << Ids{3};
        QTest::newRow("patient number as SQL") << pat << "' OR ''='" << false << Ids{};
        QTest::newRow("patient number longer than the column") << pat << "P1234567890123" << false << Ids{};
        // Case numbers compare exactly and with case: "f2" and "F2--" find nothing, while "F2"
        // finds row 2.
        QTest::newRow("case number") << fall << "f2" << false << Ids{};
        QTest::newRow("case number exact") << fall << "F2" << false << Ids{2};
        QTest::newRow("case number with comment") << fall << "F2--" << false << Ids{};
    }

    // Each row checks four things: the listed ids, that no prompt appeared, that the typed text is
    // absent from the filter, and that the filter has one placeholder per bound value.
    void criteriaListTheMatchingRecords() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, contained);
        QFETCH(Ids, expected);
        RecordingPrompts prompts;
        // Both like-boxes follow the row's contained flag, whichever field the row fills.
        m_dlg->CB_NachName_Like->setChecked(contained);
        m_dlg->CB_Vorname_Like->setChecked(contained);
        auto* edit = m_dlg->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // TVELKEdit instances are filled through their own SetText; every other line edit is
        // filled through QLineEdit::setText.
        if (auto* masked = qobject_cast<TVELKEdit*>(edit))
            masked->SetText(value);
        else
            edit->setText(value);
        m_dlg->BuildSearchFilter();
        // Every row fills one field, so each row must produce a nonempty filter.
        QVERIFY(!m_dlg->SearchFilter.isEmpty());
        QCOMPARE(listed(), expected);
        QCOMPARE(prompts.all, QStringList());
        // Typed text never becomes part of the statement.
        if (value.trimmed().size() > 1)
            QVERIFY(!m_dlg->SearchFilter.contains(value.trimmed(), Qt::CaseInsensitive));
        // A mismatch here would mean a value had been spliced into the text, or that a bound value
        // had no placeholder.
        QCOMPARE(m_dlg->SearchFilter.count(QLatin1Char('?')), m_dlg->SearchParams.size());
    }

    // Rows whose AN_DATUM lies between Von and Bis are listed, and both end dates count as inside
    // the period.
    void periodComparesDatesAndSkipsBrokenOnes() {
        RecordingPrompts prompts;
        m_dlg->Edit_An_Von->SetText(QStringLiteral("01.01.2010"));
        m_dlg->Edit_An_Bis->SetText(QStringLiteral("28.02.2010"));
        m_dlg->BuildSearchFilter();
        // 15.03.2009 lies before; empty, impossible, malformed and short dates are in no period.
        QCOMPARE(listed(), (Ids{1, 2, 7, 8}));
        QCOMPARE(prompts.all, QStringList());

        // Equal Von and Bis select exactly that day, which again leaves only row 1.
        m_dlg->Edit_An_Von->SetText(QStringLiteral("15.01.2010"));
        m_dlg->Edit_An_Bis->SetText(QStringLiteral("15.01.2010"));
        m_dlg->BuildSearchFilter();
        QCOMPARE(listed(), Ids{1});
    }

    // The criteria are joined with AND, so row 2 alone meets them all. With patient number P1, row
    // 1 fails on the first name "erika", and no row is left.
    void criteriaAreJoined() {
        m_dlg->Edit_Nachname->setText(QStringLiteral("muster"));
        m_dlg->CB_NachName_Like->setChecked(true);
        m_dlg->Edit_Vorname->setText(QStringLiteral("erika"));
        m_dlg->Edit_An_Von->SetText(QStringLiteral("01.01.2010"));
        m_dlg->Edit_An_Bis->SetText(QStringLiteral("31.12.2010"));
        m_dlg->Edit_SAP_PatNummer->setText(QStringLiteral("P2"));
        m_dlg->BuildSearchFilter();
        QCOMPARE(listed(), Ids{2});
        m_dlg->Edit_SAP_PatNummer->setText(QStringLiteral("P1"));
        m_dlg->BuildSearchFilter();
        QCOMPARE(listed(), Ids{});
    }

    // Each row holds one input that must be rejected and the exact message it must produce.
    void rejectedCriteriaAreReportedAndLeftOut_data() {
        QTest::addColumn<QString>("recordId");
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("bis");
        QTest::addColumn<QString>("message");

        QTest::newRow("record id with a letter")
            << "12a"
            << ""
            << "" << QStringLiteral("Ungültige Eintrags-Nr : \"12a\" Wird daher ignoriert");
        // 2147483648 is one past the largest signed 32-bit value, so it is rejected just like the
        // id with a letter.
        QTest::newRow("record id beyond 32 bits")
            << "2147483648"
            << ""
            << "" << QStringLiteral("Ungültige Eintrags-Nr : \"2147483648\" Wird daher ignoriert");
        QTest::newRow("reversed period")
            << ""
            << "10.01.2010"
            << "05.01.2010"
            << QStringLiteral(
                   "Anästhesie Bis-Datum 05.01.2010 ist kleiner als Anästhesie Von-Datum 10.01.2010\r\n"
                   "Das Anästhesiedatum wird daher ignoriert!");
        // A Bis date without a Von date is reported, and the whole period is dropped.
        QTest::newRow("period without start")
            << ""
            << ""
            << "05.01.2010"
            << QStringLiteral("Anästhesie Von-Datum fehlt!\r\n"
                              "Die Angaben zum Anästhesie-Zeitraum werden daher ignoriert!");
    }

    void rejectedCriteriaAreReportedAndLeftOut() {
        QFETCH(QString, recordId);
        QFETCH(QString, von);
        QFETCH(QString, bis);
        QFETCH(QString, message);
        RecordingPrompts prompts;
        m_dlg->Edit_Nachname->setText(QStringLiteral("Muster"));
        m_dlg->Edit_VorgNr->setText(recordId);
        m_dlg->Edit_An_Von->SetText(von);
        m_dlg->Edit_An_Bis->SetText(bis);

        // OK closes the dialog as confirmed even after the message.
        QTimer::singleShot(0, m_dlg.get(), [this] { m_dlg->OKBtn->click(); });
        // exec blocks until the queued click runs inside its own event loop, so the message
        // appears during the modal run.
        QCOMPARE(m_dlg->exec(), int(QDialog::Accepted));
        // Exactly this one message is expected among the recorded infos.
        QCOMPARE(prompts.infos, QStringList{message});
        // The surname still applies.
        QCOMPARE(listed(), (Ids{1, 4}));
    }

    // Input made only of blanks counts as no criterion, even with the like-box ticked.
    void noCriterionGivesNoRestriction() {
        RecordingPrompts prompts;
        m_dlg->CB_NachName_Like->setChecked(true);
        m_dlg->Edit_Nachname->setText(QStringLiteral("   "));
        m_dlg->BuildSearchFilter();
        QCOMPARE(m_dlg->SearchFilter, QString());
        QCOMPARE(m_dlg->SearchParams, QVariantList());
        // An empty filter lists all nine rows.
        QCOMPARE(listed().size(), int(std::size(kRows)));

        // A later confirmation replaces the earlier restriction entirely.
        m_dlg->Edit_VorgNr->setText(QStringLiteral("3"));
        m_dlg->BuildSearchFilter();
        // Clearing the id and building again must reset both the filter and its values, leaving
        // nothing behind from the earlier build.
        m_dlg->Edit_VorgNr->clear();
        m_dlg->BuildSearchFilter();
        QCOMPARE(m_dlg->SearchFilter, QString());
        QCOMPARE(m_dlg->SearchParams, QVariantList());
    }

    // B_ClearValues must empty the plain line edits and the TVELKEdit ones alike, while both
    // like-boxes keep their states.
    void clearValuesEmptiesTheEditsAndKeepsTheTicks() {
        m_dlg->Edit_Nachname->setText(QStringLiteral("a"));
        m_dlg->Edit_Vorname->setText(QStringLiteral("b"));
        m_dlg->Edit_VorgNr->setText(QStringLiteral("1"));
        m_dlg->Edit_SAP_PatNummer->setText(QStringLiteral("c"));
        m_dlg->Edit_SAP_FallNummer->setText(QStringLiteral("d"));
        m_dlg->Edit_GebDatum->SetText(QStringLiteral("01.01.2000"));
        m_dlg->Edit_An_Von->SetText(QStringLiteral("01.01.2010"));
        m_dlg->Edit_An_Bis->SetText(QStringLiteral("02.01.2010"));
        m_dlg->CB_NachName_Like->setChecked(true);
        m_dlg->B_ClearValues->click();
        // findChildren returns every line edit in the dialog, so any edit the button leaves filled
        // is reported by its object name.
        for (QLineEdit* e : m_dlg->findChildren<QLineEdit*>())
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        QVERIFY(m_dlg->CB_NachName_Like->isChecked());
        QVERIFY(!m_dlg->CB_Vorname_Like->isChecked());
    }

    // Closing through the window returns Rejected, and the cancel button is expected to stay
    // hidden.
    void closingWithoutOkIsNoConfirmation() {
        QTimer::singleShot(0, m_dlg.get(), [this] { m_dlg->close(); });
        QCOMPARE(m_dlg->exec(), int(QDialog::Rejected));
        QVERIFY(!m_dlg->CancelBtn->isVisible());
    }
};

QTEST_MAIN(SearchDialogTest)
#include "SearchDialogTest.moc"
