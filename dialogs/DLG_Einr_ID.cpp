#include "DLG_Einr_ID.h"

#include "DialogButtons.h"
#include "Prompts.h"
#include "RecordRules.h"
#include "VELKComponents.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TEinr_ID_Dlg::TEinr_ID_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Einr_ID_Dlg"));
    VELKEdit_Einr_ID = new TVELKEdit(this);
    VELKEdit_Einr_ID->setObjectName(QStringLiteral("VELKEdit_Einr_ID"));
    VELKEdit_Einr_ID->setMaxLength(kMaxLength);
    buildSiteValueDialog(this, QStringLiteral("Festlegung der Einrichtungs-ID"),
                         QStringLiteral("Einrichtungs-ID"), VELKEdit_Einr_ID, Bevel1, Label1, OKBtn,
                         CancelBtn);

    connect(OKBtn, &QPushButton::clicked, this, &TEinr_ID_Dlg::OKBtnClick);
}

void TEinr_ID_Dlg::FormShow() {
    // Without a value the edit keeps what it showed last.
    if (!Einr_ID.isEmpty())
        VELKEdit_Einr_ID->SetText(Einr_ID);
    VELKEdit_Einr_ID->setFocus();
}

const QString TEinr_ID_Dlg::kRefusedMessage =
    QStringLiteral("Die Einrichtungs-ID darf kein Semikolon (;) und keine Steuerzeichen enthalten!\r\n"
                   "Bitte korrigieren Sie die Einrichtungs-ID.");

bool TEinr_ID_Dlg::isAcceptable(const QString& id) {
    // The id becomes the first field of every exported line, whose fields end with ";".
    return !RecordRules::breaksField(id);
}

void TEinr_ID_Dlg::OKBtnClick() {
    // Enter presses OK without leaving the edit: its leave (the trimming of blanks) runs first.
    if (!TVELKCostomEdit::commitInputs(this))
        return;
    const QString text = VELKEdit_Einr_ID->Text();
    if (text.isEmpty()) {
        reject();
        return;
    }
    if (!isAcceptable(text)) {
        prompts().info(kRefusedMessage);
        VELKEdit_Einr_ID->setFocus();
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

void TEinr_ID_Dlg::done(int result) {
    if (result == Accepted && !TVELKCostomEdit::commitInputs(this))
        return;
    QDialog::done(result);
}
