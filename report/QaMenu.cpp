/*
 * Adds the QA commands to the capture window and carries them out: the report ("Auswertung"), a
 * backup with a verifying trial restore, a restore that swaps in a prepared database, the reminder
 * interval, and a "Verlauf" button for one record's change log. TQaMenu holds the window, the data
 * module and one report dialog, created in the constructor and reused for every opening. setLogin
 * takes the backup right and the log rights from the data module, and updateActions turns entries
 * on or off from those rights, the connection and whether a record is being edited. Backup and
 * restore both report through progressIn into a ProgressBox, and the backup date they write to the
 * settings is what remindOfBackup later compares with the chosen number of days.
 */
#include "QaMenu.h"

#include "Clock.h"
#include "DM_QZ3.h"
#include "DatabaseName.h"
#include "EndSignals.h"
#include "ErrorApplication.h"
#include "FrmSURK_QZ.h"
#include "Prompts.h"
#include "RegIniFile.h"
#include "SurkError.h"
#include "SurkExport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Keys of the settings group; kDateFormat both writes and parses the stored dates, so changing it
// makes older entries unreadable and the reminder falls back to the database file's creation day.
const QString kLastBackup = QStringLiteral("LetzteSicherung");
const QString kReminderDays = QStringLiteral("ErinnerungNachTagen");
const QString kLastReminder = QStringLiteral("LetzteErinnerung");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QString dateText(const QDate& d) {
    return d.toString(kDateFormat);
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// German grouping, so 1234 becomes "1.234".
QString countText(qint64 n) {
    return QLocale(QLocale::German, QLocale::Germany).toString(n);
}

// "1 Datensatz", "0 Datensätze", "1.234 Datensätze".
QString counted(qint64 n, const QString& one, const QString& many) {
    // Only exactly 1 takes the singular form; 0 and every other count take the plural.
    return countText(n) + u' ' + (n == 1 ? one : many);
}
QString records(qint64 n) {
    return counted(n, QStringLiteral("Datensatz"), QStringLiteral("Datensätze"));
}

// A SurkError gives its own message; any other exception's what() is decoded as local 8-bit text.
QString errorText(const std::exception& e) {
    if (const auto* s = dynamic_cast<const SurkError*>(&e))
        return s->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The report dialog is parented to the window, so it is created once and keeps its state between
// openings; the three program commands are owned by this object and handed to the window's program
// menu.
TQaMenu::TQaMenu(TFormSURK_QZ3* window, TDataModule_QZ3* dm, const QString& exportLogFile, QObject* parent)
    : QObject(parent), m_window(window), m_dm(dm), m_report(new TFrmAuswertung(dm, window)) {
    m_report->exportLogFile = exportLogFile;

    Auswertung1 = window->menuBar()->addAction(QStringLiteral("Aus&wertung"));
    Auswertung1->setObjectName(QStringLiteral("Auswertung1"));
    Datensicherung1 = new QAction(QStringLiteral("&Datensicherung..."), this);
    Datensicherung1->setObjectName(QStringLiteral("Datensicherung1"));
    Wiederherstellen1 = new QAction(QStringLiteral("&Wiederherstellen..."), this);
    Wiederherstellen1->setObjectName(QStringLiteral("Wiederherstellen1"));
    Erinnerung1 = new QAction(QStringLiteral("&Erinnerung an die Datensicherung..."), this);
    Erinnerung1->setObjectName(QStringLiteral("Erinnerung1"));
    window->addProgramCommands({Datensicherung1, Wiederherstellen1, Erinnerung1});

    // Under the overview's search button, hidden until a database with the log is open.
    B_Verlauf = new QPushButton(QStringLiteral("&Verlauf..."));
    B_Verlauf->setObjectName(QStringLiteral("B_Verlauf"));
    B_Verlauf->setAccessibleName(QStringLiteral("Verlauf"));
    B_Verlauf->setAccessibleDescription(QStringLiteral("Die Änderungen des markierten Datensatzes"));
    B_Verlauf->setVisible(false);
    window->addOverviewCommand(B_Verlauf);

    // Commands of the window: none acts while a box of another one is open.
    const auto command = [this](void (TQaMenu::*handler)()) {
        // Each handler runs through the window's runCommand, so an exception thrown by a handler
        // is handled there and no handler is called directly from the signal.
        return [this, handler] { m_window->runCommand([&] { (this->*handler)(); }); };
    };
    connect(Auswertung1, &QAction::triggered, this, command(&TQaMenu::AuswertungClick));
    connect(Datensicherung1, &QAction::triggered, this, command(&TQaMenu::DatensicherungClick));
    connect(Wiederherstellen1, &QAction::triggered, this, command(&TQaMenu::WiederherstellenClick));
    connect(Erinnerung1, &QAction::triggered, this, command(&TQaMenu::ErinnerungClick));
    connect(B_Verlauf, &QPushButton::clicked, this, command(&TQaMenu::B_VerlaufClick));

    // The report (which opens records) and the restore wait while a record is edited.
    connect(window, &TFormSURK_QZ3::editingChanged, this, [this] { updateActions(); });
    // The entries start from the connection state at construction; setLogin and every editing
    // change refresh them.
    updateActions();
}

TQaMenu::~TQaMenu() = default;

void TQaMenu::setLogin(const DatabaseLogin& login) {
    // The copy of the login gets the data module's server settings so the backup and restore
    // services use the same server as the connection.
    m_login = login;
    // The services reach the server as the program's own connection does.
    m_login.settings = m_dm->serverSettings();
    // Read with the connection's rights: the database's owner, SYSDBA or the role RDB$ADMIN.
    m_mayBackUp = !onServer() || m_dm->rights().backUp;
    if (onServer() && !m_mayBackUp)
        Datensicherung1->setText(QStringLiteral("&Datensicherung: durch den Server-Administrator"));
    else
        Datensicherung1->setText(QStringLiteral("&Datensicherung..."));
    Datensicherung1->setToolTip(backUpRefusal());
    const DatabaseRights& rights = m_dm->rights();
    // The button appears only where the database keeps a log; updateActions enables it only with
    // readLog, and the tooltip tells the missing role when it is visible but disabled.
    B_Verlauf->setVisible(rights.keepsLog);
    B_Verlauf->setToolTip(rights.readLog
                              ? QString()
                              : QStringLiteral("Der Verlauf braucht die Rolle %1 (das Protokoll lesen); "
                                               "der Datenbank-Benutzer %2 hat sie nicht.")
                                    .arg(DatabaseAccess::readLogNeeds(), rights.loginText()));
    // Restoring on a server is refused in WiederherstellenClick, so the text already says who does
    // it.
    Wiederherstellen1->setText(onServer() ? QStringLiteral("&Wiederherstellen: durch den Server-Administrator")
                                          : QStringLiteral("&Wiederherstellen..."));
    updateActions();
}

// Classified from the database name on each call, so it follows whatever login setLogin stored
// last.
bool TQaMenu::onServer() const {
    return DatabaseName::classify(m_login.dbName).isServer();
}

QString TQaMenu::serverName() const {
    return DatabaseName::classify(m_login.dbName).server();
}

// The backup is not blocked by editing, unlike the report, the restore and the history, which open
// or replace records.
void TQaMenu::updateActions() {
    const bool connected = m_dm->isConnected();
    const bool browsing = !editing();
    Auswertung1->setEnabled(browsing && connected);
    Wiederherstellen1->setEnabled(browsing && connected);
    Datensicherung1->setEnabled(connected && m_mayBackUp);
    B_Verlauf->setEnabled(browsing && connected && m_dm->rights().readLog);
}

// Empty when the backup is allowed, so setLogin clears the tooltip.
QString TQaMenu::backUpRefusal() const {
    if (m_mayBackUp)
        return {};
    return QStringLiteral(
               "Die Datensicherung der Datenbank auf dem Server \"%1\" macht der Administrator des "
               "Servers: Sie braucht den Eigentümer der Datenbank, SYSDBA oder die Rolle %2; der "
               "Datenbank-Benutzer %3 ist keiner davon.")
        .arg(serverName(), DatabaseRights::kRoleAdmin, m_dm->rights().loginText());
}

// Does nothing while editing or without a current master row; otherwise the record's EINTRAG_ID
// opens the history page, and a record chosen there is opened for change.
void TQaMenu::B_VerlaufClick() {
    MasterCursor& cursor = m_dm->IBTab_StammData();
    if (editing() || !cursor.isActive() || !cursor.hasCurrentRow())
        return;
    const int id = cursor.intValue(QStringLiteral("EINTRAG_ID"));
    const auto target = m_report->openHistory(m_window->facilityId(), id);
    if (target)
        openInCaptureWindow(*target);
}

bool TQaMenu::editing() const {
    return m_window->isEditing();
}

void TQaMenu::AuswertungClick() {
    const auto target = m_report->open(m_window->facilityId());
    if (target)
        openInCaptureWindow(*target);
}

// The result of openRecordForChange is passed on but not checked by the callers here.
bool TQaMenu::openInCaptureWindow(const TFrmAuswertung::Target& target) {
    return m_window->openRecordForChange(target.id, target.page, target.focus);
}

// The timer sits in a shared_ptr so all copies of the returned callable share one clock; the box
// is captured by reference, so the callable must only be used while the box exists, as in both
// callers' scopes.
DatabaseBackup::Progress TQaMenu::progressIn(QProgressDialog& box) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [this, &box, clock](qint64 done, qint64 total) {
        // The program is asked to end: the backup or restore stops here and leaves nothing.
        if (endRequested())
            throw SurkError(QStringLiteral("Das Programm wird beendet."));
        Q_EMIT progressed(done, total);
        if (total > 0) {
            box.setMaximum(100);
            // Example: 3 of 8 units gives 3 * 100 / 8 = 37 percent.
            box.setValue(static_cast<int>(done * 100 / total));
        } else {
            // Without a known total the bar turns busy and the label keeps its first line with the
            // amount so far, e.g. 2048000 done gives "2.000 KB".
            box.setMaximum(0);
            box.setLabelText(box.labelText().section(u'\n', 0, 0) +
                             QStringLiteral("\n%1 KB").arg(countText(done / 1024)));
        }
        // The work holds the event loop; the box is painted a few times a second.
        if (clock->elapsed() >= 100) {
            clock->restart();
            // User input is excluded so no click can start another command while the work is in
            // progress.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
}

namespace {

// A modal box with the progress of one step; nothing to cancel.
class ProgressBox : public QProgressDialog {
public:
    // An empty cancel text, a maximum of 0 and a null cancel button give a busy bar that cannot be
    // cancelled; show and processEvents paint it before the blocking work starts.
    ProgressBox(const QString& text, QWidget* parent) : QProgressDialog(text, QString(), 0, 0, parent) {
        setObjectName(QStringLiteral("Fortschritt_Datensicherung"));
        setWindowTitle(QStringLiteral("Datensicherung"));
        setWindowModality(Qt::WindowModal);
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setMinimumWidth(420);
        show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Switches to a new phase with the bar reset to busy, since the previous phase may have left a
    // percentage.
    void step(const QString& text) {
        setLabelText(text);
        setMaximum(0);
        setValue(0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};

} // namespace

void TQaMenu::DatensicherungClick() {
    if (!m_dm->isConnected())
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    // Refused with a notice rather than an error, matching the disabled entry's tooltip.
    if (onServer() && !m_mayBackUp) {
        prompts().info(QStringLiteral("Die Datenbank liegt auf dem Server \"%1\".\r\n\r\n"
                                      "Ihre Datensicherung macht der Administrator des Servers; der hier "
                                      "eingerichtete Benutzer \"%2\" darf sie nicht sichern.")
                           .arg(serverName(), m_login.user));
        return;
    }
    // The suggested file lies in the home folder and carries today's date in yyyy-MM-dd form.
    const QString preset = QDir(QDir::homePath())
                               .filePath(QStringLiteral("SURK_QZ3-Sicherung-%1.fbk")
                                             .arg(appclock::today().toString(QStringLiteral("yyyy-MM-dd"))));
    QString file = prompts().saveFileName(QStringLiteral("Datensicherung"), preset,
                                          QStringLiteral("Firebird-Sicherung (*.fbk);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    file = SurkExport::absoluteFileName(file);
    // Only a local database is a file that can be compared; writing the backup onto it is refused.
    if (!onServer() && QFileInfo(file) == QFileInfo(m_login.dbName)) {
        prompts().info(
            QStringLiteral("Die Sicherung kann nicht in die Datenbank selbst geschrieben werden.\r\n"
                           "Bitte einen anderen Dateinamen wählen."));
        return;
    }
    if (QFileInfo::exists(file) &&
        !prompts().ask(QStringLiteral("Die Datei \r\n\r\n\"%1\"\r\n\r\nexistiert bereits! \r\n"
                                      "Soll die Datei überschrieben werden?")
                           .arg(native(file))))
        return;

    // Written beside the target and put in its place only once it has been verified, so an
    // older backup of the same name survives a failed one.
    const QString part = file + QStringLiteral(".teil");
    // Removes a leftover part file of an earlier failed run before writing a new one.
    QFile::remove(part);
    RecordCounts before;
    RecordCounts restored;
    {
        ProgressBox box(QStringLiteral("Die Datenbank wird gesichert..."), m_window);
        try {
            // The master and data counts of the database before the backup; their sum is the
            // expected total for both progress reports.
            before = countRecords(m_dm->attachment());
            const qint64 expected = before.master + before.data;
            DatabaseBackup::backup(m_login, part, expected, progressIn(box));
            box.step(
                QStringLiteral("Die Sicherung wird geprüft (Wiederherstellung in eine temporäre Datei)..."));
            // The trial restore into a temporary file returns the counts found in the backup,
            // compared below with the counts before.
            restored =
                DatabaseBackup::verify(part, m_login.user, m_login.password, expected, progressIn(box));
        } catch (const std::exception& e) {
            // Any failure of backup or verification removes the part file, so the target keeps its
            // previous content.
            QFile::remove(part);
            throw SurkError(
                QStringLiteral("Die Datensicherung ist fehlgeschlagen:\r\n\r\n%1").arg(errorText(e)));
        }
    }

    // Only this program writes a local database, and its window waits meanwhile; on a server
    // other workstations may store or delete records while the backup runs.
    const bool same = restored == before;
    // A mismatch is fatal only for a local database; on a server it is accepted and explained in
    // the message below.
    if (!same && !onServer()) {
        QFile::remove(part);
        throw SurkError(
            QStringLiteral("Die Prüfung der Datensicherung ist fehlgeschlagen: Die Sicherung enthält "
                           "%1 (%2), die Datenbank aber %3 (%4).\r\n\r\n"
                           "Die Sicherung wurde nicht gespeichert.")
                .arg(records(restored.master),
                     counted(restored.data, QStringLiteral("Datenzeile"), QStringLiteral("Datenzeilen")),
                     countText(before.master), countText(before.data)));
    }
    // errno is turned into text before QFile::remove, which could change it.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        throw SurkError(QStringLiteral("Die Sicherung kann nicht unter \"%1\" gespeichert werden:\r\n%2")
                            .arg(native(file), reason));
    }
    // The backup date is recorded only after the verified file is in place under its final name.
    markBackedUp();

    QString message =
        QStringLiteral("Die Datensicherung ist erstellt und geprüft:\r\n\r\n%1\r\n\r\n").arg(native(file));
    // The verb follows the count before the backup: 1 gives "war", any other count "waren".
    if (same)
        message += QStringLiteral("Die Wiederherstellung zur Probe ergab %1, ebenso viele wie die "
                                  "Datenbank.")
                       .arg(records(restored.master));
    else
        message +=
            QStringLiteral("Die Wiederherstellung zur Probe ergab %1; vor der Sicherung %2 es %3. Andere "
                           "Arbeitsplätze haben in der Zwischenzeit Datensätze gespeichert oder gelöscht.")
                .arg(records(restored.master),
                     before.master == 1 ? QStringLiteral("war") : QStringLiteral("waren"),
                     countText(before.master));
    prompts().info(message);
}

// Without open settings nothing is recorded, and the reminder keeps counting from the previous
// date.
void TQaMenu::markBackedUp() {
    if (RegIniFile* reg = settings())
        WriteRegString(*reg, settingsGroup(), kLastBackup, dateText(appclock::today()));
}

void TQaMenu::WiederherstellenClick() {
    // Connected again or not: the entries follow.
    const auto follow = qScopeGuard([this] { updateActions(); });
    if (onServer()) {
        prompts().info(QStringLiteral("Die Datenbank liegt auf dem Server \"%1\".\r\n\r\n"
                                      "Nur der Administrator des Servers kann sie aus einer Sicherung "
                                      "wiederherstellen, wenn kein Arbeitsplatz mit ihr arbeitet.")
                           .arg(serverName()));
        return;
    }
    if (editing()) {
        prompts().info(QStringLiteral("Während ein Datensatz bearbeitet wird, kann nichts wiederhergestellt "
                                      "werden.\r\nBitte schließen Sie zuerst den aktuellen Datensatz ab,\r\n"
                                      "oder unterbrechen Sie die Eingabe!"));
        return;
    }
    if (!m_dm->isConnected())
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    const QString file =
        prompts().openFileName(QStringLiteral("Sicherung zum Wiederherstellen wählen"), QDir::homePath(),
                               QStringLiteral("Firebird-Sicherung (*.fbk);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    if (!prompts().ask(
            QStringLiteral("Soll die Datenbank aus der Sicherung\r\n\r\n\"%1\"\r\n\r\nwiederhergestellt "
                           "werden?\r\n\r\nAlles, was seit dieser Sicherung erfasst, geändert oder "
                           "exportiert wurde, fehlt danach in der Datenbank. Die jetzige Datenbank "
                           "wird vorher unter einem eigenen Namen in ihrem Ordner aufbewahrt:\r\n%2")
                .arg(native(file), native(QFileInfo(m_login.dbName).absolutePath()))))
        return;

    // These counts serve only as the expected total for the progress of the restore.
    const RecordCounts now = countRecords(m_dm->attachment());
    std::unique_ptr<DatabaseBackup::PreparedRestore> restore;
    {
        ProgressBox box(QStringLiteral("Die Sicherung wird wiederhergestellt..."), m_window);
        try {
            // The restore is prepared while the current database is still connected; a failure
            // here leaves it untouched.
            restore = std::make_unique<DatabaseBackup::PreparedRestore>(
                file, m_login.dbName, m_login.user, m_login.password, now.master + now.data, progressIn(box));
        } catch (const std::exception& e) {
            throw SurkError(
                QStringLiteral("Die Sicherung \"%1\" kann nicht wiederhergestellt werden:\r\n\r\n%2\r\n\r\n"
                               "Die Datenbank ist unverändert.")
                    .arg(native(file), errorText(e)));
        }
    }

    // The embedded engine opens a file in one place only: the program lets go of it first.
    m_dm->Disconnect();
    try {
        restore->swapIn();
    } catch (...) {
        // If the swap fails, the previous database is connected again and listed before the error
        // goes on.
        m_dm->Connect(m_login.dbName, m_login.user, m_login.password);
        m_window->listEveryRecord();
        throw;
    }
    try {
        m_dm->Connect(m_login.dbName, m_login.user, m_login.password);
    } catch (...) {
        // If the restored database cannot be connected, the window switches to its state without a
        // database.
        m_window->ShowWithoutDatabase();
        throw;
    }
    m_window->listEveryRecord();
    // The signal is sent only after the window lists the records of the restored database.
    Q_EMIT databaseRestored();
    prompts().info(
        QStringLiteral("Die Datenbank ist aus der Sicherung\r\n\"%1\"\r\nwiederhergestellt; sie enthält "
                       "%2.\r\n\r\nDie bisherige Datenbank ist aufbewahrt als:\r\n%3")
            .arg(native(file), records(restore->counts().master), native(restore->keptFile())));
}

void TQaMenu::ErinnerungClick() {
    RegIniFile* reg = settings();
    if (!reg)
        throw SurkError(QStringLiteral("Die Standort-Einstellungen sind nicht geöffnet."));
    int days = kDefaultReminderDays;
    try {
        // An unreadable value leaves the default in place.
        days = reg->ReadInteger(settingsGroup(), kReminderDays, kDefaultReminderDays);
    } catch (const SurkError&) {
    }
    bool ok = false;
    // 0 to 3650 days in steps of 1; cancelling leaves the stored value unchanged.
    const int chosen =
        QInputDialog::getInt(m_window, QStringLiteral("Erinnerung an die Datensicherung"),
                             QStringLiteral("Beim Start erinnern, wenn die letzte Datensicherung "
                                            "älter ist als\n(Tage; 0: nie erinnern):"),
                             days, 0, 3650, 1, &ok);
    if (ok)
        WriteRegInteger(*reg, settingsGroup(), kReminderDays, chosen);
}

void TQaMenu::remindOfBackup() {
    RegIniFile* reg = settings();
    // No reminder without settings or a connection, or where this user may not back up the server
    // database.
    if (!reg || !m_dm->isConnected() || (onServer() && !m_mayBackUp))
        return;
    const QDate today = appclock::today();
    int days = kDefaultReminderDays;
    QDate last;
    QString lastReminder;
    try {
        days = reg->ReadInteger(settingsGroup(), kReminderDays, kDefaultReminderDays);
        last = QDate::fromString(reg->ReadString(settingsGroup(), kLastBackup, QString()), kDateFormat);
        lastReminder = reg->ReadString(settingsGroup(), kLastReminder, QString());
    } catch (const SurkError&) {
        // A hand-edited value of the wrong type: the defaults.
    }
    // 0 or less turns the reminder off, and a reminder already shown today is not repeated.
    if (days <= 0 || lastReminder == dateText(today))
        return;
    // Without any backup yet, the time counts from the day the database file was made (the
    // template put in place at the first start); a database on a server has no such day here.
    QDate since;
    // The creation day is read only for a local database and only when no valid backup date is
    // stored.
    if (!last.isValid() && !onServer())
        since = QFileInfo(m_login.dbName).birthTime().date();
    const QDate reference = last.isValid() ? last : since;
    // The notice needs strictly more days than the setting: with 30 days, a reference 31 days back
    // shows it and one 30 days back does not.
    if (!reference.isValid() || reference.daysTo(today) <= days)
        return;
    // Written only when the notice is shown: a start-up without it leaves the settings alone.
    WriteRegString(*reg, settingsGroup(), kLastReminder, dateText(today));
    const QString where = QStringLiteral("\r\n\r\nBitte sichern Sie die Datenbank im Menü \"Programm\" mit "
                                         "\"Datensicherung...\".");
    // With a stored backup date the notice gives its age in days; otherwise it gives the day the
    // database file was created.
    if (last.isValid())
        prompts().info(
            QStringLiteral("Hinweis:\r\n\r\nDie letzte Datensicherung ist vom %1, also %2 Tage alt.")
                .arg(dateText(last))
                .arg(last.daysTo(today)) +
            where);
    else
        prompts().info(
            QStringLiteral("Hinweis:\r\n\r\nVon der Datenbank gibt es noch keine Datensicherung; sie "
                           "besteht seit dem %1.")
                .arg(dateText(since)) +
            where);
}
