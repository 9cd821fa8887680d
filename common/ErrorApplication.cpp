/*
 * Connects the application to the program's error display and busy indicator. The constructor
 * makes BusyScope show the wait cursor. notify turns an exception that escapes an event handler
 * into a call of showCurrentException, which picks a text by the exception's type and passes it to
 * prompts().error().
 */
#include "ErrorApplication.h"

#include "BusyScope.h"
#include "EndSignals.h"
#include "Prompts.h"
#include "SurkError.h"

#include <cstdio>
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
        // The event counts as not handled; the event loop goes on.
        return false;
    }
}

void showCurrentException() {
    QString text;
    try {
        // Rethrowing the exception in flight lets the catch clauses below pick its text by type.
        throw;
    } catch (const SurkError& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler");
    }
    // The program is ending on a signal: a box now would keep it from ending.
    if (endRequested()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    prompts().error(text);
}
