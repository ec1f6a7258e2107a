// Goal weights, rates and time: the setters that start, stop, cross-fade and
// restart animations, the weight update that moves weights toward their
// goals, and the time update that advances, wraps or clamps every playing
// animation, keeps sync groups in step, drives the notetrack checks and frees
// the nodes that faded out.
#include "animation/xanim_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "script/script.h"

// Setters record what each node of an animation tree should become, and two later passes carry it
// out. The public setters funnel into XAnim_SetGoal, which finds or creates the node and stores
// its goal weight, blend time, rate and notify. The weight pass spends the blend time and copies
// time into oldTime. The time pass then advances nodes from oldTime, reports notifies and frees
// faded nodes. So a weight pass belongs before the time pass of each new step. Nodes link to one
// another by index, with 0 meaning none.
void XAnim_QueueClear();
void XAnim_ProcessServerNotify(const DObj *obj, XAnimInfo *info, float newTime);
void XAnim_ProcessClientNotify(const XAnimTree *tree, XAnimInfo *info, float delta);
float XAnim_TimeToNextEvent(const DObj *obj, unsigned node, float step);

namespace
{
// Snapshot of a sync root's clock, handed down the tree by the weight update so that nodes which
// do not count can be set to their group's position.
struct XAnimTimeRecord
{
    float time;
    float oldTime;
    int16_t cycleCount;
    int16_t oldCycleCount;
};

void XAnim_DropNotify(XAnimInfo *info)
{
    // A nonzero notifyName holds one string reference. Zeroing the field after the release keeps a
    // second call from releasing it again.
    if (info->notifyName)
        Scr_ReleaseString(info->notifyName, 0);
    info->notifyName = 0;
    info->notifyIndex = -1;
}

bool XAnim_IsSyncRoot(const XAnimTree *tree, const XAnimInfo *info)
{
    return !XAnim_IsAnimNode(tree, info) && (info->u.blend.flags & XANIM_FLAG_SYNC_ROOT);
}

// The anim reached by descending through the child of highest goal weight.
unsigned XAnim_HighestGoalAnim(const XAnimTree *tree, unsigned node)
{
    for (;;)
    {
        const XAnimInfo *info = XAnim_Info(node);
        if (XAnim_IsAnimNode(tree, info))
            return info->animIndex;
        // The comparison is strict and starts from zero, so a child with goal 0 is not chosen and
        // the first of equals wins: goals 0.2, 0.7, 0.7 pick the second child. A blend with no
        // positive goal below it gives 0.
        unsigned best = 0;
        float bestGoal = 0.0f;
        for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        {
            if (XAnim_Info(c)->goalWeight > bestGoal)
            {
                bestGoal = XAnim_Info(c)->goalWeight;
                best = c;
            }
        }
        if (!best)
            return 0;
        node = best;
    }
}

// Writes goal, blend time, rate and notify into an existing node and replaces its previous notify.
// blendTime is the time left until the weight reaches its goal, in the units of the update step.
// Returns 0, or 2 when a sync node was given a notify but no playing child could be found to carry
// it; the goal is already in force by then.
int XAnim_SetGoalWeightInternal(const XAnimTree *tree, unsigned node, float goal, float blendTime, float rate,
                                uint16_t notifyName, uint16_t notifyType)
{
    XAnim_NodeChanged(node);
    XAnimInfo *info = XAnim_Info(node);
    XAnim_DropNotify(info);
    // The root of the tree is pinned to full weight and normal rate whatever the caller asks,
    // since its weight and rate act on everything below it.
    if (info->animIndex == 0)
    {
        goal = 1.0f;
        blendTime = 0.0f;
        rate = 1.0f;
    }
    if (blendTime == 0.0f)
    {
        info->weight = goal;
        info->blendTime = 0.0f;
        info->weightSet = 1;
    }
    else
    {
        // A node starting from nothing gets a tiny weight at once, because the time update treats
        // weight 0 as faded out and stops there. With a goal of 0 the product is 0 too and the
        // node stays silent.
        if (info->weight == 0.0f)
            info->weight = goal * XANIM_WEIGHT_EPSILON;
        float d = info->weight - goal;
        // The full blend time applies when the old goal and the current weight lie on the same
        // side of the new goal. With weight 0.2, old goal 0 and new goal 1, the product is -1 *
        // -0.8, above zero. Otherwise the running blend can only be shortened here, so repeating
        // the same goal every frame does not keep pushing its end away.
        if (d == 0.0f || (info->goalWeight - goal) * d > 0.0f)
            info->blendTime = blendTime;
        else if (blendTime < info->blendTime)
            info->blendTime = blendTime;
        if (goal != 0.0f)
        {
            // Share of the way still to go, used as a lower limit on the time left. Weight 0.5
            // toward goal 1 gives 0.5, so a blend time of 0.2 leaves at least 0.1 and the weight
            // does not jump.
            float f = goal >= info->weight ? (goal - info->weight) / goal : (info->weight - goal) / info->weight;
            if (info->blendTime < blendTime * f)
                info->blendTime = blendTime * f;
        }
    }
    info->goalWeight = goal;
    info->rate = rate;
    // The node takes its own reference here, which XAnim_DropNotify gives back later.
    if (notifyName)
        Scr_AddRefToStringId(notifyName, 0);
    info->notifyName = notifyName;
    info->notifyType = notifyType;
    info->notifyChild = 0;
    // The node of a sync group is not an anim itself, so the notify is tied to the anim below it
    // with the strongest goals. The children need their goals before this call.
    if (notifyName && XAnim_IsSyncNode(tree, info))
    {
        info->notifyChild = (uint16_t)XAnim_HighestGoalAnim(tree, node);
        if (!info->notifyChild)
            return 2;
    }
    return 0;
}

// A node is heard only if every blend above it has weight. Ancestors that were off or fading out
// are raised to 1, while those with a nonzero goal keep the weight and rate they were given.
void XAnim_RaiseAncestors(const XAnimTree *tree, unsigned node, float blendTime)
{
    for (unsigned a = XAnim_Info(node)->parent; a; a = XAnim_Info(a)->parent)
    {
        if (XAnim_Info(a)->goalWeight == 0.0f)
            XAnim_SetGoalWeightInternal(tree, a, 1.0f, blendTime, 1.0f, 0, 0);
    }
}

// Fades out every other child of the node's parent. It has to run before the node's own goal is
// written, because the fade is scaled by the weight the node has now.
void XAnim_FadeSiblings(const XAnimTree *tree, unsigned node, float goal, float blendTime)
{
    const XAnimInfo *info = XAnim_Info(node);
    if (!info->parent)
        return;
    (void)tree;
    XAnim_NodeChanged(node);
    unsigned first = XAnim_Info(info->parent)->firstChild;
    // The largest weight that has to move sets the length of the cross-fade. If the node goes from
    // 0.5 to 1 while a sibling stands at 0.5, m is 0.5 and a blend time of 0.2 becomes a fade of
    // 0.1.
    float m = goal > info->weight ? goal - info->weight : info->weight - goal;
    for (unsigned c = first; c; c = XAnim_Info(c)->next)
    {
        if (c != node && XAnim_Info(c)->weight > m)
            m = XAnim_Info(c)->weight;
    }
    float h = m * blendTime;
    for (unsigned c = first; c; c = XAnim_Info(c)->next)
    {
        if (c == node)
            continue;
        XAnimInfo *sibling = XAnim_Info(c);
        // A sibling that is already fading keeps its shorter remaining time; a new fade may hurry
        // it but not hold it up.
        if (sibling->goalWeight != 0.0f || h < sibling->blendTime)
            sibling->blendTime = h;
        sibling->goalWeight = 0.0f;
        if (h == 0.0f)
        {
            sibling->weight = 0.0f;
            sibling->weightSet = 1;
        }
        XAnim_DropNotify(sibling);
    }
}

// Rewinds the node and its whole subtree. Time and oldTime change together, so the next advance
// starts from zero.
void XAnim_ZeroTimes(unsigned node)
{
    XAnimInfo *info = XAnim_Info(node);
    info->time = info->oldTime = 0.0f;
    info->cycleCount = info->oldCycleCount = 0;
    info->notifyIndex = -1;
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        XAnim_ZeroTimes(c);
}

// A fresh copy of a node and its subtree, placed before the node among the
// parent's children of its anim index.
unsigned XAnim_CloneForRestart(XAnimTree *tree, unsigned node, unsigned parent, bool top)
{
    const XAnimInfo *src = XAnim_Info(node);
    // The copy needs its own reference to each string it shares with the source, since the two
    // nodes let go of them separately.
    if (src->animToModel)
        Scr_AddRefToStringId(src->animToModel, 0);
    unsigned copy = XAnim_AllocInfo(tree, src->animIndex, parent, src->animToModel, !top);
    XAnimInfo *c = XAnim_Info(copy);
    src = XAnim_Info(node);
    c->goalWeight = src->goalWeight;
    c->blendTime = src->blendTime;
    c->rate = src->rate;
    // The copy starts silent but keeps the goal and remaining blend time of its source, so it
    // fades in while the source fades out.
    c->weight = 0.0f;
    c->weightSet = 1;
    c->notifyName = src->notifyName;
    if (c->notifyName)
        Scr_AddRefToStringId(c->notifyName, 0);
    c->notifyType = src->notifyType;
    c->notifyChild = src->notifyChild;
    for (unsigned child = src->firstChild; child; child = XAnim_Info(child)->next)
        XAnim_CloneForRestart(tree, child, copy, false);
    return copy;
}

// Sends a node back to its start and returns the node to use from then on. An audible node with a
// blend time is replaced by a silent copy at time zero and faded out from where it stands;
// otherwise it is rewound in place.
unsigned XAnim_RestartNode(XAnimTree *tree, unsigned node, float blendTime)
{
    XAnimInfo *info = XAnim_Info(node);
    // A node at its very start has nothing to rewind, and copying it would only add a duplicate.
    if (info->time == 0.0f && info->cycleCount == 0)
        return node;
    // The node wrapped since oldCycleCount was last brought level, so it has just begun again by
    // itself.
    if (info->cycleCount != info->oldCycleCount)
        return node;
    if (blendTime != 0.0f && info->weight != 0.0f)
    {
        // The copy is taken first because clearing the goal wipes the goal weight and notify that
        // the copy has to inherit.
        unsigned copy = XAnim_CloneForRestart(tree, node, info->parent, true);
        XAnimClearGoalWeight(tree, node, blendTime, true);
        return copy;
    }
    XAnim_ZeroTimes(node);
    return node;
}

// Members of a sync group share one clock, so the nearest sync root at or above the node is
// restarted as a whole. Without one, a single anim restarts alone, and a plain blend node is
// returned untouched.
unsigned XAnim_Restart(XAnimTree *tree, unsigned node, float blendTime)
{
    for (unsigned a = node; a; a = XAnim_Info(a)->parent)
    {
        if (XAnim_IsSyncRoot(tree, XAnim_Info(a)))
        {
            unsigned anim = XAnim_Info(node)->animIndex;
            XAnim_RestartNode(tree, a, blendTime);
            // The group may have been replaced by a copy, which makes the old node index stale;
            // the anim is looked up afresh.
            return XAnimFindInfo(tree, anim, 0);
        }
    }
    if (XAnim_IsAnimNode(tree, XAnim_Info(node)))
        return XAnim_RestartNode(tree, node, blendTime);
    return node;
}

// Common path of the setters. With limited set, ancestors are left alone and a zero goal creates
// no node; with knob set, the siblings are faded out. The order matters: a restart can change
// which node is meant, and the siblings are measured before the node's own weight is touched.
int XAnim_SetGoal(DObj *obj, unsigned anim, float goal, float blendTime, float rate, uint16_t notifyName,
                  uint16_t notifyType, bool restart, bool limited, bool knob)
{
    XAnimTree *tree = obj->tree;
    if (goal < XANIM_WEIGHT_EPSILON)
        goal = 0.0f;
    unsigned node = XAnimFindInfo(tree, anim, 0);
    if (restart && node)
        node = XAnim_Restart(tree, node, blendTime);
    if (!node)
    {
        if (limited && goal == 0.0f)
            return 0;
        node = XAnim_CreateInfo(tree, obj, anim);
    }
    if (knob)
        XAnim_FadeSiblings(tree, node, goal, blendTime);
    int result = XAnim_SetGoalWeightInternal(tree, node, goal, blendTime, rate, notifyName, notifyType);
    if (!limited)
        XAnim_RaiseAncestors(tree, node, blendTime);
    return result;
}

// Makes anim the one playing below rootAnim by applying the knob at each level between them. With
// parents 7, 3, 1 and rootAnim 1, entry 7 gets the goal and entry 3 gets goal 1, each fading its
// siblings. Returns 1 if the climb passes entry 0 without meeting rootAnim; the levels climbed
// have been changed by then.
int XAnim_SetKnobAll(DObj *obj, unsigned anim, unsigned rootAnim, float goal, float blendTime, float rate,
                     uint16_t notifyName, uint16_t notifyType, bool restart, bool raise)
{
    int result = XAnim_SetGoal(obj, anim, goal, blendTime, rate, notifyName, notifyType, restart, true, true);
    const XAnim *anims = obj->tree->anims;
    for (unsigned a = anim; a != rootAnim;)
    {
        if (a == 0)
            return 1;
        a = anims->entries[a].parent;
        if (a == rootAnim)
            break;
        XAnim_SetGoal(obj, a, 1.0f, blendTime, 1.0f, 0, 0, restart, !raise, true);
    }
    return result;
}

// Speed of a subtree in cycles per second: the mean of the children's rate times frequency,
// weighted by their weights. Weights 0.75 and 0.25 with speeds 0.5 and 2 give 0.875. Children with
// no weight or no frequency stay out of both sums, so they do not slow the rest. The node's own
// rate is left for the caller to apply.
float XAnim_AverageFrequency(const XAnimTree *tree, unsigned node)
{
    const XAnimInfo *info = XAnim_Info(node);
    if (XAnim_IsAnimNode(tree, info))
        return info->u.parts ? info->u.parts->frequency : 0.0f;
    float sum = 0.0f, weights = 0.0f;
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
    {
        const XAnimInfo *child = XAnim_Info(c);
        if (child->weight == 0.0f)
            continue;
        float frequency = XAnim_AverageFrequency(tree, c);
        if (frequency == 0.0f)
            continue;
        sum += child->rate * frequency * child->weight;
        weights += child->weight;
    }
    return weights != 0.0f ? sum / weights : 0.0f;
}

// Moves the weights of a subtree one step and returns whether the node has weight and something
// timed to play. weightFlag is false under a parent without weight; blends there finish at once,
// as nobody can hear them. record is the clock of the enclosing sync root, or zeros outside a
// group.
bool XAnim_UpdateInfoWeights(XAnimTree *tree, unsigned node, const XAnimTimeRecord &record, float step,
                             bool weightFlag)
{
    XAnimInfo *info = XAnim_Info(node);
    const float weightWas = info->weight, blendWas = info->blendTime;
    if (weightFlag && step < info->blendTime)
    {
        // Dividing by the time left keeps the blend linear. From 0 to 1 with 0.2 left, a step of
        // 0.05 adds 0.25 and leaves 0.15; the next adds 0.75 / 0.15 * 0.05, again 0.25.
        info->weight += (info->goalWeight - info->weight) / info->blendTime * step;
        if (info->weight < XANIM_BLEND_FLOOR)
            info->weight = info->goalWeight * XANIM_WEIGHT_EPSILON;
        info->blendTime -= step;
    }
    else
    {
        info->blendTime = 0.0f;
        info->weight = info->goalWeight;
    }
    // Only a weight that moved counts: a settled tree keeps its generation.
    if (memcmp(&weightWas, &info->weight, sizeof(float)) != 0 ||
        memcmp(&blendWas, &info->blendTime, sizeof(float)) != 0)
        XAnim_TreeChanged(tree);
    bool hasWeight = weightFlag && info->weight != 0.0f;
    info->weightSet = 0;
    bool timed = false;
    if (XAnim_IsAnimNode(tree, info))
        timed = info->u.parts && info->u.parts->frequency != 0.0f;
    else
    {
        // Copied before the children are visited, so they all see the same clock for the group.
        XAnimTimeRecord own = {info->time, info->oldTime, info->cycleCount, info->oldCycleCount};
        const XAnimTimeRecord &passed = XAnim_IsSyncRoot(tree, info) ? own : record;
        for (unsigned c = info->firstChild; c;)
        {
            unsigned next = XAnim_Info(c)->next;
            if (XAnim_UpdateInfoWeights(tree, c, passed, step, hasWeight))
                timed = true;
            c = next;
        }
    }
    info = XAnim_Info(node);
    bool counts = hasWeight && timed;
    // A node that plays nothing must not keep a stale position. A sync root is rewound with its
    // group; another node takes its group's time, so that it comes back in step, or zero outside a
    // group.
    if (!counts)
    {
        if (XAnim_IsSyncRoot(tree, info))
            XAnim_RestartNode(tree, node, 0.0f);
        else if (info->time != record.time || info->cycleCount != record.cycleCount)
        {
            info->time = record.time;
            info->cycleCount = record.cycleCount;
            info->notifyIndex = -1;
        }
    }
    // Marks the start of the coming step. Every advance is counted from oldTime, which is why the
    // same step can be run in several parts.
    info->oldTime = info->time;
    info->oldCycleCount = info->cycleCount;
    return counts;
}

// Frees the faded nodes of a subtree. keep turns false at the first weightless node on the way
// down and stays so beneath it. Children go first, so a blend emptied by this pass can be freed in
// the same pass.
void XAnim_ClearZeroWeight(XAnimTree *tree, unsigned node, bool keep)
{
    XAnimInfo *info = XAnim_Info(node);
    if (info->weight == 0.0f)
        keep = false;
    for (unsigned c = info->firstChild; c;)
    {
        unsigned next = XAnim_Info(c)->next;
        XAnim_ClearZeroWeight(tree, c, keep);
        c = next;
    }
    info = XAnim_Info(node);
    // A node with a nonzero goal survives even at weight 0, because it is still due to fade in.
    if (!info->firstChild && !keep && info->goalWeight == 0.0f)
        XAnimFreeInfo(tree, node);
}

// Puts a member of a sync group, and everything below it, on the clock of the group's root.
void XAnim_SyncChildTime(DObj *obj, unsigned node, const XAnimInfo *sync, float delta, int flags)
{
    XAnimTree *tree = obj->tree;
    XAnimInfo *info = XAnim_Info(node);
    if (info->weight == 0.0f)
    {
        XAnim_ClearZeroWeight(tree, node, true);
        return;
    }
    // A node that is fading out keeps moving but reports no notifies, and neither does anything
    // below it.
    if (info->goalWeight == 0.0f)
        flags = 0;
    // A member that joined late has a different start of step. It is aligned first, so the notify
    // check covers the same span as the rest of the group.
    if (info->oldTime != sync->oldTime || info->oldCycleCount != sync->oldCycleCount)
    {
        info->time = info->oldTime = sync->oldTime;
        info->cycleCount = info->oldCycleCount = sync->oldCycleCount;
    }
    // The server check takes the new time as an argument and so runs while the node still holds
    // the old one; the client check runs after the move.
    if (flags & XANIM_UPDATE_SERVER_NOTIFY)
        XAnim_ProcessServerNotify(obj, info, sync->time);
    info = XAnim_Info(node);
    info->time = sync->time;
    info->cycleCount = sync->cycleCount;
    info->notifyIndex = -1;
    if (flags & XANIM_UPDATE_CLIENT_NOTIFY)
        XAnim_ProcessClientNotify(tree, info, delta);
    for (unsigned c = info->firstChild; c;)
    {
        unsigned next = XAnim_Info(c)->next;
        XAnim_SyncChildTime(obj, c, sync, delta, flags);
        c = next;
    }
}

// Advances a node from its old time; false when the node already stands
// further on (a step run again after an early stop).
bool XAnim_AdvanceNode(DObj *obj, unsigned node, bool looping, float delta, int flags)
{
    XAnimInfo *info = XAnim_Info(node);
    float t;
    int c;
    XAnim_AdvanceTime(info, looping, delta, &t, &c);
    // Compares whole positions, cycles plus fraction. Standing at 0.6 against a new 0.4 in the
    // same cycle is further on and stops here; standing at 0.9 against 0.1 one cycle later gives
    // 0.8 > 1, which is false, so the node advances.
    if (info->time - t > (float)(c - info->cycleCount))
        return false;
    if (flags & XANIM_UPDATE_SERVER_NOTIFY)
        XAnim_ProcessServerNotify(obj, info, t);
    info = XAnim_Info(node);
    info->time = t;
    info->cycleCount = (int16_t)c;
    info->notifyIndex = -1;
    if (flags & XANIM_UPDATE_CLIENT_NOTIFY)
        XAnim_ProcessClientNotify(obj->tree, info, delta);
    return true;
}

XAnimTimeRecord XAnim_ZeroRecord()
{
    XAnimTimeRecord record = {0.0f, 0.0f, 0, 0};
    return record;
}
} // namespace

