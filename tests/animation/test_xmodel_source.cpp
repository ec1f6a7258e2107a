// The plain-text model description of the model compiler: what it says comes
// back from the model loader (skeleton, levels of detail, surfaces and their
// trees, collision that traces from the right side), and every fault in a
// description is refused with its line.
#include <math.h>

#include <sstream>

#include "tests/animation/model_test_support.h"
#include "tests/support/test_random.h"

using namespace modeltest;

namespace
{
class ModelSourceTest : public ModelTest
{
protected:
    // Parses the description and serves its files as the model <name>.
    static void Serve(const std::string &text, const std::string &name)
    {
        mw::ModelSource source;
        std::string error;
        ASSERT_TRUE(mw::ParseModelSource(text, &source, &error)) << error;
        for (const auto &file : mw::ModelSourceFiles(source, name))
            g_files[file.first] = file.second;
    }
};

// A hinge: a root, an arm turned a quarter about z, a hand along the arm;
// a near level of two surfaces on different bones, a far level in slot 2,
// and a box of collision.
const char *const hinge = R"(# a hinge
flags 5
keeptrans 1
bone tag_origin class 1
bone j_arm parent tag_origin at 10 0 0 angles 0 90 0 hitbox -1 -2 -3 1 2 3
bone j_hand parent j_arm at 5 0 0 class 7
lod 0 100 hinge_near
surface $default
vert 0 0 0
vert 4 0 0
vert 0 4 0
vert 4 4 0
tri 0 1 2
tri 1 3 2
tri 0 2 3
surface steel bone j_hand deformed
vert -2 0 8
vert 0 1 0
vert 0 -3 1
tri 0 1 2
lod 2 0 hinge_far
surface steel
vert 0 0 0
vert 1 0 0
vert 0 1 0
tri 0 1 2
collision bone j_arm contents 0x20000005 flags 9
cbox -8 -8 0 8 8 16
)";

TEST_F(ModelSourceTest, DescriptionLoadsAsTheModelItDescribes)
{
    Serve(hinge, "hinge");
    XModel *model = Load("hinge");
    ASSERT_FALSE(XModelBad(model)) << Console();
    EXPECT_EQ(model->flags, 5);

    ASSERT_EQ(model->numBones, 3);
    EXPECT_EQ(model->numRootBones, 1);
    EXPECT_EQ(BoneName(model, 2), "j_hand");
    EXPECT_EQ(model->partClassification[0], 1);
    EXPECT_EQ(model->partClassification[2], 7);
    // The arm's quarter turn carries the hand's offset from x onto y.
    const Vec3 &hand = model->baseMat[2].trans;
    EXPECT_NEAR(hand.x, 10, 1e-3);
    EXPECT_NEAR(hand.y, 5, 1e-3);
    EXPECT_NEAR(hand.z, 0, 1e-3);
    EXPECT_FLOAT_EQ(model->boneInfo[1].bounds[1].z, 3);
    EXPECT_FLOAT_EQ(model->boneInfo[1].radiusSquared, 14);
    EXPECT_FLOAT_EQ(model->boneInfo[0].radiusSquared, 0);     // no hit volume given

    ASSERT_EQ(model->numLods, 2);
    ASSERT_EQ(model->numsurfs, 3);
    EXPECT_EQ(model->lodInfo[2].lod, 2);     // a slot keeps its place
    EXPECT_EQ(model->lodInfo[2].surfIndex, 2);
    EXPECT_FLOAT_EQ(model->lodInfo[0].dist, 100);
    EXPECT_FLOAT_EQ(model->lodInfo[2].dist, 1000000);
    // Surfaces are skinned to their bones.
    EXPECT_EQ(model->lodInfo[0].partBits[0], 0xa0000000u);
    EXPECT_EQ(model->skinnedLodRamp, 1);
    EXPECT_EQ(g_materials, (std::vector<std::string>{"mc/$default3d", "mc/steel", "mc/steel"}));
    EXPECT_EQ(model->surfs[1].baseVertIndex, 4);
    EXPECT_EQ(model->surfs[1].baseTriIndex, 3);

    // Bounds of the near level; the radius from its farthest vertex.
    EXPECT_FLOAT_EQ(model->mins.x, -2);
    EXPECT_FLOAT_EQ(model->mins.y, -3);
    EXPECT_FLOAT_EQ(model->maxs.z, 8);
    EXPECT_FLOAT_EQ(model->radius, sqrtf(68));

    ASSERT_EQ(model->numCollSurfs, 1);
    const XModelCollSurf &coll = model->collSurfs[0];
    EXPECT_EQ(coll.numTris, 12);
    EXPECT_EQ(coll.boneIdx, 1);
    EXPECT_EQ(coll.surfFlags, 9);
    EXPECT_EQ(coll.contents, 1);
    EXPECT_FLOAT_EQ(coll.mins.x, -8.001f);
    EXPECT_FLOAT_EQ(coll.maxs.z, 16.001f);
    EXPECT_EQ(model->collLod, 0);
}

