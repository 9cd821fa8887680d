/*
 * Tests the INI layer. ScrambleText/UnscrambleText turn each character into a six-character
 * numeric group and back. TDynBufferIniFile reads and edits private-profile style files through a
 * growable read buffer. TCodeDecodeIniFile adds a scrambled mode, which DecideCodingMode sets from
 * a marker stored under DECODER_SECTION. Files are set up as raw bytes through TempFolder and read
 * through the classes, and written bytes are compared exactly, so the tests fix both the parsing
 * rules and the on-disk format, including cp1252 encoding and kept line ends.
 */
#include "DeCodeIni.h"

#include "Cp1252.h"
#include "SurkError.h"
#include "TestFiles.h"

#include <QStringList>

namespace {

// Section that writeScrambled fills and that most CodeDecode tests read from.
const QString Sec = QStringLiteral("S");

// A scrambled file holding the given plain values in section S (and Decoder_Key).
QString writeScrambled(const TempFolder& dir, const QList<std::pair<QString, QString>>& values,
                       const QString& marker = QLatin1String(DecoderMarkerText)) {
    const QString p = dir.path(QStringLiteral("coded.ini"));
    TCodeDecodeIniFile ini(p);
    // The marker goes in first, then each value is handed over as plain text; the CodeDecode tests
    // check that the resulting bytes hold none of that text.
    ini.WriteIniValue(QStringLiteral("DECODER_SECTION"), QStringLiteral("Decoder_Key"), marker);
    for (const auto& [key, value] : values)
        ini.WriteIniValue(Sec, key, value);
    return p;
}

// Decodes every byte value 0..255 through cp1252, so one round trip covers the whole code page.
QString allBytes() {
    QByteArray b;
    for (int c = 0; c < 256; ++c)
        b += char(c);
    return cp1252::decode(b);
}

} // namespace

// Each character becomes six output characters, e.g. "A" gives 6 and the 256-character text gives
// 1536. The result must differ from the input and unscramble back exactly, up to the
// ScrambleMaxLength bound.
TEST(Scramble, RoundTripsEveryByteUpToTheLengthBound) {
    const QList<QString> texts = {
        QStringLiteral("A"),
        QStringLiteral("Größe 5 € – Übelkeit"),
        allBytes(),
        QString(ScrambleMaxLength, QChar(u'ÿ')),
    };
    for (const QString& t : texts) {
        const QString s = ScrambleText(t);
        EXPECT_EQ(s.size(), 6 * t.size());
        EXPECT_NE(s, t);
        EXPECT_EQ(UnscrambleText(s), t);
    }
    EXPECT_GE(ScrambleMaxLength, 255) << "labels of a few hundred characters must fit";
}

TEST(Scramble, EmptyAndIncompleteGroups) {
    EXPECT_EQ(ScrambleText(QString()), QString());
    EXPECT_EQ(UnscrambleText(QString()), QString());
    // "ABC" scrambles to 18 characters. Dropping the last one leaves two whole groups, so only
    // "AB" comes back, and 5 characters are less than one group, so nothing does: an incomplete
    // trailing group is dropped, not rejected.
    const QString abc = ScrambleText(QStringLiteral("ABC"));
    EXPECT_EQ(UnscrambleText(abc.chopped(1)), QStringLiteral("AB"));
    EXPECT_EQ(UnscrambleText(abc.left(5)), QString());
}

TEST(Scramble, NonNumericGroupThrows) {
    EXPECT_THROW(UnscrambleText(QStringLiteral("hello world!")), SurkError);
    QString s = ScrambleText(QStringLiteral("AB"));
    // Index 8 lies inside the second group of the 12-character "AB" result; one bad character
    // there makes the whole text throw.
    s[8] = u'x';
    EXPECT_THROW(UnscrambleText(s), SurkError);
}

