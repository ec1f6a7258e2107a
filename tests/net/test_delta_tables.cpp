// The field tables against a second copy kept as text (tests/net/data): every
// row's name, offset, coding and hint, every entity type's table with its
// own codes and always-sent rows, and every offset against its record's
// member. A slip in either copy, or a record whose layout moved, shows here.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/g_anim_cmds.h"
#include "gameshared/bg_records.h"
#include "net/net.h"

namespace
{
// Pairs a member's spelled path with the offset the compiler gives it. MEMBER stringizes its
// argument, so the lookup key is the exact text written in the list: attachModelIndex[0] or
// lerp.pos.trBase[0] must be spelled the same way in the data file, with no spaces inside.
struct Member
{
    // Points at a string literal made by the macro, so nothing has to be freed.
    const char *name;
    // Comes from offsetof on the real record, which makes it independent of both the field table
    // and the text copy.
    size_t offset;
};
// clang-format off
#define MEMBER(record, member) {#member, offsetof(record, member)}

// Order has no effect here, since MemberOffset searches by name. What matters is that a row named
// in client_state.txt has an entry, or the lookup reports a failure. The character arrays appear
// at steps of four (name[0], name[4] up to name[28]) because the checks treat a row as a four-byte
// word.
const Member kClientStateMembers[] = {
    MEMBER(ClientState, lastDamageTime),
    MEMBER(ClientState, attachedEntNum),
    MEMBER(ClientState, attachedTagIndex),
    MEMBER(ClientState, team),
    MEMBER(ClientState, attachModelIndex[0]),
    MEMBER(ClientState, attachModelIndex[1]),
    MEMBER(ClientState, attachModelIndex[2]),
    MEMBER(ClientState, name[0]),
    MEMBER(ClientState, name[4]),
    MEMBER(ClientState, modelindex),
    MEMBER(ClientState, name[8]),
    MEMBER(ClientState, name[12]),
    MEMBER(ClientState, attachTagIndex[3]),
    MEMBER(ClientState, attachModelIndex[3]),
    MEMBER(ClientState, rank),
    MEMBER(ClientState, prestige),
    MEMBER(ClientState, perks),
    MEMBER(ClientState, clanAbbrev[0]),
    MEMBER(ClientState, maxSprintTimeMultiplier),
    MEMBER(ClientState, vehAnimState),
    MEMBER(ClientState, name[16]),
    MEMBER(ClientState, name[20]),
    MEMBER(ClientState, name[24]),
    MEMBER(ClientState, name[28]),
    MEMBER(ClientState, clanAbbrev[4]),
    MEMBER(ClientState, attachTagIndex[5]),
    MEMBER(ClientState, attachTagIndex[0]),
    MEMBER(ClientState, attachTagIndex[1]),
    MEMBER(ClientState, attachTagIndex[2]),
    MEMBER(ClientState, attachTagIndex[4]),
    MEMBER(ClientState, attachModelIndex[4]),
    MEMBER(ClientState, attachModelIndex[5]),
    MEMBER(ClientState, lastStandStartTime),
    MEMBER(ClientState, beingRevived),
    MEMBER(ClientState, score),
    MEMBER(ClientState, scoreMultiplier),
};

// Many paths are spelled as in the client list, but their offsets belong to ActorState, so the two
// lists can't be merged or swapped. Passing the wrong one to ExpectTable would compare against
// another record's layout.
const Member kActorStateMembers[] = {
    MEMBER(ActorState, entityNum),
    MEMBER(ActorState, attachTagIndex[3]),
    MEMBER(ActorState, animScriptedAnimTime),
    MEMBER(ActorState, attachModelIndex[3]),
    MEMBER(ActorState, team),
    MEMBER(ActorState, attachedEntNum),
    MEMBER(ActorState, attachModelIndex[2]),
    MEMBER(ActorState, modelindex),
    MEMBER(ActorState, attachModelIndex[1]),
    MEMBER(ActorState, attachModelIndex[0]),
    MEMBER(ActorState, lookAtEntNum),
    MEMBER(ActorState, animScriptedAnim),
    MEMBER(ActorState, attachedTagIndex),
    MEMBER(ActorState, attachTagIndex[0]),
    MEMBER(ActorState, attachTagIndex[2]),
    MEMBER(ActorState, attachTagIndex[4]),
    MEMBER(ActorState, attachModelIndex[4]),
    MEMBER(ActorState, attachTagIndex[1]),
    MEMBER(ActorState, name[0]),
    MEMBER(ActorState, name[4]),
    MEMBER(ActorState, name[8]),
    MEMBER(ActorState, name[12]),
    MEMBER(ActorState, name[16]),
    MEMBER(ActorState, name[20]),
    MEMBER(ActorState, name[24]),
    MEMBER(ActorState, name[28]),
    MEMBER(ActorState, attachTagIndex[5]),
    MEMBER(ActorState, attachModelIndex[5]),
    MEMBER(ActorState, hudwarningType),
};

// When AnimCommand gains a networked member, it needs an entry here as well as a row in the table
// and in anim_command.txt; the row counts and the name lookup tie the three together.
const Member kAnimCommandMembers[] = {
    MEMBER(AnimCommand, cmdTime),
    MEMBER(AnimCommand, weight),
    MEMBER(AnimCommand, cmdSequence),
    MEMBER(AnimCommand, animIndex),
    MEMBER(AnimCommand, entNum),
    MEMBER(AnimCommand, flags),
    MEMBER(AnimCommand, time),
    MEMBER(AnimCommand, cmdType),
    MEMBER(AnimCommand, rootAnimIndex),
    MEMBER(AnimCommand, rate),
};

// Vector members are listed one component at a time, because a row describes one component and not
// the whole vector.
const Member kObjectiveMembers[] = {
    MEMBER(ObjectiveState, origin[0]),
    MEMBER(ObjectiveState, origin[1]),
    MEMBER(ObjectiveState, origin[2]),
    MEMBER(ObjectiveState, icon),
    MEMBER(ObjectiveState, entNum),
    MEMBER(ObjectiveState, teamNum),
};

const Member kHudElemMembers[] = {
    MEMBER(HudElem, color.rgba),
    MEMBER(HudElem, fadeStartTime),
    MEMBER(HudElem, fadeTime),
    MEMBER(HudElem, fromColor.rgba),
    MEMBER(HudElem, alignScreen),
    MEMBER(HudElem, type),
    MEMBER(HudElem, flags),
    MEMBER(HudElem, fontScale),
    MEMBER(HudElem, y),
    MEMBER(HudElem, alignOrg),
    MEMBER(HudElem, targetEntNum),
    MEMBER(HudElem, materialIndex),
    MEMBER(HudElem, height),
    MEMBER(HudElem, width),
    MEMBER(HudElem, sort),
    MEMBER(HudElem, text),
    MEMBER(HudElem, font),
    MEMBER(HudElem, glowColor.rgba),
    MEMBER(HudElem, x),
    MEMBER(HudElem, label),
    MEMBER(HudElem, scaleStartTime),
    MEMBER(HudElem, scaleTime),
    MEMBER(HudElem, fromWidth),
    MEMBER(HudElem, fromHeight),
    MEMBER(HudElem, moveStartTime),
    MEMBER(HudElem, moveTime),
    MEMBER(HudElem, fromX),
    MEMBER(HudElem, fromY),
    MEMBER(HudElem, z),
    MEMBER(HudElem, value),
    MEMBER(HudElem, offscreenMaterialIdx),
    MEMBER(HudElem, fxBirthTime),
    MEMBER(HudElem, soundID),
    MEMBER(HudElem, fxLetterTime),
    MEMBER(HudElem, fxDecayStartTime),
    MEMBER(HudElem, fxDecayDuration),
    MEMBER(HudElem, time),
    MEMBER(HudElem, fromAlignScreen),
    MEMBER(HudElem, fromAlignOrg),
    MEMBER(HudElem, duration),
};

// Used directly by the entity test rather than through ExpectTable. Different paths may resolve to
// the same offset, as the arms under lerp.u can, and that is no conflict: the lookup goes by name,
// so a table row is still tied to the arm it names. An entity field needs its entry here under the
// arm that the text file uses.
const Member kEntityMembers[] = {
    MEMBER(EntityState, eType),
    MEMBER(EntityState, lerp.eFlags),
    MEMBER(EntityState, lerp.pos.trType),
    MEMBER(EntityState, lerp.pos.trTime),
    MEMBER(EntityState, lerp.pos.trDuration),
    MEMBER(EntityState, lerp.pos.trBase[0]),
    MEMBER(EntityState, lerp.pos.trBase[1]),
    MEMBER(EntityState, lerp.pos.trBase[2]),
    MEMBER(EntityState, lerp.pos.trDelta[0]),
    MEMBER(EntityState, lerp.pos.trDelta[1]),
    MEMBER(EntityState, lerp.pos.trDelta[2]),
    MEMBER(EntityState, lerp.apos.trType),
    MEMBER(EntityState, lerp.apos.trTime),
    MEMBER(EntityState, lerp.apos.trDuration),
    MEMBER(EntityState, lerp.apos.trBase[0]),
    MEMBER(EntityState, lerp.apos.trBase[1]),
    MEMBER(EntityState, lerp.apos.trBase[2]),
    MEMBER(EntityState, lerp.apos.trDelta[0]),
    MEMBER(EntityState, lerp.apos.trDelta[1]),
    MEMBER(EntityState, lerp.apos.trDelta[2]),
    MEMBER(EntityState, lerp.u.actor.index.actorNum),
    MEMBER(EntityState, lerp.u.actor.index.corpseNum),
    MEMBER(EntityState, lerp.u.anonymous.data[0]),
    MEMBER(EntityState, lerp.u.loopFx.cullDist),
    MEMBER(EntityState, lerp.u.missile.launchTime),
    MEMBER(EntityState, lerp.u.player.leanf),
    MEMBER(EntityState, lerp.u.primaryLight.colorAndExp),
    MEMBER(EntityState, lerp.u.scriptMover.attachModelIndex[0]),
    MEMBER(EntityState, lerp.u.soundBlend.lerp),
    MEMBER(EntityState, lerp.u.turret.gunAngles[0]),
    MEMBER(EntityState, lerp.u.vehicle.bodyPitch),
    MEMBER(EntityState, lerp.u.actor.species),
    MEMBER(EntityState, lerp.u.anonymous.data[1]),
    MEMBER(EntityState, lerp.u.loopFx.period),
    MEMBER(EntityState, lerp.u.missile.parentClientNum),
    MEMBER(EntityState, lerp.u.player.vehicleType),
    MEMBER(EntityState, lerp.u.primaryLight.intensity),
    MEMBER(EntityState, lerp.u.scriptMover.attachModelIndex[1]),
    MEMBER(EntityState, lerp.u.soundBlend.volumeScale),
    MEMBER(EntityState, lerp.u.turret.gunAngles[1]),
    MEMBER(EntityState, lerp.u.vehicle.bodyRoll),
    MEMBER(EntityState, lerp.u.actor.proneInfo.fBodyPitch),
    MEMBER(EntityState, lerp.u.anonymous.data[2]),
    MEMBER(EntityState, lerp.u.missile.fuseTime),
    MEMBER(EntityState, lerp.u.player.vehicleAnimBoneIndex),
    MEMBER(EntityState, lerp.u.primaryLight.radius),
    MEMBER(EntityState, lerp.u.scriptMover.attachModelIndex[2]),
    MEMBER(EntityState, lerp.u.turret.gunAngles[2]),
    MEMBER(EntityState, lerp.u.vehicle.steerYaw),
    MEMBER(EntityState, lerp.u.anonymous.data[3]),
    MEMBER(EntityState, lerp.u.player.vehicleSeat),
    MEMBER(EntityState, lerp.u.primaryLight.cosHalfFovOuter),
    MEMBER(EntityState, lerp.u.scriptMover.attachModelIndex[3]),
    MEMBER(EntityState, lerp.u.vehicle.drawOnCompass),
    MEMBER(EntityState, lerp.u.anonymous.data[4]),
    MEMBER(EntityState, lerp.u.player.movementDir),
    MEMBER(EntityState, lerp.u.primaryLight.cosHalfFovInner),
    MEMBER(EntityState, lerp.u.scriptMover.attachTagIndex[0]),
    MEMBER(EntityState, lerp.u.turret.heatVal),
    MEMBER(EntityState, lerp.u.vehicle.gunPitch),
    MEMBER(EntityState, lerp.u.anonymous.data[5]),
    MEMBER(EntityState, lerp.u.scriptMover.attachTagIndex[1]),
    MEMBER(EntityState, lerp.u.turret.overheating),
    MEMBER(EntityState, lerp.u.vehicle.gunYaw),
    MEMBER(EntityState, lerp.u.anonymous.data[6]),
    MEMBER(EntityState, lerp.u.scriptMover.attachTagIndex[2]),
    MEMBER(EntityState, lerp.u.vehicle.teamAndOwnerIndex),
    MEMBER(EntityState, lerp.u.anonymous.data[7]),
    MEMBER(EntityState, lerp.u.scriptMover.attachTagIndex[3]),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[0].pitch),
    MEMBER(EntityState, lerp.u.anonymous.data[8]),
    MEMBER(EntityState, lerp.u.scriptMover.animScriptedAnim),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[0].yaw),
    MEMBER(EntityState, lerp.u.anonymous.data[9]),
    MEMBER(EntityState, lerp.u.scriptMover.attachedEntNum),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[1].pitch),
    MEMBER(EntityState, lerp.u.anonymous.data[10]),
    MEMBER(EntityState, lerp.u.scriptMover.attachedTagIndex),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[1].yaw),
    MEMBER(EntityState, lerp.u.anonymous.data[11]),
    MEMBER(EntityState, lerp.u.scriptMover.exploderIndex),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[2].pitch),
    MEMBER(EntityState, lerp.u.anonymous.data[12]),
    MEMBER(EntityState, lerp.u.scriptMover.animScriptedAnimTime),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[2].yaw),
    MEMBER(EntityState, lerp.u.anonymous.data[13]),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[3].pitch),
    MEMBER(EntityState, lerp.u.anonymous.data[14]),
    MEMBER(EntityState, lerp.u.vehicle.gunnerAngles[3].yaw),
    MEMBER(EntityState, lerp.useCount),
    MEMBER(EntityState, time2),
    MEMBER(EntityState, otherEntityNum),
    MEMBER(EntityState, groundEntityNum),
    MEMBER(EntityState, loopSound),
    MEMBER(EntityState, surfType),
    MEMBER(EntityState, index),
    MEMBER(EntityState, clientNum),
    MEMBER(EntityState, iHeadIcon),
    MEMBER(EntityState, solid),
    MEMBER(EntityState, eventParm),
    MEMBER(EntityState, eventSequence),
    MEMBER(EntityState, events[0]),
    MEMBER(EntityState, events[1]),
    MEMBER(EntityState, events[2]),
    MEMBER(EntityState, events[3]),
    MEMBER(EntityState, eventParms[0]),
    MEMBER(EntityState, eventParms[1]),
    MEMBER(EntityState, eventParms[2]),
    MEMBER(EntityState, eventParms[3]),
    MEMBER(EntityState, weapon),
    MEMBER(EntityState, weaponModel),
    MEMBER(EntityState, targetname),
    MEMBER(EntityState, un1),
    MEMBER(EntityState, un2.anim.legsAnim),
    MEMBER(EntityState, un2.vehicleState.vehicleType),
    MEMBER(EntityState, un2.anim.torsoAnim),
    MEMBER(EntityState, un2.anim.fTorsoPitch),
    MEMBER(EntityState, un2.anim.fWaistPitch),
    MEMBER(EntityState, un3),
    MEMBER(EntityState, animtreeIndex),
    MEMBER(EntityState, partBits[0]),
    MEMBER(EntityState, partBits[1]),
    MEMBER(EntityState, partBits[2]),
    MEMBER(EntityState, partBits[3]),
};

