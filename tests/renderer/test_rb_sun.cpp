// The sun's visibility through its occlusion queries and the fallback, the
// flare's fade and size, the glare and blind quad, and the queries' life
// through start-up calibration and a lost device.
#include <math.h>

#include "renderer/r_local.h"
#include "tests/renderer/rb_sun_test.h"

namespace
{
using rbsuntest::Answer;
using rbsuntest::SunTest;

// Index 0 matches the 0 that the tests pass to RB_DrawSunEffects and RB_QuerySunVisibility, so
// this is the record those calls read and change.
SunQueryState &Record()
{
    return r_sunQueryState[0];
}

// Five frames are numbered from 0. The two queries take turns, so the one issued in frame 0 is
// read in frame 2, just before it is issued again, and the one from frame 1 is read in frame 3.
TEST_F(SunTest, WithOneFrameInFlightAQueryIsReadTwoFramesAfterItsIssue)
{
    // A full quad counts as 256 pixels in this fixture, so 128 must come out as a visibility of
    // 0.5.
    defaultAnswer.pixels = 128;
    IDirect3DQuery9 *first = Record().queries[0];
    IDirect3DQuery9 *second = Record().queries[1];
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // One frame in flight needs two queries, so the third slot has to stay empty.
    ASSERT_EQ(nullptr, Record().queries[2]);
    SunFrame();
    SunFrame();
    // After two frames no query is old enough to read, so the visibility still has its starting
    // value.
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(0.0f, Record().visibility);
    SunFrame();
    EXPECT_FLOAT_EQ(0.5f, Record().visibility);
    SunFrame();
    SunFrame();
    EXPECT_EQ((std::vector<unsigned>{2, 4}), ReadFrames(first));
    EXPECT_EQ((std::vector<unsigned>{3}), ReadFrames(second));
    // Each frame issues the query around its quad.
    EXPECT_EQ(10, Count("Issue 9 "));
}

// A reading that failed, or claims more pixels than the calibrated quad can
// give, keeps the previous visibility; the next good one is taken again.
TEST_F(SunTest, AFailedOrImpossibleReadingKeepsThePreviousVisibility)
{
    // Each case starts from a visibility of 0.5, so a row that expects 0.5 is one whose reading is
    // refused. 256 is the limit: 256 / 256 gives 1.0 and 257 is refused, while 64 gives 0.25 and a
    // true 0 is taken as 0.0.
    const struct
    {
        Answer answer;
        float visibility;
    } cases[] = {
        {{D3DERR_DEVICELOST, 0}, 0.5f}, {{E_FAIL, 0}, 0.5f},   {{S_OK, 0xFFFFFFFFu}, 0.5f},
        {{S_OK, 257}, 0.5f},            {{S_OK, 256}, 1.0f},   {{S_OK, 64}, 0.25f},
        {{S_OK, 0}, 0.0f},              {{S_FALSE, 0}, 0.5f},   // never answered: given up after a while
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hr " << std::hex << c.answer.hr << " pixels " << std::dec
                                        << c.answer.pixels);
        // A mark left from the previous case would make the first frame read a query that this
        // case never issued.
        for (SunQueryState &record : r_sunQueryState)
            memset(record.queryIssued, 0, sizeof(record.queryIssued));
        // Counting from 0 again makes the first frame issue queries[0], the one that gets the
        // case's answer.
        rb_frame.backEndFrameCount = 0;
        Record().visibility = 0.5f;
        answers.clear();
        // Only queries[0] gets the case's answer. queries[1] falls back to the default of 32
        // pixels, which tells the two readings apart.
        answers[Record().queries[0]] = c.answer;
        defaultAnswer = {S_OK, 32};
        SunFrame();
        SunFrame();
        SunFrame();
        EXPECT_FLOAT_EQ(c.visibility, Record().visibility);
        EXPECT_EQ(0, Record().queryInvalid);
        // The fourth frame reads queries[1]: 32 / 256 = 0.125. This shows that one bad reading
        // does not stop the later ones.
        SunFrame();
        EXPECT_FLOAT_EQ(0.125f, Record().visibility);
    }
}

