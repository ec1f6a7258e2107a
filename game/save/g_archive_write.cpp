// Writing the game state into the game memory file of a save: segment 0
// the script flags, 1 the weapon list, items and config strings, 2 the
// level's scalar state, 3 the records of every pool, 4 the script state,
// 5 the animation trees.
#include "game/save/g_archive_local.h"

#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/item/g_items.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Marking the objects and writing the script state must both use this instance, or the marks would
// belong to another one than is saved.
const int kInst = SCRIPTINSTANCE_SERVER;

// Only the text of each string is written, so a reader has to walk g_archiveConfigRanges in the
// same order to know which index a string belongs to.
void WriteConfigStrings(MemoryFile *file)
{
    static char text[ARCHIVE_LONG_NAME_LIMIT];
    for (int r = 0; r < ARCHIVE_CONFIG_RANGE_COUNT; ++r)
    {
        const ArchiveConfigRange &range = g_archiveConfigRanges[r];
        for (int i = 0; i < range.count; ++i)
        {
            SV_GetConfigstring(range.first + i, text, (int)sizeof(text));
            Archive_WriteLongName(file, text);
        }
    }
}

void WriteLevelScalars(MemoryFile *file)
{
    // Cleared first, so that bytes no scalar fills, such as padding, reach the file as 0 and not
    // as leftover stack data.
    ArchiveLevelScalars scalars{};
    Archive_CopyLevelScalars(&scalars, false);
    MemFile_AppendBytes(file, (int)sizeof(scalars), &scalars);
}

void WritePathNodeState(MemoryFile *file)
{
    for (uint32_t n = 0; n < g_pathLevel.spawnedNodeCount; ++n)
    {
        const PathNode *node = Path_NodeAt((int)n);
        G_WriteRecord(g_pathNodeStateSaveFields, reinterpret_cast<const uint8_t *>(node) + ARCHIVE_PATH_NODE_STATE_AT,
                      ARCHIVE_PATH_NODE_STATE_SIZE, file);
        // A list of targets follows only when some but not all links are enabled. With 3 of 5
        // enabled, three numbers are written; with 0 or 5 of 5 the counts already tell everything
        // and nothing follows.
        if (node->enabledLinkCount > 0 && node->enabledLinkCount != node->totalLinkCount)
        {
            // Relies on the enabled links standing first in the node's array.
            for (int i = 0; i < node->enabledLinkCount; ++i)
                MemFile_AppendInt(file, node->links[i].target);
        }
    }
}

void WriteEntity(MemoryFile *file, const GameEntity *ent)
{
    // A physics object is the physics code's pointer: never saved, made
    // again by the entity's own set-up after a load (-1, a failed one, stays).
    static GameEntity image;
    // The changes below are made to this copy, so saving leaves the running entity as it was.
    image = *ent;
    if (image.physObjId != -1)
        image.physObjId = 0;
    // Must come before the record is written, since it rewrites the holder inside the image. It
    // reads from the live entity and stores into the copy.
    if (ent->s.eType == ET_MISSILE)
        WriteField1(&g_missileHolderField, reinterpret_cast<const uint8_t *>(ent), reinterpret_cast<uint8_t *>(&image));
    G_WriteRecord(g_entitySaveFields, &image, (int)sizeof(GameEntity), file);
    // The name is there only for a nonzero weapon, so a reader has to look at the weapon in the
    // image before it knows whether a name follows.
    if (ent->s.weapon)
    {
        Archive_WriteShortName(file, BG_GetWeaponDef(ent->s.weapon)->internalName);
        MemFile_AppendInt(file, ent->s.weaponModel);
    }
    PathDisconnectRecord links[PATH_MAX_DISCONNECT_RECORDS];
    const int count = Path_GetDisconnectedLinks(ent, links, PATH_MAX_DISCONNECT_RECORDS);
    // The count goes first because the list has no end mark; an entity that cut no links writes
    // just a 0.
    MemFile_AppendInt(file, count);
    MemFile_AppendBytes(file, count * (int)sizeof(PathDisconnectRecord), links);
    MemFile_AppendInt(file, g_animCommandSequence[ent->s.number]);
}

