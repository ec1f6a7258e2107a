// The ragdoll definition commands and the one-time resolution of their bone
// names. Every command either applies whole (its count goes up) or prints
// its one message and leaves the count as it was; what it had written into
// the slot past the count stays there.
#include "physics/physics.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "script/script.h"

RagdollDef ragdollDefs[RAGDOLL_DEF_COUNT];

namespace
{
constexpr float kMassScale = 0.001f;
constexpr float kMinMass = 1.0e-6f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPi = 3.1415927f;
constexpr int kMinLerpTime = 100;
constexpr int kMaxLerpTime = 6000;

// What a body of a character can be made of. A thinner capsule has no
// volume to weigh (its inertia would not be a number), a lighter or heavier
// one no sensible mass ratio to its neighbours; friction stops at the
// presets' "infinite" friction; buoyancy is a multiple of the gravity.
constexpr float kMinRadius = 0.25f;
constexpr float kMaxRadius = 256.0f;
constexpr float kMaxMass = 1000.0f;   // after the 0.001 scale
constexpr float kMaxBuoyancy = 10.0f;

const char *const kGeomTypeNames[RAGDOLL_GEOM_TYPE_COUNT] = {"n", "box", "brushmodel", "brush", "cyl", "cap"};
const char *const kJointTypeNames[RAGDOLL_JOINT_TYPE_COUNT] = {"none", "hinge", "swivel"};

// The definition the command names, or null (the command does nothing) for
// a bad index or too few arguments.
RagdollDef *CommandDef(int argumentsNeeded)
{
    if (Cmd_Argc() < argumentsNeeded)
        return nullptr;
    int index = atoi(Cmd_GetArg(1));
    if (index < 0 || index >= RAGDOLL_DEF_COUNT)
        return nullptr;
    return &ragdollDefs[index];
}

void CopyName(char *out, const char *text)
{
    I_strncpyz(out, text, RAGDOLL_NAME_SIZE);
}

float ArgFloat(int n)
{
    return (float)atof(Cmd_GetArg(n));
}

int ArgInt(int n)
{
    return atoi(Cmd_GetArg(n));
}

bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;   // false for a value that is not a number
}

// A number of a command's line: its name, its argument and whether it can be used.
struct ValueCheck
{
    const char *key;
    int arg;
    bool ok;
};

// The bone's numbers that would reach its body; prints the one that cannot
// and answers false.
bool BoneValuesUsable(const RagdollDef *def, const RagdollBoneDef *bone)
{
    const ValueCheck checks[] = {
        {"radius", 4, InRange(bone->radius, kMinRadius, kMaxRadius)},
        {"mass", 6, InRange(bone->mass, 0.0f, kMaxMass)},
        {"friction", 7, InRange(bone->friction, 0.0f, PHYS_MAX_FRICTION)},
        {"buoyancy", 11, InRange(bone->buoyancy, -kMaxBuoyancy, kMaxBuoyancy)},
    };
    for (const ValueCheck &c : checks)
    {
        if (c.ok)
            continue;
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bone %d %s %s is out of range\n", def->boneCount, c.key,
                   Cmd_GetArg(c.arg));
        return false;
    }
    return true;
}

bool IsNone(const char *name)
{
    return I_stricmp(name, "none") == 0;
}

void Ragdoll_Clear_f()
{
    RagdollDef *def = CommandDef(2);
    if (!def)
        return;
    memset(def, 0, sizeof(*def));
    Ragdoll_RestartAll();
}

void Ragdoll_Bone_f()
{
    RagdollDef *def = CommandDef(12);
    if (!def)
        return;
    if (def->boneCount >= RAGDOLL_MAX_BONES)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll bones, max %d\n", RAGDOLL_MAX_BONES);
        return;
    }
    RagdollBoneDef *bone = &def->bones[def->boneCount];
    CopyName(bone->name1, Cmd_GetArg(2));
    CopyName(bone->name2, Cmd_GetArg(3));
    bone->name1Id = 0;
    bone->name2Id = 0;
    bone->radius = ArgFloat(4);
    bone->unused = ArgFloat(5);
    bone->mass = ArgFloat(6) * kMassScale;
    bone->friction = ArgFloat(7);
    bone->parent = ArgInt(8);
    // A parent below -1 would index before the bodies when the ragdoll is
    // built, so it is refused like one that does not come first.
    if (bone->parent < -1 || (bone->parent != -1 && bone->parent >= def->boneCount))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Child bones must come after parent bones: %d\n", bone->parent);
        return;
    }
    bone->flip = ArgInt(9) != 0;
    int geomType = Ragdoll_ParseGeomType(Cmd_GetArg(10));
    if (geomType < 0)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown bone geom type %s\n", Cmd_GetArg(10));
        return;
    }
    bone->geomType = geomType;
    bone->buoyancy = ArgFloat(11);
    if (fabsf(bone->mass) < kMinMass)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bone %d validation failed\n", def->boneCount);
        return;
    }
    if (!BoneValuesUsable(def, bone))
        return;
    ++def->boneCount;
    Ragdoll_RestartAll();
}

