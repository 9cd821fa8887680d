#include "SurkApplication.h"

#include "BuildVersion.h"
#include "ButtonKeys.h"
#include "DLG_About_VELK.h"
#include "DLG_Einr_ID.h"
#include "DLG_SURK_Export.h"
#include "DLG_Search.h"
#include "DLG_SortOrder.h"
#include "DLG_Tastatur.h"
#include "DLG_VersStufe.h"
#include "DLG_disclosure.h"
#include "DM_QZ3.h"
#include "DeCodeIni.h"
#include "EndSignals.h"
#include "ErrorApplication.h"
#include "ExportLog.h"
#include "FrmSURK_QZ.h"
#include "LoginDialog.h"
#include "OverviewPage.h"
#include "PrivateFile.h"
#include "ProgramConfiguration.h"
#include "Prompts.h"
#include "QaMenu.h"
#include "RecordForm.h"
#include "RegIniFile.h"
#include "ScreenFit.h"
#include "ServerWaitDialog.h"
#include "SiteParameters.h"
#include "SplashVELK.h"
#include "WaitingCalls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSessionManager>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <ibase.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString kRequiredIniVersion = QStringLiteral("1.0");

QString versionMessage(const QString& iniPath, const QString& version) {
    return QStringLiteral("ACHTUNG:\r\nDie INI-Datei des Programms (\"%1\") \r\nhat die Version: \"%2\".\r\n"
                          "Das Programm benötigt aber die Version: \"%3\"\r\n\r\n"
                          "Bitte laden Sie sich das neuste Update unter\r\n")
               .arg(QDir::toNativeSeparators(iniPath), version, kRequiredIniVersion) +
           QString(14, QLatin1Char(' ')) + QStringLiteral("\"www.velk.example\"") +
           QStringLiteral("\r\nherunter.\r\nDas Programm wird aus Sicherheitsgründen jetzt beendet!");
}

QString databaseMessage(const QString& path, const QString& error) {
    return QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden:\r\n\r\n%2\r\n\r\n"
                          "Ohne Datenbank können keine Datensätze erfasst, angezeigt oder exportiert werden.")
        .arg(QDir::toNativeSeparators(path), error);
}

QString serverDownMessage(const QString& error) {
    return error +
           QStringLiteral("\r\n\r\nOhne die Datenbank kann das Programm nicht arbeiten. Ist der "
                          "Datenbankserver wieder erreichbar, verbindet \"Erneut verbinden\" das Programm "
                          "mit ihm; \"Beenden\" beendet das Programm.");
}

QString installationMessage(const QString& path) {
    return QStringLiteral("Achtung:\r\nKorrupte Installation!\r\nDatenbank \"%1\" nicht vorhanden.\r\n"
                          "Das Programm wird aus Sicherheitsgründen jetzt beendet!")
        .arg(QDir::toNativeSeparators(path));
}

// Only a path that can be a file can hold the database: not an empty name, not a folder.
bool canBeDatabaseFile(const QString& path) {
    return !path.isEmpty() && !path.endsWith(u'/') && !QFileInfo(path).isDir();
}

QString secondStartMessage(const QString& path) {
    return QStringLiteral("Das Programm ist bereits geöffnet.\r\n\r\n"
                          "Die Datenbank \"%1\" wird schon von einem anderen Fenster dieses Programms benutzt "
                          "(an diesem Arbeitsplatz oder von einem anderen Benutzer).\r\n"
                          "Bitte arbeiten Sie in dem bereits geöffneten Fenster weiter.\r\n\r\n"
                          "Dieses zweite Fenster wird jetzt geschlossen.")
        .arg(QDir::toNativeSeparators(path));
}

QString siteFileMessage(const QString& path, const QString& error) {
    return QStringLiteral("Achtung:\r\nDie Standort-Konfiguration \"%1\" kann nicht gelesen werden (%2).\r\n\r\n"
                          "Sie legt fest, mit welcher Datenbank an diesem Arbeitsplatz gearbeitet wird. Bitte "
                          "wenden Sie sich an Ihre Systembetreuung.\r\n"
                          "Das Programm wird aus Sicherheitsgründen jetzt beendet!")
        .arg(QDir::toNativeSeparators(path), error);
}

