// What the player can use and the cursor hint that shows it: the usable
// entities around the player ranked by how squarely he faces them and how
// near they are, and the look-at strings of the entity under his crosshair.
#include "game/g_local.h"

#include <algorithm>
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_taglink.h"
#include "game/g_trace.h"
#include "game/g_use.h"
#include "game/g_use_standins.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
// Chooses the entity a use press would act on and publishes it in the player state. The hint pass
// clears the previous hint, leaves early in states where nothing may be used, then walks the
// ranked candidates until one settles the result; the entity number it stores is read by the use
// button and by the next search. The search scores candidates by view angle and distance, lowest
// first, sorts them, tests sight to those not yet rejected and sorts again. Look-at strings are a
// separate result, taken from the client's lookAtEnt and written to config strings.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // This mask holds the usable bit 0x200000 and also 0x4000, so the area query returns entities
    // that are not usable; the search loop filters those out.
    USE_CONTENTS = 0x204000,
    USE_CONTENTS_USABLE = 0x200000,
    USE_SIGHT_CONTENTS = 0x11,
    HINT_STRING_NONE = 255,
    SVF_THROWBACK_REFUSED = 0x1,
    OTHERFLAG_WEAPON_HINTS_ONLY = 0x40,
    WEAPONSTATE_HINT_BUSY_FIRST = 16,
    WEAPONSTATE_HINT_BUSY_LAST = 20,
    WEAPONSTATE_NO_USE = 26,
};

const float kUseRange = 72.0f;
const float kVehicleRange = 128.0f;
const float kSeatVehicleRange = 192.0f;
const float kLookAtCosine = 0.76f;
// Ahead of turrets, whose score cannot fall below -128, and of plain entities, which start at 0. A
// trigger_use that is near and well faced can still come first, as its score can go down to -256.
const float kTouchScore = -144.0f;
// Added to a score rather than replacing it, so rejected candidates sort behind the accepted ones
// as long as the ranges stay well below this value.
const float kRejectedScore = 10000.0f;

bool IsClass(const GameEntity *ent, ScrStringId name)
{
    // An entity without a class matches nothing, even if the name compared is itself 0.
    return ent->classname && ent->classname == name;
}

bool IsTouchTrigger(const GameEntity *ent)
{
    return IsClass(ent, scr_const.trigger_use_touch) ||
           (IsClass(ent, scr_const.trigger_radius) && ent->kind.trigger.cursorHint >= 1);
}

bool HiddenFrom(const GameEntity *ent, int clientNum)
{
    // One bit per client, 32 to a word: client 37 is bit 5 of word 1.
    return (ent->clientMask[clientNum >> 5] & (1u << (clientNum & 31))) != 0;
}

Vec3 Centre(const GameEntity *ent)
{
    Vec3 centre;
    G_EntityCentroid(ent, &centre);
    return centre;
}

void SortCandidates(UseCandidateScore *scores, int count)
{
    std::sort(scores, scores + count, G_UseCandidateBefore);
}

// The point the sight test looks at.
Vec3 AimPoint(GameEntity *ent)
{
    Vec3 point = Centre(ent);
    // A vehicle is looked at above its centre: a maxs.z of 80 raises the point by 40.
    if (ent->s.eType == ET_VEHICLE)
        point.z += ent->maxs.z * 0.5f;
    else if (ent->s.eType == ET_MG42 && !G_DObjGetWorldTagPos(ent, scr_const.tag_aim, &point))
        G_ReportMissingTag(ent, "tag_aim");
    return point;
}

void SetLookAtString(int index, const char *text)
{
    // Null and empty text both become "none", so the config string is not set to an empty one.
    SV_SetConfigstring(index, text && text[0] ? text : "none");
}

const char *ScriptText(ScrStringId id)
{
    return id ? Scr_StringFromId(id, kInst) : nullptr;
}
}   // namespace

bool G_UseCandidateBefore(const UseCandidateScore &a, const UseCandidateScore &b)
{
    if (a.score != b.score)
        return a.score < b.score;
    // std::sort does not keep the order of equal elements, so without this tie-break two equal
    // scores could swap places from one frame to the next.
    return a.ent->s.number < b.ent->s.number;
}

