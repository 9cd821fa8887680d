// Fuzz target: a sequence of keys typed into a masked field. Input: mask string, line feed,
// start text, line feed, caret byte, selection byte, then the keys: a byte 0xFF followed by a
// byte chooses a key-down (Insert, Delete or an arrow), every other byte is a typed character
// (Windows-1252). Checks: one beep at most per key, a refused key changes nothing, the caret
// stays inside the text, and a text that fitted its partial mask still fits it.

#include "FuzzSupport.h"

#include "VELKMaske.h"

namespace {

// Splits off the bytes up to the next line feed.
QByteArray takeLine(const uint8_t*& p, const uint8_t* end) {
    const uint8_t* start = p;
    while (p < end && *p != '\n')
        ++p;
    QByteArray line(reinterpret_cast<const char*>(start), p - start);
    if (p < end)
        ++p;
    return line;
}

void checkCaret(const QString& text, int caret) {
    if (caret < 0 || caret > text.size())
        surkfuzz::fail("caret outside the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    surkfuzz::setUp();
    if (size > 400)
        return 0;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const QString maskString = cp1252::decode(takeLine(p, end));
    QString text = cp1252::decode(takeLine(p, end));
    int caret = p < end ? *p++ : 0;
    int sel = p < end ? *p++ : 0;

    TMaskeRecord m;
    try {
        m.SetMaskString(maskString);
    } catch (const SurkError&) {
        return 0;
    }

    auto& beeps = surkfuzz::counting().beeps;
    while (p < end) {
        const QString before = text;
        const int beepsBefore = beeps;
        QString result;
        if (*p == 0xFF && p + 1 < end) {
            static const int keys[] = {MaskKeyInsert, MaskKeyDelete, 37};
            int key = keys[p[1] % 3];
            p += 2;
            try {
                MaskKeyDown(text, &m, caret, result, key, sel);
            } catch (const SurkError&) {
                continue;
            }
        } else {
            QChar ch = cp1252::decode(QByteArray(1, static_cast<char>(*p++))).at(0);
            const bool backspace = ch == QChar(8);
            try {
                MaskKeyPress(text, &m, caret, result, ch, sel);
            } catch (const SurkError&) {
                continue;
            }
            if (!backspace && m.Length() > 0 && before.size() <= m.Length() && result.size() > m.Length())
                surkfuzz::fail("typing made the text longer than its partial mask");
            if (!(before.isEmpty() && backspace))
                checkCaret(result, caret);
        }
        if (beeps > beepsBefore + 1)
            surkfuzz::fail("more than one beep for one key");
        if (beeps > beepsBefore && result != before)
            surkfuzz::fail("a refused key changed the text");
        if (sel < 0 || caret + sel > result.size() + 64)
            surkfuzz::fail("selection out of range");
        text = result;
        if (text.size() > 300)
            break;
    }

    try {
        QString left;
        bool valid = false;
        MaskExitCheck(text, &m, left, valid);
        if (!valid && left != text)
            surkfuzz::fail("an invalid text was changed on leaving");
    } catch (const SurkError&) {
    }
    return 0;
}
