// The material registry: names to materials, the default copy of a missing
// name, the registration limit, the code materials, the terrain-scorch
// images and the "reloadmaterialtextures" command.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>

#include "core/core.h"
#include "core/universal/com_memory.h"
#include "renderer/material/r_material_registry_local.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
// The material files of a test: a name loads when it is in the set.
std::set<std::string> g_files;
// Deques, because appending to one leaves its existing elements where they are: the registry keeps
// pointers to these materials, which in turn point into g_names and g_textures. A vector would
// move them as it grows.
std::deque<Material> g_loaded;
std::deque<std::string> g_names;
std::deque<MaterialTextureDef> g_textures;
// Counts loader calls, refused names included, so a test can show that a lookup was answered
// without reading a file.
int g_loads;

// Stands in for the file loader: a name in g_files gives a new material on each call, any other
// name gives null, as a missing file would.
Material *FakeLoadRaw(const char *name, int)
{
    ++g_loads;
    if (!g_files.count(name))
        return nullptr;
    // The text is copied first because callers pass temporaries, such as the string built for "m"
    // plus a number, and material.name must outlive them.
    g_names.emplace_back(name);
    g_loaded.emplace_back();
    Material &material = g_loaded.back();
    material = Material();
    material.name = g_names.back().c_str();
    // The two keys tell materials apart by origin: the default gets 7 and ordinary names 3, so a
    // copy of the default shows 7 where a loaded file would show 3.
    material.sortKey = name[0] == '$' ? 7 : 3;
    // No technique has a state entry, in keeping with a material that has no state table.
    memset(material.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(material.stateBitsEntry));
    return &material;
}

// Gives each test an empty registry fed by FakeLoadRaw, with console output captured for Count()
// and the text searches.
class MaterialRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dvar system outlives a single test, so only the first one to run starts it.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (const Dvar *filter = Dvar_FindVar("com_filter_output"))
            Dvar_SetBool(filter, false);
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(16 << 20);
        // The registry is emptied before g_loaded and g_names are cleared below, so it never holds
        // pointers to destroyed materials.
        Material_ClearRegistry();
        Material_SetRawLoader(FakeLoadRaw);
        // "wall" and "Wall" differ only in case and are both present, so a lookup that folds case
        // would give one material where two are expected.
        g_files = {"$default", "wall", "Wall"};
        g_loaded.clear();
        g_names.clear();
        g_textures.clear();
        g_loads = 0;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        // The hooks are process-wide; left in place they would feed the fake loader, a fast finder
        // or the capture to whichever test runs next.
        Sys_SetConsoleCapture(nullptr);
        Material_ClearRegistry();
        Material_SetRawLoader(nullptr);
        Material_SetFastFinder(nullptr);
        Dvar_SetBool(useFastFile, false);
    }

    // Counts the places where the text occurs in the captured console; each search starts one
    // character after the last hit.
    static int Count(const std::string &text)
    {
        int count = 0;
        for (size_t at = testconsole::g_console.find(text); at != std::string::npos;
             at = testconsole::g_console.find(text, at + 1))
            ++count;
        return count;
    }
};

