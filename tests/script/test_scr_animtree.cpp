// Animation trees for scripts: tree files read from a file system of the
// test's own, references recorded by compiled scripts and by outside
// callers, the numbering of the built lists, what is left out and kept,
// the checksum chain, the published tree names, and every error.
#include <windows.h>

#include "scr_compile_test_support.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_fs.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

struct Caught
{
    bool raised;
    int code;
    std::string message;       // the error's text
    std::string compileError;  // the last compile error's message, "" when none
    int compilePos;
};

Caught Catch(const std::function<void()> &fn)
{
    Scr_ClearLastCompileError(kInst);
    Caught c{false, 0, "", "", -1};
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
    }
    else
    {
        com_errorEntered = 0;
        Com_ResetParseSessions();
        c.raised = true;
        c.code = Com_GetLastErrorCode();
        c.message = Com_GetErrorMessage();
        c.compileError = Scr_GetLastCompileError(kInst, &c.compilePos);
    }
    return c;
}

// The list as text: per entry, a blend node "name{first+count:flags}" or an
// animation "name", with its parent after a slash when not the root.
std::string Describe(const XAnim *anims)
{
    std::string out;
    for (int i = 0; i < anims->size; ++i)
    {
        const XAnimEntry &e = anims->entries[i];
        if (i)
            out += ' ';
        out += anims->debugAnimNames[i] ? anims->debugAnimNames[i] : "?";
        if (!e.isAnim)
            out += "{" + std::to_string(e.u.blend.firstChild) + "+" + std::to_string(e.numChildren) + ":" +
                   std::to_string(e.u.blend.flags) + "}";
        if (e.parent)
            out += "/" + std::to_string(e.parent);
    }
    return out;
}

class AnimTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        // The file system's dvars keep their texts outside the script
        // strings, which every test starts over.
        Scr_ClearStringTableOpenMarks();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        if (!Dvar_FindVar("sv_running"))
            Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
        savedFastFile = Dvar_GetBool("useFastFile");
        Dvar_SetBool(Dvar_FindVar("useFastFile"), false);
        Dvar_SetBool(Dvar_FindVar("sv_running"), false);
        root = fstest::MakeRoot("animtreetest");
        fileSystem.Start(root);
        Com_InitHunkMemoryOfSize(8 << 20);
        ScrCompileTest_Begin(kInst, true, false);
        // The config strings of a spawned map, over this test's strings.
        SV_ResetConfigstrings();
        Scr_ForgetAnimTrees(kInst);
        Scr_BeginLoadAnimTrees(0, kInst);
        XAnimSetKeepNames(true);
        scrxanim::UseVoidOnly();
        com_animCheck = false;
        ClearPublishedNames();
    }

    void TearDown() override
    {
        Scr_EndCompile(kInst);
        Scr_EndLoadAnimTrees(kInst);
        Scr_ForgetAnimTrees(kInst);
        com_animCheck = false;
        XAnimSetKeepNames(false);
        scrxanim::UseFileSystem();
        ClearPublishedNames();
        SV_ClearServer();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        Dvar_SetBool(Dvar_FindVar("useFastFile"), savedFastFile);
        Dvar_SetBool(Dvar_FindVar("sv_running"), false);
        Scr_ClearStringTableOpenMarks();
        fileSystem.Stop();
        testfiles::RemoveTree(root);
        scr_errorJump[kInst] = nullptr;
    }

    static void ClearPublishedNames()
    {
        for (int i = CS_ANIMTREE_FIRST; i <= CS_ANIMTREE_LAST; ++i)
        {
            ConfigStringBundleEntry e = {i, ""};
            SV_SetConfigstringBundle(&e, 1);
        }
    }

    void WriteTree(const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(root + "\\base\\main_shared\\animtrees\\" + name + ".atr", text);
    }

    // References from outside compiled code, one placeholder per name.
    void Reference(const char *tree, const std::vector<std::string> &names, int set = 0)
    {
        int slot;
        unsigned table = Scr_UsingAnimTree(tree, set, kInst, &slot);
        for (const std::string &name : names)
        {
            placeholders.push_back({tree, name, 0xFFFFFFFFu});
            ScrStringId id = Scr_InternString(name.c_str(), kInst, 0);
            Scr_EmitAnimationReference(kInst, reinterpret_cast<uint8_t *>(&placeholders.back().value), id, table);
            Scr_ReleaseString(id, kInst);
        }
    }

    uint32_t ValueOf(const std::string &name) const
    {
        for (const Placeholder &p : placeholders)
            if (p.name == name)
                return p.value;
        return 0xDEADBEEFu;
    }

    struct Placeholder
    {
        std::string tree;
        std::string name;
        uint32_t value;
    };
    std::deque<Placeholder> placeholders;   // their addresses stay put

    fstest::OwnFileSystem fileSystem;
    bool savedFastFile = false;
    std::string root;
};

