// Riders: a player linked into a vehicle seat and out of it again, where a
// leaving player is put, and the seat change that player movement finishes.
#include "vehicles/vehicles.h"

#include <math.h>
#include <stdio.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/veh_seats_local.h"

namespace
{
// A ride is recorded on both sides: the vehicle has its occupant list, driver flag, owner and
// ridden flag, the player his owner, flags and seat number. VEH_LinkPlayer writes both sides after
// the seat check, and VEH_UnlinkPlayer finds an exit and takes them back. VEH_UseVehicleSeat runs
// the check before it unlinks, so a refused player stays where he is. VEH_ForgetRider clears the
// vehicle's side alone. Whenever a seat is emptied by leaving or forgetting, PassToNextRider must
// run afterwards to choose the new owner.
const int kInst = SCRIPTINSTANCE_SERVER;
const float kExitRise = 30.0f;       // entry points and the vehicle's origin are tried this far up
const float kExitPushOut = 100.0f;   // an exit point inside the model box moves this far out of it
const int kPmfLinkedFreeLook = 0x4000000;

bool IsGunnerSeat(int seat)
{
    return seat >= VEH_SEAT_FIRST_GUNNER && seat < VEH_SEAT_FIRST_PASSENGER;
}

// Rows 0 to 2 are the bone's axes; row 3 is its position and plays no part in the angles.
Vec3 AnglesOf(const Matrix43 &m)
{
    Axis3 axis;
    for (int i = 0; i < 3; ++i)
        axis[i] = m.row[i];
    Vec3 angles;
    AxisToAngles(axis, angles);
    return angles;
}

// The view a rider is given: roll 0, pitch within -180 to 180.
void SetRiderView(GameEntity *player, const Vec3 &angles)
{
    const float view[3] = {AngleNormalize180(angles.x), angles.y, 0.0f};
    G_SetClientViewAngles(player, view);
}

// The orientation a player takes in the seat: the driver's from "tag_barrel",
// a gunner's from his barrel, else (and for a driver's seat on a model
// without a barrel) the seat tag's own.
Vec3 SeatAngles(GameEntity *vehicle, int seat)
{
    const VehicleBones &b = vehicle->vehicle->bones;
    int bone = -1;
    if (seat == VEH_SEAT_DRIVER)
        bone = b.barrel;
    else if (IsGunnerSeat(seat))
        bone = b.gunnerBarrel[seat - VEH_SEAT_FIRST_GUNNER];
    // CheckSeatEntry has refused a seat whose own bone is -1, so this fallback has a bone to read.
    if (bone < 0)
        bone = b.seat[seat];
    Matrix43 m;
    VEH_WorldBone(vehicle, bone, &m);
    return AnglesOf(m);
}

// One buffer serves all refusals: the text handed out lasts only until the next refusal overwrites
// it.
char g_refusal[256];

VehicleSeatEntry Refuse(VehicleSeatEntry why, const char **text, const char *message)
{
    if (text)
    {
        snprintf(g_refusal, sizeof(g_refusal), "%s", message);
        *text = g_refusal;
    }
    return why;
}

// Gunner seats look about within the arcs of their weapon.
void SetGunnerArcs(PlayerState *ps, int weapon)
{
    // Without a weapon the clamp that the caller set before stays in force.
    if (weapon <= 0)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Two arcs become a centre and a half width. With topArc 30 and bottomArc 10 the base is 10
    // and the range 20, which spans -10 to 30; equal left and right arcs give a base of 0.
    ps->viewAngleClampBase[0] = (def->topArc - def->bottomArc) * 0.5f;
    ps->viewAngleClampBase[1] = (def->leftArc - def->rightArc) * 0.5f;
    ps->viewAngleClampRange[0] = (fabsf(def->topArc) + fabsf(def->bottomArc)) * 0.5f;
    ps->viewAngleClampRange[1] = (fabsf(def->leftArc) + fabsf(def->rightArc)) * 0.5f;
}

// Each side is told of the other. The parameters are pushed again for the second notify because
// the first has used its two. The seat is -1 when a player leaves a plane in which he had no seat.
void NotifyBoth(GameEntity *player, GameEntity *vehicle, int seat, ScrStringId name)
{
    Scr_AddEntity(vehicle);
    Scr_AddInt(kInst, seat);
    Scr_Notify(player, name, 2);
    Scr_AddEntity(player);
    Scr_AddInt(kInst, seat);
    Scr_Notify(vehicle, name, 2);
}

// After a rider's seat is emptied: the vehicle's owner is the first rider
// left in a seat it has, and with none left it is ridden no more.
void PassToNextRider(GameEntity *vehicle, const Vehicle &veh)
{
    GameEntity *next = nullptr;
    // Lower seats come first: if the driver leaves while seats 2 and 5 are taken, the rider in
    // seat 2 becomes the owner. He stays in his seat, and the driver flag is not set for him.
    for (int s = 0; s < VEH_SEAT_COUNT && !next; ++s)
    {
        const int occupant = veh.occupant[s];
        if (occupant >= 0 && occupant < ENTITYNUM_NONE && VEH_SeatExists(&VEH_InfoOf(&veh), s))
            next = &g_entities[occupant];
    }
    EntHandle_SetEnt(&vehicle->ownerNum, next);
    if (!next)
        vehicle->s.lerp.eFlags &= ~VEH_ENT_EF_RIDDEN;
}
}   // namespace

