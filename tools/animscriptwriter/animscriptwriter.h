// Animation-script writer: the text of a player animation script
// ("mp/playeranim.script") from a plain description, for tests, benchmarks
// and content. The text it writes:
//
//   defines                               one statement a line
//   set <condition> <define> = <values>
//   #ADD_VEHICLE <name> <type> [drivers n] [gunners n] [passengers n]
//   #IF level_name <level>... / #END_IF   around defines or vehicles
//   animations | canned_animations
//   state COMBAT
//   {
//       <move type>
//       {
//           <conditions> | default
//           {
//               <command>                 one a line
//           }
//           #FOR_ALL_VEHICLES ... #END_FOR_ALL_VEHICLES   around items
//       }
//   }
//   statechanges
//   statechange <state> <state> { items }
//   events
//   <event> { items }                     an event may also stand in a vehicle loop
//
// Conditions line: condition names, each followed by its value: a value list
// for a condition of kind set, one word for a value or "EVENT", nothing for a
// flag. Value list: names (a name may be several words) joined by ", " or
// " AND "; " MINUS " before a name removes it. A value list runs to the end
// of the line, so a valid item has at most one set condition, written last. Command: up to two body parts
// ("LEGS", "TORSO", "BOTH"), each with an animation (words joined by " + ")
// and its options, then "sound <alias>".
//
// The writer checks nothing: it writes what it is given, so that tests can
// build broken scripts as easily as good ones.
#pragma once

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

namespace asw
{
// One name of a value list; minus removes it from the set built so far.
struct ValueTerm
{
    std::string name;
    bool minus = false;
    bool joinWithAnd = false;   // written " AND name" instead of ", name"
};

// A condition of an item: terms for a set condition, value for a value
// condition or "EVENT", neither for a flag.
struct Condition
{
    std::string name;
    std::vector<ValueTerm> terms;
    std::string value;
};

// One body part of a command line.
struct CommandPart
{
    std::string bodyPart;                 // "LEGS", "TORSO" or "BOTH"
    std::vector<std::string> animation;   // words joined by " + "
    int duration = -1;                    // "duration n" when 0 or more
    int blendTime = -1;                   // "blendtime n" when 0 or more
    std::string attach;                   // "attach tag" when set
    bool turretAnim = false;
    bool turnToTurret = false;
    bool throwGrenade = false;
};

struct Command
{
    std::vector<CommandPart> parts;   // none: a line of sound alone
    std::string sound;                // "sound alias" when set
};

// An item: its conditions ("default" when there are none) and commands.
struct Item
{
    std::vector<Condition> conditions;
    std::vector<Command> commands;
};

// A run of items, or a vehicle loop around them (optionally with an
// "#IF vehicle_anim_type <type>" inside the loop around the items).
struct ItemGroup
{
    bool forAllVehicles = false;
    std::string ifVehicleType;
    std::vector<Item> items;
};

struct MoveTypeScript
{
    std::string moveType;
    std::vector<ItemGroup> groups;
};

struct StateBlock
{
    std::string state = "COMBAT";
    std::vector<MoveTypeScript> moveTypes;
};

struct StateChange
{
    std::string from = "COMBAT", to = "COMBAT";
    std::vector<ItemGroup> groups;
};

// An event's block; with forAllVehicles the whole block stands in a loop.
struct EventScript
{
    std::string event;
    bool forAllVehicles = false;
    std::vector<ItemGroup> groups;
};

// "set <condition> <name> = <terms>"; levels: wrapped in "#IF level_name".
struct Define
{
    std::string condition;
    std::string name;
    std::vector<ValueTerm> terms;
    std::vector<std::string> levels;
};

// "#ADD_VEHICLE"; a count below 0 is left out.
struct Vehicle
{
    std::string name;
    std::string type = "default";
    int drivers = -1, gunners = -1, passengers = -1;
    std::vector<std::string> levels;
};

struct Script
{
    std::string comment;   // written first, each line after "// "
    std::vector<Define> defines;
    std::vector<Vehicle> vehicles;
    std::vector<StateBlock> animations;
    std::vector<StateBlock> cannedAnimations;
    std::vector<StateChange> stateChanges;
    std::vector<EventScript> events;
};

// The script's text. Sections without content are left out.
std::string Write(const Script &script);

// Lines for one part (no indentation, no line break).
std::string WriteValueList(const std::vector<ValueTerm> &terms);
std::string WriteConditions(const std::vector<Condition> &conditions);
std::string WriteCommand(const Command &command);

// Builders for short descriptions.
std::vector<ValueTerm> Values(const std::vector<std::string> &names);   // joined by commas
Condition SetCondition(const std::string &name, const std::vector<std::string> &values);
Condition ValueCondition(const std::string &name, const std::string &value);
Condition FlagCondition(const std::string &name);
CommandPart Part(const std::string &bodyPart, const std::string &animation);
Command Play(const std::string &bodyPart, const std::string &animation);
Item DefaultItem(const std::vector<Command> &commands);

// Every animation name the script's commands give, the words joined without
// the "+" signs; "%vehicle_name" is replaced by the name of each vehicle
// (names written in a loop without vehicles are left out). Lower case, as the
// tree holds them.
std::set<std::string> AnimationNames(const Script &script);

// A flat animation tree text (".atr"): one leaf a line.
std::string WriteAnimTree(const std::set<std::string> &names, const std::string &comment);

// The script's keyword tables, in index order.
extern const char *const kMoveTypes[45];
extern const char *const kEvents[25];
extern const char *const kWeaponClasses[11];
extern const char *const kConditions[17];

// A generated script for tests and benchmarks: moveTypes move types (from
// "IDLE" on, at most 44), each with items items (at most 128) of commands
// commands (at most 8); the same number of event scripts (at most 25) with
// the same items; a few defines of "WEAPONCLASS" and "PLAYERANIMTYPE" that
// the items' conditions use; animations distinct up to animations (at most
// 511) then reused. animTypes are the player animation type names the
// conditions may name. The same arguments always give the same script; the
// items stay within 2048 in all (event scripts, then move types are dropped
// to fit).
struct GenerateParams
{
    int moveTypes = 10;
    int items = 8;
    int commands = 2;
    int animations = 200;
    uint32_t seed = 1;
    std::vector<std::string> animTypes = {"rifle", "smg", "pistol", "shotgun", "grenade"};
};
Script Generate(const GenerateParams &params);
}   // namespace asw
