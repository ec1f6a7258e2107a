// The shared state records: trajectories, the network state of an entity, the
// player state with its hud elements, and the per-client record every client
// receives. The network field tables address these records by offset, so the
// layouts are fixed and checked below.
#pragma once

#include <stddef.h>
#include <stdint.h>

// ---------------------------------------------------------------------------
// Trajectories.
enum TrajectoryType
{
    // The evaluator for positions knows types 0 to 12, the one for velocities stops at 7. Code
    // that may meet one of the types from 8 up must not ask for a velocity, since that is an error
    // and not a zero result.
    TR_STATIONARY = 0,
    TR_INTERPOLATE = 1,   // what the player state's copy writes
    TR_LINEAR = 2,
    TR_LINEAR_STOP = 3,
    TR_SINE = 4,
    TR_GRAVITY = 5,
    TR_ACCELERATE = 6,
    TR_DECELERATE = 7,
    TR_PHYSICS = 8,          // positions only: as stationary
    TR_XY_LINEAR = 9,        // positions only: as linear
    TR_XY_LINEAR_ALT = 10,   // positions only: as linear
    TR_LOW_GRAVITY = 11,     // positions only: as gravity
    TR_RAGDOLL = 12,         // positions only: as stationary
    // The count is a written number and does not follow the list by itself: a type added after
    // TR_LOW_GRAVITY or TR_RAGDOLL needs it raised by hand.
    TR_TYPE_COUNT = 13,
};

enum
{
    // Trajectory times are in milliseconds but this rate is per second squared, so elapsed time
    // has to be turned into seconds first. A fall of 500 ms from rest covers 0.5 * 800 * 0.5 * 0.5
    // = 100 units.
    TR_GRAVITY_ACCEL = 800,   // units per second squared
};

// A motion is stored as its start and its rate, so a receiver can work out the place at a chosen
// time without a new record for each step. For a linear type with trDelta 200 on one axis, 250 ms
// after trTime gives trBase plus 200 * 0.25 = 50 units. Positions and angles use the same form.
struct Trajectory
{
    int trType;
    int trTime;       // ms
    // For a sine this divides the elapsed time, so it must not be zero there. With a period of
    // 2000 ms and an amplitude of 10, a sine that starts at zero stands 10 units from the base
    // after a quarter period, 500 ms.
    int trDuration;   // ms; the period of a sine
    float trBase[3];
    float trDelta[3];   // units per second, or the sine's amplitude
};
static_assert(sizeof(Trajectory) == 36, "Trajectory layout");

// ---------------------------------------------------------------------------
// Entity types; from ET_EVENTS up, an entity that only carries the event
// eType - ET_EVENTS.
enum EntityType
{
    ET_GENERAL = 0,
    ET_PLAYER = 1,
    ET_PLAYER_CORPSE = 2,
    ET_ITEM = 3,
    ET_MISSILE = 4,
    ET_INVISIBLE = 5,
    ET_SCRIPTMOVER = 6,
    ET_SOUND_BLEND = 7,
    ET_FX = 8,
    ET_LOOP_FX = 9,
    ET_PRIMARY_LIGHT = 10,
    ET_MG42 = 11,
    ET_PLANE = 12,
    ET_VEHICLE = 13,
    ET_VEHICLE_COLLMAP = 14,
    ET_VEHICLE_CORPSE = 15,
    ET_ACTOR = 16,
    ET_ACTOR_SPAWNER = 17,
    ET_ACTOR_CORPSE = 18,
    // This has to stay last and one above the final real type, because it is the base for event
    // carriers. Event 28, EV_FIRE_WEAPON, travels as eType 19 + 28 = 47, and the highest event,
    // 175, as 194. A new real type put before it moves the numbers of all carriers, so sender and
    // receiver must agree on this list, and the range of BG_GetEntityTypeName moves too.
    ET_EVENTS = 19,
};

// "General", "Player", ... for the debug displays; null outside 0 .. 18.
const char *BG_GetEntityTypeName(int eType);

// Entity flags (lerp.eFlags and the player state's eFlags).
enum
{
    EF_CROUCHING = 0x4,
    EF_PRONE = 0x8,
    EF_FIRING = 0x40,
    // A test of this bit alone is not enough to find a prone gunner, since the bit is also set for
    // a standing one. Mask with EF_TURRET_ACTIVE first and compare the result: 0x100 is prone,
    // 0x200 crouched, 0x300 standing and 0 not on a turret.
    EF_TURRET_PRONE = 0x100,    // alone: on a turret or deployed weapon, prone
    EF_TURRET_DUCK = 0x200,     // alone: crouched; both bits: standing
    // As a test for being on a turret, the masked value must be compared with zero and not with
    // 0x300; equality with 0x300 would accept the standing case alone.
    EF_TURRET_ACTIVE = 0x300,   // the pair as one test: on a turret
    EF_VEHICLE_ACTIVE = 0x4000,
    EF_MELEE_BUTTON = 0x20000,   // mirrors command button 0x8000000
    EF_DEAD = 0x400000,
    EF_ADS = 0x800000,
};

