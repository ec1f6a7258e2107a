// Entity methods outside the larger families: a player's view effects (shell
// shock, depth of field, view kick), small switches on an entity's flags,
// launching and ragdolls, script movers' exploder ids and spawner teams,
// turret arcs.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/weapon/g_combat.h"
#include "game/g_local.h"
#include "game/g_entity_pool.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_entity_misc_seams.h"
#include "vehicles/vehicles.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "game/weapon/g_weapon_fire.h"
#include "game/item/g_items.h"
#include "gameshared/gameshared.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// The instance handed to the Scr_ calls below that take one. Parameters are read by zero-based
// position, so parameter 1 is the second script argument.
const int kInst = SCRIPTINSTANCE_SERVER;

// The prefix tells which word a bit belongs to: EF_ goes into s.lerp.eFlags, SVF_ into svFlags and
// FL_ into flags. Equal numbers in different words have nothing to do with each other.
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
    // These three must stay consecutive, since IsRagdollType tests them as one range.
    TR_RAGDOLL_FIRST = 10,
    TR_RAGDOLL_GRAVITY = 11,
    TR_RAGDOLL_LAST = 12,
    SHELLSHOCK_MAX_MS = 60000,
    MAX_VIEWKICK_FORCE = 127,
    MAX_USED_WEAPON_NAMES = 32,
    MAX_WEAPON_NAME_CHARS = 128,
    SERVER_COMMAND_RELIABLE = 1,
};
const float kPiMisc = 3.14159265358979f;

// Id 0 stands for no string and becomes "", so the result can go straight into a %s of an error
// message.
const char *Text(ScrStringId id)
{
    return id ? Scr_StringFromId(id, kInst) : "";
}

Vec3 ScrVector(unsigned index)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    return {v[0], v[1], v[2]};
}

// The weapon of a name: loaded while registration is open, otherwise only
// found; 0 when unknown.
int WeaponForName(const char *name)
{
    return level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                              : BG_FindWeaponIndexForName(name);
}

bool IsRagdollType(int trType)
{
    return trType >= TR_RAGDOLL_FIRST && trType <= TR_RAGDOLL_LAST;
}

// The bit is a mask, not a bit number. A reference that yields no entity is ignored without an
// error, which is the pattern of most methods here.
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
    // Class names are compared as script string ids, not as text. The separate test for 0 refuses
    // an entity without a class name whatever the constant holds.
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
    // One bit is dropped and one set while the rest stay: 0x105 becomes 0x101 and then 0x103.
    ent->svFlags = (uint16_t)((ent->svFlags & ~SVF_FAKE_AI_CLEAR) | SVF_FAKE_AI_SET);
    // The box is 30 units wide and 72 high with the origin at its bottom centre. Only fields
    // change here, so linking the entity is left to the caller.
    ent->mins = {-15, -15, 0};
    ent->maxs = {15, 15, 72};
    ent->contents |= CONTENTS_FAKE_AI;
    ent->s.surfType = SURF_TYPE_FLESH;
}

// The trajectory a ragdoll takes over: the physics type that matches how the
// entity moved, or a still one at where it is now.
void RagdollTrajectory(Trajectory *tr)
{
    // For an interpolated or falling entity only the type changes. Base, delta and start time
    // stay, so the ragdoll takes over the motion already under way. A trajectory that already has
    // a ragdoll type matches no branch, so a second call leaves it alone.
    if (tr->trType == TR_INTERPOLATE)
        tr->trType = TR_RAGDOLL_LAST;
    else if (tr->trType == TR_GRAVITY)
        tr->trType = TR_RAGDOLL_GRAVITY;
    else if (!IsRagdollType(tr->trType))
    {
        // The present position has to be worked out before the type and delta are overwritten,
        // because the evaluation depends on both.
        BG_EvaluateTrajectory(tr, level.time, tr->trBase);
        tr->trType = TR_RAGDOLL_FIRST;
        tr->trDelta[0] = tr->trDelta[1] = tr->trDelta[2] = 0;
    }
}
}   // namespace

