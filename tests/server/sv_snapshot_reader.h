// A reader of the server's snapshots for the server's own tests: the
// snapshot operation's header, the player state and the four lists, decoded
// against the frames the test keeps as the client would hold them, with how
// each entity was sent (its delta source and base); and the snapshot
// context over the slots' own rings that the writers read.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <vector>

#include "gameshared/gameshared.h"
#include "net/net.h"
#include "server/sv_snapshot_local.h"

namespace svsnap
{
// A context of the server time over the four slots' rings (counters at 0),
// with the server entities given and no game behind it.
inline void UseSlotRings(int serverTime, const SvEntity *svEntities)
{
    SnapshotContext &ctx = sv_snapshotContext;
    ctx = SnapshotContext{};
    ctx.serverTime = serverTime;
    ctx.ringSizes[SV_RING_ENTITIES] = SV_SNAPSHOT_ENTITIES;
    ctx.ringSizes[SV_RING_CLIENTS] = SV_SNAPSHOT_CLIENTS;
    ctx.ringSizes[SV_RING_ACTORS] = SV_SNAPSHOT_ACTORS;
    ctx.ringSizes[SV_RING_ANIM_COMMANDS] = SV_SNAPSHOT_ANIM_COMMANDS;
    for (int slot = 0; slot < SV_MAX_CLIENTS; ++slot)
    {
        SvSnapshotRings &rings = svs.snapshotRings[slot];
        ctx.slots[slot] = {rings.entities, rings.clients, rings.actors, rings.animCmds, {}};
    }
    ctx.svEntities = svEntities;
}

// A decoded frame as a client keeps it.
struct Frame
{
    PlayerState ps = {};
    std::map<int, EntityState> entities;
    std::map<int, ClientState> clients;
    std::map<int, ActorState> actors;
    std::map<int, AnimCommand> animCmds;
};

// How one entity of the list was sent.
struct Sent
{
    int number;
    int source;   // MSG_SOURCE_*, or MSG_DELTA_REMOVED
    int base;     // the entity number (source 2) or cache index (source 3)
};

struct Snapshot
{
    int serverTime = 0;
    int deltaNum = 0;
    int flags = 0;
    Frame frame;
    std::vector<Sent> sent;
    std::vector<int> changedAnimCmds;   // numbers of the records written, in order
    bool ended = false;                 // the entity list reached its end index
};

template <typename T>
void ReadStructList(Msg *msg, int time, int indexBits, const std::map<int, T> *old, std::map<int, T> *out,
                    const T *defaultBase, const NetField *fields, int fieldCount, std::vector<int> *written)
{
    if (old)
        *out = *old;
    msg->lastEntityRef = -1;
    while (!msg->overflowed && MSG_ReadBit(msg) == 1)
    {
        const int number = MSG_ReadEntityIndex(msg, indexBits);
        const T zero = {};
        const T *from = defaultBase ? defaultBase : &zero;
        if (old && old->count(number))
            from = &old->at(number);
        T record;
        if (MSG_ReadDeltaStruct(msg, time, from, &record, number, fieldCount, fields))
            out->erase(number);
        else
            (*out)[number] = record;
        if (written)
            written->push_back(number);
    }
}

// Reads one snapshot operation (its byte 10 included). `base` is the frame
// the delta number names (null for none); `baselines` and `cache` stand for
// the game state.
inline Snapshot ReadSnapshot(Msg *msg, const Frame *base, const std::map<int, EntityState> &baselines = {},
                             const std::vector<EntityState> &cache = {})
{
    Snapshot snap;
    EXPECT_EQ(10, MSG_ReadByte(msg));
    snap.serverTime = MSG_ReadLong(msg);
    snap.deltaNum = MSG_ReadByte(msg);
    snap.flags = MSG_ReadByte(msg);
    const Frame *old = snap.deltaNum ? base : nullptr;
    MSG_ReadDeltaPlayerstate(msg, snap.serverTime, old ? &old->ps : nullptr, &snap.frame.ps);
    int count;
    const NetField *fields = MSG_GetAnimCommandFields(&count);
    ReadStructList(msg, snap.serverTime, 10, old ? &old->animCmds : nullptr, &snap.frame.animCmds,
                   MSG_GetDefaultAnimCommand(), fields, count, &snap.changedAnimCmds);
    fields = MSG_GetClientStateFields(&count);
    ReadStructList<ClientState>(msg, snap.serverTime, 2, old ? &old->clients : nullptr, &snap.frame.clients, nullptr,
                                fields, count, nullptr);
    fields = MSG_GetActorStateFields(&count);
    ReadStructList<ActorState>(msg, snap.serverTime, 5, old ? &old->actors : nullptr, &snap.frame.actors, nullptr,
                               fields, count, nullptr);

    if (old)
        snap.frame.entities = old->entities;
    msg->lastEntityRef = -1;
    while (!msg->overflowed)
    {
        const int number = MSG_ReadEntityIndex(msg, 10);
        if (number == 1023)
        {
            snap.ended = true;
            break;
        }
        const int source = MSG_ReadEntityDeltaSource(msg);
        Sent sent = {number, source, -1};
        const EntityState *from = nullptr;
        if (source == MSG_SOURCE_DELTA && old && old->entities.count(number))
            from = &old->entities.at(number);
        else if (source == MSG_SOURCE_OTHER)
        {
            sent.base = MSG_ReadEntityDeltaBase(msg, source, 1024);
            const std::map<int, EntityState> &pool = sent.base < number || !old ? snap.frame.entities : old->entities;
            auto it = pool.find(sent.base);
            EXPECT_TRUE(it != pool.end()) << "entity " << number << " names base " << sent.base;
            if (it != pool.end())
                from = &it->second;
        }
        else if (source == MSG_SOURCE_CACHE)
        {
            sent.base = MSG_ReadEntityDeltaBase(msg, source, (int)cache.size());
            if (sent.base > 0)
                from = &cache[sent.base - 1];
        }
        else if (source == MSG_SOURCE_BASELINE && baselines.count(number))
            from = &baselines.at(number);
        snap.sent.push_back(sent);
        if (source == MSG_DELTA_REMOVED)
        {
            snap.frame.entities.erase(number);
            continue;
        }
        EntityState to;
        MSG_ReadDeltaEntity(msg, snap.serverTime, from, &to, number);
        snap.frame.entities[number] = to;
    }
    return snap;
}

inline const Sent *FindSent(const Snapshot &snap, int number)
{
    for (const Sent &s : snap.sent)
        if (s.number == number)
            return &s;
    return nullptr;
}
}   // namespace svsnap
