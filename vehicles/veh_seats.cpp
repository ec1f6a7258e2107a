// Vehicle seats: which seats a definition has, who sits in them, the seats'
// weapons and flash tags, the first free seat a user can reach, and what the
// game's use, look-at and damage code reads of a vehicle and its riders.
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "vehicles/veh_seats_local.h"

// Answers which seats a vehicle has, who sits in them and where their weapons fire from. A vehicle
// record holds an index into the shared definition table and an occupant array of entity numbers,
// in which VEH_ENTNUM_NONE marks an empty seat. VEH_SeatExists decides which slots of that array
// count, and the weapon, occupancy and free-seat queries go through it. Only
// VEH_SetSeatOccupantEntNum changes a vehicle record here, so finding a free seat does not reserve
// it.
const char *const veh_seatTags[VEH_SEAT_COUNT] = {"tag_player",     "tag_gunner1",    "tag_gunner2",
                                                  "tag_gunner3",    "tag_gunner4",    "tag_passenger",
                                                  "tag_passenger2", "tag_passenger3", "tag_passenger4"};

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// Bounds check for the occupant array only; a seat in range may still be one the definition lacks.
bool InSeatRange(int seat)
{
    return seat >= 0 && seat < VEH_SEAT_COUNT;
}

// The record of a vehicle method's entity, with the seat queries' script error.
const Vehicle *SeatQueryRecord(const GameEntity *vehicle)
{
    if (vehicle && vehicle->vehicle)
        return vehicle->vehicle;
    Scr_Error(kInst, "VEH_GetSeat(): Entity not a vehicle", false);
    return nullptr;
}
}   // namespace

const VehicleInfo &VEH_InfoOf(const Vehicle *veh)
{
    return veh_infoTable.infos[veh->infoIndex];
}

bool VEH_WorldBone(GameEntity *vehicle, int bone, Matrix43 *out)
{
    if (bone < 0)
        return false;
    G_DObjGetWorldBoneMatrix(vehicle, bone, out);
    return true;
}

// Gunner and passenger numbers start at fixed values, so the numbering can have gaps. A drivable
// definition with 6 seats and 2 gunners has seats 0, 1 and 2, then 6 - 1 - 2 = 3 passengers in
// seats 5, 6 and 7; seats 3 and 4 do not exist.
bool VEH_SeatExists(const VehicleInfo *info, int seat)
{
    if (!info || !InSeatRange(seat))
        return false;
    if (seat == VEH_SEAT_DRIVER)
        return info->isDrivable != 0;
    if (seat < VEH_SEAT_FIRST_PASSENGER)
        return seat <= info->numberOfGunners;
    // A seat count too small for the driver and gunners makes this zero or negative, and then no
    // passenger seat exists.
    const int passengers = info->numberOfSeats - (info->isDrivable ? 1 : 0) - info->numberOfGunners;
    return seat < VEH_SEAT_FIRST_PASSENGER + passengers;
}

int VEH_GetSeatWeapon(const GameEntity *vehicle, int seat)
{
    if (!vehicle || !vehicle->vehicle)
        return 0;
    const VehicleInfo &info = VEH_InfoOf(vehicle->vehicle);
    if (!VEH_SeatExists(&info, seat) || seat >= VEH_SEAT_FIRST_PASSENGER)
        return 0;
    // The driver's weapon is stored by name and looked up on each call, while the gunners' indices
    // are read directly from the definition.
    if (seat == VEH_SEAT_DRIVER)
        return info.turretWeapon[0] ? BG_FindWeaponIndexForName(info.turretWeapon) : 0;
    return info.gunnerWeaponIndex[seat - VEH_SEAT_FIRST_GUNNER];
}

bool VEH_GetSeatFiringOrigin(int seat, GameEntity *vehicle, Vec3 *origin, Vec3 *angles)
{
    // A nonzero weapon also proves that the vehicle record exists and that the seat is below the
    // first passenger, which keeps the gunner index below within 0 to 3.
    if (!VEH_GetSeatWeapon(vehicle, seat))
        return false;
    const Vehicle *veh = vehicle->vehicle;
    const VehicleBones &b = veh->bones;
    int bone;
    if (seat == VEH_SEAT_DRIVER)
    {
        // The main turret keeps no flash toggle: its shots leave "tag_flash".
        bone = b.flash[0];
    }
    else
    {
        // A gunner's toggle flips before each shot; off now means the second flash next.
        const int g = seat - VEH_SEAT_FIRST_GUNNER;
        const bool second = (veh->gunner[g].flags & 0x2) && !veh->gunner[g].alternateFlash;
        bone = second ? b.gunnerFlash2[g] : b.gunnerFlash[g];
    }
    Matrix43 m;
    // On failure neither origin nor angles has been written.
    if (!VEH_WorldBone(vehicle, bone, &m))
        return false;
    *origin = m.row[3];
    Vec3ToAngles(m.row[0], *angles);
    return true;
}

int VEH_GetDriverEntNum(const GameEntity *vehicle)
{
    const Vehicle *veh = SeatQueryRecord(vehicle);
    return veh ? veh->occupant[VEH_SEAT_DRIVER] : VEH_ENTNUM_NONE;
}

GameEntity *VEH_GetSeat(const GameEntity *vehicle, int seat)
{
    const Vehicle *veh = SeatQueryRecord(vehicle);
    if (!veh || !InSeatRange(seat))
        return nullptr;
    // The number is checked against the entity range before it indexes g_entities, so an empty
    // seat gives null.
    const int occupant = veh->occupant[seat];
    return occupant >= 0 && occupant < ENTITYNUM_NONE ? &g_entities[occupant] : nullptr;
}

