// Script compiler and virtual machine: the operations that the core start-up,
// frame loop and error clean-up use of it, and the record types that other
// subsystems pass through.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

// The two script instances: server scripts (.gsc) and client scripts (.csc).
enum ScrInstance
{
    SCRIPTINSTANCE_SERVER = 0,
    SCRIPTINSTANCE_CLIENT = 1,
    SCRIPTINSTANCE_COUNT = 2,
};

// Type of a script value (five bits). 0-12 are value types, found in
// variables and on the value stack; 13-21 are the kinds of objects that a
// value of type SCR_TYPE_OBJECT refers to.
enum ScrVarType
{
    SCR_TYPE_UNDEFINED = 0,
    SCR_TYPE_OBJECT = 1,
    SCR_TYPE_STRING = 2,
    SCR_TYPE_ISTRING = 3,            // localized string
    SCR_TYPE_VECTOR = 4,
    SCR_TYPE_FLOAT = 5,
    SCR_TYPE_INT = 6,
    SCR_TYPE_CODEPOS = 7,
    SCR_TYPE_PRECODEPOS = 8,
    SCR_TYPE_FUNCTION = 9,
    SCR_TYPE_STACK = 10,
    SCR_TYPE_ANIMATION = 11,
    SCR_TYPE_DEVELOPER_CODEPOS = 12,
    SCR_TYPE_THREAD = 13,
    SCR_TYPE_NOTIFY_THREAD = 14,
    SCR_TYPE_TIME_THREAD = 15,
    SCR_TYPE_CHILD_THREAD = 16,
    SCR_TYPE_STRUCT = 17,
    SCR_TYPE_REMOVED_ENTITY = 18,
    SCR_TYPE_ENTITY = 19,
    SCR_TYPE_ARRAY = 20,
    SCR_TYPE_REMOVED_THREAD = 21,
    SCR_TYPE_COUNT = 22,
};

// A reference to an interned, reference-counted script string; 0 is none.
typedef uint16_t ScrStringId;

// User flags of interned strings.
enum ScrStringUser
{
    SCR_STRING_USER_CONST = 0x1,    // game and client-game constant strings
    SCR_STRING_USER_LOADING = 0x2,  // held while scripts load
    SCR_STRING_USER_ZONE = 0x4,     // used by loaded asset data
    SCR_STRING_USER_UNLOADING = 0x8 // transient mark while zones unload
};

// Free-list ranges of the variable array of one instance, as given to
// Scr_InitVariableFreeList: entries first..end-2 join the list headed by
// entry first-1 (object ids 1..24,573; child ids 1..65,533).
enum
{
    SCR_VARIABLE_OBJECT_FIRST = 1,
    SCR_VARIABLE_OBJECT_END = 24575,
    SCR_VARIABLE_CHILD_FIRST = 24576,
    SCR_VARIABLE_CHILD_END = 90110,
};

// ---------------------------------------------------------------------------
// Script memory tree: one buddy arena per instance of 65,536 units of 12
// bytes; a block of class k is 2^k units at a multiple of 2^k, named by the
// index of its first unit (its node index). Free blocks of each class sit in
// a binary trie ordered by address with a fixed priority per address.

enum
{
    MT_NODE_SIZE = 12,
    MT_NODE_BITS = 16,
    MT_NODE_COUNT = 1 << MT_NODE_BITS,
    MT_SIZE_CLASS_COUNT = MT_NODE_BITS + 1,
    MT_MAX_ALLOC_SIZE = 65535,
};

// The first unit of a free block: its two trie links (0 is the empty link,
// node 0 is never handed out). An allocated block belongs to its owner.
enum
{
    MT_LEFT = 0,
    MT_RIGHT = 1,
};
struct MemoryNode
{
    uint16_t link[2];   // MT_LEFT, MT_RIGHT
    uint32_t unused[2];
};
static_assert(sizeof(MemoryNode) == 12, "MemoryNode layout");

struct MemoryTree
{
    MemoryNode nodes[MT_NODE_COUNT];
    uint16_t heads[MT_SIZE_CLASS_COUNT];   // trie root per class, 0 when empty
};

// Arena start of each instance, published by MT_InitArena.
extern char *mt_arenaBase[SCRIPTINSTANCE_COUNT];

