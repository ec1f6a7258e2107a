// The client think: one user command moves a player and hands on its buttons and events.
#include "game/weapon/g_combat.h"
#include "game/g_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/scr/g_scr_core.h"
#include "game/g_use.h"
#include "game/weapon/g_missile.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

// One context per client, indexed by entity number. It stays filled after RunPmove, and
// ClientRunUsercmd reads the box, the touched entities and the mantle request from it until the
// next move clears it.
PmoveContext g_clientPmove[MAX_GAME_CLIENTS];
void (*g_clientPointNotify)(GameEntity *ent, const char *name, const float *point) = G_DefaultClientPointNotify;

namespace
{
enum
{
    BUTTON_USE_RELOAD = 0x28,
    BUTTON_USE = 0x8,
    BUTTON_RELOAD = 0x20,
    BUTTON_LOCATION_CONFIRM = 0x10000,
    BUTTON_LOCATION_CANCEL = 0x20000,
    BUTTON_LOCATION_KEEP = 0x1300,   // prone, crouch, the stance-event guard
    SPECTATE_NO_FREE_FLY = 0x20,
    OTHERFLAG_FOLLOWING = 0x2,
    EF_VEHICLE_GUNNER = 0x10000,
    COMMAND_AHEAD_MSEC = 200,
    COMMAND_BEHIND_MSEC = 1000,
    BUMP_RUN_GAP_MSEC = 500,
    CONTENTS_DEAD_PLAYER_MASK = 0x810011,
    CONTENTS_SPECTATOR_MASK = 0x800811,
    CONTENTS_LEAN_HITBOX = 0x2080,
    CONTENTS_MANTLE_BLOCKER = 0x10000,
    LEAN_HITBOX_HEALTH = 99999,
    ENTITY_HANDLER_LEAN_HITBOX = 21,
    DAMAGE_FLAGS_DROWN = 6,
    OFFHAND_FRAG = 1,
    AI_EVENT_FOOTSTEP = 2,
    AI_EVENT_FOOTSTEP_QUIET = 3,
};

// 65536 units make a full turn, so an input of 16384 becomes 90 degrees.
constexpr float ANGLE_WORD_TO_DEGREES = 360.0f / 65536.0f;

void Notify(GameEntity *ent, const char *name, GameEntity *param = nullptr, const char *text = nullptr)
{
    g_frameHooks.notify(ent, name, param, text);
}

// Everything before the collision gatherer starts fresh for each move; the
// gatherer keeps its cached box.
void ClearPmoveContext(PmoveContext *pm)
{
    // The clear stops at the offset of collision, so the order of the members matters: whatever is
    // declared before it is zeroed for each move, and whatever is declared from it on keeps its
    // value.
    memset(static_cast<void *>(pm), 0,
           (size_t)(reinterpret_cast<char *>(&pm->collision) - reinterpret_cast<char *>(pm)));
}

void RunPmove(GameEntity *ent, UserCmd *ucmd, int tracemask)
{
    // pm->ps points at the client's own state, so Pmove changes it in place, while the two
    // commands are copies. oldcmd must already hold the previous command, which ClientThink sees
    // to.
    GameClient *client = ent->client;
    PmoveContext *pm = &g_clientPmove[ent->s.number];
    ClearPmoveContext(pm);
    pm->ps = &client->ps;
    pm->cmd = *ucmd;
    pm->oldcmd = client->oldcmd;
    pm->tracemask = tracemask;
    pm->side = PMOVE_SIDE_SERVER;
    Pmove(pm);
}

int ChooseMoveType(const GameEntity *ent)
{
    // The order of the tests is the priority. Noclip and ufo win even over death, and a client in
    // last stand with 0 health gets a last stand type, not a dead one. For the plain and dead
    // types, tagInfo picks the linked variant.
    const GameClient *client = ent->client;
    if (client->noclip)
        return PM_NOCLIP;
    if (client->ufo)
        return PM_UFO;
    if (client->beingRevived)
        return PM_LASTSTAND_LINKED;
    if (client->lastStand)
        return PM_LASTSTAND;
    if (client->ps.stats[PS_STAT_HEALTH] <= 0)
        return ent->tagInfo ? PM_DEAD_LINKED : PM_DEAD;
    return ent->tagInfo ? PM_NORMAL_LINKED : PM_NORMAL;
}

void CheckDrowning(GameEntity *ent)
{
    GameClient *client = ent->client;
    // Below level 5 the clock restarts in each command, so one command out of deep water gives the
    // full swim time back.
    if (client->ps.waterLevel < 5)
    {
        client->drownTime = level.time;
        return;
    }
    if ((float)(level.time - client->drownTime) <= bgdvar.player_swimTime->current.value * 1000.0f)
        return;
    // Moving the clock on by the interval, not to the present, spaces the later hits. With a swim
    // time of 10 s and an interval of 1 s, the first hit comes once more than 10000 ms have passed
    // and the next once more than 11000 ms have.
    client->drownTime += (int)(bgdvar.player_swimDamagerInterval->current.value * 1000.0f);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    G_Damage(ent, nullptr, nullptr, down, &ent->currentOrigin.x, bgdvar.player_swimDamage->current.integer,
             DAMAGE_FLAGS_DROWN, MOD_DROWN, -1, 0, 0, 0);
}

// Buttons of this command: what is held, newly pressed and latched until the
// frame, and the notifies of new presses.
void UpdateButtons(GameEntity *ent, const UserCmd *ucmd)
{
    // held is taken before the use and reload bits are masked out of oldButtons below. It keeps
    // action_notify_use_reload to a real press, although an unconsumed press counts as new in
    // every command. It covers both buttons together: pressing reload while use is down sends no
    // second notify.
    GameClient *client = ent->client;
    const int held = client->buttons & BUTTON_USE_RELOAD;
    client->oldButtons = client->buttons;
    // Until the use code has consumed the press, use and reload count as new
    // in every command that holds them.
    if (!client->useButtonConsumed)
        client->oldButtons &= ~BUTTON_USE_RELOAD;
    client->buttons = ucmd->buttons;
    // Both buttons must be up before a press can count as unconsumed again. Until then a consumed
    // press that is still held no longer shows up as new.
    if (!(ucmd->buttons & (BUTTON_USE | BUTTON_RELOAD)))
        client->useButtonConsumed = 0;
    const int pressed = client->buttons & ~client->oldButtons;
    // Presses are added to the latch, not assigned, so one from an earlier command is not lost
    // when several commands run before the latch is read.
    client->latchedButtons |= pressed;
    client->buttonsPressed = pressed;

    if (pressed & BUTTON_ATTACK)
        Notify(ent, "action_notify_attack");
    if (pressed & BUTTON_MELEE)
        Notify(ent, "action_notify_melee");
    if ((pressed & BUTTON_USE_RELOAD) && !held)
        Notify(ent, "action_notify_use_reload");
}

void UpdateLocationSelection(GameEntity *ent, const UserCmd *ucmd)
{
    GameClient *client = ent->client;
    // Has to run after UpdateButtons, which fills the button fields that are tested and masked
    // here.
    if (!client->ps.locationSelectionInfo)
        return;
    if (client->latchedButtons & BUTTON_LOCATION_CONFIRM)
    {
        // Maps -128 to 0 and 127 to 1. The two fractions then run along the map's axes from its
        // upper left corner: 0 and 0 give the corner itself, 1 and 1 the corner plus both axes.
        const float u = (float)(ucmd->selectValues[0] + 128) / 255.0f;
        const float v = (float)(ucmd->selectValues[1] + 128) / 255.0f;
        float point[3];
        point[0] = level.compassMapUpperLeft[0] + u * level.compassMapAxes[0][0] + v * level.compassMapAxes[1][0];
        point[1] = level.compassMapUpperLeft[1] + u * level.compassMapAxes[0][1] + v * level.compassMapAxes[1][1];
        point[2] = 0.0f;
        g_clientPointNotify(ent, "confirm_location", point);
    }
    else if (client->latchedButtons & BUTTON_LOCATION_CANCEL)
        Notify(ent, "cancel_location");
    // While a location is being chosen, the other buttons are taken away here, before G_PlayerUse
    // runs later in the same command.
    client->buttons &= BUTTON_LOCATION_KEEP;
    client->buttonsPressed &= BUTTON_LOCATION_KEEP;
    client->latchedButtons &= BUTTON_LOCATION_KEEP;
}

int FireTime(const GameClient *client)
{
    // With antilag on, shots and melee are timed by the client's own antilagTime, otherwise by the
    // level's time. A dvar that is not registered counts as off.
    return gdvar.g_antilag && gdvar.g_antilag->current.enabled ? client->antilagTime : level.time;
}

bool IsLandingPain(int event)
{
    // The range test needs the landing pain events to stay contiguous in the enumeration, from the
    // default surface to tall grass.
    return event >= EV_LANDING_PAIN_DEFAULT && event <= EV_LANDING_PAIN_TALLGRASS;
}

bool IsFootstep(int event)
{
    // Jumps and painless landings count as footsteps too, so they reach BroadcastFootstep. The
    // landing events must stay contiguous, as for the pain events.
    return event == EV_FOOTSTEP_SPRINT || event == EV_FOOTSTEP_RUN || event == EV_FOOTSTEP_WALK || event == EV_JUMP ||
           (event >= EV_LANDING_DEFAULT && event <= EV_LANDING_TALLGRASS);
}

// A grenade the player lets go of, with the point it leaves from.
void DropGrenade(GameEntity *ent, int weapon, float *throwPoint)
{
    Vec3 point;
    G_DropHeldGrenade(ent, weapon, &point);
    throwPoint[0] = point.x;
    throwPoint[1] = point.y;
    throwPoint[2] = point.z;
}

void GrenadeSuicide(GameEntity *ent, int eventParm)
{
    GameClient *client = ent->client;
    if (ent->flags & 0x3)
        return;
    // With the direct suicide disabled, the held grenade is dropped and its damage is dealt from
    // the point it left, pushing from there towards the player's origin. Otherwise the player dies
    // at once through G_PlayerDie.
    if (level.grenadeSuicideDisabled)
    {
        const int weapon = (client->ps.weapFlags & 0x2) ? client->ps.offHandIndex : client->ps.weapon;
        float throwPoint[3];
        DropGrenade(ent, weapon, throwPoint);
        Vec3 dir = {ent->currentOrigin.x - throwPoint[0], ent->currentOrigin.y - throwPoint[1],
                    ent->currentOrigin.z - throwPoint[2]};
        Vec3Normalize(dir);
        G_Damage(ent, nullptr, nullptr, &dir.x, throwPoint, 10000, 0, MOD_EXPLOSIVE, weapon, 0, 0, 0);
        return;
    }
    // Health is held twice, in the entity and in the player state's stats. Both are zeroed, since
    // ChooseMoveType decides on death by the stat.
    ent->health = 0;
    client->ps.stats[PS_STAT_HEALTH] = 0;
    G_PlayerDie(ent, ent, ent, 100000, MOD_SUICIDE, eventParm, nullptr, 0);
}

// A thrown-back grenade: the player takes over the missile under the cursor.
void PickUpThrowBackGrenade(GameEntity *ent)
{
    PlayerState &ps = ent->client->ps;
    // The hint index is checked against the entity array before it is used, and a time left of 0
    // means that there is nothing to throw back.
    if (ps.cursorHintEntIndex < 0 || ps.cursorHintEntIndex >= MAX_GENTITIES || !ps.throwBackGrenadeTimeLeft)
        return;
    GameEntity *missile = &g_entities[ps.cursorHintEntIndex];
    if (!missile->inUse || missile->s.eType != ET_MISSILE)
        return;
    const WeaponDef *def = BG_GetWeaponDef(missile->s.weapon);
    void (*touch)(GameEntity *, GameEntity *, int) = entityHandlers[missile->handler].touch;
    if (def->offhandClass != OFFHAND_FRAG || !touch)
        return;
    // An owner that no longer exists is recorded as the world.
    GameEntity *owner = EntHandle_GetEnt(&missile->ownerNum);
    ps.throwBackGrenadeOwner = owner ? owner->s.number : ENTITYNUM_WORLD;
    // The time left is carried over, so the fuse goes on from where it was and does not start
    // anew.
    ps.grenadeTimeLeft = ps.throwBackGrenadeTimeLeft;
    // The weapon is read before the touch handler runs, so nothing is needed from the missile once
    // the handler has had it.
    const int weapon = missile->s.weapon;
    touch(missile, ent, 1);
    if (weapon != ps.offHandIndex)
    {
        BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, weapon, &ps);
        ps.offHandIndex = weapon;
    }
}