// Works out a new position without touching the node. When looping, oldTime 0.75 plus 1.5 gives
// 2.25, so time 0.25 and two more cycles. Otherwise the end takes two steps: the time first stops
// at XANIM_LAST_FRACTION, and reaches 1 only in a step that starts from there or later.
void XAnim_AdvanceTime(const XAnimInfo *info, bool looping, float delta, float *time, int *cycleCount)
{
    float t = info->oldTime + delta;
    int c = info->oldCycleCount;
    if (t >= 1.0f)
    {
        if (looping)
        {
            // Whole cycles at once (exact for the float values involved); a
            // time past any sensible count of cycles, as a damaged save may
            // hold, starts over instead of counting forever.
            float whole = floorf(t);
            if (whole < 32768.0f)
            {
                t -= whole;
                c += (int)whole;
            }
            else
                t = 0.0f;
        }
        else
            t = info->oldTime >= XANIM_LAST_FRACTION ? 1.0f : XANIM_LAST_FRACTION;
    }
    *time = t;
    *cycleCount = c;
}

// Sets one anim and wakes its silent ancestors, leaving its siblings as they are.
int XAnimSetGoalWeight(DObj *obj, unsigned anim, float goal, float blendTime, float rate, uint16_t notifyName,
                       uint16_t notifyType, bool restart)
{
    return XAnim_SetGoal(obj, anim, goal, blendTime, rate, notifyName, notifyType, restart, false, false);
}