// Writes the seat slot and nothing else: the rider's own flags and position stay as they are, and
// neither entNum nor an earlier occupant is checked.
int VEH_SetSeatOccupantEntNum(GameEntity *vehicle, int seat, int entNum)
{
    if (!vehicle || !vehicle->vehicle || !InSeatRange(seat))
    {
        Scr_Error(kInst, "VEH_SetSeatOccupantEntNum(): Invalid vehicle/seat specification", false);
        return VEH_ENTNUM_NONE;
    }
    vehicle->vehicle->occupant[seat] = entNum;
    return entNum;
}

bool G_IsVehicleSeatOccupied(const GameEntity *vehicle, int seat)
{
    // The read below relies on the drop error not returning.
    if (!vehicle || !vehicle->vehicle || !VEH_SeatExists(&VEH_InfoOf(vehicle->vehicle), seat))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_IsVehicleSeatOccupied() called on invalid seat position\n");
    return vehicle->vehicle->occupant[seat] != VEH_ENTNUM_NONE;
}

int VEH_GetOccupantSeat(const GameEntity *vehicle, const GameEntity *ent)
{
    if (!vehicle || !vehicle->vehicle || !ent)
        return -1;
    const Vehicle *veh = vehicle->vehicle;
    const VehicleInfo &info = VEH_InfoOf(veh);
    for (int seat = 0; seat < VEH_SEAT_COUNT; ++seat)
    {
        // A number left in a slot that the definition lacks is ignored.
        if (VEH_SeatExists(&info, seat) && veh->occupant[seat] == ent->s.number)
            return seat;
    }
    return -1;
}

GameEntity *VEH_GetPlayerVehicle(const GameEntity *player)
{
    // The riding flag is also set for turret users, so the owner's contents must still tell
    // whether it is a vehicle.
    if (!player || !player->client || !(player->client->ps.eFlags & VEH_EF_RIDING))
        return nullptr;
    GameEntity *owner = EntHandle_GetEnt(&player->ownerNum);
    return owner && (owner->contents & 0x200000) ? owner : nullptr;
}

bool VEH_IsPlayerInsideVehicle(const GameEntity *player)
{
    const GameEntity *vehicle = VEH_GetPlayerVehicle(player);
    if (!vehicle || !vehicle->vehicle)
        return false;
    const Vehicle *veh = vehicle->vehicle;
    return !(veh->flags & (VEH_FLAG_SCRIPTED_AIR | VEH_FLAG_FOLLOW_PATH)) && VEH_InfoOf(veh).type != VEH_ARTILLERY;
}

unsigned VEH_GetAnimSetName(int, int entNum)
{
    if (entNum < 0 || entNum >= MAX_GENTITIES || !g_entities[entNum].vehicle)
        return 0;
    const char *name = VEH_InfoOf(g_entities[entNum].vehicle).animSet;
    // An existing script string is reused; the name is interned only when the lookup finds none.
    const ScrStringId known = Scr_FindString(name, kInst);
    return known ? known : Scr_InternString(name, kInst, 0);
}

// The seat is chosen before any distance is measured and does not depend on which entry point is
// near. The vehicle and user must not be null. entryPoint is written only when an entry point was
// in reach, so it stays untouched with anySeat or on -1.
int VEH_FindFreeSeat(GameEntity *vehicle, const GameEntity *user, bool anySeat, int *entryPoint)
{
    const Vehicle *veh = vehicle->vehicle;
    if (!veh || user->currentOrigin.z > vehicle->currentOrigin.z + veh->maxs.z)
        return -1;
    const VehicleInfo &info = VEH_InfoOf(veh);
    int seat = 0;
    while (seat < VEH_SEAT_COUNT && (!VEH_SeatExists(&info, seat) || veh->occupant[seat] != VEH_ENTNUM_NONE))
        ++seat;
    if (seat == VEH_SEAT_COUNT)
        return -1;
    if (anySeat)
        return seat;
    const float reachSq = (float)(VEH_ENTRY_REACH * VEH_ENTRY_REACH);
    for (int e = 0; e < VEH_ENTRY_POINT_COUNT; ++e)
    {
        Matrix43 m;
        if (!VEH_WorldBone(vehicle, veh->bones.entryPoint[e], &m))
            continue;
        const float dx = m.row[3].x - user->currentOrigin.x;
        const float dy = m.row[3].y - user->currentOrigin.y;
        // Height is left out and the limit is exclusive: a user 48 by 64 units away gives 2304 +
        // 4096 = 6400, exactly 80 squared, and is refused. The first point in index order wins,
        // not the nearest.
        if (dx * dx + dy * dy < reachSq)
        {
            if (entryPoint)
                *entryPoint = e;
            return seat;
        }
    }
    return -1;
}

int VEH_GetDefFlags(const GameEntity *vehicle)
{
    return vehicle && vehicle->vehicle ? vehicle->vehicle->flags : 0;
}

const char *VEH_GetLookAtString(const GameEntity *vehicle, int which)
{
    if (!vehicle || !vehicle->vehicle || which < 0 || which > 1)
        return nullptr;
    // Id 0 stands for no text and must not be turned into a string.
    const ScrStringId text = vehicle->vehicle->targetNames[which];
    return text ? Scr_StringFromId(text, kInst) : nullptr;
}

int VEH_GetTeam(const GameEntity *vehicle)
{
    return vehicle && vehicle->vehicle ? vehicle->vehicle->team : 0;
}

int VEH_GetPlayerSeat(const GameEntity *vehicle, const GameEntity *player)
{
    return VEH_GetOccupantSeat(vehicle, player);
}
