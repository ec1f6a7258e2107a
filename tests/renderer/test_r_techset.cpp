// Technique types, technique-set files and the registries of sets and
// techniques.
#include "tests/renderer/r_techset_test.h"
#include "tests/support/test_errors.h"

using rtechsettest::g_loads;

namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own. A test
// writes a set file with Put, registers it by name, then looks at the returned set, at the load
// counts in g_loads and at the console text. The counts of sets and techniques asserted below
// start from zero, so both registries have to be empty when a test begins.
class TechsetFileTest : public rtechsettest::TechsetTest
{
};

TEST(TechniqueTypeTest, LabelsAndLogNamesFollowTheTable)
{
    struct Case
    {
        const char *label;
        // Used twice: as the result expected for the label and as the input to the log-name
        // lookup. A label that is not found gives TECHNIQUE_COUNT, which has a log name of its
        // own, so the misses go through both checks like the hits.
        int techType;
        const char *logName;
    };
    const Case cases[] = {
        {"\"depth prepass\"", 0, "TECHNIQUE_DEPTH_PREPASS"},
        {"\"lit\"", TECHNIQUE_LIT, "TECHNIQUE_LIT"},
        {"\"lit sun shadow\"", 12, "TECHNIQUE_LIT_SUN_SHADOW"},
        {"\"light spot shadow charred\"", 48, "TECHNIQUE_LIGHT_SPOT_SHADOW_CHARRED"},
        {"\"solid wireframe\"", 53, "TECHNIQUE_WIREFRAME_SOLID"},
        {"\"debug bumpmap instanced\"", 58, "TECHNIQUE_DEBUG_BUMPMAP_INSTANCED"},
        {"lit", TECHNIQUE_COUNT, "TECHNIQUE_COUNT"},          // the quotes belong to the label
        {"\"Lit\"", TECHNIQUE_COUNT, "TECHNIQUE_COUNT"},      // and so does the case
        {"\"lit \"", TECHNIQUE_COUNT, "TECHNIQUE_COUNT"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.techType, Material_TechniqueTypeForLabel(c.label)) << c.label;
        EXPECT_STREQ(c.logName, Material_TechniqueTypeLogName(c.techType)) << c.label;
    }
    // Values outside the table get the same text as TECHNIQUE_COUNT, so a caller may log a failed
    // lookup without testing it first.
    EXPECT_STREQ("TECHNIQUE_COUNT", Material_TechniqueTypeLogName(TECHNIQUE_NONE));
    EXPECT_STREQ("TECHNIQUE_COUNT", Material_TechniqueTypeLogName(-1));
    // The types not loaded are 49 to 52 and 54. 53, "solid wireframe", lies between them and is
    // loaded, so this cannot be written as one range.
    for (int techType = 0; techType < TECHNIQUE_COUNT; ++techType)
        EXPECT_EQ(techType != 49 && techType != 50 && techType != 51 && techType != 52 && techType != 54,
                  Material_IsTechniqueTypeLoaded(techType))
            << techType;
}

