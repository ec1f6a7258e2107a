// Entity methods for the gameplay side of an entity: using it on someone's
// behalf, the cursor hint and hint string of use triggers and actors,
// health as a fraction, damage, deletion, the path links through it, the
// ammunition of weapon pickups and a player's friendly chain.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_sentient.h"
#include "game/g_use.h"
#include "game/g_use_standins.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // Stored in a trigger's one-byte hintString when it has no hint. Real slot numbers have to
    // stay below it to be told apart.
    HINT_STRING_NONE = 255,
    HINT_MESSAGE_SIZE = 1024,
    FL_STABLE_MISSILE = 0x20000,
    SERVER_COMMAND_DROPPABLE = 0,
};

// The order matters: a trigger stores the position in this table plus one, so HINT_HEALTH at
// position 3 is kept as 4. Moving a name changes the number stored for it.
const char *const kHintNames[CURSOR_HINT_NAMED_COUNT] = {"HINT_NOICON", "HINT_SEAT",     "HINT_ACTIVATE",
                                                         "HINT_HEALTH", "HINT_FRIENDLY", "HINT_SPECTATOR"};

// The position of a name is passed on directly as the means of death, so the order must match the
// MOD_ values. For example, "melee" gives 7.
const char *const kMeansOfDeathNames[] = {
    "unknown",     "pistolbullet", "riflebullet", "grenade", "grenadesplash", "projectile", "projectilesplash",
    "melee",       "bayonet",      "headshot",    "crush",   "telefrag",      "falling",    "suicide",
    "triggerhurt", "explosive",    "impact",      "burned",  "hitbyobject",   "drowned"};

const char *Text(ScrStringId id)
{
    return id ? Scr_StringFromId(id, kInst) : "";
}

const char *TargetnameOf(const GameEntity *ent)
{
    return ent->targetname ? Text(ent->targetname) : "<not set>";
}

// An entity without a classname matches nothing, even if the name asked for is itself 0.
bool IsClass(const GameEntity *ent, ScrStringId name)
{
    return ent->classname && ent->classname == name;
}

// The fraction (0 .. 1) of a maximum health, rounded to nearest, at least 1.
// In double the product is exact enough that full health is the maximum
// itself; a float would round a large maximum past itself, or past the int
// range.
int RoundedHealth(int maxHealth, float fraction)
{
    // A maximum of 100 at 0.333 gives 33.3, plus 0.5, floored to 33. At 0.001 it gives 0.1, which
    // floors to 0 and is raised to 1, so a positive fraction never kills.
    const int health = (int)floor((double)maxHealth * (double)fraction + 0.5);
    return health < 1 ? 1 : health;
}

// The shared check of connectpaths and disconnectpaths; the entity or null
// after the error.
GameEntity *DynamicPathEntity(scr_entref_t entref, bool connect)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return nullptr;
    // Both directions need this flag on the entity. Without it an error is raised, worded by the
    // direction and by whether the entity is a script_brushmodel, and the callers do nothing more.
    if (!(ent->flags & FL_DISCONNECTED_PATHS))
    {
        const bool brushModel = IsClass(ent, scr_const.script_brushmodel);
        if (connect && brushModel)
            Scr_Error(kInst, "script_brushmodel must have DYNAMICPATH set to connect paths", false);
        else if (connect)
            Scr_Errorf(kInst, false, "entity of type '%s' cannot connect paths \n\n", Text(ent->classname));
        else if (brushModel)
            Scr_Error(kInst, "script_brushmodel must have DYNAMICPATH set to disconnect paths", false);
        else
            Scr_Errorf(kInst, false, "entity of type '%s' cannot disconnect paths.\n \n ", Text(ent->classname));
        return nullptr;
    }
    return ent;
}
}   // namespace

