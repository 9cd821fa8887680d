/*
 * Fills an export database with 1500 records, then runs the export helper once to the end to time
 * its registration. In each of twelve rounds it resets the export flags, starts the helper again
 * and kills it after a random delay. After every kill the committed count must be zero or all
 * records. At the end the fixture reconnects and stores a record.
 */
#include "ExportFixture.h"
#include "RecordEditing.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kRecords = 1500; // 75 registration statements

// Starts the exporting child and waits until its registration begins.
void startChild(QProcess& child, const QString& db, const QString& file) {
    child.start(QStringLiteral(EXPORT_CRASH_HELPER), {db, file});
    ASSERT_TRUE(child.waitForStarted());
    // Reads until a whole line arrives; the helper prints "registering" when its registration
    // starts, and on a timeout its stderr goes into the failure message.
    while (!child.canReadLine())
        ASSERT_TRUE(child.waitForReadyRead(120000)) << child.readAllStandardError().constData();
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("registering"));
}

// A process killed while registering an export leaves all of that run's records registered or
// none, and the database works on.
TEST(ExportRegistration, AKillLeavesAllRecordsRegisteredOrNone) {
    ExportDb e;
    QList<ExportDb::Rec> recs;
    for (int id = 1; id <= kRecords; ++id)
        recs.append({id, QByteArray("15.06.2010")});
    e.add(recs);
    // The fixture's connection stays closed while the children run and is opened again at the end.
    e.dm.Disconnect();
    QTemporaryDir dir;

    // One whole run tells how long the registration takes.
    qint64 registrationMs = 0;
    {
        QProcess child;
        startChild(child, e.db.path(), dir.filePath(QStringLiteral("ganz.txt")));
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(child.waitForFinished(120000));
        // Timed from the "registering" line, so the time includes the child's exit; at least 1 ms.
        registrationMs = std::max<qint64>(t.elapsed(), 1);
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        EXPECT_EQ(e.committedExported(), kRecords);
    }

    // Every failure message carries the seed, so the same delays can be drawn again.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int killedMidway = 0;
    for (int round = 0; round < 12; ++round) {
        {
            // Each attachment is closed at the end of this scope, before the child starts.
            fb::Attachment att = fb::Attachment::attach(e.db.path(), ExportDb::user(), ExportDb::password());
            att.executeImmediate(
                QStringLiteral("UPDATE SURK_QZ3_STAMMDATA SET IS_EXPORTED = 0, EXPORT_DATE = NULL"));
        }
        QProcess child;
        startChild(child, e.db.path(), dir.filePath(QStringLiteral("lauf%1.txt").arg(round)));
        // With 1000 ms the bound is 1201, giving 0 to 1200 ms; late kills must find all records
        // registered.
        const auto delay =
            static_cast<unsigned long>(random.bounded(static_cast<int>(registrationMs * 12 / 10) + 1));
        QThread::msleep(delay);
        // The check after the loop needs at least one kill that hits a running child.
        if (child.state() == QProcess::Running)
            ++killedMidway;
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));

        const int registered = e.committedExported();
        EXPECT_TRUE(registered == 0 || registered == kRecords)
            << registered << " registered; seed " << seed << ", round " << round << ", killed after " << delay
            << " ms of " << registrationMs;
    }
    EXPECT_GT(killedMidway, 0) << "no kill hit a running registration; seed " << seed;

    // The database works on: a record stored after the kills.
    e.dm.Connect(e.db.path(), ExportDb::user(), ExportDb::password());
    EditedRecord::startNew(e.dm).store();
    EXPECT_EQ(e.dm.CountInterrupted(), 1);
}

} // namespace
