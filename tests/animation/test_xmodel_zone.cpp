// One model, written once as loose files by the model writer and once into a
// zone by the zone writer (its stored form worked out by hand from the
// source values), loads into the same record both ways.
#include <math.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "physics/physics.h"
#include "tests/animation/model_test_support.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_zones.h"
#include "tools/modelwriter/modelzone.h"
#include "tools/zonewriter/zonewriter.h"

using namespace modeltest;

namespace
{
// Little-endian bytes at the offsets of a stored record.
struct Out
{
    // Grows by appending alone, so a field's offset is the sum of the sizes put before it. Gaps
    // have to be written out as zeros.
    std::vector<uint8_t> bytes;

    // The width comes from T, which is why callers spell it out: put<uint16_t>(3) appends two
    // bytes, 03 00, while a bare put(3) would append four and shift every later field.
    template <typename T> Out &put(T value)
    {
        // The value's bytes are copied in the host's order, so the result is little-endian because
        // the host is.
        const uint8_t *p = (const uint8_t *)&value;
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Four bytes a value, with whole-number literals converted to float by the list's type. Eight
    // values make one 32-byte base pose entry, for example.
    Out &floats(std::initializer_list<float> values)
    {
        for (float v : values)
            put(v);
        return *this;
    }
};

// Overwrites a field in place, where Out appends. As with put, T sets the width:
// Put<uint16_t>(rec, 74, 1) writes bytes 74 and 75. The offset isn't checked, so offset +
// sizeof(T) has to stay inside the record. memcpy lets the offset be unaligned.
template <typename T> void Put(uint8_t *record, uint32_t offset, T value)
{
    memcpy(record + offset, &value, sizeof(T));
}

// Skeleton: a root, a hip half a turn about z at (1, 2, 3) and a knee at
// (4, 0, 0) below it, so the base pose is exact: the hip's and knee's
// rotation (0, 0, 1, 0), the knee at (1, 2, 3) + (-4, 0, 0).
// LOD 0 holds one skinned triangle with a one-leaf tree, LOD 1 a square with
// the "$default" material; one collision surface on the knee.
struct CrateModel
{
    mw::ModelFile model;
    mw::PartsFile parts;
    mw::SurfsFile lod0, lod1;

    // Any value changed here has to be changed by hand in CrateZone too, as nothing derives one
    // from the other.
    CrateModel()
    {
        parts.rootCount = 1;
        // The three numbers after the position are the rotation's x, y and z as shorts, with w
        // left out. The stored form carries w as well: 0 for the hip, whose z already takes the
        // full 32767, and 32767 for the knee, which isn't turned.
        parts.bones = {Root("tag_origin", 1), Child("j_hip", 0, {1, 2, 3}, 0, 0, 32767, 2),
                       Child("j_knee", 1, {4, 0, 0}, 0, 0, 0, 3)};
        // Takes the bones as they stand, so it has to follow the lines that fill parts.
        model = SimpleModel("crate", parts, 1);
        model.flags = 0x21;
        model.lods[0].materials = {"skin"};
        model.lods[1].name = "crate_lod1";
        model.lods[1].materials = {"$default"};
        mw::CollSurf coll;
        coll.tris.resize(1);
        coll.tris[0].plane[3] = 0.5f;
        coll.mins = {-2, -3, -4};
        coll.maxs = {2, 3, 4};
        coll.boneIdx = 2;
        // Just 0x1 of these three bits is expected in the loaded record: the other two are there
        // to show that loading from files clears them. CrateZone therefore stores 0x1, both in the
        // collision surface and in the model's own contents.
        coll.contents = 0x20000000 | 0x4 | 0x1;
        coll.surfFlags = 0x500000;
        model.collSurfs = {coll};
        // The one bone whose bounds aren't -1 to 1, so that a wrong centre shows. The centre is
        // (0, 1, 3) and the half size (2, 3, 3), giving a squared distance of 4 + 9 + 9 = 22, the
        // last float of the knee's hit volume in CrateZone.
        model.boneMins[2] = {-2, -2, 0};
        model.boneMaxs[2] = {2, 4, 6};

        mw::Surface tri;
        tri.deformed = 1;
        // Counted from the top bit, 0xA0000000 has places 0 and 2 set. The same value is expected
        // in the surface at byte 48 and in LOD 0's slot.
        tri.partBits[0] = 0xA0000000u;
        tri.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        tri.indices = {0, 1, 2};
        mw::VertList list;
        list.vertCount = 3;
        list.triCount = 1;
        list.hasTree = true;
        list.treeScale = {2, 2, 2};
        mw::TreeNode node;
        node.maxs[0] = node.maxs[1] = node.maxs[2] = 10;
        // The top bit says that the children are leaves and the low bits count them, so 0x8001 is
        // one leaf. Without the top bit the children would be nodes, which the "holds itself" case
        // below makes use of.
        node.childCount = 0x8001;
        list.nodes = {node};
        list.leafs = {0};
        // The lists and surfaces are copied in by value, so list must be complete before this line
        // and tri before the next one.
        tri.vertLists = {list};
        lod0.surfs = {tri};
        lod1.surfs = {Square()};
    }

