#include "ErrorApplication.h"
#include "FrmSURK_QZ.h"
#include "QtPrompts.h"
#include "SurkApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    ErrorApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SURK_QZ3"));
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
    program.mainWindow()->showMaximized();
    program.mainWindow()->raise();
    program.mainWindow()->activateWindow();
    if (program.mustQuit())
        return 0;
    return app.exec();
}
