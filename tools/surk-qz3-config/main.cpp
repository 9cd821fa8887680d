// The administrator's tool for the configuration of an installation:
//
//   surk-qz3-config show [--program PROGRAMM]
//       prints the configuration the program runs with (password masked) and where each value
//       comes from;
//   surk-qz3-config write [--group GRUPPE] [--mode MODUS] QUELLE [ZIEL]
//       writes the scrambled configuration ZIEL (default: the installation's site file) from
//       the plain QUELLE ("-": standard input);
//   surk-qz3-config test [--program PROGRAMM] [--user BENUTZER]
//       connects to the database as the program would (the site's shared user, or a login it
//       asks for: the password from the terminal without echo, or from standard input) and
//       reports the server, the wire encryption, the user, the roles, the rights and whether
//       the department log is there;
//   surk-qz3-config keep-connection INSTALLIERT NEU STANDORT
//       before an update replaces INSTALLIERT by NEU: a database connection that differs
//       from the new file's moves into the site file STANDORT (when there is none yet), so
//       the update does not turn the workstation back to the local database.

#include "BuildVersion.h"
#include "DM_QZ3.h"
#include "DatabaseName.h"
#include "DatabaseRights.h"
#include "DeCodeIni.h"
#include "IniWriter.h"
#include "ProgramConfiguration.h"
#include "RegIniFile.h"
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
#include <termios.h>
#include <unistd.h>

