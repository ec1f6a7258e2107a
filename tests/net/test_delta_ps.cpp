// The player state in a snapshot: the position always travels whole, the
// view angles only when the client can not keep its own, the arrays clamp to
// their widths, and random states come back through the table and every
// array, against nothing and against an older state.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "gameshared/bg_records.h"
#include "net/net.h"
#include "tests/net/test_delta_env.h"
#include "tests/net/test_delta_ps_samples.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"

namespace
{
class DeltaPlayerStateTest : public ::testing::Test
{
protected:
    void SetUp() override { deltatest::Reset(); }
};

using deltatest::Written;

// Player states are large: the tests keep them on the heap.
std::unique_ptr<PlayerState> NewState()
{
    std::unique_ptr<PlayerState> ps(new PlayerState);
    memset(ps.get(), 0, sizeof(PlayerState));
    ps->viewlocked_entNum = 1023;
    return ps;
}

std::string g_lastPrinted;

// Writes to against from, reads it back against from, and leaves what was
// printed while reading in g_lastPrinted.
std::unique_ptr<PlayerState> RoundTrip(const PlayerState *from, const PlayerState *to, Written *w)
{
    MSG_WriteDeltaPlayerstate(nullptr, &w->msg, 5000, from, to);
    EXPECT_FALSE(w->msg.overflowed);
    Msg r = w->Reader();
    std::unique_ptr<PlayerState> got = NewState();
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    MSG_ReadDeltaPlayerstate(&r, 5000, from, got.get());
    Sys_SetConsoleCapture(nullptr);
    g_lastPrinted = testconsole::g_console;
    EXPECT_FALSE(r.overflowed);
    EXPECT_EQ(r.readCount, w->msg.curSize);
    return got;
}

int ReadCount(Written &w)
{
    Msg r = w.Reader();
    EXPECT_EQ(MSG_ReadBits(&r, 1), 1);   // readOriginAndVel
    return MSG_ReadBits(&r, 8);
}

// A player standing still costs the same every snapshot: the flag, the
// count 11, one bit for the command time, 33 bits for each origin and
// velocity row, the bob cycle (10 bits: changed, non-zero, 8 bits), two
// unchanged clamp bases, the movement direction (2 bits: changed, zero) and
// one bit for each of the eight arrays.
TEST_F(DeltaPlayerStateTest, EveryDeltaSendsThePositionWhole)
{
    std::unique_ptr<PlayerState> from = NewState();
    from->commandTime = 4000;
    from->origin[0] = 1.5f;
    from->origin[1] = -300.0f;
    from->origin[2] = 12.0f;
    from->bobCycle = 77;
    std::unique_ptr<PlayerState> to(new PlayerState(*from));
    for (const PlayerState *base : {(const PlayerState *)from.get(), (const PlayerState *)to.get()})
    {
        Written w;
        std::unique_ptr<PlayerState> got = RoundTrip(base, to.get(), &w);
        EXPECT_EQ(ReadCount(w), 11);
        EXPECT_EQ(w.Bits(), 1 + 8 + 1 + 6 * 33 + 10 + 1 + 1 + 2 + 8);
        EXPECT_EQ(memcmp(got.get(), to.get(), sizeof(PlayerState)), 0);
    }
    // A change further down the table moves the count, never below 11.
    to->weaponstate = 3;
    Written w;
    RoundTrip(from.get(), to.get(), &w);
    EXPECT_EQ(ReadCount(w), 22);
}

// The view angles go only while the client can not keep its own.
TEST_F(DeltaPlayerStateTest, ViewAnglesGoOnlyUnderTheirConditions)
{
    // The count: 11 when nothing but the position goes, 101 with the roll
    // (row 100), else the row of the flag that changed.
    struct Case
    {
        const char *name;
        void (*set)(PlayerState *from, PlayerState *to);
        bool sent;
        int count;
    } cases[] = {
        {"none of them", [](PlayerState *, PlayerState *) {}, false, 11},
        {"other flag 0x2", [](PlayerState *, PlayerState *to) { to->otherFlags |= 0x2; }, true, 101},
        {"other flags without 0x2", [](PlayerState *, PlayerState *to) { to->otherFlags = 0x5; }, false, 85},
        {"teleport toggle flipped on", [](PlayerState *, PlayerState *to) { to->eFlags ^= 0x2; }, true, 101},
        {"teleport toggle flipped off", [](PlayerState *from, PlayerState *) { from->eFlags |= 0x2; }, true, 101},
        {"teleport toggle held", [](PlayerState *from, PlayerState *to) { from->eFlags |= 0x2, to->eFlags |= 0x2; },
         false, 11},
        {"view locked to entity 0", [](PlayerState *, PlayerState *to) { to->viewlocked_entNum = 0; }, true, 101},
        {"pm_type 5", [](PlayerState *, PlayerState *to) { to->pm_type = 5; }, true, 101},
        {"pm_type 4", [](PlayerState *, PlayerState *to) { to->pm_type = 4; }, false, 81},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PlayerState> from = NewState();
        from->viewangles[0] = 10.0f;
        from->viewangles[1] = 20.0f;
        from->viewangles[2] = 30.0f;
        std::unique_ptr<PlayerState> to(new PlayerState(*from));
        to->viewangles[0] = -45.0f;
        to->viewangles[1] = 90.0f;
        to->viewangles[2] = 135.0f;
        c.set(from.get(), to.get());
        Written w;
        std::unique_ptr<PlayerState> got = RoundTrip(from.get(), to.get(), &w);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got->viewangles[i], c.sent ? to->viewangles[i] : from->viewangles[i]) << i;
        EXPECT_EQ(ReadCount(w), c.count);
    }
}

