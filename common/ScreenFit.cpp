#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace screenfit {

namespace {

// Room for the frame and the title bar a window manager adds around a window.
const QSize kFrame(16, 48);

} // namespace

QRect available(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

QSize bounded(const QWidget* window, const QSize& wanted) {
    return wanted.boundedTo(available(window).size() - kFrame);
}

void fixSize(QWidget* dialog, const QSize& size) {
    dialog->setFixedSize(bounded(dialog, size.expandedTo(dialog->minimumSizeHint())));
}

} // namespace screenfit