// Array elements that are separate rows are listed separately, such as weapons[0] to weapons[3],
// and nested structures keep their path, as in mantleState.flags. Adding an element to the table
// without adding it here fails the name lookup.
const Member kPlayerStateMembers[] = {
    MEMBER(PlayerState, commandTime),
    MEMBER(PlayerState, origin[0]),
    MEMBER(PlayerState, origin[1]),
    MEMBER(PlayerState, origin[2]),
    MEMBER(PlayerState, bobCycle),
    MEMBER(PlayerState, velocity[1]),
    MEMBER(PlayerState, velocity[0]),
    MEMBER(PlayerState, viewAngleClampBase[1]),
    MEMBER(PlayerState, viewAngleClampBase[0]),
    MEMBER(PlayerState, movementDir),
    MEMBER(PlayerState, velocity[2]),
    MEMBER(PlayerState, torsoTimer),
    MEMBER(PlayerState, weaponTime),
    MEMBER(PlayerState, eventSequence),
    MEMBER(PlayerState, aimSpreadScale),
    MEMBER(PlayerState, dofNearEnd),
    MEMBER(PlayerState, dofFarEnd),
    MEMBER(PlayerState, damageTimer),
    MEMBER(PlayerState, dofFarStart),
    MEMBER(PlayerState, weapAnim),
    MEMBER(PlayerState, legsAnim),
    MEMBER(PlayerState, weaponstate),
    MEMBER(PlayerState, viewangles[1]),
    MEMBER(PlayerState, weapFlags),
    MEMBER(PlayerState, weaponDelay),
    MEMBER(PlayerState, viewangles[0]),
    MEMBER(PlayerState, torsoAnim),
    MEMBER(PlayerState, events[3]),
    MEMBER(PlayerState, pm_time),
    MEMBER(PlayerState, pm_flags),
    MEMBER(PlayerState, events[0]),
    MEMBER(PlayerState, events[1]),
    MEMBER(PlayerState, events[2]),
    MEMBER(PlayerState, eventParms[1]),
    MEMBER(PlayerState, eventParms[3]),
    MEMBER(PlayerState, eventParms[0]),
    MEMBER(PlayerState, eventParms[2]),
    MEMBER(PlayerState, dofNearBlur),
    MEMBER(PlayerState, dofFarBlur),
    MEMBER(PlayerState, fWeaponPosFrac),
    MEMBER(PlayerState, eFlags),
    MEMBER(PlayerState, dofNearStart),
    MEMBER(PlayerState, legsTimer),
    MEMBER(PlayerState, delta_angles[1]),
    MEMBER(PlayerState, delta_angles[0]),
    MEMBER(PlayerState, weaponRestrictKickTime),
    MEMBER(PlayerState, delta_angles[2]),
    MEMBER(PlayerState, cursorHintEntIndex),
    MEMBER(PlayerState, cursorHint),
    MEMBER(PlayerState, grenadeTimeLeft),
    MEMBER(PlayerState, viewHeightCurrent),
    MEMBER(PlayerState, damageCount),
    MEMBER(PlayerState, groundEntityNum),
    MEMBER(PlayerState, throwBackGrenadeTimeLeft),
    MEMBER(PlayerState, weapon),
    MEMBER(PlayerState, fTorsoPitch),
    MEMBER(PlayerState, fWaistPitch),
    MEMBER(PlayerState, damageEvent),
    MEMBER(PlayerState, proneTorsoPitch),
    MEMBER(PlayerState, damageYaw),
    MEMBER(PlayerState, damagePitch),
    MEMBER(PlayerState, weaponold[0]),
    MEMBER(PlayerState, proneDirectionPitch),
    MEMBER(PlayerState, shellshockTime),
    MEMBER(PlayerState, viewHeightLerpTime),
    MEMBER(PlayerState, proneDirection),
    MEMBER(PlayerState, viewlocked),
    MEMBER(PlayerState, flinchYawAnim),
    MEMBER(PlayerState, mantleState.flags),
    MEMBER(PlayerState, weaponShotCount),
    MEMBER(PlayerState, mantleState.timer),
    MEMBER(PlayerState, weapons[0]),
    MEMBER(PlayerState, viewHeightTarget),
    MEMBER(PlayerState, cursorHintString),
    MEMBER(PlayerState, viewHeightLerpTarget),
    MEMBER(PlayerState, sprintState.lastSprintEnd),
    MEMBER(PlayerState, sprintState.lastSprintStart),
    MEMBER(PlayerState, viewHeightLerpDown),
    MEMBER(PlayerState, meleeChargeTime),
    MEMBER(PlayerState, sprintState.sprintStartMaxLength),
    MEMBER(PlayerState, pm_type),
    MEMBER(PlayerState, holdBreathScale),
    MEMBER(PlayerState, viewlocked_entNum),
    MEMBER(PlayerState, weaponrechamber[0]),
    MEMBER(PlayerState, otherFlags),
    MEMBER(PlayerState, sprintState.sprintDelay),
    MEMBER(PlayerState, damageDuration),
    MEMBER(PlayerState, shellshockDuration),
    MEMBER(PlayerState, shellshockIndex),
    MEMBER(PlayerState, offHandIndex),
    MEMBER(PlayerState, jumpOriginZ),
    MEMBER(PlayerState, meleeChargeYaw),
    MEMBER(PlayerState, meleeChargeDist),
    MEMBER(PlayerState, moveSpeedScaleMultiplier),
    MEMBER(PlayerState, jumpTime),
    MEMBER(PlayerState, corpseIndex),
    MEMBER(PlayerState, throwBackGrenadeOwner),
    MEMBER(PlayerState, actionSlotType[2]),
    MEMBER(PlayerState, speed),
    MEMBER(PlayerState, viewmodelIndex),
    MEMBER(PlayerState, viewangles[2]),
    MEMBER(PlayerState, gravity),
    MEMBER(PlayerState, viewAngleClampRange[1]),
    MEMBER(PlayerState, viewAngleClampRange[0]),
    MEMBER(PlayerState, linkFlags),
    MEMBER(PlayerState, mantleState.transIndex),
    MEMBER(PlayerState, sprintState.sprintButtonUpRequired),
    MEMBER(PlayerState, mantleState.yaw),
    MEMBER(PlayerState, vehicleType),
    MEMBER(PlayerState, linkAngles[1]),
    MEMBER(PlayerState, adsDelayTime),
    MEMBER(PlayerState, linkAngles[2]),
    MEMBER(PlayerState, linkAngles[0]),
    MEMBER(PlayerState, groundTiltAngles[0]),
    MEMBER(PlayerState, groundTiltAngles[1]),
    MEMBER(PlayerState, groundTiltAngles[2]),
    MEMBER(PlayerState, loopSound),
    MEMBER(PlayerState, holdBreathTimer),
    MEMBER(PlayerState, leanf),
    MEMBER(PlayerState, vLadderVec[0]),
    MEMBER(PlayerState, foliageSoundTime),
    MEMBER(PlayerState, actionSlotParam[3]),
    MEMBER(PlayerState, actionSlotType[3]),
    MEMBER(PlayerState, vehiclePos),
    MEMBER(PlayerState, vehicleAnimBoneIndex),
    MEMBER(PlayerState, vehicleAnimStage),
    MEMBER(PlayerState, vehicleEntryPoint),
    MEMBER(PlayerState, vLadderVec[1]),
    MEMBER(PlayerState, vLadderVec[2]),
    MEMBER(PlayerState, weapons[1]),
    MEMBER(PlayerState, perks),
    MEMBER(PlayerState, collectibles),
    MEMBER(PlayerState, actionSlotType[0]),
    MEMBER(PlayerState, clientNum),
    MEMBER(PlayerState, offhandSecondary),
    MEMBER(PlayerState, radarEnabled),
    MEMBER(PlayerState, actionSlotParam[2]),
    MEMBER(PlayerState, weapons[3]),
    MEMBER(PlayerState, weaponold[3]),
    MEMBER(PlayerState, weaponold[1]),
    MEMBER(PlayerState, deltaTime),
    MEMBER(PlayerState, locationSelectionInfo),
    MEMBER(PlayerState, iCompassPlayerInfo),
    MEMBER(PlayerState, weapons[2]),
    MEMBER(PlayerState, actionSlotType[1]),
    MEMBER(PlayerState, weaponold[2]),
    MEMBER(PlayerState, spreadOverride),
    MEMBER(PlayerState, spreadOverrideState),
    MEMBER(PlayerState, actionSlotParam[0]),
    MEMBER(PlayerState, actionSlotParam[1]),
    MEMBER(PlayerState, dofViewmodelStart),
    MEMBER(PlayerState, dofViewmodelEnd),
    MEMBER(PlayerState, weaponrechamber[1]),
    MEMBER(PlayerState, weaponrechamber[2]),
    MEMBER(PlayerState, weaponrechamber[3]),
    MEMBER(PlayerState, scriptedAnim),
};
// clang-format on
#undef MEMBER

