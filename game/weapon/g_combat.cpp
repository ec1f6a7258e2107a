// Damage: every kind of harm goes through G_Damage, which scales it for
// players, weighs an actor's hit location, pushes players back, hands a
// player's damage to the level script and, for every other entity, takes the
// health itself and runs the entity's pain or die routine.
#include "game/weapon/g_combat.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/client/g_client_think_standins.h"
#include "game/weapon/g_combat_standins.h"
#include "game/weapon/g_missile.h"
#include "game/g_configstrings.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/g_fields.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/scr/g_scr_load.h"
#include "game/scr/g_scr_load_local.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "game/g_trace.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

// The index is the client's entity number. G_Damage raises or lowers an attacker's kills here and
// G_PlayerDie adds the deaths, so an entity that has a client must sit in the first
// MAX_GAME_CLIENTS slots of g_entities. Kills may go below zero.
CombatTally g_combatTallies[MAX_GAME_CLIENTS];

namespace
{
const int kInst = 0;

const int KNOCKBACK_MAX = 60;
const int KNOCKBACK_TIME_MIN = 50;
const int KNOCKBACK_TIME_MAX = 200;
const int FL_GODMODE = 0x1;
const int FL_DEMI_GODMODE = 0x2;
const int FL_NO_KNOCKBACK = 0x20;
const int EF_TURRET_USE = 0x300;
// These are the EF_TURRET_USE bits plus 0x4000. G_GetEntityWeapon tests the wider mask, while
// knockback and leaving a vehicle on death look at the turret bits alone.
const int EF_TURRET_OR_VEHICLE = 0x4300;
const int HEALTH_FLOOR = -999;
const int TEAM_AXIS = 1;
const int LAST_STAND_MORPHINE_DELAY = 5000;
const int LAST_STAND_DELAY_PER_STEP = 3000;
const int LAST_STAND_DAMAGE_STEP = 25;
const int ENTITY_HANDLER_PLAYER_DEAD = 20;
const int CONTENTS_CORPSE = 0x4000000;

GameEntity *World()
{
    return &g_entities[ENTITYNUM_WORLD];
}

const GameEntity *FirstClient()
{
    return &g_entities[0];
}

// The collectibles of client slot 0 stand for the whole game, whoever is hit or shooting. With no
// client in that slot the result is 0, so each collectible rule tested through it is off.
int FirstClientCollectibles()
{
    const GameEntity *first = FirstClient();
    return first->client ? first->client->ps.collectibles : 0;
}

bool IsDown(const GameEntity *player)
{
    return player->client &&
           (player->client->ps.pm_type == PM_LASTSTAND || player->client->ps.pm_type == PM_LASTSTAND_LINKED);
}

// One value is pushed on either path, because the notifies that use this pass a fixed argument
// count.
void PushWeaponName(int weapon)
{
    if (weapon)
        Scr_AddString(kInst, G_GetWeaponName(weapon));
    else
        Scr_AddUndefined(kInst);
}

void PushEntityOrUndefined(GameEntity *ent)
{
    if (ent)
        Scr_AddEntity(ent);
    else
        Scr_AddUndefined(kInst);
}

// The count of 3 must match the values pushed above it: weapon name or undefined, means of death,
// attacker or undefined.
void NotifyDeath(GameEntity *targ, GameEntity *attacker, int meansOfDeath, int weapon)
{
    PushWeaponName(weapon);
    Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
    PushEntityOrUndefined(attacker);
    Scr_Notify(targ, scr_const.death, 3);
}

// Players: the damage callback of the level script finishes it.
void DamagePlayer(GameEntity *targ, GameEntity *inflictor, GameEntity *attacker, int damage, int dflags,
                  int meansOfDeath, int weapon, const float *point, const float *dir, int hitLoc, int partIndex)
{
    PlayerState &ps = targ->client->ps;
    // In this mode a downed player never reaches the damage callback: a hit either helps the
    // player up or does nothing. Shots from non-players and from players who are down themselves
    // are dropped.
    if ((FirstClientCollectibles() & COLLECTIBLE_SHOOT_DOWNED) &&
        (ps.pm_type == PM_LASTSTAND || ps.pm_type == PM_LASTSTAND_LINKED))
    {
        if (!attacker->client || IsDown(attacker))
            return;
        ClientState &cs = targ->client->clientState;
        // A hit moves the start time forward, by a fixed step with the morphine collectible or
        // else by whole steps of 25 damage, at least one. So 80 damage gives 3 steps and adds
        // 9000, and 10 damage still adds 3000. Once the start time catches up with level.time it
        // is cleared and the revive is notified; until then it is only a shot. A start time of 0
        // means nothing is left to advance.
        if (cs.lastStandStartTime > 0)
        {
            if (FirstClientCollectibles() & COLLECTIBLE_MORPHINE)
                cs.lastStandStartTime += LAST_STAND_MORPHINE_DELAY;
            else
            {
                const int steps = damage / LAST_STAND_DAMAGE_STEP;
                cs.lastStandStartTime += LAST_STAND_DELAY_PER_STEP * (steps > 1 ? steps : 1);
            }
            Scr_AddEntity(attacker);
            if (cs.lastStandStartTime >= level.time)
            {
                cs.lastStandStartTime = 0;
                Scr_Notify(targ, scr_const.morphine_revive, 1);
            }
            else
                Scr_Notify(targ, scr_const.morphine_shot, 1);
        }
        return;
    }
    GScr_PlayerDamageCallback(targ, inflictor, attacker, damage, dflags, meansOfDeath, weapon, point, dir, hitLoc,
                              partIndex);
}
}   // namespace