    // The paths are the keys the loader's file hook looks up. The surface file names have to match
    // the LOD names in the model, such as "crate_lod1" set in the constructor.
    void AddFiles() const
    {
        g_files["xmodel/crate"] = mw::WriteModel(model);
        g_files["xmodelparts/crate_lod0"] = mw::WriteParts(parts);
        g_files["xmodelsurfs/crate_lod0"] = mw::WriteSurfs(lod0);
        g_files["xmodelsurfs/crate_lod1"] = mw::WriteSurfs(lod1);
    }
};

// A stored vertex is 32 bytes: 12 of position, then 20 that stay zero here. ExpectSameSurface
// compares vertices as raw bytes, so the file side has to give zeros there as well.
std::vector<uint8_t> Vertices(const std::vector<mw::Vec3f> &positions)
{
    Out out;
    for (const mw::Vec3f &p : positions)
    {
        out.floats({p.x, p.y, p.z});
        out.bytes.resize(out.bytes.size() + 20, 0);
    }
    return out.bytes;
}

// The stored form of the crate, field by field at the zone record's offsets.
ZwXModelDesc CrateZone(ZwZone *zone)
{
    // The materials further down are built into the zone passed in, so a description belongs with
    // that zone. The tests make a new pair for each load.
    ZwXModelDesc desc;
    desc.name = "crate";
    desc.boneNames = {"tag_origin", "j_hip", "j_knee"};
    desc.rootBoneCount = 1;
    // One entry for each bone that isn't a root, holding how far back the parent is: bone 1 - 1 =
    // 0 for the hip and bone 2 - 1 = 1 for the knee. Zero would make a bone its own parent.
    desc.parents = {1, 1};
    // Four shorts a bone, x, y, z, w, starting at the first bone that isn't a root: the hip's half
    // turn, then the knee's unturned rotation.
    desc.quats = Out().put<int16_t>(0).put<int16_t>(0).put<int16_t>(32767).put<int16_t>(0)
                     .put<int16_t>(0).put<int16_t>(0).put<int16_t>(0).put<int16_t>(32767).bytes;
    // Four floats a bone, the fourth a filler, so the knee's x of 4 is at index 4.
    desc.trans = Out().floats({1, 2, 3, 0, 4, 0, 0, 0}).bytes;
    desc.partClassification = {1, 2, 3};
    // Eight floats a bone: rotation, position and a closing 2. These are poses in the model's
    // space, so the knee has the hip's rotation and its offset (4, 0, 0) is turned to (-4, 0, 0):
    // (1, 2, 3) + (-4, 0, 0) = (-3, 2, 3).
    desc.baseMats = Out().floats({0, 0, 0, 1, 0, 0, 0, 2}).floats({0, 0, 1, 0, 1, 2, 3, 2})
                        .floats({0, 0, 1, 0, -3, 2, 3, 2}).bytes;
    // Hit volumes: bounds, centre, squared distance to the maximum corner.
    desc.boneInfo = Out().floats({-1, -1, -1, 1, 1, 1, 0, 0, 0, 3}).floats({-1, -1, -1, 1, 1, 1, 0, 0, 0, 3})
                        .floats({-2, -2, 0, 2, 4, 6, 0, 1, 3, 22}).bytes;

    // One array for all LODs, LOD 0's surface first. It gets its full size before references into
    // it are taken, since a later resize could leave tri dangling.
    desc.surfs.resize(2);
    ZwXModelSurf &tri = desc.surfs[0];
    tri.plain[1] = 1;                               // deformed
    Put<uint32_t>(tri.plain, 48, 0xA0000000u);      // part bits
    tri.verts = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    tri.vertList = Out().put<uint16_t>(0).put<uint16_t>(1).put<uint16_t>(2).bytes;    // triangles
    tri.blocks.resize(1);
    ZwXModelSurfBlock &list = tri.blocks[0];
    Put<uint16_t>(list.plain, 2, 3);                // vertices
    Put<uint16_t>(list.plain, 6, 1);                // triangles
    // Translation, then scale. The source sets just the scale, so the translation is zero.
    memcpy(list.dataPlain, Out().floats({0, 0, 0, 2, 2, 2}).bytes.data(), 24);
    // Eight shorts, 16 bytes: the minimum, the maximum, the first child and the child count. The
    // count is at byte 14, where two of the refusal cases write.
    list.verts = Out().put<uint16_t>(0).put<uint16_t>(0).put<uint16_t>(0).put<uint16_t>(10).put<uint16_t>(10)
                     .put<uint16_t>(10).put<uint16_t>(0).put<uint16_t>(0x8001).bytes;      // the node
    list.tris = {0};                                // the leaf
    ZwXModelSurf &square = desc.surfs[1];
    Put<uint32_t>(square.plain, 48, 0x80000000u);
    square.verts = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The square's corners run round its edge, so it splits into triangles 0 1 2 and 0 2 3 that
    // share the diagonal from 0 to 2.
    square.vertList = Out().put<uint16_t>(0).put<uint16_t>(1).put<uint16_t>(2).put<uint16_t>(0)
                          .put<uint16_t>(2).put<uint16_t>(3).bytes;

    // One material for each surface, in surface order. These are the names the file side registers
    // for "skin" and "$default", and ExpectSameModel compares them as text.
    for (const char *name : {"mc/skin", "mc/$default3d"})
    {
        ZwMaterialDesc material;
        material.name = name;
        desc.materials.push_back({ZW_BuildMaterial(zone, material), ZW_LINK_FOLLOWS});
    }

    // One triangle of twelve floats: its plane with distance 0.5, then two more vectors of four.
    // The entry goes with the one at the same index in collVolumePlain.
    desc.collVolumes = {Out().floats({0, 0, 1, 0.5f, 1, 0, 0, 0, 0, 1, 0, 0}).bytes};
    Out volume;
    // The first eight bytes stay zero, which puts the bounds at 8 and 20, the bone at 32, the
    // contents at 36 and the surface flags at 40.
    volume.bytes.resize(8, 0);
    // The bounds in the loaded record are 0.001 wider on each side than in the source: -2 becomes
    // -2.001 and 2 becomes 2.001.
    volume.floats({-2 - 0.001f, -3 - 0.001f, -4 - 0.001f, 2 + 0.001f, 3 + 0.001f, 4 + 0.001f});
    volume.put<int32_t>(2).put<int32_t>(0x1).put<int32_t>(0x500000);
    desc.collVolumePlain = {volume.bytes};

    uint8_t *rec = desc.plain;
    rec[7] = 1;                                     // a skinned LOD ramp: LOD 0 is deformed
    const float dists[4] = {100.0f, 1000000.0f, 1000000.0f, 1000000.0f};
    // The four LOD slots are 28 bytes apart, at 40, 68, 96 and 124, each starting with its
    // distance. Within a slot the surface count is at 4, the first surface at 6, the part bits at
    // 8 and the LOD number at 24. Unused slots are filled in too, because ExpectSameModel compares
    // all of them.
    for (int i = 0; i < 4; ++i)
        Put<float>(rec, 40 + 28 * i, dists[i]);
    Put<uint16_t>(rec, 40 + 4, 1);
    Put<uint32_t>(rec, 40 + 8, 0xA0000000u);
    Put<uint16_t>(rec, 68 + 4, 1);
    // LOD 1's first surface is number 1, after the one that LOD 0 takes. With a count of 1 it ends
    // exactly at the two surfaces there are.
    Put<uint16_t>(rec, 68 + 6, 1);
    Put<uint32_t>(rec, 68 + 8, 0x80000000u);
    rec[68 + 24] = 1;
    Put<int32_t>(rec, 160, 0x1);                    // contents
    Put<float>(rec, 168, 12.5f);                    // radius
    memcpy(rec + 172, Out().floats({0, 0, 0, 1, 1, 0}).bytes.data(), 24);
    Put<int16_t>(rec, 196, 2);                      // LODs
    Put<int16_t>(rec, 198, 0);                      // collision LOD
    rec[204] = 0x21;                                // flags
    return desc;
}

// The tolerance grows with a: 0.00001 near zero, about 0.001 at 100. A NaN on either side fails
// the comparison, so it counts as different.
bool Near(float a, float b)
{
    return fabsf(a - b) <= 1e-5f * (1.0f + fabsf(a));
}

// Callers pass the address of a first member and a count that runs on into the members after it,
// as in 8 floats from quat.x. That works while those members are floats with no gap between them.
bool SameFloats(const float *a, const float *b, int count)
{
    for (int i = 0; i < count; ++i)
        if (!Near(a[i], b[i]))
            return false;
    return true;
}

// The name of a material: the file side's recorded registration, the zone
// side's record (its name comes first; a leading ',' asks for the material
// of that name from another zone).
std::string FileMaterialName(const Material *material)
{
    // A file-side handle is a number, not an address to read: 0x1010 stands for entry 0, 0x1020
    // for entry 1. A null handle, or 0x1000 itself, wraps round to a huge unsigned index and gives
    // "?".
    size_t index = ((uintptr_t)material - 0x1000) / 16 - 1;
    return index < g_materials.size() ? g_materials[index] : std::string("?");
}

std::string ZoneMaterialName(const Material *material)
{
    // The record's first field is read as a pointer to its name, so no other part of the
    // material's layout matters here.
    const char *name = material ? *(const char *const *)material : nullptr;
    if (name && name[0] == ',')
        ++name;
    return name ? name : "?";
}

// Compares field by field, because the two records hold different pointers to equal data. A failed
// ASSERT leaves just this function, and the caller goes on to its next check.
void ExpectSameSurface(const XSurface &a, const XSurface &b)
{
    EXPECT_EQ(a.tileMode, b.tileMode);
    EXPECT_EQ(a.deformed, b.deformed);
    EXPECT_EQ(a.vertCount, b.vertCount);
    // Has to hold before the indices are compared, since the memcmp reads six bytes a triangle
    // from both sides.
    ASSERT_EQ(a.triCount, b.triCount);
    EXPECT_EQ(a.baseTriIndex, b.baseTriIndex);
    EXPECT_EQ(a.baseVertIndex, b.baseVertIndex);
    EXPECT_EQ(memcmp(a.triIndices, b.triIndices, 6u * a.triCount), 0);
    EXPECT_EQ(memcmp(a.blendCounts, b.blendCounts, sizeof(a.blendCounts)), 0);
    EXPECT_EQ(memcmp(a.verts, b.verts, (size_t)XSURFACE_VERTEX_SIZE * a.vertCount), 0);
    EXPECT_EQ(memcmp(a.partBits, b.partBits, sizeof(a.partBits)), 0);
    ASSERT_EQ(a.vertListCount, b.vertListCount);
    for (uint32_t i = 0; i < a.vertListCount; ++i)
    {
        const XRigidVertList &la = a.vertList[i], &lb = b.vertList[i];
        // Just the first 8 bytes, the plain numbers ahead of the tree pointer, which differs
        // between the two loads.
        EXPECT_EQ(memcmp(&la, &lb, 8), 0) << "vertex list " << i;
        // A list may have no tree, but then neither side may have one. Past this line, testing la
        // alone is enough.
        ASSERT_EQ(la.collisionTree == nullptr, lb.collisionTree == nullptr);
        if (!la.collisionTree)
            continue;
        const XSurfaceCollisionTree &ta = *la.collisionTree, &tb = *lb.collisionTree;
        EXPECT_TRUE(SameFloats(&ta.trans.x, &tb.trans.x, 3) && SameFloats(&ta.scale.x, &tb.scale.x, 3));
        ASSERT_EQ(ta.nodeCount, tb.nodeCount);
        ASSERT_EQ(ta.leafCount, tb.leafCount);
        EXPECT_EQ(memcmp(ta.nodes, tb.nodes, sizeof(XSurfaceCollisionNode) * ta.nodeCount), 0);
        EXPECT_EQ(memcmp(ta.leafs, tb.leafs, 2u * ta.leafCount), 0);
    }
}

// Counts are asserted before the loops that use them, as each loop takes its limit from the file
// side and indexes both. Values that either side computes are compared with a tolerance, packed
// data byte for byte.
void ExpectSameModel(const XModel *file, const XModel *zone)
{
    EXPECT_STREQ(file->name, zone->name);
    ASSERT_EQ(file->numBones, zone->numBones);
    ASSERT_EQ(file->numRootBones, zone->numRootBones);
    ASSERT_EQ(file->numsurfs, zone->numsurfs);
    EXPECT_EQ(file->skinnedLodRamp, zone->skinnedLodRamp);
    // Parents, rotations and translations are stored for bones that aren't roots, so their arrays
    // start at the first such bone. The crate has 3 - 1 = 2 entries.
    int bones = file->numBones, moved = bones - file->numRootBones;
    for (int b = 0; b < bones; ++b)
    {
        SCOPED_TRACE("bone " + std::to_string(b));
        EXPECT_EQ(file->boneNames[b], zone->boneNames[b]);
        EXPECT_EQ(file->partClassification[b], zone->partClassification[b]);
        EXPECT_TRUE(SameFloats(&file->baseMat[b].quat.x, &zone->baseMat[b].quat.x, 8));
        // Ten floats: the two corners, the centre and the squared distance.
        EXPECT_TRUE(SameFloats(&file->boneInfo[b].bounds[0].x, &zone->boneInfo[b].bounds[0].x, 10));
    }
    for (int i = 0; i < moved; ++i)
    {
        SCOPED_TRACE("non-root bone " + std::to_string(i));
        EXPECT_EQ(file->parentList[i], zone->parentList[i]);
        EXPECT_EQ(memcmp(&file->quats[4 * i], &zone->quats[4 * i], 8), 0);
        // Leaves out the fourth float of each translation. The described models' test compares
        // that one as well, as raw bytes.
        EXPECT_TRUE(SameFloats(&file->trans[XMODEL_TRANS_STRIDE * i], &zone->trans[XMODEL_TRANS_STRIDE * i], 3));
    }
    for (int s = 0; s < file->numsurfs; ++s)
    {
        SCOPED_TRACE("surface " + std::to_string(s));
        ExpectSameSurface(file->surfs[s], zone->surfs[s]);
        EXPECT_EQ(FileMaterialName(file->materialHandles[s]), ZoneMaterialName(zone->materialHandles[s]));
    }
    for (int i = 0; i < XMODEL_MAX_LODS; ++i)
    {
        SCOPED_TRACE("LOD slot " + std::to_string(i));
        const XModelLodInfo &a = file->lodInfo[i], &b = zone->lodInfo[i];
        EXPECT_EQ(a.dist, b.dist);
        EXPECT_EQ(a.numsurfs, b.numsurfs);
        EXPECT_EQ(a.surfIndex, b.surfIndex);
        EXPECT_EQ(memcmp(a.partBits, b.partBits, sizeof(a.partBits)), 0);
        EXPECT_EQ(a.lod, b.lod);
    }
    ASSERT_EQ(file->numCollSurfs, zone->numCollSurfs);
    for (int i = 0; i < file->numCollSurfs; ++i)
    {
        const XModelCollSurf &a = file->collSurfs[i], &b = zone->collSurfs[i];
        ASSERT_EQ(a.numTris, b.numTris);
        EXPECT_EQ(memcmp(a.tris, b.tris, sizeof(XModelCollTri) * a.numTris), 0);
        EXPECT_TRUE(SameFloats(&a.mins.x, &b.mins.x, 3) && SameFloats(&a.maxs.x, &b.maxs.x, 3));
        EXPECT_EQ(a.boneIdx, b.boneIdx);
        EXPECT_EQ(a.contents, b.contents);
        EXPECT_EQ(a.surfFlags, b.surfFlags);
    }
    EXPECT_EQ(file->contents, zone->contents);
    EXPECT_EQ(file->radius, zone->radius);
    EXPECT_TRUE(SameFloats(&file->mins.x, &zone->mins.x, 3) && SameFloats(&file->maxs.x, &zone->maxs.x, 3));
    EXPECT_EQ(file->numLods, zone->numLods);
    EXPECT_EQ(file->collLod, zone->collLod);
    EXPECT_EQ(file->flags, zone->flags);
    EXPECT_EQ(file->bad, zone->bad);
    // Compared as pointers: equal when neither model has one, while two separate copies of the
    // same preset would count as different.
    EXPECT_EQ(file->physPreset, zone->physPreset);
    EXPECT_EQ(file->physConstraints, zone->physConstraints);
}

class ModelZoneTest : public ModelTest
{
protected:
    void TearDown() override
    {
        // The zone goes before the state that ModelTest set up. The test framework calls TearDown
        // after a failed ASSERT too, so a test may return early without freeing anything.
        ffzone::FreeZone(&harness);
        ModelTest::TearDown();
    }

