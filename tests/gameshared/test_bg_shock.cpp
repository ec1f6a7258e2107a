// Shell-shock files: loading with the fallback to the default file, saving,
// the names that may not leave the shock folder, the volume dvar of each
// sound bus and the record built from the dvars.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_fs.h"

#include "core/fs_handles.h"

#include "database/database.h"
#include "gameshared/bg_shock_local.h"
#include "gameshared/gameshared.h"
#include "sound/sound.h"
#include "tests/support/shock_file_damage.h"
#include "tests/support/test_random.h"

namespace
{
const char *const kBusses[] = {"music", "voice"};

// Use it only for registered float dvars: the lookup is dereferenced without a check, and the
// float member is read whatever the dvar's type is.
float Value(const char *name)
{
    return Dvar_FindVar(name)->current.value;
}

// A file system over a tree of the test's own, the shared dvars registered
// at their defaults and two sound busses.
class ShockFileTest : public fstest::TreeTest
{
protected:
    // The order matters: the base SetUp comes before root is used, and the bus names are in place
    // before the volume dvars are registered, since registration makes one dvar for each bus named
    // at that moment.
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        BG_RegisterDvars();
        SND_SetStandInBusNames(kBusses, 2);
        BG_RegisterShellShockVolumeDvars();
        // Room for the fixed dvars plus a volume for the largest number of busses; count tells how
        // many entries were filled, here the fixed ones and two volumes.
        const char *names[SHELLSHOCK_DVAR_COUNT + SHELLSHOCK_MAX_BUSSES];
        int count = BG_GetShellShockDvarNames(names, (int)(sizeof(names) / sizeof(names[0])));
        // Each test starts from the reset values. The test of refused names relies on this: it
        // expects the radius at 0.05 without setting it first.
        for (int i = 0; i < count; ++i)
            Dvar_Reset(Dvar_FindVar(names[i]), DVAR_SOURCE_INTERNAL);
        // Several tests check that a message is absent or present, so what start-up printed must
        // not be left in the captured text.
        fstest::g_console.clear();
    }

    // The bus list is emptied so that the two names do not carry over to tests outside this
    // fixture; the base class then ends its own part last.
    void TearDown() override
    {
        SND_SetStandInBusNames(nullptr, 0);
        fstest::TreeTest::TearDown();
    }

    // Shock files are read as loose files of main_shared.
    void WriteShock(const std::string &name, const std::string &text)
    {
        // Callers give the bare name, as they do to BG_LoadShellShockDvars: "blast" becomes
        // shock\blast.shock under main_shared.
        fstest::WriteEveryByte(base + "\\main_shared\\shock\\" + name + ".shock", text);
    }
};

// The file names three dvars. A load must set those and put a fourth, changed beforehand and
// absent from the file, back to its reset value.
TEST_F(ShockFileTest, ALoadSetsTheNamedDvarsAndResetsTheOthers)
{
    // 0.1 differs from the reset value 1.0; without this line the soundDryLevel check below would
    // pass even if a load left unnamed dvars alone.
    Dvar_SetFromStringByName("bg_shock_soundDryLevel", "0.1", DVAR_SOURCE_INTERNAL);
    WriteShock("blast", "bg_shock_viewKickRadius \"0.5\"\nbg_shock_screenType \"flashed\"\n"
                        "bg_shock_volume_voice \"0.25\"\n");
    EXPECT_TRUE(BG_LoadShellShockDvars("blast"));
    EXPECT_FLOAT_EQ(0.5f, Value("bg_shock_viewKickRadius"));
    // An enum dvar holds the index of its string, so the text "flashed" in the file arrives as 1.
    EXPECT_EQ(1, Dvar_FindVar("bg_shock_screenType")->current.integer);
    EXPECT_FLOAT_EQ(0.25f, Value("bg_shock_volume_voice"));
    EXPECT_FLOAT_EQ(1.0f, Value("bg_shock_soundDryLevel"));
    EXPECT_EQ(std::string::npos, fstest::g_console.find("couldn't open"));
}

// The first two fields say which files exist for the row; the others are the expected results of
// loading "blast".
struct FallbackCase
{
    bool named;
    bool fallback;
    bool loads;
    // The value tells which source was read: 0.25 is the named file, 0.75 the default file and
    // 0.05 the reset value, when neither could be opened.
    float radius;   // bg_shock_viewKickRadius afterwards
    bool namedMessage;
    bool fallbackMessage;
};

