// The sort-order dialog and the facility-id and care-level dialogs on their own.

#include "ChoiceBinding.h"
#include "DLG_Einr_ID.h"
#include "DLG_SortOrder.h"
#include "DLG_VersStufe.h"
#include "RecordingPrompts.h"
#include "VELKComponents.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Returns the texts of all list items in display order.
QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Returns the object names of the ticked boxes, sorted so the comparison does not depend on the
// order of the children.
QStringList tickedBoxes(const TSortOrderDlg& d) {
    QStringList out;
    for (QCheckBox* b : d.findChildren<QCheckBox*>())
        if (b->isChecked())
            out << b->objectName();
    out.sort();
    return out;
}

// The care-level list of the configuration: codes 1, 2, 3, 4, 8, 9.
void fillCareLevels(QComboBox* combo) {
    // The codes skip 5 to 7, so from the fifth entry on, code and index differ: code 8 sits at
    // index 4.
    const std::pair<int, const char*> levels[] = {{1, "Grund- und Regelversorgung"},
                                                  {2, "Schwerpunktversorgung"},
                                                  {3, "Maximalversorgung"},
                                                  {4, "Universitätsklinikum"},
                                                  {8, "Fachklinik"},
                                                  {9, "Sonstige"}};
    for (const auto& [code, text] : levels)
        addComboEntry(combo, TDB_Obj{code, QString::fromUtf8(text)});
}

} // namespace