void ScrCmd_ShellShock(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    // Two parameters are required and a third is optional. The code after an error call counts on
    // that call not returning, here and in the methods below.
    if (count < 2)
        GScr_Error("USAGE: <player> shellshock(<shellshockname>, <duration>)\n");
    // With this dvar on, a call goes through only if it has a third parameter that is not zero;
    // others are dropped without an error. The count is tested first so that a missing parameter
    // is never read.
    if (Dvar_GetBool("quilletCheat") && (count < 3 || !Scr_GetInt(kInst, 2)))
        return;
    const float seconds = Scr_GetFloat(kInst, 1);
    // Rounds to the nearest millisecond: 0.25 seconds gives 250, and 0.0006 gives floor(0.6 + 0.5)
    // = 1.
    const float ms = floorf(seconds * 1000.0f + 0.5f);
    // The range is checked on the float, so that a huge or not-a-number
    // duration never reaches the integer.
    if (!(ms >= 0.0f && ms <= (float)SHELLSHOCK_MAX_MS))
        GScr_ParamError(1, "duration %g should be >= 0 and <= 60", seconds);
    const int duration = (int)ms;
    PlayerState &ps = ent->client->ps;
    // A shorter shock does not replace a longer one: with 5000 stored, a request for 3000 is
    // dropped. The comparison is with the full stored length, not with the time left of it. An
    // equal length passes and restarts the shock from now.
    if (duration < ps.shellshockDuration)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // Index 0 means the name was not found. The lookup comes after the length test, so a dropped
    // call does not complain about an unknown name.
    const int index = G_FindConfigstringIndex(name, CS_SHELLSHOCKS, MAX_SHELLSHOCKS, false, nullptr);
    if (!index)
        GScr_Error("shellshock '%s' was not precached\n", name);
    // These three fields and the flag belong together; ScrCmd_StopShellShock resets the same four.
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
    // The zero matters for the next shock, since ScrCmd_ShellShock refuses a duration below the
    // stored one. With an old value left here, a shorter shock would be dropped.
    ps.shellshockDuration = 0;
    ps.pm_flags &= ~PMF_SHELLSHOCKED;
}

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
    // Near blur is checked before far blur because it serves as the upper limit there. It must be
    // in range even when the near distances switch the near effect off.
    if (!(nearBlur >= 4.0f && nearBlur <= 10.0f))
        GScr_ParamError(4, "near blur should be between %g and %g", 4.0, 10.0);
    if (!(farBlur >= 0.0f && farBlur <= nearBlur))
        GScr_ParamError(5, "far blur should be >= %g and <= near blur", 0.0);
    // An empty or reversed range is stored as 0, 0. This has to happen before the far check below,
    // which compares with nearEnd: near 50 to 20 with far 10 to 100 and far blur 2 is accepted,
    // because nearEnd is already 0 when 10 is compared with it.
    if (nearStart >= nearEnd)
        nearStart = nearEnd = 0.0f;
    // A far range that is empty or has no blur is cleared first and so cannot fail the overlap
    // test. Only a far range that is in use must begin at or beyond the near end.
    if (farStart >= farEnd || farBlur == 0.0f)
        farStart = farEnd = 0.0f;
    else if (farStart < nearEnd)
        GScr_ParamError(2, "far start must be >= near end, or far depth of field should be disabled with far start >= "
                           "far end or far blur == 0");
    // The player state is written after the last check, so a refused call leaves the earlier
    // settings whole.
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
    // Equal distances count as off as well, and off is stored as 0, 0 whatever was passed.
    const bool on = start < end;
    ps.dofViewmodelStart = on ? start : 0.0f;
    ps.dofViewmodelEnd = on ? end : 0.0f;
}

void ScrCmd_ViewKick(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst) != 2)
        GScr_Error("USAGE: <player> viewkick <force 0-127> <source position>\n");
    // The force is a percentage of the entity's maximum health, rounded by adding 50 before the
    // division. A force of 25 with maxhealth 150 gives (3750 + 50) / 100 = 38.
    const int force = Scr_GetInt(kInst, 0);
    float source[3];
    Scr_GetVector(kInst, 1, source);
    // Widened so that a large force cannot overflow the product.
    const long long blood = ((long long)force * ent->maxhealth + 50) / 100;
    if (blood < 0)
        GScr_Error("viewkick: damage %g < 0\n", (double)force);
    GameClient *client = ent->client;
    // The wide result is capped at the largest int before it is narrowed. Health is not touched
    // here; the method only fills in the damage fields of the client.
    client->damageBlood = blood > 0x7fffffff ? 0x7fffffff : (int)blood;
    // The vector runs from the source to the player, not the other way round. A source at the
    // player's own origin gives a zero vector.
    client->damageFrom = {client->ps.origin[0] - source[0], client->ps.origin[1] - source[1],
                          client->ps.origin[2] - source[2]};
    (void)MAX_VIEWKICK_FORCE;
}

void ScrCmd_GetEntNum(scr_entref_t entref)
{
    // Answers from the reference alone without looking the entity up, so it returns a number even
    // where ScrCmd_GetEntityNumber would return nothing.
    Scr_AddInt(kInst, entref.entnum);
}

void ScrCmd_GetEntityNumber(scr_entref_t entref)
{
    // The number comes from the entity state here. When the reference yields no entity, no return
    // value is pushed.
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
    // SetEFlag looks the entity up again; the lookup above only makes sure that a missing entity
    // ends the call before its parameters are checked.
    SetEFlag(entref, EF_HAS_EYES, Scr_GetInt(kInst, 0) != 0);
}

void ScrCmd_TransmitTargetName(scr_entref_t entref)
{
    // This is one-way: no method here clears the bit again.
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent)
        ent->svFlags |= SVF_BROADCAST_TARGETNAME;
}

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
        // Each component is tested, because a single infinite or not-a-number value would spread
        // into every position later computed from the trajectory.
        if (!isfinite(v))
            GScr_Error("invalid velocity parameter in launch command: %f %f %f", velocity[0], velocity[1], velocity[2]);
    }
    // The fall starts now and from the current origin. Base and time must be set together with the
    // type, otherwise the entity would jump to where an old start time puts it.
    Trajectory &pos = ent->s.lerp.pos;
    pos.trType = TR_GRAVITY;
    pos.trTime = level.time;
    pos.trBase[0] = ent->currentOrigin.x;
    pos.trBase[1] = ent->currentOrigin.y;
    pos.trBase[2] = ent->currentOrigin.z;
    memcpy(pos.trDelta, velocity, sizeof(velocity));
    ent->physicsObject = 1;
    // With no contents the launched entity no longer blocks traces. The link comes last so that it
    // works with the new contents.
    ent->contents = 0;
    SV_LinkEntity(ent);
}

