// The material sort: the order of Material_SortLess through its seven
// levels, the draw-surface key bits it writes, the tree-canopy flag and the
// comparison of stable pixel-shader arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/core.h"
#include "tests/renderer/r_material_sort_fixture.h"

namespace
{
using rmaterialsort::Fixture;

// Short forms for the table in GoldenOrder(), where DW and OFFSET are also joined with |.
constexpr int WORLD = MTL_GAMEFLAG_WORLD;
constexpr int DW = MTL_STATE_DEPTH_WRITE;
constexpr int OFFSET = MTL_STATE_POLYGON_OFFSET;

// Holds a set of techniques whose shaders, arguments and set names differ in one respect at a
// time, so that each level of the order can be seen deciding alone.
class MaterialSortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
        Dvar_SetBool(useFastFile, false);
        Material_ClearRegistry();
        BuildSets();
    }

    void TearDown() override { Material_ClearRegistry(); }

    // Makes a technique from a pixel shader, a vertex shader, the pass arguments and the technique
    // flags.
    MaterialTechnique *Tech(const char *ps, const char *vs, std::vector<MaterialShaderArgument> args = {},
                            uint16_t flags = 0)
    {
        return f.Technique({ps, vs, std::move(args), flags});
    }

    void BuildSets()
    {
        // These three decide the sort class: a flagged depth prepass gives class 0, an unflagged
        // one class 1, a float-z technique alone class 2, and none of them class 3. Polygon offset
        // moves a material to class 3 even with L1.
        MaterialTechnique *zprepass = Tech("ps_depth", "vs_depth", {}, TECHNIQUE_FLAG_ZPREPASS);
        MaterialTechnique *prepass = Tech("ps_depth", "vs_depth");
        MaterialTechnique *floatZ = Tech("ps_floatz", "vs_floatz");
        L1 = f.Set("lit_one", {{TECHNIQUE_LIT, Tech("ps_a", "vs_a")}, {TECHNIQUE_DEPTH_PREPASS, zprepass}});
        L2 = f.Set("lit_two", {{TECHNIQUE_LIT, Tech("ps_a", "vs_b")}, {TECHNIQUE_DEPTH_PREPASS, prepass}});
        L3 = f.Set("lit_three", {{TECHNIQUE_LIT, Tech("ps_b", "vs_a")}, {TECHNIQUE_BUILD_FLOAT_Z, floatZ}});
        // L4 and L6 differ only in their set name, while L5 differs from them in the code
        // constant. Among depth writers "z_l4_dw" therefore precedes "a_l6_dw": the set name
        // decides before the material name.
        L4 = f.Set("lit_four", {{TECHNIQUE_LIT, Tech("ps_a", "vs_a", {Fixture::CodePixelConst(0, 7)})}});
        L5 = f.Set("lit_five", {{TECHNIQUE_LIT, Tech("ps_a", "vs_a", {Fixture::CodePixelConst(0, 9)})}});
        L6 = f.Set("lit_six", {{TECHNIQUE_LIT, Tech("ps_a", "vs_a", {Fixture::CodePixelConst(0, 7)})}});
        // L1 with another vertex shader. Having no arguments, it precedes L4 among depth writers
        // in spite of "vs_b"; without depth write it follows L4, L5 and L6.
        L7 = f.Set("lit_seven", {{TECHNIQUE_LIT, Tech("ps_a", "vs_b")}});
        // Drawn as lit_three: its own technique would sort it first.
        R = f.Set("lit_remapped_src", {{TECHNIQUE_LIT, Tech("ps_0", "vs_0")}, {TECHNIQUE_DEPTH_PREPASS, zprepass}});
        // The set's own flagged prepass would mean class 0, so class 2 in the table shows that the
        // class also comes from the remapped set.
        R->remappedTechniqueSet = L3;
        // Lit with an emissive technique as well: the lit technique decides.
        LE = f.Set("lit_emissive", {{TECHNIQUE_LIT, Tech("ps_0", "vs_a")}, {TECHNIQUE_EMISSIVE, Tech("ps_z", "vs_z")}});
        T = f.Set("m_treecanopy", {{TECHNIQUE_LIT, Tech("ps_z", "vs_a")}, {TECHNIQUE_UNLIT, Tech("ps_u", "vs_u")}});
        // Static, because a literal argument refers to its four floats by pointer and the
        // techniques are used long after this method returns.
        static const float one[4] = {1, 0, 0, 0};
        static const float two[4] = {2, 0, 0, 0};
        // E1 and E2 share both shaders and differ in the literal. Their table rows without depth
        // write leave arguments out, so the set names "em_one" and "em_two" separate them.
        E1 = f.Set("em_one", {{TECHNIQUE_EMISSIVE, Tech("ps_e", "vs_a", {Fixture::LiteralPixelConst(0, one)})}});
        E2 = f.Set("em_two", {{TECHNIQUE_EMISSIVE, Tech("ps_e", "vs_a", {Fixture::LiteralPixelConst(0, two)})}});
        E3 = f.Set("em_three", {{TECHNIQUE_EMISSIVE, Tech("ps_d", "vs_a")}});
        E4 = f.Set("em_four", {{TECHNIQUE_EMISSIVE, Tech("ps_e", "vs_a")}, {TECHNIQUE_DEPTH_PREPASS, zprepass}});
        // U1 and U2 are alike except for the set name, which puts "y_u1" before "a_u2" in the
        // table.
        U1 = f.Set("unlit_one", {{TECHNIQUE_UNLIT, Tech("ps_u", "vs_u")}});
        U2 = f.Set("unlit_two", {{TECHNIQUE_UNLIT, Tech("ps_u", "vs_u")}});
        U3 = f.Set("mc_treecanopy", {{TECHNIQUE_UNLIT, Tech("ps_u", "vs_u")}, {TECHNIQUE_BUILD_FLOAT_Z, floatZ}});
    }

    struct Row
    {
        const char *name;
        TechniqueSet *set;
        int sortKey;
        int gameFlags;
        int stateFlags;
        // The class expected from Material_GetPrimarySortClass and from bits 12 and 13 of the high
        // key word.
        int sortClass;
    };

    // The golden order, written by hand from the seven levels.
    std::vector<Row> GoldenOrder()
    {
        // Names run against the levels above them where possible. "zz_world" comes first in spite
        // of its name, and "b_k5_world" of class 1 precedes "a_k5" of class 0, because the world
        // mark outranks the class.
        return {
            // Lit, sort key 1: world surfaces first.
            {"zz_world", L4, 1, WORLD, 0, 3},
            // Class 0 (zprepass), depth write first.
            {"m_dw_l1", L1, 1, 0, DW, 0},
            {"m_l1", L1, 1, 0, 0, 0},
            // Class 1.
            {"n_l2_dw", L2, 1, 0, DW, 1},
            {"m_l2", L2, 1, 0, 0, 1},
            // Class 2: the remapped set is lit_three, so the names decide.
            {"b_l3", L3, 1, 0, 0, 2},
            {"c_remapped", R, 1, 0, 0, 2},
            {"d_l3", L3, 1, 0, 0, 2},
            // Class 3 writing depth: pixel shader, then arguments (none
            // first, code constant 7 before 9), then vertex shader, then set.
            {"m_l1_offset_dw", L1, 1, 0, OFFSET | DW, 3},
            {"z_l7_dw", L7, 1, 0, DW, 3},
            {"z_l4_dw", L4, 1, 0, DW, 3},
            {"a_l6_dw", L6, 1, 0, DW, 3},
            {"a_l5_dw", L5, 1, 0, DW, 3},
            {"a_tree_dw", T, 1, 0, DW, 3},
            // Class 3 without depth write: arguments do not count.
            {"z_l5", L5, 1, 0, 0, 3},
            {"y_l4", L4, 1, 0, 0, 3},
            {"x_l1_offset", L1, 1, 0, OFFSET, 3},
            {"w_l6", L6, 1, 0, 0, 3},
            {"a_l7", L7, 1, 0, 0, 3},
            {"a_tree", T, 1, 0, 0, 3},
            // Later sort keys.
            {"b_k5_world", L2, 5, WORLD, 0, 1},
            {"a_k5", L1, 5, MTL_GAMEFLAG_NO_SHADOWMAP, 0, 0},
            {"k63", L1, 63, 0, 0, 0},
            // Without a lit technique: emissive first, then the sort key.
            {"z_e4", E4, 2, 0, 0, 0},
            {"e_dw", E2, 2, 0, DW, 3},
            {"z_e3", E3, 2, 0, 0, 3},
            {"y_e1", E1, 2, 0, 0, 3},
            {"z_e1", E1, 2, 0, 0, 3},
            {"x_e2", E2, 2, 0, 0, 3},
            {"a_e_k10", E1, 10, 0, 0, 3},
            // Neither lit nor emissive: the world mark does not count.
            {"a_world_unlit", U1, 0, WORLD, 0, 3},
            {"u_k0", U1, 0, 0, 0, 3},
            {"z_u3", U3, 3, 0, 0, 2},
            {"u_dw", U2, 3, 0, DW, 3},
            {"z_null", nullptr, 3, 0, 0, 3},
            {"y_u1", U1, 3, 0, 0, 3},
            {"a_u2", U2, 3, 0, 0, 3},
            {"b_u2", U2, 3, 0, 0, 3},
            {"x_u2", U2, 3, 0, 0, 3},
            {"k63_unlit", U1, 63, 0, 0, 3},
        };
    }

    // The test framework builds a new object for each test, so the fixture starts afresh and
    // BuildSets() fills the pointers below again.
    Fixture f;
    TechniqueSet *L1, *L2, *L3, *L4, *L5, *L6, *L7, *LE, *R, *T, *E1, *E2, *E3, *E4, *U1, *U2, *U3;
};

