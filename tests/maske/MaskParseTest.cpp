/*
 * Tests how TMaskeRecord reads a mask string, prints it back, copies it, and what its accessors,
 * separators, engine templates and per-kind layouts return. A table of parse cases feeds one
 * parameterised test, which checks every parsed field and the printed form. The other tests use
 * the MaskeTest fixture, which restarts the engine and fixes the clock around each test. As the
 * cases show, a mask string is a kind letter, a two-digit length, a semicolon and the partial
 * mask, followed by optional [default], {fixed positions} and (>min;<max) parts.
 */
#include "MaskeTestSupport.h"

#include "SurkError.h"

#include <QList>

namespace {

// Flattens the fixed-position list into a QList so it compares with the expected values. A record
// without a list gives an empty QList, just like an emptied list, so the tests below check for
// null separately.
QList<int> positions(const TMaskeRecord& r) {
    QList<int> out;
    if (const TIntegerList* l = r.FixedPositions())
        for (int i = 0; i < l->Count(); ++i)
            out << l->Items(i);
    return out;
}

// One row of the table: the input, then the expected kind, partial mask, default, fixed positions
// and bounds, and finally the expected printed form.
struct ParseCase {
    const char* input;
    quint8 kind;
    const char* partial;
    const char* def;
    QList<int> fixed;
    double min;
    double max;
    const char* printed; // nullptr: same as input
};

// Mixing the fixture into the parameterised test gives each case a fresh engine and the fixed
// clock.
class MaskParse : public MaskeTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(MaskParse, ParsesAndPrints) {
    const ParseCase& c = GetParam();
    TMaskeRecord r;
    r.SetMaskString(QString::fromUtf8(c.input));
    EXPECT_EQ(r.Kind(), c.kind);
    EXPECT_EQ(r.PartialMask(), QString::fromUtf8(c.partial));
    // Length follows the partial mask actually read, not the announced digits: "A 09;abc" gives 3.
    EXPECT_EQ(r.Length(), r.PartialMask().size());
    EXPECT_EQ(r.Default(), QString::fromUtf8(c.def));
    EXPECT_EQ(positions(r), c.fixed);
    EXPECT_EQ(r.Minimum(), c.min);
    EXPECT_EQ(r.Maximum(), c.max);
    EXPECT_EQ(r.GetMaskString(), QString::fromUtf8(c.printed ? c.printed : c.input));
}

// These are the values a bound reads as when the ( ) part is absent or does not parse.
constexpr double lo = MaskNoMinimum;
constexpr double hi = MaskNoMaximum;

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskParse,
    ::testing::Values(
        ParseCase{"D 10;TT.MM.JJJJ", mkDate, "TT.MM.JJJJ", "", {}, lo, hi, nullptr},
        ParseCase{"I 00;(>0;<130)", mkInteger, "", "", {}, 0, 130, nullptr},
        ParseCase{"I 00;(>1;<2160)", mkInteger, "", "", {}, 1, 2160, nullptr},
        ParseCase{"A 00;", mkText, "", "", {}, lo, hi, nullptr},
        ParseCase{"d 08;TT.MM.JJ[today]", mkDate, "TT.MM.JJ", "today", {}, lo, hi, "D 08;TT.MM.JJ[today]"},
        ParseCase{"A 07;aaa-###{4}", mkText, "aaa-###", "", {4}, lo, hi, nullptr},
        ParseCase{"R 06;###,##(>-1.5)", mkReal, "###,##", "", {}, -1.5, hi, nullptr},
        ParseCase{"I 03;###(<999)", mkInteger, "###", "", {}, lo, 999, nullptr},
        ParseCase{"X 03;[A]", mkMark, "[A]", "", {}, lo, hi, nullptr},
        ParseCase{"T 05;hh:mm[now]", mkTime, "hh:mm", "now", {}, lo, hi, nullptr},
        ParseCase{"S 14;hh:mm TT.MM.JJ", mkTimeStamp, "hh:mm TT.MM.JJ", "", {}, lo, hi, nullptr},
        // The partial mask is taken whole by its length, whatever it contains.
        ParseCase{"A 04;a;(z(>2;<5)", mkText, "a;(z", "", {}, 2, 5, nullptr},
        // A shorter partial mask than announced gives the shorter length.
        ParseCase{"A 09;abc", mkText, "abc", "", {}, lo, hi, "A 03;abc"},
        // Unknown letter: kind 0, partial mask kept, printed as nothing.
        ParseCase{"Q 02;ab", mkNone, "ab", "", {}, lo, hi, ""},
        // "]" before "[" gives no default.
        ParseCase{"D 02;TT]x[", mkDate, "TT", "", {}, lo, hi, "D 02;TT"},
        // Items that are not numbers are skipped, the rest keeps its order.
        ParseCase{"A 05;zzzzz{3, x,1 \"5\"}", mkText, "zzzzz", "", {3, 1, 5}, lo, hi, "A 05;zzzzz{3,1,5}"},
        // A bound that does not read is absent.
        ParseCase{"I 00;(>abc;<7)", mkInteger, "", "", {}, lo, 7, "I 00;(<7)"},
        ParseCase{"  I 00;[5]{2}(>0.25)  ", mkInteger, "", "5", {2}, 0.25, hi, "I 00;[5]{2}(>0.25)"},
        ParseCase{"R 00;(>1e20)", mkReal, "", "", {}, 1e20, hi, "R 00;(>1E20)"},
        ParseCase{"", mkNone, "", "", {}, lo, hi, ""}));