void ScrCmd_LocalToWorldCoords(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float local[3];
    Scr_GetVector(kInst, 0, local);
    // The rows of the axis are the entity's forward, left and up directions in world space. Each
    // local component moves the result along its row. From origin (100, 0, 0) with yaw 90, the
    // local point (10, 0, 0) becomes (100, 10, 0).
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    Vec3 out = ent->currentOrigin;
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
    // Both tests are needed: the type alone also covers script movers that are not models.
    if (ent->s.eType != ET_SCRIPTMOVER || !(ent->flags & FL_SCRIPT_MODEL))
        GScr_Error("makeFakeAI must be applied to a script_model");
    MakeFakeAIBody(ent);
    // Bounds and contents have just changed, so the entity is linked again for the world to see
    // its new box.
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
    // The position in this table decides the stored value: axis is 1, allies 2 and neutral 3.
    // Reordering the names would change the team a spawner gets. The comparison ignores case.
    static const char *const kTeams[] = {"axis", "allies", "neutral"};
    for (int i = 0; i < 3; ++i)
    {
        if (!I_stricmp(team, kTeams[i]))
        {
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
    // The field written below belongs to the script mover part of the entity state, so the type
    // must be settled before the write.
    if (ent->s.eType != ET_SCRIPTMOVER)
        GScr_Error("SetExploderId called on an ent that's not a script mover.");
    ent->s.lerp.u.scriptMover.exploderIndex = Scr_GetInt(kInst, 0);
}

void ScrCmd_StartRagdoll(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Only a script mover needs a body made for it; other entity types keep their own bounds and
    // contents.
    if (ent->s.eType == ET_SCRIPTMOVER)
        MakeFakeAIBody(ent);
    // Position and angles are converted one by one and may end up with different ragdoll types,
    // for example when the position was falling and the angles were still. ScrCmd_IsRagdoll and
    // ScrCmd_LaunchRagdoll look at the position only.
    RagdollTrajectory(&ent->s.lerp.pos);
    RagdollTrajectory(&ent->s.lerp.apos);
}

void ScrCmd_IsRagdoll(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent)
        Scr_AddInt(kInst, IsRagdollType(ent->s.lerp.pos.trType));
}

void ScrCmd_LaunchRagdoll(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float at[3];
    Scr_GetVector(kInst, 0, at);
    // An entity that has not become a ragdoll is ignored without an error, so startragdoll has to
    // come first.
    if (!IsRagdollType(ent->s.lerp.pos.trType))
        return;
    int hitLoc = 0;
    if (Scr_GetNumParam(kInst) > 1)
    {
        // The name is cut to 63 characters and turned to lower case, then compared exactly with
        // the hit location table. A missing or unknown name leaves location 0 and raises no error.
        char name[64];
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
    // Nothing is applied to the ragdoll here. The launch travels as a temporary event entity: its
    // place is the first parameter, otherEntityNum names the ragdoll, and eventParm carries the
    // hit location.
    GameEntity *event = G_TempEntity(at, EV_PHYS_LAUNCH);
    event->s.otherEntityNum = ent->s.number;
    event->s.eventParm = hitLoc;
}

void ScrCmd_LaunchVehicle(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float at[3];
    Scr_GetVector(kInst, 0, at);
    // Vehicle and physics state are tested in this order because the second test needs the
    // vehicle. Without either the call does nothing.
    if (!ent->vehicle || !VEH_HasPhysicsState(ent->vehicle))
        return;
    Vec3 velocity = {0, 0, 0};
    if (Scr_GetNumParam(kInst) > 1)
    {
        const Vec3 point = ScrVector(1);
        // The second parameter is a point in the world, not a velocity; the entity's origin is
        // subtracted from it. The point (110, 0, 0) for a vehicle at (100, 0, 0) gives (10, 0, 0).
        // Without that parameter the velocity stays zero.
        velocity = {point.x - ent->currentOrigin.x, point.y - ent->currentOrigin.y, point.z - ent->currentOrigin.z};
    }
    // This is the same event that ragdolls use, but here it carries a velocity in trDelta and no
    // hit location.
    GameEntity *event = G_TempEntity(at, EV_PHYS_LAUNCH);
    event->s.otherEntityNum = ent->s.number;
    event->s.lerp.pos.trDelta[0] = velocity.x;
    event->s.lerp.pos.trDelta[1] = velocity.y;
    event->s.lerp.pos.trDelta[2] = velocity.z;
}

void ScrCmd_ToggleIK(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // The stored flag is the negative of the parameter: non-zero removes the "no IK" bit and zero
    // sets it. The return value is 1 either way.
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
    // The event sits at the world origin because its place carries no information; what matters is
    // the entity number and the value.
    const float origin[3] = {0, 0, 0};
    GameEntity *event = G_TempEntity(origin, EV_BLOOD_IMPACTS);
    // The entity number travels in trTime here, not in otherEntityNum as with the launch events.
    // Whatever reads this event has to take it from the same field.
    event->s.lerp.pos.trTime = ent->s.number;
    event->s.eventParm = value;
    Scr_AddInt(kInst, 1);
}

// ---------------------------------------------------------------------------
// Sound blends, look-at texts, missiles, water sheeting, used weapons and the
// connection state.

void ScrCmd_SetSoundBlend(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->s.eType != ET_SOUND_BLEND)
        GScr_Error("Entity is not a sound_blend\n");
    const int first = G_SoundAliasIndexPermanent(Scr_GetString(kInst, 0));
    const int second = G_SoundAliasIndexPermanent(Scr_GetString(kInst, 1));
    const float lerp = Scr_GetFloat(kInst, 2);
    // Written as a negated range so that a not-a-number value is refused. The entity is changed
    // only after this check, so a bad lerp leaves the old blend in place.
    if (!(lerp >= 0.0f && lerp <= 1.0f))
        GScr_Error("Lerp must be between 0.0f and 1.0f\n");
    ent->s.eventParms[0] = first;
    ent->s.eventParms[1] = second;
    ent->s.lerp.u.soundBlend.lerp = lerp;
    SV_LinkEntity(ent);
}

void ScrCmd_SetLookAtText(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const ScrStringId name = Scr_GetConstString(kInst, 0);
    // The text is optional. A call with the name alone replaces the name and keeps whatever text
    // was there before.
    const ScrStringId text = Scr_GetNumParam(kInst) > 1 ? Scr_GetLocalizedString(1) : 0;
    Scr_ReplaceString(kInst, name, &ent->lookAtName);
    if (text)
        Scr_ReplaceString(kInst, text, &ent->lookAtText);
}

void ScrCmd_Missile_SetTarget(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (!count)
        GScr_Error("parameter %d does not exist", 1);
    if (ent->classname != scr_const.rocket)
        GScr_Error("Entity %i is not a rocket\n", ent->s.number);
    // An undefined first parameter is allowed and means no target: the handle is then set from a
    // null entity.
    GameEntity *target = Scr_GetType(kInst, 0) == SCR_TYPE_UNDEFINED ? nullptr : Scr_GetEntity(0);
    Vec3 offset = {0, 0, 0};
    if (count > 1)
        offset = ScrVector(1);
    // Target and offset are replaced together. When the second parameter is left out the offset
    // goes back to zero, so one from an earlier target does not linger.
    EntHandle_SetEnt(&ent->missileTarget, target);
    G_SetMissileTargetOffset(ent, offset);
}

void ScrCmd_SetWaterSheeting(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->s.eType != ET_PLAYER)
        GScr_Error("SetWaterSheeting called on an ent that's not a player.");
    const int on = Scr_GetInt(kInst, 0);
    int ms = 0;
    if (Scr_GetNumParam(kInst) > 1)
    {
        // Seconds become milliseconds, so 2.5 gives 2500. The bound 2147483520 is 2^31 - 128, the
        // largest float below 2^31. Values from there up become the largest int; those at or below
        // its negative, and not-a-number, become the smallest.
        const float value = Scr_GetFloat(kInst, 1) * 1000.0f;
        // Cut to an int only what an int holds.
        ms = value >= 2147483520.0f ? 0x7fffffff : value > -2147483520.0f ? (int)value : (int)0x80000000;
    }
    // The effect is carried out by the receiver: the command is a '!' followed by the switch and
    // the time, such as "! 1 2500". The switch is sent as the script gave it, not reduced to 0 or
    // 1.
    SV_GameSendServerCommand(ent->s.number, SERVER_COMMAND_RELIABLE, va("%c %i %i", '!', on, ms));
}