TEST_F(MaterialSortTest, FortyMaterialsSortIntoTheGoldenOrderWithTheirKeyBits)
{
    std::vector<Row> golden = GoldenOrder();
    ASSERT_EQ(40u, golden.size());
    std::vector<Material *> made;
    // Kept in golden order, so a row's index is also its expected place in the sorted list.
    for (const Row &row : golden)
        made.push_back(f.Make(row.name, row.set, row.sortKey, row.gameFlags, row.stateFlags));
    std::vector<Material *> shuffled = made;
    // A fixed seed repeats the same shuffle. Registering out of order matters: otherwise a sort
    // that did nothing would pass.
    std::mt19937 random(76);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (Material *material : shuffled)
        Fixture::Register(material);

    Material_SortAll();
    ASSERT_EQ(40, Material_RegisteredCount());
    for (int i = 0; i < 40; ++i)
    {
        const Material *material = Material_RegisteredAt(i);
        SCOPED_TRACE(golden[i].name);
        EXPECT_STREQ(golden[i].name, material->name);
        EXPECT_EQ(golden[i].sortClass, Material_GetPrimarySortClass(material));
        // The high word holds the list place in bits 1 to 11, the class in bits 12 and 13 and the
        // sort key in bits 26 to 31. Row 0, with key 1 and class 3, gives 0x04003000; row 1, with
        // key 1 and class 0, gives 0x04000002.
        const uint32_t high = (uint32_t)(material->drawSurf >> 32);
        const uint32_t low = (uint32_t)material->drawSurf;
        EXPECT_EQ((uint32_t)i, (high >> 1) & 0x7FF);
        EXPECT_EQ((uint32_t)golden[i].sortKey, high >> 26);
        EXPECT_EQ((uint32_t)golden[i].sortClass, (high >> 12) & 3);
        // Bit 0 and bits 14 to 25 belong to none of the three fields and must be zero.
        EXPECT_EQ(0u, high & ~(0xFC000000u | 0x3000u | 0xFFEu));
        // In the low word only bit 20 may be set, for a material without a shadow map; "a_k5" is
        // the one row with that flag.
        EXPECT_EQ((golden[i].gameFlags & MTL_GAMEFLAG_NO_SHADOWMAP) ? 1u << 20 : 0u, low);
        if (i > 0)
        {
            // Neighbours must compare strictly, true one way and false the other, so no pair of
            // rows is left to chance.
            EXPECT_TRUE(Material_SortLess(Material_RegisteredAt(i - 1), material));
            EXPECT_FALSE(Material_SortLess(material, Material_RegisteredAt(i - 1)));
        }
        // A material is never less than itself, which std::sort requires of a comparison.
        EXPECT_FALSE(Material_SortLess(material, material));
    }
    // Sort key 63 fills bits 26 to 31 of the high word.
    EXPECT_EQ(0xFC000000u, (uint32_t)(made[22]->drawSurf >> 32) & 0xFC000000u);
}

