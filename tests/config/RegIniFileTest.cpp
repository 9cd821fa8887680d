/*
 * Tests RegIniFile, a settings store kept as a text file of bracketed groups with quoted names and
 * typed values (quoted text, dword:, hex forms). Each write works on the file as it is at that
 * moment, so values from other instances and hand edits survive. A failed write leaves both the
 * old file and the in-memory values, and concurrent writers lose nothing. WriteRegString and
 * WriteRegInteger wrap writes, report failures as info prompts that RecordingPrompts captures, and
 * return false.
 */
#include "RegIniFile.h"

#include "RecordingPrompts.h"
#include "SurkError.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <thread>
#include <unistd.h>

namespace {

// Group and value names shared by the tests.
const QString Einr = QStringLiteral("Einrichtungs-ID");
const QString Vers = QStringLiteral("VersStufe");
const QString Search = QStringLiteral("SearchParams");
const QString Id = QStringLiteral("ID");

} // namespace

// With QStandardPaths test mode on, the default path lies under the test location. Constructing a
// store creates the file, and every value then reads as its default.
TEST(RegIniFile, FirstRunGivesDefaultsAndCreatesTheStore) {
    QStandardPaths::setTestModeEnabled(true);
    const QString path = RegIniFile::defaultFilePath();
    EXPECT_TRUE(path.contains(QStringLiteral("/VELK_SURK_QZ3/"))) << path.toStdString();
    QFile::remove(path);

    const RegIniFile reg;
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(reg.ReadString(Einr, Id, QString()), QString());
    EXPECT_EQ(reg.ReadInteger(Vers, Id, -1), -1);
    for (const char* name : {"SearchName", "SearchVName", "SearchEintrID", "SearchVon", "SearchBis",
                             "SearchGebDat", "SearchPatNr", "SearchFallNr", "SortOrder"})
        EXPECT_EQ(reg.ReadString(Search, QLatin1String(name), QString()), QString()) << name;
    EXPECT_EQ(reg.ReadInteger(Search, QStringLiteral("SearchNameLike"), 0), 0);
    EXPECT_EQ(reg.ReadInteger(Search, QStringLiteral("SearchVNameLike"), 0), 0);
    QFile::remove(path);
}

// Integers are stored as dword with eight hex digits. Strings keep surrounding blanks, quotes,
// backslashes, CRLF and non-ASCII text, and group and name matching ignores case. The missing cfg
// folder is created by the first write.
TEST(RegIniFile, ValuesKeepTypesAcrossRuns) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("cfg/settings.reg"));
    const QString odd = QStringLiteral("\"Müller\" \\ C:\\Temp\r\nzweite Zeile €");
    {
        RegIniFile reg(p);
        reg.WriteInteger(Vers, Id, 8);
        reg.WriteInteger(Search, QStringLiteral("SearchNameLike"), -1);
        reg.WriteString(Einr, Id, QStringLiteral("  4711 "));
        reg.WriteString(Search, QStringLiteral("SearchName"), odd);
    }
    const QByteArray file = TempFolder::read(p);
    EXPECT_TRUE(file.contains("[VersStufe]\n\"ID\"=dword:00000008\n"));
    EXPECT_TRUE(file.contains("\"ID\"=\"  4711 \"")) << "blanks around the facility id stay in the store";

    const RegIniFile reg(p);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("versstufe"), QStringLiteral("id"), -1), 8);
    EXPECT_EQ(reg.ReadInteger(Search, QStringLiteral("SearchNameLike"), 0), -1);
    EXPECT_EQ(reg.ReadString(Einr, Id, QString()), QStringLiteral("  4711 "));
    EXPECT_EQ(reg.ReadString(Search, QStringLiteral("SearchName"), QString()), odd);
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("EINRICHTUNGS-ID"), Id));
    EXPECT_FALSE(reg.ValueExists(Einr, QStringLiteral("Other")));
}

// A text value holding a number reads as that integer, and other text gives the default. Writing
// an integer over an existing text value keeps it text ("3" in quotes), and a later reader still
// gets 3.
TEST(RegIniFile, IntegerOverTextStaysText) {
    TempFolder dir;
    const QString p = dir.write(QStringLiteral("s.reg"), "[VersStufe]\n\"ID\"=\"4\"\n\"Word\"=\"abc\"\n");
    RegIniFile reg(p);
    EXPECT_EQ(reg.ReadInteger(Vers, Id, -1), 4);
    EXPECT_EQ(reg.ReadInteger(Vers, QStringLiteral("Word"), -1), -1);
    reg.WriteInteger(Vers, Id, 3);
    EXPECT_EQ(reg.ReadString(Vers, Id, QString()), QStringLiteral("3"));
    EXPECT_TRUE(TempFolder::read(p).contains("\"ID\"=\"3\""));
    EXPECT_EQ(RegIniFile(p).ReadInteger(Vers, Id, -1), 3);
}

