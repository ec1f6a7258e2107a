// The fire manager: burn-map sizing, starting fires, the three stages, the
// spread with the wind, the shared game generator, the ambient sounds and the
// saved-game block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_badplace_local.h"
#include "core/core.h"
#include "game/scr/g_scr_core.h"
#include "gameshared/bg_fire_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/fire_save_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_random.h"

namespace
{
const char *const kFireDvars[] = {"fire_stage1_burn_time", "fire_stage2_burn_time", "fire_stage3_burn_time",
                                  "fire_spread_probability", "DebugFireManager"};

void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// A record is free when its cell is -1; the other fields of a freed record may still hold old
// values.
int ActiveFires()
{
    int count = 0;
    for (const FireRecord &fire : fireMgr.fires)
        count += fire.cell != -1;
    return count;
}

// A level of 3 x 2 cells (cells (0, 0) and (1, 0) burnable everywhere, (2, 1)
// in the right half of each row), flat ground at height 0, no wind.
class FireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Com_InitHunkMemoryOfSize(8 << 20);
        BG_RegisterDvars();
        // Dvar values outlive a test, so the ones changed here go back to their defaults. The
        // registration above must come first, because the lookup is by name.
        for (const char *name : kFireDvars)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        FireMgr_ClearStandIns();
        fireStandIns.hasGround = true;
        fireStandIns.time = 1000;
        Dvar_SetFromStringByName("wind_global_vector", "0 0 0", DVAR_SOURCE_INTERNAL);
        Wind_Init(0);   // the spread reads the wind's channels
        // A fixed seed makes start delays, effect choices and spread repeat from run to run.
        G_SetRandomSeed(0x89abcdef);
        firesavedamage::SetUpLevel(&level);
        testconsole::g_console.clear();
    }

    void TearDown() override
    {
        // Some tests install the console capture and leave it on; it is taken off here so that it
        // does not reach into the next test.
        Sys_SetConsoleCapture(nullptr);
        FireMgr_Shutdown();
    }

    // Runs updates every 50 ms up to the given time.
    void RunUntil(int time)
    {
        // The clock moves in whole steps, so it stops at the first step at or past the given time.
        // A step of 50 ms is above the manager's 33 ms minimum, so none of these updates is
        // skipped.
        while (fireStandIns.time < time)
        {
            fireStandIns.time += 50;
            FireMgr_Update(0);
        }
    }

    firesavedamage::Level level;
};

TEST_F(FireTest, TheBurnMapCoversTheLevelAndShrinksItsLongerSideToFit)
{
    // A cell is 384 units wide and the corners are floored to that grid: -10 .. 10 covers cells -1
    // and 0, and -400 .. 0 covers -2 to 0. There is room for 1048576 / 32 = 32768 cells. Each cell
    // taken off a side logs one warning: 4000 columns by 10 rows shrink to 3276, which makes 724
    // warnings. Huge and infinite bounds are first held to 32769 cells a side, which keeps the
    // shrinking loop finite.
    struct Case
    {
        float mins[2], maxs[2];
        int across, down, warnings;
    };
    const Case cases[] = {
        {{0, 0}, {1151, 767}, 3, 2, 0},
        {{-10, -400}, {10, 0}, 2, 3, 0},   // the corner goes down onto the 384-unit grid
        {{0, 0}, {383999, 383}, 1000, 1, 0},
        {{0, 0}, {384 * 4000 - 1, 384 * 10 - 1}, 3276, 10, 724},   // 4000 x 10 cells do not fit
        {{0, 0}, {384 * 200 - 1, 384 * 200 - 1}, 181, 181, 38},    // both sides give up cells in turn
        // Bounds far past any level still end on the cells that fit.
        {{0, 0}, {1e30f, 383}, 32768, 1, 1},
        {{0, 0}, {INFINITY, INFINITY}, 181, 181, 2 * (32769 - 181)},
    };
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    for (const Case &c : cases)
    {
        testconsole::g_console.clear();
        FireMgr_SetUpMap(c.mins, c.maxs, &level.world);
        EXPECT_EQ(c.across, fireMgr.cellsAcross) << c.maxs[0];
        EXPECT_EQ(c.down, fireMgr.cellsDown) << c.maxs[0];
        // A cell takes 32 bytes, which is one bit for each of its 16 x 16 sub-cells of 24 units.
        EXPECT_LE(fireMgr.cellCount * 32, 1048576);
        size_t warnings = 0;
        const std::string warning = "WARNING!  Map too large for complete burn map coverage.  reducing burn map size\n";
        for (size_t at = testconsole::g_console.find(warning); at != std::string::npos;
             at = testconsole::g_console.find(warning, at + 1))
            ++warnings;
        EXPECT_EQ((size_t)c.warnings, warnings) << c.maxs[0];
    }
}

