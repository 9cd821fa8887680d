/*
 * Tests how ReadCodeList turns an INI section into code/label entries, once from a file written
 * through TCodeDecodeIniFile with the decoder marker and once from raw plain bytes without it. The
 * first test checks that file order, whole labels and empty labels are kept and that lookups raise
 * no prompt. The second checks which keys count as integers and the exact info message recorded
 * for each rejected key.
 */
#include "CodeList.h"

#include "DeCodeIni.h"
#include "RecordingPrompts.h"
#include "TestFiles.h"

namespace {

// Reduces entries to their codes so a list's contents and order can be compared in one EXPECT_EQ.
QList<int> codes(const QList<TDB_Obj>& entries) {
    QList<int> out;
    for (const TDB_Obj& e : entries)
        out << e.Code;
    return out;
}

} // namespace

TEST(CodeList, KeepsFileOrderAndWholeLabels) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("c.ini"));
    {
        // The block ends the writer's lifetime before the same file is opened again for reading.
        TCodeDecodeIniFile w(p);
        // This file carries the decoder marker and DecideCodingMode returns true; the second test
        // writes no marker and gets false.
        w.WriteIniValue(QStringLiteral("DECODER_SECTION"), QStringLiteral("Decoder_Key"),
                        QLatin1String(DecoderMarkerText));
        // Keys are written unsorted, 9 before 1, so the expected 9, 1, 5, -3 shows that file order
        // is kept; the labels cover an embedded '=', a non-ASCII letter and an empty value.
        w.WriteIniValue(QStringLiteral("LISTE"), QStringLiteral("9"), QStringLiteral("neun"));
        w.WriteIniValue(QStringLiteral("LISTE"), QStringLiteral("1"), QStringLiteral("a = b"));
        w.WriteIniValue(QStringLiteral("LISTE"), QStringLiteral("5"), QStringLiteral("Größe"));
        w.WriteIniValue(QStringLiteral("LISTE"), QStringLiteral("-3"), QString());
    }
    RecordingPrompts rec;
    TCodeDecodeIniFile ini(p);
    ASSERT_TRUE(DecideCodingMode(ini));
    // The section is requested as "liste" although it was written as LISTE, so the lookup has to
    // ignore case.
    const QList<TDB_Obj> entries = ReadCodeList(ini, QStringLiteral("liste"), p);
    EXPECT_EQ(codes(entries), (QList<int>{9, 1, 5, -3}));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].Text, QStringLiteral("neun"));
    EXPECT_EQ(entries[1].Text, QStringLiteral("a = b"));
    EXPECT_EQ(entries[2].Text, QStringLiteral("Größe"));
    EXPECT_EQ(entries[3].Text, QString());
    EXPECT_TRUE(rec.all.isEmpty());

    // A section that does not exist yields an empty list and records no prompt.
    EXPECT_TRUE(ReadCodeList(ini, QStringLiteral("FEHLT"), p).isEmpty());
    EXPECT_TRUE(rec.all.isEmpty());
}

TEST(CodeList, NonIntegerKeysAreReportedAndSkipped) {
    TempFolder dir;
    const QString p = dir.write(QStringLiteral("c.ini"), "[VERSSTUFE]\r\n"
                                                         "1=Eins\r\n"
                                                         "A1=Falsch=gesetzt\r\n"
                                                         "+2=Zwei\r\n"
                                                         "2147483648=zu gro\xDF\r\n"
                                                         "-2147483648=kleinste\r\n"
                                                         "0x10=hex\r\n"
                                                         "8=Acht\r\n");
    RecordingPrompts rec;
    TCodeDecodeIniFile ini(p);
    ASSERT_FALSE(DecideCodingMode(ini));
    const QList<TDB_Obj> entries = ReadCodeList(ini, QStringLiteral("VERSSTUFE"), p);
    // "+2" is accepted as 2 and the lowest int is accepted, while 2147483648 overflows int and is
    // rejected like A1 and 0x10; the minimum is spelled -2147483647 - 1 because 2147483648 on its
    // own is not an int literal.
    EXPECT_EQ(codes(entries), (QList<int>{1, 2, -2147483647 - 1, 8}));
    const QString format =
        QStringLiteral("Ungültige Definition in der INI-Datei \"%1\"\r\nSection: \"VERSSTUFE\"\r\n"
                       "Wert \"%2\" ist kein Integer!\r\nBedeutung: \"%3\"");
    // One info message per rejected key, in file order, giving the path, the key and the full
    // label, including any '=' after the first one.
    EXPECT_EQ(rec.infos, (QStringList{format.arg(p, QStringLiteral("A1"), QStringLiteral("Falsch=gesetzt")),
                                      format.arg(p, QStringLiteral("2147483648"), QStringLiteral("zu groß")),
                                      format.arg(p, QStringLiteral("0x10"), QStringLiteral("hex"))}));
}
