// Running the player animation script: choosing an item for a move type or
// an event from the player's conditions, executing its command on the legs
// and torso of the player state, and keeping the conditions up to date.
#include "gameshared/animscript/bg_animscript_play.h"

#include <stdlib.h>

#include "core/core.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
// How a stored client condition is compared with a script item: a set is a bit mask that needs one
// bit in common, a value must be equal, and a flag must be exactly 1. SetClientCondition writes in
// the matching form, so both sides depend on the same table.
enum ConditionKind
{
    COND_KIND_SET,
    COND_KIND_VALUE,
    COND_KIND_FLAG,
};

// The kind of each condition, in the script's numbering; "EVENT" compares
// its keyword hash as a value.
const ConditionKind kConditionKinds[ANIM_COND_COUNT] = {
    COND_KIND_SET,  COND_KIND_SET,   COND_KIND_VALUE, COND_KIND_SET,   COND_KIND_FLAG,  COND_KIND_FLAG,
    COND_KIND_FLAG, COND_KIND_VALUE, COND_KIND_VALUE, COND_KIND_VALUE, COND_KIND_VALUE, COND_KIND_VALUE,
    COND_KIND_SET,  COND_KIND_SET,   COND_KIND_VALUE, COND_KIND_VALUE, COND_KIND_VALUE,
};

// Values of the value conditions the playback sets.
enum
{
    MOUNTED_MG42 = 1,
    WEAPON_POSITION_HIP = 0,
    WEAPON_POSITION_ADS = 1,
    STRAFING_NOT = 0,
    STRAFING_LEFT = 1,
    STRAFING_RIGHT = 2,
    PERK_LASTSTAND = 1,
    ATTACHMENT_BAYONET = 1,
    VEHICLE_NAME_NONE = 255,
};

// Player state and entity flags the conditions read.
enum
{
    EF_IN_VEHICLE_BODY = 0x10000,   // in a vehicle's body, not in a seat
    EF_ADS_ENTITY = 0x800000,
};

// The two 32-bit words form one mask with value[0] as the low half, so bit 32 of a set is bit 0 of
// value[1].
uint64_t ItemConditionValue(const PlayerAnimItemCondition &c)
{
    return (uint64_t)c.value[0] | ((uint64_t)c.value[1] << 32);
}

// Returns null when no script data exists or the number is out of range, so callers test the
// result instead of checking the client number themselves.
ClientInfo *ScriptClient(int client)
{
    if (!globalScriptData || client < 0 || client >= ANIM_CLIENT_COUNT)
        return nullptr;
    return &globalScriptData->clientinfo[client];
}

// Conditions are joined by AND, and an item with no conditions matches every player.
bool ItemMatches(const PlayerAnimItem &item, const ClientInfo &ci)
{
    const int count =
        item.numConditions < ANIM_MAX_CONDITIONS_PER_ITEM ? item.numConditions : ANIM_MAX_CONDITIONS_PER_ITEM;
    for (int i = 0; i < count; ++i)
    {
        const PlayerAnimItemCondition &c = item.conditions[i];
        // An unknown condition index fails the item, which also keeps the reads of both arrays
        // below in bounds.
        if (c.index < 0 || c.index >= ANIM_COND_COUNT)
            return false;
        const uint64_t have = ci.clientConditions[c.index];
        switch (kConditionKinds[c.index])
        {
        case COND_KIND_SET:
            // One shared bit is enough. An item listing bits 3 and 5 holds 0x28 and accepts a
            // player whose mask is 0x20. A player mask of 0 matches nothing.
            if (!(have & ItemConditionValue(c)))
                return false;
            break;
        case COND_KIND_VALUE:
            // Only the low word of the item takes part here, but it is compared with the whole
            // stored 64-bit value.
            if (have != (uint64_t)c.value[0])
                return false;
            break;
        case COND_KIND_FLAG:
            // The item's own value is ignored, so a script item can require a flag to be set but
            // not to be clear.
            if (have != 1)
                return false;
            break;
        }
    }
    return true;
}

// List order is priority: the first match wins, so an item without conditions hides everything
// after it.
const PlayerAnimItem *FirstMatchingItem(const PlayerAnimItemList &list, const ClientInfo &ci)
{
    const int count = list.count < ANIM_MAX_ITEMS_PER_SCRIPT ? list.count : ANIM_MAX_ITEMS_PER_SCRIPT;
    for (int i = 0; i < count; ++i)
    {
        const PlayerAnimItem *item = list.items[i];
        if (item && ItemMatches(*item, ci))
            return item;
    }
    return nullptr;
}

