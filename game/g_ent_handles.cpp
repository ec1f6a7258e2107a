// Entity and sentient handles: every entity and sentient keeps a ring of
// link records naming the handles that point at it, so that freeing it sets
// them all to none at once. The records come from one fixed pool.
#include "game/g_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
struct EntHandleInfo
{
    void *handle;   // an EntHandle or a SentientHandle: the same two fields
    uint16_t next;
    uint16_t prev;
};

EntHandleInfo g_entHandleInfo[ENT_HANDLE_COUNT];
uint16_t g_entHandleFreeHead;
int g_entHandleFreeCount;

void ClearHandle(void *handle)
{
    memset(handle, 0, sizeof(EntHandle));
}

// Both handle kinds: number is the slot + 1, 0 for none; heads holds one
// list head per slot.
void SetHandle(uint16_t *number, uint16_t *infoIndex, uint16_t *heads, int slot, void *handle)
{
    if (*number)
    {
        if (*number == slot + 1)
            return;
        EntHandle_FreeInfo(*infoIndex, &heads[*number - 1]);
    }
    // Cleared first: a full pool leaves the handle at none, not at a record
    // already given back.
    *number = 0;
    *infoIndex = 0;
    if (slot < 0)
        return;
    *infoIndex = EntHandle_AllocInfo(&heads[slot], handle);
    *number = (uint16_t)(slot + 1);
}
}   // namespace

uint16_t g_entHandleListHeads[MAX_GENTITIES];
uint16_t g_sentientHandleListHeads[MAX_SENTIENTS];

void EntHandle_Init()
{
    memset(g_entHandleInfo, 0, sizeof(g_entHandleInfo));
    for (int i = 1; i < ENT_HANDLE_COUNT; ++i)
        g_entHandleInfo[i].next = (uint16_t)(i + 1 < ENT_HANDLE_COUNT ? i + 1 : 0);
    g_entHandleFreeHead = 1;
    g_entHandleFreeCount = ENT_HANDLE_COUNT - 1;
    memset(g_entHandleListHeads, 0, sizeof(g_entHandleListHeads));
}

void EntHandle_ClearSentientLists()
{
    memset(g_sentientHandleListHeads, 0, sizeof(g_sentientHandleListHeads));
}

uint16_t EntHandle_AllocInfo(uint16_t *listHead, void *handle)
{
    const uint16_t index = g_entHandleFreeHead;
    if (!index)
        Com_Error(ERR_DROP, "ENT_HANDLE_COUNT exceeded - increase size");
    EntHandleInfo &info = g_entHandleInfo[index];
    g_entHandleFreeHead = info.next;
    --g_entHandleFreeCount;
    info.handle = handle;
    if (!*listHead)
    {
        info.next = index;
        info.prev = index;
        *listHead = index;
    }
    else
    {
        EntHandleInfo &head = g_entHandleInfo[*listHead];
        info.prev = *listHead;
        info.next = head.next;
        g_entHandleInfo[head.next].prev = index;
        head.next = index;
    }
    return index;
}

void EntHandle_FreeInfo(uint16_t index, uint16_t *listHead)
{
    if (!index)
        return;
    EntHandleInfo &info = g_entHandleInfo[index];
    if (*listHead == index)
        *listHead = info.next == index ? 0 : info.next;
    g_entHandleInfo[info.prev].next = info.next;
    g_entHandleInfo[info.next].prev = info.prev;
    info.handle = nullptr;
    info.prev = 0;
    info.next = g_entHandleFreeHead;
    g_entHandleFreeHead = index;
    ++g_entHandleFreeCount;
}

void EntHandle_DissociateList(uint16_t *listHead)
{
    const uint16_t head = *listHead;
    if (!head)
        return;
    *listHead = 0;
    uint16_t index = head;
    int count = 0;
    do
    {
        EntHandleInfo &info = g_entHandleInfo[index];
        ClearHandle(info.handle);
        info.handle = nullptr;
        ++count;
        index = info.next;
    } while (index != head);
    const uint16_t last = g_entHandleInfo[head].prev;
    g_entHandleInfo[last].next = g_entHandleFreeHead;
    g_entHandleFreeHead = head;
    g_entHandleFreeCount += count;
}

void EntHandle_SetEnt(EntHandle *handle, GameEntity *ent)
{
    SetHandle(&handle->number, &handle->infoIndex, g_entHandleListHeads, ent ? ent->s.number : -1, handle);
}

void EntHandle_SetSentient(SentientHandle *handle, Sentient *sentient)
{
    SetHandle(&handle->number, &handle->infoIndex, g_sentientHandleListHeads, sentient ? G_SentientSlot(sentient) : -1,
              handle);
}

GameEntity *EntHandle_GetEnt(const EntHandle *handle)
{
    return handle->number ? &g_entities[handle->number - 1] : nullptr;
}

int EntHandle_FreeCount()
{
    return g_entHandleFreeCount;
}
