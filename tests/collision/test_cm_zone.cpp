// One world through both sources: the compiled map file and the zone that
// the map writer fills with the collision-map and common-map assets. The
// zone's records were worked out by the writer on its own, so equal records
// check the loader's derived data (split trees, bounds, box hull, filtered
// entities, default visibility, static models) as well as the zone path.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "animation/animation.h"
#include "database/database.h"
#include "database/db_local.h"
#include "tests/collision/cm_test_support.h"
#include "tests/collision/cm_trace_probe.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_random.h"
#include "tools/modelwriter/modelwriter.h"
#include "tools/zonewriter/zonewriter.h"
#include "tests/support/test_scr_strings.h"

using namespace cmtest;
namespace mapw = mapwriter;
namespace modelw = ::mw;

namespace
{
// Values of the collision map with every pointer turned into an index, so
// two maps that hold the same records print the same.
class Dump
{
public:
    template <typename T> void Put(const char *key, const T &value) { out << key << '=' << value << '\n'; }
    void Float(const char *key, float value)
    {
        char text[40];
        snprintf(text, sizeof(text), "%.9g", (double)value);
        out << key << '=' << text << '\n';
    }
    void Vec(const char *key, const Vec3 &v)
    {
        for (int k = 0; k < 3; ++k)
            Float(key, v[k]);
    }
    // Four decimals, for values worked out by two sides in their own ways.
    void Approx(const char *key, const Vec3 &v)
    {
        for (int k = 0; k < 3; ++k)
        {
            char text[40];
            snprintf(text, sizeof(text), "%.4f", fabs(v[k]) < 5e-5 ? 0.0 : (double)v[k]);
            out << key << '=' << text << '\n';
        }
    }
    template <typename T> long long Index(const T *p, const T *base) { return p ? (long long)(p - base) : -1; }
    std::ostringstream out;
};

void DumpLeaf(Dump &d, const CollisionLeaf &leaf)
{
    d.Put("firstAabb", leaf.firstCollAabbIndex);
    d.Put("aabbCount", leaf.collAabbCount);
    d.Put("brushContents", leaf.brushContents);
    d.Put("terrainContents", leaf.terrainContents);
    d.Vec("mins", leaf.mins);
    d.Vec("maxs", leaf.maxs);
    d.Put("leafBrushNode", leaf.leafBrushNode);
    d.Put("cluster", leaf.cluster);
}

void DumpModel(Dump &d, const ClipModel &model)
{
    d.Vec("modelMins", model.mins);
    d.Vec("modelMaxs", model.maxs);
    d.Float("radius", model.radius);
    DumpLeaf(d, model.leaf);
}

void DumpBrush(Dump &d, const ClipMap &cm, const CollisionBrush &b)
{
    d.Vec("mins", b.mins);
    d.Put("contents", b.contents);
    d.Vec("maxs", b.maxs);
    d.Put("numsides", b.numsides);
    d.Put("sides", b.numsides ? d.Index(b.sides, cm.brushsides) : -1);
    int edges = 0;
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
        {
            d.Put("axialMaterial", b.axialMaterialNum[face][axis]);
            d.Put("firstAdjacent", b.firstAdjacentSideOffsets[face][axis]);
            d.Put("edgeCount", (int)b.edgeCount[face][axis]);
            edges += b.edgeCount[face][axis];
        }
    for (uint32_t s = 0; s < b.numsides; ++s)
        edges += b.sides[s].edgeCount;
    d.Put("adjacency", edges ? d.Index(b.baseAdjacentSide, cm.brushEdges) : -1);
    d.Put("numVerts", b.numVerts);
    d.Put("verts", b.numVerts ? d.Index(b.verts, cm.brushVerts) : -1);
}

std::string DumpClipMap(const ClipMap &cm)
{
    Dump d;
    d.Put("name", cm.name);
    d.Put("isInUse", cm.isInUse);
    d.Put("checksum", cm.checksum);
    for (int i = 0; i < cm.planeCount; ++i)
    {
        d.Vec("normal", cm.planes[i].normal);
        d.Float("dist", cm.planes[i].dist);
        d.Put("type", (int)cm.planes[i].type);
        d.Put("signbits", (int)cm.planes[i].signbits);
    }
    for (int i = 0; i < cm.numMaterials; ++i)
    {
        d.Put("material", cm.materials[i].name);
        d.Put("surfaceFlags", cm.materials[i].surfaceFlags);
        d.Put("contentFlags", cm.materials[i].contentFlags);
    }
    for (int i = 0; i < cm.numBrushSides; ++i)
    {
        d.Put("sidePlane", d.Index(cm.brushsides[i].plane, cm.planes));
        d.Put("sideMaterial", cm.brushsides[i].materialNum);
        d.Put("sideAdjacent", cm.brushsides[i].firstAdjacentSideOffset);
        d.Put("sideEdges", (int)cm.brushsides[i].edgeCount);
    }
    d.Put("brushEdges", cm.numBrushEdges);
    for (int i = 0; i < cm.numBrushEdges; ++i)
        d.Put("edge", (int)cm.brushEdges[i]);
    d.Put("numBrushes", cm.numBrushes);
    for (int i = 0; i <= cm.numBrushes; ++i)
        DumpBrush(d, cm, cm.brushes[i]);
    d.Put("boxBrushAfterTheLast", cm.box_brush == &cm.brushes[cm.numBrushes]);
    for (int i = 0; i < cm.numNodes; ++i)
    {
        d.Put("nodePlane", d.Index(cm.nodes[i].plane, cm.planes));
        d.Put("child", cm.nodes[i].children[0]);
        d.Put("child", cm.nodes[i].children[1]);
    }
    for (int i = 0; i < cm.numLeafs; ++i)
        DumpLeaf(d, cm.leafs[i]);
    d.Put("leafBrushNodes", cm.leafbrushNodesCount);
    for (int i = 0; i < cm.leafbrushNodesCount; ++i)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[i];
        d.Put("axis", (int)n.axis);
        d.Put("count", n.leafBrushCount);
        d.Put("contents", n.contents);
        if (n.leafBrushCount > 0)
            for (int b = 0; b < n.leafBrushCount; ++b)
                d.Put("brush", n.data.leaf.brushes[b]);
        else
        {
            d.Float("split", n.data.children.dist);
            d.Float("range", n.data.children.range);
            d.Put("childOffset", n.data.children.childOffset[0]);
            d.Put("childOffset", n.data.children.childOffset[1]);
        }
    }
    for (int i = 0; i < cm.numLeafBrushes; ++i)
        d.Put("leafBrush", cm.leafbrushes[i]);
    for (int i = 0; i < cm.numLeafSurfaces; ++i)
        d.Put("leafSurface", cm.leafsurfaces[i]);
    for (int i = 0; i < cm.vertCount; ++i)
        d.Vec("vert", cm.verts[i]);
    for (int i = 0; i < cm.numBrushVerts; ++i)
        d.Vec("brushVert", cm.brushVerts[i]);
    for (int i = 0; i < cm.nuinds; ++i)
        d.Put("uind", cm.uinds[i]);
    for (int i = 0; i < 3 * cm.triCount; ++i)
        d.Put("triIndex", cm.triIndices[i]);
    for (int i = 0; i < 3 * cm.triCount; ++i)
        d.Put("walkable", (cm.triEdgeIsWalkable[i >> 3] >> (i & 7)) & 1);
    for (int i = 0; i < cm.borderCount; ++i)
    {
        const CollisionBorder &b = cm.borders[i];
        for (float f : {b.distEq[0], b.distEq[1], b.distEq[2], b.zBase, b.zSlope, b.start, b.length})
            d.Float("border", f);
    }
    for (int i = 0; i < cm.partitionCount; ++i)
    {
        const CollisionPartition &p = cm.partitions[i];
        d.Put("triCount", (int)p.triCount);
        d.Put("borderCount", (int)p.borderCount);
        d.Put("firstTri", p.firstTri);
        d.Put("nuinds", p.nuinds);
        d.Put("fuind", p.fuind);
        d.Put("borders", p.borderCount ? d.Index(p.borders, cm.borders) : -1);
    }
    for (int i = 0; i < cm.aabbTreeCount; ++i)
    {
        const CollisionAabbTree &t = cm.aabbTrees[i];
        d.Vec("origin", t.origin);
        d.Vec("halfSize", t.halfSize);
        d.Put("material", t.materialIndex);
        d.Put("children", t.childCount);
        d.Put("u", t.u);
    }
    for (int i = 0; i < cm.numSubModels; ++i)
        DumpModel(d, cm.cmodels[i]);
    DumpModel(d, cm.box_model);
    d.Put("numClusters", cm.numClusters);
    d.Put("clusterBytes", cm.clusterBytes);
    d.Put("vised", cm.vised);
    for (int i = 0; i < cm.numClusters * cm.clusterBytes; ++i)
        d.Put("vis", (int)cm.visibility[i]);
    d.Put("entsName", cm.mapEnts->name);
    d.Put("entities", cm.mapEnts->entityString);
    d.Put("entityChars", cm.mapEnts->numEntityChars);
    d.Put("staticModels", cm.numStaticModels);
    for (int i = 0; i < cm.numStaticModels; ++i)
    {
        const StaticModel &m = cm.staticModelList[i];
        d.Put("model", *(const char *const *)m.xmodel);
        // The two sides turn angles into an axis each their own way.
        d.Approx("origin", m.origin);
        for (int r = 0; r < 3; ++r)
            d.Approx("invScaledAxis", m.invScaledAxis[r]);
        d.Approx("absmin", m.absmin);
        d.Approx("absmax", m.absmax);
    }
    for (int slot = 0; slot < CM_TRACE_THREAD_SLOTS; ++slot)
    {
        TraceThreadContext *c = CM_GetTraceThreadContext(slot);
        d.Put("context", c != nullptr);
        if (!c)
            continue;
        d.Put("traceCount", c->traceCount);
        for (int i = 0; i < cm.partitionCount; ++i)
            d.Put("stamp", c->partitionTraceCounts[i]);
        DumpBrush(d, cm, c->box_brush);
        DumpModel(d, c->box_model);
        d.Put("collmap", c->collmapSlot && !*c->collmapSlot);
    }
    return d.out.str();
}