void BroadcastFootstep(GameEntity *ent, int event)
{
    GameClient *client = ent->client;
    // No event goes out while the player follows someone, holds the aim button or has no sentient.
    if ((client->ps.otherFlags & OTHERFLAG_FOLLOWING) || (client->cmd.buttons & BUTTON_ADS) || !ent->sentient)
        return;
    const int enemyTeam = Sentient_EnemyTeam(ent->sentient->team);
    // The team number becomes a bit: team 2 gives 4. A negative number, for no enemy team, gives
    // an empty mask, not a shift by a negative count.
    const int enemyTeams = enemyTeam < 0 ? 0 : 1 << enemyTeam;
    // Walking is the one quiet kind; jumps and landings are as loud as running.
    const int kind = event == EV_FOOTSTEP_WALK ? AI_EVENT_FOOTSTEP_QUIET : AI_EVENT_FOOTSTEP;
    Actor_BroadcastPointEvent(ent, kind, enemyTeams, &ent->currentOrigin.x);
}
}   // namespace

void G_DefaultClientPointNotify(GameEntity *ent, const char *name, const float *point)
{
    if (!Scr_IsActive())
        return;
    const ScrStringId id = Scr_FindString(name, 0);
    if (!id)
        return;
    // The vector must be pushed before the notify, whose last argument counts one parameter. Both
    // early returns come before the push, so that no value is left behind on the script stack.
    Scr_AddVector(0, point[0], point[1], point[2]);
    Scr_NotifyEntity(0, ent->s.number, 0, id, 1);
}

