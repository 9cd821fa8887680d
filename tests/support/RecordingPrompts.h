#pragma once

#include "Prompts.h"

#include <QStringList>
#include <deque>
#include <functional>

// Records every prompt and answers from prepared queues. An unexpected question fails
// loudly instead of blocking a test.
class RecordingPrompts final : public Prompts {
public:
    RecordingPrompts() { m_previous = setPrompts(this); }
    ~RecordingPrompts() override { setPrompts(m_previous); }

    void info(const QString& text) override { shown(text); infos << text; all << text; }
    bool ask(const QString& text) override {
        shown(text);
        questions << text;
        all << text;
        if (answers.empty()) {
            unexpected << text;
            return false;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // Answered from choiceAnswers (the index of the button); without one, the last button.
    int choose(const QString& text, const QStringList& buttons) override {
        shown(text);
        choices << text;
        all << text;
        choiceButtons = buttons;
        if (choiceAnswers.empty()) {
            unexpected << text;
            return static_cast<int>(buttons.size()) - 1;
        }
        const int a = choiceAnswers.front();
        choiceAnswers.pop_front();
        return a;
    }
    void error(const QString& text) override { shown(text); errors << text; all << text; }
    QString saveFileName(const QString&, const QString& preset, const QString&) override {
        lastSavePreset = preset;
        if (fileNames.empty())
            return {};
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
    QString openFileName(const QString&, const QString& folder, const QString&) override {
        lastOpenFolder = folder;
        if (fileNames.empty())
            return {};
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
    void beep() override { ++beeps; }

    void setNextAnswer(bool yes) { answers.push_back(yes); }
    void setNextChoice(int button) { choiceAnswers.push_back(button); }
    void setNextFileName(const QString& f) { fileNames.push_back(f); }
    void clear() {
        infos.clear(); questions.clear(); errors.clear(); all.clear(); unexpected.clear();
        choices.clear(); choiceButtons.clear(); answers.clear(); choiceAnswers.clear(); fileNames.clear();
        beeps = 0;
    }

    QStringList infos, questions, errors, all, unexpected, choices;
    QStringList choiceButtons; // of the last choice
    std::deque<bool> answers;
    std::deque<int> choiceAnswers;
    // Runs while a message, question or error is shown, before it is answered: what a test
    // looks at while the program waits for the user.
    std::function<void(const QString&)> whileShown;
    std::deque<QString> fileNames;
    QString lastSavePreset;
    QString lastOpenFolder;
    int beeps = 0;

private:
    void shown(const QString& text) {
        if (whileShown)
            whileShown(text);
    }
    Prompts* m_previous = nullptr;
};
