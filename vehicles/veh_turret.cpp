// The main turret: turned towards its target at the definition's rate inside
// its spans, its state told to scripts every think, and the driver's part:
// the reload events, the "turret_fire" request and the aim ray along his view.
#include "vehicles/veh_turret_local.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
enum
{
    PLAYER_CHANGING_SEATS = 0x10000,   // player-state entity flags
    PLAYER_STEERING = 0x80000,
    PLAYER_NO_TURRET_FIRE_MOVES = 0xc00,   // movement flags
    VEH_BUTTON_ATTACK = 0x1,
    GAS_AIM_DISTANCE = 5000,
};
const float kOnTarget = 1.0f;       // degrees on both axes
const float kGasAimPitchUp = 6.0f;  // degrees

// Where the turret aims: its position, or its entity's origin plus the offset.
Vec3 TurretAimPoint(const Vehicle *veh, const GameEntity *target)
{
    return target ? Vec3Add(target->currentOrigin, veh->turretTargetOffset) : veh->turretTargetPos;
}

void TurretBaseAngles(GameEntity *ent, Vec3 *angles)
{
    Matrix43 base;
    if (!VEH_BoneWorldMatrix(ent, ent->vehicle->bones.turretBase, &base))
    {
        *angles = ent->vehicle->angles;
        return;
    }
    Axis3 axis = {{base.row[0], base.row[1], base.row[2]}};
    AxisToAngles(axis, *angles);
}

// The on-target and sight notifies of one aimed step.
void NotifyAim(GameEntity *ent, Vehicle *veh, const GameEntity *target, bool onTarget, const Vec3 &barrel,
               const Vec3 &aim)
{
    if (!onTarget)
    {
        VEH_TurretNotify(ent, scr_const.turret_not_on_target);
        VEH_TurretNotify(ent, scr_const.turret_no_vis);
        return;
    }
    VEH_TurretNotify(ent, scr_const.turret_on_target);
    if (!target)
    {
        VEH_TurretNotify(ent, scr_const.turret_no_vis);
        return;
    }
    const bool clear = G_SightTrace(barrel, aim, ent->s.number, target->s.number, VEH_TURRET_SIGHT_CONTENTS) != 0;
    veh->turretTargetBlocked = clear ? 0 : 1;
    VEH_TurretNotify(ent, clear ? scr_const.turret_on_vistarget : scr_const.turret_no_vis);
}

// The turret's cooldown runs down 50 ms a think; the reload starts when it
// passes below the reload time and ends when it is spent.
void RunReload(GameEntity *ent, Vehicle *veh, const WeaponDef *weapDef)
{
    int32_t &cooldown = veh->turret.fireCooldown;
    if (cooldown <= 0)
        return;
    const int before = cooldown;
    cooldown = before > VEH_THINK_INTERVAL ? before - VEH_THINK_INTERVAL : 0;
    if (before >= weapDef->reloadTime && cooldown < weapDef->reloadTime)
        G_AddEvent(ent, EV_RELOAD_START, 0);
    if (before >= 1 && cooldown < 1)
        G_AddEvent(ent, EV_RELOAD_END, 0);
}

