// The vehicle methods of the turret and the gunners: where they aim, what
// the vehicle's weapon is, firing it (one barrel, or a quad barrel's pairs in
// turn) and the gunners' fire state. The turret code turns and fires the
// guns each think from what these leave in the record.
#include "vehicles/veh_methods_local.h"

#include <math.h>
#include <stdint.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/veh_turret_local.h"

// VehicleCmd_FireWeapon adds the pair number, 0 or 1, to EV_FIRE_QUADBARREL_1 to get the event, so
// the second event must directly follow the first: 45 + 1 = 46.
static_assert(EV_FIRE_WEAPON == 28 && EV_FIRE_QUADBARREL_1 == 45 && EV_FIRE_QUADBARREL_2 == 46,
              "the vehicle's shot events");

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The two 0x40 values do not clash: ENT_FLAG_FIRING belongs to the entity's flags and
// PLAYER_GAS_FIRING to the player state's eFlags.
enum
{
    ENT_FLAG_FIRING = 0x40,
    ENT_FLAG_TURRET_TARGET = 0x800000,
    PLAYER_GAS_FIRING = 0x40,
    PERK_VEHICLE_RELOAD = 27,
    QUAD_SLOTS = 4,
};

// Names for the error text, in the slot order of the record's flash bones: slots 0 and 1 are the
// first pair, 2 and 3 the second.
const char *const kFlashTags[QUAD_SLOTS] = {"tag_flash", "tag_flash_11", "tag_flash_2", "tag_flash_22"};

// Which pair of a quad barrel fires next, per record. Not saved: after a
// load, and for a vehicle new in the record, the first pair fires first.
int32_t quadToggle[VEH_MAX_VEHICLES];

// The slot is the record's place in g_vehicles, so veh must point into that array. The mask leaves
// a valid index unchanged only while VEH_MAX_VEHICLES is a power of two. A reference is returned
// so that callers can flip the value in place.
int32_t &QuadToggle(const Vehicle *veh)
{
    return quadToggle[(veh - g_vehicles) & (VEH_MAX_VEHICLES - 1)];
}

// For error messages: a targetname of 0 means the entity has no name and gives empty text, so the
// result can be printed without a test.
const char *NameOf(const GameEntity *ent)
{
    return ent->targetname ? Scr_StringFromId(ent->targetname, kInst) : "";
}

// The turret's target methods do nothing while scripts locked the turret.
GameEntity *UnlockedVehicle(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    // A locked turret gives null just as a wrong entity does, and no error is raised here for the
    // lock. The gunner methods below do not come through here, so the lock does not stop them.
    return ent && !(ent->vehicle->flags & VEH_FLAG_TURRET_LOCKED) ? ent : nullptr;
}

// Raises the script error itself, so a caller only has to return on false. Health of exactly 0
// already counts as dead.
bool CheckTurretHealth(const GameEntity *ent)
{
    if (ent->health > 0)
        return true;
    Scr_Error(kInst, "Vehicle must have health to control the turret", false);
    return false;
}

// All four fields are written on every call, so nothing of the former target survives. A target
// with VEH_ENTNUM_NONE is a fixed position; one with an entity number carries an offset and a zero
// position.
void SetGunnerTarget(VehicleGunnerTarget &target, bool has, const GameEntity *ent, const Vec3 &position,
                     const Vec3 &offset)
{
    target.hasTarget = has;
    target.entNum = ent ? ent->s.number : VEH_ENTNUM_NONE;
    target.position = position;
    target.offset = offset;
}

// An owner counts only if it is a client, so callers may use owner->client once the result is not
// null.
GameEntity *OwnerPlayer(GameEntity *ent)
{
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    return owner && owner->client ? owner : nullptr;
}