TEST_F(FireTest, BurnableGroundFollowsTheCompiledMasks)
{
    // Positions resolve to a cell and then to a sub-cell: x = 768 + 300 is cell 2, and 300 / 24
    // puts it in sub-cell 12, in the burnable right half (8 to 15), whereas an offset of 10 falls
    // into sub-cell 0.
    EXPECT_TRUE(FireMgr_IsBurnable(Vec3{10, 10, 0}));
    EXPECT_TRUE(FireMgr_IsBurnable(Vec3{700, 300, 0}));
    EXPECT_FALSE(FireMgr_IsBurnable(Vec3{10, 500, 0}));              // cell (0, 1) has no mask
    EXPECT_FALSE(FireMgr_IsBurnable(Vec3{768 + 10, 384 + 10, 0}));   // left half of cell (2, 1)
    EXPECT_TRUE(FireMgr_IsBurnable(Vec3{768 + 300, 384 + 10, 0}));
    EXPECT_FALSE(FireMgr_IsBurnable(Vec3{-5, 10, 0}));   // outside the map
    EXPECT_FALSE(FireMgr_IsBurnable(Vec3{10, 5000, 0}));
}

TEST_F(FireTest, ASecondFireOnABurnedPatchWaitsUntilItsMarkIsCleared)
{
    const Vec3 at = {100, 100, 0};
    EXPECT_TRUE(FireMgr_StartFire(0, at, 0.5f, false));
    EXPECT_EQ(1, ActiveFires());
    EXPECT_EQ(1, FireMgr_CountCalls(FIRE_CALL_EFFECT));
    EXPECT_FALSE(FireMgr_StartFire(0, Vec3{101, 101, 0}, 0.5f, false));   // same sub-cell
    EXPECT_FALSE(FireMgr_StartFire(1, Vec3{300, 300, 0}, 0.5f, false));   // only local client 0
    FireMgr_ClearExpiredBurnMark(at);                                     // the fire still holds it
    EXPECT_FALSE(FireMgr_StartFire(0, at, 0.5f, false));
    // Freeing the record by hand leaves its burn mark with no fire behind it. Only in this state
    // does the clearing call lift the mark, and the same patch can burn again.
    fireMgr.fires[0].cell = -1;
    FireMgr_ClearExpiredBurnMark(at);
    EXPECT_TRUE(FireMgr_StartFire(0, at, 0.5f, true));
    // Scorch marks on every try: 24 units, 60 for the flame thrower.
    ASSERT_EQ(4, FireMgr_CountCalls(FIRE_CALL_SCORCH));
    // A refused start still scorches as long as the client is 0, so the four marks come from three
    // tries at the patch and one at its neighbour point. A successful start here records scorch,
    // effect and char in that order, which puts the last scorch third from the end.
    EXPECT_EQ(24.0f, fireStandIns.calls[0].value);
    EXPECT_EQ(60.0f, fireStandIns.calls[fireStandIns.callCount - 3].value);
}

