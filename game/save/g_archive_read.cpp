// Reading the game state of a save back: segment 1 at the level start
// (weapons, items, config strings), then segments 2, 4, 3 and 5, so that the
// script objects exist before the records that hold them are read. A save
// is outside input: every count, index and pointer is checked against its
// pool before use, and a bad one ends the load with a drop error.
#include "game/save/g_archive_local.h"

#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_targets.h"
#include "game/item/g_items.h"
#include "game/scr/g_scr_core.h"
#include "game/spawn/g_simple_spawns.h"
#include "game/spawn/g_spawn.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

MemoryFile *g_loadSource;
bool g_scriptStateRead;   // the script state's objects wait for the records
// The model slots whose saved name differs from the one the level's start
// gave them, from reading the model names until the model map is built.
bool g_modelSlotRenamed[ARCHIVE_MODEL_SLOTS];
int g_loadVersion = SAVE_CURRENT_VERSION;


void Refuse(MemoryFile *file, const char *what)
{
    Archive_CheckFile(file, what);
}

int32_t ReadInt(MemoryFile *file)
{
    const int32_t v = MemFile_ReadInt(file);
    Refuse(file, "a cut-short block");
    return v;
}

uint8_t ReadByte(MemoryFile *file)
{
    const uint8_t v = MemFile_ReadByte(file);
    Refuse(file, "a cut-short block");
    return v;
}

void ReadBytes(MemoryFile *file, int count, void *to)
{
    MemFile_ReadData(file, count, to);
    Refuse(file, "a cut-short block");
}

// A flag word or byte of a saved pool: 0 or 1.
bool ReadFlag(int32_t value)
{
    if (value != 0 && value != 1)
        Archive_Refuse("an in-use flag that is neither set nor clear");
    return value != 0;
}

int WeaponIndexOfName(const char *name)
{
    return name[0] ? BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets) : 0;
}

// ---- segment 3 --------------------------------------------------------------

void ReadPathNodeState(MemoryFile *file)
{
    for (uint32_t n = 0; n < g_pathLevel.spawnedNodeCount; ++n)
    {
        PathNode *node = Path_NodeAt((int)n);
        G_ReadRecord(g_pathNodeStateSaveFields, reinterpret_cast<uint8_t *>(node) + ARCHIVE_PATH_NODE_STATE_AT,
                     ARCHIVE_PATH_NODE_STATE_SIZE, file);
        node->owner.infoIndex = 0;
        if (node->owner.number > SENTIENT_POOL_SIZE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "ReadField: sentient out of range (%i)", node->owner.number);
        const int enabled = node->enabledLinkCount;
        if (enabled > node->totalLinkCount)
            Archive_Refuse("a node with more enabled links than links");
        if (enabled == 0 || enabled == node->totalLinkCount)
            continue;
        // The listed targets come first, in the listed order.
        for (int i = 0; i < enabled; ++i)
        {
            const int32_t target = ReadInt(file);
            int at = -1;
            for (int j = i; j < node->totalLinkCount && at < 0; ++j)
            {
                if (node->links[j].target == target)
                    at = j;
            }
            if (at < 0)
                Archive_Refuse("an enabled link the node does not have");
            const PathLink keep = node->links[i];
            node->links[i] = node->links[at];
            node->links[at] = keep;
        }
    }
}

void ReadEntity(MemoryFile *file, int num)
{
    GameEntity *ent = &g_entities[num];
    G_ReadRecord(g_entitySaveFields, ent, (int)sizeof(GameEntity), file);
    if (!ent->inUse || ent->s.number != num)
        Archive_Refuse("an entity that is not the one its number names");
    if (ent->s.eType == ET_MISSILE)
        ReadField(&g_missileHolderField, reinterpret_cast<uint8_t *>(ent), file);
    ent->nextFree = nullptr;
    ent->pathLinks = 0;
    if (ent->physObjId != -1)
        ent->physObjId = 0;   // a pointer of the physics code, never one from a file
    if (ent->s.weapon)
    {
        char name[256];
        Archive_ReadShortName(file, name, (int)sizeof(name));
        ent->s.weapon = WeaponIndexOfName(name);
        ReadInt(file);   // the weapon model follows the weapon
    }
    const int32_t links = ReadInt(file);
    if (links < 0 || links >= PATH_MAX_DISCONNECT_RECORDS)
        Archive_Refuse("a blocked-link count outside the record pool");
    for (int i = 0; i < links; ++i)
    {
        PathDisconnectRecord record;
        ReadBytes(file, (int)sizeof(record), &record);
        if (!Path_RestoreDisconnectedLink(ent, record.node, record.target))
            Archive_Refuse("a blocked link the path graph does not have");
    }
    g_animCommandSequence[num] = ReadInt(file);
}

