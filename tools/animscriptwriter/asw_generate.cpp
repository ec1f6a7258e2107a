// Animation-script writer: generated scripts of a chosen size for tests and
// benchmarks. Every kind of condition and option appears, so that a parser
// run over a generated script walks all of its paths but the errors. A value
// list runs to the end of its line, so an item's one set condition is last.
#include "tools/animscriptwriter/animscriptwriter.h"

#include <stdio.h>

#include <algorithm>

namespace asw
{
namespace
{
// A small generator of our own, so that a seed gives the same script on every
// machine and library.
struct Lcg
{
    uint32_t state;
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The low 8 bits are
    // dropped because the low bits of such a generator repeat quickly: bit 0 merely alternates,
    // and an unshifted Below(2) would do the same.
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0 to n - 1. For n of 0 or less it returns 0 without drawing, so the sequence does not
    // advance.
    int Below(int n) { return n > 0 ? (int)(Next() % (uint32_t)n) : 0; }
};

// Row i becomes the define "gen_class_i" in Generate. Conditions picks a class with Below(4), so
// the row count, that 4 and Generate's loop must change together.
const char *const kDefineClasses[4][3] = {
    {"RIFLE", "SMG", "MG"},
    {"PISTOL", "GRENADE", "ITEM"},
    {"SPREAD", "ROCKETLAUNCHER", "GAS"},
    {"RIFLE", "PISTOL", "TURRET"},
};

// NextAnim passes 0 to 510, so three digits always suffice and the digits start at character 9,
// where NextCommand splits the name.
std::string AnimName(int n)
{
    char name[32];
    snprintf(name, sizeof(name), "gen_anim_%03d", n);
    return name;
}

struct Builder
{
    // A reference: the parameters must outlive the builder, and their command count must already
    // be clamped.
    const GenerateParams &params;
    Lcg rng;
    int nextAnim = 0;

    std::string NextAnim()
    {
        // nextAnim runs on through move types and events alike. With 200 animations the 201st call
        // gives "gen_anim_000" again. The lower bound of 1 keeps the modulo from dividing by zero.
        const int count = std::max(1, std::min(params.animations, 511));
        return AnimName(nextAnim++ % count);
    }

    std::vector<Condition> Conditions(int itemIndex, int itemCount)
    {
        std::vector<Condition> conditions;
        // A lone item is therefore "default" too, and it takes 7 items to reach all six kinds of
        // condition below.
        if (itemIndex == itemCount - 1)
            return conditions;   // the last item is "default"
        switch (itemIndex % 6)
        {
        case 0:
            conditions.push_back(SetCondition("WEAPONCLASS", {"gen_class_" + std::to_string(rng.Below(4))}));
            break;
        case 1:
        {
            Condition types = SetCondition("PLAYERANIMTYPE", {});
            const int count = (int)params.animTypes.size();
            // n is 1 to 3 and is drawn even when there are no types. The picks are independent, so
            // a type may be listed twice; three of them read "rifle, smg AND pistol".
            for (int i = 0, n = 1 + rng.Below(3); i < n && count; ++i)
            {
                ValueTerm term;
                term.name = params.animTypes[(size_t)rng.Below(count)];
                term.joinWithAnd = i == 2;
                types.terms.push_back(term);
            }
            // Without terms WriteConditions would write the bare name, as it does for a flag.
            if (types.terms.empty())
                types.terms = Values({"all"});
            conditions.push_back(ValueCondition("WEAPON_POSITION", rng.Below(2) ? "ADS" : "HIP"));
            conditions.push_back(types);
            break;
        }
        case 2:
        {
            Condition classes = SetCondition("WEAPONCLASS", {"all"});
            ValueTerm pistol;
            pistol.name = "PISTOL";
            pistol.minus = true;
            classes.terms.push_back(pistol);
            conditions.push_back(FlagCondition("CROUCHING"));
            conditions.push_back(FlagCondition("FIRING"));
            conditions.push_back(classes);
            break;
        }
        case 3:
            conditions.push_back(ValueCondition("STRAFING", rng.Below(2) ? "LEFT" : "RIGHT"));
            conditions.push_back(ValueCondition("MOUNTED", "MG42"));
            conditions.push_back(FlagCondition("UNDERHAND"));
            break;
        case 4:
            conditions.push_back(ValueCondition("PERK", "LASTSTAND"));
            conditions.push_back(ValueCondition("ATTACHMENT", "BAYONET"));
            conditions.push_back(ValueCondition("VEHICLE_ANIM_STAGE", std::to_string(rng.Below(4))));
            conditions.push_back(SetCondition("VEHICLE_SEAT_TO", {"DRIVER", "GUNNER1"}));
            break;
        default:
            conditions.push_back(ValueCondition("EVENT", "gen_event_" + std::to_string(itemIndex)));
            conditions.push_back(ValueCondition("VEHICLE_ENTRY_POS", "SIDE_LEFT"));
            conditions.push_back(SetCondition("VEHICLE_SEAT_FROM", {"PASSENGER1"}));
            break;
        }
        return conditions;
    }

