// The two runs of tools/netrun.sh, with the server and client command lines
// the script gives: a dedicated server on proving_ground with four
// netclients, and a listen server whose local client 0 plays beside three.
// Each netclient stays until it decoded 400 snapshots; its last one holds
// every player (their client states) and the door.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/process/netrun_env.h"

namespace
{
using namespace netrun;

const int kSnapshots = 400;
const char kLocalClientConnected[] = "Going from CS_FREE to CS_CONNECTED for loopback";

struct Run
{
    const char *folder;
    bool dedicated;
    int netclients;
    int port;   // a range of its own, away from the default one other game processes take
};

// One netclient's report line: its slot, snapshots, the players its last
// snapshot held and whether the door was among its entities.
struct Report
{
    bool found = false;
    int slot = -1;
    int snapshots = 0;
    std::set<int> players;
    bool door = false;
};

Report ReportOf(const std::string &output, int client)
{
    Report r;
    const std::string prefix = "client " + std::to_string(client) + ": slot ";
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return r;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    int entities = 0;
    int used = 0;
    if (sscanf(line.c_str() + prefix.size(), "%d, %d snapshots, %d entities: players%n", &r.slot, &r.snapshots,
               &entities, &used) != 3)
        return r;
    r.found = true;
    const size_t semicolon = line.find(';');
    std::istringstream numbers(line.substr(prefix.size() + (size_t)used, semicolon - prefix.size() - (size_t)used));
    for (int n; numbers >> n;)
        r.players.insert(n);
    r.door = semicolon != std::string::npos && line.compare(semicolon, 12, "; door none") != 0;
    return r;
}

void PlayOverUdp(const Run &run)
{
    const std::string dir = MakeRunFolder(run.folder);
    ASSERT_FALSE(dir.empty());
    const std::string serverOut = dir + "\\server.txt";
    PROCESS_INFORMATION server =
        Start(std::string(VRN_EXE_DIR) + "/varnhold.exe",
              std::string("allowdupe +set dedicated ") + (run.dedicated ? "1" : "0") +
                  " +set r_fullscreen 0 +set r_customMode 640x480 +set developer 1 +set logfile 1"
                  " +set net_ip 127.0.0.1 +set net_port " + std::to_string(run.port) + " +set sv_maxclients 4"
                  " +set party_joinInProgressAllowed 1 +devmap proving_ground",
              dir, serverOut);
    ASSERT_NE(server.hProcess, nullptr);
    const std::string address = WaitForServer(serverOut, server.hProcess, 60000);
    if (address.empty())
        TerminateProcess(server.hProcess, 0xDEAD);
    ASSERT_FALSE(address.empty()) << ReadText(serverOut);
    // A listen server's own client connects over loopback once the level has
    // loaded, and it needs slot 0: a netclient started earlier could take that
    // slot first and leave the host refused.
    if (!run.dedicated)
    {
        const bool connected = WaitForText(serverOut, kLocalClientConnected, server.hProcess, 60000);
        if (!connected)
            TerminateProcess(server.hProcess, 0xDEAD);
        ASSERT_TRUE(connected) << ReadText(serverOut);
    }

    const std::string clientOut = dir + "\\netclient.txt";
    PROCESS_INFORMATION client = Start(VRN_NETCLIENT,
                                       address + " " + std::to_string(run.netclients) + " " +
                                           std::to_string(kSnapshots),
                                       dir, clientOut);
    const DWORD clientCode = Finish(&client, 120000);
    // The server outlasts its clients; the run ends it as the script does.
    TerminateProcess(server.hProcess, 0);
    Finish(&server, 10000);
    const std::string clients = ReadText(clientOut);
    const std::string log = ConsoleLog(dir);

    EXPECT_EQ(clientCode, 0u) << clients << "\nthe server:\n" << log;
    const int players = run.netclients + (run.dedicated ? 0 : 1);
    std::set<int> everyone;
    for (int slot = 0; slot < players; ++slot)
        everyone.insert(slot);
    std::set<int> slots;
    for (int i = 0; i < run.netclients; ++i)
    {
        const Report r = ReportOf(clients, i);
        ASSERT_TRUE(r.found) << clients;
        EXPECT_GE(r.snapshots, kSnapshots) << clients;
        slots.insert(r.slot);
        EXPECT_EQ(everyone, r.players) << "client " << i << "\n" << clients;
        EXPECT_TRUE(r.door) << clients;
    }
    EXPECT_EQ((size_t)run.netclients, slots.size()) << clients;
    if (!run.dedicated)
    {
        EXPECT_EQ(0u, slots.count(0)) << "slot 0 is the local client's\n" << clients;
    }
    EXPECT_EQ(Count(log, "Going from CS_CLIENTLOADING to CS_ACTIVE for "), (size_t)players) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}
}   // namespace

TEST(ProcessNetrun, FourNetclientsPlayOnADedicatedServer)
{
    PlayOverUdp({"exe_netrun_dedicated", true, 4, 29160});
}

TEST(ProcessNetrun, ThreeNetclientsPlayBesideAListenServersLocalClient)
{
    PlayOverUdp({"exe_netrun_listen", false, 3, 29260});
}
