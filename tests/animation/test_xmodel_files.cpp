// Loose model files written by the model writer and read back by the loaders.
#include <math.h>

#include <functional>

#include "tests/animation/model_test_support.h"
#include "renderer/renderer.h"
#include "tests/support/test_random.h"

using namespace modeltest;

namespace
{
// Far smaller than the 0.001 margin the loader puts around collision bounds, so a bound of -2 left
// unwidened fails against -2.001.
const float kEps = 1e-5f;

// Skeleton of three bones (one root), two LODs in slots 0 and 3 with slot 1
// named too and slot 2 empty, a collision surface and a "$default" material.
struct FullModel
{
    // The three files refer to each other by name only. The LOD names inside the model are what
    // lead the loader to the skeleton and surface files, so they must match the paths written by
    // Add().
    mw::ModelFile model;
    mw::PartsFile parts;
    mw::SurfsFile lod0, lod1, lod3;

    FullModel()
    {
        parts.rootCount = 1;
        // Rotations are given as x, y, z scaled by 32767; w is not stored. 23170 / 32767 is about
        // 0.7071, so j_hip is turned a quarter about z. A parent must come earlier in the list
        // than its child.
        parts.bones = {Root("tag_origin", 1), Child("j_hip", 0, {1, 2, 3}, 0, 0, 23170, 2),
                       Child("j_head", 1, {0, 0, 5}, 100, -200, 300, 3)};
        model = SimpleModel("full", parts, 2);
        model.flags = 0x21;
        model.collLod = 1;
        // One material name for each surface: the two here go with the two squares in lod0.
        model.lods[0].materials = {"skin", "$default"};
        model.lods[1].name = "full_lod1";
        model.lods[1].dist = 0;     // stored as 1,000,000
        model.lods[1].materials = {"skin_lod1"};
        model.lods[3].name = "full_lod3";
        model.lods[3].dist = 900;
        model.lods[3].materials = {"skin_lod3"};
        mw::CollSurf coll;
        coll.tris.resize(1);
        coll.mins = {-2, -3, -4};
        coll.maxs = {2, 3, 4};
        coll.boneIdx = 2;
        // Four bits go in, but the load test expects only 0x1 | 0x100 = 0x101 back, so this value
        // also shows that the loader drops 0x20000000 and 0x4.
        coll.contents = 0x20000000 | 0x4 | 0x1 | 0x100;
        coll.surfFlags = 0x500000;
        model.collSurfs = {coll};
        // An uneven box, so that its centre is off the bone: y runs from -2 to 4 and z from 0 to
        // 6, giving the centre (0, 1, 3).
        model.boneMins[2] = {-2, -2, 0};
        model.boneMaxs[2] = {2, 4, 6};
        lod0.surfs = {Square(0, 0), Square(5, 1)};
        // Part bits count bones from the high end of the word: 0x80000000 >> 2 is bone 2.
        lod0.surfs[1].partBits[0] = 0x20000000u;
        // This one vertex stretches the model's bounds to x = -3, y = 7 and z = 5, the values the
        // load test looks for.
        lod0.surfs[1].verts[2] = {-3, 7, 5};
        lod1.surfs = {Square()};
        lod3.surfs = {Square()};
    }

    // The name changes only the path of the model file. The skeleton and surfaces keep their
    // full_lod paths, so two calls with different names give two models that share them.
    void Add(const std::string &name = "full") const
    {
        g_files["xmodel/" + name] = mw::WriteModel(model);
        g_files["xmodelparts/full_lod0"] = mw::WriteParts(parts);
        g_files["xmodelsurfs/full_lod0"] = mw::WriteSurfs(lod0);
        g_files["xmodelsurfs/full_lod1"] = mw::WriteSurfs(lod1);
        g_files["xmodelsurfs/full_lod3"] = mw::WriteSurfs(lod3);
    }
};

class ModelFileTest : public ModelTest
{
};
} // namespace

