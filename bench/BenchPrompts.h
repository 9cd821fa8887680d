#pragma once

#include "Prompts.h"

#include <cstdio>

// Benchmarks answer every question with Yes and print errors only.
class QuietPrompts final : public Prompts {
public:
    void info(const QString&) override {}
    bool ask(const QString&) override { return true; }
    void error(const QString& text) override { std::fprintf(stderr, "error: %s\n", text.toLocal8Bit().constData()); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
};
