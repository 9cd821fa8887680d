/*
 * Turns an SQL script file into statements and runs them in a newly created database file.
 * splitSqlScript walks the text once, copying quoted text whole, dropping comments and cutting at
 * semicolons. createDatabaseFromScript reads and splits the script before it touches the target
 * file.
 */
#include "SchemaScript.h"

#include "FbApi.h"

#include <QFile>

namespace fb {

QStringList splitSqlScript(const QString& script) {
    QStringList out;
    QString cur;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a string closes and reopens it, which copies the same text; a
            // quote that is never closed takes the rest of the script.
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n - 1 : end;
            cur += script.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            cur += QLatin1Char(' ');
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            // i stops on the newline, which the loop's ++i then skips; a newline is appended in
            // its place, so the comment still ends the line.
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
            cur += QLatin1Char('\n');
        } else if (c == QLatin1Char(';')) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

void createDatabaseFromScript(const QString& path, const QString& scriptFile, const QString& user,
                              const QString& password) {
    QFile f(scriptFile);
    if (!f.open(QIODevice::ReadOnly))
        throw SurkError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(scriptFile));
    const QStringList statements = splitSqlScript(QString::fromUtf8(f.readAll()));
    f.close();
    // The script has already been read, so an unreadable script leaves an existing file in place.
    if (QFile::exists(path) && !QFile::remove(path))
        throw SurkError(QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(path));
    try {
        Attachment att = Attachment::create(path, user, password);
        for (const QString& sql : statements)
            att.executeImmediate(sql);
        att.detach();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

} // namespace fb
