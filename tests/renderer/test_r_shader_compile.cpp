// Shader compilation and registration: targets per renderer, the cache that
// spares the compiler (hits, misses after a change, one file for identical
// texts), compiler messages against their include file and line, failures,
// the device objects made from load definitions, and the system's D3DX
// compiler on small shaders of our own.
#include "tests/renderer/r_shader_test.h"

#include <stdio.h>

#include "renderer/backend/rb_call_log.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"

namespace
{
using rshadertest::Count;
using rshadertest::g_console;
using rshadertest::g_fake;
using rshadertest::SetWrittenAgo;

class ShaderCompileTest : public rshadertest::ShaderTest
{
};

std::vector<uint8_t> Program(const GfxShaderLoadDef &loadDef)
{
    // programSize counts 32-bit words, hence the factor of 4. The result is a copy, so it can
    // still be compared after the registries are cleared.
    const uint8_t *bytes = (const uint8_t *)loadDef.program;
    return std::vector<uint8_t>(bytes, bytes + loadDef.programSize * 4);
}

TEST_F(ShaderCompileTest, TargetsFollowTheRendererAndTheVersion)
{
    Put("shaders/v.hlsl", "v");
    Put("shaders/p.hlsl", "p");
    struct Case
    {
        int renderer;
        uint8_t version;
        const char *vertexTarget;
        const char *pixelTarget;
    };
    // Renderer 0 follows the version asked for, while renderer 1 compiles for 3.0 even when asked
    // for 20.
    const Case cases[] = {
        {0, 20, "vs_2_0", "ps_2_0"},
        {0, 30, "vs_3_0", "ps_3_0"},
        {1, 20, "vs_3_0", "ps_3_0"},
    };
    for (const Case &c : cases)
    {
        Material_ClearShaderRegistries();
        // The second and third cases have the same texts and targets. With the cache left in place
        // the third would be a hit, and the compiler would not be called twice.
        testfiles::RemoveTree(appData + "\\shadercache2");
        g_fake = rshadertest::FakeCompiler{};
        MaterialVertexShader *vs = Material_RegisterVertexShader(c.renderer, "v.hlsl", c.version);
        MaterialPixelShader *ps = Material_RegisterPixelShader(c.renderer, "p.hlsl", c.version);
        ASSERT_NE(nullptr, vs);
        ASSERT_NE(nullptr, ps);
        ASSERT_EQ(2, g_fake.calls);
        EXPECT_EQ(c.vertexTarget, g_fake.targets[0]);
        EXPECT_EQ(c.pixelTarget, g_fake.targets[1]);
        EXPECT_EQ("vs_main", g_fake.entryPoints[0]);
        EXPECT_EQ("ps_main", g_fake.entryPoints[1]);
        EXPECT_EQ(0x10002u, g_fake.flags);
        EXPECT_STREQ("v.hlsl", vs->name);
        EXPECT_EQ(c.renderer, vs->loadDef.loadForRenderer);
        EXPECT_EQ(4, vs->loadDef.programSize);
        // The fake makes its code from the text and the target, so equal bytes show that the
        // registered program came from this very compilation. Four words are 16 bytes.
        std::vector<uint32_t> code = rshadertest::FakeCode(g_fake.texts[0], c.vertexTarget);
        EXPECT_EQ(0, memcmp(code.data(), vs->loadDef.program, 16));
        // The upper half of a pixel shader's version token is 0xFFFF, where a vertex shader has
        // 0xFFFE.
        EXPECT_EQ(0xFFFF0000u, ps->loadDef.program[0] & 0xFFFF0000u);
    }
}

TEST_F(ShaderCompileTest, ARegisteredShaderIsSharedPerRenderer)
{
    Put("shaders/v.hlsl", "v");
    MaterialVertexShader *first = Material_RegisterVertexShader(1, "v.hlsl", 30);
    ASSERT_NE(nullptr, first);
    // The same name for the same renderer returns the same object; the other renderer gets one of
    // its own.
    EXPECT_EQ(first, Material_RegisterVertexShader(1, "v.hlsl", 30));
    MaterialVertexShader *other = Material_RegisterVertexShader(0, "v.hlsl", 30);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(first, other);
    EXPECT_EQ(0, other->loadDef.loadForRenderer);
    // Only renderers 0 and 1 exist; a number on either side of them registers nothing.
    EXPECT_EQ(nullptr, Material_RegisterVertexShader(2, "v.hlsl", 30));
    EXPECT_EQ(nullptr, Material_RegisterVertexShader(-1, "v.hlsl", 30));
}

// The counts are over both renderers; the last slot of each table stays free.
// The registry keys on the name as given: 64 files under 32 spellings each
// ("s1", "./s1", "././s1", ...) make 2048 shaders.
TEST_F(ShaderCompileTest, TheRegistriesRefuseTheShaderPastTheirLimit)
{
    // 128 files, each named 16 ways, all within a game path.
    for (int i = 0; i < 128; ++i)
        Put("shaders/s" + std::to_string(i), std::to_string(i));
    // Each spelling opens the same file but is a name of its own. For i = 300 the result is two
    // "./" and s44, since 300 = 2 * 128 + 44.
    auto name = [](int i)
    {
        std::string spelled;
        for (int j = 0; j < i / 128; ++j)
            spelled += "./";
        return spelled + "s" + std::to_string(i % 128);
    };
    // Without a per-user folder nothing is cached.
    fstest::SetDvar("fs_localAppData", "");
    // The shaders alternate between the renderers, yet together they fill the one table of 2047
    // usable slots.
    for (int i = 0; i < MAX_VERTEX_SHADERS - 1; ++i)
        ASSERT_NE(nullptr, Material_RegisterVertexShader(i % 2, name(i).c_str(), 30)) << name(i);
    // A full table still finds what it holds: s0 was registered for renderer 0 by the first pass
    // of the loop.
    EXPECT_NE(nullptr, Material_RegisterVertexShader(0, "s0", 30));
    // Registering one more new name raises a drop error, which is caught here to compare its code
    // and text.
    testerrors::Raised raised =
        testerrors::RaiseOf([&] { Material_RegisterVertexShader(1, name(MAX_VERTEX_SHADERS - 1).c_str(), 30); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("More than 2047 unique vertex shaders", raised.message);
    // One compilation for each registered shader: neither the repeated name nor the refused one
    // reached the compiler.
    EXPECT_EQ(MAX_VERTEX_SHADERS - 1, g_fake.calls);

    // Pixel shaders have a table of their own.
    EXPECT_NE(nullptr, Material_RegisterPixelShader(1, "s1", 30));
    EXPECT_TRUE(CacheFiles().empty());
    // The per-user folder comes back, as the rest of the fixture's cache helpers work on it.
    fstest::SetDvar("fs_localAppData", appData.c_str());
}

TEST_F(ShaderCompileTest, TheCacheMissesThenHitsFromThePerUserFolder)
{
    Put("shaders/v.hlsl", "float4 v;");
    MaterialVertexShader *vs = Material_RegisterVertexShader(1, "v.hlsl", 30);
    ASSERT_NE(nullptr, vs);
    EXPECT_EQ(1, g_fake.calls);
    std::vector<uint8_t> compiled = Program(vs->loadDef);

    std::vector<std::string> files = CacheFiles();
    ASSERT_EQ(1u, files.size());
    char expected[64];
    // The text the compiler was handed, after assembly from the source file. The checksum in the
    // file name is taken over this, not over v.hlsl alone.
    const std::string &assembled = g_fake.texts[0];
    // The name holds the entry point, the target, the checksum as eight hex digits with leading
    // zeros, and the compiler's version, which is 0 with the fake.
    snprintf(expected, sizeof(expected), "vs_main_vs_3_0_%8.8x_c0",
             Com_Crc32(0, assembled.data(), (int)assembled.size()));
    EXPECT_EQ(expected, files[0]);
    // The cache belongs in the per-user folder, so nothing may appear beside the game's own files.
    EXPECT_FALSE(testfiles::FileExists(base + "\\main\\shadercache2"));

    // Without this the registry itself would answer and the cache would not be asked. The compile
    // count then stays at 1.
    Material_ClearShaderRegistries();
    vs = Material_RegisterVertexShader(1, "v.hlsl", 30);
    ASSERT_NE(nullptr, vs);
    EXPECT_EQ(1, g_fake.calls);
    EXPECT_EQ(compiled, Program(vs->loadDef));

    // Another target is another entry.
    Material_RegisterVertexShader(0, "v.hlsl", 20);
    EXPECT_EQ(2, g_fake.calls);
    EXPECT_EQ(2u, CacheFiles().size());
}

TEST_F(ShaderCompileTest, ChangingOneLibraryFileRecompilesOnlyTheShadersThatIncludeIt)
{
    Put("shaders/lib/x.hlsl", "float x;\n");
    Put("shaders/lib/y.hlsl", "float y;\n");
    Put("shaders/a.hlsl", "#include \"lib/x.hlsl\"\na\n");
    Put("shaders/b.hlsl", "#include \"lib/x.hlsl\"\n#include \"lib/y.hlsl\"\nb\n");
    Put("shaders/c.hlsl", "#include \"lib/y.hlsl\"\nc\n");
    Put("shaders/d.hlsl", "d\n");
    const char *const names[] = {"a.hlsl", "b.hlsl", "c.hlsl", "d.hlsl"};
    // Registers the four shaders as after a restart. The library is loaded again each time,
    // because the shaders take their included texts from it.
    auto registerAll = [&]
    {
        Material_ClearShaderRegistries();
        R_LoadShaderLibrary();
        for (const char *name : names)
            ASSERT_NE(nullptr, Material_RegisterPixelShader(1, name, 30)) << name;
    };
    registerAll();
    // The first round compiles all four shaders. The second finds them in the cache, so the count
    // does not move.
    EXPECT_EQ(4, g_fake.calls);
    registerAll();
    EXPECT_EQ(4, g_fake.calls);

    Put("shaders/lib/x.hlsl", "float z;\n");
    registerAll();
    // Only a and b include x.hlsl, so two compilations are added to the four.
    ASSERT_EQ(6, g_fake.calls);
    // The include line is replaced by the library file's text and an empty line. Shaders are
    // registered in name order, so texts[4] belongs to a and texts[5] to b.
    EXPECT_NE(std::string::npos, g_fake.texts[4].find("float z;\n\na\n"));
    EXPECT_NE(std::string::npos, g_fake.texts[5].find("float z;\n\nfloat y;\n\nb\n"));
    // The entries for the old texts stay beside the two new ones.
    EXPECT_EQ(6u, CacheFiles().size());
}

TEST_F(ShaderCompileTest, SettledFilesAreReadOnceAndAnEditedIncludeRecompilesOnlyItsShaders)
{
    const char *const files[] = {"lib/x.hlsl", "lib/y.hlsl", "a.hlsl", "b.hlsl", "c.hlsl", "d.hlsl"};
    Put("shaders/lib/x.hlsl", "float x;\n");
    Put("shaders/lib/y.hlsl", "float y;\n");
    Put("shaders/a.hlsl", "#include \"lib/x.hlsl\"\na\n");
    Put("shaders/b.hlsl", "#include \"lib/x.hlsl\"\n#include \"lib/y.hlsl\"\nb\n");
    Put("shaders/c.hlsl", "#include \"lib/y.hlsl\"\nc\n");
    Put("shaders/d.hlsl", "d\n");
    auto shaderPath = [&](const std::string &name) { return base + "\\main_shared\\shaders\\" + name; };
    // An hour-old write time counts as settled: such a file is remembered and not opened again
    // while its size and time stay the same.
    for (const char *file : files)
        SetWrittenAgo(shaderPath(file), 3600);
    const char *const names[] = {"a.hlsl", "b.hlsl", "c.hlsl", "d.hlsl"};
    // A session: the registries cleared and the library loaded, then every
    // shader registered; the files it opened.
    auto session = [&]
    {
        // The counter runs on over the whole process, so a session's reads are the difference
        // between its end and its start.
        int reads = Material_ShaderFileReadCount();
        Material_ClearShaderRegistries();
        R_LoadShaderLibrary();
        for (const char *name : names)
            EXPECT_NE(nullptr, Material_RegisterPixelShader(1, name, 30)) << name;
        return Material_ShaderFileReadCount() - reads;
    };
    // Two library files and four shaders are each opened once, although both b and c use y.hlsl.
    EXPECT_EQ(6, session());
    EXPECT_EQ(4, g_fake.calls);
    // The cache entries just written are kept as written.
    EXPECT_EQ(0, session());
    EXPECT_EQ(4, g_fake.calls);

    // The same size and a time of its own: read again, and only the shaders
    // that include it recompile.
    Put("shaders/lib/x.hlsl", "float z;\n");
    // The new text is as long as the old one, so only the time, 1800 instead of 3600 seconds back,
    // gives the change away.
    SetWrittenAgo(shaderPath("lib/x.hlsl"), 1800);
    // Only x.hlsl is opened again. Shaders a and b change through its text while their own files
    // still come from memory.
    EXPECT_EQ(1, session());
    ASSERT_EQ(6, g_fake.calls);
    EXPECT_NE(std::string::npos, g_fake.texts[4].find("float z;\n\na\n"));
    EXPECT_NE(std::string::npos, g_fake.texts[5].find("float z;\n\nfloat y;\n\nb\n"));

    // Just written, the same size: its time may not tell a second change
    // yet, so it is read on each session until it settles.
    Put("shaders/lib/y.hlsl", "float w;\n");
    session();
    // The shaders that include y.hlsl are b and c, which brings the count from 6 to 8.
    ASSERT_EQ(8, g_fake.calls);
    EXPECT_NE(std::string::npos, g_fake.texts[6].find("float w;\n\nb\n"));
    EXPECT_NE(std::string::npos, g_fake.texts[7].find("float w;\n\nc\n"));
    // The file is read again because its time is too fresh to rely on, but its text is unchanged,
    // so the cache still answers and nothing is compiled.
    EXPECT_GE(session(), 1);
    EXPECT_EQ(8, g_fake.calls);

    // A source that is gone is not taken from memory.
    ASSERT_TRUE(DeleteFileA(shaderPath("d.hlsl").c_str()));
    // With the registry cleared the shader has to be looked up anew, and the file's absence must
    // win over the remembered text.
    Material_ClearShaderRegistries();
    g_console.clear();
    EXPECT_EQ(nullptr, Material_RegisterPixelShader(1, "d.hlsl", 30));
    EXPECT_NE(std::string::npos, g_console.find("Couldn't read shader 'd.hlsl'"));
}

// A cache entry kept in memory gives way to what is on disk once the file
// changes or goes.
TEST_F(ShaderCompileTest, AKeptCacheEntryThatChangedOrWentIsAMiss)
{
    Put("shaders/v.hlsl", "float4 v;");
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    std::string path = appData + "\\shadercache2\\" + CacheFiles()[0];
    // An old enough time lets the entry be kept in memory; the registration that follows reads it
    // and does so.
    SetWrittenAgo(path, 3600);
    Material_ClearShaderRegistries();
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    EXPECT_EQ(1, g_fake.calls);

    std::string entry = testfiles::ReadWholeFile(path);
    std::string damaged = entry;
    // Byte 40 of the stored text, behind the 4 bytes of its length. The size does not change, so
    // the new time set below is what shows that the file differs from the kept entry.
    damaged[4 + 40] ^= 1;
    fstest::WriteText(path, damaged);
    SetWrittenAgo(path, 1800);
    Material_ClearShaderRegistries();
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    EXPECT_EQ(2, g_fake.calls);
    // The recompiled shader was written over the damaged file, byte for byte as it was at first.
    EXPECT_EQ(entry, testfiles::ReadWholeFile(path));

    // Ages the rewritten entry so that the next registration keeps it. Then the file is deleted,
    // and the kept copy alone must not count as a hit.
    SetWrittenAgo(path, 3600);
    Material_ClearShaderRegistries();
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    Material_ClearShaderRegistries();
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    EXPECT_EQ(3, g_fake.calls);
}

TEST_F(ShaderCompileTest, IdenticalTextsShareOneCacheFile)
{
    Put("shaders/one.hlsl", "same\n");
    Put("shaders/two.hlsl", "same\n");
    MaterialVertexShader *one = Material_RegisterVertexShader(1, "one.hlsl", 30);
    MaterialVertexShader *two = Material_RegisterVertexShader(1, "two.hlsl", 30);
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    // The registry goes by name and the cache by text: two shader objects with their own names
    // share a single compilation and a single file.
    EXPECT_NE(one, two);
    EXPECT_STREQ("two.hlsl", two->name);
    EXPECT_EQ(1, g_fake.calls);
    EXPECT_EQ(1u, CacheFiles().size());
}

TEST_F(ShaderCompileTest, AStaleEntryIsAMissAndIsOverwritten)
{
    Put("shaders/v.hlsl", "float4 v;");
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    std::string path = appData + "\\shadercache2\\" + CacheFiles()[0];
    std::string entry = testfiles::ReadWholeFile(path);
    std::string damaged = entry;
    damaged[4 + 40] ^= 1;   // one byte of the stored text
    fstest::WriteText(path, damaged);

    // The file's name carries the checksum of the text asked for, so the damaged entry is still
    // found. Only comparing the stored text with that text shows it to be stale.
    Material_ClearShaderRegistries();
    ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    EXPECT_EQ(2, g_fake.calls);
    EXPECT_EQ(entry, testfiles::ReadWholeFile(path));
}

TEST_F(ShaderCompileTest, CompilerMessagesNameTheIncludeFileAndLine)
{
    Put("shaders/lib/l.hlsl", "one\ntwo\nthree\n");
    Put("shaders/s.hlsl", "#include \"lib/l.hlsl\"\nmain\n");
    R_LoadShaderLibrary();
    struct Case
    {
        const char *message;
        const char *where;
        bool asError;
    };
    // Output line 13 holds "one"; 17 "main".
    const Case cases[] = {
        {"<anonymous>:15:2: E5005: syntax error, unexpected identifier", "lib/l.hlsl(3)", true},
        {"memory(17,1): warning X3206: implicit truncation", "s.hlsl(2)", false},
    };
    for (const Case &c : cases)
    {
        Material_ClearShaderRegistries();
        Material_ResetShaderCacheCleanup();
        // A cache hit would skip the compiler and print no message, so the second case needs an
        // empty cache as well as an empty registry.
        testfiles::RemoveTree(appData + "\\shadercache2");
        g_fake.messages = c.message;
        g_console.clear();
        // The fake reports success along with its message, so the shader is registered even where
        // the message reads as an error.
        ASSERT_NE(nullptr, Material_RegisterVertexShader(1, "s.hlsl", 30));
        std::string printed = std::string("compiler message(s) for shaders/s.hlsl (entryPoint=\"vs_main\", "
                                          "target=\"vs_3_0\"):\n") +
                              c.message + "\n" + c.where + "\n";
        EXPECT_NE(std::string::npos, g_console.find(printed)) << g_console;
        // The Error prefix depends on the message's own wording: the one with an error code gets
        // it and the warning does not.
        EXPECT_EQ(c.asError, g_console.find("Error: compiler message") != std::string::npos) << g_console;
    }
}

TEST_F(ShaderCompileTest, FailuresPrintAndRegisterNothing)
{
    Put("shaders/v.hlsl", "v");
    struct Case
    {
        HRESULT result;
        bool noCode;
        bool noConstants;
        const char *message;
    };
    // The compiler can report failure, or report success without code or without a constant table;
    // each of these ends the registration.
    const Case cases[] = {
        {E_FAIL, false, false, "v.hlsl compilation failed - "},
        {S_OK, true, false, "v.hlsl compilation failed - NULL shader\n"},
        {S_OK, false, true, "v.hlsl compilation failed - NULL constants\n"},
    };
    for (const Case &c : cases)
    {
        g_fake.result = c.result;
        g_fake.noCode = c.noCode;
        g_fake.noConstants = c.noConstants;
        g_console.clear();
        EXPECT_EQ(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30)) << c.message;
        EXPECT_NE(std::string::npos, g_console.find(c.message)) << g_console;
        // A failed compilation must leave no entry, or later runs would take the failure from the
        // cache.
        EXPECT_TRUE(CacheFiles().empty());
    }
    g_fake = rshadertest::FakeCompiler{};
    EXPECT_EQ(nullptr, Material_RegisterVertexShader(1, "missing.hlsl", 30));
    // A source that cannot be read fails before the compiler is reached.
    EXPECT_EQ(0, g_fake.calls);

    // The device refusing the code.
    UseFakeDevice();
    // The count before any shader object exists; the end of the test comes back to it.
    int live = faked3d::LiveObjects();
    faked3d::FailNext("CreateVertexShader", D3DERR_INVALIDCALL);
    g_console.clear();
    EXPECT_EQ(nullptr, Material_RegisterVertexShader(1, "v.hlsl", 30));
    EXPECT_NE(std::string::npos, g_console.find("vertex shader creation failed for v.hlsl: ")) << g_console;
    // The failure was armed for one call and the refused shader was not registered, so the same
    // name can be tried again and now gets its object.
    MaterialVertexShader *vs = Material_RegisterVertexShader(1, "v.hlsl", 30);
    ASSERT_NE(nullptr, vs);
    EXPECT_NE(nullptr, vs->prog);
    Material_ClearShaderRegistries();
    // Clearing the registries releases the device object, and the refused shader leaked none.
    EXPECT_EQ(live, faked3d::LiveObjects());
}

TEST_F(ShaderCompileTest, LoadDefinitionsMakeObjectsOnlyForTheRendererInUse)
{
    UseFakeDevice();
    // A version token and an end token, which is enough for the recording device.
    uint32_t vsCode[] = {0xFFFE0300u, 0x0000FFFFu};
    uint32_t psCode[] = {0xFFFF0300u, 0x0000FFFFu};
    struct Case
    {
        bool loadForRenderer;
        int inUse;
        uint16_t builtFor;
        bool made;
    };
    // The columns are the setting, the renderer in use, the renderer the code was built for, and
    // the outcome. An object is made only if the setting is on and both renderers match.
    const Case cases[] = {
        {true, 1, 1, true}, {true, 0, 0, true}, {false, 1, 1, false}, {true, 1, 0, false}, {true, 0, 1, false},
    };
    for (const Case &c : cases)
    {
        Dvar_SetBool(r_loadForRenderer, c.loadForRenderer);
        Dvar_SetInt(r_rendererInUse, c.inUse, DVAR_SOURCE_INTERNAL);
        faked3d::ClearCalls();
        // The pointer starts as 1 rather than null, so a skipped shader must have it set to null
        // and cannot pass just by being left alone. It is not followed.
        MaterialVertexShader vs = {"zone_vs", (IDirect3DVertexShader9 *)1, {vsCode, 2, c.builtFor}};
        MaterialPixelShader ps = {"zone_ps", (IDirect3DPixelShader9 *)1, {psCode, 2, c.builtFor}};
        Material_CreateVertexShader(&vs);
        Material_CreatePixelShader(&ps);
        EXPECT_EQ(c.made, vs.prog != nullptr);
        EXPECT_EQ(c.made, ps.prog != nullptr);
        EXPECT_EQ(c.made ? 1 : 0, faked3d::CountCalls("CreateVertexShader"));
        EXPECT_EQ(c.made ? 1 : 0, faked3d::CountCalls("CreatePixelShader"));
        // These definitions are locals that no registry holds, so the test releases the objects
        // itself.
        if (vs.prog)
            vs.prog->Release();
        if (ps.prog)
            ps.prog->Release();
    }
    // The last cases left the renderer in use and the built code apart, so both settings go back
    // before the log is tried.
    Dvar_SetBool(r_loadForRenderer, true);
    Dvar_SetInt(r_rendererInUse, 1, DVAR_SOURCE_INTERNAL);

    // The call log spells both calls.
    remove("dx.log");
    Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
    // The update comes after each change of the setting, and the log is switched off again before
    // dx.log is read and removed.
    RB_UpdateLogging();
    MaterialVertexShader vs = {"zone_vs", nullptr, {vsCode, 2, 1}};
    MaterialPixelShader ps = {"zone_ps", nullptr, {psCode, 2, 1}};
    Material_CreateVertexShader(&vs);
    Material_CreatePixelShader(&ps);
    Dvar_SetInt(r_logFile, 0, DVAR_SOURCE_INTERNAL);
    RB_UpdateLogging();
    std::string log = testfiles::ReadWholeFile("dx.log");
    remove("dx.log");
    EXPECT_NE(std::string::npos, log.find("dx.device->CreateVertexShader( loadDef->program, &mtlShader->prog.vs )"));
    EXPECT_NE(std::string::npos, log.find("dx.device->CreatePixelShader( loadDef->program, &mtlShader->prog.ps )"));
    vs.prog->Release();
    ps.prog->Release();
    // Without code nothing is asked of the device.
    MaterialVertexShader empty = {"empty", nullptr, {nullptr, 0, 1}};
    // Forgets the calls made so far, so that the count below covers only the definition without
    // code.
    faked3d::ClearCalls();
    Material_CreateVertexShader(&empty);
    EXPECT_EQ(nullptr, empty.prog);
    EXPECT_EQ(0, faked3d::CountCalls("CreateVertexShader"));
}

// ---------------------------------------------------------------------------
// The system's compiler

class RealShaderCompileTest : public rshadertest::ShaderTest
{
protected:
    void SetUp() override
    {
        rshadertest::ShaderTest::SetUp();
        // Null puts the system's compiler in place of the fake that the base fixture sets up, so
        // it has to follow the base SetUp.
        Material_SetShaderCompiler(nullptr);
        // The compiler here cannot call functions of our own: macros stand in.
        Put("shaders/lib/common.hlsl", "float4x4 worldViewProjectionMatrix;\n"
                                       "#define TRANSFORM(p) mul(p, worldViewProjectionMatrix)\n");
        Put("shaders/lit_vs.hlsl", "#include \"lib/common.hlsl\"\n"
                                   "struct VertexOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                                   "VertexOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0)\n"
                                   "{\n"
                                   "    VertexOut o;\n"
                                   "    o.position = TRANSFORM(position); // to the screen\n"
                                   "    o.uv = uv;\n"
                                   "    return o;\n"
                                   "}\n");
        Put("shaders/lit_ps.hlsl", "Texture2D colorMap;\n"
                                   "SamplerState colorMapSampler;\n"
                                   "float4 ps_main(float2 uv : TEXCOORD0) : COLOR\n"
                                   "{\n"
                                   "    return colorMap.Sample(colorMapSampler, uv);\n"
                                   "}\n");
        // The library has to be loaded after lib/common.hlsl is written, or the include in
        // lit_vs.hlsl would find nothing.
        R_LoadShaderLibrary();
    }
};

TEST_F(RealShaderCompileTest, CompilesForEachRendererAndHitsTheCacheAfterwards)
{
    struct Case
    {
        int renderer;
        uint8_t vertexVersion;
        uint8_t pixelVersion;
        uint32_t vertexToken;
        uint32_t pixelToken;
    };
    // For renderer 0 the vertex version 20 gives a 2.0 token; for renderer 1 the same version
    // gives 3.0. The first word of the code shows which target was really compiled.
    const Case cases[] = {
        {0, 20, 30, 0xFFFE0200u, 0xFFFF0300u},
        {1, 20, 20, 0xFFFE0300u, 0xFFFF0300u},
    };
    for (const Case &c : cases)
    {
        MaterialVertexShader *vs = Material_RegisterVertexShader(c.renderer, "lit_vs.hlsl", c.vertexVersion);
        MaterialPixelShader *ps = Material_RegisterPixelShader(c.renderer, "lit_ps.hlsl", c.pixelVersion);
        ASSERT_NE(nullptr, vs) << g_console;
        ASSERT_NE(nullptr, ps) << g_console;
        EXPECT_EQ(c.vertexToken, vs->loadDef.program[0]);
        EXPECT_EQ(c.pixelToken, ps->loadDef.program[0]);
        // The sampler parameter is listed under the sampler state's name (this
        // compiler gives its type as a plain sampler).
        ID3DXConstantTable *constants = nullptr;
        // The table is read out of the compiled code itself and comes as a reference, released at
        // the end of the pass.
        ASSERT_EQ(S_OK, D3DXGetShaderConstantTable((const DWORD *)ps->loadDef.program, &constants));
        D3DXCONSTANT_DESC desc;
        // Goes in as the room in desc, one entry, and comes out as the number filled in.
        UINT count = 1;
        ASSERT_EQ(S_OK,
                  constants->GetConstantDesc(constants->GetConstantByName(nullptr, "colorMapSampler"), &desc, &count));
        EXPECT_EQ(D3DXRS_SAMPLER, desc.RegisterSet);
        EXPECT_TRUE(desc.Type == D3DXPT_SAMPLER || desc.Type == D3DXPT_SAMPLER2D) << desc.Type;
        constants->Release();
    }
    // The count is taken once all shaders are compiled. The next line asks for one that is already
    // registered, so it only copies that shader's code.
    int compiles = Material_ShaderCompileCount();
    std::vector<uint8_t> vertexCode = Program(Material_RegisterVertexShader(1, "lit_vs.hlsl", 20)->loadDef);
    Material_ClearShaderRegistries();
    Material_ResetShaderCacheCleanup();
    for (const Case &c : cases)
    {
        ASSERT_NE(nullptr, Material_RegisterVertexShader(c.renderer, "lit_vs.hlsl", c.vertexVersion));
        ASSERT_NE(nullptr, Material_RegisterPixelShader(c.renderer, "lit_ps.hlsl", c.pixelVersion));
    }
    // Every registration after the clear was answered by the cache, as the real compiler did not
    // run again.
    EXPECT_EQ(compiles, Material_ShaderCompileCount());
    EXPECT_EQ(vertexCode, Program(Material_RegisterVertexShader(1, "lit_vs.hlsl", 20)->loadDef));
    // Both renderers' pixel shaders compile the same text for ps_3_0: one entry.
    EXPECT_EQ(3u, CacheFiles().size());
    char suffix[16];
    // The compiler's version closes each file name, so entries made by another version are not
    // taken for this one's.
    snprintf(suffix, sizeof(suffix), "_c%u", Material_ShaderCompilerVersion());
    for (const std::string &name : CacheFiles())
        EXPECT_EQ(name.size() - strlen(suffix), name.rfind(suffix)) << name;
}

TEST_F(RealShaderCompileTest, AnErrorInALibraryFileNamesThatFileAndLine)
{
    Put("shaders/lib/bad.hlsl", "float4x4 m;\n/* fine\n so far */\nstatic const float4 bad = undefinedThing;\n");
    Put("shaders/bad_vs.hlsl", "#include \"lib/bad.hlsl\"\n"
                               "float4 vs_main(float4 p : POSITION) : POSITION { return p + bad; }\n");
    R_LoadShaderLibrary();
    EXPECT_EQ(nullptr, Material_RegisterVertexShader(1, "bad_vs.hlsl", 30));
    EXPECT_NE(std::string::npos, g_console.find("compiler message(s) for shaders/bad_vs.hlsl")) << g_console;
    EXPECT_NE(std::string::npos, g_console.find("\nlib/bad.hlsl(4)\n")) << g_console;
    EXPECT_NE(std::string::npos, g_console.find("bad_vs.hlsl compilation failed - ")) << g_console;
}
// Texture reads come back through the sampling pass on the loose path too: a
// marker product is a texld of the sampler, which the table lists in the
// marker's place; a marker read another way fails naming shader and sampler.
TEST_F(RealShaderCompileTest, APixelShaderSamplesThroughItsMarkerOrFailsNamingTheSampler)
{
    // The marker stands as a factor in a product with the coordinates, the form that is turned
    // into a texture read. The second shader adds the marker instead, which cannot be turned into
    // one.
    Put("shaders/marked_ps.hlsl", "float4 __sample2d_colorMapSampler;\n"
                                  "float4 tint;\n"
                                  "float4 ps_main(float2 uv : TEXCOORD0) : COLOR\n"
                                  "{ return (float4(uv, 0.0, 0.0) * __sample2d_colorMapSampler) * tint; }\n");
    Put("shaders/misread_ps.hlsl", "float4 __sample2d_colorMapSampler;\n"
                                   "float4 ps_main(float2 uv : TEXCOORD0) : COLOR\n"
                                   "{ return float4(uv, 0.0, 0.0) + __sample2d_colorMapSampler; }\n");
    MaterialPixelShader *good = Material_RegisterPixelShader(1, "marked_ps.hlsl", 30);
    ASSERT_NE(nullptr, good) << g_console;
    std::vector<uint8_t> bytes = Program(good->loadDef);
    ID3DXBuffer *listing = nullptr;
    // The listing shows what the final code does: it declares a 2D sampler in s0 and reads it with
    // texld.
    ASSERT_EQ(S_OK, D3DXDisassembleShader((const DWORD *)bytes.data(), FALSE, nullptr, &listing));
    // The text is copied into the string before the buffer that holds it is released.
    std::string disassembly((const char *)listing->GetBufferPointer());
    listing->Release();
    EXPECT_NE(std::string::npos, disassembly.find("dcl_2d s0")) << disassembly;
    EXPECT_NE(std::string::npos, disassembly.find("texld")) << disassembly;
    ID3DXConstantTable *table = nullptr;
    ASSERT_EQ(S_OK, D3DXGetShaderConstantTable((const DWORD *)bytes.data(), &table));
    // The handle belongs to the table, so the table is released only after the last lookup.
    D3DXHANDLE sampler = table->GetConstantByName(nullptr, "colorMapSampler");
    D3DXCONSTANT_DESC desc;
    UINT count = 1;
    ASSERT_NE(nullptr, sampler);
    ASSERT_EQ(S_OK, table->GetConstantDesc(sampler, &desc, &count));
    EXPECT_EQ(D3DXRS_SAMPLER, desc.RegisterSet);
    EXPECT_EQ(0u, desc.RegisterIndex);
    // The marker's own entry must be gone, as the code no longer reads it as a constant, while the
    // unrelated constant tint is still listed.
    EXPECT_EQ(nullptr, table->GetConstantByName(nullptr, "__sample2d_colorMapSampler"));
    EXPECT_NE(nullptr, table->GetConstantByName(nullptr, "tint"));
    table->Release();

    // Clears the text of the first shader, so that the sampler's name can only be found in the
    // failure message.
    g_console.clear();
    EXPECT_EQ(nullptr, Material_RegisterPixelShader(1, "misread_ps.hlsl", 30));
    EXPECT_NE(std::string::npos, g_console.find("misread_ps.hlsl compilation failed - ")) << g_console;
    EXPECT_NE(std::string::npos, g_console.find("colorMapSampler")) << g_console;
}

}   // namespace
