// The trigger classes that tell level scripts when something enters them or
// uses them: their spawn keys and flags, their touch and use routines and the
// queue entry of their "trigger" notify.
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/item/g_items.h"
#include "game/g_sentient.h"
#include "game/trigger/g_trigger.h"
#include "server/server.h"

namespace
{
// Spawn routines turn map keys and spawnflags into contents, bounds and a handler number, then
// link the entity. The touch routines pass their events to Trigger_QueueNotify, which queues a
// "trigger" notify, or sends it at once when the queue is full. One-shot behaviour is kept as a
// spawnflag bit, set from the map or from a "wait" key. A brush trigger whose model is refused is
// freed during its spawn, so its routine must stop there.
const int kInst = SCRIPTINSTANCE_SERVER;

// The same bit means different things by class: 0x1 is the axis team for touch triggers but "start
// off" for hurt triggers, and 0x10 is vehicles or the slow interval. Hurt triggers therefore must
// not go through Trigger_SetContents.
enum
{
    SPAWNFLAG_AXIS = 0x1,
    SPAWNFLAG_ALLIES = 0x2,
    SPAWNFLAG_NEUTRAL = 0x4,
    SPAWNFLAG_NOT_PLAYERS = 0x8,
    SPAWNFLAG_VEHICLES = 0x10,
    SPAWNFLAG_FIRE_ONCE = 0x40,
    SPAWNFLAG_DAMAGE_ONCE = 0x200,
    SPAWNFLAG_HURT_START_OFF = 0x1,
    SPAWNFLAG_HURT_NOT_ACTORS = 0x2,
    SPAWNFLAG_HURT_SLOW = 0x10,
    SPAWNFLAG_HURT_ONCE = 0x20,

    CONTENTS_PLAYERS = 0x40000000,
    CONTENTS_AXIS = 0x40000,
    CONTENTS_ALLIES = 0x80000,
    CONTENTS_NEUTRAL = 0x100000,
    CONTENTS_VEHICLES = 0x8,

    SVF_CYLINDER = 0x20,
    SVF_DISK = 0x40,
    EF_NONSOLID_BMODEL = 0x1,
    EF_NO_MODEL = 0x20,