int G_GetEntityWeapon(const GameEntity *ent)
{
    if (ent->client)
    {
        const PlayerState &ps = ent->client->ps;
        // Someone on a turret or in a vehicle reports no weapon of their own, so G_Damage goes on
        // to ask the attacker when the inflictor gives 0.
        if (ps.eFlags & EF_TURRET_OR_VEHICLE)
            return 0;
        // Bit 0x2 of weapFlags selects the off-hand weapon over the held one; G_PlayerDie makes
        // the same choice when it drops a live grenade.
        return (ps.weapFlags & 0x2) ? ps.offHandIndex : ps.weapon;
    }
    if (ent->turret)
        return 0;
    return ent->s.weapon;
}

// Needs a non-null attacker; G_Damage has put the world in place of a missing one by the time it
// calls this.
bool G_DamageAllowed(GameEntity *targ, GameEntity *attacker)
{
    // This must come before the player-against-player refusal below, or a standing player could
    // not shoot a downed one to reach the revive code in DamagePlayer.
    if ((FirstClientCollectibles() & COLLECTIBLE_SHOOT_DOWNED) && IsDown(targ) && attacker->client &&
        !IsDown(attacker))
        return true;
    // Players cannot hurt each other, but one can still hurt themselves, since targ == attacker
    // passes.
    if (targ->client && attacker->client && targ != attacker)
        return false;
    // For a sentient with this flag, an actor's hit counts only if the actor is its enemy or if
    // either of the two actors is in a scripted animation. Hits from players and from the world
    // are not filtered here.
    if (targ->sentient && targ->sentient->ignorerandombulletdamage && attacker->actor)
    {
        return Actor_IsEnemyOf(attacker, targ) || (targ->actor && Actor_IsAnimScripted(targ)) ||
               Actor_IsAnimScripted(attacker);
    }
    return true;
}

// Does two jobs: it hands back the normalized direction in outDir and pushes the target if it is a
// player. outDir is written before the early return, so callers can use it even when there is no
// push; with a null dir it is all zeros.
void G_Knockback(const float *dir, float *outDir, GameEntity *targ, GameEntity *attacker, int damage, int dflags,
                 int meansOfDeath)
{
    Vec3 direction = {0.0f, 0.0f, 0.0f};
    if (!dir)
        dflags |= DAMAGE_NO_KNOCKBACK;
    else
    {
        direction = {dir[0], dir[1], dir[2]};
        Vec3Normalize(direction);
    }
    outDir[0] = direction.x;
    outDir[1] = direction.y;
    outDir[2] = direction.z;

    float scale = 0.05f;
    if (targ->client)
    {
        if (targ->client->ps.pm_flags & PMF_PRONE)
            scale = 0.01f;
        else if (targ->client->ps.pm_flags & PMF_DUCKED)
            scale = 0.025f;
    }
    // The fraction is cut off, so small hits do not push at all. Standing, 19 damage gives 0.95
    // and thus 0, 500 gives 25, and 2000 gives 100, which is capped at 60. Ducking halves the
    // scale and lying prone cuts it to a fifth.
    int knockback = (int)((float)damage * scale);
    if (knockback > KNOCKBACK_MAX)
        knockback = KNOCKBACK_MAX;
    if (targ->flags & FL_NO_KNOCKBACK)
        knockback = 0;
    if ((dflags & DAMAGE_NO_KNOCKBACK) || !knockback || !targ->client || (targ->client->ps.eFlags & EF_TURRET_USE))
        return;

    PlayerState &ps = targ->client->ps;
    const float push = (float)knockback * gdvar.g_knockback->current.value * 0.004f;
    ps.velocity[0] += direction.x * push;
    ps.velocity[1] += direction.y * push;
    ps.velocity[2] += direction.z * push;
    // For a player's own explosives the whole vertical velocity is quartered, including what the
    // player had before this push. The range test relies on the order of the MOD_ values.
    if (targ == attacker && meansOfDeath >= MOD_GRENADE && meansOfDeath <= MOD_PROJECTILE_SPLASH)
        ps.velocity[2] *= 0.25f;
    // A running timer is left alone, so repeated hits do not extend it. A knockback of 5 gives 10,
    // raised to 50; a knockback of 60 gives 120.
    if (!ps.pm_time)
    {
        int time = 2 * knockback;
        time = time < KNOCKBACK_TIME_MIN ? KNOCKBACK_TIME_MIN : (time > KNOCKBACK_TIME_MAX ? KNOCKBACK_TIME_MAX : time);
        ps.pm_time = time;
        ps.pm_flags |= PMF_TIME_KNOCKBACK;
    }
}

// Pushes eight values and passes 8 to Scr_Notify, so the two must change together. A missing point
// or direction becomes a zero vector, not undefined, which keeps the value types steady for
// scripts.
void G_NotifyDamage(ScrStringId notify, GameEntity *targ, GameEntity *attacker, const float *dir, const float *point,
                    int damage, int meansOfDeath, int partIndex, ScrStringId partName)
{
    const char *modelName = "";
    const char *tagName = "";
    // partIndex counts from 1: part 1 reads slot 0 of the attachment arrays, and 0 means no
    // attached model was hit. Destructibles report empty names whatever their part index.
    if (partIndex > 0 && partIndex <= MAX_ATTACHED_MODELS && !targ->destructible)
    {
        // A slot that holds no model (or no tag) reports an empty name.
        const char *attachedModel =
            Scr_StringFromId(SV_GetConfigstringConst(CS_MODELS + targ->attachModelNames[partIndex - 1]), kInst);
        const ScrStringId attachedTag = targ->attachTagNames[partIndex - 1];
        modelName = attachedModel ? attachedModel : "";
        tagName = attachedTag ? Scr_StringFromId(attachedTag, kInst) : "";
    }
    Scr_AddString(kInst, partName ? Scr_StringFromId(partName, kInst) : "");
    Scr_AddString(kInst, tagName);
    Scr_AddString(kInst, modelName);
    Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
    if (point)
        Scr_AddVector(kInst, point[0], point[1], point[2]);
    else
        Scr_AddVector(kInst, 0.0f, 0.0f, 0.0f);
    if (dir)
        Scr_AddVector(kInst, dir[0], dir[1], dir[2]);
    else
        Scr_AddVector(kInst, 0.0f, 0.0f, 0.0f);
    PushEntityOrUndefined(attacker);
    Scr_AddInt(kInst, damage);
    Scr_Notify(targ, notify, 8);
}

