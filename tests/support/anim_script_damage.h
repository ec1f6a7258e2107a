// Damaged player animation scripts for the seeded mutation test and the long
// fuzz runs: a sample script from the animation-script writer with every
// kind of condition, option, define, vehicle and loop, damaged once or a few
// times (bytes flipped or replaced, tokens dropped or repeated, lines
// swapped, words of the grammar put where they do not belong), and the check
// that a load either was refused with one of the loader's messages or left a
// record whose every count and index is in range.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/support/anim_script_load.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"
#include "tools/animscriptwriter/animscriptwriter.h"

namespace animscriptdamage
{
// The generated body with a hand-made head: vehicles, a loop, "+" names,
// sounds, a level conditional, a state change and "canned" animations.
inline asw::Script SampleScript()
{
    asw::GenerateParams params;
    params.moveTypes = 6;
    params.items = 4;
    params.commands = 3;
    params.animations = 24;
    asw::Script script = asw::Generate(params);
    asw::Vehicle jeep;
    jeep.name = "jeep";
    jeep.drivers = 1;
    jeep.passengers = 2;
    asw::Vehicle tank;
    tank.name = "panzer";
    tank.type = "tank";
    tank.drivers = 1;
    tank.gunners = 2;
    tank.levels = {"test_level"};
    script.vehicles = {jeep, tank};

    asw::Item ride;
    ride.conditions = {asw::ValueCondition("VEHICLE_NAME", "%vehicle_name"),
                       asw::SetCondition("VEHICLE_SEAT_TO", {"DRIVER", "GUNNER2"})};
    asw::CommandPart part;
    part.bodyPart = "BOTH";
    part.animation = {"ride_", "%vehicle_name"};
    part.turretAnim = true;
    asw::Command command;
    command.parts = {part};
    command.sound = "vehicle_enter";
    ride.commands = {command};
    asw::ItemGroup loop;
    loop.forAllVehicles = true;
    loop.items = {ride};
    script.animations[0].moveTypes[0].groups.insert(script.animations[0].moveTypes[0].groups.begin(), loop);

    asw::EventScript entry;
    entry.event = "VEHICLE_ENTRY";
    entry.forAllVehicles = true;
    asw::Item enter;
    enter.conditions = {asw::ValueCondition("VEHICLE_NAME", "%vehicle_name")};
    asw::Command enterCommand = asw::Play("BOTH", "enter_jeep");
    enterCommand.parts[0].animation = {"enter_", "%vehicle_name"};
    enter.commands = {enterCommand};
    entry.groups = {{false, "", {enter}}};
    script.events.push_back(entry);

    asw::StateChange change;
    change.groups = {{false, "", {asw::DefaultItem({asw::Play("TORSO", "gen_anim_001")})}}};
    script.stateChanges = {change};
    asw::StateBlock canned;
    canned.moveTypes = {{"SPRINT", {{false, "", {asw::DefaultItem({asw::Play("LEGS", "gen_anim_002")})}}}}};
    script.cannedAnimations = {canned};
    return script;
}

inline std::string SampleText()
{
    return asw::Write(SampleScript());
}

inline std::set<std::string> SampleNames()
{
    return asw::AnimationNames(SampleScript());
}

// Words that make a script interesting where they land.
inline const char *const kInserts[] = {
    "{",
    "}",
    "\n",
    "/*",
    "*/",
    "//",
    "+",
    ",",
    "=",
    "AND",
    "MINUS",
    "NOT",
    "none",
    "all",
    "default",
    "state",
    "COMBAT",
    "statechange",
    "events",
    "defines",
    "animations",
    "set",
    "#IF",
    "#END_IF",
    "#ADD_VEHICLE",
    "#FOR_ALL_VEHICLES",
    "#END_FOR_ALL_VEHICLES",
    "level_name",
    "vehicle_anim_type",
    "%vehicle_name",
    "LEGS",
    "TORSO",
    "BOTH",
    "duration",
    "blendtime",
    "attach",
    "turretanim",
    "sound",
    "x.wav",
    "99999999",
    "-1",
    "WEAPONCLASS",
    "VEHICLE_NAME",
    "VEHICLE_SEAT_TO",
    "EVENT",
    "gen_class_0",
    "\"",
    "drivers",
};

using testconsole::Lines;

inline std::string Join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// The start and length of each token (a run of non-blank bytes).
inline std::vector<std::pair<size_t, size_t>> Tokens(const std::string &text)
{
    std::vector<std::pair<size_t, size_t>> tokens;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (unsigned char)text[i] <= ' ')
            ++i;
        const size_t start = i;
        while (i < text.size() && (unsigned char)text[i] > ' ')
            ++i;
        if (i > start)
            tokens.push_back({start, i - start});
    }
    return tokens;
}

// One damage of text.
inline std::string DamageOnce(testrandom::Random &rng, std::string text)
{
    auto below = [&rng](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    const auto tokens = Tokens(text);
    switch (rng() % 7)
    {
    case 0:   // a byte flipped
        if (!text.empty())
            text[below(text.size())] ^= (char)(1u << (rng() % 8));
        break;
    case 1:   // a byte replaced by any other
        if (!text.empty())
            text[below(text.size())] = (char)(rng() % 256);
        break;
    case 2:   // a token dropped
        if (!tokens.empty())
        {
            const auto token = tokens[below(tokens.size())];
            text.erase(token.first, token.second);
        }
        break;
    case 3:   // a token repeated
        if (!tokens.empty())
        {
            const auto token = tokens[below(tokens.size())];
            text.insert(token.first, text.substr(token.first, token.second) + " ");
        }
        break;
    case 4:   // two lines swapped
    {
        std::vector<std::string> lines = Lines(text);
        if (lines.size() > 1)
            std::swap(lines[below(lines.size())], lines[below(lines.size())]);
        text = Join(lines);
        break;
    }
    case 5:   // a word of the grammar put in
    {
        const size_t count = sizeof(kInserts) / sizeof(kInserts[0]);
        const std::string word = std::string(" ") + kInserts[below(count)] + " ";
        text.insert(tokens.empty() ? 0 : tokens[below(tokens.size())].first, word);
        break;
    }
    default:   // cut short
        text.resize(below(text.size() + 1));
        break;
    }
    return text;
}

// One damaged copy of good: mostly one damage, a third of the time two, so
// that a fair share of the copies still loads and has its record checked.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string text = good;
    for (int n = rng() % 3 == 0 ? 2 : 1; n > 0; --n)
        text = DamageOnce(rng, text);
    return text;
}

// Empty when the outcome of a load of text is sound, else what is wrong.
inline std::string Check(const std::string &message, const std::string &text, const PlayerAnimScriptData &data)
{
    if (!message.empty())
        return animscriptload::CheckRefusal(message, (int)Lines(text).size());
    return animscriptload::CheckSound(data);
}
}   // namespace animscriptdamage