TEST_F(ModelFileTest, LoadsEveryRecordFromTheFiles)
{
    FullModel full;
    full.Add();
    XModel *model = Load("full");
    // A refused file still yields a model, the default one, so this check has to stop the test
    // before the arrays below are indexed.
    ASSERT_FALSE(XModelBad(model)) << Console();
    EXPECT_STREQ(model->name, "full");
    EXPECT_EQ(model->flags, 0x21);
    EXPECT_FLOAT_EQ(model->radius, 12.5f);
    EXPECT_EQ(model->collLod, 1);

    ASSERT_EQ(model->numBones, 3);
    EXPECT_EQ(model->numRootBones, 1);
    EXPECT_EQ(BoneName(model, 0), "tag_origin");
    EXPECT_EQ(BoneName(model, 2), "j_head");
    // The list starts at the first bone that has a parent and holds the distance back to it, not
    // its index: 1 - 0 = 1 for j_hip and 2 - 1 = 1 for j_head.
    EXPECT_EQ(model->parentList[0], 1);     // j_hip hangs from bone 0
    EXPECT_EQ(model->parentList[1], 1);     // j_head from bone 1
    // Four values for each bone with a parent and none for the root, so j_head, the second such
    // bone, starts at 4.
    const int16_t *q = &model->quats[4];
    EXPECT_EQ(q[0], 100);
    EXPECT_EQ(q[1], -200);
    EXPECT_EQ(q[2], 300);
    // The loader rebuilds w from the unit length and rounds it: 32767 squared less 140000 has a
    // root of about 32764.86, which gives 32765.
    EXPECT_EQ(q[3], (int16_t)floor(sqrt(32767.0 * 32767 - 100 * 100 - 200 * 200 - 300 * 300) + 0.5));
    EXPECT_EQ(model->partClassification[0], 1);
    EXPECT_EQ(model->partClassification[2], 3);

    // Named slots 0, 1 and 3 count; slot 3 keeps its index.
    EXPECT_EQ(model->numLods, 3);
    // 2 + 1 + 1 surfaces, kept in one array in slot order. Slot 1 therefore starts at index 2 and
    // slot 3 at index 3, the empty slot taking no room.
    EXPECT_EQ(model->numsurfs, 4);
    EXPECT_FLOAT_EQ(model->lodInfo[0].dist, 100.0f);
    EXPECT_FLOAT_EQ(model->lodInfo[1].dist, 1000000.0f);
    EXPECT_EQ(model->lodInfo[1].surfIndex, 2);
    EXPECT_EQ(model->lodInfo[3].lod, 3);
    EXPECT_EQ(model->lodInfo[3].surfIndex, 3);
    EXPECT_EQ(model->lodInfo[3].numsurfs, 1);
    // The LOD's bits join those of its surfaces: 0x80000000 for bone 0 and 0x20000000 for bone 2.
    EXPECT_EQ(model->lodInfo[0].partBits[0], 0xa0000000u);
    // Bases run on within a LOD: the second square starts after the 2 triangles and 4 vertices of
    // the first.
    EXPECT_EQ(model->surfs[1].baseTriIndex, 2);
    EXPECT_EQ(model->surfs[1].baseVertIndex, 4);
    EXPECT_EQ(model->skinnedLodRamp, 1);
    // Materials are registered surface by surface in slot order, with "mc/" put in front.
    // "$default" is replaced by "$default3d".
    EXPECT_EQ(g_materials, (std::vector<std::string>{"mc/skin", "mc/$default3d", "mc/skin_lod1", "mc/skin_lod3"}));
    EXPECT_EQ(model->materialHandles[1], (Material *)(uintptr_t)(0x1000 + 32));    // the second registered

    ASSERT_EQ(model->numCollSurfs, 1);
    const XModelCollSurf &coll = model->collSurfs[0];
    // Collision bounds are widened by 0.001 on each side: -2 becomes -2.001 and 4 becomes 4.001.
    EXPECT_NEAR(coll.mins.x, -2.001f, kEps);
    EXPECT_NEAR(coll.maxs.z, 4.001f, kEps);
    EXPECT_EQ(coll.contents, 0x101);
    EXPECT_EQ(model->contents, 0x101);
    EXPECT_EQ(coll.boneIdx, 2);
    EXPECT_EQ(coll.surfFlags, 0x500000);

    const XBoneInfo &info = model->boneInfo[2];
    // The offset is the middle of the bone's box: y = (-2 + 4) / 2 and z = (0 + 6) / 2. The
    // squared radius below comes from the half sizes 2, 3 and 3.
    EXPECT_FLOAT_EQ(info.offset.y, 1.0f);
    EXPECT_FLOAT_EQ(info.offset.z, 3.0f);
    EXPECT_FLOAT_EQ(info.radiusSquared, 4 + 9 + 9);

    // Bounds of the first LOD's vertices only.
    EXPECT_FLOAT_EQ(model->mins.x, -3);
    EXPECT_FLOAT_EQ(model->maxs.y, 7);
    EXPECT_FLOAT_EQ(model->maxs.z, 5);
    EXPECT_GT(model->memUsage, (int)sizeof(XModel));
}

