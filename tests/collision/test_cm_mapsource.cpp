// Maps from the map writer's text descriptions: the statements and their
// errors, the BSP tree the writer works out (every point inside a brush
// descends to a leaf that lists the brush), and the default game folder's
// test level loaded as the game would load it.
#include <math.h>
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "tests/collision/cm_test_support.h"
#include "physics/physics.h"

using namespace cmtest;
namespace mapw = mapwriter;

namespace
{
typedef CollisionTest MapSourceTest;

std::vector<uint8_t> BuildFrom(const std::string &text)
{
    mapw::MapSource source;
    std::string error;
    EXPECT_TRUE(mapw::ParseMapSource(text, &source, &error)) << error;
    return mapw::BuildMapFile(source);
}

const char *const lights = "light 0 0 0 0 0 0 0 0 0 0 1\nlight 1 0 0 0 0 0 0 0 0 0 1\n";

// The leaf that holds a point, walking the loaded tree from the root.
int LeafOf(const float *p)
{
    int node = 0;
    while (node >= 0)
    {
        const CollisionNode &n = cm_clipMap.nodes[node];
        float d = n.plane->normal[0] * p[0] + n.plane->normal[1] * p[1] + n.plane->normal[2] * p[2] - n.plane->dist;
        node = n.children[d >= 0 ? 0 : 1];
    }
    return -1 - node;
}

bool LeafHolds(int leaf, int brush)
{
    const CollisionLeaf &l = cm_clipMap.leafs[leaf];
    std::vector<int> pending = {l.leafBrushNode};
    while (!pending.empty() && l.leafBrushNode)
    {
        const LeafBrushNode &n = cm_clipMap.leafbrushNodes[pending.back()];
        int index = pending.back();
        pending.pop_back();
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount; ++i)
                if (n.data.leaf.brushes[i] == brush)
                    return true;
            continue;
        }
        if (n.leafBrushCount == -1)
            pending.push_back(index + 1);
        pending.push_back(index + n.data.children.childOffset[0]);
        pending.push_back(index + n.data.children.childOffset[1]);
    }
    return false;
}

TEST_F(MapSourceTest, StatementsBuildTheirRecords)
{
    std::string text = std::string("version 22\nmaterial \"rock face\" 0x10 1\nmaterial water 0 0x20\n") + lights +
                       "brush 0 0 0 0 64 64 64\n"
                       "brush 1 0 0 64 64 64 128   # a comment\n"
                       "side -0.70710678 0 0.70710678 45.254834 1\n"
                       "model\nbrush 0 200 0 0 216 8 96\nend\n"
                       "terrain 0\ntri 0 0 0 64 0 0 64 64 8\ntri 0 0 0 64 64 8 0 64 8\nend\n"
                       "entity\n\"classname\" \"worldspawn\"\nend\n"
                       "static crate 1 2 3 0 90 0 2 -8 -8 0 8 8 16\n";
    ASSERT_EQ(LoadClipMap(BuildFrom(text), "statements").code, -1);
    ASSERT_EQ(cm_clipMap.numMaterials, 2);
    EXPECT_STREQ(cm_clipMap.materials[0].name, "rock face");
    EXPECT_EQ(cm_clipMap.materials[0].surfaceFlags, 0x10);
    ASSERT_EQ(cm_clipMap.numBrushes, 3);
    EXPECT_EQ(cm_clipMap.brushes[1].numsides, 1u);
    EXPECT_FLOAT_EQ(cm_clipMap.brushes[1].sides[0].plane->normal[2], 0.70710678f);
    // A box has its eight corners; the cut one the six of a wedge.
    EXPECT_EQ(cm_clipMap.brushes[0].numVerts, 8);
    EXPECT_EQ(cm_clipMap.brushes[1].numVerts, 6);
    ASSERT_EQ(cm_clipMap.numSubModels, 2);
    EXPECT_FLOAT_EQ(cm_clipMap.cmodels[1].mins[0], 199);
    EXPECT_NE(cm_clipMap.cmodels[1].leaf.leafBrushNode, 0);
    EXPECT_EQ(cm_clipMap.triCount, 2);
    EXPECT_EQ(cm_clipMap.vertCount, 4);
    ASSERT_EQ(cm_clipMap.partitionCount, 1);
    EXPECT_EQ(cm_clipMap.partitions[0].nuinds, 4);
    ASSERT_EQ(cm_clipMap.aabbTreeCount, 1);
    EXPECT_FLOAT_EQ(cm_clipMap.aabbTrees[0].halfSize[2], 4);
    // Both triangles lie flat enough to walk on: six edge bits.
    EXPECT_EQ(cm_clipMap.triEdgeIsWalkable[0] & 0x3f, 0x3f);
    std::string entities = cm_clipMap.mapEnts->entityString;
    EXPECT_NE(entities.find("worldspawn"), std::string::npos);
    EXPECT_EQ(entities.find("misc_model"), std::string::npos);   // kept as a static model instead
}