// The direction of an aimed shot: towards the turret's target position
// within the weapon's aim padding, or along the nose of a plane (or of a
// helicopter its driver steers while the turret does not sway with it).
Vec3 ShotDirection(GameEntity *ent, const Matrix43 &flash, const WeaponDef *weapDef)
{
    const Vehicle *veh = ent->vehicle;
    const int type = VEH_TurretInfoOf(ent).type;
    const GameEntity *driver = VEH_SeatPlayer(veh, VEH_SEAT_DRIVER);
    Vec3 dir;
    // The driver is tested before its client is read, since the seat may be empty.
    if (type == VEH_PLANE || (type == VEH_HELICOPTER && Dvar_GetBool("vehHelicopterHeadSwayDontSwayTheTurret") &&
                              driver && (driver->client->ps.eFlags & VEH_PS_STEERING)))
    {
        // Roll is left out: the nose direction depends on pitch and yaw alone.
        const Vec3 nose = {ent->currentAngles.x, ent->currentAngles.y, 0.0f};
        AngleVectors(nose, &dir, nullptr, nullptr);
        return dir;
    }
    Axis3 axis = {{flash.row[0], flash.row[1], flash.row[2]}};
    Vec3 tagAngles, toTarget;
    AxisToAngles(axis, tagAngles);
    // Row 3 of the bone's matrix is its position, so this is the line from the muzzle to the
    // target.
    Vec3ToAngles(Vec3Sub(veh->turretTargetPos, flash.row[3]), toTarget);
    Vec3 angles = tagAngles;
    for (int i = 0; i < 2; ++i)
    {
        const float pad = weapDef->aimPadding;
        // Normalizing the difference again gives the short way round. With the tag at yaw 10, the
        // target at 350 and a padding of 5, the difference is -20, is held to -5, and the shot
        // leaves at yaw 5. With a padding of 0 the shot follows the bone exactly.
        const float diff = AngleNormalize180(AngleNormalize180(toTarget[i]) - AngleNormalize180(tagAngles[i]));
        angles[i] += fminf(fmaxf(diff, -pad), pad);
    }
    angles.z = 0.0f;
    AngleVectors(angles, &dir, nullptr, nullptr);
    return dir;
}

// One shot of the vehicle's weapon from the flash bone; the projectile's
// missile, or null.
GameEntity *FireShot(GameEntity *ent, GameEntity *shooter, const WeaponDef *weapDef, const Matrix43 &flash,
                     bool aimed, GameEntity *target, const Vec3 &targetOffset)
{
    Vehicle *veh = ent->vehicle;
    WeaponFireParms wp = {};
    wp.forward = flash.row[0];
    // The matrix's second row points left, so it is negated to give right.
    wp.right = Vec3Negate(flash.row[1]);
    wp.up = flash.row[2];
    if (aimed)
    {
        Vec3 angles;
        // Going through angles and back rebuilds right and up square to the new forward, without
        // roll. Replacing forward alone would leave the other two axes at the bone's old
        // direction.
        Vec3ToAngles(ShotDirection(ent, flash, weapDef), angles);
        AngleVectors(angles, &wp.forward, &wp.right, &wp.up);
    }
    // A blocked barrel has its muzzle pulled back by the barrel's length along the shot.
    // VehicleCmd_FireWeapon does not aim a blocked barrel, so forward is then the bone's own
    // direction.
    wp.muzzleTrace = flash.row[3];
    if (veh->turret.flags & VEH_TURRET_BARREL_BLOCKED)
        wp.muzzleTrace = Vec3Mad(wp.muzzleTrace, -veh->turret.barrelLength, wp.forward);
    // Stays along the bone even when an aimed shot has turned forward.
    wp.gunForward = flash.row[0];
    wp.weapDef = weapDef;
    const int weapon = ent->s.weapon;
    switch (weapDef->weaponType)
    {
    case WEAPTYPE_BULLET:
    {
        // Players and everyone else, the empty vehicle included, have separate spreads. A bullet
        // leaves no entity behind, hence the null result.
        const float spread = shooter->client ? weapDef->playerSpread : weapDef->aiSpread;
        const BulletWeaponParams bullet = {weapDef, wp.muzzleTrace, wp.forward, wp.right, wp.up};
        Bullet_Fire(shooter, spread, &bullet, ent, G_LevelTime());
        return nullptr;
    }
    case WEAPTYPE_PROJECTILE:
        // The vehicle's own velocity is handed over so that the missile can carry it along.
        return G_FireRocketLauncher(&wp, weapDef->adsSpread, shooter, weapon, veh->velocity, target, targetOffset);
    case WEAPTYPE_BOMB:
        return VEH_FireBomb(&wp, weapDef->adsSpread, shooter, weapon, veh->velocity, target, targetOffset);
    default:   // gas
        // Only gas gets here, because VehicleCmd_FireWeapon has refused every other type. The
        // marks on the vehicle and its entity outlast the call, until VehicleCmd_StopFireWeapon
        // clears them.
        veh->flags |= VEH_FLAG_GAS_FIRING;
        ent->flags |= ENT_FLAG_FIRING;
        if (shooter->client)
            shooter->client->ps.eFlags |= PLAYER_GAS_FIRING;
        G_FireFlamethrower(&wp, shooter);
        return nullptr;
    }
}
}   // namespace

// The toggle lives outside the record, so resetting the record's fields would not touch it. This
// call is needed when a record goes to a new vehicle.
void VEH_ResetQuadToggle(const Vehicle *veh)
{
    QuadToggle(veh) = 0;
}

