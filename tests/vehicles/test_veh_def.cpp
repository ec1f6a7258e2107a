// Vehicle definitions: the vehicle file's fields as the level's table keeps
// them, the loader's refusals, finding by name, the limit of 32, the reload
// after the zones unload, the sound slots in saved games, the writer's key
// table against the loader's, and damaged files and blocks that never crash.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_fs.h"   // first: it brings the system headers

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_random.h"
#include "tests/support/vehicle_file_damage.h"
#include "tools/defwriter/defwriter.h"
#include "vehicles/vehicles.h"

namespace
{
constexpr int kInst = SCRIPTINSTANCE_SERVER;

std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// Fixture for the loader tests. The 16 MB hunk is taken once for the suite, while the file tree,
// the server, the script strings, the config strings and the vehicle table start afresh for each
// test. The first definition a test loads therefore gets index 0, and the tests count on that.
class VehicleDefTest : public fstest::TreeTest
{
protected:
    static void SetUpTestSuite()
    {
        // Another suite in the same process may have started the dvars already, so they are
        // started here only when needed.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Com_InitHunkMemoryOfSize(16 << 20);
    }
    static void TearDownTestSuite() { Com_ReleaseHunkMemory(); }

    void SetUp() override
    {
        // The tree has to exist before the file system is started on its root, and the vehicles
        // folder is made last so that the write helpers have somewhere to put their files.
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        SV_ClearServer();
        ScrTest_ResetInstance(kInst);
        SV_ResetConfigstrings();
        // With false the level starts with an empty vehicle table; with true the table would be
        // kept, as the reload test shows.
        VEH_InitForLevel(false);
        testfiles::MakeFolders(base + "\\main_shared\\vehicles");
    }
    void TearDown() override
    {
        SV_ClearServer();
        fstest::TreeTest::TearDown();
    }
    // Puts the text on disk byte for byte. Tests use it for files the definition writer would
    // refuse, such as ones with a wrong header word or an overlong value.
    void WriteRaw(const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(base + "\\main_shared\\vehicles\\" + name, text);
    }
    // Builds the file through the definition writer, so the pairs must be ones it accepts. The
    // assertion returns from this helper alone: after a refused write the test is marked failed
    // but carries on without the new file.
    void Write(const std::string &name, const dfw::Pairs &pairs)
    {
        std::string text, error;
        ASSERT_TRUE(dfw::WriteFile(dfw::FILE_VEHICLE, pairs, &text, &error)) << error;
        WriteRaw(name, text);
    }
    // The result of the deletion is ignored, so a file that does not exist may be removed too; the
    // refusal test does this before its first case.
    void Remove(const std::string &name) { DeleteFileA((base + "\\main_shared\\vehicles\\" + name).c_str()); }
    // Returns a reference into the live table, so it shows what a later reload writes there. The
    // index must be that of a loaded definition.
    const VehicleInfo &Info(int index) { return veh_infoTable.infos[index]; }
};

TEST_F(VehicleDefTest, FieldsAreStoredAsTheRecordKeepsThem)
{
    // A tag name that some script string already names keeps it; one that
    // none names stores 0 and adds nothing.
    const ScrStringId known = Scr_InternLowercaseString("tag_wheel_extra");
    // The values are picked so that each conversion shows in the result. Speeds and accelerations
    // go from miles per hour to inches per second, a factor of 17.6: 30 becomes 528, 10 becomes
    // 176 and 5 becomes 88. A mantle angle is kept as the cosine of its half, so 90 degrees
    // becomes cos 45 = 0.7071. The body mass is divided by 1000, and a bool of 7 is stored as 1.
    Write("jeep", {{"type", "Helicopter"},
                   {"maxSpeed", "30"},
                   {"accel", "10"},
                   {"collisionSpeed", "5"},
                   {"mantleAngleFront", "90"},
                   {"nitrous_body_mass", "1500"},
                   {"nitrous_traction_type", "traction_type_back"},
                   {"numberOfSeats", "3"},
                   {"isDrivable", "7"},
                   {"turretWeapon", "turret_mg"},
                   {"gunnerWeapon3", "gunner_mg"},
                   {"extraWheelLeft1", "Tag_Wheel_Extra"},
                   {"extraWheelRight2", "tag_nowhere_at_all"},
                   {"animSet", "jeep"}});
    ASSERT_EQ(0, VEH_FindVehicleInfo("jeep")) << fstest::g_console;
    const VehicleInfo &info = Info(0);
    EXPECT_STREQ("jeep", info.name);
    struct Case
    {
        const char *what;
        // Enums, integers, floats and string ids are all widened to double, so that one loop can
        // compare them with one tolerance.
        double got, want;
    } cases[] = {
        {"type", (double)info.type, VEH_HELICOPTER},
        {"maxSpeed", info.maxSpeed, 528.0},
        {"physics maxSpeed", info.nitrous.maxSpeed, 528.0},
        {"accel", info.accel, 176.0},
        {"physics accel", info.nitrous.accel, 176.0},
        {"collisionSpeed", info.collisionSpeed, 88.0},
        {"mantleAngleFront", info.mantleAngle[0], 0.70710678},
        {"mantleAngleBack absent", info.mantleAngle[1], 1.0},
        {"nitrous_body_mass", info.nitrous.bodyMass, 1.5},
        {"traction", (double)info.nitrous.tractionType, VEH_TRACTION_BACK},
        {"numberOfSeats", (double)info.numberOfSeats, 3},
        {"isDrivable", (double)info.isDrivable, 1},
        {"extraWheelLeft1", (double)info.extraWheel[0], (double)known},
        {"extraWheelRight2", (double)info.extraWheel[3], 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.want, c.got, 1e-4) << c.what;
    // Looking the name up must still give 0. Had the loader interned the tag instead of searching
    // for it, the string would now exist.
    EXPECT_EQ(0, Scr_FindLowercaseString("tag_nowhere_at_all", kInst));
    EXPECT_STREQ("turret_mg", info.turretWeapon);
    // The digit in this key is the array index itself, whereas extraWheelLeft1 above lands in
    // element 0.
    EXPECT_STREQ("gunner_mg", info.gunnerWeapon[3]);
    EXPECT_STREQ("", info.gunnerWeapon[0]);
    EXPECT_STREQ("jeep", info.animSet);
    EXPECT_EQ(0, info.gunnerWeaponIndex[3]);
    // A definition's name is published in the config string at CS_VEHICLE_TYPES plus its table
    // index, here 0.
    EXPECT_EQ("jeep", Configstring(CS_VEHICLE_TYPES));
}

TEST_F(VehicleDefTest, SoundAliasesTakePermanentSlotsAndLongValuesAreCut)
{
    // The definition without sounds is loaded first, so that the one with sounds sits at index 1
    // and an offset mistake in the config strings would show.
    Write("quiet", {{"type", "tank"}});
    const std::string longName(100, 'w');
    // Written raw because the definition writer refuses a turretWeapon of 64 characters or more,
    // and this one has 100.
    WriteRaw("loud", "VEHICLEFILE\\type\\tank\\lowIdleSnd\\veh_idle\\tankBoostPerkSndPlyr\\veh_boost\\turretWeapon\\" +
                         longName);
    ASSERT_EQ(0, VEH_FindVehicleInfo("quiet"));
    ASSERT_EQ(1, VEH_FindVehicleInfo("loud"));
    // Slot 0 stands for no sound, which is why the slots of real sounds are required to be nonzero
    // below.
    for (uint16_t slot : Info(0).soundAlias)
        EXPECT_EQ(0, slot);
    const VehicleInfo &loud = Info(1);
    ASSERT_NE(0, loud.soundAlias[VEH_SND_LOW_IDLE]);
    ASSERT_NE(0, loud.soundAlias[VEH_SND_TANK_BOOST_PERK_PLYR]);
    // A slot is an offset from CS_SOUND_ALIASES; the config string there holds the alias name.
    EXPECT_EQ("veh_idle", Configstring(CS_SOUND_ALIASES + loud.soundAlias[VEH_SND_LOW_IDLE]));
    EXPECT_EQ("veh_boost", Configstring(CS_SOUND_ALIASES + loud.soundAlias[VEH_SND_TANK_BOOST_PERK_PLYR]));
    EXPECT_EQ(0, loud.soundAlias[VEH_SND_HIGH_IDLE]);
    // The field holds 64 bytes: 63 characters and the terminator. The game cuts a longer value
    // silently instead of refusing the file.
    EXPECT_EQ(longName.substr(0, 63), loud.turretWeapon);
    EXPECT_EQ("quiet", Configstring(CS_VEHICLE_TYPES));
    EXPECT_EQ("loud", Configstring(CS_VEHICLE_TYPES + 1));

    // A definition without sounds writes only its count of none.
    static uint8_t image[1 << 16];
    MemoryFile file;
    MemFile_InitForWriting(&file, image, sizeof(image), false, MEMFILE_PLAIN);
    VEH_SaveInfoSounds(&file);
    MemFile_EndSegment(&file);
    // The terms in order: the segment's length, the number of vehicle types, the sound count 0 of
    // "quiet", the sound count 2 of "loud", and the two 16-bit slots of "loud". That makes 20
    // bytes.
    EXPECT_EQ(4 + 4 + 4 + 4 + 2 * 2, file.pos);
}

TEST_F(VehicleDefTest, LetterCaseFindsTheLoadedDefinitionWithoutReadingAgain)
{
    Write("jeep", {{"type", "4 wheel"}});
    ASSERT_EQ(0, VEH_FindVehicleInfo("jeep"));
    // With the file gone a second read would raise the loader's error, so the finds below can
    // succeed only from the table.
    Remove("jeep");
    EXPECT_EQ(0, VEH_FindVehicleInfo("JEEP"));
    EXPECT_EQ(0, VEH_FindVehicleInfo("Jeep"));
    // An empty or null name gives -1 without raising an error, unlike a name whose file is
    // missing.
    EXPECT_EQ(-1, VEH_FindVehicleInfo(""));
    EXPECT_EQ(-1, VEH_FindVehicleInfo(nullptr));
    EXPECT_EQ(1, veh_infoTable.count);
    // Index 1 equals the count and is the first one past the end; it gives null just as a negative
    // index does.
    EXPECT_EQ(nullptr, VEH_GetVehicleInfo(1));
    EXPECT_EQ(nullptr, VEH_GetVehicleInfo(-1));
}

TEST_F(VehicleDefTest, TheLoaderRefusesBadFilesWithItsMessages)
{
    struct Case
    {
        const char *text;   // null: no file
        const char *message;
    } cases[] = {
        {nullptr, "Could not load vehicle file [vehicles/bad]\n"},
        {"WEAPONFILE\\type\\tank", "File [vehicles/bad] is not a vehicle file\n"},
        {"VEHICLEFILE\\type\\tank\\animSet\\a\"b", "File [vehicles/bad] is not a valid vehicle file\n"},
        {"VEHICLEFILE\\type\\tank\\animSet\\a;b", "File [vehicles/bad] is not a valid vehicle file\n"},
        {"VEHICLEFILE\\type\\hovercraft", "Unknown vehicle type [hovercraft]\n"},
        {"VEHICLEFILE\\nitrous_traction_type\\TRACTION_TYPE_NONE", "Unknown traction type [TRACTION_TYPE_NONE]\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.message);
        // Clears away the previous case's file, so that the case with null text really finds none.
        Remove("bad");
        if (c.text)
            WriteRaw("bad", c.text);
        // The error is caught and handed back as a code and a message; the code is -1 when nothing
        // was raised.
        const testerrors::Raised raised = testerrors::RaiseOf([] { VEH_FindVehicleInfo("bad"); });
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + c.message, raised.message);
        // A refused file must not leave a half-filled record counted in the table.
        EXPECT_EQ(0, veh_infoTable.count);
    }
    // The body stays below 8192 bytes.
    for (size_t length : {8191u, 8192u})
    {
        std::string body = "\\type\\tank\\animSet\\";
        // The limit applies to what follows the header word. The keys before the value take 19
        // characters, so the value gets 8172 letters for a body of 8191 bytes, and one more for
        // the body that is refused.
        body += std::string(length - body.size(), 'a');
        WriteRaw("bad", "VEHICLEFILE" + body);
        // Loads directly instead of finding by name: the first body succeeds and enters the table,
        // so a find would return that record and not read the longer file.
        const testerrors::Raised raised = testerrors::RaiseOf([] { VEH_LoadVehicleInfo("bad"); });
        if (length < 8192)
            EXPECT_EQ(-1, raised.code) << raised.message;
        else
            EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "File [vehicles/bad] is too long of a vehicle file to parse\n",
                      raised.message);
    }
}

TEST_F(VehicleDefTest, AThirtyThirdTypeIsRefusedBeforeAnythingIsWritten)
{
    // The bound is inclusive on purpose: 33 files, v0 to v32, one more than the table holds. Each
    // names a sound of its own, so that one registered by the refused file could be told apart.
    for (int i = 0; i <= VEH_MAX_INFOS; ++i)
        Write("v" + std::to_string(i), {{"type", "tank"}, {"lowIdleSnd", "snd" + std::to_string(i)}});
    for (int i = 0; i < VEH_MAX_INFOS; ++i)
        ASSERT_EQ(i, VEH_FindVehicleInfo(("v" + std::to_string(i)).c_str()));
    // This config string lies just past the 32 for vehicle types. It is compared before and after,
    // since a name written for index 32 would overwrite it.
    const std::string slot33 = Configstring(CS_VEHICLE_TYPES + VEH_MAX_INFOS);
    const testerrors::Raised raised = testerrors::RaiseOf([] { VEH_FindVehicleInfo("v32"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) +
                  "Cannot load vehicle info for 'v32': a level holds at most 32 vehicle types\n",
              raised.message);
    EXPECT_EQ(VEH_MAX_INFOS, veh_infoTable.count);
    EXPECT_EQ(slot33, Configstring(CS_VEHICLE_TYPES + VEH_MAX_INFOS));
    // A result of 0 means that snd32 holds no slot: the limit is checked before the new file's
    // sounds are registered.
    EXPECT_EQ(0, G_FindConfigstringIndex("snd32", CS_SOUND_ALIASES, SOUND_ALIAS_PERMANENT_COUNT, false, nullptr));
    // A loaded one is still found.
    EXPECT_EQ(31, VEH_FindVehicleInfo("V31"));
}

TEST_F(VehicleDefTest, AReloadRefreshesInPlaceAndKeepsSlotsAndConfigStrings)
{
    Write("jeep", {{"type", "4 wheel"}, {"maxSpeed", "30"}, {"lowIdleSnd", "veh_idle"}, {"mantleAngleLeft", "120"}});
    ASSERT_EQ(0, VEH_FindVehicleInfo("jeep"));
    // Kept for comparison: a reload may change the sound's name, but the slot number given at the
    // first load has to stay.
    const uint16_t idle = Info(0).soundAlias[VEH_SND_LOW_IDLE];
    Write("jeep", {{"type", "tank"}, {"maxSpeed", "10"}, {"lowIdleSnd", "veh_other"}});
    VEH_ReloadVehicleInfos();
    EXPECT_EQ(1, veh_infoTable.count);
    EXPECT_EQ(VEH_TANK, Info(0).type);
    // 10 miles per hour times 17.6, which shows that the value comes from the new file and is
    // converted once.
    EXPECT_FLOAT_EQ(176.0f, Info(0).maxSpeed);
    EXPECT_STREQ("veh_other", Info(0).sounds[VEH_SND_LOW_IDLE]);
    EXPECT_EQ(idle, Info(0).soundAlias[VEH_SND_LOW_IDLE]);
    EXPECT_EQ("jeep", Configstring(CS_VEHICLE_TYPES));
    // Every mantle angle reads again from the file: the one it now lacks is
    // 0 degrees, not the old cosine converted twice.
    for (float cosine : Info(0).mantleAngle)
        EXPECT_FLOAT_EQ(1.0f, cosine);

    // The semicolon makes the file invalid. The refused reload leaves the loaded record's sounds
    // as they were, which the restart below relies on when it expects veh_other.
    WriteRaw("jeep", "VEHICLEFILE\\type\\tank;");
    const testerrors::Raised raised = testerrors::RaiseOf([] { VEH_ReloadVehicleInfos(); });
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "File [vehicles/jeep] is not a valid vehicle file\n",
              raised.message);

    // A restart keeps the table and registers its sounds again; a new level empties it.
    SV_ResetConfigstrings();
    // The config strings have just been reset, so the alias name found afterwards must have been
    // registered by this call.
    VEH_InitForLevel(true);
    EXPECT_EQ(1, veh_infoTable.count);
    EXPECT_EQ("veh_other", Configstring(CS_SOUND_ALIASES + Info(0).soundAlias[VEH_SND_LOW_IDLE]));
    VEH_InitForLevel(false);
    EXPECT_EQ(0, veh_infoTable.count);
}

// The vehicle file's reader never crashes or hangs on a damaged file: each
// is refused with one of the loader's messages or loads a sound record.
TEST_F(VehicleDefTest, SeededDamagedFilesAreRefusedOrLoadSoundly)
{
    const std::string good = vehicledamage::JeepFile();
    int refused = 0;
    // The seed alone decides the damage, so a failure that names its seed can be repeated.
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        testrandom::Random rng = testrandom::Stream(seed, "vehicle file");
        WriteRaw(vehicledamage::kName, vehicledamage::Damage(rng, good));
        // Config strings and table are emptied for each seed; otherwise a record loaded by an
        // earlier seed would remain and the index would not be 0.
        SV_ResetConfigstrings();
        VEH_InitForLevel(false);
        // Neither a table index nor the -1 of a failed find, so a load that set nothing cannot
        // pass for a result.
        int index = -2;
        const testerrors::Raised raised =
            testerrors::RaiseOf([&] { index = VEH_LoadVehicleInfo(vehicledamage::kName); });
        if (raised.code >= 0)
        {
            ++refused;
            // The check returns an empty string when the message is one of the loader's own,
            // otherwise a description of what is wrong.
            EXPECT_EQ("", vehicledamage::CheckRefusal(raised.message)) << "seed " << seed;
            EXPECT_EQ(0, veh_infoTable.count) << "seed " << seed;
            continue;
        }
        ASSERT_EQ(0, index) << "seed " << seed;
        EXPECT_EQ("", vehicledamage::CheckRecord(Info(0))) << "seed " << seed;
    }
    // Both outcomes have to occur among the 300 seeds; if either were missing, the damage would be
    // too mild or too heavy to test the reader.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 300);
}