TEST_F(TechsetFileTest, LabelsBeforeOneNameShareItsTechnique)
{
    // Sharing comes about in two ways here: "lit" and "lit sun" are stacked before one name, while
    // "emissive" names l_lit again in a statement of its own.
    Put("shared", "// comments are skipped\n"
                  "\"lit\":\n\"lit sun\": l_lit;\n"
                  "\"unlit\": l_unlit;\n"
                  "\"emissive\": l_lit;\n");
    TechniqueSet *set = Material_RegisterTechniqueSet("shared");
    ASSERT_NE(nullptr, set);
    EXPECT_STREQ("shared", set->name);
    EXPECT_EQ(0, set->worldVertFormat);
    // A newly registered set stands for itself until a remap finds it a variant.
    EXPECT_EQ(set, set->remappedTechniqueSet);
    ASSERT_NE(nullptr, set->techniques[TECHNIQUE_LIT]);
    EXPECT_STREQ("l_lit", set->techniques[TECHNIQUE_LIT]->name);
    // Slot 10 is "lit sun", the second label of the stack.
    EXPECT_EQ(set->techniques[TECHNIQUE_LIT], set->techniques[10]);
    EXPECT_EQ(set->techniques[TECHNIQUE_LIT], set->techniques[TECHNIQUE_EMISSIVE]);
    ASSERT_NE(nullptr, set->techniques[TECHNIQUE_UNLIT]);
    EXPECT_STREQ("l_unlit", set->techniques[TECHNIQUE_UNLIT]->name);
    // Four labels fill four slots: lit, lit sun, unlit and emissive. Every slot the file does not
    // mention has to stay null.
    int filled = 0;
    for (MaterialTechnique *technique : set->techniques)
        filled += technique != nullptr;
    EXPECT_EQ(4, filled);
    // One load per technique: the registry gives the second use back.
    EXPECT_EQ(1, g_loads["l_lit"]);
    EXPECT_EQ(2, Material_TechniqueCount());
    // Names compare without regard to case; the set is not read again.
    EXPECT_EQ(set, Material_RegisterTechniqueSet("SHARED"));
    EXPECT_EQ(set, Material_FindTechniqueSetLoose("Shared", false));
    EXPECT_EQ(1, Material_TechniqueSetCount());
}

TEST_F(TechsetFileTest, LabelsOfTypesNotLoadedRegisterNothingAndTheSetStillLoads)
{
    // The first statement names only types that are not loaded, so its technique is never needed.
    // The second puts such a type, 49, beside "unlit", which is loaded.
    Put("preview", "\"fakelight normal\": \"fakelight view\": \"sunlight preview\": \"case texture\":\n"
                   "\"shaded wireframe\": l_preview;\n"
                   "\"fakelight normal\": \"unlit\": l_unlit;\n");
    TechniqueSet *set = Material_RegisterTechniqueSet("preview");
    ASSERT_NE(nullptr, set);
    // count() is used because indexing the map would add an entry. No entry at all means the
    // loader was never asked for this name.
    EXPECT_EQ(0u, g_loads.count("l_preview"));
    // A loaded label beside one that is not: both slots get the technique.
    ASSERT_NE(nullptr, set->techniques[TECHNIQUE_UNLIT]);
    EXPECT_EQ(set->techniques[TECHNIQUE_UNLIT], set->techniques[49]);
    for (int techType : {50, 51, 52, 54})
        EXPECT_EQ(nullptr, set->techniques[techType]) << techType;
}

TEST_F(TechsetFileTest, EveryLabelBeforeOneNameFillsEverySlot)
{
    std::string text;
    const char *labels[TECHNIQUE_COUNT];
    int count = 0;
    // Every label of the table, found back through the lookup.
    const char *const known[] = {
        "depth prepass", "build floatz", "build shadowmap depth", "build shadowmap color", "unlit", "emissive",
        "emissive shadow", "emissive reflected", "lit", "lit fade", "lit sun", "lit sun fade", "lit sun shadow",
        "lit sun shadow fade", "lit spot", "lit spot fade", "lit spot shadow", "lit spot shadow fade", "lit omni",
        "lit omni fade", "lit omni shadow", "lit omni shadow fade", "lit charred", "lit fade charred",
        "lit sun charred", "lit sun fade charred", "lit sun shadow charred", "lit sun shadow fade charred",
        "lit spot charred", "lit spot fade charred", "lit spot shadow charred", "lit spot shadow fade charred",
        "lit omni charred", "lit omni fade charred", "lit omni shadow charred", "lit omni shadow fade charred",
        "lit instanced", "lit instanced sun", "lit instanced sun shadow", "lit instanced spot",
        "lit instanced spot shadow", "lit instanced omni", "lit instanced omni shadow", "light spot", "light omni",
        "light spot shadow", "light spot charred", "light omni charred", "light spot shadow charred",
        "fakelight normal", "fakelight view", "sunlight preview", "case texture", "solid wireframe",
        "shaded wireframe", "shadowcookie caster", "shadowcookie receiver", "debug bumpmap",
        "debug bumpmap instanced"};
    static_assert(sizeof(known) / sizeof(known[0]) == TECHNIQUE_COUNT, "every label");
    for (const char *label : known)
    {
        labels[count++] = label;
        text += std::string("\"") + label + "\":\n";
        EXPECT_EQ(count - 1, Material_TechniqueTypeForLabel(("\"" + std::string(label) + "\"").c_str())) << label;
    }
    // The file is one run of 59 labels before a single name, the longest run accepted. The test of
    // faulty files goes one label further.
    Put("all", text + "l_all;\n");
    TechniqueSet *set = Material_RegisterTechniqueSet("all");
    ASSERT_NE(nullptr, set);
    // Equality with slot 0 would also hold if every slot were null; the check after the loop rules
    // that out.
    for (int techType = 0; techType < TECHNIQUE_COUNT; ++techType)
        EXPECT_EQ(set->techniques[0], set->techniques[techType]) << labels[techType];
    EXPECT_NE(nullptr, set->techniques[0]);
}