namespace
{
// Filled by CollectWeaponName and read by ScrCmd_HasUsedWeapon. An entry is a weapon index, 0 for
// an unknown name, or -1 in the first slot for "none". The slot of a name matters, since it
// becomes the bit number of the script's answer.
struct UsedWeaponNames
{
    int weapons[MAX_USED_WEAPON_NAMES];
    int count;
    int badKey;   // the element that is not a string, -1 none
};

bool CollectWeaponName(void *context, int key, unsigned type, uint32_t value)
{
    UsedWeaponNames &names = *static_cast<UsedWeaponNames *>(context);
    // The type is tested before the limit below, so a wrong element past the 32nd name is still
    // recorded as bad.
    if (type != SCR_TYPE_STRING)
    {
        names.badKey = key;
        return false;
    }
    // Further names are passed over without an error. The limit matches the 32 bits of the answer.
    if (names.count == MAX_USED_WEAPON_NAMES)
        return true;
    char name[MAX_WEAPON_NAME_CHARS];
    I_strncpyz(name, Scr_StringFromId((ScrStringId)value, kInst), (int)sizeof(name));
    // "none" has its special meaning only as the first name collected. In a later slot it is
    // looked up like an ordinary weapon name.
    const bool none = names.count == 0 && !I_stricmp(name, "none");
    names.weapons[names.count] = none ? -1 : WeaponForName(name);
    ++names.count;
    return true;
}

bool UsedSetIsEmpty(const uint32_t *used)
{
    for (int i = 0; i < WEAPON_USE_WORDS; ++i)
        if (used[i])
            return false;
    return true;
}
}   // namespace

