// Ragdoll definitions: which bones of a dying character become capsule
// bodies, how they are jointed and limited, which of them may collide with
// each other, and which ease back to their base pose. Built at start-up by
// console commands ("ragdoll.cfg"), not loaded as content. Included through
// physics/physics.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

struct Dvar;

enum
{
    RAGDOLL_DEF_COUNT = 2,   // definition slots 0 and 1; ragdolls are built from 1
    RAGDOLL_MAX_BONES = 14,
    RAGDOLL_MAX_LERP_BONES = 9,   // base-pose lerp and pinned bones share the list
    RAGDOLL_MAX_JOINTS = 28,
    RAGDOLL_MAX_LIMITS = 3,
    RAGDOLL_MAX_SELF_PAIRS = 33,
    RAGDOLL_NAME_SIZE = 20,   // 19 characters and the terminator
    RAGDOLL_RECORD_COUNT = 32,
};

enum RagdollGeomType
{
    RAGDOLL_GEOM_NONE = 0,   // "n"
    RAGDOLL_GEOM_BOX = 1,
    RAGDOLL_GEOM_BRUSHMODEL = 2,
    RAGDOLL_GEOM_BRUSH = 3,
    RAGDOLL_GEOM_CYLINDER = 4,
    RAGDOLL_GEOM_CAPSULE = 5,
    RAGDOLL_GEOM_TYPE_COUNT = 6,
};

enum RagdollJointType
{
    RAGDOLL_JOINT_NONE = 0,
    RAGDOLL_JOINT_HINGE = 1,
    RAGDOLL_JOINT_SWIVEL = 2,
    RAGDOLL_JOINT_TYPE_COUNT = 3,
};

struct RagdollBoneDef
{
    char name1[RAGDOLL_NAME_SIZE];   // display-object bones at the body's two ends;
    char name2[RAGDOLL_NAME_SIZE];   // "none" for no second end
    uint16_t name1Id;                // script strings once resolved; 0 for "none"
    uint16_t name2Id;
    float radius;
    uint8_t flip;   // the bone frame is turned half a turn about its third axis
    float unused;   // the command's fourth number; nothing reads it
    float mass;     // the command's value times 0.001; never 0
    float friction;
    float buoyancy;
    int parent;     // -1 for none; always below the bone's own index
    int geomType;   // RagdollGeomType
};
static_assert(sizeof(RagdollBoneDef) == 76, "RagdollBoneDef layout");
static_assert(offsetof(RagdollBoneDef, radius) == 44 && offsetof(RagdollBoneDef, flip) == 48 &&
                  offsetof(RagdollBoneDef, unused) == 52 && offsetof(RagdollBoneDef, parent) == 68,
              "RagdollBoneDef layout");

// A base-pose lerp bone (time above 0) or a pinned bone (time 0).
struct RagdollLerpBoneDef
{
    char name[RAGDOLL_NAME_SIZE];
    uint16_t nameId;
    int refBone;   // the definition bone it belongs to; for pinned bones the parent
    int time;      // milliseconds
};
static_assert(sizeof(RagdollLerpBoneDef) == 32, "RagdollLerpBoneDef layout");

struct RagdollJointDef
{
    int bone;   // the definition bone whose body the joint attaches to its parent's
    int type;   // RagdollJointType
    int limitCount;
    Vec3 limitAxis[RAGDOLL_MAX_LIMITS];   // in the bone's frame
    float minAngle[RAGDOLL_MAX_LIMITS];   // radians
    float maxAngle[RAGDOLL_MAX_LIMITS];
    float friction[RAGDOLL_MAX_LIMITS];
};
static_assert(sizeof(RagdollJointDef) == 84, "RagdollJointDef layout");

struct RagdollSelfPair
{
    uint8_t bones[2];
};

struct RagdollDef
{
    uint8_t flag;       // cleared at start-up
    uint8_t resolved;   // bone names turned into script strings
    int boneCount;
    RagdollBoneDef bones[RAGDOLL_MAX_BONES];
    int lerpCount;
    RagdollLerpBoneDef lerpBones[RAGDOLL_MAX_LERP_BONES];
    int jointCount;
    RagdollJointDef joints[RAGDOLL_MAX_JOINTS];
    int pairCount;
    RagdollSelfPair pairs[RAGDOLL_MAX_SELF_PAIRS];
};
static_assert(sizeof(RagdollDef) == 3792, "RagdollDef layout");
static_assert(offsetof(RagdollDef, bones) == 8 && offsetof(RagdollDef, lerpCount) == 1072 &&
                  offsetof(RagdollDef, jointCount) == 1364 && offsetof(RagdollDef, pairCount) == 3720,
              "RagdollDef layout");

extern RagdollDef ragdollDefs[RAGDOLL_DEF_COUNT];

// The console commands that fill the definitions: "ragdoll_clear",
// "ragdoll_bone", "ragdoll_baselerp_bone", "ragdoll_pin_bone", "ragdoll_joint",
// "ragdoll_limit", "ragdoll_selfpair". Each takes the definition index first.
void Ragdoll_AddCommands();
// Turns definition 1's bone names into script strings once; false while a
// name is not a script string yet (tried again next time) or without bones.
bool Ragdoll_ResolveDefinition();
// Once per process, from the client game's start: the ragdoll records and
// both definitions' flag bytes are cleared.
void Ragdoll_InitOnce();

// Name tables of the commands; -1 when the text matches none.
int Ragdoll_ParseGeomType(const char *text);
int Ragdoll_ParseJointType(const char *text);
bool Ragdoll_ParseAxis(const char *text, Vec3 *out);

// Live ragdolls rebuild from the changed definition.
void Ragdoll_RestartAll();
// How many restarts there have been since the records were cleared.
int Ragdoll_GetRestartCount();
// Every record cleared; the per-frame driver runs from then on.
void Ragdoll_ClearRecords();

// Settings.
void Ragdoll_RegisterDvars();
extern const Dvar *ragdoll_enable;
extern const Dvar *ragdoll_debug;
extern const Dvar *ragdoll_fps;
extern const Dvar *ragdoll_max_life;
extern const Dvar *ragdoll_max_simulating;
extern const Dvar *ragdoll_explode_force;
extern const Dvar *ragdoll_explode_upbias;
extern const Dvar *ragdoll_bullet_force;
extern const Dvar *ragdoll_bullet_upbias;
extern const Dvar *ragdoll_baselerp_time;
extern const Dvar *ragdoll_jointlerp_time;
extern const Dvar *ragdoll_rotvel_scale;
extern const Dvar *ragdoll_jitter_scale;
extern const Dvar *ragdoll_self_collision_scale;
extern const Dvar *ragdoll_dump_anims;
