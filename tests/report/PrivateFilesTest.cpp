// Every file the program writes that holds patient data or the user's search is readable by
// the user only (0600), with the common umask 022 and also where an older file of the same
// name was readable by others: the database put in place at the first start, the settings,
// an export file and the export log, an "Auswertung" PDF and a backup. The folders the
// program makes for its settings and its log are the user's alone too.

#include "AppHarness.h"
#include "Clock.h"
#include "DLG_SURK_Export.h"
#include "FrmAuswertung.h"
#include "ModalDriver.h"
#include "QaMenu.h"
#include "ReportFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The mode bits of a file or folder; -1 when it is not there.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

void writeReadableByAll(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
}

} // namespace

class PrivateFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filesWithPatientDataAreTheUsersAlone() {
        const mode_t umaskBefore = ::umask(022);
        const auto umaskBack = qScopeGuard([&] { ::umask(umaskBefore); });
        appclock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        const auto realClock = qScopeGuard([] { appclock::setFixed({}); });

        AppHarness h;
        QVERIFY(h.ok);
        // A template that everyone may read, as an installation may leave it.
        QVERIFY(::chmod(QFile::encodeName(h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))).constData(),
                        0644) == 0);
        // The settings as an older version left them: readable by everyone.
        h.writeSite(QStringLiteral("260999"), 2);
        QVERIFY(::chmod(QFile::encodeName(h.settingsFile()).constData(), 0644) == 0);
        h.start();
        QVERIFY(h.dm().isConnected());
        addReportRecords(h.dm(), {ReportRec{1, QByteArray("10.03.2024"), 1, 0},
                                  ReportRec{2, QByteArray("11.03.2024"), 0, 0}});

        // The user's search goes into the settings.
        QVERIFY(WriteRegString(*h.app->regIni(), QStringLiteral("SearchParams"), QStringLiteral("SearchName"),
                               QStringLiteral("Müller")));

        // An export over a file that everyone could read, for real: the file and the log.
        const QString exportFile = h.path(QStringLiteral("export.Txt"));
        writeReadableByAll(exportFile, "alt\r\n");
        {
            ModalDriver driver;
            driver.then<TSURK_Export_Dlg>([&](TSURK_Export_Dlg& d) {
                d.CB_Testlauf->setChecked(false);
                d.Edit_Exp_F_Name->setText(exportFile);
                QTest::mouseClick(d.B_Export, Qt::LeftButton);
                d.close();
            });
            h.prompts.setNextAnswer(true); // overwrite
            CaptureControls(h.window()).SURKExport1->trigger();
            QVERIFY(driver.allUsed());
        }

        // The report as a PDF, over an older one.
        const QString pdf = h.path(QStringLiteral("Auswertung.pdf"));
        writeReadableByAll(pdf, "alt");
        {
            ModalDriver driver;
            driver.then<TFrmAuswertung>([&](TFrmAuswertung& r) {
                QTest::mouseClick(r.B_Pdf, Qt::LeftButton);
                r.close();
            });
            h.prompts.setNextFileName(pdf);
            h.prompts.setNextAnswer(true); // overwrite
            h.app->qaMenu()->Auswertung1->trigger();
            QVERIFY(driver.allUsed());
        }

        // A backup.
        const QString backup = h.path(QStringLiteral("Sicherung.fbk"));
        h.prompts.setNextFileName(backup);
        h.app->qaMenu()->Datensicherung1->trigger();

        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(h.prompts.unexpected, QStringList());
        const struct {
            const char* what;
            QString path;
            int mode;
        } expected[] = {
            {"database", h.databaseFile(), 0600},
            {"settings", h.settingsFile(), 0600},
            {"export file", exportFile, 0600},
            {"export log", h.exportLogFile(), 0600},
            {"export log's folder", QFileInfo(h.exportLogFile()).absolutePath(), 0700},
            {"PDF", pdf, 0600},
            {"backup", backup, 0600},
        };
        for (const auto& e : expected)
            QVERIFY2(modeOf(e.path) == e.mode, qPrintable(QStringLiteral("%1: %2 is %3")
                                                              .arg(QLatin1String(e.what), e.path)
                                                              .arg(modeOf(e.path), 0, 8)));
        // Nothing else was left beside them: no lock file, no temporary or partial file.
        QCOMPARE(QDir(QFileInfo(h.settingsFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(h.settingsFile()).fileName()});
        QVERIFY(!QFileInfo::exists(backup + QStringLiteral(".teil")));
    }

    // A settings folder the program makes itself (the first start of a user) is the user's
    // alone, and so is the file in it.
    void theSettingsFolderIsMadeForTheUserAlone() {
        const mode_t umaskBefore = ::umask(022);
        const auto umaskBack = qScopeGuard([&] { ::umask(umaskBefore); });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config/VELK_SURK_QZ3/Einstellungen.reg"));
        RegIniFile reg(file);
        reg.WriteString(QStringLiteral("SearchParams"), QStringLiteral("SearchName"),
                        QStringLiteral("Müller"));
        QCOMPARE(modeOf(QFileInfo(file).absolutePath()), 0700);
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Einstellungen.reg")});
        // The umask of the program is as it was.
        const mode_t now = ::umask(022);
        QCOMPARE(now, mode_t(022));
    }
};

QTEST_MAIN(PrivateFilesTest)
#include "PrivateFilesTest.moc"
