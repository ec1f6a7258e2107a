// The server's snapshot writers for the client's tests: slot 0 of the
// server, active on the loopback queues, gets frames filled by the test
// (the records its rings then hold) and the message writers' context; each
// message its writers write is queued for the client. The server's
// internals stay in cl_snapshot_server.cpp: their names of the message
// operations are the client's too.
#pragma once

#include <stdint.h>

#include <vector>

#include "gameshared/gameshared.h"

namespace clsnapserver
{
// An anim command as the rings hold it (44 bytes).
struct AnimRecord
{
    uint8_t bytes[44];
};

// What the server's frame of one message holds.
struct Frame
{
    int serverTime = 1000;
    PlayerState ps = {};
    std::vector<AnimRecord> animCmds;
    std::vector<ClientState> clients;
    std::vector<ActorState> actors;
    std::vector<EntityState> entities;
};

// Slot 0 active on loopback, its rings empty, the console variables the
// client's debug output reads registered; the game state's baseline of one
// entity and its entity-cache entry 1 (the client's game state must carry
// the same).
void Start(const EntityState &baseline, const EntityState &cacheEntry);
void Stop();
// Fills the frame of the channel's next message and writes the message
// through the server's writers (with ring references when peek is set).
// Returns the message's number.
int Send(const Frame &frame, bool peek = false);
// The client acknowledged the message: the next snapshot may be a delta of it.
void Acknowledge(int messageNum);
// The channel's next message number.
void SetNextMessage(int messageNum);
// As if the slot's entity ring had taken that many more records.
void SkipEntityRecords(int count);
// The server's frame of a message as its records stand after the write.
Frame Records(int messageNum);
}   // namespace clsnapserver