// Fixes the read rules. Key lines are trimmed, and a matching pair of quotes is stripped while
// mixed quotes stay. Only the first '=' splits, and lines before any section or without '=' are
// ignored. Section and key names match trimmed and case-insensitively, and for a duplicate key the
// first line wins. LF, CRLF and a last line without an end all parse.
TEST(IniFile, ParsesPrivateProfileRules) {
    TempFolder dir;
    const QString p = dir.write(QStringLiteral("plain.ini"), "top=before any section\r\n"
                                                             "[Werte]\r\n"
                                                             "  Plain   =   value with  inner  blanks \t\r\n"
                                                             "DQ = \"quoted \"\r\n"
                                                             "SQ='single'\r\n"
                                                             "Mixed=\"a'\r\n"
                                                             "Eq = a=b=c\r\n"
                                                             "Empty =\r\n"
                                                             "no equals sign here\r\n"
                                                             "Dup=first\r\n"
                                                             "dup=second\r\n"
                                                             "\r\n"
                                                             "[ werte2 ]\n"
                                                             "K=lf line\n"
                                                             "Last=no line end");
    TDynBufferIniFile ini(p);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Werte", "Plain", "value with  inner  blanks"},
        {"WERTE", "plain", "value with  inner  blanks"},
        {"Werte", "DQ", "quoted "},
        {"Werte", "SQ", "single"},
        {"Werte", "Mixed", "\"a'"},
        {"Werte", "Eq", "a=b=c"},
        {"Werte", "Empty", ""},
        {"Werte", "Dup", "first"},
        {"Werte", "top", "<default>"},
        {"Werte", "no equals sign here", "<default>"},
        {"Werte2", "K", "lf line"},
        {"werte2", "LAST", "no line end"},
        {"Fehlt", "K", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ini.ReadIniValue(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("<default>")),
            QLatin1String(c.expected))
            << c.section << "/" << c.key;

    // Keys come in file order with duplicates kept (both Dup and dup); the line without '=' is not
    // a key.
    QStringList keys;
    ini.ListSectionKeys(QStringLiteral("werte"), keys);
    EXPECT_EQ(keys, (QStringList{"Plain", "DQ", "SQ", "Mixed", "Eq", "Empty", "Dup", "dup"}));
    QStringList lines;
    // Section lines come back as stored, without their line ends.
    ini.ReadSectionLines(QStringLiteral("Werte2"), lines);
    EXPECT_EQ(lines, (QStringList{"K=lf line", "Last=no line end"}));
}

