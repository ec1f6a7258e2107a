// Level starts one after another in one process: each start loads the player
// animation script and builds its tree "multiplayer" anew, whatever the last
// start left behind, with or without a running server.
#include "tests/game/g_frame_fixture.h"

#include "game/g_sentient.h"
#include "gameshared/gameshared.h"
#include "script/scr_local.h"
#include "script/scr_object_services.h"
#include "server/sv_client_local.h"
#include "tests/script/scr_load_test_support.h"

namespace
{
// The first start in the path-connecting mode without a running server, as
// the long runs over damaged entity strings start the level; no level
// script is compiled, but the player animation script is loaded.
class GInitRepeatedStartTest : public gframetest::GameFrameTest
{
protected:
    void BeforeInit() override
    {
        Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
        Dvar_SetIntByName("g_connectpaths", 2);
        fstest::SetDvar("sv_running", "0");
    }
};

TEST_F(GInitRepeatedStartTest, EveryStartBuildsThePlayersTreeOfItsOwnLoad)
{
    ASSERT_NE(nullptr, BG_GetPlayerAnimList()) << "the first start";
    // Without a server the tree goes to user set 0, which the level's load
    // of set 1 must not leave holding the last start's slot; then a server's
    // start must not find that set's slot ahead of its own.
    const struct
    {
        bool serverRunning;
        int userSet;
    } starts[] = {{false, 0}, {false, 0}, {true, 1}, {false, 0}};
    for (const auto &start : starts)
    {
        SCOPED_TRACE(start.serverRunning ? "server running" : "no server");
        G_ShutdownGame(true);   // as the server ends a level before it starts the next
        fstest::SetDvar("sv_running", start.serverRunning ? "1" : "0");
        const std::string error = scrload::Guarded([] {
            SaveGame *save = nullptr;
            G_InitGame(1, false, "", false, false, &save);
        });
        ASSERT_EQ("", gloadtest::StripMarker(error));
        XAnim *anims = BG_GetPlayerAnimList();
        ASSERT_NE(nullptr, anims);
        EXPECT_EQ(anims, Scr_GetAnimTreeOfSlot(SCRIPTINSTANCE_SERVER, start.userSet, 1)) << "the load's first tree";
        EXPECT_EQ(nullptr, Scr_GetAnimTreeOfSlot(SCRIPTINSTANCE_SERVER, 1 - start.userSet, 1))
            << "no slot of an earlier load";
    }
}

// The game's dvars are registered by a level's first start only: a restart
// keeps what was set, where a new start puts the saved-game dvars and, with
// cheats off, the cheat-protected ones back to their defaults.
TEST_F(GInitRepeatedStartTest, OnlyANewLevelResetsTheSavedAndCheatProtectedDvars)
{
    ASSERT_FALSE(gdvar.sv_cheats->current.enabled);
    for (const bool restart : {true, false})
    {
        SCOPED_TRACE(restart ? "a restart" : "a new level");
        Dvar_SetFloat(gdvar.compassMaxRange, 100.0f, DVAR_SOURCE_INTERNAL);   // saved-game dvar
        Dvar_SetFloat(gdvar.g_entinfo_scale, 5.0f, DVAR_SOURCE_INTERNAL);     // cheat-protected
        G_ShutdownGame(!restart);
        const std::string error = scrload::Guarded(
            [restart]
            {
                SaveGame *save = nullptr;
                G_InitGame(1, restart, "", false, false, &save);
            });
        ASSERT_EQ("", gloadtest::StripMarker(error));
        EXPECT_FLOAT_EQ(restart ? 100.0f : 3500.0f, gdvar.compassMaxRange->current.value);
        EXPECT_FLOAT_EQ(restart ? 5.0f : 1.0f, gdvar.g_entinfo_scale->current.value);
    }
}

// The threat-bias groups belong to the level that named them: its end gives
// back the names' references, so that a restart that keeps the scripts (and
// their strings) does not keep one more reference to each name per restart.
using GLevelEndTest = gframetest::GameFrameTest;

TEST_F(GLevelEndTest, ALevelsEndReleasesItsThreatBiasGroupNames)
{
    const ScrStringId name = Scr_InternString("restart_snipers", SCRIPTINSTANCE_SERVER, 0);
    const unsigned held = Scr_GetStringRefCount(name, SCRIPTINSTANCE_SERVER);
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        Actor_CreateThreatBiasGroup(name);
        ASSERT_EQ(2, Actor_GetThreatBiasGroupCount());
        G_ShutdownGame(false);
        EXPECT_EQ(held, Scr_GetStringRefCount(name, SCRIPTINSTANCE_SERVER));
        EXPECT_EQ(-1, Actor_FindThreatBiasGroup(name)) << "no group outlives its level";
        const std::string error = scrload::Guarded(
            []
            {
                SaveGame *save = nullptr;
                G_InitGame(1, true, "", true, false, &save);
            });
        ASSERT_EQ("", gloadtest::StripMarker(error));
    }
    Scr_ReleaseString(name, SCRIPTINSTANCE_SERVER);
}

// A level change that keeps the clients' persistent data leaves a connected
// client its script object with what the level stored there; any other end
// of a level that ran its scripts gives the client a fresh, empty object.
TEST_F(GLevelEndTest, OnlyALevelChangeThatKeepsPersistentDataLeavesAClientItsScriptObject)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ServerClient *cl = &svs.clients[1];
    const ServerClient before = *cl;
    const unsigned field = Scr_InternString("rank", inst, 0);
    for (int keep = 0; keep < 2; ++keep)
    {
        SCOPED_TRACE(keep);
        ASSERT_TRUE(Scr_IsActive()) << "the level's scripts ran";
        cl->state = SV_CS_CONNECTED;
        cl->scriptObject = (uint16_t)Scr_AllocObject(inst);
        const unsigned object = cl->scriptObject;
        // Held here so that a renewal cannot hand the same id out again.
        Scr_AddRefToObject(inst, object);
        Scr_SetVariableValue(inst, ScrStackValue{7, SCR_TYPE_INT}, Scr_GetNewVariable(inst, field, object));
        level.keepPersistent = keep;
        G_ShutdownGame(true);
        if (keep)
        {
            EXPECT_EQ(object, cl->scriptObject);
            const unsigned record = Scr_FindVariable(object, field, inst);
            ASSERT_NE(0u, record) << "the field outlives the level";
            EXPECT_EQ(7, Scr_ChildEntry(inst, record)->u.intValue);
        }
        else
        {
            EXPECT_NE(0u, cl->scriptObject);
            EXPECT_NE(object, cl->scriptObject);
            EXPECT_EQ(0u, Scr_FindVariable(cl->scriptObject, field, inst));
        }
        Scr_ReleaseObjectRef(inst, object);
        Scr_ReleaseObjectRef(inst, cl->scriptObject);
        *cl = before;
        level.keepPersistent = 0;
        const std::string error = scrload::Guarded(
            []
            {
                SaveGame *save = nullptr;
                G_InitGame(1, false, "", false, false, &save);
            });
        ASSERT_EQ("", gloadtest::StripMarker(error));
    }
    Scr_ReleaseString(field, inst);
}
}   // namespace
