#include "PrivateFile.h"

#include <QFile>

#include <sys/stat.h>

namespace PrivateFile {

bool open(QFile& file, QIODevice::OpenMode mode) {
    if (!file.open(mode, kOwnerOnly))
        return false;
    restrict(file);
    return true;
}

void restrict(QFileDevice& file) {
    // On the open file itself: no other file can take its name in between. A file of another
    // owner keeps its mode (only its owner may change it).
    const int fd = file.handle();
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
}

void restrict(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700);
}

OwnerOnlyUmask::OwnerOnlyUmask() : m_before(::umask(077)) {
    ::umask(m_before | 077);
}

OwnerOnlyUmask::~OwnerOnlyUmask() {
    ::umask(m_before);
}

} // namespace PrivateFile
