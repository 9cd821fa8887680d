#pragma once

// A private Firebird server for tests: Debian's /usr/sbin/firebird as a SuperServer with
// FIREBIRD pointing at a temporary folder that holds its own firebird.conf (a free port,
// bound to 127.0.0.1) and its own security database with an administrator. The
// administrator and the test user get fresh random passwords. The databases it serves live
// in the same folder. The server is stopped when the object goes, and dies with the test
// process if that crashes.
//
// Record databases are made the way an administrator does it (README): isql-fb, logged in
// as the server's administrator, creates the database through the server from our schema
// script, creates the dedicated user and grants it the rights on the two record tables,
// nothing more. The program then connects as that user.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "FbApi.h"

#include <firebird/Interface.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef SURK_SCHEMA_DDL
#error "link surk_test_db, which names the schema script"
#endif

class FirebirdServer {
public:
    static constexpr const char* kServerBinary = "/usr/sbin/firebird";

    // extraConfig: lines added to the server's firebird.conf (e.g. "WireCrypt = Disabled").
    explicit FirebirdServer(const QString& extraConfig = {}) : m_extraConfig(extraConfig) {
        if (!QFile::exists(QString::fromLatin1(kServerBinary)) || isqlPath().isEmpty())
            fail("Firebird server or isql-fb missing: run scripts/deps (firebird3.0-server, "
                 "firebird3.0-utils)");
        if (!m_dir.isValid())
            fail("no temporary folder");
        m_adminPassword = randomPassword();
        m_password = randomPassword();
        QDir(root()).mkpath(QStringLiteral("lock"));
        writeConfiguration();
        createSecurityDatabase();
        start();
    }
    ~FirebirdServer() { stop(); }
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int port() const { return m_port; }
    QString root() const { return m_dir.path(); }
    // The server as a DataBaseName writes it, e.g. "127.0.0.1/41234".
    QString host() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }
    // "127.0.0.1/port:/folder/file": a database of this server.
    QString databaseName(const QString& file) const {
        return host() + QLatin1Char(':') + QDir(root()).filePath(file);
    }

    static QString adminUser() { return QStringLiteral("SYSDBA"); }
    const QString& adminPassword() const { return m_adminPassword; }
    // The dedicated user of the record database.
    static QString user() { return QStringLiteral("SURK"); }
    const QString& password() const { return m_password; }

    // Creates an empty record database on this server and returns its name.
    QString createRecordDatabase(const QString& file = QStringLiteral("SURK_QZ3.FDB")) {
        const QString name = databaseName(file);
        QString script = QStringLiteral("SET SQL DIALECT 3;\n"
                                        "CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 4096 "
                                        "DEFAULT CHARACTER SET NONE;\n"
                                        "INPUT '%4';\n"
                                        "COMMIT;\n")
                             .arg(name, adminUser(), m_adminPassword, QStringLiteral(SURK_SCHEMA_DDL));
        script += QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2';\n").arg(user(), m_password);
        for (const char* table : {"SURK_QZ3_STAMMDATA", "SURK_QZ3_DATA"})
            script += QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO USER %2;\n")
                          .arg(QString::fromLatin1(table), user());
        script += QStringLiteral("COMMIT;\n");
        runIsql(script, {}, false);
        return name;
    }

    // The scripts of dist/db beside the schema: "roles.sql", "protokoll.sql".
    static QString script(const QString& name) {
        return QFileInfo(QStringLiteral(SURK_SCHEMA_DDL)).dir().filePath(name);
    }

    // The roles SURK_ERFASSUNG and SURK_QS and, with log, the department log in a record
    // database of this server, as the administrator adds them (README).
    void addRoles(const QString& dbName, bool log = true) const {
        QString sql = QStringLiteral("CONNECT '%1' USER '%2' PASSWORD '%3';\nINPUT '%4';\n")
                          .arg(dbName, adminUser(), m_adminPassword, script(QStringLiteral("roles.sql")));
        if (log)
            sql += QStringLiteral("INPUT '%1';\n").arg(script(QStringLiteral("protokoll.sql")));
        runIsql(sql);
    }

    // A user of the server with its password, granted role (if any) in the database.
    void createUser(const QString& dbName, const QString& name, const QString& password,
                    const QString& role = {}) const {
        QString sql = QStringLiteral("CONNECT '%1' USER '%2' PASSWORD '%3';\n"
                                     "CREATE OR ALTER USER %4 PASSWORD '%5' USING PLUGIN Srp;\n")
                          .arg(dbName, adminUser(), m_adminPassword, name, password);
        if (!role.isEmpty())
            sql += QStringLiteral("GRANT %1 TO USER %2;\n").arg(role, name);
        sql += QStringLiteral("COMMIT;\n");
        runIsql(sql);
    }

    // A fresh random password, for users a test creates.
    static QString newPassword() { return randomPassword(); }

    // Runs an isql-fb script (statements on standard input; passwords stay off the command
    // line). embedded: run against the files of this server's folder without the server.
    QString runIsql(const QString& script, const QStringList& args = {}, bool embedded = false) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (embedded) {
            env.insert(QStringLiteral("FIREBIRD"), root());
            env.insert(QStringLiteral("FIREBIRD_LOCK"), root() + QStringLiteral("/lock"));
        }
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(isqlPath(), QStringList{QStringLiteral("-q"), QStringLiteral("-b")} + args);
        if (!p.waitForStarted(10000))
            fail("isql-fb does not start");
        p.write(script.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            fail("isql-fb failed: " + p.readAll().toStdString());
        return QString::fromLocal8Bit(p.readAll());
    }

    // The server is killed: it does not end on SIGTERM by itself, and its databases go with
    // the temporary folder anyway.
    void stop() {
        resume();
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    // An outage: the server process stops (SIGSTOP) and goes on (SIGCONT). While it is
    // stopped its port still takes connections, but nothing answers on them.
    void pause() {
        if (m_server.state() != QProcess::NotRunning && !m_paused) {
            ::kill(static_cast<pid_t>(m_server.processId()), SIGSTOP);
            m_paused = true;
        }
    }
    void resume() {
        if (m_paused) {
            ::kill(static_cast<pid_t>(m_server.processId()), SIGCONT);
            m_paused = false;
        }
    }
    // A restart: the server is killed (every connection to it breaks) and started again on
    // the same port with the same databases.
    void restart() {
        stop();
        start();
    }

private:
    [[noreturn]] static void fail(const std::string& what) {
        throw std::runtime_error("test server: " + what);
    }

    static QString isqlPath() { return QStandardPaths::findExecutable(QStringLiteral("isql-fb")); }

    static QString randomPassword() {
        static const char chars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        QString s;
        for (int i = 0; i < 16; ++i)
            s += QLatin1Char(chars[QRandomGenerator::system()->bounded(int(sizeof chars) - 1)]);
        return s;
    }

public:
    // A port nobody listens on right now.
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            if (fd >= 0)
                ::close(fd);
            fail("no free port");
        }
        ::close(fd);
        return ntohs(a.sin_port);
    }

