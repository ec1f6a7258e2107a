// The world built from a level's "gfx_map" loaded through the zone reader:
// its tables point into the zone, every surface and static model is checked
// against the record's counts (a bad one ends the level naming it), and
// seeded damage of the zone and of its surface and static-model tables is
// refused or gives a world whose surfaces all lie within its data.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "renderer/material/r_material_local.h"
#include "renderer/r_world_local.h"
#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_mutation.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_random.h"
#include "tests/support/test_zones.h"

namespace
{
using namespace ffzone;

// These counts are written into the record and also size its tables. The damage cases below use
// numbers worked out from them, so a change here changes the expected messages too.
constexpr int kSurfaces = 3;
constexpr int kVertices = 8;
constexpr int kIndices = 12;
const char kMapName[] = "maps/worldtest.d3dbsp";

// Copying through memcpy lets the offset be unaligned. The value is stored in the byte order of
// the host.
void Put32(uint8_t *at, uint32_t v)
{
    memcpy(at, &v, 4);
}

void Put16(uint8_t *at, uint16_t v)
{
    memcpy(at, &v, 2);
}

// A world surface record: vertices, triangles, lightmap and probe.
void Surface(uint8_t *raw, int firstVertex, int vertexCount, int baseIndex, int triCount, int lightmap, int probe)
{
    // Starts from zeros, so a field not set here is zero in the stream. The material is not set
    // here either; AddWorld attaches it to the instance separately.
    memset(raw, 0, 52);
    Put32(raw + 4, (uint32_t)firstVertex);
    Put16(raw + 8, (uint16_t)vertexCount);
    Put16(raw + 10, (uint16_t)triCount);
    Put32(raw + 12, (uint32_t)baseIndex);
    Put32(raw + 16, 0xFFFFFFFFu);
    raw[24] = (uint8_t)lightmap;
    raw[25] = (uint8_t)probe;
}

// Everything but the name keeps its default, so the name is what tells one surface's material from
// another's after loading.
ZwRec NamedMaterial(ZwZone *zone, const char *name)
{
    ZwMaterialDesc desc;
    desc.name = name;
    return ZW_BuildMaterial(zone, desc);
}

// Three surfaces over eight vertices and twelve indices (two quads and a
// triangle), one lightmap, two probes, one static model, layer data of 8
// bytes.
void AddWorld(ZwZone *zone)
{
    // Each count goes into the record at a fixed offset, and its table is filled separately. The
    // two must be kept in step by hand, as nothing here derives one from the other.
    ZwGfxMap m{};
    m.name = kMapName;
    uint8_t *r = m.record;
    Put32(r + 16, kIndices);
    std::vector<uint8_t> indices;
    // Indices count from the surface's own first vertex, so surfaces 1 and 2 also use 0 to 3
    // although their vertices start at 4.
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3})
    {
        // Low byte first, then a zero high byte, which is enough as no index here exceeds 3.
        indices.push_back((uint8_t)i);
        indices.push_back(0);
    }
    m.tables.Set(20, indices);
    Put32(r + 52, kVertices);
    // 44 bytes for each vertex. The content is filler, since these tests compare only the table's
    // address and count.
    m.tables.Set(56, std::vector<uint8_t>(44 * kVertices, 0x11));
    Put32(r + 64, 8);
    m.tables.Set(68, std::vector<uint8_t>(8, 0x22));
    Put32(r + 244, 2);
    m.imageRefs.resize(2);
    Put32(r + 288, 1);
    m.imagePairs.resize(1);
    Put32(r + 24, kSurfaces);
    m.materialInsts.resize(kSurfaces);
    // Surface 0 takes vertices 0 to 3 and indices 0 to 5, surface 1 vertices 4 to 7 and indices 6
    // to 8, surface 2 the same vertices and indices 9 to 11. The last one ends exactly at both
    // limits: 4 + 4 = 8 and 9 + 3 = 12. Lightmap 31 and probe 255 mean none.
    Surface(m.materialInsts[0].raw, 0, 4, 0, 2, 0, 255);
    Surface(m.materialInsts[1].raw, 4, 4, 6, 1, 31, 1);
    Surface(m.materialInsts[2].raw, 4, 4, 9, 1, 31, 0);
    const char *materials[kSurfaces] = {"w/one", "w/two", "w/three"};
    for (int i = 0; i < kSurfaces; ++i)
        m.materialInsts[(size_t)i].material = NamedMaterial(zone, materials[i]);
    Put32(r + 604, 1);
    m.modelInsts.resize(1);
    ZwXModelDesc model;
    model.name = "worldtest_model";
    m.modelInsts[0].model = ZW_BuildXModel(zone, model);
    ZW_AddGfxMap(zone, m);
}

