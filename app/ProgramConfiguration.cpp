#include "ProgramConfiguration.h"

#include "DatabaseName.h"
#include "DeCodeIni.h"
#include "IntText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    const QString n = QDir::fromNativeSeparators(name.trimmed());
    if (n.isEmpty())
        return {};
    QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(n));
    if (n.endsWith(u'/') && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

std::unique_ptr<TCodeDecodeIniFile> openIni(const QString& path) {
    auto ini = std::make_unique<TCodeDecodeIniFile>(path);
    DecideCodingMode(*ini);
    return ini;
}

} // namespace

ProgramConfiguration::ProgramConfiguration(const QString& programFile)
    : m_programDir(QFileInfo(programFile).absolutePath()), m_shippedFile(shippedFileFor(programFile)),
      m_shipped(openIni(m_shippedFile)) {
    const QString named =
        m_shipped->ReadIniValue(kInstallation, QStringLiteral("SiteConfig"), QString()).trimmed();
    m_siteFile =
        QDir::cleanPath(QDir(m_programDir).absoluteFilePath(named.isEmpty() ? kSiteFileName : named));
    m_userData = m_shipped->ReadIniValue(kInstallation, QStringLiteral("UserData"), QString()).trimmed() ==
                 QLatin1String("1");

    const QFileInfo site(m_siteFile);
    if (!site.exists())
        return;
    QFile probe(m_siteFile);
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
    if (m_site && m_site->ValueExists(kDbParameter, key))
        return {m_site->ReadIniValue(kDbParameter, key, QString()), Source::Site};
    if (m_shipped->ValueExists(kDbParameter, key))
        return {m_shipped->ReadIniValue(kDbParameter, key, QString()), Source::Shipped};
    return {};
}

ProgramConfiguration::Setting ProgramConfiguration::preset(const QString& key) {
    if (m_site && m_site->ValueExists(kStandort, key))
        return {m_site->ReadIniValue(kStandort, key, QString()).trimmed(), Source::Site};
    return {};
}

int ProgramConfiguration::presetCareLevel() {
    const std::optional<int> code = parseDecimalInt32(preset(QStringLiteral("Versorgungsstufe")).value);
    if (!code || *code < 0)
        return -1;
    QStringList codes;
    m_shipped->ListSectionKeys(QStringLiteral("VERSSTUFE"), codes);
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
    db.name = databasePath(dataFolder(), configured);
    if (m_userData) {
        db.templateFile = QDir(m_programDir).filePath(QStringLiteral("DBs/") + kTemplateName);
        db.copyTemplate = true;
    } else {
        db.templateFile = QFileInfo(db.name).absoluteDir().filePath(kTemplateName);
    }
    return db;
}
