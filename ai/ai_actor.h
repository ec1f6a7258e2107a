// The actor record: one of 32 slots per level, laid out as saved games store
// it (the save-field table addresses fields by byte offset, and the first
// 8652 bytes are written as an image), so every anchor is checked below.
// Regions named reserved belong to behaviour that fills them in later; they
// keep their size so that the fields after them stay where saves expect.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"
#include "ai/ai_motion.h"
#include "ai/ai_orient.h"

struct GameEntity;
struct PathNode;
struct Sentient;

enum
{
    ACTOR_STATE_STACK = 5,        // behaviour-state levels
    ACTOR_MAX_TRANSITIONS = 11,   // queued state requests per think
    ACTOR_PATH_POINTS = 32,
    ACTOR_COVER_CANDIDATES = 10,
    ACTOR_COVER_LIST = 1000,
    ACTOR_SUPPRESSORS = 4,
    ACTOR_SENTIENT_INFOS = 36,    // one per sentient slot
    ACTOR_ENTITY_TYPE = 16,
    ACTOR_SPAWNER_ENTITY_TYPE = 17,
    ACTOR_NONE_ENTNUM = 1023,
    ACTOR_WORLD_ENTNUM = 1022,
};

// One pending state request: kind (set, push, pop, ...) and the state.
struct ActorStateTransition
{
    int kind;
    int state;
};

// The prone pitch blend (copied to the corpse).
struct ActorProne
{
    uint8_t corpseTilt;
    uint8_t dogTilt;
    uint8_t active;
    uint8_t pad;
    int transitionStart;      // ms
    int transitionDuration;   // > 0 blending in, < 0 out, 0 steady
    float heightOffset;
    float groundPitch1;
    float groundPitch2;
};
static_assert(sizeof(ActorProne) == 24, "ActorProne layout");

// Cached per-level-time eye and weapon flash positions.
struct ActorEyeCache
{
    int updateTime;
    Vec3 position;
    Vec3 direction;
};
static_assert(sizeof(ActorEyeCache) == 28, "ActorEyeCache layout");

// The AI physics record; the collision visitor gathers geometry around moves.
struct ActorPhysics
{
    Vec3 origin;
    Vec3 velocity;
    uint16_t groundEntNum;   // 1022 the world, 1023 none
    uint16_t pad0;
    int footstepAccum;
    int onGround;
    float groundNormalZ;
    int groundtype;
    Vec3 moveDelta;
    int physicsActive;
    int entityNum;
    int physicsMode;
    float gravity;
    int frameTime;
    Vec3 mins;
    Vec3 maxs;
    uint8_t prone;
    uint8_t pad1[3];
    int clipMask;
    int foliageTime;
    int touchCount;
    int touchList[32];
    int hitEntity;   // 1022 the world, 1023 none
    float hitPos[2];
    float hitNormal[2];
    uint8_t hitStuck;
    uint8_t collided;
    uint8_t pad2[2];
    colgeom_visitor_inlined_t<200> geomVisitor;
};

struct PathPoint
{
    Vec3 position;
    float direction[2];
    float length;
    int node;   // -1 when the corner is no node
};
static_assert(sizeof(PathPoint) == 28, "PathPoint layout");

struct ActorPath
{
    PathPoint points[ACTOR_PATH_POINTS];
    int16_t pointCount;
    int16_t builtPointCount;
    int16_t dodgePointCount;
    int16_t endIndex;
    int16_t lookaheadIndex;
    int16_t dodgeEntity;   // 1023 none
    Vec3 pathgoalpos;
    Vec3 lookaheaddir;
    float forwardDir[2];
    float lookaheaddist;
    float lookaheadArea;
    float lookaheadFraction;
    int minLookaheadPoints;
    int flags;
    int buildTime;
    int team;
    float currentSegmentLength;
    Vec3 currentPoint;
    int endApproachTime;
    float stopanimdistsq;
    int stopSoonNotified;
};
static_assert(sizeof(ActorPath) == 996, "ActorPath layout");

struct ActorGoal
{
    Vec3 pos;
    Vec3 angles;
    float radius;
    float height;
    PathNode *node;
    GameEntity *volume;
};
static_assert(sizeof(ActorGoal) == 40, "ActorGoal layout");

// What an actor knows of one sentient.
struct ActorSentientInfo
{
    uint8_t visible;
    uint8_t pad[3];
    int lastCheckTime;
    int lastVisibleTime;
    int lastAttackTime;   // also the time that sentient last damaged this actor
    int lastKnownTime;
    int attackableAfterTime;
    Vec3 lastKnownPos;
    PathNode *lastKnownNode;
};
static_assert(sizeof(ActorSentientInfo) == 40, "ActorSentientInfo layout");