// With a fade-in of 1000 ms each millisecond adds 0.001. The first frame adds 0.01, the step from
// 5000 to 5100 adds 0.1, and the step back to 4000 counts as 10 ms again and adds 0.01, which
// makes 0.12.
TEST_F(SunTest, TheFirstFrameAndATimeThatWentBackUseTenMilliseconds)
{
    world.sun.flareFadeInMs = 1000;
    Record().visibility = 1.0f;
    Record().sunDot = 1.0f;
    source->sceneDef.time = 5000;
    RB_DrawSunEffects(0, 1.0f);
    EXPECT_FLOAT_EQ(0.01f, Record().flareFade);
    source->sceneDef.time = 5100;
    RB_DrawSunEffects(0, 1.0f);
    EXPECT_FLOAT_EQ(0.11f, Record().flareFade);
    source->sceneDef.time = 4000;
    RB_DrawSunEffects(0, 1.0f);
    EXPECT_FLOAT_EQ(0.12f, Record().flareFade);
    // The stored time follows the clock backwards too, so the next frame is measured from 4000 and
    // not from the later time.
    EXPECT_EQ(4000, Record().lastTime);
}

// The flare's size and grey level from the angle to the sun; a fade-in time
// of 0 follows the visibility at once. The glare quad is left out so that the
// flare's corners stay in the tessellation buffers.
TEST_F(SunTest, TheFlareGrowsFromItsLeastAngleToItsFullHalfSize)
{
    SetCodeMaterial("$glare_blind", nullptr);
    world.sun.flareFadeInMs = 0;
    // The f column is (sunDot - 0.5) / 0.4, held at 1 from 0.9 upwards: 0.7 gives 0.5. The half
    // size runs linearly with it, 60 at 0.5 and 110 at 1, which puts its start at 10. At exactly
    // 0.5 nothing is drawn yet.
    const struct
    {
        float sunDot;
        bool drawn;
        float halfSize;
        float f;
    } cases[] = {
        {0.4f, false, 0, 0}, {0.5f, false, 0, 0}, {0.7f, true, 60.0f, 0.5f}, {0.9f, true, 110.0f, 1.0f},
        {1.0f, true, 110.0f, 1.0f},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.sunDot);
        // Fade and time are both cleared, so that no case inherits the fade of the one before it.
        Record().flareFade = 0.0f;
        Record().lastTime = 0;
        Record().visibility = 0.8f;
        Record().sunDot = c.sunDot;
        faked3d::ClearCalls();
        RB_DrawSunEffects(0, 1.0f);
        EXPECT_EQ(c.drawn ? 1 : 0, Count("DrawIndexedPrimitive"));
        // Outside the angle the fade stays at 0 even though the visibility is 0.8. Inside it, the
        // fade reaches 0.8 in a single frame.
        EXPECT_FLOAT_EQ(c.drawn ? 0.8f : 0.0f, Record().flareFade);
        // Without a draw the tessellation buffer does not hold a flare of this case, so there are
        // no corners to compare.
        if (!c.drawn)
            continue;
        const GfxVertex *v = tess.verts;
        EXPECT_FLOAT_EQ(c.halfSize / 640.0f, v[0].xyzw[0]);
        EXPECT_FLOAT_EQ(c.halfSize / 480.0f, v[0].xyzw[1]);
        EXPECT_FLOAT_EQ(-c.halfSize / 640.0f, v[2].xyzw[0]);
        EXPECT_FLOAT_EQ(-c.halfSize / 480.0f, v[2].xyzw[1]);
        EXPECT_FLOAT_EQ(0.5f - 0.0005f, v[0].xyzw[2]);
        // The brightness is in the colour channels and alpha stays full. For f = 0.5 the level is
        // 0.8 x 0.5 x 255 = 102, so the colour is 0xFF666666; for f = 1 it is 204, so 0xFFCCCCCC.
        const uint32_t grey = (uint32_t)lroundf(0.8f * c.f * 255.0f);
        EXPECT_EQ(0xFF000000u | grey << 16 | grey << 8 | grey, v[0].color);
        EXPECT_EQ(0x3FFE7F7Fu, v[0].normal);
    }
}