void PrintTooManyLerpBones()
{
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many base pose lerping bones, max %d\n", RAGDOLL_MAX_LERP_BONES);
}

void Ragdoll_BaseLerpBone_f()
{
    RagdollDef *def = CommandDef(3);
    if (!def)
        return;
    if (def->lerpCount >= RAGDOLL_MAX_LERP_BONES)
    {
        PrintTooManyLerpBones();
        return;
    }
    RagdollLerpBoneDef *entry = &def->lerpBones[def->lerpCount];
    CopyName(entry->name, Cmd_GetArg(2));
    entry->nameId = 0;
    if (Cmd_Argc() > 3)
    {
        int time = ArgInt(3);
        entry->time = time < kMinLerpTime ? kMinLerpTime : (time > kMaxLerpTime ? kMaxLerpTime : time);
    }
    else
    {
        entry->time = ragdoll_baselerp_time ? ragdoll_baselerp_time->current.integer : 1000;
    }
    entry->refBone = Cmd_Argc() > 4 ? ArgInt(4) : 0;
    ++def->lerpCount;
}

void Ragdoll_PinBone_f()
{
    RagdollDef *def = CommandDef(3);
    if (!def)
        return;
    if (def->lerpCount >= RAGDOLL_MAX_LERP_BONES)
    {
        PrintTooManyLerpBones();
        return;
    }
    RagdollLerpBoneDef *entry = &def->lerpBones[def->lerpCount];
    // The name is kept too: resolution looks every entry's name up again.
    CopyName(entry->name, Cmd_GetArg(2));
    entry->nameId = Scr_FindString(Cmd_GetArg(2), SCRIPTINSTANCE_SERVER);
    if (!entry->nameId)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Couldn't find pinned bone named %s\n", Cmd_GetArg(2));
        return;
    }
    entry->refBone = ArgInt(3);
    if ((unsigned)entry->refBone >= (unsigned)def->boneCount)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Pinned bone has invalid parent index %d\n", entry->refBone);
        return;
    }
    entry->time = 0;
    ++def->lerpCount;
}

void PrintTooManyJoints()
{
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll joints, max %d\n", RAGDOLL_MAX_JOINTS);
}

void Ragdoll_Joint_f()
{
    RagdollDef *def = CommandDef(4);
    if (!def)
        return;
    if (def->jointCount >= RAGDOLL_MAX_JOINTS)
    {
        PrintTooManyJoints();
        return;
    }
    RagdollJointDef *joint = &def->joints[def->jointCount];
    joint->bone = ArgInt(2);
    // The whole number is checked: 257 is no bone, whatever its low byte.
    if (joint->bone < 0 || joint->bone >= def->boneCount)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint referenced nonexistent bone\n");
        return;
    }
    if (joint->bone == 0)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint referenced bone with no parent (0)\n");
        return;
    }
    int type = Ragdoll_ParseJointType(Cmd_GetArg(3));
    if (type < 0)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown joint type %s\n", Cmd_GetArg(3));
        return;
    }
    joint->type = type;
    ++def->jointCount;
    Ragdoll_RestartAll();
}

void Ragdoll_Limit_f()
{
    RagdollDef *def = CommandDef(7);
    if (!def)
        return;
    // Only the joint's own index matters: a full joint list still takes the
    // limits of the joints it holds.
    int jointIndex = ArgInt(2);
    if (jointIndex < 0 || jointIndex >= def->jointCount)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Angular limit added to nonexistent joint %d\n", jointIndex);
        return;
    }
    RagdollJointDef *joint = &def->joints[jointIndex];
    if (joint->limitCount >= RAGDOLL_MAX_LIMITS)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many limit axes for joint %d, max %d\n", jointIndex,
                   RAGDOLL_MAX_LIMITS);
        return;
    }
    int limit = joint->limitCount;
    if (!Ragdoll_ParseAxis(Cmd_GetArg(3), &joint->limitAxis[limit]))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown bone axis %s\n", Cmd_GetArg(3));
        return;
    }
    // A friction the joint cannot damp with is refused; limits beyond half a
    // turn clamp to it.
    const float friction = ArgFloat(4);
    if (!InRange(friction, 0.0f, PHYS_MAX_FRICTION))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint %d limit friction %s is out of range\n", jointIndex,
                   Cmd_GetArg(4));
        return;
    }
    float angles[2] = {ArgFloat(5) * kDegreesToRadians, ArgFloat(6) * kDegreesToRadians};
    joint->friction[limit] = friction;
    for (float &a : angles)
        a = a < -kPi ? -kPi : (a > kPi ? kPi : a);
    joint->minAngle[limit] = angles[0];
    joint->maxAngle[limit] = angles[1];
    ++joint->limitCount;
    Ragdoll_RestartAll();
}

