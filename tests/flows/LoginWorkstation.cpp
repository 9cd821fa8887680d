// The whole program in a process of its own, for the test that looks into that process: its
// program folder names a database on a server without a password, so it asks "Anmeldung",
// which this program answers as a user types. Then it stores a record and waits.
//
// Standard input, one value a line (nothing on the command line or in the environment):
// database name, user, password, a file to write once the record is stored (it gets the
// program folder's path), a file to wait for before ending. Exit code 0 when the login and
// the record went through without a message.

#include "AppHarness.h"
#include "LoginDialog.h"
#include "ModalDriver.h"
#include "ServerConfig.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

int fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream in(stdin);
    const QString dbName = in.readLine();
    const QString user = in.readLine();
    QString password = in.readLine();
    const QString readyFile = in.readLine();
    const QString endFile = in.readLine();

    AppHarness h;
    if (!h.ok)
        return fail(QStringLiteral("program folder not prepared"));
    try {
        writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), dbName);
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    h.writeSite(QStringLiteral("260999"), 2);
    {
        ModalDriver driver;
        driver.then<TLoginDlg>([&](TLoginDlg& d) {
            d.Edit_Benutzer->selectAll();
            QTest::keyClicks(d.Edit_Benutzer, user);
            QTest::keyClicks(d.Edit_Kennwort, password);
            QTest::keyClick(d.Edit_Kennwort, Qt::Key_Return);
        });
        h.start();
        if (!driver.allUsed())
            return fail(QStringLiteral("no login asked"));
    }
    password.fill(u'*');
    password.clear();
    if (!h.dm().isConnected() || !h.prompts.all.isEmpty())
        return fail(QStringLiteral("start-up: ") + h.prompts.all.join(u'|'));

    const CaptureControls ui(h.window());
    QTest::mouseClick(ui.B_Neuer, Qt::LeftButton);
    ui.DBEdit_Name->SetText(QStringLiteral("Prozess"));
    QTest::mouseClick(ui.B_Unterbrechen, Qt::LeftButton);
    if (h.window().lifecycle().state() != RecordLifecycle::State::Browse || !h.prompts.all.isEmpty())
        return fail(QStringLiteral("record not stored: ") + h.prompts.all.join(u'|'));

    QFile ready(readyFile);
    if (!ready.open(QIODevice::WriteOnly) || ready.write(h.dir.path().toUtf8()) < 0)
        return fail(QStringLiteral("cannot write ") + readyFile);
    ready.close();
    for (int i = 0; i < 6000 && !QFile::exists(endFile); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    h.stop();
    return 0;
}