// One line of fire remembered by an actor: the half-plane
// normal . p <= distance (2-D, the actor's side of the line).
struct ActorSuppressor
{
    int time;            // level time written; 0 free
    Sentient *sentient;  // the shooter
    float normal[2];     // perpendicular of the line, not normalised
    float distance;
    int friendly;        // 1 a friendly-fire block, 0 suppression
};
static_assert(sizeof(ActorSuppressor) == 24, "ActorSuppressor layout");
static_assert(offsetof(ActorSuppressor, normal) == 8 && offsetof(ActorSuppressor, friendly) == 20,
              "ActorSuppressor layout");

struct Actor
{
    // 1-4: owner, species and the snapshot state
    GameEntity *ent;
    Sentient *sentient;
    int type;   // 0 human, 1 dog
    ActorState state;   // actorIndex is the slot

    // 5: behaviour-state machine
    int stateStack[ACTOR_STATE_STACK];
    int subState[ACTOR_STATE_STACK];
    int stateLevel;
    int stateStartTime;
    int sightUpdateTime;
    ActorStateTransition transitions[ACTOR_MAX_TRANSITIONS];
    int transitionCount;
    int queuedStack[ACTOR_STATE_STACK];
    int queuedLevel;
    int painStateField;

    // 6
    uint8_t allowpain;
    uint8_t allowdeath;
    uint8_t delayeddeath;
    uint8_t providecoveringfire;

    // 7: aim and accuracy
    float accuracy;
    float playerSightAccuracy;
    int accuracyKind;
    float finalaccuracy;
    int consecutiveMisses;   // shots judged misses since the last hit
    int hits;                // shots judged hits
    int lastShotTime;        // level time of the last shot, blank or blow
    uint8_t reservedAim[2680];
    // Kept here for room: the move history and side offset (movement, whose
    // group has none left) and the look-at controller (orientation, likewise).
    ActorMoveHistory moveHistory;
    float sideOffset;   // sideways offset asked by avoidance
    ActorLookAt lookAt;

    // 8
    ScrStringId name;
    ScrStringId weapon;

    // 9: senses, look and orientation
    int sightTraceCount;
    Vec3 lookforward;
    Vec3 lookright;
    Vec3 lookup;
    ActorOrient codeOrient;     // the states' orientation (mode 1 at spawn)
    ActorOrient scriptOrient;   // "orientmode"'s override; mode 0 none
    int orientDoneRequested;
    float desiredangle;
    float lookPitch;
    float lookYaw;
    uint8_t reservedLook[14];
    ScrStringId anim_pose;

    // 10: animation
    Vec3 proneClearedVec;
    uint16_t proneAnims[3];   // sloping down, level, sloping up
    uint16_t pad10;
    float proneDownFactor;
    float proneUpFactor;
    float proneLastPitchDiff;   // 360 forces a refresh
    int proneok;
    ActorProne prone;
    ActorEyeCache eye;
    ActorEyeCache flash;   // tag_flash position and forward
    PathNode *likelyEnemyNode;
    float likelyEnemyYaw;
    float likelyEnemyPitch;
    int likelyEnemyNextCheck;
    int likelyEnemyValidUntil;
    uint8_t reservedOrientState[12];

    // 11: damage record
    int damagetaken;
    int damageyaw;
    Vec3 damagedir;
    ScrStringId damagelocation;
    ScrStringId damageweapon;
    ScrStringId damagemod;
    uint16_t pad11;

    // 12: animation script control
    int allowedStances;   // 1 stand, 2 crouch, 4 prone
    uint16_t animScriptThread;   // script object id, 0 none
    uint16_t pad12;
    AnimScript *animScriptEntry;
    AnimScript customAnimScript;
    ScrStringId animScriptState;
    uint16_t pad12b;
    int traverseMode;   // 1 gravity, 2 nogravity, 3 noclip
    uint8_t movemode;
    uint8_t safetochangescript;
    uint8_t scriptChanged;
    uint8_t pad12c;
    int animMode;
    int forcedAnimMode;

    // 13: AI physics
    ActorPhysics physics;

    // 14
    ActorPath path;

    // 15: movement and following
    float walkdist;
    int dodgeRetryTime;   // no new dodge is tried before this level time
    uint8_t reservedFollowScript[4];
    int followmin;
    int followmax;
    float interval;
    int nextPathTime;
    int noPathUntil;
    Actor *blockedBy;
    GameEntity *blockedByEntity;
    int dontavoidplayer;
    int16_t chainfallback;
    uint16_t pad15;
    int field15;
    uint8_t keepclaimednode;
    uint8_t keepclaimednodeingoal;
    uint8_t keepnodeduringscriptedanim;
    uint8_t nododgemove;
    uint32_t moveFlags;   // ACTOR_FLAG_AVOID_PLAYER and the other team-move bits
    float prevMoveDir[2];
    float leanamount;
    int exposedStartTime;   // most negative: the exposed wait counts as over
    int exposedduration;

