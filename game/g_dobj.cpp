// Entity display objects: rebuilt from the model and its attachments, their
// animation trees, skeletons once a skeleton frame and bone and tag queries.
#include "game/g_local.h"

#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/destructible/g_destructible.h"
#include "game/g_configstrings.h"
#include "game/g_frame.h"
#include "game/g_taglink.h"
#include "gameshared/gameshared.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
// Builds an entity's server-side display object from its models and answers bone and tag queries
// on it. G_DObjUpdate frees the old object, gathers a model list, creates the new object and
// refreshes the links of children. Queries find the object by entity number and pass through
// PoseBones, which poses the requested bones together with the bones they hang from, so a mask has
// to be complete before it gets there. World placements then combine the posed bone with the
// entity's current origin and angles.
enum
{
    SEAT_TAG_REACH = 500,   // how far along a seat tag's forward axis its point lies
};

bool IsVehicle(const GameEntity *ent)
{
    return ent->vehicle != nullptr;
}

// The state field that carries the model depends on the type: planes and vehicles use un3, the
// types above them index. Other types keep their state as it is.
void StoreModelIndexInState(GameEntity *ent)
{
    switch (ent->s.eType)
    {
    case ET_GENERAL:
    case ET_SCRIPTMOVER:
    case ET_MG42:
    case ET_ACTOR:
        ent->s.index = ent->model;
        break;
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        ent->s.un3 = ent->model;
        break;
    default:
        break;
    }
}

// The first four attachments of a script mover go to its clients.
void StoreMoverAttachments(GameEntity *ent)
{
    LerpEntityStateScriptMover &mover = ent->s.lerp.u.scriptMover;
    for (int i = 0; i < 4; ++i)
    {
        const int model = ent->attachModelNames[i];
        const ScrStringId tag = ent->attachTagNames[i];
        mover.attachModelIndex[i] = model;
        // Without both a model and a tag the index is 0, the slot that means none, and no tag is
        // looked up.
        mover.attachTagIndex[i] = model && tag ? G_TagIndex(Scr_StringFromId(tag, SCRIPTINSTANCE_SERVER)) : 0;
    }
}

void EntityMatrix(const GameEntity *ent, Matrix43 *out)
{
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    for (int i = 0; i < 3; ++i)
        out->row[i] = axis[i];
    out->row[3] = ent->currentOrigin;
}

// Poses the bones of a complete hierarchy mask: nothing when they are
// finished this frame, else the entity's bone controllers, then the skeleton.
void PoseBones(GameEntity *ent, DObj *obj, const uint32_t *mask)
{
    if (SV_DObjCreateSkelForBones(obj, mask))
        return;
    // The handler number is checked against the table's size before it is used as an index; a
    // handler without a controller goes straight to the skeleton.
    if (ent->handler < ENTITY_HANDLER_COUNT && entityHandlers[ent->handler].controller)
        entityHandlers[ent->handler].controller(ent, mask);
    DObjCalcSkeleton(obj, mask);
}
}   // namespace

void G_DObjUpdate(GameEntity *ent)
{
    G_DObjFree(ent);
    XModel *model = ent->model ? G_GetModel(ent->model) : nullptr;
    DObjModel list[DOBJ_MAX_SUBMODELS];
    int count = 0;
    if (model)
        list[count++] = {model, 0, 0};
    // A destructible's pieces give its models, piece 0 the body.
    count = G_DestructibleUpdateModels(ent, list, count);
    // Read back from the list, because a destructible's pieces can supply the body even when the
    // entity's own model gave none.
    model = count ? list[0].model : nullptr;
    if (!model)
    {
        if (IsVehicle(ent))
            VEH_UpdateVehicleDObj(ent);
        // Without an object no tag is found: children at tags are unlinked,
        // those at the origin keep their link.
        G_UpdateLinkBoneIndexes(ent, true);
        return;
    }
    StoreModelIndexInState(ent);

    // The first empty slot ends the attachments, whereas a slot whose model cannot be found is
    // only skipped. Both stay within DOBJ_MAX_SUBMODELS, which counts the body and the pieces
    // already listed.
    for (int i = 0; i < MAX_ATTACHED_MODELS && ent->attachModelNames[i] && count < DOBJ_MAX_SUBMODELS; ++i)
    {
        XModel *attached = G_GetModel(ent->attachModelNames[i]);
        if (!attached)
            continue;
        // The collision bit belongs to the attachment slot and not to the place in list: with
        // attachIgnoreCollision 0x4 slot 2 gets 1, even if an earlier slot was skipped.
        list[count++] = {attached, ent->attachTagNames[i], (uint8_t)((ent->attachIgnoreCollision >> i) & 1)};
    }
    if (ent->s.eType == ET_SCRIPTMOVER)
        StoreMoverAttachments(ent);

    Com_ServerDObjCreate(ent->s.number, list, (uint16_t)count, G_GetEntAnimTree(ent));
    if (IsVehicle(ent))
        VEH_UpdateVehicleDObj(ent);
    G_UpdateLinkBoneIndexes(ent, true);
}

void G_DObjFree(GameEntity *ent)
{
    Com_ServerDObjFree(ent->s.number);
}

// Actors and their corpses that are not of human kind leave at the first test with the entity's
// own tree, so the actor lookups further down see human kinds only.
XAnimTree *G_GetEntAnimTree(GameEntity *ent)
{
    const int type = ent->s.eType;
    if ((type == ET_ACTOR || type == ET_ACTOR_CORPSE) && !Actor_IsHumanKind(ent))
        return ent->animTree;
    if (type == ET_PLAYER || type == ET_PLAYER_CORPSE || type == ET_INVISIBLE)
    {
        // The place of the client in g_clients gives the number; an entity without a client falls
        // back to the number in its state, which is why the range is checked.
        const int clientNum = ent->client ? (int)(ent->client - g_clients) : ent->s.clientNum;
        if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
            return nullptr;
        return BG_GetServerClientInfo(clientNum)->pXAnimTree;
    }
    if (type == ET_ACTOR)
        return Actor_GetAnimTree(ent);
    if (type == ET_ACTOR_CORPSE)
        return Actor_GetCorpseSlotAnimTree(ent);
    return ent->animTree;
}

