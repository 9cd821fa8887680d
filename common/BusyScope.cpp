/*
 * Counts open busy scopes in file-wide state and drives one installable indicator from that count:
 * the first scope turns it on and the last to end turns it off. A Pause turns it off, and on
 * destruction back on only if it was shown and a scope is still open. setIndicator passes the
 * current state from the old indicator to the new one.
 */
#include "BusyScope.h"

namespace {

// One user-interface thread does all the work.
int g_depth = 0;
bool g_shown = false;
std::function<void(bool)>& indicator() {
    static std::function<void(bool)> f;
    return f;
}

// Repeated requests for the same state are dropped, so the indicator sees only changes; g_shown
// follows the requested state even when no indicator is installed.
void show(bool on) {
    if (g_shown == on)
        return;
    g_shown = on;
    if (indicator())
        indicator()(on);
}

} // namespace

BusyScope::BusyScope() {
    if (g_depth++ == 0)
        show(true);
}

BusyScope::~BusyScope() {
    if (--g_depth == 0)
        show(false);
}

BusyScope::Pause::Pause() : m_paused(g_shown) {
    show(false);
}

BusyScope::Pause::~Pause() {
    if (m_paused && g_depth > 0)
        show(true);
}

void BusyScope::setIndicator(std::function<void(bool busy)> f) {
    if (g_shown && indicator())
        indicator()(false);
    indicator() = std::move(f);
    if (g_shown && indicator())
        indicator()(true);
}

bool BusyScope::isBusy() {
    return g_shown;
}