TEST_F(SunTest, BlindAndGlareFadeTowardsTheVisibleSunAndDrawOneQuad)
{
    GfxSunSettings &sun = world.sun;
    // Without the flare, the glare and blind quad is the only draw, and tess.verts[0] is certain
    // to be one of its corners.
    sun.flareMaterial = nullptr;
    sun.blindMinCos = 0.5f;
    sun.blindMaxCos = 0.9f;
    sun.blindMaxDarken = 0.5f;
    sun.blindFadeInMs = 100;
    sun.blindFadeOutMs = 100;
    sun.glareMinCos = 0.5f;
    sun.glareMaxCos = 0.9f;
    sun.glareMaxLighten = 1.0f;
    sun.glareFadeInMs = 0;
    sun.glareFadeOutMs = 0;
    Record().visibility = 1.0f;
    // The record has no earlier time, so this frame counts as 10 ms. If it counted as 1000 ms, the
    // blind fade would be complete at once.
    source->sceneDef.time = 1000;
    RB_DrawSunEffects(0, 1.0f);
    // 10 ms of a 100 ms fade-in: blind 0.1 x 0.5; glare jumps to 1.
    EXPECT_FLOAT_EQ(0.1f, Record().blindFade);
    EXPECT_FLOAT_EQ(1.0f, Record().glareFade);
    // One vertex colour carries both effects: the glare, 1.0 x 1.0, in the colour channels and the
    // blind, 0.1 x 0.5 = 0.05, in alpha.
    const float color[4] = {1.0f, 1.0f, 1.0f, 0.05f};
    EXPECT_EQ(R_PackColorBgra(color), tess.verts[0].color);
    EXPECT_EQ(1, Count("DrawIndexedPrimitive"));
}

TEST_F(SunTest, TheFallbackMeasuresTheSquareOnScreenAndTracesOnlyWhenSomeIsSeen)
{
    // The trace hook below captures nothing, so it can reach these values only because they are
    // static.
    static int traces;
    static int answer;
    static int hintSeen;
    RB_SetSunSightTraceForTest([](int hint, const float *, const float *end) {
        ++traces;
        hintSeen = hint;
        // The trace must end 262144 units out in the sun's direction, whichever way that points.
        EXPECT_NEAR(262144.0f, sqrtf(end[0] * end[0] + end[1] * end[1] + end[2] * end[2]), 1.0f);
        return answer;
    });
    // With its queries gone, the record has nothing to issue or read, and SunFrame measures
    // through the fallback.
    R_ReleaseSunQueries();
    // vidConfig is global, so the whole structure is saved here and put back at the end for the
    // tests that follow.
    const DisplayConfig savedConfig = vidConfig;
    vidConfig.displayWidth = 640;
    vidConfig.displayHeight = 480;
    // (h, h, 0) is a unit direction 45 degrees off the view's forward axis. It puts the sun's
    // centre on the edge of the screen, so half of the square is seen and the visibility is 0.5.
    const float h = sqrtf(0.5f);
    // A blocker of 0 means a clear line of sight, and any other value hides the sun completely.
    // The last two directions, behind the view and at right angles to it, leave nothing of the
    // square on screen, so they must give 0 without a trace.
    const struct
    {
        float dir[3];
        int blocker;
        float visibility;
        int traces;
    } cases[] = {
        {{1, 0, 0}, 0, 1.0f, 1},  {{1, 0, 0}, 7, 0.0f, 1},   {{h, h, 0}, 0, 0.5f, 1},
        {{-1, 0, 0}, 0, 0.0f, 0}, {{0, 1, 0}, 0, 0.0f, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dir[0] << " " << c.dir[1] << " blocker " << c.blocker);
        memcpy(world.sun.sunDirection, c.dir, sizeof(c.dir));
        traces = 0;
        answer = c.blocker;
        // The trace must receive the old hint, 3, and its answer must then replace it: a blocker
        // of 7 is kept as the next hint, and a clear trace stores 0.
        Record().traceHint = 3;
        // No case expects 0.25, so a visibility that was not written at all shows up as a failure.
        Record().visibility = 0.25f;
        SunFrame();
        EXPECT_FLOAT_EQ(c.visibility, Record().visibility);
        EXPECT_EQ(c.traces, traces);
        if (c.traces)
        {
            EXPECT_EQ(3, hintSeen);
            EXPECT_EQ(c.blocker, Record().traceHint);
        }
    }
    EXPECT_EQ(0, Count("Issue 9 "));
    vidConfig = savedConfig;
}

