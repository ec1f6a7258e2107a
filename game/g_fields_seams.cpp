// Stand-in: until the hud elements exist, and the sentient lookups the field tests drive.
#include "game/g_local.h"

GFieldSeamCall g_fieldSeamLastCall;

namespace
{
struct SeamPool
{
    uint8_t *base;
    int stride;
    int count;
};
SeamPool g_sentientPool;
SeamPool g_hudPool;

int G_SeamPoolIndex(const SeamPool &pool, const void *record)
{
    const uint8_t *at = static_cast<const uint8_t *>(record);
    if (!pool.base || !at || at < pool.base || pool.stride <= 0)
        return -1;
    const ptrdiff_t offset = at - pool.base;
    if (offset % pool.stride || offset / pool.stride >= pool.count)
        return -1;
    return (int)(offset / pool.stride);
}

void G_SeamCall(const char *routine, int row, const void *record)
{
    g_fieldSeamLastCall = GFieldSeamCall{routine, row, record};
}

}   // namespace

void Sentient_SetPoolForFields(Sentient *base, int stride, int count)
{
    g_sentientPool = SeamPool{reinterpret_cast<uint8_t *>(base), stride, count};
    G_SetSentientPool(base, stride);   // the same pool for the sentient handles
}

void HudElem_SetPoolForFields(GameHudElem *base, int stride, int count)
{
    g_hudPool = SeamPool{reinterpret_cast<uint8_t *>(base), stride, count};
}

GameEntity *Sentient_GetEntity(const Sentient *sentient)
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
        if (g_entities[i].sentient == sentient)
            return &g_entities[i];
    return nullptr;
}

Sentient *Sentient_FromHandle(const SentientHandle *handle)
{
    if (!handle->number || handle->number > g_sentientPool.count)
        return nullptr;
    return reinterpret_cast<Sentient *>(g_sentientPool.base + (handle->number - 1) * g_sentientPool.stride);
}

void HudElem_GetField(int hudIndex, int fieldIndex)
{
    G_SeamCall("HudElem_GetField", fieldIndex, reinterpret_cast<const void *>((intptr_t)hudIndex));
}

void HudElem_SetField(int hudIndex, int fieldIndex)
{
    G_SeamCall("HudElem_SetField", fieldIndex, reinterpret_cast<const void *>((intptr_t)hudIndex));
}

int HudElem_IndexOf(const GameHudElem *hud)
{
    return G_SeamPoolIndex(g_hudPool, hud);
}

void HudElem_ReleaseStringFields(GameHudElem *hud)
{
    G_SeamCall("HudElem_ReleaseStringFields", 0, hud);
}