// Fills list with all the candidates, rejected ones at the end, and returns how many at the front
// are valid. The caller must not read past that count.
int G_FindUseCandidates(GameEntity *ent, GameEntity **list, int previousHintEntnum)
{
    GameClient *client = ent->client;
    const PlayerState &ps = client->ps;
    const float outer = gdvar.player_throwbackOuterRadius->current.value;
    // The query box has to cover the longest range used below: 192 for vehicles with seat
    // selection, or the outer throwback radius if larger. Its height stays 96 up and down from the
    // eye.
    const float reach = outer > 192.0f ? outer : 192.0f;
    Vec3 eye, forward, right, up;
    G_GetPlayerViewOrigin(&ps, &eye.x);
    BG_GetPlayerViewDirection(&ps, &forward, &right, &up);
    const Vec3 origin{ps.origin[0], ps.origin[1], ps.origin[2]};
    // The player's box for touch triggers, 30 wide and 70 high from his origin; it does not follow
    // his stance.
    const float boxMins[3] = {origin.x - 15.0f, origin.y - 15.0f, origin.z};
    const float boxMaxs[3] = {origin.x + 15.0f, origin.y + 15.0f, origin.z + 70.0f};

    // Static buffers keep these large arrays off the stack; a nested call would overwrite the
    // results of the outer one.
    static int found[USE_CANDIDATES_MAX];
    static UseCandidateScore scores[USE_CANDIDATES_MAX];
    const float mins[3] = {eye.x - reach, eye.y - reach, eye.z - 96.0f};
    const float maxs[3] = {eye.x + reach, eye.y + reach, eye.z + 96.0f};
    AreaParms parms = {mins, maxs, found, 0, USE_CANDIDATES_MAX, USE_CONTENTS};
    CM_AreaEntities(1, &parms);

    const bool missilesOnly = client->lastStand || client->beingRevived;
    int count = 0;
    int rejected = 0;
    for (int i = 0; i < parms.count; ++i)
    {
        GameEntity *other = &g_entities[found[i]];
        if (other == ent || HiddenFrom(other, ent->s.number))
            continue;
        const int eType = other->s.eType;
        if (missilesOnly && eType != ET_MISSILE)
            continue;
        if (eType != ET_ITEM && !(other->contents & USE_CONTENTS_USABLE) &&
            !(other->actor && Actor_IsUseable(other->actor)))
            continue;
        float score;
        if (IsTouchTrigger(other))
        {
            // The plain bounds comparison comes first, so the contact test runs only for triggers
            // whose bounds overlap the player's box.
            if (other->absmin.x > boxMaxs[0] || other->absmax.x < boxMins[0] || other->absmin.y > boxMaxs[1] ||
                other->absmax.y < boxMins[1] || other->absmin.z > boxMaxs[2] || other->absmax.z < boxMins[2] ||
                !SV_EntityContact(boxMins, boxMaxs, other))
                continue;
            score = kTouchScore;
        }
        else
        {
            float range = kUseRange;
            if (eType == ET_VEHICLE)
            {
                range = (VEH_GetDefFlags(other) & VEHICLE_DEF_SEAT_SELECTION) ? kSeatVehicleRange : kVehicleRange;
            }
            else if (eType == ET_MISSILE)
            {
                // A missile must be inside the inner radius and slow enough to be offered at
                // first. Once hinted it skips both tests and stays a candidate out to the outer
                // radius, which keeps the hint from flickering at the inner edge.
                if (other->s.number != previousHintEntnum)
                {
                    const float dx = other->currentOrigin.x - origin.x;
                    const float dy = other->currentOrigin.y - origin.y;
                    const float inner = gdvar.player_throwbackInnerRadius->current.value;
                    if (dx * dx + dy * dy > inner * inner)
                        continue;
                    const float *v = other->s.lerp.pos.trDelta;
                    const float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                    if (speed > bgdvar.bg_maxGrenadeIndicatorSpeed->current.value)
                        continue;
                }
                range = outer;
            }
            const Vec3 centre = Centre(other);
            const Vec3 toCentre = Vec3Sub(centre, eye);
            const float d = sqrtf(Vec3LengthSq(toCentre));
            if (d > range)
                continue;
            // At distance 0 there is no direction to compare and the division would fail, so the
            // entity counts as faced squarely.
            const float dot = d > 0.0f ? Vec3Dot(forward, toCentre) / d : 1.0f;
            const bool useTrigger = IsClass(other, scr_const.trigger_use);
            // A cosine of 0.76 is about 40 degrees off the view direction.
            if (useTrigger && other->kind.trigger.requireLookAt && dot < kLookAtCosine)
                continue;
            // Turning away costs up to 256 and each unit of distance costs 1. At 40 units an
            // entity straight ahead scores 40, and one at a right angle scores 128 + 40 = 168.
            // With the bonuses below, the one straight ahead would get -472 as a missile, -216 as
            // a trigger_use and -88 as a turret.
            score = (1.0f - (dot + 1.0f) * 0.5f) * 256.0f + d;
            if (eType == ET_MISSILE)
                score -= 512.0f;
            if (useTrigger)
                score -= 256.0f;
            if (eType == ET_MG42)
                score -= 128.0f;
            if (eType == ET_ITEM && !BG_CanItemBeGrabbed(&other->s, &ps, false))
            {
                score += kRejectedScore;
                ++rejected;
            }
        }
        scores[count++] = UseCandidateScore{other, score};
    }

    SortCandidates(scores, count);
    // After the first sort the rejected items are at the tail, so this count covers just the
    // accepted ones. It is fixed before the loop because rejected grows inside it.
    const int sighted = count - rejected;
    for (int i = 0; i < sighted; ++i)
    {
        GameEntity *other = scores[i].ent;
        // Contact with the player's box has already been established, so a touch trigger needs no
        // line of sight.
        if (IsTouchTrigger(other))
            continue;
        const Vec3 aim = AimPoint(other);
        // The candidate is passed along with the player, so its own body does not block the line
        // to it.
        if (!G_SightTrace(eye, aim, ent->s.number, other->s.number, USE_SIGHT_CONTENTS))
        {
            scores[i].score += kRejectedScore;
            ++rejected;
        }
    }
    // Moves the candidates found blocked to the tail. Of five candidates with one ungrabbable item
    // and two blocked, the first two are the valid ones and 2 is returned.
    SortCandidates(scores, count);
    for (int i = 0; i < count; ++i)
        list[i] = scores[i].ent;
    return count - rejected;
}

