// Internals of snapshots: building each due client's frame from what it may
// see, the process-wide context the message writers read, writing and
// sending the server message, rates and voice.
#pragma once

#include <stdint.h>

#include "net/net.h"
#include "server/sv_local.h"

enum
{
    SV_SNAPSHOT_MAX_LIST = 1024,           // entity numbers one snapshot may list
    SV_SNAPSHOT_ACTOR_SLOTS = 32,          // the game's actor slots
    SV_SNAPSHOT_COUNTER_LIMIT = 0x7FFFFFFE,   // a ring counter that reaches it is fatal
    SV_SNAPSHOT_MESSAGE_SIZE = 131072,     // the shared message buffer
    SV_SNAPSHOT_MAX_DELTA_AGE = 13,        // a base this many messages old is not used
    SV_SNAPSHOT_END_OF_ENTITIES = 1023,    // the entity list's last index
    // Snapshot flags.
    SV_SNAPFLAG_RATE_DELAYED = 1,
    SV_SNAPFLAG_NOT_ACTIVE = 2,
    SV_SNAPFLAG_SERVER_BIT = 4,
    SV_SNAPFLAG_PEEK = 8,
    // Server message operations.
    SVC_SERVERCOMMAND = 8,
    SVC_SNAPSHOT = 10,
    SVC_EOF = 11,
    // Rings of a client slot, in the order peek mode and the context list them.
    SV_RING_ENTITIES = 0,
    SV_RING_CLIENTS = 1,
    SV_RING_ACTORS = 2,
    SV_RING_ANIM_COMMANDS = 3,
    SV_RING_COUNT = 4,
};

// Culling distances (squared) and the message size that turns event culling on.
constexpr float SV_CULL_NEAR_SQ = 360000.0f;     // 600 units
constexpr float SV_CULL_MID_SQ = 2250000.0f;     // 1500 units
constexpr float SV_CULL_FAR_SQ = 16000000.0f;    // 4000 units
constexpr float SV_CULL_VEHICLE_SQ = 100000000.0f;   // 10000 units: wheeled vehicles and planes
constexpr float SV_CULL_MOVE_SQ = 14400.0f;      // 120 units of movement
constexpr int SV_EVENT_CULL_MESSAGE_SIZE = 700;

// What one message's list writers know of the client.
struct SnapshotInfo
{
    int clientNum;
    ServerClient *client;
    Vec3 viewOrigin;   // the player state's origin
    float yawCos;      // of viewangles[1]
    float yawSin;
    uint8_t sledgehammer;   // far slow entities keep their old state
};

// One client slot's rings as the writers see them.
struct SnapshotSlotRings
{
    EntityState *entities;
    ClientState *clients;
    ActorState *actors;
    AnimCommand *animCmds;
    int next[SV_RING_COUNT];   // write counters, by SV_RING_*
};

// Everything the message writers read, filled once before the frame's
// messages (SV_BeginSnapshotContext); the cached-snapshot counters go back
// afterwards (SV_EndSnapshotContext).
struct SnapshotContext
{
    int serverTime;
    int snapFlagServerBit;
    int ringSizes[SV_RING_COUNT];
    SnapshotSlotRings slots[SV_MAX_CLIENTS];
    // The game's entities.
    const uint8_t *gameEntities;
    int gameEntityStride;
    int gameEntityCount;
    // The game clients: each begins with its PlayerState and holds its
    // network ClientState at gameClientStateOffset.
    const uint8_t *gameClients;
    int gameClientStride;
    int gameClientStateOffset;
    // The game's actors: an in-use word and an ActorState per slot; none while null.
    const uint8_t *actors;
    int actorStride;
    int actorInUseOffset;
    int actorStateOffset;
    // The anim-command table.
    const uint8_t *animCommands;
    int animCommandStride;
    // Server entities with their baselines.
    const SvEntity *svEntities;
    // The game state's entity cache (1-based entity-cache indexes); none while null.
    const EntityState *entityCache;
    int entityCacheCount;
    // Vehicle definitions: the definition type per vehicle type; none while null.
    const int *vehicleDefTypes;
    int vehicleDefCount;
    int maxClients;
    int snapshotPeek;
    int nextCachedSnapshotEntities;
    int nextCachedSnapshotClients;
    int nextCachedSnapshotFrames;
};
extern SnapshotContext sv_snapshotContext;

