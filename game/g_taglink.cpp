// Links of entities to a parent's tag or origin: making and undoing them,
// the offsets the clients read, keeping bone indexes in step with the
// parent's display object, the view clamp and ground tilt of linked players,
// and the missing-tag error.
#include "game/g_local.h"
#include "game/g_taglink.h"

#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_anim_cmds.h"
#include "game/spawn/g_simple_spawns.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
enum
{
    EF_LINKED = 0x80000,   // lerp.eFlags of a linked entity that is not a player
};

void MakeStationary(GameEntity *ent)
{
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.pos.trTime = 0;
    ent->s.lerp.pos.trDuration = 0;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    ent->s.lerp.apos.trTime = 0;
    ent->s.lerp.apos.trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        ent->s.lerp.pos.trBase[i] = ent->currentOrigin[i];
        ent->s.lerp.pos.trDelta[i] = 0.0f;
        ent->s.lerp.apos.trBase[i] = ent->currentAngles[i];
        ent->s.lerp.apos.trDelta[i] = 0.0f;
    }
}

void SetLinkedPlayerType(PlayerState *ps, bool linked)
{
    if (linked)
    {
        if (ps->pm_type == PM_NORMAL)
            ps->pm_type = PM_NORMAL_LINKED;
        else if (ps->pm_type == PM_DEAD)
            ps->pm_type = PM_DEAD_LINKED;
    }
    else
    {
        if (ps->pm_type == PM_NORMAL_LINKED)
            ps->pm_type = PM_NORMAL;
        else if (ps->pm_type == PM_DEAD_LINKED)
            ps->pm_type = PM_DEAD;
    }
}

// A child linked while it plays a scripted animation: the playback's frame,
// which was the world, becomes the tag's frame as it is now, so the child
// stays where the animation has it.
void SetAnimPlacementFromTag(GameEntity *child)
{
    Matrix43 tag;
    G_GetTagLinkMatrix(child, &tag);
    Matrix43 inverse;
    MatrixInverseOrthogonal43(tag, inverse);
    TagLinkInfo *link = child->tagInfo;
    for (int i = 0; i < 3; ++i)
        link->animAxis[i] = inverse.row[i];
    link->animOrigin = inverse.row[3];
}

// Undoing the link of a child that plays a scripted animation: the playback's
// placement is carried into the world by the link as it is now, so that the
// animation goes on where the child is.
void FoldAnimPlacementIntoWorld(GameEntity *ent)
{
    AnimScriptedState *state = static_cast<AnimScriptedState *>(ent->scriptedAnim);
    const TagLinkInfo *link = ent->tagInfo;
    Matrix43 anim;
    for (int i = 0; i < 3; ++i)
        anim.row[i] = link->animAxis[i];
    anim.row[3] = link->animOrigin;
    Matrix43 tag;
    G_GetTagLinkMatrix(ent, &tag);
    Matrix43 toWorld;
    MatrixMultiply43(anim, tag, toWorld);
    const Axis3 rotation = {{toWorld.row[0], toWorld.row[1], toWorld.row[2]}};
    state->origin = MatrixTransformVector43(state->origin, toWorld);
    state->originOffset = MatrixTransformVector(state->originOffset, rotation);
    Axis3 axis;
    MatrixMultiply(state->axis, rotation, axis);
    state->axis = axis;
}

// A script mover drawn from a model rather than a brush model: its clients
// place the model at the parent's tag themselves. Its model index is in
// s.index like a brush model's number, so the brush flag tells them apart.
bool IsScriptMoverModel(const GameEntity *ent)
{
    return ent->s.eType == ET_SCRIPTMOVER && !ent->bmodel;
}
}   // namespace

int G_EntLinkTo(GameEntity *child, GameEntity *parent, ScrStringId tagName)
{
    G_EntUnlink(child);

    int bone = -1;
    if (tagName)
    {
        bone = SV_DObjGetBoneIndex(parent, tagName);
        if (bone < 0)
            return 0;
    }
    // A parent chain that reaches the child would make every one of them
    // follow itself.
    for (GameEntity *up = parent; up; up = up->tagInfo ? up->tagInfo->parent : nullptr)
    {
        if (up == child)
            return 0;
    }

    TagLinkInfo *link = (TagLinkInfo *)MT_AllocBlock(sizeof(TagLinkInfo), SCRIPTINSTANCE_SERVER);
    memset(link, 0, sizeof(*link));
    link->parent = parent;
    link->name = tagName;
    if (tagName)
        Scr_AddRefToStringId(tagName, SCRIPTINSTANCE_SERVER);
    link->next = parent->tagChildren;
    link->index = bone;
    parent->tagChildren = child;
    child->tagInfo = link;
    if (child->scriptedAnim)
        SetAnimPlacementFromTag(child);

    if (child->client)
        SetLinkedPlayerType(&child->client->ps, true);
    else
        child->s.lerp.eFlags |= EF_LINKED;

    if (IsScriptMoverModel(child))
    {
        child->s.lerp.u.scriptMover.attachedEntNum = parent->s.number;
        child->s.lerp.u.scriptMover.attachedTagIndex = tagName ? G_TagIndex(Scr_StringFromId(tagName, 0)) : 0;
    }
    return 1;
}