// Touches only the anim's own weight; it is not heard until the blends above it have weight as
// well.
int XAnimSetGoalWeightLimited(DObj *obj, unsigned anim, float goal, float blendTime, float rate,
                              uint16_t notifyName, uint16_t notifyType, bool restart)
{
    return XAnim_SetGoal(obj, anim, goal, blendTime, rate, notifyName, notifyType, restart, true, false);
}

int XAnimSetGoalWeightKnob(DObj *obj, unsigned anim, float goal, float blendTime, float rate, uint16_t notifyName,
                           bool restart)
{
    return XAnim_SetGoal(obj, anim, goal, blendTime, rate, notifyName, 0, restart, false, true);
}

int XAnimSetGoalWeightKnobLimited(DObj *obj, unsigned anim, float goal, float blendTime, float rate,
                                  uint16_t notifyName, uint16_t notifyType, bool restart)
{
    return XAnim_SetGoal(obj, anim, goal, blendTime, rate, notifyName, notifyType, restart, true, true);
}

int XAnimSetGoalWeightKnobAll(DObj *obj, unsigned anim, unsigned rootAnim, float goal, float blendTime, float rate,
                              uint16_t notifyName, uint16_t notifyType, bool restart)
{
    return XAnim_SetKnobAll(obj, anim, rootAnim, goal, blendTime, rate, notifyName, notifyType, restart, true);
}

