// Internals of the reliable server commands: the per-client ring of queued
// texts and its archive in a saved game, and the per-client statistics.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ServerClient;
struct MemoryFile;

enum
{
    SV_RELIABLE_COMMANDS = 128,        // ring slots; command n lives in slot n & 127
    SV_RELIABLE_COMMAND_SIZE = 512,    // at most 511 characters
    SV_RELIABLE_BEHIND_LIMIT = 64,     // this many unacknowledged: unreliable commands are dropped
    SV_CLIENT_STATS_SIZE = 8192,
    SV_CLIENT_STAT_BYTE_COUNT = 2000,  // byte statistics 0 .. 1999
    SV_CLIENT_STAT_LAST = 3497,        // 32-bit statistics 2000 .. 3497
    SV_POSITION_HISTORY = 401,         // game frames of origins kept per client: 400 ms and one frame at 1000 fps
    SV_POSITION_HISTORY_MSEC = 400,
};

// One queued command as the ring and a saved game keep it.
struct SvReliableCommand
{
    char text[SV_RELIABLE_COMMAND_SIZE];
    int time;       // server time it was queued at
    int reliable;   // 1 must arrive; 0 may be dropped
};
static_assert(sizeof(SvReliableCommand) == 520, "SvReliableCommand layout");

// The ring of one client: sequence is the last queued, sent the last written
// into a message, acknowledge the last the client acknowledged; none wraps.
struct SvReliableRing
{
    int sequence;
    int sent;
    int acknowledge;
    SvReliableCommand commands[SV_RELIABLE_COMMANDS];
    uint32_t textHashes[SV_RELIABLE_COMMANDS];   // of each slot's text, so a new text meets few comparisons
    // Of each slot's text, what a newer command must share to replace it (its
    // character, with the first word for 'd' and 'v'; the whole text for the
    // kinds replaced only by the same text), so the search for the command a
    // new one replaces reads one word per pending slot.
    uint32_t mergeKeys[SV_RELIABLE_COMMANDS];
};

// The origins the client stood at in the last game frames, newest at
// (count - 1) % SV_POSITION_HISTORY, each with the server time it was taken.
struct SvPositionHistory
{
    int count;
    int times[SV_POSITION_HISTORY];
    float origins[SV_POSITION_HISTORY][3];
};

// Queues one text for one client with the ring's replacement and overflow
// rules.
void SV_AddServerCommand(ServerClient *client, int reliable, const char *text);
// SV_SendServerCommand of a text formatted already, and of one whose length
// (up to its terminator) the caller knows.
void SV_SendServerCommandText(ServerClient *client, int reliable, const char *text);
void SV_SendServerCommandText(ServerClient *client, int reliable, const char *text, size_t length);
// The command at ring position n of the client (n & 127).
const SvReliableCommand *SV_ReliableCommand(const ServerClient *client, int n);

// Saved games: the client's pending commands, as a count and 520-byte
// records. The reader refuses a count above the ring's size or below 0 and
// a text without its terminator: false, with nothing appended.
void SV_ArchiveServerCommands(int clientNum, MemoryFile *file);
bool SV_UnarchiveServerCommands(int clientNum, MemoryFile *file);

// The game frame's record of every active client's origin, for
// SV_GetClientPositionAtTime.
void SV_RecordClientPositions();
