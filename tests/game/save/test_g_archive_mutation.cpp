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
// One to four damages: a flipped bit, a random byte, a small or huge int32,
// a cut or an inserted byte; a segment length may be damaged too.
std::vector<uint8_t> Damage(const std::vector<uint8_t> &image, std::mt19937 &rng, size_t from)
{
    std::vector<uint8_t> b = image;
    const int edits = 1 + (int)(rng() % 4);
    for (int e = 0; e < edits && b.size() > from + 4; ++e)
    {
        const size_t at = from + rng() % (b.size() - from - 4);
        switch (rng() % 6)
        {
        case 0:
            b[at] ^= (uint8_t)(1u << (rng() % 8));
            break;
        case 1:
            b[at] = (uint8_t)rng();
            break;
        case 2: {
            const int32_t values[] = {-1, -2, 0, 1, 4, 5, 32, 33, 96, 97, 512, 1023, 1024, 1025, 0x7fffffff,
                                      (int32_t)0x80000000};
            const int32_t v = values[rng() % (sizeof(values) / sizeof(values[0]))];
            memcpy(b.data() + at, &v, 4);
            break;
        }
        case 3:
            b.resize(at);
            break;
        case 4:
            b.insert(b.begin() + (long)at, (uint8_t)rng());
            break;
        default:
            b.erase(b.begin() + (long)at);
            break;
        }
    }
    return b;
}

// The offsets of the segments, walking the lengths.
std::vector<size_t> Segments(const std::vector<uint8_t> &image)
{
    std::vector<size_t> at;
    for (size_t pos = 0; pos + 4 <= image.size();)
    {
        int32_t length;
        memcpy(&length, image.data() + pos, 4);
        at.push_back(pos);
        if (length <= 0)
            break;
        pos += (size_t)length;
    }
    return at;
}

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
        const testerrors::Raised raised = Load(damaged);
        ASSERT_TRUE(raised.code == -1 || raised.code == ERR_DROP)
            << "case " << i << " raised " << raised.code << ": " << raised.message;
        refused += raised.code == ERR_DROP;
    }
    Sys_SetConsoleCapture(nullptr);
    EXPECT_GT(refused, 100) << "most damages are refused";
    // The level still saves and loads after them.
    BuildLevel();
    EXPECT_EQ(-1, Load(Save()).code);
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
        const testerrors::Raised raised = Load(damaged);
        EXPECT_EQ(ERR_DROP, raised.code) << c.what;
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << c.what << ": " << raised.message;
    }
    std::vector<uint8_t> count = image;
    const int32_t tooMany = 1025;
    memcpy(count.data() + firstEntity - 4, &tooMany, 4);
    EXPECT_EQ(ERR_DROP, Load(count).code) << "an entity count past the pool";
}
}   // namespace
}   // namespace archivetest