// The tree made for each surface leads to every triangle, one leaf naming
// two of them, and to none for a box away from the surface.
bool CountTriangle(void *context, const uint8_t *, const uint8_t *, const uint8_t *)
{
    ++*(int *)context;
    return true;
}

TEST_F(ModelSourceTest, SurfaceTreesReachEveryTriangle)
{
    Serve(hinge, "hinge");
    XModel *model = Load("hinge");
    ASSERT_FALSE(XModelBad(model)) << Console();
    struct Case
    {
        int surf;
        Vec3 mins, maxs;
        int triangles;
    } cases[] = {
        {0, {-1, -1, -1}, {5, 5, 1}, 3},
        {1, {-3, -4, -1}, {1, 2, 9}, 1},
        {0, {10, 10, 10}, {12, 12, 12}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.surf);
        const XSurface &surf = model->surfs[c.surf];
        ASSERT_EQ(surf.vertListCount, 1u);
        ASSERT_NE(surf.vertList[0].collisionTree, nullptr);
        int count = 0;
        EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, &surf, c.mins, c.maxs, CountTriangle, &count),
                  XSURFACE_VISIT_DONE);
        EXPECT_EQ(count, c.triangles);
    }
}

// Every face of a box is hit from outside, with its outward normal, and a
// line from inside leaves without a hit; a lone triangle is solid from the
// side its corners turn counter-clockwise.
TEST_F(ModelSourceTest, CollisionFacesOutward)
{
    Serve("bone tag_origin\nlod 0 0 box_lod0\nsurface m\nvert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n"
          "collision\ncbox -8 -8 0 8 8 16\ncollision contents 2\nctri 20 0 0 30 0 0 20 10 0\n",
          "box");
    XModel *model = Load("box");
    ASSERT_FALSE(XModelBad(model)) << Console();
    struct Case
    {
        Vec3 start, end;
        int mask;
        int bone;
        Vec3 normal;
    } cases[] = {
        {{20, 1, 8}, {0, 1, 8}, 1, 0, {1, 0, 0}},
        {{-20, 1, 8}, {0, 1, 8}, 1, 0, {-1, 0, 0}},
        {{1, 20, 8}, {1, 0, 8}, 1, 0, {0, 1, 0}},
        {{1, -20, 8}, {1, 0, 8}, 1, 0, {0, -1, 0}},
        {{1, 2, 30}, {1, 2, 8}, 1, 0, {0, 0, 1}},
        {{1, 2, -10}, {1, 2, 8}, 1, 0, {0, 0, -1}},
        {{1, 2, 8}, {1, 2, 40}, 1, -1, {}},
        {{22, 2, 5}, {22, 2, -5}, 2, 0, {0, 0, 1}},
        {{22, 2, -5}, {22, 2, 5}, 2, -1, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.start.y << " " << c.start.z);
        XModelTraceResult trace = {};
        trace.fraction = 1.0f;
        EXPECT_EQ(XModelTraceLine(c.start, c.end, model, &trace, c.mask), c.bone);
        if (c.bone < 0)
            continue;
        EXPECT_NEAR(trace.normal.x, c.normal.x, 1e-5);
        EXPECT_NEAR(trace.normal.y, c.normal.y, 1e-5);
        EXPECT_NEAR(trace.normal.z, c.normal.z, 1e-5);
    }
}

