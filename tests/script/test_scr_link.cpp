// Trees of script files: includes, references by file name, cycles, the
// errors of linking, the precache limit shared by nested loads, and what a
// load reads and keeps.
#include "tests/script/scr_load_test_support.h"

#include <vector>

namespace
{
using scrload::Files;
using scrload::FirstCallTarget;
using scrload::CodeOf;

// One link to verify: the first call compiled into function of file must hold the code address of
// targetFunction in targetFile. File names are written as a load takes them, without an extension.
struct CallCheck
{
    const char *file, *function;              // whose first call...
    const char *targetFile, *targetFunction;  // ...goes here
};

// One tree of files with the outcome expected of linking it. When error is set the calls are not
// looked at, so those cases leave the list empty.
struct LinkCase
{
    const char *name;
    // Keyed by path with the extension, while loads and calls name the same files without it.
    Files files;
    std::vector<const char *> loads;   // in order; the last one decides
    // Whether code between /# and #/ is compiled. The same tree can fail either way with a
    // different message: without it the function is unknown, with it the function exists but
    // normal script may not call it.
    bool developerScript;
    // Compared as the whole text, not searched for.
    std::string error;                 // "" when every load succeeds
    std::vector<CallCheck> calls;
};

// Several cases share their files and differ in one input, so that a changed result points at that
// input. The two loads of maps\a::h show that an include is not passed on: h lives in maps/b,
// which maps/a includes, yet it stays unknown through maps/a whichever file is compiled first. The
// case of g and G shows that function names clash without regard to case, and that the message
// names the file included first.
std::vector<LinkCase> LinkCases()
{
    return {
        {"an include's function called by its plain name",
         {{"maps/a.gsc", "#include maps\\b;\nf() { g(); }"}, {"maps/b.gsc", "g() {}"}},
         {"maps/a"}, false, "", {{"maps/a", "f", "maps/b", "g"}}},
        {"two files calling each other by file name",
         {{"maps/a.gsc", "f() { maps\\b::g(); }\nh() {}"}, {"maps/b.gsc", "g() { maps\\a::h(); }"}},
         {"maps/a"}, false, "", {{"maps/a", "f", "maps/b", "g"}, {"maps/b", "g", "maps/a", "h"}}},
        {"includes in a cycle",
         {{"maps/a.gsc", "#include maps\\b;\nf() { g(); }"}, {"maps/b.gsc", "#include maps\\a;\ng() { f(); }"}},
         {"maps/a"}, false, "", {{"maps/a", "f", "maps/b", "g"}, {"maps/b", "g", "maps/a", "f"}}},
        {"a file naming itself",
         {{"maps/a.gsc", "f() { maps\\a::h(); }\nh() {}"}}, {"maps/a"}, false, "", {{"maps/a", "f", "maps/a", "h"}}},
        {"a reference to a file loaded before",
         {{"maps/a.gsc", "f() { maps\\b::g(); }"}, {"maps/b.gsc", "g() {}"}},
         {"maps/b", "maps/a"}, false, "", {{"maps/a", "f", "maps/b", "g"}}},
        {"a function the named file defines beside its includes",
         {{"maps/c.gsc", "k() { maps\\a::f(); }"}, {"maps/a.gsc", "#include maps\\b;\nf() {}"}, {"maps/b.gsc", "h() {}"}},
         {"maps/c"}, false, "", {{"maps/c", "k", "maps/a", "f"}}},
        {"a function that lives in the named file's include",
         {{"maps/c.gsc", "k() { maps\\a::h(); }"}, {"maps/a.gsc", "#include maps\\b;\nf() {}"}, {"maps/b.gsc", "h() {}"}},
         {"maps/c"}, false, "unknown function", {}},
        {"the same, with the named file compiled first",
         {{"maps/c.gsc", "k() { maps\\a::h(); }"}, {"maps/a.gsc", "#include maps\\b;\nf() {}"}, {"maps/b.gsc", "h() {}"}},
         {"maps/a", "maps/c"}, false, "unknown function", {}},
        {"a duplicate include",
         {{"maps/a.gsc", "#include maps\\b;\n#include maps\\b;\nf() {}"}, {"maps/b.gsc", "g() {}"}},
         {"maps/a"}, false, "Duplicate #include", {}},
        {"a missing include",
         {{"maps/a.gsc", "#include maps\\nope;\nf() {}"}}, {"maps/a"}, false, "Could not find script 'maps/nope'", {}},
        {"a missing file named by a call",
         {{"maps/a.gsc", "f() { maps\\nope::g(); }"}}, {"maps/a"}, false, "Could not find script 'maps/nope'", {}},
        {"an unknown function of the file", {{"maps/a.gsc", "f() { g(); }"}}, {"maps/a"}, false, "unknown function", {}},
        {"an unknown function of another file",
         {{"maps/a.gsc", "f() { maps\\b::q(); }"}, {"maps/b.gsc", "g() {}"}}, {"maps/a"}, false, "unknown function", {}},
        {"a developer function without developer scripts",
         {{"maps/a.gsc", "/# g() {} #/\nf() { g(); }"}}, {"maps/a"}, false, "unknown function", {}},
        {"a developer function with developer scripts",
         {{"maps/a.gsc", "/# g() {} #/\nf() { g(); }"}}, {"maps/a"}, true,
         "normal script cannot reference a function in a /# ... #/ comment", {}},
        {"an included developer function with developer scripts",
         {{"maps/a.gsc", "#include maps\\b;\nf() { g(); }"}, {"maps/b.gsc", "/# g() {} #/"}}, {"maps/a"}, true,
         "normal script cannot reference a function in a /# ... #/ comment", {}},
        {"an included developer function without developer scripts",
         {{"maps/a.gsc", "#include maps\\b;\nf() { g(); }"}, {"maps/b.gsc", "/# g() {} #/"}}, {"maps/a"}, false,
         "unknown function", {}},
        {"developer code calling a developer function",
         {{"maps/a.gsc", "/# g() {} #/\nf() { /# g(); #/ }"}}, {"maps/a"}, true, "", {}},
        {"a function defined here and in an include",
         {{"maps/a.gsc", "#include maps\\b;\ng() {}"}, {"maps/b.gsc", "g() {}"}}, {"maps/a"}, false,
         "function 'g' already defined in 'maps/a.gsc'", {}},
        {"a function defined by two includes",
         {{"maps/a.gsc", "#include maps\\b;\n#include maps\\c;\nf() {}"}, {"maps/b.gsc", "g() {}"},
          {"maps/c.gsc", "G() {}"}},
         {"maps/a"}, false, "function 'g' already defined in 'maps/b.gsc'", {}},
    };
}

class ScrLinkTest : public scrload::ScrLoadTest
{
};

TEST_F(ScrLinkTest, TreesOfFilesLinkOrFailAsExpected)
{
    for (const LinkCase &c : LinkCases())
    {
        SCOPED_TRACE(c.name);
        const std::string folder = base + "\\main_shared\\maps";
        // The cases reuse names such as maps/a.gsc and Write leaves other files in place, so a
        // file of an earlier case could otherwise be found where this one expects none.
        fstest::RemoveTree(folder);
        Write(c.files);
        scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, c.developerScript);
        scrload::LoadResult r{true, 0, -1, ""};
        for (const char *name : c.loads)
        {
            r = scrload::Load(SCRIPTINSTANCE_SERVER, name);
            // Stopping here keeps the first failure in r; a later load that succeeds would
            // overwrite it.
            if (!r.ok)
                break;
            // A file asked for directly that does not exist also gives ok, with table 0, so ok
            // alone does not show that anything was compiled.
            EXPECT_NE(0u, r.table) << name;
        }
        if (!c.error.empty())
        {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(ERR_DROP, r.code);   // a compile error ends the level
            EXPECT_EQ(c.error, r.error);
            continue;
        }
        // An unexpected failure ends the whole test, because the look-ups below need a linked
        // program.
        ASSERT_TRUE(r.ok) << r.error;
        for (const CallCheck &call : c.calls)
        {
            const uint8_t *target = CodeOf(SCRIPTINSTANCE_SERVER, call.targetFile, call.targetFunction);
            // The target must exist before the comparison: a null here would match a call whose
            // target is null too.
            ASSERT_NE(nullptr, target) << call.targetFile << "::" << call.targetFunction;
            EXPECT_EQ(target, FirstCallTarget(SCRIPTINSTANCE_SERVER, call.file, call.function))
                << call.file << "::" << call.function;
        }
    }
}