private:
    static bool accepts(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    void writeConfiguration() {
        m_port = freePort();
        QFile conf(QDir(root()).filePath(QStringLiteral("firebird.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            fail("cannot write firebird.conf");
        conf.write(QStringLiteral("RemoteServicePort = %1\n"
                                  "RemoteBindAddress = 127.0.0.1\n"
                                  "ServerMode = Super\n"
                                  "SecurityDatabase = %2\n"
                                  "UdfAccess = None\n"
                                  "%3\n")
                       .arg(m_port)
                       .arg(QDir(root()).filePath(QStringLiteral("security3.fdb")), m_extraConfig)
                       .toUtf8());
        conf.close();
        // The server looks for its character-set module below its root folder.
        const char* intl = fb::master()->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_INTL);
        if (intl)
            QFile::link(QString::fromLocal8Bit(intl), QDir(root()).filePath(QStringLiteral("intl")));
    }

    void createSecurityDatabase() {
        runIsql(
            QStringLiteral("CREATE DATABASE '%1';\n"
                           "CREATE USER %2 PASSWORD '%3' USING PLUGIN Srp;\n"
                           "COMMIT;\n")
                .arg(QDir(root()).filePath(QStringLiteral("security3.fdb")), adminUser(), m_adminPassword),
            {QStringLiteral("-user"), adminUser()}, true);
    }

    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root() + QStringLiteral("/lock"));
        m_server.setProcessEnvironment(env);
        m_server.setWorkingDirectory(root());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // The server must not outlive a test that crashes.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_server.start(QString::fromLatin1(kServerBinary), {});
        if (!m_server.waitForStarted(10000))
            fail("cannot start " + std::string(kServerBinary));
        for (int i = 0; i < 300 && !accepts(m_port); ++i) {
            if (m_server.state() == QProcess::NotRunning)
                fail("server ended: " + m_server.readAll().toStdString());
            QThread::msleep(50);
        }
        if (!accepts(m_port))
            fail("server does not listen on its port");
    }

    QString m_extraConfig;
    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_paused = false;
    int m_port = 0;
    QString m_adminPassword;
    QString m_password;
};
