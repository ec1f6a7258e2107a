// Entity methods outside the larger families: a player's view effects (shell
// shock, depth of field, view kick), small switches on an entity's flags,
// launching and ragdolls, script movers' exploder ids and spawner teams.
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/g_combat.h"
#include "game/g_local.h"
#include "game/g_entity_pool.h"
#include "game/g_scr_core.h"
#include "game/g_scr_handlers.h"
#include "game/g_scr_tables.h"
#include "gameshared/bg_pmove.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// Each prefix belongs to its own field: EF_ to s.lerp.eFlags, SVF_ to svFlags, FL_ to flags. A bit
// must not be used with another prefix's field. The ragdoll types have to stay consecutive,
// because they are tested as a range.
enum
{
    EF_LOCK_LIGHT_VIS = 0x400,
    EF_AIM_ASSIST = 0x800,
    EF_HAS_EYES = 0x20000,
    SVF_BROADCAST_TARGETNAME = 0x100,
    SVF_FAKE_AI_CLEAR = 0x4,
    SVF_FAKE_AI_SET = 0x2,
    FL_GRENADE_TOUCH_DAMAGE = 0x4000,
    FL_SCRIPT_MODEL = 0x2000,
    FL_NO_IK = 0x10000000,
    CONTENTS_FAKE_AI = 0x8000,
    SURF_TYPE_FLESH = 7,
    TR_RAGDOLL_FIRST = 10,
    TR_RAGDOLL_GRAVITY = 11,
    TR_RAGDOLL_LAST = 12,
    SHELLSHOCK_MAX_MS = 60000,
    MAX_VIEWKICK_FORCE = 127,
};

// True for 10, 11 and 12, both ends included.
bool IsRagdollType(int trType)
{
    return trType >= TR_RAGDOLL_FIRST && trType <= TR_RAGDOLL_LAST;
}

// Changes the one bit and keeps the others.
void SetEFlag(scr_entref_t entref, int bit, bool on)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (on)
        ent->s.lerp.eFlags |= bit;
    else
        ent->s.lerp.eFlags &= ~bit;
}

void SetGrenadeTouchDamage(scr_entref_t entref, bool on)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // The class name is compared as a value, not as text, and an entity without one is refused
    // like any other class.
    if (!ent->classname || ent->classname != scr_const.trigger_damage)
        GScr_Error("Currently on supported on damage triggers");
    if (on)
        ent->flags |= FL_GRENADE_TOUCH_DAMAGE;
    else
        ent->flags &= ~FL_GRENADE_TOUCH_DAMAGE;
}

// What a script mover turns into when it stands in for a soldier: a
// sentient-sized box of flesh that bullets and AI see.
void MakeFakeAIBody(GameEntity *ent)
{
    // The clear bit goes and the set bit comes, with the rest kept: 0x104 becomes 0x102. The cast
    // is needed because the arithmetic is done in int.
    ent->svFlags = (uint16_t)((ent->svFlags & ~SVF_FAKE_AI_CLEAR) | SVF_FAKE_AI_SET);
    // The box starts at the entity's origin and rises 72 units, so the origin is at the feet.
    ent->mins = {-15, -15, 0};
    ent->maxs = {15, 15, 72};
    ent->contents |= CONTENTS_FAKE_AI;
    ent->s.surfType = SURF_TYPE_FLESH;
}

// The trajectory a ragdoll takes over: the physics type that matches how the
// entity moved, or a still one at where it is now.
void RagdollTrajectory(Trajectory *tr)
{
    // A trajectory that is already a ragdoll's matches no branch and stays as it is, so starting a
    // ragdoll twice changes nothing more.
    if (tr->trType == TR_INTERPOLATE)
        tr->trType = TR_RAGDOLL_LAST;
    else if (tr->trType == TR_GRAVITY)
        tr->trType = TR_RAGDOLL_GRAVITY;
    else if (!IsRagdollType(tr->trType))
    {
        // Must run before the type changes, since the position is worked out from the old type.
        // The result becomes the new base, and the zeroed delta holds it there.
        BG_EvaluateTrajectory(tr, level.time, tr->trBase);
        tr->trType = TR_RAGDOLL_FIRST;
        tr->trDelta[0] = tr->trDelta[1] = tr->trDelta[2] = 0;
    }
}
}   // namespace

