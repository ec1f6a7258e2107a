// Stand-in: until the entity handles, sentients, player fields, hud elements and entity setters exist.
#include "game/g_local.h"

#include <stdio.h>

#include "server/server.h"

GFieldSeamCall g_fieldSeamLastCall;

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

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

void G_SeamStationary(Trajectory &tr, const float *at)
{
    tr.trType = 0;
    tr.trTime = 0;
    tr.trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        tr.trBase[i] = at[i];
        tr.trDelta[i] = 0.0f;
    }
}
}   // namespace

void Sentient_SetPoolForFields(Sentient *base, int stride, int count)
{
    g_sentientPool = SeamPool{reinterpret_cast<uint8_t *>(base), stride, count};
}

void HudElem_SetPoolForFields(GameHudElem *base, int stride, int count)
{
    g_hudPool = SeamPool{reinterpret_cast<uint8_t *>(base), stride, count};
}

void EntHandle_SetEnt(EntHandle *handle, GameEntity *ent)
{
    handle->number = ent ? (uint16_t)(ent->s.number + 1) : 0;
    handle->infoIndex = 0;
}

void EntHandle_SetSentient(SentientHandle *handle, Sentient *sentient)
{
    const int slot = sentient ? G_SeamPoolIndex(g_sentientPool, sentient) : -1;
    handle->number = (uint16_t)(slot + 1);
    handle->infoIndex = 0;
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

void Sentient_RegisterFields() {}

void Sentient_SetField(int row, Sentient *sentient)
{
    G_SeamCall("Sentient_SetField", row, sentient);
}

void Sentient_GetField(int row, Sentient *sentient)
{
    G_SeamCall("Sentient_GetField", row, sentient);
}

void G_RegisterPlayerFields() {}

void G_SetPlayerField(int row, GameClient *client)
{
    G_SeamCall("G_SetPlayerField", row, client);
}

void G_GetPlayerField(int row, GameClient *client)
{
    G_SeamCall("G_GetPlayerField", row, client);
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

void GScr_SetOrigin(GameEntity *ent, int)
{
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    G_SeamStationary(ent->s.lerp.pos, origin);
    for (int i = 0; i < 3; ++i)
        ent->currentOrigin[i] = origin[i];
    if (ent->linked)
        SV_LinkEntity(ent);
}

void GScr_SetAngles(GameEntity *ent, int)
{
    float angles[3];
    Scr_GetVector(kInst, 0, angles);
    G_SeamStationary(ent->s.lerp.apos, angles);
    for (int i = 0; i < 3; ++i)
        ent->currentAngles[i] = angles[i];
}

void GScr_SetHealth(GameEntity *ent, int)
{
    const int health = Scr_GetInt(kInst, 0);
    if (health <= 0)
    {
        char message[256];
        snprintf(message, sizeof(message), "self.health must be greater than 0 (tried to set %i on ent %i, name %s)",
                 health, ent->s.number, ent->targetname ? Scr_StringFromId(ent->targetname, kInst) : "<not set>");
        Scr_Error(kInst, message, false);
        return;
    }
    ent->health = health;
    ent->maxhealth = health;
}
