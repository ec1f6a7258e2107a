// The turret methods and functions of level scripts: they only set fields of
// the turret record; the turret's own think acts on them.
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/weapon/g_turret.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Lets scripts control and query turrets. Methods that need the turret resolve their entity
// reference through TurretEntity or Turret, which raise the script error and return null, so
// callers just return. Most setters only change flags or fields of the shared TurretInfo, but
// ScrCmd_ShootTurret fires within the call. The two GScr_ functions at the end take the entity as
// a parameter instead of an entity reference. Queries without an answer push nothing.
const int kInst = SCRIPTINSTANCE_SERVER;

// For error texts: an entity with no classname gives an empty string rather than a lookup of id 0.
const char *ClassnameOf(const GameEntity *ent)
{
    return ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
}

// The turret entity a method runs on; null after the script error.
GameEntity *TurretEntity(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return nullptr;
    // The turret record is what makes an entity a turret here; the classname only serves the
    // message.
    if (!ent->turret)
    {
        Scr_Errorf(kInst, false, "entity type '%s' is not a turret", ClassnameOf(ent));
        return nullptr;
    }
    return ent;
}

// For methods that need just the record; those that also touch the entity's own fields call
// TurretEntity.
TurretInfo *Turret(scr_entref_t entref)
{
    GameEntity *ent = TurretEntity(entref);
    return ent ? ent->turret : nullptr;
}

// Changes only the bits in flag, so the mode and the other switches kept in the same word survive.
void SetFlag(scr_entref_t entref, uint32_t flag, bool on)
{
    if (TurretInfo *turret = Turret(entref))
    {
        if (on)
            turret->flags |= flag;
        else
            turret->flags &= ~flag;
    }
}

// The first parameter's seconds as whole milliseconds, the fraction dropped.
int MillisecondsParam()
{
    // For example, 1.5 seconds become 1500.
    return (int)GScr_IntRangeFloat(0, Scr_GetFloat(kInst, 0), 1000.0f, "time");
}
}   // namespace

void ScrCmd_StartFiring(scr_entref_t entref)
{
    // Nothing is shot here: the flag stays set for the turret's later processing, and
    // ScrCmd_StopFiring clears it.
    SetFlag(entref, TURRET_SCRIPT_FIRING, true);
}

void ScrCmd_StopFiring(scr_entref_t entref)
{
    SetFlag(entref, TURRET_SCRIPT_FIRING, false);
}

void ScrCmd_ShootTurret(scr_entref_t entref)
{
    GameEntity *ent = TurretEntity(entref);
    if (!ent)
        return;
    // The shot leaves from the flash tag: a turret whose model has none (one
    // a script spawned and gave no model) is the script's error.
    if (!(ent->turret->flags & TURRET_FIRING_DISABLED) && SV_DObjGetBoneIndex(ent, scr_const.tag_flash) < 0)
        Scr_ObjectErrorf(kInst, "Couldn't find tag_flash on turret (entity %d, classname '%s')", ent->s.number,
                         ClassnameOf(ent));
    // A turret without an owner fires in the name of the ENTITYNUM_NONE entity, so G_TurretShoot
    // is handed an entity either way.
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    G_TurretShoot(ent, owner ? owner : &g_entities[ENTITYNUM_NONE]);
}

// Clears only the entity's EF_FIRING flag. TURRET_SCRIPT_FIRING is left alone, so firing begun
// with ScrCmd_StartFiring has to be ended with ScrCmd_StopFiring.
void ScrCmd_StopShootTurret(scr_entref_t entref)
{
    if (GameEntity *ent = TurretEntity(entref))
        ent->s.lerp.eFlags &= ~EF_FIRING;
}

// Looks at the turret's state alone, reduced to 0 or 1; GScr_IsTurretFiring also counts the two
// firing flags.
void ScrCmd_IsFiringTurret(scr_entref_t entref)
{
    if (TurretInfo *turret = Turret(entref))
        Scr_AddInt(kInst, turret->state ? 1 : 0);
}

void ScrCmd_SetMode(scr_entref_t entref)
{
    TurretInfo *turret = Turret(entref);
    if (!turret)
        return;
    // Mode names are script strings: the case must match.
    static const char *const kModes[] = {"manual", "manual_ai", "auto_nonai", "auto_ai"};
    const char *name = Scr_GetString(kInst, 0);
    // The index in kModes is the value stored, so the order of the names must match the mode bits:
    // "auto_nonai" is 2.
    for (uint32_t mode = 0; mode < sizeof(kModes) / sizeof(kModes[0]); ++mode)
    {
        if (!strcmp(name, kModes[mode]))
        {
            // The old mode is cleared first; OR-ing 1 onto an old 2 would give 3, "auto_ai",
            // instead of "manual_ai".
            turret->flags = (turret->flags & ~(uint32_t)TURRET_MODE_MASK) | mode;
            return;
        }
    }
    Scr_Error(kInst, "Error setting the mode of a turret.\n", false);
}

void ScrCmd_GetTurretOwner(scr_entref_t entref)
{
    GameEntity *ent = TurretEntity(entref);
    // An owner is reported only while the turret is active, even if the handle still resolves to
    // one.
    if (!ent || !ent->active)
        return;
    if (GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum))
        Scr_AddEntity(owner);
}

