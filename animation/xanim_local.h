// Anim trees: internals shared by the tree, weight, notetrack, blend and save
// code and their tests. Nodes come from one pool of 4096; index 0 heads the
// free list and means "none" in every link.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "animation/animation.h"

enum
{
    XANIM_INFO_COUNT = 4096,
    XANIM_CALC_BUFFER_BONES = 768,
    XANIM_BONE_HASH_SIZE = 256,
    // An animation bone the object lacks. It lies outside every bone index,
    // so that the last of 128 bones is animated like any other.
    XANIM_BONE_NONE = 255,
    XANIM_MAP_HEADER = 17,          // mask (16 bytes), then the bone count
    XANIM_CLIENT_NOTIFY_MAX = 512,
};

#define XANIM_WEIGHT_EPSILON 0.001f
#define XANIM_BLEND_FLOOR 1.0000001e-6f
#define XANIM_LAST_FRACTION 0.99999988f
#define XANIM_SERVER_STEP 0.05f

struct XAnimInfo
{
    uint16_t notifyChild;   // sync node: the anim whose notetracks drive it
    int16_t notifyIndex;    // next notetrack to test; -1 = search again
    uint16_t notifyName;    // script string, referenced; 0 none
    uint16_t notifyType;
    uint16_t prev;          // siblings in anim-index order; free list while free
    uint16_t next;
    uint16_t firstChild;
    uint16_t parent;
    uint16_t animIndex;
    uint16_t animToModel;   // script string of the bone map; 0 for a blend node
    union
    {
        XAnimParts *parts;
        struct
        {
            uint16_t flags;
            uint16_t firstChild;
        } blend;
    } u;
    // The state block, saved byte for byte.
    float time;
    float oldTime;
    int16_t cycleCount;
    int16_t oldCycleCount;
    float blendTime;
    float goalWeight;
    float weight;
    float rate;
    uint8_t weightSet;
    uint8_t pad[3];
};
static_assert(offsetof(XAnimInfo, time) == 24 && sizeof(XAnimInfo) == 56, "XAnimInfo layout");

enum { XANIM_STATE_SIZE = (int)(sizeof(XAnimInfo) - offsetof(XAnimInfo, time)) };
static_assert(XANIM_STATE_SIZE == 32, "XAnimInfo state block");

// One bone of a blend level; the same layout as the skeleton's BoneMatrix.
struct XAnimCalcBone
{
    float q[4];
    float t[3];
    float weight;
};
static_assert(sizeof(XAnimCalcBone) == sizeof(BoneMatrix), "XAnimCalcBone layout");

extern XAnimInfo g_xanimInfo[XANIM_INFO_COUNT];

inline XAnimInfo *XAnim_Info(unsigned index)
{
    return &g_xanimInfo[index];
}

inline unsigned XAnim_TreeRoot(const XAnimTree *tree)
{
    return tree ? (tree->infoIndex & 0xFFFF) : 0;
}

inline void XAnim_SetTreeRoot(XAnimTree *tree, unsigned root)
{
    tree->infoIndex = (tree->infoIndex & 0xFFFF0000u) | (root & 0xFFFF);
}

inline const XAnimEntry *XAnim_Entry(const XAnimTree *tree, unsigned animIndex)
{
    return &tree->anims->entries[animIndex];
}

inline bool XAnim_IsAnimNode(const XAnimTree *tree, const XAnimInfo *info)
{
    return XAnim_Entry(tree, info->animIndex)->isAnim != 0;
}

inline bool XAnim_IsSyncNode(const XAnimTree *tree, const XAnimInfo *info)
{
    return !XAnim_IsAnimNode(tree, info) && (info->u.blend.flags & (XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_NONLOOP));
}

inline bool XAnim_MaskBit(const uint32_t *mask, unsigned bone)
{
    return (mask[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

// The reciprocal square root estimate the blend and root-motion sums use:
// the bit-pattern guess refined by one Newton step. In line: the blend
// finishers call it for every bone.
inline float XAnim_RSqrt(float x)
{
    uint32_t bits;
    memcpy(&bits, &x, 4);
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    memcpy(&y, &bits, 4);
    return y * (1.5f - 0.5f * x * y * y);
}

// The weight generation (XAnimGetTreeGeneration): one stamp per node slot,
// read at a tree's root, each a value of one process-wide count that never
// repeats. Every write of a node's weights (weight, goal weight, blend time)
// or of the tree's nodes (added, removed, reloaded) stamps the root of the
// node's tree: before a node leaves its tree, after one joins it.
extern uint64_t g_xanimRootStamp[XANIM_INFO_COUNT];
void XAnim_NodeChanged(unsigned node);
void XAnim_TreeChanged(const XAnimTree *tree);

// Bone maps: mask, count, then one model bone per animation bone.
const uint8_t *XAnim_MapBytes(uint16_t animToModel);
uint16_t XAnim_CreateAnimToModel(const DObj *obj, const XAnimParts *parts);

// Nodes.
unsigned XAnim_AllocInfo(XAnimTree *tree, unsigned animIndex, unsigned parent, uint16_t animToModel, bool afterEquals);
unsigned XAnim_EnsureInfo(XAnimTree *tree, unsigned animIndex);
unsigned XAnim_CreateInfo(XAnimTree *tree, const DObj *obj, unsigned animIndex);
int XAnim_FreeInfoCount();

// Notify hooks of the script side: an entity notify with the mark's name as
// its one parameter, and a run of the waiting script threads between marks.
void XAnim_ServerNotify(const DObj *obj, uint16_t notifyName, uint16_t markName);
void XAnim_RunWaitingThreads();
uint16_t XAnim_EndString();

// Time update pieces shared with the notetrack code.
void XAnim_AdvanceTime(const XAnimInfo *info, bool looping, float delta, float *time, int *cycleCount);