// Stand-in until the game fires bombs: a bomb leaves as a rocket of the bomb's weapon.
GameEntity *VEH_FireBomb(const WeaponFireParms *wp, float spread, GameEntity *shooter, int weapon,
                         const Vec3 &addVelocity, GameEntity *target, const Vec3 &targetOffset)
{
    return G_FireRocketLauncher(wp, spread, shooter, weapon, addVelocity, target, targetOffset);
}

void VehicleCmd_SetTurretTargetVec(scr_entref_t entref)
{
    GameEntity *ent = UnlockedVehicle(entref);
    if (!ent)
        return;
    Vehicle *veh = ent->vehicle;
    if (veh->flags & VEH_FLAG_DRIVER)
    {
        Scr_Error(kInst, "Can't set target position on player's vehicle", false);
        return;
    }
    Vec3 position;
    if (!CheckTurretHealth(ent) || !VEH_MethodVector(0, &position))
        return;
    // VEH_ENTNUM_NONE is what marks the target as a fixed point, and the aimed shot in
    // VehicleCmd_FireWeapon depends on it.
    veh->turretHasTarget = 1;
    veh->turretTargetEnt = VEH_ENTNUM_NONE;
    veh->turretTargetPos = position;
    veh->turretTargetOffset = Vec3{0, 0, 0};
}

void VehicleCmd_SetTurretTargetEnt(scr_entref_t entref)
{
    GameEntity *ent = UnlockedVehicle(entref);
    GameEntity *target = nullptr;
    if (!ent || !CheckTurretHealth(ent) || !VEH_MethodEntityOrNone(0, &target))
        return;
    // Read before anything is written, so a bad offset leaves the earlier target whole.
    Vec3 offset = {0, 0, 0};
    if (Scr_GetNumParam(kInst) > 1 && !VEH_MethodVector(1, &offset))
        return;
    Vehicle *veh = ent->vehicle;
    veh->turretHasTarget = 1;
    veh->turretTargetEnt = target ? target->s.number : VEH_ENTNUM_NONE;
    if (target)
        target->flags |= ENT_FLAG_TURRET_TARGET;
    veh->turretTargetOffset = offset;
    veh->turretTargetPos = Vec3{0, 0, 0};
}

void VehicleCmd_ClearTurretTarget(scr_entref_t entref)
{
    GameEntity *ent = UnlockedVehicle(entref);
    if (!ent)
        return;
    Vehicle *veh = ent->vehicle;
    // While a player drives, the has-target mark is left as it is and only the entity, position
    // and offset are reset. Unlike the two set methods, this raises no error for a driven vehicle.
    if (!(veh->flags & VEH_FLAG_DRIVER))
        veh->turretHasTarget = 0;
    veh->turretTargetEnt = VEH_ENTNUM_NONE;
    veh->turretTargetPos = Vec3{0, 0, 0};
    veh->turretTargetOffset = Vec3{0, 0, 0};
}

void VehicleCmd_SetGunnerTargetVec(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // The gunner is optional and defaults to the first, index 0.
    const int gunner = Scr_GetNumParam(kInst) > 1 ? VEH_MethodGunnerIndex(1, "SetGunnerTargetVec") : 0;
    Vec3 position;
    // A negative gunner means the index was refused. It is tested first so that it never reaches
    // the array.
    if (gunner < 0 || !VEH_MethodVector(0, &position))
        return;
    SetGunnerTarget(ent->vehicle->gunnerTarget[gunner], true, nullptr, position, Vec3{0, 0, 0});
}

void VehicleCmd_SetGunnerTargetEnt(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    const unsigned params = Scr_GetNumParam(kInst);
    // The gunner is the third argument here, after the offset, so a script must pass an offset to
    // choose a gunner.
    const int gunner = params > 2 ? VEH_MethodGunnerIndex(2, "SetGunnerTargetEnt") : 0;
    GameEntity *target = nullptr;
    Vec3 offset = {0, 0, 0};
    if (gunner < 0 || !VEH_MethodEntityOrNone(0, &target) || (params > 1 && !VEH_MethodVector(1, &offset)))
        return;
    SetGunnerTarget(ent->vehicle->gunnerTarget[gunner], true, target, Vec3{0, 0, 0}, offset);
}

void VehicleCmd_ClearGunnerTarget(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    const int gunner = Scr_GetNumParam(kInst) > 0 ? VEH_MethodGunnerIndex(0, "ClearGunnerTarget") : 0;
    if (gunner >= 0)
        SetGunnerTarget(ent->vehicle->gunnerTarget[gunner], false, nullptr, Vec3{0, 0, 0}, Vec3{0, 0, 0});
}