// The classes whose kind.trigger fields may be written as hints. The setters below ask this first,
// because kind holds different data for other entities.
bool G_IsHintTrigger(const GameEntity *ent)
{
    return IsClass(ent, scr_const.trigger_use) || IsClass(ent, scr_const.trigger_use_touch) ||
           IsClass(ent, scr_const.trigger_radius);
}

void ScrCmd_UseBy(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    GameEntity *user = Scr_GetEntity(0);
    if (!user)
        return;
    // The player using this entity (a turret he is on) leaves it instead.
    if (user->active && user->client && user->client->ps.viewlocked_entNum == ent->s.number)
    {
        // Only the user's active value changes here. No trigger notify is sent and no use handler
        // runs.
        user->active = (user->client->ps.eFlags & EF_TURRET_ACTIVE) ? 2 : 0;
        return;
    }
    // A player on a turret sees from its player tag every frame: a turret
    // whose model has none (one a script spawned and gave no model) would
    // end the level at the next frame.
    if (ent->turret && user->client && SV_DObjGetBoneIndex(ent, scr_const.tag_player) < 0)
        Scr_ObjectErrorf(kInst, "Missing tag [tag_player] on turret (entity %d)", ent->s.number);
    // The pushed user is the one argument that the notify's count of 1 refers to; the two must
    // stay in step. Scripts waiting on trigger are notified before the entity's own handler is
    // called.
    Scr_AddEntity(user);
    Scr_Notify(ent, scr_const.trigger, 1);
    // The handler number is checked against the table size before it indexes the table, and a
    // handler type may have no use function. The notify above is sent either way.
    if (ent->handler < ENTITY_HANDLER_COUNT && entityHandlers[ent->handler].use)
    {
        // Set only for the duration of the call, so that the handler can tell a use by script from
        // an ordinary one.
        ent->inUseByScript = 1;
        entityHandlers[ent->handler].use(ent, user, user);
        ent->inUseByScript = 0;
    }
}

// Names are compared without regard to case. A valid name on an entity that is not a hint trigger
// is accepted but stores nothing; an unknown name prints the list and raises an error.
void ScrCmd_SetCursorHint(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    const bool hintTrigger = G_IsHintTrigger(ent);
    if (hintTrigger && !I_stricmp(name, "HINT_INHERIT"))
    {
        // The value -1 lies outside the numbers for named hints, which start at 1. On other
        // entities HINT_INHERIT is not recognised and ends in the error below.
        ent->kind.trigger.cursorHint = -1;
        return;
    }
    for (int i = 0; i < CURSOR_HINT_NAMED_COUNT; ++i)
    {
        if (!I_stricmp(name, kHintNames[i]))
        {
            // Only the hint triggers keep a hint type; on any other entity
            // the same bytes hold its own state (a mover's path, an item's
            // ammunition), which a hint must not overwrite.
            if (hintTrigger)
                ent->kind.trigger.cursorHint = i + 1;
            return;
        }
    }
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "List of valid hint type strings\n");
    if (hintTrigger)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT,
                   "HINT_INHERIT (for trigger_use, trigger_use_touch or trigger_radius entities only)\n");
    for (const char *hint : kHintNames)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%s\n", hint);
    Scr_Errorf(kInst, false, "%s is not a valid hint type. See above for list of valid hint types\n", name);
}