// Each test builds its own dialog on the stack; no database is involved.
class SortAndSiteDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening reads SortOrder: each known column ticks its box and adds its label to LB_SortOrder
    // in the order of the text. OK then writes the same order back.
    void sortOrderIsShownFromItsText() {
        TSortOrderDlg d;
        d.SortOrder = QStringLiteral("AN_DATUM;NAME");
        d.show();
        QCOMPARE(tickedBoxes(d), (QStringList{QStringLiteral("CB_AnDatum"), QStringLiteral("CB_Name")}));
        QCOMPARE(entries(d.LB_SortOrder),
                 (QStringList{QStringLiteral("Anästhesiedatum"), QStringLiteral("Name")}));
        // The list stays disabled, because the order comes only from the sequence of ticking.
        QVERIFY(!d.LB_SortOrder->isEnabled());
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QStringLiteral("AN_DATUM;NAME"));
    }

    // Names match only in upper case, so "name" and "FOO" are dropped and the empty part is
    // skipped. The second GEB_DATUM is dropped as a repeat, which leaves two columns.
    void foreignLowerCaseAndRepeatedNamesAreDropped() {
        TSortOrderDlg d;
        d.SortOrder = QStringLiteral("name;GEB_DATUM;FOO;;GEB_DATUM;FALLNUMMER");
        d.show();
        QCOMPARE(entries(d.LB_SortOrder),
                 (QStringList{QStringLiteral("Geburtsdatum"), QStringLiteral("Fallnummer")}));
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QStringLiteral("GEB_DATUM;FALLNUMMER"));
    }

    // Precedence follows the order of the clicks, not the layout of the boxes. CB_ID stands for
    // EINTRAG_ID in the resulting text.
    void tickingOrderIsThePrecedence() {
        TSortOrderDlg d;
        d.show();
        QVERIFY(entries(d.LB_SortOrder).isEmpty());
        d.CB_Vorname->click();
        d.CB_ID->click();
        d.CB_Name->click();
        QCOMPARE(entries(d.LB_SortOrder),
                 (QStringList{QStringLiteral("Vorname"), QStringLiteral("ID"), QStringLiteral("Name")}));
        QTimer::singleShot(0, &d, [&d] { d.OKBtn->click(); });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(d.SortOrder, QStringLiteral("VORNAME;EINTRAG_ID;NAME"));

        // Unticking removes the column and keeps the others' order.
        d.show();
        // Unticking CB_ID removes EINTRAG_ID from the middle, and VORNAME and NAME keep their
        // relative order.
        d.CB_ID->click();
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QStringLiteral("VORNAME;NAME"));

        d.show();
        // B_Reset unticks every box and empties the list, so OK then hands back an empty
        // SortOrder.
        d.B_Reset->click();
        QVERIFY(tickedBoxes(d).isEmpty());
        QVERIFY(entries(d.LB_SortOrder).isEmpty());
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QString());
    }

    // Clicks made during a rejected run must not survive it: the next opening rebuilds the boxes
    // and the list from SortOrder alone.
    void anAbandonedOpeningLeavesNoTrace() {
        TSortOrderDlg d;
        d.SortOrder = QStringLiteral("NAME");
        QTimer::singleShot(0, &d, [&d] {
            d.CB_ID->click();
            d.CB_Name->click();
            d.close();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        d.SortOrder = QStringLiteral("NAME");
        d.show();
        QCOMPARE(tickedBoxes(d), QStringList{QStringLiteral("CB_Name")});
        QCOMPARE(entries(d.LB_SortOrder), QStringList{QStringLiteral("Name")});
        QVERIFY(!d.CancelBtn->isVisible());
    }

    // The stored id is shown on opening. OK with the edit cleared does not accept, so the dialog
    // ends Rejected and Einr_ID keeps "1234".
    void facilityIdIsShownAndAnEmptyOneNotHandedBack() {
        TEinr_ID_Dlg d;
        d.Einr_ID = QStringLiteral("1234");
        QString shown;
        QTimer::singleShot(0, &d, [&] {
            shown = d.VELKEdit_Einr_ID->Text();
            d.VELKEdit_Einr_ID->clear();
            d.OKBtn->click();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(shown, QStringLiteral("1234"));
        QCOMPARE(d.Einr_ID, QStringLiteral("1234"));

        // Without a value the edit keeps its last text.
        d.Einr_ID.clear();
        QTimer::singleShot(0, &d, [&d] {
            QTest::keyClicks(d.VELKEdit_Einr_ID, QStringLiteral("ab"));
            d.OKBtn->click();
        });
        // The typed "ab" is accepted and handed back through Einr_ID.
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(d.Einr_ID, QStringLiteral("ab"));
        d.Einr_ID.clear();
        d.show();
        QCOMPARE(d.VELKEdit_Einr_ID->Text(), QStringLiteral("ab"));
    }

    // The edit holds at most ten characters, so the eleventh keystroke is dropped.
    void facilityIdTakesTenCharactersAtMost() {
        TEinr_ID_Dlg d;
        d.show();
        QTest::keyClicks(d.VELKEdit_Einr_ID, QStringLiteral("12345678901"));
        QCOMPARE(d.VELKEdit_Einr_ID->Text(), QStringLiteral("1234567890"));
        d.OKBtnClick();
        QCOMPARE(d.Einr_ID, QStringLiteral("1234567890"));
    }

    // A ";" or a control character would split or break the first field of every exported
    // line: such an id is refused with a message by Enter and by OK, and the dialog stays
    // open until the id is corrected. Characters a file name cannot hold are fine here.
    void facilityIdWithSemicolonOrControlCharacterIsRefused() {
        // Records all prompts and beeps; it is cleared before each group of checks.
        RecordingPrompts prompts;
        const QString refused = QStringLiteral(
            "Die Einrichtungs-ID darf kein Semikolon (;) und keine Steuerzeichen enthalten!\r\n"
            "Bitte korrigieren Sie die Einrichtungs-ID.");
        TEinr_ID_Dlg d;
        d.show();
        // Key clicks must reach the focused edit, so the dialog has to be the active window first.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Selects all and deletes, then sends each character as a key event carrying its text, so
        // characters without their own key code also reach the edit.
        const auto retype = [&](const QString& text) {
            d.VELKEdit_Einr_ID->setFocus();
            QTest::keyClick(d.VELKEdit_Einr_ID, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(d.VELKEdit_Einr_ID, Qt::Key_Delete);
            for (QChar c : text) // umlauts too
                QTest::sendKeyEvent(QTest::Click, d.VELKEdit_Einr_ID, Qt::Key_unknown, QString(c), {});
        };
        const auto pressEnter = [&] { QTest::keyClick(d.VELKEdit_Einr_ID, Qt::Key_Return); };
        const auto clickOk = [&] { QTest::mouseClick(d.OKBtn, Qt::LeftButton); };
        // setResult(0) clears the last result, so a refused confirmation cannot show the Accepted
        // left over from the previous case.
        const auto reopen = [&](const QString& id) {
            d.Einr_ID = id;
            d.setResult(0);
            d.show();
            QApplication::setActiveWindow(&d);
            return QTest::qWaitForWindowActive(&d);
        };
        // Each case either types an id or supplies one through Einr_ID, then confirms by Enter or
        // by a click on OK.
        const struct {
            const char* name;
            const char* typed;  // typed into the edit, or
            const char* stored; // an id offered from the settings
            std::function<void()> confirm;
        } cases[] = {
            {"semicolon, Enter", "KH;01", nullptr, pressEnter},
            {"semicolon, OK", ";", nullptr, clickOk},
            {"tab inside, Enter", nullptr, "KH\t01", pressEnter},
            {"tab inside, OK", nullptr, "KH\t01", clickOk},
            {"line feed inside, Enter", nullptr, "KH\n01", pressEnter},
            {"escape character, OK", nullptr, "K\x1bH", clickOk},
        };
        for (const auto& c : cases) {
            prompts.clear();
            // For typed cases "alt" stands in until retype replaces it.
            QVERIFY(reopen(c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("alt")));
            if (c.typed)
                retype(QString::fromLatin1(c.typed));
            c.confirm();
            // A refusal leaves the dialog open and not accepted, puts focus back in the edit and
            // leaves Einr_ID unchanged.
            QVERIFY2(d.isVisible() && d.result() != QDialog::Accepted, c.name);
            QCOMPARE(prompts.all, QStringList{refused});
            QVERIFY2(d.VELKEdit_Einr_ID->hasFocus(), c.name);
            QCOMPARE(d.Einr_ID, c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("alt"));
            // Corrected, the id is taken.
            retype(QStringLiteral("KH01"));
            c.confirm();
            QVERIFY2(!d.isVisible() && d.result() == QDialog::Accepted, c.name);
            QCOMPARE(d.Einr_ID, QStringLiteral("KH01"));
        }

        // A character the records cannot hold is refused with its reason; typed, it is refused
        // at once, and text pasted one character too long is refused whole.
        prompts.clear();
        // A stored id holding a letter the records cannot hold is refused on OK, and the message
        // names that letter.
        QVERIFY(reopen(QStringLiteral("Łódź01")));
        clickOk();
        QVERIFY(d.isVisible() && d.result() != QDialog::Accepted);
        QCOMPARE(prompts.all, QStringList{QStringLiteral("Die Einrichtungs-ID kann so nicht gespeichert werden: "
                                                         "„Ł“ kann nicht gespeichert werden!\r\n"
                                                         "Bitte korrigieren Sie die Einrichtungs-ID.")});
        // While typing, the two unstorable letters are dropped with one beep each, which leaves
        // "ód01".
        retype(QStringLiteral("Łódź01"));
        QCOMPARE(d.VELKEdit_Einr_ID->Text(), QStringLiteral("ód01"));
        QCOMPARE(prompts.beeps, 2);
        // Pasting eleven characters over the selection would exceed the ten-character limit, so
        // the whole paste is dropped with a third beep and the text stays unchanged.
        QGuiApplication::clipboard()->setText(QStringLiteral("12345678901"));
        QTest::keyClick(d.VELKEdit_Einr_ID, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d.VELKEdit_Einr_ID, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.VELKEdit_Einr_ID->Text(), QStringLiteral("ód01"));
        QCOMPARE(prompts.beeps, 3);
        d.close();

        // Slashes, colons and umlauts are ordinary id characters; blanks and control
        // characters around the id are trimmed before it is judged, by OK and by Enter.
        prompts.clear();
        // Each of these ids is accepted by Enter and handed back unchanged.
        for (const char* id : {"KH/01", "KH\\01", "C:01", "Ärzte-Süd"}) {
            QVERIFY(reopen(QStringLiteral("alt")));
            retype(QString::fromUtf8(id));
            pressEnter();
            QVERIFY2(!d.isVisible() && d.result() == QDialog::Accepted, id);
            QCOMPARE(d.Einr_ID, QString::fromUtf8(id));
        }
        for (const std::function<void()>& confirm :
             {std::function<void()>(clickOk), std::function<void()>(pressEnter)}) {
            // The tab, blank and line feed around KH01 are trimmed before the id is judged, so the
            // control characters do not cause a refusal.
            QVERIFY(reopen(QStringLiteral("\tKH01 \n")));
            confirm();
            QVERIFY(!d.isVisible() && d.result() == QDialog::Accepted);
            QCOMPARE(d.Einr_ID, QStringLiteral("KH01"));
        }
        // None of the accepted ids above may produce a prompt.
        QCOMPARE(prompts.all, QStringList());
    }

    // value is the code placed in VersStufe, selected is the index expected on opening, and
    // handedBack is the code left in VersStufe after OK with no change.
    void careLevelSelectionFollowsTheCode_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("handedBack");
        QTest::newRow("code 8 is the fifth entry") << 8 << 4 << 8;
        QTest::newRow("first entry") << 1 << 0 << 1;
        QTest::newRow("none") << -1 << -1 << -1;
        // Zero and the unknown code 5 select no entry, and OK then hands back -1.
        QTest::newRow("zero counts as none") << 0 << -1 << -1;
        QTest::newRow("unknown code") << 5 << -1 << -1;
    }

    // The shown index is read inside the modal loop, after the dialog has set its selection from
    // VersStufe.
    void careLevelSelectionFollowsTheCode() {
        QFETCH(int, value);
        QFETCH(int, selected);
        QFETCH(int, handedBack);
        QComboBox source;
        fillCareLevels(&source);
        TVersStufeDlg d;
        d.CopyItemsFrom(&source);
        d.VersStufe = value;
        int shown = -2;
        QTimer::singleShot(0, &d, [&] {
            shown = d.CoB_VersorgStufe->currentIndex();
            d.OKBtn->click();
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(shown, selected);
        QCOMPARE(d.VersStufe, handedBack);
    }

    // A second copy replaces the entries instead of appending to them, so six remain. The copied
    // combo is also not editable.
    void careLevelEntriesAreOwnCopies() {
        QComboBox source;
        fillCareLevels(&source);
        TVersStufeDlg d;
        d.CopyItemsFrom(&source);
        d.CopyItemsFrom(&source);
        QCOMPARE(d.CoB_VersorgStufe->count(), 6);
        QCOMPARE(d.CoB_VersorgStufe->itemText(5), QStringLiteral("Sonstige"));
        QVERIFY(!d.CoB_VersorgStufe->isEditable());

        // The source may change or go away; the dialog keeps label and code.
        source.clear();
        d.VersStufe = 9;
        d.show();
        // The label and code come from the dialog's own entries, so clearing the source changes
        // nothing.
        QCOMPARE(d.SelectedCode(), 9);
        QCOMPARE(comboEntry(d.CoB_VersorgStufe, 5).Text, QStringLiteral("Sonstige"));
        // Index 1 holds code 2, which OK writes to VersStufe.
        d.CoB_VersorgStufe->setCurrentIndex(1);
        d.OKBtnClick();
        QCOMPARE(d.VersStufe, 2);
    }
};

QTEST_MAIN(SortAndSiteDialogsTest)
#include "SortAndSiteDialogsTest.moc"