void G_EntUnlink(GameEntity *ent)
{
    TagLinkInfo *link = ent->tagInfo;
    if (!link)
        return;
    if (ent->scriptedAnim)
        FoldAnimPlacementIntoWorld(ent);
    MakeStationary(ent);
    if (ent->client)
    {
        float view[3] = {ent->client->ps.viewangles[0], ent->client->ps.viewangles[1], 0.0f};
        G_SetClientViewAngles(ent, view);
    }
    else
    {
        ent->s.lerp.eFlags &= ~EF_LINKED;
    }

    GameEntity *parent = link->parent;
    for (GameEntity **slot = &parent->tagChildren; *slot; slot = &(*slot)->tagInfo->next)
    {
        if (*slot == ent)
        {
            *slot = link->next;
            break;
        }
    }
    if (ent->client)
        SetLinkedPlayerType(&ent->client->ps, false);
    if (link->name)
        Scr_ReleaseString(link->name, SCRIPTINSTANCE_SERVER);
    ent->tagInfo = nullptr;
    MT_Free(link, sizeof(TagLinkInfo), SCRIPTINSTANCE_SERVER);

    if (IsScriptMoverModel(ent))
    {
        ent->s.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
        ent->s.lerp.u.scriptMover.attachedTagIndex = 0;
    }
}

void G_SetLinkedEntityStateOffsets(GameEntity *ent)
{
    const TagLinkInfo *link = ent->tagInfo;
    if (!link || ent->scriptedAnim || (ent->s.eType != ET_SCRIPTMOVER && ent->s.eType != ET_ACTOR))
        return;
    Vec3 angles;
    AxisToAngles(link->axis, angles);
    for (int i = 0; i < 3; ++i)
    {
        ent->s.lerp.pos.trDelta[i] = link->origin[i];
        ent->s.lerp.apos.trDelta[i] = angles[i];
    }
}

void G_UpdateLinkBoneIndexes(GameEntity *parent, bool lookUp)
{
    GameEntity *child = parent->tagChildren;
    while (child)
    {
        TagLinkInfo *link = child->tagInfo;
        GameEntity *next = link->next;   // read first: an unlink frees the record
        if (!link->name)
        {
            link->index = -1;
        }
        else if (lookUp)
        {
            link->index = SV_DObjGetBoneIndex(parent, link->name);
            if (link->index < 0)
                G_EntUnlink(child);
        }
        child = next;
    }
}

int G_EntLinkToTag(GameEntity *child, GameEntity *parent, ScrStringId tagName)
{
    if (!G_EntLinkTo(child, parent, tagName))
        return 0;
    TagLinkInfo *link = child->tagInfo;
    link->axis[0] = Vec3{1.0f, 0.0f, 0.0f};
    link->axis[1] = Vec3{0.0f, 1.0f, 0.0f};
    link->axis[2] = Vec3{0.0f, 0.0f, 1.0f};
    link->origin = Vec3{0.0f, 0.0f, 0.0f};
    G_SetLinkedEntityStateOffsets(child);
    return 1;
}

void G_SetViewAngleClampFromLink(PlayerState *ps, const float arcs[4], const Vec3 &angles)
{
    for (int i = 0; i < 2; ++i)
    {
        const float lower = arcs[i * 2];
        const float upper = arcs[i * 2 + 1];
        const float range = (upper - lower) * 0.5f;
        ps->viewAngleClampBase[i] = AngleNormalize360(angles[i] + upper - range);
        ps->viewAngleClampRange[i] = range;
    }
}

void G_CopyLinkedEntityAngles(PlayerState *ps, int groundRefEnt)
{
    if (groundRefEnt == ENTITYNUM_NONE)
    {
        for (int i = 0; i < 3; ++i)
            ps->groundTiltAngles[i] = 0.0f;
        return;
    }
    if ((unsigned)groundRefEnt >= MAX_GENTITIES)
        return;
    const GameEntity *ref = &g_entities[groundRefEnt];
    if (!ref->inUse)
        return;
    for (int i = 0; i < 3; ++i)
        ps->groundTiltAngles[i] = ref->currentAngles[i];
}

void G_EntityBoundsCenter(const GameEntity *ent, const Vec3 &mins, const Vec3 &maxs, Vec3 *out)
{
    const Vec3 mid = Vec3Scale(Vec3Add(mins, maxs), 0.5f);
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    *out = Vec3Add(ent->currentOrigin, MatrixTransformVector(mid, axis));
}

void G_EntityCentroid(const GameEntity *ent, Vec3 *out)
{
    G_EntityBoundsCenter(ent, ent->mins, ent->maxs, out);
}

void G_ReportMissingTag(GameEntity *ent, const char *tagName)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    if (model)
        Com_Error(ERR_DROP, "Missing tag [%s] on entity [%d] (%s)\n", tagName, ent->s.number, model->name);
    Com_Error(ERR_DROP, "Missing tag [%s] on entity [%d]\n", tagName, ent->s.number);
}