// The length "x1" is not an integer, so SurkError is thrown. The kind has already become date by
// then, but the partial mask, default, fixed positions and maximum keep their values from the
// earlier mask.
TEST_F(MaskeTest, BadLengthFailsAndKeepsTheEarlierMask) {
    TMaskeRecord r("I 03;###[1]{2}(>0;<5)");
    try {
        r.SetMaskString(QStringLiteral("D x1;TT"));
        FAIL() << "no error";
    } catch (const SurkError& e) {
        // The engine's German message is compared character for character.
        EXPECT_EQ(e.message(), QStringLiteral("'x1' ist kein gültiger Integerwert"));
    }
    EXPECT_EQ(r.Kind(), mkDate);
    EXPECT_EQ(r.PartialMask(), QStringLiteral("###"));
    EXPECT_EQ(r.Default(), QStringLiteral("1"));
    EXPECT_EQ(positions(r), QList<int>{2});
    EXPECT_EQ(r.Maximum(), 5);
}

TEST_F(MaskeTest, NewMaskStringReplacesEverythingOfTheOldOne) {
    TMaskeRecord r("I 03;###[1]{2}(>0;<130)");
    r.SetMaskString(QStringLiteral("I 00;(>1)"));
    EXPECT_EQ(r.GetMaskString(), QStringLiteral("I 00;(>1)"));
    // The earlier list object survives a new mask with no { } part and is only emptied. A blank
    // string, further down, removes it entirely.
    EXPECT_NE(r.FixedPositions(), nullptr); // an earlier list stays, emptied
    EXPECT_EQ(r.FixedPositions()->Count(), 0);

    // "(" without ")" keeps the bounds as they were.
    r.SetMaskString(QStringLiteral("I 00;(>5"));
    // Still 1 from "(>1)", because the unclosed "(>5" is ignored.
    EXPECT_EQ(r.Minimum(), 1);

    r.SetMaskString(QStringLiteral(" \t "));
    EXPECT_EQ(r.Kind(), mkNone);
    EXPECT_EQ(r.FixedPositions(), nullptr);
    EXPECT_FALSE(r.HasMinimum());
    EXPECT_EQ(r.GetMaskString(), QString());
}

