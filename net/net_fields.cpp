// The field tables of the network records, each in wire order: the fields
// that change most often come first, so a delta can stop after the last
// changed one. Every row's offset is checked against its record below (the
// anim command's record lives with the game; its test checks that one).
#include "net/net_delta_local.h"

#include <stddef.h>

#include "gameshared/gameshared.h"

namespace
{
// clang-format off
const NetField kClientStateFields[] = {
    {"lastDamageTime", 60, -97, 0},
    {"attachedEntNum", 132, 10, 0},
    {"attachedTagIndex", 136, 5, 0},
    {"team", 4, 2, 0},
    {"attachModelIndex[0]", 12, 9, 0},
    {"attachModelIndex[1]", 16, 9, 0},
    {"attachModelIndex[2]", 20, 9, 0},
    {"name[0]", 80, 32, 0},
    {"name[4]", 84, 32, 0},
    {"modelindex", 8, 9, 0},
    {"name[8]", 88, 32, 0},
    {"name[12]", 92, 32, 0},
    {"attachTagIndex[3]", 48, 5, 0},
    {"attachModelIndex[3]", 24, 9, 0},
    {"rank", 116, 8, 0},
    {"prestige", 120, 8, 0},
    {"perks", 144, 32, 0},
    {"clanAbbrev[0]", 124, 32, 0},
    {"maxSprintTimeMultiplier", 112, 0, 0},
    {"vehAnimState", 140, 2, 0},
    {"name[16]", 96, 32, 0},
    {"name[20]", 100, 32, 0},
    {"name[24]", 104, 32, 0},
    {"name[28]", 108, 32, 0},
    {"clanAbbrev[4]", 128, 32, 0},
    {"attachTagIndex[5]", 56, 5, 0},
    {"attachTagIndex[0]", 36, 5, 0},
    {"attachTagIndex[1]", 40, 5, 0},
    {"attachTagIndex[2]", 44, 5, 0},
    {"attachTagIndex[4]", 52, 5, 0},
    {"attachModelIndex[4]", 28, 9, 0},
    {"attachModelIndex[5]", 32, 9, 0},
    {"lastStandStartTime", 64, -97, 0},
    {"beingRevived", 68, 1, 0},
    {"score", 72, -79, 0},
    {"scoreMultiplier", 76, 4, 0},
};
// The 36 rows cover the words from 4 to 144 with none left out, which MSG_ReadDeltaStruct relies
// on when it copies 4 * 36 + 4 = 148 bytes. The order sets the cost: a changed lastDamageTime
// alone sends one row, while a changed score alone sends 35, because score is row 35 and the rows
// before it go along. A new field needs a row here, a new count and an offset check below.
static_assert(sizeof(kClientStateFields) / sizeof(kClientStateFields[0]) == 36, "ClientState rows");

// Many names recur from the client table, but at other offsets and partly with other widths: team
// is at 8 with 3 bits here and at 4 with 2 bits there. The two tables can not stand in for each
// other, and a change to one says nothing about the other.
const NetField kActorStateFields[] = {
    {"entityNum", 4, 10, 0},
    {"attachTagIndex[3]", 52, 5, 0},
    {"animScriptedAnimTime", 108, -97, 0},
    {"attachModelIndex[3]", 28, 9, 0},
    {"team", 8, 3, 0},
    {"attachedEntNum", 96, 10, 0},
    {"attachModelIndex[2]", 24, 9, 0},
    {"modelindex", 12, 9, 0},
    {"attachModelIndex[1]", 20, 9, 0},
    {"attachModelIndex[0]", 16, 9, 0},
    {"lookAtEntNum", 116, 10, 0},
    {"animScriptedAnim", 104, 10, 0},
    {"attachedTagIndex", 100, 5, 0},
    {"attachTagIndex[0]", 40, 5, 0},
    {"attachTagIndex[2]", 48, 5, 0},
    {"attachTagIndex[4]", 56, 5, 0},
    {"attachModelIndex[4]", 32, 9, 0},
    {"attachTagIndex[1]", 44, 5, 0},
    {"name[0]", 64, 32, 0},
    {"name[4]", 68, 32, 0},
    {"name[8]", 72, 32, 0},
    {"name[12]", 76, 32, 0},
    {"name[16]", 80, 32, 0},
    {"name[20]", 84, 32, 0},
    {"name[24]", 88, 32, 0},
    {"name[28]", 92, 32, 0},
    {"attachTagIndex[5]", 60, 5, 0},
    {"attachModelIndex[5]", 36, 9, 0},
    {"hudwarningType", 112, 3, 0},
};
// 29 rows fill the words from 4 to 116, so a record is 4 * 29 + 4 = 120 bytes. The name takes rows
// 19 to 26 in one run; a change to its first four characters sends 19 rows, and a changed
// hudwarningType sends the whole table.
static_assert(sizeof(kActorStateFields) / sizeof(kActorStateFields[0]) == 29, "ActorState rows");

// The offsets have to agree with the default command the struct coder uses when there is no old
// record. That set is a plain list of words: by these offsets cmdType at 4 is 3, weight at 28 and
// rate at 32 are 1.0, time at 36 is 0.2 and flags at 40 is 1. Moving a field here without
// reordering that list changes the base that new commands are coded against.
const NetField kAnimCommandFields[] = {
    {"cmdTime", 8, -78, 2},
    {"weight", 28, -84, 0},
    {"cmdSequence", 12, 7, 4},
    {"animIndex", 20, 11, 4},
    {"entNum", 16, 10, 4},
    {"flags", 40, 2, 0},
    {"time", 36, -83, 0},
    {"cmdType", 4, 4, 4},
    {"rootAnimIndex", 24, 11, 5},
    {"rate", 32, -82, 0},
};
// Ten rows for the words from 4 to 40 give 4 * 10 + 4 = 44 bytes, the same as the eleven values of
// the default command. The offset checks below do not include this record. Since rate is the last
// row, a change to it alone sends all ten.
static_assert(sizeof(kAnimCommandFields) / sizeof(kAnimCommandFields[0]) == 10, "AnimCommand rows");

// Row order has no effect on size here, because an objective goes out either as a single 0 bit or
// with all of its rows. It is still the wire order, so writer and reader have to agree on it.
const NetField kObjectiveFields[] = {
    {"origin[0]", 4, 0, 0},
    {"origin[1]", 8, 0, 0},
    {"origin[2]", 12, 0, 0},
    {"icon", 28, 12, 0},
    {"entNum", 16, 10, 0},
    {"teamNum", 20, 4, 0},
};
// The word at 24 has no row between teamNum at 20 and icon at 28. A change in that word alone
// counts as no change and is never sent, and MSG_ReadDeltaObjective leaves it alone in the new
// record. The number word at 0 has no row either.
static_assert(sizeof(kObjectiveFields) / sizeof(kObjectiveFields[0]) == 6, "ObjectiveState rows");

// Unlike the other lists a hud element has no number word: type is at 0 and has a row of its own,
// the sixth. The hud coder sends the element's place in the array instead, and uses a type of 0 as
// the end of the list. A changed color alone sends one row; a changed x sends 19.
const NetField kHudElemFields[] = {
    {"color.rgba", 48, -85, 0},
    {"fadeStartTime", 56, -97, 0},
    {"fadeTime", 60, 16, 0},
    {"fromColor.rgba", 52, -85, 0},
    {"alignScreen", 44, 6, 0},
    {"type", 0, 4, 0},
    {"flags", 168, 6, 0},
    {"fontScale", 20, -86, 0},
    {"y", 8, -91, 0},
    {"alignOrg", 40, 4, 0},
    {"targetEntNum", 16, 10, 0},
    {"materialIndex", 76, 8, 0},
    {"height", 72, 10, 0},
    {"width", 68, 10, 0},
    {"sort", 140, 0, 0},
    {"text", 136, 10, 0},
    {"font", 36, 4, 0},
    {"glowColor.rgba", 144, -85, 0},
    {"x", 4, -92, 0},
    {"label", 64, 10, 0},
    {"scaleStartTime", 92, -97, 0},
    {"scaleTime", 96, 16, 0},
    {"fromWidth", 84, 10, 0},
    {"fromHeight", 88, 10, 0},
    {"moveStartTime", 116, -97, 0},
    {"moveTime", 120, 16, 0},
    {"fromX", 100, -99, 0},
    {"fromY", 104, -99, 0},
    {"z", 12, -90, 0},
    {"value", 132, 0, 0},
    {"offscreenMaterialIdx", 80, 8, 0},
    {"fxBirthTime", 148, -97, 0},
    {"soundID", 164, 5, 0},
    {"fxLetterTime", 152, 12, 0},
    {"fxDecayStartTime", 156, 16, 0},
    {"fxDecayDuration", 160, 16, 0},
    {"time", 124, -97, 0},
    {"fromAlignScreen", 112, 6, 0},
    {"fromAlignOrg", 108, 4, 0},
    {"duration", 128, 32, 0},
};
// Three words, at 24, 28 and 32, have no row, so the writer neither compares nor sends them; the
// reader carries them over from the old element with its whole-array copy. The index of the last
// changed row travels in 6 bits, which leaves room up to 64 rows before the hud coder itself would
// have to change.
static_assert(sizeof(kHudElemFields) / sizeof(kHudElemFields[0]) == 40, "HudElem rows");

// eType 0, 5, 14, 15, 17: "General", "Invisible entity", "Vehicle collmap", "Vehicle corpse", "Actor spawner"
const NetField kEntityGeneralFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"events[0]", 192, -94, 0},
    {"eventSequence", 188, 8, 0},
    {"eventParms[0]", 208, -93, 0},
    {"surfType", 164, 8, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"weapon", 224, 7, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"solid", 180, 24, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.u.anonymous.data[0]", 84, 32, 0},
    {"time2", 148, -97, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"lerp.u.anonymous.data[1]", 88, 32, 0},
    {"index", 168, 10, 0},
    {"un3", 256, 32, 0},
    {"un1", 236, 8, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[3]", 220, -93, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"events[1]", 196, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"events[2]", 200, -94, 0},
    {"eventParms[2]", 216, -93, 0},
    {"clientNum", 172, 3, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"weaponModel", 228, 4, 0},
    {"targetname", 232, 16, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"loopSound", 160, 32, 0},
    {"otherEntityNum", 152, 10, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// 69 rows are one for each word from 4 to 276, so no word of the record goes unsent. Five entity
// types share this table, and it sends the union words from 84 to 140 under their untyped names
// with 32 bits each. The eType row is the same in all sixteen entity tables: first, at offset 4, 8
// bits. The four partBits rows close the table, so a change there sends everything before them.
static_assert(sizeof(kEntityGeneralFields) / sizeof(kEntityGeneralFields[0]) == 69, "eType 0, 5, 14, 15, 17 rows");

// eType 1: "Player"
const NetField kEntityPlayerFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trBase[0]", 24, -92, 2},
    {"lerp.pos.trBase[1]", 28, -91, 2},
    {"lerp.u.player.movementDir", 100, -8, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"eventSequence", 188, 8, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"groundEntityNum", 156, -96, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"solid", 180, 24, 0},
    {"weapon", 224, 7, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"clientNum", 172, 3, 0},
    {"otherEntityNum", 152, 10, 0},
    {"weaponModel", 228, 4, 0},
    {"iHeadIcon", 176, 4, 0},
    {"loopSound", 160, 32, 0},
    {"targetname", 232, 16, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.u.player.vehicleType", 88, 8, 0},
    {"lerp.u.player.vehicleAnimBoneIndex", 92, 8, 0},
    {"lerp.u.player.vehicleSeat", 96, 4, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"surfType", 164, 8, 0},
    {"un1", 236, 8, 0},
    {"index", 168, 10, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"time2", 148, -97, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.u.player.leanf", 84, 0, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"un3", 256, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// The words are the same as in the general table, but the union is partly read as the player's:
// movementDir at 100 is already row 4, while leanf at 84 waits at row 52, so a changed lean brings
// 51 other rows along. Rows 2 and 3, the first two axes of the position, carry a 2 in the last
// column, which no other row of this table has.
static_assert(sizeof(kEntityPlayerFields) / sizeof(kEntityPlayerFields[0]) == 69, "eType 1 rows");

// eType 2: "Corpse"
const NetField kEntityCorpseFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"clientNum", 172, 3, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"targetname", 232, 16, 0},
    {"lerp.useCount", 144, 6, 0},
    {"eventSequence", 188, 8, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"eventParms[3]", 220, -93, 0},
    {"solid", 180, 24, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"eventParm", 184, -93, 0},
    {"iHeadIcon", 176, 4, 0},
    {"surfType", 164, 8, 0},
    {"un1", 236, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"index", 168, 10, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"time2", 148, -97, 0},
    {"loopSound", 160, 32, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.u.player.leanf", 84, 0, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"un3", 256, 32, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// One row short of the full 69: the word at 88 is missing, so whatever is stored there on this
// entity type is neither compared nor sent. The word at 84 goes out under the player's name for
// it, leanf, as in the player table. trTime comes third here, against row 42 for players.
static_assert(sizeof(kEntityCorpseFields) / sizeof(kEntityCorpseFields[0]) == 68, "eType 2 rows");

// eType 3: "Item"
const NetField kEntityItemFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.pos.trType", 12, 8, 2},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"clientNum", 172, 3, 2},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 2},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.useCount", 144, 6, 0},
    {"index", 168, 10, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.apos.trType", 48, 8, 2},
    {"lerp.pos.trDelta[0]", 36, 0, 2},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 2},
    {"lerp.apos.trDelta[1]", 76, 0, 2},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"solid", 180, 24, 0},
    {"targetname", 232, 16, 0},
    {"lerp.apos.trTime", 52, -97, 2},
    {"eventParm", 184, -93, 0},
    {"eventSequence", 188, 8, 0},
    {"events[0]", 192, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"surfType", 164, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"un1", 236, 8, 0},
    {"time2", 148, -97, 0},
    {"loopSound", 160, 32, 0},
    {"un3", 256, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"lerp.u.anonymous.data[0]", 84, 32, 0},
    {"lerp.u.anonymous.data[1]", 88, 32, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// A full table. The height, trBase[2], is row 2, eight rows ahead of trBase[0] in row 10. Eight
// rows have a 2 in the last column, among them both trajectory types and clientNum. The item's
// index is row 15. The union words stand near the end under untyped names, so a change to one of
// them sends more than 50 rows.
static_assert(sizeof(kEntityItemFields) / sizeof(kEntityItemFields[0]) == 69, "eType 3 rows");

// eType 4: "Missle"
const NetField kEntityMissleFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.u.missile.launchTime", 84, -97, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trTime", 52, -97, 0},
    {"weapon", 224, 7, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"eventSequence", 188, 8, 0},
    {"solid", 180, 24, 0},
    {"surfType", 164, 8, 0},
    {"events[0]", 192, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"events[1]", 196, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"lerp.u.missile.fuseTime", 92, -97, 0},
    {"eventParms[2]", 216, -93, 0},
    {"index", 168, 10, 0},
    {"events[2]", 200, -94, 0},
    {"clientNum", 172, 3, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[3]", 220, -93, 0},
    {"targetname", 232, 16, 0},
    {"un3", 256, 1, 2},
    {"weaponModel", 228, 4, 0},
    {"eventParm", 184, -93, 0},
    {"un1", 236, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"loopSound", 160, 32, 0},
    {"time2", 148, -97, 0},
    {"lerp.u.missile.parentClientNum", 88, 3, 0},
    {"animtreeIndex", 260, 4, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// The three trDelta rows come straight after eType, before the position. The union is read as the
// missile's: launchTime is row 12, fuseTime row 29 and parentClientNum row 46 with 3 bits. un3 has
// a single bit here against 32 in the general table, so a value above 1 does not fit this type's
// row.
static_assert(sizeof(kEntityMissleFields) / sizeof(kEntityMissleFields[0]) == 69, "eType 4 rows");

// eType 6: "Scriptmover"
const NetField kEntityScriptmoverFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.apos.trTime", 52, -97, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.u.scriptMover.animScriptedAnimTime", 132, -97, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"eventParms[0]", 208, -93, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"eventSequence", 188, 8, 0},
    {"events[0]", 192, -94, 0},
    {"lerp.u.scriptMover.animScriptedAnim", 116, 10, 0},
    {"solid", 180, 24, 0},
    {"index", 168, 10, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"lerp.u.scriptMover.attachModelIndex[0]", 84, 9, 0},
    {"events[1]", 196, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"lerp.u.scriptMover.attachModelIndex[2]", 92, 9, 0},
    {"lerp.u.scriptMover.attachModelIndex[3]", 96, 9, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.u.scriptMover.attachTagIndex[3]", 112, 5, 0},
    {"lerp.u.scriptMover.attachModelIndex[1]", 88, 9, 0},
    {"eventParms[2]", 216, -93, 0},
    {"events[2]", 200, -94, 0},
    {"eventParms[3]", 220, -93, 0},
    {"events[3]", 204, -94, 0},
    {"lerp.u.scriptMover.attachedEntNum", 120, 10, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.u.scriptMover.exploderIndex", 128, 12, 0},
    {"loopSound", 160, 32, 0},
    {"un1", 236, 8, 0},
    {"lerp.u.scriptMover.attachedTagIndex", 124, 5, 0},
    {"targetname", 232, 16, 0},
    {"surfType", 164, 8, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.u.scriptMover.attachTagIndex[0]", 100, 5, 0},
    {"lerp.u.scriptMover.attachTagIndex[2]", 108, 5, 0},
    {"eventParm", 184, -93, 0},
    {"weapon", 224, 7, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"clientNum", 172, 3, 0},
    {"weaponModel", 228, 4, 0},
    {"otherEntityNum", 152, 10, 0},
    {"time2", 148, -97, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"lerp.u.scriptMover.attachTagIndex[1]", 104, 5, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// One short of 69: un3 at 256 has no row. The partBits are split in this table: the first two
// words are rows 53 and 54 and the other two close it, so a change to the first half sends 15 or
// 14 rows fewer than a change to partBits[3]. The union is read as the script mover's up to 132,
// with untyped names for the two words after that.
static_assert(sizeof(kEntityScriptmoverFields) / sizeof(kEntityScriptmoverFields[0]) == 68, "eType 6 rows");

// eType 7: "Sound blend"
const NetField kEntitySoundBlendFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.u.soundBlend.volumeScale", 88, 0, 0},
    {"lerp.u.soundBlend.lerp", 84, 0, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[0]", 208, -93, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"targetname", 232, 16, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"eventSequence", 188, 8, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"surfType", 164, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"un1", 236, 8, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"groundEntityNum", 156, -96, 0},
    {"clientNum", 172, 3, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"eventParms[2]", 216, -93, 0},
    {"index", 168, 10, 0},
    {"events[3]", 204, -94, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"eventParms[3]", 220, -93, 0},
    {"solid", 180, 24, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"un3", 256, 32, 0},
    {"time2", 148, -97, 0},
    {"loopSound", 160, 32, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// A full table with two typed union words early on: volumeScale at 88 is row 5 and lerp at 84 is
// row 6. The member called lerp in the union is not the outer lerp that holds the trajectories.
// The word at 92 and those after it keep their untyped 32-bit rows near the end.
static_assert(sizeof(kEntitySoundBlendFields) / sizeof(kEntitySoundBlendFields[0]) == 69, "eType 7 rows");

// eType 8: "FX"
const NetField kEntityFxFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.useCount", 144, 6, 0},
    {"time2", 148, -97, 0},
    {"un1", 236, 8, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"groundEntityNum", 156, -96, 0},
    {"solid", 180, 24, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"targetname", 232, 16, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"clientNum", 172, 3, 0},
    {"lerp.apos.trTime", 52, -97, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"index", 168, 10, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"eventParm", 184, -93, 0},
    {"eventSequence", 188, 8, 0},
    {"events[0]", 192, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"surfType", 164, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"loopSound", 160, 32, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"lerp.u.anonymous.data[0]", 84, 32, 0},
    {"lerp.u.anonymous.data[1]", 88, 32, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Two short of 69: un3 at 256 and animtreeIndex at 260 have no row, so neither is compared or sent
// for this type. time2 and un1 are rows 6 and 7, far earlier than in most tables; in the general
// table they are rows 23 and 32. The union has untyped names from its first word to its last.
static_assert(sizeof(kEntityFxFields) / sizeof(kEntityFxFields[0]) == 67, "eType 8 rows");

// eType 9: "Loop FX"
const NetField kEntityLoopFxFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.u.loopFx.period", 88, 32, 0},
    {"un1", 236, 8, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"solid", 180, 24, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"targetname", 232, 16, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.u.loopFx.cullDist", 84, 0, 0},
    {"eventSequence", 188, 8, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"surfType", 164, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"clientNum", 172, 3, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"index", 168, 10, 0},
    {"events[3]", 204, -94, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"eventParms[3]", 220, -93, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"un3", 256, 32, 0},
    {"time2", 148, -97, 0},
    {"loopSound", 160, 32, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full, and close to the FX table in its first rows, but with the union's period at 88 in row 6
// where that table has time2. cullDist at 84 is row 21. Adding a row means changing both this
// count and the table, as the row total is also what the coder scans back from.
static_assert(sizeof(kEntityLoopFxFields) / sizeof(kEntityLoopFxFields[0]) == 69, "eType 9 rows");

// eType 10: "Primary Light"
const NetField kEntityPrimaryLightFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.u.primaryLight.intensity", 88, -81, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"index", 168, 10, 0},
    {"lerp.u.primaryLight.radius", 92, 32, 0},
    {"lerp.u.primaryLight.colorAndExp", 84, 32, 0},
    {"lerp.u.primaryLight.cosHalfFovInner", 100, 32, 0},
    {"lerp.u.primaryLight.cosHalfFovOuter", 96, 32, 0},
    {"targetname", 232, 16, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.useCount", 144, 6, 0},
    {"events[0]", 192, -94, 0},
    {"eventSequence", 188, 8, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"eventParms[0]", 208, -93, 0},
    {"surfType", 164, 8, 0},
    {"time2", 148, -97, 0},
    {"solid", 180, 24, 0},
    {"un3", 256, 32, 0},
    {"groundEntityNum", 156, -96, 0},
    {"un1", 236, 8, 0},
    {"clientNum", 172, 3, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"eventParm", 184, -93, 0},
    {"events[3]", 204, -94, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"eventParms[3]", 220, -93, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"loopSound", 160, 32, 0},
    {"otherEntityNum", 152, 10, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full. The intensity at 88 is row 2, ahead of angles and position, so a light that changes
// nothing else sends two rows. The remaining light values are rows 10 to 13, straight after index.
// Their order on the wire differs from their order in memory: radius at 92 goes before colorAndExp
// at 84.
static_assert(sizeof(kEntityPrimaryLightFields) / sizeof(kEntityPrimaryLightFields[0]) == 69, "eType 10 rows");

// eType 11: "MG42"
const NetField kEntityMg42Fields[] = {
    {"eType", 4, 8, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.u.turret.gunAngles[1]", 88, 32, 0},
    {"lerp.u.turret.gunAngles[0]", 84, 32, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"eventSequence", 188, 8, 0},
    {"lerp.u.turret.gunAngles[2]", 92, 32, 0},
    {"lerp.u.turret.heatVal", 100, -81, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"eventParms[2]", 216, -93, 0},
    {"events[3]", 204, -94, 0},
    {"events[2]", 200, -94, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.useCount", 144, 6, 0},
    {"weapon", 224, 7, 0},
    {"index", 168, 10, 0},
    {"loopSound", 160, 32, 0},
    {"solid", 180, 24, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.u.turret.overheating", 104, 1, 2},
    {"targetname", 232, 16, 0},
    {"weaponModel", 228, 4, 0},
    {"surfType", 164, 8, 0},
    {"time2", 148, -97, 0},
    {"un3", 256, 32, 0},
    {"un1", 236, 8, 0},
    {"clientNum", 172, 3, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"otherEntityNum", 152, 10, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full. The gun angles are rows 7, 8 and 11, with the second angle sent before the first, and
// heatVal is row 12. The flag that goes with it, overheating at 104, has one bit and is row 31, so
// a change of the flag sends 31 rows even when the heat itself stayed the same.
static_assert(sizeof(kEntityMg42Fields) / sizeof(kEntityMg42Fields[0]) == 69, "eType 11 rows");

// eType 12: "Plane"
const NetField kEntityPlaneFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.pos.trBase[0]", 24, 0, 2},
    {"lerp.pos.trBase[1]", 28, 0, 2},
    {"lerp.pos.trBase[2]", 32, 0, 2},
    {"index", 168, 10, 2},
    {"lerp.pos.trDelta[0]", 36, 0, 2},
    {"lerp.pos.trDelta[1]", 40, 0, 2},
    {"lerp.pos.trTime", 16, -97, 2},
    {"lerp.pos.trType", 12, 8, 2},
    {"lerp.pos.trDuration", 20, 32, 2},
    {"lerp.u.vehicle.teamAndOwnerIndex", 108, 4, 2},
    {"lerp.apos.trBase[1]", 64, -100, 2},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"events[0]", 192, -94, 0},
    {"eventSequence", 188, 8, 0},
    {"eventParms[0]", 208, -93, 0},
    {"events[1]", 196, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"loopSound", 160, 32, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"eventParm", 184, -93, 0},
    {"targetname", 232, 16, 0},
    {"lerp.useCount", 144, 6, 0},
    {"weapon", 224, 7, 0},
    {"weaponModel", 228, 4, 0},
    {"surfType", 164, 8, 0},
    {"time2", 148, -97, 0},
    {"solid", 180, 24, 0},
    {"un3", 256, 32, 0},
    {"groundEntityNum", 156, -96, 0},
    {"un1", 236, 8, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"clientNum", 172, 3, 0},
    {"events[2]", 200, -94, 0},
    {"eventParms[2]", 216, -93, 0},
    {"events[3]", 204, -94, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"eventParms[3]", 220, -93, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"iHeadIcon", 176, 4, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"otherEntityNum", 152, 10, 0},
    {"animtreeIndex", 260, 4, 0},
    {"un2.vehicleState.vehicleType", 240, 32, 0},
    {"lerp.u.anonymous.data[0]", 84, 32, 0},
    {"lerp.u.anonymous.data[1]", 88, 32, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full. Rows 2 to 12 carry a 2 in the last column, and they are the sole rows here that do. The
// three position rows use a bits value of 0 in place of the -92, -91 and -90 found in the other
// entity tables. The word at 240 is sent as vehicleType with 32 bits, not as legsAnim with 10, and
// the word at 108 as teamAndOwnerIndex with 4.
static_assert(sizeof(kEntityPlaneFields) / sizeof(kEntityPlaneFields[0]) == 69, "eType 12 rows");

// eType 13: "Vehicle"
const NetField kEntityVehicleFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.u.vehicle.steerYaw", 92, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.u.vehicle.gunYaw", 104, -100, 0},
    {"lerp.u.vehicle.gunPitch", 100, -100, 0},
    {"lerp.u.vehicle.bodyPitch", 84, -100, 0},
    {"lerp.u.vehicle.bodyRoll", 88, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[0].pitch", 112, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[0].yaw", 116, -100, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"loopSound", 160, 32, 0},
    {"eventSequence", 188, 8, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"time2", 148, 4, 0},
    {"lerp.useCount", 144, 6, 0},
    {"un3", 256, 10, 0},
    {"un1", 236, 8, 0},
    {"lerp.u.vehicle.drawOnCompass", 96, 1, 2},
    {"index", 168, 10, 0},
    {"un2.vehicleState.vehicleType", 240, 32, 0},
    {"weapon", 224, 7, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"solid", 180, 24, 0},
    {"animtreeIndex", 260, 4, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"targetname", 232, 16, 0},
    {"lerp.u.vehicle.gunnerAngles[2].pitch", 128, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[2].yaw", 132, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[3].yaw", 140, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[1].pitch", 120, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[1].yaw", 124, -100, 0},
    {"lerp.u.vehicle.gunnerAngles[3].pitch", 136, -100, 0},
    {"surfType", 164, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"clientNum", 172, 3, 0},
    {"weaponModel", 228, 4, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"iHeadIcon", 176, 4, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Three short of 69: the word at 108 and the two pitches at 248 and 252 have no row. That leaves
// out teamAndOwnerIndex, which the plane table does send. Two common words are narrower than
// elsewhere, time2 with 4 bits and un3 with 10. The first gunner's angles are rows 16 and 17;
// those of the other three wait until rows 47 to 52.
static_assert(sizeof(kEntityVehicleFields) / sizeof(kEntityVehicleFields[0]) == 66, "eType 13 rows");

// eType 16: "Actor"
const NetField kEntityActorFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.u.actor.proneInfo.fBodyPitch", 92, 0, 0},
    {"eventSequence", 188, 8, 0},
    {"groundEntityNum", 156, -96, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"events[0]", 192, -94, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.u.actor.index.actorNum", 84, 5, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"solid", 180, 24, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"weapon", 224, 7, 0},
    {"lerp.useCount", 144, 6, 0},
    {"index", 168, 10, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"loopSound", 160, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"lerp.u.actor.species", 88, 1, 0},
    {"targetname", 232, 16, 0},
    {"weaponModel", 228, 4, 0},
    {"surfType", 164, 8, 0},
    {"time2", 148, -97, 0},
    {"un3", 256, 32, 0},
    {"un1", 236, 8, 0},
    {"clientNum", 172, 3, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"otherEntityNum", 152, 10, 0},
    {"iHeadIcon", 176, 4, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full. fBodyPitch at 92 is row 6, right after the position, while the actor's own number at 84 is
// row 22 with 5 bits and species at 88 is row 35 with one bit. From 96 on the union has untyped
// names near the end of the table.
static_assert(sizeof(kEntityActorFields) / sizeof(kEntityActorFields[0]) == 69, "eType 16 rows");

// eType 18: "Actor corpse"
const NetField kEntityActorCorpseFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.u.actor.index.corpseNum", 84, 5, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"solid", 180, 24, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"eventSequence", 188, 8, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"events[0]", 192, -94, 0},
    {"events[2]", 200, -94, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"eventParms[3]", 220, -93, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"groundEntityNum", 156, -96, 0},
    {"events[1]", 196, -94, 0},
    {"index", 168, 10, 0},
    {"lerp.useCount", 144, 6, 0},
    {"eventParms[1]", 212, -93, 0},
    {"weapon", 224, 7, 0},
    {"targetname", 232, 16, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"clientNum", 172, 3, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"weaponModel", 228, 4, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"eventParm", 184, -93, 0},
    {"iHeadIcon", 176, 4, 0},
    {"surfType", 164, 8, 0},
    {"un1", 236, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"time2", 148, -97, 0},
    {"loopSound", 160, 32, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"un3", 256, 32, 0},
    {"lerp.u.anonymous.data[1]", 88, 32, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"animtreeIndex", 260, 4, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full. The corpse number is row 2, in the same word and with the same 5 bits that the actor table
// uses for the actor number. The trDelta rows come next and the position follows from row 11, so a
// corpse that merely moves sends at least 11 rows.
static_assert(sizeof(kEntityActorCorpseFields) / sizeof(kEntityActorCorpseFields[0]) == 69, "eType 18 rows");

// eType 19 and above: events
const NetField kEntityEventFields[] = {
    {"eType", 4, 8, 0},
    {"lerp.useCount", 144, 6, 0},
    {"lerp.pos.trBase[1]", 28, -91, 0},
    {"lerp.pos.trBase[0]", 24, -92, 0},
    {"eventParm", 184, -93, 0},
    {"lerp.pos.trBase[2]", 32, -90, 0},
    {"lerp.u.anonymous.data[0]", 84, 32, 0},
    {"lerp.u.anonymous.data[1]", 88, 32, 0},
    {"lerp.u.anonymous.data[2]", 92, 32, 0},
    {"index", 168, 10, 0},
    {"un1", 236, 8, 0},
    {"otherEntityNum", 152, 10, 0},
    {"groundEntityNum", 156, -96, 0},
    {"weapon", 224, 7, 0},
    {"surfType", 164, 8, 0},
    {"lerp.eFlags", 8, -98, 0},
    {"lerp.pos.trType", 12, 8, 0},
    {"solid", 180, 24, 0},
    {"lerp.apos.trType", 48, 8, 0},
    {"lerp.apos.trBase[1]", 64, -100, 0},
    {"lerp.pos.trTime", 16, -97, 0},
    {"lerp.apos.trBase[0]", 60, -100, 0},
    {"lerp.pos.trDelta[1]", 40, 0, 0},
    {"lerp.pos.trDelta[0]", 36, 0, 0},
    {"lerp.pos.trDelta[2]", 44, 0, 0},
    {"lerp.apos.trBase[2]", 68, -100, 0},
    {"lerp.apos.trDelta[0]", 72, 0, 0},
    {"lerp.apos.trDelta[1]", 76, 0, 0},
    {"lerp.apos.trDelta[2]", 80, 0, 0},
    {"lerp.u.anonymous.data[3]", 96, 32, 0},
    {"lerp.pos.trDuration", 20, 32, 0},
    {"events[0]", 192, -94, 0},
    {"eventParms[0]", 208, -93, 0},
    {"eventSequence", 188, 8, 0},
    {"lerp.apos.trTime", 52, 32, 0},
    {"lerp.apos.trDuration", 56, 32, 0},
    {"loopSound", 160, 32, 0},
    {"clientNum", 172, 3, 0},
    {"events[1]", 196, -94, 0},
    {"events[2]", 200, -94, 0},
    {"eventParms[1]", 212, -93, 0},
    {"eventParms[2]", 216, -93, 0},
    {"events[3]", 204, -94, 0},
    {"eventParms[3]", 220, -93, 0},
    {"lerp.u.anonymous.data[4]", 100, 32, 0},
    {"un3", 256, 32, 0},
    {"targetname", 232, 16, 0},
    {"weaponModel", 228, 4, 0},
    {"lerp.u.anonymous.data[5]", 104, 32, 0},
    {"time2", 148, -97, 0},
    {"un2.anim.torsoAnim", 244, 10, 0},
    {"un2.anim.legsAnim", 240, 10, 0},
    {"un2.anim.fWaistPitch", 252, 0, 0},
    {"un2.anim.fTorsoPitch", 248, 0, 0},
    {"lerp.u.anonymous.data[6]", 108, 32, 0},
    {"lerp.u.anonymous.data[7]", 112, 32, 0},
    {"lerp.u.anonymous.data[8]", 116, 32, 0},
    {"lerp.u.anonymous.data[9]", 120, 32, 0},
    {"lerp.u.anonymous.data[10]", 124, 32, 0},
    {"lerp.u.anonymous.data[11]", 128, 32, 0},
    {"lerp.u.anonymous.data[12]", 132, 32, 0},
    {"lerp.u.anonymous.data[13]", 136, 32, 0},
    {"lerp.u.anonymous.data[14]", 140, 32, 0},
    {"iHeadIcon", 176, 4, 0},
    {"animtreeIndex", 260, 4, 0},
    {"partBits[0]", 264, 32, 0},
    {"partBits[1]", 268, 32, 0},
    {"partBits[2]", 272, 32, 0},
    {"partBits[3]", 276, 32, 0},
};
// Full, and shared by the event entities, whatever their exact type. useCount is row 2 and
// eventParm row 5, mixed in with the position, and the first three untyped union words follow as
// rows 7 to 9. The events and eventParms arrays, early in the player table, start at row 32 here.
static_assert(sizeof(kEntityEventFields) / sizeof(kEntityEventFields[0]) == 69, "eType 19 and above rows");
// clang-format on

struct EntityTable
{
    // Points into one of the constant tables above, so it is never freed and stays valid for the
    // whole run.
    const NetField *fields;
    // Kept beside the pointer because the tables differ in length, from 66 to 69 rows, and a
    // pointer alone no longer knows its array's size.
    int count;
};

// Takes the row count from the array itself, so a table and its count can not drift apart. The
// argument has to be the array's name: with a pointer, sizeof would measure the pointer and give a
// wrong count without a failed build.
#define VRN_ENTITY_TABLE(t)                                                                                            \
    {                                                                                                                  \
        t, (int)(sizeof(t) / sizeof(t[0]))                                                                             \
    }
// By entity type; 19 and up use the last.
const EntityTable kEntityTables[] = {
    VRN_ENTITY_TABLE(kEntityGeneralFields),      VRN_ENTITY_TABLE(kEntityPlayerFields),
    VRN_ENTITY_TABLE(kEntityCorpseFields),       VRN_ENTITY_TABLE(kEntityItemFields),
    VRN_ENTITY_TABLE(kEntityMissleFields),       VRN_ENTITY_TABLE(kEntityGeneralFields),
    VRN_ENTITY_TABLE(kEntityScriptmoverFields),  VRN_ENTITY_TABLE(kEntitySoundBlendFields),
    VRN_ENTITY_TABLE(kEntityFxFields),           VRN_ENTITY_TABLE(kEntityLoopFxFields),
    VRN_ENTITY_TABLE(kEntityPrimaryLightFields), VRN_ENTITY_TABLE(kEntityMg42Fields),
    VRN_ENTITY_TABLE(kEntityPlaneFields),        VRN_ENTITY_TABLE(kEntityVehicleFields),
    VRN_ENTITY_TABLE(kEntityGeneralFields),      VRN_ENTITY_TABLE(kEntityGeneralFields),
    VRN_ENTITY_TABLE(kEntityActorFields),        VRN_ENTITY_TABLE(kEntityGeneralFields),
    VRN_ENTITY_TABLE(kEntityActorCorpseFields),  VRN_ENTITY_TABLE(kEntityEventFields),
};
#undef VRN_ENTITY_TABLE
// The array is indexed by eType directly, so the order of its 20 entries is the order of the type
// numbers. The check makes ET_EVENTS 19 and the event table the last entry. It counts the entries
// but can not see two of them swapped; types 0, 5, 14, 15 and 17 repeat the general table to keep
// the later ones in place.
static_assert(sizeof(kEntityTables) / sizeof(kEntityTables[0]) == ET_EVENTS + 1, "one table per type below events");

// clang-format off
static_assert(offsetof(EntityState, eType) == 4, "eType");
// These checks tie the record to the same numbers the rows repeat; they do not read the rows. When
// a member moves, the build stops here, and then both the number in the check and the offset in
// each table that has the field need to change.
static_assert(offsetof(EntityState, lerp.eFlags) == 8, "lerp.eFlags");
// First word of the position trajectory, which runs to 47: type, time, duration, then three words
// of base and three of delta.
static_assert(offsetof(EntityState, lerp.pos.trType) == 12, "lerp.pos.trType");
// Coded with -97 in all sixteen entity tables, which is not so for the matching time of the
// angles.
static_assert(offsetof(EntityState, lerp.pos.trTime) == 16, "lerp.pos.trTime");
// Sent with the full 32 bits in all entity tables, mostly late, so a changed duration tends to
// bring many rows along. In the plane table it is already row 10.
static_assert(offsetof(EntityState, lerp.pos.trDuration) == 20, "lerp.pos.trDuration");
// The coder works on single words, so a vector needs one row per axis, and the axes need not be
// neighbours on the wire. Each axis has its own code in the tables, here -92, with the plane's 0
// as the exception.
static_assert(offsetof(EntityState, lerp.pos.trBase[0]) == 24, "lerp.pos.trBase[0]");
// The second axis has the code -91 and in several tables, such as the events and the script mover,
// goes out before the first.
static_assert(offsetof(EntityState, lerp.pos.trBase[1]) == 28, "lerp.pos.trBase[1]");
// The third axis has -90. Its row tends to come later than the other two, as in the player table,
// where it is row 6 after rows 2 and 3.
static_assert(offsetof(EntityState, lerp.pos.trBase[2]) == 32, "lerp.pos.trBase[2]");
// The delta words have a bits value of 0 in all entity tables. How early they come varies: rows 2
// to 4 for missiles, rows 39, 40 and 43 for players.
static_assert(offsetof(EntityState, lerp.pos.trDelta[0]) == 36, "lerp.pos.trDelta[0]");
static_assert(offsetof(EntityState, lerp.pos.trDelta[1]) == 40, "lerp.pos.trDelta[1]");
// The third delta may be far from the other two: row 7 against 9 and 10 in the script mover's
// table, row 30 against 19 and 20 in the actor's.
static_assert(offsetof(EntityState, lerp.pos.trDelta[2]) == 44, "lerp.pos.trDelta[2]");
// The angle trajectory repeats the layout of the position one 36 bytes further on: 12 + 36 = 48,
// and so on to 44 + 36 = 80. A member added to that layout would move both halves and everything
// behind them.
static_assert(offsetof(EntityState, lerp.apos.trType) == 48, "lerp.apos.trType");
// Twelve entity tables send this word with 32 bits; the item, missile, script mover and FX tables
// use -97. Both ends have to pick the table by the same eType, or the bits of this row are read in
// the wrong way.
static_assert(offsetof(EntityState, lerp.apos.trTime) == 52, "lerp.apos.trTime");
// 20 + 36. Like the position's duration it has 32 bits everywhere, but no table sends it early:
// the script mover's row 27 is the first.
static_assert(offsetof(EntityState, lerp.apos.trDuration) == 56, "lerp.apos.trDuration");
// The angles use one code, -100, on all three axes and in all sixteen tables, unlike the position
// with a code per axis.
static_assert(offsetof(EntityState, lerp.apos.trBase[0]) == 60, "lerp.apos.trBase[0]");
// Of the three angles this one tends to come first; in the vehicle and actor tables it is row 2,
// straight after eType.
static_assert(offsetof(EntityState, lerp.apos.trBase[1]) == 64, "lerp.apos.trBase[1]");
// Last of the base angles. The general table has it in row 19, ahead of the other two.
static_assert(offsetof(EntityState, lerp.apos.trBase[2]) == 68, "lerp.apos.trBase[2]");
// Bits value 0 like the position's deltas, in all entity tables.
static_assert(offsetof(EntityState, lerp.apos.trDelta[0]) == 72, "lerp.apos.trDelta[0]");
// Often sent apart from its two neighbours: the missile table has it in row 42, with the others in
// rows 13 and 20.
static_assert(offsetof(EntityState, lerp.apos.trDelta[1]) == 76, "lerp.apos.trDelta[1]");
// Ends the angle trajectory at byte 83; the union of per-type data begins right after it.
static_assert(offsetof(EntityState, lerp.apos.trDelta[2]) == 80, "lerp.apos.trDelta[2]");
// The union begins here and runs to 143, fifteen words. Eleven names share this first word, and
// the table chosen by eType decides how it is coded: 5 bits for an actor, 9 for a script mover, 32
// in the general table. Each name gets its own check, because a change inside one view would leave
// the others in place.
static_assert(offsetof(EntityState, lerp.u.actor.index.actorNum) == 84, "lerp.u.actor.index.actorNum");
// The same word as actorNum, so an entity holds one or the other, never both.
static_assert(offsetof(EntityState, lerp.u.actor.index.corpseNum) == 84, "lerp.u.actor.index.corpseNum");
// The untyped view lays the whole union out as words 0 to 14: word n is at 84 + 4 * n. Tables use
// it for words their type has no name for, so that these are still sent.
static_assert(offsetof(EntityState, lerp.u.anonymous.data[0]) == 84, "lerp.u.anonymous.data[0]");
// Used by the loop FX table alone, with a bits value of 0.
static_assert(offsetof(EntityState, lerp.u.loopFx.cullDist) == 84, "lerp.u.loopFx.cullDist");
// The missile table codes this with -97, as it does its other start times.
static_assert(offsetof(EntityState, lerp.u.missile.launchTime) == 84, "lerp.u.missile.launchTime");
// Both the player and the corpse tables send this name, with a bits value of 0.
static_assert(offsetof(EntityState, lerp.u.player.leanf) == 84, "lerp.u.player.leanf");
// Sent as one 32-bit word: the coder does not look at the parts packed into it, so a change to one
// part sends the whole word.
static_assert(offsetof(EntityState, lerp.u.primaryLight.colorAndExp) == 84, "lerp.u.primaryLight.colorAndExp");
// First of four model words, 84 to 96, each with 9 bits. The client and actor records have six
// such words of their own.
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[0]) == 84, "lerp.u.scriptMover.attachModelIndex[0]");
// Inside the union, so not to be mixed up with the outer lerp at 8 that contains it.
static_assert(offsetof(EntityState, lerp.u.soundBlend.lerp) == 84, "lerp.u.soundBlend.lerp");
// The turret's angles go out with 32 bits each, not with the -100 the angle trajectory uses.
static_assert(offsetof(EntityState, lerp.u.turret.gunAngles[0]) == 84, "lerp.u.turret.gunAngles[0]");
// The vehicle's view fills the union to its very last word: body, steering, compass flag, gun and
// four gunners.
static_assert(offsetof(EntityState, lerp.u.vehicle.bodyPitch) == 84, "lerp.u.vehicle.bodyPitch");
// One bit in the actor table, so two values at most can be told apart on the wire.
static_assert(offsetof(EntityState, lerp.u.actor.species) == 88, "lerp.u.actor.species");
// This is the word the corpse table has no row for.
static_assert(offsetof(EntityState, lerp.u.anonymous.data[1]) == 88, "lerp.u.anonymous.data[1]");
// 32 bits in the loop FX table, where it is row 6.
static_assert(offsetof(EntityState, lerp.u.loopFx.period) == 88, "lerp.u.loopFx.period");
// 3 bits, the same width as clientNum at 172 in the common part.
static_assert(offsetof(EntityState, lerp.u.missile.parentClientNum) == 88, "lerp.u.missile.parentClientNum");
// Shares its last name with the vehicleType at 240, but is a different word: this one has 8 bits
// in the player table, that one 32 in the plane and vehicle tables.
static_assert(offsetof(EntityState, lerp.u.player.vehicleType) == 88, "lerp.u.player.vehicleType");
// Coded with -81, a code the tables share with the turret's heatVal.
static_assert(offsetof(EntityState, lerp.u.primaryLight.intensity) == 88, "lerp.u.primaryLight.intensity");
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[1]) == 88, "lerp.u.scriptMover.attachModelIndex[1]");
// Row 5 of the sound blend table, one row ahead of lerp, although it follows lerp in memory.
static_assert(offsetof(EntityState, lerp.u.soundBlend.volumeScale) == 88, "lerp.u.soundBlend.volumeScale");
static_assert(offsetof(EntityState, lerp.u.turret.gunAngles[1]) == 88, "lerp.u.turret.gunAngles[1]");
// -100 like the body's pitch, in the row right behind it.
static_assert(offsetof(EntityState, lerp.u.vehicle.bodyRoll) == 88, "lerp.u.vehicle.bodyRoll");
// The word for an actor that changes most by the table's order: row 6, before the events.
static_assert(offsetof(EntityState, lerp.u.actor.proneInfo.fBodyPitch) == 92, "lerp.u.actor.proneInfo.fBodyPitch");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[2]) == 92, "lerp.u.anonymous.data[2]");
// The launch time is two words earlier, at 84, with the parent's number in between. A fuse change
// sends 29 rows, a launch time change 12.
static_assert(offsetof(EntityState, lerp.u.missile.fuseTime) == 92, "lerp.u.missile.fuseTime");
// 8 bits in the player table, between the vehicle type and the seat, and the three go out in that
// order as rows 36 to 38.
static_assert(offsetof(EntityState, lerp.u.player.vehicleAnimBoneIndex) == 92, "lerp.u.player.vehicleAnimBoneIndex");
// Row 10 of the light table, sent as a whole 32-bit word.
static_assert(offsetof(EntityState, lerp.u.primaryLight.radius) == 92, "lerp.u.primaryLight.radius");
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[2]) == 92, "lerp.u.scriptMover.attachModelIndex[2]");
static_assert(offsetof(EntityState, lerp.u.turret.gunAngles[2]) == 92, "lerp.u.turret.gunAngles[2]");
// Bits value 0, and early: row 7 of the vehicle table.
static_assert(offsetof(EntityState, lerp.u.vehicle.steerYaw) == 92, "lerp.u.vehicle.steerYaw");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[3]) == 96, "lerp.u.anonymous.data[3]");
// Four bits, so sixteen seats can be told apart.
static_assert(offsetof(EntityState, lerp.u.player.vehicleSeat) == 96, "lerp.u.player.vehicleSeat");
// The outer cone value lies before the inner one in memory, 96 against 100, while the table sends
// the inner one first.
static_assert(offsetof(EntityState, lerp.u.primaryLight.cosHalfFovOuter) == 96, "lerp.u.primaryLight.cosHalfFovOuter");
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachModelIndex[3]) == 96, "lerp.u.scriptMover.attachModelIndex[3]");
// One bit, with a 2 in the last column, the same pair that the turret's overheating row has.
static_assert(offsetof(EntityState, lerp.u.vehicle.drawOnCompass) == 96, "lerp.u.vehicle.drawOnCompass");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[4]) == 100, "lerp.u.anonymous.data[4]");
// The sole row in these tables with the code -8, and an early one, row 4 of the player table.
static_assert(offsetof(EntityState, lerp.u.player.movementDir) == 100, "lerp.u.player.movementDir");
static_assert(offsetof(EntityState, lerp.u.primaryLight.cosHalfFovInner) == 100, "lerp.u.primaryLight.cosHalfFovInner");
// First of four tag words, 100 to 112, with 5 bits each. They are spread over the script mover's
// table: [3] is row 34, [0] and [2] are rows 49 and 50, and [1] is row 64.
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[0]) == 100, "lerp.u.scriptMover.attachTagIndex[0]");
// Coded like the light's intensity, with -81.
static_assert(offsetof(EntityState, lerp.u.turret.heatVal) == 100, "lerp.u.turret.heatVal");
// Pitch lies before yaw in memory, while the vehicle table sends the yaw first, as row 12.
static_assert(offsetof(EntityState, lerp.u.vehicle.gunPitch) == 100, "lerp.u.vehicle.gunPitch");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[5]) == 104, "lerp.u.anonymous.data[5]");
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[1]) == 104, "lerp.u.scriptMover.attachTagIndex[1]");
// In the word right behind heatVal, yet 19 rows later on the wire.
static_assert(offsetof(EntityState, lerp.u.turret.overheating) == 104, "lerp.u.turret.overheating");
static_assert(offsetof(EntityState, lerp.u.vehicle.gunYaw) == 104, "lerp.u.vehicle.gunYaw");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[6]) == 108, "lerp.u.anonymous.data[6]");
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[2]) == 108, "lerp.u.scriptMover.attachTagIndex[2]");
// 4 bits with a 2 in the last column, in the plane table alone. The vehicle table leaves this word
// out, although the field belongs to the same view.
static_assert(offsetof(EntityState, lerp.u.vehicle.teamAndOwnerIndex) == 108, "lerp.u.vehicle.teamAndOwnerIndex");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[7]) == 112, "lerp.u.anonymous.data[7]");
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachTagIndex[3]) == 112, "lerp.u.scriptMover.attachTagIndex[3]");
// The gunners are four pairs of pitch and yaw, eight bytes each, from 112 on: gunner n starts at
// 112 + 8 * n.
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[0].pitch) == 112, "lerp.u.vehicle.gunnerAngles[0].pitch");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[8]) == 116, "lerp.u.anonymous.data[8]");
// 10 bits, as wide as the actor record's field of the same name. Its start time is four words
// further on, at 132.
static_assert(offsetof(EntityState, lerp.u.scriptMover.animScriptedAnim) == 116, "lerp.u.scriptMover.animScriptedAnim");
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[0].yaw) == 116, "lerp.u.vehicle.gunnerAngles[0].yaw");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[9]) == 120, "lerp.u.anonymous.data[9]");
// 10 bits, the width that otherEntityNum has in the common part too.
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachedEntNum) == 120, "lerp.u.scriptMover.attachedEntNum");
// 112 + 8. This gunner and the two behind it come from row 47 on, so turning one of them sends at
// least 47 rows.
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[1].pitch) == 120, "lerp.u.vehicle.gunnerAngles[1].pitch");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[10]) == 124, "lerp.u.anonymous.data[10]");
// 5 bits, as for the four tag words that end at 112.
static_assert(offsetof(EntityState, lerp.u.scriptMover.attachedTagIndex) == 124, "lerp.u.scriptMover.attachedTagIndex");
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[1].yaw) == 124, "lerp.u.vehicle.gunnerAngles[1].yaw");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[11]) == 128, "lerp.u.anonymous.data[11]");
// 12 bits, which is more than the 10 of the other indexes in this view, so larger numbers fit.
static_assert(offsetof(EntityState, lerp.u.scriptMover.exploderIndex) == 128, "lerp.u.scriptMover.exploderIndex");
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[2].pitch) == 128, "lerp.u.vehicle.gunnerAngles[2].pitch");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[12]) == 132, "lerp.u.anonymous.data[12]");
// Last named word of the script mover's view and row 8 of its table, far ahead of the animation
// number in row 24. Starting an animation again thus need not send the number's row.
static_assert(offsetof(EntityState, lerp.u.scriptMover.animScriptedAnimTime) == 132, "lerp.u.scriptMover.animScriptedAnimTime");
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[2].yaw) == 132, "lerp.u.vehicle.gunnerAngles[2].yaw");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[13]) == 136, "lerp.u.anonymous.data[13]");
// 112 + 8 * 3 = 136. This pitch is sent in row 52, after its yaw in row 49.
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[3].pitch) == 136, "lerp.u.vehicle.gunnerAngles[3].pitch");
static_assert(offsetof(EntityState, lerp.u.anonymous.data[14]) == 140, "lerp.u.anonymous.data[14]");
// The last word of the union. Anything added to the vehicle's view would push useCount and the
// rest of the common part back and stop the build at the following checks.
static_assert(offsetof(EntityState, lerp.u.vehicle.gunnerAngles[3].yaw) == 140, "lerp.u.vehicle.gunnerAngles[3].yaw");
// 6 bits everywhere, so the count on the wire has 64 distinct values. It is row 2 for events and
// row 3 for loop effects, and much later elsewhere.
static_assert(offsetof(EntityState, lerp.useCount) == 144, "lerp.useCount");
// -97 in fifteen tables, but 4 bits for vehicles, so the vehicle table can not carry the same
// range of values here.
static_assert(offsetof(EntityState, time2) == 148, "time2");
// 10 bits in all tables. The event table has it as row 12; most others keep it near the end.
static_assert(offsetof(EntityState, otherEntityNum) == 152, "otherEntityNum");
// Uses the code -96, not the plain 10 bits of the other entity numbers, and does so in all sixteen
// tables.
static_assert(offsetof(EntityState, groundEntityNum) == 156, "groundEntityNum");
// Full 32 bits in all tables.
static_assert(offsetof(EntityState, loopSound) == 160, "loopSound");
// 8 bits. General entities have it early, in row 10.
static_assert(offsetof(EntityState, surfType) == 164, "surfType");
// 10 bits in all tables. Plane and light send it within the first nine rows, players not before
// row 46.
static_assert(offsetof(EntityState, index) == 168, "index");
// 3 bits, so numbers 0 to 7. The client list itself is written with an index width of 2.
static_assert(offsetof(EntityState, clientNum) == 172, "clientNum");
// 4 bits, and no table sends it early: it is row 32 for players and later for the other types.
static_assert(offsetof(EntityState, iHeadIcon) == 176, "iHeadIcon");
// 24 bits, an odd width among the whole-word rows: the upper 8 bits of the word do not fit this
// row.
static_assert(offsetof(EntityState, solid) == 180, "solid");
// A single word apart from the eventParms array, with the same code, -93.
static_assert(offsetof(EntityState, eventParm) == 184, "eventParm");
// 8 bits, so the number on the wire comes round again after 256 steps. It goes ahead of events[0]
// in the player and actor tables and behind it in the general one.
static_assert(offsetof(EntityState, eventSequence) == 188, "eventSequence");
// The four events take one row each, all with -94. Which slot changed decides the cost: for
// general entities events[0] is row 7, but events[3] row 33.
static_assert(offsetof(EntityState, events[0]) == 192, "events[0]");
static_assert(offsetof(EntityState, events[1]) == 196, "events[1]");
static_assert(offsetof(EntityState, events[2]) == 200, "events[2]");
// Highest of the four slots; in the general table it still goes out before slots 1 and 2.
static_assert(offsetof(EntityState, events[3]) == 204, "events[3]");
// Slot n of this array belongs at 208 + 4 * n, 16 bytes behind events[n]. The rows of a pair are
// not always neighbours on the wire.
static_assert(offsetof(EntityState, eventParms[0]) == 208, "eventParms[0]");
static_assert(offsetof(EntityState, eventParms[1]) == 212, "eventParms[1]");
static_assert(offsetof(EntityState, eventParms[2]) == 216, "eventParms[2]");
// Last of the four, with -93 like the others.
static_assert(offsetof(EntityState, eventParms[3]) == 220, "eventParms[3]");
// 7 bits, so numbers below 128. User commands have the same limit for their weapon numbers.
static_assert(offsetof(EntityState, weapon) == 224, "weapon");
// 4 bits, half a byte beside the 7 of the weapon number.
static_assert(offsetof(EntityState, weaponModel) == 228, "weaponModel");
// 16 bits and so a number, not a string: the record holds no text here.
static_assert(offsetof(EntityState, targetname) == 232, "targetname");
// 8 bits in all sixteen tables, whatever the type keeps in it.
static_assert(offsetof(EntityState, un1) == 236, "un1");
// First word of the second union. Tables that read it as an animation give it 10 bits.
static_assert(offsetof(EntityState, un2.anim.legsAnim) == 240, "un2.anim.legsAnim");
// The same word under its other name. The plane and vehicle tables use this one with 32 bits, so a
// value too large for the 10 bits of legsAnim still gets through.
static_assert(offsetof(EntityState, un2.vehicleState.vehicleType) == 240, "un2.vehicleState.vehicleType");
// The plane and vehicle tables send this word under the animation name as well, although they take
// the word before it as a vehicle type.
static_assert(offsetof(EntityState, un2.anim.torsoAnim) == 244, "un2.anim.torsoAnim");
// Bits value 0; the vehicle table leaves this pitch and the next one out.
static_assert(offsetof(EntityState, un2.anim.fTorsoPitch) == 248, "un2.anim.fTorsoPitch");
static_assert(offsetof(EntityState, un2.anim.fWaistPitch) == 252, "un2.anim.fWaistPitch");
// The width depends on the type: 1 bit for missiles, 10 for vehicles, 32 elsewhere, and no row at
// all for script movers and FX.
static_assert(offsetof(EntityState, un3) == 256, "un3");
// 4 bits, and missing from the FX table.
static_assert(offsetof(EntityState, animtreeIndex) == 260, "animtreeIndex");
// The last four words of the record, 16 bytes in all, sent with 32 bits each. Except for script
// movers they are the closing rows, so a single changed bit in them costs nearly the whole table.
static_assert(offsetof(EntityState, partBits[0]) == 264, "partBits[0]");
static_assert(offsetof(EntityState, partBits[1]) == 268, "partBits[1]");
static_assert(offsetof(EntityState, partBits[2]) == 272, "partBits[2]");
// 276 is the last word, so a record is 280 bytes up to here, and (276 - 4) / 4 + 1 = 69 is the row
// count of a full table.
static_assert(offsetof(EntityState, partBits[3]) == 276, "partBits[3]");
// The client record's checks follow the order of its rows, not of its memory. This is row 1
// although it lies at 60.
static_assert(offsetof(ClientState, lastDamageTime) == 60, "lastDamageTime");
static_assert(offsetof(ClientState, attachedEntNum) == 132, "attachedEntNum");
// 5 bits; it goes with attachedEntNum in the word before it, and the two are neighbours on the
// wire too.
static_assert(offsetof(ClientState, attachedTagIndex) == 136, "attachedTagIndex");
// 2 bits for a client's team, while the actor record and the objectives have 3 and 4.
static_assert(offsetof(ClientState, team) == 4, "team");
// Six model words from 12 to 32, with the tags that go with them 24 bytes further on. The first
// three are rows 5 to 7, the rest come much later.
static_assert(offsetof(ClientState, attachModelIndex[0]) == 12, "attachModelIndex[0]");
static_assert(offsetof(ClientState, attachModelIndex[1]) == 16, "attachModelIndex[1]");
static_assert(offsetof(ClientState, attachModelIndex[2]) == 20, "attachModelIndex[2]");
// The name is 32 bytes sent as eight words of four characters. A changed letter sends the word it
// is in, and name[0] is row 8, so a new first letter costs 8 rows.
static_assert(offsetof(ClientState, name[0]) == 80, "name[0]");
static_assert(offsetof(ClientState, name[4]) == 84, "name[4]");
// Lies between team and the attached models in memory, while on the wire it splits the name's
// second and third word.
static_assert(offsetof(ClientState, modelindex) == 8, "modelindex");
static_assert(offsetof(ClientState, name[8]) == 88, "name[8]");
static_assert(offsetof(ClientState, name[12]) == 92, "name[12]");
// The fourth tag is sent well before the other five, in row 13, next to the fourth model in row
// 14.
static_assert(offsetof(ClientState, attachTagIndex[3]) == 48, "attachTagIndex[3]");
static_assert(offsetof(ClientState, attachModelIndex[3]) == 24, "attachModelIndex[3]");
// 8 bits, like prestige behind it, so values up to 255.
static_assert(offsetof(ClientState, rank) == 116, "rank");
static_assert(offsetof(ClientState, prestige) == 120, "prestige");
// The last word of the client record: 144 + 4 = 148 bytes, the size the struct reader copies.
static_assert(offsetof(ClientState, perks) == 144, "perks");
// Eight bytes in two words, sent like the name. The first is row 18 and the second row 25, so a
// short tag can change without the second half going out.
static_assert(offsetof(ClientState, clanAbbrev[0]) == 124, "clanAbbrev[0]");
// The one row of the client table with a bits value of 0.
static_assert(offsetof(ClientState, maxSprintTimeMultiplier) == 112, "maxSprintTimeMultiplier");
static_assert(offsetof(ClientState, vehAnimState) == 140, "vehAnimState");
// The second half of the name starts here. It is rows 21 to 24, so a change within the first 16
// characters stops at row 12 or before.
static_assert(offsetof(ClientState, name[16]) == 96, "name[16]");
static_assert(offsetof(ClientState, name[20]) == 100, "name[20]");
static_assert(offsetof(ClientState, name[24]) == 104, "name[24]");
static_assert(offsetof(ClientState, name[28]) == 108, "name[28]");
static_assert(offsetof(ClientState, clanAbbrev[4]) == 128, "clanAbbrev[4]");
// Tags use 5 bits each. This one and the remaining four are rows 26 to 30, so the cost of changing
// any of them is close to the full table.
static_assert(offsetof(ClientState, attachTagIndex[5]) == 56, "attachTagIndex[5]");
static_assert(offsetof(ClientState, attachTagIndex[0]) == 36, "attachTagIndex[0]");
static_assert(offsetof(ClientState, attachTagIndex[1]) == 40, "attachTagIndex[1]");
static_assert(offsetof(ClientState, attachTagIndex[2]) == 44, "attachTagIndex[2]");
static_assert(offsetof(ClientState, attachTagIndex[4]) == 52, "attachTagIndex[4]");
static_assert(offsetof(ClientState, attachModelIndex[4]) == 28, "attachModelIndex[4]");
static_assert(offsetof(ClientState, attachModelIndex[5]) == 32, "attachModelIndex[5]");
// Same code as lastDamageTime in row 1, but row 33, so the two times differ greatly in what a
// change costs.
static_assert(offsetof(ClientState, lastStandStartTime) == 64, "lastStandStartTime");
static_assert(offsetof(ClientState, beingRevived) == 68, "beingRevived");
// -79, a code no other row here uses. As row 35 it is one of the dearest fields to change.
static_assert(offsetof(ClientState, score) == 72, "score");
static_assert(offsetof(ClientState, scoreMultiplier) == 76, "scoreMultiplier");
// The actor checks start here. The entity number is a field of its own at 4, behind the record's
// number at 0, and has 10 bits.
static_assert(offsetof(ActorState, entityNum) == 4, "entityNum");
static_assert(offsetof(ActorState, attachTagIndex[3]) == 52, "attachTagIndex[3]");
// -97, and row 3, while the animation it belongs to is row 12.
static_assert(offsetof(ActorState, animScriptedAnimTime) == 108, "animScriptedAnimTime");
// The actor's attachments lie 4 bytes further on than the client's: models at 16 to 36, tags at 40
// to 60.
static_assert(offsetof(ActorState, attachModelIndex[3]) == 28, "attachModelIndex[3]");
static_assert(offsetof(ActorState, team) == 8, "team");
static_assert(offsetof(ActorState, attachedEntNum) == 96, "attachedEntNum");
static_assert(offsetof(ActorState, attachModelIndex[2]) == 24, "attachModelIndex[2]");
static_assert(offsetof(ActorState, modelindex) == 12, "modelindex");
static_assert(offsetof(ActorState, attachModelIndex[1]) == 20, "attachModelIndex[1]");
static_assert(offsetof(ActorState, attachModelIndex[0]) == 16, "attachModelIndex[0]");
// The last word of the record at 116, but row 11 on the wire: place in memory and place in the
// table are independent.
static_assert(offsetof(ActorState, lookAtEntNum) == 116, "lookAtEntNum");
static_assert(offsetof(ActorState, animScriptedAnim) == 104, "animScriptedAnim");
static_assert(offsetof(ActorState, attachedTagIndex) == 100, "attachedTagIndex");
static_assert(offsetof(ActorState, attachTagIndex[0]) == 40, "attachTagIndex[0]");
static_assert(offsetof(ActorState, attachTagIndex[2]) == 48, "attachTagIndex[2]");
static_assert(offsetof(ActorState, attachTagIndex[4]) == 56, "attachTagIndex[4]");
static_assert(offsetof(ActorState, attachModelIndex[4]) == 32, "attachModelIndex[4]");
static_assert(offsetof(ActorState, attachTagIndex[1]) == 44, "attachTagIndex[1]");
// 32 bytes of name as for clients, at 64 instead of 80.
static_assert(offsetof(ActorState, name[0]) == 64, "name[0]");
static_assert(offsetof(ActorState, name[4]) == 68, "name[4]");
static_assert(offsetof(ActorState, name[8]) == 72, "name[8]");
static_assert(offsetof(ActorState, name[12]) == 76, "name[12]");
static_assert(offsetof(ActorState, name[16]) == 80, "name[16]");
static_assert(offsetof(ActorState, name[20]) == 84, "name[20]");
static_assert(offsetof(ActorState, name[24]) == 88, "name[24]");
static_assert(offsetof(ActorState, name[28]) == 92, "name[28]");
static_assert(offsetof(ActorState, attachTagIndex[5]) == 60, "attachTagIndex[5]");
static_assert(offsetof(ActorState, attachModelIndex[5]) == 36, "attachModelIndex[5]");
// 3 bits and the last row, although it is not the last word.
static_assert(offsetof(ActorState, hudwarningType) == 112, "hudwarningType");
// The number is at 0, so the three axes start at 4. They have a bits value of 0 and not the
// per-axis codes of the entity positions.
static_assert(offsetof(ObjectiveState, origin[0]) == 4, "origin[0]");
static_assert(offsetof(ObjectiveState, origin[1]) == 8, "origin[1]");
static_assert(offsetof(ObjectiveState, origin[2]) == 12, "origin[2]");
// The word before this one, at 24, is the one without a row; icon has 12 bits.
static_assert(offsetof(ObjectiveState, icon) == 28, "icon");
static_assert(offsetof(ObjectiveState, entNum) == 16, "entNum");
static_assert(offsetof(ObjectiveState, teamNum) == 20, "teamNum");
// Sent as one packed word with -85, like fromColor and glowColor. Row 1, so a colour change is the
// cheapest one a hud element can have.
static_assert(offsetof(HudElem, color.rgba) == 48, "color.rgba");
// Row 2, with the length of the fade behind it in row 3 at 16 bits: starting a fade costs at most
// four rows, the old colour included.
static_assert(offsetof(HudElem, fadeStartTime) == 56, "fadeStartTime");
static_assert(offsetof(HudElem, fadeTime) == 60, "fadeTime");
static_assert(offsetof(HudElem, fromColor.rgba) == 52, "fromColor.rgba");
static_assert(offsetof(HudElem, alignScreen) == 44, "alignScreen");
// Offset 0, where the other lists keep their number. The hud coder reads it to find the end of the
// list, so an element has to have a type other than 0 to be sent at all.
static_assert(offsetof(HudElem, type) == 0, "type");
// The last word of an element at 168, with 6 bits, and still row 7.
static_assert(offsetof(HudElem, flags) == 168, "flags");
// The three words after it, 24 to 32, are the ones no row covers.
static_assert(offsetof(HudElem, fontScale) == 20, "fontScale");
// Uses the entity position's code for the second axis, -91, and goes out in row 9, ten rows before
// x.
static_assert(offsetof(HudElem, y) == 8, "y");
static_assert(offsetof(HudElem, alignOrg) == 40, "alignOrg");
static_assert(offsetof(HudElem, targetEntNum) == 16, "targetEntNum");
// 8 bits, as for offscreenMaterialIdx in the next word.
static_assert(offsetof(HudElem, materialIndex) == 76, "materialIndex");
static_assert(offsetof(HudElem, height) == 72, "height");
static_assert(offsetof(HudElem, width) == 68, "width");
static_assert(offsetof(HudElem, sort) == 140, "sort");
// 10 bits, so a number that stands for the text and not the characters.
static_assert(offsetof(HudElem, text) == 136, "text");
static_assert(offsetof(HudElem, font) == 36, "font");
static_assert(offsetof(HudElem, glowColor.rgba) == 144, "glowColor.rgba");
// -92, the first axis code of entity positions, while fromX has -99.
static_assert(offsetof(HudElem, x) == 4, "x");
static_assert(offsetof(HudElem, label) == 64, "label");
// Scale and move follow one pattern: a start time with -97, a length with 16 bits, then the old
// values the change starts from.
static_assert(offsetof(HudElem, scaleStartTime) == 92, "scaleStartTime");
static_assert(offsetof(HudElem, scaleTime) == 96, "scaleTime");
static_assert(offsetof(HudElem, fromWidth) == 84, "fromWidth");
static_assert(offsetof(HudElem, fromHeight) == 88, "fromHeight");
static_assert(offsetof(HudElem, moveStartTime) == 116, "moveStartTime");
static_assert(offsetof(HudElem, moveTime) == 120, "moveTime");
// Old x and y share one code, -99, although the current ones use a code per axis.
static_assert(offsetof(HudElem, fromX) == 100, "fromX");
static_assert(offsetof(HudElem, fromY) == 104, "fromY");
static_assert(offsetof(HudElem, z) == 12, "z");
// Bits value 0, as for sort; the other numbers of an element have a width or a negative code.
static_assert(offsetof(HudElem, value) == 132, "value");
static_assert(offsetof(HudElem, offscreenMaterialIdx) == 80, "offscreenMaterialIdx");
static_assert(offsetof(HudElem, fxBirthTime) == 148, "fxBirthTime");
static_assert(offsetof(HudElem, soundID) == 164, "soundID");
// 12 bits, against 16 for the two decay values that follow it in memory.
static_assert(offsetof(HudElem, fxLetterTime) == 152, "fxLetterTime");
static_assert(offsetof(HudElem, fxDecayStartTime) == 156, "fxDecayStartTime");
static_assert(offsetof(HudElem, fxDecayDuration) == 160, "fxDecayDuration");
static_assert(offsetof(HudElem, time) == 124, "time");
// 6 bits as for alignScreen, and fromAlignOrg has the 4 of alignOrg, so an old alignment can hold
// whatever the current one can.
static_assert(offsetof(HudElem, fromAlignScreen) == 112, "fromAlignScreen");
static_assert(offsetof(HudElem, fromAlignOrg) == 108, "fromAlignOrg");
// The last row with 32 bits. A change here sends all 40 rows and gives the 39 that the hud reader
// still accepts as a last index.
static_assert(offsetof(HudElem, duration) == 128, "duration");   // clang-format on
}   // namespace