std::string DumpWorldRecord(const ComWorldRecord &w)
{
    Dump d;
    d.Put("name", w.name);
    d.Put("isInUse", w.isInUse);
    d.Put("lights", w.primaryLightCount);
    for (uint32_t i = 0; i < w.primaryLightCount; ++i)
    {
        const ComPrimaryLight &l = w.primaryLights[i];
        for (int v : {(int)l.type, (int)l.flagA, (int)l.flagB, (int)l.flagD, (int)l.valueC})
            d.Put("light", v);
        for (const float *v : {l.vectorV, l.dir, l.origin})
            for (int k = 0; k < 3; ++k)
                d.Float("vector", v[k]);
        for (float f : {l.radius, l.cosHalfFovOuter, l.cosHalfFovInner, l.cosHalfFovExpanded, l.rotationLimit, l.floatE})
            d.Float("value", f);
        d.Put("defName", l.defName ? l.defName : "(none)");
    }
    for (int k = 0; k < 2; ++k)
    {
        d.Put("grid", w.gridMins[k]);
        d.Put("grid", w.gridMaxs[k]);
        d.Put("burn", w.burnMins[k]);
        d.Put("burn", w.burnMaxs[k]);
    }
    for (uint32_t i = 0; i < w.gridCellCount; ++i)
    {
        const ComWorldGridCell &c = w.gridCells[i];
        d.Put("cell", c.value);
        d.Put("cell", (int)c.a);
        d.Put("cell", (int)c.b);
        d.Put("cell", c.word);
    }
    for (uint32_t i = 0; i < w.burnCellCount; ++i)
    {
        d.Put("column", w.burnCells[i].column);
        d.Put("row", w.burnCells[i].row);
        for (int b = 0; b < 32; ++b)
            d.Put("bits", (int)w.burnCells[i].bitmap[b]);
    }
    return d.out.str();
}

