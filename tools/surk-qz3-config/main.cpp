// The administrator's tool for the configuration of an installation:
//
//   surk-qz3-config show [--program PROGRAMM]
//       prints the configuration the program runs with (password masked) and where each value
//       comes from;
//   surk-qz3-config write [--group GRUPPE] [--mode MODUS] QUELLE [ZIEL]
//       writes the scrambled configuration ZIEL (default: the installation's site file) from
//       the plain QUELLE ("-": standard input);
//   surk-qz3-config keep-connection INSTALLIERT NEU STANDORT
//       before an update replaces INSTALLIERT by NEU: a database connection that differs
//       from the new file's moves into the site file STANDORT (when there is none yet), so
//       the update does not turn the workstation back to the local database.

#include "BuildVersion.h"
#include "DeCodeIni.h"
#include "IniWriter.h"
#include "ProgramConfiguration.h"
#include "SurkError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

const QString kDbParameter = QStringLiteral("DB_Parameter");

void out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& text) {
    std::fputs(("surk-qz3-config: " + text).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

const char kUsage[] =
    "Aufruf:\n"
    "  surk-qz3-config show [--program PROGRAMM]\n"
    "      zeigt die Konfiguration, mit der das Programm arbeitet (Passwort verdeckt)\n"
    "  surk-qz3-config write [--group GRUPPE] [--mode MODUS] QUELLE [ZIEL]\n"
    "      schreibt ZIEL verschlüsselt aus der Klartext-Datei QUELLE (\"-\": Standardeingabe);\n"
    "      ZIEL ist ohne Angabe die Standort-Konfiguration dieser Installation. Rechte: 0600,\n"
    "      wenn ein Passwort darin steht, sonst 0644; mit --group 0640 für diese Gruppe\n"
    "  surk-qz3-config keep-connection INSTALLIERT NEU STANDORT\n"
    "      übernimmt vor einem Update eine abweichende Datenbankverbindung in die Standort-Datei\n"
    "  surk-qz3-config --version\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool isPasswordKey(const QString& key) {
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QString masked(const QString& key, const QString& value) {
    if (!isPasswordKey(key))
        return value;
    return value.isEmpty() ? QStringLiteral("(leer)") : QStringLiteral("********");
}

// The program this tool belongs to: SURK_QZ3 beside the tool.
QString ownProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SURK_QZ3"));
}

QString fileFacts(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nicht vorhanden");
    const passwd* pw = ::getpwuid(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    return QStringLiteral("Rechte %1, %2:%3")
        .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'),
             pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid),
             gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid));
}

bool readableByOthers(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IROTH);
}

QString sourceName(ProgramConfiguration::Source s) {
    switch (s) {
    case ProgramConfiguration::Source::Site:
        return QStringLiteral("Standort");
    case ProgramConfiguration::Source::Shipped:
        return QStringLiteral("mitgeliefert");
    case ProgramConfiguration::Source::None:
        break;
    }
    return QStringLiteral("fehlt");
}

int show(const QString& program) {
    ProgramConfiguration config(program);
    int status = 0;
    out(QStringLiteral("Version:              ") + buildVersionText());
    out(QStringLiteral("Programm:             ") + QFileInfo(program).absoluteFilePath());
    out(QStringLiteral("Mitgelieferte Datei:  %1 (%2)")
            .arg(config.shippedFile(), fileFacts(config.shippedFile())));
    QString site = config.siteFile() + QStringLiteral(" (") + fileFacts(config.siteFile());
    if (!config.siteError().isEmpty()) {
        site += QStringLiteral(", NICHT LESBAR: ") + config.siteError();
        status = 1;
    }
    out(QStringLiteral("Standort-Datei:       ") + site + u')');
    out(QStringLiteral("Datenordner:          ") + config.dataFolder());

    // The keys of both files, the site file's first.
    QStringList keys;
    for (TCodeDecodeIniFile* ini : {config.site(), &config.shipped()}) {
        if (!ini)
            continue;
        QStringList own;
        ini->ListSectionKeys(kDbParameter, own);
        for (const QString& k : std::as_const(own))
            if (!keys.contains(k, Qt::CaseInsensitive))
                keys.append(k);
    }
    bool sitePassword = false;
    out(QStringLiteral("\n[DB_Parameter]"));
    for (const QString& key : std::as_const(keys)) {
        const ProgramConfiguration::Setting s = config.databaseParameter(key);
        out(QStringLiteral("  %1 = %2   (%3)").arg(key, masked(key, s.value), sourceName(s.source)));
        sitePassword |=
            isPasswordKey(key) && !s.value.isEmpty() && s.source == ProgramConfiguration::Source::Site;
    }
    const ProgramConfiguration::Database db = config.database();
    out(QStringLiteral("  Datenbank in Gebrauch: ") +
        (db.onServer ? QStringLiteral("%1 (auf einem Datenbankserver)").arg(db.name) : db.name));

    out(QStringLiteral("\n[Standort]"));
    const ProgramConfiguration::Setting id = config.preset(QStringLiteral("Einrichtungs-ID"));
    out(QStringLiteral("  Einrichtungs-ID = %1")
            .arg(id.value.isEmpty() ? QStringLiteral("(keine Vorgabe)") : id.value));
    const ProgramConfiguration::Setting level = config.preset(QStringLiteral("Versorgungsstufe"));
    QString levelText = level.value.isEmpty() ? QStringLiteral("(keine Vorgabe)") : level.value;
    if (!level.value.isEmpty() && config.presetCareLevel() < 0) {
        levelText += QStringLiteral("   UNGÜLTIG: kein Schlüssel der Liste VERSSTUFE, wird nicht verwendet");
        status = 1;
    }
    out(QStringLiteral("  Versorgungsstufe = ") + levelText);

    if (sitePassword && readableByOthers(config.siteFile())) {
        out(QStringLiteral("\nWARNUNG: %1 enthält ein Passwort und ist für alle Benutzer lesbar "
                           "(chmod 600, oder chmod 640 mit einer Gruppe der Anwender).")
                .arg(config.siteFile()));
        status = 1;
    }
    return status;
}