void G_ResetMovementGatherers()
{
    // ClearPmoveContext leaves the gatherers alone between moves, so their cached contents have to
    // be emptied here for all clients.
    for (PmoveContext &pm : g_clientPmove)
        CM_EmptyInlineVisitor(&pm.collision, &pm.collision.count);
}

void ClientThink(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
        return;
    GameEntity *ent = &g_entities[clientNum];
    GameClient *client = ent->client;
    if (!client)
        return;
    // The old command must be saved before SV_GetUsercmd overwrites it. The move and the check for
    // a weapon change on a turret both compare against it.
    client->oldcmd = client->cmd;
    SV_GetUsercmd(clientNum, &client->cmd);
    client->lastCommandTime = level.time;
    BG_SetServerAnimScriptData(true);
    // With g_synchronousClients on, the command is fetched and stored here but not run.
    if (!gdvar.g_synchronousClients || !gdvar.g_synchronousClients->current.enabled)
        ClientRunUsercmd(ent, &client->cmd);
    // Closes the switch made above, so the server's animation script data is selected for the move
    // alone.
    BG_SetServerAnimScriptData(false);
    // Comes after the move, so that the box follows the lean and view origin this command
    // produced.
    G_UpdateLeanHitbox(ent);
}

void ClientRunUsercmd(GameEntity *ent, UserCmd *ucmd)
{
    GameClient *client = ent->client;
    if (client->connected != CLIENT_CONNECTED)
        return;
    // The time is clamped in the caller's command, so the move sees the limited value. At level
    // time 10000 it is kept within 9000 to 10200.
    if (ucmd->serverTime > level.time + COMMAND_AHEAD_MSEC)
        ucmd->serverTime = level.time + COMMAND_AHEAD_MSEC;
    if (ucmd->serverTime < level.time - COMMAND_BEHIND_MSEC)
        ucmd->serverTime = level.time - COMMAND_BEHIND_MSEC;
    // A command no newer than the last one run gives 0 or less and is dropped for a player who
    // shows his own state.
    const int msec = ucmd->serverTime - client->ps.commandTime;
    // A spectator who follows someone shows the other's state and goes on.
    if (msec < 1 && client->ps.clientNum == ent->s.number)
        return;

    if (client->sessionState == SESSION_INTERMISSION)
    {
        client->oldButtons = client->buttons;
        client->buttons = ucmd->buttons;
        client->latchedButtons |= client->buttons & ~client->oldButtons;
        return;
    }
    if (client->sessionState == SESSION_SPECTATOR)
    {
        G_SpectatorThink(ent, ucmd);
        return;
    }
    // A result of 0 means that the client has just been dropped, so nothing more may be done for
    // him.
    if (!G_CheckClientInactivity(client))
        return;

    PlayerState &ps = client->ps;
    if ((ps.eFlags & EF_VEHICLE_ACTIVE) && !(ps.eFlags & EF_VEHICLE_GUNNER))
        client->buttonsPressed &= ~BUTTON_USE_RELOAD;
    ps.pm_type = ChooseMoveType(ent);
    // Rounds to the nearest whole number: 799.5 gives 800 and 799.4 gives 799.
    ps.gravity = (int)floorf(gdvar.g_gravity->current.value + 0.5f);
    ps.speed = gdvar.g_speed->current.integer;
    // Taken before the move, so it is the spread at the start of this command. The scale runs to
    // 255, which gives 1.
    client->lastAimSpreadFraction = ps.aimSpreadScale / 255.0f;
    // Must be read before Pmove adds its events; G_ClientEvents finds the new ones by the
    // difference from this number.
    const int oldEventSequence = ps.eventSequence;

    // The comparison relies on the order of the move types: those numbered from PM_DEAD up trace
    // with the dead player's mask.
    RunPmove(ent, ucmd, ps.pm_type >= PM_DEAD ? CONTENTS_DEAD_PLAYER_MASK : ent->clipmask);
    PmoveContext *pm = &g_clientPmove[ent->s.number];
    if (pm->mantleBlockerRequested)
        G_SpawnMantleBlocker(ent, &pm->mantleBlockerPoint.x, pm->mantleBlockerDuration);
    if (ps.eventSequence != oldEventSequence)
        ent->eventTime = level.time;

    G_UpdatePlayerEntityState(ent, ps.commandTime);
    // The events and the link use the position from the entity state's trajectory. The exact
    // origin from the player state is put in after the link, so the code below sees a different
    // source than the code between.
    ent->currentOrigin = {ent->s.lerp.pos.trBase[0], ent->s.lerp.pos.trBase[1], ent->s.lerp.pos.trBase[2]};
    // The move sets the box, for example for the stance, so it is copied before SV_LinkEntity
    // links the entity with it.
    ent->mins = pm->mins;
    ent->maxs = pm->maxs;
    G_ClientEvents(ent, oldEventSequence);
    SV_LinkEntity(ent);
    ent->currentOrigin = {ps.origin[0], ps.origin[1], ps.origin[2]};
    ent->currentAngles = {0.0f, ps.viewangles[1], 0.0f};

    G_ClientImpacts(ent, pm->numtouch, pm->touchents);
    CheckDrowning(ent);
    // The start moves along with the time until bumps come less than 500 ms apart, and then stays
    // put. With the last bump at 1000, a command at 1400 leaves it alone and one at 1500 sets it
    // to 1500.
    if (level.time - client->lastBumpTime >= BUMP_RUN_GAP_MSEC)
        client->bumpStartTime = level.time;
    // Asked again because the calls since the first check can raise events too, in a command whose
    // move raised none.
    if (ps.eventSequence != oldEventSequence)
        ent->eventTime = level.time;

    UpdateButtons(ent, ucmd);
    UpdateLocationSelection(ent, ucmd);

    // The animation has ended once the flag is gone while its number is still set. Zeroing the
    // number makes the notify go out once.
    if (ps.scriptedAnim && !(ps.pm_flags & PMF_SCRIPTED_ANIM))
    {
        Notify(ent, "done");
        ps.scriptedAnim = 0;
        ps.scriptedAnimEndTime = 0;
    }
    // Comparing with the previous command sends one notify for each change, not one for every
    // command with the new weapon.
    if ((ps.eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) && ucmd->weapon != client->oldcmd.weapon)
        Notify(ent, "weapon_change_on_turret", nullptr, G_GetWeaponName(ucmd->weapon));
    client->commandAngle1 = (float)ucmd->inputValues[0] * ANGLE_WORD_TO_DEGREES;
    client->commandAngle2 = (float)ucmd->inputValues[1] * ANGLE_WORD_TO_DEGREES;
    G_PlayerUse(ent);
    // The flag goes once the end is past: a shock from 1000 that lasts 500 still holds at 1500 and
    // is cleared at 1501.
    if (ps.shellshockTime + ps.shellshockDuration < level.time)
        ps.pm_flags &= ~PMF_SHELLSHOCKED;
    if (ps.pm_type >= PM_DEAD && level.time > client->respawnTime)
        G_MissionFailed();
}