// Differs from the unlimited form in that blends at or above rootAnim are not raised.
int XAnimSetGoalWeightKnobAllLimited(DObj *obj, unsigned anim, unsigned rootAnim, float goal, float blendTime,
                                     float rate, uint16_t notifyName, uint16_t notifyType, bool restart)
{
    return XAnim_SetKnobAll(obj, anim, rootAnim, goal, blendTime, rate, notifyName, notifyType, restart, false);
}

// Fades out a node and its subtree. A node already on its way out only has its fade shortened,
// unless force makes it take blendTime even if that is longer. A node of 0 is accepted, so callers
// can pass a failed lookup straight in.
void XAnimClearGoalWeight(XAnimTree *tree, unsigned node, float blendTime, bool force)
{
    if (!node)
        return;
    XAnim_NodeChanged(node);
    XAnimInfo *info = XAnim_Info(node);
    if (info->goalWeight != 0.0f || force || blendTime < info->blendTime)
        info->blendTime = blendTime;
    info->goalWeight = 0.0f;
    if (blendTime == 0.0f)
    {
        info->weight = 0.0f;
        info->weightSet = 1;
    }
    XAnim_DropNotify(info);
    unsigned previous = 0;
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
    {
        // A restarted copy sits just before the node it replaced, so a neighbour with the same
        // anim index is the older one. It is not forced, and an old fade with 0.05 left is not
        // stretched to 0.2.
        bool older = previous && XAnim_Info(previous)->animIndex == XAnim_Info(c)->animIndex;
        XAnimClearGoalWeight(tree, c, blendTime, force && !older);
        previous = c;
    }
}

