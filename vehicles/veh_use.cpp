// Using a vehicle: the use routine of the vehicle handler rows, the hint a
// player looking at a vehicle is offered, and the side of the vehicle he
// stands at (for mantling over it).
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "vehicles/veh_seats_local.h"

namespace
{
// The four sides index both mantleAngle and the names in VEH_GetUseHint, so their order is fixed
// and MANTLE_SIDE_NONE must stay just after them.
enum
{
    MANTLE_SIDE_FRONT,
    MANTLE_SIDE_BACK,
    MANTLE_SIDE_LEFT,
    MANTLE_SIDE_RIGHT,
    MANTLE_SIDE_NONE,
    WATER_LEVEL_UNDER = 3,   // the player's head is under water
};

// Rounding can push the dot product of two unit vectors slightly past 1.
float Clamp1(float v)
{
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

int HintIndex(const char *text)
{
    return G_GetHintStringIndex(text);
}

// A seat weapon's own hint, else the seat's plain one.
int SeatHint(int weapon, const char *plain)
{
    if (weapon > 0)
    {
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        // A null or empty hint text falls back to the seat's plain hint.
        if (def->useHintString && def->useHintString[0])
            return def->useHintStringIndex;
    }
    return HintIndex(plain);
}

int TeamOf(const GameEntity *ent)
{
    return ent->sentient ? ent->sentient->team : 0;
}
}   // namespace

// Using works both ways: a rider is taken out, unless he is on the turret, and anyone else is put
// in the seat found for him.
void VEH_Use(GameEntity *vehicle, GameEntity *other, GameEntity *)
{
    if (!other || !other->client || !vehicle->vehicle || (vehicle->vehicle->flags & VEH_FLAG_MANTLE))
        return;
    PlayerState *ps = &other->client->ps;
    if (ps->eFlags & VEH_EF_RIDING)
    {
        if (!(ps->eFlags & VEH_EF_ON_TURRET))
            VEH_UnlinkPlayer(other, ps);
        return;
    }
    const int seat = VEH_FindFreeSeat(vehicle, other, vehicle->inUseByScript != 0, nullptr);
    // No seat within reach (the hint that led here may be a frame old): nothing happens.
    if (seat >= 0)
        VEH_LinkPlayer(vehicle, other, seat);
}

// The mantleAngle entries are compared with cosines, not degrees: 0.5 accepts a player less than
// 60 degrees off that axis. Where two sides would both match, the first tested wins, in the order
// front, back, right, left.
int VEH_GetMantleSide(const GameEntity *vehicle, const GameEntity *player)
{
    if (!vehicle->vehicle)
        return MANTLE_SIDE_NONE;
    const float *mantle = VEH_InfoOf(vehicle->vehicle).mantleAngle;
    Vec3 d = Vec3Sub(player->currentOrigin, vehicle->currentOrigin);
    Vec3Normalize(d);
    Axis3 axis;
    AnglesToAxis(vehicle->currentAngles, axis);
    const float f = Clamp1(Vec3Dot(d, axis[0]));
    const float r = Clamp1(Vec3Dot(d, axis[1]));
    if (f > mantle[MANTLE_SIDE_FRONT])
        return MANTLE_SIDE_FRONT;
    if (-f > mantle[MANTLE_SIDE_BACK])
        return MANTLE_SIDE_BACK;
    // The second axis points left, so a negative value means the right side.
    if (-r > mantle[MANTLE_SIDE_RIGHT])
        return MANTLE_SIDE_RIGHT;
    if (r > mantle[MANTLE_SIDE_LEFT])
        return MANTLE_SIDE_LEFT;
    return MANTLE_SIDE_NONE;
}

int VEH_GetUseHint(GameEntity *vehicle, GameEntity *player, const char **side)
{
    static const char *const kSides[] = {"front", "back", "left", "right"};
    const int mantleSide = vehicle && player ? VEH_GetMantleSide(vehicle, player) : MANTLE_SIDE_NONE;
    // The side is reported before the checks below, so the caller gets it even when no hint is
    // offered.
    if (side)
        *side = mantleSide < MANTLE_SIDE_NONE ? kSides[mantleSide] : "invalid";
    if (!vehicle || !vehicle->vehicle || !player || !player->client)
        return -1;
    const PlayerState &ps = player->client->ps;
    if ((ps.eFlags & VEH_EF_RIDING) || EntHandle_GetEnt(&player->ownerNum) || vehicle->health <= 0 ||
        !(vehicle->contents & 0x200000) || ps.waterLevel >= WATER_LEVEL_UNDER)
        return -1;
    const Vehicle *veh = vehicle->vehicle;
    const int team = TeamOf(player);
    // On a vehicle with the mantle flag, only a player of its own team gets past this to the
    // seats; one without a team counts as a stranger.
    if ((veh->flags & VEH_FLAG_MANTLE) && (team == 0 || team != veh->team))
        return mantleSide != MANTLE_SIDE_NONE ? HintIndex("PLATFORM_MANTLEVEHICLE") : -1;
    const int seat = VEH_FindFreeSeat(vehicle, player, false, nullptr);
    if (seat < 0)
        return -1;
    if (seat == VEH_SEAT_DRIVER)
        return SeatHint(VEH_GetSeatWeapon(vehicle, seat), "PLATFORM_USEVEHICLE");
    // Seats between the driver's and the first passenger's are the gunners', whose weapon may
    // bring its own hint.
    if (seat < VEH_SEAT_FIRST_PASSENGER)
        return SeatHint(VEH_GetSeatWeapon(vehicle, seat), "PLATFORM_USEVEHICLEGUNNER");
    return HintIndex("PLATFORM_RIDEVEHICLE");
}