TEST_F(MapSourceTest, BadDescriptionsNameTheirLine)
{
    struct Case
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"material a 0 1\nbrush 1 0 0 0 1 1 1\n", "line 2: brush names a material not given before it"},
        {"material a 0 1\nside 0 0 1 0 0\n", "line 2: side takes a normal"},
        {"material a 0 1\nbrush 0 0 0 0 1 1\n", "line 2: brush takes a material and two points"},
        {"material a 0 1\nbrush 0 2 0 0 1 1 1\n", "line 2: a brush's minimum lies above its maximum"},
        {"material a 0 1\nmodel\nbrush 0 0 0 0 1 1 1\n", "line 3: a block is not ended"},
        {"material a 0 1\nend\n", "line 2: end without a block"},
        {"material a 0 1\nterrain 0\nbrush 0 0 0 0 1 1 1\n", "line 3: a terrain block holds only tri lines"},
        {"material a 0 1\nentity\n\"classname\"\n", "line 3: an entity line is a key and a value"},
        {"version 32\n", "line 1: version is a number from 6 to 31"},
        {"material \"a 0 1\n", "line 1: a quoted text is not closed"},
        {"teleport 1\n", "line 1: unknown statement 'teleport'"},
        {"material a 0 1\nlight 0 0 0 0 0 0 0 0 0 0 1\n", "line 2: a map needs at least two primary lights"},
        {"material a 0 1\nburncell 0 0 00\n", "line 2: burncell takes a column, a row and 64 hexadecimal digits"},
    };
    for (const Case &c : cases)
    {
        mapw::MapSource source;
        std::string error;
        EXPECT_FALSE(mapw::ParseMapSource(c.text, &source, &error)) << c.text;
        EXPECT_EQ(error.compare(0, strlen(c.error), c.error), 0) << error;
    }
}

// A grid of brushes: every brush is listed by the leaf of its centre and of
// each of its corners nudged inwards, and the tree is deep enough that no
// leaf holds many more brushes than the writer allows.
TEST_F(MapSourceTest, EveryPointOfABrushDescendsToALeafThatListsIt)
{
    std::string text = std::string("material a 0 1\n") + lights;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 15; ++j)
        {
            char line[96];
            // Neighbours overlap so that some brushes straddle the splits.
            snprintf(line, sizeof(line), "brush 0 %d %d 0 %d %d %d\n", 40 * i, 30 * j, 40 * i + 48, 30 * j + 36,
                     8 + (i * j) % 5);
            text += line;
        }
    ASSERT_EQ(LoadClipMap(BuildFrom(text), "grid").code, -1);
    ASSERT_EQ(cm_clipMap.numBrushes, 300);
    EXPECT_GT(cm_clipMap.numNodes, 16);
    int misses = 0;
    for (int b = 0; b < cm_clipMap.numBrushes; ++b)
    {
        const CollisionBrush &brush = cm_clipMap.brushes[b];
        for (int corner = 0; corner < 9; ++corner)
        {
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = corner == 8 ? (brush.mins[k] + brush.maxs[k]) / 2
                                   : ((corner >> k) & 1 ? brush.maxs[k] - 0.5f : brush.mins[k] + 0.5f);
            misses += !LeafHolds(LeafOf(p), b);
        }
    }
    EXPECT_EQ(misses, 0);
    int largest = 0;
    for (int l = 0; l < cm_clipMap.numLeafs; ++l)
    {
        int node = cm_clipMap.leafs[l].leafBrushNode, count = 0;
        for (int b = 0; node && b < cm_clipMap.numBrushes; ++b)
            count += LeafHolds(l, b);
        largest = count > largest ? count : largest;
    }
    EXPECT_LE(largest, 16);
}

