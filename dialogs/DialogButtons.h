#pragma once

class QBoxLayout;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QString;
class QWidget;

// Adds the dialogs' button pair to a row: "OK" as the default button and the hidden
// "Abbrechen" (the dialogs are left unconfirmed through the window's close button).
// OK is connected by the caller; Abbrechen rejects the dialog.
void addOkCancelButtons(QDialog* dialog, QBoxLayout* row, QPushButton*& okBtn, QPushButton*& cancelBtn);

// The face of the two site dialogs (facility id, care level): bold font, one framed input
// with its label, the button row below, 313 x 214 pixels.
void buildSiteValueDialog(QDialog* dialog, const QString& caption, const QString& label, QWidget* input,
                          QFrame*& bevel, QLabel*& labelWidget, QPushButton*& okBtn, QPushButton*& cancelBtn);
