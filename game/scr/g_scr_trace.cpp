// The world-trace builtins: bullet and sight lines, physics point and box
// traces and the player position test.
#include <math.h>
#include <stdlib.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/g_use_standins.h"
#include "game/scr/g_scr_core.h"
#include "server/server.h"

namespace
{
// Answers script queries about lines and boxes through the world. Each builtin reads its
// parameters by position, picks a contents mask and pushes its answer as the script's return
// value. Queries that need the hit point or surface go through PointTrace to SV_Trace; the two
// "passed" tests use sight traces that only tell clear from blocked. Nothing is kept between
// calls.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // Both _CHARACTERS masks add the same bits, 0x200C000, to their plain partner. The bullet
    // masks hold CONTENTS_WATER, the sight masks do not.
    MASK_BULLET = 0x802833,
    MASK_BULLET_CHARACTERS = 0x280E833,
    MASK_SIGHT = 0x801803,
    MASK_SIGHT_CHARACTERS = 0x280D803,
    MASK_PHYSICS_TRACE = 0x820011,
    MASK_PLAYER_POSITION = 0x281C011,
    CONTENTS_WATER = 0x20,
};

// Smoke thicker than this along a clear line still hides the far end.
const float kMinSightVisibility = 0.2f;

const Vec3 kZero{0.0f, 0.0f, 0.0f};
const Vec3 kPlayerMins{-15.0f, -15.0f, 0.0f};
// The box stands on its origin: z runs from 0 to 70, so callers pass the point at the feet.
const Vec3 kPlayerMaxs{15.0f, 15.0f, 70.0f};

// The position in the table is the surface number, so the order must stay and all 32 rows must
// exist for the five-bit index.
const char *const kSurfaceTypeNames[32] = {
    "default", "bark",    "brick",   "carpet",   "cloth",   "concrete",     "dirt",   "flesh",
    "foliage", "glass",   "grass",   "gravel",   "ice",     "metal",        "mud",    "paper",
    "plaster", "rock",    "sand",    "snow",     "water",   "wood",         "asphalt", "ceramic",
    "plastic", "rubber",  "cushion", "fruit",    "paintedmetal", "player",  "tallgrass", "default",
};

Vec3 VectorParam(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

// The entity a trace passes: the fourth parameter when it is an entity.
int IgnoredEntityParam()
{
    // The object kind is asked only once the value is known to be an object; any other value, such
    // as undefined, ignores nobody.
    if (Scr_GetType(kInst, 3) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, 3) == SCR_TYPE_ENTITY)
        return Scr_GetEntity(3)->s.number;
    return ENTITYNUM_NONE;
}

// Files the value pushed just before under key, so each value must be pushed first. The id is
// released only after the element is added.
void AddKeyed(const char *key)
{
    const ScrStringId id = Scr_InternString(key, kInst, 0);
    Scr_AddArrayKeyedElement(kInst, id);
    Scr_ReleaseString(id, kInst);
}

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float f)
{
    return Vec3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

void PointTrace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                int ignoreEntity, int mask)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, ignoreEntity);
    SV_Trace(result, start, mins, maxs, end, &ignore, mask, 0, nullptr, 1);
}
} // namespace

const char *GScr_SurfaceTypeName(int surfaceFlags)
{
    // Bits 20 to 24 hold the surface number: 0x500000 gives 5, "concrete". The & 31 keeps the
    // index inside the table.
    return kSurfaceTypeNames[(surfaceFlags >> 20) & 31];
}

