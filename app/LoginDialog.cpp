/*
 * Builds the modal login dialog: a wrapped text naming the database and the server, user and
 * password edits in a form whose labels carry Alt mnemonics, and an OK and "Abbrechen" row. ask()
 * fills the edits, runs the dialog with exec() and reports whether OK ended it. After ask()
 * returned true, the caller reads userName() and then password(). The dialog can be asked again,
 * because ask() resets both edits each time.
 */
#include "LoginDialog.h"

#include "NamedWidget.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginDlg::TLoginDlg(const QString& server, const QString& database, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    Label_Text = named(new QLabel(QStringLiteral("Anmeldung an der Datenbank \"%1\"\nauf dem Server \"%2\" "
                                                 "mit Ihrem eigenen Datenbank-Benutzer:")
                                      .arg(database, server),
                                  this),
                       QStringLiteral("Label_Text"));
    Label_Text->setWordWrap(true);
    column->addWidget(Label_Text);

    auto* form = new QFormLayout;
    Edit_Benutzer =
        named(new QLineEdit(this), QStringLiteral("Edit_Benutzer"), QStringLiteral("Benutzername"));
    // A user name longer than 63 characters cannot be typed or pasted here; the edit cuts it off.
    Edit_Benutzer->setMaxLength(63);
    Edit_Benutzer->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    Edit_Kennwort = named(new QLineEdit(this), QStringLiteral("Edit_Kennwort"), QStringLiteral("Kennwort"));
    Edit_Kennwort->setEchoMode(QLineEdit::Password);
    Edit_Kennwort->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                       Qt::ImhNoAutoUppercase);
    auto* userLabel =
        named(new QLabel(QStringLiteral("&Benutzername:"), this), QStringLiteral("Label_Benutzer"));
    // The buddy lets Alt+B in the label's "&Benutzername" move the focus into the user edit; the
    // password label does the same with Alt+K.
    userLabel->setBuddy(Edit_Benutzer);
    auto* passwordLabel =
        named(new QLabel(QStringLiteral("&Kennwort:"), this), QStringLiteral("Label_Kennwort"));
    passwordLabel->setBuddy(Edit_Kennwort);
    form->addRow(userLabel, Edit_Benutzer);
    form->addRow(passwordLabel, Edit_Kennwort);
    column->addLayout(form);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OKBtn"), QStringLiteral("OK"));
    CancelBtn = named(new QPushButton(QStringLiteral("Abbrechen"), this), QStringLiteral("CancelBtn"),
                      QStringLiteral("Abbrechen"));
    // Return in either field logs in, as in every login.
    OKBtn->setDefault(true);
    // With autoDefault off, Cancel never becomes the default when it has the focus, so Return
    // still means OK.
    CancelBtn->setAutoDefault(false);
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    column->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(380);
}

bool TLoginDlg::ask(const QString& presetUser) {
    Edit_Benutzer->setText(presetUser);
    Edit_Kennwort->clear();
    (presetUser.isEmpty() ? Edit_Benutzer : Edit_Kennwort)->setFocus(Qt::OtherFocusReason);
    const bool accepted = exec() == QDialog::Accepted;
    // On cancel the password is cleared, so nothing typed stays in a dialog that may be asked
    // again.
    if (!accepted)
        Edit_Kennwort->clear();
    return accepted;
}

QString TLoginDlg::userName() const {
    // Spaces around the name are dropped; password() keeps the text exactly as typed, spaces
    // included.
    return Edit_Benutzer->text().trimmed();
}

QString TLoginDlg::password() {
    const QString p = Edit_Kennwort->text();
    // After the first call the edit is empty, so a second call returns an empty string.
    Edit_Kennwort->clear();
    return p;
}