// Fixture for the saved sound slots. Its three types use two, one and no sounds. The block is the
// int32 segment length, the int32 type count, then for each type an int32 sound count and that
// many 16-bit slots: 4 + 4 + (4 + 4) + (4 + 2) + 4 = 26 bytes here.
class VehicleSoundBlockTest : public VehicleDefTest
{
protected:
    void SetUp() override
    {
        VehicleDefTest::SetUp();
        Write("jeep", {{"type", "4 wheel"}, {"lowIdleSnd", "veh_idle"}, {"wheelMtrlSndHard", "veh_hard"}});
        Write("tank", {{"type", "tank"}, {"turretSpinSnd", "veh_spin"}});
        Write("quiet", {{"type", "tank"}});
        ASSERT_EQ(0, VEH_FindVehicleInfo("jeep"));
        ASSERT_EQ(1, VEH_FindVehicleInfo("tank"));
        ASSERT_EQ(2, VEH_FindVehicleInfo("quiet"));
    }
    std::string Saved()
    {
        static uint8_t image[1 << 16];
        MemoryFile file;
        MemFile_InitForWriting(&file, image, sizeof(image), false, MEMFILE_PLAIN);
        VEH_SaveInfoSounds(&file);
        MemFile_EndSegment(&file);
        // Copied with an explicit size because the block contains zero bytes, and copied at all
        // because the next call writes over the static image.
        return std::string((const char *)image, (size_t)file.pos);
    }
    // Reads a block into the loaded definitions. When fatal is false, a refusal returns false and
    // prints its message; when true, it raises a drop error. The console is cleared first, so a
    // message found afterwards belongs to this load.
    bool Load(const std::string &bytes, bool fatal = false)
    {
        MemoryFile file;
        MemFile_InitForReading(&file, bytes.data(), (int)bytes.size(), fatal, MEMFILE_PLAIN);
        fstest::g_console.clear();
        return VEH_LoadInfoSounds(&file);
    }
    // Lists the slots in table order, VEH_SOUND_COUNT for each type, zeros included. The seeded
    // test walks the table in the same order to put them back.
    std::vector<uint16_t> Slots()
    {
        std::vector<uint16_t> slots;
        for (int i = 0; i < veh_infoTable.count; ++i)
            slots.insert(slots.end(), Info(i).soundAlias, Info(i).soundAlias + VEH_SOUND_COUNT);
        return slots;
    }
    // The saved block with the int32 at `at` (after the segment's length) replaced.
    static std::string WithInt(std::string bytes, size_t at, int32_t value)
    {
        // The 4 skips the segment's length. Offset 0 is then the type count, offset 4 the sound
        // count of "jeep" and offset 8 its first slot.
        memcpy(&bytes[4 + at], &value, sizeof(value));
        return bytes;
    }
};

