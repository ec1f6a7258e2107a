// The gunner seats: each gun turned where its rider looks or towards its
// target inside its weapon's arcs, heated and cooled as it fires, and fired
// from its flash (or its two flashes, together or in turn).
#include "vehicles/veh_turret_local.h"

#include <math.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
enum
{
    PLAYER_CHANGING_SEATS = 0x10000,
    PLAYER_GAS_FIRING = 0x40,
    VEH_BUTTON_ATTACK = 0x1,
    VEH_BUTTON_DRIVER_GUN = 0x4000,
    PERK_OVERHEAT_REDUCTION = 1 << 23,
    PLANE_LINE_OF_FIRE = 500,
};
const float kHeatMax = 100.0f;
const float kJoltWhenLeft = 0.65f;   // s: a shot jolts again once so little of the last jolt is left
const float kShotJolt = 0.2f;

// The gun's rest: the barrel's base pose in the model.
Vec3 GunnerBaseAngles(GameEntity *ent, int gunner)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    const int bone = ent->vehicle->bones.gunnerBarrel[gunner];
    Vec3 angles = {0, 0, 0};
    if (!obj || bone < 0)
        return angles;
    BoneMatrix base;
    DObjGetBasePoseMatrix(&base, obj, bone);
    QuatToAngles(base.quat, angles);
    // Roll is dropped, as only pitch and yaw are aimed; both are wrapped to match the tracked
    // angles.
    return Vec3{AngleNormalize180(angles.x), AngleNormalize180(angles.y), 0.0f};
}

// The frame a gunner's angles are kept in: the animated body's when there
// is one, else the vehicle's.
void GunnerFrame(GameEntity *ent, Axis3 *frame)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    Matrix43 body;
    // An animated body can turn apart from the vehicle, so its bone gives the frame when there is
    // an animation tree and the bone resolves. VEH_AimGunner turns world directions into gun
    // angles through this frame.
    if (obj && obj->tree && VEH_WorldBone(ent, ent->vehicle->bones.body, &body))
    {
        *frame = Axis3{{body.row[0], body.row[1], body.row[2]}};
        return;
    }
    AnglesToAxis(ent->vehicle->angles, *frame);
}

// The gunner's weapon index, looked up by name the first time it is needed.
int GunnerWeapon(GameEntity *ent, int gunner)
{
    // Not const: the index found is kept in the shared info, so later calls for this vehicle type
    // skip the name search. Zero marks a gun not looked up yet.
    VehicleInfo &info = veh_infoTable.infos[ent->vehicle->infoIndex];
    if (!info.gunnerWeaponIndex[gunner])
    {
        const int weapon = BG_FindWeaponIndexForName(info.gunnerWeapon[gunner]);
        // The cache is one byte wide and zero means unset, so just 1 to 255 can be stored; 256
        // would be cut to 0.
        if (weapon <= 0 || weapon > 255)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Invalid gunner weapon specified for [%s] gunner [%d][%s]\n",
                      info.name, gunner, info.gunnerWeapon[gunner]);
        info.gunnerWeaponIndex[gunner] = (uint8_t)weapon;
    }
    return info.gunnerWeaponIndex[gunner];
}

// Heat rises while the trigger is held and falls otherwise (also while
// firing, for a weapon that cools while firing); full heat silences the gun
// until it has cooled to the weapon's end value.
void UpdateHeat(VehicleGunner &gunner, const WeaponDef *weapDef, const GameEntity *shooter, bool held)
{
    if (!weapDef->overheatWeapon)
        return;
    const float dt = (float)G_LevelFrameMsec();
    // A held gun with coolWhileFiring passes through both halves: in a 50 ms frame with
    // cooldownRate 20 and overheatRate 60, a heat of 10 falls to 9, then rises to 12.
    if (!(held && !weapDef->coolWhileFiring && !gunner.overheated))
    {
        gunner.heat = fmaxf(0.0f, gunner.heat - dt * weapDef->cooldownRate * 0.001f);
        // Release waits for the end value, not for heat just under the maximum; a held trigger
        // would otherwise stutter at the limit.
        if (gunner.heat <= weapDef->overheatEndVal)
            gunner.overheated = 0;
    }
    if (!held || gunner.overheated)
        return;
    float rate = weapDef->overheatRate;
    if (shooter->client && (shooter->client->ps.perks & PERK_OVERHEAT_REDUCTION) && bgdvar.perk_overheatReduction)
        rate *= bgdvar.perk_overheatReduction->current.value;
    gunner.heat += dt * rate * 0.001f;
    if (gunner.heat >= kHeatMax)
    {
        gunner.heat = kHeatMax;
        gunner.overheated = 1;
    }
}

