// The save-field tables: for each saved record kind, the fields whose value
// must be rewritten to survive a restart, taken from the records' own
// layouts. The order of the rows is the order their data follow the image.
#include "game/save/g_archive_local.h"

#include "ai/ai.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "vehicles/vehicles.h"

// The actor holds a world-geometry visitor with a vtable; offsetof on it is
// conditionally supported and our compilers give it.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define ROW(record, field, type) {(int32_t)offsetof(record, field), type}
// The type alone ends a table. Offset 0 cannot serve as the mark, because it is a legal offset for
// the first field of a record.
#define END {0, SF_END}

// WriteEntity runs these rows over a copy of the entity, not the live one. The 31 attached models
// and 31 tag names have one row per array element, so a longer array needs more rows here or its
// new elements go out as raw bytes. Two fields are left out because WriteEntity treats them
// itself: physObjId, and the holder inside the kind bytes, which is an entity for missiles alone.
const SaveField g_entitySaveFields[] = {
    ROW(GameEntity, client, SF_CLIENT),
    ROW(GameEntity, actor, SF_ACTOR),
    ROW(GameEntity, sentient, SF_SENTIENT),
    ROW(GameEntity, vehicle, SF_VEHICLE),
    ROW(GameEntity, turret, SF_TURRET),
    ROW(GameEntity, destructible, SF_DESTRUCTIBLE),
    ROW(GameEntity, classname, SF_STRING),
    ROW(GameEntity, model, SF_MODEL16),
    ROW(GameEntity, creator, SF_ENTHANDLE),
    ROW(GameEntity, target, SF_STRING),
    ROW(GameEntity, targetname, SF_STRING),
    ROW(GameEntity, chainEnt, SF_ENTITY),
    ROW(GameEntity, activator, SF_ENTITY),
    ROW(GameEntity, script_linkname, SF_STRING),
    ROW(GameEntity, script_noteworthy, SF_STRING),
#define ATTACH(i) ROW(GameEntity, attachModelNames[i], SF_MODEL16)
    ATTACH(0), ATTACH(1), ATTACH(2), ATTACH(3), ATTACH(4), ATTACH(5), ATTACH(6), ATTACH(7),
    ATTACH(8), ATTACH(9), ATTACH(10), ATTACH(11), ATTACH(12), ATTACH(13), ATTACH(14), ATTACH(15),
    ATTACH(16), ATTACH(17), ATTACH(18), ATTACH(19), ATTACH(20), ATTACH(21), ATTACH(22), ATTACH(23),
    ATTACH(24), ATTACH(25), ATTACH(26), ATTACH(27), ATTACH(28), ATTACH(29), ATTACH(30),
#undef ATTACH
#define TAG(i) ROW(GameEntity, attachTagNames[i], SF_STRING)
    TAG(0), TAG(1), TAG(2), TAG(3), TAG(4), TAG(5), TAG(6), TAG(7),
    TAG(8), TAG(9), TAG(10), TAG(11), TAG(12), TAG(13), TAG(14), TAG(15),
    TAG(16), TAG(17), TAG(18), TAG(19), TAG(20), TAG(21), TAG(22), TAG(23),
    TAG(24), TAG(25), TAG(26), TAG(27), TAG(28), TAG(29), TAG(30),
#undef TAG
    ROW(GameEntity, ownerNum, SF_ENTHANDLE),
    ROW(GameEntity, missileTarget, SF_ENTHANDLE),
    ROW(GameEntity, animTree, SF_ANIMTREE),
    ROW(GameEntity, tagInfo, SF_TAGINFO),
    ROW(GameEntity, scriptedAnim, SF_BLOCK100),
    ROW(GameEntity, tagChildren, SF_ENTITY),
    ROW(GameEntity, soundNotify, SF_STRING),
    ROW(GameEntity, lookAtName, SF_STRING),
    ROW(GameEntity, lookAtText, SF_STRING),
    END,
};