    HINT_INHERIT = -1,
    HINT_DEFAULT = 3,
    DEFAULT_HURT_DAMAGE = 5,
    HURT_INTERVAL = 50,
    HURT_INTERVAL_SLOW = 1000,
    DISK_BAND = 64,
    DISK_HALF_HEIGHT = 100000,
};

// Order matters: the hint number is the position plus one, so HINT_ACTIVATE at position 2 is 3,
// the same as HINT_DEFAULT.
const char *const kHintNames[] = {"HINT_NOICON", "HINT_SEAT",     "HINT_ACTIVATE",
                                  "HINT_HEALTH", "HINT_FRIENDLY", "HINT_SPECTATOR"};

// Players are included unless a flag excludes them, while teams and vehicles must be asked for.
// Spawnflags 0x9 (axis, not players) leave CONTENTS_AXIS alone. Any contents set earlier are
// replaced.
void Trigger_SetContents(GameEntity *ent)
{
    int contents = ent->spawnflags & SPAWNFLAG_NOT_PLAYERS ? 0 : CONTENTS_PLAYERS;
    if (ent->spawnflags & SPAWNFLAG_AXIS)
        contents |= CONTENTS_AXIS;
    if (ent->spawnflags & SPAWNFLAG_ALLIES)
        contents |= CONTENTS_ALLIES;
    if (ent->spawnflags & SPAWNFLAG_NEUTRAL)
        contents |= CONTENTS_NEUTRAL;
    if (ent->spawnflags & SPAWNFLAG_VEHICLES)
        contents |= CONTENTS_VEHICLES;
    ent->contents = contents;
}

// A "wait" of 0 or less in the map makes the trigger react once. Scripts
// spawn without map keys.
void Trigger_SetOnceFromWait(GameEntity *ent, int flag)
{
    if (!level.spawnVars.spawnVarsValid)
        return;
    const char *wait;
    // The presence test is needed: a missing key yields "", which atof reads as 0, and every
    // trigger without a "wait" would then react once.
    if (G_LevelSpawnString("wait", "", &wait) && atof(wait) <= 0.0)
        ent->spawnflags |= flag;
}

// The entity is gone afterwards, so callers must return without touching it.
void KillTrigger(GameEntity *ent, const char *className)
{
    Com_PrintError(CON_CHANNEL_ERROR, "Killing %s at (%f %f %f) because the brush model is invalid.\n", className,
                   ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
    G_FreeEntity(ent);
}

void MarkBrushTrigger(GameEntity *ent)
{
    ent->s.lerp.eFlags |= ent->model ? EF_NONSOLID_BMODEL : EF_NONSOLID_BMODEL | EF_NO_MODEL;
    // This assigns rather than adds, so server flags set earlier are lost.
    ent->svFlags = SVF_NOCLIENT;
}

// False when the entity was freed for a bad brush model.
bool Trigger_InitBrush(GameEntity *ent, const char *className = "trigger")
{
    if (!SV_SetBrushModel(ent))
    {
        KillTrigger(ent, className);
        return false;
    }
    MarkBrushTrigger(ent);
    // A wide default: Trigger_SpawnBrushTouch narrows it by spawnflags, while hurt and damage
    // triggers keep it.
    ent->contents = TRIGGER_CONTENTS_ALL;
    return true;
}

void Trigger_SpawnBrushTouch(GameEntity *ent, int handler)
{
    if (!Trigger_InitBrush(ent))
        return;
    Trigger_SetContents(ent);
    ent->handler = (uint8_t)handler;
    SV_LinkEntity(ent);
}

// A radius from the map block or, spawned by script, from the arguments.
void RequireRadiusKey(GameEntity *ent, const char *key, float *out)
{
    // Only presence is checked here; a key whose text is no number passes as 0.
    if (!G_SpawnFloat(key, "", out))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s not specified for trigger_radius at (%g %g %g)", key,
                  ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
}

// HINT_INHERIT must match in exact case, the names in the table in any case. "hint_health" is at
// position 3 and gives 4; an absent or unknown name gives HINT_DEFAULT.
int CursorHintFromSpawn()
{
    const char *name;
    if (!G_LevelSpawnString("cursorhint", "", &name))
        return HINT_DEFAULT;
    if (!strcmp(name, "HINT_INHERIT"))
        return HINT_INHERIT;
    for (int i = 0; i < (int)(sizeof(kHintNames) / sizeof(kHintNames[0])); ++i)
    {
        if (!I_stricmp(name, kHintNames[i]))
            return i + 1;
    }
    return HINT_DEFAULT;
}

int HintStringFromSpawn()
{
    const char *text;
    // An empty text would hold a slot that stays empty, so the next new text
    // would take it and show on this trigger too.
    if (!G_LevelSpawnString("hintstring", "", &text) || !text[0])
        return TRIGGER_HINT_STRING_NONE;
    // A negative index is treated as a full table of hint strings, which ends the load with an
    // error.
    const int index = G_GetHintStringIndex(text);
    if (index >= 0)
        return index;
    Com_Error(ERR_DROP,
              ERR_LITERAL_MARKER
              "Too many different hintstring key values on trigger_use entities. Max allowed is %i different strings",
              TRIGGER_MAX_HINT_STRINGS);
    return TRIGGER_HINT_STRING_NONE;
}
}   // namespace

// Without an active script system the event is dropped. A missing activator becomes the world
// entity, so the notify has an entity to name.
void Trigger_QueueNotify(GameEntity *trigger, GameEntity *activator)
{
    if (!Scr_IsActive())
        return;
    if (!activator)
        activator = &g_entities[ENTITYNUM_WORLD];
    // A full queue must not lose the notify: it goes out now, outside the
    // one-per-pass rule.
    if (level.pendingTriggerNotifies.count >= TRIGGER_NOTIFY_QUEUE_SIZE)
    {
        g_frameHooks.notify(trigger, "trigger", activator, nullptr);
        return;
    }
    G_AddTriggerNotify(trigger, activator);
}

// The notify is queued before a one-shot trigger is handed to its delete script, while the trigger
// is still intact.
void Trigger_Touch(GameEntity *trigger, GameEntity *other, int)
{
    Trigger_QueueNotify(trigger, other);
    if (trigger->spawnflags & SPAWNFLAG_FIRE_ONCE)
        G_RunDeleteScript(trigger);
}

void Trigger_FriendlyChainTouch(GameEntity *trigger, GameEntity *other, int)
{
    // Other entities set no chain but still cause the notify. The target can be relied on for map
    // triggers, as SP_trigger_friendlychain refuses to spawn without one.
    if (other->sentient)
        Sentient_SetFriendlyChainByName(other->sentient, trigger->target);
    Trigger_QueueNotify(trigger, other);
}

void Trigger_HurtTouch(GameEntity *trigger, GameEntity *other, int)
{
    if (!other->takedamage || ((trigger->spawnflags & SPAWNFLAG_HURT_NOT_ACTORS) && other->actor))
        return;
    // The timer belongs to the trigger, not to the victim. After a hit at time 1000 it is closed
    // to everyone until 1050, or until 2000 with the slow flag, so a second entity touching at
    // 1000 gets neither damage nor notify.
    if (level.time < trigger->kind.trigger.nextHurtTime)
        return;
    Trigger_QueueNotify(trigger, other);
    trigger->kind.trigger.nextHurtTime =
        level.time + (trigger->spawnflags & SPAWNFLAG_HURT_SLOW ? HURT_INTERVAL_SLOW : HURT_INTERVAL);
    G_Damage(other, trigger, trigger, nullptr, nullptr, trigger->dmg, 0, MOD_TRIGGER_HURT, -1, 0, 0, 0);
    // The trigger is switched off, not freed, so Trigger_HurtUse can arm it again for one more
    // hit.
    if (trigger->spawnflags & SPAWNFLAG_HURT_ONCE)
        trigger->handler = ENTITY_HANDLER_TRIGGER_HURT_OFF;
}

void Trigger_HurtUse(GameEntity *trigger, GameEntity *, GameEntity *)
{
    trigger->handler = trigger->handler == ENTITY_HANDLER_TRIGGER_HURT_ON ? ENTITY_HANDLER_TRIGGER_HURT_OFF
                                                                          : ENTITY_HANDLER_TRIGGER_HURT_ON;
}

void SP_trigger_multiple(GameEntity *ent)
{
    Trigger_SetOnceFromWait(ent, SPAWNFLAG_FIRE_ONCE);
    Trigger_SpawnBrushTouch(ent, ENTITY_HANDLER_TRIGGER);
}

void SP_trigger_once(GameEntity *ent)
{
    ent->spawnflags |= SPAWNFLAG_FIRE_ONCE;
    Trigger_SpawnBrushTouch(ent, ENTITY_HANDLER_TRIGGER);
}

void SP_trigger_friendlychain(GameEntity *ent)
{
    if (!ent->target)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "trigger_friendlychain must target a friendly chain node");
    Trigger_SpawnBrushTouch(ent, ENTITY_HANDLER_FRIENDLY_CHAIN);
}

