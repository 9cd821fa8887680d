#include "MaskeTestSupport.h"

#include "SurkError.h"

#include <QStringList>

namespace {

struct TypingCase {
    const char* mask;
    const char* start;
    int caret;
    const char* typed;
    const char* text;
    int caretOut;
    int beeps;
};

class Typing : public MaskeTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, GivesTextCaretAndBeeps) {
    const TypingCase& c = GetParam();
    const TMaskeRecord m(QString::fromUtf8(c.mask));
    const Field f = typeChars(m, Field{QString::fromUtf8(c.start), c.caret, 0}, QString::fromUtf8(c.typed));
    EXPECT_EQ(f.text, QString::fromUtf8(c.text));
    EXPECT_EQ(f.caret, c.caretOut);
    EXPECT_EQ(prompts.beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Typing,
    ::testing::Values(
        // Dates: the separator is merged in before a digit, typed separators zero-fill the part.
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "120", "12.0", 4, 0},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "1.", "01.", 3, 0},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "12.3.", "12.03.", 6, 0},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "1,2-2010", "01.02.2010", 10, 0},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "31.04", "31.0", 4, 1},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "29022011", "29.02.201", 9, 1},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "12002", "12.00", 5, 1},
        TypingCase{"D 10;TT.MM.JJJJ", "", 0, "x", "", 0, 1},
        // A complete date refuses further digits in insert mode.
        TypingCase{"D 10;TT.MM.JJJJ", "12.03.2010", 10, "1", "12.03.2010", 10, 1},
        TypingCase{"D 10;TT.MM.JJJJ", "12.03.2010", 2, "5", "12.03.2010", 2, 1},
        // Without partial mask the prefix check judges the whole candidate.
        TypingCase{"D 00;", "", 0, "31.4", "31.", 3, 1}, TypingCase{"T 00;", "", 0, "24:01", "24:0", 4, 1},
        TypingCase{"T 05;hh:mm", "", 0, "9.5", "09:5", 4, 0},
        TypingCase{"T 05;hh:mm", "", 0, "24", "2", 1, 1},
        // Integers: only the maximum limits typing.
        TypingCase{"I 00;(>0;<130)", "", 0, "131", "13", 2, 1},
        TypingCase{"I 00;(>0;<130)", "", 0, "-5", "-5", 2, 0},
        TypingCase{"I 00;(>0;<130)", "", 0, "1a", "1", 1, 1},
        TypingCase{"I 00;(>0;<130)", "", 0, " 7\t", " 7\t", 3, 0},
        TypingCase{"I 03;###", "", 0, "-", "-", 1, 0}, TypingCase{"I 03;###", "", 0, "1234", "123", 3, 1},
        TypingCase{"I 03;+##", "", 0, "5", " 5", 2, 0}, TypingCase{"I 03;###(<50)", "", 0, "51", "5", 1, 1},
        // Reals: the decimal separator lines the number up.
        TypingCase{"R 06;###,##", "", 0, "3,5", "  3,5", 5, 0},
        TypingCase{"R 06;###,##", "", 0, ".", "  0,", 4, 0},
        TypingCase{"R 06;###,##", "", 0, "12,345", " 12,34", 6, 1},
        TypingCase{"R 00;", "", 0, "1.5.", "1,5", 3, 1},
        // Text: every character fits without partial mask, character classes with one.
        TypingCase{"A 00;", "", 0, "a\x01 !", "a\x01 !", 4, 0},
        TypingCase{"A 03;AAA", "", 0, "aä1b", "AÄB", 3, 1},
        // Fixed characters are merged in; typing one only moves past it.
        TypingCase{"A 07;aaa-###{4}", "", 0, "abc1", "abc-1", 5, 0},
        TypingCase{"A 07;aaa-###{4}", "", 0, "abc-1", "abc-1", 5, 0},
        TypingCase{"A 07;aaa-###{4}", "abc-12", 3, "-", "abc-12", 4, 0},
        TypingCase{"A 07;aaa-###{4}", "abc-12", 3, "5", "abc-512", 5, 0},
        // Check marks accept one key while empty.
        TypingCase{"X 03;[A]", "", 0, "XX", "[X]", 1, 1}, TypingCase{"X 03;[A]", "", 0, "x", "[ ]", 1, 0},
        TypingCase{"X 00;", "", 0, "Xy", "X", 1, 1},
        // Time stamps: each component completed by its own rules.
        TypingCase{"S 16;TT.MM.JJJJ hh:mm", "", 0, "1.3.2010 9.5", "01.03.2010 09:5", 15, 0},
        TypingCase{"S 16;TT.MM.JJJJ hh:mm", "", 0, "12.03.2010 25", "12.03.2010 2", 12, 1},
        TypingCase{"S 00;", "", 0, "12:30", "12:30", 5, 0},
        // Kind 0 without partial mask is plain text.
        TypingCase{"", "ab", 1, "x", "axb", 2, 0}));