// The sample world with more brushes in its first leaf, so that the leaf's
// brushes split, and three static models of two models (one without a file).
mapw::World TestWorld()
{
    mapw::World w = mapw::SampleWorld();
    mapw::Brush box = w.brushes[2];
    for (float x : {0.0f, 0.0f, 20.0f, 20.0f})
    {
        box.mins[0] = x - 40;
        box.maxs[0] = x - 30;
        w.brushes.push_back(box);
    }
    w.leafBrushes = {0, 1, 3, 4, 5, 6};
    w.leaves = {{0, 0, 1, 0, 6}, {-1, 0, 0, 6, 0}};
    w.entities += "{\n\"classname\" \"misc_model\"\n\"model\" \"XMODEL\\barrel\"\n\"origin\" \"-20 10 0\"\n"
                  "\"angles\" \"0 90 0\"\n\"modelscale\" \"2\"\n}\n"
                  "{\n\"classname\" \"misc_model\"\n\"model\" \"barrel\"\n\"origin\" \"30 -40 4\"\n"
                  "\"angles\" \"10 45 5\"\n}\n"
                  "{\n\"classname\" \"misc_model\"\n\"model\" \"nofile\"\n}\n";
    return w;
}

const std::vector<mapw::ModelBox> modelBoxes = {{"crate", {-8, -8, 0}, {8, 8, 16}},
                                                {"barrel", {-4, -4, 0}, {4, 4, 24}}};

mapw::WorldRecord TestWorldRecord()
{
    mapw::WorldRecord r;
    mapw::PrimaryLight base{};
    base.defName = "";
    base.rotationLimit = 1;
    r.lights = {base, base};
    r.lights[1].type = 1;
    mapw::PrimaryLight cone = base;
    cone.type = 2;
    cone.cosOuter = 0.9f;
    cone.cosInner = 0.8f;
    cone.radius = 300;
    cone.dir[2] = -1;
    cone.defName = "spot";
    r.lights.push_back(cone);
    cone.rotationLimit = 0.5f;
    r.lights.push_back(cone);
    r.hasGrid = true;
    const int32_t grid[4] = {-1, -1, 1, 1};
    memcpy(r.gridBounds, grid, sizeof(grid));
    r.gridCells = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    r.hasBurnMap = true;
    const int32_t burn[4] = {0, 0, 2, 2};
    memcpy(r.burnBounds, burn, sizeof(burn));
    r.burnCells = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    r.burnBitmaps = {std::vector<uint8_t>(32, 0xa5), std::vector<uint8_t>(32, 0x3c)};
    return r;
}

// A model file whose model has the collision box, for the map file's side.
void AddModelFile(const mapw::ModelBox &box)
{
    modelw::ModelFile model;
    model.header[3] = 10;
    model.lods[0].name = box.name + "_lod0";
    model.lods[0].dist = 100;
    model.lods[0].materials = {"mat"};
    model.boneMins = {{-1, -1, -1}};
    model.boneMaxs = {{1, 1, 1}};
    modelw::CollSurf surf;
    surf.tris.resize(1);
    // The model loader widens the file's box by 0.001 on every side.
    surf.mins = {box.mins[0] + 0.001f, box.mins[1] + 0.001f, box.mins[2] + 0.001f};
    surf.maxs = {box.maxs[0] - 0.001f, box.maxs[1] - 0.001f, box.maxs[2] - 0.001f};
    model.collSurfs = {surf};
    modelw::PartsFile parts;
    modelw::Bone root;
    root.name = "tag_origin";
    parts.bones = {root};
    modelw::SurfsFile surfs;
    modelw::Surface square;
    square.partBits[0] = 0x80000000u;
    square.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    square.indices = {0, 1, 2};
    surfs.surfs = {square};
    g_modelFiles["xmodel/" + box.name] = modelw::WriteModel(model);
    g_modelFiles["xmodelparts/" + model.lods[0].name] = modelw::WriteParts(parts);
    g_modelFiles["xmodelsurfs/" + model.lods[0].name] = modelw::WriteSurfs(surfs);
}