TEST_F(VehicleSoundBlockTest, TheBlockLoadsBackIntoTheSameSlots)
{
    const std::string saved = Saved();
    const std::vector<uint16_t> before = Slots();
    // Overwrites the slots in use with 60, a number still within the permanent range, so that only
    // the block can bring the right ones back. Unused slots stay 0.
    for (int i = 0; i < veh_infoTable.count; ++i)
        for (uint16_t &slot : veh_infoTable.infos[i].soundAlias)
            slot = slot ? 60 : 0;
    ASSERT_TRUE(Load(saved)) << fstest::g_console;
    EXPECT_EQ(before, Slots());
}

TEST_F(VehicleSoundBlockTest, CountsUnlikeTheLoadedDefinitionsFailTheLoadAndChangeNothing)
{
    const std::string saved = Saved();
    const std::vector<uint16_t> before = Slots();
    // Three kinds of mismatch: a wrong type count, a wrong sound count for the first type, and a
    // block that ends early. The count of 1 << 30 has to be refused by comparison with the loaded
    // definition, before anything is read by it. The cuts fall in the last type's sound count,
    // inside the type count, and right after the length.
    struct Case
    {
        std::string bytes;
        const char *message;
    } cases[] = {
        {WithInt(saved, 0, 4), "The saved game holds 4 vehicle types, the level has loaded 3"},
        {WithInt(saved, 0, -1), "The saved game holds -1 vehicle types, the level has loaded 3"},
        {WithInt(saved, 4, 3), "The saved game holds 3 sounds of vehicle type 'jeep', the level has 2"},
        {WithInt(saved, 4, 1 << 30), "The saved game holds 1073741824 sounds of vehicle type 'jeep', the level has 2"},
        {saved.substr(0, saved.size() - 2), "The saved vehicle sound block is cut short"},
        {saved.substr(0, 6), "The saved vehicle sound block is cut short"},
        {saved.substr(0, 4), "The saved vehicle sound block is cut short"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.message);
        std::string bytes = c.bytes;
        // A shortened image says so in its segment length.
        const int32_t length = (int32_t)bytes.size();
        // The length counts its own four bytes, so the block cut from 26 to 24 bytes says 24. The
        // loader then meets the early end itself.
        memcpy(&bytes[0], &length, sizeof(length));
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(std::string::npos, fstest::g_console.find(c.message)) << fstest::g_console;
        // The old slots must survive even when the mismatch lies behind data that was already
        // read, so nothing may be stored until the whole block has been checked.
        EXPECT_EQ(before, Slots());
    }
    // A slot outside the permanent range is refused too.
    std::string bad = saved;
    // Permanent slots are those below 64, so this is the first number out of range.
    const uint16_t outside = SOUND_ALIAS_PERMANENT_COUNT;
    // Lands on the first slot of "jeep", after the segment's length, the type count and the sound
    // count. The block keeps its size, so its length stays right.
    memcpy(&bad[4 + 8], &outside, sizeof(outside));
    EXPECT_FALSE(Load(bad));
    EXPECT_NE(std::string::npos, fstest::g_console.find("gives vehicle type 'jeep' the sound slot 64"));
    // A file whose errors are fatal raises the message as a drop error.
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Load(WithInt(saved, 0, 2), true); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "The saved game holds 2 vehicle types, the level has loaded 3\n",
              raised.message);
    EXPECT_EQ(before, Slots());
}

