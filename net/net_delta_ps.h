// Player-state and user-command coding. The player state of the client's own
// player goes into every snapshot as a delta of its 156-row field table and
// its arrays; the user commands a client sends are delta-coded against the
// previous command with every changed field XORed with a per-packet key that
// both ends compute and never send. Included through net/net.h.
#pragma once

#include <stdint.h>

struct Msg;
struct PlayerState;
struct UserCmd;
struct NetField;
struct SnapshotInfo;

// ---------------------------------------------------------------------------
// User commands.

// The per-packet key: the level's checksum feed, the last server message the
// client had received, and the hash of at most the first 32 characters of the
// reliable server command the client acknowledged.
int MSG_UsercmdKey(int checksumFeed, int messageAcknowledge, const char *reliableCommand);

// Writes the new command as a delta of the old one under the key.
void MSG_WriteDeltaUsercmd(Msg *msg, int key, const UserCmd *from, const UserCmd *to);
// Reads a command written by MSG_WriteDeltaUsercmd; values a command can not
// hold are reported on the server channel and taken from the old command.
void MSG_ReadDeltaUsercmd(Msg *msg, int key, const UserCmd *from, UserCmd *to);
// The repairs MSG_ReadDeltaUsercmd makes: buttons of 2^28 and more, weapon
// and offhand numbers of 128 and more go back to the old command's values.
void MSG_RepairUsercmd(const UserCmd *from, UserCmd *cmd);

// The command the first command of a packet is coded against.
void MSG_UsercmdFromPlayerState(const PlayerState *ps, UserCmd *cmd);

// ---------------------------------------------------------------------------
// Player states.

enum
{
    MSG_PLAYER_STATE_FIELDS = 156,
};

// The player state's field table in wire order.
const NetField *MSG_GetPlayerStateFields(int *count);

// Where the client finds what it predicted for a command time: origin,
// velocity, bob cycle and movement direction. Returns false when it has no
// record for that time.
typedef bool (*MsgPredictedStateLookup)(int commandTime, float origin[3], float velocity[3], int *bobCycle,
                                        int *movementDir);
// Sets the lookup (null: the stand-in that finds none).
void MSG_SetPredictedStateLookup(MsgPredictedStateLookup lookup);

// Writes the new state as a delta of the old one (null: all zeros). The
// snapshot writer's record may be null; the coder does not read it.
void MSG_WriteDeltaPlayerstate(const SnapshotInfo *snapInfo, Msg *msg, int time, const PlayerState *from,
                               const PlayerState *to);
// Reads a delta written by MSG_WriteDeltaPlayerstate. A count beyond the
// table, or any read past the end, leaves the message overflowed.
void MSG_ReadDeltaPlayerstate(Msg *msg, int time, const PlayerState *from, PlayerState *to);