// Returns a tree only while the entity is in use and still has the expected type, so a stale
// number and type pair gives null. Unlike G_GetEntAnimTree it gives null for actors that are not
// of human kind.
XAnimTree *G_GetAnimTreeByType(int entityNumber, int eType)
{
    if (entityNumber < 0 || entityNumber >= level.num_entities || entityNumber >= MAX_GENTITIES)
        return nullptr;
    GameEntity *ent = &g_entities[entityNumber];
    if (!ent->inUse || ent->s.eType != eType)
        return nullptr;
    switch (eType)
    {
    case ET_SCRIPTMOVER:
        return ent->animTree;
    case ET_ACTOR:
        return Actor_IsHumanKind(ent) ? Actor_GetAnimTree(ent) : nullptr;
    case ET_ACTOR_CORPSE:
        return Actor_IsHumanKind(ent) ? Actor_GetCorpseSlotAnimTree(ent) : nullptr;
    default:
        return nullptr;
    }
}

void G_StartSkeletonFrame()
{
    SV_AdvanceSkeletonFrame();
}

void G_DObjControllers(GameEntity *ent, const uint32_t *partBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    // A bone is composed from the bones it hangs from.
    uint32_t mask[DOBJ_PART_WORDS];
    memcpy(mask, partBits, sizeof(mask));
    DObjCompleteHierarchyBits(obj, mask);
    PoseBones(ent, obj, mask);
}

void G_DObjCalcBone(GameEntity *ent, int bone)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || bone < 0 || bone >= obj->numBones)
        return;
    uint32_t mask[DOBJ_PART_WORDS];
    DObjGetHierarchyBits(obj, bone, mask);
    PoseBones(ent, obj, mask);
}

// The caller must pass the complete hierarchy mask of the bone; it goes to PoseBones as it is,
// while G_DObjControllers completes its mask first.
const BoneMatrix *G_DObjGetLocalBoneMatrixOfBits(GameEntity *ent, int bone, const uint32_t *hierarchyBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || bone < 0 || bone >= obj->numBones)
        return nullptr;
    PoseBones(ent, obj, hierarchyBits);
    // Looked up again: the entity's controller ran in between.
    obj = Com_GetServerDObj(ent->s.number);
    // A null matrix array means that the skeleton has no memory, so callers must be ready for null
    // even with a valid bone.
    if (!obj || bone >= obj->numBones || !obj->skel.mat)
        return nullptr;
    return &obj->skel.mat[bone];
}

const BoneMatrix *G_DObjGetLocalBoneMatrix(GameEntity *ent, int bone)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || bone < 0 || bone >= obj->numBones)
        return nullptr;
    uint32_t mask[DOBJ_PART_WORDS];
    DObjGetHierarchyBits(obj, bone, mask);
    return G_DObjGetLocalBoneMatrixOfBits(ent, bone, mask);
}

void G_DObjGetWorldBoneMatrix(GameEntity *ent, int bone, Matrix43 *out)
{
    Matrix43 entMat;
    EntityMatrix(ent, &entMat);
    const BoneMatrix *local = G_DObjGetLocalBoneMatrix(ent, bone);
    if (!local)
    {
        // No such bone, or no skeleton memory left this frame: the entity's own placement.
        *out = entMat;
        return;
    }
    Axis3 axis;
    BoneMatrix_ToAxis(axis, *local);
    Matrix43 boneMat;
    for (int i = 0; i < 3; ++i)
        boneMat.row[i] = axis[i];
    boneMat.row[3] = local->trans;
    // The bone's placement is relative to the entity, so it is applied first and the entity's
    // second.
    MatrixMultiply43(boneMat, entMat, *out);
}

void G_DObjGetWorldBonePos(GameEntity *ent, int bone, Vec3 *out)
{
    Matrix43 mat;
    G_DObjGetWorldBoneMatrix(ent, bone, &mat);
    *out = mat.row[3];
}

// Returns 0 and leaves out untouched when the tag is not found. Once it is found the result is 1,
// even if the bone could not be posed and out holds the entity's origin.
int G_DObjGetWorldTagPos(GameEntity *ent, ScrStringId tagName, Vec3 *out)
{
    const int bone = SV_DObjGetBoneIndex(ent, tagName);
    if (bone < 0)
        return 0;
    G_DObjGetWorldBonePos(ent, bone, out);
    return 1;
}

int G_GetVehicleSeatTagPoint(GameEntity *ent, int seat, Vec3 *out)
{
    if (!IsVehicle(ent))
        return 0;
    ScrStringId tag = 0;
    if (!VEH_GetSeatTag(ent, seat, &tag))
        return 0;
    const int bone = SV_DObjGetBoneIndex(ent, tag);
    if (bone < 0)
        return 0;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    uint32_t mask[DOBJ_PART_WORDS];
    DObjGetHierarchyBits(obj, bone, mask);
    // Poses the tag's bone and its parents before the matrix is read; row 0 of that matrix is the
    // forward axis along which the point is moved.
    G_DObjControllers(ent, mask);
    Matrix43 mat;
    G_DObjGetWorldBoneMatrix(ent, bone, &mat);
    *out = Vec3Mad(mat.row[3], (float)SEAT_TAG_REACH, mat.row[0]);
    return 1;
}
