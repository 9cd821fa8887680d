#pragma once

#include <QString>

// Gives a control the object name that tests and tools find it by and, when given, the name a
// screen reader announces; returns the control, so that it can be built in one expression.
template <class W> W* named(W* w, const QString& name, const QString& accessible = {}) {
    w->setObjectName(name);
    if (!accessible.isEmpty())
        w->setAccessibleName(accessible);
    return w;
}
