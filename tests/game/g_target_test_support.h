// Level scripts over the target list and the player methods: the game's own
// function and method tables behind the test builtins, empty config strings
// for each run and a player in slot 0.
#pragma once

#include <string.h>

#include <functional>
#include <string>

#include "game/g_local.h"
#include "game/g_targets.h"
#include "server/server.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace gtargettest
{
inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (ScrBuiltinFunc func = gscrtest::Lookup(name, developer))
        return func;
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetFunction(name, developer));
}

inline ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

inline std::string Configstring(int index)
{
    char text[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

class TargetScriptTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        functionLookup = Functions;
        methodLookup = Methods;
        level.initializing = 0;
        level.loadType = 0;
        memset(g_targets, 0, sizeof(g_targets));
        g_targetCount = 0;
        player = &Player(0, "Ann");
        player->s.number = 0;
        ps = &player->client->ps;
        ps->groundEntityNum = ENTITYNUM_NONE;
    }

    // The body runs with p the player; the config strings start empty and
    // stay readable until the next run.
    std::string Script(const std::string &body)
    {
        // The last run's config strings go back to its instance before the
        // instance is made afresh.
        SV_ClearServer();
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        if (!Load("f()\n{\np = getent(0);\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        Scr_CreateConstStrings();
        SV_ResetConfigstrings();
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        if (beforeRun)
            beforeRun();
        Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }

    void TearDown() override
    {
        SV_ClearServer();
        GScrTest::TearDown();
    }

    // An entity in use at a place.
    GameEntity &Ent(int number, float x = 0.0f, float y = 0.0f, float z = 0.0f)
    {
        GameEntity &ent = g_entities[number];
        ent.inUse = 1;
        ent.currentOrigin = {x, y, z};
        if (level.num_entities <= number)
            level.num_entities = number + 1;
        return ent;
    }

    std::function<void()> beforeRun;   // after the config strings are reset
    GameEntity *player = nullptr;
    PlayerState *ps = nullptr;
};
}   // namespace gtargettest