void MT_InitArena(int inst);
int MT_GetSize(int numBytes, int inst);                 // size class; raises above 65,535 bytes
unsigned MT_AllocIndex(int inst, int numBytes);         // raises when the arena is exhausted
void *MT_AllocBlock(int numBytes, int inst);
// Refuses (with a drop error; MT_TryFreeIndex: false) node 0 and a block
// that is misaligned for its size, reaches past the arena or is free.
void MT_FreeIndex(int numBytes, int inst, unsigned nodeNum);
bool MT_TryFreeIndex(int numBytes, int inst, unsigned nodeNum);
void MT_ReportFreeFailure(int numBytes, int inst, unsigned nodeNum);
void MT_Free(void *p, int numBytes, int inst);
void MT_DumpFreeBuckets(int inst);
// As MT_AllocIndex, but 0 when no block is free, so that a caller holding its
// own lock can release it before reporting with MT_ReportAllocFailure.
unsigned MT_TryAllocIndex(int inst, int numBytes);
[[noreturn]] void MT_ReportAllocFailure(const char *name, int numBytes, int inst);
int MT_GetPriority(unsigned nodeNum);
const MemoryTree *MT_GetTree(int inst);                  // read-only view for diagnostics
bool MT_IsFreeStart(int inst, unsigned nodeNum);         // a free block starts at the node

inline void *MT_NodeAddress(int inst, unsigned nodeNum)
{
    return mt_arenaBase[inst] + MT_NODE_SIZE * nodeNum;
}

// ---------------------------------------------------------------------------
// Script string table: every script text interned once per instance,
// reference-counted, and named by the node index of its memory-tree block.

// A string block: one 32-bit word (reference count in bits 0-15, user flags
// in 16-23, length with the terminating zero modulo 256 in 24-31), then the
// text with its zero. The word changes only through interlocked operations.
// A count that reaches 65,535 stays there: such a string is never freed,
// rather than letting the count carry into the user flags.
struct RefString
{
    volatile uint32_t data;
    char str[1];
};
static_assert(offsetof(RefString, str) == 4, "RefString layout");

enum
{
    SCR_STRING_HASH_SIZE = 25000,   // entry 0 heads the free list, 1..24,999 are buckets
    SCR_STRING_BUCKET_COUNT = SCR_STRING_HASH_SIZE - 1,
    SCR_MAX_LOWERCASE_LENGTH = 8192,
    SCR_MAX_FILENAME_LENGTH = 1024,
    SCR_STRING_REF_SATURATED = 0xFFFF,
};

// Hash entry word 0: next index (bits 0-15) and state (bits 16-17).
enum
{
    SCR_HASH_NEXT_MASK = 0xFFFF,
    SCR_HASH_STATE_MASK = 0x30000,
    SCR_HASH_STATE_FREE = 0,
    SCR_HASH_STATE_MOVABLE = 0x10000,   // chain member stored away from its bucket
    SCR_HASH_STATE_HEAD = 0x20000,      // head of its bucket's chain
};

struct ScrStringHashEntry
{
    uint32_t statusNext;
    uint32_t value;   // string id when in use, previous free entry when free
};
static_assert(sizeof(ScrStringHashEntry) == 8, "ScrStringHashEntry layout");

struct ScrStringTable
{
    ScrStringHashEntry entries[SCR_STRING_HASH_SIZE];
    uint32_t relocationMarker;   // set when a chain member moves into its head entry
    bool open;
    uint32_t starts;   // how often the table was started afresh in this process
};

struct Vec3;