TEST_F(TechsetFileTest, AFaultyFileIsRefusedWithItsMessage)
{
    // TECHNIQUE_COUNT is 59, so this makes 60 labels. All of them are "lit", which shows that the
    // length of the run is limited and not the number of different types.
    std::string sixtyLabels;
    for (int i = 0; i < TECHNIQUE_COUNT + 1; ++i)
        sixtyLabels += "\"lit\":\n";
    struct Case
    {
        const char *name;
        std::string text;
        const char *message;
    };
    // Each text breaks the form label, colon, name, semicolon at one place, or names something
    // that cannot be found. The unknown label stands on the second line so that the reported line
    // number is tested too. A quote left open takes in the rest of the text, newline included,
    // which is why that message ends in the middle of a line.
    const Case cases[] = {
        {"unknown_label", "\"unlit\": a;\n\"lit bright\": b;\n",
         "File techsets/unknown_label.techset, line 2: Unknown technique type '\"lit bright\"'\n"},
        {"no_label", "l_lit;\n", "Unknown technique type 'l_lit'\n"},
        {"no_colon", "\"lit\" l_lit;\n", "MatchToken: got 'l_lit', expected ':'\n"},
        {"no_semicolon", "\"lit\": l_lit\n\"unlit\": l_unlit;\n", "MatchToken: got '\"unlit\"', expected ';'\n"},
        {"too_many_labels", sixtyLabels + "l_lit;\n", "Too many labels in technique set\n"},
        {"unregistered", "\"unlit\": l_unlit;\n\"lit\": missing_lit;\n", "Couldn't register technique 'missing_lit'\n"},
        {"open_quote", "\"lit: l_lit;\n", "Unknown technique type '\"lit: l_lit;\n'"},
    };
    for (const Case &c : cases)
    {
        Put(c.name, c.text);
        // Cleared for each case, or a message left by an earlier one could satisfy the check.
        testconsole::g_console.clear();
        EXPECT_EQ(nullptr, Material_RegisterTechniqueSet(c.name)) << c.name;
        EXPECT_TRUE(Printed(std::string("^1ERROR: ")) && Printed(c.message)) << c.name << ": " << testconsole::g_console;
        // Two of the files have a good "unlit" statement before the fault. A set filled that far
        // must not stay in the registry, where a later lookup would find it half made.
        EXPECT_EQ(nullptr, Material_FindTechniqueSetLoose(c.name, false)) << c.name;
    }
    EXPECT_EQ(0, Material_TechniqueSetCount());

    testconsole::g_console.clear();
    // Registering gives null for a missing file and does not turn to the default set; that is left
    // to the lookup tested next.
    EXPECT_EQ(nullptr, Material_RegisterTechniqueSet("absent"));
    EXPECT_TRUE(Printed("ERROR: Couldn't open techniqueSet 'absent'\n")) << testconsole::g_console;
}

