#pragma once

#include "Backup.h"
#include "FrmAuswertung.h"

#include <QObject>
#include <QString>

class QAction;
class QPushButton;
class QProgressDialog;
class TDataModule_QZ3;
class TFormSURK_QZ3;
class RegIniFile;

// The QA officer's commands in the capture window's menu: "Auswertung" in the menu bar, and
// "Datensicherung", "Wiederherstellen" and the backup reminder's interval in "Programm". It
// reaches the capture window only through what the window offers the other windows: its
// menus, its commands (none acts while a box of another is open), opening a record, and
// whether a record is being edited.
class TQaMenu : public QObject {
    Q_OBJECT
public:
    // The settings group of the backup: last successful backup, the reminder.
    static QString settingsGroup() { return QStringLiteral("Datensicherung"); }
    static constexpr int kDefaultReminderDays = 7;

    TQaMenu(TFormSURK_QZ3* window, TDataModule_QZ3* dm, const QString& exportLogFile,
            QObject* parent = nullptr);
    ~TQaMenu() override;

    // The connection the program made; a database on a server is backed up through the
    // server's services only when its user may, otherwise the entries say that the server's
    // administrator backs up, and a restore is always the administrator's.
    void setLogin(const DatabaseLogin& login);
    bool mayBackUp() const { return m_mayBackUp; }
    // Why "Datensicherung" is not offered; empty when it is.
    QString backUpRefusal() const;
    // The site settings, where the date of the last backup and the reminder are kept.
    void setRegIni(RegIniFile* regIni) { m_regIni = regIni; }

    TFrmAuswertung* reportWindow() const { return m_report; }
    QAction* Auswertung1 = nullptr;
    QAction* Datensicherung1 = nullptr;
    QAction* Wiederherstellen1 = nullptr;
    QAction* Erinnerung1 = nullptr;
    // "Verlauf" beside the overview's list: the log of the highlighted record. Shown only
    // for a database that keeps the department log.
    QPushButton* B_Verlauf = nullptr;

    // Menu handlers.
    void AuswertungClick();
    void DatensicherungClick();
    void WiederherstellenClick();
    void ErinnerungClick();
    void B_VerlaufClick();

    // Once after the start-up: when the last successful backup is older than the configured
    // number of days, says so (at most once a day).
    void remindOfBackup();

    // Opens a record of the report in the capture window for "Ändern", on the given tab with
    // the focus in the given control. The window's overview shows every record first when its
    // list does not hold it. False when it could not be opened.
    bool openInCaptureWindow(const TFrmAuswertung::Target& target);

Q_SIGNALS:
    // The database file was replaced by a restore and the program is connected to it again.
    void databaseRestored();
    // A backup, its proof restore or a restore has come so far (as its progress box shows).
    void progressed(qint64 done, qint64 total);

private:
    void updateActions();
    bool onServer() const;
    QString serverName() const;
    bool editing() const;
    RegIniFile* settings() const { return m_regIni; }
    void markBackedUp();
    // Progress of a long database operation in a modal box.
    DatabaseBackup::Progress progressIn(QProgressDialog& box);

    TFormSURK_QZ3* m_window;
    TDataModule_QZ3* m_dm;
    RegIniFile* m_regIni = nullptr;
    TFrmAuswertung* m_report;
    DatabaseLogin m_login;
    bool m_mayBackUp = false;
};
