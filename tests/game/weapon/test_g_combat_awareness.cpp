// The explosion warning in a generated world, heard by a level script: who
// hears "flashbang", how strongly, and how much it faced the blast.
#include "tests/collision/cm_world_support.h"

#include "game/weapon/g_combat.h"
#include "game/g_dvars.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace
{
// The generated world of the collision tests, brought up inside a script test.
struct World : cmtest::WorldTest
{
    void TestBody() override {}
    void Up()
    {
        SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
    }
    void Down() { TearDown(); }
};

// Far from the sample world's brushes, inside its bounds.
const Vec3 kBase = {-1500, 300, 100};

class AwarenessTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Scr_CreateConstStrings();
        world.Up();
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        G_RegisterDvars();
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        world.Down();
        GScrTest::TearDown();
    }
    // Entity n, dx in front of the blast, looking along yaw.
    static GameEntity *Listener(int n, float dx, float yaw, int takedamage = 1)
    {
        GameEntity *ent = &g_entities[n];
        ent->inUse = 1;
        ent->takedamage = takedamage;
        ent->contents = 0x4000000;
        ent->mins = {-4, -4, -4};
        ent->maxs = {4, 4, 4};
        ent->currentAngles = {0.0f, yaw, 0.0f};
        const float origin[3] = {kBase.x + dx, kBase.y, kBase.z};
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        return ent;
    }
    World world;
};

TEST_F(AwarenessTest, StrengthFadesPastTheInnerRadiusAndFacingIsHowMuchItLooksAtTheBlast)
{
    Listener(5, 30.0f, 180.0f);      // inside the inner radius, looking at the blast
    Listener(6, 125.0f, 90.0f);      // halfway out, looking sideways
    Listener(7, 190.0f, 0.0f);       // near the edge, looking away
    Listener(8, 250.0f, 180.0f);     // beyond the outer radius
    Listener(9, 20.0f, 180.0f, 0);   // takes no damage
    std::string body;
    for (int n = 5; n <= 9; ++n)
        body += "thread hear(" + std::to_string(n) + ");\n";
    body += "}\nhear(n)\n{\ngetent(n) waittill(\"flashbang\", strength, facing, attacker, team);\n"
            "log(n, int(strength * 100 + 0.5), int(facing * 100 + 0.5), isdefined(attacker), team);";
    EXPECT_EQ("", RunBody(body));
    const float point[3] = {kBase.x, kBase.y, kBase.z};
    // The script's load started the string table again: the game's names after it.
    Scr_CreateConstStrings();
    G_RadiusDamageAwareness(point, 200.0f, 50.0f, nullptr, 2);
    Scr_RunWaitingThreads(scrvm::g_inst);
    // Threads resume latest-waiting first.
    EXPECT_EQ("7 7 0 0 allies\n"
              "6 50 50 0 allies\n"
              "5 100 100 0 allies\n",
              scrvm::Summarize(scrvm::g_log));
}
}   // namespace
