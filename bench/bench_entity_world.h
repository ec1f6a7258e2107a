// The moving world the snapshot benchmarks share: 1,022 entities of mixed
// types (numbers 0 .. 1021: 1022 is the world and 1023 ends a snapshot's
// list) and a player state, stepped one 50 ms server frame at a time from a
// fixed seed; and zlib's deflate of a frame's raw records, their peer.
#pragma once

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include <zlib.h>

#include "core/core.h"
#include "gameshared/bg_records.h"
#include "net/net.h"
#include "tests/support/test_random.h"

namespace benchentities
{
const int kEntities = 1022;
const int kFrameMsec = 50;

// The types of a busy level: mostly props, actors and movers, some players,
// vehicles, turrets, missiles and effects.
const int kTypes[] = {ET_GENERAL,     ET_GENERAL, ET_GENERAL, ET_ACTOR,         ET_ACTOR,        ET_ACTOR,
                      ET_SCRIPTMOVER, ET_ITEM,    ET_ITEM,    ET_PLAYER,        ET_MISSILE,      ET_VEHICLE,
                      ET_MG42,        ET_FX,      ET_LOOP_FX, ET_PLAYER_CORPSE, ET_ACTOR_CORPSE, ET_SOUND_BLEND};

struct World
{
    std::vector<EntityState> ents;
    std::unique_ptr<PlayerState> ps;
    std::vector<float> speed;   // units per frame, per entity and axis
    int time = 0;
    testrandom::Random rng{1};

    World() : ents(kEntities), ps(new PlayerState), speed(kEntities * 3) {}

    void Start()
    {
        rng = testrandom::Stream(20261229, "delta world");
        time = 100000;
        memset(ents.data(), 0, ents.size() * sizeof(EntityState));
        for (int i = 0; i < kEntities; ++i)
        {
            EntityState &e = ents[(size_t)i];
            e.number = i;
            e.eType = kTypes[rng.Below(sizeof(kTypes) / sizeof(kTypes[0]))];
            e.lerp.pos.trType = e.eType == ET_MISSILE ? TR_GRAVITY : TR_INTERPOLATE;
            e.lerp.pos.trTime = time;
            for (int k = 0; k < 3; ++k)
            {
                e.lerp.pos.trBase[k] = (float)((int)rng.Below(16000) - 8000) + 0.25f * (float)rng.Below(4);
                speed[(size_t)(i * 3 + k)] = k == 2 ? 0.0f : (float)((int)rng.Below(21) - 10);
            }
            if (e.eType == ET_MISSILE)
            {
                e.lerp.pos.trDelta[0] = (float)((int)rng.Below(800) - 400);
                e.lerp.pos.trDelta[2] = 200.0f;
            }
            e.lerp.apos.trBase[1] = (float)rng.Below(360);
            e.index = (int)rng.Below(512);
            e.solid = 0x202010;
            e.groundEntityNum = MSG_WORLD_ENTITY;
            e.lerp.eFlags = rng.Below(4) ? 0 : 0x40;
            e.clientNum = e.eType == ET_PLAYER ? (int)rng.Below(4) : 0;
            e.un2.anim.legsAnim = e.eType == ET_ACTOR || e.eType == ET_PLAYER ? (int)rng.Below(900) : 0;
        }
        memset(ps.get(), 0, sizeof(PlayerState));
        ps->commandTime = time;
        ps->pm_type = 0;
        ps->origin[0] = 120.5f;
        ps->origin[1] = -3400.25f;
        ps->origin[2] = 64.0f;
        ps->viewlocked_entNum = 1023;
        ps->weapon = 4;
        ps->ammo[4] = 120;
        ps->ammoclip[4] = 30;
        ps->viewHeightCurrent = 60.0f;
        ps->groundEntityNum = MSG_WORLD_ENTITY;
    }

    // One server frame: everything moves a little; actors and players turn,
    // animate and now and then raise an event; missiles bounce; the player
    // runs, turns and fires.
    void Step()
    {
        time += kFrameMsec;
        for (int i = 0; i < kEntities; ++i)
        {
            EntityState &e = ents[(size_t)i];
            if (e.eType == ET_MISSILE)
            {
                if (rng.Below(30) == 0)
                {
                    for (int k = 0; k < 3; ++k)
                        e.lerp.pos.trBase[k] += e.lerp.pos.trDelta[k] * 0.5f;
                    e.lerp.pos.trDelta[0] = -e.lerp.pos.trDelta[0];
                    e.lerp.pos.trTime = time;
                }
                continue;
            }
            for (int k = 0; k < 3; ++k)
                e.lerp.pos.trBase[k] += speed[(size_t)(i * 3 + k)];
            if (rng.Below(3) == 0)
                e.lerp.apos.trBase[1] = fmodf(e.lerp.apos.trBase[1] + 7.5f, 360.0f);
            if ((e.eType == ET_ACTOR || e.eType == ET_PLAYER) && rng.Below(10) == 0)
                e.un2.anim.legsAnim = (int)rng.Below(900);
            if (rng.Below(40) == 0)
            {
                const int slot = e.eventSequence & 3;
                e.events[slot] = 1 + (int)rng.Below(120);
                e.eventParms[slot] = (int)rng.Below(256);
                e.eventSequence = (e.eventSequence + 1) & 0xff;
            }
        }
        PlayerState &p = *ps;
        p.commandTime = time;
        p.origin[0] += 9.375f;
        p.origin[1] -= 3.5f;
        p.velocity[0] = 187.5f;
        p.velocity[1] = -70.0f;
        p.bobCycle = (p.bobCycle + 5) & 0xff;
        p.viewangles[1] = fmodf(p.viewangles[1] + 1.5f, 360.0f);
        p.weaponTime = (int)rng.Below(200);
        if (rng.Below(5) == 0)
        {
            p.ammoclip[4] = p.ammoclip[4] > 0 ? p.ammoclip[4] - 1 : 30;
            p.eventSequence = (p.eventSequence + 1) & 0xff;
            p.events[p.eventSequence & 3] = 23;
        }
    }

    void Raw(uint8_t *out) const
    {
        memcpy(out, ents.data(), kEntities * sizeof(EntityState));
        memcpy(out + kEntities * sizeof(EntityState), ps.get(), sizeof(PlayerState));
    }
};

// A raw deflate stream (default level), reset for each frame so that every
// frame is packed on its own, as a message is.
struct Deflater
{
    z_stream stream = {};
    Deflater() { deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&stream); }
    size_t Run(const uint8_t *in, size_t size, uint8_t *out, size_t room)
    {
        deflateReset(&stream);
        stream.next_in = const_cast<Bytef *>(in);
        stream.avail_in = (uInt)size;
        stream.next_out = out;
        stream.avail_out = (uInt)room;
        return deflate(&stream, Z_FINISH) == Z_STREAM_END ? stream.total_out : 0;
    }
};

}   // namespace benchentities
