/*
 * Checks rtf::toHtml, which turns RTF bytes into HTML paragraphs with bold and italic tags. The
 * cases cover Windows-1252 byte escapes and HTML escaping of special characters, skipped
 * destinations, non-RTF input that throws SurkError, broken input that still yields a result, and
 * the shipped disclosure file.
 */
#include "RtfReader.h"
#include "SurkError.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QString html(const char* rtf) { return rtf::toHtml(QByteArray(rtf)); }
} // namespace

TEST(RtfReader, ParagraphsBoldItalicAndWindows1252Escapes) {
    const QString h = html("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\b Fett} und {\\i kursiv}\\par "
                           "Gr\\'fc\\'dfe \\'80 \\endash  <x&y>\\par}");
    EXPECT_EQ(h, QStringLiteral("<p><b>Fett</b> und <i>kursiv</i></p>\n"
                                "<p>Grüße € – &lt;x&amp;y&gt;</p>\n"));
}

TEST(RtfReader, SkipsDestinationsAndUnicodeFallbacks) {
    const QString h = html("{\\rtf1{\\*\\generator X;}{\\info{\\title T}}\\uc1\\u8364?A\\b0\\par}");
    EXPECT_EQ(h, QStringLiteral("<p>€A</p>\n"));
}

TEST(RtfReader, RefusesNonRtfAndSurvivesBrokenInput) {
    EXPECT_THROW(html("Hallo"), SurkError);
    // Unbalanced groups, cut escapes and overlong words end in a result.
    for (const char* broken : {"{\\rtf1 {{{{ text", "{\\rtf1 }}}} text \\'", "{\\rtf1 \\'4",
                               "{\\rtf1 \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa12345678901234567890 x",
                               "{\\rtf1 \\u-99999999999999999999 x}", "{\\rtf1 \\"})
        EXPECT_NO_THROW(html(broken)) << broken;
}

TEST(RtfReader, ShippedDisclosureReads) {
    // SURK_DIST_DIR is pasted in front of the file name as a string literal, so the test reads the
    // file that is shipped rather than a copy.
    QFile f(QStringLiteral(SURK_DIST_DIR "/Disclosure.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString h = rtf::toHtml(f.readAll());
    EXPECT_TRUE(h.contains(QStringLiteral("<b>Haftung</b>")));
    EXPECT_TRUE(h.contains(QStringLiteral("Verfügung")));
}
