/*
 * Checks describeMaskFormat, which gives the expected input format of a mask in words. A date,
 * time or text mask gives its partial mask without default or length suffixes. Numbers give "ganze
 * Zahl" or "Zahl" with inclusive bounds written in German decimal notation.
 */
#include "MaskDescription.h"
#include "MaskeTestSupport.h"

namespace {

struct DescriptionCase {
    const char* mask;
    const char* description;
};

// Joins the shared mask fixture with a parameter of mask string and expected description.
class MaskDescription : public MaskeTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(MaskDescription, TellsTheFormatInWords) {
    TMaskeRecord r;
    // The record is built empty and then given its mask by SetMaskString.
    r.SetMaskString(QString::fromUtf8(GetParam().mask));
    EXPECT_EQ(describeMaskFormat(&r), QString::fromUtf8(GetParam().description));
}

// Bounds are inclusive, so they read "von ... bis".
INSTANTIATE_TEST_SUITE_P(Masks, MaskDescription,
                         ::testing::Values(DescriptionCase{"D 10;TT.MM.JJJJ", "TT.MM.JJJJ"},
                                           DescriptionCase{"D 08;TT.MM.JJ[today]", "TT.MM.JJ"},
                                           DescriptionCase{"I 00;(>1;<2160)", "ganze Zahl von 1 bis 2160"},
                                           DescriptionCase{"I 00;(>0;<130)", "ganze Zahl von 0 bis 130"},
                                           DescriptionCase{"I 00;(>-5)", "ganze Zahl ab -5"},
                                           DescriptionCase{"I 00;(<99999)", "ganze Zahl bis 99999"},
                                           DescriptionCase{"I 00;", "ganze Zahl"},
                                           DescriptionCase{"R 00;(>0.5;<12.25)", "Zahl von 0,5 bis 12,25"},
                                           DescriptionCase{"T 05;hh:mm", "hh:mm"},
                                           DescriptionCase{"A 07;aaa-###{4}", "aaa-###"},
                                           DescriptionCase{"A 00;", ""}, DescriptionCase{"", ""}));

// A null record gives an empty description.
TEST_F(MaskDescription, NoMaskAndTheKindTemplate) {
    EXPECT_EQ(describeMaskFormat(nullptr), QString());
    // A date mask without a partial mask is typed after the built-in template.
    TMaskeRecord r(QStringLiteral("D 00;"));
    // Here the description is whatever partial mask DateTemplate holds, and it must not be empty.
    EXPECT_EQ(describeMaskFormat(&r), DateTemplate().PartialMask());
    EXPECT_FALSE(describeMaskFormat(&r).isEmpty());
}

} // namespace