    // The zone of this model written and loaded.
    ffzone::LoadResult LoadZone(testzones::Zone &zone, const ZwXModelDesc &desc)
    {
        ZW_AddXModel(zone, desc);
        std::vector<uint8_t> bytes;
        std::string error;
        // A function that returns a value can't use ASSERT, so the failure is recorded and an
        // empty result returned. The caller's own check of the result then ends the test.
        if (!ZW_WriteZone(zone, &bytes, &error))
        {
            ADD_FAILURE() << error;
            return ffzone::LoadResult{};
        }
        // The zone's name here is the one quoted in the error text that the refusal tests expect.
        return ffzone::LoadBytes(&harness, std::string(bytes.begin(), bytes.end()), "crate");
    }

    // The model the loaded zone added, null when it added none.
    const XModel *StoredModel() const
    {
        const XModel *stored = nullptr;
        // The loop runs to the end, so the last model in the list wins if there are several.
        for (const ffzone::AddedAsset &a : harness.added)
            if (a.type == ASSET_TYPE_XMODEL)
                stored = (const XModel *)a.header;
        return stored;
    }

    ffzone::Harness harness;
};

TEST_F(ModelZoneTest, ZoneAndFilesGiveTheSameRecord)
{
    CrateModel crate;
    crate.AddFiles();
    XModel *file = Load("crate");
    // Ends the test here if the files didn't load, with the console text as the reason; the zone
    // has nothing to be compared with then.
    ASSERT_FALSE(XModelBad(file)) << Console();

    testzones::Zone zone;
    ffzone::LoadResult result = LoadZone(zone, CrateZone(zone));
    ASSERT_TRUE(result.loaded) << result.error;
    const XModel *stored = StoredModel();
    ASSERT_NE(stored, nullptr);

    // The knee's translation sits at the second 16-byte element in both.
    EXPECT_EQ(stored->trans[XMODEL_TRANS_STRIDE], 4.0f);
    ExpectSameModel(file, stored);
}
} // namespace

namespace
{
// Every index of a stored model that the model code follows is checked when
// the zone loads: one bad index refuses the zone.
TEST_F(ModelZoneTest, StoredIndexesOutsideTheirArraysRefuseTheZone)
{
    // The lambdas capture nothing, which lets them be stored as plain function pointers.
    struct Case
    {
        const char *what;
        void (*damage)(ZwXModelDesc *desc);
    };
    // The undamaged first case shows that the other refusals come from the damage alone. The
    // values are mostly the first bad one: bone 2 with parent distance 3 points to -1, index 3 is
    // past vertices 0 to 2, count 0x8002 wants two leaves where there is one, a plain count of 1
    // makes node 0 its own child, and LOD 1 starting at surface 2 runs past the two surfaces.
    const Case cases[] = {
        {"as it is", [](ZwXModelDesc *) {}},
        {"a bone its own parent", [](ZwXModelDesc *d) { d->parents[1] = 0; }},
        {"a parent after its bone", [](ZwXModelDesc *d) { d->parents[1] = 3; }},
        {"a triangle past the vertices", [](ZwXModelDesc *d) { d->surfs[0].vertList[4] = 3; }},
        {"a rigid list past the triangles", [](ZwXModelDesc *d) { Put<uint16_t>(d->surfs[0].blocks[0].plain, 6, 2); }},
        {"a tree node past the leaves",
         [](ZwXModelDesc *d) { Put<uint16_t>(d->surfs[0].blocks[0].verts.data(), 14, 0x8002); }},
        {"a tree node that holds itself",
         [](ZwXModelDesc *d) { Put<uint16_t>(d->surfs[0].blocks[0].verts.data(), 14, 1); }},
        {"a leaf past the triangles", [](ZwXModelDesc *d) { d->surfs[0].blocks[0].tris[0] = 0x8000; }},
        {"a LOD past the surfaces", [](ZwXModelDesc *d) { Put<uint16_t>(d->plain, 68 + 6, 2); }},
        {"five LODs", [](ZwXModelDesc *d) { Put<int16_t>(d->plain, 196, 5); }},
        {"a collision surface on no bone", [](ZwXModelDesc *d) { Put<int32_t>(d->collVolumePlain[0].data(), 32, 3); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new zone and description each time, so that one case's damage doesn't reach the next.
        testzones::Zone zone;
        ZwXModelDesc desc = CrateZone(zone);
        c.damage(&desc);
        ffzone::LoadResult result = LoadZone(zone, desc);
        // Compares the pointers, not the text: c refers to an element of cases, so this is true
        // for the first entry.
        if (c.what == cases[0].what)
            EXPECT_TRUE(result.loaded) << result.error;
        else
            EXPECT_EQ(result.error, "Fastfile for zone 'crate' is corrupt or unreadable.");
    }
}
} // namespace

namespace
{
// A crate's trace collision map: a turned box and a cylinder along x, as
// text and as the zone's shape set laid out field by field.
const char kCrateCollmap[] = "zqmap\n4\n{\n\"classname\" \"worldspawn\"\n"
                             "{\nphysics_box\n{\n0 1 0\n-1 0 0\n0 0 1 1 2 3 4 5 6\n}\n}\n"
                             "{\nphysics_cylinder\n{\n1 0 0 0 0 10 8 2\n}\n}\n}\n";

ZwXModelShapeSet CrateShapes()
{
    ZwXModelShapeSet set;
    set.present = true;
    ZwXModelShape box;
    // A box and a cylinder are described by numbers alone, with no brush behind them, and the test
    // expects a null brush on both sides.
    box.hasData = false;
    Put<int32_t>(box.plain, 0, 1);
    const float boxAxis[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        Put<float>(box.plain, 4 + 4 * i, boxAxis[i]);
    // The origin, then the half lengths, following the nine axis floats: 4 + 36 = 40.
    const float boxRest[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        Put<float>(box.plain, 40 + 4 * i, boxRest[i]);
    ZwXModelShape cylinder;
    cylinder.hasData = false;
    Put<int32_t>(cylinder.plain, 0, 4);
    const float cylAxis[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        Put<float>(cylinder.plain, 4 + 4 * i, cylAxis[i]);
    // The text gives the cylinder a centre of (0, 0, 10), a height of 8 and a radius of 2. The
    // record has half the height, 4, then the radius, and a zero in the third place.
    const float cylRest[6] = {0, 0, 10, 4, 2, 0};
    for (int i = 0; i < 6; ++i)
        Put<float>(cylinder.plain, 40 + 4 * i, cylRest[i]);
    set.shapes = {box, cylinder};
    // The box reaches x -4..6, y -2..6, z -3..9 (origin 1 2 3, half lengths
    // 4 5 6 along its rows), the cylinder x -4..4, z 8..12: the middle.
    const float centre[3] = {1.0f, 2.0f, 4.5f};
    // Together the two shapes span x -4..6, y -2..6 and z -3..12, whose middles are 1, 2 and 4.5.
    memcpy(set.centre, centre, sizeof(centre));
    return set;
}

// A cube brush of half size 4: six faces of four edges each.
ZwXModelShape CubeBrushShape()
{
    ZwXModelShape shape;
    const float bounds[8] = {-4, -4, -4, 0, 4, 4, 4, 0};   // mins, contents, maxs, numsides
    for (int i = 0; i < 8; ++i)
        Put<float>(shape.dataPlain, 4 * i, bounds[i]);
    // Contents and side count are integers lying between the float bounds, so they are written
    // again with their own type. The count is zero because a cube has no sides beyond the six
    // axial ones.
    Put<int32_t>(shape.dataPlain, 12, 0);
    Put<int32_t>(shape.dataPlain, 28, 0);
    for (int face = 0; face < 6; ++face)
    {
        // The faces here run -x, -y, -z, +x, +y, +z, but the neighbour bytes are grouped -x, +x,
        // -y, +y, -z, +z. Face 1 (-y) therefore starts at 4 * (1 * 2 + 0) = 8 and face 3 (+x) at 4
        // * (0 * 2 + 1) = 4.
        Put<int16_t>(shape.dataPlain, 52 + 2 * face, (int16_t)(4 * ((face % 3) * 2 + face / 3)));
        shape.dataPlain[64 + face] = 4;
    }
    // Four neighbours a face, 24 bytes in all, with planes numbered 0 to 5 in the order -x, +x,
    // -y, +y, -z, +z. The -x face touches 2, 4, 3, 5: every plane but itself and its opposite.
    shape.bytes = {2, 4, 3, 5, 2, 5, 3, 4, 0, 5, 1, 4, 0, 4, 1, 5, 0, 2, 1, 3, 0, 3, 1, 2};
    // Bits 0, 1 and 2 of the corner number choose the sign on x, y and z: corner 0 is (-4, -4, -4)
    // and corner 5 is (4, -4, 4).
    for (int corner = 0; corner < 8; ++corner)
        for (int a = 0; a < 3; ++a)
        {
            float v = (corner >> a) & 1 ? 4.0f : -4.0f;
            const uint8_t *b = (const uint8_t *)&v;
            shape.points.insert(shape.points.end(), b, b + 4);
        }
    return shape;
}

TEST_F(ModelZoneTest, ZoneAndFileCollisionMapsGiveTheSameRecords)
{
    CrateModel crate;
    crate.AddFiles();
    g_files["collmaps/crate.map"] = kCrateCollmap;
    PhysCollmap_SetFileHooks(ReadFile, FreeFile);
    XModel *file = Load("crate");
    // The hooks are cleared straight after the load, ahead of the assertions, so that a failed one
    // can't leave them set for the next test.
    PhysCollmap_SetFileHooks(nullptr, nullptr);
    ASSERT_FALSE(XModelBad(file)) << Console();
    ASSERT_NE(file->collmap, nullptr);
    EXPECT_EQ(file->physCollmap, nullptr);

    testzones::Zone zone;
    ZwXModelDesc desc = CrateZone(zone);
    // Set 1 is what the record holds as collmap, the counterpart of the file under collmaps/. Set
    // 0 is physCollmap and goes with phys_collmaps/.
    desc.shapeSets[1] = CrateShapes();
    ffzone::LoadResult result = LoadZone(zone, desc);
    ASSERT_TRUE(result.loaded) << result.error;
    const XModel *stored = StoredModel();
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->collmap, nullptr);
    EXPECT_EQ(stored->physCollmap, nullptr);

    const PhysCollmap &a = *file->collmap, &b = *stored->collmap;
    ASSERT_EQ(a.count, b.count);
    for (uint32_t i = 0; i < a.count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.geoms[i].brush, nullptr);
        EXPECT_EQ(b.geoms[i].brush, nullptr);
        EXPECT_EQ(a.geoms[i].type, b.geoms[i].type);
        // Fifteen floats: nine of axis, three of origin and three of half lengths.
        EXPECT_TRUE(SameFloats(&a.geoms[i].axis[0].x, &b.geoms[i].axis[0].x, 15));
    }
    EXPECT_TRUE(SameFloats(&a.centre.x, &b.centre.x, 3));
}

// A face's neighbours read as a loop: the same planes in the same turning
// order, wherever the loop starts.
bool SameLoop(const uint8_t *a, const uint8_t *b, int n)
{
    // Tries each starting point in b and wraps round with the remainder. {2, 4, 3, 5} matches {3,
    // 5, 2, 4} from start 2, but not the reversed {5, 3, 4, 2}. With n = 0 the result is false.
    for (int start = 0; start < n; ++start)
    {
        int k = 0;
        while (k < n && a[k] == b[(start + k) % n])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

std::string Loop(const uint8_t *a, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::to_string(a[i]) + " ";
    return out;
}

// The cube laid out by hand above and the same cube read from a file give
// the same brush: bounds, no non-axial side, the faces' edge counts, their
// neighbours in the same winding (a face's loop may start anywhere), and
// the eight corners.
TEST_F(ModelZoneTest, ZoneAndFileBrushesGiveTheSameRecord)
{
    CrateModel crate;
    crate.AddFiles();
    // A brush of six planes, each line giving three points on one: the first three all have x =
    // -4. The order of the points sets which way the plane faces.
    g_files["phys_collmaps/crate.map"] = "zqmap\n4\n{\n{\n"
                                         "( -4 -4 -4 ) ( -4 4 -4 ) ( -4 -4 4 ) m\n"
                                         "( 4 -4 -4 ) ( 4 -4 4 ) ( 4 4 -4 ) m\n"
                                         "( -4 -4 -4 ) ( -4 -4 4 ) ( 4 -4 -4 ) m\n"
                                         "( -4 4 -4 ) ( 4 4 -4 ) ( -4 4 4 ) m\n"
                                         "( -4 -4 -4 ) ( 4 -4 -4 ) ( -4 4 -4 ) m\n"
                                         "( -4 -4 4 ) ( -4 4 4 ) ( 4 -4 4 ) m\n"
                                         "}\n}\n";
    PhysCollmap_SetFileHooks(ReadFile, FreeFile);
    XModel *file = Load("crate");
    PhysCollmap_SetFileHooks(nullptr, nullptr);
    ASSERT_FALSE(XModelBad(file)) << Console();
    ASSERT_NE(file->physCollmap, nullptr) << Console();

    testzones::Zone zone;
    ZwXModelDesc desc = CrateZone(zone);
    desc.shapeSets[0].present = true;
    desc.shapeSets[0].shapes = {CubeBrushShape()};
    ffzone::LoadResult result = LoadZone(zone, desc);
    ASSERT_TRUE(result.loaded) << result.error;
    const XModel *stored = StoredModel();
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->physCollmap, nullptr);

    ASSERT_EQ(1u, file->physCollmap->count);
    ASSERT_EQ(1u, stored->physCollmap->count);
    const PhysCollmapBrush *a = file->physCollmap->geoms[0].brush, *b = stored->physCollmap->geoms[0].brush;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SameFloats(&a->brush.mins.x, &b->brush.mins.x, 3));
    EXPECT_TRUE(SameFloats(&a->brush.maxs.x, &b->brush.maxs.x, 3));
    EXPECT_EQ(a->brush.numsides, b->brush.numsides);
    EXPECT_EQ(a->totalEdgeCount, b->totalEdgeCount);
    // The faces are counted side first here, -x, +x, -y, +y, unlike in CubeBrushShape: face % 2 is
    // the side and face / 2 the axis.
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        int n = a->brush.edgeCount[face % 2][face / 2];
        ASSERT_EQ(n, b->brush.edgeCount[face % 2][face / 2]);
        // The offsets count from baseAdjacentSide, and the two brushes may lay out their bytes
        // differently. Each side therefore goes through its own offset.
        EXPECT_TRUE(SameLoop(a->brush.baseAdjacentSide + a->brush.firstAdjacentSideOffsets[face % 2][face / 2],
                             b->brush.baseAdjacentSide + b->brush.firstAdjacentSideOffsets[face % 2][face / 2], n))
            << Loop(a->brush.baseAdjacentSide + a->brush.firstAdjacentSideOffsets[face % 2][face / 2], n);
    }
    ASSERT_EQ(a->brush.numVerts, b->brush.numVerts);
    std::vector<std::vector<float>> va, vb;
    for (int v = 0; v < a->brush.numVerts; ++v)
    {
        va.push_back({a->brush.verts[v].x, a->brush.verts[v].y, a->brush.verts[v].z});
        vb.push_back({b->brush.verts[v].x, b->brush.verts[v].y, b->brush.verts[v].z});
    }
    // The corners may come in a different order from each source, so both lists are sorted first.
    // The coordinates are exactly 4 or -4, which lets them be compared without a tolerance.
    std::sort(va.begin(), va.end());
    std::sort(vb.begin(), vb.end());
    EXPECT_EQ(va, vb);
}

// The zone's brushes are checked like the rest of the model: a neighbour
// index past the brush's planes, or a face running past the adjacency bytes,
// refuses the zone.
TEST_F(ModelZoneTest, CollisionMapIndexesOutsideTheBrushRefuseTheZone)
{
    struct Case
    {
        const char *what;
        void (*damage)(ZwXModelShape *shape);
    };
    // The brush has planes 0 to 5, so neighbour 6 is the first bad one. Offset 22 with four edges
    // reaches byte 26 of 24.
    const Case cases[] = {
        {"as it is", [](ZwXModelShape *) {}},
        {"a neighbour past the planes", [](ZwXModelShape *s) { s->bytes[5] = 6; }},
        {"a face past the bytes", [](ZwXModelShape *s) { Put<int16_t>(s->dataPlain, 52 + 2 * 5, 22); }},
        {"a negative offset", [](ZwXModelShape *s) { Put<int16_t>(s->dataPlain, 52, -1); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        testzones::Zone zone;
        ZwXModelDesc desc = CrateZone(zone);
        ZwXModelShape shape = CubeBrushShape();
        c.damage(&shape);
        desc.shapeSets[0].present = true;
        desc.shapeSets[0].shapes = {shape};
        ffzone::LoadResult result = LoadZone(zone, desc);
        if (c.what == cases[0].what)
            EXPECT_TRUE(result.loaded) << result.error;
        else
            EXPECT_EQ(result.error, "Fastfile for zone 'crate' is corrupt or unreadable.");
    }
}
}   // namespace

namespace
{
// Two descriptions between them: turned and chained bones, part classes,
// hit volumes, a deformed surface, several surfaces a level, a named slot
// after an unnamed one, a collision box with the bits the loader clears,
// flags; then two root bones, translations not kept, the "$default"
// material, a radius and collision LOD of its own.
const struct DescribedCase
{
    // Serves as the model's name, as the stem of its files and as the name of its zone.
    const char *name;
    // The trooper's collision contents, 0x20000005, are the same three bits that CrateModel gives
    // its collision surface.
    const char *text;
} kDescribed[] = {
    {"trooper", "flags 33\n"
                "bone tag_origin hitbox -15 -15 0 15 15 72\n"
                "bone j_spine parent tag_origin at 0 0 40 angles 10 20 30 class 2\n"
                "bone j_head parent j_spine at 0 1 24 angles 0 90 0 class 1 hitbox -4 -4 -4 4 4 5\n"
                "bone tag_weapon parent j_spine at 12 -8 4 angles -45 0 15\n"
                "lod 0 250 trooper_lod0\n"
                "surface cloth bone j_spine\nvert 0 0 30\nvert 10 0 30\nvert 0 10 50\nvert 9 9 60\n"
                "tri 0 1 2\ntri 1 3 2\n"
                "surface face bone j_head deformed\nvert 0 0 64\nvert 4 0 64\nvert 0 4 70\ntri 0 1 2\n"
                "lod 2 900 trooper_lod2\n"
                "surface cloth\nvert -1 -1 0\nvert 1 -1 0\nvert 0 1 72\ntri 0 1 2\n"
                "collision bone j_spine contents 0x20000005 flags 7\n"
                "cbox -10 -10 0 10 10 72\n"},
    {"pair", "keeptrans 0\nradius 30\ncollod -1\n"
             "bone tag_origin\nbone tag_other hitbox -1 -2 -3 1 2 3\n"
             "bone j_arm parent tag_other at 3 4 5 angles 30 0 0\n"
             "lod 0 0 pair_lod0\n"
             "surface $default bone j_arm\nvert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n"
             "collision\nctri 0 0 0 1 0 0 0 1 0\n"},
};

// A described model written into a zone by the model writer loads into the
// record its loose files load into.
TEST_F(ModelZoneTest, ADescribedModelLoadsFromItsZoneAsFromItsFiles)
{
    for (const DescribedCase &c : kDescribed)
    {
        SCOPED_TRACE(c.name);
        mw::ModelSource source;
        std::string error;
        ASSERT_TRUE(mw::ParseModelSource(c.text, &source, &error)) << error;
        // The source is turned into the same loose files the loader reads from g_files. The zone
        // below is built from the text itself, so the two paths share just the description.
        for (const auto &file : mw::ModelSourceFiles(source, c.name))
            g_files[file.first] = file.second;
        XModel *file = Load(c.name);
        ASSERT_FALSE(XModelBad(file)) << Console();

        testzones::Zone zone;
        ASSERT_TRUE(mw::AddDescribedXModel(zone, c.name, c.text, &error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ZW_WriteZone(zone, &bytes, &error)) << error;
        ffzone::LoadResult result = ffzone::LoadBytes(&harness, std::string(bytes.begin(), bytes.end()), c.name);
        ASSERT_TRUE(result.loaded) << result.error;
        const XModel *stored = StoredModel();
        ASSERT_NE(stored, nullptr);
        ExpectSameModel(file, stored);
        // Stricter than ExpectSameModel: every byte of the translations, the fourth floats
        // included. The trooper has 4 - 1 = 3 entries of 16 bytes, the pair 3 - 2 = 1, as it has
        // two roots.
        EXPECT_EQ(memcmp(file->trans, stored->trans, 4u * XMODEL_TRANS_STRIDE * (file->numBones - file->numRootBones)), 0);
    }
}

// The build's common zone holds the soldier that the soldier types' precache
// and main ask for: the model of its loose files, with the tags the actor
// code and the weapons look up.
TEST_F(ModelZoneTest, TheCommonZoneHoldsTheSoldierModel)
{
    std::ifstream in(std::string(VRN_SOURCE_DIR) + "/data/models/defaultactor.model", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    mw::ModelSource source;
    std::string error;
    ASSERT_TRUE(mw::ParseModelSource(text.str(), &source, &error)) << error;
    for (const auto &file : mw::ModelSourceFiles(source, "defaultactor"))
        g_files[file.first] = file.second;
    XModel *file = Load("defaultactor");
    ASSERT_FALSE(XModelBad(file)) << Console();

    // Reads the zone from the game directory, so the build has to have written common.ff before
    // this test runs.
    ffzone::LoadResult result =
        ffzone::LoadFile(&harness, std::string(VRN_GAME_DIR) + "/zone/english/common.ff", "common");
    ASSERT_TRUE(result.loaded) << result.error;
    // Looks the model up by name, where StoredModel would take the last model in the zone,
    // whichever that is.
    const XModel *stored = nullptr;
    for (const ffzone::AddedAsset &a : harness.added)
        if (a.type == ASSET_TYPE_XMODEL && a.name == "defaultactor")
            stored = (const XModel *)a.header;
    ASSERT_NE(stored, nullptr);
    ExpectSameModel(file, stored);
    std::vector<std::string> names;
    for (int b = 0; b < stored->numBones; ++b)
        names.push_back(BoneName(stored, b));
    // EXPECT rather than ASSERT, so that one run reports every tag that is absent.
    for (const char *tag : {"tag_eye", "tag_flash", "tag_weapon", "tag_inhand"})
        EXPECT_NE(std::find(names.begin(), names.end(), tag), names.end()) << tag;
}
} // namespace
