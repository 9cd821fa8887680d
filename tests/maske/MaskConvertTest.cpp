/*
 * Tests conversion between mask texts and values: dates as day numbers, times as seconds or day
 * fractions, time stamps, integers, reals and check marks. It also covers normalizing a text in
 * place, stripping and filling fixed characters, defaults written into an empty field, and the two
 * rules that complete a two-digit year. Expected error messages are matched word for word through
 * errorOf.
 */
#include "MaskeTestSupport.h"

#include "SurkError.h"

namespace {

// NormalizeText rewrites its argument in place, so the helper works on a copy and returns it.
QString normalized(const TMaskeRecord& mask, const QString& text) {
    QString s = text;
    mask.NormalizeText(s);
    return s;
}

// Returns the message of a thrown SurkError, or the marker text when nothing is thrown. Other
// exception types are not caught and leave the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const SurkError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// The two messages the date and time conversions throw for texts or values they cannot convert.
const QString DateError = QStringLiteral("Ungültiges Argument für Datumskodierung");
const QString TimeError = QStringLiteral("Ungültiges Argument für Zeitkodierung");

// "61" becomes 1961 and "60" becomes 2060 under the century rule. A missing year reads as 1, so
// "5.3" is 5 March of year 1. "1203.2010" reads day 12 and month 03 without the first separator.
// The empty text gives the day of 01.01.0001 but normalizes to empty.
TEST_F(MaskeTest, DateTextsWithFourDigitYear) {
    const TMaskeRecord m("D 10;TT.MM.JJJJ");
    struct {
        const char* text;
        int y, mo, d;
        const char* normal;
    } cases[] = {
        {"1.2.10", 2010, 2, 1, "01.02.2010"},
        {"31.12.99", 1999, 12, 31, "31.12.1999"},
        {"01.01.61", 1961, 1, 1, "01.01.1961"},
        {"01.01.60", 2060, 1, 1, "01.01.2060"},
        {"5.3", 1, 3, 5, "05.03.0001"},
        {"1203.2010", 2010, 3, 12, "12.03.2010"},
        {"29.02.2012", 2012, 2, 29, "29.02.2012"},
        {"31.12.9999", 9999, 12, 31, "31.12.9999"},
        {"", 1, 1, 1, ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m.TextToDate(text), dayNumber(c.y, c.mo, c.d));
        EXPECT_EQ(normalized(m, text), QString::fromUtf8(c.normal));
    }
    // -693593 is the day number that DateToText turns into 01.01.0001, further down.
    EXPECT_EQ(m.TextToInteger(QString()), -693593);
    // A text of blanks is left as it is and raises no error.
    EXPECT_EQ(normalized(m, QStringLiteral("   ")), QStringLiteral("   "));
    // Day 31 in February, day 0, month 13 and year 0 each throw the date error, and normalizing
    // throws as well.
    for (const char* bad : {"31.02.2010", "00.01.2010", "01.13.2010", "01.01.0000"})
        EXPECT_EQ(errorOf([&] { m.TextToDate(QString::fromUtf8(bad)); }), DateError) << bad;
    EXPECT_THROW(normalized(m, QStringLiteral("31.02.2010")), SurkError);
}

// DateToText writes only two year digits. A one-digit year "5" stays year 5, while "61" is
// completed to 1961.
TEST_F(MaskeTest, DateTextsWithTwoDigitYear) {
    const TMaskeRecord m("D 08;TT.MM.JJ");
    EXPECT_EQ(m.DateToText(dayNumber(2010, 2, 1)), QStringLiteral("01.02.10"));
    EXPECT_EQ(m.TextToDate(QStringLiteral("01.01.5")), dayNumber(5, 1, 1));
    EXPECT_EQ(m.TextToDate(QStringLiteral("01.01.61")), dayNumber(1961, 1, 1));
    // Without partial mask the date template's layout applies.
    EXPECT_EQ(TMaskeRecord("D 00;").DateToText(dayNumber(2010, 10, 8)), QStringLiteral("08.10.10"));
}

// The day numbers run from -693593 (01.01.0001) up to the last day that still round-trips in
// EveryCalendarDayRoundTrips; one past either end throws. MaskNoMinimum and MaskNoValue stand for
// no value and give an empty text.
TEST_F(MaskeTest, DateValuesOutsideTheCalendarFail) {
    const TMaskeRecord m("D 10;TT.MM.JJJJ");
    EXPECT_EQ(m.DateToText(-693593), QStringLiteral("01.01.0001"));
    EXPECT_EQ(errorOf([&] { m.DateToText(-693594); }), DateError);
    EXPECT_EQ(errorOf([&] { m.DateToText(2958466); }), DateError);
    EXPECT_EQ(errorOf([&] { m.DayNumberToText(2147483647); }), DateError);
    EXPECT_EQ(m.DateToText(MaskNoMinimum), QString());
    EXPECT_EQ(m.DayNumberToText(MaskNoValue), QString());
    EXPECT_EQ(m.IntegerToText(static_cast<int>(dayNumber(2010, 3, 12))), QStringLiteral("12.03.2010"));
    // TextToDayNumber gives the same day count that IntegerToText reads, 40249 for this date.
    EXPECT_EQ(m.TextToDayNumber(QStringLiteral("12.03.2010")), 40249);
}

// SecondsToText writes the sign and then whole minutes, so -90 s gives "-00:01", and hours do not
// wrap at 24. TextToSeconds carries overlong minutes: 12 h 94 min is 12*3600 + 94*60 = 48840,
// which normalizes to "13:34". TextToTime refuses such text and 24:00, and gives the fraction of a
// day, 0.75 for 18:00.
TEST_F(MaskeTest, TimeTexts) {
    const TMaskeRecord hm("T 05;hh:mm");
    EXPECT_EQ(hm.SecondsToText(-90), QStringLiteral("-00:01"));
    EXPECT_EQ(hm.SecondsToText(25 * 3600), QStringLiteral("25:00"));
    EXPECT_EQ(hm.SecondsToText(-2147483647), QString());
    EXPECT_EQ(hm.TextToSeconds(QStringLiteral("12:94")), 48840);
    EXPECT_EQ(normalized(hm, QStringLiteral("12:94")), QStringLiteral("13:34"));
    EXPECT_EQ(normalized(hm, QStringLiteral("9:5")), QStringLiteral("09:05"));
    EXPECT_EQ(errorOf([&] { hm.TextToTime(QStringLiteral("12:94")); }), TimeError);
    EXPECT_EQ(errorOf([&] { hm.TextToTime(QStringLiteral("24:00")); }), TimeError);
    EXPECT_DOUBLE_EQ(hm.TextToTime(QStringLiteral("18:00")), 0.75);
    EXPECT_EQ(hm.IntegerToText(3600), QStringLiteral("01:00"));

    const TMaskeRecord hms("T 08;hh:mm:ss");
    // Only the fraction of the day is written: 40000.25 gives 06:00:00.
    EXPECT_EQ(hms.TimeToText(0.5 + 1.0 / 86400), QStringLiteral("12:00:01"));
    EXPECT_EQ(hms.TimeToText(40000.25), QStringLiteral("06:00:00"));
    EXPECT_EQ(hms.TimeToText(MaskNoMinimum), QString());
    EXPECT_EQ(TMaskeRecord("T 00;").TimeToText(0.75), QStringLiteral("18:00"));
}

TEST_F(MaskeTest, TimeStampTexts) {
    const TMaskeRecord dateFirst("S 16;TT.MM.JJJJ hh:mm");
    // A time stamp value is a day number plus the fraction of the day: 13:45 adds 825/1440.
    const double v = dayNumber(2010, 3, 12) + (13 * 60 + 45) / 1440.0;
    EXPECT_DOUBLE_EQ(dateFirst.TextToTimeStamp(QStringLiteral("12.03.2010 13:45")), v);
    EXPECT_EQ(dateFirst.TimeStampToText(v), QStringLiteral("12.03.2010 13:45"));
    EXPECT_EQ(normalized(dateFirst, QStringLiteral("1.3.10 9:5")), QStringLiteral("01.03.2010 09:05"));
    // Before 30 December 1899 the time of day still belongs to the same day.
    EXPECT_EQ(normalized(dateFirst, QStringLiteral("01.03.1850 21:05")), QStringLiteral("01.03.1850 21:05"));

    // Without a partial mask the time comes first and the year has two digits.
    const TMaskeRecord timeFirst("S 00;");
    EXPECT_EQ(timeFirst.TimeStampToText(v), QStringLiteral("13:45 12.03.10"));
    EXPECT_DOUBLE_EQ(timeFirst.TextToTimeStamp(QStringLiteral("13:45 12.03.10")), v);
    EXPECT_EQ(errorOf([&] { dateFirst.TextToTimeStamp(QStringLiteral("12.03.2010 25:00")); }), TimeError);
}

// A valid integer loses its outer blanks. Text that cannot be read, or a value too large to hold,
// gives MaskNoValue, which writes as an empty text. "###" right-aligns 7 to "  7". The free
// function without a mask refuses a leading blank.
TEST_F(MaskeTest, NumberTexts) {
    const TMaskeRecord age("I 00;(>0;<130)");
    EXPECT_EQ(normalized(age, QStringLiteral(" 42 ")), QStringLiteral("42"));
    EXPECT_EQ(age.TextToInteger(QStringLiteral("abc")), MaskNoValue);
    EXPECT_EQ(normalized(age, QStringLiteral("abc")), QString());
    EXPECT_EQ(age.TextToInteger(QStringLiteral("99999999999")), MaskNoValue);
    EXPECT_EQ(age.IntegerToText(MaskNoValue), QString());
    EXPECT_EQ(TMaskeRecord("I 03;###").IntegerToText(7), QStringLiteral("  7"));
    EXPECT_EQ(TextToInteger(nullptr, QStringLiteral("12")), 12);
    EXPECT_EQ(TextToInteger(nullptr, QStringLiteral(" 12")), MaskNoValue);

    const TMaskeRecord money("R 06;###,##");
    // "###,##" writes two decimals with a comma, padded to six places. With a point mask -1.257
    // rounds to " -1.26". "R 00;" defaults to a comma and two decimals, and reads unreadable text
    // as MaskNoMinimum.
    EXPECT_EQ(money.RealToText(3.5), QStringLiteral("  3,50"));
    EXPECT_DOUBLE_EQ(money.TextToReal(QStringLiteral("  3,50")), 3.5);
    const TMaskeRecord point("R 06;###.##");
    EXPECT_EQ(point.RealToText(-1.257), QStringLiteral(" -1.26"));
    EXPECT_DOUBLE_EQ(point.TextToReal(QStringLiteral("12.25")), 12.25);
    EXPECT_EQ(TMaskeRecord("R 00;").RealToText(2), QStringLiteral("2,00"));
    EXPECT_EQ(TMaskeRecord("R 00;").TextToReal(QStringLiteral("x")), MaskNoMinimum);
    EXPECT_DOUBLE_EQ(TextToReal(nullptr, QStringLiteral("-0,5")), -0.5);
    EXPECT_EQ(money.RealToText(MaskNoMinimum), QString());
}

// The mark character follows the case of the mask slot: 'A' writes "X", and only an upper-case X
// counts as marked. Normalizing "[x]" therefore clears the mark.
TEST_F(MaskeTest, CheckMarks) {
    const TMaskeRecord upper("X 03;[A]");
    EXPECT_EQ(upper.MarkToText(true), QStringLiteral("[X]"));
    EXPECT_EQ(upper.MarkToText(false), QStringLiteral("[ ]"));
    EXPECT_TRUE(upper.TextIsMarked(QStringLiteral("[X]")));
    EXPECT_FALSE(upper.TextIsMarked(QStringLiteral("[x]")));
    EXPECT_EQ(normalized(upper, QStringLiteral("[x]")), QStringLiteral("[ ]"));

    const TMaskeRecord lower("X 01;a");
    EXPECT_EQ(lower.MarkToText(true), QStringLiteral("x"));
    EXPECT_TRUE(lower.TextIsMarked(QStringLiteral("x")));
    EXPECT_FALSE(lower.TextIsMarked(QStringLiteral("X")));
    EXPECT_EQ(TMaskeRecord("X 00;").MarkToText(true), QStringLiteral("X"));
    EXPECT_EQ(TMaskeRecord("X 00;").MarkToText(false), QStringLiteral(" "));
}

// StripFixedChars throws when another character stands where '-' belongs, naming position 4.
// FillFixedChars inserts the fixed character and cuts the text to the mask length, so "abc12345"
// becomes "abc-123". A text too short to reach the fixed character is left as it is.
TEST_F(MaskeTest, FixedCharacters) {
    const TMaskeRecord m("A 07;aaa-###{4}");
    QString s = QStringLiteral("abc-123");
    m.StripFixedChars(s);
    EXPECT_EQ(s, QStringLiteral("abc123"));
    EXPECT_EQ(errorOf([&] {
                  QString t = QStringLiteral("abc+123");
                  m.StripFixedChars(t);
              }),
              QStringLiteral("\"-\" ist nicht an der Stelle 4 in String \"abc+123\""));
    s = QStringLiteral("abc");
    m.AppendFixedChars(s);
    EXPECT_EQ(s, QStringLiteral("abc-"));
    EXPECT_EQ(m.FillFixedChars(QStringLiteral("abc123")), QStringLiteral("abc-123"));
    EXPECT_EQ(m.FillFixedChars(QStringLiteral("abc-123")), QStringLiteral("abc-123"));
    EXPECT_EQ(m.FillFixedChars(QStringLiteral("abc12345")), QStringLiteral("abc-123"));
    EXPECT_EQ(m.FillFixedChars(QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(TMaskeRecord("D 10;TT.MM.JJJJ").FillFixedChars(QStringLiteral("12.03.20100")),
              QStringLiteral("12.03.2010"));

    // Fixed characters around a number are written around its value.
    const TMaskeRecord euro("I 04;###%{4}");
    EXPECT_EQ(euro.TextToInteger(QStringLiteral(" 12%")), 12);
    EXPECT_EQ(euro.IntegerToText(12), QStringLiteral(" 12%"));
}

// A mask with a default, the text ApplyDefault gives an empty field, and the caret and selection
// it leaves.
struct DefaultCase {
    const char* mask;
    const char* text;
    int caret;
    int sel;
};

// Keywords in brackets are matched without regard to case, and the expected texts assume the clock
// at 8 October 2010, 13:45. A keyword fills the field and selects all of it. A word that is no
// keyword is written as it is, with caret and selection 0, and "later" leaves the field empty.
TEST_F(MaskeTest, ApplyDefault) {
    const DefaultCase cases[] = {
        {"D 10;TT.MM.JJJJ[ToDaY]", "08.10.2010", 0, 10},
        {"D 10;TT.MM.JJJJ[now]", "08.10.2010", 0, 10},
        {"D 10;TT.MM.JJJJ[yesterday]", "07.10.2010", 0, 10},
        {"D 10;TT.MM.JJJJ[TOMORROW]", "09.10.2010", 0, 10},
        {"D 10;TT.MM.JJJJ[heute]", "heute", 0, 0},
        {"T 05;hh:mm[Now]", "13:45", 0, 5},
        {"T 05;hh:mm[12:00]", "12:00", 0, 0},
        {"S 14;hh:mm TT.MM.JJ[today now]", "13:45 08.10.10", 0, 14},
        {"S 14;hh:mm TT.MM.JJ[tomorrow]", "00:00 09.10.10", 0, 14},
        {"S 14;hh:mm TT.MM.JJ[later]", "", 0, 0},
        {"X 01;a[x]", "X", 0, 0},
        {"X 01;a[-]", "", 0, 0},
        {"A 07;aaa-###[abc]{4}", "abc", 4, 0},
        {"I 00;[7]", "7", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const TMaskeRecord m(QString::fromUtf8(c.mask));
        QString text;
        int caret = 3, sel = 3;
        m.ApplyDefault(text, caret, sel);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(caret, c.caret);
        EXPECT_EQ(sel, c.sel);
    }
    // Without a default, the text, caret and selection stay as they were.
    QString text;
    int caret = 3, sel = 2;
    TMaskeRecord("D 10;TT.MM.JJJJ").ApplyDefault(text, caret, sel);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(caret, 3);
    EXPECT_EQ(sel, 2);
}

// Two-digit years reach up to 50 years past the clock year: with the clock in 2010, 60 gives 2060
// and 61 gives 1961. With the clock in 2001, 51 gives 2051 and 52 gives 1952.
TEST_F(MaskeTest, CenturyFollowsTheClock) {
    EXPECT_EQ(CenturyYear(60), 2060);
    EXPECT_EQ(CenturyYear(61), 1961);
    appclock::setFixed(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    EXPECT_EQ(CenturyYear(51), 2051);
    EXPECT_EQ(CenturyYear(52), 1952);
    EXPECT_EQ(TMaskeRecord("D 10;TT.MM.JJJJ").TextToDate(QStringLiteral("1.1.52")), dayNumber(1952, 1, 1));
}

// Dates of the past complete a two-digit year to the latest year not after the current one
// (a birth in 1955 typed as 55), on leaving and while typing (29 February of a leap year),
// and a mask string assigned afterwards keeps the rule; other dates keep the century rule.
TEST_F(MaskeTest, PastYearsForDatesOfThePast) {
    // With the clock in 2026, NotAfterThisYear turns 27 into 1927, because 2027 lies after this
    // year. The century rule gives 2027.
    appclock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    TMaskeRecord past("D 10;TT.MM.JJJJ");
    past.SetYearCompletion(TYearCompletion::NotAfterThisYear);
    const TMaskeRecord century("D 10;TT.MM.JJJJ");
    const struct {
        const char* text;
        const char* past;
        const char* century;
    } cases[] = {
        {"15.06.55", "15.06.1955", "15.06.2055"},   {"1.1.26", "01.01.2026", "01.01.2026"},
        {"1.1.27", "01.01.1927", "01.01.2027"},     {"31.12.00", "31.12.2000", "31.12.2000"},
        {"15.06.1955", "15.06.1955", "15.06.1955"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString p = QString::fromLatin1(c.text), q = p;
        past.NormalizeText(p);
        century.NormalizeText(q);
        EXPECT_EQ(p, QString::fromLatin1(c.past));
        EXPECT_EQ(q, QString::fromLatin1(c.century));
    }
    // 29 February: 28 becomes 1928, a leap year; 29 becomes 1929, none.
    QString result;
    EXPECT_TRUE(MaskTextAccepted(QStringLiteral("29.02.28"), &past, result));
    EXPECT_EQ(result, QStringLiteral("29.02.1928"));
    EXPECT_FALSE(MaskTextAccepted(QStringLiteral("29.02.29"), &past, result));

    // Assign copies the rule and a later SetMaskString keeps it. Assigning nullptr resets the rule
    // to Century.
    TMaskeRecord copy;
    copy.Assign(&past);
    copy.SetMaskString(QStringLiteral("D 10;TT.MM.JJJJ"));
    EXPECT_EQ(copy.YearCompletion(), TYearCompletion::NotAfterThisYear);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.YearCompletion(), TYearCompletion::Century);
}

// Every calendar day survives the trip through the field's text.
TEST_F(MaskeTest, EveryCalendarDayRoundTrips) {
    const TMaskeRecord m("D 10;TT.MM.JJJJ");
    int failures = 0;
    // The loop stops after five failures, so a broken conversion does not report millions of days.
    for (int day = -693593; day <= 2958465 && failures < 5; ++day) {
        const QString text = m.DateToText(day);
        if (text.size() != 10 || m.TextToDate(text) != day) {
            ADD_FAILURE() << "day " << day << " -> " << text.toStdString();
            ++failures;
        }
    }
}

} // namespace
