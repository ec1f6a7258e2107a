// The player methods of damage and status: finishing the damage the level
// script was handed, last stand and revival, suicide, invulnerability, the
// health shield, perks, automatic pickup, the score multiplier, the rank and
// what a spectator may follow.
#include <limits.h>
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_load.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// God mode ends PlayerCmd_FinishPlayerDamage after the push and before health is taken, while demi
// god mode lets the hit run on but leaves the player 1 health. PlayerCmd_Suicide clears both.
const int FL_GODMODE = 0x1;
const int FL_DEMI_GODMODE = 0x2;
const int FL_NO_KNOCKBACK = 0x20;
// These two are bits of ps.otherFlags, not of the entity's own flags, and are switched through
// SetOtherFlag.
const int OTHERFLAG_INVULNERABLE = 0x1;
const int OTHERFLAG_BERSERKER = 0x40;
const int KNOCKBACK_MAX = 60;
const int KNOCKBACK_TIME_MIN = 50;
const int KNOCKBACK_TIME_MAX = 200;
const int HEALTH_FLOOR = -999;
const int LAST_STAND_START_DELAY = 500;
const int SUICIDE_DAMAGE = 100000;
const int HIT_SURFACE_FLESH = 7;
const int HIT_EFFECT_INDEX = 254;
// Bits of s.un1 on the impact event. They combine, so a head hit that kills carries 0x3.
const int HIT_EVENT_HEAD = 0x1;
const int HIT_EVENT_KILLED = 0x2;
const int MAX_RANK = 256;

// Bits of spectatePermissions. A set bit takes that choice away, so a value of 0 forbids none of
// the four.
enum
{
    SPECTATE_NONE = 0x1,
    SPECTATE_AXIS = 0x2,
    SPECTATE_ALLIES = 0x4,
    SPECTATE_FREELOOK = 0x20,
};

GameEntity *Player(scr_entref_t entref)
{
    return GScr_PlayerMethodEntity(entref);
}

// A parameter that holds no entity, undefined included, stands for the world, so a hit without an
// attacker still has one to name. The object type is asked for only once the parameter is known to
// be an object.
GameEntity *EntityParamOrWorld(unsigned index)
{
    if (Scr_GetType(kInst, index) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, index) == SCR_TYPE_ENTITY)
        return Scr_GetEntity(index);
    return &g_entities[ENTITYNUM_WORLD];
}

// A vector parameter into out; false (and out untouched) when undefined.
bool VectorParam(unsigned index, float *out)
{
    if (Scr_GetType(kInst, index) == SCR_TYPE_UNDEFINED)
        return false;
    Scr_GetVector(kInst, index, out);
    return true;
}

// The weapon a damage names; 0 for a name that is not loaded, without an error.
int DamageWeaponIndex(const char *name)
{
    // While the level initializes, the lookup is given the callback that registers the weapon's
    // assets. After that the name is only searched for, so a hit during play takes the path
    // without that callback.
    return level.initializing ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets)
                              : BG_FindWeaponIndexForName(name);
}

// The whole name must match, case included. A name missing from g_hitLocNames becomes HITLOC_NONE
// and raises no error here.
int HitLocationIndex(const char *name)
{
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
    {
        if (!strcmp(g_hitLocNames[loc], name))
            return loc;
    }
    return HITLOC_NONE;
}

float DvarFloat(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    // A dvar that does not exist reads as 0, so a value scaled by it becomes 0 as well.
    return dvar ? dvar->current.value : 0.0f;
}

void HideFromClient(GameEntity *ent, int clientNum)
{
    // The mask has one bit per client over two 32-bit words, and a set bit hides the entity.
    // Client 35 is word 1 (35 >> 5), bit 3 (35 & 31).
    ent->clientMask[clientNum >> 5] |= 1u << (clientNum & 31);
}

void ShowOnlyToClient(GameEntity *ent, int clientNum)
{
    // Hide from all 64 clients first, then clear the one bit. The other order would overwrite the
    // cleared bit.
    ent->clientMask[0] = ent->clientMask[1] = 0xffffffffu;
    ent->clientMask[clientNum >> 5] &= ~(1u << (clientNum & 31));
}

