// Turrets inside the game module: the turret record and its pool, spawning,
// the thinks, aiming, firing, player use and deploying a mountable weapon.
// The public part (spawning, freeing, shooting, the sight test the actors
// share) is in g_turret_spawn.h, which game.h includes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "game/game.h"

struct Sentient;
struct WeaponDef;
struct WeaponFireParms;

enum
{
    TURRET_AI_USABLE = 0x1,
    TURRET_AUTO = 0x2,
    TURRET_MODE_MASK = 0x3,   // 0 manual, 1 manual_ai, 2 auto_nonai, 3 auto_ai
    TURRET_SCRIPT_FIRING = 0x4,
    TURRET_CONVERGE_OFFSET_SET = 0x8,
    TURRET_SHOOT_USER_TARGET = 0x10,
    TURRET_USER_SETTLE_INIT = 0x20,
    TURRET_HAS_TARGET = 0x40,
    TURRET_OUTSIDE_CONE = 0x80,
    TURRET_USER_MOUNTING = 0x100,
    TURRET_USER_PITCH_LIMITED = 0x200,
    TURRET_USER_PITCH_LOWER = 0x400,
    TURRET_SNAP_ANGLES = 0x800,
    TURRET_USABLE = 0x1000,
    TURRET_IGNORE_GOALS = 0x2000,
    TURRET_FIRING_DISABLED = 0x4000,

    TURRET_SPAWN_FLAGS = TURRET_AI_USABLE | TURRET_AUTO | TURRET_USABLE,
    TURRET_STATE_IDLE = 0,
    TURRET_STATE_ON_TARGET = 1,
    TURRET_STATE_CONVERGING = 2,
    TURRET_DEFAULT_TEAM = 3,
    TURRET_CONTENTS = 0x200004,
    TURRET_DROP_PITCH_UNMEASURED = -90,
    TURRET_DROP_PITCH_STEPS = 31,   // 0, -3 .. -90 degrees
    TURRET_DROP_PITCH_MASK = 0x800811,
    TURRET_SIGHT_MASK = 0x801803,
    TURRET_THINK_MS = 50,
    TURRET_TARGET_KEEP_MS = 4000,
    TURRET_STATE_SETTLE_MS = 250,
    TURRET_PLAYER_MAX_GUN_PITCH = 15,
    TURRET_HANDLER_FIRST_THINK = 22,
    TURRET_HANDLER_THINK = 23,
};

// One per turret entity, 96 in the pool. Angles are degrees relative to the
// turret entity's angles, [0] pitch and [1] yaw.
struct TurretInfo
{
    uint8_t inUse;
    int state;   // TURRET_STATE_*
    uint32_t flags;
    int fireTime;              // ms a player waits for the next shot
    EntHandle targetEnt;       // "settargetentity"
    EntHandle currentTarget;   // what it aims at now
    Vec3 targetPos;
    int acquireTime;   // level time the current target was taken
    Vec3 missOffset;   // unit direction of the converging aim offset
    float arcMin[2];   // -toparc, -rightarc; never above 0
    float arcMax[2];   // bottomarc, leftarc; never below 0
    float initialYawMin;
    float initialYawMax;
    float forwardCosine;      // the shot cone of the whole yaw arc
    float dropPitch;          // the unmanned gun's pitch; -90 not measured
    int convergenceTime[2];   // ms
    int suppressionTime;      // ms
    float maxRangeSquared;
    SentientHandle userTarget;
    int stance;          // 0 stand, 1 crouch, 2 prone
    int userStance;      // the player's when he took it; -1 none
    int fireSoundTime;   // ms of loop sound left
    float accuracy;      // kept; no effect
    Vec3 dismountPos;
    int targetSearchIndex;   // -1 from the first sentient
    float aiSpread;
    float playerSpread;
    int team;
    float heat;   // 0 .. 100
    uint8_t overheated;
    Vec3 userSettleOffset;
    Vec3 userSettleAngles;
    float userPitchLimit;
    int triggerHeld;
    uint16_t loopFireSound;
    uint16_t loopFireSoundPlayer;
    uint16_t stopFireSound;
    uint16_t stopFireSoundPlayer;
};
static_assert(sizeof(TurretInfo) == 196, "TurretInfo layout");
static_assert(offsetof(TurretInfo, state) == 4 && offsetof(TurretInfo, targetEnt) == 16 &&
                  offsetof(TurretInfo, targetPos) == 24 && offsetof(TurretInfo, missOffset) == 40 &&
                  offsetof(TurretInfo, arcMin) == 52 && offsetof(TurretInfo, forwardCosine) == 76 &&
                  offsetof(TurretInfo, convergenceTime) == 84 && offsetof(TurretInfo, userTarget) == 100 &&
                  offsetof(TurretInfo, dismountPos) == 120 && offsetof(TurretInfo, team) == 144 &&
                  offsetof(TurretInfo, overheated) == 152 && offsetof(TurretInfo, userSettleOffset) == 156 &&
                  offsetof(TurretInfo, triggerHeld) == 184 && offsetof(TurretInfo, loopFireSound) == 188,
              "TurretInfo fields");