// The driver's aim ray: from a little ahead of his eye along his view (or
// the helicopter's nose while he steers it) to what it meets.
void DriverAim(Vehicle *veh, GameEntity *driver, const WeaponDef *weapDef, const VehicleInfo &info)
{
    const PlayerState &ps = driver->client->ps;
    Vec3 eye, view, right, up;
    G_GetPlayerViewOrigin(&ps, &eye.x);
    BG_GetPlayerViewDirection(&ps, &view, &right, &up);
    Vec3 dir = view;
    if (info.type == VEH_HELICOPTER && (ps.eFlags & PLAYER_STEERING) &&
        Dvar_GetBool("vehHelicopterHeadSwayDontSwayTheTurret"))
        AngleVectors(veh->angles, &dir, nullptr, nullptr);
    const float viewOffset = weapDef->proneOfsF + (weapDef->duckedOfsF - weapDef->proneOfsF) * ps.fWeaponPosFrac;
    const Vec3 start = Vec3Mad(eye, (float)VEH_DRIVER_AIM_NEAR - viewOffset, dir);
    const Vec3 end = Vec3Mad(start, (float)VEH_DRIVER_AIM_RANGE, dir);
    TraceResult trace;
    G_LocationalTrace(&trace, start, end, driver->s.number, VEH_DRIVER_AIM_CONTENTS, nullptr);
    veh->turretTargetPos = Vec3Lerp(start, end, trace.fraction);

    const int gun = info.driverControlledGunPos;
    if (gun < 0 || gun >= VEH_GUNNER_COUNT)
        return;
    VehicleGunnerTarget &target = veh->gunnerTarget[gun];
    target.hasTarget = 1;
    target.entNum = VEH_ENTNUM_NONE;
    target.position = veh->turretTargetPos;
    if (BG_GetWeaponDef(info.gunnerWeaponIndex[gun])->weaponType == WEAPTYPE_GAS)
    {
        // A flame arcs: aim a little above the view.
        const Vec3 raised = {ps.viewangles[0] - kGasAimPitchUp, ps.viewangles[1], ps.viewangles[2]};
        Vec3 forward;
        AngleVectors(raised, &forward, nullptr, nullptr);
        target.position = Vec3Mad(eye, (float)GAS_AIM_DISTANCE, forward);
    }
}
}   // namespace

const VehicleInfo &VEH_TurretInfoOf(const GameEntity *ent)
{
    return veh_infoTable.infos[ent->vehicle->infoIndex];
}

GameEntity *VEH_TargetEntity(int entNum)
{
    return entNum >= 0 && entNum < MAX_GENTITIES && entNum != VEH_ENTNUM_NONE ? &g_entities[entNum] : nullptr;
}

GameEntity *VEH_SeatOccupant(const Vehicle *veh, int seat)
{
    if (seat < 0 || seat >= VEH_SEAT_COUNT)
        return nullptr;
    return VEH_TargetEntity(veh->occupant[seat]);
}

GameEntity *VEH_SeatPlayer(const Vehicle *veh, int seat)
{
    GameEntity *occupant = VEH_SeatOccupant(veh, seat);
    return occupant && occupant->client ? occupant : nullptr;
}

bool VEH_BoneWorldMatrix(GameEntity *ent, int bone, Matrix43 *out)
{
    if (bone < 0)
        return false;
    G_DObjGetWorldBoneMatrix(ent, bone, out);
    return true;
}

Vec3 VEH_AnglesInFrame(const Vec3 &dir, const Axis3 &frame)
{
    const Vec3 local = {Vec3Dot(dir, frame.row[0]), Vec3Dot(dir, frame.row[1]), Vec3Dot(dir, frame.row[2])};
    Vec3 angles;
    Vec3ToAnglesSigned(local, angles);
    return angles;
}

void VEH_TurretNotify(GameEntity *ent, uint16_t name, GameEntity *param)
{
    if (param)
        Scr_AddEntity(param);
    Scr_Notify(ent, name, param ? 1 : 0);
}

void VEH_WindDownAimState(int32_t *aimState)
{
    if (*aimState > VEH_AIM_IDLE)
        --*aimState;
}

void VEH_StepAimState(GameEntity *ent, int32_t *aimState, bool rotating, int gunner)
{
    if (rotating)
    {
        *aimState = VEH_AIM_ROTATING;
        return;
    }
    if (*aimState == VEH_AIM_ROTATING)
    {
        *aimState = VEH_AIM_STOPPED;
        return;
    }
    if (*aimState != VEH_AIM_STOPPED)
        return;
    *aimState = VEH_AIM_IDLE;
    if (gunner >= 0)
        Scr_AddInt(SCRIPTINSTANCE_SERVER, gunner);
    Scr_Notify(ent, scr_const.turret_rotate_stopped, gunner >= 0 ? 1 : 0);
}

bool VEH_ClampAngle(float *angle, float base, float below, float above)
{
    const float offset = AngleDelta(*angle, base);
    if (offset < -below)
    {
        *angle = AngleNormalize180(base - below);
        return true;
    }
    if (offset > above)
    {
        *angle = AngleNormalize180(base + above);
        return true;
    }
    return false;
}