TEST_F(AnimTreeTest, NumberingLeavesOutUnreferencedAndPutsAdditiveBlocksLast)
{
    WriteTree("human", "root_idle\n"
                       "walk : loopsync\n"
                       "{\n"
                       "\twalk_a\n"
                       "\twalk_b\n"
                       "}\n"
                       "add : additive\n"
                       "{\n"
                       "\tadd_x\n"
                       "}\n"
                       "run\n"
                       "{\n"
                       "\trun_fast\n"
                       "}\n"
                       "// a comment\n"
                       "unused\n");
    Reference("human", {"root_idle", "walk_b", "add", "add_x", "run", "root"});
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    XAnim *anims = Scr_GetAnimTreeOfSlot(kInst, 0, 1);
    ASSERT_NE(nullptr, anims);
    EXPECT_EQ(8, anims->size);
    EXPECT_EQ("root{1+4:0} root_idle walk{5+1:5} run{6+1:0} add{7+1:16} walk_b/2 void/3 add_x/4", Describe(anims));
    EXPECT_STREQ("human", anims->debugName);
    struct Case
    {
        const char *name;
        uint32_t value;
    } cases[] = {{"root", 0x10000}, {"root_idle", 0x10001}, {"walk_b", 0x10005}, {"run", 0x10003},
                 {"add", 0x10004},  {"add_x", 0x10007}};
    for (const Case &c : cases)
        EXPECT_EQ(c.value, ValueOf(c.name)) << c.name;
}

TEST_F(AnimTreeTest, WhatBlocksKeep)
{
    struct Case
    {
        const char *tree;
        std::vector<std::string> refs;
        const char *list;
    } cases[] = {
        // "complete" keeps every leaf when its own name is referenced...
        {"b : complete\n{\nx\ny\n}\n", {"b"}, "root{1+1:0} b{2+2:8} x/1 y/1"},
        // ...and only the referenced ones otherwise.
        {"b : complete\n{\nx\ny\n}\n", {"y"}, "root{1+1:0} b{2+1:8} y/1"},
        // "forceload" keeps all in both cases.
        {"b : forceload\n{\nx\ny\n}\n", {}, "root{1+1:0} b{2+2:40} x/1 y/1"},
        {"b : forceload\n{\nx\ny\n}\n", {"b"}, "root{1+1:0} b{2+2:40} x/1 y/1"},
        // Nothing referenced, or an empty file: the root gets "void".
        {"a\nb\n{\nc\n}\n", {}, "root{1+1:0} void"},
        {"", {}, "root{1+1:0} void"},
        // A referenced block left empty ends with "void", or "void_loop"
        // when it loops in sync.
        {"b\n{\nx\n}\n", {"b"}, "root{1+1:0} b{2+1:0} void/1"},
        {"b : loopsync\n{\nx\n}\n", {"b"}, "root{1+1:0} b{2+1:5} void_loop/1"},
        // A block inside a complete block is loaded completely too.
        {"b : complete\n{\nc\n{\nx\n}\n}\n", {"b"}, "root{1+1:0} b{2+1:8} c{3+1:0}/1 x/2"},
        // Names are compared without case; an unreferenced leaf may repeat.
        {"Walk_A\nq\nq\n", {"walk_a"}, "root{1+1:0} walk_a"},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        const std::string name = "t" + std::to_string(n++);
        WriteTree(name, c.tree);
        Reference(name.c_str(), c.refs);
    }
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    for (int slot = 1; slot <= n; ++slot)
    {
        const XAnim *anims = Scr_GetAnimTreeOfSlot(kInst, 0, slot);
        ASSERT_NE(nullptr, anims) << cases[slot - 1].tree;
        EXPECT_EQ(cases[slot - 1].list, Describe(anims)) << cases[slot - 1].tree;
    }
}

