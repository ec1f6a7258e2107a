// The shared state records must put every field the network field tables
// name at the table's offset: the delta coders address the records by offset.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include "game/game.h"
#include "game/g_local.h"
#include "gameshared/gameshared.h"

namespace
{
// Pins the byte layout of the shared state records and the text that two name lookups return. Each
// row pairs the offset the compiler gives a field with the number it has to equal. The constexpr
// row arrays feed FirstWrongRow inside static_asserts, so a moved field stops the build, and feed
// ExpectRows when the tests run, which reports by field name. Two further tests check record sizes
// and the names of entity types and events. The tests share just the constant arrays, so they can
// run in any order.
struct FieldRow
{
    // Filled by offsetof, so it follows any change to the record. The rows initialise by position,
    // so this member has to stay ahead of expected.
    size_t actual;
    // A literal byte offset, written out by hand so that it stays put when the record changes.
    // Deriving it from the record would make the comparison always succeed.
    size_t expected;
    // Used only as text in a failed runtime check. Nothing ties it to the field given to offsetof,
    // so renaming a field means editing both places in the row.
    const char *name;
};

// Takes the array by reference so that N is deduced from it and a caller cannot pass a wrong
// length. It is constexpr because the static_asserts need its result at compile time, which also
// limits the body to what a constant expression allows. It says nothing about rows that are
// absent; the row counts are asserted separately for the player and entity tables.
template <size_t N> constexpr int FirstWrongRow(const FieldRow (&rows)[N])
{
    // Stops at the first mismatch in array order, which need not be the lowest offset in the
    // record, since the player-state rows, for one, jump from 40 to 8 and then to 48.
    for (size_t i = 0; i < N; ++i)
        if (rows[i].actual != rows[i].expected)
            return (int)i;
    // Row 0 is a valid answer for a mismatch, so success needs a value outside the index range.
    // Callers must test for less than zero; treating the result as a boolean would read a fault in
    // row 0 as success.
    return -1;
}

// The 156 rows of the player-state table, in table order.
constexpr FieldRow kPlayerStateRows[] = {
    {offsetof(PlayerState, commandTime), 0, "commandTime"},
    {offsetof(PlayerState, origin[0]), 32, "origin[0]"},
    {offsetof(PlayerState, origin[1]), 36, "origin[1]"},
    {offsetof(PlayerState, origin[2]), 40, "origin[2]"},
    {offsetof(PlayerState, bobCycle), 8, "bobCycle"},
    {offsetof(PlayerState, velocity[1]), 48, "velocity[1]"},
    {offsetof(PlayerState, velocity[0]), 44, "velocity[0]"},
    {offsetof(PlayerState, viewAngleClampBase[1]), 328, "viewAngleClampBase[1]"},
    {offsetof(PlayerState, viewAngleClampBase[0]), 324, "viewAngleClampBase[0]"},
    {offsetof(PlayerState, movementDir), 200, "movementDir"},
    {offsetof(PlayerState, velocity[2]), 52, "velocity[2]"},
    {offsetof(PlayerState, torsoTimer), 168, "torsoTimer"},
    {offsetof(PlayerState, weaponTime), 64, "weaponTime"},
    {offsetof(PlayerState, eventSequence), 208, "eventSequence"},
    {offsetof(PlayerState, aimSpreadScale), 2324, "aimSpreadScale"},
    {offsetof(PlayerState, dofNearEnd), 2344, "dofNearEnd"},
    {offsetof(PlayerState, dofFarEnd), 2352, "dofFarEnd"},
    {offsetof(PlayerState, damageTimer), 184, "damageTimer"},
    {offsetof(PlayerState, dofFarStart), 2348, "dofFarStart"},
    {offsetof(PlayerState, weapAnim), 2320, "weapAnim"},
    {offsetof(PlayerState, legsAnim), 164, "legsAnim"},
    {offsetof(PlayerState, weaponstate), 264, "weaponstate"},
    {offsetof(PlayerState, viewangles[1]), 296, "viewangles[1]"},
    {offsetof(PlayerState, weapFlags), 16, "weapFlags"},
    {offsetof(PlayerState, weaponDelay), 68, "weaponDelay"},
    {offsetof(PlayerState, viewangles[0]), 292, "viewangles[0]"},
    {offsetof(PlayerState, torsoAnim), 172, "torsoAnim"},
    {offsetof(PlayerState, events[3]), 224, "events[3]"},
    {offsetof(PlayerState, pm_time), 24, "pm_time"},
    {offsetof(PlayerState, pm_flags), 12, "pm_flags"},
    {offsetof(PlayerState, events[0]), 212, "events[0]"},
    {offsetof(PlayerState, events[1]), 216, "events[1]"},
    {offsetof(PlayerState, events[2]), 220, "events[2]"},
    {offsetof(PlayerState, eventParms[1]), 232, "eventParms[1]"},
    {offsetof(PlayerState, eventParms[3]), 240, "eventParms[3]"},
    {offsetof(PlayerState, eventParms[0]), 228, "eventParms[0]"},
    {offsetof(PlayerState, eventParms[2]), 236, "eventParms[2]"},
    {offsetof(PlayerState, dofNearBlur), 2356, "dofNearBlur"},
    {offsetof(PlayerState, dofFarBlur), 2360, "dofFarBlur"},
    {offsetof(PlayerState, fWeaponPosFrac), 272, "fWeaponPosFrac"},
    {offsetof(PlayerState, eFlags), 204, "eFlags"},
    {offsetof(PlayerState, dofNearStart), 2340, "dofNearStart"},
    {offsetof(PlayerState, legsTimer), 160, "legsTimer"},
    {offsetof(PlayerState, delta_angles[1]), 128, "delta_angles[1]"},
    {offsetof(PlayerState, delta_angles[0]), 124, "delta_angles[0]"},
    {offsetof(PlayerState, weaponRestrictKickTime), 84, "weaponRestrictKickTime"},
    {offsetof(PlayerState, delta_angles[2]), 132, "delta_angles[2]"},
    {offsetof(PlayerState, cursorHintEntIndex), 2160, "cursorHintEntIndex"},
    {offsetof(PlayerState, cursorHint), 2152, "cursorHint"},
    {offsetof(PlayerState, grenadeTimeLeft), 72, "grenadeTimeLeft"},
    {offsetof(PlayerState, viewHeightCurrent), 308, "viewHeightCurrent"},
    {offsetof(PlayerState, damageCount), 352, "damageCount"},
    {offsetof(PlayerState, groundEntityNum), 136, "groundEntityNum"},
    {offsetof(PlayerState, throwBackGrenadeTimeLeft), 80, "throwBackGrenadeTimeLeft"},
    {offsetof(PlayerState, weapon), 260, "weapon"},
    {offsetof(PlayerState, fTorsoPitch), 2196, "fTorsoPitch"},
    {offsetof(PlayerState, fWaistPitch), 2200, "fWaistPitch"},
    {offsetof(PlayerState, damageEvent), 340, "damageEvent"},
    {offsetof(PlayerState, proneTorsoPitch), 2100, "proneTorsoPitch"},
    {offsetof(PlayerState, damageYaw), 344, "damageYaw"},
    {offsetof(PlayerState, damagePitch), 348, "damagePitch"},
    {offsetof(PlayerState, weaponold[0]), 2060, "weaponold[0]"},
    {offsetof(PlayerState, proneDirectionPitch), 2096, "proneDirectionPitch"},
    {offsetof(PlayerState, shellshockTime), 2332, "shellshockTime"},
    {offsetof(PlayerState, viewHeightLerpTime), 312, "viewHeightLerpTime"},
    {offsetof(PlayerState, proneDirection), 2092, "proneDirection"},
    {offsetof(PlayerState, viewlocked), 2104, "viewlocked"},
    {offsetof(PlayerState, flinchYawAnim), 192, "flinchYawAnim"},
    {offsetof(PlayerState, mantleState.flags), 2228, "mantleState.flags"},
    {offsetof(PlayerState, weaponShotCount), 268, "weaponShotCount"},
    {offsetof(PlayerState, mantleState.timer), 2220, "mantleState.timer"},
    {offsetof(PlayerState, weapons[0]), 2044, "weapons[0]"},
    {offsetof(PlayerState, viewHeightTarget), 304, "viewHeightTarget"},
    {offsetof(PlayerState, cursorHintString), 2156, "cursorHintString"},
    {offsetof(PlayerState, viewHeightLerpTarget), 316, "viewHeightLerpTarget"},
    {offsetof(PlayerState, sprintState.lastSprintEnd), 2188, "sprintState.lastSprintEnd"},
    {offsetof(PlayerState, sprintState.lastSprintStart), 2184, "sprintState.lastSprintStart"},
    {offsetof(PlayerState, viewHeightLerpDown), 320, "viewHeightLerpDown"},
    {offsetof(PlayerState, meleeChargeTime), 2256, "meleeChargeTime"},
    {offsetof(PlayerState, sprintState.sprintStartMaxLength), 2192, "sprintState.sprintStartMaxLength"},
    {offsetof(PlayerState, pm_type), 4, "pm_type"},
    {offsetof(PlayerState, holdBreathScale), 2204, "holdBreathScale"},
    {offsetof(PlayerState, viewlocked_entNum), 2108, "viewlocked_entNum"},
    {offsetof(PlayerState, weaponrechamber[0]), 2076, "weaponrechamber[0]"},
    {offsetof(PlayerState, otherFlags), 20, "otherFlags"},
    {offsetof(PlayerState, sprintState.sprintDelay), 2180, "sprintState.sprintDelay"},
    {offsetof(PlayerState, damageDuration), 188, "damageDuration"},
    {offsetof(PlayerState, shellshockDuration), 2336, "shellshockDuration"},
    {offsetof(PlayerState, shellshockIndex), 2328, "shellshockIndex"},
    {offsetof(PlayerState, offHandIndex), 252, "offHandIndex"},
    {offsetof(PlayerState, jumpOriginZ), 156, "jumpOriginZ"},
    {offsetof(PlayerState, meleeChargeYaw), 2248, "meleeChargeYaw"},
    {offsetof(PlayerState, meleeChargeDist), 2252, "meleeChargeDist"},
    {offsetof(PlayerState, moveSpeedScaleMultiplier), 2212, "moveSpeedScaleMultiplier"},
    {offsetof(PlayerState, jumpTime), 152, "jumpTime"},
    {offsetof(PlayerState, corpseIndex), 196, "corpseIndex"},
    {offsetof(PlayerState, throwBackGrenadeOwner), 76, "throwBackGrenadeOwner"},
    {offsetof(PlayerState, actionSlotType[2]), 2292, "actionSlotType[2]"},
    {offsetof(PlayerState, speed), 120, "speed"},
    {offsetof(PlayerState, viewmodelIndex), 288, "viewmodelIndex"},
    {offsetof(PlayerState, viewangles[2]), 300, "viewangles[2]"},
    {offsetof(PlayerState, gravity), 112, "gravity"},
    {offsetof(PlayerState, viewAngleClampRange[1]), 336, "viewAngleClampRange[1]"},
    {offsetof(PlayerState, viewAngleClampRange[0]), 332, "viewAngleClampRange[0]"},
    {offsetof(PlayerState, linkFlags), 2124, "linkFlags"},
    {offsetof(PlayerState, mantleState.transIndex), 2224, "mantleState.transIndex"},
    {offsetof(PlayerState, sprintState.sprintButtonUpRequired), 2176, "sprintState.sprintButtonUpRequired"},
    {offsetof(PlayerState, mantleState.yaw), 2216, "mantleState.yaw"},
    {offsetof(PlayerState, vehicleType), 2116, "vehicleType"},
    {offsetof(PlayerState, linkAngles[1]), 2132, "linkAngles[1]"},
    {offsetof(PlayerState, adsDelayTime), 276, "adsDelayTime"},
    {offsetof(PlayerState, linkAngles[2]), 2136, "linkAngles[2]"},
    {offsetof(PlayerState, linkAngles[0]), 2128, "linkAngles[0]"},
    {offsetof(PlayerState, groundTiltAngles[0]), 2140, "groundTiltAngles[0]"},
    {offsetof(PlayerState, groundTiltAngles[1]), 2144, "groundTiltAngles[1]"},
    {offsetof(PlayerState, groundTiltAngles[2]), 2148, "groundTiltAngles[2]"},
    {offsetof(PlayerState, loopSound), 28, "loopSound"},
    {offsetof(PlayerState, holdBreathTimer), 2208, "holdBreathTimer"},
    {offsetof(PlayerState, leanf), 116, "leanf"},
    {offsetof(PlayerState, vLadderVec[0]), 140, "vLadderVec[0]"},
    {offsetof(PlayerState, foliageSoundTime), 108, "foliageSoundTime"},
    {offsetof(PlayerState, actionSlotParam[3]), 2312, "actionSlotParam[3]"},
    {offsetof(PlayerState, actionSlotType[3]), 2296, "actionSlotType[3]"},
    {offsetof(PlayerState, vehiclePos), 2112, "vehiclePos"},
    {offsetof(PlayerState, vehicleAnimBoneIndex), 2120, "vehicleAnimBoneIndex"},
    {offsetof(PlayerState, vehicleAnimStage), 2232, "vehicleAnimStage"},
    {offsetof(PlayerState, vehicleEntryPoint), 2236, "vehicleEntryPoint"},
    {offsetof(PlayerState, vLadderVec[1]), 144, "vLadderVec[1]"},
    {offsetof(PlayerState, vLadderVec[2]), 148, "vLadderVec[2]"},
    {offsetof(PlayerState, weapons[1]), 2048, "weapons[1]"},
    {offsetof(PlayerState, perks), 8360, "perks"},
    {offsetof(PlayerState, collectibles), 2280, "collectibles"},
    {offsetof(PlayerState, actionSlotType[0]), 2284, "actionSlotType[0]"},
    {offsetof(PlayerState, clientNum), 248, "clientNum"},
    {offsetof(PlayerState, offhandSecondary), 256, "offhandSecondary"},
    {offsetof(PlayerState, radarEnabled), 2168, "radarEnabled"},
    {offsetof(PlayerState, actionSlotParam[2]), 2308, "actionSlotParam[2]"},
    {offsetof(PlayerState, weapons[3]), 2056, "weapons[3]"},
    {offsetof(PlayerState, weaponold[3]), 2072, "weaponold[3]"},
    {offsetof(PlayerState, weaponold[1]), 2064, "weaponold[1]"},
    {offsetof(PlayerState, deltaTime), 3024, "deltaTime"},
    {offsetof(PlayerState, locationSelectionInfo), 2172, "locationSelectionInfo"},
    {offsetof(PlayerState, iCompassPlayerInfo), 2164, "iCompassPlayerInfo"},
    {offsetof(PlayerState, weapons[2]), 2052, "weapons[2]"},
    {offsetof(PlayerState, actionSlotType[1]), 2288, "actionSlotType[1]"},
    {offsetof(PlayerState, weaponold[2]), 2068, "weaponold[2]"},
    {offsetof(PlayerState, spreadOverride), 280, "spreadOverride"},
    {offsetof(PlayerState, spreadOverrideState), 284, "spreadOverrideState"},
    {offsetof(PlayerState, actionSlotParam[0]), 2300, "actionSlotParam[0]"},
    {offsetof(PlayerState, actionSlotParam[1]), 2304, "actionSlotParam[1]"},
    {offsetof(PlayerState, dofViewmodelStart), 2364, "dofViewmodelStart"},
    {offsetof(PlayerState, dofViewmodelEnd), 2368, "dofViewmodelEnd"},
    {offsetof(PlayerState, weaponrechamber[1]), 2080, "weaponrechamber[1]"},
    {offsetof(PlayerState, weaponrechamber[2]), 2084, "weaponrechamber[2]"},
    {offsetof(PlayerState, weaponrechamber[3]), 2088, "weaponrechamber[3]"},
    {offsetof(PlayerState, scriptedAnim), 2240, "scriptedAnim"},
};
// The array takes its length from its initialiser, so a deleted or doubled row would still compile
// and could still match on offsets. This count catches that. Adding a row on purpose means
// changing 156 here as well.
static_assert(sizeof(kPlayerStateRows) / sizeof(kPlayerStateRows[0]) == 156, "player-state rows");
// Array elements are pinned one by one, so element size is checked too: origin[2] is 32 + 2 * 4 =
// 40. If a 4-byte member were inserted just before origin, commandTime in row 0 would still match,
// but row 1 would give 36 against 32, the function would return 1, and the build would stop here.
static_assert(FirstWrongRow(kPlayerStateRows) < 0, "a player-state field is off its table offset");

// The 124 entity-state fields that the 16 entity tables draw from.
constexpr FieldRow kEntityStateRows[] = {
    {offsetof(EntityState, eType), 4, "eType"},
    {offsetof(EntityState, lerp.eFlags), 8, "lerp.eFlags"},
    {offsetof(EntityState, lerp.pos.trType), 12, "lerp.pos.trType"},
    {offsetof(EntityState, lerp.pos.trTime), 16, "lerp.pos.trTime"},
    {offsetof(EntityState, lerp.pos.trDuration), 20, "lerp.pos.trDuration"},
    {offsetof(EntityState, lerp.pos.trBase[0]), 24, "lerp.pos.trBase[0]"},
    {offsetof(EntityState, lerp.pos.trBase[1]), 28, "lerp.pos.trBase[1]"},
    {offsetof(EntityState, lerp.pos.trBase[2]), 32, "lerp.pos.trBase[2]"},
    {offsetof(EntityState, lerp.pos.trDelta[0]), 36, "lerp.pos.trDelta[0]"},
    {offsetof(EntityState, lerp.pos.trDelta[1]), 40, "lerp.pos.trDelta[1]"},
    {offsetof(EntityState, lerp.pos.trDelta[2]), 44, "lerp.pos.trDelta[2]"},
    {offsetof(EntityState, lerp.apos.trType), 48, "lerp.apos.trType"},
    {offsetof(EntityState, lerp.apos.trTime), 52, "lerp.apos.trTime"},
    {offsetof(EntityState, lerp.apos.trDuration), 56, "lerp.apos.trDuration"},
    {offsetof(EntityState, lerp.apos.trBase[0]), 60, "lerp.apos.trBase[0]"},
    {offsetof(EntityState, lerp.apos.trBase[1]), 64, "lerp.apos.trBase[1]"},
    {offsetof(EntityState, lerp.apos.trBase[2]), 68, "lerp.apos.trBase[2]"},
    {offsetof(EntityState, lerp.apos.trDelta[0]), 72, "lerp.apos.trDelta[0]"},
    {offsetof(EntityState, lerp.apos.trDelta[1]), 76, "lerp.apos.trDelta[1]"},
    {offsetof(EntityState, lerp.apos.trDelta[2]), 80, "lerp.apos.trDelta[2]"},
    {offsetof(EntityState, lerp.u.actor.index.actorNum), 84, "lerp.u.actor.index.actorNum"},
    {offsetof(EntityState, lerp.u.actor.index.corpseNum), 84, "lerp.u.actor.index.corpseNum"},
    {offsetof(EntityState, lerp.u.anonymous.data[0]), 84, "lerp.u.anonymous.data[0]"},
    {offsetof(EntityState, lerp.u.loopFx.cullDist), 84, "lerp.u.loopFx.cullDist"},
    {offsetof(EntityState, lerp.u.missile.launchTime), 84, "lerp.u.missile.launchTime"},
    {offsetof(EntityState, lerp.u.player.leanf), 84, "lerp.u.player.leanf"},
    {offsetof(EntityState, lerp.u.primaryLight.colorAndExp), 84, "lerp.u.primaryLight.colorAndExp"},
    {offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[0]), 84, "lerp.u.scriptMover.attachModelIndex[0]"},
    {offsetof(EntityState, lerp.u.soundBlend.lerp), 84, "lerp.u.soundBlend.lerp"},
    {offsetof(EntityState, lerp.u.turret.gunAngles[0]), 84, "lerp.u.turret.gunAngles[0]"},
    {offsetof(EntityState, lerp.u.vehicle.bodyPitch), 84, "lerp.u.vehicle.bodyPitch"},
    {offsetof(EntityState, lerp.u.actor.species), 88, "lerp.u.actor.species"},
    {offsetof(EntityState, lerp.u.anonymous.data[1]), 88, "lerp.u.anonymous.data[1]"},
    {offsetof(EntityState, lerp.u.loopFx.period), 88, "lerp.u.loopFx.period"},
    {offsetof(EntityState, lerp.u.missile.parentClientNum), 88, "lerp.u.missile.parentClientNum"},
    {offsetof(EntityState, lerp.u.player.vehicleType), 88, "lerp.u.player.vehicleType"},
    {offsetof(EntityState, lerp.u.primaryLight.intensity), 88, "lerp.u.primaryLight.intensity"},
    {offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[1]), 88, "lerp.u.scriptMover.attachModelIndex[1]"},
    {offsetof(EntityState, lerp.u.soundBlend.volumeScale), 88, "lerp.u.soundBlend.volumeScale"},
    {offsetof(EntityState, lerp.u.turret.gunAngles[1]), 88, "lerp.u.turret.gunAngles[1]"},
    {offsetof(EntityState, lerp.u.vehicle.bodyRoll), 88, "lerp.u.vehicle.bodyRoll"},
    {offsetof(EntityState, lerp.u.actor.proneInfo.fBodyPitch), 92, "lerp.u.actor.proneInfo.fBodyPitch"},
    {offsetof(EntityState, lerp.u.anonymous.data[2]), 92, "lerp.u.anonymous.data[2]"},
    {offsetof(EntityState, lerp.u.missile.fuseTime), 92, "lerp.u.missile.fuseTime"},
    {offsetof(EntityState, lerp.u.player.vehicleAnimBoneIndex), 92, "lerp.u.player.vehicleAnimBoneIndex"},
    {offsetof(EntityState, lerp.u.primaryLight.radius), 92, "lerp.u.primaryLight.radius"},
    {offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[2]), 92, "lerp.u.scriptMover.attachModelIndex[2]"},
    {offsetof(EntityState, lerp.u.turret.gunAngles[2]), 92, "lerp.u.turret.gunAngles[2]"},
    {offsetof(EntityState, lerp.u.vehicle.steerYaw), 92, "lerp.u.vehicle.steerYaw"},
    {offsetof(EntityState, lerp.u.anonymous.data[3]), 96, "lerp.u.anonymous.data[3]"},
    {offsetof(EntityState, lerp.u.player.vehicleSeat), 96, "lerp.u.player.vehicleSeat"},
    {offsetof(EntityState, lerp.u.primaryLight.cosHalfFovOuter), 96, "lerp.u.primaryLight.cosHalfFovOuter"},
    {offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[3]), 96, "lerp.u.scriptMover.attachModelIndex[3]"},
    {offsetof(EntityState, lerp.u.vehicle.drawOnCompass), 96, "lerp.u.vehicle.drawOnCompass"},
    {offsetof(EntityState, lerp.u.anonymous.data[4]), 100, "lerp.u.anonymous.data[4]"},
    {offsetof(EntityState, lerp.u.player.movementDir), 100, "lerp.u.player.movementDir"},
    {offsetof(EntityState, lerp.u.primaryLight.cosHalfFovInner), 100, "lerp.u.primaryLight.cosHalfFovInner"},
    {offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[0]), 100, "lerp.u.scriptMover.attachTagIndex[0]"},
    {offsetof(EntityState, lerp.u.turret.heatVal), 100, "lerp.u.turret.heatVal"},
    {offsetof(EntityState, lerp.u.vehicle.gunPitch), 100, "lerp.u.vehicle.gunPitch"},
    {offsetof(EntityState, lerp.u.anonymous.data[5]), 104, "lerp.u.anonymous.data[5]"},
    {offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[1]), 104, "lerp.u.scriptMover.attachTagIndex[1]"},
    {offsetof(EntityState, lerp.u.turret.overheating), 104, "lerp.u.turret.overheating"},
    {offsetof(EntityState, lerp.u.vehicle.gunYaw), 104, "lerp.u.vehicle.gunYaw"},
    {offsetof(EntityState, lerp.u.anonymous.data[6]), 108, "lerp.u.anonymous.data[6]"},
    {offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[2]), 108, "lerp.u.scriptMover.attachTagIndex[2]"},
    {offsetof(EntityState, lerp.u.vehicle.teamAndOwnerIndex), 108, "lerp.u.vehicle.teamAndOwnerIndex"},
    {offsetof(EntityState, lerp.u.anonymous.data[7]), 112, "lerp.u.anonymous.data[7]"},
    {offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[3]), 112, "lerp.u.scriptMover.attachTagIndex[3]"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[0].pitch), 112, "lerp.u.vehicle.gunnerAngles[0].pitch"},
    {offsetof(EntityState, lerp.u.anonymous.data[8]), 116, "lerp.u.anonymous.data[8]"},
    {offsetof(EntityState, lerp.u.scriptMover.animScriptedAnim), 116, "lerp.u.scriptMover.animScriptedAnim"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[0].yaw), 116, "lerp.u.vehicle.gunnerAngles[0].yaw"},
    {offsetof(EntityState, lerp.u.anonymous.data[9]), 120, "lerp.u.anonymous.data[9]"},
    {offsetof(EntityState, lerp.u.scriptMover.attachedEntNum), 120, "lerp.u.scriptMover.attachedEntNum"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[1].pitch), 120, "lerp.u.vehicle.gunnerAngles[1].pitch"},
    {offsetof(EntityState, lerp.u.anonymous.data[10]), 124, "lerp.u.anonymous.data[10]"},
    {offsetof(EntityState, lerp.u.scriptMover.attachedTagIndex), 124, "lerp.u.scriptMover.attachedTagIndex"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[1].yaw), 124, "lerp.u.vehicle.gunnerAngles[1].yaw"},
    {offsetof(EntityState, lerp.u.anonymous.data[11]), 128, "lerp.u.anonymous.data[11]"},
    {offsetof(EntityState, lerp.u.scriptMover.exploderIndex), 128, "lerp.u.scriptMover.exploderIndex"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[2].pitch), 128, "lerp.u.vehicle.gunnerAngles[2].pitch"},
    {offsetof(EntityState, lerp.u.anonymous.data[12]), 132, "lerp.u.anonymous.data[12]"},
    {offsetof(EntityState, lerp.u.scriptMover.animScriptedAnimTime), 132, "lerp.u.scriptMover.animScriptedAnimTime"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[2].yaw), 132, "lerp.u.vehicle.gunnerAngles[2].yaw"},
    {offsetof(EntityState, lerp.u.anonymous.data[13]), 136, "lerp.u.anonymous.data[13]"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[3].pitch), 136, "lerp.u.vehicle.gunnerAngles[3].pitch"},
    {offsetof(EntityState, lerp.u.anonymous.data[14]), 140, "lerp.u.anonymous.data[14]"},
    {offsetof(EntityState, lerp.u.vehicle.gunnerAngles[3].yaw), 140, "lerp.u.vehicle.gunnerAngles[3].yaw"},
    {offsetof(EntityState, lerp.useCount), 144, "lerp.useCount"},
    {offsetof(EntityState, time2), 148, "time2"},
    {offsetof(EntityState, otherEntityNum), 152, "otherEntityNum"},
    {offsetof(EntityState, groundEntityNum), 156, "groundEntityNum"},
    {offsetof(EntityState, loopSound), 160, "loopSound"},
    {offsetof(EntityState, surfType), 164, "surfType"},
    {offsetof(EntityState, index), 168, "index"},
    {offsetof(EntityState, clientNum), 172, "clientNum"},
    {offsetof(EntityState, iHeadIcon), 176, "iHeadIcon"},
    {offsetof(EntityState, solid), 180, "solid"},
    {offsetof(EntityState, eventParm), 184, "eventParm"},
    {offsetof(EntityState, eventSequence), 188, "eventSequence"},
    {offsetof(EntityState, events[0]), 192, "events[0]"},
    {offsetof(EntityState, events[1]), 196, "events[1]"},
    {offsetof(EntityState, events[2]), 200, "events[2]"},
    {offsetof(EntityState, events[3]), 204, "events[3]"},
    {offsetof(EntityState, eventParms[0]), 208, "eventParms[0]"},
    {offsetof(EntityState, eventParms[1]), 212, "eventParms[1]"},
    {offsetof(EntityState, eventParms[2]), 216, "eventParms[2]"},
    {offsetof(EntityState, eventParms[3]), 220, "eventParms[3]"},
    {offsetof(EntityState, weapon), 224, "weapon"},
    {offsetof(EntityState, weaponModel), 228, "weaponModel"},
    {offsetof(EntityState, targetname), 232, "targetname"},
    {offsetof(EntityState, un1), 236, "un1"},
    {offsetof(EntityState, un2.anim.legsAnim), 240, "un2.anim.legsAnim"},
    {offsetof(EntityState, un2.vehicleState.vehicleType), 240, "un2.vehicleState.vehicleType"},
    {offsetof(EntityState, un2.anim.torsoAnim), 244, "un2.anim.torsoAnim"},
    {offsetof(EntityState, un2.anim.fTorsoPitch), 248, "un2.anim.fTorsoPitch"},
    {offsetof(EntityState, un2.anim.fWaistPitch), 252, "un2.anim.fWaistPitch"},
    {offsetof(EntityState, un3), 256, "un3"},
    {offsetof(EntityState, animtreeIndex), 260, "animtreeIndex"},
    {offsetof(EntityState, partBits[0]), 264, "partBits[0]"},
    {offsetof(EntityState, partBits[1]), 268, "partBits[1]"},
    {offsetof(EntityState, partBits[2]), 272, "partBits[2]"},
    {offsetof(EntityState, partBits[3]), 276, "partBits[3]"},
};
// Guards against a lost row, as for the player state. The count is of fields and not of distinct
// offsets: the members of lerp.u overlap, so eleven rows share offset 84 and several others repeat
// later offsets. Removing rows that look like duplicates would drop the check on those union
// members.
static_assert(sizeof(kEntityStateRows) / sizeof(kEntityStateRows[0]) == 124, "entity-state rows");
static_assert(FirstWrongRow(kEntityStateRows) < 0, "an entity-state field is off its table offset");

