#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Window sizes that follow the screen: a window or dialog is never larger than the free area
// of the screen it opens on (what panels and task bars leave), so that its buttons can always
// be reached, and never smaller than its contents need, so that nothing is cut when the
// font is larger. On a large screen the sizes stay as they are laid out.
namespace screenfit {

// The free area of the screen that window is (or will be) shown on.
QRect available(const QWidget* window);

// wanted, made no larger than the free area of window's screen leaves for a window with its
// frame and title bar.
QSize bounded(const QWidget* window, const QSize& wanted);

// A dialog of a fixed size: size as laid out for the usual font, grown to what its contents
// need (a larger font), at most the free area of the screen.
void fixSize(QWidget* dialog, const QSize& size);

} // namespace screenfit