TEST_F(AnimTreeTest, KeepAllFlagKeepsEveryLeaf)
{
    WriteTree("all", "a\nb\n{\nc\n}\n");
    Reference("all", {});
    com_animCheck = true;
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    com_animCheck = false;
    EXPECT_EQ("root{1+2:0} a b{3+1:0} c/2", Describe(Scr_GetAnimTreeOfSlot(kInst, 0, 1)));
}

TEST_F(AnimTreeTest, ChecksumChainsTheNumbering)
{
    WriteTree("c", "x\nb\n{\ny\n}\n");
    Reference("c", {"x", "b", "y"});
    const uint32_t before = Scr_GetChecksum(kInst);
    uint32_t h = before;
    auto node = [&](uint32_t index, uint32_t first, uint32_t count, uint32_t flags) {
        h = (((h * 31 + index) * 31 + first) * 31 + count) * 31 + flags;
    };
    node(0, 1, 2, 0);   // root: x at 1, b at 2
    h = h * 31 + 1;     // leaf x
    node(2, 3, 1, 0);   // b: y at 3
    h = h * 31 + 3;     // leaf y
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, true);
    EXPECT_EQ(h, Scr_GetChecksum(kInst));
    EXPECT_EQ(0x10003u, ValueOf("y"));
}

TEST_F(AnimTreeTest, ChecksumFlagOffLeavesTheChecksum)
{
    WriteTree("c", "x\n");
    Reference("c", {"x"});
    const uint32_t before = Scr_GetChecksum(kInst);
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    EXPECT_EQ(before, Scr_GetChecksum(kInst));
}

TEST_F(AnimTreeTest, CompiledReferencesAreFilledInTheCode)
{
    WriteTree("human", "idle\nwalk\nrun\n");
    ScrCompileResult r = ScrCompileTest_Add(kInst,
                                            "#using_animtree(\"human\");\n"
                                            "f() { a = %walk; b = %RUN; c = %walk; d = #animtree; }\n");
    ASSERT_TRUE(r.ok) << r.error;
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    const XAnim *anims = Scr_GetAnimTreeOfSlot(kInst, 0, 1);
    ASSERT_NE(nullptr, anims);
    EXPECT_EQ("root{1+2:0} walk run", Describe(anims));
    const uint8_t *start = Scr_GetProgramStart(kInst), *end = Scr_GetProgramEnd(kInst);
    auto count = [&](uint32_t value) {
        int n = 0;
        for (const uint8_t *p = start; p + 4 <= end; ++p)
            n += !memcmp(p, &value, 4);
        return n;
    };
    EXPECT_EQ(2, count(0x10001u)) << "both references to walk";
    EXPECT_EQ(1, count(0x10002u));
    EXPECT_EQ(0, count(0xFFFFFFFFu)) << "no placeholder left unfilled";
}

