#pragma once

#include "FbApi.h"

#include <QString>
#include <memory>

class TCodeDecodeIniFile;

// The configuration one installation of the program runs with. It comes from two files of the
// same format (scrambled or plain):
//
//  - the site file, the site's own: the database connection ([DB_Parameter]) and presets of
//    the facility id and the care level ([Standort]). No installation or update ever writes
//    it. A system-wide installation keeps it in /etc/velk-surk-qz3/, any other beside the
//    program (SURK_QZ3_Site.Ini);
//  - the configuration shipped beside the program (SURK_QZ3_Codex.Ini): its version, the code
//    lists and the default connection.
//
// A key of [DB_Parameter] is read from the site file when that holds it, else from the
// shipped file. The shipped file's [INSTALLATION] section says how the installation is laid
// out: SiteConfig names the site file; UserData = 1 keeps the records of each user in the
// user's data folder ($XDG_DATA_HOME/VELK_SURK_QZ3/), made from the template in the program's
// DBs/ at the user's first start, where otherwise they lie beside the program.
class ProgramConfiguration {
public:
    // Opens the shipped file beside programFile (its extension replaced by "_Codex.Ini") and
    // the site file when there is one, each in the mode its Decoder_Key asks for.
    explicit ProgramConfiguration(const QString& programFile);
    ~ProgramConfiguration();

    static QString shippedFileFor(const QString& programFile);
    static const QString kSiteFileName;
    static const QString kTemplateName;

    const QString& programDir() const { return m_programDir; }
    const QString& shippedFile() const { return m_shippedFile; }
    const QString& siteFile() const { return m_siteFile; }
    bool hasSiteFile() const { return m_site != nullptr; }
    // Why a site file that exists cannot be read; empty when it can or when there is none. The
    // program must then end rather than fall back to the shipped connection behind the
    // administrator's back.
    const QString& siteError() const { return m_siteError; }
    bool usesUserDataFolder() const { return m_userData; }
    // The folder relative database names are taken from.
    QString dataFolder() const;

    TCodeDecodeIniFile& shipped() { return *m_shipped; }
    TCodeDecodeIniFile* site() { return m_site.get(); }

    enum class Source { None, Shipped, Site };
    struct Setting {
        QString value;
        Source source = Source::None;
    };
    // A key of [DB_Parameter], site file first.
    Setting databaseParameter(const QString& key);

    // How the program logs in to a database on a server. User and password never come from
    // the shipped file there (it holds the local database's SYSDBA): either the site file
    // gives a shared user with its password (Shared), or it names the database without a
    // password and each user logs in with an own database user (Ask, the site's User_Name,
    // if any, as a suggestion). Anything else is Missing, and no connection is made.
    struct ServerLogin {
        enum class Kind { Shared, Ask, Missing };
        Kind kind = Kind::Missing;
        QString user;
        QString password;
        // Missing: what the site file lacks, as a German line.
        QString lacking;
    };
    ServerLogin serverLogin();
    // Wire encryption and authentication for a server from WireCrypt and AuthClient: without
    // them encryption is required and Srp offered; only Firebird's own values are taken (a
    // SurkError names the key of any other).
    fb::ServerSettings serverSettings();
    // A key of the site file's [Standort] (Einrichtungs-ID, Versorgungsstufe); trimmed.
    Setting preset(const QString& key);
    // The preset care level when it is a code of the shipped code list VERSSTUFE, else -1.
    int presetCareLevel();

    // The database the configuration names.
    struct Database {
        // What the connection gets: a full file path, or a server database as written. Empty,
        // or ending in a separator, when the name cannot be a file.
        QString name;
        bool onServer = false;
        // A local file that is missing is made from this template: moved into place beside
        // the program, copied into a user's data folder (the template stays for other users).
        QString templateFile;
        bool copyTemplate = false;
    };
    Database database();

private:
    QString m_programDir;
    QString m_shippedFile;
    QString m_siteFile;
    QString m_siteError;
    bool m_userData = false;
    std::unique_ptr<TCodeDecodeIniFile> m_shipped;
    std::unique_ptr<TCodeDecodeIniFile> m_site;
};
