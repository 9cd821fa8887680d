#pragma once

#include "Clock.h"
#include "RecordingPrompts.h"
#include "VELKMaske.h"

#include <gtest/gtest.h>

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Every mask test starts with a fresh engine (insert mode on), the clock fixed on
// Friday 8 October 2010, 13:45:30, and prompts that count the beeps.
class MaskeTest : public ::testing::Test {
protected:
    void SetUp() override {
        MaskEngineStart();
        appclock::setFixed(QDateTime(QDate(2010, 10, 8), QTime(13, 45, 30)));
    }
    void TearDown() override {
        appclock::setFixed(QDateTime());
        MaskEngineStart();
    }

    RecordingPrompts prompts;
};

// Field state after a sequence of characters typed through MaskKeyPress.
struct Field {
    QString text;
    int caret = 0;
    int sel = 0;
};

inline Field typeChars(const TMaskeRecord& mask, Field f, const QString& chars) {
    for (QChar c : chars) {
        QString result;
        QChar ch = c;
        MaskKeyPress(f.text, &mask, f.caret, result, ch, f.sel);
        f.text = result;
    }
    return f;
}

inline Field pressKey(const TMaskeRecord& mask, Field f, int key) {
    QString result;
    MaskKeyDown(f.text, &mask, f.caret, result, key, f.sel);
    f.text = result;
    return f;
}

inline double dayNumber(int y, int m, int d) {
    return EncodeMaskDate(y, m, d);
}