void ScrCmd_SetHintString(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const bool hintTrigger = G_IsHintTrigger(ent);
    if (!hintTrigger && !ent->actor)
    {
        Scr_Error(kInst, "The setHintString command only works on trigger_use entities, trigger_radius and actors.\n",
                  false);
        return;
    }
    const unsigned count = Scr_GetNumParam(kInst);
    if (count == 0)
    {
        Scr_Errorf(kInst, false, "parameter %d does not exist", 1);
        return;
    }
    // A slot number, or -1 for no hint. The two kinds of owner store that differently at the end.
    int index;
    // A plain empty string clears the hint directly, without building a message.
    if (Scr_GetType(kInst, 0) == SCR_TYPE_STRING && !Scr_GetString(kInst, 0)[0])
    {
        index = -1;
    }
    else
    {
        char text[HINT_MESSAGE_SIZE];
        // All parameters are joined into one text, so the last index is count - 1; the check for
        // zero parameters above keeps that from going negative.
        GScr_BuildMessageString(0, (int)count - 1, "Hint String", text, sizeof(text));
        // An empty text (an empty localized string) clears the hint: given a
        // slot, that slot would stay empty and the next new text would take
        // it and show here too.
        index = text[0] ? G_GetHintStringIndex(text) : -1;
        // A negative index is an error only when there was text to store. With empty text it is
        // the request to clear.
        if (text[0] && index < 0)
        {
            Scr_Errorf(kInst, false, "Too many different hintstring values. Max allowed is %i different strings",
                       ITEM_HINT_STRING_SLOTS);
            return;
        }
    }
    // The trigger's field is one unsigned byte, so -1 has to be translated to 255; an actor is
    // handed the -1 itself.
    if (hintTrigger)
        ent->kind.trigger.hintString = index < 0 ? (uint8_t)HINT_STRING_NONE : (uint8_t)index;
    else
        Actor_SetHintString(ent->actor, index);
}

void ScrCmd_UseTriggerRequireLookAt(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Narrower than G_IsHintTrigger: trigger_use_touch and trigger_radius are refused.
    if (!IsClass(ent, scr_const.trigger_use))
    {
        Scr_Error(kInst, "The UseTriggerRequireLookAt command only works on trigger_use entities.\n", false);
        return;
    }
    ent->kind.trigger.requireLookAt = 1;
}

// Health as a share of the maximum, which for a player is kept in the client and for anything else
// in the entity. A maximum of 0 gives 0 instead of a division by zero.
void ScrCmd_GetNormalHealth(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->client)
    {
        const int maxHealth = ent->client->maxHealth;
        Scr_AddFloat(kInst, ent->health && maxHealth ? (float)ent->health / (float)maxHealth : 0.0f);
        return;
    }
    if (!ent->maxhealth)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "WARNING: GetNormalHealth called on entity with 0 maxHealth.\n");
        Scr_AddFloat(kInst, 0.0f);
        return;
    }
    // The casts come before the division, since whole numbers would lose the fraction: 50 of 200
    // must give 0.25, not 0.
    Scr_AddFloat(kInst, (float)ent->health / (float)ent->maxhealth);
}

void ScrCmd_SetNormalHealth(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float fraction = Scr_GetFloat(kInst, 0);
    // Too large a fraction is quietly cut to full health, while one of zero or less is an error.
    if (fraction > 1.0f)
        fraction = 1.0f;
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(fraction > 0.0f))
    {
        Scr_Errorf(kInst, false, "setNormalHealth must be greater than 0 (tried to set %g on ent %i, name %s)\n",
                   (double)fraction, ent->s.number, TargetnameOf(ent));
        return;
    }
    if (ent->client)
    {
        ent->health = RoundedHealth(ent->client->maxHealth, fraction);
        SV_GameSendServerCommand(ent->s.number, SERVER_COMMAND_DROPPABLE, va("%c \"%i\"", 'J', 0));
        return;
    }
    if (ent->maxhealth < 1)
    {
        Scr_Errorf(kInst, false,
                   "entity's max health must be greater than 0 to call setNormalHealth (ent %i, name %s)\n",
                   ent->s.number, TargetnameOf(ent));
        return;
    }
    // A dead entity is not brought back by setting its health; it only gets a developer message,
    // and the script goes on.
    if (ent->health < 1)
    {
        Com_DevPrintf(CON_CHANNEL_PARSERSCRIPT,
                      "^2Cannot setNormalHealth on dead entities (health %i, max %i, ent %i, name %s)\n", ent->health,
                      ent->maxhealth, ent->s.number, TargetnameOf(ent));
        return;
    }
    ent->health = RoundedHealth(ent->maxhealth, fraction);
}

