/*
 * Returns the fixed moment while a valid one is set, otherwise the system time; today is the date
 * part of now.
 */
#include "Clock.h"

namespace appclock {
namespace {
QDateTime g_fixed;
}

QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setFixed(const QDateTime& moment) { g_fixed = moment; }

} // namespace appclock
