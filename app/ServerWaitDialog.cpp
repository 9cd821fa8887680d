/*
 * Shows the window side of a wait for the database server. ServerWaitDisplay's busy() pushes or
 * pops the wait cursor. offer() makes the dialog when there is none, fills in the server text and
 * the give-up callback, pushes the busy cursor and brings the dialog to the front. withdraw()
 * clears the callback, deletes the dialog and pops that cursor again. The dialog's reject() runs
 * the callback before closing, so the button, Escape and closing the window all give up the wait
 * the same way.
 */
#include "ServerWaitDialog.h"

#include "ButtonKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ServerWaitDialog::ServerWaitDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ServerWaitDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* column = new QVBoxLayout(this);
    Label_Text = new QLabel(this);
    Label_Text->setObjectName(QStringLiteral("Label_Text"));
    Label_Text->setWordWrap(true);
    column->addWidget(Label_Text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    B_Abbrechen = new QPushButton(QStringLiteral("Warten &abbrechen"), this);
    B_Abbrechen->setObjectName(QStringLiteral("B_Abbrechen"));
    B_Abbrechen->setAccessibleName(QStringLiteral("Warten abbrechen"));
    // Not the default button: Enter typed into the wait goes nowhere.
    B_Abbrechen->setAutoDefault(false);
    B_Abbrechen->setDefault(false);
    ButtonKeys::ignoreReturn(B_Abbrechen);
    row->addWidget(B_Abbrechen);
    column->addLayout(row);
    // Button, Escape and the window's close all end in the overridden reject.
    connect(B_Abbrechen, &QPushButton::clicked, this, &ServerWaitDialog::reject);
}

QString ServerWaitDialog::text(const QString& server) {
    return QStringLiteral("Der Datenbankserver \"%1\" antwortet nicht.\n\n"
                          "Das Programm wartet weiter auf ihn; Ihre Eingaben bleiben erhalten.\n"
                          "Wenn Sie das Warten abbrechen, verbindet sich das Programm beim nächsten "
                          "Befehl neu mit dem Server.")
        .arg(server);
}

void ServerWaitDialog::reject() {
    // The callback runs while the dialog is still shown, and only when offer() set one.
    if (m_abandon)
        m_abandon();
    QDialog::reject();
}

ServerWaitDisplay::~ServerWaitDisplay() {
    // Deletes a dialog still shown when the display goes away; with no dialog this deletes a null
    // pointer and does nothing.
    delete m_dialog;
}

void ServerWaitDisplay::busy(bool on) {
    // The cursor reaches the screen at once, also while the window does not repaint.
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

void ServerWaitDisplay::offer(const QString& server, const std::function<void()>& abandon) {
    if (!m_dialog)
        m_dialog = new ServerWaitDialog(m_title, QApplication::activeWindow());
    m_dialog->Label_Text->setText(ServerWaitDialog::text(server));
    m_dialog->Label_Text->setAccessibleName(m_dialog->Label_Text->text());
    m_dialog->setAbandon(abandon);
    // The one window that takes input now: the cursor that says "busy, but you can click".
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ServerWaitDisplay::withdraw() {
    if (!m_dialog)
        return;
    // Clearing the callback first means nothing can call a wait that has already ended.
    m_dialog->setAbandon({});
    m_dialog->hide();
    delete m_dialog;
    m_dialog = nullptr;
    // Pops the busy cursor that offer() pushed. When there is no dialog, the early return leaves
    // the cursor stack untouched.
    QApplication::restoreOverrideCursor();
}