// Runs the rows in order against one registry, so each row's counts include what the rows before
// it did.
TEST_F(MaterialRegistryTest, NamesResolveAsTheTableSays)
{
    enum Expect
    {
        LOADED,       // a new material read from its file
        DEFAULT,      // the default material itself
        COPY,         // a new copy of the default under the name
        SAME_AS_ROW,  // the material an earlier row gave
    };
    struct Row
    {
        const char *name;
        Expect expect;
        // Index of an earlier row, read only for SAME_AS_ROW; the zeros in other rows carry no
        // meaning.
        int sameAs;
        int registered;   // count afterwards
        int warnings;     // "Could not find" lines so far
    };
    // The last two columns are running totals. The first "missing" takes the count from 3 to 4 and
    // the warnings from 0 to 1; the second finds the copy and leaves both alone.
    const Row rows[] = {
        {"$default", LOADED, 0, 1, 0},
        {"", DEFAULT, 0, 1, 0},              // without touching the hash
        {"wall", LOADED, 0, 2, 0},
        {"Wall", LOADED, 0, 3, 0},           // case matters: two materials
        {"wall", SAME_AS_ROW, 2, 3, 0},
        {"missing", COPY, 0, 4, 1},
        {"missing", SAME_AS_ROW, 5, 4, 1},   // the copy, and no second warning
        {nullptr, DEFAULT, 0, 4, 1},
    };
    Material *results[sizeof(rows) / sizeof(rows[0])] = {};
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        const Row &row = rows[i];
        // Taken before the call, so DEFAULT and SAME_AS_ROW can show that the loader was not
        // asked.
        const int loadsBefore = g_loads;
        Material *material = Material_Register(row.name, 0);
        results[i] = material;
        SCOPED_TRACE(row.name ? row.name : "(null)");
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(row.registered, Material_RegisteredCount());
        EXPECT_EQ(row.warnings, Count("Could not find material"));
        switch (row.expect)
        {
        case LOADED:
            // The registry keeps the loader's own object rather than a copy of it, so the newest
            // element of g_loaded is the result.
            EXPECT_EQ(&g_loaded.back(), material);
            EXPECT_STREQ(row.name, material->name);
            break;
        case DEFAULT:
            EXPECT_EQ(rgp_defaultMaterial, material);
            EXPECT_EQ(loadsBefore, g_loads);
            break;
        case COPY:
            EXPECT_NE(rgp_defaultMaterial, material);
            EXPECT_STREQ(row.name, material->name);
            // The name of a copy lies directly behind the struct, so it does not depend on the
            // caller's string.
            EXPECT_EQ(reinterpret_cast<const char *>(material + 1), material->name);
            EXPECT_EQ(rgp_defaultMaterial->sortKey, material->sortKey);
            break;
        case SAME_AS_ROW:
            EXPECT_EQ(results[row.sameAs], material);
            EXPECT_EQ(loadsBefore, g_loads);
            break;
        }
        // Skips only the null row. The empty name is checked too: it gives the default, which is
        // then found under its own name "$default".
        if (row.expect != DEFAULT || row.name)
        {
            EXPECT_EQ(material, Material_FindLoose(material->name));
        }
    }
    EXPECT_STREQ("$default", rgp_defaultMaterial->name);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("WARNING: Could not find material 'missing'\n"));
    // Each registration carries its slot and its place in the list.
    for (int i = 0; i < Material_RegisteredCount(); ++i)
    {
        // The slot in the hash and the place in the list are separate numbers. The place is kept
        // in eleven bits of drawSurf from bit 33 up, enough for 0 to 2047.
        const Material *material = Material_RegisteredAt(i);
        int slot = -1;
        ASSERT_TRUE(Material_FindSlot(material->name, &slot));
        EXPECT_EQ(slot, material->hashIndex);
        EXPECT_EQ((uint64_t)i, (material->drawSurf >> 33) & 0x7FF) << material->name;
    }
    // Reading the flag also clears it, so the second call reports no change.
    EXPECT_TRUE(Material_ConsumeMaterialsChanged());
    EXPECT_FALSE(Material_ConsumeMaterialsChanged());
}

// With h starting at 0 the first character passes through unchanged. For "ab": 97 * 33 = 3201,
// 3201 ^ 98 = 3299, and 3299 modulo 2047 is 1252.
TEST_F(MaterialRegistryTest, TheHashKeepsCaseAndProbesPastCollisions)
{
    // h = c ^ (h * 33) over signed bytes, modulo 2047.
    EXPECT_EQ(((uint32_t)'a' * 33u ^ (uint32_t)'b') % 2047u, Material_HashName("ab"));
    EXPECT_NE(Material_HashName("wall"), Material_HashName("Wall"));
    EXPECT_EQ((0u * 33u ^ 0xFFFFFFE9u) % 2047u, Material_HashName("\xE9"));   // -23 sign-extended
    // Names of one slot take the next free ones.
    std::vector<std::string> names;
    const uint32_t target = Material_HashName("$default");
    // Tries "c0", "c1" and so on until three names share the slot of "$default". About one name in
    // 2047 should hit, so 200000 tries leave ample room; the assertion after the loop covers a
    // shortfall.
    for (int i = 0; names.size() < 3 && i < 200000; ++i)
    {
        std::string name = "c" + std::to_string(i);
        if (Material_HashName(name.c_str()) == target)
            names.push_back(name);
    }
    ASSERT_EQ(3u, names.size());
    for (const std::string &name : names)
        g_files.insert(name);
    // The default goes in first and takes the shared slot itself, which pushes the three names to
    // the slots after it.
    ASSERT_NE(nullptr, Material_Register("$default", 0));
    for (const std::string &name : names)
        ASSERT_NE(nullptr, Material_Register(name.c_str(), 0));
    for (size_t i = 0; i < names.size(); ++i)
    {
        const Material *material = Material_FindLoose(names[i].c_str());
        ASSERT_NE(nullptr, material);
        // The first colliding name lands one past the target, the next two past, and so on; the
        // modulo carries the probe from slot 2046 round to 0.
        EXPECT_EQ((target + 1 + i) % 2047u, material->hashIndex);
    }
}

