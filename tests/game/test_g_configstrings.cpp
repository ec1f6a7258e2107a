// Config-string registries: the ranges' first and last slots and their
// overflow, shared slots for one name, case folding by range, the transient
// sound ring and the registration rules once the level has started.
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>
#include <vector>

#include "animation/xmodel_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "game/g_local.h"
#include "server/server.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
constexpr int kInst = SCRIPTINSTANCE_SERVER;

// Every model file is missing: each name loads as a default model of its own.
int NoModelFile(const char *, void **buffer)
{
    *buffer = nullptr;
    // A negative length together with a null buffer reports the file as missing.
    return -1;
}

// NoModelFile hands out no buffer, so its partner has nothing to release.
void NoFileToFree(void *) {}

// The buffer has room for the longest config string, SV_CONFIGSTRING_SIZE - 1 characters and the
// terminator, so comparisons see the whole text.
std::string Configstring(int index)
{
    char text[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// Memory and hooks are set up once for the suite, while the registries are emptied for each test.
// Several tests also call SetUp inside a loop, so it must be able to run again with no TearDown in
// between.
class ConfigstringTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // Registered here because SetUp and the localized string test set both dvars by name.
        Dvar_RegisterBool("loc_warnings", false, 0, "");
        Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "");
        Com_InitHunkMemoryOfSize(32 * 1024 * 1024);
        XModel_SetFileHooks(NoModelFile, NoFileToFree);
    }
    static void TearDownTestSuite()
    {
        // The hooks are global, so they are taken out before another suite loads a model.
        XModel_SetFileHooks(nullptr, nullptr);
        Com_ReleaseHunkMemory();
    }

    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        SV_ClearServer();   // gives back the last case's ids before their instance goes
        ScrTest_ResetInstance(kInst);
        // The config strings of a spawned map, all empty, over this test's strings.
        SV_ResetConfigstrings();
        G_ClearModelTable();
        // While this is true, new names of every kind may be registered. The tests about late
        // names turn it off after they have registered the known ones.
        level.initializing = true;
        // Head is the oldest live slot and tail the next one to hand out. Equal values mean an
        // empty ring.
        level.soundRingHead = SOUND_RING_FIRST;
        level.soundRingTail = SOUND_RING_FIRST;
        Dvar_SetBoolByName("loc_warnings", false);
        Dvar_SetBoolByName("loc_warningsAsErrors", false);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // A jump target belongs to the case that set it and must not outlive it.
        scr_errorJump[kInst] = nullptr;
        SV_ClearServer();
    }
};

// One registry. Slot s lives at config string first + s, and slot 0 stands for no name, so a range
// of max slots holds max - 1 names.
struct RangeCase
{
    const char *name;
    int (*index)(const char *name);
    int first;
    int max;
    const char *overflow;   // the overflow text past the last slot
};

// Gives G_FindConfigstringIndex the one-argument shape the table needs, with creation switched on.
int FindEffectOrCreate(const char *name)
{
    return G_FindConfigstringIndex(name, CS_EFFECTS, MAX_EFFECTS, true, "effect");
}

// The name in an overflow text is "n" plus the range's max. The effects have a max of 196, so n1
// to n195 fill slots 1 to 195 and n196 is the one refused. The model registry raises a text of its
// own, without a name.
const RangeCase kRanges[] = {
    {"localized", G_LocalizedStringIndex, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS,
     "G_FindConfigstringIndex: overflow (381): 'n1023'"},
    {"model", G_ModelIndex, CS_MODELS, MAX_MODELS, "G_ModelIndex: overflow"},
    {"material", G_MaterialIndex, CS_MATERIALS, MAX_MATERIALS, "G_FindConfigstringIndex: overflow (2690): 'n128'"},
    {"effect", G_EffectIndex, CS_EFFECTS, MAX_EFFECTS, "G_FindConfigstringIndex: overflow (2190): 'n196'"},
    {"findconfigstring", FindEffectOrCreate, CS_EFFECTS, MAX_EFFECTS,
     "G_FindConfigstringIndex: overflow (2190): 'n196'"},
    {"shellshock", G_ShellShockIndex, CS_SHELLSHOCKS, MAX_SHELLSHOCKS,
     "G_FindConfigstringIndex: overflow (2642): 'n16'"},
    {"tag", G_TagIndex, CS_TAGS, MAX_TAGS, "G_FindConfigstringIndex: overflow (2850): 'n32'"},
    {"sound", G_SoundAliasIndexPermanent, CS_SOUND_ALIASES, SOUND_ALIAS_PERMANENT_COUNT,
     "G_FindConfigstringIndex: overflow (1934): 'n64'"},
};

