#include "LockDirectory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fb {
namespace {

// The folder at path when it is private to the user, creating it when missing. A folder made
// here gets 0700 whatever the umask says, so the engine can always write into it.
bool usePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        ::chmod(name.constData(), 0700);
    else if (errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

} // namespace

bool isPrivateFolder(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString chooseLockDirectory(const QString& runtimeDir, const QString& tempDir) {
    if (QDir::isAbsolutePath(runtimeDir) && isPrivateFolder(runtimeDir)) {
        const QString dir = QDir(runtimeDir).filePath(QStringLiteral("firebird"));
        if (usePrivateFolder(dir))
            return dir;
    }
    if (tempDir.isEmpty())
        return {};
    // Someone else may hold the usual name in a shared temporary folder; the numbered
    // names after it keep the choice stable from run to run.
    const QString base = QDir(tempDir).filePath(QStringLiteral("firebird-%1").arg(::geteuid()));
    if (usePrivateFolder(base))
        return base;
    for (int i = 1; i <= 20; ++i) {
        const QString dir = base + QStringLiteral("-%1").arg(i);
        if (usePrivateFolder(dir))
            return dir;
    }
    QByteArray pattern = QFile::encodeName(base) + "-XXXXXX";
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    return {};
}

void prepareLockDirectory() {
    const QString preset = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!preset.isEmpty() && usePrivateFolder(preset))
        return;
    QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (temp.isEmpty())
        temp = QDir::tempPath();
    const QString dir = chooseLockDirectory(qEnvironmentVariable("XDG_RUNTIME_DIR"), temp);
    if (!dir.isEmpty())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

} // namespace fb
