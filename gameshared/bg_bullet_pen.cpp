// Bullet penetration: the depth table of "info/bullet_penetration_sp", read
// once per process, and the step between the traces of a bullet.
#include "gameshared/bg_bullet_pen.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "gameshared/bg_bullet_pen_local.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
// The size names of rows 1 to 3; row 0 (no penetration) has no keys.
const char *const s_penetrateSizeNames[PENETRATE_TYPE_COUNT - 1] = {"small", "medium", "large"};

static_assert((int)BULLET_PEN_SURFACE_COUNT == (int)SURF_TYPE_COUNT, "one column per surface type");

float s_penetrationDepth[PENETRATE_TYPE_COUNT][BULLET_PEN_SURFACE_COUNT];
bool s_penetrationLoaded;

// A hit more glancing than this (the cosine between the bullet and the
// surface) skids off the world instead of passing through.
const float GRAZING_COSINE = 0.125f;
// How far past a grazing hit the next trace starts, in depths.
const float GRAZING_ADVANCE_SCALE = 8.0f;
}   // namespace

void BG_ParseBulletPenetrationRow(const char *info, const char *sizeName, float *row)
{
    char names[BULLET_PEN_SURFACE_COUNT][BULLET_PEN_KEY_CHARS];
    FieldDef fields[BULLET_PEN_SURFACE_COUNT];
    for (int surf = 0; surf < BULLET_PEN_SURFACE_COUNT; ++surf)
    {
        if (Com_sprintf(names[surf], sizeof(names[surf]), "%s_%s", sizeName, Com_SurfaceTypeNames[surf]) < 0)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Bullet penetration table param name [%s_%s] is to long.\n",
                      sizeName, Com_SurfaceTypeNames[surf]);
        fields[surf].name = names[surf];
        fields[surf].offset = (int32_t)(surf * sizeof(float));
        fields[surf].type = FIELD_TYPE_FLOAT;
    }
    bool parsed = Info_ParseFieldTable(row, fields, BULLET_PEN_SURFACE_COUNT, info, FIELD_TYPE_CUSTOM, nullptr,
                                       nullptr);
    // An infinite or undefined depth would carry the next trace's start off
    // to infinity: such a value does not parse as a depth.
    for (int surf = 0; parsed && surf < BULLET_PEN_SURFACE_COUNT; ++surf)
        parsed = isfinite(row[surf]) != 0;
    if (!parsed)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Error parsing bullet penetration table [%s].\n", sizeName);
}

void BG_LoadBulletPenetrationTable()
{
    if (s_penetrationLoaded)
        return;
    char buffer[MAX_DEFFILE_BODY_BUFFER];
    const char *info = Com_LoadDefFile(DEFFILE_BULLET_PEN_TABLE, nullptr, 0, buffer);
    // Filled aside, so that a file refused half way leaves no half table.
    float loaded[PENETRATE_TYPE_COUNT][BULLET_PEN_SURFACE_COUNT];
    memset(loaded, 0, sizeof(loaded));
    for (int type = PENETRATE_TYPE_SMALL; type < PENETRATE_TYPE_COUNT; ++type)
        BG_ParseBulletPenetrationRow(info, s_penetrateSizeNames[type - 1], loaded[type]);
    memcpy(s_penetrationDepth, loaded, sizeof(s_penetrationDepth));
    s_penetrationLoaded = true;
}

bool BG_BulletPenetrationTableLoaded()
{
    return s_penetrationLoaded;
}

void BG_ForgetBulletPenetrationTable()
{
    memset(s_penetrationDepth, 0, sizeof(s_penetrationDepth));
    s_penetrationLoaded = false;
}

float BG_GetSurfacePenetrationDepth(const WeaponDef *weapDef, int surfaceType)
{
    if (!weapDef || surfaceType <= 0 || surfaceType >= BULLET_PEN_SURFACE_COUNT)
        return 0.0f;
    if (weapDef->penetrateType < 0 || weapDef->penetrateType >= PENETRATE_TYPE_COUNT)
        return 0.0f;
    return s_penetrationDepth[weapDef->penetrateType][surfaceType];
}

bool BG_AdvanceTrace(BulletFireParams *bp, BulletTraceResult *br, float dist)
{
    switch (br->trace.hitType)
    {
    case CM_TRACE_HIT_ENTITY:
        bp->ignoreEntIndex = br->trace.hitId;
        break;
    case CM_TRACE_HIT_DYNENT_MODEL:
    case CM_TRACE_HIT_DYNENT_BRUSH:
        bp->ignoreEntIndex = CM_ENTITYNUM_WORLD;
        break;
    default:
        bp->ignoreEntIndex = CM_ENTITYNUM_NONE;
        break;
    }

    if (bp->ignoreEntIndex == CM_ENTITYNUM_WORLD && dist > 0.0f)
    {
        const Vec3 &dir = bp->dir;
        const Vec3 &normal = br->trace.normal;
        float c = -(dir.x * normal.x + dir.y * normal.y + dir.z * normal.z);
        // A broken normal counts as grazing: the advance stays finite.
        if (!(c >= GRAZING_COSINE))
        {
            float advance = dist * GRAZING_ADVANCE_SCALE;
            for (int i = 0; i < 3; ++i)
                bp->start[i] = br->hitPos[i] + dir[i] * advance;
            return false;
        }
        float advance = dist / c;
        for (int i = 0; i < 3; ++i)
            bp->start[i] = br->hitPos[i] + dir[i] * advance;
        return true;
    }
    bp->start = br->hitPos;
    return true;
}