    // 16: goals
    ActorGoal codeGoal;   // its position is "goalpos"
    int codeGoalKind;
    ActorGoal scriptGoal;
    EntHandle goalEntity;
    float pathenemylookahead;
    float pathenemyfightdist;
    float meleeattackdist;
    uint8_t pathFlag;
    uint8_t ignoreforfixednodesafecheck;
    uint8_t fixednode;
    uint8_t pad16;
    float fixednodesaferadius;
    uint8_t closeToEnemy;     // within fight distance of the enemy (code goal kind 3)
    uint8_t noPathReport;     // the dog states keep failures quiet
    uint8_t goalChanged;      // the code goal moved this frame
    uint8_t startMoveSent;    // "start_move" went out for the current goal
    int lastMayMoveTime;      // the last may-move probe that passed; most negative: none
    EntHandle fixedNodeSafeVolume;
    float fixedNodeSafeRadiusSq;   // the safe volume's reach, squared
    PathNode *chainnode;
    int requestarrivalnotify;
    int runToFlag;
    Vec3 runToPos;

    // 17
    int pacifist;
    int pacifistwait;   // ms

    // 18: cover candidates and engagement (coverCandidates is the reacquire list, best last)
    int coverListCount;       // nodes left in coverList, used from its end
    int coverRetryTime;       // no cover or reacquire node is handed out before this without a path
    int16_t attackTrimIndex;  // the reacquire path's attack-trim walk; 0 when no reacquire path was asked
    int16_t attackTrimStep;
    int coverNodesScored;     // candidates the last cover search scored
    int coverCandidateCount;
    PathNode *coverCandidates[ACTOR_COVER_CANDIDATES];
    float engagemindist;
    float engageminfalloffdist;
    float engagemaxdist;
    float engagemaxfalloffdist;
    float pendingTurnYaw;   // a yaw to turn to once the actor stops; 0 none
    AnimScript *grenadeAnimScript;

    // 19
    float fovcosine;
    float maxsightdistsqrd;
    int ignoreclosefoliage;

    // 20
    ActorSentientInfo sentientInfo[ACTOR_SENTIENT_INFOS];

    // 21
    SentientHandle favoriteenemy;
    int shareSpeciesMask;
    Vec3 lastenemysightpos;
    uint8_t lastEnemySightPosValid;
    uint8_t pad21[3];
    int nextThreatUpdate;         // level time of the next enemy choice
    int lastCandidateAware;       // awareness of the last enemy candidate scored, 0 when none
    uint8_t potentialThreatSet;   // "setpotentialthreat" gave a direction
    uint8_t pad21b[3];
    float potentialThreatDir[2];   // cos, sin of that yaw
    PathNode *lastEnemySightNode;

    // 22: suppression
    ActorSuppressor suppressors[ACTOR_SUPPRESSORS];
    int ignoresuppression;
    int suppressionwait;
    int suppressionduration;
    int suppressionstarttime;
    float suppressionmeter;

    // 23: grenades
    int throwValid;      // the throw record holds a usable throw
    int throwFromHand;   // the release recomputes the throw from "tag_inhand"
    uint8_t reservedGrenade[12];
    float grenadeawareness;
    int grenadethrowback;
    EntHandle grenade;
    int grenadeweapon;
    ScrStringId throwMethod;   // the solver name of the pending throw
    uint16_t pad23;
    int grenadeammo;
    int badPlaceFlee;   // AI_FLEE_*: what the bad-place events asked of the actor
    Vec3 throwStart;    // the pending throw: where it leaves,
    Vec3 throwTarget;   // what it aims at before scatter and correction,
    Vec3 throwVelocity; // and its launch velocity
    uint8_t reservedGrenade2[4];

    // 24
    int dropweapon;
    int drawoncompass;
    int activatecrosshair;
    int field24;   // -1 at spawn, kept for the game and script code

    // 25: turret
    GameEntity *turret;
    uint16_t turretAnim;     // "setturretanim": an animation of the actor's tree
    uint8_t turretAnimSet;
    uint8_t pad25;

    // 26
    uint8_t useable;
    uint8_t ignoretriggers;
    uint8_t pushable;
    uint8_t pad26;

    // 27
    int inUse;

    // 28
    int field28;
    float badplaceawareness;
    Vec3 goodshootpos;
    int goodshootposvalid;

    // 29
    ScrStringId scriptstate;
    ScrStringId lastscriptstate;
    ScrStringId statechangereason;

    // 30
    EntHandle pushEnt;
    uint8_t reservedShoot[86];

    // 31
    EntHandle throwbackgrenadekilledoriginalowner;
    int flashbanged;
    float flashAmount;
    int flashbangimmunity;