TEST_F(ShockFileTest, AMissingFileFallsBackToTheDefaultWithItsMessages)
{
    const FallbackCase cases[] = {
        {true, true, true, 0.25f, false, false},
        {false, true, true, 0.75f, true, false},
        {false, false, false, 0.05f, true, true},
    };
    for (const FallbackCase &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.named) + std::to_string(c.fallback));
        // Files of the row before must go: with the first row's blast.shock still there, the
        // second row would load 0.25 and print no message.
        fstest::RemoveTree(base + "\\main_shared\\shock");
        if (c.named)
            WriteShock("blast", "bg_shock_viewKickRadius \"0.25\"\n");
        if (c.fallback)
            WriteShock("default", "bg_shock_viewKickRadius \"0.75\"\n");
        // The third row loads nothing and so changes nothing; without this reset it would still
        // show the 0.75 of the second row.
        Dvar_Reset(Dvar_FindVar("bg_shock_viewKickRadius"), DVAR_SOURCE_INTERNAL);
        fstest::g_console.clear();
        // The result is true when either file was read, so a caller learns of a fallback from the
        // console and not from the return value.
        EXPECT_EQ(c.loads, BG_LoadShellShockDvars("blast"));
        EXPECT_FLOAT_EQ(c.radius, Value("bg_shock_viewKickRadius"));
        EXPECT_EQ(c.namedMessage, fstest::g_console.find("couldn't open 'shock/blast.shock'.\n") != std::string::npos)
            << fstest::g_console;
        EXPECT_EQ(c.fallbackMessage,
                  fstest::g_console.find("couldn't open 'shock/default.shock'. This is a default shock file that you "
                                         "should have.\n") != std::string::npos)
            << fstest::g_console;
    }
}

// With useFastFile on, a shock file comes from the asset database alone. One name exists only
// there and one only on disk, so each load shows which place was asked.
TEST_F(ShockFileTest, WithFastFilesTheZoneCopyIsReadAndNotTheDisk)
{
    const Dvar *useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "");
    // The setting outlives the test and the other tests here load from disk, so the old state is
    // kept and put back at the end.
    const bool wasOn = useFastFile->current.enabled;
    Dvar_SetBool(useFastFile, true);
    static const char text[] = "bg_shock_viewKickRadius \"0.3\"\n";
    // The length leaves out the terminating zero that sizeof counts. Text and record are static
    // because the asset is added here and not removed, so the database may still point at them
    // after the test returns.
    static RawFile raw = {"shock/zoned.shock", (int)sizeof(text) - 1, text};
    XAssetHeader header;
    header.rawfile = &raw;
    DB_AddAsset(ASSET_TYPE_RAWFILE, header);
    WriteShock("ondisk", "bg_shock_viewKickRadius \"0.9\"\n");

    EXPECT_TRUE(BG_LoadShellShockDvars("zoned"));
    EXPECT_FLOAT_EQ(0.3f, Value("bg_shock_viewKickRadius"));
    fstest::g_console.clear();
    // The disk holds ondisk.shock with 0.9, yet the load fails: it turns neither to the disk for
    // the name nor for the default.
    EXPECT_FALSE(BG_LoadShellShockDvars("ondisk")) << "no zone holds it nor the default";
    // A failed load leaves the dvars as they were, here at the 0.3 of the load before, and does
    // not reset them.
    EXPECT_FLOAT_EQ(0.3f, Value("bg_shock_viewKickRadius"));
    EXPECT_NE(std::string::npos, fstest::g_console.find("This is a default shock file")) << fstest::g_console;
    Dvar_SetBool(useFastFile, wasOn);
}