void Scr_InitStrings(int inst);
const char *Scr_StringFromId(ScrStringId id, int inst);
RefString *Scr_GetRefString(ScrStringId id, int inst);
int Scr_GetStringLength(ScrStringId id, int inst);
unsigned Scr_GetStringRefCount(ScrStringId id, int inst);
unsigned Scr_GetStringUsers(ScrStringId id, int inst);
unsigned Scr_HashString(int length, const char *text);
ScrStringId Scr_FindStringOfLength(int inst, const char *text, int length);
ScrStringId Scr_FindString(const char *text, int inst);
ScrStringId Scr_FindLowercaseString(const char *text, int inst);
ScrStringId Scr_InternStringOfLength(int inst, const char *text, unsigned userFlags, int length);
ScrStringId Scr_InternString(const char *text, int inst, unsigned userFlags);
// The text of string a (of length lengthA) followed by string b's, or by
// the given text, interned with no user flag: one reference for the caller,
// who gives up one reference to a (b keeps its references).
ScrStringId Scr_InternConcatString(int inst, ScrStringId a, int lengthA, ScrStringId b, int lengthB);
ScrStringId Scr_InternConcatText(int inst, ScrStringId a, int lengthA, const char *tail, int tailLength);
ScrStringId Scr_InternLowercaseStringOfLength(int inst, const char *text, unsigned userFlags, int length);
ScrStringId Scr_InternLowercaseString(const char *text);
ScrStringId Scr_LowercaseStringId(int inst, ScrStringId id, unsigned userFlags);
ScrStringId Scr_InternConstString(const char *text, int inst);
ScrStringId Scr_InternIntString(int value, int inst);
// The "%i" form of the value with its zero, into at least SCR_INT_TEXT_SIZE
// bytes; the result is the length without the zero.
enum
{
    SCR_INT_TEXT_SIZE = 12,
};
int Scr_IntToText(int value, char *out);
ScrStringId Scr_InternFloatString(float value, int inst);
ScrStringId Scr_InternVectorString(const Vec3 &vector, int inst);
void Scr_CanonicalFilename(const char *text, char *out);   // out holds SCR_MAX_FILENAME_LENGTH bytes
ScrStringId Scr_InternCanonicalFilename(int inst, const char *text);
void Scr_AddStringUser(unsigned userFlags, RefString *block);
void Scr_AddRefToStringId(ScrStringId id, int inst);   // one more reference; the id must not be 0
void Scr_AddStringUserForZone(ScrStringId id);
void Scr_TransferRefToUser(ScrStringId id, unsigned userFlags, int inst);
void Scr_ReleaseString(ScrStringId id, int inst);
void Scr_FreeString(int inst, ScrStringId id, RefString *block, int length);
void Scr_ReplaceString(int inst, ScrStringId newId, uint16_t *slot);
void Scr_SetStringFromText(const char *text, uint16_t *slot);
void Scr_ReleaseStringsOfUser(int inst, unsigned userFlags);
void Scr_ShiftZoneStringUser();
void Scr_ClearStringTableOpenMarks();   // at quit: both tables count as closed
bool Scr_IsStringTableOpen(int inst);
const ScrStringTable *Scr_GetStringTable(int inst);   // read-only view for diagnostics

// ---------------------------------------------------------------------------
// Canonical script strings: per-instance canonical ids for the names that
// compiled code and field tables use, handed out 1, 2, 3, ... in order of
// first request within a loading phase; and the game's 347 constant strings
// of the server instance, one slot each, named after its text ("" is
// `empty`; a text that comes twice has a second slot with the suffix _2,
// holding the same id).

