// The client game's rope server command, checked before it reaches the
// ropes: a server (or anything posing as one) may send any text, and the
// ropes index a fixed pool and the client entity table with it.
#include "clientgame/clientgame.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "physics/physics.h"

namespace
{
// Stand-in until the client game exists: its view of the level as tests set it.
CgRopeView cg_ropeView;

// Longer ropes only spread the same 25 points further apart; this keeps their
// arithmetic far from overflow.
constexpr float CG_ROPE_MAX_LENGTH = 65536.0f;
constexpr float CG_ROPE_MAX_COORD = 1.0e6f;

void Refuse(const char *what, const char *text)
{
    if (Dvar_GetInt("developer"))
        Com_PrintWarning(CON_CHANNEL_CLIENT, "WARNING: rope command: bad %s '%s'\n", what, text ? text : "");
}

bool ParseInt(const char *text, int lo, int hi, int *out)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || *end || v < lo || v > hi)
        return false;
    *out = (int)v;
    return true;
}

bool ParseFloat(const char *text, float limit, float *out)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    double v = strtod(text, &end);
    if (*end || !isfinite(v) || v < -limit || v > limit)
        return false;
    *out = (float)v;
    return true;
}

// Three coordinates; the first bad token, or null.
const char *ParseVec(const char *const *argv, Vec3 *out)
{
    for (int k = 0; k < 3; ++k)
        if (!ParseFloat(argv[k], CG_ROPE_MAX_COORD, &(*out)[k]))
            return argv[k];
    return nullptr;
}

// An entity of the client table, or the number of none.
bool ParseEntity(int localClientNum, const char *text, bool allowNone, int *out)
{
    if (!ParseInt(text, 0, CG_PHYS_ENTITY_COUNT - 1, out))
        return false;
    if (allowNone && *out == CG_ROPE_NO_ENTITY)
        return true;
    return CG_GetEntity(localClientNum, *out) != nullptr;
}

// The end of a rope hung on an entity: its tag's (or its own) position plus
// the offset turned by that frame.
Vec3 EntityEnd(int localClientNum, int entnum, int tag, const Vec3 &offset)
{
    const centity *ent = CG_GetEntity(localClientNum, entnum);
    Axis3 axis;
    Vec3 origin;
    if (!tag || !CG_GetDObjTagMatrix(Com_GetClientDObj(localClientNum, entnum), localClientNum, (uint16_t)tag, entnum,
                                     &axis, &origin))
    {
        AnglesToAxis(ent->angles, axis);
        origin = ent->origin;
    }
    return Vec3Add(origin, MatrixTransformVector(offset, axis));
}

bool CreateRope(int localClientNum, int argc, const char *const *argv)
{
    if (argc != 13)
    {
        Refuse("argument count", argv[1]);
        return false;
    }
    int index, entnum, tag, hitsLeft;
    float length;
    Vec3 start, end;
    if (!ParseInt(argv[2], 0, ROPE_COUNT - 1, &index))
        return Refuse("rope index", argv[2]), false;
    if (!ParseFloat(argv[3], CG_ROPE_MAX_LENGTH, &length) || length < 0.0f)
        return Refuse("length", argv[3]), false;
    const char *bad = ParseVec(argv + 4, &start);
    if (!bad)
        bad = ParseVec(argv + 7, &end);
    if (bad)
        return Refuse("point", bad), false;
    if (!ParseEntity(localClientNum, argv[10], true, &entnum))
        return Refuse("entity", argv[10]), false;
    if (!ParseInt(argv[11], 0, 0xFFFF, &tag))
        return Refuse("tag", argv[11]), false;
    if (!ParseInt(argv[12], 0, 0x7FFFFFFF, &hitsLeft))
        return Refuse("hit count", argv[12]), false;

    Vec3 ropeEnd = entnum == CG_ROPE_NO_ENTITY ? end : EntityEnd(localClientNum, entnum, tag, end);
    if (!Rope_Create(index, start, ropeEnd, length, 1.0f, 1.0f, 1.0f, 0))
        return false;
    Rope *rope = Rope_Get(index);
    rope->hitsLeft = hitsLeft;
    Rope_AddConstraint(start, ROPE_ANCHOR_WORLD, index, 0, 0, 0);
    if (entnum == CG_ROPE_NO_ENTITY)
        Rope_AddConstraint(end, ROPE_ANCHOR_WORLD, index, rope->pointCount - 1, 0, 0);
    else
    {
        Rope_AddConstraint(end, ROPE_ANCHOR_ENTITY, index, rope->pointCount - 1, entnum, tag);
        // The rope only follows the entity; a body of its own must be held by a joint.
        if (void *physObj = CG_GetEntity(localClientNum, entnum)->physObj)
            Rope_MakeEntityJoint(index, (PhysObj *)physObj);
    }
    return true;
}
}   // namespace

CgRopeView *CG_GetRopeView()
{
    return &cg_ropeView;
}

void CG_ResetRopeView()
{
    memset(&cg_ropeView, 0, sizeof(cg_ropeView));
}

bool CG_RopeServerCommand(int localClientNum, int argc, const char *const *argv)
{
    if (argc < 3 || !argv || strcmp(argv[0], "#") != 0)
    {
        Refuse("command", argc > 0 && argv ? argv[0] : "");
        return false;
    }
    int op, index, entnum;
    float fraction;
    if (!ParseInt(argv[1], 0, 255, &op))
        return Refuse("operation", argv[1]), false;
    switch (op)
    {
    case CG_ROPE_COMMAND_CREATE:
        return CreateRope(localClientNum, argc, argv);
    case CG_ROPE_COMMAND_DETACH_ENTITY:
        if (argc != 3 || !ParseEntity(localClientNum, argv[2], false, &entnum))
            return Refuse("entity", argv[2]), false;
        Rope_DetachEntity(entnum);
        return true;
    case CG_ROPE_COMMAND_CUT:
        if (argc != 4 || !ParseInt(argv[2], 0, ROPE_COUNT - 1, &index))
            return Refuse("rope index", argv[2]), false;
        if (!ParseFloat(argv[3], 1.0e6f, &fraction))
            return Refuse("fraction", argv[3]), false;
        Rope_Cut(index, fraction);
        G_FreeRopeConstraint(index);
        return true;
    case CG_ROPE_COMMAND_FREE:
        if (argc != 3 || !ParseInt(argv[2], 0, ROPE_COUNT - 1, &index))
            return Refuse("rope index", argv[2]), false;
        Rope_Free(index);
        G_FreeRopeConstraint(index);
        return true;
    default:
        Refuse("operation", argv[1]);
        return false;
    }
}
