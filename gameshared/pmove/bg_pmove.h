// Player movement: one user command moves one player's state. The server
// and the client's prediction run the same code, so every result must be
// exact and repeatable; what differs between the two sides (traces, water,
// entity queries, vehicle input) goes through one row of callbacks.
#pragma once

#include <stdint.h>

#include "collision/collision.h"
#include "core/core.h"
#include "gameshared/bg_records.h"
#include "physics/physics.h"

struct GameClient;
struct GameEntity;

enum
{
    PMOVE_SIDE_CLIENT = 0,
    PMOVE_SIDE_SERVER = 1,
    PMOVE_MAX_TOUCH = 32,
    PMOVE_COLLISION_RESULTS = 200,
    PMOVE_MAX_STEP_MSEC = 66,
};

// Movement types (pm_type).
enum PmoveType
{
    PM_NORMAL = 0,
    PM_NORMAL_LINKED = 1,
    PM_NOCLIP = 2,
    PM_UFO = 3,
    PM_SPECTATOR = 4,
    PM_FROZEN = 5,
    PM_LASTSTAND = 6,
    PM_LASTSTAND_LINKED = 7,
    PM_DEAD = 8,
    PM_DEAD_LINKED = 9,
};

// pm_flags bits.
enum
{
    PMF_PRONE = 0x1,
    PMF_DUCKED = 0x2,
    PMF_MANTLE = 0x4,
    PMF_LADDER = 0x8,
    PMF_SIGHT_AIMING = 0x10,
    PMF_BACKWARDS = 0x20,
    PMF_AIM_WALK = 0x40,
    PMF_TIME_HARDLANDING = 0x80,
    PMF_TIME_KNOCKBACK = 0x100,
    PMF_PRONE_HELD_STILL = 0x200,
    PMF_MOVE_LOCKED = 0x400,
    PMF_FROZEN = 0x800,
    PMF_STANCE_REFUSED = 0x1000,
    PMF_LADDER_LEFT = 0x2000,
    PMF_JUMPING = 0x4000,
    PMF_SPRINTING = 0x8000,
    PMF_SHELLSHOCKED = 0x10000,
    PMF_MELEE_CHARGE = 0x20000,
    PMF_NO_SPRINT = 0x40000,
    PMF_NO_JUMP = 0x80000,
    PMF_SCRIPTED_ANIM = 0x100000,
    PMF_NO_STAND = 0x400000,
    PMF_NO_CROUCH = 0x800000,
    PMF_NO_PRONE = 0x1000000,
    PMF_NO_LEAN = 0x2000000,
    PMF_LINKED_FREE_LOOK = 0x4000000,
    PMF_PRONE_TURN_UNCHECKED = 0x10000000,
};

// Command buttons the movement code reads.
enum
{
    BUTTON_ATTACK = 0x1,
    BUTTON_SPRINT = 0x2,
    BUTTON_MELEE = 0x4,
    BUTTON_LEAN_LEFT = 0x40,    // fly down in the flying types
    BUTTON_LEAN_RIGHT = 0x80,   // fly up
    BUTTON_PRONE = 0x100,
    BUTTON_CROUCH = 0x200,
    BUTTON_JUMP = 0x400,
    BUTTON_ADS = 0x800,
    BUTTON_NO_STANCE_EVENTS = 0x1000,
    BUTTON_NIGHTVISION = 0x40000,
    BUTTON_MELEE_MIRROR = 0x8000000,   // mirrored into eFlags 0x20000
};

// Effective stances (PM_GetEffectiveStance).
enum
{
    PM_EFF_STANCE_DEFAULT = 0,
    PM_EFF_STANCE_PRONE = 1,
    PM_EFF_STANCE_DUCKED = 2,
};

// The player's eye-height targets.
enum
{
    PM_VIEWHEIGHT_STAND = 60,
    PM_VIEWHEIGHT_CROUCH = 40,
    PM_VIEWHEIGHT_LASTSTAND = 22,
    PM_VIEWHEIGHT_PRONE = 11,
    PM_VIEWHEIGHT_DEAD = 8,
};

