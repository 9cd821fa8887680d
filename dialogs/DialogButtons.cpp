/*
 * Builds the button row shared by the dialogs and the complete layout of the two site-value
 * dialogs. The created widgets are handed back through reference parameters, so they land directly
 * in the caller's members.
 */
#include "DialogButtons.h"

#include "ScreenFit.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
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
    // Cancel is hidden, so it takes no space in the row, and it never becomes the default button.
    // Its click still rejects the dialog.
    cancelBtn->setAutoDefault(false);
    cancelBtn->setVisible(false);
    row->addWidget(cancelBtn);
    QObject::connect(cancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
}

void buildSiteValueDialog(QDialog* dialog, const QString& caption, const QString& label, QWidget* input,
                          QFrame*& bevel, QLabel*& labelWidget, QPushButton*& okBtn,
                          QPushButton*& cancelBtn) {
    dialog->setWindowTitle(caption);
    // Removes the context-help button from the title bar.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont f = dialog->font();
    f.setBold(true);
    // Widgets created later inherit the bold font from the dialog, so the label, the input and the
    // buttons come out bold too.
    dialog->setFont(f);

    auto* layout = new QVBoxLayout(dialog);
    bevel = new QFrame(dialog);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(bevel);
    labelWidget = new QLabel(label, bevel);
    labelWidget->setObjectName(QStringLiteral("Label1"));
    // Stretches above and below centre the label and the input vertically inside the frame.
    inner->addStretch(1);
    inner->addWidget(labelWidget);
    input->setAccessibleName(label);
    // The buddy link and the accessible name both tie the label to the input it describes.
    labelWidget->setBuddy(input);
    inner->addWidget(input);
    inner->addStretch(1);
    layout->addWidget(bevel, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addOkCancelButtons(dialog, buttons, okBtn, cancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    screenfit::fixSize(dialog, QSize(313, 214));
}
