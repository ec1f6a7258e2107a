// An entity's link to a tag (or the origin) of a parent entity.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "script/script.h"

struct GameEntity;

struct TagLinkInfo
{
    GameEntity *parent;
    GameEntity *next;   // the next child of the same parent; the parent's tagChildren is the first
    ScrStringId name;   // the tag; 0 for the parent's origin
    int index;          // bone of the tag in the parent's display object; -1 for the origin
    Axis3 axis;         // the child's placement relative to the tag
    Vec3 origin;
    Axis3 animAxis;   // the placement while the child plays a scripted animation
    Vec3 animOrigin;
};
static_assert(sizeof(TagLinkInfo) == 112, "TagLinkInfo layout");

struct PlayerState;

// Links a child to a parent's tag (0: the parent's origin), first unlinking it
// from any parent. 0, leaving the child unlinked, when the parent has no
// display object or no such bone, or when the link would close a cycle.
int G_EntLinkTo(GameEntity *child, GameEntity *parent, ScrStringId tagName);
// G_EntLinkTo with the child right at the tag (identity axis, no offset) and
// the linked entity-state offsets written; 0 as G_EntLinkTo.
int G_EntLinkToTag(GameEntity *child, GameEntity *parent, ScrStringId tagName);
// Undoes a link keeping the entity's current world placement; nothing without one.
void G_EntUnlink(GameEntity *ent);
// For script movers and actors without a scripted animation: the link origin
// and axis (as angles) go into the trajectory deltas the clients read.
void G_SetLinkedEntityStateOffsets(GameEntity *ent);
// After the parent's display object changed: children linked to the origin
// get bone -1; with lookUp the others find their tag again or are unlinked.
void G_UpdateLinkBoneIndexes(GameEntity *parent, bool lookUp);
// The view-angle clamp of a linked player around the link angles; arcs are
// the lower and upper pitch limits, then the lower and upper yaw limits.
void G_SetViewAngleClampFromLink(PlayerState *ps, const float arcs[4], const Vec3 &angles);
// The ground tilt of a player from its reference entity (1023: none).
void G_CopyLinkedEntityAngles(PlayerState *ps, int groundRefEnt);
// World position of the centre of the entity's bounds (or of the given
// bounds), turned by its current angles.
void G_EntityBoundsCenter(const GameEntity *ent, const Vec3 &mins, const Vec3 &maxs, Vec3 *out);
void G_EntityCentroid(const GameEntity *ent, Vec3 *out);
// Drop error naming the tag, the entity and its first model when it has one.
[[noreturn]] void G_ReportMissingTag(GameEntity *ent, const char *tagName);

// Attached models: 1 when the model was attached at the tag (0: the list is full or the model has no slot).
int G_EntAttach(GameEntity *ent, const char *modelName, ScrStringId tagName, bool ignoreCollision);
// 1 when that model was found at that tag and removed; later slots move down.
int G_EntDetach(GameEntity *ent, const char *modelName, ScrStringId tagName);
void G_EntDetachAll(GameEntity *ent);

// ---------------------------------------------------------------------------
// Display objects of entities and the placement of linked entities
// (g_dobj.cpp, g_taglink_update.cpp). G_DObjUpdate is in g_spawn.h.

struct XAnimTree;
struct BoneMatrix;
void G_DObjFree(GameEntity *ent);
XAnimTree *G_GetEntAnimTree(GameEntity *ent);
XAnimTree *G_GetAnimTreeByType(int entityNumber, int eType);
// G_DObjControllers (the skeleton for a part mask) is in game.h.
// The next skeleton frame: every display object is posed afresh.
void G_StartSkeletonFrame();
void G_DObjCalcBone(GameEntity *ent, int bone);
const BoneMatrix *G_DObjGetLocalBoneMatrix(GameEntity *ent, int bone);
// The same, given the bone's hierarchy bits (DObjGetHierarchyBits of the
// entity's object, kept by a caller that asks every frame).
const BoneMatrix *G_DObjGetLocalBoneMatrixOfBits(GameEntity *ent, int bone, const uint32_t *hierarchyBits);
void G_DObjGetWorldBoneMatrix(GameEntity *ent, int bone, Matrix43 *out);
void G_DObjGetWorldBonePos(GameEntity *ent, int bone, Vec3 *out);
// G_DObjGetWorldTagPos (a tag's world position) is in game.h.
int G_GetVehicleSeatTagPoint(GameEntity *ent, int seat, Vec3 *out);
// The world matrix of the tag (or origin) a linked entity hangs at.
void G_GetTagLinkMatrix(GameEntity *ent, Matrix43 *out);
int G_EntLinkToWithOffset(GameEntity *child, GameEntity *parent, ScrStringId tagName, const Vec3 &originOffset,
                          const Vec3 &anglesOffset);
void G_CalcTagLinkOffset(GameEntity *ent, bool onlyRotation);
void G_UpdateTagLinkedEntity(GameEntity *ent);
void G_UpdateTagLinkedPlayer(GameEntity *ent);
// The linked entity's placement from its tag and offset. mode 0: origin and
// angles; 1: origin and the yaw only; 2: origin only.
void G_PlaceLinkedEntity(GameEntity *ent, int mode);
// Moves a box by the whole of velocity (the displacement of one call),
// sliding along what it hits: at most 5 traces, passing the entity given.
// True when something was hit; the velocity is what is left of it.
bool G_SlideMoveLinked(Vec3 *origin, Vec3 *velocity, const Vec3 &mins, const Vec3 &maxs, int passEntityNum, int mask);
// The same, stepping up at most 18 units onto walkable ground.
void G_StepSlideMoveLinked(Vec3 *origin, Vec3 *velocity, const Vec3 &mins, const Vec3 &maxs, int passEntityNum,
                           int mask);