// Loaded data is kept by name, and sharing is checked by comparing pointers: equal contents in two
// copies would fail here.
TEST_F(ModelFileTest, ModelsNamingOneSkeletonShareIt)
{
    FullModel full;
    full.Add("first");
    full.Add("second");
    XModel *a = Load("first");
    // Taken between the two loads, so that the difference below counts the reads of the second one
    // alone.
    int readsAfterFirst = g_reads;
    XModel *b = Load("second");
    ASSERT_FALSE(XModelBad(a));
    ASSERT_FALSE(XModelBad(b));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->boneNames, b->boneNames);
    EXPECT_EQ(a->surfs[0].verts, b->surfs[0].verts);
    EXPECT_EQ(g_reads - readsAfterFirst, 1);    // only the second model file
    // Loading a name again returns the model already in memory.
    EXPECT_EQ(Load("first"), a);
}

TEST_F(ModelFileTest, SkeletonKeepsTranslationsOnlyWhenAsked)
{
    FullModel full;
    full.parts.keepTranslations = 0;
    full.Add();
    XModel *model = Load("full");
    ASSERT_FALSE(XModelBad(model));
    // j_hip is placed at 1, 2, 3, so a translation kept by the loader would leave 1 here.
    EXPECT_EQ(model->trans[0], 0.0f);
    EXPECT_EQ(model->trans[XMODEL_TRANS_STRIDE + 1], 0.0f);
    EXPECT_FLOAT_EQ(model->baseMat[1].trans.z, 3.0f);   // the base pose keeps them
}

TEST_F(ModelFileTest, BoneLimitIs127)
{
    // The last count that is accepted and the first that is refused.
    for (int total : {127, 128})
    {
        SCOPED_TRACE(total);
        g_files.clear();
        // The second round loads the same names. Without emptying the hunk, the model kept from
        // the first round would be returned and the new files not read.
        Hunk_ShutdownMemory();
        mw::PartsFile parts;
        // With 100 roots, neither the roots nor the 27 or 28 other bones reach the limit alone, so
        // it is their sum that is tested.
        parts.rootCount = 100;
        for (int b = 0; b < 100; ++b)
            parts.bones.push_back(Root(("root" + std::to_string(b)).c_str()));
        // Each bone hangs from the one before it, starting at the last root, which keeps parents
        // earlier than children.
        for (int b = 100; b < total; ++b)
            parts.bones.push_back(Child(("bone" + std::to_string(b)).c_str(), (uint8_t)(b - 1), {0, 0, 1}));
        mw::SurfsFile surfs;
        surfs.surfs = {Square()};
        AddModel("big", SimpleModel("big", parts), parts, surfs);
        testconsole::g_console.clear();
        XModel *model = Load("big");
        if (total == 127)
        {
            EXPECT_FALSE(XModelBad(model)) << Console();
            EXPECT_EQ(model->numBones, 127);
        }
        else
        {
            EXPECT_TRUE(XModelBad(model));
            // The message names the skeleton file, big_lod0, and not the model that asked for it.
            EXPECT_NE(Console().find("ERROR: xmodel 'big_lod0' has more than 127 bones\n"), std::string::npos)
                << Console();
        }
    }
}

// Each case breaks one file of a good model; the model falls back to the
// default one and every listed message is printed.
struct BrokenCase
{
    const char *what;
    // Null stands for the 70-character name, which is built inside the test.
    const char *name;
    std::function<void()> breakFiles;
    // Each is searched for anywhere in the console text, so their order and any further output are
    // not checked.
    std::vector<std::string> messages;
};