bool IsBulletDeath(int meansOfDeath)
{
    return meansOfDeath == MOD_PISTOL_BULLET || meansOfDeath == MOD_RIFLE_BULLET || meansOfDeath == MOD_HEAD_SHOT;
}

// The impact others see at the player and the one the player sees; the first
// is returned so that a killing hit can mark it.
GameEntity *AddHitEvents(GameEntity *self, GameEntity *attacker, int weapon, const float *point, const Vec3 &dir,
                         int hitLoc)
{
    // The weapon definition and the point are used without a test, so the caller has to check both
    // before it adds the events.
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    GameEntity *seen = G_TempEntity(point, EV_BULLET_HIT);
    seen->s.eventParm = DirToByte(dir);
    seen->s.weapon = weapon;
    seen->s.surfType = HIT_SURFACE_FLESH;
    seen->s.index = HIT_EFFECT_INDEX;
    seen->s.otherEntityNum = attacker->s.number;
    seen->s.un1 = hitLoc == HITLOC_HEAD ? HIT_EVENT_HEAD : 0;
    // The player who was hit gets the second event instead. Without this line that client would
    // receive two impacts for one bullet.
    HideFromClient(seen, self->s.number);

    GameEntity *felt = G_TempEntity(point, def->rifleBullet ? EV_BULLET_HIT_CLIENT_LARGE : EV_BULLET_HIT_CLIENT_SMALL);
    felt->s.weapon = weapon;
    felt->s.surfType = HIT_SURFACE_FLESH;
    felt->s.index = HIT_EFFECT_INDEX;
    felt->s.otherEntityNum = attacker->s.number;
    felt->s.clientNum = self->s.number;
    ShowOnlyToClient(felt, self->s.number);
    return seen;
}

// Which way the player flinches: 0 hit from the front, 1 from behind, 2 and 3
// from either side.
int FlinchDirection(const PlayerState &ps, const Vec3 &dir)
{
    // The view yaw is cut to whole degrees, then taken from the yaw of dir and wrapped into 0 to
    // 360. With a view yaw of 350 and a dir yaw of 10 the difference is -340, which wraps to 20
    // and returns 0.
    const int viewYaw = (int)AngleNormalize360(ps.viewangles[1]);
    float angle = Vec2ToYaw(dir) - (float)viewYaw;
    if (angle < 0.0f)
        angle += 360.0f;
    if (angle >= 360.0f)
        angle -= 360.0f;
    if (angle >= 315.0f || angle < 45.0f)
        return 0;
    // Both ends belong to this sector: 135 and 225 return 1, while 134 returns 2 and 226 returns
    // 3.
    if (angle >= 135.0f && angle <= 225.0f)
        return 1;
    if (angle >= 45.0f && angle < 135.0f)
        return 2;
    return 3;
}

// Marks the player as down and frees it from a gun or vehicle. Health is not touched here; the
// damage code calls this before the script's last stand callback, so the callback already finds
// the player in last stand.
void EnterLastStand(GameEntity *self, GameClient *client)
{
    PlayerState &ps = client->ps;
    client->lastStand = 1;
    client->clientState.lastStandStartTime = level.time + LAST_STAND_START_DELAY;
    // The locked entity number is range checked before it indexes g_entities, and the entity's
    // type is tested because the turret call is meant for an ET_MG42 alone.
    if ((ps.eFlags & EF_TURRET_ACTIVE) && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < MAX_GENTITIES)
    {
        GameEntity *turret = &g_entities[ps.viewlocked_entNum];
        if (turret->s.eType == ET_MG42)
            G_ClientStopUsingTurret(turret);
    }
    // A player with the turret flag set is not taken out of the vehicle here, even if the vehicle
    // flag is set too.
    if ((ps.eFlags & EF_VEHICLE_ACTIVE) && !(ps.eFlags & EF_TURRET_ACTIVE))
        G_PlayerLeaveVehicle(self);
}

void SetOtherFlag(scr_entref_t entref, int flag, bool set)
{
    if (GameEntity *ent = Player(entref))
    {
        if (set)
            ent->client->ps.otherFlags |= flag;
        else
            ent->client->ps.otherFlags &= ~flag;
    }
}

