/*
 * Checks that killing a settings write still leaves a readable file. Three values are written
 * first. Then, in 20 rounds, the helper process named by SETTINGS_CRASH_HELPER rewrites one large
 * value in a loop and is killed after a random delay. After each kill the earlier values and the
 * large value must be intact, and the seed is printed with each failure so a round can be
 * repeated.
 */
#include "RegIniFile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A process killed while writing the settings file leaves the old or the new file: every
// value there, the one being rewritten whole, never an empty or cut file.
TEST(SettingsFile, AKillWhileWritingLeavesTheOldOrTheNewFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Einstellungen.reg"));
    {
        RegIniFile reg(path);
        reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("4711"));
        reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
        reg.WriteString(QStringLiteral("SearchParams"), QStringLiteral("SortOrder"),
                        QStringLiteral("NAME;VORNAME"));
    }
    // Matches the helper's value: a run number, a colon, and one letter repeated 4000 times (the
    // captured one plus 3999 more).
    const QRegularExpression wholeValue(QStringLiteral("^(\\d+):([a-z])\\2{3999}$"));

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int lastRun = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        child.start(QStringLiteral(SETTINGS_CRASH_HELPER), {path});
        ASSERT_TRUE(child.waitForStarted());
        // Waits for the helper's line saying it has opened the store, so the delay runs while it
        // writes; stderr shows why a start failed.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().constData();
        ASSERT_EQ(child.readLine().trimmed(), QByteArray("writing"));
        const auto delay = static_cast<unsigned long>(random.bounded(200));
        QThread::msleep(delay);
        // A helper that has already exited hit an error, so it must still be running when killed.
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().constData();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));

        const QString where =
            QStringLiteral("seed %1, round %2, killed after %3 ms").arg(seed).arg(round).arg(delay);
        RegIniFile reg(path);
        EXPECT_EQ(reg.ReadString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QString()),
                  QStringLiteral("4711"))
            << where.toStdString();
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), -1), 2)
            << where.toStdString();
        EXPECT_EQ(reg.ReadString(QStringLiteral("SearchParams"), QStringLiteral("SortOrder"), QString()),
                  QStringLiteral("NAME;VORNAME"))
            << where.toStdString();
        const QString value = reg.ReadString(QStringLiteral("Lauf"), QStringLiteral("Wert"), QString());
        // An empty value is accepted only until some round has seen a written value; after that
        // the file must always hold one.
        if (value.isEmpty() && lastRun == 0)
            continue; // killed before its first write: the old file
        const auto m = wholeValue.match(value);
        ASSERT_TRUE(m.hasMatch()) << where.toStdString() << ": " << value.left(40).toStdString();
        // The letter must match the run number, e.g. run 27 uses 'a' + 1 = 'b', so a number from
        // one write with letters from another fails.
        EXPECT_EQ(m.captured(2).at(0), QChar(u'a' + m.captured(1).toInt() % 26)) << where.toStdString();
        lastRun = m.captured(1).toInt();
    }
}

} // namespace
