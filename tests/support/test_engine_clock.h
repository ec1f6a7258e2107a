// The engine clock in a test's hand: while the object lives, Sys_Milliseconds
// reads what the test assigns, from a base taken at 0, so a test can put the
// clock just before its turn to negative (24.8 days) or its wrap (49.7 days).
#pragma once

#include "core/core.h"

namespace testclock
{
class EngineClock
{
public:
    EngineClock()
    {
        Reading() = 0;
        Sys_SetTimeSource([] { return Reading(); });
        Sys_Milliseconds();   // the clock's base
    }
    ~EngineClock() { Sys_SetTimeSource(nullptr); }
    EngineClock(const EngineClock &) = delete;
    EngineClock &operator=(unsigned reading)
    {
        Reading() = reading;
        return *this;
    }

private:
    static unsigned &Reading()
    {
        static unsigned reading;
        return reading;
    }
};
}   // namespace testclock
