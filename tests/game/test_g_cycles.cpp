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

// A quick restart keeps the level's memory, and the level's scripts compile
// again over it: the lists the level start built there (the scripts' trees,
// the player's and the mantle list) serve the restarted level, which builds
// no copy of them beside the first until the memory runs out. A tree whose
// file changed is built again.
TEST_F(GameCycleTest, QuickRestartsBuildNoSecondCopyOfTheLevelsAnimationTrees)
{
    const auto restart = []() -> std::string
    {
        G_ShutdownGame(false);
        G_SetEntityTokenPosition(gframetest::kWorldOnly);
        return scrload::Guarded(
            []
            {
                SaveGame *save = nullptr;
                G_InitGame(1234, true, "", false, false, &save);
            });
    };
    const XAnim *human = Scr_FindAnimTree("generic_human");
    const XAnim *players = Scr_FindAnimTree("multiplayer");
    ASSERT_NE(nullptr, human);
    ASSERT_NE(nullptr, players);
    const int low = Hunk_GetLowMark();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ("", restart()) << i;
    EXPECT_EQ(low, Hunk_GetLowMark()) << "the restarts added to the level's memory";
    EXPECT_EQ(human, Scr_FindAnimTree("generic_human"));
    EXPECT_EQ(players, Scr_FindAnimTree("multiplayer"));
    EXPECT_EQ(players, BG_GetPlayerAnimList());

    // The tree's animations take other places: a list of its own is built.
    levelFiles.Write({{"animtrees/generic_human.atr", "move : loopsync\n{\n\twalk_forward\n}\nstand_idle\n"}});
    ASSERT_EQ("", restart());
    const XAnim *reordered = Scr_FindAnimTree("generic_human");
    ASSERT_NE(human, reordered);
    EXPECT_EQ(0, reordered->entries[1].isAnim) << "the blend comes first now";
    EXPECT_EQ(1, human->entries[1].isAnim) << "the level start's list stays as it was";
    EXPECT_EQ(players, Scr_FindAnimTree("multiplayer"));
    EXPECT_LT(low, Hunk_GetLowMark());
}

// Each level start, a quick restart's too, puts the sounds that come and go
// after the permanent ones: passing names never take a permanent slot.
TEST_F(GameCycleTest, PassingSoundsNeverTakeTheLevelsPermanentSoundSlots)
{
    for (const bool restart : {false, true})
    {
        SCOPED_TRACE(restart ? "a quick restart" : "a new level");
        G_ShutdownGame(!restart);
        G_SetEntityTokenPosition(gframetest::kWorldOnly);
        ASSERT_EQ("", scrload::Guarded(
                          [restart]
                          {
                              SaveGame *save = nullptr;
                              G_InitGame(1234, restart, "", false, false, &save);
                          }));
        const int loop = G_SoundAliasIndexPermanent("snd_loop");
        ASSERT_GT(loop, 0);
        for (int i = 0; i < SOUND_ALIAS_PERMANENT_COUNT + 8; ++i)
            ASSERT_GE(G_SoundAliasIndexTransient(va("snd_%i", i)), SOUND_RING_FIRST) << i;
        char text[SV_CONFIGSTRING_SIZE];
        SV_GetConfigstring(CS_SOUND_ALIASES + loop, text, sizeof(text));
        EXPECT_STREQ("snd_loop", text);
        EXPECT_EQ(loop, G_SoundAliasIndexPermanent("snd_loop"));
    }
}

