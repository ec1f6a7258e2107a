// The game's client calls replaced by recorders, for the tests of the
// server's client slots and of the loopback player: what the slots asked of
// the game, in order, with what the game would have read back of the slot at
// that moment.
#pragma once

#include <string>
#include <vector>

#include "script/script.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"

namespace svrecorder
{
// The game module without a game: its start makes the constant names the
// spawn-point search compares and fresh variables for the clients' script
// objects; its frames and shutdown do nothing.
inline void NoGameInit(int, bool, const char *, bool, bool, SaveGame **saveGameOut)
{
    Scr_CreateConstStrings();
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    if (saveGameOut)
        *saveGameOut = nullptr;
}
inline void NoGameFrame(int) {}
inline void NoGameShutdown(bool) {}
inline const SvGameModuleCalls kNoGame = {NoGameInit, NoGameFrame, NoGameShutdown, [] {}};

inline std::vector<std::string> g_gameLog;
inline const char *g_refusal;
inline bool g_spawnPointReady;
inline bool g_dropAgainOnDisconnect;

inline std::string Userinfo(int clientNum)
{
    char info[SV_USERINFO_SIZE];
    SV_GetUserinfo(clientNum, info, sizeof(info));
    return info;
}

inline const char *RecordConnect(int clientNum, unsigned)
{
    g_gameLog.push_back("connect " + std::to_string(clientNum) + " " + Userinfo(clientNum));
    return g_refusal;
}
inline void RecordBegin(int clientNum)
{
    g_gameLog.push_back("begin " + std::to_string(clientNum));
}
inline void RecordUserinfo(int clientNum)
{
    g_gameLog.push_back("userinfo " + std::to_string(clientNum) + " " + std::to_string(Userinfo(clientNum).size()));
}
inline void RecordDisconnect(int clientNum)
{
    g_gameLog.push_back("disconnect " + std::to_string(clientNum) + " state " +
                        std::to_string(SV_GetClientState(clientNum)));
    if (g_dropAgainOnDisconnect)
        SV_DropClient(clientNum, "AGAIN");
}
inline std::vector<int> g_thinkWeapons;   // the weapon of each command thought
inline void RecordThink(int clientNum)
{
    UserCmd cmd;
    SV_GetUsercmd(clientNum, &cmd);
    g_thinkWeapons.push_back(cmd.weapon);
    g_gameLog.push_back("think " + std::to_string(clientNum) + " " + std::to_string(cmd.serverTime) + " " +
                        std::to_string(cmd.forwardmove) + " " + std::to_string(cmd.buttons));
}
inline void RecordCommandTime(int clientNum, int serverTime)
{
    g_gameLog.push_back("time " + std::to_string(clientNum) + " " + std::to_string(serverTime));
}
inline void RecordSpawn(GameEntity *, const float *origin, const float *angles)
{
    g_gameLog.push_back("spawn " + std::to_string((int)origin[2]) + " yaw " + std::to_string((int)angles[1]) + " at " +
                        std::to_string(SV_GetServerTime()));
}
inline bool ReadySpawnPoint(Vec3 *origin, Vec3 *angles)
{
    *origin = {0, -200, 16};
    *angles = {0, 90, 0};
    return g_spawnPointReady;
}
inline const SvClientGameCalls kClientRecorder = {RecordConnect, RecordBegin,       RecordUserinfo, RecordDisconnect,
                                                  RecordThink,   RecordCommandTime, RecordSpawn,    ReadySpawnPoint};

}   // namespace svrecorder
