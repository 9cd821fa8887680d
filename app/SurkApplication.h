#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class ButtonKeys;
class TDataModule_QZ3;
class TFormSURK_QZ3;
class TSplashScreen;
class TFRMAboutVELK;
class TDLGDisclosure;
class TDLGTastatur;
class RegIniFile;
class TQaMenu;
class TSURK_Export_Dlg;
class QLabel;
class EndSignals;
class QSessionManager;
class ProgramConfiguration;
class ServerWaitDisplay;
class WaitingCalls;
namespace fb {
class CallWaiter;
}

// Everything the program creates at start: the splash window, the data module, the main
// window and the dialogs, and the start-up sequence that runs when the main window first
// becomes active. main() and the flow tests build the program through this class.
class SurkApplication : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Full path of the program file; its folder holds the configuration file,
        // Disclosure.rtf and (normally) the database folder.
        QString programFile;
        int splashMinimumMs = 5000;
        int splashFadeStepMs = 10;
        bool showSplash = true;
        // The site-settings file; empty for the user's own (RegIniFile::defaultFilePath()).
        QString settingsFile;
        // The export log; empty for the user's own (ExportLog::defaultFilePath()).
        QString exportLogFile;
    };

    explicit SurkApplication(const Options& options, QObject* parent = nullptr);
    ~SurkApplication() override;

    TDataModule_QZ3* dataModule() const { return m_dm.get(); }
    TFormSURK_QZ3* mainWindow() const { return m_window.get(); }
    TSplashScreen* splash() const { return m_splash; }
    TFRMAboutVELK* aboutBox() const { return m_about.get(); }
    TDLGDisclosure* disclosureDialog() const { return m_disclosure.get(); }
    TDLGTastatur* keyboardHelp() const { return m_keyboardHelp.get(); }
    RegIniFile* regIni() const { return m_regIni.get(); }
    // "Auswertung" and the backup commands of the menu.
    TQaMenu* qaMenu() const { return m_qa.get(); }

    // The configuration file of a program file: its extension replaced by "_Codex.Ini".
    static QString iniPathFor(const QString& programFile);

    // What the about box tells: the database in use (a file path or a server database as
    // configured; empty before the configuration was read) and the configuration files read,
    // the site file first.
    const QString& databaseInUse() const { return m_databaseInUse; }
    const QStringList& configurationFiles() const { return m_configurationFiles; }
    // The about box's lines for them.
    QString databaseText() const;
    QString configurationText() const;

    // True once the start-up decided that the program must end (wrong configuration
    // version, corrupt installation).
    bool mustQuit() const { return m_mustQuit; }

    // FormActivate: the start-up sequence.
    void FormActivate();
    // The program's start: the start-up sequence while only the splash window (and whatever
    // the start-up asks or tells) is on the screen, then the main window, built, maximised and
    // in front; nothing when the start-up decided that the program ends.
    void start();

    // Runs the event loop until the main window closes or SIGTERM, SIGINT or SIGHUP arrives,
    // then ends cleanly (shutDown) and returns the exit code. The signals are caught from the
    // construction on, since the start-up may run before the event loop does.
    int exec();
    // A signal asked the program to end: every event loop is left, so that exec() ends.
    void endOnSignal(int signalNumber);
    // Drops a record being edited, so nothing half-entered stays, and detaches the database.
    void shutDown();

    // The desktop session is about to end: the close guard answers as for the window's close
    // button; its message only when the session manager lets the program interact. True
    // when the session may end.
    bool allowSessionEnd(bool mayInteract);

Q_SIGNALS:
    void startupFinished();

private:
    void readConfigurationAndConnect();
    void readPresets(ProgramConfiguration& config);
    // Asks for the user's own login to the server database until it connects; false when the
    // user gave up. user holds a suggestion (the site's user) on the way in.
    bool logIn(const QString& dbName, QString& user, QString& password);
    // What the connection may not do: the status bar's login, the commands it disables and
    // their place in the keyboard help.
    void applyRights();
    void endProgram(const QString& message);
    // Ends the program once the start-up returns: nothing is left open.
    void quitProgram();
    // Connects to a database on a server (asking for the login first when ask); while that
    // fails, says so and offers to connect again or to end the program. False when the
    // program ends.
    bool connectToServer(const QString& dbName, QString& user, QString& password, bool ask);
    // Closes the splash window after its minimum time; at once when a message follows.
    void closeSplash(bool messageFollows = false);
    void reportInterrupted(int count);
    void showStoredFacilityId();
    void commitData(QSessionManager& manager);

    Options m_options;
    QString m_programDir;
    TSplashScreen* m_splash = nullptr;
    // Waiting for a database server (cursor, offer to give up); outlives the data module.
    std::unique_ptr<ButtonKeys> m_buttonKeys;
    std::unique_ptr<ServerWaitDisplay> m_waitDisplay;
    std::unique_ptr<WaitingCalls> m_waiting;
    fb::CallWaiter* m_previousWaiter = nullptr;
    std::unique_ptr<TDataModule_QZ3> m_dm;
    std::unique_ptr<TFormSURK_QZ3> m_window;
    std::unique_ptr<TDLGDisclosure> m_disclosure;
    std::unique_ptr<TFRMAboutVELK> m_about;
    std::unique_ptr<TDLGTastatur> m_keyboardHelp;
    std::unique_ptr<RegIniFile> m_regIni;
    std::unique_ptr<EndSignals> m_endSignals;
    QString m_databaseInUse;
    QStringList m_configurationFiles;
    QString m_presetFacilityId;
    int m_presetCareLevel = -1;
    // Holds actions of the window's menus: goes before the window.
    std::unique_ptr<TQaMenu> m_qa;
    TSURK_Export_Dlg* m_exportDlg = nullptr;
    QLabel* m_loginPanel = nullptr;
    QList<QPair<QString, QString>> m_rightsNotes;
    bool m_mustQuit = false;
    bool m_started = false;
};