// The order of the steps matters: player scaling, the permission check, hit location, knockback,
// god mode, armour and collectibles, then the health or the player callback. An early return drops
// the rest of the steps but leaves what the earlier ones did, such as a push or a notify. targ
// must not be null.
void G_Damage(GameEntity *targ, GameEntity *inflictor, GameEntity *attacker, const float *dir, const float *point,
              int damage, int dflags, int meansOfDeath, int weapon, int hitLoc, int partIndex, ScrStringId partName)
{
    // Kept for the tests of the callers: what reached the road, before any rule.
    ++g_frameSeamCalls.damageCount;
    g_frameSeamCalls.lastDamageTarget = targ->s.number;
    g_frameSeamCalls.lastDamage = damage;
    g_frameSeamCalls.lastDamageFlags = dflags;
    g_frameSeamCalls.lastDamageMeansOfDeath = meansOfDeath;
    g_frameSeamCalls.lastDamagePartIndex = partIndex;

    if (!targ->takedamage)
        return;
    // From here on the inflictor and attacker can be read without null checks, because harm with
    // no source is charged to the world.
    if (!inflictor)
        inflictor = World();
    if (!attacker)
        attacker = World();
    // hitLoc indexes the damage multiplier tables further down, so a value out of range is turned
    // into HITLOC_NONE first.
    if (hitLoc < 0 || hitLoc >= HITLOC_COUNT)
        hitLoc = HITLOC_NONE;
    // A weapon of -1 asks for a lookup: first what the inflictor holds, then what the attacker
    // holds. A passed weapon of 0 means none and is kept.
    if (weapon == -1)
    {
        weapon = G_GetEntityWeapon(inflictor);
        if (!weapon)
            weapon = G_GetEntityWeapon(attacker);
    }

    // A vehicle takes only the hits its definition lets through; those go
    // on as for any other entity, to its pain and die routines.
    if (targ->vehicle &&
        !((FirstClientCollectibles() & COLLECTIBLE_MORPHINE) && attacker->client && meansOfDeath == MOD_IMPACT) &&
        VEH_IgnoresDamage(targ, dflags, meansOfDeath, weapon))
        return;

    if (targ->client)
    {
        const GameClient *client = targ->client;
        if (G_IsPlayerInVehicle(targ) || (client->ps.otherFlags & 0x1) || client->noclip || client->ufo ||
            client->ps.pm_type == PM_DEAD)
            return;
        // Falling damage is not scaled. The radius flag is tested before melee, so a blast uses
        // the radius multiplier whatever its means of death. The result is cut to a whole number:
        // 30 at 0.01 gives 0, which is raised to 1 below.
        if (meansOfDeath != MOD_FALLING)
        {
            const Dvar *multiplier = (dflags & DAMAGE_RADIUS)       ? gdvar.player_radiusDamageMultiplier
                                     : meansOfDeath == MOD_MELEE ? gdvar.player_meleeDamageMultiplier
                                                                  : gdvar.player_damageMultiplier;
            damage = (int)((float)damage * multiplier->current.value);
        }
        // This time is set before G_DamageAllowed has its say, so a hit that is then refused still
        // counts as the player's last damage.
        targ->client->clientState.lastDamageTime = level.time;
        if (damage < 1)
            damage = 1;
        // Also sent before the permission check, so scripts hear of one player attacking another
        // even though the damage itself is then refused. It fires for self-inflicted damage too.
        if (Dvar_GetBool("zombiemode") && attacker->client)
        {
            Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
            Scr_AddInt(kInst, damage);
            Scr_AddString(kInst, G_GetWeaponName(weapon));
            Scr_AddEntity(attacker);
            Scr_Notify(targ, scr_const.weapon_pvp_attack, 4);
        }
    }

    if (!G_DamageAllowed(targ, attacker))
        return;

    // Melee ignores hit location. Otherwise the weapon's own table is used, or the global one when
    // there is no weapon definition. In zombie mode, bonus multipliers for species 1 are cut to 1.
    if (targ->actor && meansOfDeath != MOD_MELEE)
    {
        const WeaponDef *weapDef = weapon ? BG_GetWeaponDef(weapon) : nullptr;
        float multiplier = weapDef ? weapDef->locationDamageMultipliers[hitLoc] : g_hitLocDamageTable[hitLoc];
        if (Dvar_GetBool("zombiemode") && Actor_GetSpecies(targ) == 1 && multiplier > 1.0f)
            multiplier = 1.0f;
        // A multiplier of exactly zero drops the hit, with no push or notify. Any other multiplier
        // leaves at least 1 damage: 3 at 0.1 is cut to 0 and then raised to 1.
        if (multiplier == 0.0f)
            return;
        damage = (int)((float)damage * multiplier);
        if (damage < 1)
            damage = 1;
    }

    // The push comes before the god mode test, so an invulnerable player is still knocked about.
    // knockDir stays null when no direction was given, so later code can tell that apart from a
    // zero vector.
    float localDir[3];
    G_Knockback(dir, localDir, targ, attacker, damage, dflags, meansOfDeath);
    const float *knockDir = dir ? localDir : nullptr;

    if (targ->flags & FL_GODMODE)
        return;
    if (damage < 1)
        damage = 1;

    if (targ->actor)
    {
        // Armour takes its share first and scripts get that share as damage_notdone. If it takes
        // everything, damage is 0 and the hit ends at the zero test further down.
        const int absorbed = Actor_ArmorAbsorbs(targ, damage, meansOfDeath, hitLoc);
        damage -= absorbed;
        if (gdvar.g_debugDamage->current.enabled)
            Com_Printf(CON_CHANNEL_SERVER, "client:%i health:%i damage:%i armor:%i\n", targ->s.number, targ->health,
                       damage, absorbed);
        if (absorbed)
            G_NotifyDamage(scr_const.damage_notdone, targ, attacker, knockDir, point, absorbed, meansOfDeath,
                           partIndex, partName);
        const bool axis = targ->sentient && targ->sentient->team == TEAM_AXIS;
        // The amount reported here is after armour but before the two collectible reductions
        // below.
        if (axis && attacker->client && (attacker->client->ps.collectibles & COLLECTIBLE_VAMPIRE))
        {
            Scr_AddInt(kInst, damage);
            Scr_Notify(attacker, scr_const.vampire_health_regen, 1);
        }
        // The dvar is a percentage of the damage to keep: at 50, 41 damage becomes 20. For an
        // explosion the flak jacket then works on this already reduced value.
        if (axis && (FirstClientCollectibles() & COLLECTIBLE_HARD_HEADED))
            damage = (int)((float)Dvar_GetInt("collectible_hardHeaded") * 0.01f * (float)damage);
        if (axis && (FirstClientCollectibles() & COLLECTIBLE_FLAK_JACKET) &&
            ((meansOfDeath >= MOD_GRENADE && meansOfDeath <= MOD_PROJECTILE_SPLASH) || meansOfDeath == MOD_EXPLOSIVE))
        {
            // Both a percentage and a ceiling apply, and the smaller wins: 100 damage at 50
            // percent with a maximum of 30 ends as 30.
            const int reduced = (int)((float)Dvar_GetInt("collectible_flakJacket") * 0.01f * (float)damage);
            const int most = Dvar_GetInt("collectible_flakJacketMaxDamage");
            damage = reduced < most ? reduced : most;
        }
    }

    if (targ->client)
    {
        GameClient *client = targ->client;
        // Damage adds up here over several hits, while the direction is that of the latest one.
        // With no direction, damageFromWorld is set and the player's own position is stored in its
        // place.
        client->damageBlood += damage;
        if (dir)
        {
            client->damageFrom = {localDir[0], localDir[1], localDir[2]};
            client->damageFromWorld = 0;
        }
        else
        {
            client->damageFrom = targ->currentOrigin;
            client->damageFromWorld = 1;
        }
    }

    // The returned damage replaces the old one, and 0 ends the hit below. Blasts are left out
    // because G_RadiusDamage has already run them through G_DestructibleRadiusDamage.
    if (targ->destructible && !(dflags & DAMAGE_RADIUS))
        damage = G_DestructibleDamage(targ, inflictor, attacker, knockDir, point, damage, meansOfDeath, partIndex);

    // Drops body hits on axis actors, unless the means of death lies between MOD_HEAD_SHOT and
    // MOD_TRIGGER_HURT. Armour notifies and the vampire regeneration notify have already gone out
    // by now.
    if (targ->actor && (FirstClientCollectibles() & COLLECTIBLE_HEADSHOTS_ONLY) && targ->sentient &&
        targ->sentient->team == TEAM_AXIS && hitLoc != HITLOC_HELMET && hitLoc != HITLOC_HEAD &&
        hitLoc != HITLOC_NECK && !(meansOfDeath >= MOD_HEAD_SHOT && meansOfDeath <= MOD_TRIGGER_HURT))
        return;

    if (!damage)
        return;
    // Leaves the target at 1 health: with 40 health and 100 damage, the damage becomes 39. At 1
    // health it becomes 0, and since the zero test is already past, the callback or notify still
    // runs.
    if ((targ->flags & FL_DEMI_GODMODE) && targ->health - damage <= 0)
        damage = targ->health - 1;

    // A player's health is not touched in this function; the hit goes to the script callback, and
    // the health, death notify and kill tally code below is for other entities.
    if (targ->client)
    {
        DamagePlayer(targ, inflictor, attacker, damage, dflags, meansOfDeath, weapon, point, knockDir, hitLoc,
                     partIndex);
        return;
    }

    targ->health -= damage;
    G_NotifyDamage(scr_const.damage, targ, attacker, knockDir, point, damage, meansOfDeath, partIndex, partName);
    // An out-of-range handler number falls back to entry 0, so the table is never read past its
    // end.
    const EntityHandlerDef &handler = entityHandlers[targ->handler < ENTITY_HANDLER_COUNT ? targ->handler : 0];
    if (targ->health <= 0)
    {
        if (targ->health < HEALTH_FLOOR)
            targ->health = HEALTH_FLOOR;
        NotifyDeath(targ, attacker, meansOfDeath, weapon);
        if (attacker->client && targ->sentient)
        {
            // Killing an axis sentient adds a kill, and killing a sentient of any other team takes
            // one away. Entities without a sentient do not count.
            CombatTally &tally = g_combatTallies[attacker->s.number];
            if (targ->sentient->team == TEAM_AXIS)
            {
                ++tally.kills;
                if (attacker->client->ps.collectibles & COLLECTIBLE_VAMPIRE)
                    Scr_Notify(attacker, scr_const.vampire_kill, 0);
            }
            else
                --tally.kills;
        }
        if (targ->sentient)
            targ->sentient->attacker = attacker;
        if (handler.die)
            handler.die(targ, inflictor, attacker, damage, meansOfDeath, G_GetEntityWeapon(inflictor), knockDir,
                        hitLoc);
        // The die routine may free the entity, so nothing may touch targ after it unless inUse
        // still holds.
        if (!targ->inUse)
            return;
    }
    else if (handler.pain)
        handler.pain(targ, attacker, damage, point, meansOfDeath, knockDir, hitLoc, weapon);

    if (targ->client)
    {
        if (targ->health < 0)
            targ->health = 0;
        targ->client->ps.stats[PS_STAT_HEALTH] = targ->health;
    }
}

