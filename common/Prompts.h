#pragma once

#include <QString>
#include <QStringList>

// Every message box, question, error box, save-file dialog and warning beep of the
// program goes through this interface. The program installs the Qt implementation;
// tests install one that records the texts and returns prepared answers.
class Prompts {
public:
    virtual ~Prompts() = default;

    // Information box with one OK button.
    virtual void info(const QString& text) = 0;
    // Question with the buttons Yes and No; true only for Yes.
    virtual bool ask(const QString& text) = 0;
    // A message with buttons of their own (captions with their "&" access keys), the first
    // one the default; returns the index of the button chosen. Closing the box, or a
    // program that is ending, chooses the last one. Without a box of its own: Yes is the
    // first button, No the last.
    virtual int choose(const QString& text, const QStringList& buttons) {
        const int last = static_cast<int>(buttons.size()) - 1;
        return ask(text) ? 0 : last;
    }
    // Error box of the general error display.
    virtual void error(const QString& text) = 0;
    // Save-file dialog; returns the chosen path, or an empty text when cancelled.
    // filters uses Qt's form: "Text-Datei (*.Txt);;Alle Dateien (*)".
    virtual QString saveFileName(const QString& caption, const QString& preset, const QString& filters) = 0;
    // Open-file dialog for an existing file; the chosen path, or an empty text when
    // cancelled. Prompts without a dialog answer as cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filters) {
        (void)caption;
        (void)folder;
        (void)filters;
        return {};
    }
    // The platform's warning sound, once per refusal.
    virtual void beep() = 0;
};

// The prompts in use; never null once the program or a test has installed one.
Prompts& prompts();
// Installs p (not owned) and returns the previous one.
Prompts* setPrompts(Prompts* p);
