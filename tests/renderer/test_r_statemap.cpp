// State maps: texts whose rules turn a material's state words into a pass's,
// the messages of damaged texts, the registry over loose files, and seeded
// damage that never crashes the reader.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/com_parse.h"
#include "renderer/material/r_statemap_local.h"
#include "tests/support/statemap_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_files.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
using statemapdamage::kSectionNames;
using statemapdamage::Repeat;

// Each pair names a section and the body to put in it. The sections not named keep a body with one
// rule that passes the material's bits through, so a test sees the effect of its own section
// alone.
std::string StateMapText(const std::vector<std::pair<std::string, std::string>> &bodies = {})
{
    return statemapdamage::Text(bodies);
}

class StateMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dvars outlive a test, since TearDown doesn't shut them down, so only the first test in
        // the process initializes them.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (const Dvar *filter = Dvar_FindVar("com_filter_output"))
            Dvar_SetBool(filter, false);
        Com_InitHunkMemoryOfSize(16 << 20);
        testconsole::g_console.clear();
        // The capture starts after the console text is cleared, so a test sees only messages
        // printed from here on.
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // The registry is global and is emptied before the hunk memory is released, so the next
        // test starts with no registered names.
        Material_ClearStateMaps();
        Sys_SetConsoleCapture(nullptr);
        Com_ReleaseHunkMemory();
    }

    StateMap *Parse(const std::string &text)
    {
        // This goes straight to the text parser, past the registry and the file system. The first
        // name ends up in the record, the second in error messages.
        return Material_ParseStateMapText("test", "statemaps/test.sm", text.c_str());
    }
};

// One section's body, applied to the two state words in0 and in1, has to give out0 and out1. The
// flags go to Material_ApplyStateMap beside the words and can change the result, as the polygon
// offset cases show.
struct ApplyCase
{
    const char *what;
    const char *section;
    const char *body;
    uint32_t in0, in1, flags;
    uint32_t out0, out1;
};

// Blend operation Add, source One, destination Zero.
constexpr uint32_t kAddOneZero = 0x100 | 0x2 | 0x10;
// After 0xC0 for TwoSided, the terms follow the order of the values in the stencil case below:
// Equal is 2 at bit 17, Replace 2 at bit 8, Keep 0 at bit 11 and so on to Decr, 7 at bit 26. Each
// of these eight fields is three bits wide.
constexpr uint32_t kStencilNine =
    0xC0 | 2u << 17 | 2u << 8 | 0u << 11 | 6u << 14 | 7u << 29 | 1u << 20 | 5u << 23 | 7u << 26;

// In a blend word the source is in the lowest four bits, the destination in the next four and the
// operation from bit 8. Thus 0x112 is Add, One, Zero, and the matching rule turns it into 0x165:
// Add, SrcAlpha, InvSrcAlpha. In the last case word 1 is 0x5, write enabled with test Less, so the
// second rule matches; LessEqual replaces the test bits, the write bit stays, and the result is
// 0xD.
const ApplyCase kApplyCases[] = {
    {"passthrough keeps every field", "cullFace", "default: passthrough;", 0x98C0A565, 0xFFFFFFEF, 0, 0x98C0A565,
     0xFFFFFFEF},
    {"&& matches both fields", "blendFunc",
     "mtlBlendOp == Add && mtlSrcBlend == One: Add, SrcAlpha, InvSrcAlpha; default: passthrough;", kAddOneZero, 0x20, 0,
     0x165, 0x20},
    {"&& with the operation disabled falls through", "blendFunc",
     "mtlBlendOp == Add && mtlSrcBlend == One: Add, SrcAlpha, InvSrcAlpha; default: Disable, Zero, One;", 0x12, 0x20, 0,
     0x21, 0x20},
    {"&& with another source falls through", "blendFunc",
     "mtlBlendOp == Add && mtlSrcBlend == One: Add, SrcAlpha, InvSrcAlpha; default: passthrough;", 0x115, 0x20, 0,
     0x115, 0x20},
    {"two condition lists share a value (Back)", "cullFace",
     "mtlCullFace == Back: mtlCullFace == Front: None; default: Back;", 0x8000, 0, 0, 0x4000, 0},
    {"two condition lists share a value (Front)", "cullFace",
     "mtlCullFace == Back: mtlCullFace == Front: None; default: Back;", 0xC000, 0, 0, 0x4000, 0},
    {"two condition lists share a value (other)", "cullFace",
     "mtlCullFace == Back: mtlCullFace == Front: None; default: Back;", 0x4000, 0, 0, 0x8000, 0},
    {"polygon offset 1 is cleared without the flag", "polygonOffset", "default: 1;", 0, 0x20, 0, 0, 0},
    {"polygon offset 1 stays with flag 0x200", "polygonOffset", "default: 1;", 0, 0, 0x200, 0, 0x10},
    {"polygon offset 2 stays", "polygonOffset", "default: 2;", 0, 0, 0, 0, 0x20},
    {"polygon offset shadowmap stays", "polygonOffset", "default: shadowmap;", 0, 0x10, 0, 0, 0x30},
    {"the nine stencil components", "stencil",
     "default: TwoSided, Equal, Replace, Keep, Incr, Always, Zero, Invert, Decr;", 0, 0xFFFFFF01, 0, 0,
     kStencilNine | 0x1},
    {"a source blend clears the operation too", "blendFunc", "default: Max, DestColor, Zero;", 0x3F0565, 0, 0, 0x3F0519,
     0},
    {"conditions test the input, not the output", "colorWrite",
     "mtlAlphaTest == GE128: Disable, Disable; default: Enable, Enable;", 0x800, 0, 0, 0x18003000, 0},
    {"depth and write on word 1", "depthTest",
     "mtlDepthTest == Disable: Always; mtlDepthWrite == Enable && mtlDepthTest == Less: LessEqual; default: Equal;", 0,
     0x5, 0, 0, 0xD},
};

