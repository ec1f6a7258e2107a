// The effect built-ins: the server registers effect names as config strings
// and tells the clients what to play through event entities, entity events,
// effect entities and server commands; the clients draw the effects.
#include <ctype.h>
#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/g_use_standins.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kReliable = 1;

enum
{
    CS_EFFECTS_ON_TAGS = 2386,
    MAX_EFFECTS_ON_TAGS = 256,   // slots 1..255
    EFFECT_NAME_SIZE = 256,
    EFFECT_TAG_SIZE = 256,
};

// The messages of one builtin for a zero direction.
struct ZeroDirectionErrors
{
    const char *forward;
    const char *up;
};

Vec3 VectorParam(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

bool IsZero(const Vec3 &v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool IsValidEffectId(int id)
{
    return id > 0 && id < MAX_EFFECTS;
}

// A zero direction's error names the effect it was meant for.
void ZeroDirectionError(unsigned index, const char *message, int id)
{
    char name[EFFECT_NAME_SIZE];
    if (IsValidEffectId(id))
        SV_GetConfigstring(CS_EFFECTS + id, name, sizeof(name));
    else
        I_strncpyz(name, "not successfully loaded", sizeof(name));
    Scr_ParamErrorf(index, kInst, "%s (effect = %s)\n", message, name);
}

// The effect's angles from the optional forward (parameter first) and up
// (first + 1): straight up without a direction, the forward's angles without
// an up, else the axis of the forward and the up made perpendicular to it.
Vec3 EffectAngles(unsigned first, int id, const ZeroDirectionErrors &errors)
{
    Vec3 angles = {270.0f, 0.0f, 0.0f};
    const unsigned count = Scr_GetNumParam(kInst);
    if (count <= first)
        return angles;
    const Vec3 forwardParam = VectorParam(first);
    if (IsZero(forwardParam))
        ZeroDirectionError(first, errors.forward, id);
    if (count <= first + 1)
    {
        Vec3ToAngles(forwardParam, angles);
        return angles;
    }
    const Vec3 upParam = VectorParam(first + 1);
    if (IsZero(upParam))
        ZeroDirectionError(first + 1, errors.up, id);
    // The projection takes the unit forward: a long forward would otherwise
    // leave part of it in the up.
    Axis3 axis;
    Vec3NormalizeTo(forwardParam, axis[0]);
    const Vec3 &forward = axis[0];
    const float along = Vec3Dot(forward, upParam);
    const Vec3 perpendicular = {upParam.x - forward.x * along, upParam.y - forward.y * along,
                                upParam.z - forward.z * along};
    if (Vec3NormalizeTo(perpendicular, axis[2]) == 0.0f)
        Scr_Error(kInst, "forward and up vectors are the same direction or exact opposite directions", false);
    axis[1] = Vec3Cross(axis[2], axis[0]);
    AxisToAngles(axis, angles);
    return angles;
}

void CheckArgumentCount(unsigned least, unsigned most)
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < least || count > most)
        Scr_Error(kInst, "Incorrect number of parameters", false);
}

// An effect entity at rest at the origin with the effect's angles, linked.
GameEntity *SpawnEffectEntity(int type, int id, const Vec3 &origin, const Vec3 &angles)
{
    GameEntity *ent = G_Spawn();
    ent->s.eType = type;
    ent->s.un1 = id & 0xff;
    const float position[3] = {origin.x, origin.y, origin.z};
    G_SetOrigin(ent, position);
    const float turn[3] = {angles.x, angles.y, angles.z};
    G_SetAngle(ent, turn);
    SV_LinkEntity(ent);
    return ent;
}

bool IsEntityParam(unsigned index)
{
    return Scr_GetType(kInst, index) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, index) == SCR_TYPE_ENTITY;
}
}   // namespace

void GScr_LoadFX()
{
    const char *name = Scr_GetString(kInst, 0);
    if (!strncmp(name, "fx/", 3))
        Scr_Error(kInst, "effect name should start after the 'fx' folder.", false);
    // Looked up without the registry's own "not precached" error, so that the
    // script hears how to mend the call.
    const int id = G_FindConfigstringIndex(name, CS_EFFECTS, MAX_EFFECTS, level.initializing != 0, nullptr);
    if (!id && !level.initializing)
        Scr_Error(kInst,
                  "loadFx must be called before any wait statements in the level script, or on an already loaded "
                  "effect\n",
                  false);
    Scr_AddInt(kInst, id);
}

void GScr_PlayFX()
{
    CheckArgumentCount(2, 4);
    const int id = Scr_GetInt(kInst, 0);
    if (!IsValidEffectId(id))
        Scr_Errorf(kInst, false, "Scr_PlayFX: invalid effect id %d", id);
    const Vec3 origin = VectorParam(1);
    const Vec3 angles = EffectAngles(
        2, id, {"playFx called with (0 0 0) forward direction", "playFx called with (0 0 0) up direction"});
    const float position[3] = {origin.x, origin.y, origin.z};
    GameEntity *carrier = G_TempEntity(position, EV_PLAY_FX);
    carrier->s.eventParm = id;
    const float turn[3] = {angles.x, angles.y, angles.z};
    G_SetAngle(carrier, turn);
}