// Callers must test for 0 before using the result as a divisor when they pick a command.
int CommandCount(const PlayerAnimItem &item)
{
    return item.numCommands < ANIM_MAX_COMMANDS_PER_ITEM ? item.numCommands : ANIM_MAX_COMMANDS_PER_ITEM;
}

bool ScriptLoaded()
{
    return globalScriptData && globalScriptData->numAnimations > 0;
}

// Does no range check; the caller must already have validated the index and the script data.
bool AnimIsLooping(int anim)
{
    return (globalScriptData->animations[anim].flags & ANIMFL_LOOPING) != 0;
}

// Flips the toggle bit on each start, so restarting the same animation still changes the stored
// number: 5 becomes 5 with the bit set, then plain 5 again. Comparisons must therefore mask the
// bit off.
int ToggledAnim(int current, int anim)
{
    return ((current & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | anim;
}

// For a set condition the argument is a bit number, not a mask: 5 is stored as 0x20. Numbers of 64
// or more would make the shift undefined, so they store an empty mask that matches no item. The
// condition index is not checked here.
void SetClientCondition(ClientInfo *ci, int condition, uint64_t value)
{
    if (kConditionKinds[condition] == COND_KIND_SET)
        ci->clientConditions[condition] = value < 64 ? (uint64_t)1 << value : 0;
    else
        ci->clientConditions[condition] = value;
}

// Without a script every animation is the empty root: no move type, no
// flags, no duration.
const PlayerAnimEntry &AnimEntry(int animNum)
{
    static const PlayerAnimEntry none = {};
    if (!ScriptLoaded())
        return none;
    const int anim = animNum & ~ANIM_TOGGLEBIT;
    // The toggle bit has been removed by now, so raw legsAnim or torsoAnim values are accepted.
    // The array read below relies on this error not returning.
    if (anim < 0 || anim >= globalScriptData->numAnimations)
        Com_Error(ERR_DROP, "BG_GetAnimationForIndex: index out of bounds");
    return globalScriptData->animations[anim];
}

void SetWeaponConditions(ClientInfo *ci, int weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    SetClientCondition(ci, ANIM_COND_PLAYERANIMTYPE, (uint64_t)def->playerAnimType);
    SetClientCondition(ci, ANIM_COND_WEAPONCLASS, (uint64_t)def->weaponClass);
}
}   // namespace

// Starts an animation on the legs, the torso or both. A part whose timer is 50 or more is left
// alone unless force is set. The result is the duration only when the legs were started; a start
// on the torso alone still returns -1.
int BG_AnimScriptSetAnim(PlayerState *ps, int bodyPart, int anim, int duration, bool setTimer, bool isContinue,
                         bool force)
{
    if (!ScriptLoaded() || anim < 0 || anim >= globalScriptData->numAnimations)
        return -1;
    // Zero asks for the animation's own length plus the 50 margin, so an entry of 1000 gives 1050.
    if (duration == 0)
        duration = globalScriptData->animations[anim].duration + 50;
    bool started = false;
    if (bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH)
    {
        if (ps->legsTimer < 50 || force)
        {
            // Continuing the animation already on the legs must not flip the toggle bit, or it
            // would restart on every call. Only a looping one has its timer refreshed.
            if (isContinue && (ps->legsAnim & ~ANIM_TOGGLEBIT) == anim)
            {
                if (AnimIsLooping(anim) && setTimer)
                    ps->legsTimer = duration;
            }
            else
            {
                ps->legsAnimDuration = duration;
                ps->legsAnim = ToggledAnim(ps->legsAnim, anim);
                if (setTimer)
                    ps->legsTimer = duration;
                started = true;
            }
        }
        if (bodyPart == ANIM_BP_LEGS)
            return started ? duration : -1;
        // The torso follows the legs.
        anim = 0;
    }
    else if (bodyPart != ANIM_BP_TORSO)
        return -1;
    // For both parts, anim is 0 by now while duration still belongs to the legs animation. The
    // torso has its own timer, so it can change even when the legs were held.
    if (ps->torsoTimer < 50 || force)
    {
        if (!isContinue || (ps->torsoAnim & ~ANIM_TOGGLEBIT) != anim)
        {
            ps->torsoAnim = ToggledAnim(ps->torsoAnim, anim);
            if (setTimer)
                ps->torsoTimer = duration;
            ps->torsoAnimDuration = duration;
        }
        else if (AnimIsLooping(anim) && setTimer)
            ps->torsoTimer = duration;
    }
    return started ? duration : -1;
}

// Plays up to two body part slots of a command and returns the legs duration, or -1 if no legs
// animation started. It reads the script data unchecked, so callers confirm first that a script is
// loaded.
int BG_ExecuteCommand(PlayerState *ps, const PlayerAnimItemCommand *command, bool setTimer, bool isContinue, bool force)
{
    int result = -1;
    for (int part = 0; part < 2; ++part)
    {
        const int bodyPart = command->bodyPart[part];
        if (!bodyPart)
            continue;
        const int anim = command->animIndex[part];
        if (anim < 0 || anim >= globalScriptData->numAnimations)
            continue;
        const PlayerAnimEntry &entry = globalScriptData->animations[anim];
        // With the overflow flag set, the length comes from the animation entry instead of the
        // command.
        const int duration = (entry.flags & ANIMFL_DURATION_OVERFLOW) ? entry.duration : command->animDuration[part];
        // The extra 50 matches the threshold at which a part is released: a length of 1000 sets
        // 1050, which drops below 50 only after more than 1000 has elapsed. It also means a
        // command length of 0 plays as 50 rather than selecting the entry's default.
        const int played = BG_AnimScriptSetAnim(ps, bodyPart, anim, duration + 50, setTimer, isContinue, force);
        if (bodyPart != ANIM_BP_TORSO && played != -1)
            result = played;
    }
    // The sound does not depend on the result, so it plays even when timers held both parts.
    if (command->soundAlias && globalScriptData->callbacks.playSoundAlias)
        globalScriptData->callbacks.playSoundAlias(ps->clientNum, command->soundAlias);
    return result;
}

const PlayerAnimItem *BG_FirstMatchingAnimItem(const PlayerAnimItemList &list, int client)
{
    const ClientInfo *ci = ScriptClient(client);
    if (!ci)
        return nullptr;
    return FirstMatchingItem(list, *ci);
}

// Requests the animation for a move type. It continues a running animation and sets no timers, so
// repeated calls do not restart it and a later event can interrupt it. Returns -1 when no command
// is found, and 0 when one is found but the legs did not start anew.
int BG_AnimScriptAnimation(PlayerState *ps, int moveType, bool force)
{
    if (!ScriptLoaded() || ps->pm_type >= PM_DEAD || moveType < 0 || moveType >= ANIM_MT_COUNT)
        return -1;
    ClientInfo *ci = ScriptClient(ps->clientNum);
    if (!ci)
        return -1;
    // The move types are tried in the one state the script knows, "COMBAT".
    const PlayerAnimItem *item = FirstMatchingItem(globalScriptData->scriptAnims[0][moveType], *ci);
    if (!item || CommandCount(*item) == 0)
        return -1;
    // Stored after the search, so the item above was matched against the previous move type, while
    // later event searches see this one.
    SetClientCondition(ci, ANIM_COND_MOVETYPE, (uint64_t)moveType);
    // Players sharing a command list pick different commands by client number.
    const PlayerAnimItemCommand &command = item->commands[ps->clientNum % CommandCount(*item)];
    // The choice by client number is stable, for example client 7 with 3 commands gets command 1.
    // A random choice would defeat the continue check by switching animations between calls.
    const int duration = BG_ExecuteCommand(ps, &command, false, true, force);
    return duration < 0 ? 0 : duration;
}

// Picks at random among the commands of the first matching item, so two calls with the same state
// can return different commands. From PM_DEAD upwards only the death event is answered.
const PlayerAnimItemCommand *BG_AnimScriptItemForEvent(int event, const PlayerState *ps)
{
    if (!ScriptLoaded() || event < 0 || event >= ANIM_ET_COUNT)
        return nullptr;
    if (ps->pm_type >= PM_DEAD && event != ANIM_ET_DEATH)
        return nullptr;
    const ClientInfo *ci = ScriptClient(ps->clientNum);
    if (!ci)
        return nullptr;
    const PlayerAnimItem *item = FirstMatchingItem(globalScriptData->scriptEvents[event], *ci);
    if (!item || CommandCount(*item) == 0)
        return nullptr;
    return &item->commands[rand() % CommandCount(*item)];
}

// Unlike move types, events set the timers, which keeps unforced move animations off the part
// until the timer falls below 50.
int BG_AnimScriptEvent(PlayerState *ps, int event, bool isContinue, bool force)
{
    const PlayerAnimItemCommand *command = BG_AnimScriptItemForEvent(event, ps);
    if (!command)
        return -1;
    return BG_ExecuteCommand(ps, command, true, isContinue, force);
}

// For set conditions, index is a bit number and replaces the whole mask. Bad clients and
// conditions are ignored silently.
void BG_SetConditionValue(int client, int condition, uint64_t index)
{
    ClientInfo *ci = ScriptClient(client);
    if (!ci || condition < 0 || condition >= ANIM_COND_COUNT)
        return;
    SetClientCondition(ci, condition, index);
}

int BG_GetMoveTypeCondition(int client)
{
    return BG_GetMoveTypeConditionOf(ScriptClient(client));
}

// Returns the lowest move type in the mask, so 0x28 gives 3. A null client or an empty mask gives
// 0, which looks the same as move type 0.
int BG_GetMoveTypeConditionOf(const ClientInfo *ci)
{
    if (!ci)
        return 0;
    const uint64_t bits = ci->clientConditions[ANIM_COND_MOVETYPE];
    for (int i = 0; i < 64; ++i)
    {
        if (bits & ((uint64_t)1 << i))
            return i;
    }
    return 0;
}

// Refreshes the conditions that follow from the predicted player state and command. Move type,
// crouching and strafing keep their earlier values.
void BG_UpdateConditionsFromPlayerState(PmoveContext *pm)
{
    const PlayerState *ps = pm->ps;
    ClientInfo *ci = ScriptClient(ps->clientNum);
    if (!ci)
        return;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    int animType = def->playerAnimType;
    // While linked in last stand, the revivee type replaces the weapon's own, provided that type
    // was found (not negative).
    if (ps->pm_type == PM_LASTSTAND_LINKED && bg_playerAnimTypes.revivee >= 0)
        animType = bg_playerAnimTypes.revivee;
    SetClientCondition(ci, ANIM_COND_PLAYERANIMTYPE, (uint64_t)animType);
    SetClientCondition(ci, ANIM_COND_WEAPONCLASS, (uint64_t)def->weaponClass);
    SetClientCondition(ci, ANIM_COND_WEAPON_POSITION,
                       (ps->pm_flags & PMF_SIGHT_AIMING) ? WEAPON_POSITION_ADS : WEAPON_POSITION_HIP);
    SetClientCondition(ci, ANIM_COND_MOUNTED, (ps->eFlags & EF_TURRET_ACTIVE) ? MOUNTED_MG42 : 0);
    SetClientCondition(ci, ANIM_COND_UNDERHAND, ps->viewangles[0] > 0.0f ? 1 : 0);
    SetClientCondition(ci, ANIM_COND_FIRING, (pm->cmd.buttons & BUTTON_ATTACK) ? 1 : 0);
    SetClientCondition(ci, ANIM_COND_PERK,
                       (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_LASTSTAND_LINKED) ? PERK_LASTSTAND : 0);
    SetClientCondition(ci, ANIM_COND_ATTACHMENT, def->bayonet ? ATTACHMENT_BAYONET : 0);
    const bool inVehicle = (ps->eFlags & EF_VEHICLE_ACTIVE) && !(ps->eFlags & EF_IN_VEHICLE_BODY);
    if (!inVehicle)
    {
        // Leaving here keeps the old seat value; the vehicle name of 255 is what marks the player
        // as not seated.
        SetClientCondition(ci, ANIM_COND_VEHICLE_NAME, VEHICLE_NAME_NONE);
        return;
    }
    const PmoveCallbacks &callbacks = pmoveCallbacks[pm->side == PMOVE_SIDE_CLIENT ? 0 : 1];
    if (callbacks.entityModelName)
    {
        const int vehicle = BG_GetVehicleIndexForScriptString(
            (ScrStringId)callbacks.entityModelName(pm->localClientNum, ps->viewlocked_entNum));
        // An unrecognised model leaves the previous vehicle name in place.
        if (vehicle >= 0)
            SetClientCondition(ci, ANIM_COND_VEHICLE_NAME, (uint64_t)vehicle);
    }
    SetClientCondition(ci, ANIM_COND_VEHICLE_SEAT_TO, (uint64_t)ps->vehiclePos);
}

// Derives conditions from a networked entity instead of a player state. The caller supplies a
// non-null client, whose playerAngles must already be current because the pitch test reads them.
void BG_UpdateConditionsFromEntityState(const EntityState *es, ClientInfo *ci)
{
    SetWeaponConditions(ci, es->weapon);
    SetClientCondition(ci, ANIM_COND_WEAPON_POSITION,
                       (es->lerp.eFlags & EF_ADS_ENTITY) ? WEAPON_POSITION_ADS : WEAPON_POSITION_HIP);
    SetClientCondition(ci, ANIM_COND_MOUNTED, (es->lerp.eFlags & EF_TURRET_ACTIVE) ? MOUNTED_MG42 : 0);
    SetClientCondition(ci, ANIM_COND_UNDERHAND, ci->playerAngles.x > 0.0f ? 1 : 0);
    SetClientCondition(ci, ANIM_COND_CROUCHING, (es->lerp.eFlags & EF_CROUCHING) ? 1 : 0);
    SetClientCondition(ci, ANIM_COND_FIRING, (es->lerp.eFlags & EF_FIRING) ? 1 : 0);
    if (!ScriptLoaded())
        return;
    const int legs = es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT;
    const PlayerAnimEntry &entry = AnimEntry(legs);
    // The entry's moveTypes is already a mask, so it is assigned directly; SetClientCondition
    // would take 0x8 as bit number 8. An entry without move types leaves the last known mask.
    if (entry.moveTypes)
        ci->clientConditions[ANIM_COND_MOVETYPE] = entry.moveTypes;
    if (entry.flags & ANIMFL_STRAFE_LEFT)
        SetClientCondition(ci, ANIM_COND_STRAFING, STRAFING_LEFT);
    else if (entry.flags & ANIMFL_STRAFE_RIGHT)
        SetClientCondition(ci, ANIM_COND_STRAFING, STRAFING_RIGHT);
    else
        SetClientCondition(ci, ANIM_COND_STRAFING, STRAFING_NOT);
    if ((es->lerp.eFlags & EF_VEHICLE_ACTIVE) && !(es->lerp.eFlags & EF_IN_VEHICLE_BODY))
        SetClientCondition(ci, ANIM_COND_VEHICLE_SEAT_TO, (uint64_t)es->lerp.u.player.vehicleSeat);
}

int BG_AnimationDuration(int animIndex)
{
    return AnimEntry(animIndex).duration;
}

// The pointer is never null: without a script it refers to a shared empty entry.
const PlayerAnimEntry *BG_GetAnimationForIndex(int animNum)
{
    return &AnimEntry(animNum);
}

// One crouching move type in the entry's mask is enough, even if the entry also serves other move
// types.
bool BG_IsCrouchingAnim(int animNum)
{
    const uint64_t crouching = (1ull << ANIM_MT_IDLECR) | (1ull << ANIM_MT_WALKCR) | (1ull << ANIM_MT_WALKCRBK) |
                               (1ull << ANIM_MT_STUMBLE_CROUCH_FORWARD) | (1ull << ANIM_MT_STUMBLE_CROUCH_BACKWARD);
    return (AnimEntry(animNum).moveTypes & crouching) != 0;
}

bool BG_IsWalkingAnim(int animNum)
{
    uint64_t walking = 0;
    // Depends on the enum order, since every move type between the two ends counts as walking. The
    // backward prone walk is included, so it satisfies BG_IsProneAnim too.
    for (int mt = ANIM_MT_WALK; mt <= ANIM_MT_WALKPRONEBK; ++mt)
        walking |= 1ull << mt;
    return (AnimEntry(animNum).moveTypes & walking) != 0;
}

bool BG_IsProneAnim(int animNum)
{
    const uint64_t prone = (1ull << ANIM_MT_IDLEPRONE) | (1ull << ANIM_MT_WALKPRONE) | (1ull << ANIM_MT_WALKPRONEBK);
    return (AnimEntry(animNum).moveTypes & prone) != 0;
}

bool BG_IsKnifeMeleeAnim(int animNum)
{
    return (AnimEntry(animNum).flags & ANIMFL_KNIFE_MELEE) != 0;
}