void SP_trigger_radius(GameEntity *ent)
{
    float radius;
    float height;
    // Valid spawn variables mean a map block is being spawned; otherwise the sizes come from the
    // script call, where parameters 3 and 4 follow the class name, origin and spawnflags.
    if (level.spawnVars.spawnVarsValid)
    {
        RequireRadiusKey(ent, "radius", &radius);
        RequireRadiusKey(ent, "height", &height);
    }
    else
    {
        if (Scr_GetNumParam(kInst) < 5)
        {
            // The error leaves the spawn builtin: the slot would stay taken.
            G_FreeEntity(ent);
            Scr_Error(kInst, "USAGE: spawn( \"trigger_radius\", <origin>, <spawnflags>, <radius>, <height> )", false);
            return;
        }
        radius = Scr_GetFloat(kInst, 3);
        height = Scr_GetFloat(kInst, 4);
    }
    // The origin is the centre of the base: radius 64 and height 128 span (-64, -64, 0) to (64,
    // 64, 128). The box is square, and SVF_CYLINDER marks it as round.
    ent->mins = {-radius, -radius, 0};
    ent->maxs = {radius, radius, height};
    ent->handler = ENTITY_HANDLER_TRIGGER;
    ent->svFlags = SVF_NOCLIENT | SVF_CYLINDER;
    Trigger_SetOnceFromWait(ent, SPAWNFLAG_FIRE_ONCE);
    Trigger_SetContents(ent);
    // Must follow Trigger_SetContents, which overwrites the contents and would erase this bit.
    ent->contents |= TRIGGER_CONTENTS_USE;
    ent->kind.trigger.cursorHint = 0;
    ent->kind.trigger.hintString = TRIGGER_HINT_STRING_NONE;
    SV_LinkEntity(ent);
}