TEST_F(ModelSourceTest, PiecesDescriptionNamesItsModels)
{
    Serve("bone tag_origin\nlod 0 0 chunk_lod0\nsurface m\nvert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n", "chunk");
    Serve("# two halves\npiece chunk 1 2 3\npiece chunk -1 0 0\n", "crate");
    EXPECT_EQ(g_files.count("xmodel/crate"), 0u);
    XModelPieces *pieces = XModelPiecesLoad("crate");
    ASSERT_NE(pieces, nullptr) << Console();
    ASSERT_EQ(pieces->numpieces, 2);
    EXPECT_FALSE(XModelBad(pieces->pieces[1].model));
    EXPECT_FLOAT_EQ(pieces->pieces[0].offset.z, 3);
    // A model without collision has none for traces either.
    EXPECT_EQ(pieces->pieces[0].model->collLod, -1);
}

TEST(ModelSourceErrors, FaultsAreRefusedWithTheirLine)
{
    const std::string model = "bone tag_origin\nlod 0 0 a\nsurface m\nvert 0 0 0\nvert 1 0 0\nvert 0 1 0\n";
    std::string bones;
    for (int i = 0; i < 128; ++i)
        bones += i ? "bone b" + std::to_string(i) + " parent b0\n" : "bone b0\n";
    struct Case
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "the description is empty"},
        {"# nothing\n\n", "the description is empty"},
        {"wobble 1\n", "line 1: unknown statement 'wobble'"},
        {std::string("bone a\nbone b\0c\n", 16), "line 2: a NUL byte in the text"},
        {"bone a\nbone a\n", "line 2: bone 'a' is given twice"},
        {"bone a\nbone b parent c\n", "line 2: parent 'c' is not an earlier bone"},
        {"bone a\nbone b parent a\nbone c\n", "line 3: root bone 'c' after a bone with a parent"},
        {"bone a at 1 0 0\n", "line 1: a root bone has no placement"},
        {"bone a class 300\n", "line 1: class is a number from 0 to 255"},
        {"bone a hitbox 1 1 1 0 0 0\n", "line 1: hitbox minimum above its maximum"},
        {"bone a at 1 x 0\n", "line 1: bad bone option 'at'"},
        {bones, "line 128: more than 127 bones"},
        {"bone a\nsurface m\n", "line 2: surface before any lod"},
        {"bone a\nvert 0 0 0\n", "line 2: vert before any surface"},
        {"lod 4 0 a\n", "line 1: lod slot is from 0 to 3"},
        {"lod 0 0 a\nlod 0 0 b\n", "line 2: lod 0 is given twice"},
        {"lod 0 0 a\nlod 1 0 a\n", "line 2: two lods named 'a'"},
        {"lod 0 -1 a\n", "line 1: lod distance is negative"},
        {"lod 0 0 ../a\n", "line 1: lod name '../a' leaves the model folders"},
        {"lod 0 0 /a\n", "line 1: lod name '/a' leaves the model folders"},
        {"lod 0 0 \\a\n", "line 1: lod name '\\a' leaves the model folders"},
        {"lod 0 0 c:a\n", "line 1: lod name 'c:a' leaves the model folders"},
        {"lod 0 0 " + std::string(52, 'n') + "\n", "line 1: lod name longer than 51 characters"},
        {"lod 0 0 a\nsurface m\n", "line 2: surface before any bone"},
        {"bone a\nlod 0 0 a\nsurface m bone z\n", "line 3: surface bone 'z' is not a bone"},
        {model + "tri 0 1 3\n", "line 7: tri vertex '3' is not a vertex of the surface"},
        {model + "tri 0 1 -1\n", "line 7: tri vertex '-1' is not a vertex of the surface"},
        {model + "vert 1 2\n", "line 7: vert takes three numbers"},
        {model + "vert 1 2 nan\n", "line 7: vert takes three numbers"},
        {model + "cbox 0 0 0 1 1 1\n", "line 7: cbox before any collision"},
        {model + "collision\ncbox 0 0 0 0 1 1\n", "line 8: cbox minimum not below its maximum"},
        {model + "collision\nctri 0 0 0 1 1 1 2 2 2\n", "line 8: a collision triangle without area"},
        {model + "collision bone q\n", "line 7: collision bone 'q' is not a bone"},
        {model + "collision contents\n", "line 7: bad collision option 'contents'"},
        {model + "piece x 0 0 0\n", "line 7: piece in a model description"},
        {"piece x 0 0 0\nbone a\n", "line 2: bone in a pieces description"},
        {"piece " + std::string(64, 'x') + " 0 0 0\n", "line 1: piece model name longer than 63 characters"},
        {"flags 256\n", "line 1: flags is a number from 0 to 255"},
        {"keeptrans 2\n", "line 1: keeptrans is 0 or 1"},
        {"collod 4\n", "line 1: collod is from -1 to 3"},
        {"radius -1\n", "line 1: radius takes a number not below 0"},
        // Faults of the description as a whole.
        {"flags 1\n", "the model has no bones"},
        {"bone a\nlod 1 0 a\nsurface m\nvert 0 0 0\ntri 0 0 0\n", "the model has no lod 0"},
        {"bone a\nlod 0 0 a\n", "lod 0 has no surfaces"},
        {model, "surface 0 of lod 0 has no triangles"},
        {model + "tri 0 1 2\ncollision\n", "a collision surface has no triangles"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        mw::ModelSource source;
        std::string error;
        EXPECT_FALSE(mw::ParseModelSource(c.text, &source, &error));
        EXPECT_EQ(error, c.error);
    }
}
} // namespace