// Call this after the damage has been taken off: healthBefore is the old value and self->health
// the new one, which may be put back to 1.
void G_CheckDeathInvulnerability(int healthBefore, int meansOfDeath, GameEntity *self)
{
    GameClient *client = self->client;
    if (!client)
        return;
    // A hit taken at full health re-arms the protection, so a player must have been at full health
    // again before a new window can open.
    if (healthBefore == client->ps.stats[PS_STAT_MAX_HEALTH])
        client->debugHealth = 0;
    // Only a blow that has just brought a living player to zero or below goes on; a player already
    // dead is not raised.
    if (self->health > 0 || healthBefore == self->health || healthBefore < 1)
        return;
    const bool bullet =
        meansOfDeath == MOD_PISTOL_BULLET || meansOfDeath == MOD_RIFLE_BULLET || meansOfDeath == MOD_HEAD_SHOT;
    const bool projectile = (meansOfDeath == MOD_PROJECTILE || meansOfDeath == MOD_PROJECTILE_SPLASH) &&
                            gdvar.player_deathInvulnerableToProjectile->current.enabled;
    const bool melee = meansOfDeath == MOD_MELEE && gdvar.player_deathInvulnerableToMelee->current.enabled;
    if (!bullet && !projectile && !melee)
        return;
    // The first lethal hit fixes the end of the window and later ones do not move it. With a dvar
    // of 1000, a lethal hit at 10000 leaves 1 health, another at 10400 does the same, and one at
    // 11000 kills.
    if (!client->debugHealth)
    {
        client->debugHealth = 1;
        client->debugHealthUntil = level.time + gdvar.player_deathInvulnerableTime->current.integer;
    }
    if (level.time < client->debugHealthUntil)
        self->health = 1;
}

