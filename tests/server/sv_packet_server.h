// A running server for the packet mutation test, the packet fuzz program and
// the client-packet benchmark: the sample world spawned from a game folder of
// its own, a game module that admits every client and thinks nothing, four
// slots, and join in progress allowed. Then one damaged case of four fake
// peers (tests/server/sv_fake_peers.h) against it, now and then with fewer
// slots, checked after every packet.
#pragma once

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "tools/mapwriter/mapwriter.h"

#include "core/core.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/server/sv_fake_peers.h"
#include "tests/server/sv_fake_renderer.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_files.h"
#include "tests/support/test_scr_strings.h"

namespace svpackets
{
inline void NoInit(int, bool, const char *, bool, bool, SaveGame **out)
{
    if (out)
        *out = nullptr;
}
inline void NoFrame(int) {}
inline void NoShutdown(bool) {}

// Starts the dvars, the file system over root, and the server; then spawns
// the sample world. "" when the server runs, else why not.
inline std::string StartServer(const std::string &root)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    if (!Sys_IsMainThread())
        Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
        Com_InitDvars();
    // A program whose server is not registered yet (a test fixture registers
    // it once for its whole process).
    if (!Dvar_FindVar("sv_fps"))
    {
        Com_InitParse();
        Cbuf_Init();
        Cmd_Init();
        SV_Init();
    }
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(32 << 20);
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    // Each connect makes the client a script object.
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    testfiles::RemoveTree(root);
    testfiles::MakeFolders(root + "\\base\\main");
    testfiles::MakeFolders(root + "\\base\\main_shared\\maps");
    testfiles::MakeFolders(root + "\\appdata");
    mapwriter::World world = mapwriter::SampleWorld();
    world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    const std::vector<uint8_t> map = mapwriter::BuildDirectory(31, mapwriter::WorldLumps(world, 31));
    if (!testfiles::WriteWholeFile(root + "\\base\\main\\fileSysCheck.cfg", "// packets\n") ||
        !testfiles::WriteWholeFile(root + "\\base\\main_shared\\maps\\sample.d3dbsp",
                                   std::string(map.begin(), map.end())))
        return "the sample world could not be written under " + root;
    Dvar_SetFromStringByName("fs_basepath", (root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    static const SvGameModuleCalls nullGame = {NoInit, NoFrame, NoShutdown, [] {}};
    SV_SetGameModuleCalls(&nullGame);
    // The host leaving ends the server, and the restart starts the renderer.
    svtest::StartRendererOnTheFakeDevice();
    Dvar_SetFromStringByName("sv_maxclients", "4", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("party_joinInProgressAllowed", "1", DVAR_SOURCE_INTERNAL);
    {
        ComRestartPoint point;
        if (Com_SetRestartPoint(point) != 0)
        {
            com_errorEntered = 0;
            return std::string("the sample world did not spawn: ") + Com_GetErrorMessage();
        }
        SV_SpawnServer("sample", false, false);
    }
    if (SV_GetState() != SS_GAME || SV_GetMaxClients() != SV_MAX_CLIENTS)
        return "the server does not run with four slots";
    return "";
}

inline void StopServer()
{
    SV_Shutdown("EXE_SERVERQUIT");
    SV_SetGameModuleCalls(nullptr);
    Com_FreeBsp();
    svtest::StopRendererOnTheFakeDevice();
    Hunk_ShutdownMemory();
    Com_ReleaseHunkMemory();
    FS_Shutdown();
}

// Every slot free again, four of them, and no challenge kept, for the next case.
inline void ClearPeers()
{
    SV_FreeAllClients();
    SV_ClearClientSlots();
    memset(svs.challenges, 0, sizeof(svs.challenges));
    Dvar_SetFromStringByName("sv_maxclients", "4", DVAR_SOURCE_INTERNAL);
}

// One seeded case: some of the four peers join properly, then packets of
// every kind from any of them, damaged, with a server frame now and then.
// "" when every packet left the server sound, else what broke after which
// packet. A drop error counts as broken: packets may only be refused or
// drop their client.
inline std::string RunCase(testrandom::Random &rng, const char **lastKind)
{
    ClearPeers();
    // Now and then fewer slots than peers: the others must find the server full.
    if (rng.Below(3) == 0)
        Dvar_SetFromStringByName("sv_maxclients", va("%i", 1 + (int)rng.Below(3)), DVAR_SOURCE_INTERNAL);
    svpeers::Peer peers[svpeers::PEER_COUNT];
    for (int i = 0; i < svpeers::PEER_COUNT; ++i)
    {
        svpeers::ResetPeer(&peers[i], i);
        if (rng.Below(3) && svpeers::Connect(&peers[i]) && rng.Below(3))
            svpeers::Enter(&peers[i]);
    }
    std::string problem = svpeers::CheckSlots();
    if (!problem.empty())
        return "after the joins: " + problem;
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        return std::string("error ") + std::to_string(Com_GetLastErrorCode()) + " after a " + *lastKind +
               " packet: " + Com_GetErrorMessage();
    }
    const int packets = 8 + (int)rng.Below(24);
    for (int p = 0; p < packets; ++p)
    {
        svpeers::Peer *peer = &peers[rng.Below(svpeers::PEER_COUNT)];
        svpeers::Deliver(peer->adr, svpeers::RandomPacket(rng, peer, lastKind));
        problem = svpeers::CheckSlots();
        if (!problem.empty())
            return std::string("after a ") + *lastKind + " packet: " + problem;
        if (rng.Below(6) == 0)
            SV_Frame(50);
    }
    return "";
}
}   // namespace svpackets
