// Triggers: the touch, use, pain and die routines of the trigger rows of the
// entity-handler table, the queue entry of their "trigger" notifies and the
// paths by which bullets, missiles, grenades and fire reach trigger_damage.
#pragma once

#include "game/g_local.h"

enum
{
    TRIGGER_CONTENTS_ALL = 0x405C0008,      // every kind of toucher
    TRIGGER_CONTENTS_LOOKAT = 0x20000000,   // met by the players' look trace
    TRIGGER_CONTENTS_USE = 0x200000,
    TRIGGER_DAMAGE_LINE_CONTENTS = 0x400000,
    TRIGGER_DAMAGE_HEALTH = 32000,
    TRIGGER_HINT_STRING_NONE = 255,
    FL_GRENADE_TOUCH_DAMAGE = 0x4000,

    ENTITY_HANDLER_TRIGGER = 4,
    ENTITY_HANDLER_FRIENDLY_CHAIN = 5,
    ENTITY_HANDLER_TRIGGER_HURT_OFF = 6,
    ENTITY_HANDLER_TRIGGER_HURT_ON = 7,
    ENTITY_HANDLER_TRIGGER_DAMAGE = 8,
};

// The "trigger" notify of the trigger with the activator, queued for the
// frame; with the queue full it is sent at once. Nothing while the scripts
// are not running.
void Trigger_QueueNotify(GameEntity *trigger, GameEntity *activator);

void Trigger_Touch(GameEntity *trigger, GameEntity *other, int touched);
void Trigger_FriendlyChainTouch(GameEntity *trigger, GameEntity *other, int touched);
void Trigger_HurtTouch(GameEntity *trigger, GameEntity *other, int touched);
void Trigger_HurtUse(GameEntity *trigger, GameEntity *other, GameEntity *activator);

// trigger_damage.
bool Trigger_DamageAcceptsType(const GameEntity *trigger, int meansOfDeath);
void Trigger_DamageHit(GameEntity *trigger, int meansOfDeath, GameEntity *attacker, int damage);
void Trigger_DamageUse(GameEntity *trigger, GameEntity *other, GameEntity *activator);
void Trigger_DamagePain(GameEntity *trigger, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
                        const float *dir, int hitLoc, int weapon);
void Trigger_DamageDie(GameEntity *trigger, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath,
                       int weapon, const float *dir, int hitLoc);
void G_DamageTriggersAlongLine(GameEntity *attacker, const Vec3 &start, const Vec3 &end, int damage, int meansOfDeath);
void G_GrenadeTouchDamageTriggers(GameEntity *attacker, const Vec3 &start, const Vec3 &end, int damage,
                                  int meansOfDeath);
void Trigger_DamageBurn(GameEntity *trigger, GameEntity *attacker, int damage, const Vec3 &point, const Vec3 &dir);