TEST_F(ModelFileTest, BrokenFilesGiveTheDefaultModelWithTheLoadersMessages)
{
    // Writes the skeleton anew from the two-bone one after a single edit, so a case differs from
    // the good file only in what it edits. The model helper below works the same way.
    auto parts = [](std::function<void(mw::PartsFile &)> edit) {
        mw::PartsFile file = TwoBones();
        edit(file);
        g_files["xmodelparts/m_lod0"] = mw::WriteParts(file);
    };
    auto model = [](std::function<void(mw::ModelFile &)> edit) {
        mw::ModelFile file = SimpleModel("m", TwoBones());
        edit(file);
        g_files["xmodel/m"] = mw::WriteModel(file);
    };
    // The message quotes only 56 of these 70 letters: with "xmodel/" in front that makes 63
    // characters, where the loader cuts the path.
    std::string longName(70, 'a');
    std::vector<BrokenCase> cases = {
        {"model missing",
         "m",
         [] { g_files.erase("xmodel/m"); },
         {"ERROR: xmodel 'm' not found\n", "ERROR: Cannot find xmodel 'm'.\n"}},
        {"model empty", "m", [] { g_files["xmodel/m"] = ""; }, {"ERROR: xmodel 'm' has 0 length\n"}},
        {"model out of date",
         "m",
         [&] { model([](mw::ModelFile &f) { f.version = 24; }); },
         {"ERROR: xmodel 'm' out of date (version 24, expecting 25).\n"}},
        {"parts missing",
         "m",
         [] { g_files.erase("xmodelparts/m_lod0"); },
         {"ERROR: xmodelparts 'm_lod0' not found\n", "ERROR: Cannot find xmodelparts 'm_lod0'.\n",
          "ERROR: Cannot find xmodel 'm'.\n"}},
        {"parts empty",
         "m",
         [] { g_files["xmodelparts/m_lod0"] = ""; },
         {"ERROR: xmodelparts 'm_lod0' has 0 length\n"}},
        {"parts out of date",
         "m",
         [&] { parts([](mw::PartsFile &f) { f.version = 26; }); },
         {"ERROR: xmodelparts 'm_lod0' out of date (version 26, expecting 25).\n"}},
        {"surfs missing",
         "m",
         [] { g_files.erase("xmodelsurfs/m_lod0"); },
         {"ERROR: xmodelsurf 'm_lod0' not found\n", "ERROR: Cannot find 'xmodelsurfs 'm_lod0'.\n"}},
        {"surfs empty", "m", [] { g_files["xmodelsurfs/m_lod0"] = ""; }, {"ERROR: xmodelsurf 'm_lod0' has 0 length\n"}},
        {"surfs out of date",
         "m",
         []
         {
             mw::SurfsFile f;
             f.version = 7;
             f.surfs = {Square()};
             g_files["xmodelsurfs/m_lod0"] = mw::WriteSurfs(f);
         },
         {"ERROR: xmodelsurfs 'm_lod0' out of date (version 7, expecting 25).\n"}},
        {"surfs one short",
         "m",
         []
         {
             // No surfaces are added, while the model still names one for this LOD; the mismatch
             // is what gets reported.
             mw::SurfsFile f;
             g_files["xmodelsurfs/m_lod0"] = mw::WriteSurfs(f);
         },
         {"ERROR: File conflict (between non-zqd and zqd file) on xmodelsurfs 'm_lod0' for xmodel 'm'.\n"
          "Rename the export file to fix.\n"}},
        {"collision surface on a missing bone",
         "m",
         [&]
         {
             model(
                 [](mw::ModelFile &f)
                 {
                     mw::CollSurf coll;
                     coll.tris.resize(1);
                     // The skeleton has bones 0 and 1, so 2 is the first index out of range.
                     coll.boneIdx = 2;
                     f.collSurfs = {coll};
                 });
         },
         {"ERROR: xmodel 'm' collision surface 0 names bone 2 of 2\n"}},
        {"shared surfaces fewer than named",
         "n",
         []
         {
             // Loading m first puts its single surface in memory under m_lod0. Model n then asks
             // for two surfaces by that name, so the count has to be checked on shared data too,
             // not only on a fresh read.
             Load("m");
             mw::ModelFile file = SimpleModel("n", TwoBones(), 2);
             file.lods[0].name = "m_lod0";
             g_files["xmodel/n"] = mw::WriteModel(file);
         },
         {"ERROR: File conflict (between non-zqd and zqd file) on xmodelsurfs 'm_lod0' for xmodel 'n'.\n",
          "ERROR: Cannot find 'xmodelsurfs 'm_lod0'.\n", "ERROR: Cannot find xmodel 'n'.\n"}},
        {"prefixed name", "XModel\\m", [] {}, {"ERROR: Remove xmodel prefix from model name 'XModel\\m'\n"}},
        {"path too long", nullptr, [] {}, {"ERROR: filename 'xmodel/" + std::string(56, 'a') + "' too long\n"}},
        {"parent not below its bone",
         "m",
         [&] { parts([](mw::PartsFile &f) { f.bones[1].parent = 1; }); },
         {"ERROR: xmodelparts 'm_lod0' bone 1 has parent 1, not an earlier bone\n"}},
        {"bone count beyond the file",
         "m",
         [&]
         {
             parts([](mw::PartsFile &f) {
                 f.overrideNonRootCount = true;
                 // 41 bones in all stay under the limit of 127, so only the file's length can give
                 // this away: 40 records of 25 bytes need 1000 bytes, and the file has one record.
                 f.nonRootCount = 40;
             });
         },
         {"ERROR: xmodelparts 'm_lod0' is corrupt\n"}},
        {"collision surfaces beyond the file",
         "m",
         [&]
         {
             // Patched in the written bytes, since the edit helpers above change the collision
             // list itself and not the count stored for it.
             std::string bytes = g_files["xmodel/m"];
             // version, flags, six floats, two empty names, four LOD slots
             // (one named "m_lod0"), collision LOD: then the high byte of the count.
             size_t at = 2 + 1 + 24 + 2 + 4 * 4 + 7 + 3 + 4 + 3;
             // The sum is 62, the last byte of a little-endian count at 59 to 62. 0x7f there makes
             // the count at least 0x7f000000, huge yet still positive as a signed number.
             bytes[at] = 0x7f;
             g_files["xmodel/m"] = bytes;
         },
         {"ERROR: xmodel 'm' is corrupt\n"}},
        {"LOD name climbing out",
         "m",
         [&] { model([](mw::ModelFile &f) { f.lods[0].name = "../m_lod0"; }); },
         {"ERROR: xmodel 'm' names a bad path '../m_lod0'\n"}},
        {"preset with a drive",
         "m",
         [&] { model([](mw::ModelFile &f) { f.physPreset = "c:preset"; }); },
         {"ERROR: xmodel 'm' names a bad path 'c:preset'\n"}},
        {"constraints from the root",
         "m",
         [&] { model([](mw::ModelFile &f) { f.physConstraints = "\\constraints"; }); },
         {"ERROR: xmodel 'm' names a bad path '\\constraints'\n"}},
        {"model name from the root", "/m", [] {}, {"ERROR: xmodel '/m' names a bad path '/m'\n"}},
    };
    for (const BrokenCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        g_files.clear();
        // Models, skeletons and surfaces stay in memory by name, so without this a later case
        // would get what an earlier one loaded and not notice the broken file.
        Hunk_ShutdownMemory();
        AddSimpleModel("m");
        // Must follow AddSimpleModel(), which would otherwise write the good files back over the
        // broken ones.
        c.breakFiles();
        // Cleared after the break step because that step may itself load a model, and only the
        // messages of the load below should count.
        testconsole::g_console.clear();
        XModel *result = Load(c.name ? c.name : longName.c_str());
        EXPECT_TRUE(XModelBad(result));
        EXPECT_STREQ(result->name, "DEFAULT");
        for (const std::string &message : c.messages)
            EXPECT_NE(Console().find(message), std::string::npos) << message << "\n--- console:\n" << Console();
    }
}