// The sprite is a square of directions at infinity around the sun, its half
// side the sprite size in pixels of a 640-wide screen at an 80-degree field of
// view; a sun straight overhead takes its axes from world x instead of z.
TEST_F(SunTest, TheSunSpriteIsASquareAtInfinityAroundTheSunsDirection)
{
    world.sun.spriteMaterial = &other.material;
    // With the identity, the sprite's clip positions are its directions.
    viewParms.viewProjectionMatrix = GfxMatrix{};
    for (int i = 0; i < 4; ++i)
        viewParms.viewProjectionMatrix.m[i][i] = 1.0f;
    // The factor is tan(40 degrees) / 640, so the sprite size of 16 gives a half side of about
    // 0.02098.
    const float r = 16.0f * 0.001311093f;
    const float dirs[][3] = {{1, 0, 0}, {0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.8f, -0.6f}};
    for (const float *dir : dirs)
    {
        SCOPED_TRACE(testing::Message() << dir[0] << " " << dir[1] << " " << dir[2]);
        // The size is taken from dirs[0] because dir is a pointer, and sizeof(dir) would not cover
        // the three floats. The view's forward axis gets the same direction, which keeps the sun
        // in front.
        memcpy(world.sun.sunDirection, dir, sizeof(dirs[0]));
        memcpy(viewParms.axis[0], dir, sizeof(dirs[0]));
        faked3d::ClearCalls();
        RB_QuerySunVisibility(0);
        // The query's quad, the sprite.
        EXPECT_EQ(2, Count("DrawIndexedPrimitive"));
        float offset[4][3];
        for (int i = 0; i < 4; ++i)
        {
            const float *c = tess.verts[i].xyzw;
            // A w of 0 marks a direction and not a point, so moving the camera cannot shift the
            // sprite.
            EXPECT_EQ(0.0f, c[3]);
            for (int k = 0; k < 3; ++k)
                offset[i][k] = c[k] - dir[k];
            // The offsets must lie in the plane at right angles to the sun's direction. Each
            // corner is then r x sqrt(2), about 0.0297, from the centre.
            const float along = offset[i][0] * dir[0] + offset[i][1] * dir[1] + offset[i][2] * dir[2];
            const float length =
                sqrtf(offset[i][0] * offset[i][0] + offset[i][1] * offset[i][1] + offset[i][2] * offset[i][2]);
            EXPECT_NEAR(0.0f, along, 1e-6f);
            EXPECT_NEAR(r * sqrtf(2.0f), length, 1e-6f);
        }
        // Opposite corners, and sides at right angles.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(0.0f, offset[0][k] + offset[2][k], 1e-6f);
            EXPECT_NEAR(0.0f, offset[1][k] + offset[3][k], 1e-6f);
        }
        // This is the dot product of two neighbouring sides. Together with the equal corner
        // distances and the opposite pairs, a value of 0 makes the shape a square and not just a
        // rhombus or a rectangle.
        const float side = (offset[0][0] - offset[1][0]) * (offset[1][0] - offset[2][0]) +
                           (offset[0][1] - offset[1][1]) * (offset[1][1] - offset[2][1]) +
                           (offset[0][2] - offset[1][2]) * (offset[1][2] - offset[2][2]);
        EXPECT_NEAR(0.0f, side, 1e-6f);
    }
    // A sun behind the view draws no sprite.
    world.sun.sunDirection[0] = -1.0f;
    // The loop left its last direction in both the sun and the view axis, so all three components
    // of each are set again.
    world.sun.sunDirection[1] = world.sun.sunDirection[2] = 0.0f;
    viewParms.axis[0][0] = 1.0f;
    viewParms.axis[0][1] = viewParms.axis[0][2] = 0.0f;
    faked3d::ClearCalls();
    RB_QuerySunVisibility(0);
    // The one draw left is the query's own quad, so the visibility is still measured while the
    // sprite is skipped.
    EXPECT_EQ(1, Count("DrawIndexedPrimitive"));
}