// Forty rows for a record of 172 bytes, each on a 4-byte boundary, and not in memory order. Bytes
// 24 to 35 have no row, so a change confined to that stretch is seen only if it moves font, which
// has to stay at 36. Fields such as color.rgba are addressed through the packed member of the
// colour and not through its separate channels.
constexpr FieldRow kHudElemRows[] = {
    {offsetof(HudElem, color.rgba), 48, "color.rgba"},
    {offsetof(HudElem, fadeStartTime), 56, "fadeStartTime"},
    {offsetof(HudElem, fadeTime), 60, "fadeTime"},
    {offsetof(HudElem, fromColor.rgba), 52, "fromColor.rgba"},
    {offsetof(HudElem, alignScreen), 44, "alignScreen"},
    {offsetof(HudElem, type), 0, "type"},
    {offsetof(HudElem, flags), 168, "flags"},
    {offsetof(HudElem, fontScale), 20, "fontScale"},
    {offsetof(HudElem, y), 8, "y"},
    {offsetof(HudElem, alignOrg), 40, "alignOrg"},
    {offsetof(HudElem, targetEntNum), 16, "targetEntNum"},
    {offsetof(HudElem, materialIndex), 76, "materialIndex"},
    {offsetof(HudElem, height), 72, "height"},
    {offsetof(HudElem, width), 68, "width"},
    {offsetof(HudElem, sort), 140, "sort"},
    {offsetof(HudElem, text), 136, "text"},
    {offsetof(HudElem, font), 36, "font"},
    {offsetof(HudElem, glowColor.rgba), 144, "glowColor.rgba"},
    {offsetof(HudElem, x), 4, "x"},
    {offsetof(HudElem, label), 64, "label"},
    {offsetof(HudElem, scaleStartTime), 92, "scaleStartTime"},
    {offsetof(HudElem, scaleTime), 96, "scaleTime"},
    {offsetof(HudElem, fromWidth), 84, "fromWidth"},
    {offsetof(HudElem, fromHeight), 88, "fromHeight"},
    {offsetof(HudElem, moveStartTime), 116, "moveStartTime"},
    {offsetof(HudElem, moveTime), 120, "moveTime"},
    {offsetof(HudElem, fromX), 100, "fromX"},
    {offsetof(HudElem, fromY), 104, "fromY"},
    {offsetof(HudElem, z), 12, "z"},
    {offsetof(HudElem, value), 132, "value"},
    {offsetof(HudElem, offscreenMaterialIdx), 80, "offscreenMaterialIdx"},
    {offsetof(HudElem, fxBirthTime), 148, "fxBirthTime"},
    {offsetof(HudElem, soundID), 164, "soundID"},
    {offsetof(HudElem, fxLetterTime), 152, "fxLetterTime"},
    {offsetof(HudElem, fxDecayStartTime), 156, "fxDecayStartTime"},
    {offsetof(HudElem, fxDecayDuration), 160, "fxDecayDuration"},
    {offsetof(HudElem, time), 124, "time"},
    {offsetof(HudElem, fromAlignScreen), 112, "fromAlignScreen"},
    {offsetof(HudElem, fromAlignOrg), 108, "fromAlignOrg"},
    {offsetof(HudElem, duration), 128, "duration"},
};
// Covers the listed rows and nothing more, as no row count is asserted for this table. A field
// added to the network table needs its own row above before this line can guard it.
static_assert(FirstWrongRow(kHudElemRows) < 0, "a hud-element field is off its table offset");