// Whether a plane's gunner would hit the plane itself.
bool ShotHitsOwnPlane(GameEntity *ent, const Matrix43 &flash)
{
    const Vec3 end = Vec3Mad(flash.row[3], (float)PLANE_LINE_OF_FIRE, flash.row[0]);
    float fraction = 1.0f;
    return G_TraceOwnModel(ent, flash.row[3], end, &fraction) && fraction < 1.0f;
}
}   // namespace

void VEH_AimGunners(GameEntity *ent)
{
    const VehicleInfo &info = VEH_TurretInfoOf(ent);
    for (int seat = 1; seat <= VEH_GUNNER_COUNT; ++seat)
    {
        // Seats count from 1 and guns from 0, hence the + 1. The driver's gun is aimed even when
        // it lies beyond numberOfGunners, within the VEH_GUNNER_COUNT seats of the loop.
        if (seat <= info.numberOfGunners || seat == info.driverControlledGunPos + 1)
            VEH_AimGunner(ent, seat - 1);
    }
}

void VEH_AimGunner(GameEntity *ent, int gunner)
{
    if (gunner < 0 || gunner >= VEH_GUNNER_COUNT || Dvar_GetInt("g_connectpaths"))
        return;
    Vehicle *veh = ent->vehicle;
    VehicleGunner &state = veh->gunner[gunner];
    if (ent->health <= 0)
    {
        VEH_WindDownAimState(&state.aimState);
        return;
    }
    Matrix43 barrel;
    if (!VEH_WorldBone(ent, veh->bones.gunnerBarrel[gunner], &barrel))
        return;
    // A reference into the entity state: the angles written at the end are also where the next
    // think's tracking starts.
    LerpEntityStateVehicleGunnerAngles &angles = ent->s.lerp.u.vehicle.gunnerAngles[gunner];
    const Vec3 base = GunnerBaseAngles(ent, gunner);
    const VehicleGunnerTarget &target = veh->gunnerTarget[gunner];
    const GameEntity *targetEnt = VEH_TargetEntity(target.entNum);
    const GameEntity *rider = VEH_SeatPlayer(veh, gunner + 1);
    // With rider cleared, the gun is treated as unmanned below and turns at gunnerRotRate instead
    // of snapping. A plain position target does not do this; the rider's view wins over it.
    if (rider && target.hasTarget && targetEnt)
        rider = nullptr;   // an entity target overrides the rider's view

    // The rest pose stands when nothing aims the gun: an empty gun without a target turns back to
    // it at gunnerRotRate, and a rider who is changing seats puts it there at once.
    Vec3 desired = base;
    Vec3 dir;
    bool aimed = false;
    if (rider && !(rider->client->ps.eFlags & PLAYER_CHANGING_SEATS))
    {
        const float *view = rider->client->ps.viewangles;
        AngleVectors(Vec3{view[0], view[1], 0.0f}, &dir, nullptr, nullptr);
        aimed = true;
    }
    else if (!rider && target.hasTarget)
    {
        // An entity target is followed at its current origin plus the offset. The direction starts
        // at the barrel bone, not at the vehicle's origin.
        const Vec3 point = targetEnt ? Vec3Add(targetEnt->currentOrigin, target.offset) : target.position;
        dir = Vec3Sub(point, barrel.row[3]);
        aimed = true;
    }
    if (aimed)
    {
        Axis3 frame;
        GunnerFrame(ent, &frame);
        desired = VEH_AnglesInFrame(dir, frame);
    }

    float pitch, yaw;
    if (rider)
    {
        // A rider's gun follows his view at once.
        pitch = AngleNormalize180(desired.x);
        yaw = AngleNormalize180(desired.y);
    }
    else
    {
        const float rate = VEH_TurretInfoOf(ent).gunnerRotRate;
        pitch = LinearTrackAngle(desired.x, angles.pitch, rate);
        yaw = LinearTrackAngle(desired.y, angles.yaw, rate);
    }
    const WeaponDef *weapDef = BG_GetWeaponDef(VEH_TurretInfoOf(ent).gunnerWeaponIndex[gunner]);
    // The arcs lie around the rest pose and are applied after tracking, so the clamped angles are
    // the ones stored.
    const bool pitchClamped = VEH_ClampAngle(&pitch, base.x, weapDef->topArc, weapDef->bottomArc);
    const bool yawClamped = VEH_ClampAngle(&yaw, base.y, weapDef->rightArc, weapDef->leftArc);
    angles.pitch = pitch;
    angles.yaw = yaw;

    // An axis counts as turning while it is 2 degrees or more from its goal: a goal of 30 with the
    // gun tracked to 20 leaves 10. A target outside the arcs would keep such a gap for good, hence
    // the clamp tests.
    const bool rotating = (fabsf(AngleDelta(desired.x, pitch)) >= 2.0f && !pitchClamped) ||
                          (fabsf(AngleDelta(desired.y, yaw)) >= 2.0f && !yawClamped);
    VEH_StepAimState(ent, &state.aimState, rotating, gunner);
}