// A sound whose length the client never reported is asked for again: the
// client of this session has not heard it. After the clients, whose player
// states carry a player's events.
void AddPendingSoundNotifies()
{
    for (GameEntity &ent : g_entities)
    {
        if (!ent.inUse || !ent.soundNotify || ent.soundDuration >= 0)
            continue;
        if (!ent.soundAlias || ent.soundAlias > 255)
            Archive_Refuse("a sound notify of no sound alias");
        G_AddEvent(&ent, EV_SOUND_ALIAS_ADD_NOTIFY, ent.soundAlias);
    }
}

void ReadEntities(MemoryFile *file)
{
    const int32_t count = ReadInt(file);
    if (count < MAX_GAME_CLIENTS || count > MAX_GENTITIES)
        Archive_Refuse("an entity count outside the pool");
    level.num_entities = count;
    static bool seen[MAX_GENTITIES];
    memset(seen, 0, sizeof(seen));
    for (;;)
    {
        const int32_t num = Archive_ReadIndex(file, MAX_GENTITIES, "entitynum");
        if (num == -1)
            break;
        if (seen[num])
            Archive_Refuse("an entity stored twice");
        seen[num] = true;
        ReadEntity(file, num);
    }
}

// The tag links as read must form what unlinking walks: each child of an
// entity in use, linked to that parent, in a list that ends; and what
// linking walks: a chain of parents that ends, as linking keeps it.
void CheckTagLinks()
{
    for (GameEntity &ent : g_entities)
    {
        if (!ent.inUse)
            continue;
        if (ent.tagInfo && (!ent.tagInfo->parent || !ent.tagInfo->parent->inUse || ent.tagInfo->parent == &ent))
            Archive_Refuse("a tag link to no parent");
        int steps = 0;
        for (GameEntity *child = ent.tagChildren; child; child = child->tagInfo->next)
        {
            if (!child->inUse || !child->tagInfo || child->tagInfo->parent != &ent || ++steps > MAX_GENTITIES)
                Archive_Refuse("a tag child that is not linked to its parent");
        }
    }
    // Every parent met is in use and linked on, so a chain longer than the
    // entities comes back to one of them.
    for (GameEntity &ent : g_entities)
    {
        int steps = 0;
        for (GameEntity *up = ent.inUse ? &ent : nullptr; up && up->tagInfo; up = up->tagInfo->parent)
        {
            if (++steps > MAX_GENTITIES)
                Archive_Refuse("a tag link whose parents loop");
        }
    }
}

void ReadBadPlaces(MemoryFile *file)
{
    for (int i = 0; i < BADPLACE_MAX; ++i)
    {
        BadPlace bp{};
        G_ReadRecord(g_badPlaceHeadSaveFields, &bp, ARCHIVE_BADPLACE_HEAD_SIZE, file);
        if (bp.shape > BADPLACE_FLAME)
        {
            if (bp.name)
                Scr_ReleaseString(bp.name, kInst);
            Archive_Refuse("a bad place of no known shape");
        }
        G_ReadRecord(bp.shape == BADPLACE_BRUSH ? g_badPlaceBrushSaveFields : g_noSaveFields, &bp.parms,
                     ARCHIVE_BADPLACE_PARMS_SIZE, file);
        if (!Badplace_Restore(i, &bp))
            Archive_Refuse("a bad place that cannot be laid again");
    }
}

} // namespace

