#pragma once

// Writes a program folder's configuration file for a database on a server, the way an
// administrator does it: the plain source from dist/ with the DB_Parameter values replaced,
// scrambled by the build tool make_ini.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>
#include <utility>

#if !defined(SURK_MAKE_INI) || !defined(SURK_CODEX_SOURCE)
#error "define SURK_MAKE_INI (the make_ini tool) and SURK_CODEX_SOURCE (the plain configuration source)"
#endif

// extra: further keys of [DB_Parameter] (WireCrypt, AuthClient) with their values.
inline void writeServerCodexIni(const QString& target, const QString& dbName, const QString& user,
                                const QString& password,
                                const QList<std::pair<QString, QString>>& extra = {}) {
    QFile source(QStringLiteral(SURK_CODEX_SOURCE));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("configuration source missing");
    QString text = QString::fromUtf8(source.readAll());
    const std::pair<const char*, QString> values[] = {
        {"DatabaseName", dbName}, {"User_Name", user}, {"Password", password}};
    for (const auto& [key, value] : values) {
        const QRegularExpression line(QStringLiteral("^(\\s*%1\\s*=).*$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption |
                                          QRegularExpression::CaseInsensitiveOption);
        if (!text.contains(line))
            throw std::runtime_error(std::string("no key ") + key);
        text.replace(line, QStringLiteral("\\1 ") + value);
    }
    for (const auto& [key, value] : extra)
        text.replace(QStringLiteral("[DB_Parameter]\n"), QStringLiteral("[DB_Parameter]\n  %1 = %2\n").arg(key, value));

    QTemporaryDir work;
    const QString plain = work.filePath(QStringLiteral("source.ini"));
    QFile out(plain);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the configuration source");
    out.close();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(SURK_MAKE_INI), {plain, target});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error("make_ini failed: " + tool.readAll().toStdString());
}