// The test level of the default game folder, as the build made it.
TEST_F(MapSourceTest, GameFolderTestLevelLoads)
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
    ASSERT_TRUE(in) << "the build puts the test level in the game folder";
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    // Its props need their model files: without the physics side's step the
    // collision map loads on its own (the dynamic-entity tests load them).
    CM_SetDynEntLoader(nullptr);
    Raised raised = LoadClipMap(std::vector<uint8_t>(data.begin(), data.end()), "proving_ground");
    CM_SetDynEntLoader(DynEnt_LoadEntities);
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(cm_clipMap.numBrushes, 51);    // 44 of the world (with a hedge, a glass pane, a ledge and its slope), the
                                             // door, five triggers, the jeeps' collision map
    ASSERT_EQ(cm_clipMap.numSubModels, 8);   // the world, the door, five triggers and the jeeps' collision map
    EXPECT_FLOAT_EQ(cm_clipMap.cmodels[1].maxs[2], 113);
    EXPECT_EQ(cm_clipMap.triCount, 32);
    EXPECT_EQ(cm_clipMap.vertCount, 25);
    std::string entities = cm_clipMap.mapEnts->entityString;
    for (const char *kept : {"worldspawn", "info_player_start", "script_brushmodel", "\"pl#\""})
        EXPECT_NE(entities.find(kept), std::string::npos) << kept;
    // Served no model files, its static models are looked for and left out
    // (GameFolderModelsTest loads the game folder's own).
    EXPECT_EQ(cm_clipMap.numStaticModels, 0);
    // The ramp's slope: a point above it and one below it.
    const float above[3] = {160, 0, 60}, below[3] = {160, 0, 40};
    const CollisionBrush &ramp = cm_clipMap.brushes[6];
    ASSERT_EQ(ramp.numsides, 1u);
    const Plane &slope = *ramp.sides[0].plane;
    auto side = [&slope](const float *p) {
        return slope.normal[0] * p[0] + slope.normal[1] * p[1] + slope.normal[2] * p[2] - slope.dist;
    };
    EXPECT_GT(side(above), 0);
    EXPECT_LT(side(below), 0);
    // The combat lane's line of fire, from the eye at its west end 12 degrees
    // east of north: 4 units of wood (surface type 21, through which a rifle
    // bullet goes), then the trigger_damage's brush (model 5) right behind it.
    const float yaw = 78.0f * 3.14159265f / 180.0f;
    const Vec3 eye = {-496.875f, -200, 60}, zero = {0, 0, 0};
    const Vec3 far = {eye.x + 200 * cosf(yaw), eye.y + 200 * sinf(yaw), eye.z};
    auto hitY = [&](const Vec3 &from, const Vec3 &to, ClipHandle model, int mask, int *surface)
    {
        TraceResult r;
        CM_ClearTraceResult(&r);
        CM_BoxTrace(&r, from, to, zero, zero, model, mask);
        *surface = (r.surfaceFlags >> 20) & 31;
        return r.fraction < 1 ? from.y + r.fraction * (to.y - from.y) : 1e9f;
    };
    int surface = -1;
    EXPECT_NEAR(hitY(eye, far, 0, 1, &surface), -104, 0.2f);
    EXPECT_EQ(surface, 21);
    EXPECT_NEAR(hitY(far, eye, 0, 1, &surface), -100, 0.2f);   // its far face
    EXPECT_NEAR(hitY(eye, far, 5, -1, &surface), -100, 0.2f);
    // The glass pane in the south-east corner (surface type 9), solid from
    // either side to missiles and bullets (mask 1).
    const Vec3 southOfPane = {448, -480, 48}, northOfPane = {448, -360, 48};
    EXPECT_NEAR(hitY(northOfPane, southOfPane, 0, 1, &surface), -418, 0.2f);
    EXPECT_EQ(surface, 9);
    EXPECT_NEAR(hitY(southOfPane, northOfPane, 0, 1, &surface), -420, 0.2f);
    EXPECT_EQ(surface, 9);

    ASSERT_EQ(RaiseOf([] { Com_LoadComMapFromBsp("proving_ground"); }).code, -1);
    const ComWorldRecord &world = *CM_GetWorldRecord();
    ASSERT_EQ(world.primaryLightCount, 3u);
    EXPECT_FLOAT_EQ(world.primaryLights[2].cosHalfFovInner, 0.925f);
    EXPECT_EQ(world.gridCellCount, 16u);
    EXPECT_EQ(world.burnCellCount, 2u);
    memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
}
} // namespace