// Each slot is written, used or not, with no flag or index: its place in the sequence is its
// number.
void WriteBadPlaces(MemoryFile *file)
{
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        const BadPlace *bp = Badplace_Get(i);
        G_WriteRecord(g_badPlaceHeadSaveFields, bp, ARCHIVE_BADPLACE_HEAD_SIZE, file);
        // The table follows the shape, as only a brush holds an entity in its parameters. The size
        // is the same for all shapes, so the next slot starts at a fixed distance.
        G_WriteRecord(bp->shape == BADPLACE_BRUSH ? g_badPlaceBrushSaveFields : g_noSaveFields, &bp->parms,
                      ARCHIVE_BADPLACE_PARMS_SIZE, file);
    }
}

void WriteClient(MemoryFile *file, const GameClient *client)
{
    // Events are for the frame they happened in; a load starts without them,
    // and with nothing handed to the entity state yet: a count left from
    // before would hold back the parameters of the events after the load.
    static GameClient copy;
    copy = *client;
    copy.ps.eventSequence = 0;
    memset(copy.ps.events, 0, sizeof(copy.ps.events));
    memset(copy.ps.eventParms, 0, sizeof(copy.ps.eventParms));
    copy.ps.oldEventSequence = 0;
    copy.ps.eventParmSequence = 0;
    G_WriteRecord(g_clientSaveFields, &copy, (int)sizeof(GameClient), file);
    // Unlike an entity's weapon name, these two are written for every client, without a test for
    // zero.
    Archive_WriteShortName(file, BG_GetWeaponDef(client->cmd.weapon)->internalName);
    Archive_WriteShortName(file, BG_GetWeaponDef(client->cmd.offHandIndex)->internalName);
}

void WriteActor(MemoryFile *file, const Actor *actor)
{
    // The visitor holds a vtable pointer that means nothing in another run. Its range is passed
    // along to be blanked in the output, which spares a copy of the whole actor.
    G_WriteRecordBlanking(g_actorSaveFields, actor, ARCHIVE_ACTOR_IMAGE_SIZE,
                          (int)offsetof(Actor, physics.geomVisitor), (int)sizeof(actor->physics.geomVisitor), file);
    // Nodes are stored plus one, so -1 becomes 0 and node 12 becomes 13. The second bound keeps
    // the loop inside the array whatever the count says.
    for (int i = 0; i < actor->path.pointCount && i < ACTOR_PATH_POINTS; ++i)
        MemFile_AppendInt(file, actor->path.points[i].node + 1);
}

void WriteThreatBias(MemoryFile *file)
{
    ThreatBiasImage image{};
    image.count = Actor_GetThreatBiasGroupCount();
    for (int g = 0; g < THREAT_BIAS_GROUP_COUNT; ++g)
    {
        image.names[g] = Actor_GetThreatBiasGroupName(g);
        // The block has a fixed size, so pairs beyond the groups in use are filled with 0. With 3
        // groups, bias[2][1] is a real value and bias[3][1] is 0. The bias of g towards h is
        // stored apart from that of h towards g.
        for (int h = 0; h < THREAT_BIAS_GROUP_COUNT; ++h)
            image.bias[g][h] = g < image.count && h < image.count ? Actor_GetThreatBias(g, h) : 0;
    }
    G_WriteRecord(g_threatBiasSaveFields, &image, (int)sizeof(image), file);
}

void WriteCorpses(MemoryFile *file)
{
    for (int slot = 0; slot < AI_MAX_CORPSES; ++slot)
    {
        const ActorCorpseInfo *info = Actor_GetCorpseInfo(slot);
        MemFile_AppendInt(file, info->entnum);
        // An entnum of -1 marks an empty slot, which writes no pose after it.
        if (info->entnum != -1)
            MemFile_AppendBytes(file, (int)sizeof(info->pose), &info->pose);
    }
}

