// A dedicated server on the test level and the network test client beside
// it: four clients join over UDP on 127.0.0.1, each receives its game state
// and enters the world, and both programs end by themselves with exit code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/process/netrun_env.h"

using namespace netrun;

TEST(ProcessNetclient, FourClientsJoinADedicatedServerOverUdp)
{
    const std::string dir = MakeRunFolder("exe_netclient");
    ASSERT_FALSE(dir.empty());
    const std::string serverOut = dir + "\\server.txt";
    // The port range is its own, away from the default one the other game
    // processes of a parallel run take. The quit comes through the command buffer after the spawn; the wait
    // (about a millisecond a frame on a dedicated server) outlasts the join,
    // also when a loaded machine is slow to start the client program.
    PROCESS_INFORMATION server = Start(std::string(VRN_EXE_DIR) + "/varnhold.exe",
                                       "allowdupe +set dedicated 1 +set developer 1 +set logfile 1 "
                                       "+set party_joinInProgressAllowed 1 +set sv_maxclients 4 +set net_port 29360 "
                                       "+set leave \"wait 20000;quit\" +devmap proving_ground +vstr leave",
                                       dir, serverOut);
    ASSERT_NE(server.hProcess, nullptr);
    const std::string address = WaitForServer(serverOut, server.hProcess, 60000);
    ASSERT_FALSE(address.empty()) << ReadText(serverOut);

    const std::string clientOut = dir + "\\netclient.txt";
    PROCESS_INFORMATION client = Start(VRN_NETCLIENT, address + " 4", dir, clientOut);
    const DWORD clientCode = Finish(&client, 60000);
    const DWORD serverCode = Finish(&server, 90000);
    const std::string clients = ReadText(clientOut);
    const std::string log = ConsoleLog(dir);

    EXPECT_EQ(clientCode, 0u) << clients << "\nthe server:\n" << log;
    EXPECT_EQ(serverCode, 0u) << ReadText(serverOut);
    for (int i = 0; i < 4; ++i)
    {
        const std::string prefix = "client " + std::to_string(i) + ": gamestate ";
        const std::vector<int> sizes = NumbersAfter(clients, prefix.c_str());
        ASSERT_EQ(sizes.size(), 1u) << clients;
        EXPECT_GT(sizes[0], 0) << clients;
        EXPECT_NE(clients.find("client " + std::to_string(i) + ": active\n"), std::string::npos) << clients;
    }
    EXPECT_NE(clients.find("netclient: 4 clients in the world\n"), std::string::npos) << clients;
    // The server's side of it: four game states sent, four entries into the
    // world.
    EXPECT_EQ(NumbersAfter(log, "Sending ", " bytes in gamestate to client: ").size(), 4u) << log;
    EXPECT_EQ(Count(log, "Going from CS_CLIENTLOADING to CS_ACTIVE for "), 4u) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // No window and no device on a dedicated server, also when it starts
    // again after its last client left.
    EXPECT_EQ(log.find("----- R_Init -----"), std::string::npos) << log;
}
