/*
 * Test helpers: a gtest printer that shows QString values quoted in failure messages, and a
 * per-test temporary folder that writes and reads raw file bytes.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// A fresh folder per test with small helpers for byte-exact file contents.
class TempFolder {
public:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const {
        const QString p = path(name);
        QFile f(p);
        // A failed open is recorded as a test failure, but the path is still returned so the test
        // can go on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }

    static QByteArray read(const QString& p) {
        QFile f(p);
        // A file that cannot be opened reads as an empty array.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
};
