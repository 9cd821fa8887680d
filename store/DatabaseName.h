#pragma once

#include <QString>

// A DataBaseName from the configuration file: a database file on this computer (a path,
// relative or full), or a database on a Firebird server in one of the forms the client
// library accepts: "host:/path", "host/3050:/path", "[::1]:/path", "inet://host:3050//path"
// (also inet4, inet6, wnet, xnet) and "\\host\path". A single letter before the colon is a
// drive ("C:\Daten\SURK_QZ3.FDB"), not a server.
class DatabaseName {
public:
    static DatabaseName classify(const QString& name);

    bool isServer() const { return m_server; }
    // For a server name: the server as written (with its port, if any), and the database's
    // path or alias on it. For a local name: empty, and the name itself.
    const QString& server() const { return m_host; }
    const QString& path() const { return m_path; }

    // The line that goes above Firebird's own text when a server database cannot be opened.
    QString connectionFailedLine() const;

private:
    bool m_server = false;
    QString m_host;
    QString m_path;
};
