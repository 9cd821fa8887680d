#pragma once

// Writes a program folder's configuration file for a database on a server, the way an
// administrator does it: the plain source from dist/ with the DB_Parameter values replaced,
// scrambled by the build tool make_ini.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#if !defined(SURK_MAKE_INI) || !defined(SURK_CODEX_SOURCE)
#error "define SURK_MAKE_INI (the make_ini tool) and SURK_CODEX_SOURCE (the plain configuration source)"
#endif

inline void writeServerCodexIni(const QString& target, const QString& dbName, const QString& user,
                                const QString& password) {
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