// Returns the meaningful lines of a data file in file order, which callers depend on because they
// match rows by position. The file is read from the source tree through VRN_SOURCE_DIR, so the
// test doesn't depend on the working directory.
std::vector<std::string> DataLines(const char *file)
{
    std::vector<std::string> lines;
    const std::string path = std::string(VRN_SOURCE_DIR) + "/tests/net/data/" + file;
    FILE *f = fopen(path.c_str(), "r");
    // An EXPECT is used because a fatal assertion can only appear in a function returning void.
    // The failure is recorded with the path, and the empty result then trips the callers' count
    // checks.
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return lines;
    // fgets fills at most 2047 characters per call, so a data line has to stay below that length;
    // the rest of a longer one would arrive as a separate line.
    char line[2048];
    while (fgets(line, sizeof(line), f))
    {
        std::string s(line);
        // Strips both characters of a CRLF ending, so a checkout with Windows line endings gives
        // the same strings. A last line without a newline also passes through unchanged.
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // The comment mark counts only in the first column. A line starting with a space and then
        // # is kept and handed to the caller as data.
        if (!s.empty() && s[0] != '#')
            lines.push_back(s);
    }
    fclose(f);
    return lines;
}

// One parsed row of a record's text copy, holding the expected values that ExpectRow compares with
// a NetField.
struct TextRow
{
    // Read with a stream extraction, so it ends at the first whitespace.
    std::string name;
    // Signed, so a negative number in the text survives parsing and is caught by the range check
    // in ExpectTable.
    int offset;
    // Expected value of NetField::bits.
    int code;
    // Kept as written in the file; the folding of equivalent hints happens only at comparison.
    int hint;
};

