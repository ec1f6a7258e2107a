// The jeep run's command file against the compiled test level: the bytes it
// gives the driver, fed to the driving code from the nearer jeep's place,
// carry the jeep up the ramp, off its end and onto the terrain slope in the
// corner, clear of the stairs, of the combat lane's hurt trigger and of the
// other jeep and the helicopter. (Getting in and out is the seats' part.)
#include "tests/vehicles/veh_drive_fixture.h"

#include <sstream>

#include "tests/support/test_files.h"

namespace
{
using vehdrive::DriveTest;

struct FileCommand
{
    int buttons, forward, right;
};

// The commands between the first use and the next one: the drive.
std::vector<FileCommand> DriveCommands(const std::string &text)
{
    std::vector<FileCommand> all;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        int time, buttons, forward, right;
        if (sscanf(line.c_str(), "%d %d %d %d", &time, &buttons, &forward, &right) == 4)
            all.push_back({buttons, forward, right});
    }
    size_t i = 0;
    while (i < all.size() && !(all[i].buttons & 8))
        ++i;
    while (i < all.size() && (all[i].buttons & 8))
        ++i;
    std::vector<FileCommand> drive;
    for (; i < all.size() && !(all[i].buttons & 8); ++i)
        drive.push_back(all[i]);
    return drive;
}

bool Overlaps(const Vec3 &origin, float half, float x0, float y0, float x1, float y1)
{
    return origin.x + half > x0 && origin.x - half < x1 && origin.y + half > y0 && origin.y - half < y1;
}

TEST_F(DriveTest, TheJeepRunsCommandsCarryTheJeepOverTheRampAndOntoTheTerrain)
{
    XModel_SetFileHooks(cmtest::ReadBuiltModelFile, cmtest::FreeModelFile);
    const std::string bsp =
        testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp");
    ASSERT_FALSE(bsp.empty()) << "the build puts the test level in the game folder";
    CM_SetDynEntLoader(nullptr);
    cmtest::Raised raised = LoadClipMap(std::vector<uint8_t>(bsp.begin(), bsp.end()), "proving_ground");
    CM_SetDynEntLoader(DynEnt_LoadEntities);
    ASSERT_EQ(raised.code, -1) << raised.message;
    CM_LinkWorld();
    gworldtest::InstallEntityPools();

    const std::vector<FileCommand> drive = DriveCommands(testfiles::ReadWholeFile(
        std::string(VRN_SOURCE_DIR) + "/data/main_shared/commands/proving_ground_jeep.cmds"));
    ASSERT_GT(drive.size(), 100u);

    // The nearer jeep as the level has it, its box that of its wheels, on the ground.
    const float half = 53;
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{-420, -300, 100}, 90);
    veh->mins = Vec3{-half, -half, 0};
    veh->maxs = Vec3{half, half, 2 * half};
    TraceResult drop;
    VEH_BoxTrace(VehicleEnt(), veh->origin, Vec3{-420, -300, -50}, &drop);
    ASSERT_LT(drop.fraction, 1.0f);
    veh->origin = VEH_TraceEnd(veh->origin, Vec3{-420, -300, -50}, drop);
    SeatDriver();

    bool onTheRampTop = false, flewOff = false;
    float topHeight = 0;
    for (size_t i = 0; i < drive.size(); ++i)
    {
        SCOPED_TRACE("drive command " + std::to_string(i));
        Command(drive[i].forward, drive[i].right, drive[i].buttons);
        Drive();
        const Vec3 &o = veh->origin;
        ASSERT_TRUE(vehdrive::Finite(o));
        ASSERT_GT(o.x - half, -512.0f);
        ASSERT_LT(o.x + half, 512.0f);
        ASSERT_GT(o.y - half, -512.0f);
        ASSERT_LT(o.y + half, 296.0f) << "south of the door wall";
        EXPECT_FALSE(Overlaps(o, half, -312, -224, -280, -176)) << "in the hurt trigger at " << o.x << " " << o.y;
        EXPECT_FALSE(Overlaps(o, half, -473, -493, -367, -387)) << "into the other jeep at " << o.x << " " << o.y;
        if (o.x > 150 && o.x < 192 && o.z > 40)
        {
            onTheRampTop = true;
            topHeight = fmaxf(topHeight, o.z);
        }
        if (onTheRampTop && o.x > 192 + half && o.z > 1)
            flewOff = true;
    }
    EXPECT_TRUE(onTheRampTop);
    // The top is 64 up; leaving its crest at speed carries the jeep a little higher.
    EXPECT_GT(topHeight, 60.0f) << "up on the ramp's top";
    EXPECT_LT(topHeight, 72.0f) << "not flung above it";
    EXPECT_TRUE(flewOff) << "off the ramp's end, in the air";
    const Vec3 &end = veh->origin;
    EXPECT_LT(end.x, -224.0f) << "on the terrain";
    EXPECT_LT(end.y, -224.0f) << "on the terrain";
    EXPECT_GT(end.z, 8.0f) << "up its slope";
    EXPECT_LT(veh->speed, 1.0f) << "stopped";
}
}   // namespace
