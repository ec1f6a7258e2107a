// Vehicle seats and their riders: the seat numbering and queries, getting a
// player into a seat and out of it, the use handler and use hint, the mantle
// side, and what the game's use, damage and movement code asks of riders.
// Included by vehicles/vehicles.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct GameEntity;
struct PlayerState;
struct VehicleInfo;
struct Vehicle;

enum
{
    VEH_SEAT_DRIVER = 0,
    VEH_SEAT_FIRST_GUNNER = 1,
    VEH_SEAT_FIRST_PASSENGER = 5,
    VEH_ENTRY_REACH = 80,   // horizontal units from an entry point within which the use key seats

    // Player-state entity flags of riders.
    VEH_EF_TELEPORT = 0x2,
    VEH_EF_RIDING = 0x4000,         // using a vehicle or a turret
    VEH_EF_CHANGING_SEAT = 0x10000,
    VEH_EF_DRIVING = 0x80000,       // driving input active
    VEH_EF_SEATED = 0x84000,        // what a link sets
    VEH_EF_LEFT = 0x94000,          // what an unlink clears
    VEH_EF_ON_TURRET = 0x300,
    VEH_LINKFLAG_SEATED = 0x1,
    VEH_ENT_EF_RIDDEN = 0x4000,     // the vehicle entity's flag while anybody rides it
};

// The seat tags in seat order: 0 "tag_player", 1 to 4 the gunners', 5 to 8 the passengers'.
extern const char *const veh_seatTags[9];

// Whether the definition has the seat: 0 when drivable, 1 to the gunner
// count, and from 5 the passenger seats that are left of the seat count.
bool VEH_SeatExists(const VehicleInfo *info, int seat);
// The seat's weapon index (0 the turret weapon, 1 to 4 the gunners'), 0 for
// a seat that does not exist or has none.
int VEH_GetSeatWeapon(const GameEntity *vehicle, int seat);
// Where the seat's next shot leaves (its flash tag) and the direction it
// points, as angles; false for a seat without a weapon or flash tag.
bool VEH_GetSeatFiringOrigin(int seat, GameEntity *vehicle, Vec3 *origin, Vec3 *angles);
// Seat queries of script methods: on an entity without a vehicle record the
// script error "VEH_GetSeat(): Entity not a vehicle" and none (1023).
int VEH_GetDriverEntNum(const GameEntity *vehicle);
GameEntity *VEH_GetSeat(const GameEntity *vehicle, int seat);
// Stores the seat's occupant; without a vehicle record or outside the seats
// a script error naming the call, and 1023; else the number stored.
int VEH_SetSeatOccupantEntNum(GameEntity *vehicle, int seat, int entNum);
// A seat the definition lacks is the drop error "G_IsVehicleSeatOccupied()
// called on invalid seat position\n".
bool G_IsVehicleSeatOccupied(const GameEntity *vehicle, int seat);
// The existing seat the entity sits in, -1 for none.
int VEH_GetOccupantSeat(const GameEntity *vehicle, const GameEntity *ent);
// The vehicle the player uses (a client with entity flag 0x4000 whose owner
// has contents 0x200000), or null.
GameEntity *VEH_GetPlayerVehicle(const GameEntity *player);
// The player rides inside a vehicle that damage cannot reach him in: not
// one flying scripted air movement or a path, nor an "artillery".
bool VEH_IsPlayerInsideVehicle(const GameEntity *player);
// The definition's animSet of the vehicle entity as a script string (0 for
// an entity without a vehicle): the movement callbacks' model-name entry.
unsigned VEH_GetAnimSetName(int localClientNum, int entNum);
// The first free existing seat for the user, or -1: none when the user is
// above the vehicle's box; unless anySeat, only when an entry point lies
// within 80 units horizontally (that entry point is written out, when asked).
int VEH_FindFreeSeat(GameEntity *vehicle, const GameEntity *user, bool anySeat, int *entryPoint);