void ScrCmd_HasUsedWeapon(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Asks whether the player has used weapons from a list. The answer is 0 or 1 in the exclusive
    // check and for "none"; otherwise it is a bit that tells which name matched.
    if (!ent->client)
        GScr_Error("hasusedweapon: entity must be a player entity");
    if (Scr_GetNumParam(kInst) != 2)
        GScr_Error("Requires 2 params.  Params are weaponname and bool for exclusive check.\n");
    unsigned array = 0;
    // The object type is asked for only once the parameter is known to be an object. The error
    // message below keeps to the same order.
    if (Scr_GetType(kInst, 0) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, 0) == SCR_TYPE_ARRAY)
        array = Scr_GetObject(kInst);
    else
        GScr_ParamError(0, "Parameter (%s) must be an array",
                        Scr_GetTypeName(Scr_GetType(kInst, 0) == SCR_TYPE_OBJECT ? Scr_GetObjectTypeOfParam(kInst, 0)
                                                                                 : Scr_GetType(kInst, 0)));
    const bool exclusive = Scr_GetInt(kInst, 1) != 0;
    UsedWeaponNames names = {};
    // Key 0 is a real array key, so the zero left by the initializer would read as a bad first
    // element.
    names.badKey = -1;
    Scr_ForEachArrayElement(kInst, array, CollectWeaponName, &names);
    if (names.badKey >= 0)
        GScr_Error("Array passed to hasusedweapon contained member [%i] - valid types are string.", names.badKey);
    const uint32_t *used = G_GetUsedWeaponSet(ent->s.number);
    // When the list starts with "none" the question becomes whether the player has used no weapon
    // at all. The other names and the exclusive switch then play no part. Testing the count first
    // keeps an empty array out of this branch.
    if (names.count && names.weapons[0] < 0)
    {
        Scr_AddInt(kInst, UsedSetIsEmpty(used));
        return;
    }
    uint32_t collected[WEAPON_USE_WORDS] = {};
    // Later matches overwrite earlier ones: if the names in slots 0 and 2 have been used, the
    // plain check returns 1 << 2 = 4. Slots follow the order in which the array was walked.
    int lastUsed = -1;
    for (int i = 0; i < names.count; ++i)
    {
        const int weapon = names.weapons[i];
        // Skips unknown names and keeps the word index below within the set.
        if (weapon <= 0 || weapon >= WEAPON_USE_WORDS * 32)
            continue;
        // The set holds 32 weapons per word: weapon 37 is bit 5 of word 1.
        const uint32_t bit = 1u << (weapon & 31);
        if (used[weapon >> 5] & bit)
        {
            collected[weapon >> 5] |= bit;
            lastUsed = i;
        }
    }
    // No listed weapon has been used, which also covers an empty array. The answer is 0 in the
    // exclusive check too.
    if (lastUsed < 0)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    if (exclusive)
    {
        // Collected bits are a subset of the used ones, so a differing word means a used weapon
        // that is not on the list. With weapons 3 and 37 used and only 3 listed, word 1 differs
        // and the answer is 0. Listed weapons that were never used do no harm.
        bool only = true;
        for (int i = 0; i < WEAPON_USE_WORDS; ++i)
            if (used[i] && used[i] != collected[i])
                only = false;
        Scr_AddInt(kInst, only);
        return;
    }
    // At most 32 names: position 31 is the sign bit, still non-zero.
    Scr_AddInt(kInst, (int)(1u << lastUsed));
}

void ScrCmd_GetPlayerConnectionState(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (!ent->client)
        GScr_Error("GetPlayerConnectionState: entity must be a player entity");
    // The order must match the numbers that SV_GetClientConnectionState returns: 0 reads
    // "disconnected" and 10 reads "active". A number outside the table gives "unknown" instead of
    // a read past its end.
    static const char *const kStates[] = {"disconnected", "cinematic",   "uicinematic", "logo",
                                          "connecting",   "challenging", "connected",   "sendingstats",
                                          "loading",      "primed",      "active",      "map_restart"};
    const int state = SV_GetClientConnectionState(ent->s.number);
    Scr_AddString(kInst,
                  state >= 0 && state < (int)(sizeof(kStates) / sizeof(kStates[0])) ? kStates[state] : "unknown");
}

// ---------------------------------------------------------------------------
// Actors' look-at, hud warnings and event listeners; leaving a turret.

void ScrCmd_AddAIEventListener(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    // Only the entity number is passed on; nothing here requires the listener to be an AI.
    if (ent)
        Actor_AddEventListener(ent->s.number, Scr_GetConstString(kInst, 0));
}

void ScrCmd_RemoveAIEventListener(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // With a parameter the removal is limited to the named event; without one it goes by the
    // entity alone.
    if (Scr_GetNumParam(kInst))
        Actor_RemoveEventListenerForEvent(ent->s.number, Scr_GetConstString(kInst, 0));
    else
        Actor_RemoveEventListener(ent->s.number);
}

void ScrCmd_SetHudWarningType(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (!ent->actor)
        GScr_Error("sethudwarningtype must be called on an AI, not on a '%s'", Text(ent->classname));
    const char *name = Scr_GetString(kInst, 0);
    // A name that matches neither warning keeps type 0 and raises no error. Case is ignored.
    int type = 0;
    if (!I_stricmp(name, "banzai"))
        type = 1;
    else if (!I_stricmp(name, "banzai_grenadesuicide"))
        type = 2;
    Actor_SetHudWarningType(ent->actor, type);
}

void ScrCmd_LookAtEntity(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (!ent->actor)
        GScr_Error("lookatentity must be called on an AI, not on a '%s'", Text(ent->classname));
    if (!Scr_GetNumParam(kInst))
    {
        // Calling without a parameter is how a script ends the look-at.
        Actor_SetLookAtEntity(ent->actor, ENTITYNUM_NONE);
        return;
    }
    // A parameter that is not an entity, undefined included, is ignored and the actor keeps its
    // present look-at. Only a call with no parameter clears it.
    if (Scr_GetType(kInst, 0) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, 0) == SCR_TYPE_ENTITY)
        Actor_SetLookAtEntity(ent->actor, Scr_GetEntity(0)->s.number);
}