TEST_F(FireTest, WhileAServerRunsAFireHurtsAndMarksABadPlaceAndZombieModesLeaveTheWorldUnmarked)
{
    Dvar_RegisterBool("sv_running", false, 0, "test");
    Dvar_RegisterBool("zombiemode", false, 0, "test");
    struct Case
    {
        const char *dvar;
        int damage, badPlaces, scorches, chars;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 1, 1},
        {"sv_running", 1, 1, 1, 1},
        {"zombiemode", 0, 0, 0, 0},
    };
    float x = 12;
    for (const Case &c : cases)
    {
        // Both switches go off first, so that each case tests one of them alone.
        SetDvar("sv_running", "0");
        SetDvar("zombiemode", "0");
        if (c.dvar)
            SetDvar(c.dvar, "1");
        FireMgr_ClearStandIns();
        Badplace_Forget();
        fireStandIns.hasGround = true;
        // The ground lies below the fire's own height of 0, which tells the two apart when the bad
        // place's height is checked.
        fireStandIns.groundZ = -40;
        ASSERT_TRUE(FireMgr_StartFire(0, Vec3{x, 12, 0}, 0.5f, false));
        // The circle waits in the AI's queue for its next update.
        ASSERT_EQ(c.badPlaces, g_badPlaces.queueCount);
        if (c.badPlaces)
        {
            const BadPlaceQueued &q = g_badPlaces.queue[0];
            EXPECT_EQ(BADPLACE_FIRE, q.shape);
            EXPECT_EQ(7000, q.durationMs);
            EXPECT_EQ(0xE, q.teamMask);
            EXPECT_EQ(96.0f, q.parms.arc.radius);
            EXPECT_EQ(36.0f, q.parms.arc.halfHeight);
            EXPECT_EQ(-40.0f, q.parms.arc.origin.z);
            EXPECT_EQ(360.0f, q.parms.arc.angle1);
        }
        // The burn map is kept between cases, so the next fire moves one sub-cell on; on the same
        // patch it would be refused.
        x += 24;
        EXPECT_EQ(c.damage, FireMgr_CountCalls(FIRE_CALL_DAMAGE)) << (c.dvar ? c.dvar : "none");
        EXPECT_EQ(c.badPlaces, FireMgr_CountCalls(FIRE_CALL_BADPLACE)) << (c.dvar ? c.dvar : "none");
        EXPECT_EQ(c.scorches, FireMgr_CountCalls(FIRE_CALL_SCORCH)) << (c.dvar ? c.dvar : "none");
        EXPECT_EQ(c.chars, FireMgr_CountCalls(FIRE_CALL_CHAR)) << (c.dvar ? c.dvar : "none");
        for (int i = 0; i < fireStandIns.callCount; ++i)
        {
            if (fireStandIns.calls[i].kind == FIRE_CALL_BADPLACE)
            {
                EXPECT_EQ(-40.0f, fireStandIns.calls[i].origin.z);   // on the ground found below
            }
        }
    }
    SetDvar("sv_running", "0");
    SetDvar("zombiemode", "0");
}

TEST_F(FireTest, AFireDrawsTwiceFromTheSharedGameGeneratorForItsDelayAndEffect)
{
    SetDvar("fire_stage2_burn_time", "1000");
    SetDvar("fire_stage3_burn_time", "2000");
    // This local seed repeats the shared generator step by step. Comparing it with the game's seed
    // afterwards proves that a start takes exactly two draws, the delay first and the effect
    // second; one more or one less would shift every later user of the generator.
    uint32_t seed = 0x89abcdef;
    G_SetRandomSeed(seed);
    auto draw = [&seed]()
    {
        seed = seed * 214013u + 2531011u;
        return (int)((seed >> 17) & 0x7fff);
    };
    const int delay = draw() % 3000;
    const int effect = draw() & 7;
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 1.0f, false));
    EXPECT_EQ(seed, G_GetRandomSeed());
    EXPECT_EQ(1000 + delay, fireMgr.fires[0].nextTime);
    // Call 0 is the scorch mark, so the effect is call 1. The mask 7 chooses one of eight effects.
    EXPECT_EQ(effect, fireStandIns.calls[1].number);
    EXPECT_FLOAT_EQ(0.2f, fireMgr.fires[0].spreadProbability);   // 1 stands for the dvar
}

