// Seeded mutations of generated maps, loaded from buffers fenced by guard
// pages: every one loads or is refused with a drop error, none crashes.
#include "tests/collision/cm_test_support.h"
#include "tests/collision/cm_trace_probe.h"
#include "tests/support/test_guard.h"
#include "physics/physics.h"

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
// Damages well-formed maps with a repeatable pseudo-random sequence and checks that loading ends
// either normally (code -1) or with ERR_DROP. Each round damages a fresh copy, sets up the hunk
// again, hands the bytes to Com_AdoptBsp and runs the loader inside RaiseOf. What loads is then
// traced, reset or read, so a bad value the loader let through shows up as a fault there. Loader
// state is global, so a round relies on the clearing before it and on Com_FreeBsp at its end. The
// closing counters demand at least one load and one refusal, so no test passes on one outcome
// alone.
typedef CollisionTest MapMutationTest;

struct Mutator
{
    // Each test creates its own Mutator, so its sequence starts from this same seed and a failing
    // round can be repeated. One more or one fewer call to Next() changes every mutation after it.
    uint32_t state = 0x5eed1234u;
    uint32_t Next()
    {
        // A linear congruential step, wrapping modulo 2^32. The low bits of such a generator
        // repeat quickly, so bits 16 to 30 are returned, giving 0 to 32767.
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7fff;
    }
    // A truncated file, flipped bytes, or forged counts, indexes and lengths.
    std::vector<uint8_t> Mutate(const std::vector<uint8_t> &base)
    {
        std::vector<uint8_t> bytes = base;
        // Kind 0 truncates and then flips bytes in what is left, kind 1 flips bytes, and kind 2
        // overwrites whole words where they fit.
        int kind = (int)(Next() % 3);
        // The new length is always shorter than the old and may be 0. The base must not be empty,
        // or the remainder would divide by zero.
        if (kind == 0)
            bytes.resize(Next() % bytes.size());
        int flips = 1 + (int)(Next() % 4);
        // A file truncated to nothing has no byte to change, and the offset below would be taken
        // modulo zero.
        for (int i = 0; i < flips && !bytes.empty(); ++i)
        {
            // Two 15-bit draws make a 30-bit offset, since one draw could not reach past byte
            // 32767.
            size_t at = ((size_t)Next() << 15 | Next()) % bytes.size();
            // The word is written at the offset rounded down to a multiple of 4, so this bound
            // keeps it inside. With 10 bytes, offset 6 overwrites bytes 4 to 7, while offset 7
            // fails the test and gets a byte flip, whose nonzero XOR mask always changes the byte.
            if (kind == 2 && at + 4 <= bytes.size())
            {
                // Half the forgeries lie just below 2^32 (-1 to -32768 when read as signed), to
                // provoke overflow and sign errors; the others are 0 to 63, which can pass for
                // real counts or indexes.
                uint32_t forged = Next() % 2 ? 0xffffffffu - Next() : Next() % 64;
                memcpy(&bytes[at & ~(size_t)3], &forged, 4);
            }
            else
                bytes[at] ^= (uint8_t)(1 + Next() % 255);
        }
        return bytes;
    }
};