QString missingLoginMessage(const DatabaseName& name, const QString& siteFile, const QString& lacking) {
    return QStringLiteral(
               "Die Datenbank \"%1\" auf dem Server \"%2\" wird nicht geöffnet: Es ist keine Anmeldung "
               "eingerichtet.\r\n%3\r\n\r\n"
               "Bitte wenden Sie sich an Ihre Systembetreuung. Sie trägt in der Standort-Konfiguration "
               "\"%4\" im Abschnitt [DB_Parameter] DatabaseName ohne Password ein (dann meldet sich jeder "
               "Benutzer mit seinem eigenen Datenbank-Benutzer an) oder User_Name und Password eines "
               "gemeinsamen Datenbank-Benutzers (surk-qz3-config write).")
        .arg(name.path(), name.server(), lacking, QDir::toNativeSeparators(siteFile));
}

// The Linux login name, the suggestion of a first login.
QString systemUserName() {
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

const QString kLoginGroup = QStringLiteral("Anmeldung");
const QString kLoginUser = QStringLiteral("Benutzer");

// Makes a user's database from the template of a system-wide installation: a copy under a
// temporary name, readable by the user only, renamed into place so that no half-copied file
// is ever taken for the records.
bool copyTemplate(const QString& templatePath, const QString& dbName) {
    const QFileInfo target(dbName);
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    const QString work = dbName + QStringLiteral(".neu");
    QFile::remove(work);
    if (!QFile::copy(templatePath, work))
        return false;
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(work, dbName)) {
        QFile::remove(work);
        return false;
    }
    return true;
}

} // namespace

