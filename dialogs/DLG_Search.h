#pragma once

#include <QDialog>
#include <QString>
#include <QVariantList>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TVELKEdit;

// The entries of the search dialog as they are kept between runs: texts without blanks at
// either end, dates as their text.
struct SearchCriteria {
    QString name;
    bool nameLike = false;
    QString vorname;
    bool vornameLike = false;
    QString eintragId;
    QString von;
    QString bis;
    QString gebDatum;
    QString patNr;
    QString fallNr;
};

// Criteria that restrict the overview list. Created once; keeps its entries between openings.
class TSearch_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TSearch_Dlg(QWidget* parent = nullptr);

    // Result of the last confirmation: a condition over the columns of SURK_QZ3_STAMMDATA
    // with ? placeholders, and the values bound to them in order. Empty when no criterion
    // was given. Typed text only ever travels as a bound value.
    QString SearchFilter;
    QVariantList SearchParams;

    // The entries as they stand, and entries put back (a date its field's mask refuses counts
    // as empty: the dialog never offers a value it would not let the user confirm).
    SearchCriteria criteria() const;
    void setCriteria(const SearchCriteria& c);

    // Empties the eight edits; the two check boxes keep their state.
    void ClearValues();
    void B_ClearValuesClick() { ClearValues(); }
    // Builds SearchFilter and closes the dialog as confirmed, also when a criterion was
    // rejected with a message. A date field whose text its mask refuses keeps the dialog open
    // with the focus in that field.
    void OKBtnClick();
    // The building step of OKBtnClick alone.
    void BuildSearchFilter();

    QPushButton* B_ClearValues = nullptr;
    QLineEdit* Edit_Nachname = nullptr;
    QCheckBox* CB_NachName_Like = nullptr;
    QLineEdit* Edit_Vorname = nullptr;
    QCheckBox* CB_Vorname_Like = nullptr;
    QLineEdit* Edit_VorgNr = nullptr;
    QGroupBox* GroupBox_AnZeitraum = nullptr;
    TVELKEdit* Edit_An_Von = nullptr;
    TVELKEdit* Edit_An_Bis = nullptr;
    TVELKEdit* Edit_GebDatum = nullptr;
    QLineEdit* Edit_SAP_PatNummer = nullptr;
    QLineEdit* Edit_SAP_FallNummer = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Confirming, however it is done, first runs the leave check of the date fields.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
};
