#include "QtPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QWidget* parentWindow() { return QApplication::activeWindow(); }

// Message texts use CR LF like the Windows original; Qt wants plain LF.
QString forDisplay(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

QString title() { return QApplication::applicationDisplayName(); }

} // namespace

void QtPrompts::info(const QString& text) {
    QMessageBox::information(parentWindow(), title(), forDisplay(text), QMessageBox::Ok);
}

bool QtPrompts::ask(const QString& text) {
    QMessageBox box(QMessageBox::Question, title(), forDisplay(text), QMessageBox::Yes | QMessageBox::No,
                    parentWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompts::error(const QString& text) {
    QMessageBox::critical(parentWindow(), title(), forDisplay(text), QMessageBox::Ok);
}

QString QtPrompts::saveFileName(const QString& caption, const QString& preset, const QString& filters) {
    // No read-only option exists in Qt's dialog; an existing folder is required by the dialog itself.
    return QFileDialog::getSaveFileName(parentWindow(), caption, preset, filters);
}

void QtPrompts::beep() { QApplication::beep(); }