SurkApplication::SurkApplication(const Options& options, QObject* parent)
    : QObject(parent), m_options(options), m_programDir(QFileInfo(options.programFile).absolutePath()),
      m_endSignals(std::make_unique<EndSignals>()) {
    connect(m_endSignals.get(), &EndSignals::received, this, &SurkApplication::endOnSignal);
    if (m_options.showSplash) {
        m_splash = new TSplashScreen(m_options.splashMinimumMs, m_options.splashFadeStepMs);
        m_splash->setAttribute(Qt::WA_DeleteOnClose);
        m_splash->show();
        m_splash->repaint();
        QApplication::processEvents();
    }
    m_buttonKeys = std::make_unique<ButtonKeys>();
    m_waitDisplay = std::make_unique<ServerWaitDisplay>(TFormSURK_QZ3::captureSystemText());
    m_waiting = std::make_unique<WaitingCalls>(m_waitDisplay.get());
    m_previousWaiter = fb::setCallWaiter(m_waiting.get());
    m_dm = std::make_unique<TDataModule_QZ3>();
    m_window = std::make_unique<TFormSURK_QZ3>(m_dm.get());
    // The window's dialogs live as long as the window, which owns them.
    auto* einrIdDlg = new TEinr_ID_Dlg(m_window.get());
    auto* exportDlg = new TSURK_Export_Dlg(m_dm.get(), m_window.get());
    m_exportDlg = exportDlg;
    auto* searchDlg = new TSearch_Dlg(m_window.get());
    auto* sortOrderDlg = new TSortOrderDlg(m_window.get());
    auto* versStufeDlg = new TVersStufeDlg(m_window.get());
    m_window->setDialogs(einrIdDlg, versStufeDlg, searchDlg, sortOrderDlg, exportDlg);
    exportDlg->exportLogFile =
        m_options.exportLogFile.isEmpty() ? ExportLog::defaultFilePath() : m_options.exportLogFile;
    m_qa = std::make_unique<TQaMenu>(m_window.get(), m_dm.get(), exportDlg->exportLogFile);
    connect(this, &SurkApplication::startupFinished, m_qa.get(), &TQaMenu::remindOfBackup);
    m_disclosure = std::make_unique<TDLGDisclosure>(m_programDir, m_window.get());
    m_about = std::make_unique<TFRMAboutVELK>(m_disclosure.get(), m_window.get());
    m_keyboardHelp = std::make_unique<TDLGTastatur>(m_window.get());

    // FormCreate: the German short date format.
    m_dm->FormatSettings = TFormatSettings::german();

    connect(m_window.get(), &TFormSURK_QZ3::firstActivated, this, &SurkApplication::FormActivate);
    connect(m_window.get(), &TFormSURK_QZ3::aboutRequested, this, [this] {
        m_about->setRunningInfo(buildVersionText(), databaseText(), configurationText());
        m_about->exec();
    });
    connect(m_window.get(), &TFormSURK_QZ3::disclosureRequested, this, [this] { m_disclosure->exec(); });
    // The help lists the keys the window has now (the fields of every tab, shown or not).
    connect(m_window.get(), &TFormSURK_QZ3::keyboardHelpRequested, this, [this] {
        QList<TDLGTastatur::Section> sections = m_window->keyboardHelp();
        if (!m_rightsNotes.isEmpty())
            sections.append({QStringLiteral("Nicht freigegeben (Rechte der Datenbank)"), m_rightsNotes});
        m_keyboardHelp->setSections(sections);
        m_keyboardHelp->exec();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &SurkApplication::commitData);
}

SurkApplication::~SurkApplication() {
    if (m_splash)
        delete m_splash;
    // The window and the data module may still talk to the server as they go.
    m_keyboardHelp.reset();
    m_about.reset();
    m_disclosure.reset();
    m_window.reset();
    m_dm.reset();
    fb::setCallWaiter(m_previousWaiter);
}

QString SurkApplication::iniPathFor(const QString& programFile) {
    return ProgramConfiguration::shippedFileFor(programFile);
}

void SurkApplication::endProgram(const QString& message) {
    closeSplash(true);
    // Nothing behind the message invites input the program will not keep.
    m_window->ShowWithoutDatabase();
    if (!message.isEmpty())
        prompts().info(message);
    quitProgram();
}

void SurkApplication::quitProgram() {
    m_mustQuit = true;
    m_window->lifecycle().abandon();
    QTimer::singleShot(0, m_window.get(), [this] {
        m_window->close();
        // The start-up runs inside the event loop, which ends here; before the loop runs,
        // exec() sees mustQuit and does not start it (and no later loop may be cut short).
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    });
}

void SurkApplication::closeSplash(bool messageFollows) {
    if (!m_splash)
        return;
    if (messageFollows)
        m_splash->giveWay();
    m_splash->FadeOutAndHide();
    m_splash->close(); // released (deleted on close)
    m_splash = nullptr;
}

void SurkApplication::readConfigurationAndConnect() {
    // 2a, 2b: the configuration shipped beside the program and the site's own, each in
    // scrambled mode unless its marker says otherwise. The readers live only in this function.
    ProgramConfiguration config(m_options.programFile);
    const QString iniPath = config.shippedFile();
    TCodeDecodeIniFile& ini = config.shipped();

    // 2c
    const QString version = ini.ReadIniValue(QStringLiteral("DECODER_SECTION"), QStringLiteral("INI_Version"), QString());
    if (version != kRequiredIniVersion) {
        endProgram(versionMessage(iniPath, version));
        return;
    }
    if (!config.siteError().isEmpty()) {
        endProgram(siteFileMessage(config.siteFile(), config.siteError()));
        return;
    }
    m_configurationFiles = config.hasSiteFile() ? QStringList{config.siteFile(), iniPath} : QStringList{iniPath};

    // 2d: a relative database path is taken relative to the program's folder (or, in a
    // system-wide installation, to the user's data folder).
    const ProgramConfiguration::Database db = config.database();
    QString user = config.databaseParameter(QStringLiteral("User_Name")).value;
    QString password = config.databaseParameter(QStringLiteral("Password")).value;
    // A server is reached as the site file says, never with the shipped file's SYSDBA.
    ProgramConfiguration::ServerLogin serverLogin;
    if (db.onServer) {
        serverLogin = config.serverLogin();
        user = serverLogin.user;
        password = serverLogin.password;
    }
    m_databaseInUse = db.name;
    if (db.onServer)
        m_dm->setServerSettings(config.serverSettings());

    // 2e: a name that cannot be a database file is as broken an installation as a missing
    // database; otherwise put the template in place when the database file is missing.
    if (!db.onServer && !canBeDatabaseFile(db.name)) {
        endProgram(installationMessage(db.name));
        return;
    }
    if (!db.onServer && !QFileInfo::exists(db.name)) {
        if (!QFileInfo::exists(db.templateFile)) {
            endProgram(installationMessage(db.templateFile));
            return;
        }
        if (!(db.copyTemplate ? copyTemplate(db.templateFile, db.name) : QFile::rename(db.templateFile, db.name))) {
            endProgram(installationMessage(db.name));
            return;
        }
        // The records are the user's alone, whatever mode the template came with.
        PrivateFile::restrict(db.name);
    }

    // 2f, 2g, 2h. A file that is no database of the program is named in the message and left
    // as it is (the store names a database on a server itself). A file another copy of the
    // program holds open is the second start: that copy goes on alone. A database on a server
    // that cannot be opened is offered again until it can, or the user ends the program.
    using Login = ProgramConfiguration::ServerLogin::Kind;
    if (db.onServer && serverLogin.kind == Login::Missing)
        throw SurkError(
            missingLoginMessage(DatabaseName::classify(db.name), config.siteFile(), serverLogin.lacking));
    if (db.onServer) {
        if (!connectToServer(db.name, user, password, serverLogin.kind == Login::Ask))
            return;
    } else {
        try {
            m_dm->Connect(db.name, user, password);
        } catch (const FbError& e) {
            if (e.hasCode(isc_already_opened)) {
                endProgram(secondStartMessage(db.name));
                return;
            }
            throw SurkError(databaseMessage(db.name, e.message()));
        } catch (const SurkError& e) {
            throw SurkError(databaseMessage(db.name, e.message()));
        }
    }
    // Firebird puts its own handlers of SIGTERM and SIGINT in place on the first attach; ours
    // end the program cleanly instead.
    m_endSignals->install();
    m_qa->setLogin({db.name, user, password, m_dm->rights().role});
    applyRights();
    m_window->ShowDataTabs(false);
    m_window->form().FillChoiceControls(ini, iniPath);
    readPresets(config);
}

bool SurkApplication::connectToServer(const QString& dbName, QString& user, QString& password, bool ask) {
    for (;;) {
        QString error;
        try {
            if (!ask) {
                m_dm->Connect(dbName, user, password);
                return true;
            }
            // The login is asked once; connecting again uses the one given.
            ask = false;
            if (logIn(dbName, user, password))
                return true;
            endProgram({});
            return false;
        } catch (const SurkError& e) {
            error = e.message();
        }
        // Without its database the window could only wait: the user connects again (the
        // server may be back) or ends the program. The splash must not cover the question,
        // and behind it nothing takes a command (a screen reader reaches past a modal box).
        closeSplash(true);
        m_window->ShowDataTabs(false);
        const QList<QWidget*> parts{m_window->centralWidget(), m_window->menuBar()};
        for (QWidget* part : parts)
            part->setEnabled(false);
        const int choice = prompts().choose(
            serverDownMessage(error), {QStringLiteral("&Erneut verbinden"), QStringLiteral("&Beenden")});
        for (QWidget* part : parts)
            part->setEnabled(true);
        if (choice != 0 || endRequested()) {
            quitProgram();
            return false;
        }
    }
}

bool SurkApplication::logIn(const QString& dbName, QString& user, QString& password) {
    const DatabaseName name = DatabaseName::classify(dbName);
    // The last login of this user, else the site's suggestion, else the login name.
    const std::unique_ptr<RegIniFile> settings = m_options.settingsFile.isEmpty()
                                                     ? std::make_unique<RegIniFile>()
                                                     : std::make_unique<RegIniFile>(m_options.settingsFile);
    QString preset;
    try {
        preset = settings->ReadString(kLoginGroup, kLoginUser, QString());
    } catch (const SurkError&) {
    }
    if (preset.isEmpty())
        preset = user.isEmpty() ? systemUserName() : user;
    // The splash window has its time and fades before the login, so that nothing waits behind
    // the dialog once the user has logged in.
    closeSplash();
    TLoginDlg dialog(name.server(), name.path(), m_window.get());
    for (;;) {
        if (!dialog.ask(preset))
            return false;
        user = dialog.userName();
        password = dialog.password();
        try {
            m_dm->Connect(dbName, user, password);
        } catch (const FbError& e) {
            if (!e.hasCode(isc_login))
                throw;
            prompts().info(QStringLiteral("Benutzername oder Kennwort ist falsch."));
            preset = user;
            continue;
        }
        try {
            settings->WriteString(kLoginGroup, kLoginUser, user);
        } catch (const SurkError&) {
            // Only the next suggestion is lost.
        }
        return true;
    }
}

void SurkApplication::applyRights() {
    const DatabaseRights& rights = m_dm->rights();
    if (rights.server) {
        if (!m_loginPanel) {
            m_loginPanel = new QLabel(m_window->statusBar());
            m_loginPanel->setObjectName(QStringLiteral("StatusPanel_Anmeldung"));
            m_loginPanel->setFrameShape(QFrame::Panel);
            m_loginPanel->setFrameShadow(QFrame::Sunken);
            m_loginPanel->setAccessibleDescription(QStringLiteral("Angemeldet"));
            m_window->statusBar()->addPermanentWidget(m_loginPanel);
        }
        m_loginPanel->setText(QStringLiteral("Angemeldet: ") + rights.loginText());
    }
    const auto refusal = [&](bool allowed, const QString& what, const QString& role) {
        return allowed ? QString()
                       : QStringLiteral("%1 braucht die Rolle %2; der Datenbank-Benutzer %3 hat sie nicht.")
                             .arg(what, role, rights.loginText());
    };
    m_rightsNotes.clear();
    const QString deleting = refusal(rights.remove, QStringLiteral("Löschen"), DatabaseAccess::deleteNeeds());
    m_window->setDeleteRefused(deleting);
    if (!deleting.isEmpty())
        m_rightsNotes.append({QStringLiteral("Löschen"), deleting});
    const QString registering = refusal(
        rights.registerExport, QStringLiteral("Ein Export, der die Datensätze als exportiert registriert,"),
        DatabaseAccess::registerNeeds());
    m_exportDlg->refuseRealRun(
        registering.isEmpty() ? QString() : registering + QStringLiteral(" Nur der Testlauf ist möglich."));
    if (!registering.isEmpty())
        m_rightsNotes.append({QStringLiteral("SURK-Export (ohne Testlauf)"), registering});
    if (!m_qa->mayBackUp())
        m_rightsNotes.append({QStringLiteral("Programm: Datensicherung"), m_qa->backUpRefusal()});
}

void SurkApplication::readPresets(ProgramConfiguration& config) {
    // Presets that a user could not have entered are left out, so the user is asked instead.
    const QString id = config.preset(QStringLiteral("Einrichtungs-ID")).value;
    if (!id.isEmpty() && id.size() <= TEinr_ID_Dlg::kMaxLength && TEinr_ID_Dlg::isAcceptable(id))
        m_presetFacilityId = id;
    else if (!id.isEmpty())
        std::fprintf(stderr, "Standort-Konfiguration: Einrichtungs-ID \"%s\" nicht verwendbar\n", qPrintable(id));

    const QString level = config.preset(QStringLiteral("Versorgungsstufe")).value;
    m_presetCareLevel = config.presetCareLevel();
    if (!level.isEmpty() && m_presetCareLevel < 0)
        std::fprintf(stderr, "Standort-Konfiguration: Versorgungsstufe \"%s\" nicht in VERSSTUFE\n",
                     qPrintable(level));
}

void SurkApplication::FormActivate() {
    if (m_started)
        return;
    m_started = true;
    // 1
    m_window->setWindowTitle(TFormSURK_QZ3::captureSystemText());

    int interrupted = 0;
    bool ok = false;
    try {
        // 2
        if (!m_dm->isConnected()) {
            readConfigurationAndConnect();
            if (m_mustQuit)
                return;
        }
        // 3
        m_window->ShowDataTabs(false);
        // 4, 5: site settings and the questions for missing values. The splash gives up its
        // place on top, so that the facility-id and care-level dialogs are never hidden by it.
        if (m_splash) {
            m_splash->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            m_splash->show();
        }
        m_regIni = m_options.settingsFile.isEmpty() ? std::make_unique<RegIniFile>()
                                                    : std::make_unique<RegIniFile>(m_options.settingsFile);
        if (!m_presetFacilityId.isEmpty())
            m_regIni->SetPresetString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), m_presetFacilityId);
        if (m_presetCareLevel >= 0)
            m_regIni->SetPresetInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), m_presetCareLevel);
        m_window->setRegIni(m_regIni.get());
        m_qa->setRegIni(m_regIni.get());
        m_window->site().LoadSiteSettings();
        // 6
        interrupted = m_dm->CountInterrupted();
        ok = true;
    } catch (...) {
        // 7 comes first: the splash must not cover the error box. Behind the box the window
        // already shows what is left without a database.
        closeSplash(true);
        if (!m_dm->isConnected()) {
            m_window->ShowWithoutDatabase();
            showStoredFacilityId();
        }
        showCurrentException();
    }
    closeSplash(); // 7
    if (ok)
        reportInterrupted(interrupted); // 8
    // 9: a record started while the splash window waited keeps the close guard.
    m_window->lifecycle().startupEnded();
    if (ok) {
        // 10; 11 and 12 run whatever became of it.
        guarded([&] { m_window->overview().LoadSearchParams(); });
        guarded([&] {
            m_window->overview().ResetOverviewState();
            m_window->overview().UpdateRecordCount();
        });
    }
    Q_EMIT startupFinished();
}