TEST_F(MaskeTest, InsertKeySwitchesEveryFieldToOverwrite) {
    QStringList labels;
    SetOnInsertModeChange(
        [&](int tag, bool insert, const QString& label) {
            EXPECT_EQ(tag, 7);
            EXPECT_EQ(insert, label == QStringLiteral("Einf"));
            labels << label;
        },
        7);
    const TMaskeRecord date("D 10;TT.MM.JJJJ");
    Field f = pressKey(date, Field{QStringLiteral("12.03.2010"), 1, 0}, MaskKeyInsert);
    EXPECT_FALSE(InsertMode());
    EXPECT_EQ(f.text, QStringLiteral("12.03.2010"));

    f = typeChars(date, f, QStringLiteral("5"));
    EXPECT_EQ(f.text, QStringLiteral("15.03.2010"));
    EXPECT_EQ(f.caret, 2);

    // A selection replaced in overwrite mode loses all its characters.
    f = typeChars(date, Field{QStringLiteral("12.03.2010"), 0, 2}, QStringLiteral("3"));
    EXPECT_EQ(f.text, QStringLiteral("3.03.2010"));
    EXPECT_EQ(f.caret, 1);
    EXPECT_EQ(f.sel, 0);

    // Another field shares the mode.
    EXPECT_EQ(typeChars(TMaskeRecord("A 00;"), Field{QStringLiteral("abc"), 0, 0}, QStringLiteral("x")).text,
              QStringLiteral("xbc"));

    pressKey(date, f, MaskKeyInsert);
    EXPECT_TRUE(InsertMode());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Üb"), QStringLiteral("Einf")}));
    SetOnInsertModeChange(nullptr);
    EXPECT_EQ(prompts.beeps, 0);
}

