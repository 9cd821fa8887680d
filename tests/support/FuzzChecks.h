#pragma once

// Pieces shared by the fuzz targets of the readers: splitting an input into parts, quiet
// prompts, and the failure that libFuzzer (and the corpus driver) reports as a crash.

#include "Prompts.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

[[noreturn]] inline void fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

inline void check(bool condition, const char* what, const QString& detail = QString()) {
    if (!condition)
        fail(what, detail);
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input cut at its first count-1 NUL bytes; missing parts are empty.
inline QList<QByteArray> parts(const QByteArray& input, int count) {
    QList<QByteArray> out;
    qsizetype pos = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const qsizetype nul = input.indexOf('\0', pos);
        if (nul < 0) {
            out << input.mid(pos);
            pos = input.size();
        } else {
            out << input.mid(pos, nul - pos);
            pos = nul + 1;
        }
    }
    out << input.mid(pos);
    return out;
}

// Message boxes are counted, questions answered No.
class QuietPrompts final : public Prompts {
public:
    void info(const QString&) override { ++infos; }
    bool ask(const QString&) override { return false; }
    void error(const QString&) override {}
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
    int infos = 0;
};

inline QuietPrompts& quietPrompts() {
    static QuietPrompts p;
    static const bool installed = (setPrompts(&p), true);
    (void)installed;
    return p;
}

// One folder for the files a target writes, kept for the whole run (in memory when /dev/shm
// is there, so the file system does not slow the fuzzing down).
inline QString scratchFile(const char* name) {
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/surk-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/surk-fuzz-XXXXXX"));
    return dir.filePath(QString::fromLatin1(name));
}

} // namespace fuzzcheck