void ScrCmd_StopUsingTurret(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent || !ent->client)
        return;
    const PlayerState &ps = ent->client->ps;
    // Either flag marks a player on a turret. For a player without one the call does nothing, so
    // scripts need not check first.
    if (!(ps.eFlags & (EF_TURRET_PRONE | EF_TURRET_DUCK)))
        return;
    const int locked = ps.viewlocked_entNum;
    // The number is used as an index into g_entities below, so it must be in range before that.
    // The type test then makes sure the view is locked to a turret and not to another kind of
    // entity.
    if (locked < 0 || locked >= MAX_GENTITIES)
        return;
    GameEntity *turret = &g_entities[locked];
    if (turret->s.eType == ET_MG42)
        G_ClientStopUsingTurret(turret);
}

// ---------------------------------------------------------------------------
// Player statistics.

namespace
{
// The player for a stat method, or the error naming the method.
GameEntity *StatPlayer(scr_entref_t entref, const char *method)
{
    // Returns null when the reference yields no entity, and callers must test for that. The method
    // name is used only in the error text.
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent && !ent->client)
        GScr_Error("%s: entity must be a player entity", method);
    return ent;
}
}   // namespace

void ScrCmd_GetStat(scr_entref_t entref)
{
    GameEntity *ent = StatPlayer(entref, "getstat");
    if (!ent)
        return;
    const int index = Scr_GetInt(kInst, 0);
    if (index < 0 || index >= MAX_CLIENT_STATS)
        GScr_Error("getstat: invalid index %i", index);
    if (ent->client->connected < 1)
        GScr_Error("getstat: called on a disconnected player");
    // Indices above CLIENT_STATS_LAST_INT pass the range check but have no value to read here, so
    // they answer 0.
    Scr_AddInt(kInst, index > CLIENT_STATS_LAST_INT ? 0 : SV_GetClientStat(ent->s.number, index));
}

void ScrCmd_SetStat(scr_entref_t entref)
{
    GameEntity *ent = StatPlayer(entref, "setstat");
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 2)
        GScr_Error("setstat: takes 2 arguments, got %i.\n", (int)count);
    const int index = Scr_GetInt(kInst, 0);
    if (index < 0 || index >= MAX_CLIENT_STATS)
        GScr_ParamError(0, "setstat: invalid index %i", index);
    const int value = Scr_GetInt(kInst, 1);
    // Stats below CLIENT_STATS_FIRST_INT are single bytes and take 0 to 255. From that index on
    // any int is accepted.
    if (index < CLIENT_STATS_FIRST_INT && (value < 0 || value > 255))
        GScr_ParamError(1, "setstat: index %i is a byte value, and you're trying to set it to %i", index, value);
    SV_SetClientStat(ent->s.number, index, value);
}

void ScrCmd_SetStatBit(scr_entref_t entref)
{
    GameEntity *ent = StatPlayer(entref, "setstat");
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 3)
        GScr_Error("setstatbit: takes 3 arguments, got %i.\n", (int)count);
    const int index = Scr_GetInt(kInst, 0);
    if (index < 0 || index >= MAX_CLIENT_STATS)
        GScr_ParamError(0, "setstatbit: invalid index %i", index);
    const int bit = Scr_GetInt(kInst, 1);
    const bool on = Scr_GetInt(kInst, 2) != 0;
    // Only the low five bits of the number count, so bit 33 acts as bit 1. This keeps the shift
    // within the width of the word.
    const uint32_t mask = 1u << ((unsigned)bit & 31);
    // Reads, changes and writes back the whole stat, in unsigned arithmetic so that bit 31 is well
    // defined.
    const uint32_t old = (uint32_t)SV_GetClientStat(ent->s.number, index);
    const int value = (int)(on ? old | mask : old & ~mask);
    // The check is on the finished value, not on the bit number. For a byte stat holding 5,
    // setting bit 1 gives 7 and passes, while setting bit 8 gives 261 and is refused.
    if (index < CLIENT_STATS_FIRST_INT && (value < 0 || value > 255))
        GScr_ParamError(1, "setstatbit: index %i is a byte value, and you're trying to set it to %i", index, value);
    SV_SetClientStat(ent->s.number, index, value);
}

void ScrCmd_RemovePlayerFromStatsLB(scr_entref_t entref)
{
    StatPlayer(entref, "RemovePlayerFromStatsLB");
}

void ScrCmd_SetStatLBByName(scr_entref_t entref)
{
    StatPlayer(entref, "SetStatLBByName");
}

// ---------------------------------------------------------------------------
// Primary lights: the entity state's light within the limits of the map's
// compiled light.

namespace
{
// Shared entry of the light methods. The compiled light is filled in only when an entity is
// returned, so callers must test the entity before they use it.
GameEntity *LightForRef(scr_entref_t entref, const CompiledPrimaryLight **compiled)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return nullptr;
    if (ent->s.eType != ET_PRIMARY_LIGHT)
        GScr_Error("Function can only be called on a 'light' entity; actual classname is '%s'\n", Text(ent->classname));
    *compiled = R_GetCompiledPrimaryLight(ent->s.index);
    // The index was checked when the light spawned; a map changed under it
    // must not be read past its lights.
    if (!*compiled)
        GScr_Error("primary light %i does not exist", ent->s.index);
    return ent;
}