void G_SpectatorThink(GameEntity *ent, UserCmd *ucmd)
{
    GameClient *client = ent->client;
    client->oldButtons = client->buttons;
    client->buttons = ucmd->buttons;
    const int pressed = client->buttons & ~client->oldButtons;
    client->latchedButtons |= pressed;

    const bool freeFlyForbidden = (client->spectatePermissions & SPECTATE_NO_FREE_FLY) != 0;
    // Free flight needs no fixed client to watch, permission to fly and somebody being followed.
    // The exclusive or fires on a change of the melee button, so its release counts as well as its
    // press.
    if (client->spectatorClient < 0 && !freeFlyForbidden && client->followClient >= 0 &&
        ((client->buttons ^ client->oldButtons) & BUTTON_MELEE))
        StopFollowing(ent);
    if (pressed & BUTTON_ATTACK)
        Cmd_FollowCycle_f(ent, 1);
    else if (pressed & BUTTON_ADS)
        Cmd_FollowCycle_f(ent, -1);

    // Tested after the calls above, which may have started or stopped the following. A spectator
    // who follows someone makes no move of his own.
    if (client->ps.otherFlags & OTHERFLAG_FOLLOWING)
        return;
    client->ps.pm_type = PM_SPECTATOR;
    // Without free flight the move still runs, but at speed 0.
    client->ps.speed = freeFlyForbidden ? 0 : 400;
    RunPmove(ent, ucmd, CONTENTS_SPECTATOR_MASK);
    ent->currentOrigin = {client->ps.origin[0], client->ps.origin[1], client->ps.origin[2]};
    // Unlinked, the spectator is not found by traces and area queries of the world.
    SV_UnlinkEntity(ent);
}

