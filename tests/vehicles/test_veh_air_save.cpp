// The script curves in saved games: the block the writer makes, a block read
// back whole with its entities taken again, and damaged blocks refused with
// the pool kept.
#include <gtest/gtest.h>

#include "tests/support/curve_save_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"
#include "tests/vehicles/veh_air_fixture.h"

namespace
{
using vehair::AirTest;
namespace csd = curvesavedamage;

// Loads blocks of script curve records into the shared curve pool, writes the pool out again and
// compares bytes. Each test starts from a sample block, loads it, then changes either the pool or
// the bytes before the next load. A refused block has to leave the pool as the snapshot before it
// shows. Console output is captured during a test, since a refusal is also judged by its message.
class CurveSaveTest : public AirTest
{
protected:
    void SetUp() override
    {
        AirTest::SetUp();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        AirTest::TearDown();
    }
    std::vector<uint8_t> Saved()
    {
        // Static keeps 256 KiB off the stack; the next call overwrites it, so the result is a copy
        // of the first file.pos bytes.
        static uint8_t image[1 << 18];
        MemoryFile file;
        MemFile_InitForWriting(&file, image, sizeof(image), false, MEMFILE_PLAIN);
        VEH_SaveCurves(&file);
        MemFile_EndSegment(&file);
        return std::vector<uint8_t>(image, image + file.pos);
    }
};

TEST_F(CurveSaveTest, TheBlockIsThePoolsRecordsWholeAndReadsBackWithTheirEntities)
{
    const std::vector<uint8_t> image = csd::Image(csd::SampleBlock());
    ASSERT_TRUE(csd::Load(image));
    EXPECT_EQ(image, Saved());
    EXPECT_TRUE(g_scriptCurves[3].inUse);
    EXPECT_EQ(14, g_scriptCurves[3].nodeCount);
    EXPECT_FLOAT_EQ(650.0f, Curve_EvaluateAtFraction(3, 0.5f).x);

    // A plane's curve goes with its entity; a notify entity no longer in
    // the level is dropped.
    SetType(VEH_PLANE, 0.0f);
    veh->speed = 880.0f;
    const Vec3 points[] = {{2000, 0, 0}};
    ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 1, false, 0.0f));
    GameEntity *watcher = &g_entities[42];
    watcher->s.number = 42;
    watcher->inUse = 1;
    Curve_SetNotifyEnt(veh->curveIndex, watcher, false);
    // Entity 43 is never marked in use here, so loading has to turn this link into ENTITYNUM_NONE,
    // while 42 comes back.
    Curve_SetNotifyEnt(3, &g_entities[43], false);
    const std::vector<uint8_t> saved = Saved();
    const int plane = veh->curveIndex;
    // The pool is emptied first, so what is found afterwards came from the block.
    Curve_InitAll();
    ASSERT_TRUE(csd::Load(saved));
    const size_t planeAt = 4 + (size_t)plane * csd::kRecordBytes;
    // Just the plane's record is compared, because record 3 loses its notify entity on loading and
    // no longer matches.
    EXPECT_EQ(0, memcmp(saved.data() + planeAt, Saved().data() + planeAt, csd::kRecordBytes));
    EXPECT_EQ(watcher, Curve_GetNotifyEnt(plane));
    EXPECT_EQ(nullptr, Curve_GetNotifyEnt(3));
    EXPECT_EQ(ENTITYNUM_NONE, g_scriptCurves[3].notifyEntNum);
    EXPECT_TRUE(Vec3Compare(points[0], Curve_EvaluateAtFraction(plane, 1.0f)));
    // g_entities is global, so the slot is given back by hand.
    watcher->inUse = 0;
}

TEST_F(CurveSaveTest, ADamagedBlockIsRefusedAndThePoolKept)
{
    const std::vector<uint8_t> good = csd::Image(csd::SampleBlock());
    struct Case
    {
        const char *name;
        int curve, offset;
        int32_t value;
    } cases[] = {
        {"a node count past the nodes", 3, csd::kNodeCount, 101},
        {"a negative node count", 5, csd::kNodeCount, -1},
        {"another slot's index", 0, csd::kIndex, 1},
        {"an unknown type", 17, csd::kType, 4},
        {"an entity past the entities", 9, csd::kCameraEnt, 1024},
    };
    ASSERT_TRUE(csd::Load(good));
    // The pool holds the good block by now, so a partly applied bad one would show as a
    // difference.
    const std::vector<uint8_t> before = csd::Snapshot();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        // The records follow a 4 byte length, so curve 3 starts at 4 + 3 * kRecordBytes, and the
        // field offset is added to that.
        csd::PutInt(bad.data() + 4 + (size_t)c.curve * csd::kRecordBytes + c.offset, c.value);
        EXPECT_FALSE(csd::Load(bad));
        EXPECT_EQ(before, csd::Snapshot());
        EXPECT_NE(std::string::npos, testconsole::g_console.find("The saved script curve")) << testconsole::g_console;
        // Cleared so that the next case can't pass on this case's message.
        testconsole::g_console.clear();
    }
    std::vector<uint8_t> cut(good.begin(), good.end() - 100);
    // The leading length is rewritten to the shortened size, so the block agrees with itself and
    // fails for its missing 100 bytes.
    csd::PutInt(cut.data(), (int32_t)cut.size());
    EXPECT_FALSE(csd::Load(cut));
    EXPECT_EQ(before, csd::Snapshot());
    // A file whose errors are fatal drops the game with the reason.
    std::vector<uint8_t> bad = good;
    bad[4 + csd::kInUse] = 2;
    MemoryFile file;
    MemFile_InitForReading(&file, bad.data(), (int)bad.size(), true, MEMFILE_PLAIN);
    const testerrors::Raised raised = testerrors::RaiseOf([&] { VEH_LoadCurves(&file); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("The saved script curve 0 is damaged"));
}

TEST_F(CurveSaveTest, SeededDamageNeverCrashesAndIsReadAsTheLayoutReadsIt)
{
    const std::vector<uint8_t> good = csd::Image(csd::SampleBlock());
    int refused = 0;
    for (unsigned i = 0; i < 300; ++i)
    {
        // Each case has its own seed, 7000 + i, so a failing case can be repeated without running
        // those before it.
        testrandom::Random rng = testrandom::Stream(7000 + i, "curve save block");
        const std::vector<uint8_t> image = csd::Damage(rng, good);
        // Taken anew each time, because a block that loads changes the pool for the cases after
        // it.
        const std::vector<uint8_t> before = csd::Snapshot();
        const bool loaded = csd::Load(image);
        const std::string problem = csd::Check(image, loaded, before);
        ASSERT_EQ("", problem) << "case " << i;
        refused += loaded ? 0 : 1;
    }
    // Both outcomes must occur: damage that is refused every time, or hardly ever, would leave one
    // path of the loader untested.
    EXPECT_GT(refused, 50);
    EXPECT_LT(refused, 300);
}
}   // namespace
