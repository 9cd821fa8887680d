#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Anmeldung": the user name and password of the user's own login to a database on a
// server. The password lives only in the edit until password() takes it out, and is never
// written anywhere; "Abbrechen" (or Escape) gives the login up.
class TLoginDlg : public QDialog {
    Q_OBJECT
public:
    // server and database as the site configuration names them, for the text above.
    TLoginDlg(const QString& server, const QString& database, QWidget* parent = nullptr);

    // Shows the dialog with the user name preset and an empty password; the focus goes to
    // the password when a name is preset. True when the user confirmed.
    bool ask(const QString& presetUser);

    QString userName() const;
    // The password typed; the edit is emptied, so that no copy stays in the dialog.
    QString password();

    QLabel* Label_Text;
    QLineEdit* Edit_Benutzer;
    QLineEdit* Edit_Kennwort;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};