void GScr_PlayFXOnTag()
{
    if (Scr_GetNumParam(kInst) != 3)
        Scr_Error(kInst, "Incorrect number of parameters", false);
    const int id = Scr_GetInt(kInst, 0);
    if (!IsValidEffectId(id))
        Scr_ParamErrorf(0, kInst, "effect id %i is invalid\n", id);
    GameEntity *ent = Scr_GetEntity(1);
    if (!ent->model)
        Scr_Error(kInst, "cannot play fx on entity with no model", false);
    const char *tagParam = Scr_GetString(kInst, 2);
    if (strchr(tagParam, '"'))
        Scr_Error(kInst, "cannot use \" characters in tag names\n", false);
    char tag[EFFECT_TAG_SIZE];
    I_strncpyz(tag, tagParam, sizeof(tag));
    for (char *p = tag; *p; ++p)
        *p = (char)tolower((unsigned char)*p);
    if (strcmp(tag, "tag_origin"))
    {
        const ScrStringId tagId = Scr_FindString(tag, kInst);
        if (!tagId || SV_DObjGetBoneIndex(ent, tagId) < 0)
        {
            SV_DObjDumpInfo(ent);
            char model[EFFECT_NAME_SIZE];
            SV_GetConfigstring(CS_MODELS + ent->model, model, sizeof(model));
            Scr_Errorf(kInst, false, "tag '%s' does not exist on entity with model '%s'", tag, model);
        }
    }
    // One slot serves every entity that plays this effect on this tag; a full
    // table ends the level.
    const int slot =
        G_FindConfigstringIndex(va("%03d%s", id, tag), CS_EFFECTS_ON_TAGS, MAX_EFFECTS_ON_TAGS, true, nullptr);
    G_AddEvent(ent, EV_PLAY_FX_ON_TAG, slot);
}

void GScr_PlayLoopedFX()
{
    CheckArgumentCount(3, 6);
    const int id = Scr_GetInt(kInst, 0);
    const float period = Scr_GetFloat(kInst, 1);
    const Vec3 origin = VectorParam(2);
    const float cullDist = Scr_GetNumParam(kInst) > 3 ? Scr_GetFloat(kInst, 3) : 0.0f;
    const int periodMs = (int)floorf(GScr_IntRangeFloat(1, period, 1000.0f, "repeat") + 0.5f);
    if (!(periodMs >= 1))
        Scr_Error(kInst, "playLoopedFx called with repeat < 0.001 seconds", false);
    const Vec3 angles = EffectAngles(
        4, id, {"playLoopedFx called with (0 0 0) forward direction", "playLoopedFx called with (0 0 0) up direction"});
    GameEntity *ent = SpawnEffectEntity(ET_LOOP_FX, id, origin, angles);
    ent->s.lerp.u.loopFx.cullDist = cullDist;
    ent->s.lerp.u.loopFx.period = periodMs;
    Scr_AddEntity(ent);
}

void GScr_SpawnFX()
{
    CheckArgumentCount(2, 4);
    const int id = Scr_GetInt(kInst, 0);
    const Vec3 origin = VectorParam(1);
    const Vec3 angles = EffectAngles(
        2, id, {"spawnFx called with (0 0 0) forward direction", "spawnFx called with (0 0 0) up direction"});
    Scr_AddEntity(SpawnEffectEntity(ET_FX, id, origin, angles));
}

void GScr_TriggerFX()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 1 || count > 2)
        Scr_Error(kInst, "Incorrect number of parameters", false);
    GameEntity *ent = Scr_GetEntity(0);
    if (ent->s.eType != ET_FX)
        Scr_ParamError(0, kInst, "entity wasn't created with 'newFx'");
    ent->s.time2 =
        count == 2 ? (int)floorf(GScr_IntRangeFloat(1, Scr_GetFloat(kInst, 1), 1000.0f, "time") + 0.5f) : level.time;
}

void GScr_GetFXVisibility()
{
    const Vec3 start = VectorParam(0);
    const Vec3 end = VectorParam(1);
    Scr_AddFloat(kInst, FX_GetBlockerVisibility(start, end));
}

void GScr_BloodImpact()
{
    if (Scr_GetNumParam(kInst) != 2)
        Scr_Error(kInst, "Incorrect number of parameters", false);
    if (!IsEntityParam(0))
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    const GameEntity *actor = Scr_GetEntity(0);
    if (!actor->actor)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    const int parm = Scr_GetInt(kInst, 1);
    const float worldOrigin[3] = {0.0f, 0.0f, 0.0f};
    GameEntity *carrier = G_TempEntity(worldOrigin, EV_BLOOD_IMPACTS);
    carrier->s.lerp.pos.trTime = actor->s.number;
    carrier->s.eventParm = parm;
    Scr_AddInt(kInst, 1);
}

void GScr_ActivateClientExploder()
{
    SV_SendServerCommand(nullptr, kReliable, "%c %i", '@', Scr_GetInt(kInst, 0));
}

void GScr_DeactivateClientExploder()
{
    // Negated wide: the lowest id has no negation in an int.
    const long long id = Scr_GetInt(kInst, 0);
    SV_SendServerCommand(nullptr, kReliable, "%c %lld", '@', -id);
}
