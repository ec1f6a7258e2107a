// Long runs of damaged ban lists ("players/ban.txt", edited by hand) through
// the server's operator commands and its connect check:
//   fuzz_ban_lists [seed [count]]. Each case damages the sample list once
// (see tests/support/ban_list_damage.h), writes it where the server keeps
// it, and either bans a connected player ("banClient", then the connect
// check of his guid) or unbans a name ("unbanUser"). A crash, a hang, a ban
// the connect check does not refuse, a ban or an unban that changes a line
// it should keep, or an unban that leaves a line of its name ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "server/sv_local.h"
#include "server/sv_operator_local.h"
#include "tests/support/ban_list_damage.h"
#include "tests/support/sv_client_recorder.h"
#include "tests/support/test_random.h"

namespace
{
std::string ReadList()
{
    void *buffer = nullptr;
    const int length = FS_ReadFile("ban.txt", &buffer);
    if (length < 0)
        return "<missing>";
    std::string text((const char *)buffer, (size_t)length);
    FS_FreeFile(buffer);
    return text;
}
}   // namespace

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const unsigned seed = run.seed;
    const long count = run.count;
    Dvar_Init();
    Com_InitDvars();
    Dvar_SetBool(useFastFile, false);
    SV_Init();
    Sys_SetConsoleCapture(fuzzfs::KeepConsole);
    fuzzfs::StartFileSystem("fuzz_ban_lists", {});
    Dvar_SetIntByName("sv_maxclients", 4);
    SV_ClearClientSlots();
    SV_ClearTemporaryBans();
    SV_SetClientGameCalls(&svrecorder::kClientRecorder);
    Dvar_SetBool(sv_running, true);
    svs.time = 10000;

    const uint8_t address[4] = {10, 0, 0, 7};
    const std::string good = bandamage::SampleList();
    const char *appData = Dvar_GetString("fs_localAppData");
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "ban list");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::string text = bandamage::Damage(rng, good);
        if (!FS_WriteFileToDir("ban.txt", "players", appData, text.data(), (int)text.size()))
        {
            printf("seed %u case %ld: cannot write the list\n", seed, i);
            return 1;
        }
        fuzzfs::Console().clear();
        std::string problem;
        if (rng.Below(2))
        {
            SV_ClearClientSlots();
            SV_ClearTemporaryBans();
            ServerClient *cl = &svs.clients[1];
            SV_OccupySlot(cl, false, address, "\\name\\Newcomer");
            cl->state = SV_CS_ACTIVE;
            cl->guid = 424242;
            Cmd_ExecuteServerString("banClient 1");
            const std::string after = ReadList();
            SV_ClearTemporaryBans();
            const char *refusal = SV_BanRefusal(424242);
            if (!refusal || strcmp(refusal, "EXE_PLAYERKICKED_COOP") != 0)
                problem = "the connect check lets the banned guid in";
            else
                problem = bandamage::CheckBan(text, after);
        }
        else
        {
            const std::string name = bandamage::kNames[rng.Below(5)];
            int removed = 0;
            const std::string kept = bandamage::AfterUnban(text, name, &removed);
            Cmd_ExecuteServerString(("unbanUser " + name).c_str());
            const std::string after = ReadList();
            if (after != (removed ? kept : text))
                problem = "unbanUser " + name + " did not leave the other lines whole";
            else if (fuzzfs::Console().find(removed ? "unbanned " + std::to_string(removed) + " user(s)"
                                                    : "no banned user has name") == std::string::npos)
                problem = "unbanUser " + name + " printed: " + fuzzfs::Console();
        }
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases kept their lists whole\n", seed, count);
    return 0;
}