// The perk named by parameter 0; an error and -1 for an unknown name.
int PerkParam()
{
    const char *name = Scr_GetString(kInst, 0);
    const int perk = BG_GetPerkIndexForName(name);
    // Callers test for a result of 0 or more before they shift by it, so the -1 of an unknown name
    // never reaches the perk mask.
    if (perk >= PERK_COUNT)
    {
        Scr_Errorf(kInst, false, "Unknown perk: %s\n", name);
        return -1;
    }
    return perk;
}
}   // namespace

// Decides whether a deadly hit downs the player instead of killing it. The means of death must be
// in the bullet range, explosive or burning, and at least two active clients must not be in last
// stand yet.
bool G_LastStandAllowed(int meansOfDeath)
{
    const bool downs = (meansOfDeath >= MOD_PISTOL_BULLET && meansOfDeath <= MOD_HEAD_SHOT) ||
                       meansOfDeath == MOD_EXPLOSIVE || meansOfDeath == MOD_BURNED;
    if (!downs)
        return false;
    int standing = 0;
    for (int i = 0; i < SV_MAX_CLIENTS && i < MAX_GAME_CLIENTS; ++i)
    {
        const GameClient *client = g_entities[i].client;
        if (SV_GetClientState(i) == SV_CS_ACTIVE && client && !client->lastStand)
            ++standing;
    }
    // The victim counts itself, as its lastStand is still 0 when the damage code asks. Alone, the
    // count is 1 and the player dies; with two players up it is 2 and the first goes down, after
    // which the second gets 1 and dies.
    return standing >= 2;
}

