// Wind: the dvars, the channels built from the global vector and the jitter
// table, the grass springs, the gust effectors near the viewer, the values the
// renderer reads, and the divisors a level's dvars could set to zero.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "client/client.h"
#include "core/com_main.h"
#include "core/com_random.h"
#include "gameshared/gameshared.h"

namespace
{
// The dvars that the fixture puts back before and after each test. A wind dvar that a test changes
// has to be listed here, or its value carries over into later tests.
const char *const kWindDvars[] = {
    "wind_global_vector",    "wind_global_low_altitude", "wind_global_hi_altitude",  "wind_global_low_strength_percent",
    "wind_leaf_scale",       "wind_grass_gustinterval",  "wind_grass_scale",         "wind_grass_tension",
    "wind_grass_gust_speed", "wind_grass_gust_radius",   "wind_grass_gust_strength", "wind_grass_gust_distance",
    "wind_debug_display",
};

void Set(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// Walks the inputs as one run of floats from the first leaf value to lowStrength. This relies on
// the struct's layout: leaf comes first, lowStrength last, and each member between is made of
// float-sized values. A member added outside that span would go unchecked.
bool AllInputsFinite(const WindInputs &in)
{
    const float *f = &in.leaf[0][0];
    // One past lowStrength, so that the last field is tested too.
    const float *end = &in.lowStrength + 1;
    for (; f < end; ++f)
    {
        // The gust count is not a float, so its bits must not be judged as one.
        if ((const void *)f == (const void *)&in.gustCount)
            continue;
        if (!isfinite(*f))
            return false;
    }
    return true;
}

class WindTest : public ::testing::Test
{
protected:
    // Gives every test the same start: default dvars, a client that is not paused, a fixed viewer,
    // a fixed seed and cleared renderer inputs.
    void SetUp() override
    {
        // Registration has to come before the loop, which passes what it finds by name straight to
        // the reset.
        BG_RegisterDvars();
        for (const char *name : kWindDvars)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        if (!cl_paused)
            cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "Pause the client");
        Dvar_SetInt(cl_paused, 0, DVAR_SOURCE_INTERNAL);
        // The viewer stands at (1000, -500, 64) facing +y. The gust and debug line positions
        // expected below are worked out from these numbers.
        CG_SetViewStandIn(Vec3{1000.0f, -500.0f, 64.0f}, Vec3{0.0f, 1.0f, 0.0f});
        // Gust placement draws from this generator, so a fixed seed makes it repeat from run to
        // run.
        Com_RandomSeed(0x89abcdef);
        *R_GetWindInputs() = WindInputs{};
    }
    void TearDown() override
    {
        for (const char *name : kWindDvars)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        CL_ResetDebugLineStandIn(false, false, CL_DEBUG_LINE_POOL_CAPACITY);
    }
    // Returns a reference to the live inputs, so a test that holds on to it sees the values of
    // each later update.
    const WindInputs &In() { return *R_GetWindInputs(); }
};

TEST_F(WindTest, DvarsRegisterWithTheirDefaultsAndFlags)
{
    struct Row
    {
        const char *name;
        const char *value;
        uint16_t flags;
    };
    const Row rows[] = {
        {"wind_global_vector", "1 0 0", 0x1008},     {"wind_global_low_altitude", "0", 0x1008},
        {"wind_global_hi_altitude", "0", 0x1008},    {"wind_global_low_strength_percent", "1", 0x1008},
        {"wind_leaf_scale", "176", 0x1008},          {"wind_grass_gustinterval", "250", 0x1008},
        {"wind_grass_scale", "10000", 0x1008},       {"wind_grass_tension", "0.001", 0x1008},
        {"wind_grass_gust_speed", "1", 0x1008},      {"wind_grass_gust_radius", "400", 0x1008},
        {"wind_grass_gust_strength", "0.5", 0x1008}, {"wind_grass_gust_distance", "2000", 0x1008},
        {"wind_debug_display", "0", 0x1088},
    };
    for (const Row &row : rows)
    {
        const Dvar *dvar = Dvar_FindVar(row.name);
        ASSERT_NE(dvar, nullptr) << row.name;
        // Only the bits in the mask are compared; any other flag may be set without failing the
        // test.
        EXPECT_EQ(dvar->flags & 0x10ff, row.flags) << row.name;
        // The text is converted by the dvar's own type and domain, so numbers, vectors and
        // switches can share one table. The reset value is checked as well because the fixture
        // relies on it.
        const DvarValue expected = Dvar_StringToValue((DvarType)dvar->type, dvar->domain, row.value);
        EXPECT_TRUE(Dvar_ValuesEqual((DvarType)dvar->type, dvar->current, expected)) << row.name;
        EXPECT_TRUE(Dvar_ValuesEqual((DvarType)dvar->type, dvar->reset, expected)) << row.name;
    }
}

// The set-up, drawn again here from the C library generator in the same order:
// the 17 jitter values, then per channel the gust interval and, per axis, the
// amplitude before the frequency.
TEST_F(WindTest, InitBuildsTheChannelsFromTheJitterTableAndTheCLibraryGenerator)
{
    Set("wind_global_vector", "100 50 10");
    Wind_Init(100000);

    // Restarts the C generator with the seed the set-up is expected to use. From here each rand()
    // call must match one draw in Wind_Init; a single call more, less or out of order shifts all
    // the values after it.
    srand(32767);
    float jitter[WIND_JITTER_COUNT];
    for (float &j : jitter)
        j = (float)(rand() - 16383) * 0.000003051851f;
    const float *table = Wind_GetJitterTable();
    for (int i = 0; i < WIND_JITTER_COUNT; ++i)
    {
        EXPECT_FLOAT_EQ(table[i], jitter[i]) << i;
        EXPECT_LE(fabsf(table[i]), 0.05f);
    }
    const float global[3] = {100.0f, 50.0f, 10.0f};
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
    {
        const WindChannel &c = Wind_GetChannels()[b];
        // The retarget times are staggered over the 16 channels and already lie in the past:
        // channel 0 gets 70000 and channel 15 gets 98125. The first update therefore retargets all
        // of them.
        EXPECT_EQ(c.nextRetargetTime, 100000 + b * 1875 - 30000) << b;
        // The last gusts are staggered too, from 240 ms ago for channel 0 to 15 ms ago for channel
        // 15.
        EXPECT_EQ(c.lastGustTime, 100000 - (16 - b) * 15) << b;
        // Half of the default interval of 250 plus a random part below that half, so 125 to 249
        // ms.
        EXPECT_EQ(c.gustInterval, rand() % 125 + 125) << b;
        float lengthSq = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // Neighbouring channels share jitter values, shifted by one per axis. The index wraps
            // at 17: channel 15 on the third axis uses entry 0.
            const float v = global[k] * (1.0f + jitter[(b + k) % 17]);
            EXPECT_FLOAT_EQ(c.vector[k], v) << b << " " << k;
            lengthSq += v * v;
        }
        // Sway scales with the squared wind length over the squared leaf scale. Without jitter
        // this is (10000 + 2500 + 100) / 30976, about 0.41.
        const float s = lengthSq / (176.0f * 176.0f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(c.amplitude[k], (float)(rand() - 16383) * 0.00003051851f * s) << b << " " << k;
            EXPECT_FLOAT_EQ(c.frequency[k], (float)(rand() - 16383) * 0.00003051851f * s * 3.14159265f)
                << b << " " << k;
        }
        EXPECT_FLOAT_EQ(Wind_GetChannelVector(b).x, c.vector[0]);
    }
    // Channels run from 0 to 15; an index outside that range gives a zero vector.
    for (int channel : {-1, 16, 1000})
    {
        const Vec3 v = Wind_GetChannelVector(channel);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
}

TEST_F(WindTest, FramePublishesLeafGrassAndGlobalValues)
{
    Set("wind_global_vector", "30 40 5");
    Set("wind_global_low_altitude", "-200");
    Set("wind_global_hi_altitude", "900");
    Set("wind_global_low_strength_percent", "0.25");
    Wind_Init(5000);
    // The update changes the channels in place, so the times that decide which gusts are due have
    // to be copied first.
    WindChannel before[WIND_CHANNEL_COUNT];
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
        before[b] = Wind_GetChannels()[b];
    Wind_Update(5000);
    const WindInputs &in = In();
    int gusted = 0;
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
    {
        const WindChannel &c = Wind_GetChannels()[b];
        // Leaf sway is a sine of time in seconds times frequency, wrapped to one turn, times the
        // amplitude.
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(in.leaf[b][k], sinf(fmodf(5000 * 0.001f * c.frequency[k], 6.28318531f)) * c.amplitude[k]);
        // A channel whose gust fell due took one impulse into its spring; the others stay still.
        const bool due = 5000 >= before[b].lastGustTime + before[b].gustInterval;
        // A channel is due when its interval fits into the time since its staggered last gust.
        // Channel 15 is 15 ms past its gust and no interval is below 125, so it stays still, while
        // the early channels can be due.
        gusted += due;
        EXPECT_EQ(c.lastGustTime, due ? 5000 : before[b].lastGustTime) << b;
        if (due)
            EXPECT_GT(in.grass[b], 0.0f) << b;
        else
            EXPECT_EQ(in.grass[b], 0.0f) << b;
        EXPECT_EQ(in.grass[b], c.spring);
        EXPECT_EQ(c.nextRetargetTime, 35000);
    }
    EXPECT_GT(gusted, 0);
    EXPECT_LT(gusted, WIND_CHANNEL_COUNT);
    // Only the horizontal part counts: (30, 40) has length 50, which gives 0.6 and 0.8, and the
    // third component stays 0. The published global vector keeps its height of 5.
    EXPECT_FLOAT_EQ(in.direction[0], 0.6f);
    EXPECT_FLOAT_EQ(in.direction[1], 0.8f);
    EXPECT_EQ(in.direction[2], 0.0f);
    EXPECT_EQ(in.globalVector[2], 5.0f);
    EXPECT_EQ(in.lowAltitude, -200.0f);
    EXPECT_EQ(in.hiAltitude, 900.0f);
    EXPECT_EQ(in.lowStrength, 0.25f);
}

TEST_F(WindTest, ZeroGlobalVectorGivesZeroChannelsAndNoLeafMotion)
{
    // A zero vector has no length to normalise by. The direction has to come out as zero and not
    // as NaN.
    Set("wind_global_vector", "0 0 0");
    Wind_Init(0);
    // Two seconds in steps of 50 ms let gusts fall due on every channel, so the finite check
    // covers more than the first frame.
    for (int t = 0; t <= 2000; t += 50)
        Wind_Update(t);
    const WindInputs &in = In();
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
    {
        const Vec3 v = Wind_GetChannelVector(b);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(in.leaf[b][k], 0.0f);
    }
    EXPECT_EQ(in.direction[0], 0.0f);
    EXPECT_EQ(in.direction[1], 0.0f);
    EXPECT_TRUE(AllInputsFinite(in));
}

TEST_F(WindTest, ChangedGlobalVectorRebuildsEveryChannelOnTheNextFrame)
{
    Wind_Init(0);
    Wind_Update(0);
    Wind_Update(50);
    const float *jitter = Wind_GetJitterTable();
    // With the default vector 1 0 0 the x component of channel 3 is 1 plus jitter entry 3.
    EXPECT_FLOAT_EQ(Wind_GetChannelVector(3).x, 1.0f + jitter[3]);

    Set("wind_global_vector", "0 200 0");
    // The changed dvar is noticed by the update itself, without another Wind_Init.
    Wind_Update(100);
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
    {
        const WindChannel &c = Wind_GetChannels()[b];
        EXPECT_EQ(c.vector[0], 0.0f) << b;
        EXPECT_FLOAT_EQ(c.vector[1], 200.0f * (1.0f + jitter[(b + 1) % 17])) << b;
        EXPECT_EQ(c.nextRetargetTime, 100 + 30000) << b;   // set up at 100, then retargeted in the same frame
    }
    EXPECT_EQ(In().direction[1], 1.0f);
}

TEST_F(WindTest, GrassWithoutTensionGrowsByEveryImpulse)
{
    Set("wind_global_vector", "50 0 0");
    Set("wind_grass_tension", "0");
    Wind_Init(0);
    float previous = 0.0f;
    // The check is strict from the first frame on, so channel 0 has to have a gust due at time 0.
    // After that nothing takes from the impulse, and each step adds it to the spring.
    for (int t = 0; t <= 20000; t += 50)
    {
        Wind_Update(t);
        EXPECT_GT(In().grass[0], previous) << t;
        previous = In().grass[0];
    }
    // With the default tension the spring swings back instead.
    Set("wind_grass_tension", "0.5");
    // A new set-up clears the spring, so both halves of the test start from 0.
    Wind_Init(0);
    bool fell = false;
    previous = 0.0f;
    for (int t = 0; t <= 2000; t += 50)
    {
        Wind_Update(t);
        fell = fell || In().grass[0] < previous;
        previous = In().grass[0];
    }
    EXPECT_TRUE(fell);
}

// Between gusts a channel's spring takes its impulse and the tension pulls the impulse back;
// a channel takes a new vector when its retarget time is reached, not later.
TEST_F(WindTest, SpringStepsAndChannelsRetargetOnTime)
{
    Set("wind_global_vector", "80 0 0");
    Set("wind_grass_tension", "0.25");
    Wind_Init(0);
    Wind_Update(0);
    Wind_Update(10);
    const WindChannel before = Wind_GetChannels()[4];
    // A gust would add to the impulse and upset the two equations below, so the test stops here if
    // one is due.
    ASSERT_LT(20, before.lastGustTime + before.gustInterval);   // no gust falls due at 20
    Wind_Update(20);
    const WindChannel &after = Wind_GetChannels()[4];
    // The spring takes the old impulse first, and the tension then acts on the new spring value.
    // With spring 1 and impulse 0.4 the results are 1.4 and 0.4 - 0.25 x 1.4 = 0.05.
    EXPECT_FLOAT_EQ(after.spring, before.spring + before.impulse);
    EXPECT_FLOAT_EQ(after.impulse, before.impulse - 0.25f * (before.spring + before.impulse));

    EXPECT_EQ(after.nextRetargetTime, 30000);
    // Lands exactly on the retarget time, which separates "reached" from "passed".
    Wind_Update(30000);
    EXPECT_EQ(Wind_GetChannels()[4].nextRetargetTime, 60000);
}

TEST_F(WindTest, PausedClientLeavesTheWindAlone)
{
    Wind_Init(0);
    Wind_Update(0);
    const WindChannel before = Wind_GetChannels()[2];
    const float grass = In().grass[2];
    Dvar_SetInt(cl_paused, 1, DVAR_SOURCE_INTERNAL);
    // Both a changed vector and a time beyond the retarget at 30000 wait for this frame. A paused
    // client must act on neither, and the published vector stays at its default.
    Set("wind_global_vector", "7 7 7");
    Wind_Update(40000);
    EXPECT_EQ(Wind_GetChannels()[2].spring, before.spring);
    EXPECT_EQ(Wind_GetChannels()[2].nextRetargetTime, before.nextRetargetTime);
    EXPECT_EQ(In().grass[2], grass);
    EXPECT_EQ(In().globalVector[0], 1.0f);
    Dvar_SetInt(cl_paused, 0, DVAR_SOURCE_INTERNAL);
    // The first frame after the pause picks up the vector set during it.
    Wind_Update(40050);
    EXPECT_EQ(In().globalVector[0], 7.0f);
}

TEST_F(WindTest, GustsArePlacedUpwindOfTheViewerAndDriftWithTheWind)
{
    // The wind blows along +y, so a gust's y coordinate shows its travel and x its offset to the
    // side.
    Set("wind_global_vector", "0 100 0");
    Set("wind_grass_gust_speed", "2");
    Set("wind_grass_gust_distance", "300");
    Wind_Init(1000);
    const uint32_t seedBefore = Com_GetRandomSeed();
    Wind_Update(1000);
    EXPECT_NE(Com_GetRandomSeed(), seedBefore);   // the gusts draw from the engine generator
    const float *jitter = Wind_GetJitterTable();
    const WindInputs &in = In();
    ASSERT_EQ(in.gustCount, WIND_GUST_COUNT);
    // Gusts are moved in place, so their first positions are kept for the checks of the second
    // frame.
    WindGust first[WIND_GUST_COUNT];
    for (int i = 0; i < WIND_GUST_COUNT; ++i)
    {
        const WindGust &g = Wind_GetGusts()[i];
        first[i] = g;
        EXPECT_EQ(g.startTime, 1000);
        EXPECT_GE(g.duration, 5000);
        EXPECT_LT(g.duration, 10000);
        EXPECT_GE(g.vertical, 0.1f);
        EXPECT_LE(g.vertical, 1.0f);
        EXPECT_EQ(g.velocity[0], 0.0f);
        // Each gust moves with the jittered vector of the channel of the same number, times the
        // gust speed. At 200 units a second for 6000 ms it travels 1200 units, so it starts 600
        // upwind of the viewer, at y = -1100.
        EXPECT_FLOAT_EQ(g.velocity[1], 100.0f * (1.0f + jitter[(i + 1) % 17]) * 2.0f);
        // Behind the viewer along the wind by half the way it travels, beside it by at most the distance.
        EXPECT_NEAR(g.position[1], -500.0f - g.velocity[1] * g.duration * 0.0005f, 0.01f);
        EXPECT_LE(fabsf(g.position[0] - 1000.0f), 300.0f);
        EXPECT_FLOAT_EQ(in.gust[i][0], g.position[0]);
        // The renderer gets the inverse square of the radius, here from the default of 400.
        EXPECT_FLOAT_EQ(in.gust[i][2], 1.0f / (400.0f * 400.0f));
        EXPECT_EQ(in.gust[i][3], 0.0f);   // a new gust starts flat
    }
    // A quarter of a second later each gust has moved by a quarter of its velocity.
    Wind_Update(1250);
    for (int i = 0; i < WIND_GUST_COUNT; ++i)
    {
        const WindGust &g = Wind_GetGusts()[i];
        EXPECT_NEAR(g.position[1], first[i].position[1] + first[i].velocity[1] * 0.25f, 0.01f);
        // Strength follows half a sine wave over the gust's life, flat at both ends. With a
        // duration of 5000 the phase is about 0.157; a vertical of 1 and the default strength of
        // 0.5 then give about 0.078.
        const float phase = 250.0f / (float)g.duration * 3.14159265f;
        EXPECT_NEAR(in.gust[i][3], sinf(phase) * g.vertical * 0.5f, 1e-6f);
    }
    // Past its end a gust is placed again.
    Wind_Update(1000 + first[0].duration + 1);
    EXPECT_EQ(Wind_GetGusts()[0].startTime, 1000 + first[0].duration + 1);
}

// Dvar values within their ranges that would divide by zero: the interval's
// half rounds to 0 (a modulo by zero), a leaf scale or gust radius of 0.
TEST_F(WindTest, ZeroDivisorsLeaveTheRendererInputsFinite)
{
    struct Case
    {
        const char *dvar;
        const char *value;
    };
    const Case cases[] = {
        {"wind_grass_gustinterval", "1"},
        {"wind_leaf_scale", "0"},
        {"wind_grass_gust_radius", "0"},
    };
    for (const Case &c : cases)
    {
        // Each case starts from a non-zero wind, so a zero result cannot hide a bad division.
        Set("wind_global_vector", "300 -200 40");
        Set(c.dvar, c.value);
        Wind_Init(0);
        for (int t = 0; t <= 1000; t += 50)
            Wind_Update(t);
        EXPECT_TRUE(AllInputsFinite(In())) << c.dvar;
        // The interval is the divisor of no later step here, but it has to stay positive even when
        // half the dvar rounds to 0.
        for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
            EXPECT_GT(Wind_GetChannels()[b].gustInterval, 0) << c.dvar;
        // Puts the dvar back, so the next case runs with only its own extreme value.
        Dvar_Reset(Dvar_FindVar(c.dvar), DVAR_SOURCE_INTERNAL);
    }
    // A first frame at time 0: the cleared effectors have no duration to divide by and are placed.
    Wind_Init(0);
    Wind_Update(0);
    EXPECT_TRUE(AllInputsFinite(In()));
    // A cleared effector has duration 0. At least 5000 shows that it was really placed on that
    // frame.
    for (int i = 0; i < WIND_GUST_COUNT; ++i)
        EXPECT_GE(Wind_GetGusts()[i].duration, 5000) << i;
}

TEST_F(WindTest, DebugDisplayDrawsFromThePointFixedWhenSwitchedOn)
{
    CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
    ClDebugLinePool *pool = CL_GetClientDebugLinePool();
    Set("wind_global_vector", "10 20 30");
    Set("wind_global_hi_altitude", "800");
    Set("wind_global_low_altitude", "100");
    Set("wind_global_low_strength_percent", "0.5");
    Wind_Init(0);
    Wind_Update(0);
    // With the display off, an update adds no lines.
    EXPECT_EQ(pool->count, 0);

    Set("wind_debug_display", "1");
    Wind_Update(50);
    // One line for each of the two altitudes and two for each gust.
    ASSERT_EQ(pool->count, 2 + 2 * WIND_GUST_COUNT);
    // 100 units in front of the viewer (facing +y).
    EXPECT_EQ(pool->lines[0].start.x, 1000.0f);
    // 100 in front of the viewer's y of -500.
    EXPECT_EQ(pool->lines[0].start.y, -400.0f);
    EXPECT_EQ(pool->lines[0].start.z, 800.0f);
    // The high line shows the full wind vector: 800 + 30 = 830. The low one is scaled by the low
    // strength, so its x ends at 1000 + 10 x 0.5 = 1005.
    EXPECT_EQ(pool->lines[0].end.z, 830.0f);
    EXPECT_EQ(pool->lines[1].start.z, 100.0f);
    EXPECT_EQ(pool->lines[1].end.x, 1005.0f);

    // Emptied so that the first line read below belongs to the next frame.
    pool->count = 0;
    // Moves and turns the viewer. If the point were worked out again, the line would start at y =
    // 0.
    CG_SetViewStandIn(Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f});
    Wind_Update(100);
    ASSERT_GT(pool->count, 0);
    EXPECT_EQ(pool->lines[0].start.y, -400.0f);   // still where it was fixed
}
}   // namespace