void XAnimClearGoalWeightByIndex(XAnimTree *tree, unsigned anim, float blendTime)
{
    XAnimClearGoalWeight(tree, XAnimFindInfo(tree, anim, 0), blendTime, false);
}

// Clears what plays below a blend entry but not the entry's own weight. Children have consecutive
// indices: firstChild 12 with three children covers 12, 13 and 14. An anim entry has no children
// to clear.
void XAnimClearTreeGoalWeights(unsigned entry, XAnimTree *tree, float blendTime)
{
    const XAnimEntry &e = tree->anims->entries[entry];
    if (e.isAnim)
        return;
    for (unsigned i = 0; i < e.numChildren; ++i)
        XAnimClearGoalWeight(tree, XAnimFindInfo(tree, e.u.blend.firstChild + i, 0), blendTime, false);
}

void XAnimSetTime(XAnimTree *tree, unsigned anim, float time)
{
    unsigned node = XAnimFindInfo(tree, anim, 0);
    if (!node)
        return;
    XAnimInfo *info = XAnim_Info(node);
    // oldTime moves too; otherwise the next advance would count from the earlier position. Only
    // this node is set, not its children.
    info->time = info->oldTime = time;
    info->cycleCount = info->oldCycleCount = 0;
    info->notifyIndex = -1;
}

