// Long runs of damaged traffic of four fake peers into a running server:
//   fuzz_server_packets [seed [count]]
// The sample world runs with four slots and join in progress allowed; each
// case (one seed) lets some of the peers join and enter the world, then sends
// connectionless texts, connects, statistics and voice uploads, channel
// heads, fragments, client commands, downloads and moves from any of them,
// with every index drawn from its edges and bytes damaged now and then
// (tests/server/sv_fake_peers.h, sv_packet_server.h). A packet may only be
// refused or drop its client: an error, a crash, a hang or an unsound slot
// (a state out of range, a slot beyond "sv_maxclients", a counter or text
// beyond its record) ends the run with its seed.
#include <stdio.h>

#include <string>

#include "bench/fuzz/fuzz_net_cases.h"
#include "tests/server/sv_packet_server.h"
#include "tests/support/test_files.h"

namespace
{
void Quiet(const char *) {}
}   // namespace

int main(int argc, char **argv)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(Quiet);
    const std::string root =
        testfiles::WorkingFolder() + "\\fuzz_server_packets_" + std::to_string(GetCurrentProcessId());
    const std::string failure = svpackets::StartServer(root);
    if (!failure.empty())
    {
        fprintf(stderr, "fuzz_server_packets: %s\n", failure.c_str());
        return 2;
    }
    const int result = fuzznet::Run(argc, argv, "every packet refused or dropped its client",
                                    [](unsigned caseSeed, const char **label)
                                    {
                                        testrandom::Random rng(caseSeed);
                                        return svpackets::RunCase(rng, label);
                                    });
    svpackets::ClearPeers();
    svpackets::StopServer();
    testfiles::RemoveTree(root);
    return result;
}
