// A player's two animation layers on the client: each follows the legs or
// torso animation number of the entity, blends into it over a time that
// depends on the animations, starts looping movement in step with the old
// one and plays at the speed the player really moves.
#include <math.h>

#include "animation/animation.h"
#include "core/core.h"
#include "gameshared/animscript/bg_animscript_play.h"
#include "gameshared/bg_player_anim.h"

namespace
{
enum
{
    EF_RESTART_DEATH = 0x10,   // a death animation starts over
    // How long after a legs stance change new blends on either layer are stretched.
    STANCE_TRANSITION_MS = 400,
};

bool TreeIsPlaying(const XAnimTree *tree, unsigned anim)
{
    return XAnimGetWeight(tree, anim) > 0.0f;
}

int TreeSetGoalWeight(DObj *obj, unsigned anim, float goal, float blendTime, float rate, bool restart)
{
    return XAnimSetGoalWeightKnob(obj, anim, goal, blendTime, rate, 0, restart);
}

// The tree keeps a node's rate with its goal weight: the weight is set again
// with the blend time that is left.
void TreeSetRate(DObj *obj, unsigned anim, float rate, float blendTime)
{
    XAnimSetGoalWeight(obj, anim, 1.0f, blendTime, rate, 0, 0, false);
}

float TreeLength(const XAnimTree *tree, unsigned anim)
{
    if (!tree || !XAnimIsPrimitive(tree->anims, anim))
        return 0.0f;
    return XAnimGetLength(tree->anims, anim);
}

// Stand-in until the tree answers whether two animations share a synchronisation group: none do.
bool TreeSynchronized(const XAnimTree *, unsigned, unsigned)
{
    return false;
}

void TreeClear(XAnimTree *tree)
{
    XAnimClearTreeGoalWeights(0, tree, 0.0f);
}

// Does no range check of its own; SetLerpFrameAnimation tests the index before calling. Number 0,
// with or without the toggle bit, means no animation.
const PlayerAnimEntry *EntryOf(int animNumber)
{
    const int anim = animNumber & ~ANIM_TOGGLEBIT;
    if (anim == 0)
        return nullptr;
    return &globalScriptData->animations[anim];
}

// Pointer arithmetic, so the entry must lie in globalScriptData's own animation array. Null maps
// back to 0, the inverse of EntryOf.
int AnimIndexOf(const PlayerAnimEntry *entry)
{
    return entry ? (int)(entry - globalScriptData->animations) : 0;
}

// Starts at 1 because index 0 stands for no animation, and ignores case. A missing name gives -1,
// which SetTorsoLayer filters out with its test for more than 0.
int FindAnimByName(const char *name)
{
    for (int i = 1; i < globalScriptData->numAnimations; ++i)
    {
        if (!I_stricmp(globalScriptData->animations[i].name, name))
            return i;
    }
    return -1;
}

DObj *PlayerDObj(const EntityState *es)
{
    return globalScriptData->callbacks.getDObj ? globalScriptData->callbacks.getDObj(es->number) : nullptr;
}

// The weights of the nodes that let the torso play over the legs.
void SetTorsoLayer(DObj *obj, bool torsoPlays, float blendTime)
{
    if (!obj)
        return;
    const int torso = FindAnimByName("torso");
    const int legs = FindAnimByName("legs");
    if (torso > 0)
        bgPlayerAnimTree.setGoalWeight(obj, (unsigned)torso, torsoPlays ? 1.0f : 0.0f, blendTime, 1.0f, false);
    // While the torso plays, the legs node keeps a weight of 0.01 instead of dropping to 0;
    // without a torso animation it takes the full weight again.
    if (legs > 0)
        bgPlayerAnimTree.setGoalWeight(obj, (unsigned)legs, torsoPlays ? 0.01f : 1.0f, blendTime, 1.0f, false);
}

// Gives a start position from 0 up to 1. A moving animation synchronized with the new one hands
// over its own position; otherwise the position comes from the game clock, shifted by the client
// number so that players who start together are out of step.
float StartPhase(const ClientInfo *ci, const PlayerAnimEntry *oldEntry, int anim)
{
    const int oldAnim = AnimIndexOf(oldEntry);
    if (oldEntry && oldEntry->moveSpeed != 0.0f &&
        bgPlayerAnimTree.synchronized(ci->pXAnimTree, (unsigned)oldAnim, (unsigned)anim))
        return bgPlayerAnimTree.getTime(ci->pXAnimTree, (unsigned)oldAnim);
    const float length = bgPlayerAnimTree.length(ci->pXAnimTree, (unsigned)anim);
    // The fallback of 1000 keeps the modulo below from dividing by zero when no length is known.
    // For a 1 second animation the loop is 1200 ms: at time 3000 that gives 0.5, client 2 adds
    // 0.72, and dropping the whole part of 1.22 leaves 0.22.
    const int loopMs = length > 0.0f ? 200 + (int)(length * 1000.0f) : 1000;
    float phase = (float)(globalScriptData->time % loopMs) / (float)loopMs + 0.36f * (float)ci->clientNum;
    phase -= floorf(phase);
    return phase;
}

// Records the new animation on the layer, works out the blend time, then tells the tree. The
// layer's fields are updated even when the player has no display object; only the tree calls are
// skipped.
void SetLerpFrameAnimation(ClientInfo *ci, ClientLerpFrame *lf, int newAnimation, bool isLegs, const EntityState *es)
{
    const int anim = newAnimation & ~ANIM_TOGGLEBIT;
    if (anim < 0 || anim >= globalScriptData->numAnimations)
        Com_Error(ERR_DROP, "Player animation index out of range (%i): %i", anim, globalScriptData->numAnimations);
    const PlayerAnimEntry *oldEntry = (const PlayerAnimEntry *)lf->animation;
    const int now = globalScriptData->time;
    const PlayerAnimEntry *entry = EntryOf(newAnimation);
    // The deadline is kept on the client, not the layer, so a torso change soon after the legs
    // change is stretched too. This relies on BG_RunPlayerAnimation handling the legs first.
    if (isLegs && oldEntry != nullptr)
    {
        const int oldAnim = AnimIndexOf(oldEntry);
        if (BG_IsCrouchingAnim(anim) != BG_IsCrouchingAnim(oldAnim) || BG_IsProneAnim(anim) != BG_IsProneAnim(oldAnim))
            ci->stanceTransitionTime = now + STANCE_TRANSITION_MS;
    }
    lf->animationNumber = newAnimation;
    lf->animation = (void *)entry;
    int blend = entry ? entry->blendTime : 200;
    // Legs with nothing to blend from snap into place; a torso without an old animation still
    // blends in over the legs.
    if (!oldEntry && isLegs)
        blend = 0;
    else
    {
        // An animation with its own blend time keeps it, and the minimum fills in for those
        // without one: 120 ms into movement, 250 from movement to standing still, 170 between
        // still ones.
        const bool oldMoves = oldEntry && oldEntry->moveSpeed != 0.0f;
        int minimum;
        if (!entry)
            minimum = oldMoves ? 250 : 170;
        else if (entry->blendTime < 1)
            minimum = entry->moveSpeed != 0.0f ? 120 : (oldMoves ? 250 : 170);
        else
            minimum = 0;
        // The rest of a stance change overrides shorter blends. Just after crouching, a 100 ms
        // blend becomes 400; a torso change 150 ms later still gets at least 250.
        if (minimum < ci->stanceTransitionTime - now)
            minimum = ci->stanceTransitionTime - now;
        if (blend < minimum)
            blend = minimum;
    }
    lf->blendTimeLeft = blend;
    const float blendSeconds = (float)blend * 0.001f;

    DObj *obj = PlayerDObj(es);
    // An ending torso animation hands the body back to the legs. Ending legs touch no tree weights
    // here.
    if (!entry)
    {
        if (!isLegs)
            SetTorsoLayer(obj, false, blendSeconds);
        return;
    }
    if ((entry->flags & ANIMFL_DEATH) && (entry->flags & ANIMFL_LOOPING))
        Com_Error(ERR_DROP, "death animation '%s' is looping", entry->name);
    if (obj)
    {
        if (entry->flags & ANIMFL_DEATH)
            bgPlayerAnimTree.setGoalWeight(obj, (unsigned)anim, 1.0f, blendSeconds, 1.0f,
                                           (es->lerp.eFlags & EF_RESTART_DEATH) != 0);
        else
        {
            bgPlayerAnimTree.setGoalWeight(obj, (unsigned)anim, 1.0f, blendSeconds, 1.0f, false);
            // Only looping movement gets a start position. It is set after the goal weight, on the
            // tree rather than the display object.
            if (entry->moveSpeed != 0.0f && (entry->flags & ANIMFL_LOOPING))
                bgPlayerAnimTree.setTime(ci->pXAnimTree, (unsigned)anim, StartPhase(ci, oldEntry, anim));
        }
    }
    if (!isLegs)
        SetTorsoLayer(obj, true, blendSeconds);
}

// Compares the entity's position with the last sample and divides the real speed by the speed the
// animation was made for. Moving 10 units in 50 ms is 200 units a second, so a moveSpeed of 160
// plays at 1.25.
void UpdateSpeedScale(ClientLerpFrame *lf, const EntityState *es)
{
    const PlayerAnimEntry *entry = (const PlayerAnimEntry *)lf->animation;
    if (!entry)
        return;
    const int now = globalScriptData->time;
    const float *pos = es->lerp.pos.trBase;
    // Without an earlier sample the rate is 1 and this position becomes the sample. When the clock
    // has not advanced, the old rate and sample stay, which also avoids dividing by zero seconds.
    if (entry->moveSpeed == 0.0f || lf->oldFrameSnapshotTime == 0 || now <= lf->oldFrameSnapshotTime)
    {
        if (entry->moveSpeed == 0.0f || lf->oldFrameSnapshotTime == 0)
        {
            lf->animSpeedScale = 1.0f;
            lf->oldFrameSnapshotTime = now;
            lf->oldFramePos = {pos[0], pos[1], pos[2]};
        }
        return;
    }
    const float seconds = (float)(now - lf->oldFrameSnapshotTime) * 0.001f;
    const float dx = pos[0] - lf->oldFramePos.x;
    const float dy = pos[1] - lf->oldFramePos.y;
    const float dz = pos[2] - lf->oldFramePos.z;
    // Climbing counts height alone, other movement ground distance alone, so walking up a slope
    // does not speed up the legs.
    const float distance = (entry->flags & ANIMFL_CLIMBING) ? fabsf(dz) : sqrtf(dx * dx + dy * dy);
    lf->animSpeedScale = BG_ClampAnimSpeedScale(distance / seconds / entry->moveSpeed, entry);
    lf->oldFrameSnapshotTime = now;
    lf->oldFramePos = {pos[0], pos[1], pos[2]};
}

void RunLerpFrame(ClientInfo *ci, ClientLerpFrame *lf, int newAnimation, bool isLegs, const EntityState *es)
{
    // The toggle bit is part of the comparison, so the same animation with the bit flipped counts
    // as a change and is set again.
    if (newAnimation != lf->animationNumber || (!lf->animation && (newAnimation & ~ANIM_TOGGLEBIT)))
        SetLerpFrameAnimation(ci, lf, newAnimation, isLegs, es);
    const PlayerAnimEntry *entry = (const PlayerAnimEntry *)lf->animation;
    if (!entry || entry->moveSpeed == 0.0f)
        return;
    UpdateSpeedScale(lf, es);
    DObj *obj = PlayerDObj(es);
    if (obj)
        bgPlayerAnimTree.setRate(obj, (unsigned)AnimIndexOf(entry), lf->animSpeedScale,
                                 (float)lf->blendTimeLeft * 0.001f);
}

// Empties a layer whose animation has lost its weight in the tree. Since the layer's number
// becomes 0, a RunLerpFrame that still asks for that animation sees a change and starts it again.
void ClearFinishedFrame(ClientInfo *ci, ClientLerpFrame *lf)
{
    const PlayerAnimEntry *entry = (const PlayerAnimEntry *)lf->animation;
    if (!entry || !ci->pXAnimTree)
        return;
    if (bgPlayerAnimTree.isPlaying(ci->pXAnimTree, (unsigned)AnimIndexOf(entry)))
        return;
    lf->animationNumber = 0;
    lf->animation = nullptr;
    lf->blendTimeLeft = 150;
}
}   // namespace