// "name offset code hint" per row.
std::vector<TextRow> ReadRows(const char *file)
{
    // Rows stay in file order because ExpectTable pairs row i with table entry i.
    std::vector<TextRow> rows;
    for (const std::string &line : DataLines(file))
    {
        std::istringstream in(line);
        TextRow row;
        in >> row.name >> row.offset >> row.code >> row.hint;
        // Tests fail() and not good(), because reading the last number normally reaches the end of
        // the string and sets the end-of-file bit. A row with three columns, such as a name, 4 and
        // 8 with no hint, fails here and is quoted in the message.
        EXPECT_FALSE(in.fail()) << file << ": " << line;
        rows.push_back(row);
    }
    return rows;
}

// Hints 0 and 1 code alike.
int Hint(int hint)
{
    // Applied to both sides of the comparison, so a table hint of 1 matches a text hint of 0 and
    // the reverse. Values such as 2 and 3 pass through and must match exactly.
    return hint == 1 ? 0 : hint;
}

// Linear search by exact name. Taking the array by reference lets the compiler deduce N, so a list
// can grow without a separate count to update; a plain pointer would not bind here.
template <size_t N> size_t MemberOffset(const Member (&members)[N], const std::string &name)
{
    for (const Member &m : members)
        if (name == m.name)
            return m.offset;
    // Records the failure but lets the function go on, so the remaining rows are still checked and
    // one run can report several missing names.
    ADD_FAILURE() << "no member " << name;
    // The largest size_t, which no real member offset can equal, so the caller's comparison
    // doesn't pass by accident.
    return (size_t)-1;
}

