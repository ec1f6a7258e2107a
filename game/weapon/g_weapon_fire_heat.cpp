// Heat of overheating weapons, kept each frame for the player's own weapons
// (the one he fires heats, every one cools), his turret and his vehicle seat.
#include "game/weapon/g_weapon_fire.h"

#include "core/core.h"
#include "game/g_local.h"
#include "game/weapon/g_weapon_fire_seams.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"

namespace
{
const float HEAT_MAX = 100.0f;
const int VEHICLE_GUNNER_SEATS = 4;

// Weapon 37 is bit 5 of word 1. The index is not checked here, so the caller must test it against
// MAX_WEAPONS first.
bool Owns(const PlayerState &ps, int weapon)
{
    return (ps.weapons[weapon >> 5] >> (weapon & 31)) & 1u;
}

// Takes dt in milliseconds and rates in heat per second: a rate of 20 over 50 ms adds 1.
void HeatWeapon(PlayerState &ps, const WeaponDef *weapDef, int weapon, float dt)
{
    // Heat is kept by the definition's heatIndex, not by weapon number, so definitions with the
    // same index share one slot.
    const int slot = weapDef->heatIndex;
    if (slot < 0 || slot >= MAX_WEAPONS)
        return;
    // A weapon fired at or above the water limit counts as not firing, so it cools.
    const bool firing =
        ps.weaponstate == WEAPON_STATE_FIRING && weapon == ps.weapon && ps.waterLevel < WATER_LEVEL_NO_FIRE;
    float &heat = ps.heatpercent[slot];
    if (firing)
    {
        heat += dt * weapDef->overheatRate / 1000.0f;
        if (heat >= HEAT_MAX)
        {
            heat = HEAT_MAX;
            ps.overheat[slot] = 1;
        }
    }
    // With coolWhileFiring both rates apply in one step: heating at 30 and cooling at 10 over 100
    // ms gives +3 - 1 = +2.
    if (firing && !weapDef->coolWhileFiring)
        return;
    heat -= dt * weapDef->cooldownRate / 1000.0f;
    if (heat < 0.0f)
        heat = 0.0f;
    // The overheat flag outlasts the peak: set at 100, with an end value of 40 it stays set at 41
    // and clears at 40.
    if (heat <= weapDef->overheatEndVal)
        ps.overheat[slot] = 0;
}
}   // namespace

void G_UpdateWeaponHeat(GameEntity *player)
{
    if (!player->client)
        return;
    PlayerState &ps = player->client->ps;
    // A level time behind the previous one counts as no time passed; a negative step would turn
    // cooling into heating.
    int elapsed = level.time - level.previousTime;
    if (elapsed < 0)
        elapsed = 0;
    const float dt = (float)elapsed;

    const int last = BG_GetNumWeapons();
    if (last > 0)
    {
        // Starts at the held weapon and wraps past the last to 1, so index 0 is not visited: with
        // three weapons and 2 in hand the order is 2, 3, 1.
        int weapon = ps.weapon > 0 && ps.weapon <= last ? ps.weapon : 1;
        for (int visited = 0; visited < last; ++visited)
        {
            const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
            if (weapon < MAX_WEAPONS && Owns(ps, weapon) && weapDef->overheatWeapon)
                HeatWeapon(ps, weapDef, weapon, dt);
            weapon = weapon >= last ? 1 : weapon + 1;
        }
    }

    // The turret's own firing flag decides, not the player's, and this step only adds heat.
    if ((ps.eFlags & EF_USING_TURRET) && ps.viewlocked_entNum >= 0 && ps.viewlocked_entNum < MAX_GENTITIES)
    {
        GameEntity *turret = &g_entities[ps.viewlocked_entNum];
        const WeaponDef *weapDef = BG_GetWeaponDef(turret->s.weapon);
        if (turret->inUse && turret->turret && weapDef->overheatWeapon && (turret->s.lerp.eFlags & EF_WEAPON_FIRING))
            G_HeatPlayerTurret(turret, dt * weapDef->overheatRate / 1000.0f);
    }
    // Seat heat is not computed here but copied by G_CopyVehicleSeatHeat, and only for positions 1
    // to 4.
    if ((ps.eFlags & EF_USING_VEHICLE) && ps.vehiclePos >= 1 && ps.vehiclePos <= VEHICLE_GUNNER_SEATS)
    {
        const int seatWeapon = G_GetVehicleSeatWeapon(&ps);
        if (seatWeapon > 0 && BG_GetWeaponDef(seatWeapon)->overheatWeapon)
            G_CopyVehicleSeatHeat(player, seatWeapon);
    }
}