TEST_F(VehicleSoundBlockTest, SeededDamagedBlocksLoadWholeOrChangeNothing)
{
    const std::string saved = Saved();
    const std::vector<uint16_t> before = Slots();
    for (uint32_t seed = 1; seed <= 400; ++seed)
    {
        testrandom::Random rng = testrandom::Stream(seed, "vehicle sound block");
        std::string bytes = saved;
        // Three kinds of damage: a shortened block, a few overwritten bytes, or a run of one
        // repeated byte put in. The segment's length is left out of it, since it is set again
        // below.
        switch (rng() % 3)
        {
        case 0:
            // The new size runs from 4, the bare length, up to the full size: for 26 bytes, 4 plus
            // 0 to 22. A block may thus come through uncut.
            bytes.resize(4 + rng() % (bytes.size() - 3));
            break;
        case 1:
            for (int n = 1 + (int)(rng() % 4); n > 0; --n)
                bytes[4 + rng() % (bytes.size() - 4)] = (char)rng();
            break;
        default:
            // The position may also be the very end of the block, so extra bytes after otherwise
            // good data are tried as well.
            bytes.insert(4 + rng() % (bytes.size() - 3), std::string(1 + rng() % 6, (char)rng()));
            break;
        }
        // Makes the length agree with the damaged size, so that the damage reaches the checks of
        // the vehicle sound loader.
        const int32_t length = (int32_t)bytes.size();
        memcpy(&bytes[0], &length, sizeof(length));
        if (Load(bytes))
        {
            for (uint16_t slot : Slots())
                EXPECT_LT(slot, SOUND_ALIAS_PERMANENT_COUNT) << "seed " << seed;
            // Overwritten bytes can turn one slot number into another that is still in range, so
            // the numbers are not compared. Which sounds have a slot at all must not change.
            int i = 0;
            for (uint16_t slot : Slots())
                EXPECT_EQ(before[i++] != 0, slot != 0) << "seed " << seed;
        }
        else
        {
            EXPECT_EQ(before, Slots()) << "seed " << seed;
        }
        // The next case starts from the level's own slots.
        int n = 0;
        for (int d = 0; d < veh_infoTable.count; ++d)
            for (uint16_t &slot : veh_infoTable.infos[d].soundAlias)
                slot = before[n++];
    }
}