int G_CheckClientInactivity(GameClient *client)
{
    const int inactivity = gdvar.g_inactivity ? gdvar.g_inactivity->current.integer : 0;
    if (!inactivity)
    {
        // While the limit is off, the deadline is kept a minute ahead, so switching it on does not
        // drop players at once.
        client->inactivityTime = level.time + 60000;
        client->inactivityWarning = 0;
        return 1;
    }
    const UserCmd &cmd = client->cmd;
    // Moving, attacking and jumping count as activity; merely looking around does not.
    if (cmd.forwardmove || cmd.rightmove || (cmd.buttons & (BUTTON_ATTACK | BUTTON_JUMP)))
    {
        client->inactivityTime = G_InactivityDeadline();
        client->inactivityWarning = 0;
        return 1;
    }
    // The number comes from the client's place in g_clients, so the pointer must point into that
    // array. Local clients are never dropped.
    const int clientNum = (int)(client - g_clients);
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS || client->isLocal)
        return 1;
    if (level.time > client->inactivityTime)
    {
        SV_DropClient(clientNum, "GAME_DROPPEDFORINACTIVITY");
        return 0;
    }
    // The warning is sent once within the last ten seconds, and activity arms it again. With a
    // deadline of 70000 it goes out from 60001 on, and the drop follows from 70001 on.
    if (level.time > client->inactivityTime - 10000 && !client->inactivityWarning)
    {
        client->inactivityWarning = 1;
        SV_GameSendServerCommand(clientNum, 1, "c \"GAME_INACTIVEDROPWARNING\"");
    }
    return 1;
}