void GScr_BulletTrace()
{
    const Vec3 start = VectorParam(0);
    const Vec3 end = VectorParam(1);
    int mask = Scr_GetInt(kInst, 2) ? MASK_BULLET_CHARACTERS : MASK_BULLET;
    const int ignoreEntity = IgnoredEntityParam();
    // Water is dropped only with exactly five parameters and a non-zero fifth: 0x802833 becomes
    // 0x802813.
    if (Scr_GetNumParam(kInst) == 5 && Scr_GetInt(kInst, 4))
        mask &= ~CONTENTS_WATER;
    TraceResult tr;
    PointTrace(&tr, start, kZero, kZero, end, ignoreEntity, mask);

    Scr_MakeArray(kInst);
    Scr_AddFloat(kInst, tr.fraction);
    AddKeyed("fraction");
    const Vec3 position = Lerp(start, end, tr.fraction);
    Scr_AddVector(kInst, position.x, position.y, position.z);
    AddKeyed("position");
    // The world and entities no longer in use are reported as undefined, so the "entity" key is
    // present either way.
    if (tr.fraction < 1.0f && tr.hitType == CM_TRACE_HIT_ENTITY && tr.hitId != ENTITYNUM_WORLD &&
        tr.hitId < MAX_GENTITIES && g_entities[tr.hitId].inUse)
        Scr_AddEntity(&g_entities[tr.hitId]);
    else
        Scr_AddUndefined(kInst);
    AddKeyed("entity");
    if (tr.fraction < 1.0f)
    {
        Scr_AddVector(kInst, tr.normal.x, tr.normal.y, tr.normal.z);
        AddKeyed("normal");
        Scr_AddString(kInst, GScr_SurfaceTypeName(tr.surfaceFlags));
    }
    else
    {
        Vec3 dir;
        // A miss has no surface to describe: the normal is then the direction of the line and the
        // surface type "none".
        Vec3NormalizeTo(Vec3{end.x - start.x, end.y - start.y, end.z - start.z}, dir);
        Scr_AddVector(kInst, dir.x, dir.y, dir.z);
        AddKeyed("normal");
        Scr_AddString(kInst, "none");
    }
    AddKeyed("surfacetype");
}

void GScr_BulletTracePassed()
{
    const Vec3 start = VectorParam(0);
    const Vec3 end = VectorParam(1);
    const int mask = Scr_GetInt(kInst, 2) ? MASK_BULLET_CHARACTERS : MASK_BULLET;
    const int ignoreEntity = IgnoredEntityParam();
    // No fifth parameter is read here, so water stays in the mask.
    Scr_AddInt(kInst, G_SightTrace(start, end, ignoreEntity, ENTITYNUM_NONE, mask));
}

void GScr_SightTracePassed()
{
    const Vec3 start = VectorParam(0);
    const Vec3 end = VectorParam(1);
    const int mask = Scr_GetInt(kInst, 2) ? MASK_SIGHT_CHARACTERS : MASK_SIGHT;
    const int ignoreEntity = IgnoredEntityParam();
    int hit = 0;
    SV_SightTrace(&hit, start, end, ignoreEntity, ENTITYNUM_NONE, mask);
    // Smoke is looked up only when the line hit nothing; a visibility of 0.15 then counts as
    // unseen, 0.5 as seen.
    const bool seen = !hit && FX_GetBlockerVisibility(start, end) >= kMinSightVisibility;
    Scr_AddInt(kInst, seen ? 1 : 0);
}

static void PhysicsTrace(const Vec3 &mins, const Vec3 &maxs)
{
    const Vec3 start = VectorParam(0);
    const Vec3 end = VectorParam(1);
    TraceResult tr;
    PointTrace(&tr, start, mins, maxs, end, ENTITYNUM_NONE, MASK_PHYSICS_TRACE);
    // This is where the box's origin stops, not the point of contact.
    const Vec3 stop = Lerp(start, end, tr.fraction);
    Scr_AddVector(kInst, stop.x, stop.y, stop.z);
}

void GScr_PhysicsTrace()
{
    PhysicsTrace(kZero, kZero);
}

void GScr_PlayerPhysicsTrace()
{
    PhysicsTrace(kPlayerMins, kPlayerMaxs);
}

void GScr_PlayerPositionValid()
{
    const Vec3 origin = VectorParam(0);
    TraceResult tr;
    // Start and end are the same point, so the trace tests the box standing still; the solid flags
    // are checked besides the fraction.
    PointTrace(&tr, origin, kPlayerMins, kPlayerMaxs, origin, ENTITYNUM_NONE, MASK_PLAYER_POSITION);
    Scr_AddInt(kInst, tr.fraction == 1.0f && !tr.startsolid && !tr.allsolid ? 1 : 0);
}
