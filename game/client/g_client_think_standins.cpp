// Stand-in: turrets, anti-lag, AI and physics objects, recorded until built.
#include "game/g_local.h"

#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/weapon/g_weapons.h"

// Logs named calls in one global record and answers physics queries from values prepared in that
// same record. Record opens each entry, its callers add the points, and the find and count
// functions search the log by name. G_ResetClientThinkStandins has to run before AI events are
// expected in the log, because it installs their watcher.
ClientThinkStandins g_clientThinkStandins;

namespace
{

ClientThinkStandinCall *Record(const char *name, GameEntity *ent, int arg = 0)
{
    // The count keeps rising after the 64 entries are full: the 65th call gets index 64 and null,
    // so callers test the result before filling it in.
    const int index = g_clientThinkStandins.callCount++;
    if (index >= CLIENT_THINK_STANDIN_CALLS_KEPT)
        return nullptr;
    ClientThinkStandinCall *call = &g_clientThinkStandins.calls[index];
    memset(call, 0, sizeof(*call));
    call->name = name;
    call->entnum = ent ? ent->s.number : -1;
    call->arg = arg;
    return call;
}

void Copy3(float *out, const float *in)
{
    if (in)
    {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

// The AI events the game raises, as the tests of the code raising them read them.
void RecordAIEvent(GameEntity *originator, int eventKind, int teamMask, const float *start, const float *end)
{
    // The pointers are compared, not the coordinates: a point event passes the same pointer twice.
    const bool line = start != end;
    ClientThinkStandinCall *call =
        Record(line ? "Actor_BroadcastLineEvent" : "Actor_BroadcastPointEvent", originator, eventKind);
    if (!call)
        return;
    Copy3(call->point, start);
    if (line)
        Copy3(call->vec, end);
    call->extra[0] = teamMask;
}
}   // namespace

void G_ResetClientThinkStandins()
{
    memset(&g_clientThinkStandins, 0, sizeof(g_clientThinkStandins));
    Actor_SetEventWatcher(RecordAIEvent);
}

const ClientThinkStandinCall *G_FindClientThinkStandinCall(const char *name, int start)
{
    const int kept = g_clientThinkStandins.callCount < CLIENT_THINK_STANDIN_CALLS_KEPT
                         ? g_clientThinkStandins.callCount
                         : CLIENT_THINK_STANDIN_CALLS_KEPT;
    for (int i = start < 0 ? 0 : start; i < kept; ++i)
    {
        if (!strcmp(g_clientThinkStandins.calls[i].name, name))
            return &g_clientThinkStandins.calls[i];
    }
    return nullptr;
}

int G_CountClientThinkStandinCalls(const char *name)
{
    int count = 0;
    // Each search resumes one past the last hit; after a hit at index 4 it starts at 5, or it
    // would find the same entry forever.
    for (const ClientThinkStandinCall *call = G_FindClientThinkStandinCall(name); call;
         call = G_FindClientThinkStandinCall(name, (int)(call - g_clientThinkStandins.calls) + 1))
        ++count;
    return count;
}

// Stand-in: the renderer's water ripple, recorded.
void R_WaterSimAddRipple(const float *point)
{
    ClientThinkStandinCall *call = Record("R_WaterSimAddRipple", nullptr);
    if (call)
        Copy3(call->point, point);
}


bool G_GetPhysicsObjectVelocity(GameEntity *ent, Vec3 *velocity)
{
    // The number is checked before it indexes either array; on false, velocity stays unwritten.
    if (!ent || ent->s.number < 0 || ent->s.number >= MAX_GENTITIES ||
        !g_clientThinkStandins.hasPhysicsObject[ent->s.number])
        return false;
    *velocity = g_clientThinkStandins.physicsVelocity[ent->s.number];
    return true;
}

