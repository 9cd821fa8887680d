#pragma once

#include <functional>

// Work that may keep the program busy for a noticeable time, such as reading a whole table of
// a large database. While one runs, the program shows the wait cursor; the indicator is
// installed by the program's application object, and without one nothing is shown. Scopes
// nest: the indicator goes on with the outermost and off when it ends, also by an exception.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // A message or dialog shown in the middle of busy work waits for the user: the indicator
    // is off while a Pause lives.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        bool m_paused = false;
    };

    // indicator(true) when busy work begins, indicator(false) when it ends or pauses.
    static void setIndicator(std::function<void(bool busy)> indicator);
    static bool isBusy();
};