void VehicleCmd_SetVehWeapon(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // The number is stored unchecked; a 0 is reported only when the weapon is fired.
    ent->s.weapon = BG_FindWeaponIndexForName(Scr_GetString(kInst, 0));
    // The model number belonged to the former weapon, so it is dropped with it.
    ent->s.weaponModel = 0;
}

// Arguments and weapon are checked first, then the body is jolted, the shots leave, and the event,
// notify and cooldown follow once for the whole call. The running cooldown is not tested: scripts
// that want to respect it ask VehicleCmd_IsTurretReady.
void VehicleCmd_FireWeapon(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent || !CheckTurretHealth(ent))
        return;
    Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = VEH_TurretInfoOf(ent);
    if (!ent->s.weapon)
    {
        Scr_Errorf(kInst, false, "Invalid weapon specified for [%s]\n", NameOf(ent));
        return;
    }
    const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
    const int type = weapDef->weaponType;
    // FireShot treats whatever is not bullet, projectile or bomb as gas, so a type let through
    // here would be fired as gas.
    if (type != WEAPTYPE_BULLET && type != WEAPTYPE_PROJECTILE && type != WEAPTYPE_GAS && type != WEAPTYPE_BOMB)
    {
        Scr_Error(kInst, "Vehicles only support bullet, bomb, gas and projectile weapons\n", false);
        return;
    }
    // The optional arguments: a tag to fire from, a missile's target and its offset.
    const unsigned params = Scr_GetNumParam(kInst);
    int tagBone = -1;
    GameEntity *target = nullptr;
    Vec3 targetOffset = {0, 0, 0};
    if (params > 0)
    {
        const ScrStringId tag = Scr_GetConstString(kInst, 0);
        tagBone = SV_DObjGetBoneIndex(ent, tag);
        if (tagBone < 0)
        {
            Scr_Errorf(kInst, false, "No tag %s for [%s]\n", Scr_StringFromId(tag, kInst), NameOf(ent));
            return;
        }
    }
    // The last of the argument checks: a bad target or offset ends the call before anything has
    // been marked, moved or fired.
    if ((params > 1 && !VEH_MethodEntityOrNone(1, &target)) || (params > 2 && !VEH_MethodVector(2, &targetOffset)))
        return;

    GameEntity *owner = OwnerPlayer(ent);
    if (owner)
        G_MarkWeaponUsed(owner->s.number, weapDef);
    // Aircraft get no recoil and so need no barrel bone. For the rest a missing barrel stops the
    // shot.
    if (info.type != VEH_PLANE && info.type != VEH_HELICOPTER)
    {
        Matrix43 barrel;
        if (!VEH_WorldBone(ent, veh->bones.barrel, &barrel))
        {
            Scr_Errorf(kInst, false, "No tag_barrel for [%s]\n", NameOf(ent));
            return;
        }
        // The first row points along the barrel, so the push is the opposite way.
        VEH_JoltBody(ent, Vec3Negate(barrel.row[0]), 1.0f, 0.0f, 0.0f);
    }

    int32_t &toggle = QuadToggle(veh);
    // Naming a tag turns the pair logic off. Otherwise toggle 0 fires slots 0 and 1 with event 45,
    // and toggle 1 fires slots 2 and 3 with event 46.
    const bool quad = params == 0 && info.quadBarrel;
    const int shots = quad ? 2 : 1;
    const int firstSlot = quad ? 2 * toggle : 0;
    const int event = quad ? EV_FIRE_QUADBARREL_1 + toggle : EV_FIRE_WEAPON;
    // Only a player-owned vehicle firing a single shot bends it towards the target position. With
    // an entity as turret target, or a blocked barrel, the shot goes straight along the bone.
    const bool aimed = owner && shots == 1 && !(veh->turret.flags & VEH_TURRET_BARREL_BLOCKED) &&
                       veh->turretTargetEnt == VEH_ENTNUM_NONE;
    // The shot is credited to the driver, who need not be the owner used for the perk and weapon
    // marking. With nobody driving, the vehicle itself is the shooter.
    GameEntity *shooter = VEH_SeatPlayer(veh, VEH_SEAT_DRIVER);
    if (!shooter)
        shooter = ent;
    GameEntity *missile = nullptr;
    for (int shot = 0; shot < shots; ++shot)
    {
        const int slot = firstSlot + shot;
        const int bone = tagBone >= 0 ? tagBone : veh->bones.flash[slot];
        Matrix43 flash;
        // A missing bone ends the call before the event, the notify, the cooldown and the toggle,
        // so the same pair is tried next time.
        if (!VEH_WorldBone(ent, bone, &flash))
        {
            Scr_Errorf(kInst, false, "No %s for [%s]\n", kFlashTags[slot], NameOf(ent));
            return;
        }
        // A pair may fire two missiles, and the later one is what the script gets back.
        if (GameEntity *fired = FireShot(ent, shooter, weapDef, flash, aimed, target, targetOffset))
            missile = fired;
    }
    G_AddEvent(ent, event, tagBone >= 0 ? tagBone : 0);
    Scr_Notify(ent, scr_const.weapon_fired, 0);
    // Worked out as a float because the perk scales it: a fire time of 3000 with a multiplier of
    // 0.5 becomes 1500.
    float cooldown = (float)weapDef->fireTime;
    if (owner && BG_HasPerk(owner->client->ps.perks, PERK_VEHICLE_RELOAD) && bgdvar.perk_vehicleReloadReduction)
        cooldown *= bgdvar.perk_vehicleReloadReduction->current.value;
    // The multiplier's range has no top: a cooldown past an int's is its longest.
    veh->turret.fireCooldown = cooldown >= 2147483648.0f ? INT32_MAX : (int32_t)cooldown;
    // Flips after every completed call, including one with a named tag. Vehicles without a quad
    // barrel flip it too, but ignore it.
    toggle = !toggle;
    if (missile)
        Scr_AddEntity(missile);
}