// Reading a value of the wrong type throws instead of giving the default; hex(2) data reads as
// text, here AB.
TEST(RegIniFile, ReadingAnotherTypeFails) {
    TempFolder dir;
    const QString p =
        dir.write(QStringLiteral("s.reg"),
                  "[G]\n\"Int\"=dword:0000002a\n\"Bin\"=hex:01,02\n\"Exp\"=hex(2):41,00,42,00,00,00\n");
    RegIniFile reg(p);
    EXPECT_THROW(reg.ReadString(QStringLiteral("G"), QStringLiteral("Int"), QString()), SurkError);
    EXPECT_THROW(reg.ReadString(QStringLiteral("G"), QStringLiteral("Bin"), QString()), SurkError);
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("G"), QStringLiteral("Bin"), 0), SurkError);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("G"), QStringLiteral("Int"), 0), 42);
    EXPECT_EQ(reg.ReadString(QStringLiteral("G"), QStringLiteral("Exp"), QString()), QStringLiteral("AB"));

    // Values this store does not write itself survive other writes unchanged.
    reg.WriteString(QStringLiteral("G"), QStringLiteral("New"), QStringLiteral("x"));
    // Rewriting the file for another value keeps the hex lines byte for byte.
    EXPECT_TRUE(TempFolder::read(p).contains("\"Bin\"=hex:01,02\n"));
    EXPECT_EQ(RegIniFile(p).ReadString(QStringLiteral("G"), QStringLiteral("Exp"), QString()),
              QStringLiteral("AB"));
}

TEST(RegIniFile, DamagedFileNeverCrashes) {
    TempFolder dir;
    QByteArray binary;
    for (int i = 0; i < 2048; ++i)
        binary += char((i * 104729) & 0xFF);
    // The third content has a value before any group, an unterminated string and a name line
    // without '='. The fourth has a dword with non-hex digits and one with nine digits.
    const QList<QByteArray> contents = {
        QByteArray(),
        binary,
        "\"ID\"=\"before any "
        "group\"\n[VersStufe]\n\"ID\"=\"unterminated\n\"X\n=\"y\"\n[Einrichtungs-ID]\n\"ID\"=\"12\"",
        "[VersStufe]\n\"ID\"=dword:zz\n\"Long\"=dword:123456789\n",
    };
    // For every damaged content, reading a missing value must not throw, and a write must succeed
    // and read back in a new instance.
    for (const QByteArray& content : contents) {
        const QString p = dir.write(QStringLiteral("d.reg"), content);
        RegIniFile reg(p);
        EXPECT_NO_THROW(reg.ReadString(Einr, QStringLiteral("Missing"), QString()));
        EXPECT_EQ(reg.ReadString(Search, QStringLiteral("SearchName"), QStringLiteral("d")),
                  QStringLiteral("d"));
        reg.WriteString(Search, QStringLiteral("SearchName"), QStringLiteral("neu"));
        EXPECT_EQ(RegIniFile(p).ReadString(Search, QStringLiteral("SearchName"), QString()),
                  QStringLiteral("neu"));
    }
    const RegIniFile partly(dir.write(QStringLiteral("d.reg"), contents[2]));
    // The unterminated string leaves VersStufe/ID unread, while the group after it still parses.
    EXPECT_FALSE(partly.ValueExists(Vers, Id));
    EXPECT_EQ(partly.ReadString(Einr, Id, QString()), QStringLiteral("12"));
    const RegIniFile badDword(dir.write(QStringLiteral("d.reg"), contents[3]));
    // Bad dword data throws; 123456789 has one digit more than the eight a write produces.
    EXPECT_THROW(badDword.ReadInteger(Vers, Id, -1), SurkError);
    EXPECT_THROW(badDword.ReadInteger(Vers, QStringLiteral("Long"), -1), SurkError);
}

TEST(RegIniFile, FailedWriteKeepsTheOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root from writing";
    TempFolder dir;
    const QString folder = dir.path(QStringLiteral("ro"));
    const QString p = folder + QStringLiteral("/s.reg");
    RegIniFile reg(p);
    reg.WriteString(Einr, Id, QStringLiteral("alt"));
    const QByteArray before = TempFolder::read(p);
    // Taking write permission from the folder makes the next write fail. Permissions are restored
    // before the checks that the old bytes and the store's own value are unchanged.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(reg.WriteString(Einr, Id, QStringLiteral("neu")), SurkError);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(TempFolder::read(p), before);
    EXPECT_EQ(reg.ReadString(Einr, Id, QString()), QStringLiteral("alt"));
}

