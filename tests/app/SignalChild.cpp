// The program as main() runs it, for the tests of ending on a signal. Arguments: program
// folder, settings file, and "record" to have a new record open (a name typed) when the signal
// comes, or "store" to have record 1 opened for change and, right after "ready", stored. Messages are printed and questions answered No. Prints "ready" when the start-up has
// ended (and the record is open) and, once the program has ended, "ended connected=<0|1>".
#include "CaptureControls.h"
#include "DM_QZ3.h"
#include "EndSignals.h"
#include "ErrorApplication.h"
#include "FrmSURK_QZ.h"
#include "Prompts.h"
#include "SurkApplication.h"
#include "VELKComponents.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>

namespace {

class PrintingPrompts final : public Prompts {
public:
    void info(const QString& text) override { print("info", text); }
    bool ask(const QString& text) override {
        print("ask", text);
        return false;
    }
    void error(const QString& text) override { print("error", text); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}

private:
    static void print(const char* kind, const QString& text) {
        std::printf("%s: %s\n", kind,
                    qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    EndSignals::blockInThisProcess();
    ErrorApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    PrintingPrompts prompts;
    setPrompts(&prompts);

    SurkApplication::Options o;
    o.programFile = QDir(args[1]).filePath(QStringLiteral("SURK_QZ3"));
    o.showSplash = false;
    o.settingsFile = args[2];
    SurkApplication program(o);
    TFormSURK_QZ3* w = program.mainWindow();
    const CaptureControls ui(*w);
    QObject::connect(&program, &SurkApplication::startupFinished, w, [&] {
        if (args[3] == QLatin1String("record")) {
            QTest::mouseClick(ui.B_Neuer, Qt::LeftButton);
            QTest::keyClicks(ui.DBEdit_Name, QStringLiteral("Halb"));
        } else if (args[3] == QLatin1String("store")) {
            program.dataModule()->IBTab_StammData().locate(1);
            QTest::mouseClick(ui.B_Aendern, Qt::LeftButton);
            QTest::keyClicks(ui.DBEdit_Name, QStringLiteral("Halb"));
            QTimer::singleShot(0, w, [&] { QTest::mouseClick(ui.B_Unterbrechen, Qt::LeftButton); });
        }
        std::printf("ready\n");
        std::fflush(stdout);
    });
    w->show();
    const int code = program.exec();
    std::printf("ended connected=%d\n", program.dataModule()->isConnected() ? 1 : 0);
    std::fflush(stdout);
    return code;
}
