// The player animation script as the movement and weapon code ask it: the
// move types and events it maps to animations.
#pragma once

#include "gameshared/bg_records.h"

// Move types, in the script's keyword order.
enum PlayerAnimMoveType
{
    ANIM_MT_UNUSED,
    ANIM_MT_IDLE,
    ANIM_MT_IDLECR,
    ANIM_MT_IDLEPRONE,
    ANIM_MT_WALK,
    ANIM_MT_WALKBK,
    ANIM_MT_WALKCR,
    ANIM_MT_WALKCRBK,
    ANIM_MT_WALKPRONE,
    ANIM_MT_WALKPRONEBK,
    ANIM_MT_RUN,
    ANIM_MT_RUNBK,
    ANIM_MT_RUNCR,
    ANIM_MT_RUNCRBK,
    ANIM_MT_TURNRIGHT,
    ANIM_MT_TURNLEFT,
    ANIM_MT_TURNRIGHTCR,
    ANIM_MT_TURNLEFTCR,
    ANIM_MT_CLIMBUP,
    ANIM_MT_CLIMBDOWN,
    ANIM_MT_SPRINT,
    ANIM_MT_MANTLE_ROOT,
    ANIM_MT_MANTLE_UP_57,
    ANIM_MT_MANTLE_UP_51,
    ANIM_MT_MANTLE_UP_45,
    ANIM_MT_MANTLE_UP_39,
    ANIM_MT_MANTLE_UP_33,
    ANIM_MT_MANTLE_UP_27,
    ANIM_MT_MANTLE_UP_21,
    ANIM_MT_MANTLE_OVER_HIGH,
    ANIM_MT_MANTLE_OVER_MID,
    ANIM_MT_MANTLE_OVER_LOW,
    ANIM_MT_FLINCH_FORWARD,
    ANIM_MT_FLINCH_BACKWARD,
    ANIM_MT_FLINCH_LEFT,
    ANIM_MT_FLINCH_RIGHT,
    ANIM_MT_STUMBLE_FORWARD,
    ANIM_MT_STUMBLE_BACKWARD,
    ANIM_MT_STUMBLE_WALK_FORWARD,
    ANIM_MT_STUMBLE_WALK_BACKWARD,
    ANIM_MT_STUMBLE_CROUCH_FORWARD,
    ANIM_MT_STUMBLE_CROUCH_BACKWARD,
    ANIM_MT_STUMBLE_SPRINT_FORWARD,
    ANIM_MT_SWIM,
    ANIM_MT_SWIMBK,
    ANIM_MT_COUNT,
};
static_assert(ANIM_MT_MANTLE_UP_57 == 22 && ANIM_MT_FLINCH_FORWARD == 32 && ANIM_MT_SWIMBK == 44 &&
                  ANIM_MT_COUNT == 45,
              "move types");

// Events, in the script's keyword order.
enum PlayerAnimEvent
{
    ANIM_ET_PAIN,
    ANIM_ET_DEATH,
    ANIM_ET_FIREWEAPON,
    ANIM_ET_JUMP,
    ANIM_ET_JUMPBK,
    ANIM_ET_LAND,
    ANIM_ET_DROPWEAPON,
    ANIM_ET_RAISEWEAPON,
    ANIM_ET_CLIMB_MOUNT,
    ANIM_ET_CLIMB_DISMOUNT,
    ANIM_ET_RELOAD,
    ANIM_ET_CROUCH_TO_PRONE,
    ANIM_ET_PRONE_TO_CROUCH,
    ANIM_ET_STAND_TO_CROUCH,
    ANIM_ET_CROUCH_TO_STAND,
    ANIM_ET_STAND_TO_PRONE,
    ANIM_ET_PRONE_TO_STAND,
    ANIM_ET_MELEEATTACK,
    ANIM_ET_KNIFE_MELEE,
    ANIM_ET_KNIFE_MELEE_CHARGE,
    ANIM_ET_SHELLSHOCK,
    ANIM_ET_VEHICLE_ENTRY,
    ANIM_ET_VEHICLE_CHANGE_SEAT,
    ANIM_ET_VEHICLE_EXIT,
    ANIM_ET_SCRIPTEVENT,
    ANIM_ET_COUNT,
};
static_assert(ANIM_ET_CROUCH_TO_PRONE == 11 && ANIM_ET_PRONE_TO_STAND == 16 && ANIM_ET_COUNT == 25, "events");

struct PmoveContext;

// Plays the move type's animation; the duration, or -1 when none plays.
int BG_AnimScriptAnimation(PlayerState *ps, int moveType, bool force);
// Plays a random command of the event's script; the duration or -1.
int BG_AnimScriptEvent(PlayerState *ps, int event, bool isContinue, bool force);
// Refreshes the animation conditions of the moving player.
void BG_UpdateConditionsFromPlayerState(PmoveContext *pm);
// The duration in ms of an entry of the animation table (entry 0 the root).
int BG_AnimationDuration(int animIndex);