void G_ClientEvents(GameEntity *ent, int oldEventSequence)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    // The sequence is an 8-bit counter: the events since the old number are
    // counted across its wrap, and only the ring's last four still exist.
    // Events that the handling raises wait for the next command.
    const int end = ps.eventSequence;
    // With an old number of 254 and a new one of 2, the masked difference is 4. The loop then runs
    // from -2 to 1, and n & 3 picks slots 2, 3, 0 and 1, the ones that events 254, 255, 0 and 1
    // were written to.
    int count = (end - oldEventSequence) & 0xff;
    if (count > PLAYER_STATE_EVENT_SLOTS)
        count = PLAYER_STATE_EVENT_SLOTS;
    for (int n = end - count; n != end; ++n)
    {
        const int event = ps.events[n & 3];
        const int eventParm = (int)ps.eventParms[n & 3];
        if (IsLandingPain(event))
        {
            if (ent->s.eType != ET_PLAYER)
                return;
            // The parameter is a percentage of the maximum health: at a maximum of 100, 50 costs
            // 50. From 100 up the fraction is 1.1, so the damage of 110 exceeds full health.
            const float fraction = eventParm < 100 ? (float)eventParm / 100.0f : 1.1f;
            if (fraction == 0.0f)
                continue;
            const int damage = (int)((float)ps.stats[PS_STAT_MAX_HEALTH] * fraction);
            G_Damage(ent, nullptr, nullptr, nullptr, nullptr, damage, 0, MOD_FALLING, -1, 0, 0, 0);
            continue;
        }
        if (IsFootstep(event))
        {
            BroadcastFootstep(ent, event);
            continue;
        }
        switch (event)
        {
        case EV_FIRE_WEAPON:
        case EV_FIRE_WEAPON_LASTSHOT:
        case EV_FIRE_WEAPON_MG42:
        case EV_FIRE_QUADBARREL_1:
        case EV_FIRE_QUADBARREL_2:
            G_FireWeapon(ent, FireTime(client));
            break;
        case EV_FIRE_MELEE:
            G_MeleeAttack(ent, FireTime(client));
            break;
        case EV_WEAPON_FINISH_DEPLOYING:
            G_DeployMountableWeapon(ent);
            break;
        case EV_WEAPON_BREAKING_DOWN:
            // The view lock names the turret in use. Its number is range checked before it indexes
            // the entities, and the entity must still be in use and have turret data.
            if (!client->lastStand && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < MAX_GENTITIES)
            {
                GameEntity *turret = &g_entities[ps.viewlocked_entNum];
                if (turret->inUse && turret->turret)
                    G_ClientStopUsingTurret(turret);
            }
            break;
        case EV_PULLBACK_WEAPON:
        case EV_PREP_OFFHAND:
            Notify(ent, "grenade_pullback", nullptr, G_GetWeaponName(eventParm));
            break;
        case EV_USE_OFFHAND:
            G_UseOffhandWeapon(ent);
            break;
        case EV_SWITCH_OFFHAND:
            if (ps.cursorHintEntIndex && BG_GetWeaponDef(eventParm)->offhandClass == OFFHAND_FRAG)
                PickUpThrowBackGrenade(ent);
            break;
        case EV_RELOAD_START_NOTIFY:
            Notify(ent, "reload_start");
            break;
        case EV_RELOAD_ADDAMMO:
            Notify(ent, "reload");
            break;
        case EV_GRENADE_DROP:
        {
            // The drop needs somewhere to write the throw point, although it is not used here.
            float throwPoint[3];
            DropGrenade(ent, ps.offHandIndex, throwPoint);
            break;
        }
        case EV_GRENADE_SUICIDE:
            GrenadeSuicide(ent, eventParm);
            break;
        case EV_DETONATE:
            Notify(ent, "detonate");
            break;
        default:
            break;
        }
    }
}

