// Animation and model layouts: written by the zone writer, rebuilt by the
// loader, with every pointer in its block at its alignment; the frame-index
// width, still tracks, bone arrays of root-only models, signed surface
// counts, kinds of shared references, and the mark pass.
#include <gtest/gtest.h>

#include "tests/support/ff_layout_test.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/test_zones.h"

using namespace ffzone;

namespace
{
using ModelLayoutTest = LayoutTest;

// The header is read by byte offset rather than through a struct, so the test pins where the
// loader puts each field. Several expected addresses are sums over the arrays before them, so a
// change of one array's size or alignment moves the checks after it.
TEST_F(ModelLayoutTest, AnimationRebuildsEveryField)
{
    ScrStringId origin = Keep("tag_origin"), hip = Keep("j_hip"), end = Keep("end");
    LoadResult result = LoadModelSoundZone();
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *added = Find(ASSET_TYPE_XANIM, "walk");
    ASSERT_NE(added, nullptr);
    const void *anim = added->header;
    EXPECT_EQ(Field<uint16_t>(anim, 14), 300);

    const uint8_t *bones = Ptr(anim, 48);
    // The range is asserted first because the remainder below speaks only of alignment, and the
    // lines after it read through the pointer.
    ASSERT_GE(At(4, bones), 0);
    EXPECT_EQ(At(4, bones) % 2, 0);
    EXPECT_EQ(Field<uint16_t>(bones, 0), origin);
    EXPECT_EQ(Field<uint16_t>(bones, 2), hip);
    const uint8_t *notes = Ptr(anim, 80);
    EXPECT_EQ(At(4, notes) % 4, 0);
    EXPECT_EQ(Field<uint16_t>(notes, 0), end);

    // Deltas: an animated translation (6-byte frames at 4) and rotation, with
    // 2-byte frame indexes since the animation has 300 frames.
    const uint8_t *deltas = Ptr(anim, 84);
    ASSERT_GE(At(4, deltas), 0);
    const uint8_t *trans = Ptr(deltas, 0);
    ASSERT_EQ(At(4, trans) % 4, 0);
    // The stored frame count is the number of the last key, so 2 means three keys: their indexes
    // start at byte 32, and the second and third are 150 and 299.
    EXPECT_EQ(Field<uint16_t>(trans, 0), 2);
    EXPECT_EQ(Field<uint16_t>(trans, 32 + 2), 150);
    EXPECT_EQ(Field<uint16_t>(trans, 32 + 4), 299);
    // Three 2-byte indexes after the 32-byte head end at 38, and 6-byte frames start at a multiple
    // of 4, which gives 40. The values are 3 x 6 = 18 bytes.
    EXPECT_EQ(Ptr(trans, 28), trans + 40);
    EXPECT_TRUE(Same(Ptr(trans, 28), Pattern(18, 1)));
    const uint8_t *rot = Ptr(deltas, 4);
    // The translation values end at 40 + 18 = 58, and the rotation head is aligned to 4, so it
    // starts at 60.
    EXPECT_EQ(rot, trans + 60);
    EXPECT_EQ(Field<uint16_t>(rot, 8 + 2), 299);
    // A rotation has an 8-byte head and here two 2-byte indexes, 8 + 4 = 12, so no padding is
    // needed before its two 4-byte frames.
    EXPECT_EQ(Ptr(rot, 4), rot + 12);
    EXPECT_TRUE(Same(Ptr(rot, 4), Pattern(8, 2)));

    EXPECT_TRUE(Same(Ptr(anim, 52), std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(Field<uint16_t>(Ptr(anim, 56), 2), 2);
    EXPECT_EQ(At(4, Ptr(anim, 56)) % 2, 0);
    EXPECT_EQ(Field<uint32_t>(Ptr(anim, 60), 0), 7u);
    EXPECT_EQ(At(4, Ptr(anim, 60)) % 4, 0);
    EXPECT_EQ(Field<uint16_t>(Ptr(anim, 64), 0), 9);
    EXPECT_TRUE(Same(Ptr(anim, 68), Pattern(6, 4)));
    EXPECT_EQ(Field<uint32_t>(Ptr(anim, 72), 4), 12u);
    // With 300 frames these indexes are 2 bytes wide as well, so the third one lies at byte 4.
    const uint8_t *indices = Ptr(anim, 76);
    EXPECT_EQ(At(4, indices) % 2, 0);
    EXPECT_EQ(Field<uint16_t>(indices, 4), 7);
}

// Where the tracks land: the head, body and indexes run together; the values
// follow unaligned (3-byte frames) or at 4 (6-byte frames); a still
// translation is 16 bytes and a still rotation 8.
TEST_F(ModelLayoutTest, FrameIndexWidthAndStillTracksSetTheTrackSizes)
{
    struct Case
    {
        const char *what;
        uint16_t animFrames;
        uint16_t transFrames;
        uint8_t selector;
        int64_t valuesAt;           // from the translation head; -1 still
        int64_t rotAt;
    };
    // With three keys after a 32-byte head, the rows work out as follows. One-byte indexes end at
    // 35, 9 bytes of values end at 44, already a multiple of 4. Two-byte indexes end at 38, the
    // values at 47, and the rotation moves up to 48. With 6-byte frames the values move from 35 to
    // 36, end at 54, and the rotation starts at 56.
    const Case cases[] = {
        {"still translation", 255, 0, 0, -1, 16},
        {"3-byte frames, 1-byte indexes", 255, 2, 1, 35, 44},
        {"3-byte frames, 2-byte indexes", 256, 2, 1, 38, 48},
        {"6-byte frames, 1-byte indexes", 255, 2, 0, 36, 56},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        testzones::Zone zone;
        ZwXAnimDesc anim;
        anim.name = "track";
        // 255 and 256 are the two sides of the switch: up to 255 a frame number fits in one byte,
        // from 256 the indexes take two.
        anim.frameCount = c.animFrames;
        anim.hasDeltas = true;
        anim.trans.present = true;
        anim.trans.frameCount = c.transFrames;
        anim.trans.selector = c.selector;
        if (c.transFrames)
        {
            // The loop includes its upper bound because a count of 2 stands for keys 0, 1 and 2.
            // The values below need the same count plus one, or they would not match the indexes.
            for (uint16_t i = 0; i <= c.transFrames; ++i)
                anim.trans.indices.push_back(i);
            anim.trans.values = Pattern((c.transFrames + 1) * (c.selector ? 3 : 6), 30);
        }
        // The rotation keeps its default frame count and so is a still one. Its 8 bytes let the
        // data byte below be expected at exactly rot + 8.
        anim.rot.present = true;
        anim.dataByte = {0xEE};
        anim.indices = {1, 2};
        ZW_AddXAnim(zone, anim);
        LoadResult result = Load(zone);
        ASSERT_TRUE(result.loaded) << result.error;
        const void *rec = harness.added.at(0).header;
        const uint8_t *trans = Ptr(Ptr(rec, 84), 0);
        const uint8_t *rot = Ptr(Ptr(rec, 84), 4);
        // A still translation has no separate frame values, so only its size is checked, through
        // the place of the rotation.
        if (c.valuesAt >= 0)
        {
            EXPECT_EQ(Ptr(trans, 28) - trans, c.valuesAt);
            EXPECT_TRUE(Same(Ptr(trans, 28), anim.trans.values));
        }
        EXPECT_EQ(rot - trans, c.rotAt);
        EXPECT_EQ(Ptr(rec, 52), rot + 8);
        EXPECT_EQ(*Ptr(rec, 52), 0xEE);
        const uint8_t *indices = Ptr(rec, 76);
        // The single data byte leaves the next free place at rot + 9. One-byte indexes start right
        // there; two-byte indexes skip a byte to the even address rot + 10.
        if (c.animFrames < 256)
        {
            EXPECT_EQ(indices, rot + 9);
            EXPECT_EQ(indices[1], 2);
        }
        else
        {
            EXPECT_EQ(indices, rot + 10);
            EXPECT_EQ(Field<uint16_t>(indices, 2), 2);
        }
    }
}

TEST_F(ModelLayoutTest, ModelRebuildsEveryField)
{
    ScrStringId knee = Keep("j_knee");
    LoadResult result = LoadModelSoundZone();
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *added = Find(ASSET_TYPE_XMODEL, "test_model");
    ASSERT_NE(added, nullptr);
    const void *model = added->header;
    EXPECT_EQ(Field<uint8_t>(model, 4), 3);
    EXPECT_EQ(Field<uint8_t>(model, 5), 1);
    EXPECT_EQ(Field<uint8_t>(model, 6), 2);
    EXPECT_EQ(Field<uint16_t>(Ptr(model, 8), 4), knee);
    // Three bones less one root leave two animated ones: 2 parent bytes, 2 x 8 = 16 bytes at field
    // 16 and 2 x 16 = 32 at field 20. The arrays at 24, 28 and 164 cover all three bones instead:
    // 3 x 1, 3 x 32 = 96 and 3 x 40 = 120 bytes.
    EXPECT_TRUE(Same(Ptr(model, 12), {1, 1}));
    EXPECT_TRUE(Same(Ptr(model, 16), Pattern(16, 10)));
    EXPECT_EQ(At(4, Ptr(model, 16)) % 2, 0);
    EXPECT_TRUE(Same(Ptr(model, 20), Pattern(32, 11)));
    EXPECT_EQ(At(4, Ptr(model, 20)) % 4, 0);
    EXPECT_TRUE(Same(Ptr(model, 24), Pattern(3, 12)));
    EXPECT_TRUE(Same(Ptr(model, 28), Pattern(96, 13)));

    // Surfaces: the weight counts are signed (5 + 3 x -1 = 2 weights).
    const uint8_t *surfs = Ptr(model, 32);
    ASSERT_GE(At(4, surfs), 0);
    EXPECT_EQ(Field<uint16_t>(Ptr(surfs, 24), 2), 2);
    EXPECT_TRUE(Same(Ptr(surfs, 28), Pattern(64, 15)));
    EXPECT_EQ(At(4, Ptr(surfs, 28)) % 16, 0);
    const uint8_t *blockData = Ptr(Ptr(surfs, 40), 8);
    EXPECT_TRUE(Same(Ptr(blockData, 28), SampleTreeNodes()));
    EXPECT_EQ(At(4, Ptr(blockData, 28)) % 16, 0);
    EXPECT_EQ(Field<uint16_t>(Ptr(blockData, 36), 4), 0x8000);
    EXPECT_TRUE(Same(Ptr(surfs, 12), SampleTriangles()));
    EXPECT_EQ(At(4, Ptr(surfs, 12)) % 16, 0);
    // Surface records are 64 bytes apart. The second one was given no arrays, so its pointers must
    // stay null rather than repeat those of the first.
    for (uint32_t off : {12u, 24u, 28u, 40u})
        EXPECT_EQ(Ptr(surfs + 64, off), nullptr) << off;

    // Both surfaces use the material's pool record: the second through the
    // alias slot the first one took.
    const AddedAsset *material = Find(ASSET_TYPE_MATERIAL, "mc/mtl_test");
    ASSERT_NE(material, nullptr);
    const uint8_t *materials = Ptr(model, 36);
    EXPECT_EQ(Ptr(materials, 0), material->header);
    EXPECT_EQ(Ptr(materials, 4), material->header);

    EXPECT_EQ(Field<int32_t>(model, 156), 1);
    EXPECT_TRUE(Same(Ptr(Ptr(model, 152), 0), Pattern(96, 18)));
    EXPECT_TRUE(Same(Ptr(model, 164), Pattern(120, 14)));
    EXPECT_EQ(Ptr(model, 212), nullptr);
    EXPECT_EQ(Ptr(model, 224), nullptr);

    const uint8_t *set = Ptr(model, 216);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Ptr(model, 220), nullptr);
    // Each step goes through a pointer the loader had to set: from the set to its shapes, from the
    // shape to its faces, and from there to the data. One wrong address on the way makes the
    // comparisons below fail.
    const uint8_t *shape = Ptr(Ptr(set, 4), 0);
    const uint8_t *faces = Ptr(shape, 32);
    EXPECT_TRUE(Same(Ptr(faces, 0), Pattern(20, 19)));
    EXPECT_TRUE(Same(Ptr(faces, 12), Pattern(20, 24)));
    EXPECT_TRUE(Same(Ptr(shape, 48), Pattern(5, 20)));
    EXPECT_TRUE(Same(Ptr(shape, 76), Pattern(24, 21)));
    EXPECT_TRUE(Same(Ptr(shape, 84), Pattern(40, 22)));
}

// With as many root bones as bones, the three animated-bone arrays take their
// aligned addresses and no bytes.
TEST_F(ModelLayoutTest, RootOnlyModelBoneArraysTakeAddressesButNoBytes)
{
    testzones::Zone zone;
    ZwXModelDesc model;
    model.name = "roots";
    model.boneNames = {"a", "b"};
    model.rootBoneCount = 2;
    // These two bytes are the first real data after the empty arrays, so finding 7 and 8 shows
    // that the arrays moved the position only by their alignment.
    model.partClassification = {7, 8};
    model.baseMats = Pattern(64, 1);
    model.boneInfo = Pattern(80, 2);
    ZW_AddXModel(zone, model);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const void *rec = harness.added.at(0).header;
    const uint8_t *names = Ptr(rec, 8);
    const uint8_t *parents = Ptr(rec, 12), *quats = Ptr(rec, 16), *trans = Ptr(rec, 20);
    ASSERT_NE(parents, nullptr);
    // Two 2-byte names take 4 bytes, so the parents start at names + 4. That address is already
    // even, hence the quats share it; the translations may need padding to a multiple of 4, and
    // the classification then starts at that same address.
    EXPECT_EQ(parents, names + 4);
    EXPECT_EQ(quats, parents);
    EXPECT_EQ(At(4, trans) % 4, 0);
    EXPECT_EQ(Ptr(rec, 24), trans);
    EXPECT_TRUE(Same(Ptr(rec, 24), {7, 8}));
}

// A shared shape set must name a shape set loaded before, at its start.
TEST_F(ModelLayoutTest, SharedReferencesMustNameARecordOfTheirKind)
{
    testzones::Zone zone;
    ZwXModelDesc model;
    model.name = "shapes";
    model.surfs.resize(1);
    // One block without data is enough to put a record of another kind into block 4, which the
    // third case below refers to.
    model.surfs[0].blocks.resize(1);
    model.surfs[0].blocks[0].hasData = false;
    model.materials.resize(1);
    model.shapeSets[0].present = true;
    model.shapeSets[0].shapes.resize(1);
    // The record is built and added in two steps because its handle is needed later to find the
    // field in the stream.
    ZwRec rec = ZW_BuildXModel(zone, model);
    ZW_AddAsset(zone, ZW_TYPE_XMODEL, rec);
    std::string stream = Stream(zone);
    // This load of the unchanged zone shows where the set and the surface blocks land in block 4.
    // The copies differ from it in only four bytes of one pointer field, so the references made
    // from these places fit them too.
    LoadResult first = Load(zone);
    ASSERT_TRUE(first.loaded) << first.error;
    const void *loaded = harness.added.at(0).header;
    uint32_t setAt = (uint32_t)At(4, Ptr(loaded, 216));
    uint32_t blocksAt = (uint32_t)At(4, Ptr(Ptr(loaded, 32), 40));
    // Field 220 is the second shape set pointer, which the description left empty. The offset
    // counts in the uncompressed stream, so the patch has to be made before ZoneFile wraps it.
    uint32_t field = ZW_StreamOffsetOf(rec) + 220;

    struct Case
    {
        const char *what;
        uint32_t ref;
        bool loads;
    };
    const Case cases[] = {
        {"the first shape set", Ref(4, setAt), true},
        {"inside the first shape set", Ref(4, setAt + 4), false},
        {"a surface block", Ref(4, blocksAt), false},
        {"past the block", Ref(4, 0x100000), false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the undamaged stream, so no reference is left over from the case
        // before.
        std::string damaged = stream;
        memcpy(&damaged[field], &c.ref, 4);
        LoadResult result = LoadBytes(&harness, ZoneFile(damaged), "layout");
        if (!c.loads)
        {
            EXPECT_TRUE(Corrupt(result)) << result.error;
            continue;
        }
        ASSERT_TRUE(result.loaded) << result.error;
        const void *shared = harness.added.at(0).header;
        EXPECT_EQ(Ptr(shared, 220), Ptr(shared, 216));
    }
}

// The mark pass gives the zone user back to every script string an animation
// or a model uses, and to nothing else.
TEST_F(ModelLayoutTest, MarkKeepsTheScriptStringsOfAnimationsAndModels)
{
    std::vector<ScrStringId> used = {Keep("tag_origin"), Keep("j_hip"), Keep("end"), Keep("j_knee")};
    ScrStringId unused = Keep("not_in_any_asset");
    LoadResult result = LoadModelSoundZone();
    ASSERT_TRUE(result.loaded) << result.error;
    // The user bit must be clear after the load, or the checks after the mark pass would succeed
    // even if marking did nothing.
    for (ScrStringId id : used)
        ASSERT_EQ(Scr_GetStringUsers(id, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE, 0u);
    XAssetHeader anim, model;
    anim.data = Find(ASSET_TYPE_XANIM, "walk")->header;
    model.data = Find(ASSET_TYPE_XMODEL, "test_model")->header;
    Mark_XAsset(ASSET_TYPE_XANIM, anim);
    Mark_XAsset(ASSET_TYPE_XMODEL, model);
    for (ScrStringId id : used)
        EXPECT_NE(Scr_GetStringUsers(id, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE, 0u) << id;
    EXPECT_EQ(Scr_GetStringUsers(unused, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE, 0u);
    // The marks are dropped again because the string table outlives this test, and a bit left set
    // would upset a later check that expects it clear.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
}
} // namespace
