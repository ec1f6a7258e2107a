// Stand-in: the sentient lookups the field tests drive.
#include "game/g_local.h"

namespace
{
struct SeamPool
{
    uint8_t *base;
    int stride;
    int count;
};
SeamPool g_sentientPool;
}   // namespace

void Sentient_SetPoolForFields(Sentient *base, int stride, int count)
{
    g_sentientPool = SeamPool{reinterpret_cast<uint8_t *>(base), stride, count};
    G_SetSentientPool(base, stride);   // the same pool for the sentient handles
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
    // Without a pool given by a test, the handle names a slot of the level's sentients.
    if (!g_sentientPool.base)
        return handle->number && handle->number <= SENTIENT_POOL_SIZE ? &g_sentients[handle->number - 1] : nullptr;
    if (!handle->number || handle->number > g_sentientPool.count)
        return nullptr;
    return reinterpret_cast<Sentient *>(g_sentientPool.base + (handle->number - 1) * g_sentientPool.stride);
}