void G_UpdateLeanHitbox(GameEntity *ent)
{
    GameClient *client = ent->client;
    if (!client)
        return;
    // The box exists while the player leans. It is made on the first leaning command, moved by
    // later ones and freed when the lean is back to 0; clearing the pointer lets the next lean
    // make a new one.
    if (client->ps.leanf == 0.0f)
    {
        if (client->leanHitbox)
        {
            G_FreeEntity(client->leanHitbox);
            client->leanHitbox = nullptr;
        }
        return;
    }
    GameEntity *box = client->leanHitbox;
    if (!box)
    {
        box = G_Spawn();
        box->mins = {-8, -8, -8};
        box->maxs = {8, 8, 8};
        box->contents = CONTENTS_LEAN_HITBOX;
        // The owner is how the pain and die handlers below find the player who takes the damage.
        EntHandle_SetEnt(&box->ownerNum, ent);
        box->handler = ENTITY_HANDLER_LEAN_HITBOX;
        box->health = LEAN_HITBOX_HEALTH;
        box->takedamage = 1;
        client->leanHitbox = box;
    }
    float eye[3];
    // The box, 16 units on each side, is centred on the view origin, so it covers the head where
    // it leans out.
    G_GetPlayerViewOrigin(&client->ps, eye);
    G_SetOrigin(box, eye);
    SV_LinkEntity(box);
}

