#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

// Adds the dialogs' button pair to a row: "OK" as the default button and the hidden
// "Abbrechen" (the dialogs are left unconfirmed through the window's close button).
// OK is connected by the caller; Abbrechen rejects the dialog.
void addOkCancelButtons(QDialog* dialog, QBoxLayout* row, QPushButton*& okBtn, QPushButton*& cancelBtn);