// Picks the table by type number; count must point to storage, as it is written on both paths.
// Writer and reader have to ask with the same eType, because the order and the widths of the rows
// differ between tables.
const NetField *MSG_GetEntityFieldTable(int eType, int *count)
{
    // Without this check a negative type would index in front of the array. The count of 0 makes a
    // loop over the rows do nothing even though there is no table.
    if (eType < 0)
    {
        *count = 0;
        // The sole case with a null result; a caller that reads rows without looking at the count
        // has to test for it.
        return nullptr;
    }
    // Types from ET_EVENTS up share the last entry: 18 uses its own table, while 19 and 200 both
    // use entry 19. There is therefore no type too large for the array.
    const EntityTable &t = kEntityTables[eType < ET_EVENTS ? eType : ET_EVENTS];
    *count = t.count;
    // The rows are constant and shared by all callers, so the result may be kept and must not be
    // changed.
    return t.fields;
}

// Writes one getter per list, each returning a constant table and its row count. count is written
// without a null test. The table name has to be the array itself, for the same reason as in the
// entity table macro.
#define VRN_TABLE_GETTER(fn, t)                                                                                        \
    const NetField *fn(int *count)                                                                                     \
    {                                                                                                                  \
        *count = (int)(sizeof(t) / sizeof(t[0]));                                                                      \
        return t;                                                                                                      \
    }
// These getters stand outside the unnamed namespace, as the struct and hud coders call them while
// the tables themselves stay private. The counts they give are 36, 29, 10, 6 and 40, and the
// coders size their count field and their copy by them, so changing a table changes the wire
// format at both ends.
VRN_TABLE_GETTER(MSG_GetClientStateFields, kClientStateFields)
VRN_TABLE_GETTER(MSG_GetActorStateFields, kActorStateFields)
VRN_TABLE_GETTER(MSG_GetAnimCommandFields, kAnimCommandFields)
VRN_TABLE_GETTER(MSG_GetObjectiveFields, kObjectiveFields)
VRN_TABLE_GETTER(MSG_GetHudElemFields, kHudElemFields)
#undef VRN_TABLE_GETTER
