// Hud elements: the pool, allocation and release, the copy into the players'
// states and the saved-game block.
#include "game/g_local.h"

#include <string.h>

#include "core/core.h"

// One fixed pool holds the hud elements, and a record's elem.type doubles as its in-use mark.
// Allocation takes the first free record, and the frame's copy packs those a client may see into
// his player state. Saving writes the records in use with their pool indices, so loading puts each
// back in its old place.
GameHudElem g_hudelems[MAX_HUDELEMS];

namespace
{
const int16_t kSavedBlockEnd = -1;

// A bad block loads nothing: the pool stays empty.
bool RefuseSavedBlock(MemoryFile *file, const char *message)
{
    // Records read before the bad one are wiped too, so a half-loaded pool is not left behind.
    file->hasError = true;
    memset(g_hudelems, 0, sizeof(g_hudelems));
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", message);
    Com_PrintError(CON_CHANNEL_ERROR, "%s\n", message);
    return false;
}
}   // namespace

void HudElem_SetDefaults(GameHudElem *hud)
{
    HudElem &elem = hud->elem;
    memset(&elem, 0, sizeof(elem));
    elem.type = HE_TYPE_TEXT;
    // Zero would name entity 0, so having no target needs a value of its own after the memset.
    elem.targetEntNum = ENTITYNUM_NONE;
    elem.fontScale = 1.0f;
    elem.color.rgba = -1;   // white, opaque
}

GameHudElem *HudElem_Alloc(int ownerNum)
{
    for (GameHudElem &hud : g_hudelems)
    {
        if (hud.elem.type != HE_TYPE_FREE)
            continue;
        // This also claims the record: the defaults set a type other than HE_TYPE_FREE, so the
        // next scan passes it by.
        HudElem_SetDefaults(&hud);
        hud.ownerNum = ownerNum;
        return &hud;
    }
    return nullptr;
}

int HudElem_IndexOf(const GameHudElem *hud)
{
    if (hud < g_hudelems || hud >= g_hudelems + MAX_HUDELEMS)
        return -1;
    return (int)(hud - g_hudelems);
}

void HudElem_FreeForClient(GameEntity *ent)
{
    for (GameHudElem &hud : g_hudelems)
    {
        if (hud.elem.type == HE_TYPE_FREE || hud.ownerNum != ent->s.number)
            continue;
        HudElem_Free(&hud);
        hud.elem.type = HE_TYPE_FREE;
    }
}

void HudElem_FreeAll()
{
    for (GameHudElem &hud : g_hudelems)
    {
        if (hud.elem.type == HE_TYPE_FREE)
            continue;
        // Runs before the memset below, while the record's fields still hold their values.
        HudElem_Free(&hud);
        hud.elem.type = HE_TYPE_FREE;
    }
    memset(g_hudelems, 0, sizeof(g_hudelems));
}

void HudElem_CopyForClient(GameClient *client, int clientNum, int which)
{
    if (!(which & HUDELEM_UPDATE_CURRENT))
        return;
    HudElem *out = client->ps.hud;
    // Both the next slot to fill and the count so far. If five elements were copied last time and
    // three now, slots 3 and 4 are cleared and the free slot 5 ends the loop.
    int copied = 0;
    for (const GameHudElem &hud : g_hudelems)
    {
        if (hud.elem.type == HE_TYPE_FREE || (hud.ownerNum != HUDELEM_OWNER_ALL && hud.ownerNum != clientNum))
            continue;
        out[copied++] = hud.elem;
        if (copied == MAX_HUDELEMS_PLAYER)
            return;
    }
    // Slots past the last one in use were cleared before.
    for (int slot = copied; slot < MAX_HUDELEMS_PLAYER && out[slot].type != HE_TYPE_FREE; ++slot)
        memset(&out[slot], 0, sizeof(out[slot]));
}

void G_UpdateHudElemsForPlayers()
{
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        GameEntity *ent = &g_entities[i];
        // The loop index serves as both entity number and client number.
        if (ent->inUse && ent->client)
            HudElem_CopyForClient(ent->client, i, HUDELEM_UPDATE_ARCHIVAL_AND_CURRENT);
    }
}

void HudElem_WriteSaved(MemoryFile *file)
{
    for (int i = 0; i < MAX_HUDELEMS; ++i)
    {
        if (g_hudelems[i].elem.type == HE_TYPE_FREE)
            continue;
        const int16_t index = (int16_t)i;
        MemFile_WriteData(file, (int)sizeof(index), &index);
        MemFile_WriteData(file, (int)sizeof(GameHudElem), &g_hudelems[i]);
    }
    MemFile_WriteData(file, (int)sizeof(kSavedBlockEnd), &kSavedBlockEnd);
}

bool HudElem_ReadSaved(MemoryFile *file)
{
    memset(g_hudelems, 0, sizeof(g_hudelems));
    for (;;)
    {
        int16_t index = 0;
        MemFile_ReadData(file, (int)sizeof(index), &index);
        // Tested before index is looked at, because the 0 it starts from would pass as a valid
        // pool index.
        if (file->hasError)
            return RefuseSavedBlock(file, "Saved game's hud element block ends before its end mark");
        if (index == kSavedBlockEnd)
            return true;
        if (index < 0 || index >= MAX_HUDELEMS)
            return RefuseSavedBlock(
                file, va("Saved game has a hud element at index %d; the pool holds %d", index, (int)MAX_HUDELEMS));
        // Read into a local first, so the pool only receives a record whose length and type have
        // passed. Type 0 passes as well and leaves its slot free; a repeated index overwrites the
        // earlier record.
        GameHudElem record;
        MemFile_ReadData(file, (int)sizeof(record), &record);
        if (file->hasError)
            return RefuseSavedBlock(file, va("Saved game's hud element %d is cut short", index));
        if (record.elem.type < HE_TYPE_FREE || record.elem.type >= HE_TYPE_COUNT)
            return RefuseSavedBlock(file, va("Saved game's hud element %d has type %d; types run 0 to %d", index,
                                             record.elem.type, HE_TYPE_COUNT - 1));
        g_hudelems[index] = record;
    }
}
