// What the game repeats for as long as a server runs may leave nothing
// behind: partners joining, playing and leaving, the level ending and
// starting again, and the level script's own loops.
#include "tests/game/client/g_client_fixture.h"   // first: it brings the system headers

#include <string>

#include "tests/support/test_cycle_counts.h"

namespace
{
// The frame as the game runs it: notifies and the script's waiting threads
// go to the script machine, not to the fixture's log, which would grow.
class GameCycleTest : public gclienttest::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        G_ResetFrameHooks();
    }
};

TEST_F(GameCycleTest, APartnersVisitsLeaveNothingBehind)
{
    ASSERT_TRUE(Scr_IsActive());
    const std::string growth = testcycle::GrowthOver(
        [this]() -> std::string
        {
            const std::string refused = ConnectRemote(1);
            if (!refused.empty())
                return "refused: " + refused;
            Spawn(&g_entities[1], 32.0f, 0.0f, 0.0f);
            for (int i = 0; i < 3; ++i)
                RunFrame();
            SV_DropClient(1, "EXE_DISCONNECTED");
            SV_FreeClientSlot(1);
            RunFrame();
            return "";
        });
    EXPECT_EQ("", growth);
}

TEST_F(GameCycleTest, LevelEndsAndStartsLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        bool restart;
    } cycles[] = {
        {"a new level", false},
        // The server's quick restart shuts the level down with its scripts
        // kept, then loads them again over what was kept.
        {"a quick restart", true},
    };
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const std::string growth = testcycle::GrowthOver(
            [&c]() -> std::string
            {
                G_ShutdownGame(!c.restart);
                G_SetEntityTokenPosition(gframetest::kWorldOnly);
                const std::string error = scrload::Guarded(
                    [&c]
                    {
                        SaveGame *save = nullptr;
                        G_InitGame(1234, c.restart, "", false, false, &save);
                    });
                if (!error.empty())
                    return error;
                SV_ConnectLocalClient();
                for (int i = 0; i < 3; ++i)
                    G_RunFrame(level.time + GAME_FRAME_MSEC);
                return "";
            });
        EXPECT_EQ("", growth);
    }
}

// A level script's loops, each round a frame: entities spawned and deleted,
// structs, hud elements made and destroyed, texts cut and joined, threads
// that wait for a notify and end, threads on an entity that end with it,
// arrays keyed by new texts.
class LevelScriptCycleTest : public GameCycleTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        levelFiles.Write({{"maps/testmap.gsc", "main()\n{\n"
                                               "\tthread spawner();\n"
                                               "\tthread structs();\n"
                                               "\tthread huds();\n"
                                               "\tthread texts();\n"
                                               "\tthread notifies();\n"
                                               "\tthread watched();\n"
                                               "\tthread keyed();\n"
                                               "}\n"
                                               "spawner()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\te = spawn(\"script_origin\", (0, 0, 0));\n"
                                               "\t\te.targetname = \"t\" + gettime();\n"
                                               "\t\tsetdvar(\"cycled\", e.targetname);\n"
                                               "\t\te delete();\n"
                                               "\t\twait 0.05;\n\t}\n}\n"
                                               "structs()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\ts = spawnstruct();\n"
                                               "\t\ts.list = [];\n"
                                               "\t\ts.list[s.list.size] = gettime();\n"
                                               "\t\twait 0.05;\n\t}\n}\n"
                                               "huds()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\th = newhudelem();\n"
                                               "\t\th.x = 10;\n"
                                               "\t\th destroy();\n"
                                               "\t\twait 0.05;\n\t}\n}\n"
                                               "texts()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\tt = strtok(\"a b \" + gettime(), \" \");\n"
                                               "\t\tu = tolower(\"X\" + t[2]);\n"
                                               "\t\twait 0.05;\n\t}\n}\n"
                                               "notifies()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\tlevel thread waiter();\n"
                                               "\t\tlevel notify(\"go\");\n"
                                               "\t\twait 0.05;\n\t}\n}\n"
                                               "waiter()\n{\n\tlevel endon(\"stop\");\n\tlevel waittill(\"go\");\n}\n"
                                               "watched()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\te = spawn(\"script_model\", (0, 0, 0));\n"
                                               "\t\te thread watch();\n"
                                               "\t\twait 0.05;\n"
                                               "\t\te notify(\"ping\", \"p\" + gettime());\n"
                                               "\t\te delete();\n\t}\n}\n"
                                               "watch()\n{\n\tself endon(\"death\");\n"
                                               "\tfor (;;)\n\t\tself waittill(\"ping\", text);\n}\n"
                                               "keyed()\n{\n\tfor (;;)\n\t{\n"
                                               "\t\ta = [];\n"
                                               "\t\ta[\"k\" + gettime()] = spawnstruct();\n"
                                               "\t\tkeys = getarraykeys(a);\n"
                                               "\t\twait 0.05;\n\t}\n}\n"}});
    }
};

TEST_F(LevelScriptCycleTest, TheLevelScriptsLoopsLeaveNothingBehind)
{
    G_LevelScriptsStart();
    for (int i = 0; i < 10; ++i)   // a deleted entity's slot waits a while before it is used again
        RunFrame();
    const int entities = level.num_entities;
    const std::string growth = testcycle::GrowthOver(
        [this]() -> std::string
        {
            RunFrame();
            return "";
        },
        5, 20);
    EXPECT_EQ("", growth);
    EXPECT_EQ(entities, level.num_entities);
    EXPECT_EQ(va("t%i", level.time), std::string(Dvar_GetString("cycled"))) << "the loops ran to the last frame";
}
}   // namespace