// An old save's client: the pieces of the record as that layout kept them.
void Archive_ReadClientImage(MemoryFile *file, GameClient *client, int version)
{
    if (version != ARCHIVE_SAVE_VERSION_OLD)
    {
        G_ReadRecord(g_clientSaveFields, client, (int)sizeof(GameClient), file);
        return;
    }
    struct Piece
    {
        int at;
        int size;
    };
    static const Piece kPieces[] = {{0, 8360}, {8364, 244}, {8608, 144}, {8756, 4}, {8760, 268}};
    uint8_t *bytes = reinterpret_cast<uint8_t *>(client);
    for (const Piece &piece : kPieces)
        ReadBytes(file, piece.size, bytes + piece.at);
    for (const SaveField *field = g_clientSaveFields; field->type != SF_END; ++field)
        ReadField(field, bytes, file);
}

namespace
{

void RestoreClientCmd(int index)
{
    UserCmd cmd;
    if (SV_GetClientLastCmd(index, &cmd))
        g_clients[index].cmd = cmd;
}

void ReadClients(MemoryFile *file, int version)
{
    for (;;)
    {
        const int32_t index = ReadInt(file);
        if (index == -1)
            break;
        if (index < 0 || index >= MAX_GAME_CLIENTS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_LoadGame: clientnum out of range");
        GameClient *client = &g_clients[index];
        Archive_ReadClientImage(file, client, version);
        char name[256];
        Archive_ReadShortName(file, name, (int)sizeof(name));
        client->cmd.weapon = (uint8_t)WeaponIndexOfName(name);
        Archive_ReadShortName(file, name, (int)sizeof(name));
        client->cmd.offHandIndex = (uint8_t)WeaponIndexOfName(name);
        // The server's record of the client carries its command on: it takes
        // the saved weapons and gives the whole command back.
        SV_SetClientCmdWeapons(index, client->cmd.weapon, client->cmd.offHandIndex);
        RestoreClientCmd(index);
        GameEntity *ent = &g_entities[index];
        if (ent->inUse)
        {
            // A loaded player starts flagged crouched: his first move reads
            // his stance back from his view height.
            client->ps.eFlags |= EF_CROUCHING;
            G_SetClientViewAngles(ent, client->ps.viewangles);
        }
    }
}

void ReadActor(MemoryFile *file, Actor *actor)
{
    // The collision visitor is live code state, never a save's bytes.
    static uint8_t visitor[sizeof(actor->physics.geomVisitor)];
    memcpy(visitor, static_cast<const void *>(&actor->physics.geomVisitor), sizeof(visitor));
    G_ReadRecord(g_actorSaveFields, actor, ARCHIVE_ACTOR_IMAGE_SIZE, file);
    memcpy(static_cast<void *>(&actor->physics.geomVisitor), visitor, sizeof(visitor));
    actor->subStateName = "";
    // The nodes a cover search handed out lie past the image, so a save does
    // not keep them: the loaded actor has none left to offer and searches
    // again, rather than offering what the slot held before the load.
    actor->coverListCount = 0;
    if (!actor->inUse || !actor->ent || !actor->sentient)
        Archive_Refuse("an actor without its entity or sentient");
    if (actor->path.pointCount < 0 || actor->path.pointCount > ACTOR_PATH_POINTS)
        Archive_Refuse("an actor path of more points than a path holds");
    for (int i = 0; i < actor->path.pointCount; ++i)
    {
        const PathNode *node = Path_LoadNode(ReadInt(file));
        actor->path.points[i].node = node ? Path_NodeIndex(node) : -1;
    }
}

void ReadThreatBias(MemoryFile *file)
{
    ThreatBiasImage image;
    G_ReadRecord(g_threatBiasSaveFields, &image, (int)sizeof(image), file);
    Actor_ClearThreatBiasGroups();
    const bool goodCount = image.count >= 1 && image.count <= THREAT_BIAS_GROUP_COUNT;
    for (int g = 0; g < THREAT_BIAS_GROUP_COUNT; ++g)
    {
        if (g > 0 && g < image.count && goodCount && image.names[g])
            Actor_CreateThreatBiasGroup(image.names[g]);
        if (image.names[g])
            Scr_ReleaseString(image.names[g], kInst);
    }
    if (!goodCount || Actor_GetThreatBiasGroupCount() != image.count)
        Archive_Refuse("threat-bias groups that do not name one group each");
    for (int g = 0; g < image.count; ++g)
    {
        for (int h = 0; h < image.count; ++h)
            Actor_SetThreatBias(g, h, image.bias[g][h]);
    }
}

void ReadCorpses(MemoryFile *file)
{
    for (int slot = 0; slot < AI_MAX_CORPSES; ++slot)
    {
        ActorCorpseInfo *info = Actor_GetCorpseInfo(slot);
        const int32_t entnum = Archive_ReadIndex(file, MAX_GENTITIES, "corpse entitynum");
        // The list frees the entities it holds: a slot must name a body the
        // save holds, and no body is held twice.
        if (entnum != -1)
        {
            const GameEntity &body = g_entities[entnum];
            if (!body.inUse || body.s.eType != ET_ACTOR_CORPSE)
                Archive_Refuse("a corpse slot that names no body");
            for (int earlier = 0; earlier < slot; ++earlier)
            {
                if (Actor_GetCorpseInfo(earlier)->entnum == entnum)
                    Archive_Refuse("a body held by two corpse slots");
            }
        }
        info->entnum = entnum;
        if (entnum != -1)
            ReadBytes(file, (int)sizeof(info->pose), &info->pose);
    }
    // The save may hold bodies in every slot, past this level's limit: the
    // list takes them all, and the next frame brings it back to
    // "ai_corpseCount", freeing the bodies of the slots above it.
    Actor_SetCorpseLimit(AI_MAX_CORPSES);
    level.corpseCount = AI_MAX_CORPSES;
}

void ReadAnimCommands(MemoryFile *file)
{
    memset(g_animCommands, 0, sizeof(g_animCommands));
    for (;;)
    {
        const int32_t index = Archive_ReadIndex(file, MAX_ANIM_COMMANDS, "animcmd num");
        if (index == -1)
            break;
        AnimCommand &cmd = g_animCommands[index];
        ReadBytes(file, (int)sizeof(AnimCommand), &cmd);
        if (cmd.entNum < 0 || cmd.entNum >= MAX_GENTITIES || !cmd.cmdTime)
            Archive_Refuse("an animation command of no entity");
    }
}

void ReadSegment3(MemoryFile *file, int version)
{
    ReadPathNodeState(file);
    ReadEntities(file);
    CheckTagLinks();
    ReadBadPlaces(file);
    G_RebuildEntityFreeList();
    ReadClients(file, version);
    AddPendingSoundNotifies();
    for (Actor &actor : g_actors)
    {
        if (ReadFlag(ReadInt(file)))
            ReadActor(file, &actor);
    }
    for (Sentient &sentient : g_sentients)
    {
        if (ReadFlag(ReadByte(file)))
            G_ReadRecord(g_sentientSaveFields, &sentient, (int)sizeof(Sentient), file);
    }
    G_ReadVehicles(file);
    if (!VEH_LoadCurves(file))
        Archive_Refuse("the script curves");
    ReadAnimCommands(file);
    G_ReadVehicleSounds(file);
    for (TurretInfo &turret : g_turrets)
    {
        if (ReadFlag(ReadInt(file)))
            G_ReadRecord(g_turretSaveFields, &turret, (int)sizeof(TurretInfo), file);
    }
    ReadCorpses(file);
    if (!Destructible_ReadPool(file, &g_serverDestructibles, true, ENTITYNUM_WORLD,
                               "The saved destructibles are damaged"))
        Archive_Refuse("the destructibles");
    ReadThreatBias(file);
    G_ReadLevelLists(file);
    if (!G_LoadMissileAttractors(file))
        Archive_Refuse("the missile attractors");
    FireMgr_LoadGame(file);
    Refuse(file, "the fires");
    G_LoadClientInfos(file);
    G_LoadBaselines(file);
    G_ReadEntityCache(file);
    // The level's bookkeeping: the timed radius damage, cleared whole before it is read.
    G_ClearTimedRadiusDamage();
    if (!G_LoadTimedRadiusDamage(file))
        Archive_Refuse("the timed radius damage");
}

// An error a restart point caught, raised again once the caller has put its
// state right.
struct CaughtError
{
    int code;
    char message[1024];
};
const CaughtError &CatchError()
{
    static CaughtError caught;
    caught.code = Com_GetLastErrorCode();
    I_strncpyz(caught.message, Com_GetErrorMessage(), (int)sizeof(caught.message));
    com_errorEntered = 0;
    return caught;
}
[[noreturn]] void RaiseAgain(const CaughtError &caught)
{
    Com_Error(caught.code, "%s", caught.message);
}

// Every entity goes, and with it every actor: the frees skip the threat
// updates of the actors still waiting their turn (nothing of them outlives
// the load), and the skip ends however the frees end.
void FreeEntitiesForLoad()
{
    Actor_SetClearingForLoad(true);
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        const CaughtError &caught = CatchError();
        Actor_SetClearingForLoad(false);
        RaiseAgain(caught);
    }
    G_FreeEntities();
    Actor_SetClearingForLoad(false);
}

// The state every load starts from: no entity, hud element, bad place,
// threat group, animation command or node claim of the level before.
void ClearForLoad()
{
    FreeEntitiesForLoad();
    VEH_ClearVehicles();
    VEH_RemoveNodeObjects();
    Scr_FreeGlobalObjects(kInst, true);
    G_ResetEntityPool();
    HudElem_FreeAll();
    Badplace_ClearAll();
    Actor_ClearThreatBiasGroups();
    Actor_ClearAllCorpses();
    memset(g_animCommands, 0, sizeof(g_animCommands));
    memset(g_animCommandSequence, 0, sizeof(g_animCommandSequence));
    for (uint32_t n = 0; n < g_pathLevel.spawnedNodeCount; ++n)
        Path_ResetNodeDynamicState(Path_NodeAt((int)n));
}
// After a refused load the pools hold part of a save: they are emptied
// without the free routines, which would follow links the save never
// finished, so that the level's end finds nothing to walk.
void ForgetPartialLoad()
{
    G_ResetEntityPool();
    // The dropped weapons' handles link into the handle pool just reset.
    memset(level.entityHandles, 0, sizeof(level.entityHandles));
    memset(g_clients, 0, sizeof(g_clients));
    for (Actor &actor : g_actors)
    {
        actor.inUse = 0;
        actor.ent = nullptr;
        actor.sentient = nullptr;
    }
    memset(g_sentients, 0, sizeof(g_sentients));
    memset(g_turrets, 0, sizeof(g_turrets));
    G_ForgetVehicles();
    for (int slot = 0; slot < AI_MAX_CORPSES; ++slot)
        Actor_GetCorpseInfo(slot)->entnum = -1;
    for (Destructible &record : g_serverDestructibles.records)
        record.entityNum = ENTITYNUM_NONE;
    g_serverDestructibles.inUseCount = 0;
    G_ClearMissileAttractors();
    Badplace_ClearAll();
    HudElem_FreeAll();
    memset(g_animCommands, 0, sizeof(g_animCommands));
    for (uint32_t n = 0; n < g_pathLevel.spawnedNodeCount; ++n)
        Path_ResetNodeDynamicState(Path_NodeAt((int)n));
}

void ReadSegments(MemoryFile *memFile)
{
    MemFile_MoveToSegment(memFile, 2);
    G_ReadGameSegment2(memFile);
    MemFile_MoveToSegment(memFile, 4);
    Scr_LoadState(memFile, kInst);
    g_scriptStateRead = true;
    MemFile_MoveToSegment(memFile, 3);
    G_ReadGameSegment3(memFile, g_loadVersion);
    MemFile_MoveToSegment(memFile, 5);
    G_ReadGameSegment5(memFile);
}
} // namespace

