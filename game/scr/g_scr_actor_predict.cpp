// Actor methods of movement modes, movement prediction and what the last
// move ran into, with the negotiation nodes of the path and the push and
// knockback switches.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_anim_cmds.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

namespace
{
// Script names and numbers become mode fields and flag bits on the actor here, and the results of
// its last move go back to script as strings, yaws and integers. The prediction and lerp commands
// depend on the animMode that ActorCmd_AnimMode stored: lerping demands the no-physics mode, while
// predicting origin and angles refuses it. The negotiation getters share one helper that reads two
// neighbouring points of the path. A null actor ends a command without a value.
const int kInst = SCRIPTINSTANCE_SERVER;
const int kEntFlagNoKnockback = 0x20;
const int kEntFlagObstacle = 0x400;
const int kPlayerClip = 0x2000000;
const float kRadToDeg = 57.295779513082323f;

enum
{
    ANIM_MODE_NONE = 0,
    ANIM_MODE_NORMAL = 1,
    ANIM_MODE_ANGLE_DELTAS = 3,
    ANIM_MODE_GRAVITY = 4,
    ANIM_MODE_NOGRAVITY = 6,
    ANIM_MODE_ZONLY_PHYSICS = 7,
    ANIM_MODE_NOPHYSICS = 8,
};

struct NamedMode
{
    const char *name;
    int mode;
};
const NamedMode kTraverseModes[] = {{"gravity", 1}, {"nogravity", 2}, {"noclip", 3}};
// "nophysics" is absent from this table because it also sets an entity flag, so ActorCmd_AnimMode
// handles it before searching here.
const NamedMode kAnimModes[] = {
    {"gravity", ANIM_MODE_GRAVITY}, {"nogravity", ANIM_MODE_NOGRAVITY}, {"angle deltas", ANIM_MODE_ANGLE_DELTAS},
    {"zonly_physics", ANIM_MODE_ZONLY_PHYSICS}, {"none", ANIM_MODE_NONE}, {"normal", ANIM_MODE_NORMAL},
};

// The mode of an exact, case-sensitive name; -1 when none matches.
template <size_t N> int FindMode(const NamedMode (&table)[N], const char *name)
{
    for (const NamedMode &row : table)
        if (!strcmp(row.name, name))
            return row.mode;
    // The failure value has to be negative, since 0 is a real mode, ANIM_MODE_NONE.
    return -1;
}

Vec3 VectorArg(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

// Gives the heading of a flat vector in degrees, from 0 up to but not including 360. For (0, -1),
// atan2f gives -90, which becomes 270.
float Yaw360(float x, float y)
{
    // A vector with no horizontal part has no heading; 0 is the agreed answer, for example for the
    // normal of a level floor.
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    float yaw = atan2f(y, x) * kRadToDeg;
    if (yaw < 0.0f)
        yaw += 360.0f;
    // A tiny negative yaw such as -0.000001 rounds to exactly 360 when 360 is added in float, and
    // this brings it back to 0.
    return yaw >= 360.0f ? yaw - 360.0f : yaw;
}

void AddEntityKind(int entnum)
{
    const char *kind = "world";
    // The none number is tested before the range, so it is never used as an index into g_entities.
    // An entity without the obstacle flag is reported as "world", just like the world itself.
    if (entnum == ACTOR_NONE_ENTNUM)
        kind = "none";
    else if (entnum >= 0 && entnum < MAX_GENTITIES && (g_entities[entnum].flags & kEntFlagObstacle))
        kind = "obstacle";
    Scr_AddString(kInst, kind);
}

void AddNegotiationNode(scr_entref_t entref, int back)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const ActorPath &path = actor->path;
    // An endIndex of at least 1 keeps endIndex - back inside the array for both callers, whose
    // back is 0 or 1. Without such a point nothing is pushed.
    if (path.pointCount <= 0 || path.endIndex < 1 || path.endIndex >= path.pointCount)
        return;
    // The start node lies at endIndex and the end node one index lower: with endIndex 3 they come
    // from points 3 and 2.
    const int node = path.points[path.endIndex - back].node;
    // A path point need not carry a valid node; its number is checked before the lookup, and a bad
    // one gives the script no value.
    if (node >= 0 && node < (int)g_path.nodeCount)
        Scr_AddPathnode(Path_NodeAt(node));
}
}   // namespace

void ActorCmd_TraverseMode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const int mode = FindMode(kTraverseModes, Scr_GetString(kInst, 0));
    // An unknown name leaves the earlier traverse mode in force.
    if (mode < 0)
    {
        Scr_ParamError(0, kInst, "traverseMode must be 'gravity', 'nogravity', or 'noclip'\n");
        return;
    }
    actor->traverseMode = mode;
}