void Ragdoll_SelfPair_f()
{
    RagdollDef *def = CommandDef(4);
    if (!def)
        return;
    if (def->pairCount >= RAGDOLL_MAX_SELF_PAIRS)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll self collision pairs, max %d\n",
                   RAGDOLL_MAX_SELF_PAIRS);
        return;
    }
    RagdollSelfPair *pair = &def->pairs[def->pairCount];
    for (int k = 0; k < 2; ++k)
    {
        // The whole number is checked before it is kept as a byte.
        int bone = ArgInt(2 + k);
        if (bone < 0 || bone >= def->boneCount)
        {
            Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bad self collision pair bone %d\n", bone);
            return;
        }
        pair->bones[k] = (uint8_t)bone;
    }
    ++def->pairCount;
    Ragdoll_RestartAll();
}

// The id of a name that must already be a script string: 0 for "none",
// false when it is not interned.
bool ResolveName(const char *name, uint16_t *out)
{
    if (IsNone(name))
    {
        *out = 0;
        return true;
    }
    *out = Scr_FindStringOfLength(SCRIPTINSTANCE_SERVER, name, (int)strlen(name) + 1);
    return *out != 0;
}

ConsoleCommand ragdoll_clearCmd;
ConsoleCommand ragdoll_boneCmd;
ConsoleCommand ragdoll_baselerpBoneCmd;
ConsoleCommand ragdoll_pinBoneCmd;
ConsoleCommand ragdoll_jointCmd;
ConsoleCommand ragdoll_limitCmd;
ConsoleCommand ragdoll_selfpairCmd;
}   // namespace

int Ragdoll_ParseGeomType(const char *text)
{
    // Each name is compared over its own length, so "none" is "n" and
    // "capsule" is "cap".
    for (int i = 0; i < RAGDOLL_GEOM_TYPE_COUNT; ++i)
    {
        if (!I_strnicmp(text, kGeomTypeNames[i], (int)strlen(kGeomTypeNames[i])))
            return i;
    }
    return -1;
}

int Ragdoll_ParseJointType(const char *text)
{
    for (int i = 0; i < RAGDOLL_JOINT_TYPE_COUNT; ++i)
    {
        if (!I_stricmp(text, kJointTypeNames[i]))
            return i;
    }
    return -1;
}

bool Ragdoll_ParseAxis(const char *text, Vec3 *out)
{
    float sign = 1.0f;
    if (*text == '-')
    {
        sign = -1.0f;
        ++text;
    }
    static const char *const names[4] = {"x", "y", "z", "n"};
    for (int i = 0; i < 4; ++i)
    {
        if (I_stricmp(text, names[i]))
            continue;
        *out = Vec3{0.0f, 0.0f, 0.0f};
        if (i < 3)
            (*out)[i] = sign;
        return true;
    }
    return false;
}

void Ragdoll_AddCommands()
{
    Cmd_AddCommand("ragdoll_clear", Ragdoll_Clear_f, &ragdoll_clearCmd);
    Cmd_AddCommand("ragdoll_bone", Ragdoll_Bone_f, &ragdoll_boneCmd);
    Cmd_AddCommand("ragdoll_baselerp_bone", Ragdoll_BaseLerpBone_f, &ragdoll_baselerpBoneCmd);
    Cmd_AddCommand("ragdoll_pin_bone", Ragdoll_PinBone_f, &ragdoll_pinBoneCmd);
    Cmd_AddCommand("ragdoll_joint", Ragdoll_Joint_f, &ragdoll_jointCmd);
    Cmd_AddCommand("ragdoll_limit", Ragdoll_Limit_f, &ragdoll_limitCmd);
    Cmd_AddCommand("ragdoll_selfpair", Ragdoll_SelfPair_f, &ragdoll_selfpairCmd);
}

bool Ragdoll_ResolveDefinition()
{
    RagdollDef *def = &ragdollDefs[1];
    if (def->boneCount <= 0)
        return false;
    if (def->resolved)
        return true;
    for (int b = 0; b < def->boneCount; ++b)
    {
        RagdollBoneDef *bone = &def->bones[b];
        if (!ResolveName(bone->name1, &bone->name1Id) || !ResolveName(bone->name2, &bone->name2Id))
            return false;
    }
    for (int i = 0; i < def->lerpCount; ++i)
    {
        RagdollLerpBoneDef *entry = &def->lerpBones[i];
        entry->nameId = Scr_FindStringOfLength(SCRIPTINSTANCE_SERVER, entry->name, (int)strlen(entry->name) + 1);
        if (!entry->nameId)
            return false;
        // A pinned bone (time 0) keeps the parent it was given: its name is a
        // bone of the model, not one that starts a body, and searching for it
        // would keep the definition from ever resolving.
        if (entry->refBone == 0 && entry->time != 0)
        {
            int found = -1;
            for (int b = 0; b < def->boneCount && found < 0; ++b)
            {
                if (def->bones[b].name1Id == entry->nameId)
                    found = b;
            }
            if (found < 0)
                return false;
            entry->refBone = found;
        }
    }
    def->resolved = 1;
    return true;
}

void Ragdoll_InitOnce()
{
    static bool done;
    if (done)
        return;
    done = true;
    Ragdoll_ClearRecords();
    for (RagdollDef &def : ragdollDefs)
    {
        def.flag = 0;
        def.resolved = 0;
    }
}
