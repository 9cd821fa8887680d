/*
 * Combines two ini readers into one configuration. The constructor resolves the paths and always
 * opens the shipped file; it opens the site file only when it exists and can be read, and
 * otherwise records why in m_siteError. databaseParameter() looks in the site file first and then
 * in the shipped file. serverLogin() and preset() read only the site file. database() turns
 * DataBaseName into a server name or a local path with its template, and serverSettings() keeps
 * only the known WireCrypt and AuthClient values, throwing SurkError on any other.
 */
#include "ProgramConfiguration.h"

#include "DatabaseName.h"
#include "DeCodeIni.h"
#include "IntText.h"
#include "SurkError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

const QString ProgramConfiguration::kSiteFileName = QStringLiteral("SURK_QZ3_Site.Ini");
const QString ProgramConfiguration::kTemplateName = QStringLiteral("Leer_SURK_QZ3.FDB");

namespace {

const QString kInstallation = QStringLiteral("INSTALLATION");
const QString kDbParameter = QStringLiteral("DB_Parameter");
const QString kStandort = QStringLiteral("Standort");

// DataBaseName as a full path, a relative name taken relative to folder; empty for an empty
// name. A trailing separator stays, since such a name means a folder.
QString databasePath(const QString& folder, const QString& name) {
    // Backslashes become forward slashes, so a name written with Windows separators is resolved
    // the same way. An absolute name ignores folder.
    const QString n = QDir::fromNativeSeparators(name.trimmed());
    if (n.isEmpty())
        return {};
    QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(n));
    // cleanPath drops a trailing slash, so it is put back. For example, folder "/opt/p" and name
    // "db/" give "/opt/p/db/", which canBeDatabaseFile-style checks then refuse as a folder.
    if (n.endsWith(u'/') && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The connection settings for a server from the configuration's WireCrypt and AuthClient:
// empty means the default (wire encryption required, Srp only). Only Firebird's own values
// are taken, so that nothing else reaches the client's configuration.
fb::ServerSettings serverSettings(const QString& wireCrypt, const QString& authClient) {
    fb::ServerSettings s;
    const QString crypt = wireCrypt.trimmed();
    if (!crypt.isEmpty()) {
        // The comparison ignores case, but the stored value is always the canonical spelling. For
        // example, "required" becomes "Required".
        if (crypt.compare(QStringLiteral("Required"), Qt::CaseInsensitive) == 0)
            s.wireCrypt = QStringLiteral("Required");
        else if (crypt.compare(QStringLiteral("Enabled"), Qt::CaseInsensitive) == 0)
            s.wireCrypt = QStringLiteral("Enabled");
        else
            throw SurkError(QStringLiteral("Der Wert \"%1\" von WireCrypt im Abschnitt [DB_Parameter] der "
                                           "Konfiguration ist ungültig.\r\nErlaubt sind \"Required\" und "
                                           "\"Enabled\".")
                                .arg(crypt));
    }
    if (!authClient.trimmed().isEmpty()) {
        static const QStringList known = {QStringLiteral("Srp256"), QStringLiteral("Srp"),
                                          QStringLiteral("Legacy_Auth")};
        QStringList methods;
        // Commas, semicolons and whitespace all separate entries, and duplicates are dropped while
        // the first order is kept. For example, "srp256; SRP srp" gives "Srp256, Srp".
        for (const QString& part :
             authClient.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
            const auto it = std::find_if(known.begin(), known.end(), [&](const QString& k) {
                return k.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (it == known.end())
                throw SurkError(
                    QStringLiteral("Der Wert \"%1\" von AuthClient im Abschnitt [DB_Parameter] der "
                                   "Konfiguration ist ungültig.\r\nErlaubt sind \"Srp256\", "
                                   "\"Srp\" und \"Legacy_Auth\", durch Kommas getrennt.")
                        .arg(authClient.trimmed()));
            if (!methods.contains(*it))
                methods << *it;
        }
        s.authClient = methods.join(QStringLiteral(", "));
    }
    return s;
}

std::unique_ptr<TCodeDecodeIniFile> openIni(const QString& path) {
    auto ini = std::make_unique<TCodeDecodeIniFile>(path);
    // DecideCodingMode runs on the fresh reader before it is handed out, so no caller reads from
    // it first.
    DecideCodingMode(*ini);
    return ini;
}

} // namespace

ProgramConfiguration::ProgramConfiguration(const QString& programFile)
    : m_programDir(QFileInfo(programFile).absolutePath()), m_shippedFile(shippedFileFor(programFile)),
      m_shipped(openIni(m_shippedFile)) {
    const QString named =
        m_shipped->ReadIniValue(kInstallation, QStringLiteral("SiteConfig"), QString()).trimmed();
    // A relative SiteConfig is taken relative to the program's folder; without SiteConfig the site
    // file is SURK_QZ3_Site.Ini beside the program.
    m_siteFile =
        QDir::cleanPath(QDir(m_programDir).absoluteFilePath(named.isEmpty() ? kSiteFileName : named));
    // Only the exact value "1", after trimming, turns the user data folder on.
    m_userData = m_shipped->ReadIniValue(kInstallation, QStringLiteral("UserData"), QString()).trimmed() ==
                 QLatin1String("1");

    const QFileInfo site(m_siteFile);
    // A missing site file is no error: m_site stays null and every lookup falls back to the
    // shipped file.
    if (!site.exists())
        return;
    QFile probe(m_siteFile);
    // Opening the file first catches a folder or an unreadable file before a reader is made. In
    // that case m_site stays null and siteError() says why.
    if (site.isDir() || !probe.open(QIODevice::ReadOnly)) {
        m_siteError = site.isDir() ? QStringLiteral("ein Ordner") : probe.errorString();
        return;
    }
    probe.close();
    m_site = openIni(m_siteFile);
}

ProgramConfiguration::~ProgramConfiguration() = default;

QString ProgramConfiguration::shippedFileFor(const QString& programFile) {
    const QFileInfo fi(programFile);
    QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name that only starts with a dot whole. For example, "surk.bin" gives
    // "surk_Codex.Ini" and ".surk" gives ".surk_Codex.Ini".
    if (dot > 0)
        name.truncate(dot);
    return fi.absoluteDir().filePath(name + QStringLiteral("_Codex.Ini"));
}

QString ProgramConfiguration::dataFolder() const {
    if (!m_userData)
        return m_programDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/VELK_SURK_QZ3");
}

ProgramConfiguration::Setting ProgramConfiguration::databaseParameter(const QString& key) {
    // A key present in the site file wins even when its value there is empty. When the key is in
    // neither file, the Setting is empty with Source::None.
    if (m_site && m_site->ValueExists(kDbParameter, key))
        return {m_site->ReadIniValue(kDbParameter, key, QString()), Source::Site};
    if (m_shipped->ValueExists(kDbParameter, key))
        return {m_shipped->ReadIniValue(kDbParameter, key, QString()), Source::Shipped};
    return {};
}

fb::ServerSettings ProgramConfiguration::serverSettings() {
    return ::serverSettings(databaseParameter(QStringLiteral("WireCrypt")).value,
                            databaseParameter(QStringLiteral("AuthClient")).value);
}

ProgramConfiguration::ServerLogin ProgramConfiguration::serverLogin() {
    ServerLogin login;
    // Reads the site file only; the shipped file's user and password are never looked at here.
    const auto siteValue = [this](const QString& key) {
        return m_site && m_site->ValueExists(kDbParameter, key)
                   ? m_site->ReadIniValue(kDbParameter, key, QString())
                   : QString();
    };
    const QString user = siteValue(QStringLiteral("User_Name")).trimmed();
    const QString password = siteValue(QStringLiteral("Password"));
    // A site password makes a shared login, but only together with a site User_Name; a password
    // alone gives Missing.
    if (!password.isEmpty()) {
        if (user.isEmpty()) {
            login.lacking =
                QStringLiteral("Die Standort-Konfiguration nennt ein Kennwort (Password), aber keinen "
                               "Benutzer (User_Name).");
            return login;
        }
        login.kind = ServerLogin::Kind::Shared;
        login.user = user;
        login.password = password;
        return login;
    }
    // Without a site password, asking is allowed only when the site file itself names the
    // database. A DataBaseName taken from the shipped file gives Missing.
    if (databaseParameter(QStringLiteral("DataBaseName")).source != Source::Site) {
        login.lacking =
            QStringLiteral("Die Datenbank auf dem Server ist nicht in der Standort-Konfiguration "
                           "eingetragen; Benutzer und Kennwort für einen Server werden nie aus der "
                           "mitgelieferten Konfiguration genommen.");
        return login;
    }
    login.kind = ServerLogin::Kind::Ask;
    login.user = user;
    return login;
}

ProgramConfiguration::Setting ProgramConfiguration::preset(const QString& key) {
    if (m_site && m_site->ValueExists(kStandort, key))
        return {m_site->ReadIniValue(kStandort, key, QString()).trimmed(), Source::Site};
    return {};
}

int ProgramConfiguration::presetCareLevel() {
    const std::optional<int> code = parseDecimalInt32(preset(QStringLiteral("Versorgungsstufe")).value);
    // -1 means no preset, so code 0 is a valid level.
    if (!code || *code < 0)
        return -1;
    QStringList codes;
    m_shipped->ListSectionKeys(QStringLiteral("VERSSTUFE"), codes);
    // The preset counts only when it equals a parsed key of VERSSTUFE. For example, preset "3"
    // with keys 1, 2 and 3 gives 3, while "9" gives -1.
    const bool listed = std::any_of(codes.cbegin(), codes.cend(),
                                    [&](const QString& c) { return parseDecimalInt32(c.trimmed()) == code; });
    return listed ? *code : -1;
}

ProgramConfiguration::Database ProgramConfiguration::database() {
    const QString configured = databaseParameter(QStringLiteral("DataBaseName")).value.trimmed();
    Database db;
    // A database on a server is named as the server knows it: never resolved here, no template.
    db.onServer = DatabaseName::classify(configured).isServer();
    if (db.onServer) {
        db.name = configured;
        return db;
    }
    // An empty name stays empty here, because databasePath returns an empty string for it.
    db.name = databasePath(dataFolder(), configured);
    if (m_userData) {
        // With a user data folder, the template comes from the program's DBs/ and is copied, so it
        // stays there for the next user.
        db.templateFile = QDir(m_programDir).filePath(QStringLiteral("DBs/") + kTemplateName);
        db.copyTemplate = true;
    } else {
        // Otherwise the template lies beside the database itself. For example, "/opt/p/data/x.fdb"
        // uses "/opt/p/data/Leer_SURK_QZ3.FDB".
        db.templateFile = QFileInfo(db.name).absoluteDir().filePath(kTemplateName);
    }
    return db;
}
