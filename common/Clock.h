#pragma once

#include <QDate>
#include <QDateTime>

// "Now" of the program. Tests fix it so that nothing depends on the real date.
namespace appclock {

QDateTime now();
QDate today();

// Fixes the clock at the given moment; an invalid value returns to the system clock.
void setFixed(const QDateTime& moment);

} // namespace appclock
