// Each actor slot's animation tree, and the weight changes the actor code
// makes on it itself: each one is printed for the entity that
// "g_dumpAnimsCommands" names, queued as an animation command for clients,
// then applied to the tree.
#include "ai/ai_actor_local.h"

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"

namespace
{
XAnimTree *s_slotTrees[AI_MAX_ACTORS];

int SlotOf(const Actor *actor)
{
    const ptrdiff_t slot = actor - g_actors;
    return actor && slot >= 0 && slot < AI_MAX_ACTORS ? (int)slot : -1;
}

// An animation the tree's list holds; the actor code takes prone and
// look-at animations from script, so an index is checked before use.
bool TreeHasAnim(const XAnimTree *tree, unsigned anim)
{
    return tree && tree->anims && anim < (unsigned)tree->anims->size;
}

// The display object playing the tree: the tree operations change the
// object's own tree, which is the actor's.
DObj *TreeObject(const Actor *actor, const XAnimTree *tree)
{
    if (!actor->ent)
        return nullptr;
    DObj *obj = Com_GetServerDObj(actor->ent->s.number);
    return obj && obj->tree == tree ? obj : nullptr;
}
}   // namespace

void Actor_AllocAnimTrees()
{
    XAnim *anims = g_scr_data.genericHumanTree;
    for (XAnimTree *&tree : s_slotTrees)
        tree = anims ? Com_AllocAnimTree(anims) : nullptr;
}

void Actor_SetSlotAnimTree(int slot, XAnimTree *tree)
{
    if (slot >= 0 && slot < AI_MAX_ACTORS)
        s_slotTrees[slot] = tree;
}

XAnimTree *Actor_GetAnimTreeForActor(const Actor *actor)
{
    const int slot = SlotOf(actor);
    return slot >= 0 ? s_slotTrees[slot] : nullptr;
}

XAnimTree *Actor_GetAnimTree(const GameEntity *ent)
{
    return ent && ent->actor ? Actor_GetAnimTreeForActor(ent->actor) : nullptr;
}

void Actor_SetAnimLimited(Actor *actor, XAnimTree *tree, unsigned anim, float goalWeight, float blendTime)
{
    if (!actor->ent || !TreeHasAnim(tree, anim))
        return;
    G_DumpAnimCommand("Actor SetAnim", actor->ent, tree, anim, -1, goalWeight, blendTime, 1.0f);
    G_StoreAnimCommand(anim, ANIMCMD_SET, actor->ent, tree, 0, goalWeight, blendTime, 1.0f, 0);
    if (DObj *obj = TreeObject(actor, tree))
        XAnimSetGoalWeightLimited(obj, anim, goalWeight, blendTime, 1.0f, 0, 0, false);
}

void Actor_SetAnim(Actor *actor, XAnimTree *tree, unsigned anim, float goalWeight, float blendTime, float rate)
{
    if (!actor->ent || !TreeHasAnim(tree, anim))
        return;
    G_DumpAnimCommand("Actor SetAnim", actor->ent, tree, anim, -1, goalWeight, blendTime, rate);
    G_StoreAnimCommand(anim, ANIMCMD_SET, actor->ent, tree, 0, goalWeight, blendTime, rate, ANIMCMD_FLAG_FULL);
    if (DObj *obj = TreeObject(actor, tree))
        XAnimSetGoalWeight(obj, anim, goalWeight, blendTime, rate, 0, 0, false);
}

void Actor_ClearAnim(Actor *actor, XAnimTree *tree, unsigned anim)
{
    if (!actor->ent || !TreeHasAnim(tree, anim))
        return;
    G_DumpAnimCommand("ClearAnim", actor->ent, tree, anim, -1, 0.0f, 0.0f, 1.0f);
    G_StoreAnimCommand(anim, ANIMCMD_CLEAR, actor->ent, tree, 0, 0.0f, 0.0f, 1.0f, 0);
    XAnimClearGoalWeight(tree, XAnimFindInfo(tree, anim, 0), 0.0f, false);
}

void Actor_ClearAnimStrict(Actor *actor, XAnimTree *tree, unsigned anim)
{
    if (!actor->ent || !TreeHasAnim(tree, anim))
        return;
    G_DumpAnimCommand("ClearAnimStrict", actor->ent, tree, anim, -1, 0.0f, 0.0f, 1.0f);
    G_StoreAnimCommand(anim, ANIMCMD_CLEAR_CHILDREN, actor->ent, tree, 0, 0.0f, 0.0f, 1.0f, 0);
    XAnimClearTreeGoalWeights(anim, tree, 0.0f);
}

bool Actor_IsHumanKind(const GameEntity *ent)
{
    if (ent->s.eType == ET_ACTOR_CORPSE)
        return ActorCorpse_IsHuman(ent);
    return ent->actor && ent->actor->type == 0;
}

XAnimTree *Actor_GetCorpseSlotAnimTree(const GameEntity *corpse)
{
    return ActorCorpse_GetAnimTree(corpse);
}