// Why a player cannot take a seat; VEH_SEAT_ENTRY_OK when he can.
enum VehicleSeatEntry
{
    VEH_SEAT_ENTRY_OK,
    VEH_SEAT_ENTRY_NOT_VEHICLE,   // the entity has no vehicle record
    VEH_SEAT_ENTRY_DEAD,
    VEH_SEAT_ENTRY_SEATED,        // already in that seat: nothing to do
    VEH_SEAT_ENTRY_RIDING,        // already using a vehicle or turret
    VEH_SEAT_ENTRY_OWNED,         // the player has an owner
    VEH_SEAT_ENTRY_NO_SEAT,       // negative, or past the last seat number
    VEH_SEAT_ENTRY_NO_BONE,       // the seat does not exist or its model lacks the tag
    VEH_SEAT_ENTRY_TAKEN,
};
// The checked form of a seat entry, for script methods that must raise a
// script error rather than end the level: what would refuse the link, with
// its message (into text, when asked, valid until the next call).
VehicleSeatEntry VEH_CheckSeatEntry(const GameEntity *vehicle, const GameEntity *player, int seat,
                                    const char **text = nullptr);
// Puts the player into the seat (see VEH_CheckSeatEntry for what refuses):
// a dead player only gets "Attempted to link a dead player to a vehicle!\n";
// the other refusals are drop errors.
void VEH_LinkPlayer(GameEntity *vehicle, GameEntity *player, int seat);
// "usevehicle": a rider of another vehicle (not on a turret) leaves it first,
// then the player takes the seat. False, with the refusal's message and
// nothing changed, when the seat cannot be taken.
bool VEH_UseVehicleSeat(GameEntity *vehicle, GameEntity *player, int seat, const char **refusal);
// Where a player leaving through the entry point stands; false when the
// point has no bone or the way there is blocked.
bool VEH_FindExitPosition(GameEntity *vehicle, int entryPoint, const GameEntity *player, Vec3 *out);
// The point clamped into the vehicle's model box, in world space; a point
// inside on both horizontal axes is pushed out through the nearest side face
// and gives false.
bool VEH_PushOutOfModelBox(const Vec3 &point, const GameEntity *vehicle, Vec3 *out);
// The union of the vehicle model's collision parts (the model's bounds when
// it has none), in the vehicle's frame; false without a model.
bool VEH_GetModelBox(const GameEntity *vehicle, Vec3 *mins, Vec3 *maxs);
// Takes the player out of his seat, through the first entry point with room
// (else onto the vehicle's top); inconsistencies are drop errors.
void VEH_UnlinkPlayer(GameEntity *player, PlayerState *ps);
// A rider who goes away without leaving (his client disconnects): every seat
// that names his entity is emptied, the driver's flag goes with the driver's
// seat and the vehicle's owner passes to the next rider, as an unlink does,
// but nothing moves, links or notifies. A seat keeps only an entity number,
// so the next entity of that number would otherwise sit there.
void VEH_ForgetRider(const GameEntity *rider);
// The action player movement reported (2 only): a seat change under way
// finishes in the seat of vehiclePos; otherwise the rider leaves, unless he
// is on a turret.
void VEH_HandlePlayerVehicleAction(PlayerState *ps, GameEntity *player, int action);
// The use routine of handler rows 9 and 10.
void VEH_Use(GameEntity *vehicle, GameEntity *other, GameEntity *activator);
// The side of the vehicle the player stands at: 0 front, 1 back, 2 left,
// 3 right, 4 none.
int VEH_GetMantleSide(const GameEntity *vehicle, const GameEntity *player);
// The hint-string index the vehicle offers the player, -1 for none; the
// mantle side's name ("front", "back", "left", "right", else "invalid")
// into side when asked.
int VEH_GetUseHint(GameEntity *vehicle, GameEntity *player, const char **side);

// What the game's use, look-at and damage code read of a vehicle entity.
int VEH_GetDefFlags(const GameEntity *vehicle);                      // the record's flags, 0 without one
const char *VEH_GetLookAtString(const GameEntity *vehicle, int which);   // "setvehiclelookattext"'s two, null none
int VEH_GetTeam(const GameEntity *vehicle);                          // 0 none, 1 axis, 2 allies
int VEH_GetPlayerSeat(const GameEntity *vehicle, const GameEntity *player);   // -1 none
bool G_IsPlayerInVehicle(const GameEntity *player);   // VEH_IsPlayerInsideVehicle
void G_PlayerLeaveVehicle(GameEntity *player);         // VEH_UnlinkPlayer with the player's own state