// Besides the stream, this works out where the asset type list starts, which DamagedZone takes
// along with the asset count.
CorpusStream WorldStream()
{
    testzones::Zone zone;
    AddWorld(zone);
    CorpusStream corpus;
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
    corpus.stream.assign(stream.begin(), stream.end());
    corpus.assetCount = (int)ZW_AssetCount(zone);
    uint32_t strings = ZW_ScriptStringCount(zone);
    // Steps over the fixed part and four bytes for each script string; the loop then steps over
    // each string's text and its terminator. It begins at 1, so entry 0 adds no text, and with a
    // single string the result is 36 + 16 + 4 = 56.
    uint32_t at = 36 + 16 + 4 * strings;
    for (uint32_t i = 1; i < strings; ++i)
        at += (uint32_t)strlen(corpus.stream.c_str() + at) + 1;
    corpus.assetTypes = at;
    return corpus;
}

// The offset of the first surface record in the inflated stream.
size_t SurfaceTableOffset(const std::string &stream)
{
    uint8_t first[52];
    Surface(first, 0, 4, 0, 2, 0, 255);
    // Compares only the first 20 bytes, which hold the vertex range, the triangle count and the
    // base index. The lightmap and probe bytes lie beyond them. The result is npos when nothing
    // matches, which the caller has to check.
    return stream.find(std::string((const char *)first, 20));
}

// What every built world must hold: nothing a draw reads lies outside it.
std::string Unsound(const GfxWorld &world)
{
    // Returns the first problem as text and an empty string for a sound world, so a failed
    // comparison prints the reason.
    for (int i = 0; i < world.surfaceCount; ++i)
    {
        const GfxSurface &s = world.surfaces[i];
        // Ends are exclusive, so a range may stop exactly at the count: base index 9 with one
        // triangle ends at 12 of 12. The values 31 and 255 are let through because they mean no
        // lightmap and no probe.
        if (!s.material || s.firstVertex < 0 || s.firstVertex + (int)s.vertexCount > world.vertexCount ||
            s.baseIndex < 0 || s.baseIndex + 3 * (int)s.triCount > world.indexCount ||
            (s.lightmapIndex != 31 && s.lightmapIndex >= world.lightmapCount) ||
            (s.reflectionProbeIndex != 255 && s.reflectionProbeIndex >= world.reflectionProbeCount))
            return "surface " + std::to_string(i) + " lies outside the world";
        // Runs only after the index range has passed, so it cannot read beyond the table itself.
        // An index must be below the surface's own vertex count: with 4 vertices, 3 passes and 4
        // does not.
        for (int k = 0; k < 3 * s.triCount; ++k)
            if (world.indices[s.baseIndex + k] >= s.vertexCount)
                return "surface " + std::to_string(i) + " has an index past its vertices";
    }
    for (int i = 0; i < world.smodelCount; ++i)
        if (!world.smodelInsts[i].model)
            return "static model without a model";
    return "";
}

class GfxMapWorldTest : public ZoneTest
{
protected:
    void TearDown() override
    {
        // The world's tables are pointers into the zone, so the world is dropped before the base
        // class cleans up.
        R_SetCurrentWorldFromMap(nullptr);
        ZoneTest::TearDown();
    }

