// Animation-script writer: the text of a script from its description, and the
// animation names it gives.
#include "tools/animscriptwriter/animscriptwriter.h"

#include <ctype.h>

namespace asw
{
// Index 0 is a placeholder that Generate skips by starting at 1. The size is fixed in the header:
// a surplus name does not compile, but a missing one leaves a null pointer at the end.
const char *const kMoveTypes[45] = {
    "** UNUSED **",
    "IDLE",
    "IDLECR",
    "IDLEPRONE",
    "WALK",
    "WALKBK",
    "WALKCR",
    "WALKCRBK",
    "WALKPRONE",
    "WALKPRONEBK",
    "RUN",
    "RUNBK",
    "RUNCR",
    "RUNCRBK",
    "TURNRIGHT",
    "TURNLEFT",
    "TURNRIGHTCR",
    "TURNLEFTCR",
    "CLIMBUP",
    "CLIMBDOWN",
    "SPRINT",
    "MANTLE_ROOT",
    "MANTLE_UP_57",
    "MANTLE_UP_51",
    "MANTLE_UP_45",
    "MANTLE_UP_39",
    "MANTLE_UP_33",
    "MANTLE_UP_27",
    "MANTLE_UP_21",
    "MANTLE_OVER_HIGH",
    "MANTLE_OVER_MID",
    "MANTLE_OVER_LOW",
    "FLINCH_FORWARD",
    "FLINCH_BACKWARD",
    "FLINCH_LEFT",
    "FLINCH_RIGHT",
    "STUMBLE_FORWARD",
    "STUMBLE_BACKWARD",
    "STUMBLE_WALK_FORWARD",
    "STUMBLE_WALK_BACKWARD",
    "STUMBLE_CROUCH_FORWARD",
    "STUMBLE_CROUCH_BACKWARD",
    "STUMBLE_SPRINT_FORWARD",
    "SWIM",
    "SWIMBK",
};

// Unlike the move types, these are used from index 0 on; Generate takes as many from the front as
// it writes events.
const char *const kEvents[25] = {
    "PAIN",
    "DEATH",
    "FIREWEAPON",
    "JUMP",
    "JUMPBK",
    "LAND",
    "DROPWEAPON",
    "RAISEWEAPON",
    "CLIMBMOUNT",
    "CLIMBDISMOUNT",
    "RELOAD",
    "CROUCH_TO_PRONE",
    "PRONE_TO_CROUCH",
    "STAND_TO_CROUCH",
    "CROUCH_TO_STAND",
    "STAND_TO_PRONE",
    "PRONE_TO_STAND",
    "MELEEATTACK",
    "KNIFE_MELEE",
    "KNIFE_MELEE_CHARGE",
    "SHELLSHOCK",
    "VEHICLE_ENTRY",
    "VEHICLE_CHANGE_SEAT",
    "VEHICLE_EXIT",
    "SCRIPTEVENT",
};

const char *const kWeaponClasses[11] = {
    "RIFLE", "MG", "SMG", "SPREAD", "PISTOL", "GRENADE", "ROCKETLAUNCHER", "TURRET", "NON-PLAYER", "GAS", "ITEM",
};

const char *const kConditions[17] = {
    "PLAYERANIMTYPE",    "WEAPONCLASS",  "MOUNTED",         "MOVETYPE",          "UNDERHAND",
    "CROUCHING",         "FIRING",       "WEAPON_POSITION", "STRAFING",          "PERK",
    "ATTACHMENT",        "VEHICLE_NAME", "VEHICLE_SEAT_TO", "VEHICLE_SEAT_FROM", "VEHICLE_ANIM_STAGE",
    "VEHICLE_ENTRY_POS", "EVENT",
};

namespace
{
// depth must not be negative: the cast would turn it into an enormous length.
std::string Tabs(int depth)
{
    return std::string((size_t)depth, '\t');
}

// Must be paired with WriteLevelsClose on the same list, since both write nothing for an empty
// one. Levels "a" and "b" give one line, "#IF level_name a b".
void WriteLevelsOpen(std::string &out, const std::vector<std::string> &levels)
{
    if (levels.empty())
        return;
    out += "#IF level_name";
    for (const std::string &level : levels)
        out += " " + level;
    out += "\n";
}

void WriteLevelsClose(std::string &out, const std::vector<std::string> &levels)
{
    if (!levels.empty())
        out += "#END_IF\n";
}

// An item without commands still gets its braces, with nothing between them.
void WriteItem(std::string &out, const Item &item, int depth)
{
    out += Tabs(depth) + (item.conditions.empty() ? std::string("default") : WriteConditions(item.conditions)) + "\n";
    out += Tabs(depth) + "{\n";
    for (const Command &command : item.commands)
        out += Tabs(depth + 1) + WriteCommand(command) + "\n";
    out += Tabs(depth) + "}\n";
}

// The vehicle loop is the outer wrapper and the type test the inner one, so they are closed in
// reverse order. Neither adds indentation: directives and items stand at the same depth.
void WriteGroups(std::string &out, const std::vector<ItemGroup> &groups, int depth)
{
    for (const ItemGroup &group : groups)
    {
        if (group.forAllVehicles)
            out += Tabs(depth) + "#FOR_ALL_VEHICLES\n";
        if (!group.ifVehicleType.empty())
            out += Tabs(depth) + "#IF vehicle_anim_type " + group.ifVehicleType + "\n";
        for (const Item &item : group.items)
            WriteItem(out, item, depth);
        if (!group.ifVehicleType.empty())
            out += Tabs(depth) + "#END_IF\n";
        if (group.forAllVehicles)
            out += Tabs(depth) + "#END_FOR_ALL_VEHICLES\n";
    }
}

// The section begins with a line break to set it off from what precedes it, even when nothing
// does. A state without move types is still written, as an empty block.
void WriteStates(std::string &out, const char *section, const std::vector<StateBlock> &states)
{
    if (states.empty())
        return;
    out += std::string("\n") + section + "\n";
    for (const StateBlock &state : states)
    {
        out += "state " + state.state + "\n{\n";
        for (const MoveTypeScript &moveType : state.moveTypes)
        {
            out += "\t" + moveType.moveType + "\n\t{\n";
            WriteGroups(out, moveType.groups, 2);
            out += "\t}\n";
        }
        out += "}\n";
    }
}

// tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
// hence the cast to unsigned char.
std::string Lower(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

// The names of the commands of groups; vehicles stand for %vehicle_name in a
// loop (outside one it stays as written).
void CollectNames(std::set<std::string> &names, const std::vector<ItemGroup> &groups, bool inLoop,
                  const std::vector<Vehicle> &vehicles)
{
    for (const ItemGroup &group : groups)
    {
        // Either the caller's loop (an event's) or the group's own is enough to make the vehicle
        // name stand for every vehicle.
        const bool loop = inLoop || group.forAllVehicles;
        for (const Item &item : group.items)
        {
            for (const Command &command : item.commands)
            {
                for (const CommandPart &part : command.parts)
                {
                    // A part without words would otherwise put an empty name into the set.
                    if (part.animation.empty())
                        continue;
                    if (!loop)
                    {
                        std::string name;
                        for (const std::string &word : part.animation)
                            name += word;
                        names.insert(Lower(name));
                        continue;
                    }
                    // With vehicles "Jeep" and "Tank" the words "sit_" and "%vehicle_name" give
                    // "sit_jeep" and "sit_tank". A name without the placeholder comes out the same
                    // for each vehicle and the set keeps it once. The group's ifVehicleType is not
                    // consulted, so vehicles of other types count too.
                    for (const Vehicle &vehicle : vehicles)
                    {
                        std::string name;
                        // The placeholder must be a whole word in exactly this case; inside a
                        // longer word it stays as written.
                        for (const std::string &word : part.animation)
                            name += word == "%vehicle_name" ? vehicle.name : word;
                        names.insert(Lower(name));
                    }
                }
            }
        }
    }
}
}   // namespace

// Each term brings its own separator, so nothing trails the list. "RIFLE", "SMG" with joinWithAnd
// and "GAS" with minus give "RIFLE AND SMG MINUS GAS".
std::string WriteValueList(const std::vector<ValueTerm> &terms)
{
    std::string out;
    for (size_t i = 0; i < terms.size(); ++i)
    {
        const ValueTerm &term = terms[i];
        // minus takes precedence over joinWithAnd, and a first term ignores joinWithAnd because it
        // has nothing to join.
        if (term.minus)
            out += i ? " MINUS " : "MINUS ";
        else if (i)
            out += term.joinWithAnd ? " AND " : ", ";
        out += term.name;
    }
    return out;
}

// An empty list gives an empty string; it is WriteItem that puts "default" in its place.
std::string WriteConditions(const std::vector<Condition> &conditions)
{
    std::string out;
    for (const Condition &condition : conditions)
    {
        if (!out.empty())
            out += " ";
        out += condition.name;
        // Terms win: when a condition has both, its value is not written.
        if (!condition.terms.empty())
            out += " " + WriteValueList(condition.terms);
        else if (!condition.value.empty())
            out += " " + condition.value;
    }
    return out;
}

// The order of the options is fixed here, whatever order the caller set them in. A typical result
// is "BOTH gen_anim_002 duration 200 blendtime 50".
std::string WriteCommand(const Command &command)
{
    std::string out;
    for (const CommandPart &part : command.parts)
    {
        if (!out.empty())
            out += " ";
        out += part.bodyPart;
        for (size_t i = 0; i < part.animation.size(); ++i)
            out += (i ? " + " : " ") + part.animation[i];
        // 0 is a real duration and is written; only negative values mean "not given". The blend
        // time follows the same rule.
        if (part.duration >= 0)
            out += " duration " + std::to_string(part.duration);
        if (part.blendTime >= 0)
            out += " blendtime " + std::to_string(part.blendTime);
        if (!part.attach.empty())
            out += " attach " + part.attach;
        if (part.turretAnim)
            out += " turretanim";
        if (part.turnToTurret)
            out += " turn_to_turret";
        if (part.throwGrenade)
            out += " throw_grenade";
    }
    // The leading space is needed only after a body part, so a command of sound alone starts with
    // the word itself.
    if (!command.sound.empty())
        out += (out.empty() ? "sound " : " sound ") + command.sound;
    return out;
}

std::string Write(const Script &script)
{
    std::string out;
    if (!script.comment.empty())
    {
        size_t start = 0;
        // The test is <= so that a text ending in a line break keeps its last, empty line: "a\n"
        // gives "// a" and then "//". The loop ends because start moves past the size after the
        // last line.
        while (start <= script.comment.size())
        {
            size_t end = script.comment.find('\n', start);
            if (end == std::string::npos)
                end = script.comment.size();
            const std::string line = script.comment.substr(start, end - start);
            out += line.empty() ? "//\n" : "// " + line + "\n";
            start = end + 1;
        }
    }
    // Vehicles alone also open this section, as "#ADD_VEHICLE" lines belong to it.
    if (!script.defines.empty() || !script.vehicles.empty())
    {
        out += out.empty() ? "defines\n" : "\ndefines\n";
        for (const Define &define : script.defines)
        {
            // Each define gets its own "#IF" pair; neighbours with the same levels are not merged.
            WriteLevelsOpen(out, define.levels);
            out += "set " + define.condition + " " + define.name + " = " + WriteValueList(define.terms) + "\n";
            WriteLevelsClose(out, define.levels);
        }
        for (const Vehicle &vehicle : script.vehicles)
        {
            WriteLevelsOpen(out, vehicle.levels);
            out += "#ADD_VEHICLE " + vehicle.name + " " + vehicle.type;
            if (vehicle.drivers >= 0)
                out += " drivers " + std::to_string(vehicle.drivers);
            if (vehicle.gunners >= 0)
                out += " gunners " + std::to_string(vehicle.gunners);
            if (vehicle.passengers >= 0)
                out += " passengers " + std::to_string(vehicle.passengers);
            out += "\n";
            WriteLevelsClose(out, vehicle.levels);
        }
    }
    WriteStates(out, "animations", script.animations);
    WriteStates(out, "canned_animations", script.cannedAnimations);
    if (!script.stateChanges.empty())
    {
        out += "\nstatechanges\n";
        for (const StateChange &change : script.stateChanges)
        {
            out += "statechange " + change.from + " " + change.to + "\n{\n";
            WriteGroups(out, change.groups, 1);
            out += "}\n";
        }
    }
    if (!script.events.empty())
    {
        out += "\nevents\n";
        for (const EventScript &event : script.events)
        {
            // This loop encloses the event's name and braces. A group with forAllVehicles set
            // writes a further loop of its own inside.
            if (event.forAllVehicles)
                out += "#FOR_ALL_VEHICLES\n";
            out += event.event + "\n{\n";
            WriteGroups(out, event.groups, 1);
            out += "}\n";
            if (event.forAllVehicles)
                out += "#END_FOR_ALL_VEHICLES\n";
        }
    }
    return out;
}

// minus and joinWithAnd keep their false defaults; callers that need them change or add terms
// afterwards, as Generate's conditions do.
std::vector<ValueTerm> Values(const std::vector<std::string> &names)
{
    std::vector<ValueTerm> terms;
    for (const std::string &name : names)
    {
        ValueTerm term;
        term.name = name;
        terms.push_back(term);
    }
    return terms;
}

// An empty values list leaves a condition that is written like a flag, so terms must be added
// before it is used as a set.
Condition SetCondition(const std::string &name, const std::vector<std::string> &values)
{
    Condition condition;
    condition.name = name;
    condition.terms = Values(values);
    return condition;
}

Condition ValueCondition(const std::string &name, const std::string &value)
{
    Condition condition;
    condition.name = name;
    condition.value = value;
    return condition;
}

Condition FlagCondition(const std::string &name)
{
    Condition condition;
    condition.name = name;
    return condition;
}

// The animation is stored as a single word, not split. A name with " + " in it would keep the plus
// sign in AnimationNames; to write a joined name, fill the word list directly.
CommandPart Part(const std::string &bodyPart, const std::string &animation)
{
    CommandPart part;
    part.bodyPart = bodyPart;
    part.animation = {animation};
    return part;
}

Command Play(const std::string &bodyPart, const std::string &animation)
{
    Command command;
    command.parts = {Part(bodyPart, animation)};
    return command;
}

// The conditions stay empty, which is what makes WriteItem write "default".
Item DefaultItem(const std::vector<Command> &commands)
{
    Item item;
    item.commands = commands;
    return item;
}

std::set<std::string> AnimationNames(const Script &script)
{
    std::set<std::string> names;
    // Pointers, so that the two lists are walked in place and not copied.
    for (const std::vector<StateBlock> *states : {&script.animations, &script.cannedAnimations})
    {
        for (const StateBlock &state : *states)
        {
            for (const MoveTypeScript &moveType : state.moveTypes)
                CollectNames(names, moveType.groups, false, script.vehicles);
        }
    }
    for (const StateChange &change : script.stateChanges)
        CollectNames(names, change.groups, false, script.vehicles);
    // Only events can stand in a loop as a whole, so only here does the outer flag vary; elsewhere
    // it is false and the groups decide.
    for (const EventScript &event : script.events)
        CollectNames(names, event.groups, event.forAllVehicles, script.vehicles);
    return names;
}

// The set is sorted, so the same names always give the same text. The comment must be a single
// line: unlike in Write, only its start gets the slashes.
std::string WriteAnimTree(const std::set<std::string> &names, const std::string &comment)
{
    std::string out;
    if (!comment.empty())
        out += "// " + comment + "\n";
    for (const std::string &name : names)
        out += name + "\n";
    return out;
}
}   // namespace asw