// ---- segment 1 --------------------------------------------------------------

bool G_CheckWeaponList(MemoryFile *file)
{
    const int32_t count = ReadInt(file);
    if (count < 1 || count > 128)
        Archive_Refuse("a weapon count outside the weapon table");
    for (int w = 1; w < count; ++w)
    {
        char name[256];
        Archive_ReadShortName(file, name, (int)sizeof(name));
        if (BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets) != w)
        {
            Com_Printf(CON_CHANNEL_FILES, "Weapon index mismatch for '%s'\n", name);
            return false;
        }
    }
    return true;
}

void G_LoadItemList(MemoryFile *file)
{
    for (;;)
    {
        const uint8_t lead = ReadByte(file);
        if (lead == 1)
            return;
        if (lead != 0)
            Archive_Refuse("an item list entry of no kind");
        char name[256];
        Archive_ReadShortName(file, name, (int)sizeof(name));
        WeaponIndexOfName(name);
        ReadByte(file);   // the model variant
    }
}

void G_LoadConfigStrings(MemoryFile *file, int version)
{
    enum
    {
        BATCH_STRINGS = 100,
        BATCH_TEXT = 32 << 10,
    };
    static char texts[BATCH_TEXT + ARCHIVE_LONG_NAME_LIMIT];
    static ConfigStringBundleEntry batch[BATCH_STRINGS];
    int batchCount = 0;
    int textUsed = 0;
    const auto flush = [&]() {
        SV_SetConfigstringBundle(batch, batchCount);
        batchCount = 0;
        textUsed = 0;
    };
    for (int r = 0; r < ARCHIVE_CONFIG_RANGE_COUNT; ++r)
    {
        const ArchiveConfigRange &range = g_archiveConfigRanges[r];
        const bool oldHints = r == ARCHIVE_HINT_RANGE && version == ARCHIVE_SAVE_VERSION_OLD;
        const int stored = oldHints ? ARCHIVE_OLD_HINT_COUNT : range.count;
        for (int i = 0; i < range.count; ++i)
        {
            char *text = texts + textUsed;
            if (i >= stored)
                text[0] = 0;
            else if (!Archive_ReadLongName(file, text, ARCHIVE_LONG_NAME_LIMIT))
                Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
            if (r == ARCHIVE_MODEL_RANGE)
            {
                static char before[ARCHIVE_LONG_NAME_LIMIT];
                SV_GetConfigstring(range.first + i, before, (int)sizeof(before));
                g_modelSlotRenamed[i] = strcmp(before, text) != 0;
            }
            batch[batchCount++] = ConfigStringBundleEntry{range.first + i, text};
            textUsed += (int)strlen(text) + 1;
            if (batchCount == BATCH_STRINGS || textUsed >= BATCH_TEXT)
                flush();
        }
        if (r == ARCHIVE_MODEL_RANGE)
        {
            flush();
            G_BuildModelMap();
        }
    }
    flush();
}