void G_PlayerDie(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath,
                 int weapon, const float *dir, int hitLoc)
{
    GameClient *client = self->client;
    PlayerState &ps = client->ps;
    // Keeps a death from being handled twice. It relies on the dead states having the highest
    // pm_type values.
    if (ps.pm_type >= PM_DEAD)
        return;
    // This has to happen while the weapon fields still name the grenade being held.
    if (ps.grenadeTimeLeft)
        G_DropHeldGrenade(self, (ps.weapFlags & 0x2) ? ps.offHandIndex : ps.weapon);
    if (G_IsPlayerInVehicle(self) && !(ps.eFlags & EF_TURRET_USE))
        G_PlayerLeaveVehicle(self);
    NotifyDeath(self, attacker, meansOfDeath, weapon);
    // The dead state is set before the killed callback runs, so script code that damages or kills
    // this player again meets the checks for a dead player. A linked player stays linked.
    ps.pm_type = ps.pm_type == PM_NORMAL_LINKED ? PM_DEAD_LINKED : PM_DEAD;
    const int deathAnim = G_PickPlayerDeathAnim(self);
    ps.stats[PS_STAT_HEALTH] = 0;
    GScr_PlayerKilledCallback(self, inflictor, attacker, damage, meansOfDeath, weapon, dir, hitLoc, deathAnim);
    if (self->sentient)
    {
        self->sentient->attacker = attacker;
        Actor_ClearSuppressionFromAll(self->sentient);
    }
    self->takedamage = 1;
    self->contents = CONTENTS_CORPSE;
    self->s.weapon = 0;
    // An unlinked body is levelled, and the yaw towards what killed it is stored: first the
    // inflictor, then the attacker, skipping the player and the world. With neither, the body's
    // own yaw is used. A killer straight along +y gives 90. A linked body keeps its angles.
    if (ps.pm_type != PM_DEAD_LINKED)
    {
        self->currentAngles.x = 0.0f;
        self->currentAngles.z = 0.0f;
        const GameEntity *towards = nullptr;
        if (inflictor && inflictor != self && inflictor != World())
            towards = inflictor;
        else if (attacker && attacker != self && attacker != World())
            towards = attacker;
        if (towards)
        {
            const Vec2 toward = {towards->currentOrigin.x - self->currentOrigin.x,
                                 towards->currentOrigin.y - self->currentOrigin.y};
            ps.stats[PS_STAT_DEAD_YAW] = (int)Vec2ToYaw(toward);
        }
        else
            ps.stats[PS_STAT_DEAD_YAW] = (int)self->currentAngles.y;
        ps.viewangles[0] = self->currentAngles.x;
        ps.viewangles[1] = self->currentAngles.y;
        ps.viewangles[2] = self->currentAngles.z;
    }
    self->s.loopSound = 0;
    self->maxs.z = 16.0f;
    client->respawnTime = level.time + gdvar.g_playerRespawnTime->current.integer;
    self->handler = ENTITY_HANDLER_PLAYER_DEAD;
    if (self->s.number >= 0 && self->s.number < MAX_GAME_CLIENTS)
        ++g_combatTallies[self->s.number].deaths;
    // Linking comes last, so that the new contents and the lower maxs.z set above are in place
    // when the entity is entered in the world again.
    SV_LinkEntity(self);
}