// Filled by position, so the order must match the fields of BgPlayerAnimTreeOps; setTime and
// getTime go straight to the animation library.
const BgPlayerAnimTreeOps bgPlayerAnimTreeDefault = {
    TreeIsPlaying, TreeSetGoalWeight, TreeSetRate, XAnimSetTime, XAnimGetTime, TreeSynchronized, TreeLength, TreeClear,
};
// The layers call through this writable copy, while the constant table above stays available to
// restore it.
BgPlayerAnimTreeOps bgPlayerAnimTree = bgPlayerAnimTreeDefault;

float BG_ClampAnimSpeedScale(float scale, const PlayerAnimEntry *entry)
{
    if (entry->flags & ANIMFL_SCRIPTEVENT)
        return 1.0f;
    const bool climbing = (entry->flags & ANIMFL_CLIMBING) != 0;
    // Slow movement still plays at a tenth of the speed, but a climber who has practically stopped
    // freezes in place.
    if (scale < 0.1f)
        return (climbing && scale < 0.01f) ? 0.0f : 0.1f;
    if (scale > 2.0f)
    {
        float cap;
        if (climbing)
            cap = 4.0f;
        else if (entry->moveSpeed > 150.0f)
            cap = 2.0f;
        else if (entry->moveSpeed < 20.0f)
            cap = 3.0f;
        else
            cap = 3.0f - (entry->moveSpeed - 20.0f) / 130.0f;
        if (scale > cap)
            scale = cap;
    }
    return scale;
}

// Runs one frame for a player. The frame time is stored first because BG_SwingAngles reads it from
// the shared record, and finished layers are emptied before the new animation numbers are
// compared. Without loaded animations nothing happens.
void BG_RunPlayerAnimation(ClientInfo *ci, int frameTime, EntityState *es)
{
    if (!globalScriptData || globalScriptData->numAnimations <= 0)
        return;
    globalScriptData->frametime = frameTime;
    BG_PlayerAngles(es, ci);
    BG_UpdateConditionsFromEntityState(es, ci);
    ClearFinishedFrame(ci, &ci->legs);
    ClearFinishedFrame(ci, &ci->torso);
    // With no torso animation left the flag is dropped, and dobjDirty makes BG_UpdatePlayerDObj
    // rebuild the models even though the weapon is unchanged.
    if (!ci->torso.animation && ci->leftHandGun)
    {
        ci->leftHandGun = 0;
        ci->dobjDirty = 1;
    }
    RunLerpFrame(ci, &ci->legs, es->un2.anim.legsAnim, true, es);
    RunLerpFrame(ci, &ci->torso, es->un2.anim.torsoAnim, false, es);
}