TEST_F(FireTest, AMissingEffectStopsTheFireAndAFullTableStartsUntrackedFires)
{
    fireStandIns.missingEffects = 0xff;
    // The level is set up again after each change of the mask, so that the manager meets the
    // effects as the mask now gives them.
    FireMgr_Shutdown();
    firesavedamage::SetUpLevel(&level);
    EXPECT_FALSE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
    EXPECT_EQ(0, ActiveFires());

    fireStandIns.missingEffects = 0;
    FireMgr_Shutdown();
    firesavedamage::SetUpLevel(&level);
    int started = 0;
    // Steps of 24 units give each fire its own sub-cell. Rows of 32 end at x = 756 and the tenth
    // row lies at y = 228, so all 300 stay in cells (0, 0) and (1, 0), where everything burns. The
    // record table holds 256; the other 44 still report success but have no record, so they pass
    // no stages.
    for (int i = 0; i < 300; ++i)
        started += FireMgr_StartFire(0, Vec3{12.0f + 24 * (i % 32), 12.0f + 24 * (i / 32), 0}, 0.5f, false);
    EXPECT_EQ(300, started);
    EXPECT_EQ(256, ActiveFires());
}

TEST_F(FireTest, StageTimesOfZeroGiveNoStartDelay)
{
    // A remainder by 1 is 0, so this fire starts at once. A stage time of 0 must give the same
    // result and must not be used as a divisor.
    SetDvar("fire_stage1_burn_time", "1");
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
    EXPECT_EQ(1000, fireMgr.fires[0].nextTime);
    SetDvar("fire_stage1_burn_time", "0");
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{150, 50, 0}, 0.5f, false));
    EXPECT_EQ(1000, fireMgr.fires[1].nextTime);
}

TEST_F(FireTest, AFirePassesItsThreeStagesAndIsFreed)
{
    SetDvar("fire_stage1_burn_time", "400");
    SetDvar("fire_stage2_burn_time", "600");
    SetDvar("fire_stage3_burn_time", "1000");
    // The probability of 1 passed below stands for this dvar, so the fire does not spread and the
    // count of active fires speaks for it alone.
    SetDvar("fire_spread_probability", "0");
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 1.0f, false));
    const int start = fireMgr.fires[0].nextTime;
    const int expected[][2] = {{start, 1}, {start + 400, 2}, {start + 1000, 3}, {start + 2000, -1}};
    for (const auto &step : expected)
    {
        // The clock stands on multiples of 50 while the random start need not. Stopping 50 ms
        // early rounds up to a step still before the change, and 50 ms late to one after it: for a
        // change at 1230 the checks fall at 1200 and 1300.
        RunUntil(step[0] - 50);
        ASSERT_EQ(1, ActiveFires()) << step[0];
        EXPECT_EQ(step[1] == -1 ? 3 : step[1] - 1, fireMgr.fires[0].stage) << step[0];
        RunUntil(step[0] + 50);
        if (step[1] == -1)
            EXPECT_EQ(0, ActiveFires());
        else
            EXPECT_EQ(step[1], fireMgr.fires[0].stage);
    }
}

TEST_F(FireTest, UpdatesRunAtMostEvery33Milliseconds)
{
    // With no start delay and a first stage of 0 ms, each update that really runs moves the fire
    // on by one stage, so the stage shows whether the update at 1072 was skipped. It must not move
    // the reference time either, or the one at 1073 would be skipped too.
    SetDvar("fire_stage1_burn_time", "0");
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
    fireStandIns.time = 1040;
    FireMgr_Update(0);
    EXPECT_EQ(1, fireMgr.fires[0].stage);
    fireStandIns.time = 1072;   // 32 ms later
    FireMgr_Update(0);
    EXPECT_EQ(1, fireMgr.fires[0].stage);
    fireStandIns.time = 1073;
    FireMgr_Update(0);
    EXPECT_EQ(2, fireMgr.fires[0].stage);
    FireMgr_Update(1);   // other local clients update nothing
}

TEST_F(FireTest, TheWindChoosesTheNeighbours)
{
    struct Case
    {
        Vec3 wind;
        int bits;
    };
    // Bits 1, 2 and 4 are one row of neighbours, 8 and 16 the two sides, and 32, 64 and 128 the
    // opposite row. A weak wind such as (1, 1, 1) allows all eight. A stronger one allows three
    // that touch each other: (10, 5) gives corner 4 with 2 and 16 beside it.
    const Case cases[] = {
        {{0, 0, 0}, 0xff},
        {{1, 1, 1}, 0xff},
        {{0, 10, 0}, 1 | 2 | 4},
        {{5, 5, 0}, 1 | 2 | 4},
        {{10, 5, 0}, 2 | 4 | 16},
        {{-10, 5, 0}, 1 | 2 | 8},
        {{10, 0, 0}, 4 | 16 | 128},
        {{-10, 0, 0}, 1 | 8 | 32},
        {{10, -5, 0}, 16 | 64 | 128},
        {{-10, -5, 0}, 8 | 32 | 64},
        {{0, -10, 0}, 32 | 64 | 128},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.bits, FireMgr_SpreadNeighbours(c.wind)) << c.wind.x << " " << c.wind.y;
}