// Every prefix of every file of a good model is refused, never read past.
TEST_F(ModelFileTest, TruncatedFilesAreRefused)
{
    FullModel full;
    for (const char *path : {"xmodel/full", "xmodelparts/full_lod0", "xmodelsurfs/full_lod0"})
    {
        // Puts back the file that the previous path left cut short, so that the whole text is
        // taken from a good set.
        full.Add();
        std::string whole = g_files[path];
        // Stops one byte short of the full size: the uncut file is good and would load.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE(std::string(path) + " cut to " + std::to_string(length));
            // Drops the skeleton and surfaces kept from the previous length, which would otherwise
            // be used in place of the cut file.
            Hunk_ShutdownMemory();
            full.Add();
            g_files[path] = whole.substr(0, length);
            EXPECT_TRUE(XModelBad(Load("full")));
        }
    }
}

// Seeded byte changes: the loaders finish, with a model or the default one.
TEST_F(ModelFileTest, MutatedFilesNeverCrash)
{
    FullModel full;
    full.Add();
    const std::map<std::string, std::string> good = g_files;
    for (int round = 0; round < 600; ++round)
    {
        // Each round has its own stream, made from the seed and the round number, so a failing
        // round can be repeated without running those before it.
        testrandom::Random random = testrandom::Stream(19, "model files", round);
        Hunk_ShutdownMemory();
        // Changes do not pile up: each round starts from the good files again.
        g_files = good;
        auto it = g_files.begin();
        std::advance(it, random() % g_files.size());
        std::string &bytes = it->second;
        // One to four changes. A byte may be picked twice or be given the value it already had, so
        // a round can leave the file as it was, and a real model is as valid a result as the
        // default one.
        int changes = 1 + (int)(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = (char)(random() & 0xff);
        XModel *model = Load("full");
        ASSERT_NE(model, nullptr);
        if (!XModelBad(model))
        {
            // Changed bytes can raise the bone counts, but a model that is accepted must still
            // keep the limit.
            EXPECT_LE(model->numBones, 127);
        }
    }
}

// Compares the writer with bytes laid out by hand. The loading tests read what the same writer
// made, so they alone would not show an error that writer and loader have in common.
TEST_F(ModelFileTest, SkeletonFileBytesFollowTheLayout)
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    // 0x1234 and -1 make the byte order and sign visible: 0x34 comes before 0x12, and -1 is stored
    // as 0xff 0xff. The root has no bone record, only a name and a class.
    parts.bones = {Root("a", 7), Child("b", 0, {1.0f, 0, -2.0f}, 1, -1, 0x1234, 9)};
    const uint8_t expected[] = {
        25, 0,                              // version
        1, 0,                               // one non-root bone
        1, 0,                               // one root bone
        0,                                  // parent of bone 1
        0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0xc0,    // 1, 0, -2
        1, 0, 0xff, 0xff, 0x34, 0x12,       // rotation x, y, z
        0, 0, 0, 0, 0, 0,                   // rest of the 25-byte bone record
        'a', 0, 'b', 0,                     // names
        7, 9,                               // part classes
        1,                                  // keep translations
    };
    // The length is passed because the bytes contain zeros; without it the string would end at the
    // first one.
    EXPECT_EQ(mw::WriteParts(parts), std::string((const char *)expected, sizeof(expected)));
}

