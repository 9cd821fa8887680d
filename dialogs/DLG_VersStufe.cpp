/*
 * A dialog for choosing the care level, where each combo entry carries a TDB_Obj as item data and
 * codeOf reads its Code. On a show that is not spontaneous, FormShow selects the entry whose code
 * equals VersStufe. OK writes the selected code back into VersStufe.
 */
#include "DLG_VersStufe.h"

#include "CodeList.h"
#include "DialogButtons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaType>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Gives -1 for an entry whose data holds no TDB_Obj.
int codeOf(const QVariant& data) {
    return data.canConvert<TDB_Obj>() ? data.value<TDB_Obj>().Code : -1;
}

} // namespace

TVersStufeDlg::TVersStufeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VersStufeDlg"));
    CoB_VersorgStufe = new QComboBox(this);
    CoB_VersorgStufe->setObjectName(QStringLiteral("CoB_VersorgStufe"));
    CoB_VersorgStufe->setEditable(false);
    // Lays out the dialog and creates Bevel1, Label1, OKBtn and CancelBtn through reference
    // parameters, so OKBtn can be connected only after this call.
    buildSiteValueDialog(this, QStringLiteral("Versorgungsstufe ändern"), QStringLiteral("Versorgungsstufe"),
                         CoB_VersorgStufe, Bevel1, Label1, OKBtn, CancelBtn);

    connect(OKBtn, &QPushButton::clicked, this, &TVersStufeDlg::OKBtnClick);
}

void TVersStufeDlg::CopyItemsFrom(const QComboBox* combo) {
    CoB_VersorgStufe->clear();
    for (int i = 0; i < combo->count(); ++i) {
        // The QVariant holds the entry by value, so the dialog's item is its own copy.
        CoB_VersorgStufe->addItem(combo->itemText(i), combo->itemData(i));
    }
}

void TVersStufeDlg::SetItems(const QList<TDB_Obj>& entries) {
    CoB_VersorgStufe->clear();
    for (const TDB_Obj& e : entries)
        CoB_VersorgStufe->addItem(e.Text, QVariant::fromValue(e));
}

int TVersStufeDlg::SelectedCode() const {
    const int index = CoB_VersorgStufe->currentIndex();
    return index < 0 ? -1 : codeOf(CoB_VersorgStufe->itemData(index));
}

void TVersStufeDlg::FormShow() {
    // If VersStufe is 0 or less, or no entry has that code, the index stays -1 and the box shows
    // no selection. Confirming then stores -1. The first entry with a matching code wins.
    int index = -1;
    if (VersStufe > 0) {
        for (int i = 0; i < CoB_VersorgStufe->count() && index < 0; ++i)
            if (codeOf(CoB_VersorgStufe->itemData(i)) == VersStufe)
                index = i;
    }
    CoB_VersorgStufe->setCurrentIndex(index);
    CoB_VersorgStufe->setFocus();
}

void TVersStufeDlg::OKBtnClick() {
    VersStufe = SelectedCode();
    accept();
}

void TVersStufeDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}