void SurkApplication::start() {
    // The window, not yet shown, already covers the screen it will fill, so that the start-up's
    // dialogs, centred on it, come up in the middle of the screen.
    m_window->setGeometry(screenfit::available(m_window.get()));
    FormActivate();
    if (m_mustQuit || endRequested())
        return;
    m_window->showMaximized();
    m_window->raise();
    m_window->activateWindow();
}

void SurkApplication::showStoredFacilityId() {
    // Without a database the site settings are read only to show the facility id; nothing is
    // asked for. A settings file that cannot be read leaves the panel as it is.
    try {
        if (!m_regIni) {
            m_regIni = m_options.settingsFile.isEmpty()
                           ? std::make_unique<RegIniFile>()
                           : std::make_unique<RegIniFile>(m_options.settingsFile);
            m_window->setRegIni(m_regIni.get());
        }
        const QString id = m_window->site().storedFacilityId();
        if (!id.isEmpty())
            m_window->ShowFacilityId(id);
    } catch (const SurkError&) {
    }
}

QString SurkApplication::databaseText() const {
    if (m_databaseInUse.isEmpty())
        return {};
    const DatabaseName name = DatabaseName::classify(m_databaseInUse);
    QString text = name.isServer() ? QStringLiteral("%1 auf dem Server %2").arg(name.path(), name.server())
                                   : QDir::toNativeSeparators(m_databaseInUse);
    if (!m_dm->isConnected())
        text += QStringLiteral(" (nicht geöffnet)");
    return text;
}