    // The index, not chance, picks the kind: 4 commands cover every form, 2 only the first two.
    Command NextCommand(int commandIndex)
    {
        Command command;
        switch (commandIndex % 4)
        {
        case 0:
            command.parts = {Part("LEGS", NextAnim()), Part("TORSO", NextAnim())};
            break;
        case 1:
            command.parts = {Part("BOTH", NextAnim())};
            // 200 to 1150 in steps of 50; the blend time is 50 to 240 in steps of 10.
            command.parts[0].duration = 200 + 50 * rng.Below(20);
            command.parts[0].blendTime = 50 + 10 * rng.Below(20);
            break;
        case 2:
            command.parts = {Part("TORSO", NextAnim())};
            command.parts[0].attach = "tag_weapon_left";
            command.parts[0].throwGrenade = rng.Below(2) != 0;
            break;
        default:
        {
            // Written "gen_anim_ + 007": the same name as the plain form.
            CommandPart part;
            part.bodyPart = "LEGS";
            const std::string name = NextAnim();
            part.animation = {name.substr(0, 9), name.substr(9)};
            command.parts = {part, Part("TORSO", NextAnim())};
            command.parts[1].duration = 300;
            break;
        }
        }
        return command;
    }

    // Conditions and commands draw from the same rng, so the order of these calls, like that of
    // every draw, decides which script a seed gives.
    Item NextItem(int itemIndex, int itemCount)
    {
        Item item;
        item.conditions = Conditions(itemIndex, itemCount);
        for (int k = 0; k < params.commands; ++k)
            item.commands.push_back(NextCommand(k));
        return item;
    }
};
}   // namespace

Script Generate(const GenerateParams &params)
{
    Script script;
    script.comment = "Generated player animation script.";
    const int items = std::max(1, std::min(params.items, 128));
    int moveTypes = std::max(0, std::min(params.moveTypes, 44));
    int events = std::min(moveTypes, 25);
    // Events go first, move types only once no event is left. With 44 move types of 40 items, 69 *
    // 40 = 2760 is too many, so events fall from 25 to 7: 51 * 40 = 2040. With 128 items no event
    // stays and the move types fall to 16.
    while ((moveTypes + events) * items > 2048 && events > 0)
        --events;
    while (moveTypes * items > 2048)
        --moveTypes;

    GenerateParams clamped = params;
    clamped.items = items;
    clamped.commands = std::max(0, std::min(params.commands, 8));
    Builder builder{clamped, Lcg{params.seed}, 0};

    for (int i = 0; i < 4; ++i)
    {
        Define define;
        define.condition = "WEAPONCLASS";
        define.name = "gen_class_" + std::to_string(i);
        define.terms = Values({kDefineClasses[i][0], kDefineClasses[i][1], kDefineClasses[i][2]});
        script.defines.push_back(define);
    }
    // front() and back() need a non-empty list; a single type is named twice.
    if (!params.animTypes.empty())
    {
        Define define;
        define.condition = "PLAYERANIMTYPE";
        define.name = "gen_types";
        define.terms = Values({params.animTypes.front(), params.animTypes.back()});
        script.defines.push_back(define);
    }

    StateBlock combat;
    for (int m = 0; m < moveTypes; ++m)
    {
        MoveTypeScript moveType;
        moveType.moveType = kMoveTypes[1 + m];
        ItemGroup group;
        for (int i = 0; i < items; ++i)
            group.items.push_back(builder.NextItem(i, items));
        moveType.groups.push_back(group);
        combat.moveTypes.push_back(moveType);
    }
    // An empty block would still make Write open the section with an empty state in it.
    if (moveTypes)
        script.animations.push_back(combat);

    for (int e = 0; e < events; ++e)
    {
        EventScript event;
        event.event = kEvents[e];
        ItemGroup group;
        for (int i = 0; i < items; ++i)
            group.items.push_back(builder.NextItem(i, items));
        event.groups.push_back(group);
        script.events.push_back(event);
    }
    return script;
}
}   // namespace asw