TEST_F(AnimTreeTest, UndefinedAnimationIsReportedAtTheReference)
{
    WriteTree("human", "idle\n");
    ScrCompileResult r = ScrCompileTest_Add(kInst, "#using_animtree(\"human\");\nf() { a = %nope; }\n");
    ASSERT_TRUE(r.ok) << r.error;
    Caught c = Catch([] { Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false); });
    ASSERT_TRUE(c.raised);
    EXPECT_EQ("animation 'nope' not defined in anim tree 'human'", c.compileError) << "a compile error";
    EXPECT_NE(std::string::npos, c.message.find("script compile error")) << c.message;

    // Outside compiled code the same is a drop error of its own.
    Scr_EndLoadAnimTrees(kInst);
    Scr_BeginLoadAnimTrees(0, kInst);
    Reference("human", {"gone"});
    c = Catch([] { Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false); });
    EXPECT_EQ(ERR_DROP, c.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "animation 'gone' not defined in anim tree 'human'", c.message);
    EXPECT_EQ("", c.compileError);
}

TEST_F(AnimTreeTest, BuildErrors)
{
    struct Case
    {
        const char *tree;   // null: no file
        std::vector<std::string> refs;
        const char *message;
    } cases[] = {
        {nullptr, {"a"}, "unknown anim tree 't0'"},
        {"", {"a"}, "animation 'a' not defined in anim tree 't1'"},
        // One name in two blocks: an error only when referenced.
        {"b\n{\nx\n}\nc\n{\nx\n}\n", {"b", "c", "x"}, "duplicate animation 'x' in 'animtrees/t2.atr'"},
        {"a : loopsync nonloopsync\n{\nb\n}\n", {"a", "b"}, "animation cannot be sync looping and sync nonlooping"},
        {"a : additive\n{\nb : additive\n{\nc\n}\n}\n", {"c"}, "Do not nest additives"},
        {"a : loopsync\n{\nb : nonloopsync\n{\nc\n}\n}\n",
         {"c"},
         "duplicate declaration of animation sync in 't5', 1 nodes above 'b'"},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        const std::string name = "t" + std::to_string(n++);
        if (c.tree)
            WriteTree(name, c.tree);
        Scr_EndLoadAnimTrees(kInst);
        Scr_BeginLoadAnimTrees(0, kInst);
        placeholders.clear();
        Reference(name.c_str(), c.refs);
        Caught caught = Catch([] { Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false); });
        EXPECT_EQ(ERR_DROP, caught.code) << name;
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, caught.message) << name;
    }
    // Additive blocks side by side are fine, and the same name in two
    // blocks is no error while nothing references it.
    WriteTree("ok", "a : additive\n{\nx\n}\nb : additive\n{\ny\n}\nc\n{\nx\n}\n");
    Scr_EndLoadAnimTrees(kInst);
    Scr_BeginLoadAnimTrees(0, kInst);
    placeholders.clear();
    Reference("ok", {"a", "b", "y"});
    Caught caught = Catch([] { Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false); });
    EXPECT_FALSE(caught.raised) << caught.message;
}

TEST_F(AnimTreeTest, OneLoadUsesAtMost127TreesPerUserSet)
{
    int slot = 0;
    for (int i = 1; i <= 127; ++i)
        Scr_UsingAnimTree(("tree" + std::to_string(i)).c_str(), 0, kInst, &slot);
    EXPECT_EQ(127, slot);
    Scr_UsingAnimTree("tree5", 0, kInst, &slot);
    EXPECT_EQ(5, slot) << "a tree already used keeps its slot";
    Caught caught = Catch([&] { Scr_UsingAnimTree("tree128", 0, kInst, &slot); });
    EXPECT_EQ(ERR_LITERAL_MARKER "more than 127 anim trees in one load ('tree128')", caught.message);
    Scr_UsingAnimTree("other", 1, kInst, &slot);
    EXPECT_EQ(1, slot) << "the other user set counts its own";
}

// The tree files asked for, each answered with one leaf "x".
std::vector<std::string> g_treePathsAsked;
const char *AnyTreeFile(const char *path, int *length)
{
    g_treePathsAsked.push_back(path);
    static const char kTree[] = "x\n";
    *length = (int)sizeof(kTree) - 1;
    return kTree;
}