// Thirty-six rows that cover each 4-byte step from 4 to 144; the step at offset 0 has no row. The
// character arrays are listed at every fourth character: name runs from name[0] at 80 to name[28]
// at 108, and clanAbbrev has rows at 124 and 128. Shortening name by four characters would move
// maxSprintTimeMultiplier from 112 to 108 and make its row fail.
constexpr FieldRow kClientStateRows[] = {
    {offsetof(ClientState, lastDamageTime), 60, "lastDamageTime"},
    {offsetof(ClientState, attachedEntNum), 132, "attachedEntNum"},
    {offsetof(ClientState, attachedTagIndex), 136, "attachedTagIndex"},
    {offsetof(ClientState, team), 4, "team"},
    {offsetof(ClientState, attachModelIndex[0]), 12, "attachModelIndex[0]"},
    {offsetof(ClientState, attachModelIndex[1]), 16, "attachModelIndex[1]"},
    {offsetof(ClientState, attachModelIndex[2]), 20, "attachModelIndex[2]"},
    {offsetof(ClientState, name[0]), 80, "name[0]"},
    {offsetof(ClientState, name[4]), 84, "name[4]"},
    {offsetof(ClientState, modelindex), 8, "modelindex"},
    {offsetof(ClientState, name[8]), 88, "name[8]"},
    {offsetof(ClientState, name[12]), 92, "name[12]"},
    {offsetof(ClientState, attachTagIndex[3]), 48, "attachTagIndex[3]"},
    {offsetof(ClientState, attachModelIndex[3]), 24, "attachModelIndex[3]"},
    {offsetof(ClientState, rank), 116, "rank"},
    {offsetof(ClientState, prestige), 120, "prestige"},
    {offsetof(ClientState, perks), 144, "perks"},
    {offsetof(ClientState, clanAbbrev[0]), 124, "clanAbbrev[0]"},
    {offsetof(ClientState, maxSprintTimeMultiplier), 112, "maxSprintTimeMultiplier"},
    {offsetof(ClientState, vehAnimState), 140, "vehAnimState"},
    {offsetof(ClientState, name[16]), 96, "name[16]"},
    {offsetof(ClientState, name[20]), 100, "name[20]"},
    {offsetof(ClientState, name[24]), 104, "name[24]"},
    {offsetof(ClientState, name[28]), 108, "name[28]"},
    {offsetof(ClientState, clanAbbrev[4]), 128, "clanAbbrev[4]"},
    {offsetof(ClientState, attachTagIndex[5]), 56, "attachTagIndex[5]"},
    {offsetof(ClientState, attachTagIndex[0]), 36, "attachTagIndex[0]"},
    {offsetof(ClientState, attachTagIndex[1]), 40, "attachTagIndex[1]"},
    {offsetof(ClientState, attachTagIndex[2]), 44, "attachTagIndex[2]"},
    {offsetof(ClientState, attachTagIndex[4]), 52, "attachTagIndex[4]"},
    {offsetof(ClientState, attachModelIndex[4]), 28, "attachModelIndex[4]"},
    {offsetof(ClientState, attachModelIndex[5]), 32, "attachModelIndex[5]"},
    {offsetof(ClientState, lastStandStartTime), 64, "lastStandStartTime"},
    {offsetof(ClientState, beingRevived), 68, "beingRevived"},
    {offsetof(ClientState, score), 72, "score"},
    {offsetof(ClientState, scoreMultiplier), 76, "scoreMultiplier"},
};
// The last row in memory is perks at 144. Together with the 148-byte size checked further down,
// that leaves exactly four bytes from the start of perks to the end of the record.
static_assert(FirstWrongRow(kClientStateRows) < 0, "a client-state field is off its table offset");

