#include "QtPrompts.h"

#include "BusyScope.h"
#include "EndSignals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

// The window a box belongs to: the active one, else an open modal dialog, else the main window.
QWidget* parentWindow() {
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

// Message texts carry CR LF line ends; Qt wants plain LF.
QString forDisplay(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }


// Message boxes stay on top, so that the splash window of the start-up never hides them.
// Once the program is ending on a signal no box is shown (it would keep the program from
// ending); the text goes to the error output and a question counts as answered No.
int showBox(const QString& title, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    if (endRequested()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return QMessageBox::No;
    }
    const BusyScope::Pause waitingForTheUser;
    QMessageBox box(icon, title, forDisplay(text), buttons, parentWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (buttons & QMessageBox::Yes) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
        box.setDefaultButton(QMessageBox::Yes);
    }
    return box.exec();
}

} // namespace

void QtPrompts::info(const QString& text) { showBox(m_title, QMessageBox::Information, text, QMessageBox::Ok); }

bool QtPrompts::ask(const QString& text) {
    return showBox(m_title, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int QtPrompts::choose(const QString& text, const QStringList& buttons) {
    const int last = static_cast<int>(buttons.size()) - 1;
    if (endRequested()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return last;
    }
    const BusyScope::Pause waitingForTheUser;
    QMessageBox box(QMessageBox::Question, m_title, forDisplay(text), QMessageBox::NoButton, parentWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QList<QAbstractButton*> added;
    for (int i = 0; i <= last; ++i)
        added << box.addButton(buttons[i], i == last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    const int chosen = static_cast<int>(added.indexOf(box.clickedButton()));
    return chosen < 0 ? last : chosen;
}

void QtPrompts::error(const QString& text) { showBox(m_title, QMessageBox::Critical, text, QMessageBox::Ok); }

QString QtPrompts::saveFileName(const QString& caption, const QString& preset, const QString& filters) {
    // Qt's dialog has no read-only option. Overwriting is asked by the caller when it writes,
    // so the dialog does not ask too; a name in a missing folder is refused, and a new file
    // name is confirmed before it is taken.
    const BusyScope::Pause waitingForTheUser;
    QFileDialog dialog(parentWindow(), caption, preset, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty())
            return {};
        const QFileInfo chosen(files.first());
        if (!chosen.absoluteDir().exists()) {
            info(QStringLiteral("Der Ordner \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(chosen.absolutePath())));
            continue;
        }
        if (!chosen.exists() &&
            !ask(QStringLiteral("Die Datei \"%1\" existiert noch nicht.\r\nSoll sie erstellt werden?")
                     .arg(QDir::toNativeSeparators(chosen.absoluteFilePath()))))
            continue;
        return chosen.absoluteFilePath();
    }
    return {};
}

QString QtPrompts::openFileName(const QString& caption, const QString& folder, const QString& filters) {
    return QFileDialog::getOpenFileName(parentWindow(), caption, folder, filters);
}

void QtPrompts::beep() { QApplication::beep(); }
