// Shader text assembly: the defines block, comments, includes from the
// library and their rules and errors, the size limit and the include records
// through which compiler messages name a file and line.
#include "tests/renderer/r_shader_test.h"

namespace
{
using rshadertest::Count;
using rshadertest::Defines;
using rshadertest::g_console;

class ShaderTextTest : public rshadertest::ShaderTest
{
};

TEST_F(ShaderTextTest, DefinesBlockThenTheFileThenOneNewline)
{
    // The file has no newline at its end, yet the assembled text still gets one. The flag passed
    // to Defines must match the one passed to Assemble, since it selects the defines block that
    // opens the text.
    Put("shaders/a.hlsl", "float4 x;");
    EXPECT_EQ(Defines(false) + "float4 x;\n", Assemble("a.hlsl", false));
    EXPECT_EQ(Defines(true) + "float4 x;\n", Assemble("a.hlsl", true));

    // "<failed>" is the string Assemble gives back for a refused shader, so failures compare like
    // any other text.
    EXPECT_EQ("<failed>", Assemble("nope.hlsl"));
    EXPECT_NE(std::string::npos, g_console.find("Couldn't read shader 'nope.hlsl'\n"));
}

TEST_F(ShaderTextTest, CommentsBecomeASpaceOrANewline)
{
    struct Case
    {
        const char *source;
        const char *assembled;   // null: the assembly fails
    };
    const Case cases[] = {
        {"a/*b*/c", "a c"},
        {"a // b\nc", "a \nc"},
        {"x // to the end", "x \n"},
        // The lines a comment spans stay, so later lines keep their numbers.
        {"a/*1\n2\n*/c", "a \n\nc"},
        {"a/b*c/ /*/", nullptr},
        {"a /* never closed", nullptr},
        // Not at the start of a line: copied as it is.
        {"x #include \"lib/none.hlsl\"", "x #include \"lib/none.hlsl\""},
    };
    for (const Case &c : cases)
    {
        Put("shaders/c.hlsl", c.source);
        // The "\n" added here is the one that ends an assembled text, so "x // to the end"
        // finishes with two.
        std::string expected = c.assembled ? Defines(false) + c.assembled + "\n" : "<failed>";
        EXPECT_EQ(expected, Assemble("c.hlsl")) << c.source;
    }
}

TEST_F(ShaderTextTest, IncludesAreCopiedInPlaceAndTheirLinesMapBack)
{
    Put("shaders/s.hlsl", "a\n  #include \"lib/one.hlsl\" trailing\nb\n");
    Put("shaders/lib/one.hlsl", "#include \"two.hlsl\"\none\n");
    Put("shaders/lib/two.hlsl", "two\n");
    // The library is read by this call, so its files have to be written first. s.hlsl lies outside
    // lib and isn't in the count of two.
    R_LoadShaderLibrary();
    ASSERT_EQ(2, Material_ShaderLibraryFileCount());
    // Each included text is followed by the newline of the #include line itself: "two\n" gets an
    // empty line from one.hlsl, "one\n" another from s.hlsl. The spaces before the directive stay,
    // while " trailing" is dropped.
    EXPECT_EQ(Defines(false) + "a\n  two\n\none\n\nb\n\n", Assemble("s.hlsl"));

    // Output lines: 13 "a", 14 "  two", 16 "one", 18 "b".
    struct Case
    {
        const char *message;
        const char *file;
        int line;
    };
    const Case cases[] = {
        {"<anonymous>:14:5: E5005: syntax error", "lib/two.hlsl", 1},
        {"<anonymous>:16:1: E5013: undeclared", "lib/one.hlsl", 2},
        {"memory(18,3): error X3000: syntax error", "s.hlsl", 3},
        {"memory(13): warning X3206: truncation", "s.hlsl", 1},
        {"<anonymous>:5:1: E5005: in the defines", "s.hlsl", 0},
        {"no position at all", "Message format changed.  Update Material_FileIncludeFileAndLineNumber.", 0},
        {"first line (x)\nsecond(18,1)", "Message format changed.  Update Material_FileIncludeFileAndLineNumber.", 0},
    };
    for (const Case &c : cases)
    {
        // No case expects -1, so a lookup that leaves the line unset is noticed.
        int line = -1;
        EXPECT_STREQ(c.file, Material_FileIncludeFileAndLineNumber(&text, c.message, &line)) << c.message;
        EXPECT_EQ(c.line, line) << c.message;
    }
}

TEST_F(ShaderTextTest, IncludeErrorsFailTheAssemblyWithTheirPosition)
{
    // Library files name each other without "lib/", while a shader file must write it. b.hlsl
    // breaks the first rule, and the two loop files include each other.
    Put("shaders/lib/a.hlsl", "a\n");
    Put("shaders/lib/b.hlsl", "#include \"lib/a.hlsl\"\n");
    Put("shaders/lib/loop.hlsl", "x\n#include \"loop2.hlsl\"\n");
    Put("shaders/lib/loop2.hlsl", "#include \"loop.hlsl\"\n");
    R_LoadShaderLibrary();
    struct Case
    {
        const char *source;
        const char *message;
    };
    const Case cases[] = {
        {"x\n#include <lib/a.hlsl>\n",
         "File shaders/s.hlsl, line 2: Found '<' instead of '\"' in #include for shader s.hlsl\n"},
        {"#include \"lib/a.hlsl\n\"", "Missing ending '\"' in #include for shader s.hlsl\n"},
        {"#include \"lib/a.hlsl", "Missing ending '\"' in #include for shader s.hlsl\n"},
        {"#include \"a.hlsl\"\n", "Shader is trying to include 'a.hlsl' instead of 'lib/a.hlsl'\n"},
        {"#include \"lib/missing.hlsl\"\n", "Didn't preload shader file 'lib/missing.hlsl'\n"},
        {"#include \"lib/b.hlsl\"\n",
         "File shaders/lib/b.hlsl, line 1: Shaders in the shader library folder shouldn't include the library "
         "directory when including other shaders: lib/a.hlsl\n"},
        {"#include \"lib/loop.hlsl\"\n",
         "File shaders/lib/loop2.hlsl, line 1: Shader file 'lib/loop.hlsl' includes itself\n"},
    };
    for (const Case &c : cases)
    {
        Put("shaders/s.hlsl", c.source);
        // Two cases expect the same message, so text left from the case before would hide a
        // missing one.
        g_console.clear();
        EXPECT_EQ("<failed>", Assemble("s.hlsl")) << c.source;
        EXPECT_NE(std::string::npos, g_console.find(c.message)) << c.source << "\n" << g_console;
    }
    // Accepted from the shader file itself, without regard to case.
    Put("shaders/s.hlsl", "#include \"LIB/A.HLSL\"\n");
    // The three newlines are the library file's own, that of the #include line and the final one.
    EXPECT_EQ(Defines(false) + "a\n\n\n", Assemble("s.hlsl"));
}

TEST_F(ShaderTextTest, TheTextLimitHoldsTheTerminatorAndOverflowPrintsOnce)
{
    const std::string overflow = "Shader text overflowed. You may need to increase R_SHADER_TEXT_SIZE_LIMIT.\n";
    // The defines, the file, the final newline and the NUL fill the limit exactly.
    int fits = R_SHADER_TEXT_SIZE_LIMIT - (int)Defines(false).size() - 2;
    Put("shaders/big.hlsl", std::string((size_t)fits, 'x'));
    // The string's size leaves out the NUL, hence one less than the limit.
    EXPECT_EQ(R_SHADER_TEXT_SIZE_LIMIT - 1, (int)Assemble("big.hlsl").size());
    EXPECT_EQ(0, Count(g_console, overflow));

    Put("shaders/big.hlsl", std::string((size_t)fits + 1, 'x'));
    EXPECT_EQ("<failed>", Assemble("big.hlsl"));
    EXPECT_EQ(1, Count(g_console, overflow));

    // Through includes too: 40 copies of a 16 KB library file.
    Put("shaders/lib/k.hlsl", std::string(16384, 'k'));
    R_LoadShaderLibrary();
    std::string many;
    // The includes alone ask for 40 * 16384 = 655360 characters. Those that come after the
    // overflow must not print the message again.
    for (int i = 0; i < 40; ++i)
        many += "#include \"lib/k.hlsl\"\n";
    Put("shaders/many.hlsl", many);
    g_console.clear();
    EXPECT_EQ("<failed>", Assemble("many.hlsl"));
    EXPECT_EQ(1, Count(g_console, overflow));
}

TEST_F(ShaderTextTest, MoreThan128IncludeRecordsOnlyPrints)
{
    const std::string exceeded = "Max shader include files exceeded.  Increase R_SHADER_MAX_INCLUDE_FILES.\n";
    Put("shaders/lib/i.hlsl", "i\n");
    R_LoadShaderLibrary();
    // One record for the shader file and two for each include (in and back).
    for (int includes : {63, 64, 100})
    {
        // 63 includes need 1 + 126 = 127 records and fit; 64 need 129, one too many. Beyond the
        // limit only records are lost: the text is still assembled whole.
        std::string source;
        for (int i = 0; i < includes; ++i)
            source += "#include \"lib/i.hlsl\"\n";
        Put("shaders/s.hlsl", source + "last\n");
        g_console.clear();
        std::string assembled = Assemble("s.hlsl");
        EXPECT_NE("<failed>", assembled) << includes;
        // Every include leaves "i\n" plus the newline of its own line, so this counts the copies
        // that reached the text.
        EXPECT_EQ(includes, Count(assembled, "i\n\n")) << includes;
        EXPECT_EQ(includes > 63 ? 1 : 0, Count(g_console, exceeded)) << includes;
        EXPECT_EQ(std::min(1 + 2 * includes, (int)R_SHADER_MAX_INCLUDE_FILES), text.includeCount);
    }
}
}   // namespace