    // 32-34
    const char *subStateName;   // debug text of the sub-state being run
    PathNode *coverList[ACTOR_COVER_LIST];
    uint16_t sightBlockers[ACTOR_SENTIENT_INFOS];
};

// Offsets saved games address (the record holds a visitor with a vtable, so
// offsetof is conditionally supported; the compilers we build with give it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(Actor) == 12728, "Actor layout");
static_assert(offsetof(Actor, state) == 12, "Actor layout");
static_assert(offsetof(Actor, state.modelindex) == 24, "Actor layout");
static_assert(offsetof(Actor, stateStack) == 132, "Actor layout");
static_assert(offsetof(Actor, allowpain) == 304, "Actor layout");
static_assert(offsetof(Actor, accuracy) == 308, "Actor layout");
static_assert(offsetof(Actor, moveHistory) == 3016 && offsetof(Actor, sideOffset) == 3100, "Actor layout");
static_assert(offsetof(Actor, lookAt) == 3104, "Actor layout");
static_assert(offsetof(Actor, name) == 3156, "Actor layout");
static_assert(offsetof(Actor, codeOrient) == 3200 && offsetof(Actor, desiredangle) == 3236, "Actor layout");
static_assert(offsetof(Actor, anim_pose) == 3262, "Actor layout");
static_assert(offsetof(Actor, likelyEnemyNode) == 3380, "Actor layout");   // a node pointer inside the saved image
static_assert(offsetof(Actor, damagelocation) == 3432, "Actor layout");
static_assert(offsetof(Actor, damagemod) == 3436, "Actor layout");
static_assert(offsetof(Actor, animScriptThread) == 3444, "Actor layout");
static_assert(offsetof(Actor, animScriptEntry) == 3448, "Actor layout");
static_assert(offsetof(Actor, customAnimScript) == 3452, "Actor layout");
static_assert(offsetof(Actor, customAnimScript.name) == 3456, "Actor layout");
static_assert(offsetof(Actor, physics) == 3480 && offsetof(Actor, path) == 5464, "Actor layout");
static_assert(offsetof(Actor, prevMoveDir) + 8 == offsetof(Actor, leanamount), "Actor layout");
static_assert(offsetof(Actor, dodgeRetryTime) + 8 == offsetof(Actor, followmin), "Actor layout");
static_assert(offsetof(Actor, blockedBy) == 6492, "Actor layout");
static_assert(offsetof(Actor, blockedByEntity) == 6496, "Actor layout");
static_assert(offsetof(Actor, codeGoal.node) == 6572, "Actor layout");
static_assert(offsetof(Actor, codeGoal.volume) == 6576, "Actor layout");
static_assert(offsetof(Actor, scriptGoal.node) == 6616, "Actor layout");
static_assert(offsetof(Actor, scriptGoal.volume) == 6620, "Actor layout");
static_assert(offsetof(Actor, goalEntity) == 6624, "Actor layout");
static_assert(offsetof(Actor, fixedNodeSafeVolume) == 6656, "Actor layout");
static_assert(offsetof(Actor, chainnode) == 6664, "Actor layout");
static_assert(offsetof(Actor, coverCandidateCount) == 6712, "Actor layout");
static_assert(offsetof(Actor, coverCandidates) == 6716, "Actor layout");
static_assert(offsetof(Actor, grenadeAnimScript) == 6776, "Actor layout");
static_assert(offsetof(Actor, sentientInfo) == 6792, "Actor layout");
static_assert(offsetof(Actor, sentientInfo[0].lastKnownNode) == 6828, "Actor layout");
static_assert(offsetof(Actor, favoriteenemy) == 8232, "Actor layout");
static_assert(offsetof(Actor, nextThreatUpdate) == 8256, "Actor layout");
static_assert(offsetof(Actor, lastEnemySightNode) == 8276, "Actor layout");
static_assert(offsetof(Actor, suppressors[0].sentient) == 8284, "Actor layout");
static_assert(offsetof(Actor, suppressors[3].sentient) == 8356, "Actor layout");
static_assert(offsetof(Actor, grenade) == 8424, "Actor layout");
static_assert(offsetof(Actor, throwMethod) == 8432, "Actor layout");
static_assert(offsetof(Actor, turret) == 8500, "Actor layout");
static_assert(offsetof(Actor, inUse) == 8512, "Actor layout");
static_assert(offsetof(Actor, scriptstate) == 8540, "Actor layout");
static_assert(offsetof(Actor, statechangereason) == 8544, "Actor layout");
static_assert(offsetof(Actor, pushEnt) == 8546, "Actor layout");
static_assert(offsetof(Actor, subStateName) == 8652, "Actor layout");
static_assert(offsetof(Actor, sightBlockers) == 12656, "Actor layout");
#pragma GCC diagnostic pop