// Where the game's actors are: per slot an in-use word and an ActorState.
struct SvActorSource
{
    const uint8_t *base;   // null: no actors
    int stride;
    int inUseOffset;
    int stateOffset;
};

// ---------------------------------------------------------------------------
// Frames (sv_snapshot.cpp).

// The per-frame pass over the client slots: fragments still queued, frames
// built for the due clients, their messages and voice.
void SV_SendClientSnapshots();
// Fills the frame of the client's outgoing sequence from what it may see now.
void SV_BuildClientSnapshot(ServerClient *cl);
// Zeroes the frame of the channel's outgoing sequence; its entity and client
// firsts become the slot's current counters.
void SV_ClearNextSnapshotFrame(NetChan *chan, ServerClient *cl);
void SV_BeginSnapshotContext();
void SV_EndSnapshotContext();
// The frame of the client's channel message number.
ClientSnapshotFrame *SV_SnapshotFrame(ServerClient *cl, int messageNum);
// Takes the next record of a ring counter: the fatal "svs.nextSnapshot*
// wrapped" error when the counter reaches SV_SNAPSHOT_COUNTER_LIMIT.
void SV_AdvanceSnapshotCounter(int *counter, int ring);
// Whether an entity type is an event that may be culled (19 + event number).
bool SV_IsCullableEvent(int eType);

// ---------------------------------------------------------------------------
// Visibility and culling (sv_snapshot_cull.cpp).

struct SnapshotEntityList
{
    int count;
    int numbers[SV_SNAPSHOT_MAX_LIST];
};
// Appends the numbers of the entities the client may see from the view
// origin; the list holds at most SV_SNAPSHOT_MAX_LIST.
void SV_CollectVisibleEntities(const Vec3 &viewOrigin, int clientNum, SnapshotEntityList *list);
// The anim-culling decision for one listed entity; updates entityDistSq.
bool SV_EntityPassesAnimCulling(ServerClient *cl, const EntityState *es, const Vec3 &viewOrigin, float yawCos,
                                float yawSin);
// Whether a position lies within 60 degrees of the view's yaw, on the
// ground plane (a zero distance counts as length 1).
bool SV_EntityInFront(const Vec3 &viewOrigin, const float *position, float yawCos, float yawSin);

// ---------------------------------------------------------------------------
// The message (sv_snapshot_write.cpp, sv_send.cpp).

void SV_BeginClientMessage(ServerClient *cl, Msg *msg);
void SV_WriteClientSnapshot(Msg *msg, ServerClient *cl);
void SV_FinishClientMessage(Msg *msg, ServerClient *cl);
void SV_ResendUnackedCommands(Msg *msg, ServerClient *cl);
void SV_WriteFittingCommands(Msg *msg, ServerClient *cl);
void SV_PrintUnackedCommands(ServerClient *cl);
// The delta base of one entity (MSG_DELTA_* flags with the source).
int SV_GetEntityDeltaBase(const SnapshotInfo *info, const EntityState *from, const EntityState *to);
int SV_SnapshotRateMsec(const ServerClient *cl, int bytes);
int SV_MessageRateMsec(const ServerClient *cl, int bytes);
// The largest snapshot of the frame (for the scripts' network budget).
int SV_GetMaxSnapshotSize();

// ---------------------------------------------------------------------------
// Voice (sv_voice.cpp).

void SV_SendClientVoiceData(ServerClient *cl);