// The visibility keeps its 0.5 and lastTime stays 0, so neither the measurement nor the fades
// touch the record when hasSun is 0.
TEST_F(SunTest, AWorldWithoutASunMeasuresAndDrawsNothing)
{
    world.sun.hasSun = 0;
    Record().visibility = 0.5f;
    SunFrame();
    SunFrame();
    SunFrame();
    EXPECT_EQ(0, Count("Issue"));
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
    EXPECT_EQ(0.5f, Record().visibility);
    EXPECT_EQ(0, Record().lastTime);
}

TEST_F(SunTest, UnderThePixelCostMeasurementTheQuadDrawsWithoutAQuery)
{
    // Three frames for each mode are enough for a reading to fall due, had a query been issued in
    // the first of them.
    for (int mode : {1, 2})
    {
        rb_pixelCost.mode = mode;
        SunFrame();
        SunFrame();
        SunFrame();
    }
    rb_pixelCost.mode = 0;
    EXPECT_TRUE(ReadFrames(Record().queries[0]).empty());
    EXPECT_TRUE(ReadFrames(Record().queries[1]).empty());
    // The marks must stay clear, or a frame after the measurement would wait for an answer to a
    // query that was never issued.
    EXPECT_EQ(0, Record().queryIssued[0]);
    EXPECT_EQ(0, Record().queryIssued[1]);
}

// Mid-fade, the device is lost and reset: the queries are made again with
// nothing issued, the fades go on from where they were, and the new queries
// are read once they have been issued.
TEST_F(SunTest, ALostDeviceCycleMidFadeMakesTheQueriesAgain)
{
    // The recovery below needs the device event. If no render thread has been started yet, one is
    // spawned with an empty function.
    if (!Sys_GetEventHandle(EVENT_DEVICE_USABLE))
    {
        ASSERT_TRUE(Sys_SpawnRenderThread([](unsigned) {}));
    }
    Sys_ResetEvent(EVENT_DEVICE_USABLE);
    defaultAnswer.pixels = 256;
    // Four frames get past the two-frame delay, so that 256 of 256 pixels have been read and the
    // fade has begun.
    for (int i = 0; i < 4; ++i)
        SunFrame(100);
    ASSERT_FLOAT_EQ(1.0f, Record().visibility);
    const float fade = Record().flareFade;
    // A fade strictly between 0 and 1 is needed here: at either end, going on could not be told
    // from starting again or from being finished.
    ASSERT_GT(fade, 0.0f);
    ASSERT_LT(fade, 1.0f);
    ASSERT_NE(nullptr, r_coronaState[0].active[0].depthQueries[0]);

    // The time is kept because source is pointed at the global state again after the recovery and
    // needs its clock back.
    const int time = source->sceneDef.time;
    R_ReleaseLostDevice();
    R_ReleaseDeviceResources();
    EXPECT_EQ(nullptr, Record().queries[0]);
    EXPECT_EQ(nullptr, r_coronaState[0].active[0].depthQueries[0]);
    ASSERT_TRUE(R_RecoverLostDevice());
    ASSERT_NE(nullptr, Record().queries[0]);
    ASSERT_NE(nullptr, Record().queries[1]);
    // A mark that survived the reset would have the new query read before its first issue.
    EXPECT_EQ(0, Record().queryIssued[0]);
    EXPECT_EQ(0, Record().queryIssued[1]);
    EXPECT_NE(nullptr, r_coronaState[0].active[0].depthQueries[0]);
    EXPECT_NE(nullptr, r_coronaState[0].candidates[15].totalQueries[1]);

    source = &gfxCmdBufSourceState;
    source->renderTargetWidth = 640;
    source->renderTargetHeight = 480;
    // With the old time restored, the next frame is a step of 100 ms and the fade grows by 0.1. A
    // clock that went back would count as 10 ms only.
    source->sceneDef.time = time;
    reads.clear();
    SunFrame(100);
    EXPECT_TRUE(reads.empty());
    EXPECT_FLOAT_EQ(1.0f, Record().visibility);
    EXPECT_FLOAT_EQ(fade + 0.1f, Record().flareFade);
    SunFrame(100);
    // The third frame after the reset is the first to read. An answer of 0 pixels sets that
    // reading apart from the visibility of 1.0 kept until then.
    defaultAnswer.pixels = 0;
    SunFrame(100);
    EXPECT_EQ(1u, reads.size());
    EXPECT_EQ(0.0f, Record().visibility);
}

