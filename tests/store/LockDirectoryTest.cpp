/*
 * Checks how fb::chooseLockDirectory picks the folder for the engine's lock files. A private
 * runtime folder is preferred, and otherwise a per-user folder named firebird-<euid> under the
 * temporary folder is used. When that name is taken by something not private, the same name with
 * -1 appended is used instead. Each test works inside a fresh QTemporaryDir whose tmp subfolder is
 * made in SetUp, using low-level mkdir, chmod, lchown and lstat helpers to set and read exact
 * modes and owners. Cases that need another owner run only as root, and the last test runs the
 * hold helper as an unprivileged user so the engine itself meets a squatted folder.
 */
#include "LockDirectory.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owner given to folders that must look foreign; lchown to it succeeds only as root, so callers
// check the result and narrow or skip their cases otherwise.
constexpr uid_t kOtherUser = 4242;

// Keeps the setuid, setgid and sticky bits as well (mask 07777), so 01777 and 0777 are told apart;
// lstat reports a link itself, and on failure the zeroed struct yields 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Creates the folder closed and only then sets the wanted mode, because mkdir's mode is narrowed
// by the umask: 0770 under umask 022 would come out 0750. Fails if the path already exists.
bool mkdirMode(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

// lchown changes a link itself, not its target; the same id is used for owner and group.
bool chownTo(const QString& path, uid_t uid) {
    return ::lchown(QFile::encodeName(path).constData(), uid, uid) == 0;
}

// usualName() is the per-user fallback under tmp, built from the effective uid, e.g.
// tmp/firebird-1000 for uid 1000.
class LockDirectory : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString usualName() const { return path(QStringLiteral("tmp/firebird-%1").arg(::geteuid())); }
    // An assertion in SetUp stops the test before its body if tmp cannot be made.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp"))); }

    QTemporaryDir dir;
};

TEST_F(LockDirectory, PrivateRuntimeFolderComesFirstAndIsCreatedClosed) {
    ASSERT_TRUE(mkdirMode(path(QStringLiteral("run")), 0700));
    const QString chosen = fb::chooseLockDirectory(path(QStringLiteral("run")), path(QStringLiteral("tmp")));
    EXPECT_EQ(chosen, path(QStringLiteral("run/firebird")));
    // The new folder must be closed to others whatever the umask is.
    EXPECT_EQ(modeOf(chosen), mode_t(0700));
    // Chosen again on the next start.
    EXPECT_EQ(fb::chooseLockDirectory(path(QStringLiteral("run")), path(QStringLiteral("tmp"))), chosen);
}

TEST_F(LockDirectory, UnusableRuntimeFolderFallsBackToTheTemporaryFolder) {
    ASSERT_TRUE(mkdirMode(path(QStringLiteral("open")), 0777));
    ASSERT_TRUE(mkdirMode(path(QStringLiteral("foreign")), 0700));
    // Only root can hand the folder to another user; otherwise that entry becomes an empty string
    // and merely repeats the first case.
    const bool root = ::geteuid() == 0 && chownTo(path(QStringLiteral("foreign")), kOtherUser);
    // Every entry must be refused as a runtime folder: empty, relative, nonexistent, writable by
    // all, and owned by someone else.
    const QStringList runtimeDirs = {QString(), QStringLiteral("relative/run"),
                                     path(QStringLiteral("missing")), path(QStringLiteral("open")),
                                     root ? path(QStringLiteral("foreign")) : QString()};
    for (const QString& runtime : runtimeDirs) {
        EXPECT_EQ(fb::chooseLockDirectory(runtime, path(QStringLiteral("tmp"))), usualName())
            << runtime.toStdString();
        EXPECT_TRUE(fb::isPrivateFolder(usualName()));
    }
    // Refusing the world-writable runtime folder also means nothing is created inside it.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("open/firebird"))));
}