// The runtime counterpart of FirstWrongRow, using the same deduced array length. EXPECT_EQ records
// a failure and carries on, so one run lists each wrong row, where the compile-time search gives
// up at the first. It returns void and reports solely through the test framework, so it is meant
// to be called from inside a test.
template <size_t N> void ExpectRows(const FieldRow (&rows)[N])
{
    // Rows are taken by const reference to avoid a copy per step. The field name is streamed into
    // the message because the two numbers alone would not tell which of the rows failed, above all
    // where union members share an offset.
    for (const FieldRow &row : rows)
        EXPECT_EQ(row.expected, row.actual) << row.name;
}
}   // namespace

// The static_asserts make the same comparisons while compiling, so a wrong offset stops the build
// before this test can run. What the test adds is a visible result for each table, in a form that
// names the field with both numbers.
TEST(BgRecordsTest, NetworkTablesFindEveryFieldAtItsOffset)
{
    // Each table goes through its own template instance, since its length is part of the argument
    // type. A failure in one call does not keep the next from running.
    ExpectRows(kPlayerStateRows);
    // Overlapping union members are compared separately. For example lerp.u.player.leanf and
    // lerp.u.vehicle.bodyPitch must both give 84, and neither row replaces the other.
    ExpectRows(kEntityStateRows);
    ExpectRows(kHudElemRows);
    // A new record table needs a call here as well as a static_assert of its own; nothing collects
    // the arrays automatically.
    ExpectRows(kClientStateRows);
}