void SP_trigger_disk(GameEntity *ent)
{
    float radius;
    RequireRadiusKey(ent, "radius", &radius);
    // The box reaches a band of 64 beyond the radius and 100000 up and down: a radius of 500 gives
    // sides at 564.
    const float r = radius + DISK_BAND;
    ent->mins = {-r, -r, -DISK_HALF_HEIGHT};
    ent->maxs = {r, r, DISK_HALF_HEIGHT};
    ent->handler = ENTITY_HANDLER_TRIGGER;
    ent->svFlags = SVF_NOCLIENT | SVF_DISK;
    Trigger_SetOnceFromWait(ent, SPAWNFLAG_FIRE_ONCE);
    Trigger_SetContents(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_hurt(GameEntity *ent)
{
    if (!Trigger_InitBrush(ent))
        return;
    // A "dmg" of 0 cannot be told from an unset one, so both become 5.
    if (!ent->dmg)
        ent->dmg = DEFAULT_HURT_DAMAGE;
    ent->handler =
        ent->spawnflags & SPAWNFLAG_HURT_START_OFF ? ENTITY_HANDLER_TRIGGER_HURT_OFF : ENTITY_HANDLER_TRIGGER_HURT_ON;
    SV_LinkEntity(ent);
}

void SP_trigger_damage(GameEntity *ent)
{
    G_SpawnInt("accumulate", "0", &ent->kind.trigger.accumulate);
    G_SpawnInt("threshold", "0", &ent->kind.trigger.threshold);
    ent->health = TRIGGER_DAMAGE_HEALTH;
    ent->takedamage = 1;
    // Damage triggers keep their one-shot mark in a bit of their own, 0x200, apart from the 0x40
    // of touch triggers.
    Trigger_SetOnceFromWait(ent, SPAWNFLAG_DAMAGE_ONCE);
    if (!Trigger_InitBrush(ent))
        return;
    ent->handler = ENTITY_HANDLER_TRIGGER_DAMAGE;
    SV_LinkEntity(ent);
}

// No handler is assigned here, unlike the other brush triggers; the contents alone mark the entity
// for look-at queries.
void SP_trigger_lookat(GameEntity *ent)
{
    if (!SV_SetBrushModel(ent))
    {
        KillTrigger(ent, "trigger_lookat");
        return;
    }
    MarkBrushTrigger(ent);
    ent->contents = TRIGGER_CONTENTS_LOOKAT;
    SV_LinkEntity(ent);
}

void SP_trigger_use(GameEntity *ent)
{
    if (!SV_SetBrushModel(ent))
    {
        KillTrigger(ent, "trigger_use_shared");
        return;
    }
    ent->contents = TRIGGER_CONTENTS_USE;
    SV_LinkEntity(ent);
    // The local copy keeps the argument apart from the entity's own origin while G_SetOrigin works
    // on that entity.
    const Vec3 origin = ent->currentOrigin;
    G_SetOrigin(ent, &origin.x);
    MarkBrushTrigger(ent);
    ent->handler = ENTITY_HANDLER_TRIGGER_USE;
    ent->kind.trigger.cursorHint = CursorHintFromSpawn();
    // The index is narrowed to a byte, so hint string numbers and TRIGGER_HINT_STRING_NONE have to
    // fit in 0 .. 255.
    ent->kind.trigger.hintString = (uint8_t)HintStringFromSpawn();
}
