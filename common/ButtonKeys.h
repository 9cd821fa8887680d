#pragma once

#include <QObject>

// Return and Enter press the push button that has the keyboard focus, as the Space bar does,
// in every window of the program. Qt leaves them to a button only when it is a dialog's
// default candidate; the program's windows keep their buttons out of that role, so that
// Return in a list or while a date is typed never presses a button that has no focus.
class QPushButton;

class ButtonKeys : public QObject {
public:
    // Installed on the application for the lifetime of the object.
    explicit ButtonKeys(QObject* parent = nullptr);
    ~ButtonKeys() override;

    // Return and Enter go nowhere on this button, also when it has the focus (a button that
    // must not be pressed by a key typed on while its window appears).
    static void ignoreReturn(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
