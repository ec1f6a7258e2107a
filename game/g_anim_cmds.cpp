// Entity animation commands: the slots the snapshots carry to the clients.
// All searches are linear over the slots in index order, so that the first
// match is the oldest stored.
#include "game/g_anim_cmds.h"

#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "script/script.h"

// Keeps the anim-tree changes of entities in one shared slot array. G_StoreAnimCommand finds a
// slot, drops a set that repeats what already plays, lets a clear free the slots it supersedes,
// then writes the command with the entity's next sequence number. A cmdTime of 0 marks a slot
// free, and freeing touches no other field, so the old entity and animation of a free slot can
// still be matched. G_ExpireAnimCommands later frees the slots whose entity has lost its tree or
// whose animation no longer plays.
AnimCommand g_animCommands[MAX_ANIM_COMMANDS];
int g_animCommandSequence[1024];

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const float kWeightEpsilon = 0.001f;

bool IsSetClass(int type)
{
    return type == ANIMCMD_SET || type == ANIMCMD_SET_KNOB || type == ANIMCMD_SET_KNOB_ALL;
}

bool IsClearClass(int type)
{
    return type == ANIMCMD_CLEAR || type == ANIMCMD_CLEAR_CHILDREN;
}

float Clamp(float value, float bound)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value >= bound)
        return bound;
    return value;
}

// The new command's class decides the match: a set reuses a slot holding a set, a full clear takes
// whatever the animation has, and a children clear takes another children clear. A set therefore
// never overwrites a live clear of the same animation.
bool SlotMatches(const AnimCommand &slot, const AnimCommand &cmd)
{
    if (slot.entNum != cmd.entNum || slot.animIndex != cmd.animIndex)
        return false;
    if (IsSetClass(cmd.cmdType))
        return IsSetClass(slot.cmdType);
    if (cmd.cmdType == ANIMCMD_CLEAR)
        return true;
    return slot.cmdType == ANIMCMD_CLEAR_CHILDREN;
}

// A live match wins at once, then the last free slot that matches, then the first free slot; null
// means the array is full. With a free match in slot 3, an unrelated free slot 5 and a live match
// in slot 9, the result is 9; without slot 9 it is 3.
AnimCommand *G_FindAnimCommandSlot(const AnimCommand &cmd)
{
    AnimCommand *lastFreeMatch = nullptr;
    AnimCommand *firstFree = nullptr;
    for (AnimCommand &slot : g_animCommands)
    {
        if (SlotMatches(slot, cmd))
        {
            if (slot.cmdTime > 0)
                return &slot;
            lastFreeMatch = &slot;
        }
        else if (!slot.cmdTime && !firstFree)
        {
            firstFree = &slot;
        }
    }
    if (lastFreeMatch)
        return lastFreeMatch;
    return firstFree;
}

// Weight and rate compare with a tolerance, the blend time exactly: weights 0.50 and 0.51 are the
// same command, 0.50 and 0.52 are not. Flags, stamp and sequence number play no part.
bool G_AnimCommandsMatch(const AnimCommand &a, const AnimCommand &b)
{
    return a.animIndex == b.animIndex && fabsf(a.weight - b.weight) <= 0.015f && a.time == b.time &&
           a.cmdType == b.cmdType && a.entNum == b.entNum && a.rootAnimIndex == b.rootAnimIndex &&
           fabsf(a.rate - b.rate) <= 0.001f;
}

void G_CancelSupersededAnimCommands(const AnimCommand &cmd, const AnimCommand *chosen, const XAnimTree *tree)
{
    for (AnimCommand &slot : g_animCommands)
    {
        if (&slot == chosen || !slot.cmdTime || slot.entNum != cmd.entNum)
            continue;
        // On the same animation a full clear supersedes any slot, but a children clear only an
        // older children clear, so a set of the animation itself survives it. A full clear of
        // index 0 covers the entity's other slots even without a tree; other clears need the tree
        // to find descendants.
        bool superseded;
        if (slot.animIndex == cmd.animIndex)
            superseded = cmd.cmdType != ANIMCMD_CLEAR_CHILDREN || slot.cmdType == ANIMCMD_CLEAR_CHILDREN;
        else if (cmd.cmdType == ANIMCMD_CLEAR && cmd.animIndex == 0)
            superseded = true;
        else
            superseded = tree && XAnimIsAncestorOf(tree, (unsigned)cmd.animIndex, (unsigned)slot.animIndex);
        if (superseded)
            slot.cmdTime = 0;
    }
}
}   // namespace

void G_InitAnimCommands()
{
    memset(g_animCommands, 0, sizeof(g_animCommands));
    memset(g_animCommandSequence, 0, sizeof(g_animCommandSequence));
    level.animCommands = g_animCommands;
}