// Anything unparsable falls back to the default. "0x1F" reads as hex 31, "12a" gives 7, a comma is
// the decimal separator so "1,5" is 1.5, dates are day.month.year, and 31.02.2010 is rejected as
// an impossible date.
TEST(IniFile, TypedReads) {
    TempFolder dir;
    const QString p = dir.write(QStringLiteral("t.ini"),
                                "[T]\nI=-42\nH=0x1F\nBad=12a\nB=0\nF=1,5\nD=08.10.2010\nBadD=31.02.2010\n");
    TDynBufferIniFile ini(p);
    const QString t = QStringLiteral("T");
    EXPECT_EQ(ini.ReadInteger(t, QStringLiteral("I"), 7), -42);
    EXPECT_EQ(ini.ReadInteger(t, QStringLiteral("H"), 7), 31);
    EXPECT_EQ(ini.ReadInteger(t, QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(t, QStringLiteral("Missing"), 7), 7);
    EXPECT_FALSE(ini.ReadBool(t, QStringLiteral("B"), true));
    EXPECT_TRUE(ini.ReadBool(t, QStringLiteral("Missing"), true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(t, QStringLiteral("F"), 0), 1.5);
    EXPECT_EQ(ini.ReadDate(t, QStringLiteral("D"), QDate()), QDate(2010, 10, 8));
    EXPECT_EQ(ini.ReadDate(t, QStringLiteral("BadD"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
}

TEST(IniFile, LongValuesReadWholeAndGrowTheBuffer) {
    const struct {
        int length;
        int bufferAfter;
    } cases[] = {{2044, 2047}, {2045, 4094}, {5000, 6141}};
    for (const auto& c : cases) {
        TempFolder dir;
        const QByteArray value(c.length, 'x');
        const QString p = dir.write(QStringLiteral("long.ini"), "[L]\nV=" + value + "\nW=short\n");
        TDynBufferIniFile ini(p);
        EXPECT_EQ(ini.BufferSize(), 2047);
        EXPECT_EQ(ini.ReadIniValue(QStringLiteral("L"), QStringLiteral("V"), QString()),
                  QString::fromLatin1(value));
        EXPECT_EQ(ini.BufferSize(), c.bufferAfter) << c.length;
        // The capacity stays for later reads.
        EXPECT_EQ(ini.ReadIniValue(QStringLiteral("L"), QStringLiteral("W"), QString()),
                  QStringLiteral("short"));
        EXPECT_EQ(ini.BufferSize(), c.bufferAfter);
    }
}

// A write changes just the key's line and keeps that line's own spacing ("  One  =  eins"). A new
// key goes after the section's last key line, before the blank line, and a new section is appended
// after a blank line. LF line ends and unrelated bytes such as the cp1252 comment stay as they
// were.
TEST(IniFile, WritingChangesOnlyTheKeyLineAndKeepsBytes) {
    TempFolder dir;
    const QString p = dir.write(QStringLiteral("w.ini"), "; comment \xE4\n"
                                                         "[A]\n"
                                                         "  One  =  1\n"
                                                         "Two=\"2\"\n"
                                                         "\n"
                                                         "[B]\n"
                                                         "X=y");
    TDynBufferIniFile ini(p);
    ini.WriteIniValue(QStringLiteral("a"), QStringLiteral("ONE"), QStringLiteral("eins"));
    ini.WriteIniValue(QStringLiteral("A"), QStringLiteral("Drei"), QStringLiteral("Größe €"));
    ini.WriteIniValue(QStringLiteral("B"), QStringLiteral("Z"), QStringLiteral("z"));
    ini.WriteIniValue(QStringLiteral("C"), QStringLiteral("K"), QStringLiteral("v"));
    // Non-ASCII text is stored as cp1252 bytes, and the last line "X=y" gains a line end before Z
    // is added after it.
    EXPECT_EQ(TempFolder::read(p), QByteArray("; comment \xE4\n"
                                              "[A]\n"
                                              "  One  =  eins\n"
                                              "Two=\"2\"\n"
                                              "Drei=Gr\xF6\xDF"
                                              "e \x80\n"
                                              "\n"
                                              "[B]\n"
                                              "X=y\n"
                                              "Z=z\n"
                                              "\n"
                                              "[C]\n"
                                              "K=v\n"));
    // A fresh reader decodes the cp1252 bytes back and finds the key regardless of case.
    TDynBufferIniFile again(p);
    EXPECT_EQ(again.ReadIniValue(QStringLiteral("A"), QStringLiteral("drei"), QString()),
              QStringLiteral("Größe €"));
}

// A file that does not exist yet is written with CRLF; new key lines use the indent and separator
// set by SetNewKeyFormat, and sections are separated by a blank line.
TEST(IniFile, NewFileUsesCrLfAndTheChosenKeyFormat) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("new.ini"));
    TDynBufferIniFile ini(p);
    ini.SetNewKeyFormat(QStringLiteral("  "), QStringLiteral(" = "));
    ini.WriteIniValue(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("1"));
    ini.WriteIniValue(QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("2"));
    EXPECT_EQ(TempFolder::read(p), QByteArray("[A]\r\n  K = 1\r\n\r\n[B]\r\n  L = 2\r\n"));
}

TEST(IniFile, FailedWriteNamesTheFileAndKeepsState) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("missing-folder/x.ini"));
    TDynBufferIniFile ini(p);
    try {
        ini.WriteIniValue(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v"));
        FAIL() << "write into a missing folder succeeded";
    } catch (const SurkError& e) {
        // The message names the failing path, and because the write failed the key is not seen
        // afterwards either.
        EXPECT_TRUE(e.message().contains(p)) << e.message().toStdString();
    }
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("K")));
}