// The steps run in a fixed order: push, god mode, impact events, damage feedback, health, last
// stand callback, damage notify, then pain or death. Later steps use the damage as earlier ones
// changed it, so moving a step changes what the script and the handlers are told.
void PlayerCmd_FinishPlayerDamage(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    GameClient *client = self->client;
    PlayerState &ps = client->ps;

    GameEntity *inflictor = EntityParamOrWorld(0);
    GameEntity *attacker = EntityParamOrWorld(1);
    int damage = Scr_GetInt(kInst, 2);
    if (damage < 1)
        return;
    const int dflags = Scr_GetInt(kInst, 3);
    const int meansOfDeath = G_MeansOfDeathFromName(4);
    const int weapon = DamageWeaponIndex(Scr_GetString(kInst, 5));
    float pointValue[3];
    float dirValue[3];
    const float *point = VectorParam(6, pointValue) ? pointValue : nullptr;
    const float *dirGiven = VectorParam(7, dirValue) ? dirValue : nullptr;
    const ScrStringId hitLocName = Scr_GetConstString(kInst, 8);
    const int hitLoc = HitLocationIndex(Scr_StringFromId(hitLocName, kInst));
    const int modelIndex = Scr_GetInt(kInst, 9);
    const int passThrough = Scr_GetInt(kInst, 10);

    // During the protected time a downed player is held at 1 health and the hit goes no further:
    // no push, no callback, no notify. Crushing is the exception and passes through.
    if (client->lastStand && level.time < client->lastStandProtectedUntil && meansOfDeath != MOD_CRUSH)
    {
        self->health = 1;
        return;
    }
    if (ps.pm_type == PM_DEAD)
        return;

    // dir stays zero when no direction was given. dirArg is then null, which is how the callbacks
    // and handlers can tell a missing direction from a real one.
    Vec3 dir = {0.0f, 0.0f, 0.0f};
    if (dirGiven)
    {
        dir = {dirGiven[0], dirGiven[1], dirGiven[2]};
        Vec3Normalize(dir);
    }
    const float *dirArg = dirGiven ? &dir.x : nullptr;

    // The damage code pushed this player already (G_Knockback, at its smaller
    // scale); this push comes on top of it by design: a script that never
    // finishes the damage still leaves the first push, one that does gives
    // both. Only the first sets the knockback time while pm_time is free.
    // Without a direction there is no push, and no knockback time either: the
    // time alone would take the player's ground friction for nothing.
    if (dirGiven && !(self->flags & FL_NO_KNOCKBACK) && !(dflags & DAMAGE_NO_KNOCKBACK))
    {
        // Stance decides how far a hit pushes. 100 damage gives a knockback of 30 standing and 15
        // crouched; 200 standing reaches the limit of 60, and 3 standing truncates to 0, so there
        // is no push.
        const float factor = (ps.pm_flags & PMF_PRONE) ? 0.02f : (ps.pm_flags & PMF_DUCKED) ? 0.15f : 0.3f;
        int knockback = (int)((float)damage * factor);
        if (knockback > KNOCKBACK_MAX)
            knockback = KNOCKBACK_MAX;
        if (knockback && !(ps.eFlags & EF_TURRET_ACTIVE))
        {
            const float push = (float)knockback * gdvar.g_knockback->current.value * 0.004f;
            ps.velocity[0] += dir.x * push;
            ps.velocity[1] += dir.y * push;
            ps.velocity[2] += dir.z * push;
            if (!ps.pm_time)
            {
                // Two units of time per point of knockback, kept within the limits: 30 gives 60,
                // while 15 gives 30 and is raised to 50. A pm_time already running is left alone.
                int time = 2 * knockback;
                time = time < KNOCKBACK_TIME_MIN ? KNOCKBACK_TIME_MIN
                                                 : (time > KNOCKBACK_TIME_MAX ? KNOCKBACK_TIME_MAX : time);
                ps.pm_time = time;
                ps.pm_flags |= PMF_TIME_KNOCKBACK;
            }
        }
    }

    // Tested after the push, so a player in god mode is still thrown about but loses no health and
    // triggers no callback or notify.
    if (self->flags & FL_GODMODE)
        return;

    // Splash damage is scaled for vehicle positions 1 to 4 after the push, so the push uses the
    // unscaled damage and everything below the scaled one.
    if ((ps.eFlags & EF_VEHICLE_ACTIVE) && ps.vehiclePos >= 1 && ps.vehiclePos <= 4 &&
        (meansOfDeath == MOD_GRENADE_SPLASH || meansOfDeath == MOD_PROJECTILE_SPLASH))
        damage = (int)((float)damage * DvarFloat("vehGunnerSplashDamage"));

    // A hit without a point has no place to show its impact.
    GameEntity *hitEvent = nullptr;
    // Both tests are needed: a head shot counts as a bullet death whatever weapon is named, and a
    // bullet weapon can be named with another means of death.
    if (weapon && point && BG_GetWeaponDef(weapon)->weaponType == WEAPTYPE_BULLET && IsBulletDeath(meansOfDeath))
        hitEvent = AddHitEvents(self, attacker, weapon, point, dir, hitLoc);

    // Added before the demi god limit, so the feedback shows the full hit even when less health is
    // taken.
    client->damageBlood += damage;
    if (dirGiven)
    {
        client->damageFrom = dir;
        client->damageFromWorld = 0;
    }
    else
    {
        // Without a direction damageFrom holds a position, the player's own origin, and
        // damageFromWorld tells readers which of the two it is.
        client->damageFrom = self->currentOrigin;
        client->damageFromWorld = 1;
    }

    // Limits the damage so that 1 health remains: with 30 health and a hit of 50 the damage
    // becomes 29. The callback, notify and handlers below get the reduced number.
    if ((self->flags & FL_DEMI_GODMODE) && self->health <= damage)
        damage = self->health - 1;

    // Summed and capped in double: a large hit or large dvars give times past
    // the int range, which still end at the cap, and a cap past the range
    // holds the timer at its end.
    double timer =
        (double)ps.damageTimer + trunc((double)((float)damage * bgdvar.player_dmgtimer_timePerPoint->current.value));
    ps.flinchYawAnim = dirGiven ? FlinchDirection(ps, dir) : 0;
    const double mostTime = trunc((double)bgdvar.player_dmgtimer_maxTime->current.value);
    if (timer > mostTime)
        timer = mostTime;
    ps.damageTimer = timer < (double)INT_MAX ? (int)timer : INT_MAX;
    ps.damageDuration = ps.damageTimer;

    // A player already down loses no health here; the hit is only passed to the script callback.
    if (!client->lastStand)
    {
        const int healthBefore = self->health;
        self->health -= damage;
        // Must run between the subtraction and the test below, so that the test sees the health
        // this call leaves.
        if (client->deathInvulnerabilityEnabled)
            G_CheckDeathInvulnerability(healthBefore, meansOfDeath, self);
        // Entering last stand does not raise the health. It is tested again further down, so
        // unless it is back at 1 or more by then, the die handler still runs.
        if (self->health <= 0 && G_LastStandAllowed(meansOfDeath))
        {
            EnterLastStand(self, client);
            GScr_PlayerLastStandCallback(self, inflictor, attacker, damage, meansOfDeath, weapon, dirArg, hitLoc,
                                         passThrough);
        }
    }
    else
        GScr_PlayerLastStandCallback(self, inflictor, attacker, damage, meansOfDeath, weapon, dirArg, hitLoc,
                                     passThrough);

    G_NotifyDamage(scr_const.damage, self, attacker, dirArg, point, damage, meansOfDeath, modelIndex, hitLocName);

    // A handler number past the table falls back to entry 0. A missing die handler is reported on
    // every hit that gets this far, not just on deadly ones.
    const EntityHandlerDef &handler = entityHandlers[self->handler < ENTITY_HANDLER_COUNT ? self->handler : 0];
    if (!handler.die)
        Com_Printf(CON_CHANNEL_ERROR, "No die handler for player entity type %i\n", self->handler);

    // Health is read afresh, after the callback and the notify. The stat is copied after the pain
    // handler so that it holds the final value.
    if (self->health >= 1)
    {
        if (handler.pain)
            handler.pain(self, attacker, damage, point, meansOfDeath, dirArg, hitLoc, weapon);
        ps.stats[PS_STAT_HEALTH] = self->health;
        return;
    }
    if (hitEvent)
        hitEvent->s.un1 |= HIT_EVENT_KILLED;
    // Health is 0 or less here. Values from -999 to -1 stay as they are, so -40 is kept, while
    // exactly 0 and anything below -999 become -999.
    if (self->health < HEALTH_FLOOR || self->health > -1)
        self->health = HEALTH_FLOOR;
    if (handler.die)
        handler.die(self, inflictor, attacker, damage, meansOfDeath, weapon, dirArg, hitLoc);
    // The die handler may leave the entity out of use, so the stat is written only if it is still
    // in use.
    if (self->inUse)
        ps.stats[PS_STAT_HEALTH] = self->health;
}