void VehicleCmd_FireGunnerWeapon(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    const int gunner = Scr_GetNumParam(kInst) > 0 ? VEH_MethodGunnerIndex(0, "FireGunnerWeapon") : 0;
    if (gunner < 0 || !CheckTurretHealth(ent))
        return;
    // What the gunner's fire would end the level over is a script error here.
    const VehicleInfo &info = VEH_TurretInfoOf(ent);
    // The stored index is used if there is one; otherwise the weapon is looked up by name, and the
    // result is not kept.
    int weapon = info.gunnerWeaponIndex[gunner];
    if (!weapon)
        weapon = BG_FindWeaponIndexForName(info.gunnerWeapon[gunner]);
    if (weapon <= 0 || weapon > 255)
    {
        Scr_Errorf(kInst, false, "Invalid gunner weapon specified for [%s] gunner [%d][%s]\n", info.name, gunner,
                   info.gunnerWeapon[gunner]);
        return;
    }
    // The range test above must come first, since the definition is fetched by this number. Bombs
    // are refused here, though the main weapon accepts them.
    const int type = BG_GetWeaponDef(weapon)->weaponType;
    if (type != WEAPTYPE_BULLET && type != WEAPTYPE_PROJECTILE && type != WEAPTYPE_GAS)
    {
        Scr_Error(kInst, "Vehicle gunners only support bullet weapons and projectile weapons\n", false);
        return;
    }
    VEH_FireGunner(nullptr, ent, gunner);
}

void VehicleCmd_StopFireWeapon(scr_entref_t entref)
{
    if (GameEntity *ent = VEH_MethodVehicle(entref))
    {
        // Clears the two marks FireShot sets for gas. Shots already fired are not affected.
        ent->flags &= ~ENT_FLAG_FIRING;
        ent->vehicle->flags &= ~VEH_FLAG_GAS_FIRING;
    }
}

void VehicleCmd_IsTurretReady(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    if (!(ent->vehicle->flags & VEH_FLAG_DRIVER))
    {
        Scr_Error(kInst, "Must be called on a player controlled vehicle", false);
        return;
    }
    // VehicleCmd_FireWeapon sets this cooldown, and the turret counts as ready once less than 1 is
    // left.
    Scr_AddInt(kInst, ent->vehicle->turret.fireCooldown < 1);
}

void VehicleCmd_IsGunnerFiring(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    const int gunner = ent ? VEH_MethodGunnerIndex(0, "IsGunnerFiring") : -1;
    // Firing here means that the gunner's cooldown is still running. Unlike in the target methods,
    // the gunner argument has no default.
    if (gunner >= 0)
        Scr_AddInt(kInst, ent->vehicle->gunner[gunner].fireCooldown > 0);
}

void VehicleCmd_DisableGunnerFiring(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    const int gunner = ent ? VEH_MethodGunnerIndex(0, "DisableGunnerFiring") : -1;
    if (gunner < 0)
        return;
    int32_t &flags = ent->vehicle->gunner[gunner].flags;
    // Any non-zero second argument forbids firing and zero allows it again. The bit stays set
    // until another call changes it.
    if (Scr_GetInt(kInst, 1))
        flags |= VEH_GUNNER_NO_FIRE;
    else
        flags &= ~VEH_GUNNER_NO_FIRE;
}