// Slot 1 and slot max - 1 hold the first and the last name; one name more is
// the range's overflow, a drop error with the literal marker.
TEST_F(ConfigstringTest, EveryRangeFillsFromSlotOneToItsLastSlotThenOverflows)
{
    for (const RangeCase &c : kRanges)
    {
        SCOPED_TRACE(c.name);
        // Starts each row with empty registries. The "effect" and "findconfigstring" rows share
        // one range, so the second would otherwise find it full.
        SetUp();
        for (int slot = 1; slot < c.max; ++slot)
            ASSERT_EQ(slot, c.index(("n" + std::to_string(slot)).c_str()));
        EXPECT_EQ("n1", Configstring(c.first + 1));
        EXPECT_EQ("n" + std::to_string(c.max - 1), Configstring(c.first + c.max - 1));
        // The search for a known name comes before the check for room, so a full range still
        // answers for what it holds.
        EXPECT_EQ(1, c.index("n1")) << "found again";
        EXPECT_EQ(c.max - 1, c.index(("n" + std::to_string(c.max - 1)).c_str()));
        const testerrors::Raised raised = testerrors::RaiseOf([&] { c.index(("n" + std::to_string(c.max)).c_str()); });
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.overflow, raised.message);
        // Asked while the range is full: an empty name returns 0 before any slot is looked for, so
        // it raises no overflow.
        EXPECT_EQ(0, c.index("")) << "no name, no slot";
    }
}

TEST_F(ConfigstringTest, AModelNamedTwiceOrInAnotherCaseHasOneSlotAndOneModel)
{
    const int slot = G_ModelIndex("props/Barrel");
    ASSERT_EQ(1, slot);
    EXPECT_EQ(slot, G_ModelIndex("props/Barrel"));
    EXPECT_EQ(slot, G_ModelIndex("PROPS/barrel"));
    EXPECT_EQ(2, G_ModelIndex("props/crate"));
    EXPECT_EQ("props/barrel", Configstring(CS_MODELS + 1)) << "kept in lower case from 1413 on";
    ASSERT_NE(nullptr, G_GetModel(slot));
    // Neither file exists, yet the two names do not share one default model.
    EXPECT_NE(G_GetModel(1), G_GetModel(2));
    EXPECT_TRUE(G_ModelIndexIsNamed(slot, "props/barrel"));
    EXPECT_FALSE(G_ModelIndexIsNamed(slot, "props/crate"));
    EXPECT_FALSE(G_ModelIndexIsNamed(3, "props/barrel")) << "an empty slot";
}

// From config string 1413 on, names compare without case; below it (the
// localized strings) exactly.
TEST_F(ConfigstringTest, NamesFoldCaseFromIndex1413OnAndCompareExactlyBelow)
{
    EXPECT_EQ(1, G_LocalizedStringIndex("GAME_HELLO"));
    EXPECT_EQ(2, G_LocalizedStringIndex("game_hello"));
    EXPECT_EQ(1, G_LocalizedStringIndex("GAME_HELLO"));
    // The effect, tag, shellshock and sound ranges all start above 1413, so the second spelling
    // finds the slot of the first.
    EXPECT_EQ(1, G_EffectIndex("fx/Smoke"));
    EXPECT_EQ(1, G_EffectIndex("FX/SMOKE"));
    EXPECT_EQ(1, G_TagIndex("TAG_Origin"));
    EXPECT_EQ(1, G_TagIndex("tag_origin"));
    EXPECT_EQ(1, G_ShellShockIndex("Default"));
    EXPECT_EQ(1, G_ShellShockIndex("default"));
    EXPECT_EQ(1, G_SoundAliasIndexPermanent("Door_Open"));
    EXPECT_EQ(1, G_SoundAliasIndexPermanent("door_open"));
    // A range ending at 1412 keeps the two apart; one starting at 1413 folds.
    EXPECT_EQ(1, G_FindConfigstringIndex("Lower", 1409, 4, true, nullptr));
    EXPECT_EQ(2, G_FindConfigstringIndex("lower", 1409, 4, true, nullptr));
    // Blanks the start of the next range by hand, so slot 1 of it, config string 1414, is free for
    // the name.
    SV_SetConfigstring(1413, "");
    SV_SetConfigstring(1414, "");
    EXPECT_EQ(1, G_FindConfigstringIndex("Upper", 1413, 4, true, nullptr));
    EXPECT_EQ(1, G_FindConfigstringIndex("UPPER", 1413, 4, true, nullptr));
    // A material name is lowered before it is stored.
    EXPECT_EQ(1, G_MaterialIndex("Mtl/Rust"));
    EXPECT_EQ("mtl/rust", Configstring(CS_MATERIALS + 1));
    EXPECT_EQ(1, G_MaterialIndex("MTL/RUST"));
}