// The definition writer's key table is written from the file's layout; the
// game's reader has its own. Both must name the same keys in the same
// order, at the same places, of the same kinds.
TEST(VehicleFieldTableTest, TheWritersKeysAreTheLoadersKeys)
{
    int count;
    const dfw::Field *written = dfw::KeyTable(dfw::FILE_VEHICLE, &count);
    // An assertion rather than an expectation, because the loop below uses this count to index the
    // loader's table too.
    ASSERT_EQ(VEH_FIELD_COUNT, count);
    // Pairs the writer's type codes with the loader's, since the two enumerations are separate. A
    // new field type needs a line here.
    const struct
    {
        int writer, loader;
    } kinds[] = {
        {dfw::T_STRING, FIELD_TYPE_STRING_64},
        {dfw::T_INT, FIELD_TYPE_INT},
        {dfw::T_BOOL, FIELD_TYPE_BOOL},
        {dfw::T_FLOAT, FIELD_TYPE_FLOAT},
        {dfw::T_VEHICLETYPE, VEH_FIELD_TYPE},
        {dfw::T_TRACTION, VEH_FIELD_TRACTION},
        {dfw::T_MPH, VEH_FIELD_MPH_TO_INCHES_PER_SEC},
        {dfw::T_THOUSANDTH, VEH_FIELD_SCALE_THOUSANDTH},
        {dfw::T_TAGNAME, VEH_FIELD_SCRIPT_STRING},
    };
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(written[i].key);
        EXPECT_STREQ(veh_vehicleFields[i].name, written[i].key);
        EXPECT_EQ(veh_vehicleFields[i].offset, written[i].offset);
        // Stays at -1 when the writer's type has no pair above, so that an unknown type fails the
        // comparison instead of passing unseen.
        int loaderType = -1;
        for (const auto &k : kinds)
            loaderType = k.writer == written[i].type ? k.loader : loaderType;
        EXPECT_EQ(veh_vehicleFields[i].type, loaderType);
    }
    // The writer keeps the record size as a number of its own; comparing it with the real
    // structure catches a change of VehicleInfo that was not carried over.
    EXPECT_EQ((int)sizeof(VehicleInfo), dfw::VEHICLE_RECORD_SIZE);
    EXPECT_STREQ("VEHICLEFILE", dfw::HeaderWord(dfw::FILE_VEHICLE));
}