TEST_F(MaskeTest, DeleteAndBackspace) {
    const TMaskeRecord today("D 10;TT.MM.JJJJ[today]");

    Field f = pressKey(today, Field{QString(), 0, 0}, MaskKeyDelete);
    EXPECT_EQ(f.text, QStringLiteral("08.10.2010"));
    EXPECT_EQ(f.caret, 0);
    EXPECT_EQ(f.sel, 0);

    Field b{QString(), 0, 0};
    QString result;
    QChar ch(8);
    MaskKeyPress(b.text, &today, b.caret, result, ch, b.sel);
    EXPECT_EQ(result, QStringLiteral("08.10.2010"));
    EXPECT_EQ(b.caret, 0);
    EXPECT_EQ(b.sel, 10);
    EXPECT_TRUE(ch.isNull());

    // Backspace at the start of a filled field is left to the edit, which does nothing.
    b = Field{QStringLiteral("12.03.2010"), 0, 0};
    ch = QChar(8);
    MaskKeyPress(b.text, &today, b.caret, result, ch, b.sel);
    EXPECT_EQ(result, QStringLiteral("12.03.2010"));
    EXPECT_EQ(ch, QChar(8));
    EXPECT_EQ(b.caret, 0);

    // Only the text before the caret is judged; the whole text when the field is left.
    f = pressKey(today, Field{QStringLiteral("12.03.2010"), 2, 0}, MaskKeyDelete);
    EXPECT_EQ(f.text, QStringLiteral("1203.2010"));
    QString left;
    bool valid = false;
    MaskExitCheck(f.text, &today, left, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(left, QStringLiteral("12.03.2010"));

    f = pressKey(today, Field{QStringLiteral("12.03.2010"), 3, 3}, MaskKeyDelete);
    EXPECT_EQ(f.text, QStringLiteral("12.2010"));
    EXPECT_EQ(f.sel, 0);
    f = typeChars(today, Field{QStringLiteral("12.03.2010"), 5, 0}, QStringLiteral("\b"));
    EXPECT_EQ(f.text, QStringLiteral("12.0.2010"));
    EXPECT_EQ(f.caret, 4);
    EXPECT_EQ(prompts.beeps, 0);

    // A text assigned from outside whose beginning is impossible refuses both keys.
    f = pressKey(today, Field{QStringLiteral("45.01"), 4, 0}, MaskKeyDelete);
    EXPECT_EQ(f.text, QStringLiteral("45.01"));
    f = typeChars(today, Field{QStringLiteral("45.01"), 5, 0}, QStringLiteral("\b"));
    EXPECT_EQ(f.text, QStringLiteral("45.01"));
    EXPECT_EQ(f.caret, 5);
    EXPECT_EQ(prompts.beeps, 2);

    // Other keys are left to the edit.
    int key = 37;
    int caret = 2, sel = 0;
    MaskKeyDown(QStringLiteral("12"), &today, caret, result, key, sel);
    EXPECT_EQ(key, 37);
}

TEST_F(MaskeTest, ExitCheck) {
    const struct {
        const char* mask;
        const char* text;
        bool valid;
        const char* result;
    } cases[] = {
        {"D 10;TT.MM.JJJJ", "1.2.10", true, "01.02.2010"},
        {"D 10;TT.MM.JJJJ", "31.02.2010", false, "31.02.2010"},
        {"D 10;TT.MM.JJJJ", "01.01.0000", false, "01.01.0000"},
        // A part emptied before a filled one, or a year with three digits, would be read as
        // another date: refused, unchanged.
        {"D 10;TT.MM.JJJJ", ".03.2010", false, ".03.2010"},
        {"D 10;TT.MM.JJJJ", "12..2010", false, "12..2010"},
        {"D 10;TT.MM.JJJJ", "..2010", false, "..2010"},
        {"D 10;TT.MM.JJJJ", "12.03.010", false, "12.03.010"},
        {"D 10;TT.MM.JJJJ", "12.03.201", false, "12.03.201"},
        // Not typeable, but a stored value can hold it.
        {"D 10;TT.MM.JJJJ", "abc", false, "abc"},
        {"D 10;TT.MM.JJJJ", "1a.02.2010", false, "1a.02.2010"},
        // Shortened on purpose: completed by the century rule.
        {"D 10;TT.MM.JJJJ", "1.2.60", true, "01.02.2060"},
        {"D 10;TT.MM.JJJJ", "12.03.2", true, "12.03.2002"},
        {"D 10;TT.MM.JJJJ", "12.03.0010", true, "12.03.0010"},
        // A part left out would count 1 (year 0001): a finished date has day, month and year.
        {"D 10;TT.MM.JJJJ", "12.03.", false, "12.03."},
        {"D 10;TT.MM.JJJJ", "12.03", false, "12.03"},
        {"D 10;TT.MM.JJJJ", "12.", false, "12."},
        {"D 10;TT.MM.JJJJ", "12", false, "12"},
        {"D 00;", "12.03", false, "12.03"},
        {"I 00;(>1;<2160)", "1", true, "1"},
        {"I 00;(>1;<2160)", "0", false, "0"},
        {"D 10;TT.MM.JJJJ", "", true, ""},
        {"I 00;(>0;<130)", " 7", true, "7"},
        {"I 00;(>0;<130)", " 7\t", true, "7"},
        {"I 00;(>0;<130)", "-5", false, "-5"},
        {"I 00;(>0;<130)", "130", true, "130"},
        {"I 00;(>0;<130)", "0", true, "0"},
        {"T 05;hh:mm", "24:00", false, "24:00"},
        {"R 06;###,##", "3,5", true, "  3,50"},
        {"A 03;aaa", "ab1", false, "ab1"},
        {"", "  x ", true, "  x "},
    };
    int expectedBeeps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.text);
        const TMaskeRecord m(QString::fromUtf8(c.mask));
        QString result;
        bool valid = !c.valid;
        MaskExitCheck(QString::fromUtf8(c.text), &m, result, valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(result, QString::fromUtf8(c.result));
        if (!c.valid)
            ++expectedBeeps;
        EXPECT_EQ(prompts.beeps, expectedBeeps);
    }
}