void G_LeanHitboxPain(GameEntity *ent, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
                      const float *dir, int hitLoc, int)
{
    // The health is filled up after each hit, so the box does not wear out; the damage itself goes
    // on to the owner with the hit location kept. If the owner is gone or takes no damage, the hit
    // is lost.
    ent->health = LEAN_HITBOX_HEALTH;
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    if (owner && owner->takedamage)
        G_Damage(owner, attacker, attacker, dir, point, damage, 0, meansOfDeath, -1, hitLoc, 0, 0);
}

void G_LeanHitboxDie(GameEntity *ent, GameEntity *, GameEntity *attacker, int damage, int meansOfDeath, int,
                     const float *dir, int hitLoc)
{
    // Even a hit large enough to kill the box leaves it in place with full health. No hit point is
    // passed here, so the box's own origin serves as the point.
    ent->health = LEAN_HITBOX_HEALTH;
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    if (owner && owner->takedamage)
        G_Damage(owner, attacker, attacker, dir, &ent->currentOrigin.x, damage, 0, meansOfDeath, -1, hitLoc, 0, 0);
}

void G_SpawnMantleBlocker(GameEntity *player, const float *point, int duration)
{
    GameEntity *blocker = G_Spawn();
    EntHandle_SetEnt(&blocker->ownerNum, player);
    EntHandle_SetEnt(&blocker->creator, player);
    blocker->svFlags = SVF_NOCLIENT | 0x20;
    blocker->s.eType = ET_INVISIBLE;
    blocker->handler = ENTITY_HANDLER_FREE_AT_THINK;
    blocker->contents = CONTENTS_MANTLE_BLOCKER;
    blocker->clipmask = CONTENTS_MANTLE_BLOCKER;
    // The blocker takes the player's present box, so it fills the space he would need at the given
    // point.
    blocker->mins = player->mins;
    blocker->maxs = player->maxs;
    G_SetOrigin(blocker, point);
    SV_LinkEntity(blocker);
    // The think time is the duration plus a buffer from the dvar: at level time 5000, with a
    // buffer of 500 and a duration of 800, it is 6300.
    blocker->nextthink = level.time + gdvar.g_mantleBlockTimeBuffer->current.integer + duration;
}