void VEH_GunnersFire(GameEntity *ent)
{
    const int gunners = VEH_TurretInfoOf(ent).numberOfGunners;
    for (int seat = 1; seat <= gunners && seat <= VEH_GUNNER_COUNT; ++seat)
        VEH_GunnerFireThink(ent, seat - 1);
}

// The cooldown and the heat are updated before the tests that leave early, so the gun of an empty
// seat still cools. A shot then needs an occupant who is not changing seats, a held trigger, no
// cooldown left and no overheating.
void VEH_GunnerFireThink(GameEntity *ent, int gunner)
{
    if (gunner < 0 || gunner >= VEH_GUNNER_COUNT || ent->health <= 0)
        return;
    Vehicle *veh = ent->vehicle;
    VehicleGunner &state = veh->gunner[gunner];
    state.fireCooldown = state.fireCooldown > VEH_THINK_INTERVAL ? state.fireCooldown - VEH_THINK_INTERVAL : 0;

    const VehicleInfo &info = VEH_TurretInfoOf(ent);
    // The gun the driver controls belongs to seat 0 and has its own button; the others belong to
    // seat gunner + 1 and the attack button.
    const bool fromDriver = gunner == info.driverControlledGunPos;
    GameEntity *shooter = VEH_SeatOccupant(veh, fromDriver ? 0 : gunner + 1);
    const int buttons = fromDriver ? VEH_BUTTON_DRIVER_GUN : VEH_BUTTON_ATTACK;
    // An occupant without a client never counts as holding the trigger, so this think fires no
    // shot for him.
    const bool held = shooter && shooter->client && (shooter->client->buttons & buttons);
    UpdateHeat(state, BG_GetWeaponDef(info.gunnerWeaponIndex[gunner]), shooter, held);

    if (!shooter || (shooter->client && (shooter->client->ps.eFlags & PLAYER_CHANGING_SEATS)))
        return;
    GunnerWeapon(ent, gunner);
    if (!held || state.fireCooldown != 0 || state.overheated)
        return;
    // VEH_FireGunner does not test the cooldown, so the first call does not hold back the second.
    // With a second flash it switches flashes itself, so two calls use both, and one call per shot
    // makes them take turns.
    VEH_FireGunner(shooter, ent, gunner);
    // Both flashes at once unless they take turns.
    if ((state.flags & VEH_GUNNER_SECOND_FLASH) && !(state.flags & VEH_GUNNER_ALTERNATE))
        VEH_FireGunner(shooter, ent, gunner);
}