TEST_F(AnimTreeTest, ATreeIsReadUnderItsWholeNameAndANameTooLongIsRefused)
{
    Scr_SetAnimTreeFileHook(AnyTreeFile);
    const std::string longest(255, 'a');
    g_treePathsAsked.clear();
    Reference(longest.c_str(), {"x"});
    Caught caught = Catch([] { Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false); });
    EXPECT_FALSE(caught.raised) << caught.message;
    EXPECT_EQ(std::vector<std::string>{"animtrees/" + longest + ".atr"}, g_treePathsAsked);
    EXPECT_NE(nullptr, Scr_GetAnimTreeOfSlot(kInst, 0, 1));

    // One character more no longer fits the slot's name: refused, rather
    // than the file of the name's first 255 characters read in its place,
    // whether a caller or a script's directive names the tree.
    const std::string tooLong = longest + "b";
    const std::string refusal =
        std::string(ERR_LITERAL_MARKER) + "anim tree name longer than 255 characters ('" + tooLong + "')";
    for (bool directive : {false, true})
    {
        SCOPED_TRACE(directive ? "directive" : "reference");
        Scr_EndLoadAnimTrees(kInst);
        Scr_BeginLoadAnimTrees(0, kInst);
        placeholders.clear();
        g_treePathsAsked.clear();
        if (directive)
        {
            ScrCompileResult r =
                ScrCompileTest_Add(kInst, "#using_animtree(\"" + tooLong + "\");\nf() { a = %x; }\n");
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(refusal, r.error);
        }
        else
        {
            caught = Catch([&] { Reference(tooLong.c_str(), {"x"}); });
            EXPECT_EQ(ERR_DROP, caught.code);
            EXPECT_EQ(refusal, caught.message);
        }
        caught = Catch([] { Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false); });
        EXPECT_FALSE(caught.raised) << caught.message;
        EXPECT_TRUE(g_treePathsAsked.empty()) << g_treePathsAsked[0];
    }
    Scr_SetAnimTreeFileHook(nullptr);
}

TEST_F(AnimTreeTest, SyntaxErrorsAreCompileErrorsAtTheirOffset)
{
    struct Case
    {
        const char *text;
        const char *message;
        int pos;   // -1: not checked
    } cases[] = {
        {"a\n{\nb\n", "unexpected end of file", 6},
        {"a b\n", "FIXME: aliases not yet implemented", 3},
        {"a : loopsync\nb\n", "properties cannot be applied to primitive animations", 14},
        {"a : fast\n{\n}\n", "unknown anim property", 8},
        {"{\n}\n", "no animation specified for this block", 1},
        {"a\n{ b\n}\n", "token not allowed after '{'", 5},
        {"a\n{\nb\n} c\n", "token not allowed after '}'", 9},
        {"}\n", "bad token", 1},
        {"a {\n}\n", "bad token", 3},
        {"1abc\n", "bad token", -1},
        {"a\na\n", "duplicate animation", 3},
        {"a : complete", "properties cannot be applied to primitive animations", -1},
    };
    for (const Case &c : cases)
    {
        const int depth = Com_GetParseThreadInfo()->parseInfoNum;
        unsigned rootNode = Scr_AllocArray(kInst);
        unsigned table = Scr_AllocArray(kInst);
        ScrStringId a = Scr_InternString("a", kInst, 0);
        Scr_GetNewVariable(kInst, a, table);   // "a" is referenced
        Scr_ReleaseString(a, kInst);
        Caught caught = Catch([&] { Scr_AnimTreeParse(kInst, c.text, rootNode, table); });
        EXPECT_TRUE(caught.raised) << c.text;
        EXPECT_EQ(c.message, caught.compileError) << c.text;
        if (c.pos >= 0)
        {
            EXPECT_EQ(c.pos, caught.compilePos) << c.text;
        }
        EXPECT_NE(std::string::npos, caught.message.find("script compile error")) << c.text;
        EXPECT_EQ(depth, Com_GetParseThreadInfo()->parseInfoNum) << "the parse session was closed";
        Scr_ReleaseObject(rootNode, kInst);
        Scr_ReleaseObject(table, kInst);
    }
    // Blocks nest 64 deep at most: the walks over a tree recurse per level.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "n" + std::to_string(i) + "\n{\n";
        text += "a\n";
        for (int i = 0; i < depth; ++i)
            text += "}\n";
        return text;
    };
    for (int depth : {64, 65})
    {
        unsigned rootNode = Scr_AllocArray(kInst);
        unsigned table = Scr_AllocArray(kInst);
        const std::string text = nested(depth);
        Caught caught = Catch([&] { Scr_AnimTreeParse(kInst, text.c_str(), rootNode, table); });
        EXPECT_EQ(depth > 64, caught.raised) << depth;
        if (caught.raised)
        {
            EXPECT_EQ("anim tree blocks nested too deeply", caught.compileError);
        }
        Scr_ReleaseObject(rootNode, kInst);
        Scr_ReleaseObject(table, kInst);
    }
}