namespace
{
// leaving: the player is about to leave the vehicle he rides, so what he
// holds now (his ride, his owner, his seat) does not stand in the way.
VehicleSeatEntry CheckSeatEntry(const GameEntity *vehicle, const GameEntity *player, int seat, const char **text,
                                bool leaving)
{
    // The null and type tests come first because the later ones read through these pointers.
    if (!vehicle || !vehicle->vehicle)
        return Refuse(VEH_SEAT_ENTRY_NOT_VEHICLE, text,
                      va("VEH_LinkPlayer: Entity %i is not a vehicle\n", vehicle ? vehicle->s.number : -1));
    if (!player || !player->client)
        return Refuse(VEH_SEAT_ENTRY_NOT_VEHICLE, text, "VEH_LinkPlayer: Only players can ride vehicles\n");
    if (player->health < 1)
        return Refuse(VEH_SEAT_ENTRY_DEAD, text, "Attempted to link a dead player to a vehicle!\n");
    const Vehicle *veh = vehicle->vehicle;
    const bool inRange = seat >= 0 && seat < VEH_SEAT_COUNT;
    // Must come before the riding test: a player already in this seat is riding too, and
    // VEH_LinkPlayer ignores SEATED but raises an error for RIDING.
    if (!leaving && inRange && veh->occupant[seat] == player->s.number)
        return Refuse(VEH_SEAT_ENTRY_SEATED, text, "");
    const PlayerState &ps = player->client->ps;
    // A player in the middle of a seat change still has his ride and owner, so neither counts
    // against him.
    if (!leaving && !(ps.eFlags & VEH_EF_CHANGING_SEAT))
    {
        if (ps.eFlags & VEH_EF_RIDING)
            return Refuse(VEH_SEAT_ENTRY_RIDING, text, "VEH_LinkPlayer: Player is already using a vehicle\n");
        if (EntHandle_GetEnt(&player->ownerNum))
            return Refuse(VEH_SEAT_ENTRY_OWNED, text, "VEH_LinkPlayer: Player already has an owner\n");
    }
    // A seat the definition lacks has nowhere to record its rider.
    if (!inRange || !VEH_SeatExists(&VEH_InfoOf(veh), seat))
        return Refuse(VEH_SEAT_ENTRY_NO_SEAT, text, "VEH_LinkPlayer: No valid seat to attach player too\n");
    if (veh->bones.seat[seat] < 0)
        return Refuse(VEH_SEAT_ENTRY_NO_BONE, text,
                      va("VEH_LinkPlayer: Trying to use vehicle without a bone [%s] \n", veh_seatTags[seat]));
    const int occupant = veh->occupant[seat];
    // A leaving player's own seat counts as free, since the unlink empties it before he is linked
    // again.
    if (occupant != VEH_ENTNUM_NONE && !(leaving && occupant == player->s.number))
        return Refuse(VEH_SEAT_ENTRY_TAKEN, text,
                      va("VEH_LinkPlayer: Trying to get in seat [%s] that is already occupied\n", veh_seatTags[seat]));
    return VEH_SEAT_ENTRY_OK;
}
}   // namespace