void VEH_FireGunner(GameEntity *shooter, GameEntity *ent, int gunner)
{
    if (gunner < 0 || gunner >= VEH_GUNNER_COUNT)
        return;   // the caller names no gunner seat
    if (ent->health <= 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Vehicle must have health to control the turret");
    Vehicle *veh = ent->vehicle;
    VehicleGunner &state = veh->gunner[gunner];
    const int weapon = GunnerWeapon(ent, gunner);
    if (state.flags & VEH_GUNNER_NO_FIRE)
        return;
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    const int type = weapDef->weaponType;
    if (type != WEAPTYPE_BULLET && type != WEAPTYPE_PROJECTILE && type != WEAPTYPE_GAS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Vehicle gunners only support bullet weapons and projectile weapons\n");
    // Without a shooter from the caller, the shot is credited to the seat's occupant, or to the
    // vehicle itself when the seat is empty, so shooter is not null below.
    if (!shooter)
        shooter = VEH_SeatOccupant(veh, gunner + 1);
    if (!shooter)
        shooter = ent;
    if (shooter->client)
        G_MarkWeaponUsed(shooter->s.number, weapDef);

    const VehicleInfo &info = VEH_TurretInfoOf(ent);
    const bool flying = info.type == VEH_PLANE || info.type == VEH_HELICOPTER;
    // Ground vehicles must have the flash tag: a missing one is a script error and no shot. Flying
    // ones skip this test and the jolt.
    if (!flying)
    {
        Matrix43 flash;
        if (!VEH_WorldBone(ent, veh->bones.gunnerFlash[gunner], &flash))
        {
            Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "Missing tag_flash_gunner%i for [%s]\n", gunner + 1, info.name);
            return;
        }
        if (veh->jolt.timeLeft < kJoltWhenLeft)
            VEH_JoltBody(ent, Vec3Negate(flash.row[0]), kShotJolt, 0.0f, 0.0f);
    }
    // The switch comes before the choice, so a gun whose alternateFlash starts at 0 fires its
    // first shot from the second flash, if that bone exists.
    if (state.flags & VEH_GUNNER_SECOND_FLASH)
        state.alternateFlash = !state.alternateFlash;
    const bool second = state.alternateFlash && veh->bones.gunnerFlash2[gunner] >= 0;
    const int bone = second ? veh->bones.gunnerFlash2[gunner] : veh->bones.gunnerFlash[gunner];
    // The guns' events must be consecutive in both groups: gun 1 on its second flash sends
    // EV_FIRE_GUNNER_1A + 1.
    const int event = (second ? EV_FIRE_GUNNER_1A : EV_FIRE_GUNNER_1) + gunner;
    Matrix43 flash;
    if (!VEH_WorldBone(ent, bone, &flash))
        G_DObjGetWorldBoneMatrix(ent, 0, &flash);   // a flying gun without its tag fires from the vehicle
    // Leaving here sets no cooldown and sends no event, so a held trigger tries again next think.
    if (info.type == VEH_PLANE && ShotHitsOwnPlane(ent, flash))
        return;

    WeaponFireParms wp = {};
    wp.forward = flash.row[0];
    wp.right = Vec3Negate(flash.row[1]);
    wp.up = flash.row[2];
    wp.muzzleTrace = flash.row[3];
    wp.gunForward = flash.row[0];
    wp.weapDef = weapDef;
    const float spread = shooter->client ? weapDef->playerSpread : weapDef->aiSpread;
    if (type == WEAPTYPE_BULLET)
    {
        const BulletWeaponParams bullet = {weapDef, wp.muzzleTrace, wp.forward, wp.right, wp.up};
        Bullet_Fire(shooter, spread, &bullet, ent, G_LevelTime());
    }
    else if (type == WEAPTYPE_PROJECTILE)
    {
        G_FireRocketLauncher(&wp, spread, shooter, weapon, veh->velocity, nullptr, Vec3{0, 0, 0});
    }
    else
    {
        if (shooter->client)
            shooter->client->ps.eFlags |= PLAYER_GAS_FIRING;
        ent->flags |= PLAYER_GAS_FIRING;
        G_FireFlamethrower(&wp, shooter);
    }
    G_AddEvent(ent, event, shooter->s.number);
    state.fireCooldown = weapDef->fireTime;
}

// The seat counts from 1. A gun without a flash bone answers with its barrel, and origin and
// forward are written just on success.
bool VEH_GetGunnerBone(GameEntity *vehicle, int seat, Vec3 *origin, Vec3 *forward)
{
    if (!vehicle || !vehicle->vehicle || seat < 1 || seat > VEH_GUNNER_COUNT)
        return false;
    const VehicleBones &bones = vehicle->vehicle->bones;
    const int bone = bones.gunnerFlash[seat - 1] >= 0 ? bones.gunnerFlash[seat - 1] : bones.gunnerBarrel[seat - 1];
    Matrix43 mat;
    if (!VEH_WorldBone(vehicle, bone, &mat))
        return false;
    *origin = mat.row[3];
    *forward = mat.row[0];
    return true;
}
