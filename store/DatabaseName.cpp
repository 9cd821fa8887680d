/*
 * Sorts a configured database name into a local file or a server database, and splits a server
 * name into server and path. Patterns are tried in a fixed order: the xnet protocol, then the URL
 * protocols or the named-pipe form, then host:path, with a single-letter host kept local as a
 * drive.
 */
#include "DatabaseName.h"

#include <QRegularExpression>

DatabaseName DatabaseName::classify(const QString& name) {
    DatabaseName n;
    // The path starts as the whole trimmed name, so a name that no pattern claims stays local with
    // exactly that path.
    const QString s = name.trimmed();
    n.m_path = s;

    static const QRegularExpression url(QStringLiteral("^(?:inet[46]?|wnet)://([^/]*)/?(.*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The local shared-memory protocol names no server.
    static const QRegularExpression xnet(QStringLiteral("^xnet://(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pipe(QStringLiteral(R"(^\\\\([^\\]+)\\(.*)$)"));
    // host, or [IPv6 address], optionally followed by /port or /service, then the colon.
    static const QRegularExpression tcp(
        QStringLiteral(R"(^(\[[0-9A-Fa-f:.%]+\]|[A-Za-z0-9][A-Za-z0-9._-]*)(/[A-Za-z0-9_-]+)?:(.*)$)"));

    // xnet is checked first because the URL pattern does not list it; its server is always
    // "localhost" and everything after the slashes is the path.
    QRegularExpressionMatch m = xnet.match(s);
    if (m.hasMatch()) {
        n.m_server = true;
        n.m_host = QStringLiteral("localhost");
        n.m_path = m.captured(1);
        return n;
    }
    m = url.match(s);
    if (!m.hasMatch())
        m = pipe.match(s);
    if (m.hasMatch()) {
        n.m_server = true;
        n.m_host = m.captured(1);
        n.m_path = m.captured(2);
        return n;
    }
    // For "srv/3050:/db/a.fdb" the server is "srv/3050" and the path "/db/a.fdb". For
    // "C:\Daten\X.FDB" the host is "C" with no port, so the name stays local.
    m = tcp.match(s);
    // "C:\..." or "C:/...": a drive letter.
    if (!m.hasMatch() || (m.captured(1).size() == 1 && m.captured(2).isEmpty()))
        return n;
    n.m_server = true;
    n.m_host = m.captured(1) + m.captured(2);
    n.m_path = m.captured(3);
    return n;
}

QString DatabaseName::connectionFailedLine() const {
    return QStringLiteral("Die Datenbank \"%1\" auf dem Server \"%2\" konnte nicht geöffnet werden.")
        .arg(m_path, m_host);
}
