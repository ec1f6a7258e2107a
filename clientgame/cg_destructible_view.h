// What the destructibles' visual side asks of the client game: the pose of
// an entity and of its bones, effects bolted to a bone or played at a point
// with handles that can be asked after and killed, the display object's
// rebuild, and the vehicle's word of a broken piece. Sounds go through
// CG_PlaySoundAlias. Included through clientgame/cg_destructible.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct EffectDef;

// The entity's origin and angles; false when the client game has no such
// entity (the world origin is used then). *vehicle tells a vehicle.
bool CG_GetDestructibleEntityPose(int localClientNum, int entityNum, Vec3 *origin, Vec3 *angles, bool *vehicle);
// The bone's world origin and axes in the entity's display object; false
// when the object has no such bone.
bool CG_GetDestructibleBone(int localClientNum, int entityNum, uint16_t bone, Vec3 *origin, Axis3 *axis);
// Plays the effect bolted to the entity's bone, or at the point with bone 0,
// started at the time; returns its handle (0 when nothing played).
int CG_PlayDestructibleEffect(int localClientNum, const EffectDef *effect, int entityNum, uint16_t bone,
                              const Vec3 &point, int time);
bool CG_DestructibleEffectAlive(int handle);
void CG_KillDestructibleEffect(int handle);
// Marks the entity's display object to be built again in the next frame.
void CG_MarkDestructibleForRebuild(int localClientNum, int entityNum);
// Tells the client's vehicle that one of its pieces broke.
void CG_VehicleDestructiblePieceBroke(int localClientNum, int entityNum, int piece);
// Traces the entity's display object from start to end: the index of the
// model it hits first (0 the body), -1 for none.
int CG_TraceDestructibleDObj(int localClientNum, int entityNum, const Vec3 &start, const Vec3 &end);
// The skeleton pass before the entity's display object is drawn: its bones
// that wobble are posed turned by their offsets.
void CG_DrawDestructibleSkeleton(int localClientNum, int entityNum);

// Stand-in until the client game exists: entity and bone poses are set by tests; effects and notices are recorded.
enum
{
    CG_DESTRUCTIBLE_VIEW_RECORDS = 64,
};
struct CgDestructibleEntityPose
{
    int entityNum;
    Vec3 origin;
    Vec3 angles;
    bool vehicle;
};
struct CgDestructibleBonePose
{
    int entityNum;
    uint16_t bone;
    Vec3 origin;
    Axis3 axis;
};
struct CgDestructibleEffectCall
{
    const EffectDef *effect;
    int localClientNum;
    int entityNum;
    uint16_t bone;   // 0: played at the point
    Vec3 point;
    int time;
    bool alive;      // until killed
};
struct CgDestructibleNotice
{
    int localClientNum;
    int entityNum;
    int piece;   // -1 for a rebuild
};
struct CgDestructibleView
{
    int entityCount;
    CgDestructibleEntityPose entities[CG_DESTRUCTIBLE_VIEW_RECORDS];
    int boneCount;
    CgDestructibleBonePose bones[CG_DESTRUCTIBLE_VIEW_RECORDS];
    int effectCount;   // every call; the first ones are kept, handle = index + 1
    CgDestructibleEffectCall effects[CG_DESTRUCTIBLE_VIEW_RECORDS];
    int rebuildCount;
    CgDestructibleNotice rebuilds[CG_DESTRUCTIBLE_VIEW_RECORDS];
    int vehicleCount;
    CgDestructibleNotice vehicleNotices[CG_DESTRUCTIBLE_VIEW_RECORDS];
    int traceHitModel;   // what every trace hits: model index + 1, 0 for nothing
    int traceCount;
    Vec3 traceStart;     // of the last trace
    Vec3 traceEnd;
    int drawnCount;      // the bone poses the last skeleton pass gave
    CgDestructibleBonePose drawn[CG_DESTRUCTIBLE_VIEW_RECORDS];
};
CgDestructibleView *CG_GetDestructibleView();
void CG_ResetDestructibleView();