VehicleSeatEntry VEH_CheckSeatEntry(const GameEntity *vehicle, const GameEntity *player, int seat, const char **text)
{
    return CheckSeatEntry(vehicle, player, seat, text, false);
}

void VEH_LinkPlayer(GameEntity *vehicle, GameEntity *player, int seat)
{
    const char *text = nullptr;
    // A dead player only prints a message and a seated one is ignored; other refusals drop the
    // game with an error. The code below relies on Com_Error not returning.
    switch (VEH_CheckSeatEntry(vehicle, player, seat, &text))
    {
    case VEH_SEAT_ENTRY_OK:
        break;
    case VEH_SEAT_ENTRY_DEAD:
        Com_PrintError(CON_CHANNEL_ERROR, "%s", text);
        return;
    case VEH_SEAT_ENTRY_SEATED:
        return;
    default:
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", text);
    }
    Vehicle *veh = vehicle->vehicle;
    const VehicleInfo &info = VEH_InfoOf(veh);
    GameClient *client = player->client;
    PlayerState *ps = &client->ps;

    const Vec3 angles = SeatAngles(vehicle, seat);
    Matrix43 tag;
    VEH_WorldBone(vehicle, veh->bones.seat[seat], &tag);
    const float origin[3] = {tag.row[3].x, tag.row[3].y, tag.row[3].z};
    G_SetClientOrigin(origin, player);
    SetRiderView(player, angles);

    // A seat change arrives here without an unlink, so the link state of the old seat is cleared
    // first; the seated flag is set again further down.
    ps->linkFlags &= ~VEH_LINKFLAG_SEATED;
    ps->pm_flags &= ~kPmfLinkedFreeLook;
    client->linkState[1] = 0;

    const ScrStringId tagName = Scr_FindString(veh_seatTags[seat], kInst);
    if (!G_EntLinkToTag(player, vehicle, tagName))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "VEH_LinkPlayer: Cannot link to vehicle bone [%s]\n",
                  veh_seatTags[seat]);

    // A vehicle whose turret was aimed at this player gives up the target, or it would keep aiming
    // at its own rider. The target may be known by handle or by entity number, so both are tested.
    if (EntHandle_GetEnt(&veh->targetEnt) == player || veh->turretTargetEnt == player->s.number)
    {
        veh->turretHasTarget = 0;
        veh->turretTargetEnt = VEH_ENTNUM_NONE;
        EntHandle_SetEnt(&veh->targetEnt, nullptr);
    }

    // A seat change leaves the seat the player had.
    for (int32_t &occupant : veh->occupant)
    {
        if (occupant == player->s.number)
            occupant = VEH_ENTNUM_NONE;
    }
    // Set only after the loop, which would otherwise clear the new seat along with the old one.
    veh->occupant[seat] = player->s.number;
    // Only the driver takes over ownership here; a gunner or passenger who gets in leaves the
    // owner as it was.
    if (seat == VEH_SEAT_DRIVER)
    {
        veh->flags |= VEH_FLAG_DRIVER;
        EntHandle_SetEnt(&vehicle->ownerNum, player);
    }
    vehicle->s.lerp.eFlags |= VEH_ENT_EF_RIDDEN;
    player->s.lerp.u.player.vehicleType = info.type;
    player->s.lerp.u.player.vehicleSeat = seat;
    EntHandle_SetEnt(&player->ownerNum, vehicle);
    player->s.otherEntityNum = vehicle->s.number;

    ps->eFlags |= VEH_EF_SEATED;
    ps->viewlocked_entNum = vehicle->s.number;
    ps->linkFlags |= VEH_LINKFLAG_SEATED;
    ps->vehicleType = info.type;
    ps->vehiclePos = seat;
    // The order is lowest and highest pitch, then lowest and highest yaw. This free range is the
    // default; the gunner and driver branches below narrow it and so must come later.
    const float freeArcs[4] = {-180.0f, 180.0f, -180.0f, 180.0f};
    for (int i = 0; i < 4; ++i)
        client->linkArcs[i] = freeArcs[i];
    G_SetViewAngleClampFromLink(ps, freeArcs, angles);

    if (IsGunnerSeat(seat))
    {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        // Replaces the barrel view given above: a gunner starts at zero angles, with his weapon's
        // arcs as the clamp.
        G_SetClientViewAngles(player, zero);
        SetGunnerArcs(ps, info.gunnerWeaponIndex[seat - VEH_SEAT_FIRST_GUNNER]);
    }
    else if (seat == VEH_SEAT_DRIVER && info.turretClampPlayerView)
    {
        // The upward and rightward spans are negated to form the lower bounds: up 20, down 10,
        // right 45 and left 60 give -20, 10, -45, 60. They are measured from the vehicle's angles,
        // not from the barrel's.
        const float arcs[4] = {-info.turretVertSpanUp, info.turretVertSpanDown, -info.turretHorizSpanRight,
                               info.turretHorizSpanLeft};
        G_SetViewAngleClampFromLink(ps, arcs, veh->angles);
    }
    // Comes last, so that scripts woken by it find the seat, owner and flags complete.
    NotifyBoth(player, vehicle, seat, scr_const.enter_vehicle);
}