    // Null when the zone added no map of this name, which can happen with damaged zones; callers
    // check before using it.
    const void *LoadedMap()
    {
        const AddedAsset *map = Find(ASSET_TYPE_GFX_MAP, kMapName);
        return map ? map->header : nullptr;
    }
};

TEST_F(GfxMapWorldTest, TheWorldPointsIntoTheLoadedRecord)
{
    testzones::Zone zone;
    AddWorld(zone);
    LoadResult result = LoadZone(zone, "worldtest");
    ASSERT_TRUE(result.loaded) << result.error;
    const char *map = (const char *)LoadedMap();
    ASSERT_NE(map, nullptr);
    R_SetCurrentWorldFromMap(map);
    const GfxWorld *world = R_GetCurrentWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(R_GetCurrentWorldMap(), map);
    EXPECT_STREQ(world->name, kMapName);
    // The record is handled as raw bytes, so a pointer is copied out of it instead of being read
    // through a cast. Equal addresses then show that the world uses the zone's tables and not
    // copies.
    auto ptrAt = [map](uint32_t offset) {
        const void *p;
        memcpy(&p, map + offset, sizeof(p));
        return p;
    };
    EXPECT_EQ(world->surfaceCount, kSurfaces);
    EXPECT_EQ((const void *)world->surfaces, ptrAt(GFXMAP_SURFACES));
    EXPECT_EQ(world->indexCount, kIndices);
    EXPECT_EQ((const void *)world->indices, ptrAt(GFXMAP_INDICES));
    EXPECT_EQ(world->vertexCount, kVertices);
    EXPECT_EQ((const void *)world->vertices, ptrAt(GFXMAP_VERTICES));
    EXPECT_EQ(world->layerDataBytes, 8);
    EXPECT_EQ(world->lightmapCount, 1);
    EXPECT_EQ(world->reflectionProbeCount, 2);
    EXPECT_EQ(world->smodelCount, 1);
    EXPECT_EQ((const void *)world->smodelInsts, ptrAt(GFXMAP_SMODELS));
    // Fatal, because the next line reads the name through this pointer.
    ASSERT_NE(world->surfaces[1].material, nullptr);
    EXPECT_STREQ(world->surfaces[1].material->name, "w/two");
    EXPECT_EQ(world->surfaces[2].baseIndex, 9);
    EXPECT_EQ(world->surfaces[1].reflectionProbeIndex, 1);
    EXPECT_EQ(Unsound(*world), "");
    R_UnloadWorld();
    EXPECT_EQ(R_GetCurrentWorld(), nullptr);
}

