// The site configuration against the shipped one, the presets of facility id and care level,
// the records of a system-wide installation in the user's data folder, the second start and
// what the about box tells, all through the whole program (SurkApplication).

#include "AppHarness.h"
#include "BuildVersion.h"
#include "CaptureControls.h"
#include "DLG_About_VELK.h"
#include "IniWriter.h"
#include "LoginDialog.h"
#include "ModalDriver.h"
#include "RegIniFile.h"
#include "SiteParameters.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

using Entries = QList<IniWriter::Entry>;

void writePlain(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void writeScrambled(const QString& path, const Entries& entries) {
    IniWriter::writeScrambled(entries, path, QFile::ReadOwner | QFile::WriteOwner);
}

// The harness's shipped configuration with the entries added (a section [INSTALLATION], say).
void extendShipped(AppHarness& h, const Entries& added) {
    const QString shipped = h.path(QStringLiteral("SURK_QZ3_Codex.Ini"));
    writeScrambled(shipped, IniWriter::readFile(shipped) + added);
}

QString siteFile(AppHarness& h) {
    return h.path(QStringLiteral("SURK_QZ3_Site.Ini"));
}

const QString kFacilityQuestion = QStringLiteral("Sie haben bislang noch keine \"Einrichtungs-ID\"");
const QString kCareLevelQuestion = QStringLiteral("Sie haben bislang noch keine Versorgungsstufe");

bool anyContains(const QStringList& texts, const QString& part) {
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.contains(part); });
}

// Opens the about box from the menu and returns its three lines.
QStringList aboutLines(AppHarness& h) {
    QStringList lines;
    TFRMAboutVELK* about = h.app->aboutBox();
    QTimer::singleShot(0, about, [&] {
        QTRY_VERIFY(about->isVisible());
        lines = {about->Label_Version->text(), about->Label_Database->text(),
                 about->Label_Configuration->text()};
        QTest::keyClick(about, Qt::Key_Return);
    });
    auto* action = h.window().findChild<QAction*>(QStringLiteral("About1"));
    if (!action)
        return {QStringLiteral("no menu command About")};
    action->trigger();
    return lines;
}

} // namespace

class SiteConfigurationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each key of [DB_Parameter] comes from the site file when that holds it, else from the
    // shipped file; a scrambled and a plain site file read alike.
    void siteFileIsReadBeforeTheShippedOne() {
        const struct {
            const char* name;
            bool scrambled;
            QString databaseName; // in the site file; empty: no site file
            QString expected;     // relative to the program folder
        } cases[] = {
            {"no site file", false, QString(), QStringLiteral("DBs/SURK_QZ3.FDB")},
            {"plain site file", false, QStringLiteral("Standort/Eigen.FDB"),
             QStringLiteral("Standort/Eigen.FDB")},
            {"scrambled site file", true, QStringLiteral("Standort/Eigen.FDB"),
             QStringLiteral("Standort/Eigen.FDB")},
        };
        for (const auto& c : cases) {
            AppHarness h;
            QVERIFY(h.ok);
            QDir(h.dir.path()).mkpath(QStringLiteral("Standort"));
            QVERIFY(QFile::copy(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")),
                                h.path(QStringLiteral("Standort/Leer_SURK_QZ3.FDB"))));
            // The site file names only the database; user and password stay the shipped ones.
            if (!c.databaseName.isEmpty() && c.scrambled)
                writeScrambled(siteFile(h), {{QStringLiteral("DB_Parameter"), QStringLiteral("DataBaseName"),
                                              c.databaseName}});
            else if (!c.databaseName.isEmpty())
                writePlain(siteFile(h),
                           "[DB_Parameter]\r\n  DatabaseName = " + c.databaseName.toUtf8() + "\r\n");
            h.prompts.setNextAnswer(false);
            h.prompts.setNextAnswer(false);
            h.start();
            QVERIFY2(h.dm().isConnected(), c.name);
            QCOMPARE(h.app->databaseInUse(), h.path(c.expected));
            QVERIFY2(QFile::exists(h.path(c.expected)), c.name);
            const QStringList files =
                c.databaseName.isEmpty()
                    ? QStringList{h.path(QStringLiteral("SURK_QZ3_Codex.Ini"))}
                    : QStringList{siteFile(h), h.path(QStringLiteral("SURK_QZ3_Codex.Ini"))};
            QCOMPARE(h.app->configurationFiles(), files);
        }
    }

    // Presets spare the users the first-start questions, without being written into their
    // settings; a value of the user's own wins; a preset the user could not have chosen is
    // left out, and that question is asked.
    void presetsAnswerTheFirstStartQuestions() {
        const struct {
            const char* name;
            QByteArray site;  // [Standort] lines
            QByteArray own;   // the user's settings file
            QString facility; // expected facility id, empty: asked
            int careLevel;    // expected, -1: asked
        } cases[] = {
            {"both preset", "Einrichtungs-ID = 260111222\r\nVersorgungsstufe = 2", "",
             QStringLiteral("260111222"), 2},
            {"the user's own values win", "Einrichtungs-ID = 260111222\r\nVersorgungsstufe = 2",
             "[Einrichtungs-ID]\n\"ID\"=\"4711\"\n[VersStufe]\n\"ID\"=dword:00000003\n",
             QStringLiteral("4711"), 3},
            {"care level not in the list", "Einrichtungs-ID = 260111222\r\nVersorgungsstufe = 7", "",
             QStringLiteral("260111222"), -1},
            {"care level not a number", "Versorgungsstufe = zwei", "", QString(), -1},
            {"facility id too long", "Einrichtungs-ID = 12345678901\r\nVersorgungsstufe = 8", "", QString(),
             8},
            {"facility id breaks the export line", "Einrichtungs-ID = 26;01", "", QString(), -1},
        };
        for (const auto& c : cases) {
            AppHarness h;
            writePlain(siteFile(h), "[Standort]\r\n" + c.site + "\r\n");
            if (!c.own.isEmpty()) {
                QDir().mkpath(QFileInfo(h.settingsFile()).absolutePath());
                writePlain(h.settingsFile(), c.own);
            }
            h.prompts.setNextAnswer(false);
            h.prompts.setNextAnswer(false);
            h.start();
            QVERIFY2(h.prompts.unexpected.isEmpty(), c.name);
            QCOMPARE(anyContains(h.prompts.questions, kFacilityQuestion), c.facility.isEmpty());
            QCOMPARE(anyContains(h.prompts.questions, kCareLevelQuestion), c.careLevel < 0);
            QCOMPARE(h.window().site().Einr_ID(), c.facility);
            QCOMPARE(h.window().site().VersStufe(), c.careLevel);
            if (!c.facility.isEmpty())
                QCOMPARE(CaptureControls(h.window()).StatusPanel1->text(),
                         QStringLiteral("Einrichtungs-ID: ") + c.facility);
            if (c.own.isEmpty()) {
                const RegIniFile own(h.settingsFile());
                QVERIFY2(!own.ValueExists(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID")), c.name);
                QVERIFY2(!own.ValueExists(QStringLiteral("VersStufe"), QStringLiteral("ID")), c.name);
            }
        }
    }

    // A system-wide installation: the site file is where the shipped configuration says, and
    // every user's records are made from the program's template in the user's data folder,
    // readable by that user only; the template stays for the next user.
    void systemWideInstallationKeepsRecordsPerUser() {
        AppHarness h;
        QTemporaryDir data, etc;
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        const QString site = etc.filePath(QStringLiteral("velk-surk-qz3/SURK_QZ3_Site.Ini"));
        QDir().mkpath(QFileInfo(site).absolutePath());
        extendShipped(h, {{QStringLiteral("INSTALLATION"), QStringLiteral("SiteConfig"), site},
                          {QStringLiteral("INSTALLATION"), QStringLiteral("UserData"), QStringLiteral("1")}});
        writePlain(site, "[Standort]\r\nEinrichtungs-ID = 260111222\r\nVersorgungsstufe = 2\r\n");

        h.start();
        const QString records = data.filePath(QStringLiteral("VELK_SURK_QZ3/DBs/SURK_QZ3.FDB"));
        QVERIFY(h.dm().isConnected());
        QCOMPARE(h.app->databaseInUse(), records);
        const QFile::Permissions perms = QFileInfo(records).permissions();
        QVERIFY(perms.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        QVERIFY(QFile::exists(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
        QVERIFY(!QFile::exists(h.databaseFile()));
        QVERIFY(h.prompts.all.isEmpty());
        QCOMPARE(h.app->configurationFiles(),
                 (QStringList{site, h.path(QStringLiteral("SURK_QZ3_Codex.Ini"))}));
        qputenv("XDG_DATA_HOME", oldData);
    }

    // The about box: the build's version, the database in use (a file, or a database on a
    // server not reached) and the configuration files read.
    void aboutBoxTellsWhatIsRunningWhere() {
        const QString version = QStringLiteral("Version: ") + buildVersionText();
        QVERIFY(version.startsWith(QStringLiteral("Version: 1.0 (Revision ")));
        {
            AppHarness h;
            h.prompts.setNextAnswer(false);
            h.prompts.setNextAnswer(false);
            h.start();
            const QStringList lines = aboutLines(h);
            QCOMPARE(lines, (QStringList{version, QStringLiteral("Datenbank: ") + h.databaseFile(),
                                         QStringLiteral("Konfiguration: ") +
                                             h.path(QStringLiteral("SURK_QZ3_Codex.Ini"))}));
        }
        {
            AppHarness h;
            writePlain(siteFile(h), "[DB_Parameter]\r\nDatabaseName = 127.0.0.1/1:/daten/SURK_QZ3.FDB\r\n");
            // A server without a password in the site file: the user logs in, and the server
            // cannot be reached.
            ModalDriver driver;
            driver.then<TLoginDlg>([](TLoginDlg& d) {
                d.Edit_Kennwort->setText(QStringLiteral("geheim"));
                d.OKBtn->click();
            });
            h.start();
            QVERIFY(driver.allUsed());
            QVERIFY(!h.dm().isConnected());
            QCOMPARE(h.window().windowTitle(),
                     QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])"));
            const QStringList lines = aboutLines(h);
            QCOMPARE(
                lines.value(1),
                QStringLiteral("Datenbank: /daten/SURK_QZ3.FDB auf dem Server 127.0.0.1/1 (nicht geöffnet)"));
            QCOMPARE(lines.value(2), QStringLiteral("Konfiguration: %1 (Standort), %2")
                                         .arg(siteFile(h), h.path(QStringLiteral("SURK_QZ3_Codex.Ini"))));
        }
    }

    // The program ends in the two cases below; Qt keeps that request for every later modal
    // loop of this process, so they come last.

    // A site file that is there but cannot be read ends the program: falling back to the
    // shipped connection would turn a server workstation into a local one.
    void unreadableSiteFileEndsTheProgram() {
        AppHarness h;
        QVERIFY(QDir().mkpath(siteFile(h))); // readable by no one, root included
        h.start();
        QVERIFY(h.app->mustQuit());
        QCOMPARE(h.prompts.infos.size(), 1);
        QVERIFY(h.prompts.infos.first().startsWith(
            QStringLiteral("Achtung:\r\nDie Standort-Konfiguration \"%1\" kann nicht gelesen werden")
                .arg(siteFile(h))));
        QVERIFY(!h.dm().isConnected());
        QVERIFY(QFile::exists(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))));
        QVERIFY(!QFile::exists(h.databaseFile()));
    }

    // The database held by another copy of the program: a German message instead of
    // Firebird's lock error, and the second copy ends without creating or changing anything.
    void secondStartEndsWithItsOwnMessage() {
        AppHarness h;
        QVERIFY(QFile::rename(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB")), h.databaseFile()));
        QProcess first;
        first.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), h.databaseFile()});
        QVERIFY(first.waitForStarted());
        first.write("select 1 from rdb$database;\n");
        QTRY_VERIFY_WITH_TIMEOUT(first.bytesAvailable() > 0, 10000);
        h.start();
        QVERIFY(h.app->mustQuit());
        QVERIFY(h.prompts.errors.isEmpty());
        QCOMPARE(h.prompts.infos.size(), 1);
        QVERIFY2(h.prompts.infos.first().startsWith(
                     QStringLiteral("Das Programm ist bereits geöffnet.\r\n\r\nDie Datenbank \"%1\"")
                         .arg(h.databaseFile())),
                 qPrintable(h.prompts.infos.first()));
        QVERIFY(!h.dm().isConnected());
        QVERIFY(
            !CaptureControls(h.window()).B_Neuer->isEnabled()); // nothing invites input behind the message
        QVERIFY(!QFile::exists(h.settingsFile()));
        first.write("quit;\n");
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(SiteConfigurationTest)
#include "SiteConfigurationTest.moc"
