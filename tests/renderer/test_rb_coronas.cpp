// Light coronas on a world list: candidates, promotion, the freeing of an
// active corona that shows nothing, the pair of queries behind a reading and
// the reuse of the query slots.
#include "tests/renderer/rb_sun_test.h"

namespace
{
using rbsuntest::Answer;

// Drives the corona pass frame by frame against the fake device. A test sets up lights, stores
// what each query will answer, runs CoronaFrame and then inspects the slots through State(). Both
// the world and the slots point into the lights vector, so it must not be resized once a slot
// holds a light.
class CoronaTest : public rbsuntest::SunTest
{
protected:
    // Call again after any change of the light count: assign can move the storage, and the world
    // keeps a raw pointer to it. A count of 0 gives the world a null array.
    void UseLights(int count)
    {
        lights.assign((size_t)count, CoronaLight{{100.0f, 0.0f, 0.0f}, 5.0f, {1.0f, 0.5f, 0.0f}, 1.0f});
        world.coronas = lights.empty() ? nullptr : lights.data();
        world.coronaCount = count;
    }

    // Every query of the slot answers: depth-tested a pixels, untested b.
    void SetReading(const CoronaSlot &slot, Answer depth, Answer total)
    {
        // Answers are stored by query pointer, so a query created after this call has none.
        // Entries without a query are skipped, since fewer than R_CORONA_QUERY_SLOTS may exist.
        for (int i = 0; i < R_CORONA_QUERY_SLOTS; ++i)
        {
            if (slot.depthQueries[i])
                answers[slot.depthQueries[i]] = depth;
            if (slot.totalQueries[i])
                answers[slot.totalQueries[i]] = total;
        }
    }

    void SetAllReadings(DWORD depth, DWORD total)
    {
        for (const CoronaSlot &slot : State().active)
            SetReading(slot, {S_OK, depth}, {S_OK, total});
        for (const CoronaSlot &slot : State().candidates)
            SetReading(slot, {S_OK, depth}, {S_OK, total});
    }

    // Time advances before the pass so that the slots age in this frame. The frame count, which
    // picks the query slot, advances only afterwards, so checks after the call see the count of
    // the next frame.
    void CoronaFrame(int dtMs = 10)
    {
        source->sceneDef.time += dtMs;
        source->viewParms = &viewParms;
        RB_DrawCoronas(0);
        ++rb_frame.backEndFrameCount;
    }

    static CoronaState &State() { return r_coronaState[0]; }

    // Gives -1 for a slot without a light.
    int LightIndex(const CoronaSlot &slot) const { return slot.light ? (int)(slot.light - lights.data()) : -1; }

