// The server's record of the player animation script: the shared code's
// global pointer names it while the server game runs, and a level start
// that compiles its scripts clears it and gives it the sound callbacks.
#include <string.h>

#include "game/g_init_seams.h"
#include "game/g_entity_pool.h"
#include "gameshared/gameshared.h"
#include "sound/sound.h"

namespace
{
PlayerAnimScriptData g_serverAnimScriptData;

void G_PlayAnimScriptSound(int clientNum, SoundAliasList *alias)
{
    G_PlaySoundAliasByName(clientNum, alias);
}
}   // namespace

// The server's player records are those of its script record, where the
// script's conditions for each player are kept too.
ClientInfo *BG_GetServerClientInfo(int clientNum)
{
    if (clientNum < 0 || clientNum >= ANIM_CLIENT_COUNT)
        return nullptr;
    return &g_serverAnimScriptData.clientinfo[clientNum];
}

PlayerAnimScriptData *G_GetServerAnimScriptData()
{
    return &g_serverAnimScriptData;
}

void BG_SetServerAnimScriptData(bool set)
{
    globalScriptData = set ? &g_serverAnimScriptData : nullptr;
}

void BG_ClearServerAnimScriptData()
{
    memset(&g_serverAnimScriptData, 0, sizeof(g_serverAnimScriptData));
    g_serverAnimScriptData.callbacks.soundAlias = Com_FindSoundAliasList;
    g_serverAnimScriptData.callbacks.playSoundAlias = G_PlayAnimScriptSound;
}