TEST_F(MaterialSortTest, TreeCanopySetsMarkEveryTechnique)
{
    // Sorting sets the canopy flag as a side effect, so a material of each set has to be
    // registered before Material_SortAll() runs.
    Fixture::Register(f.Make("tree", T, 4, 0, 0));
    Fixture::Register(f.Make("tree_code", U3, 4, 0, 0));
    Fixture::Register(f.Make("plain", L1, 4, 0, 0));
    Material_SortAll();
    for (const TechniqueSet *set : {T, U3})
    {
        for (const MaterialTechnique *technique : set->techniques)
        {
            // A set has a slot for each technique type, and most are empty here.
            if (technique)
            {
                EXPECT_TRUE(technique->flags & TECHNIQUE_FLAG_TREE_CANOPY) << set->name;
            }
        }
    }
    // The flag sits on the technique, not on the set, so a set sharing a technique with a canopy
    // set would show it too. L1 shares none with T or U3.
    EXPECT_FALSE(L1->techniques[TECHNIQUE_LIT]->flags & TECHNIQUE_FLAG_TREE_CANOPY);
    // The zprepass flag the set already had stays.
    EXPECT_EQ(TECHNIQUE_FLAG_ZPREPASS, L1->techniques[TECHNIQUE_DEPTH_PREPASS]->flags);
}