void G_BuildModelMap()
{
    char name[ARCHIVE_LONG_NAME_LIMIT];
    for (int slot = 0; slot < ARCHIVE_MODEL_SLOTS; ++slot)
    {
        SV_GetConfigstring(g_archiveConfigRanges[ARCHIVE_MODEL_RANGE].first + slot, name, (int)sizeof(name));
        const int current = name[0] ? G_ModelIndex(name) : 0;
        // A slot the save names otherwise than this level's start did (one
        // the saved level filled late, or in another order) holds what the
        // start put there, or what an earlier level left: it takes the
        // model of its saved name. A slot of the same name keeps the
        // model the start chose for it.
        if (current && g_modelSlotRenamed[slot])
            G_OverrideModel(current, name);
        G_SetModelMapEntry(slot, current);
    }
    memset(g_modelSlotRenamed, 0, sizeof(g_modelSlotRenamed));
}

// ---- segments 2, 4, 3, 5 ------------------------------------------------------

void G_ReadGameSegment2(MemoryFile *file)
{
    ArchiveLevelScalars scalars;
    ReadBytes(file, (int)sizeof(scalars), &scalars);
    Archive_CopyLevelScalars(&scalars, true);
    // The level start reset the origin coding's centre; the level's script
    // set it before the save and does not run its main again.
    G_PublishMapCenter();
    // The level goes on from its saved time: the frames after the load run
    // at the server's time, so the server takes it too (the saved thinks and
    // timers count from it).
    SV_SetServerTime(level.time);
    Dvar_LoadDvars(file);
    Refuse(file, "the saved dvars");
    if (!HudElem_ReadSaved(file))
        Archive_Refuse("the hud elements");
    G_ReadDifficulty(file);
    ReadBytes(file, SENTIENT_SAVE_BLOCK_SIZE, g_sentientSaveBlock);
}