// Compares one live table entry with its expected values, for both tests. The checks are
// non-fatal, so a row that differs in offset and code shows both differences at once, labelled
// with the expected name.
void ExpectRow(const NetField &field, const std::string &name, int offset, int code, int hint)
{
    // Compares the characters; comparing the two pointers would fail even for equal names.
    EXPECT_STREQ(field.name, name.c_str());
    EXPECT_EQ(field.offset, offset) << name;
    EXPECT_EQ(field.bits, code) << name;
    EXPECT_EQ(Hint(field.changeHints), Hint(hint)) << name;
}

// Checks a record's table against the text and the text against the record's layout. If both
// agree, the table's offsets are right for the record too. The file name in the trace tells which
// of the six calls a failure came from.
template <size_t N>
void ExpectTable(const char *file, const NetField *fields, int count, size_t recordSize, const Member (&members)[N])
{
    SCOPED_TRACE(file);
    const std::vector<TextRow> rows = ReadRows(file);
    // Fatal, because the loop below indexes both sides up to count. It leaves only this function,
    // so the caller still goes on to the next record's table.
    ASSERT_EQ((int)rows.size(), count);
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE("row " + std::to_string(i));
        ExpectRow(fields[i], rows[i].name, rows[i].offset, rows[i].code, rows[i].hint);
        // This is the check that notices a moved member: when a member shifts, offsetof changes
        // while the text and the table keep the old number.
        EXPECT_EQ(MemberOffset(members, rows[i].name), (size_t)rows[i].offset);
        EXPECT_GE(rows[i].offset, 0);
        // A row is taken to cover four bytes, so the whole word must lie inside the record. For a
        // record of 64 bytes, offset 60 passes (60 + 4 = 64) and offset 64 does not.
        EXPECT_LE((size_t)rows[i].offset + 4, recordSize);
        // Rows must start on a four-byte boundary, which is why the name arrays are split at 0, 4,
        // 8 and so on.
        EXPECT_EQ(rows[i].offset % 4, 0);
    }
}