void G_StoreAnimCommand(unsigned animIndex, int cmdType, GameEntity *ent, const XAnimTree *tree, unsigned rootAnimIndex,
                        float weight, float time, float rate, int flags)
{
    AnimCommand cmd{};
    // The slot search reads just these three fields; the rest is filled in once a slot is known.
    cmd.cmdType = cmdType;
    cmd.entNum = ent->s.number;
    cmd.animIndex = (int)animIndex;
    AnimCommand *slot = G_FindAnimCommandSlot(cmd);
    if (!slot)
    {
        Com_Printf(CON_CHANNEL_ANIM, "G_StoreAnimCommand:  T-Pose potential. No available animation slots\n");
        return;
    }

    cmd.slotIndex = (int)(slot - g_animCommands);
    // At level time 0 the stamp becomes 50, because a cmdTime of 0 would leave the stored slot
    // marked free.
    cmd.cmdTime = level.time ? level.time : 50;
    cmd.rootAnimIndex = (int)rootAnimIndex;
    cmd.weight = Clamp(weight, 1.0f);
    cmd.time = Clamp(time, 1.5f);
    cmd.rate = Clamp(rate, 3.0f);

    // A repeated set is dropped if its weight is near zero, or if the tree has the animation and
    // it is not fading out. One that is fading out must be stored again to bring it back.
    if (slot->cmdTime && IsSetClass(cmdType) && G_AnimCommandsMatch(*slot, cmd) && !(flags & ANIMCMD_FLAG_RESTART))
    {
        if (cmd.weight <= kWeightEpsilon)
            return;
        const unsigned info = tree ? XAnimFindInfo(tree, animIndex, 0) : 0;
        if (info && !XAnimIsFadingOut(info))
            return;
    }
    if (IsClearClass(cmdType))
        G_CancelSupersededAnimCommands(cmd, slot, tree);

    cmd.flags = flags & 0xFF;
    const int entNum = cmd.entNum & (MAX_GENTITIES - 1);
    // The counter moves only for commands that are stored, so a dropped repeat leaves no gap; an
    // entity's first command after the reset gets 0.
    cmd.cmdSequence = g_animCommandSequence[entNum]++;
    *slot = cmd;
}

void G_ClearEntityAnimCommands(const GameEntity *ent)
{
    for (AnimCommand &slot : g_animCommands)
    {
        if (slot.entNum == ent->s.number)
            slot.cmdTime = 0;
    }
}

void G_ExpireAnimCommands()
{
    for (AnimCommand &slot : g_animCommands)
    {
        if (!slot.cmdTime || slot.cmdTime >= level.time)
            continue;
        GameEntity *ent = &g_entities[slot.entNum & (MAX_GENTITIES - 1)];
        const XAnimTree *tree = ent->inUse ? G_GetEntAnimTree(ent) : nullptr;
        if (!tree)
        {
            slot.cmdTime = 0;
            continue;
        }
        // A clear stored at 10000 is kept through 14999 and first examined at 15000. The tree test
        // above comes first, so a clear for an entity without a tree goes sooner.
        if (IsClearClass(slot.cmdType) && level.time - slot.cmdTime < ANIM_CLEAR_KEEP_MSEC)
            continue;
        const unsigned anim = (unsigned)slot.animIndex;
        // An animation that is off but has children keeps its slot.
        if (!XAnimFindInfo(tree, anim, 0) || (XAnimIsOff(tree, anim) && !XAnimHasChildren(tree, anim)))
            slot.cmdTime = 0;
    }
}

XAnimTree *GScr_GetEntAnimTree(GameEntity *ent)
{
    XAnimTree *tree = G_GetEntAnimTree(ent);
    if (tree)
        return tree;
    const char *classname = ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
    const char *typeName = G_EntityTypeCodeName(ent);
    Scr_Errorf(kInst, false, "entity of type '%s', classname '%s', origin (%f, %f, %f) does not have an animation tree",
               typeName, classname, ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
    // Reached when the script error returns, so callers must be ready for null.
    return nullptr;
}

void G_FlagAnimsChanged(GameEntity *ent)
{
    if (!(ent->flags & FL_ANIMS_RUN_BY_OWNER))
        ent->flags |= FL_ANIMS_CHANGED;
}

void G_DumpAnimCommand(const char *op, const GameEntity *ent, const XAnimTree *tree, unsigned anim, int root,
                       float weight, float time, float rate)
{
    // The dvar holds a single entity number, and commands of other entities print nothing.
    if (!gdvar.g_dumpAnimsCommands || gdvar.g_dumpAnimsCommands->current.integer != ent->s.number)
        return;
    const XAnim *anims = tree ? tree->anims : nullptr;
    const char *treeName = anims && anims->debugName ? anims->debugName : "";
    const char *animName = anims ? XAnimGetAnimDebugName(anim, anims) : "";
    const char *rootName = root >= 0 && anims ? XAnimGetAnimDebugName((unsigned)root, anims) : "none";
    Com_Printf(CON_CHANNEL_ANIM, "%s (tree=%s anim=%s root=%s weight=%f time=%f rate=%f level time=%d)\n", op, treeName,
               animName, rootName, weight, time, rate, level.time);
}
