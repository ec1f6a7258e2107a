// The weapon and night-vision notifies of the players: sent to the player's
// script object when the player state shows a change since the last frame.
#include <string.h>

#include "game/g_frame.h"
#include "game/g_init_seams.h"

namespace
{
enum
{
    PM_FIRST_NO_FIRE_TYPE = 8,
    WEAPFLAG_NIGHT_VISION = 0x40,
};

// What was last reported for one client slot. A cleared entry means weapon 0 and everything off,
// so whatever differs from that is notified on the next call.
struct ClientNotifyState
{
    int lastWeapon;
    bool changing;
    bool firing;
    bool nightVision;
};

ClientNotifyState g_clientNotifyStates[MAX_GAME_CLIENTS];
}   // namespace

void G_ResetClientNotifies()
{
    memset(g_clientNotifyStates, 0, sizeof(g_clientNotifyStates));
}

// Clears a single slot, so that a new client there is not compared with the previous one. Numbers
// out of range are ignored.
void G_ResetClientNotifiesFor(int clientNum)
{
    if (clientNum >= 0 && clientNum < MAX_GAME_CLIENTS)
        memset(&g_clientNotifyStates[clientNum], 0, sizeof(g_clientNotifyStates[clientNum]));
}

void G_ClientNotifies(GameEntity *ent)
{
    // The entity's index serves as the client slot, so it is checked against the client limit
    // before it picks an entry.
    const int slot = (int)(ent - g_entities);
    if (slot < 0 || slot >= MAX_GAME_CLIENTS || !ent->client)
        return;
    ClientNotifyState &state = g_clientNotifyStates[slot];
    const PlayerState &ps = ent->client->ps;
    if (ps.weapon != state.lastWeapon)
    {
        state.lastWeapon = ps.weapon;
        g_frameHooks.notify(ent, "weapon_change", nullptr, G_GetWeaponName(ps.weapon));
    }
    const bool changing = ps.weaponstate == WEAPON_RAISING || ps.weaponstate == WEAPON_RAISING_ALTSWITCH;
    // The flag remembers a raise in progress, so the completion is sent once, on the first call
    // after the raising states end.
    if (changing)
        state.changing = true;
    else if (state.changing)
    {
        state.changing = false;
        g_frameHooks.notify(ent, "weapon_change_complete", nullptr, G_GetWeaponName(ps.weapon));
    }
    // The movement type is part of the test, so a player whose type reaches 8 in mid-fire gets
    // end_firing even if the weapon state has not changed.
    const bool firing = ps.weaponstate == WEAPON_FIRING && ps.pm_type < PM_FIRST_NO_FIRE_TYPE;
    if (firing != state.firing)
    {
        state.firing = firing;
        g_frameHooks.notify(ent, firing ? "begin_firing" : "end_firing", nullptr, nullptr);
    }
    const bool nightVision = (ps.weapFlags & WEAPFLAG_NIGHT_VISION) != 0;
    if (nightVision != state.nightVision)
    {
        state.nightVision = nightVision;
        g_frameHooks.notify(ent, nightVision ? "night_vision_on" : "night_vision_off", nullptr, nullptr);
    }
}