TEST_F(FireTest, ProbabilityOneSpreadsEverywayInWeakWindAndFallsByAGeneration)
{
    // With stage 1 at 0 ms the two updates below reach stage 2, where the spread happens; the long
    // later stages keep the fires alive while they are counted.
    SetDvar("fire_stage1_burn_time", "0");
    SetDvar("fire_stage2_burn_time", "10000");
    SetDvar("fire_stage3_burn_time", "10000");
    SetDvar("fire_spread_probability", "1");
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{180, 180, 0}, 1.0f, false));
    RunUntil(fireMgr.fires[0].nextTime + 50);   // stage 1
    RunUntil(fireStandIns.time + 50);           // stage 2: spreads
    EXPECT_EQ(9, ActiveFires());
    // A child gets 0.85 of its parent's probability, so a fire front dies out after some
    // generations even when the dvar is 1.
    for (int i = 1; i < 9; ++i)
        EXPECT_FLOAT_EQ(0.85f, fireMgr.fires[i].spreadProbability);
    // A fire on ground that is not burnable spreads nowhere but burnable ground.
    FireRecord edge = {};
    edge.position[0] = 12;
    edge.position[1] = 372;   // the sub-cells above are in cell (0, 1): no mask
    edge.cell = 0;
    edge.spreadProbability = 1.0f;
    // The nine fires from above still burn, so only the increase is compared. Of the eight
    // neighbours, three lie at x = -12 outside the map and two more at y = 396 in the cell without
    // a mask, which leaves three.
    const int before = ActiveFires();
    FireMgr_Spread(&edge, Vec3{0, 0, 0});
    EXPECT_EQ(before + 3, ActiveFires());   // (12, 348), (36, 348), (36, 372); the rest is off the mask or map
}

TEST_F(FireTest, ProbabilityZeroNeverSpreads)
{
    FireRecord fire = {};
    fire.position[0] = 180;
    fire.position[1] = 180;
    fire.spreadProbability = 0.0f;
    // A chance test that let a draw of exactly 0 pass would start a fire only now and then, hence
    // the many rounds.
    for (int i = 0; i < 2000; ++i)
        FireMgr_Spread(&fire, Vec3{0, 0, 0});
    EXPECT_EQ(0, ActiveFires());
}

TEST_F(FireTest, StrongWindSpreadsOnlyToItsThreeNeighbours)
{
    FireRecord fire = {};
    fire.position[0] = 180;
    fire.position[1] = 180;
    fire.spreadProbability = 1.0f;
    // This wind allows bits 32, 64 and 128. All three new fires lie at y = 180 + 24 = 204, which
    // fixes that row as the one towards +y.
    FireMgr_Spread(&fire, Vec3{0, -10, 0});
    ASSERT_EQ(3, ActiveFires());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(204.0f, fireMgr.fires[i].position[1]);
}

TEST_F(FireTest, TheAmbientSoundFacesTheFireWithItsWeight)
{
    fireStandIns.hasView = true;
    fireStandIns.view = Vec3{100, 100, 0};
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{350, 100, 0}, 0.5f, false));
    // Drops the calls made by starting the fire, so that the indices below count only sounds.
    fireStandIns.callCount = 0;
    FireMgr_UpdateSounds(0);
    // Each of the eight directions takes its sound entity even when it stays silent: three play
    // and the other five are stopped.
    EXPECT_EQ(8, fireStandIns.nextSoundEntity);
    ASSERT_EQ(3, FireMgr_CountCalls(FIRE_CALL_SOUND));   // +x and its two diagonals
    const FireStandInCall &east = fireStandIns.calls[0];
    ASSERT_EQ(FIRE_CALL_SOUND, east.kind);
    EXPECT_FLOAT_EQ(0.25f * 0.25f, east.value);   // (1 - 250 x 0.002)^2 x 0.25
    // The sound is placed 128 units from the viewer in its direction, not at the fire, which is
    // 250 units away.
    EXPECT_FLOAT_EQ(228.0f, east.origin.x);
    EXPECT_FLOAT_EQ(16.0f, east.origin.z);
    EXPECT_EQ(900 * 4 + 0, east.number);   // slot 0 plays "fire_manager_0"
    EXPECT_EQ(5, FireMgr_CountCalls(FIRE_CALL_SOUND_STOP));
}