// Radius damage -----------------------------------------------------------

namespace
{
const float SQRT2 = 1.41421356f;
const int RADIUS_DAMAGE_ENTITY_LIMIT = 1024;
const int RADIUS_DAMAGE_CONTENTS = 0x802013;
const int RADIUS_REACHABLE_CONTENTS = 0x405c0008;
const int RADIUS_DEBUG_FRAMES = 200;
const float SENTIENT_HALF_WIDTH = 15.0f;
const float PLAYER_HALF_WIDTH = 8.0f;
const int AI_EVENT_EXPLOSION = 7;
const int AI_TEAM_MASK_ALL = 0xe;
const float kSigns[2] = {1.0f, -1.0f};

Vec3 V(const float *v)
{
    return {v[0], v[1], v[2]};
}

bool IsBrushModel(const GameEntity *ent)
{
    return ent->bmodel != 0;
}

// Fills list with the numbers of entities touching the cube; list must have room for
// RADIUS_DAMAGE_ENTITY_LIMIT entries. The cube's corners lie outside the blast sphere, so callers
// must still check the distance.
int EntitiesInCube(const float *point, float halfSize, int *list)
{
    const float mins[3] = {point[0] - halfSize, point[1] - halfSize, point[2] - halfSize};
    const float maxs[3] = {point[0] + halfSize, point[1] + halfSize, point[2] + halfSize};
    AreaParms parms = {mins, maxs, list, 0, RADIUS_DAMAGE_ENTITY_LIMIT, -1};
    CM_AreaEntities(1, &parms);
    return parms.count;
}

// Five points where the target can be seen from the point of explosion.
void RadiusTestPoints(const GameEntity *target, const Vec3 &origin, const Vec3 &point, float heightOffset,
                      int useMidpoint, Vec3 *points)
{
    if (target->sentient)
    {
        // The four outer points stand to either side of the centre, at right angles to the
        // horizontal line to the blast, so they span the figure as the blast sees it.
        const float width = target->client ? PLAYER_HALF_WIDTH : SENTIENT_HALF_WIDTH;
        Vec3 d = {point.x - origin.x, point.y - origin.y, 0.0f};
        Vec3Normalize(d);
        const Vec3 side = {-d.y, d.x, 0.0f};
        Vec3 eye;
        Sentient_GetEyePosition(target->sentient, &eye);
        const float h = heightOffset != 0.0f ? heightOffset : eye.z - target->currentOrigin.z;
        Vec3 centre = origin;
        // With feet at height 0 and eyes at 60, both ways put the centre at height 30 and the
        // outer points at 0 and 60. The midpoint form also follows the eyes sideways when the body
        // leans or lies down.
        if (useMidpoint)
            centre = {(origin.x + eye.x) * 0.5f, (origin.y + eye.y) * 0.5f, (origin.z + eye.z) * 0.5f};
        else
            centre.z += h * 0.5f;
        points[0] = centre;
        int n = 1;
        for (const float s : kSigns)
        {
            for (const float up : kSigns)
                points[n++] = {centre.x + side.x * width * s, centre.y + side.y * width * s, centre.z + up * h * 0.5f};
        }
        return;
    }
    Vec3 centre;
    // A script model is aimed at the middle of its model bounds, turned by its angles, because its
    // origin may be far from the visible middle. Other entities use their centroid.
    const XModel *model = target->classname == scr_const.script_model && target->model ? G_GetModel(target->model)
                                                                                         : nullptr;
    if (model)
    {
        Vec3 mins, maxs;
        XModelGetBounds(model, &mins, &maxs);
        const Vec3 mid = {(mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, (mins.z + maxs.z) * 0.5f};
        Axis3 axis;
        AnglesToAxis(target->currentAngles, axis);
        const Vec3 turned = MatrixTransformVector(mid, axis);
        centre = {target->currentOrigin.x + turned.x, target->currentOrigin.y + turned.y,
                  target->currentOrigin.z + turned.z};
    }
    else
        G_EntityCentroid(target, &centre);
    Vec3 toward = {point.x - centre.x, point.y - centre.y, point.z - centre.z};
    Vec3Normalize(toward);
    // The box's horizontal and vertical half extents across the line of sight.
    Vec3 across = {-toward.y, toward.x, 0.0f};
    // A blast straight above or below leaves no sideways direction, so the x axis is used instead.
    if (Vec3Normalize(across) == 0.0f)
        across = {1.0f, 0.0f, 0.0f};
    const Vec3 half = {(target->absmax.x - target->absmin.x) * 0.5f, (target->absmax.y - target->absmin.y) * 0.5f,
                       (target->absmax.z - target->absmin.z) * 0.5f};
    // This is the reach of the box along the sideways direction: half sizes of 10 and 20 with
    // across at (0.6, 0.8) give 6 + 16 = 22.
    const float horizontal = fabsf(across.x) * half.x + fabsf(across.y) * half.y;
    const float vertical = half.z;
    points[0] = centre;
    int n = 1;
    for (const float s : kSigns)
    {
        for (const float up : kSigns)
            points[n++] = {centre.x + across.x * horizontal * s, centre.y + across.y * horizontal * s,
                           centre.z + up * vertical};
    }
}
}   // namespace

float G_EntityDistanceSquared(const GameEntity *ent, const float *point)
{
    if (!IsBrushModel(ent))
    {
        const Vec3 d = {point[0] - ent->currentOrigin.x, point[1] - ent->currentOrigin.y,
                        point[2] - ent->currentOrigin.z};
        return Vec3LengthSq(d);
    }
    // An unturned brush model is its own box at its origin: its absolute
    // bounds are a sphere's box about the origin, and would put the brush of
    // a trigger far out in the level at no distance from anything near the
    // origin. A turned one keeps the bounds that hold it however it turns.
    const bool turned = ent->currentAngles.x != 0.0f || ent->currentAngles.y != 0.0f || ent->currentAngles.z != 0.0f;
    const Vec3 boxMins = turned ? ent->absmin : Vec3Add(ent->currentOrigin, ent->mins);
    const Vec3 boxMaxs = turned ? ent->absmax : Vec3Add(ent->currentOrigin, ent->maxs);
    const float *mins = &boxMins.x;
    const float *maxs = &boxMaxs.x;
    // Adds up how far the point lies outside the box on each axis; a point inside gives 0. For a
    // box from 0 to 10 on each axis and the point (13, 14, 5) this is 9 + 16 + 0 = 25, a distance
    // of 5.
    float total = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = 0.0f;
        if (point[i] < mins[i])
            d = mins[i] - point[i];
        else if (point[i] > maxs[i])
            d = point[i] - maxs[i];
        total += d * d;
    }
    return total;
}

