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

int codeOf(const QVariant& data) {
    return data.canConvert<TDB_Obj>() ? data.value<TDB_Obj>().Code : -1;
}

} // namespace

TVersStufeDlg::TVersStufeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VersStufeDlg"));
    setWindowTitle(QStringLiteral("Versorgungsstufe ändern"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(Bevel1);
    Label1 = new QLabel(QStringLiteral("Versorgungsstufe"), Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    inner->addStretch(1);
    inner->addWidget(Label1);
    CoB_VersorgStufe = new QComboBox(Bevel1);
    CoB_VersorgStufe->setObjectName(QStringLiteral("CoB_VersorgStufe"));
    CoB_VersorgStufe->setAccessibleName(QStringLiteral("Versorgungsstufe"));
    CoB_VersorgStufe->setEditable(false);
    Label1->setBuddy(CoB_VersorgStufe);
    inner->addWidget(CoB_VersorgStufe);
    inner->addStretch(1);
    layout->addWidget(Bevel1, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addOkCancelButtons(this, buttons, OKBtn, CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    setFixedSize(313, 214);

    connect(OKBtn, &QPushButton::clicked, this, &TVersStufeDlg::OKBtnClick);
}

void TVersStufeDlg::CopyItemsFrom(const QComboBox* combo) {
    CoB_VersorgStufe->clear();
    for (int i = 0; i < combo->count(); ++i) {
        // The QVariant holds the entry by value, so the dialog's item is its own copy.
        CoB_VersorgStufe->addItem(combo->itemText(i), combo->itemData(i));
    }
}

int TVersStufeDlg::SelectedCode() const {
    const int index = CoB_VersorgStufe->currentIndex();
    return index < 0 ? -1 : codeOf(CoB_VersorgStufe->itemData(index));
}

void TVersStufeDlg::FormShow() {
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