// False means a refusal, with its text in refusal if the caller gave one. A non-player, a dead
// player and one already in the seat give true although nothing is done.
bool VEH_UseVehicleSeat(GameEntity *vehicle, GameEntity *player, int seat, const char **refusal)
{
    if (!player || !player->client)
        return true;
    PlayerState *ps = &player->client->ps;
    // A rider on a turret does not count as leaving, so his present ride still stands in the way
    // of a new one.
    const bool leaves = (ps->eFlags & VEH_EF_RIDING) && !(ps->eFlags & VEH_EF_ON_TURRET);
    const char *text = nullptr;
    const VehicleSeatEntry why = CheckSeatEntry(vehicle, player, seat, &text, leaves);
    if (why == VEH_SEAT_ENTRY_DEAD)
    {
        // As for any link: the message alone.
        Com_PrintError(CON_CHANNEL_ERROR, "%s", text);
        return true;
    }
    if (why == VEH_SEAT_ENTRY_SEATED)
        return true;
    if (why != VEH_SEAT_ENTRY_OK)
    {
        if (refusal)
            *refusal = text;
        return false;
    }
    // The check has passed by now, so the player is not put out for a seat he cannot have. A rider
    // who asks for the seat he already holds also gets here, and is unlinked and linked again.
    if (leaves)
        VEH_UnlinkPlayer(player, ps);
    VEH_LinkPlayer(vehicle, player, seat);
    return true;
}

// The box is in the model's own space: the union of its collision surfaces, or its general bounds
// if it has none. Without a model the result is false and the outputs are untouched, so callers
// need their own fallback.
bool VEH_GetModelBox(const GameEntity *vehicle, Vec3 *mins, Vec3 *maxs)
{
    const XModel *model = vehicle->model ? G_GetModel(vehicle->model) : nullptr;
    if (!model)
        return false;
    if (model->numCollSurfs > 0 && model->collSurfs)
    {
        *mins = model->collSurfs[0].mins;
        *maxs = model->collSurfs[0].maxs;
        for (int i = 1; i < model->numCollSurfs; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                (*mins)[k] = fminf((*mins)[k], model->collSurfs[i].mins[k]);
                (*maxs)[k] = fmaxf((*maxs)[k], model->collSurfs[i].maxs[k]);
            }
        }
    }
    else
    {
        XModelGetBounds(model, mins, maxs);
    }
    return true;
}

