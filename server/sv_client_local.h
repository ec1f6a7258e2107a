// Internals of the server's client slots: the slot record, the calls the
// slots make into the game module (replaceable so tests can watch them) and
// what tests read back of drops and voice.
#pragma once

#include <stdint.h>

#include "server/server.h"
#include "server/sv_commands_local.h"

enum
{
    SV_DROP_REASON_SIZE = 64,
};

enum
{
    SV_SNAPSHOT_FRAME_COUNT = 16,
};

// When a snapshot frame went out and when the client acknowledged it (0: not yet).
struct SvSnapshotTiming
{
    int sendTime;
    int ackTime;
};

struct ServerClient
{
    int state;            // SV_CS_*
    uint8_t local;        // the loopback client or a test client; else a remote peer
    uint8_t address[4];   // IPv4 of a remote peer
    char userinfo[SV_USERINFO_SIZE];
    int ping;
    UserCmd lastUsercmd;
    uint8_t mutedSpeakers[SV_MAX_CLIENTS];   // 1: this client does not hear that one
    uint8_t acceptsVoice;
    int logId;
    // Voice handed to this client: how many packets, the latest and its speaker.
    int voicePacketCount;
    VoicePacket lastVoicePacket;
    int lastVoiceSpeaker;
    uint8_t dropping;   // ClientDisconnect runs; a second drop waits for it
    int reportedConnectionState;   // the connection state (0 .. 11) the client last reported

    // Server commands queued for the client, the drop reason a full ring
    // leaves for the frame to act on, its statistics block (a 4-byte head,
    // 2000 byte statistics, then 32-bit ones) and the origins of its last
    // game frames.
    SvReliableRing reliable;
    char pendingDropReason[SV_DROP_REASON_SIZE];
    uint8_t stats[SV_CLIENT_STATS_SIZE];
    SvPositionHistory positions;

    // What the server frame keeps per slot: time-outs, pings and test clients.
    int lastPacketTime;   // server time of the client's last packet
    int timeoutCount;     // frames in a row past a time-out point
    GameEntity *gentity;  // the client's game entity once it entered the level
    uint8_t bot;          // a test client: the server makes its commands
    SvSnapshotTiming frames[SV_SNAPSHOT_FRAME_COUNT];
    int nextSnapshotTime;
};

// The slot of a client number below "sv_maxclients"; null for any other.
ServerClient *SV_ClientSlot(int clientNum);
// The reason of the slot's latest drop ("" before the first); kept after the
// slot is freed.
const char *SV_GetDropReason(int clientNum);
// A slot taken for a new client: connected, its log id, voice accepted.
void SV_OccupySlot(ServerClient *cl, bool local, const uint8_t address[4], const char *userinfo);
void SV_SetClientVoiceFlags(int listener, int speaker, bool muted, bool acceptsVoice);
// Every slot free, the drop reasons forgotten.
void SV_ClearClientSlots();

// The game module's client entry points as the slots and the loopback seam
// call them. A null table (the default) calls the game module itself; while
// the game module's calls are replaced (SV_SetGameModuleCalls) and no client
// table is set, the client calls do nothing and connections are admitted.
struct SvClientGameCalls
{
    const char *(*connect)(int clientNum, unsigned persObject);
    void (*begin)(int clientNum);
    void (*userinfoChanged)(int clientNum);
    void (*disconnect)(int clientNum);
    void (*think)(int clientNum);
    void (*setCommandTime)(int clientNum, int serverTime);
    void (*spawn)(GameEntity *ent, const float *origin, const float *angles);
    bool (*findSpawnPoint)(Vec3 *origin, Vec3 *angles);   // where the loopback player spawns
};
void SV_SetClientGameCalls(const SvClientGameCalls *calls);
const SvClientGameCalls *SV_ClientGame();
