/*
 * Tests the prefix checks and completion routines that judge a masked field while it is typed:
 * date, time, time stamp, integer and real prefixes, the completion functions that zero-fill parts
 * and move the caret, whole-text validation, character classes and single-character fitting.
 * Completion cases share runCompletion, which builds one TMaskeRecord from the mask string and
 * feeds each case through the same function pointer.
 */
#include "MaskeTestSupport.h"

#include "VELKCheck.h"

namespace {

// One prefix text and whether the check must let it pass as the beginning of a valid value.
struct PrefixCase {
    const char* text;
    bool passes;
};

// A prefix passes while some completion can still be valid. "31.04" fails because April has 30
// days, and "29.02.2011" fails because 2011 is no leap year. "3" and "0.0" pass because a part is
// only refused once it can no longer become valid.
TEST_F(MaskeTest, DatePrefix) {
    const PrefixCase cases[] = {
        {"", true},       {"3", true},       {"32", false},         {"31.04", false},     {"30.04", true},
        {"31.08.", true}, {"31.09.", false}, {"29.02.2011", false}, {"29.02.2012", true}, {"12.13", false},
        {"12..5", false}, {".5", false},     {"1.2.12345", false},  {"1.2.3.", false},    {"1a", false},
        {"30.02", false}, {"0.0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckDatePrefix(QString::fromUtf8(c.text), u'.'), c.passes) << c.text;
}

// Hour 24 is allowed only as 24:00 or 24:00:00, so "24:01" and "24:00:01" fail. Empty parts and a
// trailing blank also fail.
TEST_F(MaskeTest, TimePrefix) {
    const PrefixCase cases[] = {
        {"24", true},       {"25", false},       {"24:00", true},    {"24:01", false},    {"23:60", false},
        {"12:34:59", true}, {"12:34:60", false}, {"24:00:00", true}, {"24:00:01", false}, {":1", false},
        {"1::2", false},    {"1:2:3:", false},   {"12 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTimePrefix(QString::fromUtf8(c.text), u':'), c.passes) << c.text;
}

// Date and time may come in either order, separated by one blank. Each component is checked by its
// own prefix rule, so "13:45 31.04" fails on the date part.
TEST_F(MaskeTest, TimeStampPrefix) {
    const PrefixCase cases[] = {
        {"", true},
        {"12.03.2010 13:45", true},
        {"12.03.2010 25:00", false},
        {"13:45 12.03.2010", true},
        {"13:45 31.04", false},
        {"12.03.2010 ", false}, // one component and a blank: its own check refuses the blank
        {"12:3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTimeStampPrefix(QString::fromUtf8(c.text), u':', u'.'), c.passes) << c.text;
}

// The upper bound of 130 applies to every case, so "131" fails. A lone "-" passes with no lower
// bound, but "-5" fails against a lower bound of 0. Outer blanks are allowed and an inner blank is
// not. "99999999999" fails because it is out of range.
TEST_F(MaskeTest, IntegerPrefix) {
    const TMaskBound none;
    const TMaskBound upper{true, 130};
    const TMaskBound lower{true, 0};
    // Each case brings its own lower bound, while the upper bound is shared.
    const struct {
        const char* text;
        TMaskBound lo;
        bool passes;
    } cases[] = {
        {"1", none, true},   {"13", none, true},   {"130", none, true}, {"131", none, false},
        {"-", none, true},   {"-5", none, true},   {"1a", none, false}, {"-5", lower, false},
        {" 7 ", none, true}, {"1 2", none, false}, {"+12", none, true}, {"99999999999", none, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckIntegerPrefix(QString::fromUtf8(c.text), c.lo, upper), c.passes) << c.text;
}

// A lone sign passes only if some number with that sign can still meet the bounds. With a minimum
// of 1 no negative number can, so "-" fails, and with a minimum of 0 it passes. A second decimal
// separator, a sign after a digit and a value already above the maximum (12,5 against 10) all
// fail.
TEST_F(MaskeTest, RealPrefix) {
    const TMaskBound none;
    const struct {
        const char* text;
        TMaskBound lo, hi;
        bool passes;
    } cases[] = {
        {"3,5", none, none, true},
        {"3,5,", none, none, false},
        {"-", TMaskBound{true, 1}, none, false},
        {"-", TMaskBound{true, 0}, none, true},
        {"+", none, TMaskBound{true, -1}, false},
        {"+-1", none, none, false},
        {"1-", none, none, false},
        {"12,5", none, TMaskBound{true, 10}, false},
        {"1,", none, TMaskBound{true, 10}, true},
        {"1a", none, none, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRealPrefix(QString::fromUtf8(c.text), c.lo, c.hi, u','), c.passes) << c.text;
    // Century years are leap years only when divisible by 400, so 2000 counts and 1900 does not.
    EXPECT_TRUE(LeapYear(2000));
    EXPECT_FALSE(LeapYear(1900));
    EXPECT_TRUE(LeapYear(2012));
    EXPECT_FALSE(LeapYear(2011));
}

// One completion call: input text and caret, whether it is accepted, and the text and caret
// expected after it. The last two are compared only for accepted cases.
struct CompleteCase {
    const char* text;
    int caret;
    bool accepted;
    const char* result;
    int caretOut;
};

using CompleteFn = void (*)(const QString&, const TMaskeRecord&, int&, bool&, QString&, QString*);

// accepted is preset to the opposite of the expectation, so the function has to write it. result
// is preset to "untouched", so a case can show that the function left result unwritten, as for the
// empty date text.
void runCompletion(const char* mask, CompleteFn fn, std::initializer_list<CompleteCase> cases) {
    const TMaskeRecord m(QString::fromUtf8(mask));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(mask) + " / " + c.text);
        int caret = c.caret;
        bool accepted = !c.accepted;
        QString result = QStringLiteral("untouched");
        fn(QString::fromUtf8(c.text), m, caret, accepted, result, nullptr);
        EXPECT_EQ(accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(result, QString::fromUtf8(c.result));
            EXPECT_EQ(caret, c.caretOut);
        }
    }
}

// A separator typed after a one-digit part zero-fills it and shifts the caret: "1." with caret 1
// becomes "01." with caret 2. "00." is accepted with an empty result and caret -1. "12.00."
// collapses back to "12." with caret 2. A complete but impossible date, or a year longer than four
// digits, is refused.
TEST_F(MaskeTest, CompleteDate) {
    runCompletion("D 10;TT.MM.JJJJ", CompleteDate,
                  {
                      {"", 0, true, "untouched", 0},
                      {"1", 0, true, "1", 0},
                      {"12", 1, true, "12", 1},
                      {"1.", 1, true, "01.", 2},
                      {"12.3", 3, true, "12.3", 3},
                      {"12.3.", 4, true, "12.03.", 5},
                      {"31.04", 4, false, "", 0},
                      {"29.02.2011", 9, false, "", 0},
                      {"29.02.2012", 9, true, "29.02.2012", 9},
                      {"00", 1, true, "00", 1},
                      {"00.", 2, true, "", -1},
                      {"12.00", 4, true, "12.00", 4},
                      {"12.00.", 5, true, "12.", 2},
                      {"12.00.2", 6, false, "", 0},
                      {"31.02.2010", -1, false, "", 0},
                      {"00.01.2010", -1, false, "", 0},
                      {"15.03.2010", 1, true, "15.03.2010", 1},
                      {"12.03.20101", 10, false, "", 0},
                  });
    // Without partial mask the date template gives the layout.
    runCompletion("D 00;", CompleteDate,
                  {
                      {"1.2.10", -1, true, "01.02.10", 7},
                      {".1", -1, false, "", 0},
                      {"31.04.10", -1, false, "", 0},
                  });
}

// With the "hh:mm" partial mask "9:" becomes "09:" with the caret moved one place right. A caret
// of -1 for a full text returns caret 4.
TEST_F(MaskeTest, CompleteTime) {
    runCompletion("T 05;hh:mm", CompleteTime,
                  {
                      {"24", 1, false, "", 0},
                      {"9:", 1, true, "09:", 2},
                      {"12:60", 4, false, "", 0},
                      {"12:5", 3, true, "12:5", 3},
                      {"12:30", -1, true, "12:30", 4},
                  });
    runCompletion("T 08;hh:mm:ss", CompleteTime,
                  {
                      {"12:00:3", 6, true, "12:00:3", 6},
                      {"12:0:", 4, true, "12:00:", 5},
                  });
}

// The date half and the time half are completed by their own rules. A trailing blank after the
// full date is kept, and "9:" in the time half becomes "09:".
TEST_F(MaskeTest, CompleteTimeStamp) {
    runCompletion("S 16;TT.MM.JJJJ hh:mm", CompleteTimeStamp,
                  {
                      {"12.3.", 4, true, "12.03.", 5},
                      {"31.04", 4, false, "", 0},
                      {"12.03.2010 ", 10, true, "12.03.2010 ", 10},
                      {"12.03.2010 9:", 12, true, "12.03.2010 09:", 13},
                      {"12.03.2010 25", 12, false, "", 0},
                      {"12.03.2010 13:45", -1, true, "12.03.2010 13:45", 15},
                  });
}

// Under "(>0;<130)" a caret of -1 judges the whole text, so "-5" fails on the minimum. With the
// caret at 2 the same text passes, because the minimum waits until the field is left. Only the
// text before the caret is judged, so "135" with caret 2 is read as "13".
TEST_F(MaskeTest, CheckNumber) {
    runCompletion("I 00;(>0;<130)", CheckNumber,
                  {
                      {"-5", -1, false, "", 0},
                      {"0", -1, true, "0", -1},
                      {"130", -1, true, "130", -1},
                      {"131", -1, false, "", 0},
                      {"+", -1, true, "+", 1},
                      {"-5", 2, true, "-5", 2}, // the minimum waits until the field is left
                      {"x", -1, false, "", 0},
                      {"135", 2, true, "135", 2}, // only the part before the caret counts
                  });
    // The decimal layout "###,##" keeps the leading blanks, and "12,5" is refused against the
    // maximum of 10.
    runCompletion("R 06;###,##(<10)", CheckNumber,
                  {
                      {"  3,", 4, true, "  3,", 4},
                      {"12,5", -1, false, "", 0},
                      {" 9,99", -1, true, " 9,99", -1},
                  });
}

// An empty text is valid for each of these masks, including an empty mask string. With the second
// argument false a text that can still become valid passes: "29.02.201" and "0" under a minimum of
// 1. "29.02.2011" fails in both modes.
TEST_F(MaskeTest, ValidateAndCharacters) {
    for (const char* mask :
         {"T 05;hh:mm", "D 10;TT.MM.JJJJ", "S 00;", "I 00;(>1;<5)", "R 00;(>1)", "A 03;aaa", "X 03;[A]", ""})
        EXPECT_TRUE(TMaskeRecord(QString::fromUtf8(mask)).Validate(QString(), true)) << mask;

    const TMaskeRecord date("D 10;TT.MM.JJJJ");
    EXPECT_TRUE(date.Validate(QStringLiteral("1.2.10"), true));
    EXPECT_FALSE(date.Validate(QStringLiteral("31.02.2010"), true));
    EXPECT_TRUE(date.Validate(QStringLiteral("29.02.201"), false));
    EXPECT_FALSE(date.Validate(QStringLiteral("29.02.2011"), false));
    EXPECT_FALSE(TMaskeRecord("I 00;(>1;<5)").Validate(QStringLiteral("0"), true));
    EXPECT_TRUE(TMaskeRecord("I 00;(>1;<5)").Validate(QStringLiteral("0"), false));

    // Letters in 'a' slots and digits in '#' slots; '-' is the fixed character at the fourth
    // position. A shorter text such as "ab" passes. "abc-1234" fails because it is longer than the
    // seven mask places.
    const TMaskeRecord text("A 07;aaa-###{4}");
    EXPECT_TRUE(text.CheckCharacters(QStringLiteral("äbc-123")));
    EXPECT_TRUE(text.CheckCharacters(QStringLiteral("ab")));
    EXPECT_FALSE(text.CheckCharacters(QStringLiteral("abc+123")));
    EXPECT_FALSE(text.CheckCharacters(QStringLiteral("ABC-12a")));
    EXPECT_FALSE(text.CheckCharacters(QStringLiteral("abc-1234")));
    // Both lower and upper case letters fit an 'A' slot, as long as the letter has an upper-case
    // form there. The 'a' slot case below shows a letter that fits 'a' but not 'A'.
    EXPECT_TRUE(TMaskeRecord("A 03;AAA").CheckCharacters(QStringLiteral("aÖz")));
    EXPECT_FALSE(TMaskeRecord("A 03;AAA").CheckCharacters(QStringLiteral("abß")));
    EXPECT_TRUE(TMaskeRecord("A 00;").CheckCharacters(QStringLiteral("anything at all")));
}

// CharFitsMaskChar also reports the character to store. 'A' stores the upper-case form, and the
// date, time and real masks turn other typed separators into their own: ',' and '-' become '.',
// and '.' becomes ':' or ','.
TEST_F(MaskeTest, CharacterClasses) {
    const TMaskeRecord date("D 10;TT.MM.JJJJ");
    const TMaskeRecord time("T 05;hh:mm");
    const TMaskeRecord real("R 06;###,##");
    const struct {
        QChar c, m;
        const TMaskeRecord* mask;
        bool fits;
        QChar stored;
    } cases[] = {
        {u'5', u'#', nullptr, true, u'5'},
        {u'x', u'#', nullptr, false, u'x'},
        {u'-', u'+', nullptr, true, u'-'},
        {u' ', u'+', nullptr, true, u' '},
        {u'5', u'+', nullptr, false, u'5'},
        {u'x', u'A', nullptr, true, u'X'},
        {QChar(228), u'A', nullptr, true, QChar(196)},
        {QChar(223), u'A', nullptr, false, QChar(223)},
        {QChar(223), u'a', nullptr, true, QChar(223)},
        {QChar(233), u'a', nullptr, false, QChar(233)},
        {u'?', u'z', nullptr, true, u'?'},
        {u'q', u'q', nullptr, true, u'q'},
        {u',', u'.', &date, true, u'.'},
        {u'-', u'.', &date, true, u'.'},
        {u':', u'.', &date, false, u':'},
        {u'.', u':', &time, true, u':'},
        {u'.', u',', &real, true, u','},
        {u'-', u',', &real, false, u'-'},
        {u'7', u'h', &time, true, u'7'},
    };
    // stored is compared even when the character does not fit, so a refused character must come
    // back unchanged in stored.
    for (const auto& c : cases) {
        QChar stored;
        EXPECT_EQ(CharFitsMaskChar(c.c, c.m, c.mask, stored), c.fits)
            << int(c.c.unicode()) << " " << int(c.m.unicode());
        EXPECT_EQ(stored, c.stored) << int(c.c.unicode());
    }
}

} // namespace