struct ScrConstStrings
{
    uint16_t empty, active, j_spine4, j_helmet, j_head, all, allies, axis, bad_path;
    uint16_t begin_firing, unknown_location, cancel_location, confirm_location;
    uint16_t regroup_location, defend_location, clear_squadcommand, squadleader_changed;
    uint16_t squad_disbanded, deployed_turret, crouch, current, damage, dead, death;
    uint16_t disconnect, death_or_disconnect, detonate, direct, dlight, done, empty_2;
    uint16_t end_firing, enter_vehicle, entity, exit_vehicle, change_seat, vehicle_death;
    uint16_t explode, failed, free, fraction, goal, goal_changed, goal_yaw, grenade;
    uint16_t grenade_danger, grenade_fire, grenade_launcher_fire, grenade_pullback;
    uint16_t info_notnull, invisible, key1, key2, killanimscript, left, left_tread, light;
    uint16_t movedone, noclass, none, normal, player, position, projectile_impact, prone;
    uint16_t right, right_tread, tank_armor, reload, reload_start, rocket, rotatedone;
    uint16_t script_brushmodel, script_model, script_origin, snd_enveffectsprio_level;
    uint16_t snd_enveffectsprio_shellshock, snd_busvolprio_holdbreath, snd_busvolprio_pain;
    uint16_t snd_busvolprio_shellshock, stand, suppression, suppression_end, surfacetype;
    uint16_t tag_aim, tag_aim_animated, tag_brass, tag_butt, tag_clip, tag_flash;
    uint16_t tag_flash_11, tag_flash_2, tag_flash_22, tag_flash_3, tag_fx, tag_inhand;
    uint16_t tag_knife_attach, tag_knife_fx, tag_bayonet, tag_laser, tag_origin, tag_weapon;
    uint16_t tag_player, tag_camera, tag_weapon_right, tag_gasmask, tag_gasmask2, tag_sync;
    uint16_t tag_wake, target_script_trigger, tempEntity, top, touch, trigger, trigger_use;
    uint16_t trigger_use_touch, trigger_damage, trigger_lookat, trigger_radius, truck_cam;
    uint16_t weapon_change_on_turret, weapon_change, weapon_change_complete, weapon_fired;
    uint16_t weapon_pvp_attack, worldspawn, flashbang, flash, smoke, night_vision_on;
    uint16_t night_vision_off, back_low, back_mid, back_up, head, j_mainroot, neck, pelvis;
    uint16_t j_head_2, MOD_UNKNOWN, MOD_PISTOL_BULLET, MOD_RIFLE_BULLET, MOD_GRENADE;
    uint16_t MOD_GRENADE_SPLASH, MOD_PROJECTILE, MOD_PROJECTILE_SPLASH, MOD_MELEE;
    uint16_t MOD_BAYONET, MOD_HEAD_SHOT, MOD_CRUSH, MOD_TELEFRAG, MOD_FALLING, MOD_SUICIDE;
    uint16_t MOD_TRIGGER_HURT, MOD_EXPLOSIVE, MOD_IMPACT, MOD_BURNED, MOD_HIT_BY_OBJECT;
    uint16_t MOD_DROWN, script_vehicle, script_vehicle_collision, script_vehicle_collmap;
    uint16_t script_vehicle_corpse, turret_fire, turret_on_target, turret_not_on_target;
    uint16_t turret_on_vistarget, turret_no_vis, turret_rotate_stopped, turret_deactivate;
    uint16_t turretstatechange, turretownerchange, reached_end_node, reached_wait_node;
    uint16_t reached_wait_speed, near_goal, veh_collision, veh_predictedcollision;
    uint16_t script_camera, begin, curve_nodehit, curve_start, curve_end, tag_enter_driver;
    uint16_t tag_enter_gunner1, tag_enter_gunner2, tag_enter_gunner3, tag_enter_gunner4;
    uint16_t tag_enter_passenger, tag_enter_passenger2, tag_enter_passenger3;
    uint16_t tag_enter_passenger4, tag_player_2, tag_passenger, tag_passenger2;
    uint16_t tag_passenger3, tag_passenger4, tag_gunner1, tag_gunner2, tag_gunner3;
    uint16_t tag_gunner4, tag_gunner_barrel1, tag_gunner_barrel2, tag_gunner_barrel3;
    uint16_t tag_gunner_barrel4, tag_gunner_turret1, tag_gunner_turret2, tag_gunner_turret3;
    uint16_t tag_gunner_turret4, tag_flash_gunner1, tag_flash_gunner2, tag_flash_gunner3;
    uint16_t tag_flash_gunner4, tag_flash_gunner1a, tag_flash_gunner2a, tag_flash_gunner3a;
    uint16_t tag_flash_gunner4a, tag_gunner_brass1, tag_gunner_hands1, tag_wheel_front_left;
    uint16_t tag_wheel_front_right, tag_wheel_back_left, tag_wheel_back_right;
    uint16_t tag_wheel_middle_left, tag_wheel_middle_right, vampire_health_regen;
    uint16_t vampire_kill, morphine_shot, morphine_revive, freelook, intermission, playing;
    uint16_t spectator, action_notify_attack, action_notify_melee, action_notify_use_reload;
    uint16_t always, auto_ai, auto_nonai, back_left, back_right, begin_custom_anim, bullethit;
    uint16_t count, corner_approach, damage_notdone, deathplant, front_left, front_right;
    uint16_t tag_inhand_2, high_priority, info_player_deathmatch, infinite_energy;
    uint16_t low_priority, manual, manual_ai, max_time, menuresponse, middle_left;
    uint16_t middle_right, min_energy, min_time, neutral, never, pickup, receiver;
    uint16_t sound_blend, tag_wingtipl, tag_wingtipr, tag_wingmidl, tag_wingmidr, tag_prop;
    uint16_t tag_end, tag_tailtop, tag_tailbottom, tag_detach, tag_passenger_2;
    uint16_t tag_enter_back, tag_detach_2, tag_popout, tag_body, tag_turret, tag_turret_base;
    uint16_t tag_barrel, tag_weapon_left, human, custom, angle_deltas, bulletwhizby, dog;
    uint16_t enemy, enemy_visible, face_angle, face_current, face_default, face_direction;
    uint16_t face_enemy, face_enemy_or_motion, face_goal, face_motion, face_point, gravity;
    uint16_t groundEntChanged, gunshot, obstacle, movemode, node_out_of_range;
    uint16_t node_relinquished, node_taken, node_not_safe, noclip, nogravity, nophysics, pain;
    uint16_t run, runto_arrived, silenced_shot, spawned, start_move, stop, stop_soon, tag_eye;
    uint16_t walk, world, zonly_physics, j_ankle_le, j_ankle_ri, j_ball_le, j_ball_ri;
    uint16_t j_palm_le, j_palm_ri, broken, destructible, snapacknowledged, disconnected;
    uint16_t cinematic, uicinematic, logo, connecting, challenging, connected, sendingstats;
    uint16_t loading, primed, active_2, map_restart, orientdone;
};
static_assert(sizeof(ScrConstStrings) == 347 * 2, "ScrConstStrings layout");
enum
{
    SCR_CONST_STRING_COUNT = 347,
};