void ScrCmd_SetTargetEntity(scr_entref_t entref)
{
    TurretInfo *turret = Turret(entref);
    if (!turret)
        return;
    // Without a valid entity the previous target stays; ScrCmd_ClearTargetEntity is the way to
    // drop it.
    if (GameEntity *target = Scr_GetEntity(0))
        EntHandle_SetEnt(&turret->targetEnt, target);
}

void ScrCmd_ClearTargetEntity(scr_entref_t entref)
{
    if (TurretInfo *turret = Turret(entref))
        EntHandle_SetEnt(&turret->targetEnt, nullptr);
}

void ScrCmd_GetTurretTarget(scr_entref_t entref)
{
    TurretInfo *turret = Turret(entref);
    // Reads currentTarget, not the targetEnt that ScrCmd_SetTargetEntity writes, so a target just
    // set by script need not be the one returned.
    if (!turret || !(turret->flags & TURRET_HAS_TARGET))
        return;
    if (GameEntity *target = EntHandle_GetEnt(&turret->currentTarget))
        Scr_AddEntity(target);
}

void ScrCmd_SetAISpread(scr_entref_t entref)
{
    if (TurretInfo *turret = Turret(entref))
        turret->aiSpread = Scr_GetFloat(kInst, 0);
}

void ScrCmd_SetPlayerSpread(scr_entref_t entref)
{
    if (TurretInfo *turret = Turret(entref))
        turret->playerSpread = Scr_GetFloat(kInst, 0);
}

void ScrCmd_SetConvergenceTime(scr_entref_t entref)
{
    TurretInfo *turret = Turret(entref);
    if (!turret)
        return;
    const int ms = MillisecondsParam();
    // The axis is optional and defaults to yaw. The array follows the order of angles, pitch 0 and
    // yaw 1: 1.5 with "pitch" stores 1500 in convergenceTime[0].
    const char *axis = Scr_GetNumParam(kInst) > 1 ? Scr_GetString(kInst, 1) : "yaw";
    if (!strcmp(axis, "yaw"))
        turret->convergenceTime[1] = ms;
    else if (!strcmp(axis, "pitch"))
        turret->convergenceTime[0] = ms;
    else
        Scr_ParamError(1, kInst, "Convergence type should be either 'pitch' or 'yaw'");
}

void ScrCmd_SetSuppressionTime(scr_entref_t entref)
{
    if (TurretInfo *turret = Turret(entref))
        turret->suppressionTime = MillisecondsParam();
}

void ScrCmd_SetTurretTeam(scr_entref_t entref)
{
    TurretInfo *turret = Turret(entref);
    if (!turret)
        return;
    const char *team = Scr_GetString(kInst, 0);
    // Unlike the mode names, team names match in any case; an unknown one leaves the team as it
    // was.
    if (!I_stricmp(team, "axis"))
        turret->team = SENTIENT_TEAM_AXIS;
    else if (!I_stricmp(team, "allies"))
        turret->team = SENTIENT_TEAM_ALLIES;
    else
        Scr_Errorf(kInst, false, "unknown team '%s', should be 'axis' or 'allies'\n", team);
}

void ScrCmd_SetTurretIgnoreGoals(scr_entref_t entref)
{
    TurretInfo *turret = Turret(entref);
    if (!turret)
        return;
    // Any non-zero number turns the flag on, zero turns it off.
    if (Scr_GetInt(kInst, 0))
        turret->flags |= TURRET_IGNORE_GOALS;
    else
        turret->flags &= ~(uint32_t)TURRET_IGNORE_GOALS;
}

void ScrCmd_MakeTurretUsable(scr_entref_t entref)
{
    SetFlag(entref, TURRET_USABLE, true);
}

void ScrCmd_MakeTurretUnusable(scr_entref_t entref)
{
    SetFlag(entref, TURRET_USABLE, false);
}

// Kept so that old scripts still run: the accuracy is the spread now.
void ScrCmd_SetTurretAccuracy(scr_entref_t)
{
    // The entity reference is not even looked at, so the call raises no turret error whatever it
    // is made on.
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "WARNING: Turret Accuracy no longer has any effect\n");
}

void GScr_IsTurretActive()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "illegal call to isturretactive()\n", false);
        return;
    }
    // Pushes the entity's active field as it stands, not reduced to 0 or 1, and needs no turret
    // record.
    if (GameEntity *ent = Scr_GetEntity(0))
        Scr_AddInt(kInst, ent->active);
}

void GScr_IsTurretFiring()
{
    GameEntity *ent = Scr_GetEntity(0);
    if (!ent)
        return;
    if (!ent->turret)
    {
        Scr_Errorf(kInst, false, "entity type '%s' is not a turret", ClassnameOf(ent));
        return;
    }
    // Any one of three signs is enough: the entity's firing flag, a non-zero turret state, or a
    // script's standing order to fire, which counts even before a shot has left.
    const bool firing =
        (ent->s.lerp.eFlags & EF_FIRING) || ent->turret->state || (ent->turret->flags & TURRET_SCRIPT_FIRING);
    Scr_AddInt(kInst, firing ? 1 : 0);
}
