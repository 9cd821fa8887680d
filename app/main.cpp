#include "ErrorApplication.h"
#include "QtPrompts.h"

#include <QMainWindow>

int main(int argc, char** argv) {
    ErrorApplication app(argc, argv);
    QtPrompts qtPrompts;
    setPrompts(&qtPrompts);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])"));
    w.show();
    return app.exec();
}