TEST_F(StateMapTest, RulesTurnTheMaterialWordsIntoThePassWords)
{
    for (const ApplyCase &c : kApplyCases)
    {
        // Only this section differs from a plain pass-through map, so a bit that changes elsewhere
        // is a failure too.
        std::vector<std::pair<std::string, std::string>> bodies = {{c.section, c.body}};
        // The colour-write case also sets alpha test GE128, which its rule
        // tests: conditions read the input, so that rule does not match.
        if (std::string(c.section) == "colorWrite")
            bodies.push_back({"alphaTest", "default: GE128;"});
        StateMap *stateMap = Parse(StateMapText(bodies));
        ASSERT_NE(nullptr, stateMap) << c.what << "\n" << testconsole::g_console;
        GfxStateBits in = {{c.in0, c.in1}};
        // Starting from zero means that bits kept from the input must really be copied into the
        // output.
        GfxStateBits out = {};
        ASSERT_TRUE(Material_ApplyStateMap(stateMap, "mc/test", c.flags, &in, &out)) << c.what;
        EXPECT_EQ(c.out0, out.loadBits[0]) << c.what;
        EXPECT_EQ(c.out1, out.loadBits[1]) << c.what;
    }
}

TEST_F(StateMapTest, TheRecordHoldsTheRulesWithKeepMasks)
{
    StateMap *stateMap =
        Parse(StateMapText({{"cullFace", "mtlCullFace == Back: mtlCullFace == Front: None; default: passthrough;"}}));
    ASSERT_NE(nullptr, stateMap);
    EXPECT_STREQ("test", stateMap->name);
    // The name is stored directly behind the structure, not in a separate allocation.
    EXPECT_EQ((const char *)(stateMap + 1), stateMap->name);
    // Index 3 is the cullFace section; rule sets are stored in section order.
    const StateMapRuleSet *cull = stateMap->ruleSet[3];
    // Two condition lists that share one value become two rules with the same result, so the two
    // written entries give three rules.
    ASSERT_EQ(3, cull->ruleCount);
    // Each rule is four pairs of words: the bits to test, the value they must have, the bits to
    // set and the bits to keep. For Back, 0x8000 masked with 0xC000 equals 0x8000, so the rule
    // matches; keeping ~0xC000 and setting 0x4000 gives None. The default tests no bits and so
    // matches any input, and passthrough keeps every bit and sets none.
    const uint32_t expected[3][8] = {
        {0xC000, 0, 0x8000, 0, 0x4000, 0, ~0xC000u, ~0u},
        {0xC000, 0, 0xC000, 0, 0x4000, 0, ~0xC000u, ~0u},
        {0, 0, 0, 0, 0, 0, ~0u, ~0u},
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, memcmp(expected[i], &cull->rules[i], sizeof(expected[i]))) << "rule " << i;
    for (int i = 0; i < STATEMAP_SECTION_COUNT; ++i)
        EXPECT_EQ(i == 3 ? 3 : 1, stateMap->ruleSet[i]->ruleCount) << kSectionNames[i];
}