QString SurkApplication::configurationText() const {
    QStringList files;
    for (const QString& f : m_configurationFiles)
        files.append(QDir::toNativeSeparators(f));
    if (files.size() > 1)
        files.first() += QStringLiteral(" (Standort)");
    return files.join(QStringLiteral(", "));
}

void SurkApplication::reportInterrupted(int count) {
    if (count == 1)
        prompts().info(QStringLiteral(
            "Hinweis:\r\n\r\nIn Ihrer Datenbank befindet sich noch ein unterbrochener Datensatz!\r\n\r\n"
            "Unterbrochene Datensätze werden beim SURK-Export NICHT exportiert.\r\n"
            "Sie sollten daher den unterbrochenen Datensatz bei Gelegenheit laden und\r\n"
            "ihn abschließen bzw. löschen.\r\n\r\n"
            "Im Anzeigemodus \"Unterbr. Datensätze\" werden Ihnen alle unterbrochenen\r\nDatensätze angezeigt."));
    else if (count > 1)
        prompts().info(
            QStringLiteral(
                "Hinweis:\r\n\r\nIn Ihrer Datenbank befinden sich noch %1 unterbrochene Datensätze!\r\n\r\n"
                "Unterbrochene Datensätze werden beim SURK-Export NICHT exportiert.\r\n"
                "Sie sollten daher die unterbrochenen Datensätze bei Gelegenheit laden und \r\n"
                "abschließen bzw. löschen.\r\n\r\n"
                "Im Anzeigemodus \"Unterbr. Datensätze\" werden Ihnen alle unterbrochenen\r\nDatensätze angezeigt.")
                .arg(count));
}

int SurkApplication::exec() {
    // A signal handled before the loop runs has already asked every loop to end.
    const int code = m_mustQuit || endRequested() ? 0 : QApplication::exec();
    shutDown();
    return code;
}

void SurkApplication::endOnSignal(int) {
    // Open message boxes and dialogs return as cancelled; the start-up skips its waits.
    QCoreApplication::exit(0);
}

void SurkApplication::shutDown() {
    try {
        m_window->lifecycle().DiscardOpenRecord();
    } catch (const SurkError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    m_window->lifecycle().abandon();
    try {
        m_dm->Disconnect();
    } catch (const SurkError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
}

bool SurkApplication::allowSessionEnd(bool mayInteract) {
    if (m_window->lifecycle().mayClose())
        return true;
    if (mayInteract)
        m_window->lifecycle().CloseQuery();
    return false;
}

void SurkApplication::commitData(QSessionManager& manager) {
    if (m_window->lifecycle().mayClose())
        return;
    const bool mayInteract = manager.allowsInteraction();
    if (!allowSessionEnd(mayInteract))
        manager.cancel();
    if (mayInteract)
        manager.release();
}
