// The use pass of each command: the combined use-and-reload button reloads
// when tapped and uses when held for "g_useholdtime"; the pure use button
// uses at once; the same presses mount the weapon where that is offered.
#include "game/g_local.h"

#include "game/g_use.h"

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_frame.h"
#include "game/g_sentient.h"
#include "game/g_use_standins.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "vehicles/vehicles.h"

namespace
{
// Turns the buttons of one command into a reload request, a mount request or the use of an entity.
// A fresh press stores the entity named by the cursor hint in useHoldEnt and the start of the hold
// in useHoldTime; the held-button step reads both on this and later commands until the hold is
// long enough. Using the entity then notifies its scripts, runs its handler and clears the handle.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    WEAPONSTATE_BUSY_FIRST = 16,   // 16 .. 21: states in which use does nothing
    WEAPONSTATE_BUSY_LAST = 21,
    WEAPONSTATE_NO_USE = 26,
    WEAPONSTATE_DEPLOYING = 28,
};

bool ScriptsCanRun()
{
    return Scr_IsActive();
}

bool OnTurret(const PlayerState &ps)
{
    return (ps.eFlags & EF_TURRET_ACTIVE) != 0;
}
}   // namespace

void G_PlayerUse(GameEntity *ent)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    // The request lasts for one command: it is dropped here and raised again below only on a tap
    // or on a press that found nothing.
    ps.weapFlags &= ~WEAPFLAG_RELOAD_REQUEST;
    // Read before G_UsePressed, which resets the handle, so the tap test sees a hold begun by an
    // earlier command.
    const bool holding = EntHandle_GetEnt(&client->useHoldEnt) != nullptr;
    // The combined button let go before the hold completed: a tap, so reload.
    if (holding && (client->oldcmd.buttons & BUTTON_USE_OR_RELOAD) && !(client->cmd.buttons & BUTTON_USE_OR_RELOAD))
    {
        ps.weapFlags |= WEAPFLAG_RELOAD_REQUEST;
        return;
    }
    bool pressed = false;
    if (client->buttonsPressed & (BUTTON_USE_ONLY | BUTTON_USE_OR_RELOAD))
        pressed = G_UsePressed(ent);
    // The handle is read again because G_UsePressed may have changed it. A press that was handled
    // without leaving a target, such as one that leaves a turret, also ends here and so does not
    // become a reload.
    if (EntHandle_GetEnt(&client->useHoldEnt) || pressed || ps.mountAvailable)
    {
        if (client->buttons & (BUTTON_USE_ONLY | BUTTON_USE_OR_RELOAD))
            G_UseHeld(ent);
        client->useButtonConsumed = 1;
        return;
    }
    // With nothing to use and no mount offered, the combined button reloads on the press itself,
    // without waiting for release.
    if (client->buttonsPressed & BUTTON_USE_OR_RELOAD)
        ps.weapFlags |= WEAPFLAG_RELOAD_REQUEST;
}

// True means the press is spent, even if nothing was used; false lets the caller turn it into a
// reload.
bool G_UsePressed(GameEntity *ent)
{
    if (!ScriptsCanRun())
        return false;
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    EntHandle_SetEnt(&client->useHoldEnt, nullptr);
    if (GameEntity *vehicle = VEH_GetPlayerVehicle(ent))
    {
        G_UseEntity(ent, vehicle);
        return true;
    }
    if (ent->active)
    {
        // With the keep flag set the press is still swallowed, but the active state stays as it
        // is.
        if (!(ps.weapFlags & WEAPFLAG_TURRET_KEEP))
            ent->active = OnTurret(ps) ? 2 : 0;
        return true;
    }
    if ((ps.pm_flags & (PMF_MANTLE | PMF_SPRINTING)) ||
        (ps.weaponstate >= WEAPONSTATE_BUSY_FIRST && ps.weaponstate <= WEAPONSTATE_BUSY_LAST))
        return true;
    // A hint names another entity in use; the state before the first hint
    // pass (index 0, the first player) names nothing.
    const int hinted = ps.cursorHintEntIndex;
    // Entity numbers 1022 (world) and 1023 (none) both fail the upper bound, so a cleared hint
    // leaves the handle null.
    if (hinted >= 0 && hinted < ENTITYNUM_WORLD && hinted != ent->s.number && g_entities[hinted].inUse)
        EntHandle_SetEnt(&client->useHoldEnt, &g_entities[hinted]);
    else if (!ps.mountAvailable)
        return false;
    client->useHoldTime = level.time;
    return true;
}

void G_UseHeld(GameEntity *ent)
{
    if (!ScriptsCanRun())
        return;
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    GameEntity *target = EntHandle_GetEnt(&client->useHoldEnt);
    if (!target && !ps.mountAvailable)
        return;
    // Only the combined button waits: with a hold time of 250 and a press at 1000, commands before
    // 1250 return here.
    if ((client->buttons & BUTTON_USE_OR_RELOAD) &&
        level.time - client->useHoldTime < gdvar.g_useholdtime->current.integer)
        return;
    if (ps.weaponstate == WEAPONSTATE_NO_USE)
        return;
    // An offered mount takes precedence, so a target in the handle is not used while it lasts.
    if (!ps.mountAvailable)
    {
        if (target)
            G_UseEntity(ent, target);
        return;
    }
    // Keeps a button that stays down from adding the event again once the weapon is deploying or
    // the player is on a turret.
    if (ps.weaponstate != WEAPONSTATE_DEPLOYING && !OnTurret(ps))
    {
        ps.weapFlags |= WEAPFLAG_MOUNT_REQUEST;
        BG_AddPredictableEventToPlayerstate(EV_WEAPON_DEPLOYING, 0, &ps);
    }
}

void G_UseEntity(GameEntity *user, GameEntity *target)
{
    if (target->s.eType == ET_ITEM)
    {
        Scr_AddEntity(user);
        Scr_Notify(target, scr_const.touch, 1);
        target->active = 1;
        if (target->handler < ENTITY_HANDLER_COUNT && entityHandlers[target->handler].touch)
            entityHandlers[target->handler].touch(target, user, 0);
    }
    else if (target->s.eType == ET_VEHICLE && (VEH_GetDefFlags(target) & VEHICLE_DEF_SEAT_SELECTION))
    {
        const char *side = "invalid";
        VEH_GetUseHint(target, user, &side);
        // The pushes must match the count given to Scr_Notify: two here, one in the other
        // branches.
        Scr_AddString(kInst, side);
        Scr_AddEntity(user);
        Scr_Notify(target, scr_const.trigger, 2);
    }
    else
    {
        if (target->actor && target->sentient && user->sentient && Actor_IsAtClaimedNode(target->actor))
            Path_ClaimNode(user->sentient, Actor_GetClaimedNode(target->actor));
        Scr_AddEntity(user);
        Scr_Notify(target, scr_const.trigger, 1);
        if (target->handler < ENTITY_HANDLER_COUNT && entityHandlers[target->handler].use)
            entityHandlers[target->handler].use(target, user, user);
    }
    // Ends the hold. Otherwise a button kept down would use the entity again on the next command,
    // its hold time having already passed.
    if (user->client)
        EntHandle_SetEnt(&user->client->useHoldEnt, nullptr);
}