uint8_t ColourByte(float component)
{
    // Rounds to the nearest step: 0.5 gives floor(127.5 + 0.5) = 128. The negated test below sends
    // not-a-number to 0 along with negative values, and values above 1 end at 255, so the cast
    // sees only what a byte can hold.
    const float scaled = floorf(component * 255.0f + 0.5f);
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : (uint8_t)scaled;
}

// Takes the full cone angle in degrees: 120 gives the cosine of 60, which is 0.5. A wider cone has
// a smaller cosine, so comparisons of cosines run opposite to comparisons of angles.
float HalfAngleCosine(float degrees)
{
    return cosf(degrees * 0.5f * (kPiMisc / 180.0f));
}

// The full cone angle in radians. The inner cosine is stored up to 0.001
// past the outer one, which for a narrow cone passes 1: such a cone reads
// as closed, not as an undefined angle.
float ConeRadians(float cosHalfAngle)
{
    const float c = cosHalfAngle > 1.0f ? 1.0f : cosHalfAngle < -1.0f ? -1.0f : cosHalfAngle;
    // The inverse of HalfAngleCosine, except that the result is in radians: an outer angle set as
    // 120 degrees reads back as about 2.09. The clamp above keeps acosf within its domain.
    return 2.0f * acosf(c);
}
}   // namespace

void ScrCmd_GetLightColor(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (!ent)
        return;
    const uint8_t *c = ent->s.lerp.u.primaryLight.colorAndExp;
    // Colours are kept in bytes, so a value may come back slightly changed: 0.5 is stored as 128
    // and read as about 0.502.
    Scr_AddVector(kInst, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
}

void ScrCmd_SetLightColor(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (!ent)
        return;
    const Vec3 colour = ScrVector(0);
    // The fourth byte of the same array is the light's exponent and must be left alone here.
    uint8_t *c = ent->s.lerp.u.primaryLight.colorAndExp;
    c[0] = ColourByte(colour.x);
    c[1] = ColourByte(colour.y);
    c[2] = ColourByte(colour.z);
}

void ScrCmd_GetLightIntensity(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (ent)
        Scr_AddFloat(kInst, ent->s.lerp.u.primaryLight.intensity);
}

void ScrCmd_SetLightIntensity(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (!ent)
        return;
    const float intensity = Scr_GetFloat(kInst, 0);
    // Values down to -0.001 are forgiven as rounding noise and stored as 0 below; not-a-number
    // fails the test and is refused.
    if (!(intensity >= -0.001f))
        GScr_ParamError(0, "intensity must be >= 0");
    ent->s.lerp.u.primaryLight.intensity = intensity < 0.0f ? 0.0f : intensity;
}

void ScrCmd_GetLightRadius(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (ent)
        Scr_AddFloat(kInst, ent->s.lerp.u.primaryLight.radius);
}

void ScrCmd_SetLightRadius(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (!ent)
        return;
    const float radius = Scr_GetFloat(kInst, 0);
    if (!(radius >= -0.001f))
        GScr_ParamError(0, "radius must be >= 0");
    // The radius from the compiled map is the upper limit, with a slack of 0.001. For a compiled
    // radius of 300, asking for 301 is an error, while 300.0005 passes.
    if (radius > compiled->radius + 0.001f)
        GScr_ParamError(0, "radius must be less than the bsp radius (%g)", (double)compiled->radius);
    // Whatever the slack let through is brought back, so the stored radius lies between 0 and the
    // compiled one.
    ent->s.lerp.u.primaryLight.radius = radius <= 0.0f ? 0.0f : radius < compiled->radius ? radius : compiled->radius;
}

void ScrCmd_GetLightFovInner(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (ent)
        Scr_AddFloat(kInst, ConeRadians(ent->s.lerp.u.primaryLight.cosHalfFovInner));
}

void ScrCmd_GetLightFovOuter(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (ent)
        Scr_AddFloat(kInst, ConeRadians(ent->s.lerp.u.primaryLight.cosHalfFovOuter));
}

void ScrCmd_SetLightFovRange(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (!ent)
        return;
    const float outer = Scr_GetFloat(kInst, 0);
    // The slack of 0.001 degrees lets 1 and 120 pass despite float rounding.
    if (!(outer >= 0.999f && outer < 120.001f))
        GScr_ParamError(0, "outer fov must be in the range of 1 to 120");
    const float c = HalfAngleCosine(outer);
    // A smaller cosine is a wider cone. For a light compiled with an outer angle of 90 degrees
    // (cosine about 0.707), asking for 120 (0.5) is refused, while 60 (about 0.866) passes.
    if (compiled->cosHalfFovOuter - 0.001f > c)
        GScr_ParamError(0, "outer fov cannot be larger than the fov when the map was compiled");
    // Takes the narrower of the compiled and the requested cone, so a request let through by the
    // slack does not end up wider than the compiled one.
    const float stored = compiled->cosHalfFovOuter >= c ? compiled->cosHalfFovOuter : (c < 1.0f ? c : 1.0f);
    float inner;
    if (Scr_GetNumParam(kInst) > 1)
    {
        const float innerDegrees = Scr_GetFloat(kInst, 1);
        if (!(innerDegrees >= -0.001f && innerDegrees < outer + 0.001f))
            GScr_ParamError(1, "inner fov must be in the range of 0 to outer fov");
        const float ci = HalfAngleCosine(innerDegrees);
        // Keeps the inner cosine at least 0.001 above the outer one whenever ci does not lie
        // higher still. With outer 60 and inner 40 the cosines are about 0.866 and 0.940, and
        // 0.940 is kept; with inner 60 as well, it becomes about 0.867.
        inner = stored + 0.001f >= ci ? stored + 0.001f : (ci < 1.0f ? ci : 1.0f);
    }
    else
    {
        inner = compiled->cosHalfFovInner < stored + 0.001f ? compiled->cosHalfFovInner : stored + 0.001f;
    }
    LerpEntityStatePrimaryLight &light = ent->s.lerp.u.primaryLight;
    light.cosHalfFovOuter = stored;
    light.cosHalfFovInner = inner;
}

void ScrCmd_GetLightExponent(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (ent)
        Scr_AddInt(kInst, ent->s.lerp.u.primaryLight.colorAndExp[3]);
}

void ScrCmd_SetLightExponent(scr_entref_t entref)
{
    const CompiledPrimaryLight *compiled;
    GameEntity *ent = LightForRef(entref, &compiled);
    if (!ent)
        return;
    const int exponent = Scr_GetInt(kInst, 0);
    // The limit also keeps the exponent within the one byte that it shares an array with the
    // colour in.
    if (exponent < 0 || exponent > 100)
        GScr_ParamError(0, "exponent must be in the range from 0 to 100");
    ent->s.lerp.u.primaryLight.colorAndExp[3] = (uint8_t)exponent;
}

// ---------------------------------------------------------------------------
// Turret arcs, drop pitch and the fire switch: fields of the turret record
// that the turret's own think reads.

namespace
{
// The entity of a turret method; it must have a turret record.
GameEntity *TurretForRef(scr_entref_t entref)
{
    // As with StatPlayer, null means no entity and callers must test for it. An entity without a
    // turret record raises the error instead.
    GameEntity *ent = GScr_EntityForRef(entref);
    if (ent && !ent->turret)
        GScr_Error("entity is not a turret");
    return ent;
}

// A number of degrees for an arc or a pitch; one that is not finite would
// leave the gun's limits undefined, so it is refused.
float TurretDegrees(const char *what, const char *method)
{
    const float degrees = Scr_GetFloat(kInst, 0);
    if (!isfinite(degrees))
        GScr_ParamError(0, "invalid %s parameter in %s command: %f", what, method, (double)degrees);
    return degrees;
}

// The right arc and the top arc are lower limits, never above 0; the left
// arc and the bottom arc upper limits, never below 0.
void SetArc(scr_entref_t entref, const char *method, int axis, bool lower)
{
    GameEntity *ent = TurretForRef(entref);
    if (!ent)
        return;
    // Scripts give an arc as a positive size, and a lower limit is stored with its sign turned. An
    // arc of 45 becomes -45 in arcMin or 45 in arcMax. A negative size closes that side, giving 0
    // in either case.
    const float degrees = TurretDegrees("arc", method);
    if (lower)
        ent->turret->arcMin[axis] = -degrees < 0.0f ? -degrees : 0.0f;
    else
        ent->turret->arcMax[axis] = degrees > 0.0f ? degrees : 0.0f;
}

void SetTurretFireDisabled(scr_entref_t entref, bool disabled)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (!ent->turret)
        GScr_Error("entity type '%s' is not a turret", Text(ent->classname));
    // Only this bit changes, so the turret's other flags survive a switch in either direction.
    if (disabled)
        ent->turret->flags |= TURRET_FIRING_DISABLED;
    else
        ent->turret->flags &= ~(uint32_t)TURRET_FIRING_DISABLED;
}
}   // namespace