    std::vector<CoronaLight> lights;
};

TEST_F(CoronaTest, ACandidateNeverSeenInItsFirst200MsIsDroppedAndTheNextLightsAreTried)
{
    UseLights(40);
    CoronaFrame();
    ASSERT_EQ(16, State().candidateCount);
    // The search starts after light 0, so the first 16 candidates are lights 1 to 16.
    EXPECT_EQ(1, LightIndex(State().candidates[0]));
    EXPECT_EQ(16, LightIndex(State().candidates[15]));
    for (int frame = 2; frame <= 20; ++frame)
        CoronaFrame();
    EXPECT_EQ(16, State().candidateCount);
    // Twenty frames of 10 ms make exactly 200, which is still kept; the 21st frame takes the age
    // past the limit.
    EXPECT_EQ(200, State().candidates[0].ageMs);
    CoronaFrame();
    EXPECT_EQ(0, State().candidateCount);
    EXPECT_EQ(0, State().activeCount);
    // The dropped places are refilled one frame later, and the search goes on from light 17
    // instead of trying 1 to 16 again.
    CoronaFrame();
    EXPECT_EQ(16, State().candidateCount);
    EXPECT_EQ(17, LightIndex(State().candidates[0]));
    EXPECT_EQ(32, LightIndex(State().candidates[15]));
}

TEST_F(CoronaTest, AVisibleCandidateIsPromotedAfter200MsAndFadesIn)
{
    UseLights(40);
    SetAllReadings(100, 100);
    for (int frame = 1; frame <= 21; ++frame)
        CoronaFrame();
    EXPECT_EQ(16, State().activeCount);
    EXPECT_EQ(0, State().candidateCount);
    const CoronaSlot &first = State().active[0];
    EXPECT_EQ(1, LightIndex(first));
    EXPECT_EQ(1.0f, first.target);
    EXPECT_TRUE(first.everVisible);
    // Read from the third frame on, 0.1 a frame from then.
    EXPECT_NEAR(1.0f, first.current, 1e-5f);
    // The active slots keep their own queries, none issued at the promotion.
    EXPECT_NE(nullptr, first.depthQueries[0]);
    CoronaFrame();
    EXPECT_EQ(16, State().candidateCount);
    EXPECT_EQ(17, LightIndex(State().candidates[0]));
}

// With all 16 active slots full, the first one (in order) whose reading was
// nothing goes, and only one a frame.
TEST_F(CoronaTest, WithSixteenActiveOneZeroReadingIsFreedPerFrame)
{
    UseLights(16);
    for (int i = 0; i < R_CORONA_SLOTS; ++i)
    {
        CoronaSlot &slot = State().active[i];
        slot.inUse = true;
        slot.light = &lights[(size_t)i];
        // Only slot 0 shows anything, so slot 1 is the first that may be freed.
        slot.target = slot.current = i == 0 ? 0.5f : 0.0f;
        slot.everVisible = true;
    }
    State().activeCount = 16;
    CoronaFrame();
    EXPECT_EQ(15, State().activeCount);
    EXPECT_TRUE(State().active[0].inUse);
    EXPECT_FALSE(State().active[1].inUse);
    EXPECT_TRUE(State().active[2].inUse);
    // This frame starts with 15 active, so there is no need for room and slot 2 stays although it
    // shows nothing too.
    CoronaFrame();
    EXPECT_EQ(15, State().activeCount);
    EXPECT_TRUE(State().active[2].inUse);
}

TEST_F(CoronaTest, AReadingNeedsBothQueriesAndNoMoreDepthTestedThanDrawnPixels)
{
    UseLights(1);
    // The first three rows are no valid reading (60 of 50, then a failure of either query) and
    // leave the target at 0.5. The others give 10 / 40 = 0.25, 50 / 50 = 1, and 0 of 0 counts as 0
    // without a division.
    const struct
    {
        Answer depth;
        Answer total;
        float target;
    } cases[] = {
        {{S_OK, 60}, {S_OK, 50}, 0.5f},   {{D3DERR_DEVICELOST, 0}, {S_OK, 50}, 0.5f},
        {{S_OK, 10}, {E_FAIL, 0}, 0.5f},  {{S_OK, 10}, {S_OK, 40}, 0.25f},
        {{S_OK, 50}, {S_OK, 50}, 1.0f},   {{S_OK, 0}, {S_OK, 0}, 0.0f},
    };
    CoronaSlot &slot = State().active[0];
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.depth.pixels << " of " << c.total.pixels);
        slot.inUse = true;
        slot.light = &lights[0];
        // Set again for each case, to a value that no valid reading in the table yields, so an
        // untouched target can be told from a new one.
        slot.target = 0.5f;
        memset(slot.issued, 0, sizeof(slot.issued));
        slot.issued[0] = 1;
        rb_frame.backEndFrameCount = 0;
        SetReading(slot, c.depth, c.total);
        RB_QueryCorona(&slot);
        EXPECT_FLOAT_EQ(c.target, slot.target);
        EXPECT_EQ(1, slot.issued[0]);
    }
    // A slot whose queries are gone measures nothing.
    IDirect3DQuery9 *kept = slot.depthQueries[1];
    slot.depthQueries[1] = nullptr;
    // Frame 1 comes round to query slot 1, the one just emptied.
    rb_frame.backEndFrameCount = 1;
    slot.target = 0.5f;
    RB_QueryCorona(&slot);
    // Unlike a failed reading, which keeps the old target, a missing query drops it to 0.
    EXPECT_EQ(0.0f, slot.target);
    slot.depthQueries[1] = kept;
}