// Each getter fills count along with the pointer it returns, and both variables are reused, so a
// getter has to run directly before the check that uses its result. The player state comes last
// because the hint count below still reads its fields and count.
TEST(DeltaTablesTest, RecordTablesMatchTheirTextCopies)
{
    int count = 0;
    const NetField *fields = MSG_GetClientStateFields(&count);
    ExpectTable("client_state.txt", fields, count, sizeof(ClientState), kClientStateMembers);
    fields = MSG_GetActorStateFields(&count);
    ExpectTable("actor_state.txt", fields, count, sizeof(ActorState), kActorStateMembers);
    fields = MSG_GetAnimCommandFields(&count);
    ExpectTable("anim_command.txt", fields, count, sizeof(AnimCommand), kAnimCommandMembers);
    fields = MSG_GetObjectiveFields(&count);
    ExpectTable("objective_state.txt", fields, count, sizeof(ObjectiveState), kObjectiveMembers);
    fields = MSG_GetHudElemFields(&count);
    ExpectTable("hud_elem.txt", fields, count, sizeof(HudElem), kHudElemMembers);
    fields = MSG_GetPlayerStateFields(&count);
    ExpectTable("player_state.txt", fields, count, sizeof(PlayerState), kPlayerStateMembers);
    // The player state's hint-3 rows are the origin, velocity, bob cycle and
    // movement direction, which the coder sends whole.
    int motion = 0;
    for (int i = 0; i < count; ++i)
        motion += fields[i].changeHints == 3;
    // Three origin components, three velocity components, bobCycle and movementDir: 3 + 3 + 1 + 1
    // = 8. Changing the hint of one of these rows, or giving hint 3 to another, has to be matched
    // here.
    EXPECT_EQ(motion, 8);
}