void ScrCmd_SetRightArc(scr_entref_t entref)
{
    // Axis 1 is yaw, which grows to the left, so the right side is the lower limit.
    SetArc(entref, "setrightarc", 1, true);
}

void ScrCmd_SetLeftArc(scr_entref_t entref)
{
    SetArc(entref, "setleftarc", 1, false);
}

void ScrCmd_SetTopArc(scr_entref_t entref)
{
    // Axis 0 is pitch, where looking up is negative, so the top side is the lower limit and the
    // bottom side the upper one.
    SetArc(entref, "settoparc", 0, true);
}

void ScrCmd_SetBottomArc(scr_entref_t entref)
{
    SetArc(entref, "setbottomarc", 0, false);
}

void ScrCmd_SetDefaultDropPitch(scr_entref_t entref)
{
    GameEntity *ent = TurretForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst) != 1)
        GScr_Error("illegal call to setdefaultdroppitch()\n");
    // Unlike the arcs, the pitch is stored with its sign and without a limit; it only has to be
    // finite.
    ent->turret->dropPitch = TurretDegrees("pitch", "setdefaultdroppitch");
}

void ScrCmd_RestoreDefaultDropPitch(scr_entref_t entref)
{
    GameEntity *ent = TurretForRef(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(kInst))
        GScr_Error("illegal call to restoredefaultdroppitch()\n");
    G_RestoreDefaultDropPitch(ent);
}

void ScrCmd_TurretFireDisable(scr_entref_t entref)
{
    SetTurretFireDisabled(entref, true);
}

void ScrCmd_TurretFireEnable(scr_entref_t entref)
{
    SetTurretFireDisabled(entref, false);
}