TEST_F(StateMapTest, AMaterialThatNoRuleMatchesIsReportedAndKeepsItsWords)
{
    // This set has no default, and 0x20 in word 1 lacks the depth write bit, so its one rule can't
    // match.
    StateMap *stateMap = Parse(StateMapText({{"depthWrite", "mtlDepthWrite == Enable: Disable;"}}));
    ASSERT_NE(nullptr, stateMap);
    GfxStateBits in = {{0x1234, 0x20}};
    // The ones show that a failed call still writes the output: both words must be replaced by the
    // input's.
    GfxStateBits out = {{1, 1}};
    EXPECT_FALSE(Material_ApplyStateMap(stateMap, "mc/plain", 0, &in, &out));
    EXPECT_EQ(0x1234u, out.loadBits[0]);
    EXPECT_EQ(0x20u, out.loadBits[1]);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("No rule in stateMap 'test' rule set 5 matched the "
                                                             "current material state for material 'mc/plain'"))
        << testconsole::g_console;
}

struct ErrorCase
{
    const char *section;
    // A std::string, because some bodies are built at run time by Repeat.
    std::string body;
    // Only a part of the console text: the file and line that come before it are checked
    // separately.
    const char *message;
};

TEST_F(StateMapTest, DamagedTextsAreRefusedWithTheirMessage)
{
    // One value short of the nine a stencil rule takes, so the parser meets ';' where it wants the
    // comma before the ninth.
    const std::string kEightStencil = "default: TwoSided, Equal, Replace, Keep, Incr, Always, Zero, Invert;";
    // Most cases stop at the first token that doesn't fit. In "default: None" that token is the
    // brace closing the section, and "- None" is joined to "-None" before the value is looked up.
    // The 257 repeated rules are each valid, so only their number is refused.
    const ErrorCase cases[] = {
        {"cullFace", "mtlCullFace == Back: None; mtlCullFace == Front:", "missing value for state cullFace\n"},
        {"cullFace", "", "no entries for state cullFace: you may want to do 'default: passthrough;'\n"},
        {"cullFace", Repeat("mtlCullFace == Back: None; ", 257), "state cullFace has more than 256 rules\n"},
        {"stencil", kEightStencil, "MatchToken: got ';', expected ','\n"},
        {"cullFace", "default: Sideways;", "Sideways is not a valid state value\n"},
        {"cullFace", "mtlCullFace == Sideways: None;", "Sideways is not a valid state value\n"},
        {"cullFace", "mtlCullFace == Back || mtlCullFace == Front: None;", "expected ':' or '&&', found '||'\n"},
        {"cullFace", "mtlCullFace == Back && mtlColor == Red: None;", "failed parsing conditional after '&&'\n"},
        {"cullFace", "None;", "missing rule condition for state cullFace\n"},
        {"cullFace", "mtlCullFace = Back: None;", "MatchToken: got '=', expected '=='\n"},
        {"cullFace", "default: None", "MatchToken: got '}', expected ';'\n"},
        {"blendFunc", "default: Add One, Zero;", "MatchToken: got 'One', expected ','\n"},
        {"cullFace", "default passthrough;", "MatchToken: got 'passthrough', expected ':'\n"},
        {"cullFace", "default: - None;", "-None is not a valid state value\n"},
    };
    for (const ErrorCase &c : cases)
    {
        testconsole::g_console.clear();
        EXPECT_EQ(nullptr, Parse(StateMapText({{c.section, c.body}}))) << c.message;
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << c.message << testconsole::g_console;
        EXPECT_NE(std::string::npos, testconsole::g_console.find("^1ERROR: File statemaps/test.sm, line "))
            << testconsole::g_console;
    }

    // 256 rules fit; so does a file whose last section ends the text.
    EXPECT_NE(nullptr, Parse(StateMapText(
                           {{"cullFace", Repeat("mtlCullFace == Back: None; ", 255) + "default: passthrough;"}})));
    // A set without a default is accepted here. That no rule matches is reported only when the map
    // is applied to a material.
    const StateMap *full = Parse(StateMapText({{"cullFace", Repeat("mtlCullFace == Back: None; ", 256)}}));
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(256, full->ruleSet[3]->ruleCount);
}

