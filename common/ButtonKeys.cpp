#include "ButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

ButtonKeys::ButtonKeys(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

namespace {
constexpr char kIgnoreReturn[] = "surkIgnoresReturn";
}

ButtonKeys::~ButtonKeys() {
    qApp->removeEventFilter(this);
}

void ButtonKeys::ignoreReturn(QPushButton* button) {
    button->setProperty(kIgnoreReturn, true);
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Only the plain key, and only for the button it is sent to while the button has the
    // focus; a button that Qt presses on Return itself is left to Qt.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (mods != Qt::NoModifier || !button || button->window()->focusWidget() != button || button->autoDefault() ||
        button->isDefault())
        return false;
    if (button->property(kIgnoreReturn).toBool())
        return true;
    if (!key->isAutoRepeat() && button->isEnabled())
        button->click();
    return true;
}