// Start-up measures a 16 x 16 quad; no pixels switch every record to the
// fallback with the message.
class SunCalibrationTest : public rdevicetest::DeviceTest
{
};

TEST_F(SunCalibrationTest, AFailedCalibrationPrintsItsMessageAndLeavesTheFallback)
{
    const struct
    {
        DWORD pixels;
        bool queries;
    } cases[] = {{0, false}, {200, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.pixels);
        // The pixel count has to be scripted before R_Init, because the calibration runs inside
        // it.
        faked3d::GetScript().occlusionPixels = c.pixels;
        // Clearing the console keeps a message from the previous case from being found in this
        // one.
        testconsole::g_console.clear();
        R_Init();
        ASSERT_NE(nullptr, r_dx.device);
        const std::string message =
            "Sun sprite occlusion query calibration failed; reverting to low-quality sun visibility test";
        EXPECT_EQ(!c.queries, rdevicetest::FirstMissingInOrder({message}).empty());
        EXPECT_EQ(c.pixels, r_sunCalibratedPixels);
        // Even after a good calibration only record 0 has queries; the other records stay empty.
        for (const SunQueryState &record : r_sunQueryState)
            EXPECT_EQ(c.queries && &record == &r_sunQueryState[0], record.queries[0] != nullptr);
        // Made again with the device's resources only while they measure.
        R_ReleaseDeviceResources();
        ASSERT_TRUE(R_CreateDeviceResources());
        EXPECT_EQ(c.queries, r_sunQueryState[0].queries[0] != nullptr);
        // Shutting down inside the loop makes the next case start up, and calibrate, from the
        // beginning.
        R_Shutdown(true);
    }
    // The calibration result is global, so it is cleared for the tests that follow.
    R_SetSunCalibrationForTest(0, false);
}
} // namespace

namespace
{
// The dvars hold user units and the world holds what the renderer uses: a full size of 1200
// becomes a half size of 600, 60 degrees becomes a cosine of 0.5, 2.5 seconds become 2500 ms, and
// a yaw of 90 degrees points along +y. The flare's fade-in and the sprite size are not set here,
// so their checks cover the values the dvars already have.
TEST_F(SunTest, TheWorldsSunComesFromTheSunDvars)
{
    Dvar_SetFromString(Dvar_FindVar("r_sunflare_max_size"), "1200", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(Dvar_FindVar("r_sunflare_max_angle"), "60", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(Dvar_FindVar("r_sunblind_fadeout"), "2.5", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(Dvar_FindVar("r_sun_fx_position"), "0 90 0", DVAR_SOURCE_CONSOLE);
    GfxWorld loaded = {};
    R_SetSunFromDvars(&loaded);
    const GfxSunSettings &sun = loaded.sun;
    EXPECT_EQ(1, sun.hasSun);
    EXPECT_FLOAT_EQ(600.0f, sun.flareMaxHalfSize);
    EXPECT_FLOAT_EQ(0.5f, sun.flareMaxCos);
    EXPECT_EQ(2500, sun.blindFadeOutMs);
    EXPECT_EQ(1000, sun.flareFadeInMs);
    EXPECT_FLOAT_EQ(16.0f, sun.spriteSize);
    EXPECT_NEAR(0.0f, sun.sunDirection[0], 1e-6f);
    EXPECT_NEAR(1.0f, sun.sunDirection[1], 1e-6f);
    EXPECT_NEAR(0.0f, sun.sunDirection[2], 1e-6f);
}
} // namespace
