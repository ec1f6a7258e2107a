// The six vehicle fields through the real interpreter: compiled snippets
// read and write them on a vehicle entity, and on an entity without a
// vehicle record they are no fields at all.
#include "tests/script/scr_vm_test_support.h"

#include <string.h>

#include <string>

#include "game/g_local.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;
const int kVehicleEnt = 5;
const int kPlainEnt = 6;

// ent(n): entity n's object.
void Bi_Ent()
{
    Scr_AddEntity(&g_entities[Scr_GetInt(kInst, 0)]);
}

ScrBuiltinFunc FieldFunctions(const char **name, int *developer)
{
    if (!strcmp(*name, "ent"))
        return Bi_Ent;
    return Functions(name, developer);
}

class VehicleFieldTest : public VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        functionLookup = FieldFunctions;
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        VEH_ClearVehicles();
        veh = &g_vehicles[2];
        veh->entNum = kVehicleEnt;
        veh->flags = 0;
        veh->speed = 352.0f;                   // 20 mph
        veh->velocity = {176.0f, -88.0f, 0};   // 10 mph forward, 5 mph aside
        veh->turret.rotScale = 1.0f;
        g_entities[kVehicleEnt].vehicle = veh;
        g_entities[kVehicleEnt].contents = VEH_CONTENTS;
    }
    void TearDown() override
    {
        EndScripts();
        Scr_SetFieldHandlers(kInst, {});
        VEH_ClearVehicles();
        VmTest::TearDown();
    }
    // Compiles the text, registers the entity fields as the level start does
    // and runs main; the log with each runtime error cut to "ERR <message>".
    std::string RunScript(const std::string &body)
    {
        EndScripts();
        g_log.clear();
        if (!Load("main()\n{\n" + body + "\n}\n", {"main"}, true))
            return "(compile error)";
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        Run("main");
        return Summarize(g_log);
    }
    void EndScripts()
    {
        if (!levelUp)
            return;
        ReleaseClassArrays();
        EndLevel();
    }
    Vehicle *veh = nullptr;
};

TEST_F(VehicleFieldTest, FieldsReadTheRecordInItsOwnUnits)
{
    veh->flags = VEH_FLAG_TURRET_LOCKED;
    EXPECT_EQ("352 (176, -88, 0) 0 1 0 1\n",
              RunScript("e = ent(5);\nprint(e.vehspeed, e.velocity, e.mantleenabled, e.turretlocked, "
                        "e.noplayerdamage, e.turretrotscale);"));
}

TEST_F(VehicleFieldTest, SpeedAndVelocityAreReadOnly)
{
    EXPECT_EQ("ERR vehicle field vehspeed is read-only\nERR vehicle field velocity is read-only\n352 (176, -88, 0)\n",
              RunScript("e = ent(5);\ne.vehspeed = 5;\ne.velocity = (1, 2, 3);\nprint(e.vehspeed, e.velocity);"));
    EXPECT_EQ(352.0f, veh->speed);
    EXPECT_EQ(176.0f, veh->velocity.x);
}

TEST_F(VehicleFieldTest, WritableFieldsSetTheirBitsAndValues)
{
    GameEntity &ent = g_entities[kVehicleEnt];
    EXPECT_EQ("1 1 1 0.25\n", RunScript("e = ent(5);\ne.mantleenabled = 1;\ne.turretlocked = 7;\n"
                                        "e.noplayerdamage = true;\ne.turretrotscale = 0.25;\n"
                                        "print(e.mantleenabled, e.turretlocked, e.noplayerdamage, e.turretrotscale);"));
    EXPECT_EQ(VEH_FLAG_MANTLE | VEH_FLAG_TURRET_LOCKED | VEH_FLAG_NO_PLAYER_DAMAGE, veh->flags);
    EXPECT_EQ(VEH_CONTENTS_USABLE, ent.contents) << "mantling makes the vehicle usable";
    EXPECT_EQ(0.25f, veh->turret.rotScale);

    // Clearing mantling takes the usable contents bit too, as making the
    // vehicle unusable does; the other bits stay.
    veh->flags |= VEH_FLAG_FOLLOW_PATH;
    EXPECT_EQ("0 0 1\n", RunScript("e = ent(5);\ne.mantleenabled = 0;\ne.turretlocked = 0;\n"
                                   "print(e.mantleenabled, e.turretlocked, e.noplayerdamage);"));
    EXPECT_EQ(VEH_FLAG_NO_PLAYER_DAMAGE | VEH_FLAG_FOLLOW_PATH, veh->flags);
    EXPECT_EQ(VEH_CONTENTS, ent.contents);
}

// Without a vehicle record the vehicle table does not answer: reading
// gives nothing, writing makes a plain script variable.
TEST_F(VehicleFieldTest, AnEntityWithoutARecordIsNotAnswered)
{
    g_entities[kPlainEnt].contents = VEH_CONTENTS;
    EXPECT_EQ("undefined undefined\n9 (1, 2, 3) 1\n",
              RunScript("e = ent(6);\nprint(typeof(e.vehspeed), typeof(e.velocity));\n"
                        "e.vehspeed = 9;\ne.velocity = (1, 2, 3);\ne.mantleenabled = 1;\n"
                        "print(e.vehspeed, e.velocity, e.mantleenabled);"));
    EXPECT_EQ(VEH_CONTENTS, g_entities[kPlainEnt].contents);
    EXPECT_EQ(352.0f, veh->speed);
    EXPECT_EQ(0, veh->flags);
}
}   // namespace
