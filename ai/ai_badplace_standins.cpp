// Stand-in: bad-place calls are recorded until the AI keeps bad places.
#include "ai/ai.h"

#include "core/core.h"
#include "game/game.h"

// Writes calls that lay or remove bad places into g_badPlaceCalls and does nothing else with them:
// no actor or path is touched. It also holds the compass switch, which BadPlace_ClearStandins
// resets along with the record.
BadPlaceCall g_badPlaceCalls[16];
int g_badPlaceCallCount;

namespace
{
int s_drawCompassFriendlies;

void Record(const BadPlaceCall &call)
{
    // Once the array is full, later calls are dropped and the first 16 stay.
    if (g_badPlaceCallCount < (int)(sizeof(g_badPlaceCalls) / sizeof(g_badPlaceCalls[0])))
        g_badPlaceCalls[g_badPlaceCallCount++] = call;
}
}   // namespace

void BadPlace_AddArc(const BadPlaceArc *arc, int teamMask, uint16_t name, int durationMs)
{
    if (!Dvar_GetBool("ai_enableBadPlaces"))
        return;
    BadPlaceCall call = {};
    call.kind = 'a';
    call.arc = *arc;
    // ENTITYNUM_NONE shows that the entry has no brush.
    call.brushNum = ENTITYNUM_NONE;
    call.teamMask = teamMask;
    call.name = name;
    call.durationMs = durationMs;
    Record(call);
}

void BadPlace_AddBrush(GameEntity *brush, int teamMask, uint16_t name, int durationMs)
{
    BadPlaceCall call = {};
    call.kind = 'b';
    // The entity's number is kept, not its pointer. The brush must not be null.
    call.brushNum = brush->s.number;
    call.teamMask = teamMask;
    call.name = name;
    call.durationMs = durationMs;
    Record(call);
}

void BadPlace_Remove(uint16_t name)
{
    BadPlaceCall call = {};
    call.kind = 'r';
    call.brushNum = ENTITYNUM_NONE;
    call.name = name;
    Record(call);
}

void Actor_SetDrawCompassFriendlies(int value)
{
    s_drawCompassFriendlies = value;
}

int Actor_GetDrawCompassFriendlies()
{
    return s_drawCompassFriendlies;
}

void BadPlace_ClearStandins()
{
    // Only the count is reset; old entries are overwritten as new calls arrive.
    g_badPlaceCallCount = 0;
    s_drawCompassFriendlies = 0;
}