float G_EntityDistance(const GameEntity *ent, const float *point)
{
    return sqrtf(G_EntityDistanceSquared(ent, point));
}

// Answers 1 as soon as one of the five test points has a clear line to the blast, so a target that
// is partly covered is still reached.
int G_CanRadiusDamage(GameEntity *inflictor, GameEntity *target, const float *targetOrigin, const float *point,
                      float radius, float coneCos, const float *coneDir, float heightOffset, int useMidpoint,
                      int contentsMask)
{
    const Vec3 origin = V(targetOrigin);
    const Vec3 from = V(point);
    // Targets with any of these contents bits skip the origin distance test and depend on the
    // sight lines alone.
    if (!(target->contents & RADIUS_REACHABLE_CONTENTS))
    {
        const Vec3 d = {origin.x - from.x, origin.y - from.y, origin.z - from.z};
        if (Vec3LengthSq(d) >= radius * radius)
            return 0;
    }
    Vec3 points[5];
    RadiusTestPoints(target, origin, from, heightOffset, useMidpoint, points);
    const bool debug = gdvar.radius_damage_debug->current.enabled;
    const int inflictorNum = inflictor ? inflictor->s.number : ENTITYNUM_NONE;
    int result = 0;
    for (const Vec3 &test : points)
    {
        bool outsideCone = false;
        // The cone is used only with a direction and a cosine other than -1. A cosine of 0.5
        // accepts points within 60 degrees of coneDir, which should be of unit length.
        if (coneCos != -1.0f && coneDir)
        {
            Vec3 d = {test.x - from.x, test.y - from.y, test.z - from.z};
            Vec3Normalize(d);
            outsideCone = Vec3Dot(d, V(coneDir)) < coneCos;
        }
        int clear = 0;
        if (!outsideCone)
            clear = G_SightTrace(test, from, target->s.number, inflictorNum, contentsMask);
        // Debug mode draws all five lines and so cannot stop at the first clear one; the answer is
        // the same either way.
        if (debug)
        {
            static const float kWhite[4] = {1, 1, 1, 1};
            static const float kRed[4] = {1, 0, 0, 1};
            static const float kOrange[4] = {1, 0.7f, 0, 1};
            G_DebugLineWithDuration(from, test, outsideCone ? kOrange : (clear ? kWhite : kRed), 1,
                                    RADIUS_DEBUG_FRAMES);
        }
        else if (clear)
            return 1;
        if (clear)
            result = 1;
    }
    return result;
}