// ---------------------------------------------------------------------------
// Events. The list is written once; the enum and the name table come from it.
#define VRN_EVENT_LIST(X)                                                                                              \
    X(EV_NONE)                                                                                                         \
    X(EV_FOLIAGE_SOUND)                                                                                                \
    X(EV_STOP_WEAPON_SOUND)                                                                                            \
    X(EV_STOP_SOUND_ALIAS)                                                                                             \
    X(EV_SOUND_ALIAS)                                                                                                  \
    X(EV_SOUND_ALIAS_AS_MASTER)                                                                                        \
    X(EV_SOUND_BATTLECHAT_ALIAS)                                                                                       \
    X(EV_STOPSOUNDS)                                                                                                   \
    X(EV_STANCE_FORCE_STAND)                                                                                           \
    X(EV_STANCE_FORCE_CROUCH)                                                                                          \
    X(EV_STANCE_FORCE_PRONE)                                                                                           \
    X(EV_ITEM_PICKUP)                                                                                                  \
    X(EV_AMMO_PICKUP)                                                                                                  \
    X(EV_NOAMMO)                                                                                                       \
    X(EV_EMPTYCLIP)                                                                                                    \
    X(EV_EMPTY_OFFHAND)                                                                                                \
    X(EV_RESET_ADS)                                                                                                    \
    X(EV_RELOAD)                                                                                                       \
    X(EV_RELOAD_FROM_EMPTY)                                                                                            \
    X(EV_RELOAD_START)                                                                                                 \
    X(EV_RELOAD_END)                                                                                                   \
    X(EV_RELOAD_START_NOTIFY)                                                                                          \
    X(EV_RELOAD_ADDAMMO)                                                                                               \
    X(EV_RAISE_WEAPON)                                                                                                 \
    X(EV_FIRST_RAISE_WEAPON)                                                                                           \
    X(EV_PUTAWAY_WEAPON)                                                                                               \
    X(EV_WEAPON_ALT)                                                                                                   \
    X(EV_PULLBACK_WEAPON)                                                                                              \
    X(EV_FIRE_WEAPON)                                                                                                  \
    X(EV_FIRE_WEAPON_LASTSHOT)                                                                                         \
    X(EV_RECHAMBER_WEAPON)                                                                                             \
    X(EV_EJECT_BRASS)                                                                                                  \
    X(EV_MELEE_SWIPE)                                                                                                  \
    X(EV_FIRE_MELEE)                                                                                                   \
    X(EV_WEAPON_DEPLOYING)                                                                                             \
    X(EV_WEAPON_FINISH_DEPLOYING)                                                                                      \
    X(EV_WEAPON_BREAKING_DOWN)                                                                                         \
    X(EV_WEAPON_FINISH_BREAKING_DOWN)                                                                                  \
    X(EV_PREP_OFFHAND)                                                                                                 \
    X(EV_USE_OFFHAND)                                                                                                  \
    X(EV_SWITCH_OFFHAND)                                                                                               \
    X(EV_MELEE_HIT)                                                                                                    \
    X(EV_MELEE_MISS)                                                                                                   \
    X(EV_MELEE_BLOOD)                                                                                                  \
    X(EV_FIRE_WEAPON_MG42)                                                                                             \
    X(EV_FIRE_QUADBARREL_1)                                                                                            \
    X(EV_FIRE_QUADBARREL_2)                                                                                            \
    X(EV_BULLET_TRACER)                                                                                                \
    X(EV_SOUND_ALIAS_NOTIFY)                                                                                           \
    X(EV_SOUND_ALIAS_NOTIFY_AS_MASTER)                                                                                 \
    X(EV_SOUND_ALIAS_ADD_NOTIFY)                                                                                       \
    X(EV_BULLET_HIT)                                                                                                   \
    X(EV_BULLET_HIT_CLIENT_SMALL)                                                                                      \
    X(EV_BULLET_HIT_CLIENT_LARGE)                                                                                      \
    X(EV_DESTRUCTIBLE_BULLET_HIT)                                                                                      \
    X(EV_DESTRUCTIBLE_EXPLOSION_HIT)                                                                                   \
    X(EV_GRENADE_BOUNCE)                                                                                               \
    X(EV_GRENADE_EXPLODE)                                                                                              \
    X(EV_ROCKET_EXPLODE)                                                                                               \
    X(EV_ROCKET_EXPLODE_NOMARKS)                                                                                       \
    X(EV_FLASHBANG_EXPLODE)                                                                                            \
    X(EV_CUSTOM_EXPLODE)                                                                                               \
    X(EV_CUSTOM_EXPLODE_NOMARKS)                                                                                       \
    X(EV_CHANGE_TO_DUD)                                                                                                \
    X(EV_DUD_EXPLODE)                                                                                                  \
    X(EV_DUD_IMPACT)                                                                                                   \
    X(EV_FIRE_EXPLODE)                                                                                                 \
    X(EV_MOLOTOV_FLOAT)                                                                                                \
    X(EV_BULLET)                                                                                                       \
    X(EV_PLAY_FX)                                                                                                      \
    X(EV_PLAY_FX_ON_TAG)                                                                                               \
    X(EV_PHYS_EXPLOSION_SPHERE)                                                                                        \
    X(EV_PHYS_EXPLOSION_CYLINDER)                                                                                      \
    X(EV_PHYS_EXPLOSION_JOLT)                                                                                          \
    X(EV_PHYS_LAUNCH)                                                                                                  \
    X(EV_CREATE_DYNENT)                                                                                                \
    X(EV_CREATE_ROPE)                                                                                                  \
    X(EV_BLOOD_IMPACTS)                                                                                                \
    X(EV_DETACH_ENTITY)                                                                                                \
    X(EV_BREAK_ROPE)                                                                                                   \
    X(EV_DELETE_ROPE)                                                                                                  \
    X(EV_TANNING)                                                                                                      \
    X(EV_SETWETNESS)                                                                                                   \
    X(EV_STOP_BURNING)                                                                                                 \
    X(EV_EARTHQUAKE)                                                                                                   \
    X(EV_GRENADE_DROP)                                                                                                 \
    X(EV_GRENADE_SUICIDE)                                                                                              \
    X(EV_DETONATE)                                                                                                     \
    X(EV_NIGHTVISION_WEAR)                                                                                             \
    X(EV_NIGHTVISION_REMOVE)                                                                                           \
    X(EV_NO_FRAG_GRENADE_HINT)                                                                                         \
    X(EV_NO_SPECIAL_GRENADE_HINT)                                                                                      \
    X(EV_TARGET_TOO_CLOSE_HINT)                                                                                        \
    X(EV_TARGET_NOT_ENOUGH_CLEARANCE)                                                                                  \
    X(EV_LOCKON_REQUIRED_HINT)                                                                                         \
    X(EV_FOOTSTEP_SPRINT)                                                                                              \
    X(EV_FOOTSTEP_RUN)                                                                                                 \
    X(EV_FOOTSTEP_WALK)                                                                                                \
    X(EV_FOOTSTEP_PRONE)                                                                                               \
    X(EV_JUMP)                                                                                                         \
    VRN_SURFACE_EVENTS(X, EV_LANDING_)                                                                                 \
    VRN_SURFACE_EVENTS(X, EV_LANDING_PAIN_)                                                                            \
    X(EV_FIRE_VEHICLE_TURRET)                                                                                          \
    X(EV_FIRE_GUNNER_1)                                                                                                \
    X(EV_FIRE_GUNNER_2)                                                                                                \
    X(EV_FIRE_GUNNER_3)                                                                                                \
    X(EV_FIRE_GUNNER_4)                                                                                                \
    X(EV_FIRE_GUNNER_1A)                                                                                               \
    X(EV_FIRE_GUNNER_2A)                                                                                               \
    X(EV_FIRE_GUNNER_3A)                                                                                               \
    X(EV_FIRE_GUNNER_4A)                                                                                               \
    X(EV_START_CAMERA_TWEEN)                                                                                           \
    X(EV_DESTRUCTIBLE_DISABLE_PIECES)                                                                                  \
    X(EV_FOOTPRINT)                                                                                                    \
    X(EV_MANTLE)                                                                                                       \
    X(EV_CANNOTPLANT)