extern ScrConstStrings scr_const;

unsigned Scr_GetCanonicalId(const char *text, int inst);
unsigned Scr_AddCanonicalId(int inst, ScrStringId id);
unsigned Scr_GetCanonicalIdOfString(int inst, ScrStringId id);   // 0 when it has none
void Scr_ClearCanonicalIds(int inst);                            // a loading phase begins
void Scr_CreateConstStrings();
const char *Scr_GetConstStringText(int slot);                    // the text of a slot

// Services of the interpreter that the memory tree and the string table
// report through.
void Scr_Error(int inst, const char *message, bool terminal);
// The same error blaming parameter index (0 the first) or the calling object.
void Scr_ParamError(unsigned index, int inst, const char *message);
void Scr_ObjectError(int inst, const char *message);
// The same three with a message formatted like printf. A message that
// quotes a script's text may be longer than an error keeps: it is cut there,
// never formatted past a buffer, so the error stays the script's own.
void Scr_Errorf(int inst, bool terminal, const char *fmt, ...) VRN_PRINTF(3, 4);
void Scr_ParamErrorf(unsigned index, int inst, const char *fmt, ...) VRN_PRINTF(3, 4);
void Scr_ObjectErrorf(int inst, const char *fmt, ...) VRN_PRINTF(2, 3);
// The first two with the format's arguments already gathered.
void Scr_ErrorV(int inst, bool terminal, const char *fmt, va_list args);
void Scr_ParamErrorV(unsigned index, int inst, const char *fmt, va_list args);
const char *Scr_GetTypeName(unsigned type);   // "int", "string", ...
void Scr_DumpScriptThreads(int inst);

// Variables and instance lifecycle.
void Scr_InitVariableFreeList(unsigned first, unsigned end, int inst);
void Scr_InitInstance(int inst);
void Scr_InitInterpreterState(int inst);
void Scr_CreateGlobalObjects(int inst);
void Scr_FreeGlobalObjects(int inst, bool freeGameVariable);
// An error unwound the thread past every interpreter activation of the
// instance (the frame's clean-up): none of their error points, nesting or
// notify delivery is in force any more.
void Scr_ForgetUnwoundActivations(int inst);
void Scr_FreeInstanceVariables(int inst);
void Scr_Shutdown(int inst);            // ends the instance's level: scripts, objects, strings
bool Scr_IsActive();

// Debug settings copied in by the common code.
void Scr_SetDebugFlags(int inst, bool developer, bool developerScript);
void Scr_SetInterpreterDeveloper(bool developer);
bool Scr_IsDeveloper(int inst);
bool Scr_IsDeveloperScript(int inst);
bool Scr_IsInterpreterDeveloper();

// Per-frame resumption of waiting threads.
void Scr_RunFrame(int inst);
void Scr_RunWaitingThreads(int inst);

// ---------------------------------------------------------------------------
// Script compiler front end.

// A builtin's handler as the game registers it.
typedef void (*ScrBuiltinFunc)();
// The game's lookup of a builtin function or method by name: its handler,
// null when the game has none; it may point *name at the table's spelling
// and sets *developer when the builtin exists only for developer scripts.
typedef ScrBuiltinFunc (*ScrBuiltinLookup)(const char **name, int *developer);
void Scr_SetBuiltinLookups(int inst, ScrBuiltinLookup functions, ScrBuiltinLookup methods);

// Starts a load of scripts: an empty program buffer, checksum 0, empty
// builtin table and file tables. Scr_EndCompile frees the per-load tables.
void Scr_BeginCompile(int inst);
void Scr_EndCompile(int inst);
// Parses and compiles one file's text (a compile error unwinds with
// Com_Error code 5). The file's functions' code positions are kept in its
// function table; references to other files stay pending for the link step.
void Scr_CompileScriptText(int inst, const char *fileName, const char *text, int length);
uint32_t Scr_GetChecksum(int inst);
// The compiled program: its first byte and the end of the code.
const uint8_t *Scr_GetProgramStart(int inst);
const uint8_t *Scr_GetProgramEnd(int inst);
// The code position of a compiled function of a file, null when absent.
const uint8_t *Scr_GetFunctionCodePos(int inst, const char *fileName, const char *function);