// Damages the entity as if from a source point. Health and source are required; attacker, piece
// and means of death are optional, and one of an unexpected type falls back to its default instead
// of raising an error.
void ScrCmd_DoDamage(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2 || count > 5)
    {
        Scr_Error(kInst,
                  "Usage: doDamage( <health>, <source position>, <attacker>, <destructible_piece_index>, <means of "
                  "death> )\n",
                  false);
        return;
    }
    // Past the int range the conversion below would be undefined (in practice
    // a damage of INT_MIN, which deals 1 point).
    float damage = GScr_IntRangeFloat(0, Scr_GetFloat(kInst, 0), 1.0f, "damage");
    float source[3];
    Scr_GetVector(kInst, 1, source);
    GameEntity *attacker = nullptr;
    if (count > 2 && Scr_GetType(kInst, 2) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, 2) == SCR_TYPE_ENTITY)
    {
        ScrEntRef ref;
        Scr_GetEntityRef(kInst, 2, &ref);
        // Class 0 is the one whose numbers index g_entities; the range is checked before the
        // lookup. Otherwise the attacker stays null.
        if (ref.classnum == 0 && ref.entnum < MAX_GENTITIES)
            attacker = &g_entities[ref.entnum];
    }
    const int piece = count > 3 && Scr_GetType(kInst, 3) == SCR_TYPE_INT ? Scr_GetInt(kInst, 3) : 0;
    // Kept when the name is absent or matches nothing in the table.
    int meansOfDeath = MOD_UNKNOWN;
    if (count > 4 && Scr_GetType(kInst, 4) == SCR_TYPE_STRING)
    {
        const char *name = Scr_GetString(kInst, 4);
        for (int i = 0; i < (int)(sizeof(kMeansOfDeathNames) / sizeof(kMeansOfDeathNames[0])); ++i)
            if (!I_stricmp(name, kMeansOfDeathNames[i]))
                meansOfDeath = i;
    }
    // Must come before the direction is worked out, or infinities and NaN would spread into it and
    // on into G_Damage.
    if (!isfinite(source[0]) || !isfinite(source[1]) || !isfinite(source[2]))
    {
        Scr_Errorf(kInst, false, "Source Damage vector is invalid : %f %f %f", (double)source[0], (double)source[1],
                   (double)source[2]);
        return;
    }
    float at[3];
    if (ent->client)
        memcpy(at, ent->client->ps.origin, sizeof(at));
    else
        memcpy(at, &ent->currentOrigin.x, sizeof(at));
    // Points from the source to the entity and is scaled to length 1. From (0, 0, 0) to (30, 40,
    // 0) the length is 50 and the result (0.6, 0.8, 0).
    float dir[3] = {at[0] - source[0], at[1] - source[1], at[2] - source[2]};
    const float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (length > 0.0f)
    {
        dir[0] /= length;
        dir[1] /= length;
        dir[2] /= length;
    }
    else
    {
        // With the source exactly on the entity there is no direction to scale, so straight up is
        // used and the division by zero is avoided.
        dir[0] = dir[1] = 0.0f;
        dir[2] = 1.0f;
    }
    // The destructible code runs first, and what it returns replaces the damage dealt below. Fewer
    // than four parameters means no piece was named, so it is treated as an explosion around the
    // source; otherwise the named piece is hit.
    if (ent->destructible)
    {
        if (count < 4)
            damage = G_DestructibleRadiusDamage(ent, source, damage, 10.0f, 400.0f, MOD_EXPLOSIVE, attacker);
        else
            damage = G_DestructibleScriptDamage(ent, piece, damage, source, dir, meansOfDeath);
    }
    const int hitLoc = Dvar_GetBool("zombiemode") ? HITLOC_NONE : HITLOC_HEAD;
    // The attacker is passed twice, filling both roles. The cast drops the fraction: 12.9 deals
    // 12.
    G_Damage(ent, attacker, attacker, dir, source, (int)damage, 0, meansOfDeath, -1, hitLoc, 0, 0);
}

