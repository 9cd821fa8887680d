#pragma once

#include "Prompts.h"

// The program's prompts: German message boxes, QFileDialog and QApplication::beep.
class QtPrompts final : public Prompts {
public:
    // title: the caption of every message box.
    explicit QtPrompts(const QString& title) : m_title(title) {}

    void info(const QString& text) override;
    bool ask(const QString& text) override;
    int choose(const QString& text, const QStringList& buttons) override;
    void error(const QString& text) override;
    QString saveFileName(const QString& caption, const QString& preset, const QString& filters) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filters) override;
    void beep() override;

private:
    QString m_title;
};