// Starts a shell shock, or replaces the present one if the new one is at least as long. The player
// state is written only at the end, once the duration and the name have been accepted.
void ScrCmd_ShellShock(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2)
        GScr_Error("USAGE: <player> shellshock(<shellshockname>, <duration>)\n");
    // With this dvar on, the shock is applied only when a third parameter is given and is not
    // zero. With it off, the third parameter is not read.
    if (Dvar_GetBool("quilletCheat") && (count < 3 || !Scr_GetInt(kInst, 2)))
        return;
    const float seconds = Scr_GetFloat(kInst, 1);
    // Rounds to the nearest millisecond: 2.5 seconds gives 2500, and -0.0004 gives 0 and so passes
    // the range check.
    const float ms = floorf(seconds * 1000.0f + 0.5f);
    // The range is checked on the float, so that a huge or not-a-number
    // duration never reaches the integer.
    if (!(ms >= 0.0f && ms <= (float)SHELLSHOCK_MAX_MS))
        GScr_ParamError(1, "duration %g should be >= 0 and <= 60", seconds);
    const int duration = (int)ms;
    PlayerState &ps = ent->client->ps;
    // Compared with the stored duration: 2000 does not replace 3000, while an equal duration
    // restarts the shock from now.
    if (duration < ps.shellshockDuration)
        return;
    const char *name = Scr_GetString(kInst, 0);
    const int index = G_FindConfigstringIndex(name, CS_SHELLSHOCKS, MAX_SHELLSHOCKS, false, nullptr);
    // Index 0 means the name was not found, so no usable shell shock can have that index.
    if (!index)
        GScr_Error("shellshock '%s' was not precached\n", name);
    ps.shellshockIndex = index;
    ps.shellshockTime = level.time;
    ps.shellshockDuration = duration;
    ps.pm_flags |= PMF_SHELLSHOCKED;
}

void ScrCmd_StopShellShock(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst))
        GScr_Error("USAGE: <player> stopshellshock()\n");
    PlayerState &ps = ent->client->ps;
    ps.shellshockIndex = 0;
    ps.shellshockTime = 0;
    // Back to zero, so that the next shock is accepted however short it is.
    ps.shellshockDuration = 0;
    ps.pm_flags &= ~PMF_SHELLSHOCKED;
}

// Takes near start and end, far start and end, near blur and far blur. The values are checked and
// normalised in locals and stored together at the end, so the player state never holds a
// half-changed set.
void ScrCmd_SetDepthOfField(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst) != 6)
        GScr_Error("Incorrect number of parameters\n");
    float nearStart = Scr_GetFloat(kInst, 0);
    float nearEnd = Scr_GetFloat(kInst, 1);
    float farStart = Scr_GetFloat(kInst, 2);
    float farEnd = Scr_GetFloat(kInst, 3);
    const float nearBlur = Scr_GetFloat(kInst, 4);
    const float farBlur = Scr_GetFloat(kInst, 5);
    // Written as "not >=" so that a not-a-number distance is refused too.
    if (!(nearStart >= 0.0f))
        GScr_ParamError(0, "near start must be >= 0");
    if (!(nearEnd >= 0.0f))
        GScr_ParamError(1, "near end must be >= 0");
    if (!(farStart >= 0.0f))
        GScr_ParamError(2, "far start must be >= 0");
    if (!(farEnd >= 0.0f))
        GScr_ParamError(3, "far end must be >= 0");
    if (!(nearBlur >= 4.0f && nearBlur <= 10.0f))
        GScr_ParamError(4, "near blur should be between %g and %g", 4.0, 10.0);
    if (!(farBlur >= 0.0f && farBlur <= nearBlur))
        GScr_ParamError(5, "far blur should be >= %g and <= near blur", 0.0);
    // An empty or reversed range switches the near blur off: 100 to 50 becomes 0 to 0. This has to
    // come before the far checks, because a far start of 20 is then measured against 0 and
    // accepted.
    if (nearStart >= nearEnd)
        nearStart = nearEnd = 0.0f;
    // The far side is off when its range is empty or its blur is 0, and the overlap with the near
    // range is then not checked.
    if (farStart >= farEnd || farBlur == 0.0f)
        farStart = farEnd = 0.0f;
    else if (farStart < nearEnd)
        GScr_ParamError(2, "far start must be >= near end, or far depth of field should be disabled with far start >= "
                           "far end or far blur == 0");
    PlayerState &ps = ent->client->ps;
    ps.dofNearStart = nearStart;
    ps.dofNearEnd = nearEnd;
    ps.dofFarStart = farStart;
    ps.dofFarEnd = farEnd;
    ps.dofNearBlur = nearBlur;
    ps.dofFarBlur = farBlur;
}