void PlayerCmd_Suicide(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    // The god mode bits go first and health and its stat are zeroed before the death call, which
    // names the player as both inflictor and attacker, with no weapon or direction.
    self->flags &= ~(FL_GODMODE | FL_DEMI_GODMODE);
    self->health = 0;
    self->client->ps.stats[PS_STAT_HEALTH] = 0;
    G_PlayerDie(self, self, self, SUICIDE_DAMAGE, MOD_SUICIDE, 0, nullptr, HITLOC_NONE);
}

// Ends last stand and restores full health. The last stand state is kept both in the client and in
// clientState, so both are cleared, and the health stat is written last from the restored health.
void PlayerCmd_RevivePlayer(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    GameClient *client = self->client;
    client->ps.damageTimer = 0;
    client->ps.damageDuration = 0;
    client->damageFromWorld = 0;
    client->beingRevived = 0;
    client->lastStand = 0;
    client->lastStandProtectedUntil = 0;
    client->clientState.lastStandStartTime = 0;
    client->clientState.beingRevived = 0;
    self->health = client->maxHealth;
    self->maxhealth = client->maxHealth;
    client->damageBlood = 0;
    client->ps.stats[PS_STAT_HEALTH] = self->health;
}

void PlayerCmd_StartRevive(scr_entref_t entref)
{
    if (GameEntity *self = Player(entref))
    {
        // beingRevived is held twice, in the client and in clientState; this method and
        // PlayerCmd_StopRevive set both together with pm_type so that they agree.
        self->client->beingRevived = 1;
        self->client->ps.pm_type = PM_LASTSTAND_LINKED;
        self->client->clientState.beingRevived = 1;
    }
}

void PlayerCmd_StopRevive(scr_entref_t entref)
{
    if (GameEntity *self = Player(entref))
    {
        self->client->beingRevived = 0;
        self->client->ps.pm_type = PM_LASTSTAND;
        self->client->clientState.beingRevived = 0;
    }
}

void PlayerCmd_EnableInvulnerability(scr_entref_t entref)
{
    SetOtherFlag(entref, OTHERFLAG_INVULNERABLE, true);
}

void PlayerCmd_DisableInvulnerability(scr_entref_t entref)
{
    SetOtherFlag(entref, OTHERFLAG_INVULNERABLE, false);
}

