// Models and animation: the display-object record and the operations that
// the core services, the asset database and the script machine use of it.
#pragma once

#include <stdint.h>

struct XModel;          // a model asset
struct XAnim;           // an animation list (a tree's entries)
struct XAnimParts;      // the data of one loaded animation

// An object's animation-tree record: the list it plays and, in the low 16
// bits of the second word, the index of its root information node.
struct XAnimTree
{
    XAnim *anims;
    uint32_t infoIndex;
};
static_assert(sizeof(XAnimTree) == 8, "XAnimTree layout");

enum
{
    DOBJ_MAX_SUBMODELS = 32,
    DOBJ_MAX_PARTS = 128,
    DOBJ_PART_WORDS = DOBJ_MAX_PARTS / 32,
};

enum DObjFlags
{
    DOBJ_FLAG_SERVER = 0x2,         // a server object
    DOBJ_FLAG_LOCAL_PLAYER = 0x4,   // the object of the local player's own entity
};

// Skeleton state: the part masks of the last pose.
struct DObjSkeleton
{
    uint32_t timeStamp;
    uint32_t partBits[3][DOBJ_PART_WORDS];
};

// A display object: the posed instance of an entity's models.
struct DObj
{
    XAnimTree *tree;
    uint16_t duplicateParts;
    uint16_t entnum;
    uint8_t duplicatePartsSize;
    uint8_t numModels;
    uint8_t numBones;
    uint8_t ownerClient;        // owning local client, 255 for a server object
    uint8_t flags;              // DObjFlags
    uint8_t pad[3];
    DObjSkeleton skel;
    uint32_t hidePartBits[DOBJ_PART_WORDS];
    XModel **models;
    uint8_t *modelFlags;
    float radius;
    uint16_t nameId;            // script string of the object's name, 0 for none
    uint16_t modelCount16;      // model count as created
};

// Builds the object in place (skeleton cleared, models' bones merged, tree
// attached); ownerClient becomes 255 and flags 0.
void DObjCreate(DObj *obj, XAnimTree *tree, XModel **models, int modelCount, uint16_t entnum);
void DObjFree(DObj *obj);
void DObjSaveModelList(DObj *obj);          // before an asset change
void DObjRebuildFromModelList(DObj *obj);   // after an asset change

// Animation-name table: index 0 stays the empty name.
void XAnim_ResetNameTable();
void XAnim_ReleaseEmptyName();

typedef void *(*XAnimAllocFn)(int size);

XAnim *XAnimCreateAnims(const char *treeName, int entryCount, XAnimAllocFn alloc);
void XAnimReleaseList(XAnim *anims);
void XAnimFreeInfo(XAnimTree *tree, unsigned infoIndex);
void XAnimBlend(XAnim *anims, unsigned entry, const char *name, unsigned firstChild, unsigned childCount,
                unsigned flags);
void XAnimCreate(XAnim *anims, const char *name, unsigned entry);
XAnimParts *XAnimFindData(const char *name, XAnimAllocFn alloc);
void XAnimSetupSync(XAnim *anims, unsigned entry);
const char *XAnimGetAnimDebugName(unsigned animIndex, const XAnim *anims);
void XAnimReleaseNames(XAnimParts *parts);
void XModelReleaseBoneNames(XModel *model);
void XModelUnload(XModel *model);           // releases the surfaces' device buffers