// Each field of surface 1 (or of the static model) past what the world holds
// ends the level with a message naming it; the edge values just inside load.
TEST_F(GfxMapWorldTest, ASurfaceOrStaticModelOutsideTheWorldEndsTheLevelNamingIt)
{
    testzones::Zone zone;
    AddWorld(zone);
    LoadResult result = LoadZone(zone, "worldtest");
    ASSERT_TRUE(result.loaded) << result.error;
    char *map = (char *)LoadedMap();
    ASSERT_NE(map, nullptr);
    // These pointers come out of the record itself, so writing through them changes the very
    // tables the next world is built from.
    GfxSurface *surfaces;
    memcpy(&surfaces, map + GFXMAP_SURFACES, sizeof(surfaces));
    GfxStaticModelDrawInst *smodels;
    memcpy(&smodels, map + GFXMAP_SMODELS, sizeof(smodels));
    uint16_t *indices;
    memcpy(&indices, map + GFXMAP_INDICES, sizeof(indices));

    // One function type serves all cases, so each lambda names only the arguments it changes. None
    // of them captures anything, which is what lets them convert to a plain function pointer.
    struct Case
    {
        const char *what;
        void (*damage)(GfxSurface &s, GfxStaticModelDrawInst &m, uint16_t *indices);
        const char *message;   // null: loads
    };
    // The numbers follow from surface 1 as built: 5 vertices from 4 end at 9 of 8, and 3 triangles
    // from index 6 end at 6 + 9 = 15 of 12. Entry 7 of the index table belongs to this surface,
    // where 4 is one past its last vertex. Limits come in pairs where possible, such as layer data
    // at 8 refused and at 7 accepted.
    const Case cases[] = {
        {"vertices past the end", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.vertexCount = 5; },
         "world surface 1 of 'maps/worldtest.d3dbsp' uses vertices 4 to 9 of 8"},
        {"negative first vertex", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.firstVertex = -1; },
         "world surface 1 of 'maps/worldtest.d3dbsp' uses vertices -1"},
        {"huge first vertex",
         [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.firstVertex = 0x7FFFFFFF; },
         "world surface 1 of 'maps/worldtest.d3dbsp' uses vertices"},
        {"indices past the end", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.triCount = 3; },
         "world surface 1 of 'maps/worldtest.d3dbsp' uses indices 6 to 15 of 12"},
        {"huge base index", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.baseIndex = 0x7FFFFFFF; },
         "world surface 1 of 'maps/worldtest.d3dbsp' uses indices"},
        {"the last index fits", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.baseIndex = 9; },
         nullptr},
        {"an index past the surface's vertices",
         [](GfxSurface &, GfxStaticModelDrawInst &, uint16_t *i) { i[7] = 4; },
         "world surface 1 of 'maps/worldtest.d3dbsp' has index 4 of 4 vertices"},
        {"layer data past the end",
         [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.layerDataOffset = 8; },
         "world surface 1 of 'maps/worldtest.d3dbsp' has layer data at 8 of 8 bytes"},
        {"negative layer data",
         [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.layerDataOffset = -4; },
         "has layer data at -4"},
        {"the last layer byte", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.layerDataOffset = 7; },
         nullptr},
        {"lightmap past the count", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.lightmapIndex = 1; },
         "world surface 1 of 'maps/worldtest.d3dbsp' has lightmap 1 of 1"},
        {"lightmap 30", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.lightmapIndex = 30; },
         "has lightmap 30 of 1"},
        {"lightmap 0", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.lightmapIndex = 0; }, nullptr},
        {"probe past the count",
         [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.reflectionProbeIndex = 2; },
         "world surface 1 of 'maps/worldtest.d3dbsp' has reflection probe 2 of 2"},
        {"probe 254", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.reflectionProbeIndex = 254; },
         "has reflection probe 254 of 2"},
        {"no probe", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.reflectionProbeIndex = 255; },
         nullptr},
        {"no material", [](GfxSurface &s, GfxStaticModelDrawInst &, uint16_t *) { s.material = nullptr; },
         "world surface 1 of 'maps/worldtest.d3dbsp' has no material"},
        {"static model without a model",
         [](GfxSurface &, GfxStaticModelDrawInst &m, uint16_t *) { m.model = nullptr; },
         "static model 0 of 'maps/worldtest.d3dbsp' has no model"},
    };
    // Taken before any damage, so that each case can start from the tables as loaded.
    const GfxSurface good = surfaces[1];
    const GfxStaticModelDrawInst goodModel = smodels[0];
    std::vector<uint16_t> goodIndices(indices, indices + kIndices);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Undoes the previous case first; otherwise an earlier fault could raise the error and
        // hide the one being tested.
        surfaces[1] = good;
        smodels[0] = goodModel;
        memcpy(indices, goodIndices.data(), 2 * kIndices);
        c.damage(surfaces[1], smodels[0], indices);
        testerrors::Raised raised = testerrors::RaiseOf([&] { R_SetCurrentWorldFromMap(map); });
        if (!c.message)
        {
            // A code of -1 means that no error was raised.
            EXPECT_EQ(raised.code, -1) << raised.message;
            ASSERT_NE(R_GetCurrentWorld(), nullptr);
            EXPECT_EQ(Unsound(*R_GetCurrentWorld()), "");
            continue;
        }
        EXPECT_EQ(raised.code, ERR_DROP);
        // Searches for a part of the message, as several cases give only its beginning or its end.
        EXPECT_NE(raised.message.find(c.message), std::string::npos) << raised.message;
        // A refused level leaves no world to draw.
        EXPECT_EQ(R_GetCurrentWorld(), nullptr);
    }
}