void WriteAnimCommands(MemoryFile *file)
{
    for (int i = 0; i < MAX_ANIM_COMMANDS; ++i)
    {
        // A zero cmdTime means a free slot. Used slots are written behind their own index, and the
        // -1 after the loop ends the list, as no index is negative.
        if (!g_animCommands[i].cmdTime)
            continue;
        MemFile_AppendInt(file, i);
        MemFile_AppendBytes(file, (int)sizeof(AnimCommand), &g_animCommands[i]);
    }
    MemFile_AppendInt(file, -1);
}

// The script objects the records hold, marked before the script state is written.
void MarkRecordObjects()
{
    // The preparation comes before the marks, and both must be done before Scr_SaveState writes
    // segment 4.
    Scr_SavePrepare(kInst);
    for (const Actor &actor : g_actors)
    {
        if (actor.inUse && actor.animScriptThread)
            Scr_MarkObject(actor.animScriptThread, kInst);
    }
}

void WriteSegment2(MemoryFile *file)
{
    WriteLevelScalars(file);
    Dvar_SaveDvars(file);
    HudElem_WriteSaved(file);
    G_WriteDifficulty(file);
    MemFile_AppendBytes(file, SENTIENT_SAVE_BLOCK_SIZE, g_sentientSaveBlock);
    MarkRecordObjects();
}

// Blocks carry no labels, so the order of these calls is the format: a block moved or added here
// needs the same change in the reader.
void WriteSegment3(MemoryFile *file)
{
    WritePathNodeState(file);
    MemFile_AppendInt(file, level.num_entities);
    // Entities and clients are sparse lists, an index before each record and -1 at the end.
    // Actors, sentients and turrets instead write a flag for every slot, so their position gives
    // the index.
    for (int num = 0; num < MAX_GENTITIES; ++num)
    {
        if (!g_entities[num].inUse)
            continue;
        MemFile_AppendInt(file, num);
        WriteEntity(file, &g_entities[num]);
    }
    MemFile_AppendInt(file, -1);
    WriteBadPlaces(file);
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        if (!g_clients[i].connected)
            continue;
        MemFile_AppendInt(file, i);
        WriteClient(file, &g_clients[i]);
    }
    MemFile_AppendInt(file, -1);
    for (const Actor &actor : g_actors)
    {
        MemFile_AppendInt(file, actor.inUse);
        if (actor.inUse)
            WriteActor(file, &actor);
    }
    for (const Sentient &sentient : g_sentients)
    {
        // This flag is a single byte, while those of the actors and turrets are whole ints; the
        // reader must take the same widths.
        MemFile_WriteByte(file, sentient.inUse);
        if (sentient.inUse)
            G_WriteRecord(g_sentientSaveFields, &sentient, (int)sizeof(Sentient), file);
    }
    G_WriteVehicles(file);
    VEH_SaveCurves(file);
    WriteAnimCommands(file);
    G_WriteVehicleSounds(file);
    for (const TurretInfo &turret : g_turrets)
    {
        MemFile_AppendInt(file, turret.inUse);
        if (turret.inUse)
            G_WriteRecord(g_turretSaveFields, &turret, (int)sizeof(TurretInfo), file);
    }
    WriteCorpses(file);
    // By definition name, as the client's block: a definition's address is
    // not something a save may hand back.
    Destructible_WritePool(file, &g_serverDestructibles, true);
    WriteThreatBias(file);
    G_WriteLevelLists(file);
    G_SaveMissileAttractors(file);
    FireMgr_SaveGame(file);
    G_WriteClientInfos(file);
    G_WriteBaselines(file);
    G_WriteEntityCache(file);
    G_ArchiveTimedRadiusDamage(file);   // the level's bookkeeping, last
}

// No entity number is written, so both directions must choose the same entities in the same order,
// by Archive_HasSavedDisplay.
void WriteSegment5(MemoryFile *file)
{
    for (const GameEntity &ent : g_entities)
    {
        if (!Archive_HasSavedDisplay(ent))
            continue;
        // An entity without a listed tree skips its animation data but still gets the end mark and
        // the hidden parts below, so a reader can treat all entities alike.
        if (Archive_AnimTreeListNumber(ent.animTree))
            XAnimSaveInfos(ent.animTree, file, ent.animTree->infoIndex & 0xFFFF);   // from the tree's root
        const uint16_t end = XANIM_SAVE_END;
        MemFile_AppendBytes(file, 2, &end);
        // The hidden parts; an object that was never made hides none.
        static const uint32_t none[DOBJ_PART_WORDS] = {};
        const DObj *obj = Com_GetServerDObj(ent.s.number);
        MemFile_AppendBytes(file, (int)sizeof(none), obj ? obj->hidePartBits : none);
    }
    MemFile_WriteByte(file, 0);   // Stand-in: nothing in this build makes the view extras active.
}
} // namespace