// The precomputed keys of Material_SortAll give the comparison's order on
// many materials sharing sets, sort keys and flags.
TEST_F(MaterialSortTest, TheKeyedSortAgreesWithTheComparison)
{
    // The null entry stands for materials without a technique set, which both the keys and the
    // comparison have to place.
    TechniqueSet *sets[] = {L1, L2, L3, L4, L5, L6, L7, LE, R, T, E1, E2, E3, E4, U1, U2, U3, nullptr};
    const int setCount = (int)(sizeof(sets) / sizeof(sets[0]));
    std::mt19937 random(2047);
    std::vector<Material *> made;
    for (int i = 0; i < 1500; ++i)
    {
        // Random numbers may repeat, so equal names are possible, and with the same set, key and
        // flags they make true ties.
        const std::string name = (random() % 3 ? "mat_" : "m") + std::to_string(random() % 100000) + "_" +
                                 std::to_string(i % 7);
        // Sort keys cover the full six bits, 0 to 63. Half the materials on average get the world
        // mark, half write depth and a quarter have polygon offset.
        made.push_back(f.Make(name.c_str(), sets[random() % setCount], (int)(random() % 64),
                              (int)(random() % 2 ? WORLD : 0),
                              (int)((random() % 2 ? DW : 0) | (random() % 4 == 0 ? OFFSET : 0))));
        Fixture::Register(made.back());
    }
    Material_SortAll();
    std::vector<Material *> expected;
    for (int i = 0; i < Material_RegisteredCount(); ++i)
        expected.push_back(Material_RegisteredAt(i));
    // Starts from the list Material_SortAll() produced and sorts it again by the comparison alone.
    // Where the two agree, only ties can change places.
    std::sort(expected.begin(), expected.end(), Material_SortLess);
    for (int i = 0; i < Material_RegisteredCount(); ++i)
    {
        // Equal names may stand either way; the order must not tell them apart otherwise.
        if (expected[i] != Material_RegisteredAt(i))
        {
            // A different material at this place is accepted only when neither is less than the
            // other; a difference either way means the keys and the comparison disagree.
            EXPECT_FALSE(Material_SortLess(expected[i], Material_RegisteredAt(i)) ||
                         Material_SortLess(Material_RegisteredAt(i), expected[i]))
                << i << " " << expected[i]->name << " " << Material_RegisteredAt(i)->name;
        }
    }
}