// A result of 0 means no hint, and the hint pass then goes on to the next candidate.
int G_GetItemHint(GameClient *client, GameEntity *item)
{
    const PlayerState &ps = client->ps;
    if (ps.weapFlags & WEAPFLAG_NO_USE_SWITCH)
        return 0;
    // The index can run past the weapon count; the remainder is the weapon number, and 0 stands
    // for no weapon.
    const int weapon = item->s.index % MAX_WEAPONS;
    if (weapon <= 0)
        return 0;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE || BG_PlayerHasWeapon(weapon, &ps))
        return 0;
    const WeaponDef *current = BG_GetWeaponDef(BG_GetPlayerWeaponIndex(&ps));
    // Offered when the current weapon is a primary or an alternate mode, or when fewer than two
    // primaries are carried. With two primaries and some other weapon in hand there is no hint.
    if (current->inventoryType == WEAPINVENTORY_PRIMARY || current->inventoryType == WEAPINVENTORY_ALTMODE ||
        BG_CountPrimaryWeapons(&ps) < 2)
        return weapon + CURSOR_HINT_WEAPON_BASE;
    return 0;
}

bool G_IsWeaponPickupHint(GameEntity *item)
{
    // As missiles are refused here, the weapon-hints-only mode skips every missile candidate.
    if (item->s.eType == ET_MISSILE)
        return false;
    const int weapon = item->s.index % MAX_WEAPONS;
    return weapon > 0 && BG_GetWeaponDef(weapon)->inventoryType == WEAPINVENTORY_ITEM;
}

void G_TurretHint(GameEntity *ent)
{
    PlayerState &ps = ent->client->ps;
    if (ps.viewlocked_entNum < 0 || ps.viewlocked_entNum >= MAX_GENTITIES)
        return;
    const int weapon = G_GetTurretWeapon(&g_entities[ps.viewlocked_entNum]);
    if (weapon <= 0)
        return;
    ps.cursorHint = weapon + CURSOR_HINT_WEAPON_BASE;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->useHintString && def->useHintString[0])
        ps.cursorHintString = def->useHintStringIndex;
    // The hint shows the turret's weapon but names no entity as a use target.
    ps.cursorHintEntIndex = ENTITYNUM_NONE;
}

void G_UpdateLookAtStrings(GameEntity *ent)
{
    // Each client owns two neighbouring strings: client 3 has 269 + 6 = 275 and 276.
    const int first = CS_LOOKAT_STRINGS + 2 * ent->s.number;
    GameEntity *target = EntHandle_GetEnt(&ent->client->lookAtEnt);
    if (!target)
    {
        SetLookAtString(first, nullptr);
        SetLookAtString(first + 1, nullptr);
        return;
    }
    if (target->client)
    {
        SetLookAtString(first, target->client->netname);
        const int weapon = BG_GetPlayerWeaponIndex(&target->client->ps);
        SetLookAtString(first + 1, weapon > 0 ? G_GetWeaponName(weapon) : nullptr);
    }
    else if (target->s.eType == ET_VEHICLE)
    {
        SetLookAtString(first, VEH_GetLookAtString(target, 0));
        SetLookAtString(first + 1, VEH_GetLookAtString(target, 1));
    }
    else
    {
        SetLookAtString(first, ScriptText(target->lookAtName));
        SetLookAtString(first + 1, ScriptText(target->lookAtText));
    }
}