// A lone row, not a table: it has no END, so it must not be given to code that walks rows up to
// SF_END. WriteEntity applies it with WriteField1 when the entity's type is ET_MISSILE. The row
// names the first of the kind bytes, which is the holder only as long as heldBy stays at offset 0
// of MissileState; the assert below stops the build if it moves.
const SaveField g_missileHolderField = ROW(GameEntity, kind.bytes, SF_ENTITY);
static_assert(offsetof(MissileState, heldBy) == 0, "a missile's holder leads its kind state");

// The entity table covers the tagInfo field itself; the entities and the name inside the linked
// record need these rows of their own.
const SaveField g_tagInfoSaveFields[] = {
    ROW(TagLinkInfo, parent, SF_ENTITY),
    ROW(TagLinkInfo, next, SF_ENTITY),
    ROW(TagLinkInfo, name, SF_STRING),
    END,
};

// The view model is SF_MODEL32 where the entity's model is SF_MODEL16, so a row's type has to
// change along with the field it describes. The weapons of the client's last command have no row:
// WriteClient puts their names after the image.
const SaveField g_clientSaveFields[] = {
    ROW(GameClient, leanHitbox, SF_ENTITY),
    ROW(GameClient, useHoldEnt, SF_ENTHANDLE),
    ROW(GameClient, lookAtEnt, SF_ENTHANDLE),
    ROW(GameClient, ps.viewmodelIndex, SF_MODEL32),
    END,
};

// WriteActor saves only the first ARCHIVE_ACTOR_IMAGE_SIZE bytes of an actor, so a field named
// here must lie inside them. The rows spell out 10 cover candidates, 36 known sentients, 4
// suppressors and 7 models; resizing one of those arrays means changing its rows too. MODEL steps
// by 4 bytes, so MODEL(3) is 12 bytes past modelindex. The nodes of the path points are not here,
// as WriteActor appends them after the image. The object in animScriptThread also has to be
// marked, which MarkRecordObjects does.
const SaveField g_actorSaveFields[] = {
    ROW(Actor, ent, SF_ENTITY),
    ROW(Actor, sentient, SF_SENTIENT),
    ROW(Actor, animScriptThread, SF_OBJECT),
    ROW(Actor, customAnimScript.name, SF_STRING),
    ROW(Actor, animScriptEntry, SF_ANIMSCRIPT),
    ROW(Actor, grenadeAnimScript, SF_ANIMSCRIPT),
#define COVER(i) ROW(Actor, coverCandidates[i], SF_PATHNODE)
    COVER(0), COVER(1), COVER(2), COVER(3), COVER(4), COVER(5), COVER(6), COVER(7), COVER(8), COVER(9),
#undef COVER
#define KNOWN(i) ROW(Actor, sentientInfo[i].lastKnownNode, SF_PATHNODE)
    KNOWN(0), KNOWN(1), KNOWN(2), KNOWN(3), KNOWN(4), KNOWN(5), KNOWN(6), KNOWN(7), KNOWN(8),
    KNOWN(9), KNOWN(10), KNOWN(11), KNOWN(12), KNOWN(13), KNOWN(14), KNOWN(15), KNOWN(16), KNOWN(17),
    KNOWN(18), KNOWN(19), KNOWN(20), KNOWN(21), KNOWN(22), KNOWN(23), KNOWN(24), KNOWN(25), KNOWN(26),
    KNOWN(27), KNOWN(28), KNOWN(29), KNOWN(30), KNOWN(31), KNOWN(32), KNOWN(33), KNOWN(34), KNOWN(35),
#undef KNOWN
    ROW(Actor, suppressors[0].sentient, SF_SENTIENT),
    ROW(Actor, suppressors[1].sentient, SF_SENTIENT),
    ROW(Actor, suppressors[2].sentient, SF_SENTIENT),
    ROW(Actor, suppressors[3].sentient, SF_SENTIENT),
    ROW(Actor, damagelocation, SF_STRING),
    ROW(Actor, damageweapon, SF_STRING),
    ROW(Actor, damagemod, SF_STRING),
    ROW(Actor, name, SF_STRING),
    ROW(Actor, weapon, SF_STRING),
    ROW(Actor, favoriteenemy, SF_SENTIENTHANDLE),
    ROW(Actor, grenade, SF_ENTHANDLE),
    ROW(Actor, throwMethod, SF_STRING),
    ROW(Actor, turret, SF_ENTITY),
    ROW(Actor, scriptstate, SF_STRING),
    ROW(Actor, lastscriptstate, SF_STRING),
    ROW(Actor, statechangereason, SF_STRING),
    ROW(Actor, pushEnt, SF_ENTHANDLE),
    ROW(Actor, blockedBy, SF_ACTOR),
    ROW(Actor, blockedByEntity, SF_ENTITY),
    ROW(Actor, anim_pose, SF_STRING),
    ROW(Actor, animScriptState, SF_STRING),
    ROW(Actor, codeGoal.node, SF_PATHNODE),
    ROW(Actor, codeGoal.volume, SF_ENTITY),
    ROW(Actor, goalEntity, SF_ENTHANDLE),
    ROW(Actor, scriptGoal.node, SF_PATHNODE),
    ROW(Actor, scriptGoal.volume, SF_ENTITY),
    ROW(Actor, fixedNodeSafeVolume, SF_ENTHANDLE),
    ROW(Actor, chainnode, SF_PATHNODE),
    ROW(Actor, lastEnemySightNode, SF_PATHNODE),
    ROW(Actor, likelyEnemyNode, SF_PATHNODE),
    ROW(Actor, throwbackgrenadekilledoriginalowner, SF_ENTHANDLE),
#define MODEL(i) {(int32_t)(offsetof(Actor, state.modelindex) + 4 * (i)), SF_MODEL32}
    MODEL(0), MODEL(1), MODEL(2), MODEL(3), MODEL(4), MODEL(5), MODEL(6),
#undef MODEL
    END,
};