class ZoneWorldTest : public CollisionTest
{
protected:
    static void SetUpTestSuite()
    {
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    }
    void TearDown() override
    {
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
        DB_FreeAllEntries();
        ffzone::FreeZone(&harness);
        CollisionTest::TearDown();
    }
    // The zone's file bytes for the world under name.
    std::vector<uint8_t> ZoneOf(const mapw::World &world, const mapw::WorldRecord &record, uint32_t version,
                                const char *name, int type = ZW_TYPE_COL_MAP_MP,
                                const std::vector<mapw::ModelBox> &boxes = modelBoxes)
    {
        ZwZone *zone = ZW_CreateZone();
        mapw::AddWorldToZone(zone, type, mapw::CompileClipMap(world, boxes, name),
                             mapw::CompileWorldRecord(record, version), name);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ZW_WriteZone(zone, &bytes, &error)) << error;
        ZW_DestroyZone(zone);
        return bytes;
    }
    // Loads the zone through the zone reader and registers what it added.
    ffzone::LoadResult LoadZone(const std::vector<uint8_t> &bytes)
    {
        ffzone::LoadResult result = ffzone::LoadBytes(&harness, std::string(bytes.begin(), bytes.end()), "mapzone");
        if (!result.loaded)
            return result;
        for (const ffzone::AddedAsset &asset : harness.added)
        {
            XAssetHeader header;
            header.data = asset.header;
            DB_AddAsset(asset.type, header);
        }
        return result;
    }
    Raised LoadFromZone(const char *name)
    {
        Dvar_SetBool(useFastFile, true);
        Raised raised = RaiseOf([name] {
            int checksum;
            CM_LoadMap(name, &checksum);
            Com_LoadComMapFromAsset(name);
        });
        Dvar_SetBool(useFastFile, false);
        return raised;
    }
    // The test world's "col_map_mp" record under name, loaded through the
    // zone reader for a test to forge before the map loads; null when the
    // zone did not load.
    ClipMap *TestWorldAsset(const char *name)
    {
        if (!LoadZone(ZoneOf(TestWorld(), TestWorldRecord(), 31, name)).loaded)
            return nullptr;
        return (ClipMap *)DB_FindAssetHeader(ASSET_TYPE_COL_MAP_MP, name).data;
    }
    // Loads a map whose zone record was forged: refused with the loader's
    // drop error naming the map and holding the expected text, or (expected
    // null) taken and answering traces. The map and the zone go after.
    void ExpectForgedLoad(const char *name, const char *expected)
    {
        Raised raised = LoadFromZone(name);
        if (expected)
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            EXPECT_NE(raised.message.find(expected), std::string::npos) << raised.message;
            EXPECT_NE(raised.message.find(name), std::string::npos) << raised.message;
        }
        else
            EXPECT_EQ(raised.code, -1) << raised.message;
        if (raised.code == -1)
            (void)TraceProbe();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        DB_FreeAllEntries();
    }
    ffzone::Harness harness;
};

TEST_F(ZoneWorldTest, FileAndZoneGiveTheSameRecords)
{
    for (const mapw::ModelBox &box : modelBoxes)
        AddModelFile(box);
    const mapw::World world = TestWorld();
    const mapw::WorldRecord record = TestWorldRecord();
    for (uint32_t version : {14u, 16u, 31u})
    {
        SCOPED_TRACE(version);
        std::vector<mapw::Lump> lumps = mapw::WorldLumps(world, version);
        for (const mapw::Lump &l : mapw::WorldRecordLumps(record, version))
            lumps.push_back(l);
        std::vector<uint8_t> map = version >= 19 ? mapw::BuildDirectory(version, lumps) : mapw::BuildFixed(version, lumps);
        Raised loaded = LoadClipMap(map, "sample");
        ASSERT_EQ(loaded.code, -1) << loaded.message;
        ASSERT_EQ(RaiseOf([] { Com_LoadComMapFromBsp("sample"); }).code, -1);
        std::string fromFile = DumpClipMap(cm_clipMap), worldFromFile = DumpWorldRecord(*CM_GetWorldRecord());
        EXPECT_EQ(cm_clipMap.numStaticModels, 3);
        EXPECT_NE(fromFile.find("split=-25"), std::string::npos);   // the added brushes split on x
        Com_FreeBsp();

        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
        ffzone::LoadResult zone = LoadZone(ZoneOf(world, record, version, "sample"));
        ASSERT_TRUE(zone.loaded) << zone.error;
        Raised raised = LoadFromZone("sample");
        ASSERT_EQ(raised.code, -1) << raised.message;
        EXPECT_EQ(DumpClipMap(cm_clipMap), fromFile);
        EXPECT_EQ(DumpWorldRecord(*CM_GetWorldRecord()), worldFromFile);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        DB_FreeAllEntries();
    }
}

