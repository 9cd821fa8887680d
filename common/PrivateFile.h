#pragma once

#include <QFileDevice>
#include <QString>

#include <sys/types.h>

class QFile;

// Files that hold patient data or what the user searched for (backups, report PDFs, export
// files, the settings and the export log) are readable by their owner only, whatever the
// umask: created so, and tightened when they were there before. A home folder is often
// readable by every local user.
namespace PrivateFile {

inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens file as QFile::open does; a file it creates is readable by its owner only from the
// first moment, and one that was there is made so before anything is written into it.
bool open(QFile& file, QIODevice::OpenMode mode);

// Makes an open file readable by its owner only (for a file opened by other means).
void restrict(QFileDevice& file);
// The same for a regular file by its path (a file another library wrote); a device or a
// folder is left alone.
void restrict(const QString& path);

// While it lives, every file this process creates is readable by its owner only (umask 077):
// for the files that a library creates itself (lock files, a printer's output file, the
// database engine's backup). The umask is the process's; the former one comes back.
class OwnerOnlyUmask {
public:
    OwnerOnlyUmask();
    ~OwnerOnlyUmask();
    OwnerOnlyUmask(const OwnerOnlyUmask&) = delete;
    OwnerOnlyUmask& operator=(const OwnerOnlyUmask&) = delete;

private:
    mode_t m_before;
};

} // namespace PrivateFile