// The two rows of movement callbacks: row 0 the client game's, row 1 the
// server's. A row is set by the side that owns it before its first Pmove.
struct PmoveCallbacks
{
    // 0: box trace against world and entities, skipping passEntityNum; the
    // list is the collision gathered around the trace.
    void (*trace)(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                  int passEntityNum, int contentMask, const TraceGeometryEntry *collisionList, int collisionCount);
    // 1: height of the water surface over a point.
    float (*waterHeight)(const Vec3 &point);
    // 2 (server only): the entity's client record; for the fire events the
    // server first runs its weapon calculation for that client.
    GameClient *(*clientForEvent)(int entityNum, int event);
    // 3: current angles of an entity in use.
    int (*entityAngles)(int localClientNum, int entityNum, Vec3 *angles);
    // 4: model name of the entity (a script string).
    unsigned (*entityModelName)(int localClientNum, int entityNum);
    // 5 (server only): links a player to another entity at a tag.
    void (*linkTo)(GameEntity *player, GameEntity *other, unsigned tag);
    // 6: the weapon the player really uses.
    int (*weaponInUse)(const PlayerState *ps, int localClientNum);
    // 7: hands the command to the vehicle the player drives.
    void (*vehicleCommand)(int localClientNum, int entityNum, const UserCmd *cmd);
    // 8: whether the player may stand on the entity.
    int (*mayStandOn)(int localClientNum, int entityNum);
};
extern PmoveCallbacks pmoveCallbacks[2];

// One movement call's context, filled by the caller.
struct PmoveContext
{
    PlayerState *ps;
    UserCmd cmd;      // serverTime is rewritten to each step's end
    UserCmd oldcmd;   // the previous step's command
    int tracemask;
    int numtouch;
    int touchents[PMOVE_MAX_TOUCH];
    Vec3 mins, maxs;   // the player box, set by the stance code
    float xyspeed;
    int proneChange;
    // The mantle blocker request, read by the server's client think.
    uint8_t mantleBlockerRequested;
    Vec3 mantleBlockerPoint;
    int mantleBlockerDuration;
    int stepTime;
    float stepHeight;
    uint8_t side;   // PMOVE_SIDE_CLIENT or PMOVE_SIDE_SERVER
    int localClientNum;
    colgeom_visitor_inlined_t<PMOVE_COLLISION_RESULTS> collision;
};

// Runs the command. ps, cmd, oldcmd, tracemask, side and the collision
// visitor must be set.
void Pmove(PmoveContext *pm);

// Box traces of the movement code: PM_Trace gathers the collision around
// the trace and calls the side's trace; PM_PlayerTrace also passes through
// the player-clip contents it starts in, for the rest of the command.
void PM_Trace(PmoveContext *pm, TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
              const Vec3 &end, int passEntityNum, int contentMask);
void PM_PlayerTrace(PmoveContext *pm, TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
                    const Vec3 &end, int passEntityNum, int contentMask);
void PM_GatherEntityCollision(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                              colgeom_visitor_inlined_t<PMOVE_COLLISION_RESULTS> *visitor);
void PM_AddTouchEnt(PmoveContext *pm, int entityNum);
int PM_GetEffectiveStance(const PlayerState *ps);

// Used by the game and the AI.
bool BG_CheckProne(int passEntityNum, const Vec3 &origin, float yaw, float *torsoPitch, float *waistPitch,
                   bool skipRoomTest);
void BG_GetProneBodyPitches(int side, const PlayerState *ps, float yaw, float bodyLength, float *torsoPitch,
                            float *waistPitch);
void PM_StartMeleeCharge(PlayerState *ps, float yaw, int distance);
int BG_GetMaxSprintTime(const PlayerState *ps);

// Undertow volumes: brush volumes that pull swimmers down. The client game's
// entity spawner fills the list; the movement code only reads it.
enum
{
    PM_MAX_UNDERTOW_VOLUMES = 32,
};
void PM_ClearUndertowVolumes();
bool PM_AddUndertowVolume(unsigned brushModel, const Vec3 &origin);   // false when the list is full
bool PM_InUndertow(const Vec3 &point);

// Mantling: the animation list is created once per level start.
void Mantle_CreateAnims();
bool Mantle_IsWeaponInactive(const PlayerState *ps);