// The game folder's test level, from its description: a BSP of many leaves,
// a terrain tree of several levels, a door and static models, both ways.
TEST_F(ZoneWorldTest, TestLevelGivesTheSameRecordsBothWays)
{
    std::string path = VRN_SOURCE_DIR "/data/maps/proving_ground.map";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    mapw::MapSource source;
    std::string error;
    ASSERT_TRUE(mapw::ParseMapSource(text.str(), &source, &error)) << error;
    for (const mapw::ModelBox &box : source.modelBoxes)
        AddModelFile(box);
    mapw::World world = mapw::BuildWorld(source.world);
    ASSERT_EQ(LoadClipMap(mapw::BuildMapFile(source), "proving_ground").code, -1);
    ASSERT_EQ(RaiseOf([] { Com_LoadComMapFromBsp("proving_ground"); }).code, -1);
    EXPECT_EQ(cm_clipMap.numStaticModels, 3);
    EXPECT_GT(cm_clipMap.numLeafs, 2);
    EXPECT_GT(cm_clipMap.aabbTreeCount, 2);
    std::string fromFile = DumpClipMap(cm_clipMap), worldFromFile = DumpWorldRecord(*CM_GetWorldRecord());
    Com_FreeBsp();
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
    ffzone::LoadResult zone =
        LoadZone(ZoneOf(world, source.record, source.version, "proving_ground", ZW_TYPE_COL_MAP_SP, source.modelBoxes));
    ASSERT_TRUE(zone.loaded) << zone.error;
    Raised raised = LoadFromZone("proving_ground");
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(DumpClipMap(cm_clipMap), fromFile);
    EXPECT_EQ(DumpWorldRecord(*CM_GetWorldRecord()), worldFromFile);
    // The zone's model assets are as large as the models' collision boxes
    // (the level's entities of those models are sized by them).
    for (int i = 0; i < cm_clipMap.numStaticModels; ++i)
    {
        const XModel *model = cm_clipMap.staticModelList[i].xmodel;
        ASSERT_NE(model, nullptr);
        SCOPED_TRACE(model->name);
        const mapw::ModelBox *box = nullptr;
        for (const mapw::ModelBox &b : source.modelBoxes)
            box = b.name == model->name ? &b : box;
        ASSERT_NE(box, nullptr);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(model->mins[k], box->mins[k]) << k;
            EXPECT_EQ(model->maxs[k], box->maxs[k]) << k;
        }
        // And the box is solid: a line from outside along each axis, from
        // either side, stops on the face it meets (on either of its two
        // triangles), whose normal points back at it; a line just beside the
        // box passes. The script models of these models (whose display
        // objects trace it through the model's one bone) and the static
        // models are hit by bullets that way.
        EXPECT_NE(model->contents & 1, 0);
        ASSERT_EQ(model->numCollSurfs, 1);
        ASSERT_EQ(model->numBones, 1);
        EXPECT_EQ(model->collSurfs[0].boneIdx, 0);
        // Where the line crosses the face, as parts of the face's two other
        // extents; 1.05 lies beside the box.
        const float across[][2] = {{0.2f, 0.7f}, {0.7f, 0.2f},  {0.8f, 0.3f},
                                   {0.3f, 0.8f}, {1.05f, 0.5f}, {0.5f, -0.05f}};
        for (int k = 0; k < 3; ++k)
        {
            for (float side : {-1.0f, 1.0f})
            {
                for (const auto &at : across)
                {
                    SCOPED_TRACE(testing::Message()
                                 << "axis " << k << " side " << side << " at " << at[0] << " " << at[1]);
                    Vec3 start, end;
                    for (int j = 0; j < 2; ++j)
                    {
                        const int other = (k + 1 + j) % 3;
                        start[other] = end[other] = box->mins[other] + (box->maxs[other] - box->mins[other]) * at[j];
                    }
                    const float face = side < 0 ? box->mins[k] : box->maxs[k];
                    start[k] = face + side * 10.0f;
                    end[k] = (box->mins[k] + box->maxs[k]) * 0.5f;
                    XModelTraceResult trace = {};
                    trace.fraction = 1.0f;
                    const int bone = XModelTraceLine(start, end, model, &trace, 1);
                    const bool inside = at[0] > 0 && at[0] < 1 && at[1] > 0 && at[1] < 1;
                    if (!inside)
                    {
                        EXPECT_EQ(bone, -1);
                        continue;
                    }
                    ASSERT_EQ(bone, 0);
                    EXPECT_NEAR(start[k] + (end[k] - start[k]) * trace.fraction, face, 0.2f);
                    EXPECT_NEAR(trace.normal[k], side, 1e-5f);
                    EXPECT_NE(trace.contents & 1, 0);
                }
            }
        }
    }
}