void ScrCmd_SetViewModelDepthOfField(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    const float start = Scr_GetFloat(kInst, 0);
    const float end = Scr_GetFloat(kInst, 1);
    if (!(start >= 0.0f))
        GScr_ParamError(0, "start must be >= 0");
    if (!(end >= 0.0f))
        GScr_ParamError(1, "end must be >= 0");
    PlayerState &ps = ent->client->ps;
    // A start equal to or past the end switches the effect off, which is stored as two zeros: 8
    // and 8 become 0 and 0.
    const bool on = start < end;
    ps.dofViewmodelStart = on ? start : 0.0f;
    ps.dofViewmodelEnd = on ? end : 0.0f;
}

// Turns a force, taken as a percentage of the player's maximum health, into damage feedback. It
// sets the client's damage fields and takes no health here.
void ScrCmd_ViewKick(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst) != 2)
        GScr_Error("USAGE: <player> viewkick <force 0-127> <source position>\n");
    const int force = Scr_GetInt(kInst, 0);
    float source[3];
    Scr_GetVector(kInst, 1, source);
    // Widened so that a large force cannot overflow the product.
    const long long blood = ((long long)force * ent->maxhealth + 50) / 100;
    if (blood < 0)
        GScr_Error("viewkick: damage %g < 0\n", (double)force);
    GameClient *client = ent->client;
    // The wide result is capped at the largest int before it is narrowed.
    client->damageBlood = blood > 0x7fffffff ? 0x7fffffff : (int)blood;
    // Points from the source towards the player: a source at 0 and a player at 100 on x give +100.
    client->damageFrom = {client->ps.origin[0] - source[0], client->ps.origin[1] - source[1],
                          client->ps.origin[2] - source[2]};
    (void)MAX_VIEWKICK_FORCE;
}

// Answers from the reference itself without looking the entity up, so it pushes a number even when
// the reference leads to no entity. ScrCmd_GetEntityNumber pushes nothing in that case.
void ScrCmd_GetEntNum(scr_entref_t entref)
{
    Scr_AddInt(kInst, entref.entnum);
}

void ScrCmd_GetEntityNumber(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent)
        Scr_AddInt(kInst, ent->s.number);
}

void ScrCmd_LockLightVis(scr_entref_t entref)
{
    SetEFlag(entref, EF_LOCK_LIGHT_VIS, true);
}

void ScrCmd_UnlockLightVis(scr_entref_t entref)
{
    SetEFlag(entref, EF_LOCK_LIGHT_VIS, false);
}

void ScrCmd_EnableAimAssist(scr_entref_t entref)
{
    SetEFlag(entref, EF_AIM_ASSIST, true);
}

void ScrCmd_DisableAimAssist(scr_entref_t entref)
{
    SetEFlag(entref, EF_AIM_ASSIST, false);
}

void ScrCmd_HasEyes(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst) != 1)
        GScr_Error("HasEyes() called with wrong params.\n");
    // SetEFlag looks the entity up again; any value other than zero turns the flag on.
    SetEFlag(entref, EF_HAS_EYES, Scr_GetInt(kInst, 0) != 0);
}

void ScrCmd_TransmitTargetName(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // Only sets the bit; no handler here clears it.
    if (ent)
        ent->svFlags |= SVF_BROADCAST_TARGETNAME;
}

// Throws the entity from where it is now with the given velocity and leaves gravity to move it.
void ScrCmd_Launch(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst) != 1)
        GScr_Error("Incorrect number of parameters\n");
    float velocity[3];
    Scr_GetVector(kInst, 0, velocity);
    for (float v : velocity)
    {
        // Infinity or not-a-number in any component is refused before it can reach the trajectory.
        if (!isfinite(v))
            GScr_Error("invalid velocity parameter in launch command: %f %f %f", velocity[0], velocity[1],
                       velocity[2]);
    }
    Trajectory &pos = ent->s.lerp.pos;
    pos.trType = TR_GRAVITY;
    // Time and base belong together: the path is computed from the base by the time passed since
    // trTime, so both must describe this moment.
    pos.trTime = level.time;
    pos.trBase[0] = ent->currentOrigin.x;
    pos.trBase[1] = ent->currentOrigin.y;
    pos.trBase[2] = ent->currentOrigin.z;
    memcpy(pos.trDelta, velocity, sizeof(velocity));
    ent->physicsObject = 1;
    ent->contents = 0;
    // Linked after the contents are cleared, so that the world's collision data takes up the
    // change.
    SV_LinkEntity(ent);
}

// Rotates a point by the entity's angles and adds its origin.
void ScrCmd_LocalToWorldCoords(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float local[3];
    Scr_GetVector(kInst, 0, local);
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    Vec3 out = ent->currentOrigin;
    // Each local component scales one row of the axis. With no rotation, local (1, 2, 3) on an
    // entity at (10, 0, 0) gives (11, 2, 3).
    for (int row = 0; row < 3; ++row)
    {
        out.x += local[row] * axis[row].x;
        out.y += local[row] * axis[row].y;
        out.z += local[row] * axis[row].z;
    }
    Scr_AddVector(kInst, out.x, out.y, out.z);
}

