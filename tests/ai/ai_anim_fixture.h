// A started level whose animation scripts write what they do into the dvar
// "animlog" ("start <name>;", "killed <name>;", "movemode <name>;"), with one
// entity carrying actor slot 0, for the tests of animation-script control.
#pragma once

#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "script/script.h"

namespace aianimtest
{
// The scripts that run until killed also watch for "killanimscript" and
// "movemode"; "pain" ends at once, as a script that finishes by itself.
inline std::string HoldingScript(const std::string &name)
{
    return "#include animscripts\\testlog;\n"
           "main()\n{\n\tself endon(\"killanimscript\");\n\tlog(\"start " +
           name + "\");\n\tself thread watch(\"" + name +
           "\");\n\tfor (;;)\n\t\twait 1;\n}\n"
           "watch(name)\n{\n\tself thread watch_movemode(name);\n\tself waittill(\"killanimscript\");\n"
           "\tlog(\"killed \" + name);\n}\n"
           "watch_movemode(name)\n{\n\tself endon(\"killanimscript\");\n\tfor (;;)\n\t{\n"
           "\t\tself waittill(\"movemode\");\n\t\tlog(\"movemode \" + name);\n\t}\n}\n";
}

class AnimScriptTest : public gframetest::GameFrameTest
{
protected:
    void BeforeInit() override
    {
        Dvar_RegisterString("animlog", "", DVAR_EXTERNAL, "What the animation scripts did");
        gloadtest::Files files = {
            {"animscripts/testlog.gsc", "log(text)\n{\n\tsetdvar(\"animlog\", getdvar(\"animlog\") + text + \";\");\n}\n"},
            {"animscripts/pain.gsc", "#include animscripts\\testlog;\nmain()\n{\n\tlog(\"start pain\");\n}\n"},
        };
        for (const char *name : {"combat", "move", "stop", "death", "cover_arrival", "cover_stand"})
            files[std::string("animscripts/") + name + ".gsc"] = HoldingScript(name);
        levelFiles.Write(files);
    }

    void SetUp() override
    {
        gframetest::GameFrameTest::SetUp();
        ent = G_Spawn();
        actor = &g_actors[0];
        ResetActor();
        ClearLog();
    }

    void TearDown() override
    {
        if (actor->animScriptThread)
            Scr_FreeThread(actor->animScriptThread, SCRIPTINSTANCE_SERVER);
        actor->animScriptThread = 0;
        ent->actor = nullptr;
        actor->ent = nullptr;
        actor->inUse = 0;
        actor->sentient = nullptr;
        gframetest::GameFrameTest::TearDown();
    }

    void ResetActor()
    {
        actor->ent = ent;
        actor->inUse = 1;
        actor->type = 0;
        actor->animScriptEntry = nullptr;
        actor->animScriptThread = 0;
        actor->movemode = 0;
        actor->animMode = 0;
        actor->forcedAnimMode = 0;
        actor->physics.velocity = {0, 0, 0};
        actor->path.endApproachTime = 0;
        actor->fixednode = 0;
        actor->keepclaimednode = actor->keepclaimednodeingoal = 0;
        actor->sentient = nullptr;
        actor->exposedStartTime = INT32_MIN;
        ent->actor = actor;
    }

    AnimScript *Entry(int slot) { return Actor_GetAnimScript(actor, slot); }

    // What the scripts logged, once the threads that are due have run.
    std::string Log()
    {
        Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);
        return Dvar_GetString("animlog");
    }
    void ClearLog() { Dvar_SetStringByName("animlog", ""); }

    GameEntity *ent = nullptr;
    Actor *actor = nullptr;
};
}   // namespace aianimtest