// The sample world with its trees out of order, in a zone as a map file
// would hold it; a loop among them is refused as there.
TEST_F(ZoneWorldTest, TreeChildrenMayComeBeforeTheirParents)
{
    mapw::World w = ReorderedTreesWorld();
    ASSERT_TRUE(LoadZone(ZoneOf(w, TestWorldRecord(), 31, "reordered")).loaded);
    Raised raised = LoadFromZone("reordered");
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(cm_clipMap.nodes[2].children[0], 1);
    EXPECT_EQ(CM_PointContents(Vec3{8, 0, 4}, 0), 1);   // in the ramp, through nodes 2 and 1
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    DB_FreeAllEntries();

    struct Case
    {
        const char *name;
        std::function<void(mapw::World &)> forge;
        const char *expected;
    } cases[] = {
        {"nodeloop", [](mapw::World &l) { l.nodes[1].children[0] = 0; }, "node on a loop"},
        {"nodetwice", [](mapw::World &l) { l.nodes[0].children[1] = 1; }, "node child with two parents 1"},
        {"treedeep", [](mapw::World &l) { l = TerrainChainWorld(CM_TREE_DEPTH_LIMIT + 1); },
         "collision tree depth 1025 out of range (1024)"},
        {"treeloop", [](mapw::World &l) { l.aabbTrees[1].childCount = 1, l.aabbTrees[1].u = 2; },
         "collision tree on a loop"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        mapw::World looped = w;
        c.forge(looped);
        ASSERT_TRUE(LoadZone(ZoneOf(looped, TestWorldRecord(), 31, c.name)).loaded);
        Raised refused = LoadFromZone(c.name);
        EXPECT_EQ(refused.code, ERR_DROP);
        EXPECT_NE(refused.message.find(c.expected), std::string::npos) << refused.message;
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        DB_FreeAllEntries();
    }
}

// Leaf-brush trees that a walk could not follow to an end: the root of a
// leaf without brushes given contents of its own (a split there leads back
// to itself), a split whose child is itself, and a crossing child past the
// last node. Each is refused with the loader's drop error. A leaf without
// brushes that only claims brush contents keeps the empty root and traces
// stop there.
TEST_F(ZoneWorldTest, LeafBrushTreesWithoutAnEndAreRefused)
{
    struct Case
    {
        const char *name;
        std::function<void(ClipMap &)> forge;
        const char *expected;   // null: loads and answers traces
    } cases[] = {
        {"emptyclaims", [](ClipMap &) {}, nullptr},
        {"rootcontents", [](ClipMap &c) { c.leafbrushNodes[0].contents = (int)0xdf000000u; },
         "leaf-brush node 0 contents -553648128 out of range (0)"},
        {"selfchild",
         [](ClipMap &c) {
             for (int n = 1; n < c.leafbrushNodesCount; ++n)
                 if (c.leafbrushNodes[n].leafBrushCount <= 0)
                 {
                     c.leafbrushNodes[n].data.children.childOffset[1] = 0;
                     return;
                 }
         },
         "leaf-brush node child"},
        {"crossingpast", [](ClipMap &c) { c.leafbrushNodes[c.leafbrushNodesCount - 1].leafBrushCount = -1; },
         "leaf-brush node crossing child"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipMap *asset = TestWorldAsset(c.name);
        ASSERT_NE(asset, nullptr);
        // The world's second leaf has no brushes; it claims some, so that
        // every trace through it walks from the empty root.
        ASSERT_EQ(asset->leafs[1].leafBrushNode, 0);
        asset->leafs[1].brushContents = -1;
        c.forge(*asset);
        ExpectForgedLoad(c.name, c.expected);
    }
}

// Leaf-brush trees as the walks need them: the traces recurse into a
// split's crossing child and its near side, so a node named twice as a
// child makes a chain of them cost twice as much at each link, and a path
// longer than the depth limit would outrun the stack. A chain of splits as
// long as the limit, in place of a leaf's root, loads and answers traces.
TEST_F(ZoneWorldTest, LeafBrushTreesHaveOneParentAndBoundedDepth)
{
    // A chain of splits from the first node after the zone's own: each
    // split's far side a copy of a leaf node of the zone, its near side the
    // next split, and the last split's near side one more copy.
    auto chain = [](const ClipMap &c, int depth, std::vector<LeafBrushNode> *nodes) {
        nodes->assign(c.leafbrushNodes, c.leafbrushNodes + c.leafbrushNodesCount);
        const LeafBrushNode *leaf = nullptr;
        for (int n = 1; n < c.leafbrushNodesCount && !leaf; ++n)
            if (c.leafbrushNodes[n].leafBrushCount > 0 && n != c.box_model.leaf.leafBrushNode)
                leaf = &c.leafbrushNodes[n];
        ASSERT_NE(leaf, nullptr);
        for (int k = 0; k + 1 < depth; ++k)
        {
            LeafBrushNode split = {};
            split.leafBrushCount = 0;
            split.contents = leaf->contents;
            split.data.children.dist = (c.leafs[0].mins.x + c.leafs[0].maxs.x) * 0.5f;
            split.data.children.childOffset[0] = 2;
            split.data.children.childOffset[1] = 1;
            nodes->push_back(split);
            nodes->push_back(*leaf);
        }
        nodes->push_back(*leaf);
    };
    struct Case
    {
        const char *name;
        int depth;
        std::function<void(std::vector<LeafBrushNode> &, int root)> forge;
        const char *expected;   // null: loads and answers traces
    } cases[] = {
        {"atlimit", CM_TREE_DEPTH_LIMIT, nullptr, nullptr},
        {"toodeep", CM_TREE_DEPTH_LIMIT + 1, nullptr, "leaf-brush node depth 1025 out of range (1024)"},
        {"bothsides", 3,
         [](std::vector<LeafBrushNode> &n, int root) { n[(size_t)root].data.children.childOffset[1] = 2; },
         "leaf-brush node child with two parents"},
        {"sharedleaf", 3,
         [](std::vector<LeafBrushNode> &n, int root) { n[(size_t)root].data.children.childOffset[1] = 4; },
         "leaf-brush node child with two parents"},
        {"crossingtoo", 3,
         [](std::vector<LeafBrushNode> &n, int root) { n[(size_t)root].leafBrushCount = -1; },
         "leaf-brush node child with two parents"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipMap *asset = TestWorldAsset(c.name);
        ASSERT_NE(asset, nullptr);
        ASSERT_NE(asset->leafs[0].leafBrushNode, 0);
        std::vector<LeafBrushNode> nodes;
        chain(*asset, c.depth, &nodes);
        int root = asset->leafbrushNodesCount;
        if (c.forge)
            c.forge(nodes, root);
        asset->leafs[0].leafBrushNode = root;
        asset->leafbrushNodes = nodes.data();
        asset->leafbrushNodesCount = (int)nodes.size();
        ExpectForgedLoad(c.name, c.expected);
    }
}

// The stored box brush is a plain box: one that claims sides or corner
// points is refused, since the traces through the temporary box would read
// them.
TEST_F(ZoneWorldTest, StoredBoxBrushMustBeAPlainBox)
{
    struct Case
    {
        const char *name;
        std::function<void(CollisionBrush &)> forge;
        const char *expected;   // null: loads and answers traces
    } cases[] = {
        {"plainbox", [](CollisionBrush &) {}, nullptr},
        {"boxsides", [](CollisionBrush &b) { b.numsides = 1900544; }, "box brush sides 1900544 out of range (0)"},
        {"boxverts", [](CollisionBrush &b) { b.numVerts = 2; }, "box brush vertices 2 out of range (0)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipMap *asset = TestWorldAsset(c.name);
        ASSERT_NE(asset, nullptr);
        ASSERT_NE(asset->box_brush, nullptr);
        c.forge(*asset->box_brush);
        ExpectForgedLoad(c.name, c.expected);
    }
}

TEST_F(ZoneWorldTest, SameNameAgainKeepsTheLoadedMap)
{
    ASSERT_TRUE(LoadZone(ZoneOf(TestWorld(), TestWorldRecord(), 31, "keep")).loaded);
    ASSERT_EQ(LoadFromZone("keep").code, -1);
    const CollisionBrush *brushes = cm_clipMap.brushes;
    ASSERT_EQ(LoadFromZone("KEEP").code, -1);
    EXPECT_EQ(cm_clipMap.brushes, brushes);
    EXPECT_STREQ(cm_clipMap.name, "keep");
    // An asset of the single-player type is found under the collision type.
    // (A map of another name is refused while the one record of its kind is
    // held, so the first map's zone goes first.)
    DB_FreeAllEntries();
    ASSERT_TRUE(LoadZone(ZoneOf(TestWorld(), TestWorldRecord(), 31, "other", ZW_TYPE_COL_MAP_SP)).loaded);
    ASSERT_EQ(LoadFromZone("other").code, -1);
    EXPECT_STREQ(cm_clipMap.name, "other");
}

// A collision map's constraint records come as stored: a joint or rope from
// the stored bytes is none of this run's, and a count without records is a
// damaged map.
TEST_F(ZoneWorldTest, StoredConstraintsHoldNoJointsAndNeedTheirRecords)
{
    ASSERT_TRUE(LoadZone(ZoneOf(TestWorld(), TestWorldRecord(), 31, "ropes")).loaded);
    ClipMap *asset = (ClipMap *)DB_FindAssetHeader(ASSET_TYPE_COL_MAP_MP, "ropes").data;
    ASSERT_NE(asset, nullptr);
    std::vector<MapConstraint> records(2);
    memset(records.data(), 0, sizeof(MapConstraint) * records.size());
    for (MapConstraint &c : records)
    {
        c.kind = MAP_CONSTRAINT_ROPE;
        c.joint = (void *)(uintptr_t)0x5eed0;
        c.ropeIndex = 3;
    }
    asset->mapConstraintCount = 2;
    asset->mapConstraints = records.data();
    Raised raised = LoadFromZone("ropes");
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(cm_clipMap.mapConstraintCount, 2);
    ASSERT_EQ(cm_clipMap.mapConstraints, records.data());
    for (const MapConstraint &c : records)
    {
        EXPECT_EQ(c.joint, nullptr);
        EXPECT_EQ(c.ropeIndex, -1);
        EXPECT_EQ(c.kind, MAP_CONSTRAINT_ROPE);
    }

    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    asset->mapConstraints = nullptr;
    raised = LoadFromZone("ropes");
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("map constraints"), std::string::npos) << raised.message;
    asset->mapConstraintCount = 0;
}

// Seeded damage to the zone's bytes: every zone loads or is refused by the
// zone reader, and every collision map it gives loads or is refused with a
// drop error naming the map; one that loads answers traces and queries.
TEST_F(ZoneWorldTest, DamagedZonesLoadOrAreRefused)
{
    std::vector<uint8_t> zoneFile = ZoneOf(TestWorld(), TestWorldRecord(), 31, "mutant");
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(ZW_Unpack(zoneFile, &stream, &error)) << error;
    int mapsLoaded = 0, mapsRefused = 0, refusedByChecks = 0;
    for (int round = 0; round < 400; ++round)
    {
        testrandom::Random rng = testrandom::Stream(0x2bad5eedu, "collision map zone", round);
        auto next = [&rng] { return rng.Next(); };
        std::vector<uint8_t> bytes = stream;
        int flips = 1 + (int)(next() % 3);
        for (int i = 0; i < flips; ++i)
        {
            size_t at = next() % bytes.size();
            if (next() % 2 && at + 4 <= bytes.size())
            {
                uint32_t forged = next() % 2 ? 0xffffffffu - next() % 64 : next() % 64;
                memcpy(&bytes[at], &forged, 4);
            }
            else
                bytes[at] ^= (uint8_t)(1 + next() % 255);
        }
        std::vector<uint8_t> packed;
        ASSERT_TRUE(ZW_Pack(bytes, ZW_DefaultOptions(), &packed, &error)) << error;
        Hunk_ShutdownMemory();
        Com_InitHunkMemoryOfSize(32 << 20);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        if (!LoadZone(packed).loaded)
            continue;
        // A zone whose map records lost their name holds no map of that name;
        // the lookup would then ask for the type's default record, which no
        // zone here provides.
        int named = 0;
        for (const ffzone::AddedAsset &asset : harness.added)
            named += (asset.type == ASSET_TYPE_COL_MAP_MP || asset.type == ASSET_TYPE_COM_MAP) && asset.name == "mutant";
        if (named != 2)
        {
            DB_FreeAllEntries();
            continue;
        }
        Raised raised = LoadFromZone("mutant");
        EXPECT_TRUE(raised.code == -1 || raised.code == ERR_DROP) << raised.code << " " << raised.message;
        if (raised.code == ERR_DROP && raised.message.find("out of range") != std::string::npos)
        {
            EXPECT_NE(raised.message.find("mutant"), std::string::npos) << raised.message;
            ++refusedByChecks;
        }
        (raised.code == -1 ? mapsLoaded : mapsRefused)++;
        // A map that loaded answers traces and queries without a fault.
        if (raised.code == -1)
            (void)TraceProbe();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
        DB_FreeAllEntries();
    }
    EXPECT_GT(mapsLoaded, 0);
    EXPECT_GT(refusedByChecks, 0);
    EXPECT_GE(mapsRefused, refusedByChecks);
}
} // namespace

namespace
{
// Leaves of many brushes, some flat, some alike, some inside others: the
// loader's split search (by halving for long lists, passing by candidates
// that cannot score) gives the trees of the plain search the writer makes.
// A flat brush at a split lies on both sides; those sides get lists of their
// own instead of running past the leaf's list into the next one.
TEST_F(ZoneWorldTest, SplitTreesOfManyBrushesMatchThePlainSearch)
{
    uint32_t state = 0x51ed2701u;
    auto next = [&state](int n) {
        state = state * 1103515245u + 12345u;
        return (int)((state >> 8) % (uint32_t)n);
    };
    int ownLists = 0;   // beyond the door's and the box's, two for each map
    for (int brushCount : {3, 5, 17, 60, 200})
    {
        SCOPED_TRACE(brushCount);
        mapw::World w = mapw::SampleWorld();
        w.brushes.resize(3);
        w.leafBrushes.clear();
        for (int i = 0; i < brushCount; ++i)
        {
            mapw::Brush b = w.brushes[2];
            for (int k = 0; k < 3; ++k)
            {
                b.mins[k] = (float)(8 * next(20));
                b.maxs[k] = b.mins[k] + (float)(next(5) == 0 ? 0 : 8 * (1 + next(6)));   // some flat
            }
            if (i % 7 == 3)
                b = w.brushes.back();   // the same brush twice
            w.leafBrushes.push_back((uint32_t)w.brushes.size());
            w.brushes.push_back(b);
        }
        w.leaves = {{0, 0, 1, 0, (uint32_t)brushCount}, {-1, 0, 0, (uint32_t)brushCount, 0}};
        mapw::ClipRecords clip = mapw::CompileClipMap(w, {}, "many");
        ASSERT_EQ(LoadClipMap(mapw::BuildDirectory(31, mapw::WorldLumps(w, 31)), "many").code, -1);
        ASSERT_EQ(cm_clipMap.leafbrushNodesCount, (int)clip.leafBrushNodes.size());
        for (int n = 1; n < cm_clipMap.leafbrushNodesCount; ++n)
        {
            const LeafBrushNode &got = cm_clipMap.leafbrushNodes[n];
            const mapw::ClipLeafBrushNode &want = clip.leafBrushNodes[(size_t)n];
            ASSERT_EQ(got.leafBrushCount, want.count) << n;
            EXPECT_EQ(got.contents, want.contents) << n;
            if (want.count > 0)
            {
                const uint16_t *list = got.data.leaf.brushes;
                ownLists += list < cm_clipMap.leafbrushes || list > cm_clipMap.leafbrushes + cm_clipMap.numLeafBrushes;
                for (int i = 0; i < want.count; ++i)
                    EXPECT_EQ(got.data.leaf.brushes[i], want.brushes[(size_t)i]) << n;
                continue;
            }
            EXPECT_EQ(got.axis, want.axis) << n;
            EXPECT_EQ(got.data.children.dist, want.dist) << n;
            EXPECT_EQ(got.data.children.range, want.range) << n;
            EXPECT_EQ(got.data.children.childOffset[0], want.childOffset[0]) << n;
            EXPECT_EQ(got.data.children.childOffset[1], want.childOffset[1]) << n;
        }
        Com_FreeBsp();
    }
    EXPECT_GT(ownLists, 2 * 5);
}
} // namespace