void XAnimStartAtMsec(DObj *obj, unsigned anim, int msec)
{
    unsigned node = XAnimFindInfo(obj->tree, anim, 0);
    if (!node)
        return;
    XAnimInfo *info = XAnim_Info(node);
    if (info->time != 0.0f)
        return;
    // Converts milliseconds to a fraction of the cycle: frequency 0.5, 500 ms and rate 1 give
    // 0.25. For a blend the frequency comes from children that have weight, so their weights must
    // be set first. The limit of 0.999 keeps the start short of the end.
    float t = XAnim_AverageFrequency(obj->tree, node) * (float)msec * 0.001f * info->rate;
    if (t < 0.0f)
        t = 0.0f;
    if (t > 0.999f)
        t = 0.999f;
    info->time = info->oldTime = t;
}

float XAnimGetAverageRateFrequency(const XAnimTree *tree, unsigned node)
{
    return node ? XAnim_AverageFrequency(tree, node) : 0.0f;
}

// Advances a subtree by step and frees what has faded out. An anim moves by its own frequency, a
// sync group moves as one at its average frequency, and a plain blend only scales the step by its
// rate, so that rate 2 turns 0.05 into 0.1 for its children.
void XAnimUpdateTimeAndNotetrack(DObj *obj, unsigned node, float step, int flags)
{
    XAnimTree *tree = obj->tree;
    XAnimInfo *info = XAnim_Info(node);
    if (info->weight == 0.0f)
    {
        XAnim_ClearZeroWeight(tree, node, true);
        return;
    }
    if (info->goalWeight == 0.0f)
        flags = 0;
    if (XAnim_IsAnimNode(tree, info))
    {
        const XAnimParts *parts = info->u.parts;
        float delta = parts ? info->rate * parts->frequency * step : 0.0f;
        if (delta != 0.0f)
            XAnim_AdvanceNode(obj, node, parts->looping != 0, delta, flags);
        return;
    }
    if (XAnim_IsSyncNode(tree, info))
    {
        float delta = XAnim_AverageFrequency(tree, node) * info->rate * step;
        if (delta != 0.0f)
        {
            bool looping = !(info->u.blend.flags & XANIM_FLAG_SYNC_NONLOOP);
            if (XAnim_AdvanceNode(obj, node, looping, delta, flags))
            {
                info = XAnim_Info(node);
                for (unsigned c = info->firstChild; c;)
                {
                    // Read before the call, since the child may be freed during it.
                    unsigned next = XAnim_Info(c)->next;
                    XAnim_SyncChildTime(obj, c, XAnim_Info(node), delta, flags);
                    c = next;
                }
            }
            return;
        }
    }
    else
    {
        float childStep = info->rate * step;
        if (childStep != 0.0f)
        {
            for (unsigned c = info->firstChild; c;)
            {
                unsigned next = XAnim_Info(c)->next;
                XAnimUpdateTimeAndNotetrack(obj, c, childStep, flags);
                c = next;
            }
            return;
        }
    }
    // Reached when a blend stands still. Its weightless descendants still have to be freed, as no
    // advance visits them.
    XAnim_ClearZeroWeight(tree, node, true);
}