// Empty, binary, cut-off scrambled and malformed contents must all get through mode detection and
// reads without throwing; a missing section simply gives the default.
TEST(IniFile, DamagedFilesNeverCrash) {
    TempFolder dir;
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xFF);
    const QByteArray truncatedScrambled =
        TempFolder::read(writeScrambled(dir, {{QStringLiteral("K"), QStringLiteral("Wert")}})).chopped(9);
    const QList<QByteArray> contents = {QByteArray(), binary, truncatedScrambled,
                                        QByteArray("[S\n=\n[\n]]]\nK\n==\r\r\n[S]K=1")};
    for (const QByteArray& content : contents) {
        const QString p = dir.write(QStringLiteral("damaged.ini"), content);
        TCodeDecodeIniFile ini(p);
        DecideCodingMode(ini);
        QStringList lines;
        ini.ReadSectionLines(Sec, lines);
        EXPECT_EQ(ini.ReadIniValue(QStringLiteral("Nirgends"), QStringLiteral("K"), QString()), QString());
    }
    // A file that does not exist reads as plain, and every value gives its default.
    TCodeDecodeIniFile missing(dir.path(QStringLiteral("does-not-exist.ini")));
    EXPECT_FALSE(DecideCodingMode(missing));
    EXPECT_EQ(missing.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("DataBaseName"), QString()),
              QString());
}

// Scrambled values leave no plain text on disk. Reads trim them (the blanks around the database
// name are gone), match keys case-insensitively and return an empty stored value as empty, not as
// the default.
TEST(CodeDecode, ScrambledFileReadsPlainValuesAndStoresNoPlainText) {
    TempFolder dir;
    const QString p =
        writeScrambled(dir, {{QStringLiteral("DatabaseName"), QStringLiteral("  DBs/SURK_QZ3.FDB ")},
                             {QStringLiteral("Label"), QStringLiteral("männlich €")},
                             {QStringLiteral("Empty"), QString()}});
    const QByteArray bytes = TempFolder::read(p);
    EXPECT_FALSE(bytes.contains("DBs"));
    EXPECT_FALSE(bytes.contains("nnlich"));

    TCodeDecodeIniFile ini(p);
    // The constructor has already chosen scrambled mode from the stored marker, and
    // DecideCodingMode agrees.
    EXPECT_TRUE(ini.Coding);
    EXPECT_FALSE(ini.DecodeError);
    EXPECT_TRUE(DecideCodingMode(ini));
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("DataBaseName"), QString()),
              QStringLiteral("DBs/SURK_QZ3.FDB"));
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("label"), QString()), QStringLiteral("männlich €"));
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("Empty"), QStringLiteral("x")), QString());
    QStringList lines;
    // Section lines are decoded too, as key=value with the trimmed value.
    ini.ReadSectionLines(Sec, lines);
    EXPECT_EQ(lines, (QStringList{"DatabaseName=DBs/SURK_QZ3.FDB", "Label=männlich €", "Empty="}));
    EXPECT_FALSE(ini.DecodeError);
}

TEST(CodeDecode, HandEditedValueReadsEmptyAndLaterReadsWork) {
    TempFolder dir;
    const QString p = writeScrambled(
        dir, {{QStringLiteral("A"), QStringLiteral("eins")}, {QStringLiteral("B"), QStringLiteral("zwei")}});
    QByteArray bytes = TempFolder::read(p);
    // Overwrites the scrambled value of A, up to its CR, with plain text, as a hand edit would.
    const qsizetype at = bytes.indexOf("A=") + 2;
    bytes.replace(at, bytes.indexOf('\r', at) - at, "von Hand");
    dir.write(QStringLiteral("coded.ini"), bytes);

    TCodeDecodeIniFile ini(p);
    ASSERT_TRUE(DecideCodingMode(ini));
    // An undecodable value reads as empty, not as the default, and sets DecodeError; the flag
    // stays set while later values still decode.
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("A"), QStringLiteral("d")), QString());
    EXPECT_TRUE(ini.DecodeError);
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("B"), QString()), QStringLiteral("zwei"));
    EXPECT_TRUE(ini.DecodeError) << "the flag is never cleared";
}

