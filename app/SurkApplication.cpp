#include "SurkApplication.h"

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
#include "FrmSURK_QZ.h"
#include "OverviewPage.h"
#include "RecordBinding.h"
#include "SiteParameters.h"
#include "Prompts.h"
#include "RegIniFile.h"
#include "SplashVELK.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

namespace {

const QString kRequiredIniVersion = QStringLiteral("1.0");
const QString kTemplateName = QStringLiteral("Leer_SURK_QZ3.FDB");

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

QString installationMessage(const QString& path) {
    return QStringLiteral("Achtung:\r\nKorrupte Installation!\r\nDatenbank \"%1\" nicht vorhanden.\r\n"
                          "Das Programm wird aus Sicherheitsgründen jetzt beendet!")
        .arg(QDir::toNativeSeparators(path));
}

// DataBaseName as a full path, a relative name taken relative to the program's folder; empty
// for an empty name. A trailing separator stays, since such a name means a folder.
QString databasePath(const QString& programDir, const QString& name) {
    const QString n = QDir::fromNativeSeparators(name.trimmed());
    if (n.isEmpty())
        return {};
    QString path = QDir::cleanPath(QDir(programDir).absoluteFilePath(n));
    if (n.endsWith(u'/') && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Only a path that can be a file can hold the database: not an empty name, not a folder.
bool canBeDatabaseFile(const QString& path) {
    return !path.isEmpty() && !path.endsWith(u'/') && !QFileInfo(path).isDir();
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
    m_dm = std::make_unique<TDataModule_QZ3>();
    m_window = std::make_unique<TFormSURK_QZ3>(m_dm.get());
    // The window's dialogs live as long as the window, which owns them.
    auto* einrIdDlg = new TEinr_ID_Dlg(m_window.get());
    auto* exportDlg = new TSURK_Export_Dlg(m_dm.get(), m_window.get());
    auto* searchDlg = new TSearch_Dlg(m_window.get());
    auto* sortOrderDlg = new TSortOrderDlg(m_window.get());
    auto* versStufeDlg = new TVersStufeDlg(m_window.get());
    m_window->setDialogs(einrIdDlg, versStufeDlg, searchDlg, sortOrderDlg, exportDlg);
    m_disclosure = std::make_unique<TDLGDisclosure>(m_programDir, m_window.get());
    m_about = std::make_unique<TFRMAboutVELK>(m_disclosure.get(), m_window.get());
    m_keyboardHelp = std::make_unique<TDLGTastatur>(m_window.get());

    // FormCreate: the German short date format.
    m_dm->FormatSettings = TFormatSettings::german();

    connect(m_window.get(), &TFormSURK_QZ3::firstActivated, this, &SurkApplication::FormActivate);
    connect(m_window.get(), &TFormSURK_QZ3::aboutRequested, this, [this] { m_about->exec(); });
    connect(m_window.get(), &TFormSURK_QZ3::disclosureRequested, this, [this] { m_disclosure->exec(); });
    // The help lists the keys the window has now (the fields of every tab, shown or not).
    connect(m_window.get(), &TFormSURK_QZ3::keyboardHelpRequested, this, [this] {
        m_keyboardHelp->setSections(m_window->keyboardHelp());
        m_keyboardHelp->exec();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &SurkApplication::commitData);
}

SurkApplication::~SurkApplication() {
    if (m_splash)
        delete m_splash;
}

QString SurkApplication::iniPathFor(const QString& programFile) {
    const QFileInfo fi(programFile);
    QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return fi.absoluteDir().filePath(name + QStringLiteral("_Codex.Ini"));
}

void SurkApplication::endProgram(const QString& message) {
    closeSplash();
    prompts().info(message);
    m_mustQuit = true;
    m_window->lifecycle().abandon();
    QTimer::singleShot(0, m_window.get(), [this] {
        m_window->close();
        QCoreApplication::exit(0);
    });
}

void SurkApplication::closeSplash() {
    if (!m_splash)
        return;
    m_splash->FadeOutAndHide();
    m_splash->close(); // released (deleted on close)
    m_splash = nullptr;
}

void SurkApplication::readConfigurationAndConnect() {
    // 2a, 2b: the configuration file beside the program, in scrambled mode unless its
    // marker says otherwise. The reader lives only in this function.
    const QString iniPath = iniPathFor(m_options.programFile);
    TCodeDecodeIniFile ini(iniPath);
    DecideCodingMode(ini);

    // 2c
    const QString version = ini.ReadIniValue(QStringLiteral("DECODER_SECTION"), QStringLiteral("INI_Version"), QString());
    if (version != kRequiredIniVersion) {
        endProgram(versionMessage(iniPath, version));
        return;
    }

    // 2d: a relative database path is taken relative to the program's folder; a database on
    // a server is named as the server knows it: never resolved here, and no template.
    const QString configuredName =
        ini.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("DataBaseName"), QString());
    const QString user = ini.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("User_Name"), QString());
    const QString password = ini.ReadIniValue(QStringLiteral("DB_Parameter"), QStringLiteral("Password"), QString());
    const bool onServer = DatabaseName::classify(configuredName).isServer();
    const QString dbName = onServer ? configuredName.trimmed() : databasePath(m_programDir, configuredName);

    // 2e: a name that cannot be a database file is as broken an installation as a missing
    // database; otherwise put the template in place when the database file is missing.
    if (!onServer && !canBeDatabaseFile(dbName)) {
        endProgram(installationMessage(dbName));
        return;
    }
    if (!onServer && !QFileInfo::exists(dbName)) {
        const QString templatePath = QFileInfo(dbName).absoluteDir().filePath(kTemplateName);
        if (!QFileInfo::exists(templatePath)) {
            endProgram(installationMessage(templatePath));
            return;
        }
        if (!QFile::rename(templatePath, dbName)) {
            endProgram(installationMessage(dbName));
            return;
        }
    }

    // 2f, 2g, 2h. A file that is no database of the program is named in the message and left
    // as it is (the store names a database on a server itself).
    try {
        m_dm->Connect(dbName, user, password);
    } catch (const SurkError& e) {
        if (onServer)
            throw;
        throw SurkError(databaseMessage(dbName, e.message()));
    }
    // Firebird puts its own handlers of SIGTERM and SIGINT in place on the first attach; ours
    // end the program cleanly instead.
    m_endSignals->install();
    m_window->ShowDataTabs(false);
    m_window->binding().FillChoiceControls(ini, iniPath);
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
        m_window->setRegIni(m_regIni.get());
        m_window->site().LoadSiteSettings();
        // 6
        interrupted = m_dm->CountInterrupted();
        ok = true;
    } catch (...) {
        // 7 comes first: the splash must not cover the error box. Behind the box the window
        // already shows what is left without a database.
        closeSplash();
        if (!m_dm->isConnected())
            m_window->ShowWithoutDatabase();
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