// Offsets alone do not settle a record's size: padding or a new member after the last listed field
// would leave each row correct. The size is also the distance between neighbours in an array, so a
// change of four bytes would shift element n by 4 * n. The expected values carry a u suffix to
// keep the comparison with size_t unsigned on both sides.
TEST(BgRecordsTest, RecordSizesMatchTheStridesOthersUse)
{
    // Three 4-byte members and two vectors of three 4-byte values give 12 + 12 + 12 = 36.
    // EntityState holds two of these back to back, so a change here would move lerp.apos and what
    // follows it.
    EXPECT_EQ(36u, sizeof(Trajectory));
    // The last row of the entity table is partBits[3] at 276, and 276 + 4 = 280, so there is no
    // room for anything after it. At this stride, element 3 of an array begins at byte 840.
    EXPECT_EQ(280u, sizeof(EntityState));
    // The highest listed offset is flags at 168, which takes the final four bytes.
    EXPECT_EQ(172u, sizeof(HudElem));
    // perks sits at 8360, far behind the next highest listed offset of 3024 for deltaTime. The
    // size therefore depends on a large stretch between them that has no rows, and this line and
    // the perks row are what notice a change in its total length.
    EXPECT_EQ(8364u, sizeof(PlayerState));
    // Ends directly after perks, 144 + 4. The position of this record inside GameClient is checked
    // separately below.
    EXPECT_EQ(148u, sizeof(ClientState));
    // This record has no row table, so its total size is all that is checked here. Two members of
    // equal size could trade places without this line noticing.
    EXPECT_EQ(888u, sizeof(GameEntity));
    // Contains both a PlayerState and a ClientState, so a change in the size of either tends to
    // show up here as well; look at those two results first when this one fails.
    EXPECT_EQ(9032u, sizeof(GameClient));
    // Like GameEntity, checked by total size alone.
    EXPECT_EQ(36u, sizeof(TimedRadiusDamage));
    // Has no rows in the offset tables, so a reordering that keeps the total at 56 bytes passes.
    EXPECT_EQ(56u, sizeof(UserCmd));
    // The saved client image: the player state first, the client state where
    // the older layout's 144 bytes were read.
    EXPECT_EQ(0u, offsetof(GameClient, ps));
    // The player state ends at 8364, which leaves 244 bytes before this member. It then runs to
    // 8608 + 148 = 8756, inside the 9032 bytes of the whole record. Resizing anything placed ahead
    // of it moves it, even if the total size is kept by trimming something behind it.
    EXPECT_EQ(8608u, offsetof(GameClient, clientState));
}

