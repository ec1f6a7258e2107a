// Helpers of the prone, landing and footstep tests: a dvar set for one
// test's scope, and the events the player state collected.
#pragma once

#include <vector>

#include "core/dvar.h"
#include "gameshared/bg_records.h"

namespace pmtest
{
// Sets a dvar and puts its former value back, so that a test's tuning does
// not leak into the next (registration keeps an existing value).
class DvarScope
{
public:
    DvarScope(const Dvar *dvar, float value) : dvar_(dvar), saved_(dvar->current)
    {
        if (dvar->type == DVAR_TYPE_FLOAT)
            Dvar_SetFloat(dvar, value, DVAR_SOURCE_INTERNAL);
        else if (dvar->type == DVAR_TYPE_BOOL)
            Dvar_SetBool(dvar, value != 0.0f);
        else
            Dvar_SetInt(dvar, (int)value, DVAR_SOURCE_INTERNAL);
    }
    ~DvarScope() { Dvar_SetVariant(const_cast<Dvar *>(dvar_), saved_, DVAR_SOURCE_INTERNAL); }
    DvarScope(const DvarScope &) = delete;
    DvarScope &operator=(const DvarScope &) = delete;

private:
    const Dvar *dvar_;
    DvarValue saved_;
};

struct RaisedEvent
{
    int event;
    unsigned parm;
};

// The events raised since the sequence was at from (at most the ring's four).
inline std::vector<RaisedEvent> EventsSince(const PlayerState &ps, int from)
{
    std::vector<RaisedEvent> out;
    for (int i = from; i < ps.eventSequence; ++i)
        out.push_back(
            {ps.events[i & (PLAYER_STATE_EVENT_SLOTS - 1)], ps.eventParms[i & (PLAYER_STATE_EVENT_SLOTS - 1)]});
    return out;
}
}   // namespace pmtest
