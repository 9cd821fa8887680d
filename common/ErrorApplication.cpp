#include "ErrorApplication.h"

#include "BusyScope.h"
#include "Prompts.h"
#include "SurkError.h"

#include <exception>

ErrorApplication::ErrorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    BusyScope::setIndicator([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

ErrorApplication::~ErrorApplication() {
    BusyScope::setIndicator({});
}

bool ErrorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

void showCurrentException() {
    try {
        throw;
    } catch (const SurkError& e) {
        prompts().error(e.message());
    } catch (const std::exception& e) {
        prompts().error(QString::fromUtf8(e.what()));
    } catch (...) {
        prompts().error(QStringLiteral("Unbekannter Fehler"));
    }
}