void G_ReadGameSegment3(MemoryFile *file, int version)
{
    ReadSegment3(file, version);
}

void G_ReadGameSegment5(MemoryFile *file)
{
    // The display objects went with the entities the load freed: each model
    // entity gets its own again before its tree state is read. An actor whose
    // model this build lacks is shown with the default actor model.
    for (GameEntity &ent : g_entities)
    {
        if (!Archive_HasSavedDisplay(ent))
            continue;
        if (ent.s.eType == ET_ACTOR || ent.s.eType == ET_ACTOR_CORPSE)
        {
            char name[256];
            SV_GetConfigstring(CS_MODELS + ent.model, name, (int)sizeof(name));
            if (G_ModelIsDefault(ent.model, name))
            {
                Com_PrintWarning(CON_CHANNEL_FILES,
                             "WARNING: actor model '%s' couldn't be found! switching to default actor model.\n", name);
                G_SetModel(&ent, "defaultactor");
            }
        }
        G_DObjUpdate(&ent);
    }
    static_assert(DOBJ_PART_WORDS == 4, "four hidden-part words");
    for (GameEntity &ent : g_entities)
    {
        if (!Archive_HasSavedDisplay(ent))
            continue;
        // Only the trees type 14 made again carry their state; without one
        // the end of the tree state comes at once.
        if (ent.animTree)
        {
            if (!XAnimLoadInfos(file, ent.animTree))
                Archive_Refuse("an animation tree");
        }
        else
        {
            uint16_t end;
            ReadBytes(file, (int)sizeof(end), &end);
            if (end != XANIM_SAVE_END)
                Archive_Refuse("an animation tree state of an entity that has no tree");
        }
        uint32_t hidden[DOBJ_PART_WORDS];
        ReadBytes(file, (int)sizeof(hidden), hidden);
        if (DObj *obj = Com_GetServerDObj(ent.s.number))
            memcpy(obj->hidePartBits, hidden, sizeof(hidden));
    }
    if (ReadFlag(ReadByte(file)))
        Archive_Refuse("view extras this build does not keep");
}