TEST_F(LockDirectory, SquattedUsualNameIsPassedOver) {
    struct Squat {
        const char* what;
        bool (*make)(const QString& usual, const QString& own);
    };
    // Each squat plants something at the usual name that the private-folder check must reject;
    // make returns false when this user cannot set it up.
    const Squat squats[] = {
        {"folder of another user",
         [](const QString& usual, const QString&) {
             return mkdirMode(usual, 0755) && chownTo(usual, kOtherUser);
         }},
        {"own folder that others can write",
         [](const QString& usual, const QString&) { return mkdirMode(usual, 01777); }},
        {"own folder that its group can write",
         [](const QString& usual, const QString&) { return mkdirMode(usual, 0770); }},
        {"link to a private folder",
         [](const QString& usual, const QString& own) {
             // The link leads to a private folder the user owns, so the check has to judge the
             // link itself and not follow it.
             return mkdirMode(own, 0700) && QFile::link(own, usual);
         }},
        {"plain file",
         [](const QString& usual, const QString&) {
             QFile f(usual);
             return f.open(QIODevice::WriteOnly);
         }},
    };
    for (const Squat& squat : squats) {
        // A fresh folder per case keeps squats from piling up; it serves as the temporary folder,
        // and no runtime folder is passed.
        QTemporaryDir tmp;
        const QString usual = tmp.filePath(QStringLiteral("firebird-%1").arg(::geteuid()));
        if (!squat.make(usual, tmp.filePath(QStringLiteral("own")))) {
            // Only the chown squat can fail, and only without root; a root run must never get
            // here.
            EXPECT_NE(::geteuid(), 0u) << squat.what;
            continue; // only root can give a folder to another user
        }
        const QString chosen = fb::chooseLockDirectory(QString(), tmp.path());
        // The squatted name is passed over for the same name plus -1, e.g. firebird-1000 becomes
        // firebird-1000-1.
        EXPECT_EQ(chosen, usual + QStringLiteral("-1")) << squat.what;
        EXPECT_TRUE(fb::isPrivateFolder(chosen)) << squat.what;
        EXPECT_EQ(modeOf(chosen), mode_t(0700)) << squat.what;
        // The squat is left in place and is still judged not private.
        EXPECT_FALSE(fb::isPrivateFolder(usual)) << squat.what;
    }
}

// The engine itself, run as a user who finds the usual lock folder taken by root: it attaches
// with its lock files in a folder of its own. Needs root to run the engine as another user.
TEST_F(LockDirectory, EngineStartsWhenAnotherUserHoldsTheUsualFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the engine as another user";
    constexpr uid_t user = 65534;
    const TempDatabase db;
    // The test root is closed except for execute bits, so the other user can reach tmp and db
    // inside it but cannot list or write the root.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ExeGroup | QFile::ExeOther));
    const QString tmp = path(QStringLiteral("tmp"));
    // Sticky and world-writable, like a system temporary folder, so the other user can make its
    // own folder there.
    ASSERT_TRUE(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
    const QString squatted = tmp + QStringLiteral("/firebird-%1").arg(user);
    // The folder carries the other user's usual name but stays owned by root.
    ASSERT_TRUE(mkdirMode(squatted, 0755)); // root's, as a root run of the program would leave it
    ASSERT_TRUE(mkdirMode(path(QStringLiteral("db")), 0700) && chownTo(path(QStringLiteral("db")), user));
    const QString dbFile = path(QStringLiteral("db/SURK_QZ3.FDB"));
    ASSERT_TRUE(QFile::copy(db.path(), dbFile));
    ASSERT_TRUE(chownTo(dbFile, user));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both variables removed, the lock folder can only come from TMPDIR, which points at the
    // prepared tmp.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    QProcess holder;
    holder.setProcessEnvironment(env);
    // Runs in the child before exec and drops supplementary groups, then the group, then the user.
    // The user goes last because after setuid the process can no longer change its groups. Exit
    // code 3 marks a failed switch.
    holder.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(3);
    });
    // The helper prints ready once attached and holds the attachment until its stdin closes.
    holder.start(QStringLiteral(STORE_HOLD_DB), {dbFile});
    ASSERT_TRUE(holder.waitForStarted());
    // Waits up to 20 seconds for the first output, which is either ready or an error line.
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    const QByteArray answer = holder.readAll();
    // Closing stdin ends the helper's read loop, so it detaches and exits.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(answer.startsWith("ready")) << answer.toStdString();

    // The engine must have made the -1 folder owned by the user and closed, and must have left
    // root's squatted folder empty.
    const QString own = squatted + QStringLiteral("-1");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    EXPECT_TRUE(QDir(squatted).isEmpty());
}

} // namespace