// ---------------------------------------------------------------------------
// Script threads and the built-in call interface.

// The entity a method runs on, and the result of Scr_GetEntityRef.
struct ScrEntRef
{
    uint16_t entnum;
    uint16_t classnum;
    uint16_t client;
};
// A builtin method's handler; the game registers it as a ScrBuiltinFunc.
typedef void (*ScrBuiltinMethod)(ScrEntRef entity);

// Threads started by game code. Parameters are pushed first, last one
// first. The thread id returned holds a reference for the caller, which it
// gives back with Scr_FreeThread.
unsigned Scr_ExecLevelThread(int inst, unsigned handle, unsigned paramCount);
unsigned Scr_ExecEntityThread(int inst, int entnum, unsigned handle, unsigned paramCount, int localClient);
void Scr_ExecDetachedLevelThread(int inst, unsigned handle);
void Scr_FreeThread(unsigned thread, int inst);
// Whether a thread id the caller still holds names a thread that has not
// ended (an ended thread's object stays, as a removed thread, until freed).
bool Scr_IsThreadAlive(unsigned thread, int inst);
void Scr_NotifyLevel(int inst, ScrStringId name, unsigned paramCount);
void Scr_NotifyEntity(int inst, int entnum, int classNum, ScrStringId name, unsigned paramCount);
void Scr_RunWaitingThreadsTimed(int inst);
unsigned Scr_GetScriptTime(int inst);
// Sets the script time (the server game advances it once per game frame).
void Scr_SetScriptTime(int inst, unsigned time);
unsigned Scr_GetRunMilliseconds(int inst);

// The infinite-loop guard's clock in milliseconds; null restores the
// system clock. For tests.
typedef unsigned (*ScrLoopClock)();
void Scr_SetLoopClock(ScrLoopClock clock);
// Restarts the running thread's infinite-loop budget from the clock's now.
void Scr_ResetLoopTimer(int inst);

// Where error reports find a file's text: the loader records each file (a
// copy of its text) with the program position at which its code begins.
void Scr_AddSourceBuffer(int inst, const char *fileName, const uint8_t *codeStart, const char *text, int length);
void Scr_FreeSourceBuffers(int inst);

// Argument readers: index 0 is the first parameter.
unsigned Scr_GetNumParam(int inst);
int Scr_GetInt(int inst, unsigned index);
float Scr_GetFloat(int inst, unsigned index);
void Scr_GetVector(int inst, unsigned index, float *out);
ScrStringId Scr_GetConstString(int inst, unsigned index);
const char *Scr_GetString(int inst, unsigned index);
ScrStringId Scr_GetConstStringOrUndefined(int inst);
ScrStringId Scr_GetConstLowercaseString(int inst, unsigned index);
const char *Scr_GetDebugString(int inst, unsigned index);
ScrStringId Scr_GetLocalizedString(unsigned index);
unsigned Scr_GetFunctionHandle();
// An animation argument of the server instance: (tree slot << 16) | index.
// With a tree given, the animation must come from that tree's list.
struct XAnimTree;
uint32_t Scr_GetAnim(unsigned index, const XAnimTree *tree);
// The first parameter as an anim tree ("#animtree"): its animation list.
struct XAnim;
XAnim *Scr_GetAnimTree();
// The server instance's tree of a slot of script animation values (the user
// set last built) and its name; null (name "") for a slot past the trees or
// a tree that was never built.
XAnim *Scr_GetScriptAnimTree(int slot, const char **name);
// The number of slots of the user set last built (slots 1 .. count).
int Scr_GetScriptAnimTreeCount();
void Scr_GetEntityRef(int inst, unsigned index, ScrEntRef *out);
unsigned Scr_GetObject(int inst);
unsigned Scr_GetType(int inst, unsigned index);
const char *Scr_GetTypeNameOfParam(int inst);
unsigned Scr_GetObjectTypeOfParam(int inst, unsigned index);