// One entry of the shared pool of entity fields. It has no hint, because the hint belongs to a
// table's use of the field and is marked on the table line.
struct EntityField
{
    std::string name;
    int offset;
    // The code a table uses unless its line overrides it with an = suffix.
    int code;
};

// Cuts a string at a separator and trims spaces from both ends of each piece. Blank pieces between
// separators are kept as empty strings, so the position of a column doesn't shift: "5 | | 0" split
// at the bar gives three parts, the middle one empty.
std::vector<std::string> Split(const std::string &s, char by)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by))
    {
        // Bounds of the text inside the piece. For " 12 " a is 1 and b is 2, so two characters are
        // kept. A piece of spaces only gives npos, which is tested before the substr. Tabs are not
        // trimmed.
        const size_t a = part.find_first_not_of(' ');
        const size_t b = part.find_last_not_of(' ');
        parts.push_back(a == std::string::npos ? std::string() : part.substr(a, b - a + 1));
    }
    return parts;
}

// Works in two stages. It loads the numbered field pool from entity_fields.txt, then rebuilds each
// line of entity_tables.txt from those numbers and compares the result with the live table of the
// types on that line. The pool has to be complete first, since table lines refer to fields only by
// number.
TEST(DeltaTablesTest, EntityTablesMatchTheirTextCopies)
{
    std::vector<EntityField> list;
    for (const std::string &line : DataLines("entity_fields.txt"))
    {
        std::istringstream in(line);
        int number;
        EntityField f;
        in >> number >> f.name >> f.offset >> f.code;
        ASSERT_FALSE(in.fail()) << line;
        // The written number must equal the position in the list: the first line is 0, the next 1.
        // Later lookups index the list with these numbers, so a gap or a repeat would shift the
        // fields after it.
        ASSERT_EQ(number, (int)list.size());
        EXPECT_EQ(MemberOffset(kEntityMembers, f.name), (size_t)f.offset) << f.name;
        EXPECT_LE((size_t)f.offset + 4, sizeof(EntityState)) << f.name;
        list.push_back(f);
    }
    // Also the upper bound used when table items are read below; the two must change together when
    // a field is added.
    ASSERT_EQ(list.size(), 124u);

    const std::vector<std::string> lines = DataLines("entity_tables.txt");
    // Catches a table line that was dropped or added, before its content is looked at.
    ASSERT_EQ(lines.size(), 16u);
    // Remembers which entity types some line has named, for the completeness check at the end.
    std::map<int, bool> covered;
    for (const std::string &line : lines)
    {
        // Three columns: entity type numbers, their names, and the list of field items. The first
        // two are separated by commas, the last by whitespace.
        const std::vector<std::string> parts = Split(line, '|');
        ASSERT_EQ(parts.size(), 3u) << line;
        std::vector<int> types;
        std::vector<std::string> typeNames = Split(parts[1], ',');
        for (const std::string &t : Split(parts[0], ','))
        {
            // A trailing plus marks an open-ended range of types starting at that number.
            if (t.back() == '+')
            {
                // Every event type shares the last table.
                const int first = atoi(t.c_str());
                // The range is sampled, not walked. A token 18+ would add 18, 19, 58 and 218, so
                // the start, its neighbour and two distant types must give the same table.
                for (int e : {first, first + 1, first + 40, first + 200})
                    types.push_back(e);
            }
            else
            {
                types.push_back(atoi(t.c_str()));
            }
        }
        std::vector<EntityField> rows;
        // Runs parallel to rows: entry i is the hint for row i, so the two are always pushed
        // together.
        std::vector<int> hints;
        std::istringstream in(parts[2]);
        std::string item;
        while (in >> item)
        {
            int hint = 0;
            // The star marks a row that is always sent, which the table expresses as hint 2. It
            // has to be removed before the item is searched for =. For 12=8* the hint becomes 2,
            // the item becomes 12=8, and field 12 is then used with code 8.
            if (item.back() == '*')
            {
                hint = 2;
                item.pop_back();
            }
            const size_t eq = item.find('=');
            // Without an = sign eq is npos, and substr then returns the whole item, so a plain 12
            // and a 12=8 both give field 12.
            const int number = atoi(item.substr(0, eq).c_str());
            ASSERT_GE(number, 0);
            ASSERT_LT(number, 124);
            // Taken as a copy, so an overridden code applies to this table only and the pool keeps
            // its default for the lines that follow.
            EntityField f = list[(size_t)number];
            if (eq != std::string::npos)
                f.code = atoi(item.c_str() + eq + 1);
            rows.push_back(f);
            hints.push_back(hint);
        }
        // The length range accepted for an entity table. The lower bound also guarantees that
        // rows[0] exists for the check that follows.
        ASSERT_GE(rows.size(), 66u);
        ASSERT_LE(rows.size(), 69u);
        // The type has to be the first row in the table of every entity type.
        EXPECT_EQ(rows[0].name, "eType");
        for (size_t t = 0; t < types.size(); ++t)
        {
            SCOPED_TRACE("eType " + std::to_string(types[t]));
            covered[types[t]] = true;
            // Names are compared by position, so this works only when there is one per type. A
            // line with a plus token expands to four types; with a single name beside it the
            // counts differ and the name check is skipped.
            if (typeNames.size() == types.size())
            {
                EXPECT_STREQ(BG_GetEntityTypeName(types[t]), typeNames[t].c_str());
            }
            int count = 0;
            // Asked once for each type on the line, so types that share a line are each shown to
            // get the same rows.
            const NetField *fields = MSG_GetEntityFieldTable(types[t], &count);
            ASSERT_NE(fields, nullptr);
            // Protects the indexing below. Unlike the check inside ExpectTable, a fatal failure
            // here ends the whole test, so later types and lines are not examined.
            ASSERT_EQ(count, (int)rows.size());
            for (int i = 0; i < count; ++i)
            {
                SCOPED_TRACE("row " + std::to_string(i));
                // The expected code is the pool's default or this line's override, and the hint is
                // 0 or 2, so a table row with hint 3 would fail here.
                ExpectRow(fields[i], rows[(size_t)i].name, rows[(size_t)i].offset, rows[(size_t)i].code,
                          hints[(size_t)i]);
            }
        }
    }
    // Types 0 to 19 must each appear on some line. Twenty types on sixteen lines means that some
    // lines stand for several. Indexing the map with a missing type inserts false, so an uncovered
    // type fails with its number.
    for (int type = 0; type <= 19; ++type)
        EXPECT_TRUE(covered[type]) << "no table line names eType " << type;
}
}   // namespace