// dst first builds a date layout through AddDatum, so Assign has to replace a record that already
// holds a layout of another kind.
TEST_F(MaskeTest, AssignCopiesOrResets) {
    TMaskeRecord src("A 07;aaa-###[x]{4}(>1;<2)");
    TMaskeRecord dst("D 10;TT.MM.JJJJ");
    dst.AddDatum();
    dst.Assign(&src);
    EXPECT_EQ(dst.GetMaskString(), src.GetMaskString());
    src.SetMaskString(QStringLiteral("A 01;a"));
    // src was changed after the copy, yet dst still reads 4, so Assign gave dst its own list.
    EXPECT_EQ(dst.FixedPos(0), 4); // own copy of the list

    dst.Assign(nullptr);
    EXPECT_EQ(dst.Kind(), mkNone);
    EXPECT_EQ(dst.Length(), 0);
    EXPECT_EQ(dst.FixedPositions(), nullptr);
    EXPECT_FALSE(dst.HasMaximum());
}

TEST_F(MaskeTest, CharacterAccessors) {
    // Positions are 1-based. Position 4 holds '-', 9 lies past the seven characters, and 0 lies
    // below 1, so FixedChar gives a null QChar for the last two. FixedPos with an index outside
    // the list gives -1.
    TMaskeRecord r("A 07;aaa-###{4,9,0}");
    EXPECT_EQ(r.MaskChar(1), QChar(u'a'));
    EXPECT_EQ(r.MaskChar(8), QChar());
    EXPECT_EQ(r.FixedPos(0), 4);
    EXPECT_EQ(r.FixedPos(3), -1);
    EXPECT_EQ(r.FixedPos(-1), -1);
    EXPECT_EQ(r.FixedChar(0), QChar(u'-'));
    EXPECT_EQ(r.FixedChar(1), QChar()); // beyond the partial mask
    EXPECT_EQ(r.FixedChar(2), QChar()); // below 1
    EXPECT_EQ(TMaskeRecord().FixedPos(0), -1);
}

TEST_F(MaskeTest, Separators) {
    EXPECT_EQ(TMaskeRecord("D 10;TT.MM.JJJJ").GetDateSeparator(), QChar(u'.'));
    EXPECT_EQ(TMaskeRecord("D 10;TT/MM/JJJJ").GetDateSeparator(), QChar(u'/'));
    // With no separator in the mask, the default '.' is used; the decimal default ',' below works
    // the same way.
    EXPECT_EQ(TMaskeRecord("D 02;TT").GetDateSeparator(), QChar(u'.')); // locale fallback
    EXPECT_EQ(TMaskeRecord("D 00;").GetDateSeparator(), QChar(u'.'));
    EXPECT_EQ(TMaskeRecord("T 05;hh-mm").GetTimeSeparator(), QChar(u'-'));
    EXPECT_EQ(TMaskeRecord("S 16;TT.MM.JJJJ hh:mm").GetTimeSeparator(), QChar(u':'));
    EXPECT_EQ(TMaskeRecord("S 16;TT.MM.JJJJ hh:mm").GetDateSeparator(), QChar(u'.'));
    EXPECT_EQ(TMaskeRecord("R 06;###.##").GetDecimalSeparator(), QChar(u'.'));
    EXPECT_EQ(TMaskeRecord("R 00;").GetDecimalSeparator(), QChar(u','));
    EXPECT_EQ(GetDateSeparator(nullptr), QChar(u'.'));
    EXPECT_EQ(GetTimeSeparator(nullptr), QChar(u':'));
    EXPECT_EQ(GetDecimalSeparator(nullptr), QChar(u','));
    EXPECT_EQ(TMaskeRecord("S 16;TT.MM.JJJJ hh:mm").SplitChar(), QChar(u' '));
    EXPECT_EQ(TMaskeRecord("D 10;TT.MM.JJJJ").SplitChar(), QChar());

    // Asking a mask of another kind for a separator throws SurkError. Member-function pointers let
    // one loop cover all three getters.
    struct {
        const char* mask;
        QChar (TMaskeRecord::*get)() const;
        const char* message;
    } errors[] = {
        {"I 00;", &TMaskeRecord::GetDateSeparator, "\"I 00;\" ist keine Date-Maske (GetDateSeparator !"},
        {"D 02;TT", &TMaskeRecord::GetTimeSeparator, "\"D 02;TT\" ist keine Zeit-Maske (GetTimeSeparator !"},
        {"I 00;(<5)", &TMaskeRecord::GetDecimalSeparator,
         "\"I 00;(<5)\" ist keine Real-Maske (GetDecimalSeparator !"},
    };
    for (const auto& e : errors) {
        TMaskeRecord r(QString::fromUtf8(e.mask));
        try {
            (r.*e.get)();
            // ADD_FAILURE rather than FAIL, so the loop goes on to the remaining masks.
            ADD_FAILURE() << e.mask;
        } catch (const SurkError& err) {
            EXPECT_EQ(err.message(), QString::fromUtf8(e.message));
        }
    }
}