// Both enemy and attacker refer to entities, but one row is a handle and the other a plain entity.
// The two types are not interchangeable, so a field that changes from one form to the other needs
// its row changed as well.
const SaveField g_sentientSaveFields[] = {
    ROW(Sentient, ent, SF_ENTITY),
    ROW(Sentient, enemy, SF_ENTHANDLE),
    ROW(Sentient, entityTarget, SF_ENTHANDLE),
    ROW(Sentient, node, SF_PATHNODE),
    ROW(Sentient, prevnode, SF_PATHNODE),
    ROW(Sentient, trackedNode, SF_PATHNODE),
    ROW(Sentient, nearestNode, SF_PATHNODE),
    ROW(Sentient, attacker, SF_ENTITY),
    ROW(Sentient, syncedmeleetarget, SF_ENTHANDLE),
    ROW(Sentient, friendlyChainNode, SF_PATHNODE),
    END,
};

// The user target is a sentient handle while the other two are entity handles; the numbers of the
// two pools do not mean the same thing.
const SaveField g_turretSaveFields[] = {
    ROW(TurretInfo, currentTarget, SF_ENTHANDLE),
    ROW(TurretInfo, targetEnt, SF_ENTHANDLE),
    ROW(TurretInfo, userTarget, SF_SENTIENTHANDLE),
    END,
};