extern TurretInfo g_turrets[TURRET_RECORD_COUNT];

struct Dvar;
struct TurretDvars
{
    const Dvar *turretPlayerAvoidScale;   // scales the cone around the friendly player
};
extern TurretDvars turretDvars;

// Gun angles of the entity state: pitch, yaw, and the flash pitch beyond an
// AI user's animation limit.
float *Turret_GunAngles(GameEntity *ent);

// Spawning and the first think (g_turret_spawn.cpp).
void G_TurretFirstThink(GameEntity *ent);
void G_TurretControllers(GameEntity *ent, const uint32_t *partBits);
void G_ComputeTurretDropPitch(GameEntity *ent);
// The "weaponinfo" of a map turret checked while scripts load; the weapon, 0
// with the message printed (errors set: the drop error raised).
int G_TurretWeaponForMap(const char *weaponInfo, const char *classname, bool errors);

// The animation script a turret weapon's turrets use: "" for none, and for a
// name from the weapon file that would lead out of the script folders.
const char *G_GetWeaponAnimScript(int weapon);

// Aiming (g_turret_aim.cpp).
bool Turret_TrackAngles(GameEntity *ent, const float *wanted, bool useTurnSpeeds);
void Turret_ConvergenceRates(GameEntity *ent, const float *wanted, float *rates);
void Turret_UpdateFireState(GameEntity *ent, const Vec3 &point, bool mayFire, const float *wanted);
void Turret_ReturnToRest(GameEntity *ent, bool manned);
void Turret_ClearTarget(GameEntity *ent);
void Turret_SetState(GameEntity *ent, int state);
bool Turret_AimAtSentient(Sentient *sentient, GameEntity *ent, bool mayFire, int convergenceTime, float *angles);
bool Turret_AimAtPoint(GameEntity *ent, const Vec3 &point, bool mayFire, float *angles);
bool Turret_AimAtEntity(GameEntity *ent, GameEntity *target, bool mayFire);
Sentient *Turret_FindTarget(GameEntity *ent);
bool Turret_IsValidTarget(GameEntity *ent, GameEntity *target);

// Thinks and firing (g_turret_think.cpp, g_turret_fire.cpp).
void G_TurretThink(GameEntity *ent);
void G_UpdateTurretFireSound(GameEntity *ent);
void G_CalcTurretFireParms(GameEntity *ent, GameEntity *shooter, WeaponFireParms *wp);
void G_FireTurret(GameEntity *ent, GameEntity *shooter, bool hasAim);

// An actor gunner (g_turret_ai.cpp): the aim from its enemies, false to make
// it leave; the actor's part of the manual mode, 1 or 0 as its result, -1 to
// go on to the script target.
struct Actor;
bool Turret_AIUserThink(GameEntity *ent, Actor *actor);
int Turret_ManualActorThink(GameEntity *ent, Actor *actor);

// Player use (g_turret_player.cpp).
void G_TurretUse(GameEntity *ent, GameEntity *other, GameEntity *activator);
void G_UpdatePlayerTurret(GameEntity *ent);

// Deploying (g_turret_deploy.cpp).
void G_FitDeployedTurretArcs(GameEntity *player, GameEntity *turret);