TEST(ComparePassArgumentsTest, CodeConstantsFirstThenValues)
{
    // Equal values at two addresses: a comparison of pointers would tell them apart, one of values
    // must not.
    static const float one[4] = {1, 0, 0, 0};
    static const float oneCopy[4] = {1, 0, 0, 0};
    static const float two[4] = {2, 0, 0, 0};
    MaterialShaderArgument vertexArg = {};
    vertexArg.type = MTL_ARG_CODE_VERTEX_CONST;
    // An index far from the pixel constants in the cases, so counting the vertex argument by
    // mistake would change the result.
    vertexArg.u.codeConst = {200, 0, 4};
    using Args = std::vector<MaterialShaderArgument>;
    struct Case
    {
        const char *what;
        Args a;
        Args b;
        // The sign only: -1 when a comes first, 0 when equal, 1 when b comes first.
        int expected;
    };
    // In the mixed case the code constants 5 and 6 give -1 although the literals 2 and 1 alone
    // would give 1, which shows that code constants are compared first.
    const Case cases[] = {
        {"none on either side", {}, {}, 0},
        {"fewer code constants first", {}, {Fixture::CodePixelConst(0, 5)}, -1},
        {"code constant index", {Fixture::CodePixelConst(0, 9)}, {Fixture::CodePixelConst(0, 5)}, 1},
        {"code constants before values",
         {Fixture::CodePixelConst(0, 5), Fixture::LiteralPixelConst(1, two)},
         {Fixture::CodePixelConst(0, 6), Fixture::LiteralPixelConst(1, one)},
         -1},
        {"literal values, not pointers", {Fixture::LiteralPixelConst(1, one)}, {Fixture::LiteralPixelConst(1, oneCopy)}, 0},
        {"literal values ascending", {Fixture::LiteralPixelConst(1, two)}, {Fixture::LiteralPixelConst(1, one)}, 1},
        {"material constants by name hash",
         {Fixture::MaterialPixelConst(2, 10)},
         {Fixture::MaterialPixelConst(2, 11)},
         -1},
        {"vertex arguments do not count", {vertexArg, Fixture::CodePixelConst(0, 5)}, {Fixture::CodePixelConst(0, 5)}, 0},
    };
    for (const Case &c : cases)
    {
        Fixture f;
        MaterialTechnique *a = f.Technique({"ps", "vs", c.a, 0});
        MaterialTechnique *b = f.Technique({"ps", "vs", c.b, 0});
        const int order = R_ComparePassArguments(&a->passArray[0], &b->passArray[0]);
        // Reduces the result to -1, 0 or 1, as the size of the number is not part of the contract:
        // 7 > 0 gives 1 - 0 = 1.
        EXPECT_EQ(c.expected, (order > 0) - (order < 0)) << c.what;
        // Swapping the passes must turn the sign round, or a sort built on this comparison would
        // depend on the order of its input.
        const int reverse = R_ComparePassArguments(&b->passArray[0], &a->passArray[0]);
        EXPECT_EQ(-c.expected, (reverse > 0) - (reverse < 0)) << c.what;
    }
    // Only the stable group counts: a per-object argument is passed over.
    Fixture f;
    MaterialTechnique *a = f.Technique({"ps", "vs", {Fixture::CodePixelConst(0, 60), Fixture::CodePixelConst(0, 5)}, 0});
    // The counts split one argument array into consecutive groups. With 1 and 1, constant 60 is
    // per object and constant 5 is stable, so only 5 is compared with the 5 of the other pass.
    a->passArray[0].perObjArgCount = 1;
    a->passArray[0].stableArgCount = 1;
    MaterialTechnique *b = f.Technique({"ps", "vs", {Fixture::CodePixelConst(0, 5)}, 0});
    EXPECT_EQ(0, R_ComparePassArguments(&a->passArray[0], &b->passArray[0]));
    EXPECT_EQ(0, R_ComparePassArguments(nullptr, nullptr));
    // A null pass counts as less than a real one, so what has no pass sorts first; two null passes
    // are equal.
    EXPECT_GT(0, R_ComparePassArguments(nullptr, &b->passArray[0]));
}
} // namespace