void ScrCmd_EnableGrenadeTouchDamage(scr_entref_t entref)
{
    SetGrenadeTouchDamage(entref, true);
}

void ScrCmd_DisableGrenadeTouchDamage(scr_entref_t entref)
{
    SetGrenadeTouchDamage(entref, false);
}

void ScrCmd_MakeFakeAI(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Both tests are needed, since a script mover without the model flag is refused too.
    if (ent->s.eType != ET_SCRIPTMOVER || !(ent->flags & FL_SCRIPT_MODEL))
        GScr_Error("makeFakeAI must be applied to a script_model");
    MakeFakeAIBody(ent);
    // The body changed the box and the contents, so the entity has to be linked again.
    SV_LinkEntity(ent);
}

void ScrCmd_SetSpawnerTeam(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->s.eType != ET_ACTOR_SPAWNER)
        GScr_Error("setspawnerteam can only be applied to AI spawners");
    const char *team = Scr_GetString(kInst, 0);
    static const char *const kTeams[] = {"axis", "allies", "neutral"};
    for (int i = 0; i < 3; ++i)
    {
        if (!I_stricmp(team, kTeams[i]))
        {
            // The order of kTeams sets the stored number: axis is 1, allies 2 and neutral 3.
            // Reordering the names would change the teams.
            ent->kind.spawner.team = i + 1;
            return;
        }
    }
    GScr_ParamError(0, "unknown team '%s', should be axis, allies, or neutral", team);
}

void ScrCmd_SetExploderId(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // The index is stored in the script mover part of the entity state, so other types are refused
    // before the write.
    if (ent->s.eType != ET_SCRIPTMOVER)
        GScr_Error("SetExploderId called on an ent that's not a script mover.");
    ent->s.lerp.u.scriptMover.exploderIndex = Scr_GetInt(kInst, 0);
}

// Switches position and angles to ragdoll movement, each by its own former type. A script mover
// first gets the soldier's body; other entities keep theirs.
void ScrCmd_StartRagdoll(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->s.eType == ET_SCRIPTMOVER)
        MakeFakeAIBody(ent);
    RagdollTrajectory(&ent->s.lerp.pos);
    RagdollTrajectory(&ent->s.lerp.apos);
}

void ScrCmd_IsRagdoll(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // Judged by the position trajectory alone.
    if (ent)
        Scr_AddInt(kInst, IsRagdollType(ent->s.lerp.pos.trType));
}

// Sends a launch event for an entity that is already a ragdoll; for others the call does nothing.
void ScrCmd_LaunchRagdoll(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float at[3];
    Scr_GetVector(kInst, 0, at);
    if (!IsRagdollType(ent->s.lerp.pos.trType))
        return;
    // Stays 0 when no location is given or when the name matches none in the table.
    int hitLoc = 0;
    if (Scr_GetNumParam(kInst) > 1)
    {
        char name[64];
        // Copied because lowering the case works in place and must not alter the script's own
        // string. The exact comparison below then ignores how the script wrote the name.
        I_strncpyz(name, Scr_GetString(kInst, 1), (int)sizeof(name));
        I_strlwr(name);
        for (int i = 0; i < HITLOC_COUNT; ++i)
        {
            if (!strcmp(name, g_hitLocNames[i]))
            {
                hitLoc = i;
                break;
            }
        }
    }
    GameEntity *event = G_TempEntity(at, EV_PHYS_LAUNCH);
    // The event is an entity of its own, so the ragdoll is named by its number.
    event->s.otherEntityNum = ent->s.number;
    event->s.eventParm = hitLoc;
}

void ScrCmd_ToggleIK(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // The flag means "no IK", so a true parameter clears it and a false one sets it.
    if (Scr_GetInt(kInst, 0))
        ent->flags &= ~FL_NO_IK;
    else
        ent->flags |= FL_NO_IK;
    Scr_AddInt(kInst, 1);
}

void ScrCmd_BloodImpact(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int value = Scr_GetInt(kInst, 0);
    const float origin[3] = {0, 0, 0};
    GameEntity *event = G_TempEntity(origin, EV_BLOOD_IMPACTS);
    // The event sits at the world origin and carries the entity's number in trTime, so whoever
    // handles it must read the number from there and not as a time.
    event->s.lerp.pos.trTime = ent->s.number;
    event->s.eventParm = value;
    Scr_AddInt(kInst, 1);
}
