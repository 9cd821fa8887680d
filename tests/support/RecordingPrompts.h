#pragma once

#include "Prompts.h"

#include <QStringList>
#include <deque>

// Records every prompt and answers from prepared queues. An unexpected question fails
// loudly instead of blocking a test.
class RecordingPrompts final : public Prompts {
public:
    RecordingPrompts() { m_previous = setPrompts(this); }
    ~RecordingPrompts() override { setPrompts(m_previous); }

    void info(const QString& text) override { infos << text; all << text; }
    bool ask(const QString& text) override {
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
    void error(const QString& text) override { errors << text; all << text; }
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
    void setNextFileName(const QString& f) { fileNames.push_back(f); }
    void clear() {
        infos.clear(); questions.clear(); errors.clear(); all.clear(); unexpected.clear();
        answers.clear(); fileNames.clear(); beeps = 0;
    }

    QStringList infos, questions, errors, all, unexpected;
    std::deque<bool> answers;
    std::deque<QString> fileNames;
    QString lastSavePreset;
    QString lastOpenFolder;
    int beeps = 0;

private:
    Prompts* m_previous = nullptr;
};