TEST_F(TechsetFileTest, AMissingSetFallsBackToDefaultOnlyWhenAsked)
{
    Put("default", "\"unlit\": l_default;\n");
    EXPECT_EQ(nullptr, Material_FindTechniqueSetLoose("absent", false));
    EXPECT_EQ(0, Material_TechniqueSetCount());     // a lookup loads nothing
    // The default set was not registered before this call, as the count of 0 shows, so asking for
    // the fallback loads it from its file. The set returned carries its own name and not the one
    // asked for.
    TechniqueSet *fallback = Material_FindTechniqueSetLoose("absent", true);
    ASSERT_NE(nullptr, fallback);
    EXPECT_STREQ("default", fallback->name);
}

TEST_F(TechsetFileTest, TheSetAfterTheFourThousandAndNinetySixthIsRefused)
{
    for (int i = 0; i < MAX_TECHNIQUE_SETS; ++i)
    {
        const std::string name = "set" + std::to_string(i);
        // Empty text is a valid set without techniques. Parsing and inserting directly fills the
        // table without writing 4096 files.
        TechniqueSet *set = Material_ParseTechniqueSet(name.c_str(), "", 0);
        ASSERT_NE(nullptr, set);
        // Inserting returns the set passed in when its name is new to the table.
        ASSERT_EQ(set, Material_InsertTechniqueSet(set));
    }
    EXPECT_EQ(MAX_TECHNIQUE_SETS, Material_TechniqueSetCount());
    // Every name is still found in the full table, and a miss ends its probe.
    EXPECT_NE(nullptr, Material_FindTechniqueSetLoose("set4095", false));
    EXPECT_EQ(nullptr, Material_FindTechniqueSetLoose("one_more", false));
    // The file exists and is sound, so the error can only come from the full table and not from a
    // failed load.
    Put("one_more", "\"unlit\": l_unlit;\n");
    testerrors::Raised raised = testerrors::RaiseOf([] { Material_RegisterTechniqueSet("one_more"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("More than 4096 technique sets in use")) << raised.message;
    EXPECT_EQ(MAX_TECHNIQUE_SETS, Material_TechniqueSetCount());
}

TEST_F(TechsetFileTest, TheTechniqueCountIsSharedByBothRenderersUpTo16383)
{
    // The second registration uses the same name for the other renderer. It gives a different
    // technique and takes a second place in the common count.
    MaterialTechnique *first = Material_RegisterTechnique(0, "t_same");
    MaterialTechnique *second = Material_RegisterTechnique(1, "t_same");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);       // one table per renderer
    EXPECT_EQ(first, Material_RegisterTechnique(0, "T_SAME"));
    // Only renderers 0 and 1 exist here. A renderer out of range and a name the loader cannot
    // supply both give null, and neither adds to the count of 2.
    EXPECT_EQ(nullptr, Material_RegisterTechnique(2, "t_same"));
    EXPECT_EQ(nullptr, Material_RegisterTechnique(0, "missing_one"));
    EXPECT_EQ(2, Material_TechniqueCount());
    // Starts at 2 for the two techniques already held, and i & 1 takes the renderers in turn.
    // Renderer 0 ends with 8192 and renderer 1 with 8191, so neither table reaches 16383 alone;
    // only the sum does.
    for (int i = 2; i < MAX_TECHNIQUES; ++i)
        ASSERT_NE(nullptr, Material_RegisterTechnique(i & 1, ("t" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(MAX_TECHNIQUES, Material_TechniqueCount());
    EXPECT_EQ(first, Material_RegisterTechnique(0, "t_same"));     // found, not counted
    testerrors::Raised raised = testerrors::RaiseOf([] { Material_RegisterTechnique(0, "t_last"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("More than 16383 techniques in use")) << raised.message;
}
} // namespace