TEST_F(AnimTreeTest, RunningServerPublishesTreeNamesOnceInSixteenSlots)
{
    Scr_EndLoadAnimTrees(kInst);
    Dvar_SetBool(Dvar_FindVar("sv_running"), true);
    Scr_BeginLoadAnimTrees(1, kInst);
    // Fifteen slots taken by other trees; the last one is free.
    for (int i = CS_ANIMTREE_FIRST; i < CS_ANIMTREE_LAST; ++i)
    {
        std::string other = "other" + std::to_string(i);
        ConfigStringBundleEntry e = {i, other.c_str()};
        SV_SetConfigstringBundle(&e, 1);
    }
    WriteTree("first", "a\n");
    WriteTree("second", "a\n");
    WriteTree("other2980", "a\n");
    Reference("first", {"a"}, 1);
    Reference("other2980", {"a"}, 1);
    Reference("second", {"a"}, 1);
    Scr_PrecacheAnimTrees(kInst, AllocLow, 1, false);
    char text[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(CS_ANIMTREE_LAST, text, (int)sizeof(text));
    EXPECT_STREQ("first", text);
    for (int i = CS_ANIMTREE_FIRST; i < CS_ANIMTREE_LAST; ++i)
    {
        SV_GetConfigstring(i, text, (int)sizeof(text));
        EXPECT_EQ("other" + std::to_string(i), std::string(text)) << "the seventeenth name is not published";
    }
    // The lists are found by name and by slot.
    XAnim *second = Scr_FindAnimTree("second");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(3, Scr_FindAnimTreeSlot(second));
    EXPECT_EQ(nullptr, Scr_FindAnimTree("never"));
    EXPECT_EQ(0x10001u, ValueOf("a")) << "the first tree's slot is 1";
}

TEST_F(AnimTreeTest, UsingDirectiveChecksTheTreeName)
{
    // Without a running server a bad name is passed over (and the file's
    // references then have no tree); with one it is a compile error.
    ScrCompileResult r = ScrCompileTest_Add(kInst, "#using_animtree(\"bad name\");\nf() { a = %x; }\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ("#using_animtree was not specified", r.error);
    // The trees and the config strings let go of their names before and
    // after the string table is made anew.
    Scr_ForgetAnimTrees(kInst);
    ScrCompileTest_Begin(kInst, true, false);
    memset(sv.configstrings, 0, sizeof(sv.configstrings));
    sv.emptyConfigString = 0;
    SV_ResetConfigstrings();
    Dvar_SetBool(Dvar_FindVar("sv_running"), true);
    Scr_BeginLoadAnimTrees(1, kInst);
    r = ScrCompileTest_Add(kInst, "#using_animtree(\"bad name\");\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ("bad anim tree name", r.error);
    r = ScrCompileTest_Add(kInst, "#using_animtree(\"good\");\nf() { a = #animtree; }\n", "maps/other");
    EXPECT_TRUE(r.ok) << r.error;
    int slot;
    Scr_UsingAnimTree("GOOD", 1, kInst, &slot);
    EXPECT_EQ(1, slot) << "the directive put the tree in user set 1";
    // A tree name may begin with a digit: only letters, digits and '_' count.
    r = ScrCompileTest_Add(kInst, "#using_animtree(\"3rdperson\");\nf() { a = #animtree; }\n", "maps/third");
    EXPECT_TRUE(r.ok) << r.error;
    Scr_UsingAnimTree("3rdperson", 1, kInst, &slot);
    EXPECT_EQ(2, slot);
}

// A load told that the last load's lists live on (a quick restart keeps the
// level's memory) takes a list from them where it would build one of the
// same name and entries, whatever slot the tree has now, and gives its copy's
// memory back; a list whose entries changed, and every list of a load not
// told, is built anew.
TEST_F(AnimTreeTest, ALoadToldTheLastListsLiveTakesThoseItWouldBuildAgain)
{
    WriteTree("same", "x\ny\n");
    WriteTree("changed", "p\nq\n");
    const auto load = [this](bool reuse, bool sameFirst, const char *changedRef)
    {
        Scr_EndLoadAnimTrees(kInst);
        if (reuse)
            Scr_ReuseLastAnimTrees(kInst);
        Scr_BeginLoadAnimTrees(0, kInst);
        placeholders.clear();
        if (sameFirst)
            Reference("same", {"y"});
        Reference("changed", {changedRef});
        if (!sameFirst)
            Reference("same", {"y"});
        Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    };
    load(false, true, "p");
    const XAnim *same = Scr_FindAnimTree("same");
    const XAnim *changed = Scr_FindAnimTree("changed");
    ASSERT_NE(nullptr, same);
    ASSERT_NE(nullptr, changed);
    const int low = Hunk_GetLowMark();

    load(true, false, "p");
    EXPECT_EQ(same, Scr_GetAnimTreeOfSlot(kInst, 0, 2));
    EXPECT_EQ(changed, Scr_GetAnimTreeOfSlot(kInst, 0, 1));
    EXPECT_EQ(0x20001u, ValueOf("y")) << "the references name the tree's slot of this load";
    EXPECT_EQ(0x10001u, ValueOf("p"));
    EXPECT_EQ(low, Hunk_GetLowMark());

    load(true, true, "q");
    EXPECT_EQ(same, Scr_FindAnimTree("same"));
    const XAnim *rebuilt = Scr_FindAnimTree("changed");
    ASSERT_NE(changed, rebuilt);
    EXPECT_EQ("root{1+1:0} q", Describe(rebuilt));
    EXPECT_EQ("root{1+1:0} p", Describe(changed));
    EXPECT_LT(low, Hunk_GetLowMark());

    load(false, true, "q");
    EXPECT_NE(same, Scr_FindAnimTree("same"));
    EXPECT_NE(rebuilt, Scr_FindAnimTree("changed"));
    EXPECT_EQ("root{1+1:0} y", Describe(Scr_FindAnimTree("same")));
}

TEST_F(AnimTreeTest, PlayerAnimationReferencesUseTheMultiplayerTree)
{
    WriteTree("multiplayer", "stand\ncrouch\n");
    uint32_t stand = 0, crouch = 0;
    Scr_AddPlayerAnimReference("Crouch", &crouch, 0);
    Scr_AddPlayerAnimReference("stand", &stand, 0);
    Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
    EXPECT_EQ(0x10001u, stand);
    EXPECT_EQ(0x10002u, crouch);
    EXPECT_EQ(Scr_GetAnimTreeOfSlot(kInst, 0, 1), Scr_FindAnimTree("multiplayer"));
}
} // namespace