QByteArray readSource(const QString& path) {
    QFile f;
    const bool opened = path == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                   : (f.setFileName(path), f.open(QIODevice::ReadOnly));
    if (!opened)
        throw SurkError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return f.readAll();
}

int write(const QStringList& args) {
    QString group, mode;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--group") && i + 1 < args.size())
            group = args[++i];
        else if (a == QLatin1String("--mode") && i + 1 < args.size())
            mode = args[++i];
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            files.append(a);
    }
    if (files.isEmpty() || files.size() > 2)
        return usage();
    const QString target = files.size() == 2 ? files[1] : ProgramConfiguration(ownProgram()).siteFile();
    const QList<IniWriter::Entry> entries = IniWriter::readPlain(readSource(files[0]), files[0]);

    QFileDevice::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (!mode.isEmpty()) {
        bool ok = false;
        const uint bits = mode.toUInt(&ok, 8);
        if (!ok || bits > 0777)
            return usage();
        // Qt's permission flags: owner 0x4000.., group 0x0040.., other 0x0004.. per rwx.
        permissions = {};
        const std::pair<uint, QFileDevice::Permission> map[] = {
            {0400, QFile::ReadOwner}, {0200, QFile::WriteOwner}, {0100, QFile::ExeOwner},
            {0040, QFile::ReadGroup}, {0020, QFile::WriteGroup}, {0010, QFile::ExeGroup},
            {0004, QFile::ReadOther}, {0002, QFile::WriteOther}, {0001, QFile::ExeOther}};
        for (const auto& [bit, flag] : map)
            if (bits & bit)
                permissions |= flag;
    } else if (!group.isEmpty()) {
        permissions |= QFile::ReadGroup;
    } else if (std::none_of(entries.cbegin(), entries.cend(), [](const IniWriter::Entry& e) {
                   return isPasswordKey(e.key) && !e.value.trimmed().isEmpty();
               })) {
        permissions |= QFile::ReadGroup | QFile::ReadOther;
    }
    IniWriter::writeScrambled(entries, target, permissions, group);
    out(QStringLiteral("Geschrieben: %1 (%2)").arg(target, fileFacts(target)));
    return 0;
}

// The [DB_Parameter] entries of a file, keys case-folded.
QMap<QString, QString> connectionOf(const QString& path) {
    QMap<QString, QString> values;
    for (const IniWriter::Entry& e : IniWriter::readFile(path))
        if (e.section.compare(kDbParameter, Qt::CaseInsensitive) == 0)
            values.insert(e.key.toCaseFolded(), e.value);
    return values;
}

int keepConnection(const QString& installed, const QString& incoming, const QString& siteFile) {
    if (!QFileInfo::exists(installed))
        return 0;
    QList<IniWriter::Entry> kept;
    for (const IniWriter::Entry& e : IniWriter::readFile(installed))
        if (e.section.compare(kDbParameter, Qt::CaseInsensitive) == 0)
            kept.append(e);
    if (connectionOf(installed) == connectionOf(incoming))
        return 0;
    if (QFileInfo::exists(siteFile)) {
        out(QStringLiteral("Hinweis: Die Datenbankverbindung in %1 weicht von der neuen ab; es gilt die "
                           "Standort-Konfiguration %2.")
                .arg(installed, siteFile));
        return 0;
    }
    IniWriter::writeScrambled(kept, siteFile, QFile::ReadOwner | QFile::WriteOwner);
    out(QStringLiteral("Die Datenbankverbindung aus %1 steht jetzt in %2 (nur für den Eigentümer lesbar) "
                       "und bleibt bei jedem Update erhalten.")
            .arg(installed, siteFile));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("--version")) {
            out(QStringLiteral("surk-qz3-config ") + buildVersionText());
            return 0;
        }
        if (command == QLatin1String("show")) {
            if (args.size() == 2 && args[0] == QLatin1String("--program"))
                return show(args[1]);
            return args.isEmpty() ? show(ownProgram()) : usage();
        }
        if (command == QLatin1String("write"))
            return write(args);
        if (command == QLatin1String("keep-connection") && args.size() == 3)
            return keepConnection(args[0], args[1], args[2]);
    } catch (const SurkError& e) {
        err(e.message());
        return 1;
    }
    return usage();
}
