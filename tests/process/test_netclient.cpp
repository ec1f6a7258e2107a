// A dedicated server on the test level and the network test client beside
// it: four clients join over UDP on 127.0.0.1, each receives its game state
// and enters the world, and both programs end by themselves with exit code 0.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_files.h"
#include "tests/support/test_run_program.h"

namespace
{
std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Starts a program in folder with its output going to the file out.
PROCESS_INFORMATION Start(const std::string &program, const std::string &args, const std::string &folder,
                          const std::string &out)
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE file =
        CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION pi;
    EXPECT_TRUE(testproc::Start(program, args, folder.c_str(), file, file, &pi)) << "could not start " << program;
    CloseHandle(file);
    return pi;
}

// The exit code once the process ended within msec, else it is ended and
// 0xDEAD returned.
DWORD Finish(PROCESS_INFORMATION *pi, DWORD msec)
{
    DWORD code = 0xDEAD;
    if (!pi->hProcess)
        return code;
    if (WaitForSingleObject(pi->hProcess, msec) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi->hProcess, &code);
    else
    {
        ADD_FAILURE() << "a program did not end within " << msec << " ms";
        TerminateProcess(pi->hProcess, 0xDEAD);
        WaitForSingleObject(pi->hProcess, 5000);
    }
    CloseHandle(pi->hThread);
    CloseHandle(pi->hProcess);
    *pi = PROCESS_INFORMATION{};
    return code;
}

// Waits until the file holds the text (true) or the process ended or msec passed.
bool WaitForText(const std::string &path, const char *text, HANDLE process, DWORD msec)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < msec)
    {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0)
            return ReadText(path).find(text) != std::string::npos;
    }
    return false;
}

// The numbers that follow prefix (and are followed by suffix) in the text.
std::vector<int> NumbersAfter(const std::string &text, const char *prefix, const char *suffix = "")
{
    std::vector<int> numbers;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
    {
        char *end = nullptr;
        const long number = strtol(text.c_str() + at + strlen(prefix), &end, 10);
        if (!strncmp(end, suffix, strlen(suffix)))
            numbers.push_back((int)number);
    }
    return numbers;
}
}   // namespace

TEST(ProcessNetclient, FourClientsJoinADedicatedServerOverUdp)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    const std::string dir = std::string(cwd) + "\\exe_netclient";
    testfiles::RemoveTree(dir);
    testfiles::MakeFolders(dir);
    ASSERT_TRUE(testfiles::CopyTree(VRN_GAME_DIR, dir));
    testfiles::RemoveTree(dir + "\\user");
    SetEnvironmentVariableA(SYS_USER_FOLDER_VARIABLE, (dir + "\\user").c_str());
    const std::string serverOut = dir + "\\server.txt";
    // The quit comes through the command buffer after the spawn; the wait
    // (about a millisecond a frame on a dedicated server) outlasts the join,
    // also when a loaded machine is slow to start the client program.
    PROCESS_INFORMATION server = Start(std::string(VRN_EXE_DIR) + "/varnhold.exe",
                                       "allowdupe +set dedicated 1 +set developer 1 +set logfile 1 "
                                       "+set party_joinInProgressAllowed 1 +set sv_maxclients 4 +set net_port 28960 "
                                       "+set leave \"wait 20000;quit\" +devmap proving_ground +vstr leave",
                                       dir, serverOut);
    ASSERT_NE(server.hProcess, nullptr);
    ASSERT_TRUE(WaitForText(serverOut, "Server: proving_ground", server.hProcess, 60000)) << ReadText(serverOut);
    // Another program of the suite may hold 28960: the server then took the next free port.
    const std::vector<int> ports = NumbersAfter(ReadText(serverOut), "Opening IP socket: localhost:");
    ASSERT_FALSE(ports.empty()) << ReadText(serverOut);
    const std::string address = "127.0.0.1:" + std::to_string(ports.back());

    const std::string clientOut = dir + "\\netclient.txt";
    PROCESS_INFORMATION client = Start(VRN_NETCLIENT, address + " 4", dir, clientOut);
    const DWORD clientCode = Finish(&client, 60000);
    const DWORD serverCode = Finish(&server, 90000);
    const std::string clients = ReadText(clientOut);
    std::string log = ReadText(dir + "\\main\\console.log");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());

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
    size_t entries = 0;
    for (size_t at = log.find("Going from CS_CLIENTLOADING to CS_ACTIVE for "); at != std::string::npos;
         at = log.find("Going from CS_CLIENTLOADING to CS_ACTIVE for ", at + 1))
        ++entries;
    EXPECT_EQ(entries, 4u) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}