// Runs the time update for one server step and returns 1 when it stopped early at a notetrack and
// must be called again. It does not update weights, so oldTime stays put between the calls and
// each stretch is measured from the same start.
int XAnimUpdateServerFrame(DObj *obj, bool stopAtNotetrack)
{
    XAnim_QueueClear();
    unsigned root = obj && obj->tree ? XAnim_TreeRoot(obj->tree) : 0;
    if (!root)
        return 0;
    if (!stopAtNotetrack)
    {
        XAnimUpdateTimeAndNotetrack(obj, root, XANIM_SERVER_STEP, 0);
        return 0;
    }
    float f = XAnim_TimeToNextEvent(obj, root, XANIM_SERVER_STEP);
    // f is the part of the step before the next event, and the extra millisecond carries the time
    // just past it. If the step were 0.05, f = 0.4 would give 0.021.
    float s = f * XANIM_SERVER_STEP + 0.001f;
    if (f < 1.0f && s <= XANIM_SERVER_STEP)
    {
        XAnimUpdateTimeAndNotetrack(obj, root, s, XANIM_UPDATE_SERVER_NOTIFY | XANIM_UPDATE_CLIENT_NOTIFY);
        // The caller steps again while this returns 1. At a rate so slow
        // that the extra millisecond moves no time past the mark (a level
        // script may set any rate), the next stop would come out at this
        // same place for ever: the rest of the step goes now instead.
        root = obj->tree ? XAnim_TreeRoot(obj->tree) : 0;
        if (!root)
            return 1;
        const float next = XAnim_TimeToNextEvent(obj, root, XANIM_SERVER_STEP);
        if (!(next < 1.0f && next * XANIM_SERVER_STEP + 0.001f <= s))
            return 1;
    }
    // The whole step is passed even after an early stop: counted from oldTime, it lands on the end
    // of the step instead of adding to the part already done.
    XAnimUpdateTimeAndNotetrack(obj, root, XANIM_SERVER_STEP, XANIM_UPDATE_SERVER_NOTIFY | XANIM_UPDATE_CLIENT_NOTIFY);
    return 0;
}

void XAnimUpdateClientFrame(DObj *obj, float step, int flags)
{
    XAnim_QueueClear();
    unsigned root = obj && obj->tree ? XAnim_TreeRoot(obj->tree) : 0;
    if (!root)
        return;
    // Weights go first: this sets the start of the step and settles which nodes have weight, and
    // the time update relies on both. The root has no group above it, hence the zero record.
    XAnim_UpdateInfoWeights(obj->tree, root, XAnim_ZeroRecord(), step, true);
    XAnimUpdateTimeAndNotetrack(obj, XAnim_TreeRoot(obj->tree), step, flags);
}

void XAnimUpdateWeightsOnly(DObj *obj, float step)
{
    unsigned root = obj && obj->tree ? XAnim_TreeRoot(obj->tree) : 0;
    if (root)
        XAnim_UpdateInfoWeights(obj->tree, root, XAnim_ZeroRecord(), step, true);
}
