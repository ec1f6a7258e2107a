// The default game's player animation script against its animations: every
// animation a command names is a leaf of the "multiplayer" tree, has a
// description the animation writer packs and a line of the common zone, and
// loops or stands still as its use asks.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/animwriter/animwriter.h"

namespace
{
std::string Source(const std::string &rel)
{
    return testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/" + rel);
}

std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find("//")));
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool IsBodyPart(const std::string &word)
{
    return word == "LEGS" || word == "TORSO" || word == "BOTH";
}

// Per animation name of the script's command lines, the section and block
// ("animations IDLE", "events DEATH") that name it; names joined over "+".
std::map<std::string, std::set<std::string>> CommandAnimations(const std::string &script)
{
    std::map<std::string, std::set<std::string>> uses;
    std::istringstream in(script);
    std::string line, section, block;
    int depth = 0;
    while (std::getline(in, line))
    {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words[0] == "{" || words[0] == "}")
        {
            depth += words[0] == "{" ? 1 : -1;
            continue;
        }
        const bool stateSection = section == "animations" || section == "canned_animations";
        if (depth == 0 && words.size() == 1 && words[0] != "state")
        {
            if (words[0] == "defines" || words[0] == "animations" || words[0] == "canned_animations" ||
                words[0] == "statechanges" || words[0] == "events")
                section = words[0];
            else
                block = words[0];
            continue;
        }
        if (depth == 1 && stateSection)
        {
            block = words[0];
            continue;
        }
        for (size_t i = 0; i < words.size(); ++i)
        {
            if (!IsBodyPart(words[i]) || i + 1 >= words.size())
                continue;
            std::string name = words[++i];
            while (i + 2 < words.size() && words[i + 1] == "+")
            {
                name += words[i + 2];
                i += 2;
            }
            uses[name].insert(section + " " + block);
        }
    }
    return uses;
}

TEST(AnimScriptContentTest, EveryAnimationOfTheScriptIsInTheTreeAndTheZone)
{
    const std::string script = Source("data/main_shared/mp/playeranim.script");
    const std::string tree = Source("data/zones/common/animtrees/multiplayer.atr");
    const std::string zone = Source("data/zones/common.zone");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(tree.empty());

    // The tree's entries with the node each sits in ("" at the top): a line
    // of a name alone, or of a name and its flags ("player_turret :
    // complete"); an entry followed by "{" is a node of the entries within.
    std::map<std::string, std::string> parentOf;
    std::set<std::string> nodes;
    {
        std::istringstream in(tree);
        std::string line;
        std::vector<std::string> within;
        std::string last;
        while (std::getline(in, line))
        {
            const std::vector<std::string> words = Words(line);
            if (words.empty() || words[0].rfind("//", 0) == 0)
                continue;
            if (words[0] == "{")
            {
                nodes.insert(last);
                within.push_back(last);
            }
            else if (words[0] == "}")
            {
                if (!within.empty())
                    within.pop_back();
            }
            else if (words.size() == 1 || (words.size() >= 3 && words[1] == ":"))
            {
                last = words[0];
                parentOf[last] = within.empty() ? "" : within.back();
            }
        }
    }
    // The animations an entry plays: itself when it is one, else every
    // animation below it.
    auto animationsOf = [&](const std::string &entry) {
        std::vector<std::string> found;
        for (const auto &e : parentOf)
        {
            if (nodes.count(e.first))
                continue;
            for (std::string at = e.first; !at.empty(); at = parentOf[at])
            {
                if (at == entry)
                {
                    found.push_back(e.first);
                    break;
                }
            }
        }
        return found;
    };
    std::set<std::string> zoneLines;
    {
        std::istringstream in(zone);
        std::string line;
        while (std::getline(in, line))
            zoneLines.insert(line);
    }
    EXPECT_TRUE(zoneLines.count("rawfile mp/playeranim.script ../main_shared/mp/playeranim.script"));
    EXPECT_TRUE(zoneLines.count("rawfile animtrees/multiplayer.atr common/animtrees/multiplayer.atr"));

    const std::map<std::string, std::set<std::string>> uses = CommandAnimations(script);
    ASSERT_GE(uses.size(), 30u);
    const char *const moving[] = {"WALK", "WALKBK", "WALKCR", "WALKCRBK", "WALKPRONE", "WALKPRONEBK",
                                  "RUN",  "RUNBK",  "RUNCR",  "RUNCRBK",  "SPRINT"};
    const char *const idle[] = {"IDLE", "IDLECR", "IDLEPRONE"};
    for (const auto &use : uses)
    {
        const std::string &name = use.first;
        SCOPED_TRACE(name);
        EXPECT_TRUE(parentOf.count(name)) << "not in the multiplayer tree";
        const std::vector<std::string> animations = animationsOf(name);
        EXPECT_FALSE(animations.empty()) << "plays no animation";
        for (const std::string &animation : animations)
        {
            SCOPED_TRACE(animation);
            EXPECT_TRUE(zoneLines.count("xanim " + animation + " common/xanim/" + animation + ".anim"))
                << "no zone line";
            aw::AnimFile file;
            std::string error;
            ASSERT_TRUE(
                aw::ParseAnimDescription(Source("data/zones/common/xanim/" + animation + ".anim"), &file, &error))
                << error;
            // A blend node's animations are placed by the code that blends
            // them (a mounted gun's seat moves its player): the cycle rules
            // are for the animations the script plays by name.
            if (animation != name)
                continue;
            for (const std::string &where : use.second)
            {
                // A death animation may not loop; a walk or run cycle loops
                // and moves; an idle loops in place.
                if (where == "events DEATH")
                {
                    EXPECT_FALSE(file.looping) << where;
                }
                for (const char *moveType : moving)
                {
                    if (where == std::string("animations ") + moveType)
                    {
                        EXPECT_TRUE(file.looping && file.hasDelta) << where;
                    }
                }
                for (const char *moveType : idle)
                {
                    if (where == std::string("animations ") + moveType)
                    {
                        EXPECT_TRUE(file.looping && !file.hasDelta) << where;
                    }
                }
            }
        }
    }
    // The tree holds nothing the script does not play, by name or through a
    // node it names.
    for (const auto &entry : parentOf)
    {
        if (nodes.count(entry.first))
            continue;
        bool played = false;
        for (std::string at = entry.first; !at.empty() && !played; at = parentOf[at])
            played = uses.count(at) != 0;
        EXPECT_TRUE(played) << entry.first << " is in the tree but the script never plays it";
    }

    // The move types and events the movement and weapon code raise.
    std::set<std::string> blocks;
    for (const auto &use : uses)
        blocks.insert(use.second.begin(), use.second.end());
    for (const char *block : {"animations IDLE",
                              "animations WALK",
                              "animations RUN",
                              "animations IDLECR",
                              "animations IDLEPRONE",
                              "animations SPRINT",
                              "events FIREWEAPON",
                              "events RELOAD",
                              "events RAISEWEAPON",
                              "events DROPWEAPON",
                              "events JUMP",
                              "events LAND",
                              "events PAIN",
                              "events DEATH",
                              "events MELEEATTACK",
                              "events STAND_TO_CROUCH",
                              "events CROUCH_TO_STAND",
                              "events CROUCH_TO_PRONE",
                              "events PRONE_TO_CROUCH",
                              "events STAND_TO_PRONE",
                              "events PRONE_TO_STAND"})
        EXPECT_TRUE(blocks.count(block)) << block;
}
}   // namespace
