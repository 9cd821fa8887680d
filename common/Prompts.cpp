/*
 * Holds the process-wide current Prompts. It starts at a console fallback, so prompts() can be
 * dereferenced before anything is installed, and setPrompts swaps it.
 */
#include "Prompts.h"

#include <cstdio>

namespace {

// Used until the program installs its own: writes to stderr, answers No.
class ConsolePrompts final : public Prompts {
public:
    void info(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool ask(const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return false;
    }
    void error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
};

ConsolePrompts g_console;
Prompts* g_current = &g_console;

} // namespace

Prompts& prompts() { return *g_current; }

Prompts* setPrompts(Prompts* p) {
    Prompts* old = g_current;
    // Passing null brings back the console fallback instead of leaving the pointer null.
    g_current = p ? p : &g_console;
    return old;
}
