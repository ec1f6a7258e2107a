// Stand-in until the client game exists: entity and bone poses set by tests; effects and notices recorded.
#include "clientgame/clientgame.h"

#include <string.h>

namespace
{
// Answers the destructible code's pose queries from one shared view and logs its requests there.
// Poses are filled in through the pointer from CG_GetDestructibleView before they are queried.
// Effects, rebuilds and vehicle notices are appended in call order, and the skeleton pass combines
// stored bones with the record's wobble.
CgDestructibleView s_view;

template <typename T>
void Append(T *list, int *count, const T &value)
{
    // A full list drops the value but still counts it, so a count can exceed the stored entries
    // and readers must clamp it.
    if (*count < CG_DESTRUCTIBLE_VIEW_RECORDS)
        list[*count] = value;
    ++*count;
}
}   // namespace

// The local client is ignored, so all of them share one pose per entity; the first match wins. On
// failure the outputs are zeroed, which callers that ignore the result rely on.
bool CG_GetDestructibleEntityPose(int, int entityNum, Vec3 *origin, Vec3 *angles, bool *vehicle)
{
    const int count = s_view.entityCount < CG_DESTRUCTIBLE_VIEW_RECORDS ? s_view.entityCount : CG_DESTRUCTIBLE_VIEW_RECORDS;
    for (int i = 0; i < count; ++i)
    {
        const CgDestructibleEntityPose &pose = s_view.entities[i];
        if (pose.entityNum != entityNum)
            continue;
        *origin = pose.origin;
        *angles = pose.angles;
        *vehicle = pose.vehicle;
        return true;
    }
    *origin = Vec3{};
    *angles = Vec3{};
    *vehicle = false;
    return false;
}

bool CG_GetDestructibleBone(int, int entityNum, uint16_t bone, Vec3 *origin, Axis3 *axis)
{
    const int count = s_view.boneCount < CG_DESTRUCTIBLE_VIEW_RECORDS ? s_view.boneCount : CG_DESTRUCTIBLE_VIEW_RECORDS;
    for (int i = 0; i < count; ++i)
    {
        const CgDestructibleBonePose &pose = s_view.bones[i];
        if (pose.entityNum != entityNum || pose.bone != bone)
            continue;
        *origin = pose.origin;
        *axis = pose.axis;
        return true;
    }
    // Unlike the entity lookup, a miss leaves origin and axis unwritten.
    return false;
}

int CG_PlayDestructibleEffect(int localClientNum, const EffectDef *effect, int entityNum, uint16_t bone,
                              const Vec3 &point, int time)
{
    if (!effect)
        return 0;
    Append(s_view.effects, &s_view.effectCount,
           CgDestructibleEffectCall{effect, localClientNum, entityNum, bone, point, time, true});
    // The handle is the new count, one above the index: the first effect is entry 0 with handle 1,
    // leaving 0 for none.
    return s_view.effectCount;
}

bool CG_DestructibleEffectAlive(int handle)
{
    // An effect counted past the capacity was never stored, so its handle must read as dead before
    // the array is indexed.
    return handle > 0 && handle <= s_view.effectCount && handle <= CG_DESTRUCTIBLE_VIEW_RECORDS &&
           s_view.effects[handle - 1].alive;
}

void CG_KillDestructibleEffect(int handle)
{
    if (CG_DestructibleEffectAlive(handle))
        s_view.effects[handle - 1].alive = false;
}

void CG_MarkDestructibleForRebuild(int localClientNum, int entityNum)
{
    Append(s_view.rebuilds, &s_view.rebuildCount, CgDestructibleNotice{localClientNum, entityNum, -1});
}

void CG_VehicleDestructiblePieceBroke(int localClientNum, int entityNum, int piece)
{
    Append(s_view.vehicleNotices, &s_view.vehicleCount, CgDestructibleNotice{localClientNum, entityNum, piece});
}

int CG_TraceDestructibleDObj(int, int, const Vec3 &start, const Vec3 &end)
{
    ++s_view.traceCount;
    s_view.traceStart = start;
    s_view.traceEnd = end;
    // A stored 1 gives model 0; a zeroed view gives -1.
    return s_view.traceHitModel - 1;
}

void CG_DrawDestructibleSkeleton(int localClientNum, int entityNum)
{
    s_view.drawnCount = 0;
    const Destructible *record = CG_FindDestructible(entityNum, localClientNum);
    const int count = s_view.boneCount < CG_DESTRUCTIBLE_VIEW_RECORDS ? s_view.boneCount : CG_DESTRUCTIBLE_VIEW_RECORDS;
    for (int i = 0; i < count; ++i)
    {
        // Works on a copy, so the wobble does not build up in the stored pose from one draw to the
        // next.
        CgDestructibleBonePose pose = s_view.bones[i];
        if (pose.entityNum != entityNum)
            continue;
        if (record)
            CG_DestructibleWobbleBoneAxis(record, pose.bone, &pose.axis);
        s_view.drawn[s_view.drawnCount++] = pose;
    }
}

CgDestructibleView *CG_GetDestructibleView()
{
    return &s_view;
}

void CG_ResetDestructibleView()
{
    // Zeroing the effect count also makes every earlier handle dead until new effects reuse its
    // number.
    memset(&s_view, 0, sizeof(s_view));
}
