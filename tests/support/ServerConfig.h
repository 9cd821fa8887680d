#pragma once

// Writes a program folder's site configuration for a database on a server, the way an
// administrator does it: the plain [DB_Parameter] values, scrambled by the build tool
// make_ini (the same transformation as surk-qz3-config write).

#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>
#include <utility>

#if !defined(SURK_MAKE_INI)
#error "define SURK_MAKE_INI (the make_ini tool)"
#endif

// siteFile: the program folder's SURK_QZ3_Site.Ini. Without a password the site names the
// database only, and every user logs in with an own database user. extra: further keys of
// [DB_Parameter] (WireCrypt, AuthClient) with their values.
inline void writeServerSiteIni(const QString& siteFile, const QString& dbName, const QString& user = {},
                               const QString& password = {},
                               const QList<std::pair<QString, QString>>& extra = {}) {
    QString text = QStringLiteral("[DB_Parameter]\n  DatabaseName = %1\n").arg(dbName);
    if (!user.isEmpty())
        text += QStringLiteral("  User_Name = %1\n").arg(user);
    if (!password.isEmpty())
        text += QStringLiteral("  Password = %1\n").arg(password);
    for (const auto& [key, value] : extra)
        text += QStringLiteral("  %1 = %2\n").arg(key, value);

    QTemporaryDir work;
    const QString plain = work.filePath(QStringLiteral("source.ini"));
    QFile out(plain);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the configuration source");
    out.close();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(SURK_MAKE_INI), {plain, siteFile});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error("make_ini failed: " + tool.readAll().toStdString());
}