// What the writer refuses of a vehicle source, so that no shipped file is
// cut or refused by the game.
TEST(VehicleFieldTableTest, TheWriterRefusesWhatTheGameWouldCutOrRefuse)
{
    // The pairs sit on the limits where they can: 63 characters fit a 64-byte field with its
    // terminator and 64 do not, and 9000 would also exceed the body the loader accepts. Letter
    // case in the type name does not matter, but a traction type has to be spelled in full.
    struct Case
    {
        dfw::Pairs pairs;
        bool ok;
    } cases[] = {
        {{{"type", "HELICOPTER"}, {"maxSpeed", "30"}}, true},
        {{{"type", "hovercraft"}}, false},
        {{{"nitrous_traction_type", "front"}}, false},
        {{{"nitrous_body_mass", "heavy"}}, false},
        {{{"turretWeapon", std::string(63, 'w')}}, true},
        {{{"turretWeapon", std::string(64, 'w')}}, false},
        {{{"animSet", std::string(9000, 'a')}}, false},
    };
    for (const Case &c : cases)
    {
        std::string text, error;
        EXPECT_EQ(c.ok, dfw::WriteFile(dfw::FILE_VEHICLE, c.pairs, &text, &error)) << c.pairs[0].first << error;
    }
    dfw::FileKind kind;
    std::string text, error;
    // The source form has one key to a line, split from its value at the first space, so "4 wheel"
    // keeps its own space. The comment line is dropped, and the header word tells which kind of
    // file it is.
    ASSERT_TRUE(dfw::ConvertSource("jeep", "# a jeep\nVEHICLEFILE\ntype 4 wheel\nmaxSpeed 30\n", &kind, &text, &error))
        << error;
    EXPECT_EQ(dfw::FILE_VEHICLE, kind);
    EXPECT_EQ("VEHICLEFILE\\type\\4 wheel\\maxSpeed\\30", text);
}
}   // namespace
