#pragma once

#include <QApplication>

// The general error display: an exception that escapes an event handler is shown in an
// error box with its text, and the program goes on running. Busy work (BusyScope) shows the
// wait cursor.
class ErrorApplication : public QApplication {
public:
    ErrorApplication(int& argc, char** argv);
    ~ErrorApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of the exception in flight through prompts().error(). Call inside a catch block.
void showCurrentException();

// Runs f and shows any exception it throws; returns false when one was shown.
template <typename F> bool guarded(F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        showCurrentException();
        return false;
    }
}