// Returns 1 when a player's blast reaches another living player. That says nothing about health
// lost, because G_DamageAllowed may still refuse the hit.
int G_RadiusDamage(const float *origin, GameEntity *inflictor, GameEntity *attacker, float fullDamage,
                   float edgeDamage, float radius, float coneCos, const float *coneDir, GameEntity *ignore,
                   int meansOfDeath, int weapon)
{
    Actor_BroadcastPointEvent(attacker, AI_EVENT_EXPLOSION, AI_TEAM_MASK_ALL, origin);
    // Keeps the falloff division below away from zero.
    if (radius < 1.0f)
        radius = 1.0f;
    int list[RADIUS_DAMAGE_ENTITY_LIMIT];
    const int count = EntitiesInCube(origin, radius * SQRT2, list);
    // One target's damage runs code that may free entities listed further on
    // and spawn others into their slots (the player's damage script, a die
    // routine): the blast hurts only what was there when it went off.
    int useCounts[RADIUS_DAMAGE_ENTITY_LIMIT];
    for (int i = 0; i < count; ++i)
        useCounts[i] = g_entities[list[i]].s.lerp.useCount;
    // The same code may free the attacker: the rest of the blast is then no
    // one's (the world's), not a freed record's or a newcomer's.
    const int attackerUseCount = attacker ? attacker->s.lerp.useCount : 0;
    int hurtPlayer = 0;
    for (int i = 0; i < count; ++i)
    {
        GameEntity *ent = &g_entities[list[i]];
        if (ent->s.lerp.useCount != useCounts[i])
            continue;
        if (attacker && attacker->s.lerp.useCount != attackerUseCount)
            attacker = nullptr;
        if (ent == ignore || !ent->takedamage || (ent->client && G_IgnorePlayerRadiusDamage()))
            continue;
        const float distanceSquared = G_EntityDistanceSquared(ent, origin);
        if (distanceSquared >= radius * radius)
            continue;
        // Falls off in a straight line from the centre to the edge. With 200 full, 50 edge, radius
        // 100 and distance 40 this gives 50 + 150 * 0.6 = 140.
        float damage = edgeDamage + (fullDamage - edgeDamage) * (1.0f - sqrtf(distanceSquared) / radius);
        if (!G_CanRadiusDamage(inflictor, ent, &ent->currentOrigin.x, origin, radius, coneCos, coneDir, 0.0f, 1,
                               RADIUS_DAMAGE_CONTENTS))
            continue;
        // Read before G_Damage runs, since the damage could change the target's health.
        if (attacker && attacker->client && ent->client && ent != attacker && ent->health > 0 && ent->takedamage)
            hurtPlayer = 1;
        // The extra 24 units tilt the direction upwards. It need not be normalized, as G_Knockback
        // does that, and although the blast does not push, the direction still reaches the
        // notifies and handlers.
        const float dir[3] = {ent->currentOrigin.x - origin[0], ent->currentOrigin.y - origin[1],
                              ent->currentOrigin.z - origin[2] + 24.0f};
        if (ent->destructible)
            damage = G_DestructibleRadiusDamage(ent, origin, fullDamage, edgeDamage, radius, meansOfDeath, attacker);
        G_Damage(ent, inflictor, attacker, dir, origin, (int)damage, DAMAGE_RADIUS | DAMAGE_NO_KNOCKBACK, meansOfDeath,
                 weapon, 0, 0, 0);
    }
    const Vec3 centre = V(origin);
    // Dynamic entities are not in the entity list, so they get the blast through a call of their
    // own, with the cone turned off.
    DynEntSv_RadiusDamage(centre, radius, -1.0f, nullptr, fullDamage, edgeDamage);
    return hurtPlayer;
}

namespace
{
const int AWARENESS_CONTENTS = 0x2801;

// 1/sqrt(x) by the bit-level first guess and one Newton step.
float FastInvSqrt(float x)
{
    uint32_t bits;
    memcpy(&bits, &x, sizeof(bits));
    bits = 0x5f3759dfu - (bits >> 1);
    float y;
    memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - 0.5f * x * y * y);
}

// Where the entity looks from and towards.
void EyeAndForward(const GameEntity *ent, Vec3 *eye, Vec3 *forward)
{
    if (ent->client)
    {
        G_GetPlayerViewOrigin(&ent->client->ps, &eye->x);
        const Vec3 view = {ent->client->ps.viewangles[0], ent->client->ps.viewangles[1], ent->client->ps.viewangles[2]};
        AngleVectors(view, forward, nullptr, nullptr);
        return;
    }
    if (ent->actor)
    {
        Actor_GetEyeAndDirection(ent, eye, forward);
        return;
    }
    G_EntityCentroid(ent, eye);
    AngleVectors(ent->currentAngles, forward, nullptr, nullptr);
}
}   // namespace

// Takes no health: each entity that can see the point gets a flashbang notify saying how strongly
// and how directly it was caught.
void G_RadiusDamageAwareness(const float *point, float outerRadius, float innerRadius, GameEntity *attacker, int team)
{
    if (innerRadius < 1.0f)
        innerRadius = 1.0f;
    // An outer radius smaller than the inner one is ignored, and strength is then 1 throughout.
    // With inner 100 and outer 500, an entity at 300 gets 1 - 200 / 400 = 0.5.
    const float radius = outerRadius > innerRadius ? outerRadius : innerRadius;
    int list[RADIUS_DAMAGE_ENTITY_LIMIT];
    const int count = EntitiesInCube(point, radius * SQRT2, list);
    const Vec3 at = V(point);
    for (int i = 0; i < count; ++i)
    {
        GameEntity *ent = &g_entities[list[i]];
        if (!ent->takedamage)
            continue;
        const float distance = G_EntityDistance(ent, point);
        if (distance > radius)
            continue;
        // The null direction turns the cone off here, whatever the cosine says.
        if (!G_CanRadiusDamage(nullptr, ent, &ent->currentOrigin.x, point, radius, 1.0f, nullptr, 0.0f, 1,
                               AWARENESS_CONTENTS))
            continue;
        // Equal radii leave no band to fade across: all of it is the inner one.
        const float strength =
            distance <= innerRadius ? 1.0f : 1.0f - (distance - innerRadius) / (radius - innerRadius);
        Vec3 eye, forward;
        EyeAndForward(ent, &eye, &forward);
        Vec3 toward = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
        const float lengthSq = Vec3LengthSq(toward);
        if (lengthSq > 0.0f)
        {
            const float scale = FastInvSqrt(lengthSq);
            toward = {toward.x * scale, toward.y * scale, toward.z * scale};
        }
        // Maps the view angle to 0 to 1: about 1 when looking straight at the point, 0.5 when side
        // on, 0 when facing away. An eye exactly at the point leaves toward at zero and gives 0.5.
        const float facing = (1.0f + Vec3Dot(forward, toward)) * 0.5f;
        AddScrTeamName(team);
        PushEntityOrUndefined(attacker);
        Scr_AddFloat(kInst, facing);
        Scr_AddFloat(kInst, strength);
        Scr_Notify(ent, scr_const.flashbang, 4);
    }
}