TEST_F(MaskeTest, SetText) {
    const TMaskeRecord today("D 10;TT.MM.JJJJ[today]");
    QString result;
    int sel = 0, caret = 4;
    MaskSetText(QStringLiteral("1.2.10"), &today, true, result, sel, caret);
    EXPECT_EQ(result, QStringLiteral("01.02.2010"));
    MaskSetText(QString(), &today, true, result, sel, caret);
    EXPECT_EQ(result, QStringLiteral("08.10.2010"));
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(sel, 10);
    MaskSetText(QString(), &today, false, result, sel, caret);
    EXPECT_EQ(result, QString());
    EXPECT_THROW(MaskSetText(QStringLiteral("31.02.2010"), &today, true, result, sel, caret), SurkError);
    const TMaskeRecord plain;
    MaskSetText(QStringLiteral(" 1.2 "), &plain, true, result, sel, caret);
    EXPECT_EQ(result, QStringLiteral(" 1.2 "));
    MaskSetText(QStringLiteral(" 1.2 "), nullptr, true, result, sel, caret);
    EXPECT_EQ(result, QStringLiteral(" 1.2 "));
}

TEST_F(MaskeTest, UnknownKindWithPartialMaskIsNotImplemented) {
    const TMaskeRecord m("Q 02;ab");
    Field f;
    QString result;
    QChar ch(u'a');
    try {
        MaskKeyPress(f.text, &m, f.caret, result, ch, f.sel);
        FAIL() << "no error";
    } catch (const SurkError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("In der Unit \"VELKMaske\" muss \"procedure Key_CompatibleZeichen\" noch "
                                 "implementiert werden !"));
    }
}

TEST_F(MaskeTest, PiecesGoIntoTheText) {
    QString s = QStringLiteral("ab");
    MergeChars(QStringLiteral("-x"), s, 2);
    EXPECT_EQ(s, QStringLiteral("a-xb"));
    MergeChars(QStringLiteral("-xbcd"), s, 2);
    EXPECT_EQ(s, QStringLiteral("a-xbcd"));
    s = QStringLiteral("ab");
    InsertOrOverwrite(QStringLiteral("xy"), s, 5);
    EXPECT_EQ(s, QStringLiteral("abxy"));
    ToggleInsertMode();
    InsertOrOverwrite(QStringLiteral("Q"), s, 1);
    EXPECT_EQ(s, QStringLiteral("Qbxy"));
    // Merging inserts even in overwrite mode.
    MergeChars(QStringLiteral("."), s, 2);
    EXPECT_EQ(s, QStringLiteral("Q.bxy"));
}

} // namespace