void ScrCmd_Delete(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->client)
    {
        Scr_Error(kInst, "Cannot delete a client entity", false);
        return;
    }
    // The entity's think is still running and may go on using it after this call returns, so it
    // cannot be freed here.
    if (level.runningEntity == ent->s.number)
    {
        Scr_Error(kInst, "Cannot delete entity during its think", false);
        return;
    }
    // The notify must precede the free, while the entity still exists for the threads waiting on
    // its death.
    Scr_Notify(ent, scr_const.death, 0);
    G_FreeEntity(ent);
}

void ScrCmd_SetStableMissile(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->s.eType != ET_PLAYER && ent->s.eType != ET_VEHICLE && ent->s.eType != ET_ACTOR)
    {
        Scr_Error(kInst, "Type should be a sentient or a vehicle", false);
        return;
    }
    if (Scr_GetInt(kInst, 0))
        ent->flags |= FL_STABLE_MISSILE;
    else
        ent->flags &= ~FL_STABLE_MISSILE;
}

void ScrCmd_DisconnectPaths(scr_entref_t entref)
{
    if (GameEntity *ent = DynamicPathEntity(entref, false))
        Path_DisconnectPathsForEntity(ent);
}

void ScrCmd_ConnectPaths(scr_entref_t entref)
{
    if (GameEntity *ent = DynamicPathEntity(entref, true))
        Path_ConnectPathsForEntity(ent);
}

// Sets clip and reserve ammunition of one weapon slot in an item, slot 0 unless a third parameter
// names another. All parameters are checked before the first write, so an error leaves the item
// unchanged.
void ScrCmd_ItemWeaponSetAmmo(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (ent->s.eType != ET_ITEM)
    {
        Scr_Error(kInst, "Entity is not an item.", false);
        return;
    }
    // Every item of this game is a weapon; one without a weapon in its first
    // slot is not.
    if (ent->s.index % MAX_WEAPONS <= 0)
    {
        Scr_Error(kInst, "Item entity is not a weapon.", false);
        return;
    }
    const int clip = Scr_GetInt(kInst, 0);
    if (clip < 0)
    {
        Scr_ParamError(0, kInst, "Ammo count must not be negative");
        return;
    }
    const int reserve = Scr_GetInt(kInst, 1);
    if (reserve < 0)
    {
        Scr_ParamError(1, kInst, "Ammo count must not be negative");
        return;
    }
    const int slot = Scr_GetNumParam(kInst) > 2 ? Scr_GetInt(kInst, 2) : 0;
    if (slot < 0 || slot >= ITEM_AMMO_SLOTS)
    {
        Scr_ParamErrorf(2, kInst, "Value out of range.  Allowed values: 0 to %i", ITEM_AMMO_SLOTS - 1);
        return;
    }
    ItemAmmoSlot &ammo = ent->kind.item.slots[slot];
    const int weapon = ammo.itemIndex % MAX_WEAPONS;
    // An empty slot is left as it is, without an error.
    if (weapon <= 0)
        return;
    const int clipSize = BG_GetClipSize(BG_GetWeaponDef(weapon));
    ammo.reserveAmmo = reserve;
    // The clip is limited to what the weapon holds, so 50 rounds for a clip of 30 store 30. The
    // excess is not moved to the reserve, which is stored as given.
    ammo.clipAmmo = clip < clipSize ? clip : clipSize;
}

void ScrCmd_SetFriendlyChain(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    if (!ent->client)
    {
        Scr_Error(kInst, "Entity must be a player", false);
        return;
    }
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "sentient SetFriendlyChain <node>, where <none> is on a friendly chain.\n", false);
        return;
    }
    PathNode *node = Scr_GetPathnode(0);
    // Without a node or a sentient the previous chain node stays in place.
    if (!node || !ent->sentient)
        return;
    ent->sentient->friendlyChainNode = node;
}
