// The player animation script as the movement and weapon code ask it: the
// move types and events it maps to animations.
#pragma once

#include <stdint.h>

#include "gameshared/bg_clientinfo.h"
#include "gameshared/bg_records.h"

struct XAnimTree;
struct DObj;
struct SoundAliasList;
typedef uint16_t ScrStringId;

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

// ---------------------------------------------------------------------------
// The parsed script "mp/playeranim.script".

enum
{
    ANIM_MAX_ANIMATIONS = 512,
    ANIM_MAX_ITEMS_PER_SCRIPT = 128,
    ANIM_MAX_ITEMS = 2048,
    ANIM_MAX_CONDITIONS_PER_ITEM = 4,
    ANIM_MAX_COMMANDS_PER_ITEM = 8,
    ANIM_MAX_DEFINES_PER_CONDITION = 16,
    ANIM_MAX_VEHICLES = 16,
    ANIM_VEHICLE_NAME_CHARS = 24,   // 23 characters and the terminator
    ANIM_STRING_BUFFER_SIZE = 10000,
    ANIM_NAME_CHARS = 64,
    ANIM_STATE_COUNT = 1,   // "COMBAT"
    ANIM_CLIENT_COUNT = 4,
};

// Script conditions, in the script's numbering.
enum PlayerAnimCondition
{
    ANIM_COND_PLAYERANIMTYPE,
    ANIM_COND_WEAPONCLASS,
    ANIM_COND_MOUNTED,
    ANIM_COND_MOVETYPE,
    ANIM_COND_UNDERHAND,
    ANIM_COND_CROUCHING,
    ANIM_COND_FIRING,
    ANIM_COND_WEAPON_POSITION,
    ANIM_COND_STRAFING,
    ANIM_COND_PERK,
    ANIM_COND_ATTACHMENT,
    ANIM_COND_VEHICLE_NAME,
    ANIM_COND_VEHICLE_SEAT_TO,
    ANIM_COND_VEHICLE_SEAT_FROM,
    ANIM_COND_VEHICLE_ANIM_STAGE,
    ANIM_COND_VEHICLE_ENTRY_POS,
    ANIM_COND_EVENT,
    ANIM_COND_COUNT,
};
static_assert(ANIM_COND_COUNT == 17, "conditions");

enum PlayerAnimBodyPart
{
    ANIM_BP_UNUSED,
    ANIM_BP_LEGS,
    ANIM_BP_TORSO,
    ANIM_BP_BOTH,
};

// PlayerAnimEntry::flags.
enum
{
    ANIMFL_EXISTS = 0x1,
    ANIMFL_CLIMBING = 0x2,
    ANIMFL_TURRET = 0x4,
    ANIMFL_FIRINGANIM = 0x8,
    ANIMFL_STRAFE_LEFT = 0x10,
    ANIMFL_STRAFE_RIGHT = 0x20,
    ANIMFL_DEATH = 0x40,
    ANIMFL_LOOPING = 0x80,
    ANIMFL_KNIFE_MELEE = 0x100,
    ANIMFL_SCRIPTEVENT = 0x200,
    ANIMFL_DURATION_OVERFLOW = 0x400,
    ANIMFL_NONE = 0x800,
};

// PlayerAnimItemCommand::flags.
enum
{
    ANIMCMD_THROW_GRENADE = 0x1,
    ANIMCMD_TURN_TO_TURRET = 0x2,
};

// The toggle bit of an animation number in the player state.
enum
{
    ANIM_TOGGLEBIT = 0x200,
};

struct PlayerAnimEntry
{
    char name[ANIM_NAME_CHARS];
    int blendTime;   // ms; -1 when the tree gives none
    float moveSpeed;   // units per second
    int duration;      // ms, at least 500
    int nameHash;
    int flags;
    uint64_t moveTypes;   // bit n: used for move type n on legs or both
    int used;
};

struct PlayerAnimItemCondition
{
    int index;
    uint32_t value[2];   // a 64-bit set, or a single value in value[0]
};

struct PlayerAnimItemCommand
{
    int16_t bodyPart[2];
    int16_t animIndex[2];
    int16_t animDuration[2];
    SoundAliasList *soundAlias;
    ScrStringId tagName;
    int16_t flags;
};

struct PlayerAnimItem
{
    int numConditions;
    PlayerAnimItemCondition conditions[ANIM_MAX_CONDITIONS_PER_ITEM];
    int numCommands;
    PlayerAnimItemCommand commands[ANIM_MAX_COMMANDS_PER_ITEM];
};

struct PlayerAnimItemList
{
    int count;
    PlayerAnimItem *items[ANIM_MAX_ITEMS_PER_SCRIPT];
};

// What the game side that owns the record gives it.
struct PlayerAnimCallbacks
{
    SoundAliasList *(*soundAlias)(const char *name);
    void (*playSoundAlias)(int clientNum, SoundAliasList *alias);
    void *(*findModel)(const char *name);
    void (*createDObj)(void *models, int count, XAnimTree *tree, int handle);
    void (*freeDObj)(int handle);
    int (*weaponModels)(int weapon, int weaponModel, void *models);   // adds the weapon's models, their count
    DObj *(*getDObj)(int handle);                                     // the player's display object, null when none
};

struct PlayerAnimScriptData
{
    PlayerAnimEntry animations[ANIM_MAX_ANIMATIONS];
    int numAnimations;
    PlayerAnimItemList scriptAnims[ANIM_STATE_COUNT][ANIM_MT_COUNT];
    PlayerAnimItemList scriptCannedAnims[ANIM_STATE_COUNT][ANIM_MT_COUNT];
    PlayerAnimItemList scriptStateChange[ANIM_STATE_COUNT][ANIM_STATE_COUNT];
    PlayerAnimItemList scriptEvents[ANIM_ET_COUNT];
    PlayerAnimItem scriptItems[ANIM_MAX_ITEMS];
    int numScriptItems;
    PlayerAnimCallbacks callbacks;
    XAnimTree *animTree;
    ScrStringId torsoAnim;
    ScrStringId legsAnim;
    ScrStringId turningAnim;
    ClientInfo clientinfo[ANIM_CLIENT_COUNT];
    int frametime;   // ms of the current frame
    int time;        // ms
};

// The record the game or the client game set before use.
extern PlayerAnimScriptData *globalScriptData;

// Builds the whole record for the level: two passes over the script and the
// "multiplayer" tree's animations between them. Parse errors are drop errors.
void BG_LoadPlayerAnimScript(const char *levelName);
// The keyword hash: the sum of (lower-case character) x (position + 119).
// int BG_KeywordHash(const char *text) is in bg_misc.h.
int BG_GetVehicleIndexForScriptString(ScrStringId name);
// The chosen command of the event's first matching item, or null.
const PlayerAnimItemCommand *BG_AnimScriptItemForEvent(int event, const PlayerState *ps);
void BG_SetConditionValue(int client, int condition, uint64_t index);
int BG_GetMoveTypeCondition(int client);
// The same of one player record (0 for none).
int BG_GetMoveTypeConditionOf(const ClientInfo *ci);
void BG_UpdateConditionsFromEntityState(const EntityState *es, ClientInfo *ci);
bool BG_IsCrouchingAnim(int animNum);
bool BG_IsWalkingAnim(int animNum);
bool BG_IsProneAnim(int animNum);
bool BG_IsKnifeMeleeAnim(int animNum);
enum
{
    BG_COLLECTIBLE_COUNT = 13,
};
int BG_GetCollectibleIndex(const char *name);   // 13 when unknown, any case
const char *BG_GetCollectibleName(int index);   // null outside 0 .. 12