// The stored marker matches case-insensitively after trimming, but only the exact text counts: one
// character short, empty, or no key at all keeps the file plain.
TEST(CodeDecode, ModeDecision) {
    const struct {
        const char* name;
        const char* storedKey; // scrambled before storing; nullptr: no Decoder_Key at all
        bool scrambled;
    } cases[] = {
        {"marker", "VELKSURKQZ3KY", true},
        {"lower case", "velksurkqz3ky", true},
        {"blanks around", "  VelkSurkQZ3KY \t", true},
        {"other text", "VELKSURKQZ3K", false},
        {"empty", "", false},
        {"missing", nullptr, false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        QByteArray content = "[DECODER_SECTION]\r\n";
        if (c.storedKey)
            content += "Decoder_Key=" + cp1252::encode(ScrambleText(QLatin1String(c.storedKey))) + "\r\n";
        const QString p = dir.write(QStringLiteral("m.ini"), content);
        TCodeDecodeIniFile ini(p);
        EXPECT_EQ(DecideCodingMode(ini), c.scrambled) << c.name;
        EXPECT_EQ(ini.Coding, c.scrambled) << c.name;
    }

    // A plain file that names the marker in the clear stays plain.
    TempFolder dir;
    // A marker written in clear text does not unscramble to the marker, so the file stays plain
    // and its values read unchanged.
    const QString p = dir.write(QStringLiteral("plain.ini"),
                                "[DECODER_SECTION]\nDecoder_Key=VELKSURKQZ3KY\nINI_Version=1.0\n");
    TCodeDecodeIniFile ini(p);
    EXPECT_FALSE(DecideCodingMode(ini));
    EXPECT_EQ(ini.ReadIniValue(QStringLiteral("DECODER_SECTION"), QStringLiteral("INI_Version"), QString()),
              QStringLiteral("1.0"));
}

// With no value present, the default is trimmed only in scrambled mode.
TEST(CodeDecode, MissingKeyDefaultIsTrimmedOnlyInScrambledMode) {
    TempFolder dir;
    TCodeDecodeIniFile ini(dir.path(QStringLiteral("none.ini")));
    const QString def = QStringLiteral("  Vorgabe \t");
    ini.Coding = true;
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("K"), def), QStringLiteral("Vorgabe"));
    ini.Coding = false;
    EXPECT_EQ(ini.ReadIniValue(Sec, QStringLiteral("K"), def), def);
}

// In plain mode text is stored as cp1252 bytes. A character cp1252 lacks makes the write throw,
// and the file keeps only the first write.
TEST(CodeDecode, PlainModeStoresBytesUnchanged) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("plain.ini"));
    {
        TCodeDecodeIniFile ini(p);
        ini.Coding = false;
        ini.WriteIniValue(QStringLiteral("GESCHLECHT"), QStringLiteral("1"), QStringLiteral("männlich"));
        EXPECT_THROW(ini.WriteIniValue(Sec, QStringLiteral("K"), QStringLiteral("Ω")), SurkError);
    }
    EXPECT_EQ(TempFolder::read(p), QByteArray("[GESCHLECHT]\r\n1=m\xE4nnlich\r\n"));
    TCodeDecodeIniFile ini(p);
    EXPECT_FALSE(DecideCodingMode(ini));
    EXPECT_EQ(ini.ReadIniValue(QStringLiteral("geschlecht"), QStringLiteral("1"), QString()),
              QStringLiteral("männlich"));
}