void G_UpdateCursorHints(GameEntity *ent)
{
    GameClient *client = ent->client;
    PlayerState &ps = client->ps;
    // Saved before the reset below, because the search needs it to keep offering the missile
    // hinted last time.
    const int previous = ps.cursorHintEntIndex;
    ps.cursorHint = 0;
    ps.cursorHintString = -1;
    ps.cursorHintEntIndex = ENTITYNUM_NONE;
    if (ps.throwBackGrenadeOwner == ENTITYNUM_NONE)
        ps.throwBackGrenadeTimeLeft = 0;
    if (gdvar.g_reloading->current.integer || ent->health <= 0)
        return;
    // Done before the returns for vehicles, turrets and busy weapons, so the strings stay current
    // in those states; a dead player's strings are left as they were.
    G_UpdateLookAtStrings(ent);
    if (VEH_GetPlayerVehicle(ent))
        return;
    if (ent->active)
    {
        if ((ps.eFlags & EF_TURRET_ACTIVE) && !(ps.weapFlags & WEAPFLAG_TURRET_KEEP))
            G_TurretHint(ent);
        return;
    }
    if ((ps.pm_flags & (PMF_MANTLE | PMF_SPRINTING)) ||
        (ps.weaponstate >= WEAPONSTATE_HINT_BUSY_FIRST && ps.weaponstate <= WEAPONSTATE_HINT_BUSY_LAST) ||
        ps.weaponstate == WEAPONSTATE_NO_USE || client->freezeControls || ps.mountAvailable)
        return;

    static GameEntity *candidates[USE_CANDIDATES_MAX];
    const int count = G_FindUseCandidates(ent, candidates, previous);
    const bool weaponHintsOnly = (ps.otherFlags & OTHERFLAG_WEAPON_HINTS_ONLY) != 0;
    // In the switch, continue tries the next candidate, break publishes the current one, and
    // return ends the pass with the hint still cleared.
    for (int i = 0; i < count; ++i)
    {
        GameEntity *other = candidates[i];
        int hint = 0;
        int hintString = -1;
        switch (other->s.eType)
        {
        case ET_GENERAL:
            if (G_IsHintTrigger(other))
            {
                hint = other->kind.trigger.cursorHint;
                // Triggers mark a missing string with 255, while the player state uses -1, so the
                // value must not be copied over as it is.
                if (other->kind.trigger.hintString != HINT_STRING_NONE)
                    hintString = other->kind.trigger.hintString;
            }
            break;   // any other general entity ends the pass without a hint
        case ET_ITEM:
            hint = G_GetItemHint(client, other);
            if (!hint || (weaponHintsOnly && !G_IsWeaponPickupHint(other)))
                continue;
            break;
        case ET_MISSILE:
            if (weaponHintsOnly && !G_IsWeaponPickupHint(other))
                continue;
            // A refused missile ends the whole pass, so candidates ranked behind it get no hint
            // either.
            if (other->svFlags & SVF_THROWBACK_REFUSED)
                return;
            // The remainder is taken before the offset is added: weapon 5 gives hint 11.
            hint = other->s.index % MAX_WEAPONS + CURSOR_HINT_WEAPON_BASE;
            // The time until the missile next thinks: with nextthink at 5000 and the level at
            // 3800, 1200 ms are left.
            ps.throwBackGrenadeTimeLeft = other->nextthink - level.time;
            break;
        case ET_MG42:
        {
            if (!G_IsTurretUsable(other, ent))
                continue;
            const int weapon = G_GetTurretWeapon(other);
            hint = weapon + CURSOR_HINT_WEAPON_BASE;
            const WeaponDef *def = BG_GetWeaponDef(weapon);
            if (def->useHintString && def->useHintString[0])
                hintString = def->useHintStringIndex;
            break;
        }
        case ET_VEHICLE:
            hintString = VEH_GetUseHint(other, ent, nullptr);
            // Here -1 means the vehicle has no hint for this player, unlike in the other cases,
            // where it only means a hint without a string.
            if (hintString == -1)
                continue;
            hint = 1;
            break;
        case ET_ACTOR:
            hint = 1;
            if (other->actor && Actor_GetHintString(other->actor) >= 0)
                hintString = Actor_GetHintString(other->actor);
            break;
        default:
            continue;
        }
        ps.cursorHintEntIndex = other->s.number;
        other->flags |= FL_CURSOR_HINT_REFERENCE;
        ps.cursorHint = hint;
        ps.cursorHintString = hintString;
        // A general entity can arrive here with hint 0. Its number is taken back so that a use
        // press finds no target, while the reference flag set above stays on it.
        if (!hint)
            ps.cursorHintEntIndex = ENTITYNUM_NONE;
        return;
    }
}
