// Seeded damage of player-state deltas and user-command runs, shared by the
// mutation test and the delta fuzz program. Each case writes a good stream,
// checks that it reads back whole, damages it once (netdamage::Damage) and
// reads it again from a buffer fenced by no-access pages into a record that
// ends (or starts) at one, with the old record read-only: a read or write
// past any of them faults. It returns what was unsound (empty when nothing).
#pragma once

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gameshared/bg_records.h"
#include "net/net.h"
#include "tests/net/net_damage.h"
#include "tests/net/test_delta_ps_samples.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace psdamage
{
inline Msg ReadOnly(uint8_t *data, int size)
{
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, data, size);
    MSG_BeginReading(&msg);
    return msg;
}

inline std::vector<uint8_t> Written(const Msg &msg)
{
    return std::vector<uint8_t>(msg.data, msg.data + msg.curSize);
}

// A record of T alone on its pages: the byte past it (or before it) is
// no-access.
template <typename T> struct Fenced
{
    testguard::GuardedBuffer guard;
    explicit Fenced(testguard::GuardEdge edge) : guard(sizeof(T), edge) {}
    Fenced(const T &value, testguard::GuardEdge edge) : guard(&value, sizeof(T), edge) {}
    T *Get() { return (T *)guard.data; }
};

inline std::string PlayerStateCase(testrandom::Random &rng)
{
    const testguard::GuardEdge edge = rng.Below(2) ? testguard::GUARD_END : testguard::GUARD_START;
    std::vector<PlayerState> states(2);
    memset(states.data(), 0, sizeof(PlayerState) * 2);
    const bool fromNothing = rng.Below(4) == 0;
    deltaps::RandomPlayerState(rng, &states[0], 40);
    states[1] = states[0];
    deltaps::RandomPlayerState(rng, &states[1], 1 + (int)rng.Below(30));
    const PlayerState zero = {};
    const PlayerState &from = fromNothing ? zero : states[0];
    const PlayerState &to = states[1];
    const int time = (int)rng.Next();

    std::vector<uint8_t> buffer(40000);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    MSG_WriteDeltaPlayerstate(nullptr, &msg, time, fromNothing ? nullptr : &from, &to);
    if (msg.overflowed)
        return "the good delta overflowed its buffer";
    std::vector<uint8_t> bytes = Written(msg);

    Fenced<PlayerState> old(from, edge);
    if (!old.guard.ok || !old.guard.MakeReadOnly())
        return "no fenced pages";
    {
        testguard::GuardedBuffer input(bytes, edge);
        Fenced<PlayerState> got(edge);
        Msg r = ReadOnly(input.data, input.size);
        MSG_ReadDeltaPlayerstate(&r, time, fromNothing ? nullptr : old.Get(), got.Get());
        if (r.overflowed)
            return "the good delta overflowed";
        const std::string wrong = deltaps::Mismatch(&from, &to, got.Get());
        if (!wrong.empty())
            return "the good delta came back wrong: " + wrong;
    }
    netdamage::Damage(rng, bytes);
    testguard::GuardedBuffer input(bytes, edge);
    Fenced<PlayerState> got(edge);
    Msg r = ReadOnly(input.data, input.size);
    MSG_ReadDeltaPlayerstate(&r, time, fromNothing ? nullptr : old.Get(), got.Get());
    // Any record or an overflow is sound; the fences caught a stray write.
    return "";
}

// A packet's run of commands under one key, read back by the server, which
// then holds commands whose buttons, weapon and offhand it can use.
inline std::string UsercmdCase(testrandom::Random &rng)
{
    const testguard::GuardEdge edge = rng.Below(2) ? testguard::GUARD_END : testguard::GUARD_START;
    const int key = (int)rng.Next();
    UserCmd base;
    memset(&base, 0, sizeof(base));
    base.serverTime = (int)rng.Next();
    std::vector<UserCmd> cmds(1 + rng.Below(10));
    UserCmd prev = base;
    for (UserCmd &c : cmds)
    {
        c = prev;
        c.serverTime = (int)((uint32_t)c.serverTime + rng.Below(300));
        for (uint32_t n = rng.Below(4); n; --n)
        {
            switch (rng.Below(6))
            {
            case 0:
                c.buttons = (int)(rng.Next() & 0x0fffffff);
                break;
            case 1:
                c.angles[rng.Below(3)] = (int)(rng.Next() & 0xffff);
                break;
            case 2:
                c.weapon = (uint8_t)rng.Below(128);
                break;
            case 3:
                c.offHandIndex = (uint8_t)rng.Below(128);
                break;
            case 4:
                c.forwardmove = (int8_t)rng.Next();
                break;
            default:
                c.inputValues[rng.Below(5)] = (int16_t)rng.Next();
                break;
            }
        }
        prev = c;
    }
    std::vector<uint8_t> buffer(4096);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    UserCmd from = base;
    for (const UserCmd &c : cmds)
    {
        MSG_WriteDeltaUsercmd(&msg, key, &from, &c);
        from = c;
    }
    std::vector<uint8_t> bytes = Written(msg);
    const bool damaged = netdamage::Damage(rng, bytes);

    testguard::GuardedBuffer input(bytes, edge);
    Msg r = ReadOnly(input.data, input.size);
    std::unique_ptr<Fenced<UserCmd>> old(new Fenced<UserCmd>(base, edge));
    for (size_t i = 0; i < cmds.size(); ++i)
    {
        Fenced<UserCmd> got(edge);
        if (!old->guard.ok || !got.guard.ok || !old->guard.MakeReadOnly())
            return "no fenced pages";
        MSG_ReadDeltaUsercmd(&r, key, old->Get(), got.Get());
        const UserCmd &c = *got.Get();
        if ((uint32_t)c.buttons >= (1u << 28) || c.weapon >= 128 || c.offHandIndex >= 128)
            return "command " + std::to_string(i) + " kept a value it can not hold";
        if (!damaged && memcmp(&c, &cmds[i], sizeof(c)))
            return "the good command " + std::to_string(i) + " came back wrong";
        old.reset(new Fenced<UserCmd>(c, edge));
    }
    if (!damaged && (r.overflowed || r.readCount != msg.curSize))
        return "the good run did not read to its end";
    return "";
}
}   // namespace psdamage
