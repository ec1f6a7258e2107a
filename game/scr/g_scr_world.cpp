// The world switches of level scripts: bad places and water simulation on or
// off, the time scale, corpse clean-up, the friendly compass, the map's
// north, animation deltas, and the snapshot marks that let a script wait
// until every client has the latest state.
#include <math.h>
#include <stdlib.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    NORTH_YAW_CONFIGSTRING = 1414,
    SNAPSHOT_MARK_CLIENTS = 4,   // the client slots 0 .. 3; the fifth mark is the deadline
    SNAPSHOT_MARK_WAIT_MS = 1000,
};

const Dvar *TimeScaleDvar()
{
    return com_timescale ? com_timescale : Dvar_FindVar("com_timescale");
}

void SwitchBuiltin(const char *dvarName, const char *usage)
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, usage, false);
        return;
    }
    // A switch of a subsystem that has not registered it yet becomes an
    // external dvar.
    Dvar_SetBoolByName(dvarName, Scr_GetInt(kInst, 0) != 0);
}

// The animation and the two times of getmovedelta and getangledelta; false
// after the script error.
bool AnimDeltaParams(const XAnim **anims, unsigned *animIndex, float *time1, float *time2)
{
    const uint32_t value = Scr_GetAnim(0, nullptr);
    const char *treeName;
    *anims = Scr_GetScriptAnimTree((int)(value >> 16), &treeName);
    *animIndex = value & 0xFFFF;
    if (!*anims || (int)*animIndex >= (*anims)->size)
    {
        Scr_ParamError(0, kInst, "bad anim tree");
        return false;
    }
    const unsigned count = Scr_GetNumParam(kInst);
    *time1 = count > 1 ? Scr_GetFloat(kInst, 1) : 0.0f;
    *time2 = count > 2 ? Scr_GetFloat(kInst, 2) : 1.0f;
    if (!(*time1 >= 0.0f && *time1 <= 1.0f))
    {
        Scr_ParamError(1, kInst, "start time must be between 0 and 1");
        return false;
    }
    if (!(*time2 >= 0.0f && *time2 <= 1.0f))
    {
        Scr_ParamError(2, kInst, "end time must be between 0 and 1");
        return false;
    }
    return true;
}

struct SnapshotMarks
{
    bool isInt[SNAPSHOT_MARK_CLIENTS + 1];
    int value[SNAPSHOT_MARK_CLIENTS + 1];
};

bool ReadMark(void *context, int key, unsigned type, uint32_t value)
{
    SnapshotMarks &marks = *static_cast<SnapshotMarks *>(context);
    if (key >= 0 && key <= SNAPSHOT_MARK_CLIENTS && type == SCR_TYPE_INT)
    {
        marks.isInt[key] = true;
        marks.value[key] = (int)value;
    }
    return true;
}
}   // namespace

void GScr_BadPlacesEnable()
{
    SwitchBuiltin("ai_enableBadPlaces", "BadPlacesEnable() called with wrong params.\n");
}

void GScr_WaterSimEnable()
{
    SwitchBuiltin("r_watersim_enabled", "watersimenable() called with wrong params.\n");
}

void GScr_GetTimeScale()
{
    const Dvar *scaleDvar = TimeScaleDvar();
    Scr_AddFloat(kInst, scaleDvar ? scaleDvar->current.value : 1.0f);
}

// A co-operative game runs at one speed for everyone: the time scale stays
// while more than one client slot is connected.
void GScr_SetTimeScale()
{
    const float scale = Scr_GetFloat(kInst, 0);
    int connected = 0;
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
        if (SV_GetClientState(i) > SV_CS_CONNECTING)
            ++connected;
    const Dvar *scaleDvar = TimeScaleDvar();
    if (connected > 1 || !scaleDvar)
        return;
    Dvar_SetFloat(scaleDvar, scale, DVAR_SOURCE_INTERNAL);
}

void GScr_ClearAllCorpses()
{
    Actor_ClearAllCorpses();
}

void GScr_DrawCompassFriendlies()
{
    Actor_SetDrawCompassFriendlies(Scr_GetInt(kInst, 0));
}

void GScr_GetNorthYaw()
{
    char text[32];
    SV_GetConfigstring(NORTH_YAW_CONFIGSTRING, text, sizeof(text));
    Scr_AddFloat(kInst, (float)atof(text));
}

void GScr_SetNorthYaw()
{
    const char *text = Scr_GetString(kInst, 0);
    SV_SetConfigstring(NORTH_YAW_CONFIGSTRING, text);
    const float yaw = (float)atof(text) * COM_DEG2RAD;
    level.compassNorth[0] = cosf(yaw);
    level.compassNorth[1] = sinf(yaw);
}

void GScr_GetMoveDelta()
{
    const XAnim *anims;
    unsigned animIndex;
    float time1, time2;
    if (!AnimDeltaParams(&anims, &animIndex, &time1, &time2))
        return;
    Vec3 trans;
    float rot[2];
    XAnimCalcRelDelta(animIndex, anims, &trans, rot, time1, time2);
    Scr_AddVector(kInst, trans.x, trans.y, trans.z);
}

void GScr_GetAngleDelta()
{
    const XAnim *anims;
    unsigned animIndex;
    float time1, time2;
    if (!AnimDeltaParams(&anims, &animIndex, &time1, &time2))
        return;
    Vec3 trans;
    float rot[2];   // the rotation about the up axis as the quaternion's z and w
    XAnimCalcRelDelta(animIndex, anims, &trans, rot, time1, time2);
    const float lengthSq = rot[0] * rot[0] + rot[1] * rot[1];
    if (lengthSq == 0.0f)
    {
        Scr_AddFloat(kInst, 0.0f);   // no rotation rather than a NaN
        return;
    }
    const float g = 2.0f / lengthSq;
    Scr_AddFloat(kInst, atan2f(rot[0] * rot[1] * g, 1.0f - rot[0] * rot[0] * g) * COM_RAD2DEG);
}

void GScr_GetSnapshotIndexArray()
{
    Scr_MakeArray(kInst);
    for (int i = 0; i < SNAPSHOT_MARK_CLIENTS; ++i)
    {
        if (SV_GetClientState(i) == SV_CS_ACTIVE)
            Scr_AddInt(kInst, SV_GetClientOutgoingSequence(i) + 1);
        else
            Scr_AddUndefined(kInst);
        Scr_AddArrayElement(kInst);
    }
    Scr_AddInt(kInst, level.time + SNAPSHOT_MARK_WAIT_MS);
    Scr_AddArrayElement(kInst);
}

void GScr_SnapshotAcknowledged()
{
    const unsigned array = GScr_ArrayParam();
    if (!array)
        return;
    SnapshotMarks marks = {};
    Scr_ForEachArrayElement(kInst, array, ReadMark, &marks);
    bool acknowledged = true;
    for (int i = 0; i < SNAPSHOT_MARK_CLIENTS; ++i)
    {
        if (marks.isInt[i] && SV_GetClientState(i) == SV_CS_ACTIVE && SV_GetClientLastAcknowledged(i) < marks.value[i])
            acknowledged = false;
    }
    if (marks.isInt[SNAPSHOT_MARK_CLIENTS] && level.time >= marks.value[SNAPSHOT_MARK_CLIENTS])
        acknowledged = true;
    if (acknowledged)
        Scr_AddInt(kInst, 1);
    else
        Scr_AddUndefined(kInst);
}
