// The server's calls into the game module, through a table that tests may
// replace to watch a level start and its frames.
#include "server/sv_local.h"

namespace
{
const SvGameModuleCalls sv_gameModule = {G_InitGame, G_RunFrame, G_ShutdownGame, G_NotifySnapshotAcknowledged};
const SvGameModuleCalls *sv_gameCalls = &sv_gameModule;
}   // namespace

void SV_SetGameModuleCalls(const SvGameModuleCalls *calls)
{
    sv_gameCalls = calls ? calls : &sv_gameModule;
}

void SV_GameInit(int randomSeed, bool restart, const char *saveName, bool keepScripts, bool loadingSave,
                 SaveGame **saveGameOut)
{
    sv_gameCalls->initGame(randomSeed, restart, saveName, keepScripts, loadingSave, saveGameOut);
}

void SV_GameRunFrame(int levelTime)
{
    sv_gameCalls->runFrame(levelTime);
}

void SV_GameShutdown(bool freeScripts)
{
    sv_gameCalls->shutdownGame(freeScripts);
}

void SV_GameSnapshotAcknowledged()
{
    sv_gameCalls->snapshotAcknowledged();
}

bool SV_IsGameModuleReplaced()
{
    return sv_gameCalls != &sv_gameModule;
}