TEST_F(StateMapTest, SectionsComeInTheirOrderAndTheTextMustEnd)
{
    std::string text = StateMapText();
    testconsole::g_console.clear();
    // The cut text begins with the second section, so the parser finds blendFunc where it requires
    // alphaTest.
    EXPECT_EQ(nullptr, Parse(text.substr(text.find("blendFunc"))));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("MatchToken: got 'blendFunc', expected 'alphaTest'\n"));

    testconsole::g_console.clear();
    // The last "passthrough" belongs to wireframe, the final section, so the text ends right where
    // its value should stand.
    EXPECT_EQ(nullptr, Parse(text.substr(0, text.rfind("passthrough"))));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("unexpected end of file in state wireframe\n"))
        << testconsole::g_console;

    // The line of the message is that of the bad token, past block comments.
    testconsole::g_console.clear();
    EXPECT_EQ(nullptr, Parse("/* one\ntwo */ alphaTest { default: passthrough; }\nblendFunc\n{\n  bad\n}\n"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("line 5: missing rule condition for state blendFunc"))
        << testconsole::g_console;
}

TEST_F(StateMapTest, SeededDamagedTextsNeverCrashTheReader)
{
    const std::string sample = statemapdamage::GoodSample();
    // The undamaged sample must load, or the refusals below would say nothing about the damage.
    ASSERT_NE(nullptr, Parse(sample));
    int loaded = 0;
    for (uint32_t i = 0; i < 3000; ++i)
    {
        // The stream depends only on fixed values and the case number, so the number printed by a
        // failure is enough to repeat it.
        testrandom::Random rng = testrandom::Stream(75, "statemap", i);
        std::string damaged = statemapdamage::Damage(rng, sample);
        // The text ends where the no-access page begins.
        testguard::GuardedBuffer guarded(damaged.c_str(), damaged.size() + 1);
        ASSERT_TRUE(guarded.ok);
        // The parser must not write to its input, not even for a moment.
        guarded.MakeReadOnly();
        testconsole::g_console.clear();
        // Called directly, since Parse takes a std::string and a conversion would copy the text
        // out of the guarded memory.
        StateMap *stateMap = Material_ParseStateMapText("test", "statemaps/test.sm", (const char *)guarded.data);
        // Parse sessions nest, and one left open by an early error return would pile up over the
        // cases. The depth must be back at zero after a refusal as well as after a success.
        ASSERT_EQ(0, Com_GetParseThreadInfo()->parseInfoNum) << "case " << i;
        if (!stateMap)
        {
            // Every refusal is one printed message at its file and line.
            ASSERT_NE(std::string::npos, testconsole::g_console.find("^1ERROR: File statemaps/test.sm, line "))
                << "case " << i << ": " << testconsole::g_console;
            continue;
        }
        ++loaded;
        GfxStateBits in = {{rng.Next(), rng.Next()}};
        GfxStateBits out;
        // Random words and flags run the loaded rules. The result isn't checked, because a damaged
        // map may load and still have no rule that matches.
        Material_ApplyStateMap(stateMap, "mc/damaged", rng.Next(), &in, &out);
        // Whatever the damage, a loaded map has at least one rule in every section and no more
        // than the limit.
        for (const StateMapRuleSet *ruleSet : stateMap->ruleSet)
            ASSERT_TRUE(ruleSet->ruleCount >= 1 && ruleSet->ruleCount <= STATEMAP_MAX_RULES) << "case " << i;
    }
    // If every case were refused, the checks on loaded maps would never have run.
    EXPECT_GT(loaded, 0);
}

// State maps read from loose files through the registry.
class StateMapFileTest : public StateMapTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the dvars, the hunk and the console capture are ready
        // when the file system starts.
        StateMapTest::SetUp();
        root = fstest::MakeRoot("zqsm");
        files.Start(root);
    }
    void TearDown() override
    {
        // The reverse of the set-up: the file system stops before its folder is deleted, and the
        // hunk goes last.
        files.Stop();
        testfiles::RemoveTree(root);
        StateMapTest::TearDown();
    }
    // Takes the bare name, as the registry does; the folder and the extension are added here.
    void Put(const std::string &name, const std::string &text)
    {
        fstest::WriteText(root + "\\base\\main_shared\\statemaps\\" + name + ".sm", text);
    }

    std::string root;
    fstest::OwnFileSystem files;
};