void G_SetSavedGameSource(MemoryFile *file, int version)
{
    g_loadSource = file;
    g_loadVersion = version;
}

void G_LoadGameState(MemoryFile *memFile)
{
    ClearForLoad();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        // Raised again once the pools are safe to end the level with.
        const CaughtError &caught = CatchError();
        ForgetPartialLoad();
        if (g_scriptStateRead)
            Scr_LoadFinish(kInst);
        g_scriptStateRead = false;
        RaiseAgain(caught);
    }
    g_scriptStateRead = false;
    ReadSegments(memFile);
    g_scriptStateRead = false;
    Scr_LoadFinish(kInst);
    // The physics world goes on from the saved level time, not from the
    // clock's reset at the level start.
    physPrevTime = level.time;
    physTime = level.time;
    physFraction = 1.0f;
}

bool G_LoadGame(int)
{
    MemoryFile *file = g_loadSource;
    if (!file)
        return false;
    Com_Printf(CON_CHANNEL_FILES, "=== G_LoadGame ===\n");
    G_LoadGameState(file);
    g_loadSource = nullptr;
    // The target list lives in its config strings, which the level's start
    // read back from the save: its slots take their entities again.
    Target_RestoreFromConfigStrings();
    for (GameEntity &ent : g_entities)
    {
        if (ent.inUse && ent.linked)
        {
            ent.linked = 0;
            SV_LinkEntity(&ent);
        }
    }
    if (g_clients[0].connected)
        RestoreClientCmd(0);   // the local client's command, as the server holds it
    Actor_TrimCorpsesAfterLoad();
    return true;
}