// Covers both slashes, a drive colon, the bare parent folder, a name too long for the path and
// null. Load and save must each refuse them all.
TEST_F(ShockFileTest, ANameThatCouldLeaveTheShockFolderIsRefused)
{
    // Files the names would reach without the check, each setting the radius.
    fstest::WriteEveryByte(base + "\\main_shared\\outside.shock", "bg_shock_viewKickRadius \"0.5\"\n");
    fstest::WriteEveryByte(base + "\\main_shared\\shock\\sub\\inner.shock", "bg_shock_viewKickRadius \"0.5\"\n");
    // A refused name must not fall back either. The radius tells the cases apart: 0.5 means the
    // name was followed, 0.75 that the default was loaded, 0.05 that nothing was read.
    WriteShock("default", "bg_shock_viewKickRadius \"0.75\"\n");
    const std::string tooLong(300, 'a');   // the path would be cut
    const char *const names[] = {"../outside", "..\\outside", "sub/inner",     "sub\\inner",
                                 "c:outside",  "..",           tooLong.c_str(), nullptr};
    for (const char *name : names)
    {
        // The list ends with a null name on purpose, and a null pointer is no valid text for the
        // trace.
        SCOPED_TRACE(name ? name : "(null)");
        fstest::g_console.clear();
        EXPECT_FALSE(BG_LoadShellShockDvars(name));
        EXPECT_FLOAT_EQ(0.05f, Value("bg_shock_viewKickRadius"));
        EXPECT_NE(std::string::npos, fstest::g_console.find("shell shock")) << fstest::g_console;
        EXPECT_FALSE(BG_SaveShellShockDvars(name));
    }
    // Saves go below main, not main_shared, so these are the places that "../outside" and
    // "sub/inner" would have been written to.
    EXPECT_FALSE(fstest::FileExists(base + "\\main\\outside.shock"));
    EXPECT_FALSE(fstest::FileExists(base + "\\main\\shock\\sub\\inner.shock"));
}

