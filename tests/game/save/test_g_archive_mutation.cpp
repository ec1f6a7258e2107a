// Damaged game states: a saved fighting level with bytes of its records,
// counts and segment lengths changed, cut short or grown, loaded again. Each
// load is whole or refused with a drop error; none crashes or hangs.
#include "tests/game/save/g_archive_fixture.h"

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