TEST_F(FireTest, ASavedBlockLoadsBackAndCharsTheWorldAgain)
{
    SetDvar("fire_stage1_burn_time", "0");
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{700, 300, 0}, 0.5f, false));
    static uint8_t buffer[1 << 16];
    static MemoryFile file;
    MemFile_InitForWriting(&file, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    FireMgr_SaveGame(&file);
    MemFile_EndSegment(&file);
    // The snapshot must be taken before the reset, which empties what it records.
    const std::vector<uint8_t> saved = firesavedamage::Snapshot();
    FireMgr_Reset();
    EXPECT_EQ(0, ActiveFires());
    fireStandIns.callCount = 0;
    // The length is the write position after the segment was closed, so reading ends where the
    // saved data does and not at the end of the buffer.
    MemFile_InitForReading(&file, buffer, file.pos, false, MEMFILE_PLAIN);
    FireMgr_LoadGame(&file);
    EXPECT_EQ(saved, firesavedamage::Snapshot());
    // The char marks on the world are not part of the block; loading redraws one for each burned
    // sub-cell.
    EXPECT_EQ(2, FireMgr_CountCalls(FIRE_CALL_CHAR));
}

TEST_F(FireTest, ABlockThatDoesNotFitTheLevelIsRefusedBeforeAnyWrite)
{
    // One live fire gives the manager contents of its own, so a refusal that had already
    // overwritten something would show in the snapshot.
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
    const std::vector<uint8_t> before = firesavedamage::Snapshot();
    struct Case
    {
        int field;   // byte offset in the first active record, or -1 for the count
        int value;
        const char *message;
    };
    // The level has 3 x 2 = 6 cells, so cells 0 to 5 are valid and -1 marks a free record; 6 and
    // -2 are the nearest values outside. Sub-cells run from 0 to 15 and stages from 0 to 3.
    const Case cases[] = {
        {-1, 7, "Fire manager:  Load Game cell count doesn't match level cell count"},
        {16, 6, "Fire manager:  Load Game fire record 0 is damaged"},   // cell past the count
        {16, -2, "Fire manager:  Load Game fire record 0 is damaged"},
        {24, 16, "Fire manager:  Load Game fire record 0 is damaged"},    // sub-cell x
        {25, 200, "Fire manager:  Load Game fire record 0 is damaged"},   // sub-cell y
        {26, 4, "Fire manager:  Load Game fire record 0 is damaged"},     // stage
    };
    for (const Case &c : cases)
    {
        std::vector<uint8_t> block = firesavedamage::SampleBlock(6);
        // The block is a 4-byte cell count, 32 bytes for each of the 6 cells, and then the
        // records, so the first record begins at byte 196. Count and cell are four bytes wide;
        // sub-cells and stage are single neighbouring bytes, and a four-byte write there would
        // damage the next fields as well.
        if (c.field < 0)
            memcpy(block.data(), &c.value, 4);
        else if (c.field == 16)
            memcpy(block.data() + 4 + 6 * 32 + c.field, &c.value, 4);
        else
            block[4 + 6 * 32 + c.field] = (uint8_t)c.value;
        const std::string message = firesavedamage::Load(firesavedamage::Image(block));
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, message);
        EXPECT_EQ(before, firesavedamage::Snapshot()) << c.message;
    }
    // The unchanged block loads, which shows that each refusal above came from its one altered
    // field.
    EXPECT_EQ("", firesavedamage::Load(firesavedamage::Image(firesavedamage::SampleBlock(6))));
}