// Returns true if the point was already outside. Only x and y in the vehicle's frame decide that,
// so a point high above the roof still counts as inside; out receives the nearest point of the
// box, or of a side face.
bool VEH_PushOutOfModelBox(const Vec3 &point, const GameEntity *vehicle, Vec3 *out)
{
    Vec3 mins{0, 0, 0}, maxs{0, 0, 0};
    if (!VEH_GetModelBox(vehicle, &mins, &maxs))
        mins = maxs = Vec3{0, 0, 0};
    Axis3 axis;
    AnglesToAxis(vehicle->currentAngles, axis);
    const Vec3 rel = Vec3Sub(point, vehicle->currentOrigin);
    Vec3 local{Vec3Dot(rel, axis[0]), Vec3Dot(rel, axis[1]), Vec3Dot(rel, axis[2])};
    // Strict comparisons put a point on a face outside. The empty box of a vehicle without a model
    // thus contains nothing, and out becomes the vehicle's origin.
    const bool insideX = local.x > mins.x && local.x < maxs.x;
    const bool insideY = local.y > mins.y && local.y < maxs.y;
    for (int k = 0; k < 3; ++k)
        local[k] = fminf(fmaxf(local[k], mins[k]), maxs[k]);
    const bool inside = insideX && insideY;
    if (inside)
    {
        // Out through the nearest of the four side faces.
        const float gaps[4] = {local.x - mins.x, maxs.x - local.x, local.y - mins.y, maxs.y - local.y};
        // In a box of x -100 to 100 and y -40 to 40, the point (80, 30) has gaps 180, 20, 70 and
        // 10. Face 3 is nearest, so y (3 / 2 = 1) becomes 40. On a tie the earlier face stays.
        int nearest = 0;
        for (int f = 1; f < 4; ++f)
            nearest = gaps[f] < gaps[nearest] ? f : nearest;
        const float faces[4] = {mins.x, maxs.x, mins.y, maxs.y};
        local[nearest / 2] = faces[nearest];
    }
    Vec3 world = vehicle->currentOrigin;
    for (int i = 0; i < 3; ++i)
        world = Vec3Mad(world, local[i], axis[i]);
    *out = world;
    return !inside;
}

// Writes out only on success, so VEH_UnlinkPlayer can try one entry point after another and keep
// its fallback if all fail.
bool VEH_FindExitPosition(GameEntity *vehicle, int entryPoint, const GameEntity *player, Vec3 *out)
{
    Matrix43 m;
    if (!vehicle->vehicle || entryPoint < 0 || entryPoint >= VEH_ENTRY_POINT_COUNT ||
        !VEH_WorldBone(vehicle, vehicle->vehicle->bones.entryPoint[entryPoint], &m))
        return false;
    Vec3 p = m.row[3];
    p.z += kExitRise;
    Vec3 surface;
    if (!VEH_PushOutOfModelBox(p, vehicle, &surface))
    {
        // The face gives only the direction, and the distance is fixed: on a level vehicle a point
        // 10 units inside a side face ends 90 units beyond it.
        Vec2 away{surface.x - p.x, surface.y - p.y};
        Vec2Normalize(away);
        p.x += away.x * kExitPushOut;
        p.y += away.y * kExitPushOut;
    }
    Vec3 start = vehicle->currentOrigin;
    start.z += kExitRise;
    // The player's own trace passes the player and his owner, the vehicle.
    TraceResult trace;
    // The path from the vehicle to the exit must be wholly free, which rules out an exit behind a
    // wall.
    G_TraceCapsule(&trace, start, player->mins, player->maxs, p, player->s.number, player->clipmask);
    if (trace.fraction < 1.0f || trace.startsolid || trace.allsolid)
        return false;
    const Vec3 below{p.x, p.y, p.z - kExitRise};
    // Takes back the rise until something is met: a fraction of 0.5 sets the player 15 units down.
    // With nothing below he is left at the full 30, and the exit is still accepted.
    G_TraceCapsule(&trace, p, player->mins, player->maxs, below, player->s.number, player->clipmask);
    *out = Vec3{p.x, p.y, p.z - kExitRise * trace.fraction};
    return true;
}