void ActorCmd_AnimMode(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // Leaving out the second argument means that the path is cleared; passing 0 keeps it. The
    // count is tested first so that a missing argument is never read.
    const bool clearPath = Scr_GetNumParam(kInst) < 2 || Scr_GetInt(kInst, 1) != 0;
    // Mode "none" keeps the path whatever the second argument says.
    if (strcmp(name, "none") && clearPath)
        Actor_ClearPath(actor);
    GameEntity *ent = actor->ent;
    int mode = ANIM_MODE_NOPHYSICS;
    if (!strcmp(name, "nophysics"))
    {
        ent->flags |= FL_ANIMS_RUN_BY_OWNER;
    }
    else
    {
        // Any mode other than "nophysics" takes the flag away again, so it does not outlast a
        // change of mode.
        ent->flags &= ~FL_ANIMS_RUN_BY_OWNER;
        mode = FindMode(kAnimModes, name);
        if (mode < 0)
        {
            Scr_ParamError(0, kInst, "illegal call to animmode()\n");
            return;
        }
    }
    // The mode holds while the running animation script stays the same.
    actor->animMode = mode;
    // Both fields must get the same value, as the lerp and prediction commands test animMode and
    // not the forced one.
    actor->forcedAnimMode = mode;
}

void ActorCmd_BeginPrediction(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Begin and end must alternate: a false answer means the actor is already in the state asked
    // for, and this becomes a script error.
    if (!Actor_BeginPrediction(actor))
        Scr_Error(kInst, "beginPrediction already called", false);
}

void ActorCmd_EndPrediction(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    if (!Actor_EndPrediction(actor))
        Scr_Error(kInst, "endPrediction already called", false);
}

void ActorCmd_LerpPosition(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // The position is set directly by the lerp, so the actor must first have been put into
    // "nophysics".
    if (actor->animMode != ANIM_MODE_NOPHYSICS)
    {
        Scr_Error(kInst, "cannot lerp position if animMode is not 'nophysics'", false);
        return;
    }
    const Vec3 position = VectorArg(0);
    const Vec3 angles = VectorArg(1);
    Actor_LerpPosition(actor, position, angles);
}

void ActorCmd_PredictOriginAndAngles(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Prediction needs an actor that moves by its own physics, which neither a linked actor nor
    // one in "nophysics" does.
    if (actor->ent->tagInfo)
    {
        Scr_Error(kInst, "cannot predict when linked to an entity", false);
        return;
    }
    if (actor->animMode == ANIM_MODE_NOPHYSICS)
    {
        Scr_Error(kInst, "cannot predict when using no physics", false);
        return;
    }
    Actor_PredictOriginAndAngles(actor);
}

void ActorCmd_PredictAnim(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const bool stopAtEnd = Scr_GetInt(kInst, 0) != 0;
    Scr_AddInt(kInst, Actor_PredictAnim(actor, stopAtEnd));
}

void ActorCmd_GetHitEntType(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        AddEntityKind(actor->physics.hitEntity);
}

void ActorCmd_GetGroundEntType(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        AddEntityKind(actor->physics.groundEntNum);
}

void ActorCmd_GetHitYaw(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // The normal means something only after a hit, so asking without one is a script error rather
    // than a yaw of 0.
    if (actor->physics.hitEntity == ACTOR_NONE_ENTNUM)
    {
        Scr_Error(kInst, "nothing was hit", false);
        return;
    }
    // The normal points away from the surface, so it is negated to give the yaw towards what was
    // hit. A normal of (0, 1) becomes (0, -1), which is 270 degrees.
    Scr_AddFloat(kInst, Yaw360(-actor->physics.hitNormal[0], -actor->physics.hitNormal[1]));
}

void ActorCmd_IsDeflected(scr_entref_t entref)
{
    if (Actor *actor = GScr_ActorForRef(entref))
        Scr_AddInt(kInst, actor->physics.collided ? 1 : 0);
}

void ActorCmd_PushPlayer(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Any nonzero argument removes the player bit from the clip mask, so the player no longer
    // blocks the actor; 0 puts it back.
    if (Scr_GetInt(kInst, 0))
        actor->physics.clipMask &= ~kPlayerClip;
    else
        actor->physics.clipMask |= kPlayerClip;
}

void ActorCmd_Knockback(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Only exactly 1 allows knockback. Any other number, even 2, switches it off, unlike the
    // nonzero test of ActorCmd_PushPlayer.
    if (Scr_GetInt(kInst, 0) == 1)
        actor->ent->flags &= ~kEntFlagNoKnockback;
    else
        actor->ent->flags |= kEntFlagNoKnockback;
}

void ActorCmd_GetNegotiationStartNode(scr_entref_t entref)
{
    AddNegotiationNode(entref, 0);
}

void ActorCmd_GetNegotiationEndNode(scr_entref_t entref)
{
    AddNegotiationNode(entref, 1);
}