const char kLoopingLevel[] = R"(main()
{
	thread spawner();
	thread structs();
	thread huds();
	thread texts();
	thread notifies();
	thread watched();
	thread keyed();
	thread effects(loadfx("misc/spark"));
}
spawner()
{
	for (;;)
	{
		e = spawn("script_origin", (0, 0, 0));
		e.targetname = "t" + gettime();
		setdvar("cycled", e.targetname);
		e delete();
		wait 0.05;
	}
}
structs()
{
	for (;;)
	{
		s = spawnstruct();
		s.list = [];
		s.list[s.list.size] = gettime();
		wait 0.05;
	}
}
huds()
{
	for (;;)
	{
		h = newhudelem();
		h.x = 10;
		h destroy();
		wait 0.05;
	}
}
texts()
{
	for (;;)
	{
		t = strtok("a b " + gettime(), " ");
		u = tolower("X" + t[2]);
		wait 0.05;
	}
}
notifies()
{
	for (;;)
	{
		level thread waiter();
		level notify("go");
		wait 0.05;
	}
}
waiter()
{
	level endon("stop");
	level waittill("go");
}
watched()
{
	for (;;)
	{
		e = spawn("script_model", (0, 0, 0));
		e thread watch();
		wait 0.05;
		e notify("ping", "p" + gettime());
		e delete();
	}
}
watch()
{
	self endon("death");
	for (;;)
		self waittill("ping", text);
}
keyed()
{
	for (;;)
	{
		a = [];
		a["k" + gettime()] = spawnstruct();
		keys = getarraykeys(a);
		wait 0.05;
	}
}
effects(fx)
{
	for (;;)
	{
		playfx(fx, (0, 0, 0));
		f = spawnfx(fx, (0, 0, 0));
		triggerfx(f);
		f playsound("snd_" + gettime());
		f playloopsound("snd_loop");
		f stoploopsound();
		wait 0.05;
		f delete();
	}
}
)";

// A level script's loops, each round a frame: entities spawned and deleted,
// structs, hud elements made and destroyed, texts cut and joined, threads
// that wait for a notify and end, threads on an entity that end with it,
// arrays keyed by new texts, effects played and spawned, sounds of new
// names played and loops started and stopped.
class LevelScriptCycleTest : public GameCycleTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        levelFiles.Write({{"maps/testmap.gsc", kLoopingLevel}});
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
        // The ring of sound names the frames' new names pass through (192
        // of them) fills first: a bounded cache, not a growth.
        MAX_SOUND_ALIASES, 20);
    EXPECT_EQ("", growth);
    EXPECT_EQ(entities, level.num_entities);
    EXPECT_EQ(va("t%i", level.time), std::string(Dvar_GetString("cycled"))) << "the loops ran to the last frame";
}
}   // namespace

namespace
{
// A level start that outside content drops part way, at each of the start's
// phases, then the level's end as the server's error recovery runs it, then a
// good level: the dropped start leaves the good one nothing, and the good one
// runs as it runs after a good level.
TEST_F(GameCycleTest, ALevelStartDroppedAtEachPhaseLeavesTheNextLevelNothing)
{
    const char kUnclosedWorld[] = "{\n\"classname\" \"worldspawn\"\n";
    const struct
    {
        const char *phase;
        gloadtest::Files files;
        const char *entities;
        const char *save = "";   // a saved game the start loads
    } drops[] = {
        {"the saved game's open", {}, gframetest::kWorldOnly, "save/missing.svg"},
        {"the level script's compile", {{"maps/testmap.gsc", "main()\n{\n\tx = ;\n}\n"}}, gframetest::kWorldOnly},
        {"the level script's link",
         {{"maps/testmap.gsc", "main()\n{\n\tmaps\\_callbacksetup::nothere();\n}\n"}},
         gframetest::kWorldOnly},
        {"the level's animation trees",
         {{"animtrees/generic_human.atr", "stand_idle\nstand_idle\n"}},
         gframetest::kWorldOnly},
        {"the entity spawn", {}, kUnclosedWorld},
    };
    const auto start = [](const char *saveName) -> std::string
    {
        return scrload::Guarded(
            [saveName]
            {
                SaveGame *save = nullptr;
                G_InitGame(1234, false, saveName, false, saveName[0] != 0, &save);
            });
    };
    for (const auto &d : drops)
    {
        SCOPED_TRACE(d.phase);
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                G_ShutdownGame(true);
                levelFiles.Write(d.files);
                G_SetEntityTokenPosition(d.entities);
                if (start(d.save).empty())
                    return "the bad content did not drop the start";
                G_ShutdownGame(true);   // the server's shutdown after the drop
                levelFiles.Write(gloadtest::MinimalLevel());
                G_SetEntityTokenPosition(gframetest::kWorldOnly);
                fstest::SetDvar("ran", "");
                const std::string error = start("");
                if (!error.empty())
                    return "the good level: " + error;
                if (level.initializing)
                    return "the good level is still initializing";
                if (std::string(Dvar_GetString("ran")) != "testmap")
                    return std::string("the good level's main did not run: ") + Dvar_GetString("ran");
                SV_ConnectLocalClient();
                for (int i = 0; i < 3; ++i)
                    G_RunFrame(level.time + GAME_FRAME_MSEC);
                return "";
            });
        EXPECT_EQ("", growth);
    }
}
}   // namespace