TEST_F(ModelFileTest, PiecesLoadTheirModels)
{
    AddSimpleModel("chunk");
    mw::PiecesFile pieces;
    // Both pieces name one model, so they must end up with the same pointer and differ only in
    // their offsets.
    pieces.pieces = {{"chunk", {1, 2, 3}}, {"chunk", {-1, 0, 0}}};
    g_files["xmodelpieces/crate"] = mw::WritePieces(pieces);
    // A list without pieces is valid and gives a record with a count of 0, not null.
    g_files["xmodelpieces/none"] = mw::WritePieces(mw::PiecesFile());
    XModelPieces *crate = XModelPiecesLoad("crate");
    ASSERT_NE(crate, nullptr) << Console();
    EXPECT_STREQ(crate->name, "crate");
    ASSERT_EQ(crate->numpieces, 2);
    EXPECT_EQ(crate->pieces[0].model, crate->pieces[1].model);
    EXPECT_FALSE(XModelBad(crate->pieces[0].model));
    EXPECT_FLOAT_EQ(crate->pieces[0].offset.z, 3.0f);
    // Pieces are kept by name as models are, so a second load returns the same record.
    EXPECT_EQ(XModelPiecesLoad("crate"), crate);

    XModelPieces *none = XModelPiecesLoad("none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->numpieces, 0);
}

TEST_F(ModelFileTest, BadPiecesFilesAreRefused)
{
    struct Case
    {
        const char *what;
        mw::PiecesFile file;
        std::string message;
    };
    mw::PiecesFile tooLong, climbing, old;
    // 64 characters, one more than a piece name may have.
    tooLong.pieces = {{std::string(64, 'p'), {}}};
    climbing.pieces = {{"../chunk", {}}};
    old.version = 2;
    std::vector<Case> cases = {
        {"long piece name", tooLong, "ERROR: piecename '" + std::string(64, 'p') + "' too long\n"},
        {"piece climbing out", climbing, "ERROR: xmodelpieces 'p' names a bad path '../chunk'\n"},
        {"out of date", old, "ERROR: xmodelpieces 'p' out of date (version 2, expecting 1).\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Hunk_ShutdownMemory();
        g_files["xmodelpieces/p"] = mw::WritePieces(c.file);
        testconsole::g_console.clear();
        // Pieces have no default to fall back on: a refused file gives null, unlike a model.
        EXPECT_EQ(XModelPiecesLoad("p"), nullptr);
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
        EXPECT_NE(Console().find("ERROR: Cannot find xmodel pieces 'p'.\n"), std::string::npos);
    }
    Hunk_ShutdownMemory();
    // Without pieces the file would load, as the test above shows, so here it is the cut to three
    // bytes that gets it refused.
    g_files["xmodelpieces/p"] = mw::WritePieces(mw::PiecesFile()).substr(0, 3);
    EXPECT_EQ(XModelPiecesLoad("p"), nullptr);
}

namespace
{
// Each file read into low temporary hunk memory, as the file system's
// whole-file read serves it.
int ReadIntoLowTemp(const char *path, void **buffer)
{
    *buffer = nullptr;
    auto it = g_files.find(path);
    // -1 with a null buffer means the file is missing; an empty file returns 0 and still gets a
    // buffer.
    if (it == g_files.end())
        return -1;
    // One byte more than the file, for the closing zero. The returned length leaves that byte out.
    char *copy = (char *)Hunk_AllocateTempMemory((int)it->second.size() + 1);
    memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = 0;
    *buffer = copy;
    return (int)it->second.size();
}

// Model memory comes from the high permanent hunk while the files it is built
// from lie in low temporary memory: the model loads whole, the low end is
// left as it was and the file buffers are all given back.
TEST_F(ModelFileTest, ModelMemoryIsTakenWhileItsFilesLieInLowTemporaryMemory)
{
    // The two hooks belong together: a buffer taken as temporary hunk memory has to be given back
    // to the hunk.
    XModel_SetFileHooks(ReadIntoLowTemp, Hunk_FreeTempMemory);
    AddSimpleModel("lowtemp");
    // A copy, because the call returns a pointer to the live counters, which the load will change.
    const HunkMemory before = *Hunk_GetMemory();

    Raised raised = RaiseOf([] { XModelLoad("lowtemp", R_ModelAlloc, R_ModelAlloc); });
    // -1 means that nothing was raised during the load.
    ASSERT_EQ(raised.code, -1) << raised.message;
    // The load's result is not passed out of the lambda, so the model is looked up by name in the
    // hunk.
    XModel *model = (XModel *)Hunk_FindDataForFile("lowtemp", XMODEL_FILE_DATA_MODEL);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(XModelBad(model)) << Console();
    EXPECT_EQ(model->numBones, 2);
    EXPECT_EQ(BoneName(model, 1), "j_spine");
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();

    const HunkMemory *after = Hunk_GetMemory();
    EXPECT_EQ(after->lowPermanent, before.lowPermanent);
    // Equal only if the buffers of all files read have been freed.
    EXPECT_EQ(after->lowTemp, before.lowTemp);
    EXPECT_GT(after->highPermanent, before.highPermanent);
    const char *record = (const char *)model;
    // The high end grows downwards from the top of the hunk, so its permanent part starts at base
    // + total - highPermanent. The model must lie at or above that address.
    EXPECT_GE(record, after->base + after->total - after->highPermanent);
    EXPECT_EQ((uintptr_t)record % 32, 0u);
}
} // namespace
