// Internals of the pure check: the nonce each check starts with and the
// test of a client's "cp" answer (the value of net/net_pure.h).
#pragma once

#include <stdint.h>

struct ServerClient;

// A new check for the client, with the game state: a fresh nonce from the
// system's random source, sent while "sv_pure" is set as the reliable
// command "P <nonce>" (unsigned decimal). The pure state goes back to 0.
void SV_BeginPureCheck(ServerClient *cl);

// The state the "cp" arguments on the server argument stack earn against a
// nonce (0: no check is open), the level's checksum feed, the server's loaded
// archive checksums (FS_LoadedZqdPureChecksums' text) and its referenced ones
// (FS_ReferencedZqdPureChecksums' text: "@", the checksums, a check word).
// Valid only when the first argument begins with '@', at least one checksum
// is named, none twice, each among the first 1024 loaded ones, every
// referenced one among them, and the last argument is the value of
// NET_PureCheckValue for the nonce, the feed and the checksums as sent.
int SV_PureStateOfArguments(uint32_t nonce, int checksumFeed, const char *loadedChecksums,
                            const char *referencedChecksums);

// "cp" and "vdr", on the server argument stack.
void SV_VerifyPure_f(ServerClient *cl);
void SV_ResetPure_f(ServerClient *cl);