namespace {

// The section that holds the connection in both files; show lists its keys, while connectionOf and
// keepConnection match it against each entry's section without regard to case.
const QString kDbParameter = QStringLiteral("DB_Parameter");

// Results go to standard output in the local 8-bit encoding, one line per call; err sends messages
// to standard error behind the tool's name, so a redirected report stays apart from problems.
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
    "      schreibt ZIEL verschleiert aus der Klartext-Datei QUELLE (\"-\": Standardeingabe);\n"
    "      ZIEL ist ohne Angabe die Standort-Konfiguration dieser Installation. Rechte: 0600,\n"
    "      wenn ein Passwort darin steht, sonst 0644; mit --group 0640 für diese Gruppe.\n"
    "      Verschleiert heißt nicht verschlüsselt: Wer die Datei lesen kann, kann ein Passwort\n"
    "      darin lesen. Besser: ohne Password, dann meldet sich jeder mit eigenem Benutzer an\n"
    "  surk-qz3-config test [--program PROGRAMM] [--user BENUTZER]\n"
    "      verbindet sich wie das Programm mit der Datenbank und zeigt Server, Verschlüsselung,\n"
    "      Benutzer, Rollen, Rechte und ob das Protokoll eingerichtet ist; das Kennwort einer\n"
    "      eigenen Anmeldung wird am Terminal ohne Echo gelesen (sonst von der Standardeingabe)\n"
    "  surk-qz3-config keep-connection INSTALLIERT NEU STANDORT\n"
    "      übernimmt vor einem Update eine abweichende Datenbankverbindung in die Standort-Datei\n"
    "  surk-qz3-config --version\n";

// Every wrong call ends here with status 2, beside 1 for failures and 0 for success.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Any key containing "password" in any case counts, so "Password" and "DB_PASSWORD" are both
// masked by show and both decide write's default permissions.
bool isPasswordKey(const QString& key) {
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

// An empty password shows as "(leer)" and any other as eight stars whatever its length, so the
// output tells only whether one is set.
QString masked(const QString& key, const QString& value) {
    if (!isPasswordKey(key))
        return value;
    return value.isEmpty() ? QStringLiteral("(leer)") : QStringLiteral("********");
}

// The program this tool belongs to: SURK_QZ3 beside the tool.
QString ownProgram() {
    // Used by show and test when --program is absent, and by write for its default target.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SURK_QZ3"));
}

// Sums up a file as its permission bits and owner: a mode of 0100640 becomes "Rechte 0640", and an
// owner or group without a name shows its number. Any failing stat reads as "nicht vorhanden".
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

// Prints everything even when something is wrong; the status becomes 1 for an unreadable site
// file, a server without a login, an invalid care level or a password in a site file others can
// read.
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
    // The site file may be absent, hence the null check; taking it first lists a key present in
    // both files once, in the site file's spelling, because keys are compared without case.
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
    const ProgramConfiguration::Database db = config.database();
    out(QStringLiteral("\n[DB_Parameter]"));
    for (const QString& key : std::as_const(keys)) {
        // The setting carries the value together with the file it is taken from.
        const ProgramConfiguration::Setting s = config.databaseParameter(key);
        // A server is never logged in to with the shipped file's user and password.
        const bool unused =
            db.onServer && s.source == ProgramConfiguration::Source::Shipped &&
            (isPasswordKey(key) || key.compare(QLatin1String("User_Name"), Qt::CaseInsensitive) == 0);
        out(QStringLiteral("  %1 = %2   (%3%4)")
                .arg(key, masked(key, s.value), sourceName(s.source),
                     unused ? QStringLiteral(", für den Server nicht verwendet") : QString()));
        // Only a non-empty password taken from the site file counts; one in the shipped file never
        // raises the hint or warning below.
        sitePassword |=
            isPasswordKey(key) && !s.value.isEmpty() && s.source == ProgramConfiguration::Source::Site;
    }
    out(QStringLiteral("  Datenbank in Gebrauch: ") +
        (db.onServer ? QStringLiteral("%1 (auf einem Datenbankserver)").arg(db.name) : db.name));
    if (db.onServer) {
        const ProgramConfiguration::ServerLogin login = config.serverLogin();
        switch (login.kind) {
        case ProgramConfiguration::ServerLogin::Kind::Ask:
            out(QStringLiteral("  Anmeldung: jeder Benutzer mit seinem eigenen Datenbank-Benutzer"));
            break;
        case ProgramConfiguration::ServerLogin::Kind::Shared:
            out(QStringLiteral("  Anmeldung: gemeinsamer Datenbank-Benutzer %1 aus der Standort-Datei")
                    .arg(login.user));
            break;
        case ProgramConfiguration::ServerLogin::Kind::Missing:
            out(QStringLiteral("  Anmeldung: KEINE – ") + login.lacking);
            status = 1;
            break;
        }
    }

    out(QStringLiteral("\n[Standort]"));
    const ProgramConfiguration::Setting id = config.preset(QStringLiteral("Einrichtungs-ID"));
    out(QStringLiteral("  Einrichtungs-ID = %1")
            .arg(id.value.isEmpty() ? QStringLiteral("(keine Vorgabe)") : id.value));
    const ProgramConfiguration::Setting level = config.preset(QStringLiteral("Versorgungsstufe"));
    QString levelText = level.value.isEmpty() ? QStringLiteral("(keine Vorgabe)") : level.value;
    // A care level counts as invalid when it is set but presetCareLevel() finds no code for it; it
    // is still printed, marked, and the status becomes 1.
    if (!level.value.isEmpty() && config.presetCareLevel() < 0) {
        levelText += QStringLiteral("   UNGÜLTIG: kein Schlüssel der Liste VERSSTUFE, wird nicht verwendet");
        status = 1;
    }
    out(QStringLiteral("  Versorgungsstufe = ") + levelText);

    // The hint appears for any password in the site file; the warning and status 1 are added only
    // when others can read that file.
    if (sitePassword)
        out(QStringLiteral(
                "\nHinweis: Das Passwort in %1 ist nur verschleiert, nicht verschlüsselt: Jeder, der die "
                "Datei lesen kann (%2), kann es lesen und sich damit an der Datenbank anmelden. Empfohlen: "
                "jedem Benutzer einen eigenen Datenbank-Benutzer mit Rolle geben und Password weglassen "
                "(siehe README).")
                .arg(config.siteFile(), fileFacts(config.siteFile())));
    if (sitePassword && readableByOthers(config.siteFile())) {
        out(QStringLiteral("\nWARNUNG: %1 enthält ein Passwort und ist für alle Benutzer lesbar "
                           "(chmod 600, oder chmod 640 mit einer Gruppe der Anwender).")
                .arg(config.siteFile()));
        status = 1;
    }
    return status;
}

// One line from the terminal or standard input; without echo for a password on a terminal.
QString askLine(const QString& prompt, bool hidden) {
    // The prompt goes to standard error so standard output holds only the report, and is flushed
    // so it shows before the read blocks.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios before{};
    // Echo is switched off only when standard input is a terminal whose settings could be read;
    // before keeps them so exactly those are restored.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (hidden && terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    // Reads byte by byte up to the newline, which is not kept; end of input also stops it, so a
    // closed input gives an empty line.
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line += static_cast<char>(c);
    // The Enter key was not echoed either, so a newline is written to keep the next output off the
    // prompt line.
    if (hidden && terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
        std::fputc('\n', stderr);
    }
    return QString::fromLocal8Bit(line);
}

QString yesNo(bool v) {
    return v ? QStringLiteral("ja") : QStringLiteral("nein");
}

// Returns 0 without connecting for a local database file; 1 for an unreadable site file, a missing
// server login or a failed connection; otherwise the wire-encryption status computed at the end.
int test(const QString& program, QString user) {
    ProgramConfiguration config(program);
    if (!config.siteError().isEmpty()) {
        err(QStringLiteral("Die Standort-Datei %1 ist nicht lesbar: %2")
                .arg(config.siteFile(), config.siteError()));
        return 1;
    }
    const ProgramConfiguration::Database db = config.database();
    if (!db.onServer) {
        out(QStringLiteral("Datenbank:        %1 (eine Datei dieses Arbeitsplatzes, kein Server)")
                .arg(db.name));
        return 0;
    }
    const DatabaseName name = DatabaseName::classify(db.name);
    const ProgramConfiguration::ServerLogin login = config.serverLogin();
    QString password;
    switch (login.kind) {
    case ProgramConfiguration::ServerLogin::Kind::Missing:
        err(QStringLiteral("Keine Anmeldung für den Server eingerichtet: ") + login.lacking);
        return 1;
    // With a shared login the site's user and password are used, and a --user from the command
    // line is ignored.
    case ProgramConfiguration::ServerLogin::Kind::Shared:
        user = login.user;
        password = login.password;
        break;
    case ProgramConfiguration::ServerLogin::Kind::Ask: {
        // Without --user the proposed name comes from RegIniFile's Anmeldung/Benutzer, then the
        // site's user, then the USER environment variable; an empty answer takes the proposal.
        if (user.isEmpty()) {
            QString preset =
                RegIniFile().ReadString(QStringLiteral("Anmeldung"), QStringLiteral("Benutzer"), QString());
            if (preset.isEmpty())
                preset = login.user.isEmpty() ? qEnvironmentVariable("USER") : login.user;
            user = askLine(QStringLiteral("Benutzername [%1]: ").arg(preset), false).trimmed();
            if (user.isEmpty())
                user = preset;
        }
        // The password is read hidden and, unlike the name, not trimmed, so leading or trailing
        // spaces stay part of it.
        password = askLine(QStringLiteral("Kennwort für %1: ").arg(user), true);
        break;
    }
    }

    out(QStringLiteral("Server:           ") + name.server());
    out(QStringLiteral("Datenbank:        ") + name.path());
    TDataModule_QZ3 dm;
    // The settings are handed to the data module before Connect, so the connection is made with
    // them.
    const fb::ServerSettings settings = config.serverSettings();
    dm.setServerSettings(settings);
    // Only a SurkError from Connect is reported here, naming the user tried, with status 1.
    try {
        dm.Connect(db.name, user, password);
    } catch (const SurkError& e) {
        err(QStringLiteral("Keine Verbindung als %1:\n%2").arg(user, e.message()));
        return 1;
    }
    const DatabaseRights& rights = dm.rights();
    // Both system values are read in one transaction with the data module's read options,
    // committed before the roles are listed.
    fb::Transaction tra(dm.attachment(), TDataModule_QZ3::readOptions());
    // Firebird's SYSTEM context reports WIRE_ENCRYPTED as TRUE for an encrypted connection; the
    // value is trimmed before it is compared with "TRUE".
    const QString encrypted =
        QString::fromLatin1(
            fb::selectScalar(
                dm.attachment(), tra,
                QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') FROM RDB$DATABASE"))
                .toByteArray())
            .trimmed();
    const QString method =
        QString::fromLatin1(fb::selectScalar(dm.attachment(), tra,
                                             QStringLiteral("SELECT MON$AUTH_METHOD FROM MON$ATTACHMENTS "
                                                            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                                .toByteArray())
            .trimmed();
    tra.commit();
    const QStringList roles = DatabaseAccess::grantedRoles(dm.attachment());
    out(QStringLiteral("Verschlüsselung:  %1 (WireCrypt = %2), Anmeldung mit %3")
            .arg(encrypted == QLatin1String("TRUE") ? QStringLiteral("ja") : QStringLiteral("NEIN"),
                 settings.wireCrypt, method.isEmpty() ? QStringLiteral("?") : method));
    out(QStringLiteral("Benutzer:         ") + rights.user);
    out(QStringLiteral("Rollen:           %1; verbunden %2")
            .arg(roles.isEmpty() ? QStringLiteral("keine") : roles.join(QStringLiteral(", ")),
                 rights.role.isEmpty() ? QStringLiteral("ohne Rolle")
                                       : QStringLiteral("mit ") + rights.role));
    out(QStringLiteral(
            "Rechte:           lesen %1, erfassen und ändern %2, löschen %3, Export registrieren %4, "
            "Datensicherung %5")
            .arg(yesNo(rights.read), yesNo(rights.store), yesNo(rights.remove), yesNo(rights.registerExport),
                 yesNo(rights.backUp)));
    out(QStringLiteral("Protokoll:        ") +
        (rights.keepsLog ? QStringLiteral("eingerichtet (lesen %1, Exporte eintragen %2)")
                               .arg(yesNo(rights.readLog), yesNo(rights.writeExportLog))
                         : QStringLiteral("nicht eingerichtet (protokoll.sql)")));
    dm.Disconnect();
    // Status 1 only when WireCrypt is "Required" and the server reports no encryption; with
    // "Enabled", an unencrypted connection still gives 0 and is shown as NEIN above.
    return encrypted == QLatin1String("TRUE") || settings.wireCrypt != QLatin1String("Required") ? 0 : 1;
}

// "-" reads standard input through QFile's FILE* overload; any other path is opened by name, the
// comma expression setting it first. Failure becomes a SurkError, which main turns into status 1.
QByteArray readSource(const QString& path) {
    QFile f;
    const bool opened = path == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                   : (f.setFileName(path), f.open(QIODevice::ReadOnly));
    if (!opened)
        throw SurkError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// An option takes the next argument as its value; an option at the end, any other word starting
// with --, or zero or more than two files are usage errors.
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
    // The entries are read before the permissions are chosen, because the default depends on
    // whether they hold a password.
    const QList<IniWriter::Entry> entries = IniWriter::readPlain(readSource(files[0]), files[0]);

    QFileDevice::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (!mode.isEmpty()) {
        bool ok = false;
        // MODUS is read as octal and may not exceed 0777: "640" gives owner read and write plus
        // group read; "rw" or "1000" is a usage error.
        const uint bits = mode.toUInt(&ok, 8);
        if (!ok || bits > 0777)
            return usage();
        // Qt's permission flags: owner 0x4000.., group 0x0040.., other 0x0004.. per rwx.
        permissions = {};
        const std::pair<uint, QFileDevice::Permission> map[] = {
            {0400, QFile::ReadOwner}, {0200, QFile::WriteOwner}, {0100, QFile::ExeOwner},
            {0040, QFile::ReadGroup}, {0020, QFile::WriteGroup}, {0010, QFile::ExeGroup},
            {0004, QFile::ReadOther}, {0002, QFile::WriteOther}, {0001, QFile::ExeOther}};
        // --mode replaces the defaults entirely, even with --group, whose group still goes to the
        // writer.
        for (const auto& [bit, flag] : map)
            if (bits & bit)
                permissions |= flag;
    } else if (!group.isEmpty()) {
        // With --group only the group's read bit is added, giving 0640.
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
    // Case-folded keys make "user_name" and "User_Name" the same entry, while values compare
    // exactly; of repeated keys the later one is kept.
    for (const IniWriter::Entry& e : IniWriter::readFile(path))
        if (e.section.compare(kDbParameter, Qt::CaseInsensitive) == 0)
            values.insert(e.key.toCaseFolded(), e.value);
    return values;
}

// Always returns 0, so an update never stops here; only a SurkError from reading or writing makes
// main return 1.
int keepConnection(const QString& installed, const QString& incoming, const QString& siteFile) {
    if (!QFileInfo::exists(installed))
        return 0;
    // The installed entries are kept in their own order and spelling, as they will be written;
    // connectionOf serves the comparison only.
    QList<IniWriter::Entry> kept;
    for (const IniWriter::Entry& e : IniWriter::readFile(installed))
        if (e.section.compare(kDbParameter, Qt::CaseInsensitive) == 0)
            kept.append(e);
    if (connectionOf(installed) == connectionOf(incoming))
        return 0;
    // An existing site file is never overwritten; a note naming both files is printed instead.
    if (QFileInfo::exists(siteFile)) {
        out(QStringLiteral("Hinweis: Die Datenbankverbindung in %1 weicht von der neuen ab; es gilt die "
                           "Standort-Konfiguration %2.")
                .arg(installed, siteFile));
        return 0;
    }
    // Written readable by the owner alone, whether or not the kept entries hold a password.
    IniWriter::writeScrambled(kept, siteFile, QFile::ReadOwner | QFile::WriteOwner);
    out(QStringLiteral("Die Datenbankverbindung aus %1 steht jetzt in %2 (nur für den Eigentümer lesbar) "
                       "und bleibt bei jedem Update erhalten.")
            .arg(installed, siteFile));
    return 0;
}

} // namespace

// Exit status is 2 for a wrong call, 1 when a SurkError escapes a command, else the command's own
// result.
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
            // show takes either no arguments or exactly --program and a path; anything else is a
            // usage error.
            if (args.size() == 2 && args[0] == QLatin1String("--program"))
                return show(args[1]);
            return args.isEmpty() ? show(ownProgram()) : usage();
        }
        if (command == QLatin1String("write"))
            return write(args);
        if (command == QLatin1String("test")) {
            QString program = ownProgram();
            QString user;
            // Options may come in any order, and a repeated one keeps its last value; an unknown
            // word or a missing value is a usage error.
            for (qsizetype i = 0; i < args.size(); ++i) {
                if (args[i] == QLatin1String("--program") && i + 1 < args.size())
                    program = args[++i];
                else if (args[i] == QLatin1String("--user") && i + 1 < args.size())
                    user = args[++i];
                else
                    return usage();
            }
            return test(program, user);
        }
        // keep-connection needs exactly three paths; with any other count, as for an unknown
        // command, control reaches the usage at the end.
        if (command == QLatin1String("keep-connection") && args.size() == 3)
            return keepConnection(args[0], args[1], args[2]);
    } catch (const SurkError& e) {
        err(e.message());
        return 1;
    }
    return usage();
}
