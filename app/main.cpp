#include "AccessibleWidgets.h"
#include "EndSignals.h"
#include "ErrorApplication.h"
#include "FrmSURK_QZ.h"
#include "QtPrompts.h"
#include "SurkApplication.h"

#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The icon drawn for the program, in every size the program folder holds; a system-wide
// installation keeps it in the icon theme only.
QIcon programIcon() {
    QIcon icon;
    const QDir sizes(QCoreApplication::applicationDirPath() + QStringLiteral("/icons/hicolor"));
    for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        icon.addFile(sizes.filePath(size + QStringLiteral("/apps/velk-surk-qz3.png")));
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("velk-surk-qz3")) : icon;
}

} // namespace

int main(int argc, char** argv) {
    EndSignals::blockInThisProcess();
    ErrorApplication app(argc, argv);
    installAccessibleWidgets();
    QApplication::setApplicationName(QStringLiteral("SURK_QZ3"));
    // Ties the windows to the menu entry that scripts/install-user or the package installs.
    QApplication::setDesktopFileName(QStringLiteral("velk-surk-qz3"));
    QApplication::setWindowIcon(programIcon());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // Qt's own texts (standard buttons, file dialogs) in German.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QtPrompts qtPrompts(TFormSURK_QZ3::captureSystemText());
    setPrompts(&qtPrompts);

    SurkApplication::Options options;
    options.programFile = QCoreApplication::applicationFilePath();
    SurkApplication program(options);
    program.start();
    return program.exec();
}
