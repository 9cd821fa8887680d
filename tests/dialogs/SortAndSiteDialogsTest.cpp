// The sort-order dialog and the facility-id and care-level dialogs on their own.

#include "ChoiceBinding.h"
#include "DLG_Einr_ID.h"
#include "DLG_SortOrder.h"
#include "DLG_VersStufe.h"
#include "VELKComponents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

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

class SortAndSiteDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortOrderIsShownFromItsText() {
        TSortOrderDlg d;
        d.SortOrder = QStringLiteral("AN_DATUM;NAME");
        d.show();
        QCOMPARE(tickedBoxes(d), (QStringList{QStringLiteral("CB_AnDatum"), QStringLiteral("CB_Name")}));
        QCOMPARE(entries(d.LB_SortOrder),
                 (QStringList{QStringLiteral("Anästhesiedatum"), QStringLiteral("Name")}));
        QVERIFY(!d.LB_SortOrder->isEnabled());
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QStringLiteral("AN_DATUM;NAME"));
    }

    void foreignLowerCaseAndRepeatedNamesAreDropped() {
        TSortOrderDlg d;
        d.SortOrder = QStringLiteral("name;GEB_DATUM;FOO;;GEB_DATUM;FALLNUMMER");
        d.show();
        QCOMPARE(entries(d.LB_SortOrder),
                 (QStringList{QStringLiteral("Geburtsdatum"), QStringLiteral("Fallnummer")}));
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QStringLiteral("GEB_DATUM;FALLNUMMER"));
    }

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
        d.CB_ID->click();
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QStringLiteral("VORNAME;NAME"));

        d.show();
        d.B_Reset->click();
        QVERIFY(tickedBoxes(d).isEmpty());
        QVERIFY(entries(d.LB_SortOrder).isEmpty());
        d.OKBtnClick();
        QCOMPARE(d.SortOrder, QString());
    }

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
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(d.Einr_ID, QStringLiteral("ab"));
        d.Einr_ID.clear();
        d.show();
        QCOMPARE(d.VELKEdit_Einr_ID->Text(), QStringLiteral("ab"));
    }

    void facilityIdTakesTenCharactersAtMost() {
        TEinr_ID_Dlg d;
        d.show();
        QTest::keyClicks(d.VELKEdit_Einr_ID, QStringLiteral("12345678901"));
        QCOMPARE(d.VELKEdit_Einr_ID->Text(), QStringLiteral("1234567890"));
        d.OKBtnClick();
        QCOMPARE(d.Einr_ID, QStringLiteral("1234567890"));
    }

    void careLevelSelectionFollowsTheCode_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("handedBack");
        QTest::newRow("code 8 is the fifth entry") << 8 << 4 << 8;
        QTest::newRow("first entry") << 1 << 0 << 1;
        QTest::newRow("none") << -1 << -1 << -1;
        QTest::newRow("zero counts as none") << 0 << -1 << -1;
        QTest::newRow("unknown code") << 5 << -1 << -1;
    }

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
        QCOMPARE(d.SelectedCode(), 9);
        QCOMPARE(comboEntry(d.CoB_VersorgStufe, 5).Text, QStringLiteral("Sonstige"));
        d.CoB_VersorgStufe->setCurrentIndex(1);
        d.OKBtnClick();
        QCOMPARE(d.VersStufe, 2);
    }
};

QTEST_MAIN(SortAndSiteDialogsTest)
#include "SortAndSiteDialogsTest.moc"