void PlayerCmd_EnableBerserker(scr_entref_t entref)
{
    SetOtherFlag(entref, OTHERFLAG_BERSERKER, true);
}

void PlayerCmd_DisableBerserker(scr_entref_t entref)
{
    SetOtherFlag(entref, OTHERFLAG_BERSERKER, false);
}

void PlayerCmd_EnableHealthShield(scr_entref_t entref)
{
    // Any nonzero argument is stored as 1. The damage code reads this flag before it calls
    // G_CheckDeathInvulnerability.
    if (GameEntity *self = Player(entref))
        self->client->deathInvulnerabilityEnabled = Scr_GetInt(kInst, 0) ? 1 : 0;
}

void PlayerCmd_HasPerk(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    const int perk = PerkParam();
    // An unknown perk name pushes no result, since PerkParam has already raised the error.
    if (perk >= 0)
        Scr_AddInt(kInst, BG_HasPerk(self->client->ps.perks, perk) ? 1 : 0);
}

void PlayerCmd_SetPerk(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    const int perk = PerkParam();
    // Perks are one bit each in ps.perks, so setting one that is already set changes nothing.
    if (perk >= 0)
        self->client->ps.perks |= 1u << perk;
}

void PlayerCmd_UnsetPerk(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    const int perk = PerkParam();
    if (perk >= 0)
        self->client->ps.perks &= ~(1u << perk);
}

void PlayerCmd_SetAutoPickup(scr_entref_t entref)
{
    // The field is stored the other way round: an argument of 1 stores 0, and 0 stores 1.
    if (GameEntity *self = Player(entref))
        self->client->autoPickupDisabled = Scr_GetInt(kInst, 0) ? 0 : 1;
}

void PlayerCmd_GetScoreMultiplier(scr_entref_t entref)
{
    if (GameEntity *self = Player(entref))
        Scr_AddInt(kInst, self->client->clientState.scoreMultiplier);
}

void PlayerCmd_SetScoreMultiplier(scr_entref_t entref)
{
    if (GameEntity *self = Player(entref))
        self->client->clientState.scoreMultiplier = Scr_GetInt(kInst, 0);
}

void PlayerCmd_SetRank(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    const int rank = Scr_GetInt(kInst, 0);
    // The unsigned comparison rejects negative numbers too: -1 becomes 4294967295, far above the
    // limit. Ranks 0 to 255 pass.
    if ((unsigned)rank >= (unsigned)MAX_RANK)
    {
        Scr_Errorf(kInst, false, "'%i' is an illegal rank value.  Must be less than %i.\n", rank, MAX_RANK);
        return;
    }
    self->client->clientState.rank = rank;
    // Prestige is read only when exactly two parameters are given; otherwise the old one stays.
    // The rank is already stored by now and remains so if the prestige is rejected.
    if (Scr_GetNumParam(kInst) != 2)
        return;
    const int prestige = Scr_GetInt(kInst, 1);
    if ((unsigned)prestige >= (unsigned)MAX_RANK)
    {
        Scr_Errorf(kInst, false, "'%i' is an illegal prestige value.  Must be less than %i.\n", prestige, MAX_RANK);
        return;
    }
    self->client->clientState.prestige = prestige;
}

// Turns the team name into one permission bit, then clears it for a nonzero second argument and
// sets it for zero. Names are matched with case, and an unknown one leaves the permissions
// unchanged.
void PlayerCmd_AllowSpectateTeam(scr_entref_t entref)
{
    GameEntity *self = Player(entref);
    if (!self)
        return;
    const char *team = Scr_GetString(kInst, 0);
    int bit;
    if (!strcmp(team, "axis"))
        bit = SPECTATE_AXIS;
    else if (!strcmp(team, "allies"))
        bit = SPECTATE_ALLIES;
    else if (!strcmp(team, "none"))
        bit = SPECTATE_NONE;
    else if (!strcmp(team, "freelook"))
        bit = SPECTATE_FREELOOK;
    else
    {
        Scr_ParamError(0, kInst, "team must be \"axis\", \"allies\", \"none\", or \"freelook\"");
        return;
    }
    // A set bit forbids following that team.
    if (Scr_GetInt(kInst, 1))
        self->client->spectatePermissions &= ~bit;
    else
        self->client->spectatePermissions |= bit;
}
