// Damaged user info and user commands of one client, shared by the client
// mutation test and the fuzz program: each round damages the user info or the
// next command, hands it to the server slot and the real game code, and
// checks what must hold afterwards.
#pragma once

#include <limits.h>
#include <string.h>

#include <string>

#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "tests/support/test_random.h"

namespace gclientdamage
{
const uint8_t kAddress[4] = {192, 168, 7, 21};

// The slot as a remote peer, connected and begun, and its player spawned on
// the generated world's floor.
inline void Connect(int clientNum)
{
    SV_ConnectRemoteClient(clientNum, kAddress, "\\name\\remote\\clanAbbrev\\RC");
    if (SV_GetClientState(clientNum) == SV_CS_ACTIVE && g_entities[clientNum].client)
    {
        const float origin[3] = {-40, -40, 1};
        const float angles[3] = {0, 45, 0};
        ClientSpawn(&g_entities[clientNum], origin, angles);
    }
}

// The loaded level started through the game module, its settling frames run
// and slot 1 connected as a remote peer; false with the reason when it could
// not.
inline bool StartLevelWithRemoteClient(std::string *message)
{
    SV_ResetConfigstrings();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        *message = std::string("the level did not start: ") + Com_GetErrorMessage();
        return false;
    }
    G_SetEntityTokenPosition(CM_GetMapEntityString());
    SV_GameInit(1, false, nullptr, false, false, nullptr);
    for (int i = 0; i < 3; ++i)
        G_RunFrame(level.time + 100);   // the spawn's settling frames
    CM_SetTraceThreadSlot(0);
    Connect(1);
    if (SV_GetClientState(1) != SV_CS_ACTIVE)
    {
        *message = "the remote client did not connect";
        return false;
    }
    return true;
}

inline std::string RandomBytes(testrandom::Random &rng, int length, int low, int high)
{
    std::string s;
    for (int i = 0; i < length; ++i)
        s += (char)(low + (int)rng.Below((uint32_t)(high - low + 1)));
    return s;
}

// Damaged user info: long, with '"' and ';', colour codes, a huge name,
// missing keys or binary bytes.
inline std::string DamagedUserinfo(testrandom::Random &rng)
{
    switch (rng.Below(8))
    {
    case 0:
        return "\\name\\" + RandomBytes(rng, 1500 + (int)rng.Below(1000), 'a', 'z');
    case 1:
        return "\\name\\bad\"quote\\clanAbbrev\\x;y";
    case 2:
        return "\\name\\^1^2red^^3^\\clanAbbrev\\^7^";
    case 3:
        return "\\name\\" + std::string(5000, 'N') + "\\clanAbbrev\\" + std::string(100, 'C');
    case 4:
        return rng.Below(2) ? "" : "\\clanAbbrev\\only";
    case 5:
        return "\\name\\" + RandomBytes(rng, (int)rng.Below(64), 1, 255) + "\\clanAbbrev\\" +
               RandomBytes(rng, (int)rng.Below(16), 1, 255);
    case 6:
        return "\\name\\     spaced      out   \\name\\second";
    default:
        return RandomBytes(rng, (int)rng.Below(2000), 1, 255);
    }
}

inline int DamagedTime(testrandom::Random &rng, int levelTime)
{
    switch (rng.Below(7))
    {
    case 0:
        return INT_MIN;
    case 1:
        return INT_MAX;
    case 2:
        return -(int)rng.Below(100000) - 1;
    case 3:
        return levelTime + 1000 + (int)rng.Below(1000000);   // far ahead
    case 4:
        return levelTime - 1000 - (int)rng.Below(1000000);   // far behind
    default:
        return levelTime - 500 + (int)rng.Below(800);
    }
}

inline UserCmd DamagedCommand(testrandom::Random &rng, int levelTime)
{
    UserCmd cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.serverTime = DamagedTime(rng, levelTime);
    cmd.buttons = rng.Below(3) ? (int)(1u << rng.Below(32)) : (int)rng.Next();
    for (int &angle : cmd.angles)
        angle = rng.Below(4) ? (int)rng.Below(65536) : (int)rng.Next();
    cmd.weapon = (uint8_t)rng.Below(256);
    cmd.offHandIndex = (uint8_t)rng.Below(256);
    cmd.forwardmove = (int8_t)(rng.Below(256) - 128);
    cmd.rightmove = (int8_t)(rng.Below(256) - 128);
    for (int8_t &v : cmd.moveValues)
        v = (int8_t)rng.Below(256);
    for (int16_t &v : cmd.inputValues)
        v = (int16_t)rng.Below(65536);
    cmd.meleeChargeYaw = (float)((int)rng.Below(720) - 360);
    cmd.meleeChargeDist = (uint8_t)rng.Below(256);
    for (int8_t &v : cmd.selectValues)
        v = (int8_t)rng.Below(256);
    return cmd;
}

// Whether a fixed-size name field is terminated within 31 characters.
inline bool NameFits(const char *name, size_t size)
{
    const void *end = memchr(name, 0, size);
    return end && (const char *)end - name <= 31;
}

// One round: "" when everything held, else what did not.
inline std::string RunRound(int clientNum, testrandom::Random &rng)
{
    if (SV_GetClientState(clientNum) == SV_CS_FREE)
        Connect(clientNum);   // dropped, say for inactivity: a new connect
    if (SV_GetClientState(clientNum) != SV_CS_ACTIVE)
        return "the remote client did not connect";
    GameClient *client = g_entities[clientNum].client;
    if (!client)
        return "the player entity has no client";
    if (rng.Below(3) == 0)
    {
        const std::string info = DamagedUserinfo(rng);
        SV_SetUserinfo(clientNum, info.c_str());
        if (!NameFits(client->netname, sizeof(client->netname)))
            return "netname longer than 31 characters";
        if (!NameFits(client->clientState.name, sizeof(client->clientState.name)))
            return "the client state's name longer than 31 characters";
        return "";
    }
    const UserCmd cmd = DamagedCommand(rng, level.time);
    SV_SetUsercmd(clientNum, &cmd);
    G_SetClientCommandTime(clientNum, cmd.serverTime);
    if (client->antilagTime > level.time || client->antilagTime < level.time - 400)
        return "antilagTime " + std::to_string(client->antilagTime) + " outside the last 400 ms of level time " +
               std::to_string(level.time) + " for a command at " + std::to_string(cmd.serverTime);
    ClientThink(clientNum);
    return "";
}
}   // namespace gclientdamage
