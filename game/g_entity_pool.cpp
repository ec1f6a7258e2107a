// The pool of game entities: taking a slot (from a first-in, first-out free
// list, else the next unused slot), preparing it, freeing it with everything
// that hangs off it, freeing the whole level, look-ups and the entity list.
#include "game/g_local.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <emmintrin.h>

#include "ai/ai.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/scr/g_script_camera.h"
#include "game/g_taglink.h"
#include "server/server.h"

namespace
{
enum
{
    CS_MODELS_FIRST = 1422,
};

void TellServerEntityCount()
{
    SV_SetGameEntityPools(g_entities, level.num_entities, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                          level.actors, 0, level.animCommands, 0);
}

void AppendToFreeList(GameEntity *ent)
{
    ent->nextFree = nullptr;
    if (level.lastFreeEnt)
        level.lastFreeEnt->nextFree = ent;
    else
        level.firstFreeEnt = ent;
    level.lastFreeEnt = ent;
}

// Entities that no longer have a sentient to carry their references drop
// the ones that name this entity.
void ClearReferencesWithoutSentient(GameEntity *ent, int num)
{
    if (ent->flags & FL_SUPPORTS_LINKTO)
    {
        for (int i = 0; i < level.num_entities; ++i)
        {
            if (g_entities[i].inUse && g_entities[i].s.groundEntityNum == num)
                g_entities[i].s.groundEntityNum = ENTITYNUM_NONE;
        }
    }
    if (ent->flags & FL_CURSOR_HINT_REFERENCE)
    {
        for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
        {
            GameEntity &player = g_entities[i];
            if (player.inUse && player.client && player.client->ps.cursorHintEntIndex == num)
                player.client->ps.cursorHintEntIndex = ENTITYNUM_NONE;
        }
    }
    if (ent->flags & FL_VEHICLE_REFERENCE)
        G_EntClearVehicleReferences(ent);
    if (ent->flags & FL_WEAPON_LIST_REFERENCE)
        G_EntClearWeaponListReferences(ent);
    if (ent->flags & FL_TARGET_LIST_REFERENCE)
        G_EntClearTargetListReference(ent);
}

// Every free clears the whole record. The compiler clears one of this size
// with a string instruction, whose start-up costs a third of a spawn and
// free; sixteen-byte stores do not.
void ClearEntityRecord(GameEntity *ent)
{
    char *p = reinterpret_cast<char *>(ent);
    const __m128i zero = _mm_setzero_si128();
    constexpr int whole = (int)sizeof(GameEntity) / 64 * 64;
    for (int i = 0; i < whole; i += 64)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 16), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 32), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 48), zero);
    }
    // The tail, by stores that may overlap the ones before.
    static_assert(sizeof(GameEntity) % 8 == 0 && sizeof(GameEntity) >= 64, "the tail is whole 8-byte words");
    for (int i = whole; i + 16 <= (int)sizeof(GameEntity); i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p + sizeof(GameEntity) - 16), zero);
}

const char *TextOf(ScrStringId id)
{
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "(NULL)";
}
}   // namespace

// What freeing an entity without a sentient does; a sentient going away does the same.
void G_ClearReferencesToEntity(GameEntity *ent)
{
    ClearReferencesWithoutSentient(ent, ent->s.number);
}

// After a saved game's entities are read: every slot from the players' up
// to the entity count that is not in use joins the free list in index
// order, and the server learns the count.
void G_RebuildEntityFreeList()
{
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
    {
        if (!g_entities[i].inUse)
            AppendToFreeList(&g_entities[i]);
    }
    TellServerEntityCount();
}

void G_ResetEntityPool()
{
    memset(g_entities, 0, sizeof(g_entities));
    for (GameEntity &ent : g_entities)
        ent.s.lerp.useCount = 1;
    level.gentities = g_entities;
    level.clients = g_clients;
    level.maxclients = MAX_GAME_CLIENTS;
    level.num_entities = MAX_GAME_CLIENTS;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    EntHandle_Init();
    EntHandle_ClearSentientLists();
    G_ResetEventCarriers();
    TellServerEntityCount();
}

GameEntity *G_Spawn()
{
    GameEntity *ent = level.firstFreeEnt;
    if (ent)
    {
        level.firstFreeEnt = ent->nextFree;
        if (!level.firstFreeEnt)
            level.lastFreeEnt = nullptr;
        ent->nextFree = nullptr;
    }
    else
    {
        if (level.num_entities >= ENTITYNUM_WORLD)
        {
            G_PrintEntityList();
            // Ends a running builtin first; outside script code it is already the level's end.
            Scr_Error(SCRIPTINSTANCE_SERVER, "G_Spawn: no free entities", false);
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_Spawn: no free entities");
        }
        ent = &g_entities[level.num_entities++];
        TellServerEntityCount();
    }
    G_InitGentity(ent);
    return ent;
}

void G_InitGentity(GameEntity *ent)
{
    ent->nextFree = nullptr;
    ent->inUse = 1;
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.noclass, &ent->classname);
    ent->eventFlags = 0;
    ent->eventTime = 0;
    ent->s.number = (int)(ent - g_entities);
    ent->physObjId = 0;
    ent->clientMask[0] = 0;
    ent->clientMask[1] = 0;
    ent->birthtime = level.time;
    ent->anglelerprate = ENTITY_ANGLE_LERP_RATE;
}