void VEH_AimTurret(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    if (!veh->turretHasTarget || ent->health <= 0)
    {
        VEH_WindDownAimState(&veh->turret.aimState);
        return;
    }
    const GameEntity *target = VEH_TargetEntity(veh->turretTargetEnt);
    const Vec3 aim = TurretAimPoint(veh, target);
    Matrix43 barrelMat;
    if (!VEH_BoneWorldMatrix(ent, veh->bones.barrel, &barrelMat))
        return;
    const Vec3 barrel = barrelMat.row[3];
    const VehicleInfo &info = VEH_TurretInfoOf(ent);

    Vec3 base;
    TurretBaseAngles(ent, &base);
    const GameEntity *driver = VEH_SeatPlayer(veh, 0);
    // A driver aims the turret with his view: its yaw turns with his head
    // unless he steers or flies.
    if (driver && !target && !(driver->client->ps.eFlags & PLAYER_STEERING) &&
        info.type != VEH_HELICOPTER)
        base.y = driver->client->ps.viewangles[1];
    Axis3 frame;
    AnglesToAxis(base, frame);
    const Vec3 desired = VEH_AnglesInFrame(Vec3Sub(aim, barrel), frame);

    LerpEntityStateVehicle &gun = ent->s.lerp.u.vehicle;
    // The turret keeps its world direction while the body turns under it.
    gun.gunYaw = AngleNormalize180(gun.gunYaw - AngleDelta(veh->angles.y, veh->prevAngles.y));
    const float rate = veh->turret.rotScale * info.turretRotRate;
    gun.gunPitch = LinearTrackAngle(desired.x, gun.gunPitch, rate);
    gun.gunYaw = LinearTrackAngle(desired.y, gun.gunYaw, rate);
    if (driver && Dvar_GetBool("vehLockTurretToPlayerView"))
        gun.gunYaw = desired.y;
    const bool pitchClamped = VEH_ClampAngle(&gun.gunPitch, 0.0f, info.turretVertSpanUp, info.turretVertSpanDown);
    const bool yawClamped = VEH_ClampAngle(&gun.gunYaw, 0.0f, info.turretHorizSpanRight, info.turretHorizSpanLeft);

    const float pitchError = fabsf(AngleDelta(desired.x, gun.gunPitch));
    const float yawError = fabsf(AngleDelta(desired.y, gun.gunYaw));
    const bool rotating = (pitchError >= 2.0f && !pitchClamped) || (yawError >= 2.0f && !yawClamped);
    VEH_StepAimState(ent, &veh->turret.aimState, rotating, -1);
    NotifyAim(ent, veh, target, pitchError < kOnTarget && yawError < kOnTarget, barrel, aim);
}

void VEH_UpdateDriverTurret(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = VEH_TurretInfoOf(ent);
    const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
    RunReload(ent, veh, weapDef);
    GameEntity *driver = VEH_SeatPlayer(veh, 0);
    // A vehicle without a turret weapon (the jeep: its gun is the gunner's)
    // has no driver's gun to aim: its missing flash and barrel are no fault.
    if (!driver || (driver->client->ps.eFlags & PLAYER_CHANGING_SEATS) || !ent->s.weapon)
        return;
    if (veh->turret.fireCooldown < 1 && (driver->client->buttons & VEH_BUTTON_ATTACK) &&
        !(driver->client->ps.pm_flags & PLAYER_NO_TURRET_FIRE_MOVES))
        VEH_TurretNotify(ent, scr_const.turret_fire, driver);
    veh->turretHasTarget = 1;
    if (veh->bones.flash[0] < 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Player vehicle has no %s\n", "tag_flash");
    if (veh->bones.barrel < 0 && info.type != VEH_PLANE)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Player vehicle has no tag_barrel\n");
    DriverAim(veh, driver, weapDef, info);
    if (info.type == VEH_PLANE)
        return;
    Matrix43 barrel, flash;
    VEH_BoneWorldMatrix(ent, veh->bones.barrel, &barrel);
    VEH_BoneWorldMatrix(ent, veh->bones.flash[0], &flash);
    if (!G_SightTrace(barrel.row[3], flash.row[3], ent->s.number, driver->s.number, VEH_DRIVER_AIM_CONTENTS))
        veh->turret.flags |= VEH_TURRET_BARREL_BLOCKED;
}

int VEH_GetWeapon(const GameEntity *vehicle)
{
    return vehicle && vehicle->vehicle ? vehicle->s.weapon : 0;
}
