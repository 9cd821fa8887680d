#include "DLG_Einr_ID.h"

#include "DialogButtons.h"
#include "VELKComponents.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TEinr_ID_Dlg::TEinr_ID_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Einr_ID_Dlg"));
    setWindowTitle(QStringLiteral("Festlegung der Einrichtungs-ID"));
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
    Label1 = new QLabel(QStringLiteral("Einrichtungs-ID"), Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    inner->addStretch(1);
    inner->addWidget(Label1);
    VELKEdit_Einr_ID = new TVELKEdit(Bevel1);
    VELKEdit_Einr_ID->setObjectName(QStringLiteral("VELKEdit_Einr_ID"));
    VELKEdit_Einr_ID->setAccessibleName(QStringLiteral("Einrichtungs-ID"));
    VELKEdit_Einr_ID->setMaxLength(10);
    Label1->setBuddy(VELKEdit_Einr_ID);
    inner->addWidget(VELKEdit_Einr_ID);
    inner->addStretch(1);
    layout->addWidget(Bevel1, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addOkCancelButtons(this, buttons, OKBtn, CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    setFixedSize(313, 214);

    connect(OKBtn, &QPushButton::clicked, this, &TEinr_ID_Dlg::OKBtnClick);
}

void TEinr_ID_Dlg::FormShow() {
    // Without a value the edit keeps what it showed last.
    if (!Einr_ID.isEmpty())
        VELKEdit_Einr_ID->SetText(Einr_ID);
    VELKEdit_Einr_ID->setFocus();
}

void TEinr_ID_Dlg::OKBtnClick() {
    const QString text = VELKEdit_Einr_ID->Text();
    if (text.isEmpty()) {
        reject();
        return;
    }
    Einr_ID = text;
    accept();
}

void TEinr_ID_Dlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}