TEST_F(CoronaTest, EachQueryIsReusedOnlyAfterTwiceTheFramesInFlight)
{
    // Must come before SetAllReadings, whose answers belong to the queries that exist at that
    // moment.
    UseFramesInFlight(2);
    UseLights(1);
    SetAllReadings(5, 10);
    for (int frame = 0; frame < 9; ++frame)
        CoronaFrame();
    const CoronaSlot &slot = State().candidates[0];
    // With a single light the search wraps round to index 0.
    ASSERT_EQ(0, LightIndex(slot));
    // Issued at frame f into slot (f + 1) mod 4, read in the frame that
    // comes round to that slot.
    EXPECT_EQ((std::vector<unsigned>{1, 5}), ReadFrames(slot.depthQueries[1]));
    EXPECT_EQ((std::vector<unsigned>{1, 5}), ReadFrames(slot.totalQueries[1]));
    EXPECT_EQ((std::vector<unsigned>{2, 6}), ReadFrames(slot.depthQueries[2]));
    EXPECT_EQ((std::vector<unsigned>{4, 8}), ReadFrames(slot.depthQueries[0]));
    // Two frames in flight use four query pairs, 0 to 3.
    EXPECT_EQ(nullptr, slot.depthQueries[4]);
    EXPECT_FLOAT_EQ(0.5f, slot.target);
}

TEST_F(CoronaTest, AWorldWithoutCoronaLightsAddsNoCandidatesAndDrawsNothing)
{
    UseLights(0);
    CoronaFrame();
    // A second frame would show a query or draw that lags one frame behind.
    CoronaFrame();
    EXPECT_EQ(0, State().candidateCount);
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
    EXPECT_EQ(0, Count("Issue"));
}

// The sprite's brightness: the light's colour times its intensity and the
// drawn fraction, each channel rounded and held to a byte.
TEST_F(CoronaTest, TheCoronaGlowsInItsColourByIntensityAndDrawnFraction)
{
    UseLights(1);
    CoronaFrame();   // the pass keeps the view
    // Row two: 0.5 x 255 = 127.5 gives 0x80, 0.25 gives 0x40 and 0.125 gives 0x20. Row three
    // doubles red to 510, held at 0xFF, and blue to 51, 0x33. Alpha stays 0xFF throughout, even at
    // a drawn fraction of 0.
    const struct
    {
        float colour[3];
        float intensity;
        float current;
        uint32_t drawn;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f}, 1.0f, 1.0f, 0xFFFF8000u},
        {{1.0f, 0.5f, 0.25f}, 1.0f, 0.5f, 0xFF804020u},
        {{1.0f, 0.5f, 0.1f}, 2.0f, 1.0f, 0xFFFFFF33u},
        {{1.0f, 1.0f, 1.0f}, 1.0f, 0.0f, 0xFF000000u},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.intensity << " x " << c.current);
        memcpy(lights[0].color, c.colour, sizeof(c.colour));
        lights[0].intensity = c.intensity;
        CoronaSlot slot = {};
        slot.inUse = true;
        slot.light = &lights[0];
        slot.current = slot.target = c.current;
        faked3d::ClearCalls();
        RB_DrawCorona(&slot, 0);
        EXPECT_EQ(1, Count("DrawIndexedPrimitive"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.drawn, tess.verts[i].color);
    }
}

TEST_F(CoronaTest, TheCoronaQuadIsScreenAlignedAndDividedByItsW)
{
    UseLights(1);
    lights[0].origin[1] = 20.0f;
    CoronaSlot slot = {};
    slot.light = &lights[0];
    source->viewParms = &viewParms;
    CoronaFrame();   // the pass keeps the view
    // Start from an empty batch, so that the quad's vertices begin at 0 and its indices need no
    // offset.
    tess.vertexCount = tess.indexCount = 0;
    RB_AddCoronaQuad(0xFF102030u, &slot, 8.0f);
    ASSERT_EQ(4, tess.vertexCount);
    // p = (20, 0, 50, 100): corners (20 +- 8 x 480 / 640, 0 +- 8) / 100.
    const float expected[4][2] = {{0.26f, 0.08f}, {0.26f, -0.08f}, {0.14f, -0.08f}, {0.14f, 0.08f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], tess.verts[i].xyzw[0]);
        EXPECT_FLOAT_EQ(expected[i][1], tess.verts[i].xyzw[1]);
        EXPECT_FLOAT_EQ((50.0f + 0.005f) / 100.0f, tess.verts[i].xyzw[2]);
        EXPECT_EQ(1.0f, tess.verts[i].xyzw[3]);
        EXPECT_EQ(0xFF102030u, tess.verts[i].color);
    }
    // Two triangles that share the edge between corners 0 and 2.
    const uint16_t order[6] = {3, 0, 2, 2, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(order[i], tess.indices[i]);
    // The quad was added but not drawn; it must not stay in the shared batch for a later test.
    tess.vertexCount = tess.indexCount = 0;
}
} // namespace