// Result pushers: each first drops the handler's remaining arguments.
void Scr_AddInt(int inst, int value);
void Scr_AddFloat(int inst, float value);
void Scr_AddUndefined(int inst);
void Scr_AddObject(int inst, unsigned object);
void Scr_AddString(int inst, const char *text);
void Scr_AddConstString(int inst, ScrStringId id);
void Scr_AddLocalizedString(const char *text);
void Scr_AddAnimation(uint32_t value);
void Scr_AddVector(int inst, float x, float y, float z);
void Scr_MakeArray(int inst);
void Scr_AddStruct(int inst);   // a new empty struct object
void Scr_AddArrayElement(int inst);
void Scr_AddArrayKeyedElement(int inst, ScrStringId key);
// Pushes a new array of the keys of an array (ints, strings or objects).
void Scr_AddArrayKeys(int inst, unsigned array);
// Visits the elements of an array: the element's int key (-1 for a string or
// object key), its type (SCR_TYPE_*) and its value word (an int's value, a
// string's id). A visit that returns false ends the walk. The visit must not
// change the array.
typedef bool (*ScrArrayElementVisit)(void *context, int key, unsigned type, uint32_t value);
void Scr_ForEachArrayElement(int inst, unsigned array, ScrArrayElementVisit visit, void *context);
void Scr_ClearReturnValues(int inst);
void Scr_ErrorWithThreadDump(int inst, const char *message);

// ---------------------------------------------------------------------------
// Animation trees for scripts: the trees that "#using_animtree" names are
// built after the load into animation lists; an animation reference in
// compiled code is (tree slot << 16) | index. User set 1 serves a running
// server's level scripts, 0 the rest.

// Starts a load of trees; every user set starts empty (userSet names the
// load's own set).
void Scr_BeginLoadAnimTrees(int userSet, int inst);
// Builds every tree of the user set (alloc gives the lists' memory); the
// script checksum takes the numbering in when checksum is set.
void Scr_PrecacheAnimTrees(int inst, void *(*alloc)(int size), int userSet, bool checksum);
void Scr_EndLoadAnimTrees(int inst);
// The lists the last load of trees built still lie in live memory (a quick
// restart keeps the level's memory): the next load takes a list of the same
// name and user set from them when it comes out with the same entries, and
// gives the memory of its copy back.
void Scr_ReuseLastAnimTrees(int inst);
// The reference table of a tree used by the load, added when new; *slot is
// its slot in the user set (0 when only another set uses it).
unsigned Scr_UsingAnimTree(const char *name, int userSet, int inst, int *slot);
// A reference from outside compiled code (the player animation script) to
// an animation of the tree "multiplayer"; the placeholder gets its value.
void Scr_AddPlayerAnimReference(const char *name, uint32_t *placeholder, int userSet);
XAnim *Scr_FindAnimTree(const char *name);   // server instance; null when unknown or not built

// ---------------------------------------------------------------------------
// Game records as script objects: per entity class (0 entities, 1 hud
// elements, 2 path nodes, 3 vehicle nodes) an array of record objects and a
// table of the game's built-in field names; and the typed key names of map
// entities. Object ids are the script variable ids of the objects.

void Scr_AllocClassArrays(int inst, int classNum);
void Scr_FreeClassArrays(int classNum, int inst);
void Scr_AddClassField(int classNum, int inst, const char *name, int fieldIndex);
// name is the text of an interned string; -1 when the class has no such field.
int Scr_FindClassField(const char *name, int inst, int classNum);
// The record's object, made on first use (the client instance keys the
// records of each local client apart).
unsigned Scr_GetEntityObject(int entnum, int inst, int classNum, int localClient);
unsigned Scr_FindEntityObject(int classNum, int entnum, int inst, int localClient = 0);
void Scr_DecodeEntityObject(int inst, unsigned object, int *entnum, int *classNum, int *localClient);
// The game freed a record: its object becomes a removed entity queued for
// Scr_FreeEntityList, which runs at the end of each script frame.
void Scr_RemoveEntityObject(int classNum, int entnum, int inst, int localClient = 0);
void Scr_FreeEntityList(int inst);
// Built-in fields of the instance's classes go to the game's field routines
// (server: Scr_GetObjectField and Scr_SetObjectField; client: the client
// game's entity fields), each with the value as its one argument.
void Scr_UseGameFieldRoutines(int inst);

// Keys files: "string", "int", "float" or "vector" and a field name, pairs
// of tokens. Errors are drop errors naming the word and the file.
void Scr_AddFieldsFromFolder(int inst, const char *folder, const char *extension);   // loose files
void Scr_AddFieldsFromFile(int inst, const char *folder, const char *extension);     // fast files
void Scr_AddFields(int inst, const char *path);
unsigned Scr_FindField(int inst, const char *name, int *type);   // canonical index, 0 when absent

// ---------------------------------------------------------------------------
// Script loading. Per level and instance: Scr_BeginLoadScripts, then
// Scr_LoadScriptByName and Scr_FindFunctionHandle for each file and label,
// Scr_EndLoadScripts, the anim trees (Scr_PrecacheAnimTrees,
// Scr_EndLoadAnimTrees), the level, and Scr_FreeScripts.