void VEH_UnlinkPlayer(GameEntity *player, PlayerState *ps)
{
    if (!(ps->eFlags & VEH_EF_RIDING))
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "VEH_UnlinkPlayer: Player is not using a vehicle or turret attached to vehicle\n");
    GameEntity *vehicle = EntHandle_GetEnt(&player->ownerNum);
    if (!vehicle)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "VEH_UnlinkPlayer: Player doesn't has an owner.\n");
    Vehicle *veh = vehicle->vehicle;
    const int seat = VEH_GetOccupantSeat(vehicle, player);
    // A plane may carry a player without a seat; seat is then -1, which is why its uses below are
    // guarded.
    if (!veh || (seat < 0 && VEH_InfoOf(veh).type != VEH_PLANE))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "VEH_UnlinkPlayer: Player is not in a vehicle seat\n");

    // The fallback is the top of the vehicle's box, above its origin. The search must run while
    // the player still has his owner, because his traces pass through the vehicle on that account.
    Vec3 exit = vehicle->currentOrigin;
    exit.z += veh->maxs.z;
    for (int e = 0; e < VEH_ENTRY_POINT_COUNT; ++e)
    {
        if (VEH_FindExitPosition(vehicle, e, player, &exit))
            break;
    }

    if (seat >= 0)
        veh->occupant[seat] = VEH_ENTNUM_NONE;
    if (seat == VEH_SEAT_DRIVER)
        veh->flags &= ~VEH_FLAG_DRIVER;
    // The seat must be empty by now, or the leaving player could be chosen as the owner again.
    PassToNextRider(vehicle, *veh);

    // Off the tag first: the unlink keeps the seat's placement, which the exit then replaces.
    G_EntUnlink(player);
    EntHandle_SetEnt(&player->ownerNum, nullptr);
    const float origin[3] = {exit.x, exit.y, exit.z};
    G_SetClientOrigin(origin, player);
    SetRiderView(player, Vec3{ps->viewangles[0], ps->viewangles[1], 0.0f});
    vehicle->currentAngles.x = 0.0f;
    player->client->linkViewFraction = 0.0f;
    ps->eFlags &= ~VEH_EF_LEFT;
    ps->linkFlags &= ~VEH_LINKFLAG_SEATED;
    ps->viewlocked_entNum = VEH_ENTNUM_NONE;
    // Linked again once the exit is set, so that the world finds the player at his new place.
    SV_LinkEntity(player);

    Matrix43 barrel;
    // A gunner leaves looking along his barrel, in place of the view kept above. The seat test
    // comes first and keeps a seat of -1 from indexing the barrels.
    if (IsGunnerSeat(seat) && VEH_WorldBone(vehicle, veh->bones.gunnerBarrel[seat - VEH_SEAT_FIRST_GUNNER], &barrel))
        SetRiderView(player, AnglesOf(barrel));
    NotifyBoth(player, vehicle, seat, scr_const.exit_vehicle);
}

// Searches the whole pool by entity number, so it works without the rider's owner being known. The
// rider's own fields are not changed.
void VEH_ForgetRider(const GameEntity *rider)
{
    const int num = rider->s.number;
    for (Vehicle &veh : g_vehicles)
    {
        if (veh.entNum < 0 || veh.entNum >= ENTITYNUM_NONE)
            continue;
        bool held = false;
        for (int s = 0; s < VEH_SEAT_COUNT; ++s)
        {
            if (veh.occupant[s] != num)
                continue;
            veh.occupant[s] = VEH_ENTNUM_NONE;
            if (s == VEH_SEAT_DRIVER)
                veh.flags &= ~VEH_FLAG_DRIVER;
            held = true;
        }
        GameEntity *vehicle = &g_entities[veh.entNum];
        // The entity must still point back to this record, otherwise the owner of an unrelated
        // entity would be changed.
        if (held && vehicle->vehicle == &veh)
            PassToNextRider(vehicle, veh);
    }
}

void VEH_HandlePlayerVehicleAction(PlayerState *ps, GameEntity *player, int action)
{
    if (action != 2)
        return;
    GameEntity *vehicle = EntHandle_GetEnt(&player->ownerNum);
    if (!vehicle || !vehicle->vehicle)
        return;
    // Below stage 8 the action completes a seat change into vehiclePos; from 8 on it takes the
    // player out, unless he is on a turret.
    if (ps->vehicleAnimStage < 8)
    {
        // Link first and clear the flag after: without VEH_EF_CHANGING_SEAT the check would refuse
        // a player who is still riding, and that refusal is an error.
        VEH_LinkPlayer(vehicle, player, ps->vehiclePos);
        ps->eFlags &= ~VEH_EF_CHANGING_SEAT;
        ps->vehicleAnimStage = 0;
        ps->vehicleAnimBoneIndex = 0;
        return;
    }
    if (!(ps->eFlags & VEH_EF_ON_TURRET))
        VEH_UnlinkPlayer(player, ps);
}

bool G_IsPlayerInVehicle(const GameEntity *player)
{
    return VEH_IsPlayerInsideVehicle(player);
}

// Null and non-players are ignored, but a player who is not riding runs into the error in
// VEH_UnlinkPlayer.
void G_PlayerLeaveVehicle(GameEntity *player)
{
    if (player && player->client)
        VEH_UnlinkPlayer(player, &player->client->ps);
}