void G_FreeEntity(GameEntity *ent)
{
    const int num = ent->s.number;
    // Checked before anything is written: the server's record and the lists
    // below are indexed by this number.
    if ((unsigned)num >= MAX_GENTITIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_SvEntityForGentity: bad gEnt %d", num);

    SV_SvEntityForNum(num)->scriptSpawnerNum = 0;

    if (ent->flags & FL_DISCONNECTED_PATHS)
        G_EntRestorePathLinks(ent);
    if (ent->flags & FL_AI_EVENT_REFERENCE)
        G_EntMarkAiEventReferences(ent);

    if (ent->scriptedAnim)
        G_EntFreeScriptedAnim(ent);
    G_EntUnlink(ent);
    while (GameEntity *child = ent->tagChildren)
    {
        if (child->scriptedAnim)
            G_EntFreeScriptedAnim(child);
        G_EntUnlink(child);
    }

    ent->linked = 0;
    SV_UnlinkEntity(ent);

    G_EntClearLevelEntityNumbers(ent);

    if (Com_GetServerDObj(num))
    {
        G_EntFreeDObjAnimInfo(ent);
        Com_ServerDObjFree(num);
    }
    if (ent->animTree)
    {
        G_EntFreeAnimTree(ent);
        ent->animTree = nullptr;
        G_EntCancelAnimCommands(ent);
    }

    if (ent->actor)
        G_EntFreeActor(ent);
    if (ent->sentient)
        G_EntFreeSentient(ent);
    else
        ClearReferencesWithoutSentient(ent, num);
    G_EntRemoveAiEventListener(ent);
    if (ent->flags & FL_SCRIPTED_TARGET_REFERENCE)
        G_EntDropScriptedTargetReferences(ent);
    if (ent->s.eType == ET_ACTOR_CORPSE)
        G_EntReleaseCorpseSlot(ent);
    if (ent->turret)
        G_EntFreeTurret(ent);
    if (ent->vehicle)
        G_EntFreeVehicle(ent);
    if (ent->physObjId != 0 && ent->physObjId != -1)
        G_EntDestroyPhysicsObject(ent);
    if (ent->destructible)
        G_EntFreeDestructible(ent);
    if (ent->classname && ent->classname == scr_const.script_camera)
        ScriptCamera_ReleaseRecord(num);

    EntHandle_DissociateList(&g_entHandleListHeads[num]);
    G_FreeEntityFieldReferences(ent);
    Scr_RemoveEntityObject(0, num, SCRIPTINSTANCE_SERVER);

    if (num >= MAX_GAME_CLIENTS)
        AppendToFreeList(ent);
    GameEntity *const next = ent->nextFree;
    const int useCount = ent->s.lerp.useCount;
    ClearEntityRecord(ent);
    ent->nextFree = next;
    ent->s.lerp.useCount = useCount + 1;

    CM_NotifyConstraintEntityRemoved(num);
}

void G_FreeEntities()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse)
            G_FreeEntity(&g_entities[i]);
    }
    if (g_entities[ENTITYNUM_WORLD].inUse)
        G_FreeEntity(&g_entities[ENTITYNUM_WORLD]);
    for (EntHandle &handle : level.entityHandles)
        EntHandle_SetEnt(&handle, nullptr);
    G_ReleaseActorHandles();
    level.num_entities = 0;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    G_FreeLevelAnimInfo();
}

GameEntity *G_FindByClassname(uint16_t classname)
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse && g_entities[i].classname == classname)
            return &g_entities[i];
    }
    return nullptr;
}

void G_RunDeleteScript(GameEntity *ent)
{
    const unsigned handle = G_GetDeleteScriptHandle();
    if (!handle)
        return;
    const unsigned thread = Scr_ExecEntityThread(SCRIPTINSTANCE_SERVER, ent->s.number, handle, 0, 0);
    Scr_FreeThread(thread, SCRIPTINSTANCE_SERVER);
}

void G_PrintEntityList()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        const GameEntity &ent = g_entities[i];
        if (!ent.inUse)
            continue;
        char type[64];
        if (ent.s.eType >= ET_EVENTS)
        {
            const int event = ent.s.eType - ET_EVENTS;
            const char *name = BG_GetEventName(event);
            snprintf(type, sizeof(type), "Event %s (%i)", name ? name : "", event);
        }
        else
        {
            const char *name = BG_GetEntityTypeName(ent.s.eType);
            snprintf(type, sizeof(type), "%s", name ? name : "");
        }
        const char *classname = TextOf(ent.classname);
        const Vec3 &o = ent.currentOrigin;
        if (ent.classname && ent.classname == scr_const.script_model && ent.model)
        {
            char model[256];
            SV_GetConfigstring(CS_MODELS_FIRST + ent.model, model, sizeof(model));
            Com_Printf(CON_CHANNEL_SERVER, "%4i: Type: %s, Class: %s, model '%s', origin: %6.1f %6.1f %6.1f\n", i, type,
                       classname, model, o.x, o.y, o.z);
        }
        else
        {
            Com_Printf(CON_CHANNEL_SERVER, "%4i: Type: %s, Class: %s, origin: %6.1f %6.1f %6.1f\n", i, type, classname,
                       o.x, o.y, o.z);
        }
    }
}

const char *vtos(const float v[3])
{
    static char buffers[8][32];
    static int next;
    char *s = buffers[next];
    next = (next + 1) & 7;
    // Past the int range a component prints as the range's end (0 for not a
    // number): the truncation would be undefined.
    int whole[3];
    for (int i = 0; i < 3; ++i)
        whole[i] = v[i] >= 2147483520.0f ? INT_MAX : v[i] <= -2147483520.0f ? INT_MIN : v[i] == v[i] ? (int)v[i] : 0;
    snprintf(s, sizeof(buffers[0]), "(%i %i %i)", whole[0], whole[1], whole[2]);
    return s;
}
