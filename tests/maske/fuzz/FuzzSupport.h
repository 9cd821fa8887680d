#pragma once

// Shared pieces of the fuzz targets: input decoding, a fixed clock, prompts that count the
// beeps, and the rule that only the program's own error type may escape the engine.

#include "Clock.h"
#include "Cp1252.h"
#include "Prompts.h"
#include "SurkError.h"
#include "VELKMaske.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace surkfuzz {

class CountingPrompts final : public Prompts {
public:
    void info(const QString&) override {}
    bool ask(const QString&) override { return false; }
    void error(const QString&) override {}
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override { ++beeps; }
    int beeps = 0;
};

inline CountingPrompts& counting() {
    static CountingPrompts p;
    return p;
}

inline void setUp() {
    static bool done = false;
    if (!done) {
        setPrompts(&counting());
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(13, 45, 30)));
        done = true;
    }
    // Every input starts in insert mode, so a run does not depend on the inputs before it.
    if (!InsertMode())
        ToggleInsertMode();
}

inline QString decode(const uint8_t* data, size_t size) {
    return cp1252::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

template <class F> void guarded(F&& f) {
    try {
        f();
    } catch (const SurkError&) {
    }
}

} // namespace surkfuzz