// The arrays: each entry in its width, the stats in their own forms.
TEST_F(DeltaPlayerStateTest, ArraysArriveInTheirWidths)
{
    struct Case
    {
        const char *name;
        void (*set)(PlayerState *from, PlayerState *to);
        void (*check)(const PlayerState *got);
    } cases[] = {
        {"ammo 2000 arrives as 1023", [](PlayerState *, PlayerState *to) { to->ammo[127] = 2000; },
         [](const PlayerState *got) { EXPECT_EQ(got->ammo[127], 1023); }},
        {"ammo 1023 whole", [](PlayerState *, PlayerState *to) { to->ammo[0] = 1023; },
         [](const PlayerState *got) { EXPECT_EQ(got->ammo[0], 1023); }},
        {"negative ammo arrives as 0", [](PlayerState *from, PlayerState *to) { from->ammo[5] = 9, to->ammo[5] = -3; },
         [](const PlayerState *got) { EXPECT_EQ(got->ammo[5], 0); }},
        {"clip 300 arrives as 127", [](PlayerState *, PlayerState *to) { to->ammoclip[64] = 300; },
         [](const PlayerState *got) { EXPECT_EQ(got->ammoclip[64], 127); }},
        {"heat truncated", [](PlayerState *, PlayerState *to) { to->heatpercent[3] = 55.9f; },
         [](const PlayerState *got) { EXPECT_EQ(got->heatpercent[3], 55.0f); }},
        {"overheat's low bit", [](PlayerState *, PlayerState *to) { to->overheat[9] = 3; },
         [](const PlayerState *got) { EXPECT_EQ(got->overheat[9], 1); }},
        {"stats 0 .. 2 as shorts",
         [](PlayerState *, PlayerState *to) { to->stats[0] = -2, to->stats[1] = 32767, to->stats[2] = 100; },
         [](const PlayerState *got)
         {
             EXPECT_EQ(got->stats[0], -2);
             EXPECT_EQ(got->stats[1], 32767);
             EXPECT_EQ(got->stats[2], 100);
         }},
        {"stat 3 in 2 bits, stat 4 as a byte",
         [](PlayerState *, PlayerState *to) { to->stats[3] = 3, to->stats[4] = 200; },
         [](const PlayerState *got)
         {
             EXPECT_EQ(got->stats[3], 3);
             EXPECT_EQ(got->stats[4], 200);
         }},
        {"stat 5 carries its value", [](PlayerState *, PlayerState *to) { to->stats[5] = -123456789; },
         [](const PlayerState *got) { EXPECT_EQ(got->stats[5], -123456789); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PlayerState> from = NewState();
        std::unique_ptr<PlayerState> to(new PlayerState(*from));
        c.set(from.get(), to.get());
        Written w;
        std::unique_ptr<PlayerState> got = RoundTrip(from.get(), to.get(), &w);
        c.check(got.get());
    }
}

// Stat 5 alone: the flag, the mask 0x20 and its 32 bits.
TEST_F(DeltaPlayerStateTest, StatFiveAloneCostsItsMaskAndValue)
{
    std::unique_ptr<PlayerState> from = NewState();
    std::unique_ptr<PlayerState> to(new PlayerState(*from));
    Written still;
    MSG_WriteDeltaPlayerstate(nullptr, &still.msg, 0, from.get(), to.get());
    to->stats[5] = 7;
    Written w;
    MSG_WriteDeltaPlayerstate(nullptr, &w.msg, 0, from.get(), to.get());
    EXPECT_EQ(w.Bits() - still.Bits(), 6 + 32);
}

// A NaN heat never equals itself: it goes every time, as 0.
TEST_F(DeltaPlayerStateTest, NaNHeatCountsAsChanged)
{
    std::unique_ptr<PlayerState> from = NewState();
    from->heatpercent[10] = nanf("");
    std::unique_ptr<PlayerState> to(new PlayerState(*from));
    Written still;
    std::unique_ptr<PlayerState> zero = NewState();
    MSG_WriteDeltaPlayerstate(nullptr, &still.msg, 0, zero.get(), zero.get());
    Written w;
    std::unique_ptr<PlayerState> got = RoundTrip(from.get(), to.get(), &w);
    EXPECT_EQ(w.Bits() - still.Bits(), 1 + 7 + 7);
    EXPECT_EQ(got->heatpercent[10], 0.0f);
}

void ExpectDecoded(const PlayerState *from, const PlayerState *to, const PlayerState *got)
{
    EXPECT_EQ(deltaps::Mismatch(from, to, got), "");
}

// Random states, against nothing and then as a run of snapshots, each
// against the last one the client decoded.
TEST_F(DeltaPlayerStateTest, RandomStatesComeBack)
{
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        testrandom::Random rng = testrandom::Stream(20261229, "player state", (uint32_t)round);
        std::unique_ptr<PlayerState> to = NewState();
        deltaps::RandomPlayerState(rng, to.get(), 60);
        {
            Written w;
            MSG_WriteDeltaPlayerstate(nullptr, &w.msg, 5000, nullptr, to.get());
            Msg r = w.Reader();
            std::unique_ptr<PlayerState> got = NewState();
            MSG_ReadDeltaPlayerstate(&r, 5000, nullptr, got.get());
            EXPECT_FALSE(r.overflowed);
            std::unique_ptr<PlayerState> zero(new PlayerState);
            memset(zero.get(), 0, sizeof(PlayerState));
            ExpectDecoded(zero.get(), to.get(), got.get());
        }
        std::unique_ptr<PlayerState> held(new PlayerState(*to));
        for (int frame = 0; frame < 5; ++frame)
        {
            SCOPED_TRACE("frame " + std::to_string(frame));
            std::unique_ptr<PlayerState> next(new PlayerState(*held));
            deltaps::RandomPlayerState(rng, next.get(), 1 + (int)rng.Below(20));
            Written w;
            std::unique_ptr<PlayerState> got = RoundTrip(held.get(), next.get(), &w);
            ExpectDecoded(held.get(), next.get(), got.get());
            held = std::move(got);
        }
    }
}

// Hand-made streams: a count past the table, and a delta that leaves the
// position to the client's prediction.
struct Stream
{
    Written w;
    std::unique_ptr<PlayerState> from = NewState();
    std::unique_ptr<PlayerState> got = NewState();
    void Read()
    {
        Msg r = w.Reader();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        MSG_ReadDeltaPlayerstate(&r, 0, from.get(), got.get());
        Sys_SetConsoleCapture(nullptr);
        overflowed = r.overflowed != 0;
    }
    bool overflowed = false;
};

TEST_F(DeltaPlayerStateTest, CountPastTheTableOverflows)
{
    for (int lc : {157, 200, 255})
    {
        SCOPED_TRACE(lc);
        Stream s;
        s.from->ammo[1] = 9;
        MSG_WriteBits(&s.w.msg, 1, 1);
        MSG_WriteBits(&s.w.msg, lc, 8);
        for (int i = 0; i < 64; ++i)
            MSG_WriteBits(&s.w.msg, -1, 32);
        s.Read();
        EXPECT_TRUE(s.overflowed);
        EXPECT_EQ(memcmp(s.got.get(), s.from.get(), sizeof(PlayerState)), 0);
    }
    Stream s;   // 156 itself is a count the table holds
    std::unique_ptr<PlayerState> to = NewState();
    to->scriptedAnim = 5;
    MSG_WriteDeltaPlayerstate(nullptr, &s.w.msg, 0, s.from.get(), to.get());
    EXPECT_EQ(ReadCount(s.w), 156);
    s.Read();
    EXPECT_FALSE(s.overflowed);
    EXPECT_EQ(s.got->scriptedAnim, 5);
}

// Writes a delta without the position: the flag 0, a count reaching the
// command time, the new time, and no array changes.
void WriteWithoutPosition(Msg *msg, const PlayerState *from, int commandTime)
{
    int count = 0;
    const NetField *fields = MSG_GetPlayerStateFields(&count);
    std::unique_ptr<PlayerState> to(new PlayerState(*from));
    to->commandTime = commandTime;
    MSG_WriteBits(msg, 0, 1);
    MSG_WriteBits(msg, 1, 8);
    MSG_WriteDeltaField(msg, 0, from, to.get(), &fields[0], false);
    for (int i = 0; i < 8; ++i)
        MSG_WriteBits(msg, 0, 1);
}

bool PredictedAt5000(int commandTime, float origin[3], float velocity[3], int *bobCycle, int *movementDir)
{
    if (commandTime != 5000)
        return false;
    origin[0] = 1.0f, origin[1] = 2.0f, origin[2] = 3.0f;
    velocity[0] = 4.0f, velocity[1] = 5.0f, velocity[2] = 6.0f;
    *bobCycle = 7;
    *movementDir = -8;
    return true;
}

TEST_F(DeltaPlayerStateTest, PositionFromPredictionOrKeptWithAnError)
{
    struct Case
    {
        const char *name;
        MsgPredictedStateLookup lookup;
        int commandTime;
        bool found;
    } cases[] = {
        {"no client prediction yet", nullptr, 5000, false},
        {"predicted for that time", PredictedAt5000, 5000, true},
        {"nothing predicted for that time", PredictedAt5000, 4950, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        MSG_SetPredictedStateLookup(c.lookup);
        Stream s;
        s.from->commandTime = 4900;
        s.from->origin[0] = 100.0f;
        s.from->velocity[2] = -50.0f;
        s.from->bobCycle = 3;
        s.from->movementDir = 20;
        WriteWithoutPosition(&s.w.msg, s.from.get(), c.commandTime);
        s.Read();
        EXPECT_FALSE(s.overflowed);
        EXPECT_EQ(s.got->commandTime, c.commandTime);
        const bool error = testconsole::g_console.find(
                               "Unable to find the origin we sent, delta is not going to work") != std::string::npos;
        EXPECT_EQ(error, !c.found) << testconsole::g_console;
        EXPECT_EQ(s.got->origin[0], c.found ? 1.0f : 100.0f);
        EXPECT_EQ(s.got->velocity[2], c.found ? 6.0f : -50.0f);
        EXPECT_EQ(s.got->bobCycle, c.found ? 7 : 3);
        EXPECT_EQ(s.got->movementDir, c.found ? -8 : 20);
    }
    MSG_SetPredictedStateLookup(nullptr);
}

TEST_F(DeltaPlayerStateTest, ShownetFourPrintsTheStateAndItsArrays)
{
    Dvar_SetIntByName("cl_shownet", 4);
    std::unique_ptr<PlayerState> from = NewState();
    std::unique_ptr<PlayerState> to(new PlayerState(*from));
    to->stats[1] = 5;
    to->ammo[2] = 5;
    to->ammoclip[2] = 5;
    to->heatpercent[2] = 5.0f;
    to->overheat[2] = 1;
    Written w;
    RoundTrip(from.get(), to.get(), &w);
    Dvar_SetIntByName("cl_shownet", 0);
    for (const char *text : {"  0: playerstate ", "PS_STATS ", "PS_AMMO ", "PS_AMMOCLIP ", "PS_HEATPERCENT ",
                             "PS_OVERHEAT ", "origin[0]:"})
        EXPECT_NE(g_lastPrinted.find(text), std::string::npos) << text << " in " << g_lastPrinted;
    Written quiet;
    RoundTrip(from.get(), to.get(), &quiet);
    EXPECT_EQ(g_lastPrinted, "");
}
}   // namespace