TEST_F(MaterialRegistryTest, The2048thRegistrationStopsBeforeChangingAnything)
{
    // The names m1 to m2046 and "$default" make 2047, one for each slot of the hash.
    for (int i = 1; i < 2047; ++i)
        g_files.insert("m" + std::to_string(i));
    ASSERT_NE(nullptr, Material_Register("$default", 0));
    for (int i = 1; i < 2047; ++i)
        ASSERT_NE(nullptr, Material_Register(("m" + std::to_string(i)).c_str(), 0)) << i;
    EXPECT_EQ(2047, Material_RegisteredCount());
    EXPECT_EQ(0, Count("Could not find"));

    // The name has no file either, yet what stops the call is the limit and not a fallback to a
    // copy of the default.
    testerrors::Raised raised = testerrors::RaiseOf([] { Material_Register("one_too_many", 0); });
    EXPECT_EQ(ERR_FATAL, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Too many unique materials (2048 or more)")) << raised.message;
    EXPECT_EQ(2047, Material_RegisteredCount());
    EXPECT_EQ(nullptr, Material_FindLoose("one_too_many"));
    // Steps of 97 look up 22 names, m1 to m2038, spread over the whole range.
    for (int i = 1; i < 2047; i += 97)
        EXPECT_NE(nullptr, Material_FindLoose(("m" + std::to_string(i)).c_str())) << i;
    // Names already registered are still found with the hash full.
    EXPECT_STREQ("m5", Material_Register("m5", 0)->name);
}

TEST_F(MaterialRegistryTest, WithoutADefaultMaterialAMissingNameIsFatal)
{
    struct Case
    {
        const char *name;
        const char *message;
    };
    const Case cases[] = {
        {"missing", "couldn't load material '$default'"},
        {"", "couldn't load material '$default'"},
    };
    // Even "$default" has no file now. An unknown name needs it as the source of its copy and the
    // empty name needs it as the answer, so both fail on the same material.
    g_files.clear();
    for (const Case &c : cases)
    {
        testerrors::Raised raised = testerrors::RaiseOf([&] { Material_Register(c.name, 0); });
        EXPECT_EQ(ERR_FATAL, raised.code) << c.name;
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
    }
    // The failed attempts must not leave a half-made entry behind.
    EXPECT_EQ(0, Material_RegisteredCount());
}

TEST_F(MaterialRegistryTest, CodeMaterialsRegisterInOrderAndAMissingOneIsFatal)
{
    // These fixed positions pin the table itself. The loops below read the same table, so they
    // would not notice a name that was added, dropped or moved.
    ASSERT_STREQ("$default", r_codeMaterialNames[0]);
    EXPECT_STREQ("cinematic", r_codeMaterialNames[28]);
    EXPECT_STREQ("motionblurfilter8", r_codeMaterialNames[41]);
    EXPECT_STREQ("filter_symmetric_8", r_codeMaterialNames[62]);
    EXPECT_STREQ("rope", r_codeMaterialNames[R_CODE_MATERIAL_COUNT - 1]);
    for (const char *name : r_codeMaterialNames)
        g_files.insert(name);
    R_RegisterCodeMaterials();
    // Equality also shows that the table holds no name twice, since a repeat would be found rather
    // than registered again.
    EXPECT_EQ(R_CODE_MATERIAL_COUNT, Material_RegisteredCount());
    EXPECT_EQ(0, Count("Could not find"));
    for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
    {
        ASSERT_NE(nullptr, rgp_codeMaterials[i]);
        EXPECT_STREQ(r_codeMaterialNames[i], rgp_codeMaterials[i]->name);
        // No sort has run yet, so the list still stands in registration order and matches the
        // table index by index.
        EXPECT_EQ(rgp_codeMaterials[i], Material_RegisteredAt(i));
        EXPECT_EQ(rgp_codeMaterials[i], R_CodeMaterial(r_codeMaterialNames[i]));
    }
    EXPECT_EQ(rgp_codeMaterials[0], rgp_defaultMaterial);
    // A name outside the table gives null here, not the default material.
    EXPECT_EQ(nullptr, R_CodeMaterial("light_dynamic"));

    // With fast files a lookup that gives nothing stops start-up.
    Material_ClearRegistry();
    Dvar_SetBool(useFastFile, true);
    // Static, because the finder is a plain function pointer: its lambda cannot capture and
    // reaches only objects of static duration.
    static Material s_found;
    s_found = Material();
    s_found.name = "found";
    Material_SetFastFinder([](const char *name) -> Material * {
        return strcmp(name, "shadowcaster") == 0 ? nullptr : &s_found;
    });
    testerrors::Raised raised = testerrors::RaiseOf([] { R_RegisterCodeMaterials(); });
    EXPECT_EQ(ERR_FATAL, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Could not find material 'shadowcaster'")) << raised.message;
    // The default was set before the run reached "shadowcaster", so it stays usable after the
    // error.
    EXPECT_EQ(&s_found, rgp_defaultMaterial);
    EXPECT_EQ(&s_found, Material_Register("", 0));
}

TEST_F(MaterialRegistryTest, ADuplicateOwnsItsTablesAndARepeatOverwritesInPlace)
{
    ASSERT_NE(nullptr, Material_Register("$default", 0));
    GfxStateBits bits[2] = {{{1, 2}}, {{3, 4}}};
    MaterialTextureDef textures[1] = {};
    textures[0].nameHash = 77;
    MaterialConstantDef constants[1] = {};
    constants[0].literal[0] = 0.5f;
    // A shallow copy: the source starts with the default's name, slot and draw-surface bits, and
    // then points at tables on this test's stack.
    Material source = *rgp_defaultMaterial;
    source.stateBitsTable = bits;
    source.stateBitsCount = 2;
    source.textureTable = textures;
    source.textureCount = 1;
    source.constantTable = constants;
    source.constantCount = 1;
    source.sortKey = 40;

    Material *copy = Material_Duplicate(&source, "ui_copy");
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("ui_copy", copy->name);
    EXPECT_EQ(40, copy->sortKey);
    // Different addresses with equal contents show a deep copy; shared tables would dangle once
    // the source's arrays went out of scope.
    ASSERT_NE(bits, copy->stateBitsTable);
    EXPECT_EQ(0, memcmp(bits, copy->stateBitsTable, sizeof(bits)));
    ASSERT_NE(textures, copy->textureTable);
    EXPECT_EQ(77u, copy->textureTable[0].nameHash);
    ASSERT_NE(constants, copy->constantTable);
    EXPECT_EQ(0.5f, copy->constantTable[0].literal[0]);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(copy) % 32);

    const uint16_t slot = copy->hashIndex;
    // Masks out the eleven bits of the list place, since the other bits of drawSurf are no part of
    // this check.
    const uint64_t index = copy->drawSurf & ((uint64_t)0x7FF << 33);
    source.sortKey = 50;
    // Clears the flag raised by the first duplicate, so the check below can only pass if the
    // repeat raises it again.
    Material_ConsumeMaterialsChanged();
    EXPECT_EQ(copy, Material_Duplicate(&source, "ui_copy"));
    EXPECT_EQ(50, copy->sortKey);
    EXPECT_STREQ("ui_copy", copy->name);
    // Its slot and list place stay its own, not the source's.
    EXPECT_EQ(slot, copy->hashIndex);
    EXPECT_EQ(index, copy->drawSurf & ((uint64_t)0x7FF << 33));
    EXPECT_TRUE(Material_ConsumeMaterialsChanged());
    // The default and one "ui_copy": overwriting in place must not register the name again.
    EXPECT_EQ(2, Material_RegisteredCount());
}

TEST_F(MaterialRegistryTest, EnumerationVisitsEveryRegisteredMaterial)
{
    for (const char *name : {"$default", "wall", "Wall"})
        ASSERT_NE(nullptr, Material_Register(name, 0));
    // Has no file, but its copy of the default is registered and so has to be visited as the
    // fourth material.
    Material_Register("missing", 0);
    std::set<std::string> seen;
    // The callback is a plain function, so the set travels through the data pointer, which must be
    // of exactly this type.
    R_EnumMaterials([](Material *material, void *data) { static_cast<std::set<std::string> *>(data)->insert(Material_GetName(material)); },
                    &seen);
    EXPECT_EQ((std::set<std::string>{"$default", "wall", "Wall", "missing"}), seen);
    // Material_ForEach passes no data pointer, so the counter has to be static; it is reset before
    // use because it keeps its value when the test is repeated.
    static int s_visits;
    s_visits = 0;
    Material_ForEach([](Material *) { ++s_visits; });
    EXPECT_EQ(4, s_visits);
    EXPECT_STREQ("", Material_GetName(nullptr));

    // Clearing also drops the default pointer, which would otherwise refer to a material no longer
    // registered.
    Material_ClearRegistry();
    EXPECT_EQ(0, Material_RegisteredCount());
    EXPECT_EQ(nullptr, rgp_defaultMaterial);
    EXPECT_EQ(nullptr, Material_FindLoose("wall"));
}

TEST_F(MaterialRegistryTest, ScorchSlotsTakeTheirFirstImageOrTheDefault)
{
    // Static, as rgp_terrainScorchImages still holds their addresses after
    // R_InitTerrainScorchImages() returns.
    static GfxImage defaultImage, bark, brick, named;
    defaultImage = GfxImage();
    defaultImage.name = "scorch_default";
    bark = GfxImage();
    bark.name = "scorch_bark";
    brick = GfxImage();
    brick.name = "scorch_brick";
    named = GfxImage();
    // Upper case on purpose: the metal slot below must treat this image as the default one
    // whatever its case.
    named.name = "DEFAULT";
    ASSERT_NE(nullptr, Material_Register("$default", 0));
    // The loader gives each of these names one texture of the image given here.
    static std::map<std::string, GfxImage *> s_images;
    s_images = {{"terrain_scorch_default", &defaultImage},
                {"terrain_scorch_bark", &bark},
                {"terrain_scorch_brick", &brick},
                {"terrain_scorch_metal", &named}};
    for (const auto &entry : s_images)
        g_files.insert(entry.first);
    g_files.insert("terrain_scorch_glass");   // no textures
    // Wraps FakeLoadRaw and attaches a texture when s_images knows the name. The null test matters
    // because most scorch names have no file here.
    Material_SetRawLoader([](const char *name, int track) -> Material * {
        Material *material = FakeLoadRaw(name, track);
        auto found = s_images.find(name);
        if (material && found != s_images.end())
        {
            // Each texture gets its own deque element, so the pointers given to earlier materials
            // stay good.
            g_textures.emplace_back();
            g_textures.back() = MaterialTextureDef();
            g_textures.back().u.image = found->second;
            material->textureTable = &g_textures.back();
            material->textureCount = 1;
        }
        return material;
    });
    R_InitTerrainScorchImages();
    EXPECT_EQ(&defaultImage, rgp_terrainScorchImages[0]);
    EXPECT_EQ(&bark, rgp_terrainScorchImages[1]);
    EXPECT_EQ(&brick, rgp_terrainScorchImages[2]);
    EXPECT_EQ(&defaultImage, rgp_terrainScorchImages[9]);    // glass: no texture
    EXPECT_EQ(&defaultImage, rgp_terrainScorchImages[13]);   // metal: its image is named "default"
    // "$default" has no texture in this test, so its copy has none either, and the slot falls back
    // to the image of slot 0.
    EXPECT_EQ(&defaultImage, rgp_terrainScorchImages[30]);   // tallgrass: missing, a default copy
    // No slot may stay null, including those whose material was never given a file.
    for (int type = 0; type < R_TERRAIN_SCORCH_COUNT; ++type)
        EXPECT_NE(nullptr, rgp_terrainScorchImages[type]) << type;
}

// Calls the command function directly, without the command system's dispatch, so each line has to
// be tokenized first.
TEST_F(MaterialRegistryTest, ReloadCommandTellsItsUsageAndUnknownNames)
{
    ASSERT_NE(nullptr, Material_Register("$default", 0));
    struct Case
    {
        const char *line;
        const char *printed;
    };
    // One argument is required: none and two both print the usage, while a single unknown name
    // gets as far as the lookup.
    const Case cases[] = {
        {"reloadmaterialtextures", "Usage: reloadmaterialtextures <materialname>\n"},
        {"reloadmaterialtextures a b", "Usage: reloadmaterialtextures <materialname>\n"},
        {"reloadmaterialtextures nothing_here",
         "ReloadMaterialTextures: Material 'nothing_here' is not currently loaded.\n"},
    };
    for (const Case &c : cases)
    {
        testconsole::g_console.clear();
        // The command reads its arguments from the tokenized line, so this must come before the
        // call, and each tokenize is paired with its end afterwards.
        Cmd_TokenizeString(c.line);
        R_ReloadMaterialTextures_f();
        Cmd_EndTokenizedString();
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.printed)) << c.line << "\n"
                                                                            << testconsole::g_console;
    }
    // A registered material without file images reloads nothing and says nothing.
    testconsole::g_console.clear();
    Cmd_TokenizeString("reloadmaterialtextures $default");
    R_ReloadMaterialTextures_f();
    Cmd_EndTokenizedString();
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("not currently loaded"));
}
} // namespace