// maps/c parses without fault, and its call can only be judged once maps/a has been loaded and
// found to have no nothere. The error therefore arises when maps/c is no longer the last file
// read, and the position has to come from the place of the reference.
TEST_F(ScrLinkTest, ALinkErrorPointsIntoTheFileThatMadeTheReference)
{
    // The reference is found wanting only while the named file links; the
    // report names the file, line and call where it was written.
    Write({{"maps/c.gsc", "main()\n{\n\tmaps\\a::nothere();\n}"}, {"maps/a.gsc", "f() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, false);
    // Emptied before each load so that the searches below cannot match the text of an earlier
    // report.
    testconsole::g_console.clear();
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/c");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ("unknown function", r.error);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("******* Server script compile error *******\n"
                                          "Error: unknown function: (file 'maps/c.gsc', line 3)\n"
                                          " maps\\a::nothere();\n"
                                          "                *\n"))
        << testconsole::g_console;
    // The error message carries the source line as well, while the result's error holds the bare
    // text.
    EXPECT_NE(std::string::npos, std::string(Com_GetErrorMessage()).find("unknown function\n maps\\a::nothere();"))
        << Com_GetErrorMessage();

    // Without debug information the report gives the offset in the program.
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    testconsole::g_console.clear();
    r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/c");
    ASSERT_FALSE(r.ok);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Error: unknown function: @ 3\n")) << testconsole::g_console;
}

TEST_F(ScrLinkTest, AFileAskedForAgainIsCompiledOnce)
{
    Write({{"maps/a.gsc", "f() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    scrload::LoadResult first = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a");
    ASSERT_TRUE(first.ok && first.table) << first.error;
    // The program's end and the number of source buffers serve as witnesses: compiling the file
    // again would move the first, reading it again would raise the second.
    const uint8_t *end = Scr_GetProgramEnd(SCRIPTINSTANCE_SERVER);
    const int buffers = Scr_GetSourceBufferCount(SCRIPTINSTANCE_SERVER);
    // Case and the kind of slash do not tell files apart, so all three spellings must lead to the
    // table of the first load.
    for (const char *name : {"maps/a", "MAPS\\A", "maps\\a"})
    {
        scrload::LoadResult again = scrload::Load(SCRIPTINSTANCE_SERVER, name);
        EXPECT_TRUE(again.ok) << name;
        EXPECT_EQ(first.table, again.table) << name;
    }
    EXPECT_EQ(end, Scr_GetProgramEnd(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(buffers, Scr_GetSourceBufferCount(SCRIPTINSTANCE_SERVER));

    // A missing file is looked for once; asking again gives 0 at once.
    scrload::LoadResult missing = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/nope");
    // Asking directly for a missing file is no error: ok stays true and the table is 0. An include
    // or a call that names a missing file does raise one.
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(0u, missing.table);
    // The missing file takes up a source buffer too, which is how its absence is remembered.
    EXPECT_EQ(buffers + 1, Scr_GetSourceBufferCount(SCRIPTINSTANCE_SERVER));
    // The file now exists on disk, but the answer given earlier in this load phase stands and no
    // further buffer is taken.
    Write({{"maps/nope.gsc", "f() {}"}});
    EXPECT_EQ(0u, scrload::Load(SCRIPTINSTANCE_SERVER, "maps/nope").table);
    EXPECT_EQ(buffers + 1, Scr_GetSourceBufferCount(SCRIPTINSTANCE_SERVER));
}

TEST_F(ScrLinkTest, TheExtensionFollowsTheInstance)
{
    // Both extensions exist for each name and define different functions, so the function that can
    // be found tells which of the two files was read.
    Write({{"clientscripts/x.csc", "fromcsc() {}"},
           {"clientscripts/x.gsc", "fromgsc() {}"},
           {"maps/y.gsc", "fromgsc() {}"},
           {"maps/y.csc", "fromcsc() {}"}});
    // The .csc file is read when the client instance asks for a name under clientscripts, in
    // either case and with either slash. The client asking for maps/y, and the server asking for
    // any of the names, get the .gsc file.
    struct Case
    {
        int inst;
        const char *file;
        const char *found;
        const char *absent;
    } cases[] = {
        {SCRIPTINSTANCE_CLIENT, "clientscripts/x", "fromcsc", "fromgsc"},
        {SCRIPTINSTANCE_CLIENT, "ClientScripts\\X", "fromcsc", "fromgsc"},
        {SCRIPTINSTANCE_SERVER, "clientscripts/x", "fromgsc", "fromcsc"},
        {SCRIPTINSTANCE_CLIENT, "maps/y", "fromgsc", "fromcsc"},
        {SCRIPTINSTANCE_SERVER, "maps/y", "fromgsc", "fromcsc"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inst) + " " + c.file);
        scrload::BeginLoad(c.inst, false, false);
        ASSERT_TRUE(scrload::Load(c.inst, c.file).table);
        EXPECT_NE(0, Scr_FindFunctionHandle(c.inst, c.file, c.found));
        EXPECT_EQ(0, Scr_FindFunctionHandle(c.inst, c.file, c.absent));
        // The same instance comes up again in later cases, so its scripts are given back before
        // the next phase begins.
        Scr_FreeScripts(c.inst);
    }
}

TEST_F(ScrLinkTest, FunctionHandles)
{
    Write({{"maps/a.gsc", "f() {}\nMain() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    ASSERT_TRUE(scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a").table);
    // The first function follows the file's leading opcode 0.
    EXPECT_EQ(1, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/a", "f"));
    // A handle is an offset into the program. Offset 0 holds the leading opcode, f takes offsets 1
    // and 2, and Main starts at 3. No function can start at 0, which leaves 0 free to mean "not
    // found". File and function names are matched without regard to case.
    EXPECT_EQ(3, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "MAPS/A", "MAIN"));
    EXPECT_EQ(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/other", "f"));
    // A name no script used is not interned by the look-up.
    EXPECT_EQ(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/a", "neverwritten"));
    EXPECT_EQ(0, Scr_FindString("neverwritten", SCRIPTINSTANCE_SERVER));
    // A name that is a string but no function of the file.
    EXPECT_EQ(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/a", "maps/a"));

    Scr_EndLoadScripts(SCRIPTINSTANCE_SERVER);
    EXPECT_FALSE(Scr_IsLoadingScripts(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(Scr_GetProgramEnd(SCRIPTINSTANCE_SERVER), Scr_GetLoadedProgramEnd(SCRIPTINSTANCE_SERVER));
    // Handles can be looked up only while the load phase is open: f had handle 1 above and gives 0
    // once loading has ended, although its code is still there. Callers must fetch the handles
    // they need before Scr_EndLoadScripts.
    EXPECT_EQ(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/a", "f"));
}

TEST_F(ScrLinkTest, PrecacheEntriesAreSharedAlongTheChainOfNestedLoads)
{
    // Builds a file whose f makes n calls into target. Each call takes an entry of its own, even
    // though they all name the same function. The file also defines g, since it is itself the
    // target of the file before it in the chain.
    auto calls = [](const char *target, int n) {
        std::string body = "f() {\n";
        for (int i = 0; i < n; ++i)
            body += std::string(target) + "::g();\n";
        return body + "}\ng() {}\n";
    };
    // The limit is 1024 entries. maps/b is loaded while maps/a still holds its entries, so the two
    // counts add up: 600 + 424 = 1024 fits, 600 + 425 = 1025 does not, though neither file comes
    // near the limit alone.
    struct Case
    {
        int fromA, fromB;
        bool fits;
    } cases[] = {
        {1024, 0, true}, {1025, 0, false}, {600, 424, true}, {600, 425, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fromA) + " + " + std::to_string(c.fromB));
        Write({{"maps/a.gsc", calls("maps\\b", c.fromA)}, {"maps/b.gsc", calls("maps\\c", c.fromB)},
               {"maps/c.gsc", "g() {}"}});
        scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
        scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a");
        if (c.fits)
        {
            EXPECT_TRUE(r.ok) << r.error;
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(ERR_DROP, r.code);
        EXPECT_NE(std::string::npos, r.error.find("MAX_PRECACHE_ENTRIES exceeded")) << r.error;
    }

    // Entries of files that are done are given back: two included files of
    // 1000 references each, one after the other, fit.
    auto many = [](const char *function, int n) {
        std::string body = std::string(function) + "() {\n";
        for (int i = 0; i < n; ++i)
            body += "maps\\c::g();\n";
        return body + "}\n";
    };
    // The two files make 2000 references together, which fits under 1024 only if the entries of
    // maps/a are returned before maps/b is read. Their functions need different names because
    // maps/top includes both. The maps/c.gsc they call is the one left on disk by the loop above.
    Write({{"maps/a.gsc", many("fa", 1000)}, {"maps/b.gsc", many("fb", 1000)},
           {"maps/top.gsc", "#include maps\\a;\n#include maps\\b;\nt() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/top");
    EXPECT_TRUE(r.ok) << r.error;
}

// Files loaded one inside the other share the compile's stack budget: a
// chain of a thousand includes still compiles its deepest file, nesting
// and all, within the stack.
TEST_F(ScrLinkTest, AChainOfIncludesCompilesWithinTheStack)
{
    const int n = 1000;
    Files files;
    // Files c0 to c999 each include the next one, so all of them are still being loaded when c1000
    // is compiled.
    for (int i = 0; i < n; ++i)
        files["maps/c" + std::to_string(i) + ".gsc"] =
            "#include maps\\c" + std::to_string(i + 1) + ";\nf" + std::to_string(i) + "() {}\n";
    // The deepest file adds 200 nested if blocks, so the parser's own recursion comes on top of
    // the thousand open loads.
    std::string deepest = "g(a) {";
    for (int i = 0; i < 200; ++i)
        deepest += " if (a) {";
    files["maps/c" + std::to_string(n) + ".gsc"] = deepest + std::string(200, '}') + " }\n";
    Write(files);
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    scrload::LoadResult r;
    const int used =
        ScrCompileTest_StackUsedBy([&] { r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/c0"); });
    // A load that stopped early would use little stack as well, so the figure below counts only
    // together with this check.
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_LT(used, kScrCompileStackAllowed);
}

TEST_F(ScrLinkTest, FreeingAfterAnErrorLeavesTheInstanceIdle)
{
    // The bad statement stands in the included file, so the error strikes while the load of maps/a
    // is still under way around it.
    Write({{"maps/a.gsc", "#include maps\\b;\nf() {}"}, {"maps/b.gsc", "g() { x = ; }"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, false);
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ("bad syntax", r.error);
    // The error itself does not close the load phase. Scr_FreeScripts does, and it also gives up
    // the program memory and the source buffers and resets the checksum.
    EXPECT_TRUE(Scr_IsLoadingScripts(SCRIPTINSTANCE_SERVER));
    Scr_FreeScripts(SCRIPTINSTANCE_SERVER);
    EXPECT_FALSE(Scr_IsLoadingScripts(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(nullptr, Scr_GetProgramStart(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, Scr_GetSourceBufferCount(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0u, Scr_GetChecksum(SCRIPTINSTANCE_SERVER));

    // A new phase starts clean and loads the mended file.
    Write({{"maps/b.gsc", "g() { x = 1; }"}});
    // Only maps/b.gsc was rewritten; maps/a.gsc is still on disk from the first Write.
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, false);
    EXPECT_TRUE(scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a").table);
}

TEST_F(ScrLinkTest, ANameTooLongForThePathIsMissingRatherThanCut)
{
    // 60 characters and ".gsc" do not fit the 64-byte path: the path cut to
    // fit must not be read in its place.
    const std::string shortName = "maps/" + std::string(54, 'x');
    const std::string longName = shortName + "y";
    // The second file is a decoy: its name is what remains of the long path when it is cut to 63
    // characters. Reading it would give a table other than 0.
    Write({{shortName + ".gsc", "f() {}"}, {longName + ".gs", "f() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    EXPECT_NE(0u, scrload::Load(SCRIPTINSTANCE_SERVER, shortName.c_str()).table);
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, longName.c_str());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(0u, r.table);
}
} // namespace

namespace
{
TEST_F(ScrLinkTest, ASavedGamesTextsStandInForTheFiles)
{
    // The texts are taken from the last one added, in the order the files
    // are asked for; their line ends were stored as zero bytes. Loose files
    // of the same names are not read.
    Write({{"maps/a.gsc", "other() {}"}, {"maps/b.gsc", "other() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, false);
    // The lengths are given because the texts contain zero bytes, at which a plain string literal
    // would end. They must be counted again whenever a text changes.
    const std::string b("g()\0{\0}", 7);
    const std::string a("#include maps\\b;\0f() { g(); }", 29);
    // maps/a is asked for first and so has to be added last; maps/b, which its include asks for
    // next, goes before it.
    Scr_AddSavedSourceText(SCRIPTINSTANCE_SERVER, b.data(), (int)b.size());
    Scr_AddSavedSourceText(SCRIPTINSTANCE_SERVER, a.data(), (int)a.size());
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a");
    ASSERT_TRUE(r.ok && r.table) << r.error;
    EXPECT_EQ(CodeOf(SCRIPTINSTANCE_SERVER, "maps/b", "g"), FirstCallTarget(SCRIPTINSTANCE_SERVER, "maps/a", "f"));
    // The loose maps/a.gsc defines other, so finding that function would mean the disk had been
    // read.
    EXPECT_EQ(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/a", "other"));

    // A file that was missing when the game was saved is missing again; an
    // error names the saved text's line.
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, false);
    // A null text of length -1 records a file that was missing.
    Scr_AddSavedSourceText(SCRIPTINSTANCE_SERVER, nullptr, -1);
    const std::string c("#include maps\\b;\0f()\0{\0x = ;\0}", 30);
    Scr_AddSavedSourceText(SCRIPTINSTANCE_SERVER, c.data(), (int)c.size());
    testconsole::g_console.clear();
    r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a");
    // The syntax error in maps/a is reported, not the missing maps/b: the including file is parsed
    // before its includes are looked for. The phase after this one mends the syntax, and then the
    // missing include comes to light.
    EXPECT_EQ("bad syntax", r.error);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("(file 'maps/a.gsc' (savegame), line 4)\nx = ;\n"))
        << testconsole::g_console;
    Scr_FreeScripts(SCRIPTINSTANCE_SERVER);

    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, false);
    Scr_AddSavedSourceText(SCRIPTINSTANCE_SERVER, nullptr, -1);
    const std::string d("#include maps\\b;\0f() {}", 23);
    Scr_AddSavedSourceText(SCRIPTINSTANCE_SERVER, d.data(), (int)d.size());
    r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/a");
    EXPECT_EQ("Could not find script 'maps/b'", r.error);
}
} // namespace

namespace
{
// The file names a table still holds.
std::string FileNamesLeft(int inst)
{
    const ScrStringTable *table = Scr_GetStringTable(inst);
    std::string left;
    for (unsigned i = 1; i < SCR_STRING_HASH_SIZE; ++i)
    {
        // A free entry holds no string, so its value must not be looked up.
        if ((table->entries[i].statusNext & SCR_HASH_STATE_MASK) == SCR_HASH_STATE_FREE)
            continue;
        const char *text = Scr_StringFromId((ScrStringId)table->entries[i].value, inst);
        // File names are stored with forward slashes, so this prefix also finds names that a
        // script wrote as maps\b. Other strings, such as function names and the literal "text",
        // are passed over.
        if (!strncmp(text, "maps/", 5))
            left += std::string(text) + " ";
    }
    return left;
}

TEST_F(ScrLinkTest, ALoadGivesItsFileNamesBack)
{
    // Loads of one tree, one after the other in one string table, with an
    // error among them: the names of the files, asked for directly, named
    // by include or by call, go with the load.
    Write({{"maps/a.gsc", "#include maps\\b;\nf(x) { g(x); maps\\c::h(\"text\"); level.k = x; }"},
           {"maps/b.gsc", "g(y) { maps\\a::f(y); }\n/# d() {} #/"},
           {"maps/c.gsc", "h(s) { switch (s) { case \"text\": break; } }"},
           {"maps/bad.gsc", "#include maps\\b;\nk() { maps\\c::nothere(); }"}});
    const int inst = SCRIPTINSTANCE_CLIENT;
    // This first phase is opened and freed at once, just to set the instance up. The rounds below
    // open their own phases with Scr_BeginLoadScripts, so a name left by one round would still
    // show in the next.
    scrload::BeginLoad(inst, true, true);
    Scr_FreeScripts(inst);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // The four rounds go through every combination of the two flags: neither, the first, the
        // second, both.
        Scr_SetDebugFlags(inst, (i & 1) != 0, (i & 2) != 0);
        Scr_BeginLoadScripts(inst, 1);
        scrload::LoadResult r = scrload::Load(inst, "maps/a");
        EXPECT_TRUE(r.ok && r.table) << r.error;
        // In the last two rounds maps/bad fails to link after maps/a has loaded in the same phase,
        // so names must also be given back when a load is broken off by an error.
        if (i >= 2)
        {
            EXPECT_FALSE(scrload::Load(inst, "maps/bad").ok);
        }
        Scr_FreeScripts(inst);
        EXPECT_EQ("", FileNamesLeft(inst));
    }
}

TEST_F(ScrLinkTest, SingleFileCompilesGiveTheirReferencedNamesBack)
{
    const int inst = SCRIPTINSTANCE_CLIENT;
    scrload::BeginLoad(inst, false, false);
    Scr_FreeScripts(inst);
    Scr_BeginCompile(inst);
    // A compile of a single file succeeds although maps/inc and maps/other do not exist, because
    // it does not load what the text refers to. The two names are still entered as strings and
    // have to be released.
    ScrCompileResult r = ScrCompileTest_Add(inst, "#include maps\\inc;\nf() { maps\\other::g(); }", "maps/one");
    ASSERT_TRUE(r.ok) << r.error;
    Scr_EndCompile(inst);
    Scr_FreeScripts(inst);
    // Searches for the two referenced names instead of expecting an empty list, so the test says
    // nothing about the compiled file's own name, maps/one.
    EXPECT_EQ(std::string::npos, FileNamesLeft(inst).find("maps/inc")) << FileNamesLeft(inst);
    EXPECT_EQ(std::string::npos, FileNamesLeft(inst).find("maps/other")) << FileNamesLeft(inst);
}
} // namespace