// The path position's two node copies carry the nodes' names; the targets
// the vehicle was given follow, then the entity its turret aims at.
const SaveField g_vehicleSaveFields[] = {
    ROW(Vehicle, pathPos.switchNode.targetname, SF_STRING),
    ROW(Vehicle, pathPos.switchNode.target, SF_STRING),
    ROW(Vehicle, pathPos.switchNode.script_linkname, SF_STRING),
    ROW(Vehicle, pathPos.switchNode.script_noteworthy, SF_STRING),
    ROW(Vehicle, pathPos.savedNode.targetname, SF_STRING),
    ROW(Vehicle, pathPos.savedNode.target, SF_STRING),
    ROW(Vehicle, pathPos.savedNode.script_linkname, SF_STRING),
    ROW(Vehicle, pathPos.savedNode.script_noteworthy, SF_STRING),
    ROW(Vehicle, targetNames[0], SF_STRING),
    ROW(Vehicle, targetNames[1], SF_STRING),
    ROW(Vehicle, targetEnt, SF_ENTHANDLE),
    END,
};
// The record's own layout places the look-at texts and the target handle;
// the node copies sit where every build of the path position has them.
static_assert(offsetof(Vehicle, pathPos.switchNode.targetname) == 56 &&
                  offsetof(Vehicle, pathPos.savedNode.script_noteworthy) == 130,
              "the vehicle fields saved games rewrite");

// The node's dynamic part. Its owner is a plain sentient number + 1, not a
// linked handle: the reader checks it against the pool itself.
const SaveField g_pathNodeStateSaveFields[] = {
    END,
};
// WritePathNodeState starts each node's image at this constant, so owner has to be the first field
// in it. If a field is added to PathNode ahead of owner, the build stops here instead of saving a
// shifted block.
static_assert(offsetof(PathNode, owner) == ARCHIVE_PATH_NODE_STATE_AT, "the node's dynamic part");

// A bad place is saved as two records, since what its parameters mean depends on its shape. This
// table serves the head, whose rows must stay below ARCHIVE_BADPLACE_HEAD_SIZE.
const SaveField g_badPlaceHeadSaveFields[] = {
    ROW(BadPlace, name, SF_STRING),
    END,
};

// Relative to the parameters of a brush bad place.
const SaveField g_badPlaceBrushSaveFields[] = {
    ROW(BadPlaceBrush, volume, SF_ENTITY),
    END,
};
// The parameters must begin exactly where the head ends, or the two records WriteBadPlaces writes
// would overlap or leave a gap.
static_assert(offsetof(BadPlace, parms) == ARCHIVE_BADPLACE_HEAD_SIZE, "BadPlace head");

// These offsets belong to ThreatBiasImage, the temporary block WriteThreatBias fills, and not to
// any live record. There is one row for each of 16 names, so a larger group count needs further
// rows.
const SaveField g_threatBiasSaveFields[] = {
#define NAME(i) ROW(ThreatBiasImage, names[i], SF_STRING)
    NAME(0), NAME(1), NAME(2), NAME(3), NAME(4), NAME(5), NAME(6), NAME(7),
    NAME(8), NAME(9), NAME(10), NAME(11), NAME(12), NAME(13), NAME(14), NAME(15),
#undef NAME
    END,
};

// For a block with nothing to rewrite: it still goes out as an image, with no field data after it.
// WriteBadPlaces uses it for the parameters of every shape but the brush.
const SaveField g_noSaveFields[] = {
    END,
};

// Each row is a first index and a count: {277, 16} covers 277 to 292, and {293, 8} goes on from
// 293 to 300. WriteConfigStrings writes the strings in row order without their indices, so the
// order and the counts are part of the save format. Moving a row would put strings under the wrong
// index when an existing save is read.
const ArchiveConfigRange g_archiveConfigRanges[ARCHIVE_CONFIG_RANGE_COUNT] = {
    {1422, 512}, {2190, 196}, {2386, 256}, {1934, 256}, {2690, 128}, {381, 1023}, {1413, 1},
    {6, 1},      {7, 1},      {8, 1},      {1415, 1},   {1418, 1},   {1417, 1},   {277, 16},
    {293, 8},    {301, 32},   {333, 48},   {1404, 8},   {9, 1},      {2850, 32},  {269, 2},
};

// The table must end in END, because nothing else bounds the walk. g_noSaveFields gives 0 and
// g_turretSaveFields gives 3.
int SaveFields_Count(const SaveField *table)
{
    int count = 0;
    // The test comes before the step, so the END row itself is not counted.
    while (table[count].type != SF_END)
        ++count;
    return count;
}