// The ring runs over slots 64 to 255 with at most 96 of them live.
TEST_F(ConfigstringTest, TheTransientSoundRingKeeps96LiveSlotsAndWrapsTo64)
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("snd_" + std::to_string(i));
    // The first 96 names take slots 64 to 159 and leave the ring at its limit with nothing
    // dropped.
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(64 + i, G_SoundAliasIndexTransient(names[i].c_str()));
    EXPECT_EQ(64, G_SoundAliasIndexTransient("SND_0")) << "live, found again without case";
    // Finding a live name moves neither end of the ring.
    EXPECT_EQ(64, level.soundRingHead);
    EXPECT_EQ(160, level.soundRingTail);

    EXPECT_EQ(160, G_SoundAliasIndexTransient(names[96].c_str()));
    EXPECT_EQ(65, level.soundRingHead) << "the 97th drops the oldest";
    // Dropping a name only moves the head past it. The text stays until the slot is handed out
    // again.
    EXPECT_EQ(names[0], Configstring(CS_SOUND_ALIASES + 64)) << "its config string stays";
    EXPECT_EQ(65, G_SoundAliasIndexTransient(names[1].c_str())) << "the second is still live";

    // These 95 names take slots 161 to 255, the end of the ring.
    for (int i = 97; i < 192; ++i)
        ASSERT_EQ(64 + i, G_SoundAliasIndexTransient(names[i].c_str()));
    EXPECT_EQ(64, G_SoundAliasIndexTransient(names[192].c_str())) << "the 193rd allocation";
    EXPECT_EQ(names[192], Configstring(CS_SOUND_ALIASES + 64));
    EXPECT_EQ(65, level.soundRingTail);
    // With 193 names handed out and 96 live, the oldest is snd_97, in slot 64 + 97 = 161.
    EXPECT_EQ(161, level.soundRingHead);
    // The wrap has overwritten slot 64, and snd_0 was no longer live in any case, so it is
    // allocated afresh at the tail.
    EXPECT_EQ(65, G_SoundAliasIndexTransient(names[0].c_str())) << "a dropped name takes a new slot";
    EXPECT_EQ(0, G_SoundAliasIndexTransient(""));
}

TEST_F(ConfigstringTest, ShellShocksTagsAndSoundsStillRegisterAfterTheLevelStarted)
{
    level.initializing = false;
    EXPECT_EQ(1, G_TagIndex("tag_flash"));
    EXPECT_EQ("tag_flash", Configstring(CS_TAGS + 1));
    EXPECT_EQ(1, G_ShellShockIndex("explosion"));
    EXPECT_EQ(1, G_SoundAliasIndexPermanent("amb_wind"));
}

// A late effect or material is not registered: the script error names it
// ("material" by its lowered name); known ones are still found.
TEST_F(ConfigstringTest, ALateEffectOrMaterialIsAScriptErrorAndNotRegistered)
{
    // Registered while the level is still initializing, so the lookups after the start have
    // something to find.
    ASSERT_EQ(1, G_EffectIndex("fx/known"));
    ASSERT_EQ(1, G_MaterialIndex("mtl/known"));
    level.initializing = false;
    EXPECT_EQ(1, G_EffectIndex("fx/known"));
    EXPECT_EQ(1, G_MaterialIndex("MTL/known"));
    EXPECT_EQ("effect \"fx/Late\" not precached", ScrTest_Catch(kInst, [] { G_EffectIndex("fx/Late"); }));
    EXPECT_EQ("material \"mtl/late\" not precached", ScrTest_Catch(kInst, [] { G_MaterialIndex("Mtl/Late"); }));
    // Slot 2 is the next free one, where the refused name would have gone.
    EXPECT_EQ("", Configstring(CS_EFFECTS + 2));
    EXPECT_EQ("", Configstring(CS_MATERIALS + 2));
    EXPECT_EQ(
        "effect \"fx/none\" not precached",
        ScrTest_Catch(kInst, [] { G_FindConfigstringIndex("fx/none", CS_EFFECTS, MAX_EFFECTS, false, "effect"); }));
    // The kind is what the error is worded with. Without it a missing name is just the answer 0,
    // which lets a caller ask whether a name is registered.
    EXPECT_EQ(0, G_FindConfigstringIndex("fx/none", CS_EFFECTS, MAX_EFFECTS, false, nullptr)) << "no kind, no error";
}