// Damaged blocks never crash the reader: each is taken whole when a sound
// reader would take it, else refused with one of its messages leaving the
// map and the records as they were.
TEST_F(FireTest, SeededDamagedSaveBlocksAreRefusedOrLoadSoundly)
{
    const std::vector<uint8_t> good = firesavedamage::Image(firesavedamage::SampleBlock(fireMgr.cellCount));
    for (int i = 0; i < 400; ++i)
    {
        // The stream depends on the case number, so a failing case can be repeated without running
        // those before it.
        testrandom::Random rng = testrandom::Stream(0xf1e, "fire save block", i);
        const std::vector<uint8_t> image = firesavedamage::Damage(rng, good);
        // Taken again in every round, because a block that was accepted has replaced the manager's
        // contents.
        const std::vector<uint8_t> before = firesavedamage::Snapshot();
        const std::string message = firesavedamage::Load(image);
        ASSERT_EQ("", firesavedamage::Check(image, message, before)) << "case " << i;
    }
}

TEST_F(FireTest, SoundEntitiesOutsideTheEntityRangeAreForgottenOnLoad)
{
    std::vector<uint8_t> block(4);
    // Entity numbers 0 to 1023 are kept, so 1023 and 1024 sit on either side of the limit.
    // Anything outside becomes -1, the value for no entity, and the load itself goes on.
    const int32_t numbers[8] = {5, -1, 1023, 1024, -7, 0, 600, 2000000000};
    block.insert(block.end(), reinterpret_cast<const uint8_t *>(numbers),
                 reinterpret_cast<const uint8_t *>(numbers) + sizeof(numbers));
    const std::vector<uint8_t> image = firesavedamage::Image(std::vector<uint8_t>(block.begin() + 4, block.end()));
    static MemoryFile file;
    MemFile_InitForReading(&file, image.data(), (int)image.size(), false, MEMFILE_PLAIN);
    FireMgr_LoadSoundEntities(&file);
    const int expected[8] = {5, -1, 1023, -1, -1, 0, 600, -1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(expected[k], fireMgr.soundEntities[k]) << k;
}
}   // namespace

namespace
{
TEST_F(FireTest, TheDebugDvarLogsTheStagesAndDrawsTheCellsNearTheViewer)
{
    SetDvar("fire_stage1_burn_time", "0");
    SetDvar("DebugFireManager", "1");
    fireStandIns.hasView = true;
    fireStandIns.view = Vec3{40, 40, 30};
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.0f, false));
    RunUntil(1050);
    // The first update has already drawn, so its calls are dropped and exactly one pass is
    // counted.
    fireStandIns.callCount = 0;
    RunUntil(1100);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("fire 0 at (50 50 0): stage 1\n"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("fire 0 at (50 50 0): stage 2\n"));
    // Only cell (0, 0) has its corner within 200 units: 256 crosses in the
    // pass, the fire's own sub-cell lit.
    int lit = 0;
    for (int i = 0; i < fireStandIns.callCount; ++i)
        lit += fireStandIns.calls[i].kind == FIRE_CALL_DEBUG_DRAW && fireStandIns.calls[i].number;
    EXPECT_EQ(256, FireMgr_CountCalls(FIRE_CALL_DEBUG_DRAW));
    EXPECT_EQ(1, lit);
}

TEST_F(FireTest, AResetFreesTheFiresAndClearsTheMapAndAClientResetForgetsItsSounds)
{
    ASSERT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
    fireStandIns.hasView = true;
    FireMgr_UpdateSounds(0);
    EXPECT_NE(-1, fireMgr.soundEntities[0]);
    fireStandIns.callCount = 0;
    // A client reset only forgets the sound entities and chars the world again; fires and burn map
    // stay. The full reset further down clears both.
    FireMgr_ResetClient(0);
    EXPECT_EQ(-1, fireMgr.soundEntities[0]);
    EXPECT_EQ(1, FireMgr_CountCalls(FIRE_CALL_CHAR));   // the burned sub-cell is charred again
    EXPECT_EQ(1, ActiveFires());
    FireMgr_Reset();
    EXPECT_EQ(0, ActiveFires());
    // The same patch burns again only because the reset cleared its mark; a mark left behind would
    // refuse this start.
    EXPECT_TRUE(FireMgr_StartFire(0, Vec3{50, 50, 0}, 0.5f, false));
}
}   // namespace
