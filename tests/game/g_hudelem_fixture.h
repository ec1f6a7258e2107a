// Level scripts that create and change hud elements through the game's
// hud-element functions, methods and fields, with hudnum(h) giving an
// element's pool index.
#pragma once

#include <string.h>

#include <string>

#include "game/scr/g_scr_handlers.h"
#include "server/sv_local.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace hudtest
{
inline void Bi_HudNum()
{
    ScrEntRef ref;
    Scr_GetEntityRef(scrvm::g_inst, 0, &ref);
    Scr_AddInt(scrvm::g_inst, ref.entnum);
}

// setleveltime(ms): the level time the methods read.
inline void Bi_SetLevelTime()
{
    level.time = Scr_GetInt(scrvm::g_inst, 0);
}

// breakfont(h): stored values that no name stands for, as a saved game may
// bring them.
inline void Bi_BreakFont()
{
    ScrEntRef ref;
    Scr_GetEntityRef(scrvm::g_inst, 0, &ref);
    g_hudelems[ref.entnum].elem.font = 99;
    g_hudelems[ref.entnum].elem.alignOrg = -1;
}

inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    struct Row
    {
        const char *name;
        ScrBuiltinFunc func;
    };
    static const Row rows[] = {
        {"newhudelem", GScr_NewHudElem},
        {"newclienthudelem", GScr_NewClientHudElem},
        {"newscorehudelem", GScr_NewScoreHudElem},
        {"newdebughudelem", GScr_NewDebugHudElem},
        {"hudnum", Bi_HudNum},
        {"setleveltime", Bi_SetLevelTime},
        {"breakfont", Bi_BreakFont},
    };
    for (const Row &row : rows)
        if (!strcmp(*name, row.name))
            return row.func;
    if (ScrBuiltinFunc func = gscrtest::Lookup(name, developer))
        return func;
    return scrvm::Functions(name, developer);
}

inline ScrBuiltinFunc Methods(const char **name, int *)
{
    return reinterpret_cast<ScrBuiltinFunc>(GScr_GetHudElemMethod(*name));
}

class HudElemTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        memset(g_hudelems, 0, sizeof(g_hudelems));
        level.time = 5000;
        methodLookup = Methods;
    }
    void TearDown() override
    {
        if (levelUp)
        {
            memset(g_hudelems, 0, sizeof(g_hudelems));
            ReleaseClassArrays();
            EndLevel();
        }
        Scr_SetFieldHandlers(scrvm::g_inst, {});
        SV_ClearServer();
        GScrTest::TearDown();
    }
    // The body as function f of a new level, with an empty pool, the
    // hud-element fields registered and the config strings of a spawned map
    // (the material "white" precached); the log with each error cut to
    // "ERR <message>".
    std::string Run(const std::string &body)
    {
        if (levelUp)
        {
            ReleaseClassArrays();
            EndLevel();
        }
        scrvm::g_log.clear();
        memset(g_hudelems, 0, sizeof(g_hudelems));
        functionLookup = Functions;
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        // The load made the string table anew: the config strings' ids
        // belonged to the old one and are forgotten, not released.
        memset(sv.configstrings, 0, sizeof(sv.configstrings));
        sv.emptyConfigString = 0;
        SV_ResetConfigstrings();
        Scr_CreateConstStrings();   // "death"
        level.initializing = true;
        G_MaterialIndex("white");
        level.initializing = false;
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(scrvm::g_inst, c);
        HudElem_AddClassFields();
        Scr_UseGameFieldRoutines(scrvm::g_inst);
        VmTest::Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }
};
}   // namespace hudtest