// One landing event per surface type, in surface-type order.
#define VRN_SURFACE_EVENTS(X, P)                                                                                       \
    X(P##DEFAULT)                                                                                                      \
    X(P##BARK)                                                                                                         \
    X(P##BRICK)                                                                                                        \
    X(P##CARPET)                                                                                                       \
    X(P##CLOTH)                                                                                                        \
    X(P##CONCRETE)                                                                                                     \
    X(P##DIRT)                                                                                                         \
    X(P##FLESH)                                                                                                        \
    X(P##FOLIAGE)                                                                                                      \
    X(P##GLASS)                                                                                                        \
    X(P##GRASS)                                                                                                        \
    X(P##GRAVEL)                                                                                                       \
    X(P##ICE)                                                                                                          \
    X(P##METAL)                                                                                                        \
    X(P##MUD)                                                                                                          \
    X(P##PAPER)                                                                                                        \
    X(P##PLASTER)                                                                                                      \
    X(P##ROCK)                                                                                                         \
    X(P##SAND)                                                                                                         \
    X(P##SNOW)                                                                                                         \
    X(P##WATER)                                                                                                        \
    X(P##WOOD)                                                                                                         \
    X(P##ASPHALT)                                                                                                      \
    X(P##CERAMIC)                                                                                                      \
    X(P##PLASTIC)                                                                                                      \
    X(P##RUBBER)                                                                                                       \
    X(P##CUSHION)                                                                                                      \
    X(P##FRUIT)                                                                                                        \
    X(P##PAINTEDMETAL)                                                                                                 \
    X(P##PLAYER)                                                                                                       \
    X(P##TALLGRASS)

// The list passes each name to whatever macro it is given; this one turns it into an enumerator
// with a trailing comma. VRN_SURFACE_EVENTS may be defined after the list that uses it, because
// macros are expanded at the point of use and both exist by then. The landing names are built by
// pasting, so prefix EV_LANDING_ and METAL give EV_LANDING_METAL.
#define VRN_EVENT_ENUM(name) name,
// No event has a written value, so its place in the list is its number. EV_MAX_EVENTS follows the
// last comma and thereby becomes the count, 176. An event inserted in the middle renumbers all
// that come after it, including the numbers carried in eType above ET_EVENTS.
enum EntityEvent
{
    VRN_EVENT_LIST(VRN_EVENT_ENUM) EV_MAX_EVENTS
};
#undef VRN_EVENT_ENUM
// These anchors stop the build when an insertion or removal shifts the numbering. Two events
// swapped between neighbouring anchors would still pass, so keep the order by hand. They also fix
// the landing blocks at 31 surfaces each: surface 13, METAL, gives 100 + 13 = 113 for a landing
// and 131 + 13 = 144 for a painful one, which holds while both blocks keep the surface-type order.
static_assert(EV_STANCE_FORCE_STAND == 8 && EV_RESET_ADS == 16 && EV_RELOAD_ADDAMMO == 22 && EV_FIRE_MELEE == 33 &&
                  EV_SWITCH_OFFHAND == 40 && EV_MELEE_BLOOD == 43 && EV_BULLET_HIT == 51 &&
                  EV_BULLET_HIT_CLIENT_LARGE == 53 && EV_NIGHTVISION_REMOVE == 89 && EV_FOOTSTEP_SPRINT == 95 &&
                  EV_JUMP == 99 && EV_LANDING_DEFAULT == 100 && EV_LANDING_TALLGRASS == 130 &&
                  EV_LANDING_PAIN_DEFAULT == 131 && EV_LANDING_PAIN_TALLGRASS == 161 && EV_FIRE_VEHICLE_TURRET == 162 &&
                  EV_MANTLE == 174 && EV_CANNOTPLANT == 175 && EV_MAX_EVENTS == 176,
              "event numbers");

// "EV_FIRE_WEAPON" for 28; null outside 0 .. 175.
const char *BG_GetEventName(int event);

// ---------------------------------------------------------------------------
// EntityState: the network state of an entity, the first member of every
// server entity.
enum
{
    // Fifteen words of four bytes make the 60 bytes that the union below is checked against.
    // LerpEntityStateVehicle needs exactly this many, so it sets the lower limit.
    ENTITY_STATE_LERP_WORDS = 15,
};

// The last field lies 16 bytes in, which puts movementDir at byte 84 + 16 = 100 of EntityState.
// The field checks further down rely on that place, so new fields belong after it.
struct LerpEntityStatePlayer
{
    float leanf;
    int vehicleType;
    int vehicleAnimBoneIndex;
    int vehicleSeat;
    int movementDir;
};

// The two names in the inner union are the same four bytes: writing corpseNum replaces actorNum.
// Nothing in this struct tells which one is meant; that has to come from the entity itself.
struct LerpEntityStateActor
{
    union
    {
        int actorNum;
        int corpseNum;
    } index;
    int species;
    struct
    {
        float fBodyPitch;
    } proneInfo;
};

struct LerpEntityStateMissile
{
    int launchTime;
    int parentClientNum;
    int fuseTime;
};

struct LerpEntityStateLoopFx
{
    float cullDist;
    int period;
};

struct LerpEntityStateSoundBlend
{
    float lerp;
    float volumeScale;
};

// The four colour bytes share one word, so the struct takes five words. The cone limits are
// cosines, which shrink as the angle grows: a 30 degree inner half angle gives about 0.87 and a 60
// degree outer one gives 0.5. The inner value is therefore the larger number, and comparisons run
// the opposite way from those on angles.
struct LerpEntityStatePrimaryLight
{
    uint8_t colorAndExp[4];
    float intensity;
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
};

struct LerpEntityStateTurret
{
    float gunAngles[3];
    // Holds its word so that heatVal stays at byte 100 of EntityState. Without it heatVal would
    // move to 96 and the offset check would stop the build.
    int unused;
    float heatVal;
    int overheating;
};

// Thirteen of the fifteen words are used, so two more can be added at the end without growing the
// union. A field added earlier would move animScriptedAnimTime from its checked place, byte 84 +
// 48 = 132.
struct LerpEntityStateScriptMover
{
    int attachModelIndex[4];
    int attachTagIndex[4];
    int animScriptedAnim;
    int attachedEntNum;
    int attachedTagIndex;
    int exploderIndex;
    int animScriptedAnimTime;
};

struct LerpEntityStateVehicleGunnerAngles
{
    float pitch;
    float yaw;
};

// This view fills the whole union: seven words, then four gunners with two words each, 15 in all.
// One more field here would enlarge the union and move useCount and everything behind it. The last
// gunner's yaw sits at byte 140, directly before useCount at 144.
struct LerpEntityStateVehicle
{
    float bodyPitch;
    float bodyRoll;
    float steerYaw;
    int drawOnCompass;
    float gunPitch;
    float gunYaw;
    int teamAndOwnerIndex;
    LerpEntityStateVehicleGunnerAngles gunnerAngles[4];
};

// Gives the union as plain numbered words, for code that handles the bits without knowing the
// entity type. Word 4 is the player's movementDir and also the turret's heatVal. A float seen
// through here shows its bit pattern, not a rounded number.
struct LerpEntityStateAnonymous
{
    int data[ENTITY_STATE_LERP_WORDS];
};

// The views lie on top of each other and the union keeps no record of which was written last. The
// reader has to choose by the entity's type, and a type change needs these words written afresh.
// Otherwise old bits get a new meaning: a turret heatVal of 1.0 would read as movementDir
// 1065353216.
union LerpEntityStateTypeUnion
{
    LerpEntityStatePlayer player;
    LerpEntityStateActor actor;
    LerpEntityStateMissile missile;
    LerpEntityStateLoopFx loopFx;
    LerpEntityStateSoundBlend soundBlend;
    LerpEntityStatePrimaryLight primaryLight;
    LerpEntityStateTurret turret;
    LerpEntityStateScriptMover scriptMover;
    LerpEntityStateVehicle vehicle;
    LerpEntityStateAnonymous anonymous;
};
static_assert(sizeof(LerpEntityStateTypeUnion) == 60, "EntityState lerp words");

struct LerpEntityState
{
    int eFlags;
    Trajectory pos;    // origin
    Trajectory apos;   // angles
    LerpEntityStateTypeUnion u;
    // Two states with the same entity number but different counts describe different occupants of
    // the slot. Code that compares or blends an older and a newer state should look at this as
    // well as at the number.
    int useCount;   // grows with every reuse of the slot
};

struct EntityStateAnim
{
    int legsAnim;
    int torsoAnim;
    float fTorsoPitch;
    float fWaistPitch;
};

struct EntityStateVehicle
{
    int vehicleType;
    int spare[3];
};

// Both views are four words, the vehicle one with the help of its spare words, so un3 stays at
// byte 256 whichever is used. vehicleType lies over legsAnim: writing one destroys the other.
union EntityStateUnion2
{
    EntityStateAnim anim;
    EntityStateVehicle vehicleState;
};

enum
{
    ENTITY_STATE_EVENT_SLOTS = 4,
};

// The record is made of four-byte units without gaps, so its bytes can be addressed by field
// offset. The lerp block takes bytes 8 to 147: flags, two trajectories of 36 bytes, the 60 byte
// union and the use count. Adding, removing or resizing a field must go together with the network
// field tables and the checks below.
struct EntityState
{
    int number;   // entity number, 0..1023
    int eType;    // EntityType; from ET_EVENTS up an event carrier
    LerpEntityState lerp;
    int time2;
    int otherEntityNum;
    // Zero is a real entity number, so clearing the record does not mean being in the air: it
    // claims that entity 0 is the ground. The absence of ground has to be written as 1023.
    int groundEntityNum;   // 1022 world, 1023 none
    int loopSound;
    int surfType;
    int index;   // model or item index; a brush model's inline-model index
    int clientNum;
    int iHeadIcon;
    int solid;   // packed bounding box
    int eventParm;
    // Kept in an int but counted in 8 bits, so 255 is followed by 0 and a plain comparison fails
    // at the wrap. Take differences modulo 256: from 254 to 1 is 3 new events, not minus 253. As
    // 256 is a multiple of the four slots, the counter modulo 4 also runs on evenly over the wrap.
    int eventSequence;   // 8-bit counter
    // The two arrays go together by index: the parameter of events[2] is eventParms[2]. With four
    // slots, a fifth event added before a reader catches up replaces the oldest one, so no more
    // than the last four can be recovered.
    int events[ENTITY_STATE_EVENT_SLOTS];
    int eventParms[ENTITY_STATE_EVENT_SLOTS];
    int weapon;
    int weaponModel;
    int targetname;
    int un1;
    EntityStateUnion2 un2;
    int un3;
    int animtreeIndex;
    // Four words of 32 bits give room for 128 parts. A set bit hides its part, so all zero means
    // that the whole model is shown.
    uint32_t partBits[4];   // hidden parts of the model
};
static_assert(sizeof(EntityState) == 280, "EntityState layout");
// The size check alone would miss two fields of equal size that changed places, so selected
// offsets are checked too. movementDir and heatVal both being 100 is intended: they are the same
// word in two views of the union.
static_assert(offsetof(EntityState, lerp.eFlags) == 8 && offsetof(EntityState, lerp.pos) == 12 &&
                  offsetof(EntityState, lerp.apos) == 48 && offsetof(EntityState, lerp.u) == 84 &&
                  offsetof(EntityState, lerp.u.player.movementDir) == 100 &&
                  offsetof(EntityState, lerp.u.turret.heatVal) == 100 &&
                  offsetof(EntityState, lerp.u.scriptMover.animScriptedAnimTime) == 132 &&
                  offsetof(EntityState, lerp.u.vehicle.gunnerAngles[3].yaw) == 140 &&
                  offsetof(EntityState, lerp.useCount) == 144 && offsetof(EntityState, time2) == 148 &&
                  offsetof(EntityState, surfType) == 164 && offsetof(EntityState, index) == 168 &&
                  offsetof(EntityState, solid) == 180 && offsetof(EntityState, eventSequence) == 188 &&
                  offsetof(EntityState, events) == 192 && offsetof(EntityState, eventParms) == 208 &&
                  offsetof(EntityState, weapon) == 224 && offsetof(EntityState, un1) == 236 &&
                  offsetof(EntityState, un2.anim.fWaistPitch) == 252 && offsetof(EntityState, un3) == 256 &&
                  offsetof(EntityState, animtreeIndex) == 260 && offsetof(EntityState, partBits) == 264,
              "EntityState field offsets");

// ---------------------------------------------------------------------------
// Hud elements as a client sees them.
union HudElemColor
{
    struct
    {
        uint8_t r, g, b, a;
    };
    // The four channels as one number, for copying or comparing a colour in one step. On a
    // little-endian machine r is the lowest byte, so r 1, g 2, b 3, a 4 reads as 0x04030201. The
    // number is signed: there an alpha of 128 or more makes it negative, so use it for equality
    // and not for ordering.
    int32_t rgba;
};

// Several fields form sets of the same shape: a present value, its from counterpart, a start time
// and a length. That holds for the font scale, the colour, the width and height, and the position
// with its two alignments; z has no from field. A change to one set should write all its members,
// or a new value ends up beside the times of an earlier change.
struct HudElem
{
    int type;   // 0: slot free
    float x;
    float y;
    float z;
    // As with the other entity references here, 0 names entity 0. A slot that was merely cleared
    // is therefore aimed at an entity until 1023 is written.
    int targetEntNum;   // 1023 none
    float fontScale;
    float fromFontScale;   // this and the next two stay on the server
    int fontScaleStartTime;
    int fontScaleTime;
    int font;
    int alignOrg;
    int alignScreen;
    HudElemColor color;
    HudElemColor fromColor;
    int fadeStartTime;
    int fadeTime;
    int label;
    int width;
    int height;
    int materialIndex;
    int offscreenMaterialIdx;
    int fromWidth;
    int fromHeight;
    int scaleStartTime;
    int scaleTime;
    float fromX;
    float fromY;
    int fromAlignOrg;
    int fromAlignScreen;
    int moveStartTime;
    int moveTime;
    int time;
    int duration;
    float value;
    int text;
    float sort;
    HudElemColor glowColor;
    int fxBirthTime;
    int fxLetterTime;
    int fxDecayStartTime;
    int fxDecayDuration;
    int soundID;
    int flags;
};
static_assert(sizeof(HudElem) == 172, "HudElem layout");
static_assert(offsetof(HudElem, font) == 36 && offsetof(HudElem, color) == 48 && offsetof(HudElem, label) == 64 &&
                  offsetof(HudElem, offscreenMaterialIdx) == 80 && offsetof(HudElem, fromAlignOrg) == 108 &&
                  offsetof(HudElem, time) == 124 && offsetof(HudElem, text) == 136 &&
                  offsetof(HudElem, glowColor) == 144 && offsetof(HudElem, soundID) == 164 &&
                  offsetof(HudElem, flags) == 168,
              "HudElem field offsets");

// ---------------------------------------------------------------------------
// The player state.
enum
{
    // The hud array is the largest part of the player state: 31 * 172 = 5332 bytes of 8364. One
    // more element would add 172 bytes, move perks and trip the size check.
    MAX_HUDELEMS_PLAYER = 31,
    // The arrays with one entry per weapon follow this limit, but the weapon bit sets of the
    // player state are written as four words, 4 * 32 = 128. Raising the limit to 160 would need
    // five words there, changed by hand. A user command also carries the weapon in one byte, so no
    // number above 255 could be selected.
    MAX_WEAPONS = 128,
    MAX_AMMO_INDEXES = 128,
    MAX_CLIP_INDEXES = 128,
    MAX_OBJECTIVES = 16,
    MAX_PLAYER_STATS = 6,
    PLAYER_STATE_EVENT_SLOTS = 4,
    ACTION_SLOT_COUNT = 4,
};

struct ObjectiveState
{
    int state;
    float origin[3];
    int entNum;
    int teamNum;
    // Keeps icon at byte 28 and the record at 32 bytes. As it is not sent, a value stored here
    // does not reach a client.
    int spare;   // not sent
    int icon;
};
static_assert(sizeof(ObjectiveState) == 32 && offsetof(ObjectiveState, icon) == 28, "ObjectiveState layout");

struct SprintState
{
    int sprintButtonUpRequired;
    int sprintDelay;
    int lastSprintStart;
    int lastSprintEnd;
    int sprintStartMaxLength;
};

struct MantleState
{
    float yaw;
    int timer;
    int transIndex;
    int flags;
};

// This is the full state of one player, and the entity state that others see is refreshed from it
// by BG_PlayerStateToEntityState. A change meant to last therefore belongs here, because the next
// refresh overwrites the copied fields. The members lie in a fixed order for the network tables,
// not grouped by subject, so related values can be far apart.
struct PlayerState
{
    int commandTime;
    int pm_type;
    int bobCycle;
    int pm_flags;
    int weapFlags;
    int otherFlags;
    int pm_time;
    int loopSound;
    float origin[3];
    float velocity[3];
    float oldVelocity[2];
    int weaponTime;
    int weaponDelay;
    int grenadeTimeLeft;
    int throwBackGrenadeOwner;
    int throwBackGrenadeTimeLeft;
    int weaponRestrictKickTime;
    int mountAvailable;
    float mountPos[3];
    float mountYaw;
    int foliageSoundTime;
    int gravity;
    float leanf;
    int speed;
    float delta_angles[3];
    int groundEntityNum;
    float vLadderVec[3];
    int jumpTime;
    float jumpOriginZ;
    int legsTimer;
    int legsAnim;
    int torsoTimer;
    int torsoAnim;
    int legsAnimDuration;
    int torsoAnimDuration;
    int damageTimer;
    int damageDuration;
    int flinchYawAnim;
    int corpseIndex;
    int movementDir;
    int eFlags;
    int eventSequence;
    // Events and their parameters match by slot, as in the entity state. A slot must be filled in
    // both arrays, or the event goes out with the parameter of the one that used the slot before.
    // The parameters are unsigned here and signed in the entity; the bits are the same, but a
    // comparison that mixes the two treats negative values as very large ones.
    int events[PLAYER_STATE_EVENT_SLOTS];
    unsigned int eventParms[PLAYER_STATE_EVENT_SLOTS];
    int oldEventSequence;
    int clientNum;
    int offHandIndex;
    int offhandSecondary;
    int weapon;
    int weaponstate;
    int weaponShotCount;
    float fWeaponPosFrac;
    int adsDelayTime;
    int spreadOverride;
    int spreadOverrideState;
    int viewmodelIndex;
    float viewangles[3];
    int viewHeightTarget;
    float viewHeightCurrent;
    int viewHeightLerpTime;
    int viewHeightLerpTarget;
    int viewHeightLerpDown;
    float viewAngleClampBase[2];
    float viewAngleClampRange[2];
    int damageEvent;
    int damageYaw;
    int damagePitch;
    int damageCount;
    int stats[MAX_PLAYER_STATS];
    int ammo[MAX_AMMO_INDEXES];
    int ammoclip[MAX_CLIP_INDEXES];
    float heatpercent[MAX_WEAPONS];
    // One byte per weapon, beside one float per weapon in heatpercent. The 128 bytes are a
    // multiple of four, so the words after them need no padding.
    uint8_t overheat[MAX_WEAPONS];
    // Three sets with one bit for each of the 128 weapons, 32 to a word. A weapon number has to be
    // split into word and bit: 70 / 32 gives word 2 with 6 left over. A number of 128 or more
    // would reach into the next set, since the three arrays lie side by side.
    uint32_t weapons[4];
    uint32_t weaponold[4];
    uint32_t weaponrechamber[4];
    float proneDirection;
    float proneDirectionPitch;
    float proneTorsoPitch;
    int viewlocked;
    int viewlocked_entNum;
    int vehiclePos;
    int vehicleType;
    int vehicleAnimBoneIndex;
    int linkFlags;
    float linkAngles[3];
    float groundTiltAngles[3];
    int cursorHint;
    int cursorHintString;
    int cursorHintEntIndex;
    int iCompassPlayerInfo;
    int radarEnabled;
    int locationSelectionInfo;
    SprintState sprintState;
    float fTorsoPitch;
    float fWaistPitch;
    float holdBreathScale;
    int holdBreathTimer;
    float moveSpeedScaleMultiplier;
    MantleState mantleState;
    int vehicleAnimStage;
    int vehicleEntryPoint;
    int scriptedAnim;
    int scriptedAnimEndTime;
    float meleeChargeYaw;
    int meleeChargeDist;
    int meleeChargeTime;
    int weapLockFlags;
    int weapLockedEntnum;
    int forcedViewAnimWeapon;
    int forcedViewAnimWeaponState;
    // The second word is not the next member: turnAnimWord2 comes much later, after weaponmodels.
    // The pair cannot be handled as an array of two, and clearing or copying it takes two separate
    // steps.
    int turnAnimWord;   // the first of the two turn-animation words
    int collectibles;
    int actionSlotType[ACTION_SLOT_COUNT];
    int actionSlotParam[ACTION_SLOT_COUNT];
    int eventParmSequence;
    int weapAnim;
    float aimSpreadScale;   // 0 .. 255
    int shellshockIndex;
    int shellshockTime;
    int shellshockDuration;
    float dofNearStart;
    float dofNearEnd;
    float dofFarStart;
    float dofFarEnd;
    float dofNearBlur;
    float dofFarBlur;
    float dofViewmodelStart;
    float dofViewmodelEnd;
    int waterLevel;
    int pulseSoundIdCounter;   // not sent
    ObjectiveState objectives[MAX_OBJECTIVES];
    // One byte per weapon, so a stored value can be at most 255; a larger number would lose its
    // upper bits on assignment.
    uint8_t weaponmodels[MAX_WEAPONS];
    int turnAnimWord2;   // the second turn-animation word
    int deltaTime;
    HudElem hud[MAX_HUDELEMS_PLAYER];
    uint32_t perks;
};
static_assert(sizeof(PlayerState) == 8364, "PlayerState layout");
// The arrays follow one another without gaps, and the numbers show it: stats at 356 plus 6 * 4
// gives 380, ammo plus 128 * 4 gives 892, ammoclip plus 512 gives 1404, and heatpercent plus 512
// gives 1916. A changed array size shows up at the next offset. From hud at 3028, 5332 bytes of
// elements and the 4 of perks reach the total of 8364.
static_assert(offsetof(PlayerState, stats) == 356 && offsetof(PlayerState, ammo) == 380 &&
                  offsetof(PlayerState, ammoclip) == 892 && offsetof(PlayerState, heatpercent) == 1404 &&
                  offsetof(PlayerState, overheat) == 1916 && offsetof(PlayerState, oldEventSequence) == 244 &&
                  offsetof(PlayerState, hud) == 3028,
              "PlayerState arrays");

// ---------------------------------------------------------------------------
// A user command as the client sends it (the coding addresses its bytes).
struct UserCmd
{
    int serverTime;
    int buttons;
    // The values are 16 bits wide although they sit in ints, so they wrap at 65536. A difference
    // has to be cut back to 16 bits: from 65530 to 4 is a step of 10, not minus 65526.
    int angles[3];   // 16-bit angle values
    uint8_t weapon;
    uint8_t offHandIndex;
    // Signed bytes, from -128 to 127. Scale or negate them in a wider type: the negative of -128
    // does not fit back into the byte.
    int8_t forwardmove;
    int8_t rightmove;
    uint8_t spare24;
    int8_t moveValues[2];
    uint8_t spare27;
    int16_t inputValues[5];
    uint8_t spare38[2];
    // This value and the distance after it have a meaning only while the button bit is set, so
    // look at buttons first. In a command without the bit, neither should be taken as a request
    // for zero.
    float meleeChargeYaw;      // present with button 0x4
    uint8_t meleeChargeDist;   // present with button 0x4
    uint8_t spare45[7];
    int8_t selectValues[2];   // present with button 0x10000
    uint8_t spare54[2];
};
static_assert(sizeof(UserCmd) == 56 && offsetof(UserCmd, weapon) == 20 && offsetof(UserCmd, moveValues) == 25 &&
                  offsetof(UserCmd, inputValues) == 28 && offsetof(UserCmd, meleeChargeYaw) == 40 &&
                  offsetof(UserCmd, meleeChargeDist) == 44 && offsetof(UserCmd, selectValues) == 52,
              "UserCmd layout");

// ---------------------------------------------------------------------------
// The record every client receives about every client.
struct ClientState
{
    int clientIndex;   // not sent
    int team;
    int modelindex;
    int attachModelIndex[6];
    int attachTagIndex[6];
    int lastDamageTime;
    int lastStandStartTime;
    int beingRevived;
    int score;
    int scoreMultiplier;
    char name[32];
    float maxSprintTimeMultiplier;
    int rank;
    int prestige;
    char clanAbbrev[8];
    // Entity 0 is a possible target, so a freshly zeroed record looks attached to it. Write 1023
    // when the client is not attached.
    int attachedEntNum;   // 1023 none
    int attachedTagIndex;
    int vehAnimState;
    uint32_t perks;
};
static_assert(sizeof(ClientState) == 148, "ClientState layout");
static_assert(offsetof(ClientState, lastDamageTime) == 60 && offsetof(ClientState, name) == 80 &&
                  offsetof(ClientState, maxSprintTimeMultiplier) == 112 && offsetof(ClientState, clanAbbrev) == 124 &&
                  offsetof(ClientState, attachedEntNum) == 132 && offsetof(ClientState, perks) == 144,
              "ClientState field offsets");

// ---------------------------------------------------------------------------
// The record every client receives about every actor it may see.
struct ActorState
{
    int actorIndex;   // not sent: the record's number in its list
    int entityNum;
    int team;
    int modelindex;
    int attachModelIndex[6];
    int attachTagIndex[6];
    char name[32];
    int attachedEntNum;   // 1023 none
    int attachedTagIndex;
    int animScriptedAnim;
    int animScriptedAnimTime;
    int hudwarningType;
    // This and attachedEntNum must both be set to 1023 when a record is reset. Zeroing all 120
    // bytes would leave the actor attached to entity 0 and looking at it.
    int lookAtEntNum;   // 1023 none
};
static_assert(sizeof(ActorState) == 120, "ActorState layout");
static_assert(offsetof(ActorState, entityNum) == 4 && offsetof(ActorState, attachModelIndex) == 16 &&
                  offsetof(ActorState, attachTagIndex) == 40 && offsetof(ActorState, name) == 64 &&
                  offsetof(ActorState, attachedEntNum) == 96 && offsetof(ActorState, animScriptedAnimTime) == 108 &&
                  offsetof(ActorState, lookAtEntNum) == 116,
              "ActorState field offsets");

// ---------------------------------------------------------------------------
// Operations on the records.

// Position (or angles) of the trajectory at a time in ms; an unknown type is
// error 1.
void BG_EvaluateTrajectory(const Trajectory *tr, int atTime, float result[3]);
// Velocity of the trajectory at a time; only types 0 .. 7 have one, any other
// is error 1.
void BG_EvaluateTrajectoryDelta(const Trajectory *tr, int atTime, float result[3]);
// Whether a point lies within the range a client may be sent about: 131072
// units across and 65536 up and down from the centre, in whole units.
bool BG_IsPointInSendableRange(const float centre[3], const float point[3]);

// The player state's predictable event ring.
void BG_AddPredictableEventToPlayerstate(int event, int eventParm, PlayerState *ps);
// Event 0 is EV_NONE, so a caller can pass on a result that means no event without testing it
// first. If it were added, it would use up one of the four slots and could push out a real event.
// An event that needs a parameter has to go through BG_AddPredictableEventToPlayerstate.
void BG_AddPlayerStateEvent(PlayerState *ps, int event);   // parameter 0; event 0 adds nothing
// Refreshes a player's entity state from its player state; snap truncates the
// origin and angles to whole units. Hands one pending event parameter and the
// new events (at most four; the owner-only ones stay behind) to the entity.
void BG_PlayerStateToEntityState(PlayerState *ps, EntityState *es, bool snap);