// A material name is never cut: two long names that differ only in their
// last character keep two slots, each with its whole (lowered) name, and a
// name a config string cannot hold is a script error that registers nothing.
TEST_F(ConfigstringTest, ALongMaterialNameIsKeptWholeOrRefusedNeverCut)
{
    struct Case
    {
        int length;
        bool fits;
    };
    // The lengths sit on both sides of the limit: SV_CONFIGSTRING_SIZE - 1 characters still leave
    // room for the terminator, one more does not.
    const Case cases[] = {
        {63, true}, {64, true}, {SV_CONFIGSTRING_SIZE - 1, true}, {SV_CONFIGSTRING_SIZE, false}, {5000, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.length);
        SetUp();
        // Four characters of prefix, length - 5 of filler and one last digit give exactly the
        // length. For 64 that is 4 + 59 + 1.
        const std::string first = "Mtl/" + std::string((size_t)c.length - 5, 'A') + "1";
        const std::string second = first.substr(0, first.size() - 1) + "2";
        std::string lowered = first;
        for (char &ch : lowered)
            ch = (char)tolower((unsigned char)ch);
        if (c.fits)
        {
            EXPECT_EQ(1, G_MaterialIndex(first.c_str()));
            EXPECT_EQ(2, G_MaterialIndex(second.c_str())) << "another name, another slot";
            EXPECT_EQ(lowered, Configstring(CS_MATERIALS + 1));
            EXPECT_EQ(1, G_MaterialIndex(lowered.c_str())) << "found again by its whole name";
            continue;
        }
        EXPECT_EQ("material name is too long (" + std::to_string(c.length) + " characters, at most " +
                      std::to_string(SV_CONFIGSTRING_SIZE - 1) + ")",
                  ScrTest_Catch(kInst, [&] { G_MaterialIndex(first.c_str()); }));
        EXPECT_EQ("", Configstring(CS_MATERIALS + 1));
    }
}

TEST_F(ConfigstringTest, ALateModelIsAScriptErrorThatEndsTheBuiltin)
{
    ASSERT_EQ(1, G_ModelIndex("props/known"));
    level.initializing = false;
    EXPECT_EQ(1, G_ModelIndex("props/KNOWN"));
    EXPECT_EQ("model 'props/late' not precached", ScrTest_Catch(kInst, [] { G_ModelIndex("props/late"); }));
    EXPECT_EQ("", Configstring(CS_MODELS + 2));
    // The refusal leaves the model table untouched as well as the config strings.
    EXPECT_EQ(nullptr, G_GetModel(2));
}

// One setting of the two dvars and what a late string then does: whether it is registered, raises
// a script error or prints a warning.
struct LocCase
{
    const char *name;
    bool warnings;
    bool asErrors;
    bool registered;
    const char *error;   // the script error, "" for none
    bool warned;
};

// loc_warningsAsErrors counts only while loc_warnings is on. The second row has it set alone, and
// the string is registered in silence.
const LocCase kLocCases[] = {
    {"warnings off", false, false, true, "", false},
    {"warnings off, errors on", false, true, true, "", false},
    {"warnings on", true, false, true, "", true},
    {"warnings as errors", true, true, false, "localized string \"GAME_LATE\" not precached", false},
};

TEST_F(ConfigstringTest, ALateLocalizedStringFollowsLocWarnings)
{
    for (const LocCase &c : kLocCases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(1, G_LocalizedStringIndex("GAME_EARLY"));
        level.initializing = false;
        // Set after SetUp, which turns both dvars off, and after the early string is in.
        Dvar_SetBoolByName("loc_warnings", c.warnings);
        Dvar_SetBoolByName("loc_warningsAsErrors", c.asErrors);
        EXPECT_EQ(1, G_LocalizedStringIndex("GAME_EARLY")) << "known: found, no warning";
        EXPECT_EQ(std::string::npos, testconsole::g_console.find("not precached"));
        // ScrTest_Catch gives an empty text when no script error is raised, which is what the
        // first three rows expect.
        EXPECT_EQ(c.error, ScrTest_Catch(kInst, [] { G_LocalizedStringIndex("GAME_LATE"); }));
        EXPECT_EQ(c.registered ? "GAME_LATE" : "", Configstring(CS_LOCALIZED_STRINGS + 2));
        EXPECT_EQ(c.warned, testconsole::g_console.find("WARNING: localized string \"GAME_LATE\" not precached\n") !=
                                std::string::npos)
            << testconsole::g_console;
    }
}
}   // namespace