// Seeded edits of a good description (words swapped for awkward ones, lines
// dropped or repeated) never crash the parser, and whatever it accepts
// loads as a real model, never the default one.
TEST_F(ModelSourceTest, MutatedDescriptionsParseOrAreRefused)
{
    std::vector<std::string> lines;
    {
        std::istringstream in(hinge);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    static const char *const words[] = {"-1", "0", "3", "65536", "1e39", "nan", "0x7fffffff", "bone", "parent",
                                        "tag_origin", "j_hand", "surface", "lod", "hitbox", "#", "deformed"};
    int accepted = 0;
    for (int round = 0; round < 600; ++round)
    {
        testrandom::Random random = testrandom::Stream(19, "model description", round);
        std::vector<std::string> edited = lines;
        for (int edits = 1 + (int)random.Below(3); edits > 0; --edits)
        {
            size_t at = random.Below((uint32_t)edited.size());
            switch (random.Below(3))
            {
            case 0:
                edited.erase(edited.begin() + (long)at);
                break;
            case 1:
                edited.insert(edited.begin() + (long)at, edited[at]);
                break;
            default:
            {
                std::istringstream in(edited[at]);
                std::vector<std::string> parts;
                std::string word;
                while (in >> word)
                    parts.push_back(word);
                if (parts.empty())
                    break;
                parts[random.Below((uint32_t)parts.size())] = words[random.Below(sizeof(words) / sizeof(words[0]))];
                edited[at].clear();
                for (const std::string &part : parts)
                    edited[at] += part + " ";
            }
            }
            if (edited.empty())
                break;
        }
        std::string text;
        for (const std::string &line : edited)
            text += line + "\n";
        mw::ModelSource source;
        std::string error;
        if (!mw::ParseModelSource(text, &source, &error))
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        if (source.isPieces)
            continue;
        ++accepted;
        // Files of their own for each round: the loader keeps skeletons and
        // surfaces by name.
        std::string suffix = "_" + std::to_string(round);
        for (mw::Lod &lod : source.model.lods)
            if (!lod.name.empty())
                lod.name += suffix;
        for (std::string &name : source.surfsNames)
            name += suffix;
        std::string name = "m" + suffix;
        for (const auto &file : mw::ModelSourceFiles(source, name))
            g_files[file.first] = file.second;
        XModel *model = Load(name.c_str());
        EXPECT_FALSE(XModelBad(model)) << text << Console();
        if (HasFailure())
            break;
    }
    EXPECT_GT(accepted, 10);
}