TEST_F(MapMutationTest, MutatedMapsLoadOrAreRefused)
{
    Mutator mutator;
    int refused = 0, loaded = 0;
    for (uint32_t version : {14u, 31u})
    {
        // Version 14 takes the fixed layout and version 31 the directory, so both ways of finding
        // lumps are damaged.
        std::vector<uint8_t> base = version >= 19 ? mw::BuildDirectory(version, mw::WorldLumps(mw::SampleWorld(), version))
                                                  : mw::BuildFixed(version, mw::WorldLumps(mw::SampleWorld(), version));
        for (int round = 0; round < 300; ++round)
        {
            std::vector<uint8_t> bytes = mutator.Mutate(base);
            testguard::GuardedBuffer guarded(bytes);
            ASSERT_TRUE(guarded.ok);
            // With the pages read-only, a loader that writes into the map's bytes faults too.
            ASSERT_TRUE(guarded.MakeReadOnly());
            memset(&cm_clipMap, 0, sizeof(cm_clipMap));
            Hunk_ShutdownMemory();
            Com_InitHunkMemoryOfSize(32 << 20);
            Raised raised = RaiseOf([&] {
                Com_AdoptBsp("maps/mutant.d3dbsp", guarded.data, (uint32_t)guarded.size, false);
                int checksum;
                CM_LoadMap("mutant", &checksum);
            });
            EXPECT_TRUE(raised.code == -1 || raised.code == ERR_DROP) << raised.code << " " << raised.message;
            (raised.code == -1 ? loaded : refused)++;
            // A map that loaded answers traces and queries without a fault.
            if (raised.code == -1)
                (void)TraceProbe();
            // Runs after a refusal as well, and while the guarded buffer the map was adopted from
            // still exists.
            Com_FreeBsp();
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

// A world of many brushes, sloped sides, triangle patches with borders and
// models, damaged: what loads answers the probe's traces without a fault.
TEST_F(MapMutationTest, MutatedTraceWorldsAnswerQueries)
{
    mw::WorldLayout layout;
    layout.materials = {{"solid", 0x10, 1}, {"water", 0x20, 0x20}, {"ground", 0x40, 1}};
    for (int i = 0; i < 12; ++i)
    {
        float mins[3] = {i * 40.0f - 240, (i % 3) * 50.0f - 75, 0}, maxs[3] = {i * 40.0f - 210, (i % 3) * 50.0f - 45, 64};
        mw::Brush b = mw::BoxBrush(mins, maxs, (int16_t)(i % 2));
        const float n[3] = {-0.6f, 0, 0.8f};
        // Odd brushes get a sloped plane through their low x edge at height 32. For i = 1, mins[0]
        // is -200 and the distance is 120 + 25.6 = 145.6, so the cut climbs from z = 32 at x =
        // -200 to 54.5 at x = -170, below the top at 64.
        if (i % 2)
            mw::AddSide(layout, b, n, n[0] * mins[0] + n[2] * 32, 0);
        layout.brushes.push_back(b);
    }
    mw::Patch patch;
    patch.material = 2;
    patch.verts = {-100, -100, 2, 100, 100, 4, 100, -100, 6, -100, 100, 8};
    // Two triangles sharing the edge between vertices 0 and 1.
    patch.tris = {0, 1, 2, 0, 3, 1};
    patch.walkableEdges = {1, 0, 1, 0, 1, 0};
    patch.borders = {1, 0, 100, 0, 0.1f, -100, 200};
    layout.patches.push_back(patch);
    layout.patches.push_back(patch);
    float mins[3] = {-8, -8, 0}, maxs[3] = {8, 8, 96};
    layout.models.push_back({mw::BoxBrush(mins, maxs, 0)});
    layout.leafBrushes = 2;
    std::vector<uint8_t> base = mw::WorldMapFile(mw::BuildWorld(layout));
    Mutator mutator;
    int refused = 0, loaded = 0;
    for (int round = 0; round < 400; ++round)
    {
        testguard::GuardedBuffer guarded(mutator.Mutate(base));
        ASSERT_TRUE(guarded.ok);
        ASSERT_TRUE(guarded.MakeReadOnly());
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Com_InitHunkMemoryOfSize(32 << 20);
        Raised raised = RaiseOf([&] {
            Com_AdoptBsp("maps/mutant.d3dbsp", guarded.data, (uint32_t)guarded.size, false);
            int checksum;
            CM_LoadMap("mutant", &checksum);
        });
        EXPECT_TRUE(raised.code == -1 || raised.code == ERR_DROP) << raised.code << " " << raised.message;
        if (raised.code == -1)
        {
            ++loaded;
            (void)TraceProbe();
        }
        else
            ++refused;
        Com_FreeBsp();
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

// A world with dynamic props, their joints, an "info_null" and a rope, all
// written by the map writer, with its entity text damaged: every map loads
// or is refused, and what loads resets the client's props without a fault.
TEST_F(MapMutationTest, MutatedDynamicEntitiesLoadOrAreRefused)
{
    std::string entities, error;
    // ASSERT_TRUE returns without a value, so the lambda must return void; a failure leaves the
    // lambda, not the test.
    auto add = [&](const char *classname, const std::vector<std::pair<std::string, std::string>> &keys) {
        ASSERT_TRUE(mw::DynamicEntityText(mw::EntityDesc{classname, keys}, &entities, &error)) << error;
    };
    // The joints and the rope below refer to prop0, prop1, prop2 and prop4, so these names must
    // stay in step with them.
    for (int i = 0; i < 6; ++i)
        add("dyn_brushmodel", {{"model", "*1"},
                               {"origin", std::to_string(i * 16) + " 0 0"},
                               {"angles", "0 " + std::to_string(i * 30) + " 0"},
                               {"targetname", "prop" + std::to_string(i)},
                               {"spawnflags", "16"},
                               {"health", "50"},
                               {"type", i % 2 ? "destruct" : "clutter"}});
    add("dyn_pointconstraint", {{"origin", "8 0 8"}, {"target", "prop0"}, {"target2", "prop1"}, {"health", "20"}});
    add("dyn_hingeconstraint", {{"origin", "40 0 8"}, {"target", "prop2"}, {"min_angle", "-30"}, {"max_angle", "30"}});
    add("info_null", {{"targetname", "top"}, {"origin", "64 0 200"}});
    add("rope", {{"origin", "64 0 20"}, {"target", "top"}, {"target2", "prop4"}, {"length_scale", "1.5"}});
    Mutator mutator;
    int refused = 0, loaded = 0;
    for (int round = 0; round < 300; ++round)
    {
        // Built anew each round, because the damaged text is appended to its entities.
        mw::World world = mw::SampleWorld();
        std::string text = entities;
        int flips = 1 + (int)(mutator.Next() % 6);
        for (int i = 0; i < flips; ++i)
        {
            size_t at = mutator.Next() % text.size();
            // Mostly characters that carry meaning in entity text. The remainder leaves out the
            // array's terminator, and the other branch yields 1 to 255, so no zero byte cuts the
            // text short.
            static const char replacements[] = "\"{}*0 9-.:/\\x";
            text[at] = mutator.Next() % 2 ? replacements[mutator.Next() % (sizeof(replacements) - 1)]
                                          : (char)(1 + mutator.Next() % 255);
        }
        world.entities += text;
        // The map is written after the damage, so its lumps stay consistent and the errors reach
        // the entity parsing.
        std::vector<uint8_t> bytes = mw::BuildDirectory(31, mw::WorldLumps(world, 31));
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Hunk_ShutdownMemory();
        Com_InitHunkMemoryOfSize(32 << 20);
        Raised raised = RaiseOf(
            [&]
            {
                Com_AdoptBsp("maps/mutant.d3dbsp", bytes.data(), (uint32_t)bytes.size(), false);
                int checksum;
                CM_LoadMap("mutant", &checksum);
                // Inside RaiseOf, so a drop raised while the props are set up counts as a refusal.
                DynEntCl_InitEntities();
                DynEntCl_Shutdown(0);
            });
        EXPECT_TRUE(raised.code == -1 || raised.code == ERR_DROP) << raised.code << " " << raised.message;
        (raised.code == -1 ? loaded : refused)++;
        Com_FreeBsp();
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

// The world record's lumps: lights of both forms, the world grid and the burn
// map. After a load every grid cell and burn bitmap it hands out is readable.
TEST_F(MapMutationTest, MutatedWorldRecordsLoadOrAreRefused)
{
    std::vector<mw::PrimaryLight> lights(4);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        lights[i].type = (uint8_t)i;
        lights[i].radius = 100;
        lights[i].cosOuter = 0.5f;
        lights[i].rotationLimit = i == 3 ? 0.5f : 1.0f;
        lights[i].defName = i == 2 ? "spot" : "omni";
    }
    // The bounds span 4 by 4, matching the 16 cells below.
    const int32_t grid[4] = {-2, -2, 2, 2};
    std::vector<mw::GridCell> cells(16, mw::GridCell{1, 2, 3, 4});
    const int32_t burn[4] = {0, 0, 3, 3};
    std::vector<std::vector<uint8_t>> bitmaps(3, std::vector<uint8_t>(32, 0x5a));
    Mutator mutator;
    int refused = 0, loaded = 0;
    for (uint32_t version : {16u, 31u})
    {
        // Version 16 gets the older light form and version 31 the newer.
        std::vector<mw::Lump> lumps = {mw::PrimaryLightLump(lights, version >= 17)};
        for (const mw::Lump &l : mw::WorldGridLumps(grid, cells))
            lumps.push_back(l);
        for (const mw::Lump &l : mw::BurnMapLumps(burn, {{0, 0, 2}, {2, 1, 0}, {1, 1, 1}}, bitmaps))
            lumps.push_back(l);
        std::vector<uint8_t> base = version >= 19 ? mw::BuildDirectory(version, lumps) : mw::BuildFixed(version, lumps);
        for (int round = 0; round < 300; ++round)
        {
            testguard::GuardedBuffer guarded(mutator.Mutate(base));
            ASSERT_TRUE(guarded.ok);
            ASSERT_TRUE(guarded.MakeReadOnly());
            Hunk_ShutdownMemory();
            Com_InitHunkMemoryOfSize(32 << 20);
            Raised raised = RaiseOf([&] {
                Com_AdoptBsp("maps/mutant.d3dbsp", guarded.data, (uint32_t)guarded.size, false);
                Com_LoadComMapFromBsp("maps/mutant.d3dbsp");
            });
            EXPECT_TRUE(raised.code == -1 || raised.code == ERR_DROP) << raised.code << " " << raised.message;
            if (raised.code == -1)
            {
                ++loaded;
                const ComWorldRecord *world = CM_GetWorldRecord();
                unsigned sum = 0;
                // Samples 9 by 9 points; a point without a cell gives null and is skipped.
                for (float x = -64; x <= 64; x += 16)
                    for (float y = -64; y <= 64; y += 16)
                        if (const ComWorldGridCell *cell = Com_WorldGridCellAt(x, y))
                            sum += cell->word;
                // Byte 31 is the last of a 32-byte bitmap, so reading it shows that the whole
                // bitmap is reachable.
                for (uint32_t i = 0; i < world->burnCellCount; ++i)
                    sum += world->burnCells[i].bitmap[31];
                for (uint32_t i = 0; i < world->primaryLightCount; ++i)
                    sum += world->primaryLights[i].defName ? (unsigned)strlen(world->primaryLights[i].defName) : 0;
                (void)sum;
            }
            else
                ++refused;
            // The record is global; clearing it keeps one round's pointers from being read in the
            // next.
            memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
            Com_FreeBsp();
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}
} // namespace