TEST(RegIniFile, WriteHelpersReportFailures) {
    TempFolder dir;
    // A plain file where the settings folder should be makes every write fail; the message is
    // captured first to compare with what the helpers report.
    dir.write(QStringLiteral("blocker"), "a file where the settings folder should be");
    RegIniFile reg(dir.path(QStringLiteral("blocker/s.reg")));
    QString error;
    try {
        reg.WriteString(Search, QStringLiteral("SearchName"), QStringLiteral("x"));
    } catch (const SurkError& e) {
        error = e.message();
    }
    ASSERT_FALSE(error.isEmpty());

    RecordingPrompts rec;
    // The helpers catch the failure and return false. Each posts one info naming the error, group,
    // name and value in this exact format, with an integer shown in decimal.
    EXPECT_FALSE(WriteRegString(reg, Search, QStringLiteral("SearchName"), QStringLiteral("Müller")));
    EXPECT_FALSE(WriteRegInteger(reg, Vers, Id, -1));
    EXPECT_EQ(rec.infos,
              (QStringList{
                  QStringLiteral("Error: \"%1\" bei\r\nKey: \"SearchParams\"\r\nIdent: \"SearchName\"\r\n"
                                 "Value: \"Müller\"")
                      .arg(error),
                  QStringLiteral("Error: \"%1\" bei\r\nKey: \"VersStufe\"\r\nIdent: \"ID\"\r\nValue: \"-1\"")
                      .arg(error)}));
    EXPECT_FALSE(reg.ValueExists(Vers, Id));

    RegIniFile ok(dir.path(QStringLiteral("ok.reg")));
    // Successful helper writes return true and add no prompt.
    EXPECT_TRUE(WriteRegString(ok, Einr, Id, QStringLiteral("260100011")));
    EXPECT_TRUE(WriteRegInteger(ok, Vers, Id, 2));
    EXPECT_EQ(rec.infos.size(), 2);
    EXPECT_EQ(RegIniFile(dir.path(QStringLiteral("ok.reg"))).ReadInteger(Vers, Id, -1), 2);
}

// Two instances share one file. Each write merges with what the file holds at that moment, so the
// other instance's values and a hand edit appended in between all survive, and the writer's own
// view follows the file.
TEST(RegIniFile, WritesKeepWhatOthersWroteMeanwhile) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("s.reg"));
    RegIniFile first(p);
    RegIniFile second(p); // another running copy of the program
    first.WriteString(Einr, Id, QStringLiteral("4711"));
    second.WriteInteger(Vers, Id, 2);
    first.WriteString(Search, QStringLiteral("SortOrder"), QStringLiteral("NAME"));
    // A hand edit between two writes stays too.
    QFile edit(p);
    ASSERT_TRUE(edit.open(QIODevice::Append));
    edit.write("\n[Hand]\n\"Note\"=\"von Hand\"\n");
    edit.close();
    second.WriteInteger(Search, QStringLiteral("SearchNameLike"), 1);

    const RegIniFile file(p);
    EXPECT_EQ(file.ReadString(Einr, Id, QString()), QStringLiteral("4711"));
    EXPECT_EQ(file.ReadInteger(Vers, Id, -1), 2);
    EXPECT_EQ(file.ReadString(Search, QStringLiteral("SortOrder"), QString()), QStringLiteral("NAME"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Hand"), QStringLiteral("Note"), QString()),
              QStringLiteral("von Hand"));
    EXPECT_EQ(file.ReadInteger(Search, QStringLiteral("SearchNameLike"), 0), 1);
    // The writer's own copy follows the file it wrote.
    EXPECT_EQ(second.ReadString(Einr, Id, QString()), QStringLiteral("4711"));

    // Whether an integer goes in as text depends on the file as it is at the write.
    edit.open(QIODevice::Append);
    edit.write("[Typed]\n\"Level\"=\"1\"\n");
    edit.close();
    // Level was appended as text after first was created, yet 3 is written as text: the type check
    // looks at the file at write time.
    first.WriteInteger(QStringLiteral("Typed"), QStringLiteral("Level"), 3);
    EXPECT_TRUE(TempFolder::read(p).contains("\"Level\"=\"3\""));
}

// Two threads, each with its own store, write 40 values into separate groups. All 80 must be
// present, so the two read-modify-write cycles must not overwrite each other.
TEST(RegIniFile, SimultaneousWritersLoseNothing) {
    TempFolder dir;
    const QString p = dir.path(QStringLiteral("s.reg"));
    constexpr int kWrites = 40;
    auto writer = [&](const QString& group) {
        RegIniFile reg(p);
        for (int i = 0; i < kWrites; ++i)
            reg.WriteInteger(group, QStringLiteral("V%1").arg(i), i);
    };
    std::thread a(writer, QStringLiteral("A"));
    std::thread b(writer, QStringLiteral("B"));
    a.join();
    b.join();
    const RegIniFile file(p);
    for (const char* group : {"A", "B"})
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(file.ReadInteger(QLatin1String(group), QStringLiteral("V%1").arg(i), -1), i)
                << group << i;
}