TEST_F(MaskeTest, EngineTemplates) {
    EXPECT_EQ(DateTemplate().PartialMask(), QStringLiteral("TT.MM.JJ"));
    EXPECT_EQ(TimeTemplate().PartialMask(), QStringLiteral("hh:mm"));
    EXPECT_EQ(TimeStampTemplate().PartialMask(), QStringLiteral("hh:mm TT.MM.JJ"));
    EXPECT_EQ(TimeStampTemplate().Kind(), mkTimeStamp);
    EXPECT_EQ(IntegerTemplate().Length(), 0);
    EXPECT_EQ(RealTemplate().Kind(), mkReal);
    // Insert mode is on because SetUp called MaskEngineStart.
    EXPECT_TRUE(InsertMode());
}

TEST_F(MaskeTest, Layouts) {
    TMaskeRecord date("D 10;TT.MM.JJJJ");
    const TAddDatum* d = date.AddDatum();
    EXPECT_EQ(d->PartKind[0], TAddDatum::pkDay);
    // In "TT.MM.JJJJ" the parts start at 1, 4 and 7, counted from 1.
    EXPECT_EQ(d->PartPos[1], 4);
    EXPECT_EQ(d->PartKind[2], TAddDatum::pkYear4);
    EXPECT_EQ(d->PartPos[2], 7);

    // Fixed positions are skipped when the parts are located.
    TMaskeRecord fixed("T 06;<hh:mm{1}");
    // Position 1 ('<') is fixed, so hours are found at 2 and minutes at 5.
    EXPECT_EQ(fixed.AddZeit()->PartPos[0], 2);
    EXPECT_EQ(fixed.AddZeit()->PartPos[1], 5);

    TMaskeRecord real("R 06;###,##");
    EXPECT_EQ(real.AddReal()->Width, 6);
    EXPECT_EQ(real.AddReal()->DecimalSeparator, QChar(u','));
    // In "###,##" the comma is the fourth of six characters, leaving two decimals.
    EXPECT_EQ(real.AddReal()->SeparatorPos, 4);
    EXPECT_EQ(real.AddReal()->Decimals, 2);
    // Integer and real masks share one layout object.
    EXPECT_EQ(real.AddInteger(), real.AddReal());

    TMaskeRecord ts("S 16;TT.MM.JJJJ hh:mm");
    const TAddTimeStamp* t = ts.AddTimeStamp();
    EXPECT_FALSE(t->TimeFirst);
    // The space at position 11 splits the date from the time. Time positions count within the
    // sub-mask "hh:mm", so minutes are at 4.
    EXPECT_EQ(t->SplitPos, 11);
    EXPECT_EQ(t->SubMask->PartialMask(), QStringLiteral("hh:mm"));
    EXPECT_EQ(t->TimePart->PartPos[1], 4);
    // On a time stamp, AddDatum returns the time-stamp layout itself, and AddZeit returns its time
    // part.
    EXPECT_EQ(ts.AddDatum(), t);
    EXPECT_EQ(ts.AddZeit(), t->TimePart.get());

    // A layout of another kind already in place is a programming fault.
    EXPECT_THROW(date.AddZeit(), SurkError);
    // After the partial mask is changed, a time layout can be built on the same record without a
    // throw.
    date.SetPartialMask(QStringLiteral("TT.MM"));
    EXPECT_NO_THROW(date.AddZeit());
}

} // namespace
