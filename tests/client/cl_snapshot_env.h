// Snapshot messages built by hand from the message layout (not by the
// server's writers): each list is a run of explicit records, so a test
// chooses every base and source and can write what no sound server would.
// Also a primed connection with a baseline and an entity cache, and the
// reading of one message at a given number.
#pragma once

#include <string.h>

#include <memory>
#include <vector>

#include "tests/client/cl_net_test_env.h"

namespace clsnap
{
// One record of an anim-command, client-state or actor list: `to` null
// writes the removal of `from`'s number; `from` null is the list's empty
// record (forceSend then, as a record the client does not hold).
template <typename Record>
struct ListRecord
{
    const Record *from;
    const Record *to;
};

// One record of the entity list: a removal of `from`, or `to` against `from`
// with its source (source 2 names `from`'s number, source 3 the cache index).
struct EntityRecord
{
    const EntityState *from;
    const EntityState *to;
    int source;
    int cacheIndex;
};

struct Snapshot
{
    int serverTime = 1000;
    int deltaNum = 0;
    int flags = 0;
    const PlayerState *oldPs = nullptr;
    PlayerState ps = {};
    std::vector<ListRecord<NetAnimCommand>> animCmds;
    std::vector<ListRecord<ClientState>> clients;
    std::vector<ListRecord<ActorState>> actors;
    std::vector<EntityRecord> entities;
    bool endEntities = true;   // false: the message is cut after the last entity
};

template <typename Record>
void WriteList(Msg *m, int time, const std::vector<ListRecord<Record>> &records, int indexBits, const void *empty,
               const NetField *(*table)(int *))
{
    int count;
    const NetField *fields = table(&count);
    m->lastEntityRef = -1;
    for (const ListRecord<Record> &r : records)
        MSG_WriteDeltaStruct(m, time, r.from ? r.from : empty, r.to, r.from == nullptr, count, indexBits, fields);
    MSG_WriteBit0(m);
}

inline void WriteSnapshot(Msg *m, const Snapshot &s)
{
    MSG_WriteByte(m, SVC_SNAPSHOT);
    MSG_WriteLong(m, s.serverTime);
    MSG_WriteByte(m, s.deltaNum);
    MSG_WriteByte(m, s.flags);
    MSG_WriteDeltaPlayerstate(nullptr, m, s.serverTime, s.oldPs, &s.ps);
    WriteList(m, s.serverTime, s.animCmds, 10, MSG_GetDefaultAnimCommand(), MSG_GetAnimCommandFields);
    WriteList(m, s.serverTime, s.clients, 2, nullptr, MSG_GetClientStateFields);
    WriteList(m, s.serverTime, s.actors, 5, nullptr, MSG_GetActorStateFields);
    m->lastEntityRef = -1;
    for (const EntityRecord &e : s.entities)
    {
        if (!e.to)
        {
            MSG_WriteDeltaEntity(m, s.serverTime, e.from, nullptr, 0);
            continue;
        }
        int flags = MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | e.source;
        if (e.source != MSG_SOURCE_DELTA)
            flags |= MSG_DELTA_FORCE;
        if (e.source == MSG_SOURCE_CACHE)
            flags |= e.cacheIndex << MSG_DELTA_BASE_SHIFT;
        MSG_WriteDeltaEntity(m, s.serverTime, e.from, e.to, flags);
    }
    if (s.endEntities)
        MSG_WriteEntityIndex(m, 1023, 10);
}

// The whole message: the snapshot and the end byte.
inline std::vector<uint8_t> Message(const Snapshot &s)
{
    cltest::Body b;
    WriteSnapshot(&b.msg, s);
    if (s.endEntities)
        MSG_WriteByte(&b.msg, SVC_EOF);
    return cltest::ServerMessage(0, b.Bytes());
}

inline EntityState Entity(int number, int eType, float x, int useCount = 0)
{
    EntityState e = {};
    e.number = number;
    e.eType = eType;
    e.lerp.pos.trBase[0] = x;
    e.lerp.pos.trBase[1] = 16.0f;
    e.lerp.useCount = useCount;
    return e;
}

inline ClientState Client(int number, int team, int score)
{
    ClientState c = {};
    c.clientIndex = number;
    c.team = team;
    c.score = score;
    c.modelindex = 3 + number;
    return c;
}

inline ActorState Actor(int number, int entityNum)
{
    ActorState a = {};
    a.actorIndex = number;
    a.entityNum = entityNum;
    a.team = 2;
    a.attachedEntNum = 1023;
    a.lookAtEntNum = 1023;
    return a;
}

inline NetAnimCommand AnimCmd(int slot, int entNum, int cmdTime)
{
    NetAnimCommand c;
    memcpy(&c, MSG_GetDefaultAnimCommand(), sizeof(c));
    c.slotIndex = slot;
    c.entNum = entNum;
    c.cmdTime = cmdTime;
    c.animIndex = 40 + slot;
    return c;
}

// The baseline of entity 7 the sample game state carries, and the entity
// cache entry 1 of this one.
inline EntityState Baseline7()
{
    return Entity(7, 1, 64.0f);
}

inline EntityState CacheEntry1()
{
    return Entity(40, 16, -300.0f);
}

// A game state like the sample one, with one entity-cache entry.
inline std::vector<uint8_t> GameStateWithCache()
{
    cltest::Body b;
    MSG_WriteByte(&b.msg, SVC_GAMESTATE);
    MSG_WriteLong(&b.msg, 5);
    cltest::WriteConfigStrings(&b.msg, {{1, "\\sv_serverid\\53"}});
    const EntityState baseline = Baseline7();
    MSG_WriteByte(&b.msg, SVC_BASELINE);
    MSG_WriteDeltaEntity(&b.msg, 0, nullptr, &baseline, MSG_DELTA_FORCE);
    const EntityState cache = CacheEntry1();
    MSG_WriteByte(&b.msg, SVC_SPAWNER_BASELINE);
    MSG_WriteDeltaEntity(&b.msg, 0, nullptr, &cache, MSG_DELTA_FORCE);
    cltest::WriteGameStateTail(&b.msg, 2, 0x1234);
    return cltest::ServerMessage(0, b.Bytes());
}

// A connection on the given address with the game state read from message 1.
inline std::unique_ptr<ClNetConnection> PrimedConnection(NetAdr server = cltest::Loopback())
{
    std::unique_ptr<ClNetConnection> conn = cltest::LoadingConnection();
    conn->serverAddress = server;
    conn->serverMessageSequence = 1;
    if (!cltest::Parse(conn.get(), GameStateWithCache()))
        return nullptr;
    return conn;
}

// A run over that game state: a full snapshot (message 2) with a record of
// every list and entities from every source but the old frame; a delta of
// it (message 3) that changes, removes, adds and reuses; and a delta two
// messages back (message 4), against the full one, with another entity as
// a base from the old frame.
struct SampleRun
{
    NetAnimCommand anim3, anim5;
    ClientState client0, client0b, client2;
    ActorState actor1;
    EntityState base7, cache, e4, e7, e40, e40b, e100, e100b, e200, e50;
    Snapshot full, delta, older;
};

inline const SampleRun &Sample()
{
    static SampleRun *run;
    if (run)
        return *run;
    run = new SampleRun();   // the snapshots point at its records: built in place, never copied
    SampleRun &r = *run;
    r.anim3 = AnimCmd(3, 4, 900);
    r.anim5 = AnimCmd(5, 40, 1000);
    r.client0 = Client(0, 1, 10);
    r.client0b = Client(0, 1, 11);
    r.client2 = Client(2, 2, 20);
    r.actor1 = Actor(1, 100);
    r.base7 = Baseline7();
    r.cache = CacheEntry1();
    r.e4 = Entity(4, 0, 100.0f);
    r.e7 = r.base7;
    r.e7.lerp.pos.trBase[0] = 96.0f;
    r.e40 = r.cache;
    r.e40.lerp.pos.trBase[1] = 500.0f;
    r.e40b = r.e40;
    r.e40b.lerp.pos.trBase[2] = 8.0f;
    r.e100 = Entity(100, 6, -40.0f, 1);
    r.e100b = Entity(100, 3, 20.0f, 2);   // the slot reused
    r.e200 = r.e40b;
    r.e200.number = 200;
    r.e200.lerp.pos.trBase[0] = 1000.0f;
    r.e50 = r.e100;
    r.e50.number = 50;

    Snapshot &full = r.full;
    full.serverTime = 1000;
    full.ps.commandTime = 990;
    full.ps.clientNum = 2;
    full.ps.origin[0] = 128.0f;
    full.animCmds = {{nullptr, &r.anim3}};
    full.clients = {{nullptr, &r.client0}, {nullptr, &r.client2}};
    full.actors = {{nullptr, &r.actor1}};
    full.entities = {{nullptr, &r.e4, MSG_SOURCE_NULL, 0},
                     {&r.base7, &r.e7, MSG_SOURCE_BASELINE, 0},
                     {&r.cache, &r.e40, MSG_SOURCE_CACHE, 1},
                     {nullptr, &r.e100, MSG_SOURCE_NULL, 0}};

    // Anim command 3 goes and 5 comes; client 0 changes and 2 is left out
    // (unchanged); actor 1 goes; entity 4 is left out, 7 goes, 40 changes,
    // 100 is a reused slot sent whole, 200 is new from entity 40 of this
    // snapshot.
    Snapshot &delta = r.delta;
    delta.serverTime = 1050;
    delta.deltaNum = 1;
    delta.oldPs = &full.ps;
    delta.ps = full.ps;
    delta.ps.commandTime = 1040;
    delta.animCmds = {{&r.anim3, nullptr}, {nullptr, &r.anim5}};
    delta.clients = {{&r.client0, &r.client0b}};
    delta.actors = {{&r.actor1, nullptr}};
    delta.entities = {{&r.e7, nullptr, 0, 0},
                      {&r.e40, &r.e40b, MSG_SOURCE_DELTA, 0},
                      {nullptr, &r.e100b, MSG_SOURCE_NULL, 0},
                      {&r.e40b, &r.e200, MSG_SOURCE_OTHER, 0}};

    // Entity 4 goes; 50 is new from 100 of the old frame.
    Snapshot &older = r.older;
    older.serverTime = 1100;
    older.deltaNum = 2;
    older.oldPs = &full.ps;
    older.ps = full.ps;
    older.entities = {{&r.e4, nullptr, 0, 0}, {&r.e100, &r.e50, MSG_SOURCE_OTHER, 0}};
    return r;
}

// The message as the channel would hand it over with its number.
inline bool ParseAt(ClNetConnection *conn, int messageNum, std::vector<uint8_t> packet)
{
    conn->serverMessageSequence = messageNum;
    return cltest::Parse(conn, std::move(packet));
}

// The entities of a snapshot, in list order.
inline std::vector<EntityState> Entities(const ClNetConnection *conn, const ClNetSnapshot *snap)
{
    std::vector<EntityState> out;
    for (int k = 0; snap && k < snap->numEntities; ++k)
        out.push_back(*CL_NetSnapshotEntity(conn, snap, k));
    return out;
}
}   // namespace clsnap