// A function handle: the byte offset of a function in its instance's
// program, 0 for none.
bool Scr_IsIdentifier(const char *text);   // digits, ASCII letters and '_' only
void Scr_BeginLoadScripts(int inst, int animTreeUser);
// The file's function table (an object id), loading, compiling and linking
// it and the files it names the first time; 0 when it cannot be read. A
// compile error unwinds with Com_Error code 5.
unsigned Scr_LoadScriptByName(const char *fileName, int inst);
int Scr_FindFunctionHandle(int inst, const char *fileName, const char *function);
void Scr_EndLoadScripts(int inst);
// Ends any loading phase, even one an error cut short, and frees the program.
void Scr_FreeScripts(int inst);
bool Scr_IsLoadingScripts(int inst);
// The end of the program once loading is over (null before).
const uint8_t *Scr_GetLoadedProgramEnd(int inst);
// Texts carried by a saved game, taken in place of the files from the last
// added to the first; a negative length stands for a file that was missing.
void Scr_AddSavedSourceText(int inst, const char *text, int length);
void Scr_ClearSavedSourceTexts(int inst);

// The allocator the level loaders give Scr_PrecacheAnimTrees.
typedef void *(*ScrAnimTreeAlloc)(int size);
// Told by Scr_EndLoadAnimTrees, so that Scr_FreeScripts does not end the
// anim-tree phase a second time.
void Scr_AnimTreesLoaded(int inst);
void *Scr_AllocAnimTreeMemory(int size);   // low hunk, 32-byte aligned

// Level entry points: handles of the labels a level asks for, in order.
struct ScrFunctionList
{
    int maxSize;
    int count;
    int *handles;
};
static_assert(sizeof(ScrFunctionList) == 12, "ScrFunctionList layout");
// Appends the label's handle (0 when the file or label is missing, with a
// message) unless the list is full; true when the label was found. A name
// that is not safe counts as a missing file.
bool GScr_LoadScriptAndLabel(ScrFunctionList *list, const char *fileName, int inst, const char *label);
// False for a name that could leave the script folders: one with "..", a
// drive or stream colon or a leading separator, or one too long to be a name.
bool Scr_IsSafeScriptName(const char *fileName);
enum
{
    SCR_ANIMSCRIPT_LABEL_COUNT = 22,
    SCR_CLIENT_LABEL_COUNT = 16,
    SCR_CLIENT_FUNCTION_LIST_SIZE = 128,
};
void Scr_LoadAnimScriptLabels(ScrFunctionList *list);   // server instance
// The file under "animscripts/" of the index-th (0 .. 20) label "main"; ""
// outside.
const char *Scr_GetAnimScriptName(int index);
// The client instance's labels, the last one the map's "main".
void Scr_LoadClientScriptLabels(ScrFunctionList *list, const char *mapName);
// Saved script state (scr_savestate.cpp, scr_loadstate.cpp). Saving:
// Scr_SavePrepare, Scr_MarkObject for each object a game record holds (the
// record stores Scr_GetSaveIndex), then Scr_SaveState. Loading, with the
// instance's globals released: Scr_LoadState (a bad state is a drop error
// that builds nothing), the game's records through Scr_GetObjectOfSaveIndex,
// then Scr_LoadFinish.
struct MemoryFile;
void Scr_SavePrepare(int inst);
void Scr_MarkObject(unsigned object, int inst);
unsigned Scr_GetSaveIndex(unsigned object, int inst);
unsigned Scr_GetObjectOfSaveIndex(unsigned index, int inst);
void Scr_AddRefToSavedObject(unsigned object, int inst);   // one more reference; 0 is none
void Scr_SaveState(MemoryFile *file, int inst);
void Scr_LoadState(MemoryFile *file, int inst);
void Scr_LoadFinish(int inst);
void Scr_WriteScriptDebugFlags(MemoryFile *file);
// The texts of the server instance's script files, written straight into
// the save file after the memory file while the instance keeps debug
// information; the bytes written are added to the byte count.
void Scr_WriteSourceTexts(int fileHandle, int *byteCount);
// Read the two debug bytes from the memory file; when the first is set, the
// texts that follow in the save file become the server instance's pending
// saved-game texts (read) or are stepped over (skip). A bad count or length
// is a drop error and leaves nothing pending.
void Scr_ReadSourceTexts(MemoryFile *file, int fileHandle);
void Scr_SkipSourceTexts(MemoryFile *file, int fileHandle);
#include "script/scr_object_services.h"