namespace {

// A key or a finished text the engine refuses, and what it says the field expects.
struct RefusalCase {
    const char* mask;
    const char* start;
    const char* typed; // typed from the end of start; empty: start is left as a finished text
    const char* text;  // the text afterwards
    const char* why;
};

class Refusals : public MaskeTest, public ::testing::WithParamInterface<RefusalCase> {};

// With a reason asked for, the caller signals the refusal: no beep from the engine. The last
// typed key is the refused one; the keys before it are accepted and leave the reason empty.
TEST_P(Refusals, TellWhatIsExpected) {
    const RefusalCase& c = GetParam();
    const TMaskeRecord m(QString::fromUtf8(c.mask));
    QString text = QString::fromUtf8(c.start);
    QString why;
    if (*c.typed == 0) {
        QString result;
        bool valid = true;
        MaskExitCheck(text, &m, result, valid, &why);
        EXPECT_FALSE(valid);
        text = result;
    } else {
        const QString typed = QString::fromUtf8(c.typed);
        int caret = static_cast<int>(text.size()), sel = 0;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QString result;
            QChar ch = typed.at(i);
            MaskKeyPress(text, &m, caret, result, ch, sel, &why);
            text = result;
            if (i + 1 < typed.size()) {
                ASSERT_EQ(why, QString()) << "key " << i;
            }
        }
    }
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_EQ(why, QString::fromUtf8(c.why));
    EXPECT_EQ(prompts.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Refusals,
    ::testing::Values(
        // The day is judged against the month and, once the year is known, the leap year.
        RefusalCase{"D 10;TT.MM.JJJJ", "", "31.11", "31.1", "Tag 31 gibt es im November nicht"},
        RefusalCase{"D 10;TT.MM.JJJJ", "", "30.02", "30.0", "Tag 30 gibt es im Februar nicht"},
        RefusalCase{"D 10;TT.MM.JJJJ", "", "29022011", "29.02.201", "Den 29. Februar gibt es 2011 nicht"},
        RefusalCase{"D 10;TT.MM.JJJJ", "", "45", "4", "Tag 45 gibt es nicht"},
        RefusalCase{"D 10;TT.MM.JJJJ", "", "12.13", "12.1", "Monat 13 gibt es nicht"},
        RefusalCase{"D 10;TT.MM.JJJJ", "", "x", "", "„x“ passt nicht: TT.MM.JJJJ"},
        RefusalCase{"D 10;TT.MM.JJJJ", "12.03.2010", "1", "12.03.2010", "Das Feld ist voll (TT.MM.JJJJ)"},
        RefusalCase{"T 05;hh:mm", "", "24", "2", "Stunde 24 gibt es nicht"},
        RefusalCase{"T 05;hh:mm", "", "12:60", "12:6", "Minute 60 gibt es nicht"},
        // Numbers: only the maximum while typing, the minimum when the field is left.
        RefusalCase{"I 00;(>0;<130)", "", "131", "13", "Höchstens 130"},
        RefusalCase{"I 00;(>1;<2160)", "", "2161", "216", "Höchstens 2160"},
        RefusalCase{"I 00;(>0;<130)", "", "1a", "1", "Nur eine ganze Zahl"},
        RefusalCase{"I 03;###", "", "1234", "123", "Das Feld ist voll (ganze Zahl)"},
        RefusalCase{"R 06;###,##", "", "12,345", " 12,34", "Das Feld ist voll (Zahl)"},
        RefusalCase{"A 03;aaa", "", "ab1", "ab", "„1“ passt nicht: aaa"},
        RefusalCase{"I 00;(>0;<130)", "-5", "", "-5", "Mindestens 0"},
        RefusalCase{"I 00;(>1;<2160)", "0", "", "0", "Mindestens 1"},
        RefusalCase{"D 10;TT.MM.JJJJ", "31.04.2010", "", "31.04.2010", "Tag 31 gibt es im April nicht"},
        RefusalCase{"D 10;TT.MM.JJJJ", "12.03.201", "", "12.03.201", "Das Jahr braucht vier Ziffern"},
        RefusalCase{"D 10;TT.MM.JJJJ", ".03.2010", "", ".03.2010", "Erwartet: TT.MM.JJJJ"}));

TEST_F(MaskeTest, RefusedDeleteTellsWhy) {
    // A text assigned from outside whose beginning is impossible: Delete and Backspace are
    // refused with the reason the beginning gives.
    const TMaskeRecord date("D 10;TT.MM.JJJJ");
    QString result, why;
    int key = MaskKeyDelete, caret = 4, sel = 0;
    MaskKeyDown(QStringLiteral("45.01"), &date, caret, result, key, sel, &why);
    EXPECT_EQ(result, QStringLiteral("45.01"));
    EXPECT_EQ(why, QStringLiteral("Tag 45 gibt es nicht"));
    // Accepted keys leave no reason behind.
    key = MaskKeyDelete;
    caret = 2;
    MaskKeyDown(QStringLiteral("12.03"), &date, caret, result, key, sel, &why);
    EXPECT_EQ(why, QString());
    EXPECT_EQ(prompts.beeps, 0);
}

} // namespace