TEST_F(StateMapFileTest, TheRegistryLoadsEachNameOnceAndRefusesThe33rd)
{
    EXPECT_EQ(nullptr, Material_RegisterStateMap("missing_later"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Couldn't open statemap 'missing_later'\n"));
    // A failed load is not registered: the file is read once it exists.
    Put("missing_later", StateMapText());
    StateMap *later = Material_RegisterStateMap("missing_later");
    ASSERT_NE(nullptr, later);
    // The same pointer shows that the second request finds the registered map and doesn't load
    // another.
    EXPECT_EQ(later, Material_RegisterStateMap("missing_later"));

    // "missing_later" holds the first slot, so the loop starts at 1 and fills the remaining ones.
    std::vector<StateMap *> maps = {later};
    for (int i = 1; i < STATEMAP_SLOTS; ++i)
    {
        std::string name = "sm" + std::to_string(i);
        Put(name, StateMapText());
        maps.push_back(Material_RegisterStateMap(name.c_str()));
        ASSERT_NE(nullptr, maps.back()) << name;
    }
    // The file exists and its text is good, so the refusal can only come from the full registry.
    Put("sm_extra", StateMapText());
    testconsole::g_console.clear();
    EXPECT_EQ(nullptr, Material_RegisterStateMap("sm_extra"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("too many state maps (32)")) << testconsole::g_console;
    // Names compare case-sensitively; every registered one is still found.
    EXPECT_EQ(nullptr, Material_RegisterStateMap("SM1"));
    for (int i = 1; i < STATEMAP_SLOTS; ++i)
        EXPECT_EQ(maps[i], Material_RegisterStateMap(("sm" + std::to_string(i)).c_str()));

    Material_ClearStateMaps();
    // Clearing frees the slots, and the name refused a moment ago now loads.
    EXPECT_NE(nullptr, Material_RegisterStateMap("sm_extra"));
    // A name too long for a game path is refused, not cut to another name.
    const std::string longName(60, 'x');
    // No file of this name was written; the message tells this refusal from a file that couldn't
    // be opened.
    EXPECT_EQ(nullptr, Material_RegisterStateMap(longName.c_str()));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("statemap name '" + longName + "' is too long\n"));
}

TEST_F(StateMapFileTest, APassNamesItsStateMap)
{
    Put("default", StateMapText());
    // An empty cullFace section makes this file readable but its text invalid, so the parser's
    // error must come through the reference.
    Put("broken", StateMapText({{"cullFace", ""}}));
    struct Case
    {
        const char *text;
        bool ok;
        const char *message;
    };
    // A name may be quoted and may stand apart from its semicolon. In "default }" the map itself
    // is good, but the missing semicolon still makes the whole reference fail.
    const Case cases[] = {
        {"default;", true, ""},
        {"\"default\" ;", true, ""},
        {";", false, "missing stateMap filename\n"},
        {"", false, "missing stateMap filename\n"},
        {"default }", false, "MatchToken: got '}', expected ';'\n"},
        {"broken;", false, "no entries for state cullFace"},
        {"absent;", false, "Couldn't open statemap 'absent'\n"},
    };
    for (const Case &c : cases)
    {
        testconsole::g_console.clear();
        Com_BeginParseSession("techniques/test.tech");
        // With space delimiting off, "default;" is read as a name and a semicolon, not as one
        // token.
        Com_SetParseSpaceDelimited(0);
        const char *text = c.text;
        // A pointer that is neither null nor a real map, so success counts only if the call stores
        // its result.
        StateMap *stateMap = reinterpret_cast<StateMap *>(1);
        bool ok = Material_ParseStateMapReference(&text, &stateMap);
        // The session ends before the checks, since a failing ASSERT leaves the test at once and
        // would leave it open.
        Com_EndParseSession();
        EXPECT_EQ(c.ok, ok) << c.text;
        if (c.ok)
        {
            ASSERT_NE(nullptr, stateMap);
            EXPECT_STREQ("default", stateMap->name);
        }
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << c.text << testconsole::g_console;
    }
}
}   // namespace
