// Internals of the operator's console commands: the command table, map
// starts and restarts, the pending map change, kicks and bans, and the
// player lookups the commands share.
#pragma once

#include <stdint.h>

struct ServerClient;

enum
{
    SV_RESTART_QUICK = 0,   // the game restarts on the map it runs
    SV_RESTART_FULL = 1,    // the map loads again
    SV_COLLECTIBLE_COUNT = 13,
    SV_CLEAN_NAME_SIZE = 64,
};

// Registers every operator command, twice (console placeholder, server
// handler), in the table's order; "say" and "tell" only on a dedicated server.
void SV_AddOperatorCommands();

// A saved game's path for a command line: a valid game name before an
// optional ".svg".
bool SV_IsValidSaveName(const char *name);

// Restarts.
void SV_RequestMapRestart(int argument);
// Runs the requested restart or the pending saved-game load; true when it acted.
bool SV_ProcessPendingMapChange();
// A quick restart keeps the map and restarts the game on it; fromSave: the
// saved game just taken from the pending load.
void SV_MapRestart_f(bool fromSave, bool quick);
bool SV_IsMapRestartRequested();
void SV_ClearMapRestartRequest();
// The common frame of the last spawn or restart: a quick restart within it does nothing.
void SV_NoteMapStartFrame();

bool SV_IsRunning();   // "sv_running"
// "Server is not running." when it is not.
bool SV_RunningOrSay();
// A client number argument: -1 when a character is not a digit.
int SV_SlotNumberOf(const char *text);

// Player lookups on the server argument stack (argument 1); null after their message.
ServerClient *SV_GetPlayerByName();
ServerClient *SV_GetPlayerByNum();
// The client's name without colour codes, at most 63 characters.
void SV_CleanClientName(const ServerClient *cl, char *out);

// Kicks and bans.
// Drops the client with reason (its name to out, 64 bytes); the host is told
// it cannot be kicked instead: false.
bool SV_KickClient(ServerClient *cl, const char *reason, char *out);
// The ban list's lines and the kicked players' temporary bans.
void SV_BanClient(ServerClient *cl);
bool SV_IsGuidInBanFile(int guid);
// The refusal of a connecting guid that "ban.txt" or a kick within
// "sv_kickBanTime" seconds keeps out; null to let it in (always for 0).
const char *SV_BanRefusal(int guid);
void SV_ClearTemporaryBans();

// The handlers, on the server argument stack.
void SV_FastRestart_f();
void SV_FullRestart_f();
void SV_CheckpointRestart_f();
void SV_OnlyKick_f();
void SV_BanUser_f();
void SV_BanClientNum_f();
void SV_Kick_f();
void SV_TempBanClient_f();
void SV_UnbanUser_f();
void SV_ClientKick_f();
void SV_Status_f();
void SV_ServerInfo_f();
void SV_SystemInfo_f();
void SV_DumpUser_f();
void SV_MapRotate_f();
void SV_ConSay_f();
void SV_ConTell_f();
void SV_SetPerk_f();
void SV_CollectibleList_f();
void SV_CollectibleAdd_f();
void SV_CollectibleRemove_f();
void SV_CollectibleClear_f();
const char *SV_CollectibleName(int index);   // null outside 0 .. 12
