// Damaged game states: a saved fighting level with bytes of its records,
// counts and segment lengths changed, cut short or grown, loaded again. Each
// load is whole or refused with a drop error; none crashes or hangs.
#include "tests/game/save/g_archive_fixture.h"

#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/g_frame.h"
#include "server/server.h"

#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>

namespace archivetest
{
namespace
{
class ArchiveMutationTest : public ArchiveTest
{
};

TEST_F(ArchiveMutationTest, SeededDamagedGameStatesAreLoadedWholeOrRefusedWithADropError)
{
    BuildLevel();
    const std::vector<uint8_t> image = Save();
    const std::vector<size_t> segments = Segments(image);
    ASSERT_EQ(6u, segments.size());
    Sys_SetConsoleCapture([](const char *) {});
    std::mt19937 rng(89);
    int refused = 0;
    for (int i = 0; i < 300; ++i)
    {
        // Mostly the records of segment 3; also segment 2's levels, dvars and
        // hud elements, and the segment lengths themselves.
        const int pick = (int)(rng() % 8);
        const size_t from = pick < 5 ? segments[3] + 4 : pick < 7 ? segments[2] + 4 : segments[2];
        const std::vector<uint8_t> damaged = Damage(image, rng, from);
        if (getenv("VRN_FUZZ_VERBOSE"))
        {
            size_t at = 0;
            while (at < damaged.size() && at < image.size() && damaged[at] == image[at])
                ++at;
            fprintf(stderr, "case %d: first change at %u of %u (segments at %u %u %u %u)\n", i, (unsigned)at,
                    (unsigned)damaged.size(), (unsigned)segments[2], (unsigned)segments[3], (unsigned)segments[4],
                    (unsigned)segments[5]);
        }
        const testerrors::Raised raised = LoadImage(damaged);
        ASSERT_TRUE(raised.code == -1 || raised.code == ERR_DROP)
            << "case " << i << " raised " << raised.code << ": " << raised.message;
        refused += raised.code == ERR_DROP;
    }
    Sys_SetConsoleCapture(nullptr);
    EXPECT_GT(refused, 100) << "most damages are refused";
    // The level still saves and loads after them.
    BuildLevel();
    EXPECT_EQ(-1, LoadImage(Save()).code);
}

// The blocks after the spreading fire (the animation records, baselines,
// entity cache and timed damage) and segment 5 with a display object's tree
// end and hidden parts, damaged the same way.
TEST_F(ArchiveMutationTest, SeededDamageToTheSegmentTailsIsLoadedWholeOrRefusedWithADropError)
{
    BuildLevel();
    PlaceModelEntity(70, "crate_wood");
    Com_GetServerDObj(70)->hidePartBits[1] = 0x30;
    SvEntity *svEnt = SV_SvEntityForNum(40);
    svEnt->baselinePresent = 1;
    svEnt->baseline = EntityState{};
    svEnt->baseline.number = 40;
    SV_ClearSpawnerBaselines();
    SV_AddSpawnerBaseline(svEnt->baseline);
    g_timedRadiusDamage[0] = TimedRadiusDamage{Vec3{}, 9000, 400.0f, 15, 500, 4, -1};
    g_timedRadiusDamageCount = 1;
    const std::vector<uint8_t> image = Save();
    const std::vector<size_t> segments = Segments(image);
    ASSERT_EQ(6u, segments.size());
    // From the players' animation records to the end of segment 3.
    const size_t tail = ClientInfosAt(segments) - 320 - 284 - 36;   // a baseline, a cache entry and a damage record
    Sys_SetConsoleCapture([](const char *) {});
    std::mt19937 rng(8905);
    int refused = 0;
    for (int i = 0; i < 200; ++i)
    {
        const std::vector<uint8_t> damaged = Damage(image, rng, i % 2 ? tail : segments[5] + 4);
        const testerrors::Raised raised = LoadImage(damaged);
        ASSERT_TRUE(raised.code == -1 || raised.code == ERR_DROP)
            << "case " << i << " raised " << raised.code << ": " << raised.message;
        refused += raised.code == ERR_DROP;
    }
    Sys_SetConsoleCapture(nullptr);
    EXPECT_GT(refused, 50);
    svEnt->baselinePresent = 0;
    SV_ClearSpawnerBaselines();
    G_ClearTimedRadiusDamage();
    ForgetPlacedEntities({70});
}

struct ListCase
{
    const char *what;
    int32_t value;
    const char *message;
};

// Each index a list reader takes is checked against its pool; negatives and
// one past the end both are refused with the system's message.
TEST_F(ArchiveMutationTest, ListIndicesOutsideTheirPoolsAreRefused)
{
    BuildLevel();
    const std::vector<uint8_t> image = Save();
    const size_t seg3 = Segments(image)[3] + 4;
    // The first entity number follows the node states (32 bytes each, no
    // link lists here) and the entity count.
    const size_t firstEntity = seg3 + NODES * 32 + 4;
    int32_t stored;
    memcpy(&stored, image.data() + firstEntity, 4);
    ASSERT_EQ(AXIS_ENT, stored);
    const ListCase cases[] = {
        {"entity 1024", 1024, "G_LoadGame: entitynum out of range (1024, MAX = 1024)"},
        {"entity -5", -5, "G_LoadGame: entitynum out of range (-5, MAX = 1024)"},
    };
    for (const ListCase &c : cases)
    {
        std::vector<uint8_t> damaged = image;
        memcpy(damaged.data() + firstEntity, &c.value, 4);
        const testerrors::Raised raised = LoadImage(damaged);
        EXPECT_EQ(ERR_DROP, raised.code) << c.what;
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << c.what << ": " << raised.message;
    }
    std::vector<uint8_t> count = image;
    const int32_t tooMany = 1025;
    memcpy(count.data() + firstEntity - 4, &tooMany, 4);
    EXPECT_EQ(ERR_DROP, LoadImage(count).code) << "an entity count past the pool";
}
}   // namespace
}   // namespace archivetest
