#include "DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

void addOkCancelButtons(QDialog* dialog, QBoxLayout* row, QPushButton*& okBtn, QPushButton*& cancelBtn) {
    okBtn = new QPushButton(QStringLiteral("OK"), dialog);
    okBtn->setObjectName(QStringLiteral("OKBtn"));
    okBtn->setAccessibleName(QStringLiteral("OK"));
    okBtn->setDefault(true);
    row->addWidget(okBtn);
    cancelBtn = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn->setAccessibleName(QStringLiteral("Abbrechen"));
    cancelBtn->setAutoDefault(false);
    cancelBtn->setVisible(false);
    row->addWidget(cancelBtn);
    QObject::connect(cancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
}
