// The player animation script loaded over a file tree of the test's own:
// "mp/playeranim.script", the "multiplayer" tree and the player animation
// types, with animations from the stand-in "xanim/void" except the named
// ones that move (60 units in one second) or loop.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <set>
#include <string>

#include "animation/xanim_data_local.h"
#include "gameshared/animscript/bg_animscript_local.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/game/scr/g_scr_load_fixture.h"
#include "tests/support/anim_samples.h"

namespace animscripttest
{
const int kInst = SCRIPTINSTANCE_SERVER;

inline std::set<std::string> &MovingAnims()
{
    static std::set<std::string> names;
    return names;
}

inline std::set<std::string> &LoopingAnims()
{
    static std::set<std::string> names;
    return names;
}

inline int ReadAnim(const char *path, void **buffer)
{
    const std::string name = strncmp(path, "xanim/", 6) ? path : path + 6;
    std::string bytes;
    if (MovingAnims().count(name))
    {
        aw::AnimFile file;
        file.frameCount = 31;   // 30 intervals at 30 per second: one second
        file.hasDelta = true;
        file.deltaRot.z = {0};
        const float mins[3] = {0, 0, 0}, size[3] = {60, 0, 0};
        file.deltaTrans =
            aw::Trans({0, 30}, true, mins, size, {animsamples::TKey(0, 0, 0), animsamples::TKey(255, 0, 0)});
        bytes = aw::WriteAnim(file);
    }
    else if (LoopingAnims().count(name))
    {
        aw::AnimFile file;
        file.frameCount = 61;
        file.looping = true;
        bytes = aw::WriteAnim(file);
    }
    else
    {
        return scrxanim::ReadVoidOnly(path, buffer);
    }
    char *copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *buffer = copy;
    return (int)bytes.size();
}

struct Outcome
{
    std::string error;   // "" when the load completed, else the text without its marker
    int code;
};

class AnimScriptTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        levelFiles.Start(root);
        XAnim_SetFileHooks(ReadAnim, scrxanim::FreeVoidOnly);
        MovingAnims().clear();
        LoopingAnims().clear();
        memset(&record, 0, sizeof(record));
        record.callbacks.soundAlias = FakeSoundAlias;
        globalScriptData = &record;
        soundNames().clear();
    }

    void TearDown() override
    {
        globalScriptData = nullptr;
        levelFiles.Stop();
        fstest::TreeTest::TearDown();
    }

    static std::map<std::string, int> &soundNames()
    {
        static std::map<std::string, int> names;
        return names;
    }
    static SoundAliasList *FakeSoundAlias(const char *name)
    {
        static char aliases[64];
        const int slot = (int)soundNames().size() % 64;
        soundNames()[name] = slot;
        return reinterpret_cast<SoundAliasList *>(&aliases[slot]);
    }

    // Loads the script over the tree for a level; what it ended with.
    Outcome Load(const std::string &script, const std::string &tree, const std::string &level = "mp/testmap")
    {
        levelFiles.Write({
            {"mp/playeranim.script", script},
            {"animtrees/multiplayer.atr", tree},
            {"mp/playeranimtypes.txt", "none rifle pistol grenade revivee sniper briefcase\n"},
        });
        Outcome outcome{"", -1};
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            BG_LoadPlayerAnimTypes();
            Scr_BeginLoadAnimTrees(1, kInst);
            BG_LoadPlayerAnimScript(level.c_str());
            Scr_EndLoadAnimTrees(kInst);
            return outcome;
        }
        // What the error clean-up does: the script's text is given back.
        com_errorEntered = 0;
        Com_ResetParseSessions();
        Hunk_ClearTempMemory();
        Scr_EndLoadAnimTrees(kInst);
        outcome.code = Com_GetLastErrorCode();
        outcome.error = gloadtest::StripMarker(Com_GetErrorMessage());
        return outcome;
    }

    // The index of an animation by name, -1 when the record lacks it.
    int Anim(const char *name) const
    {
        for (int i = 0; i < record.numAnimations; ++i)
        {
            if (!strcmp(record.animations[i].name, name))
                return i;
        }
        return -1;
    }

    const PlayerAnimEntry &Entry(const char *name) const
    {
        static PlayerAnimEntry none;
        const int i = Anim(name);
        return i >= 0 ? record.animations[i] : none;
    }

    static uint64_t SetOf(const PlayerAnimItemCondition &c) { return c.value[0] | ((uint64_t)c.value[1] << 32); }

    gloadtest::LevelScriptFiles levelFiles;
    static PlayerAnimScriptData record;
};

inline PlayerAnimScriptData AnimScriptTest::record;
}   // namespace animscripttest