// Rests only on fields that are in the entity's image, so the answer can be worked out again once
// segment 3 has been read.
bool Archive_HasSavedDisplay(const GameEntity &ent)
{
    return ent.inUse && ent.model;
}

// The level's scalars and their saved block, copied one way or the other.
void Archive_CopyLevelScalars(ArchiveLevelScalars *s, bool toLevel)
{
    // One list of fields serves both directions, so saving and loading cannot drift apart. The
    // parameters are references, which keeps arrays whole instead of turning them into pointers.
    const auto copy = [toLevel](auto &saved, auto &live) {
        // Compares sizes only: two types of equal size, such as an int and a float, would pass and
        // have their bytes copied unconverted.
        static_assert(sizeof(saved) == sizeof(live), "a level scalar and its saved copy");
        if (toLevel)
            memcpy(&live, &saved, sizeof(live));
        else
            memcpy(&saved, &live, sizeof(live));
    };
    copy(s->frameNum, level.frameNum);
    copy(s->time, level.time);
    copy(s->previousTime, level.previousTime);
    copy(s->frameTime, level.frameTime);
    copy(s->aiLimit, level.aiLimit);
    copy(s->grenadeSuicideDisabled, level.grenadeSuicideDisabled);
    copy(s->ignorePlayerRadiusDamage, level.ignorePlayerRadiusDamage);
    copy(s->missionFailed, level.missionFailed);
    copy(s->compassNorth, level.compassNorth);
    copy(s->compassMapUpperLeft, level.compassMapUpperLeft);
    copy(s->compassMapAxes, level.compassMapAxes);
    copy(s->mapCenter, level.mapCenter);
    copy(s->sunColor, level.sunColor);
    copy(s->sunDirection, level.sunDirection);
}

void G_WriteGameHeader(MemoryFile *file)
{
    MemFile_StartSegment(file, 1);
    const int weaponCount = BG_GetNumWeapons();
    // The number written is one more than the names that follow, as index 0 is counted but has no
    // name: 40 weapons give 41 and then 40 names.
    MemFile_AppendInt(file, weaponCount + 1);
    for (int w = 1; w <= weaponCount; ++w)
        Archive_WriteShortName(file, BG_GetWeaponDef(w)->internalName);
    // Each registered item starts with a 0 byte and the 1 after the loop ends the list. Item 5
    // writes 0, the name of weapon 5, then 5 / 128 = 0.
    for (int item = 1; item < 128; ++item)
    {
        if (!G_IsWeaponItemRegistered(item))
            continue;
        MemFile_WriteByte(file, 0);
        Archive_WriteShortName(file, BG_GetWeaponDef(item % 128)->internalName);
        MemFile_WriteByte(file, (uint8_t)(item / 128));
    }
    MemFile_WriteByte(file, 1);
    WriteConfigStrings(file);
}

// Goes on from G_WriteGameHeader, which must have written segment 1 already. The marks are set in
// segment 2, ahead of the script state in segment 4.
void G_WriteGameBody(MemoryFile *file)
{
    MemFile_StartSegment(file, 2);
    WriteSegment2(file);
    MemFile_StartSegment(file, 3);
    WriteSegment3(file);
    MemFile_StartSegment(file, 4);
    Scr_SaveState(file, kInst);
    MemFile_StartSegment(file, 5);
    WriteSegment5(file);
    MemFile_EndSegment(file);
}

void G_WriteGame(MemoryFile *memFile)
{
    // Written before any segment is started here, which is what puts the flags in segment 0.
    Scr_WriteScriptDebugFlags(memFile);
    G_WriteGameHeader(memFile);
    G_WriteGameBody(memFile);
}
