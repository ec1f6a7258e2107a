// Remapping of technique sets to their variants, preloading of the
// variants, layered sets, and the sets' device objects across a lost device.
#include "tests/renderer/r_techset_test.h"
#include "tests/support/test_errors.h"

namespace
{
// Adds nothing to the shared fixture. The tests register variants of a set by name, change a dvar
// or the shadow-map setting, run the remap and look at remappedTechniqueSet. Preloading would
// register variants by itself, so tests that depend on a variant being absent switch it off first.
class TechsetRemapTest : public rtechsettest::TechsetTest
{
};

TEST(TechsetRemapNameTest, FeatureTokensDropAndShadowTokensSwap)
{
    struct Case
    {
        const char *name;
        uint32_t featureFlags;
        // Either 0x80, which writes the shadow token as "sm", or 0x100, which writes it as "hsm",
        // whichever of the two the name had before.
        uint32_t shadowVariant;
        const char *remapped;
    };
    // Every row has both shadow bits, 0x180, in its flags; each further bit drops one kind of
    // token. 0x194 is 0x180 + 0x10 + 0x4: 0x10 drops "n0" and 0x4 drops "s0", so "l_sm_r0c0n0s0"
    // with variant 0x100 becomes "l_hsm_r0c0". The digit does not matter and every layer is
    // treated alike: 0x4 takes both "s1" tokens out of "l_sm_a0c0s1_b1c1s1".
    const Case cases[] = {
        {"l_sm_r0c0n0s0", 0x180, 0x80, "l_sm_r0c0n0s0"},
        {"l_sm_r0c0n0s0", 0x180, 0x100, "l_hsm_r0c0n0s0"},
        {"l_hsm_r0c0n0s0", 0x180, 0x80, "l_sm_r0c0n0s0"},
        {"l_sm_r0c0n0s0", 0x184, 0x80, "l_sm_r0c0n0"},
        {"l_sm_r0c0n0s0", 0x194, 0x100, "l_hsm_r0c0"},
        {"l_sm_r0c0d0n0s0", 0x188, 0x80, "l_sm_r0c0n0s0"},
        {"l_sm_a0c0s1_b1c1s1", 0x184, 0x80, "l_sm_a0c0_b1c1"},
        {"mc_l_sm_zfeather_outdoor_t0c0", 0x183, 0x80, "mc_l_sm_t0c0"},
        {"mc_l_sm_zfeather_outdoor_t0c0", 0x180, 0x80, "mc_l_sm_zfeather_outdoor_t0c0"},
        {"w_twk_r0c0", 0x1A0, 0x80, "w_r0c0"},
        {"s10c0", 0x184, 0x80, "s10c0"},       // "s10" is no feature token
        {"a__b_", 0x1BF, 0x100, "a__b_"},       // empty tokens keep their underscores
        {"sms0", 0x184, 0x80, "sms0"},          // "sms0" is one token: no split before a digit
    };
    for (const Case &c : cases)
    {
        // One byte more than the longest name, for the terminator.
        char out[TECHSET_NAME_MAX + 1];
        EXPECT_TRUE(Material_RemapTechniqueSetName(c.name, out, c.featureFlags, c.shadowVariant)) << c.name;
        EXPECT_STREQ(c.remapped, out) << c.name << " with " << std::hex << c.featureFlags;
    }
}

TEST(TechsetRemapNameTest, ANameThatGrowsPast63CharactersIsAnError)
{
    // Exactly at the limit and without a token to swap, so it is copied unchanged.
    const std::string fits(63, 'x');
    char out[TECHSET_NAME_MAX + 1];
    EXPECT_TRUE(Material_RemapTechniqueSetName(fits.c_str(), out, 0x180, 0x100));
    EXPECT_EQ(fits, out);
    // 60 characters and "_sm" make 63, which fits. Swapping in "_hsm" makes 64, so the input is
    // legal and only the result is too long.
    const std::string grows = std::string(60, 'x') + "_sm";
    testerrors::Raised raised =
        testerrors::RaiseOf([&] { Material_RemapTechniqueSetName(grows.c_str(), out, 0x180, 0x100); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Can't extend techset name '" + std::string(60, 'x') +
                                                     "' with '_hsm'; would exceed 63 chars"))
        << raised.message;
}

TEST_F(TechsetRemapTest, SetsPointAtTheRegisteredVariantOfTheCurrentSettings)
{
    // With preloading on, registering the first set could bring in more variants, and the cases
    // below that count on an unregistered name would no longer hold.
    Material_SetTechniqueSetPreload(false);
    for (const char *name : {"l_sm_r0c0n0s0", "l_hsm_r0c0n0s0", "l_sm_r0c0n0", "l_sm_r0c0s0"})
        Put(name, "\"unlit\": l_unlit;\n");
    TechniqueSet *full = Material_RegisterTechniqueSet("l_sm_r0c0n0s0");
    TechniqueSet *hardware = Material_RegisterTechniqueSet("l_hsm_r0c0n0s0");
    TechniqueSet *noSpecular = Material_RegisterTechniqueSet("l_sm_r0c0n0");
    ASSERT_TRUE(full && hardware && noSpecular);
    EXPECT_EQ(3, Material_TechniqueSetCount());

    Material_RemapTechniqueSets();
    EXPECT_EQ(full, full->remappedTechniqueSet);
    EXPECT_EQ(full, hardware->remappedTechniqueSet);         // without hardware shadow maps "hsm" is "sm"
    EXPECT_EQ(full, Material_FindTechniqueSetLoose("l_sm_r0c0n0s0", false));

    r_dx.shadowMap.hardwareShadowMaps = true;
    Material_RemapTechniqueSets();
    EXPECT_EQ(hardware, full->remappedTechniqueSet);
    EXPECT_EQ(noSpecular, noSpecular->remappedTechniqueSet);  // "l_hsm_r0c0n0" is not registered

    r_dx.shadowMap.hardwareShadowMaps = false;
    // With specular off "s0" is dropped, so "l_sm_r0c0n0s0" leads to "l_sm_r0c0n0", which is
    // registered.
    Dvar_SetBool(r_specular, false);
    Material_RemapTechniqueSets();
    EXPECT_EQ(noSpecular, full->remappedTechniqueSet);
    EXPECT_EQ(noSpecular, noSpecular->remappedTechniqueSet);

    // Normal maps off as well: "l_sm_r0c0" is not registered, so the set draws itself.
    Dvar_SetBool(r_normal, false);
    Material_RemapTechniqueSets();
    // Only the exact name counts. The set does not settle for "l_sm_r0c0n0", although that is
    // registered and nearer to the settings.
    EXPECT_EQ(full, full->remappedTechniqueSet);
}

TEST_F(TechsetRemapTest, TheRemapRunsWhenADvarChangesOrASetWasLoaded)
{
    Material_SetTechniqueSetPreload(false);
    Put("l_sm_r0c0n0s0", "\"unlit\": l_unlit;\n");
    Put("l_sm_r0c0n0", "\"unlit\": l_unlit;\n");
    Put("unrelated", "\"unlit\": l_unlit;\n");
    TechniqueSet *full = Material_RegisterTechniqueSet("l_sm_r0c0n0s0");
    TechniqueSet *noSpecular = Material_RegisterTechniqueSet("l_sm_r0c0n0");
    ASSERT_TRUE(full && noSpecular);
    Dvar_SetBool(r_specular, false);
    Material_RemapTechniqueSets();
    ASSERT_EQ(noSpecular, full->remappedTechniqueSet);

    // A remap that runs recomputes the pointer; one that does not leaves this mark.
    full->remappedTechniqueSet = full;
    // Nothing has changed since the last remap, so this call returns without touching the mark.
    Material_RemapTechniqueSets();
    EXPECT_EQ(full, full->remappedTechniqueSet);

    // The new set shares no name part with the marked one. Loading any set is enough, because it
    // might be the variant another set was waiting for.
    ASSERT_NE(nullptr, Material_RegisterTechniqueSet("unrelated"));
    Material_RemapTechniqueSets();
    EXPECT_EQ(noSpecular, full->remappedTechniqueSet);

    // Zones that finished loading force one as well.
    full->remappedTechniqueSet = full;
    // The remap above has used up the loaded set, so the mark survives again until the assets are
    // reported as changed.
    Material_RemapTechniqueSets();
    EXPECT_EQ(full, full->remappedTechniqueSet);
    R_SetAssetsChanged();
    Material_RemapTechniqueSets();
    EXPECT_EQ(noSpecular, full->remappedTechniqueSet);

    // No set is loaded and no asset change is reported in between, so the dvar alone makes this
    // remap run.
    Dvar_SetBool(r_specular, true);
    Material_RemapTechniqueSets();
    EXPECT_EQ(full, full->remappedTechniqueSet);
}

TEST_F(TechsetRemapTest, RegisteringASetPreloadsTheVariantsWhoseFilesExist)
{
    // "l_hsm_r0c0" differs from the registered name in its shadow token and in both dropped
    // tokens. It must be found although the names in between, "l_sm_r0c0" and "l_hsm_r0c0n0", have
    // no file.
    for (const char *name : {"l_sm_r0c0n0s0", "l_hsm_r0c0n0s0", "l_sm_r0c0n0", "l_hsm_r0c0", "l_sm_r0c0s0"})
        Put(name, "\"unlit\": l_unlit;\n");
    Put("l_sm_r0c0n1s0", "\"unlit\": l_unlit;\n");     // not a variant: n0 is dropped, never renamed
    ASSERT_NE(nullptr, Material_RegisterTechniqueSet("l_sm_r0c0n0s0"));
    for (const char *name : {"l_hsm_r0c0n0s0", "l_sm_r0c0n0", "l_hsm_r0c0", "l_sm_r0c0s0"})
        EXPECT_NE(nullptr, Material_FindTechniqueSetLoose(name, false)) << name;
    EXPECT_EQ(nullptr, Material_FindTechniqueSetLoose("l_sm_r0c0n1s0", false));
    // The set itself and its four variants; the "n1" file was never read.
    EXPECT_EQ(5, Material_TechniqueSetCount());
    // The variants without a file are passed over quietly.
    EXPECT_FALSE(Printed("Couldn't open")) << testconsole::g_console;

    // The files are still there and only the registry is emptied, so the count of 1 below is due
    // to the preload switch alone.
    Material_ClearTechniqueSets();
    Material_SetTechniqueSetPreload(false);
    ASSERT_NE(nullptr, Material_RegisterTechniqueSet("l_sm_r0c0n0s0"));
    EXPECT_EQ(1, Material_TechniqueSetCount());
}

// A variant whose technique raises an error while it preloads: the error
// reaches the caller, and the next set registered still preloads its own.
MaterialTechnique *RaisingLoad(const char *name, int renderer)
{
    // The error unwinds from inside the loader, so the preload, the parse and the registration
    // that led here never reach their ends. Whatever they would have reset on the way out stays as
    // it was.
    if (strcmp(name, "raising") == 0)
        Com_Error(ERR_DROP, "technique '%s' raised", name);
    return rtechsettest::FakeLoad(name, renderer);
}

TEST_F(TechsetRemapTest, AnErrorWhilePreloadingLeavesLaterPreloadsWorking)
{
    Material_SetTechniqueLoader(RaisingLoad);
    // Only the variant's file names the raising technique. The set itself loads without trouble,
    // which places the error in the preload.
    Put("l_sm_r0c0s0", "\"unlit\": l_unlit;\n");
    Put("l_sm_r0c0", "\"unlit\": raising;\n");
    testerrors::Raised raised = testerrors::RaiseOf([] { Material_RegisterTechniqueSet("l_sm_r0c0s0"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("technique 'raising' raised")) << raised.message;
    // What the error clean-up does: the parse and the set file the error
    // unwound past are given back.
    Com_ResetParseSessions();
    Hunk_ClearTempMemory();

    // These names are new to the registry, so the preload has real work to do.
    Put("l_sm_t0c0s0", "\"unlit\": l_unlit;\n");
    Put("l_sm_t0c0", "\"unlit\": l_unlit;\n");
    ASSERT_NE(nullptr, Material_RegisterTechniqueSet("l_sm_t0c0s0"));
    // A lookup without fallback loads nothing, so this set can be here only because the preload
    // registered it.
    EXPECT_NE(nullptr, Material_FindTechniqueSetLoose("l_sm_t0c0", false));
}

// What the layer materials of these tests are: a name and the name of their
// technique set (the name first, where Material_GetName reads it).
struct LayerMaterial
{
    const char *name;
    const char *techniqueSet;
};

const char *LayerSetName(const Material *material)
{
    // Valid only for materials that are really a LayerMaterial behind a cast, as all of those in
    // the layered tests are.
    return reinterpret_cast<const LayerMaterial *>(material)->techniqueSet;
}

TEST_F(TechsetRemapTest, LayerableSetsAreFoundByNameWithTheirWorldPrefix)
{
    const int count = Material_LayeredTechniqueSetEntryCount();
    // The entries are stored without their world prefix. The lookup insists on "w_" or "wc_" and
    // strips it, so the bare name is a miss. Getting the same index back for each entry also
    // proves that no name occurs twice.
    ASSERT_EQ(57, count);
    for (int entry = 0; entry < count; ++entry)
    {
        const std::string name = Material_LayeredTechniqueSetEntryName(entry);
        EXPECT_EQ(entry, Material_FindLayeredTechniqueSetEntry(("w_" + name).c_str())) << name;
        EXPECT_EQ(entry, Material_FindLayeredTechniqueSetEntry(("wc_" + name).c_str())) << name;
        EXPECT_EQ(-1, Material_FindLayeredTechniqueSetEntry(name.c_str())) << name;
    }
    // The match is exact: "b0c0d0n0s0" is an entry, but the same tokens with "d0" at the end are
    // not. A wrong prefix and an empty name miss as well.
    for (const char *name : {"w_l_sm_a0c0_sco", "w_l_sm_b0c0n0s0d0", "w_unlit", "w_L_SM_B0C0", "x_l_sm_b0c0", ""})
        EXPECT_EQ(-1, Material_FindLayeredTechniqueSetEntry(name)) << name;
    EXPECT_NE(-1, Material_FindLayeredTechniqueSetEntry("wc_l_sm_t0c0d0n0s0_sco"));
    EXPECT_NE(-1, Material_FindLayeredTechniqueSetEntry("w_unlit_multiply"));
}

TEST_F(TechsetRemapTest, LayeredSetsAreNamedFromTheirLayersWithTheirVertexFormat)
{
    Material_SetLayerTechniqueSetNameSource(LayerSetName);
    struct Case
    {
        std::vector<const char *> sets;
        const char *name;
        int worldVertFormat;
    };
    // The first layer loses its world prefix. Each later one adds only what follows "l_sm_", with
    // its digits replaced by the layer's index: "w_l_sm_b0c0n0" as third layer becomes "_b2c2n2".
    // A "_sco" ending keeps its place after its layer. The vertex format does not follow from the
    // number of layers alone: the two rows with two layers give 1 and 2.
    const Case cases[] = {
        {{"w_l_sm_r0c0n0", "w_l_sm_t0c0", "w_l_sm_b0c0n0"}, "l_sm_r0c0n0_t1c1_b2c2n2", 4},
        {{"w_l_sm_a0c0", "wc_l_sm_b0c0_sco"}, "l_sm_a0c0_b1c1_sco", 1},
        {{"w_l_sm_a0c0n0", "w_l_sm_b0c0d0n0s0"}, "l_sm_a0c0n0_b1c1d1n1s1", 2},
        {{"w_unlit_multiply", "w_unlit_multiply", "w_unlit_multiply", "w_unlit_multiply"}, "m0c0_m1c1_m2c2_m3c3",
         6},
        {{"w_l_sm_r0c0n0", "w_l_sm_r0c0n0", "w_l_sm_r0c0n0", "w_l_sm_r0c0n0", "w_l_sm_r0c0"},
         "l_sm_r0c0n0_r1c1n1_r2c2n2_r3c3n3_r4c4", 12},
    };
    for (const Case &c : cases)
    {
        // The combined name is registered like any other set, so a file of that name has to exist.
        Put(c.name, "\"unlit\": l_unlit;\n");
        std::vector<LayerMaterial> layers;
        for (const char *set : c.sets)
            layers.push_back({"wc/layer", set});
        // Pointers are taken only once all layers are in place, since a push_back that makes the
        // vector grow would move the layers and leave earlier pointers dangling.
        std::vector<Material *> materials;
        for (LayerMaterial &layer : layers)
            materials.push_back(reinterpret_cast<Material *>(&layer));
        TechniqueSet *set = Material_BuildLayeredTechniqueSet(materials.data(), (int)materials.size());
        ASSERT_NE(nullptr, set) << c.name << ": " << testconsole::g_console;
        EXPECT_STREQ(c.name, set->name);
        EXPECT_EQ(c.worldVertFormat, set->worldVertFormat) << c.name;
    }
}

TEST_F(TechsetRemapTest, ALayeredSetThatCannotBeMadeFailsThatMaterialOnly)
{
    Material_SetLayerTechniqueSetNameSource(LayerSetName);
    Put("default", "\"unlit\": l_default;\n");
    LayerMaterial rock = {"wc/rock", "w_l_sm_r0c0n0"};
    LayerMaterial glass = {"wc/glass", "w_glass"};
    LayerMaterial sco = {"wc/moss", "w_l_sm_b0c0d0n0s0_sco"};

    // The first layer is usable, so one unsuitable layer is enough to turn the whole material over
    // to the default set.
    Material *unlayerable[] = {reinterpret_cast<Material *>(&rock), reinterpret_cast<Material *>(&glass)};
    TechniqueSet *fallback = Material_BuildLayeredTechniqueSet(unlayerable, 2);
    ASSERT_NE(nullptr, fallback);
    EXPECT_STREQ("default", fallback->name);
    EXPECT_TRUE(Printed("Material 'wc/glass' uses technique set 'w_glass' which cannot be used in a layered "
                        "material; using default instead.  Recompile the bsp to fix.\n"))
        << testconsole::g_console;

    testconsole::g_console.clear();
    // Both layers are allowed here, but no file exists for their combination. That gives null and
    // not the default set, and the message lists the materials from the first layer on.
    Material *unregistered[] = {reinterpret_cast<Material *>(&rock), reinterpret_cast<Material *>(&sco)};
    EXPECT_EQ(nullptr, Material_BuildLayeredTechniqueSet(unregistered, 2));
    EXPECT_TRUE(Printed("Cannot create technique set. The offending 2-layer combination is:\nwc/rock\nwc/moss\n"))
        << testconsole::g_console;

    testconsole::g_console.clear();
    // The first layer takes 19 characters and each later one 15, so four layers already make 64,
    // one past the limit. That is why the message shows a name of four layers although five were
    // passed.
    Material *tooLong[] = {reinterpret_cast<Material *>(&sco), reinterpret_cast<Material *>(&sco),
                           reinterpret_cast<Material *>(&sco), reinterpret_cast<Material *>(&sco),
                           reinterpret_cast<Material *>(&sco)};
    // The code of -1 shows that nothing was raised: the caller gets null and can go on with its
    // other materials.
    testerrors::Raised raised = testerrors::RaiseOf([&] { EXPECT_EQ(nullptr, Material_BuildLayeredTechniqueSet(tooLong, 5)); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    EXPECT_TRUE(Printed("technique set name l_sm_b0c0d0n0s0_sco_b1c1d1n1s1_sco_b2c2d2n2s2_sco_b3c3d3n3s3_sco "
                        "is too long"))
        << testconsole::g_console;
    // The array holds five pointers, so a count of 6 has to be turned down before a sixth layer is
    // read. A single layer gives null too.
    EXPECT_EQ(nullptr, Material_BuildLayeredTechniqueSet(tooLong, 6));
    EXPECT_EQ(nullptr, Material_BuildLayeredTechniqueSet(tooLong, 1));
}

TEST_F(TechsetRemapTest, ALostDeviceReleasesEveryPassObjectAndTheRecoveryMakesThemAgain)
{
    Start();
    // Set before the sets are registered, because registration is what makes the fake techniques.
    rtechsettest::g_withDeviceObjects = true;
    // Both sets use l_shared, so the two files give three techniques and not four.
    Put("one", "\"unlit\": l_shared;\n\"lit\": l_one;\n");
    Put("two", "\"unlit\": l_shared;\n\"emissive\": l_two;\n");
    TechniqueSet *one = Material_RegisterTechniqueSet("one");
    TechniqueSet *two = Material_RegisterTechniqueSet("two");
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->techniques[TECHNIQUE_UNLIT], two->techniques[TECHNIQUE_UNLIT]);
    for (rtechsettest::FakeTechnique &fake : rtechsettest::g_techniques)
    {
        // Every fake shader is marked for the renderer in use, because the reload is expected to
        // make a program for each of them.
        fake.vertexShader.loadDef.loadForRenderer = (uint16_t)r_rendererInUse->current.integer;
        fake.pixelShader.loadDef.loadForRenderer = (uint16_t)r_rendererInUse->current.integer;
    }
    // Later counts are taken relative to this one, so objects that belong to the device itself do
    // not matter.
    const int before = faked3d::LiveObjects();
    Material_ReloadAll();
    const int created = faked3d::LiveObjects() - before;
    // Three techniques, each with its two shaders and the declarations of its routing.
    ASSERT_EQ(3u, rtechsettest::g_techniques.size());
    // Counts what the techniques point at. If this equals the device's own count, nothing was
    // created that no technique holds and could later release.
    int objects = 0;
    for (rtechsettest::FakeTechnique &fake : rtechsettest::g_techniques)
    {
        objects += (fake.vertexShader.prog != nullptr) + (fake.pixelShader.prog != nullptr);
        for (IDirect3DVertexDeclaration9 *decl : fake.vertexDecl.decls)
            objects += decl != nullptr;
    }
    EXPECT_EQ(objects, created);
    // Three techniques with two shaders each make 6; anything above that is vertex declarations.
    EXPECT_GT(created, 3 * 2);
    auto allMade = [] {
        for (rtechsettest::FakeTechnique &fake : rtechsettest::g_techniques)
        {
            if (!fake.vertexShader.prog || !fake.pixelShader.prog || !fake.vertexDecl.isLoaded)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(allMade());

    Material_ReleaseAll();
    EXPECT_EQ(before, faked3d::LiveObjects());
    for (rtechsettest::FakeTechnique &fake : rtechsettest::g_techniques)
    {
        EXPECT_EQ(nullptr, fake.vertexShader.prog) << fake.name;
        EXPECT_EQ(nullptr, fake.pixelShader.prog) << fake.name;
        EXPECT_EQ(0, fake.vertexDecl.isLoaded) << fake.name;
        for (IDirect3DVertexDeclaration9 *decl : fake.vertexDecl.decls)
            EXPECT_EQ(nullptr, decl) << fake.name;
    }
    Material_ReleaseAll();     // nothing left to release twice
    EXPECT_EQ(before, faked3d::LiveObjects());

    Material_ReloadAll();
    EXPECT_EQ(before + created, faked3d::LiveObjects());
    EXPECT_TRUE(allMade());
    Material_ReloadAll();      // nothing is made twice
    EXPECT_EQ(before + created, faked3d::LiveObjects());

    // A zone's set going away takes its objects with it.
    R_UnloadTechniqueSet(two);
    EXPECT_EQ(nullptr, two->techniques[TECHNIQUE_EMISSIVE]->passArray[0].vertexShader->prog);
    EXPECT_EQ(nullptr, one->techniques[TECHNIQUE_UNLIT]->passArray[0].pixelShader->prog);
    EXPECT_NE(nullptr, one->techniques[TECHNIQUE_LIT]->passArray[0].pixelShader->prog);
    // Clearing the registry has to release what l_one still holds, which brings the device back to
    // the count from before the first reload.
    Material_ClearTechniqueSets();
    EXPECT_EQ(before, faked3d::LiveObjects());
    EXPECT_EQ(0, Material_TechniqueSetCount());
}
} // namespace
