// Level scripts over the sound, effect and client-command built-ins: a fresh
// entity pool, world and config strings for every run, the sound dvars, the
// alias table that tests fill, and readers of the commands and event
// carriers a run leaves.
#pragma once

#include "tests/game/scr/g_scr_entity_test_support.h"   // first: it brings the system headers

#include <functional>
#include <string>
#include <vector>

#include "server/sv_local.h"
#include "server/sv_scr_game_commands.h"
#include "sound/sound.h"
#include "tests/support/test_sv_ring.h"

namespace gsoundfxtest
{
inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (ScrBuiltinFunc helper = gscrenttest::Functions(name, developer))
        return helper;
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetFunction(name, developer));
}

inline void SetBoolDvar(const char *name, bool value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        dvar = Dvar_RegisterBool(name, false, 0, "");
    Dvar_SetBool(dvar, value);
}

class SoundFxScriptTest : public gscrenttest::EntityMethodTest
{
protected:
    void SetUp() override
    {
        EntityMethodTest::SetUp();
        memset(&level, 0, sizeof(level));
        SetBoolDvar("snd_errorOnMissing", false);
        SetBoolDvar("quilletCheat", false);
        SND_ClearPhysAliases();
    }
    void TearDown() override
    {
        testsvring::Unlisten();
        SND_ClearPhysAliases();
        EntityMethodTest::TearDown();
    }

    // The body as f() of a level script, its entities built by build before
    // it runs: the log, each error cut to "ERR <message>", without the last
    // line's end.
    std::string Script(const std::string &body, const std::function<void()> &build = [] {})
    {
        ForgetLevel();
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        functionLookup = Functions;
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        Scr_CreateConstStrings();
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_ClearWorld();
        testsvring::Listen();
        testsvring::Listen();
        SV_ResetConfigstrings();
        G_ClearModelTable();
        level.time = levelTime;
        level.num_entities = 64;
        level.firstFreeEnt = nullptr;
        level.maxclients = 4;
        level.soundRingHead = SOUND_ALIAS_PERMANENT_COUNT;
        level.soundRingTail = SOUND_ALIAS_PERMANENT_COUNT;
        level.initializing = true;
        EntHandle_Init();
        build();
        level.initializing = initializingWhileRunning;
        Run("f");
        std::string log = scrvm::Summarize(scrvm::g_log);
        if (!log.empty() && log.back() == '\n')
            log.pop_back();
        return log;
    }

    // The commands sent to every client, oldest first.
    static std::vector<std::string> Broadcast()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < testsvring::Count(); ++i)
            texts.push_back(testsvring::Get(i)->text);
        return texts;
    }
    // The commands sent to one client each, as "<client> <type> <text>".
    static std::vector<std::string> ClientCommands()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < testsvring::Count(); ++i)
        {
            const testsvring::Queued *c = testsvring::Get(i);
            texts.push_back(std::to_string(c->clientNum) + " " + std::to_string(c->type) + " " + c->text);
        }
        return texts;
    }
    static std::string Configstring(int index)
    {
        char text[SV_CONFIGSTRING_SIZE];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
    // The event carrier of that event a run left, null when there is none.
    static GameEntity *Carrier(int event)
    {
        for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_EVENTS + event)
                return &g_entities[i];
        return nullptr;
    }
    // An entity in use that is not a player.
    static GameEntity &Thing(int n)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        return ent;
    }

    int levelTime = 0;
    bool initializingWhileRunning = false;
};
}   // namespace gsoundfxtest