// Samples the two lookups at chosen values and does not walk the full range, so a change to a name
// that is not listed here goes unnoticed. Both lookups must answer an unnamed value with a null
// pointer, which callers have to test before using the result as text.
TEST(BgRecordsTest, NamesOfEntityTypesAndEvents)
{
    // Local to this test and shared by both arrays below, as type names and event names are
    // checked in the same way.
    struct Case
    {
        // A plain int so that it can hold an ET_ constant as well as a literal event number, and
        // because it is passed unchanged to the lookup.
        int value;
        // The complete expected text. Comparison is exact, including case, spaces and spelling, so
        // a name changed in the lookup has to be changed here in the same step.
        const char *name;
    };
    // The values are given by enumerator, so these rows follow the enum if it is renumbered. They
    // then fail only when the lookup no longer agrees with the enum, for instance when a new type
    // is inserted without its name.
    const Case types[] = {{ET_GENERAL, "General"},
                          {ET_MISSILE, "Missle"},
                          {ET_INVISIBLE, "Invisible entity"},
                          {ET_PRIMARY_LIGHT, "Primary Light"},
                          {ET_ACTOR_CORPSE, "Actor corpse"}};
    // EXPECT_STREQ compares the characters and not the pointers, which EXPECT_EQ would do for two
    // C strings. It also accepts a null pointer and counts it as different from a real string, so
    // a missing name gives a failed check and no crash. The number is streamed in to identify the
    // row.
    for (const Case &c : types)
        EXPECT_STREQ(c.name, BG_GetEntityTypeName(c.value)) << c.value;
    // ET_EVENTS counts as outside the named types, so the lookup has to return null for it and not
    // the text of some neighbouring entry.
    EXPECT_EQ(nullptr, BG_GetEntityTypeName(ET_EVENTS));
    // The lower bound needs its own check: a test for too-large values alone would let a negative
    // int through.
    EXPECT_EQ(nullptr, BG_GetEntityTypeName(-1));

    // Event numbers are literals here, unlike the types above, so renumbering the events makes
    // these rows fail. The sums keep a starting number and a step apart: 100 + 20 is 120, counted
    // from the EV_LANDING_DEFAULT row, and 131 + 30 is 161, directly below the 162 of the next
    // row. Spreading the samples out helps to find a shift: if one name between 51 and 100 were
    // dropped and the rest moved down, the rows up to 51 would pass and those from 100 on would
    // fail.
    const Case events[] = {{0, "EV_NONE"},
                           {28, "EV_FIRE_WEAPON"},
                           {51, "EV_BULLET_HIT"},
                           {100, "EV_LANDING_DEFAULT"},
                           {100 + 20, "EV_LANDING_WATER"},
                           {131 + 30, "EV_LANDING_PAIN_TALLGRASS"},
                           {162, "EV_FIRE_VEHICLE_TURRET"},
                           {175, "EV_CANNOTPLANT"}};
    // Failures do not end the loop, so the first failing number in the report narrows down where
    // the names and numbers part ways.
    for (const Case &c : events)
        EXPECT_STREQ(c.name, BG_GetEventName(c.value)) << c.value;
    // EV_MAX_EVENTS is an exclusive limit: it must already give null. A lookup that compared with
    // <= instead of < would be caught by this line.
    EXPECT_EQ(nullptr, BG_GetEventName(EV_MAX_EVENTS));
    // The same lower bound as for the types, checked separately because this is a different
    // function.
    EXPECT_EQ(nullptr, BG_GetEventName(-1));
}
