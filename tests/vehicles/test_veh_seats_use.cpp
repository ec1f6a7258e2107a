// A player walks up to the test level's jeep and gets in with the use
// button, all through the game's client think and frames: the jeep comes
// from the level's entities with its own definition and model (both from
// data/), the hint from the frame's look at it, the seat from the use.
#include "tests/game/client/g_client_think_fixture.h"
#include "tests/collision/cm_world_support.h"

#include <fstream>
#include <sstream>

#include "game/g_entity_pool.h"
#include "game/g_use.h"
#include "game/item/g_items.h"
#include "tools/defwriter/defwriter.h"
#include "tools/modelwriter/modelwriter.h"
#include "vehicles/vehicles.h"

using namespace gthinktest;

namespace
{
std::string DataFile(const std::string &path)
{
    std::ifstream in(std::string(VRN_SOURCE_DIR "/data/") + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A vehicle definition's source built as the game folder has it.
std::string VehicleFile(const std::string &name)
{
    dfw::FileKind kind;
    std::string text, error;
    EXPECT_TRUE(dfw::ConvertSource(name, DataFile("vehicles/" + name), &kind, &text, &error)) << error;
    return text;
}

// The world and the first jeep of the test level, as the level has it.
const char kJeepLevel[] = "{\n\"classname\" \"worldspawn\"\n}\n"
                          "{\n\"classname\" \"script_vehicle\"\n\"origin\" \"-420 -440 0\"\n\"angles\" \"0 90 0\"\n"
                          "\"model\" \"vehicle_jeep\"\n\"vehicletype\" \"jeep\"\n\"targetname\" \"pg_jeep\"\n"
                          "\"spawnflags\" \"1\"\n\"health\" \"1000\"\n}\n";

// A flat floor at height 0 for the player's movement.
void FloorTrace(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &, const Vec3 &end, int, int,
                const TraceGeometryEntry *, int)
{
    CM_ClearTraceResult(results);
    const float from = start.z + mins.z;
    const float to = end.z + mins.z;
    if (from >= 0.0f && to < 0.0f)
    {
        results->fraction = from / (from - to);
        results->normal = Vec3{0, 0, 1};
        results->walkable = 1;
    }
}

class JeepUseTest : public ClientThinkTest
{
protected:
    void BeforeInit() override
    {
        ClientThinkTest::BeforeInit();
        gloadtest::Files files = {
            {"vehicles/jeep", VehicleFile("jeep")},
            {"vehicles/defaultvehicle", VehicleFile("defaultvehicle")},
            // The level script hears the rider get in and out.
            {"maps/testmap.gsc", "main()\n{\n\tlevel thread watch();\n}\n"
                                 "watch()\n{\n"
                                 "\tv = getent(\"pg_jeep\", \"targetname\");\n"
                                 "\tv waittill(\"enter_vehicle\", seat, rider);\n"
                                 "\tsetdvar(\"entered\", seat + \" \" + rider getentitynumber());\n"
                                 "\trider waittill(\"exit_vehicle\", seat, vehicle);\n"
                                 "\tsetdvar(\"exited\", seat + \" \" + vehicle.targetname);\n"
                                 "}\n"},
        };
        mw::ModelSource source;
        std::string error;
        EXPECT_TRUE(mw::ParseModelSource(DataFile("models/vehicle_jeep.model"), &source, &error)) << error;
        for (const auto &file : mw::ModelSourceFiles(source, "vehicle_jeep"))
            files[file.first] = file.second;
        levelFiles.Write(files);
        G_SetEntityTokenPosition(kJeepLevel);
    }
    void SetUp() override
    {
        ClientThinkTest::SetUp();
        Dvar_RegisterString("entered", "", DVAR_EXTERNAL, "test");
        Dvar_RegisterString("exited", "", DVAR_EXTERNAL, "test");
        pmoveCallbacks[PMOVE_SIDE_SERVER].trace = FloorTrace;
        G_ResetFrameHooks();   // the level script's threads run
        // The level has no collision map of its own: a floor with its top at
        // 0, which the jeep's wheels stand on, and whose sectors hold the use
        // candidates.
        static std::vector<uint8_t> bsp;
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0, 0x1}};
        layout.brushes = {mapwriter::BoxBrush(-1024, -1024, -64, 1024, 1024, 0, 0)};
        bsp = mapwriter::BuildDirectory(22, mapwriter::WorldLumps(mapwriter::BuildWorld(layout), 22));
        Com_AdoptBsp("maps/jeeps.d3dbsp", bsp.data(), (uint32_t)bsp.size(), false);
        int checksum = 0;
        CM_LoadMap("jeeps", &checksum);
        CM_LinkWorld();
        for (GameEntity &ent : g_entities)
        {
            if (ent.inUse)
                SV_LinkEntity(&ent);
        }
    }
    void TearDown() override
    {
        ClientThinkTest::TearDown();
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
    static GameEntity *Jeep()
    {
        for (GameEntity &ent : g_entities)
        {
            if (ent.inUse && ent.vehicle)
                return &ent;
        }
        return nullptr;
    }
    // One command of the player and the frame after it.
    void Step(int buttons, int forward = 0)
    {
        UserCmd cmd = {};
        cmd.serverTime = player->client->ps.commandTime + 50;
        cmd.buttons = buttons;
        cmd.forwardmove = (int8_t)forward;
        RunCmd(cmd);
        RunFrame();
    }
};

TEST_F(JeepUseTest, APlayerWalksToTheJeepAndGetsInWithTheUseButton)
{
    GameEntity *jeep = Jeep();
    ASSERT_NE(nullptr, jeep);
    ASSERT_NE(nullptr, jeep->vehicle);
    EXPECT_NE(0, jeep->contents & 0x200000) << "usable";
    G_LevelScriptsStart();
    RunFrame();   // the jeep's first think sizes its box

    // East of the jeep, facing west along its right side: its entry point
    // ("tag_passenger") lies 14 units east of its origin.
    const float start[3] = {-200, -440, 0};
    G_SetClientOrigin(start, player);
    const float west[3] = {0, 180, 0};
    G_SetClientViewAngles(player, west);
    SV_LinkEntity(player);
    PlayerState &ps = player->client->ps;
    int steps = 0;
    while (ps.cursorHintEntIndex != jeep->s.number && steps < 60)
    {
        Step(0, 127);
        ++steps;
    }
    ASSERT_EQ(jeep->s.number, ps.cursorHintEntIndex) << "walked to " << ps.origin[0] << " " << ps.origin[1];
    EXPECT_LT(ps.origin[0], -200.0f) << "walked";
    EXPECT_EQ(G_GetHintStringIndex("PLATFORM_USEVEHICLE"), ps.cursorHintString);

    Step(BUTTON_USE_ONLY);
    EXPECT_EQ(0, VEH_GetOccupantSeat(jeep, player)) << "in the driver's seat";
    EXPECT_EQ(jeep->s.number, ps.viewlocked_entNum);
    EXPECT_EQ(0x84000, ps.eFlags & 0x84000);
    EXPECT_EQ(jeep, VEH_GetPlayerVehicle(player));
    EXPECT_STREQ(("0 " + std::to_string(player->s.number)).c_str(), Dvar_GetString("entered"));

    // The use button again: out through the entry point.
    Step(0);
    Step(BUTTON_USE_ONLY);
    EXPECT_EQ(-1, VEH_GetOccupantSeat(jeep, player));
    EXPECT_EQ(0, ps.eFlags & 0x4000);
    EXPECT_STREQ("0 pg_jeep", Dvar_GetString("exited"));
}
}   // namespace