TEST_F(ShockFileTest, ASaveWritesEveryDvarAndLoadsBack)
{
    // The three values differ from the reset values, so neither the written text nor the later
    // load can match by chance. 0.5 and 0.125 are exact in binary and print without rounding.
    Dvar_SetFromStringByName("bg_shock_viewKickRadius", "0.5", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("bg_shock_soundRoomType", "hangar", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("bg_shock_volume_music", "0.125", DVAR_SOURCE_INTERNAL);
    ASSERT_TRUE(BG_SaveShellShockDvars("saved"));
    // Written into the main folder of the home path, whose loose files the
    // search path does not read: read it from the disk.
    const std::string text = testfiles::ReadWholeFile(base + "\\main\\shock\\saved.shock");
    ASSERT_FALSE(text.empty());
    // screenType and movement were not touched by this test: a save writes dvars at their defaults
    // too, not just the changed ones.
    EXPECT_NE(std::string::npos, text.find("bg_shock_screenType \"blurred\"")) << text;
    EXPECT_NE(std::string::npos, text.find("bg_shock_soundRoomType \"hangar\"")) << text;
    EXPECT_NE(std::string::npos, text.find("bg_shock_movement \"1\"")) << text;
    EXPECT_NE(std::string::npos, text.find("bg_shock_volume_music \"0.125\"")) << text;
    EXPECT_NE(std::string::npos, text.find("bg_shock_volume_voice ")) << text;

    // Saving writes below main while loading reads main_shared, so the text is copied across
    // before it can be loaded back.
    WriteShock("saved", text);
    // Moves the dvars away from what was saved; otherwise the checks after the load would hold
    // even if the file set nothing.
    Dvar_SetFromStringByName("bg_shock_viewKickRadius", "0.9", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("bg_shock_volume_music", "0.9", DVAR_SOURCE_INTERNAL);
    ASSERT_TRUE(BG_LoadShellShockDvars("saved"));
    EXPECT_FLOAT_EQ(0.5f, Value("bg_shock_viewKickRadius"));
    EXPECT_FLOAT_EQ(0.125f, Value("bg_shock_volume_music"));
    EXPECT_STREQ("hangar", Dvar_FindVar("bg_shock_soundRoomType")->current.string);
}

// A save that the disk does not take whole (a short write, or bytes lost in
// the buffer and a failed close) is refused and keeps the file it would
// have replaced; the next save writes the new settings.
TEST_F(ShockFileTest, AFailedSaveKeepsThePreviousFile)
{
    const std::string path = base + "\\main\\shock\\kept.shock";
    Dvar_SetFromStringByName("bg_shock_viewKickRadius", "0.5", DVAR_SOURCE_INTERNAL);
    // This save has no fault set and creates the file that the failing saves below must leave
    // alone.
    ASSERT_TRUE(BG_SaveShellShockDvars("kept"));
    const std::string previous = testfiles::ReadWholeFile(path);
    ASSERT_NE(std::string::npos, previous.find("bg_shock_viewKickRadius \"0.5\"")) << previous;
    // The new setting makes the text of the next save differ from the old one. With equal text, a
    // file that was wrongly replaced would look the same as one that was kept.
    Dvar_SetFromStringByName("bg_shock_viewKickRadius", "0.25", DVAR_SOURCE_INTERNAL);
    for (FsWriteFault fault : {FS_WRITE_FAULT_SHORT, FS_WRITE_FAULT_LOST})
    {
        SCOPED_TRACE(fault);
        fstest::g_console.clear();
        FS_SetWriteFaultForTest(fault);
        const bool saved = BG_SaveShellShockDvars("kept");
        // The fault is cleared before the first check and the first read, so it can reach nothing
        // but the one save.
        FS_SetWriteFaultForTest(FS_WRITE_FAULT_NONE);
        EXPECT_FALSE(saved);
        EXPECT_NE(std::string::npos, fstest::g_console.find("couldn't write 'shock/kept.shock'")) << fstest::g_console;
        EXPECT_EQ(previous, testfiles::ReadWholeFile(path));
        // A failed save must also take its temporary file away, not only spare the old one.
        EXPECT_FALSE(fstest::FileExists(path + ".tmp"));
    }
    ASSERT_TRUE(BG_SaveShellShockDvars("kept"));
    EXPECT_NE(std::string::npos, testfiles::ReadWholeFile(path).find("bg_shock_viewKickRadius \"0.25\""));
}

TEST_F(ShockFileTest, ASaveIsRefusedWhenTheTextDoesNotFit)
{
    // All the dvars with their names and values need more than 256 bytes. The save must then give
    // up before it creates a file, and name that file in its message, rather than write a cut
    // text.
    char small[256];
    EXPECT_FALSE(BG_SaveShellShockDvarsToBuffer("tight", small, sizeof(small)));
    EXPECT_FALSE(fstest::FileExists(base + "\\main\\shock\\tight.shock"));
    EXPECT_NE(std::string::npos, fstest::g_console.find("shock/tight.shock")) << fstest::g_console;
}

TEST_F(ShockFileTest, EachBusHasAVolumeDvarThatFollowsTheBusList)
{
    const Dvar *music = Dvar_FindVar("bg_shock_volume_music");
    ASSERT_NE(nullptr, music);
    EXPECT_EQ(DVAR_TYPE_FLOAT, music->type);
    EXPECT_FLOAT_EQ(0.5f, music->reset.value);
    EXPECT_FLOAT_EQ(0.0f, music->domain.value.min);
    EXPECT_FLOAT_EQ(1.0f, music->domain.value.max);
    EXPECT_TRUE(music->flags & DVAR_CHEAT_PROTECTED);

    // "music" moves from the first place to the second and "voice" drops out, so the check covers
    // a list that changed in order, length and content.
    const char *const others[] = {"ambient", "music", "weapons"};
    SND_SetStandInBusNames(others, 3);
    BG_RegisterShellShockVolumeDvars();
    const char *names[SHELLSHOCK_DVAR_COUNT + SHELLSHOCK_MAX_BUSSES];
    // Two busses have become three, and the names follow the new list: the dropped "voice" is not
    // counted any more.
    ASSERT_EQ(SHELLSHOCK_DVAR_COUNT + 3,
              BG_GetShellShockDvarNames(names, SHELLSHOCK_DVAR_COUNT + SHELLSHOCK_MAX_BUSSES));
    // The fixed dvars come first in a set order and the volumes follow in bus order, so bus i is
    // at SHELLSHOCK_DVAR_COUNT + i.
    EXPECT_STREQ("bg_shock_screenType", names[0]);
    EXPECT_STREQ("bg_shock_movement", names[SHELLSHOCK_DVAR_COUNT - 1]);
    EXPECT_STREQ("bg_shock_volume_ambient", names[SHELLSHOCK_DVAR_COUNT]);
    EXPECT_STREQ("bg_shock_volume_weapons", names[SHELLSHOCK_DVAR_COUNT + 2]);
    // Registering again must give the same dvar for a bus that is still listed, because pointers
    // such as music above are kept by callers. Its name must stay readable as well after the list
    // was replaced.
    EXPECT_EQ(music, Dvar_FindVar("bg_shock_volume_music"));
    EXPECT_STREQ("bg_shock_volume_music", music->name);
}

TEST_F(ShockFileTest, TheParameterRecordRoundsTimesAndTakesTheVolumesByBus)
{
    // Appends two values chosen for their conversion to the shared sample text; the other expected
    // numbers come from the sample.
    WriteShock("p", shockdamage::SampleFile() + "bg_shock_viewKickPeriod \"0.002\"\nbg_shock_soundFadeInTime "
                                                "\"0.0126\"\n");
    ASSERT_TRUE(BG_LoadShellShockDvars("p"));
    ShellShockParams p;
    BG_GetShellShockParamsFromDvars(&p);
    // Times are seconds in the dvars and whole milliseconds in the record.
    EXPECT_EQ(2000, p.screenBlurBlendFadeTime);
    EXPECT_EQ(500, p.screenBlurBlendTime);
    EXPECT_EQ(1500, p.screenFlashShotFadeTime);
    EXPECT_EQ(1, p.screenType);
    EXPECT_EQ(4000, p.viewKickFadeTime);
    // The rate is one over the period in milliseconds: 0.002 s is 2 ms, and 1 / 2 is 0.5.
    EXPECT_FLOAT_EQ(0.5f, p.viewKickRate);
    EXPECT_EQ(0, p.soundEnabled);
    EXPECT_STREQ("loop_b", p.soundLoopSilent);
    EXPECT_STREQ("hangar", p.soundRoomType);
    // 0.0126 s is 12.6 ms, which rounds to 13; cutting the fraction off would give 12.
    EXPECT_EQ(13, p.soundFadeInTime);
    // A negative delay keeps its sign and is not raised to 0.
    EXPECT_EQ(-2000, p.soundLoopEndDelay);
    // The volumes are indexed by bus in the order of kBusses: 0 is music and 1 is voice.
    EXPECT_FLOAT_EQ(0.2f, p.soundVolumes[0]);
    EXPECT_FLOAT_EQ(0.8f, p.soundVolumes[1]);
    EXPECT_EQ(0, p.lookControl);
    EXPECT_EQ(3000, p.lookControlFadeTime);
    EXPECT_FLOAT_EQ(60.0f, p.lookControlMaxYawSpeed);
    EXPECT_EQ(0, p.movement);
}

TEST_F(ShockFileTest, TheDefaultGameShipsTheDefaultShockFileAtTheDefaults)
{
    const std::string shipped =
        testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/shock/default.shock");
    ASSERT_FALSE(shipped.empty());
    // The file system runs over the test's own tree, so the shipped text has to be copied there to
    // be loaded.
    WriteShock("default", shipped);
    // A float and a string are moved off their defaults, so the checks at the end show that the
    // load brought them back.
    Dvar_SetFromStringByName("bg_shock_viewKickRadius", "0.9", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("bg_shock_soundLoop", "other", DVAR_SOURCE_INTERNAL);
    ASSERT_TRUE(BG_LoadShellShockDvars("default"));
    const char *names[SHELLSHOCK_DVAR_COUNT];
    // Two busses are registered, but the array has room for the fixed dvars only: the count stops
    // at the capacity and the volumes are left out.
    ASSERT_EQ(SHELLSHOCK_DVAR_COUNT, BG_GetShellShockDvarNames(names, SHELLSHOCK_DVAR_COUNT));
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        // The space and quote after the name keep a longer name that begins with the same letters
        // from counting as this one.
        EXPECT_NE(std::string::npos, shipped.find(std::string(name) + " \"")) << "not in the file";
        const Dvar *dvar = Dvar_FindVar(name);
        // Numbers are compared by their bytes. A string dvar holds a pointer, so its length here
        // is 0 and memcmp returns 0; the sound loop is compared as text below.
        EXPECT_EQ(0, memcmp(&dvar->reset, &dvar->current, dvar->type == DVAR_TYPE_STRING ? 0 : sizeof(float)));
    }
    EXPECT_FLOAT_EQ(0.05f, Value("bg_shock_viewKickRadius"));
    EXPECT_STREQ("shellshock_loop", Dvar_FindVar("bg_shock_soundLoop")->current.string);
    EXPECT_EQ(std::string::npos, fstest::g_console.find("unknown dvar")) << fstest::g_console;
}

// Damaged files never crash or hang the reader and leave every dvar in its
// domain.
TEST_F(ShockFileTest, SeededDamagedFilesLoadSoundly)
{
    const std::string good = shockdamage::SampleFile();
    for (int i = 0; i < 300; ++i)
    {
        // The stream depends only on the fixed seed, the label and the case number, so a failing
        // case can be repeated without running those before it.
        testrandom::Random rng = testrandom::Stream(20261228, "shock file", i);
        WriteShock("damaged", shockdamage::Damage(rng, good));
        // Damage inside the file is no reason to refuse it: the file opens, so the load succeeds
        // whatever its lines hold.
        ASSERT_TRUE(BG_LoadShellShockDvars("damaged")) << "case " << i;
        // Check returns a description of what is wrong, and an empty string when there is nothing
        // to report.
        const std::string problem = shockdamage::Check();
        ASSERT_EQ("", problem) << "case " << i;
    }
}
}   // namespace