// Whatever the damage, a zone that loads gives a sound world or a drop error
// naming what is wrong, never a crash.
TEST_F(GfxMapWorldTest, SeededDamagedZonesGiveASoundWorldOrAreRefused)
{
    const CorpusStream corpus = WorldStream();
    const size_t surfacesAt = SurfaceTableOffset(corpus.stream);
    ASSERT_NE(surfacesAt, std::string::npos);
    int built = 0, refused = 0;
    const int cases = 3000;
    for (int i = 0; i < cases; ++i)
    {
        // Each case draws from its own stream, chosen by the case number, so a failing case can be
        // repeated without running those before it.
        testrandom::Random rng = testrandom::Stream(7801, "world zone", (uint32_t)i);
        std::string file;
        if (rng.Below(2))
        {
            file = DamagedZone(corpus.stream, rng, corpus.assetTypes, corpus.assetCount);
        }
        else
        {
            // The surface and static-model tables and the counts: words
            // replaced by values around the edges.
            std::string stream = corpus.stream;
            // Chosen around this world's limits: 3 surfaces, 8 vertices, 12 indices, the markers
            // 31 and 255, and the ends of the 16-bit and 32-bit ranges.
            static const uint32_t values[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 30, 31, 32, 254, 255,
                                              0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
            // The span is 52 * 3 + 92 = 248 bytes. Drawing below 245 gives a start of at most 244,
            // so even a four-byte write stays within it.
            const uint32_t span = 52 * kSurfaces + 92;
            const uint32_t at = (uint32_t)surfacesAt + rng.Below(span - 3);
            const uint32_t value = values[rng.Below(sizeof(values) / sizeof(values[0]))];
            const uint32_t width = rng.Below(3);
            // Writes one, two or four bytes, taking the low end of the value on a little-endian
            // machine: 0xFFFF written as one byte is 255.
            memcpy(&stream[at], &value, width == 0 ? 1 : width == 1 ? 2 : 4);
            file = ZoneFile(stream);
        }
        LoadResult result = LoadBytes(&harness, file, "worldtest");
        // A refused load is a valid result as well; this stops the run only for an outcome that is
        // not acceptable.
        ASSERT_TRUE(AcceptableOutcome(result)) << "case " << i << ": " << result.error;
        const void *map = result.loaded ? LoadedMap() : nullptr;
        // A refused zone, or one whose map is not found under its name, has no world to build and
        // enters neither count.
        if (!map)
            continue;
        testerrors::Raised raised = testerrors::RaiseOf([&] { R_SetCurrentWorldFromMap(map); });
        if (raised.code == -1)
        {
            ++built;
            ASSERT_NE(R_GetCurrentWorld(), nullptr);
            ASSERT_EQ(Unsound(*R_GetCurrentWorld()), "") << "case " << i;
        }
        else
        {
            ++refused;
            ASSERT_EQ(raised.code, ERR_DROP) << "case " << i;
            // Comparing with 0 requires the message to begin with one of these texts, not merely
            // to contain it.
            ASSERT_TRUE(raised.message.find("world surface ") == 0 || raised.message.find("static model ") == 0 ||
                        raised.message.find("world '") == 0)
                << "case " << i << ": " << raised.message;
        }
        // The next case loads another zone, so the current world must not be left pointing into
        // this one.
        R_SetCurrentWorldFromMap(nullptr);
    }
    // Both outcomes have to occur, or the loop would pass without having tested one of the two
    // paths.
    EXPECT_GT(built, 0);
    EXPECT_GT(refused, 0);
}
}   // namespace
