// Notetracks and root motion: script notifies of the marks an advance passed,
// the client's queue of passed marks, the time to the next mark for a server
// step that stops there, and the weighted root motion of one animation or of
// a whole tree.
#include "animation/xanim_local.h"

#include <string.h>

#include "core/core.h"
#include "script/script.h"

namespace
{
const int XANIM_SCRIPT_ENTITY_CLASS = 0;   // the script class of game entities

// Null until set. A non-null hook replaces the script call in XAnim_ServerNotify,
// XAnim_RunWaitingThreads or XAnimAddNotetrackTimes.
XAnimNotifyFn xanim_notifyHook;
XAnimRunThreadsFn xanim_runThreadsHook;
XAnimAddTimeFn xanim_addTimeHook;

// Kept in ascending order of fraction; only the first xanim_clientNotifyCount slots are valid.
XAnimClientNotify xanim_clientNotify[XANIM_CLIENT_NOTIFY_MAX];
int xanim_clientNotifyCount;

// Null for a plain blend node, and for a sync node with no notifyChild or one that is not an
// animation, so callers must test the result.
const XAnimParts *XAnim_MarkParts(const XAnimTree *tree, const XAnimInfo *info)
{
    if (XAnim_IsAnimNode(tree, info))
        return info->u.parts;
    if (XAnim_IsSyncNode(tree, info) && info->notifyChild)
    {
        // notifyChild is an index into the list's entries, not into the node pool, so the parts
        // are found even if that animation has no node.
        const XAnimEntry *entry = XAnim_Entry(tree, info->notifyChild);
        if (entry->isAnim)
            return entry->u.parts;
    }
    return nullptr;
}

// Reuses the node's kept index while it is in range and searches from time otherwise. A kept index
// may therefore name a mark behind time, which is why XAnim_ProcessServerNotify compares the
// mark's time again.
int XAnim_NextMark(XAnimInfo *info, const XAnimParts *parts, float time)
{
    if (info->notifyIndex < 0 || info->notifyIndex >= parts->notetrackCount)
        info->notifyIndex = (int16_t)XAnimGetNextNotifyIndex(parts, time);
    return info->notifyIndex;
}

void XAnim_Notify(const DObj *obj, const XAnimInfo *info, uint16_t mark)
{
    XAnim_ServerNotify(obj, info->notifyName, mark);
}

void XAnim_Queue(const char *name, int type, float fraction)
{
    // Calls off the main thread and marks beyond XANIM_CLIENT_NOTIFY_MAX are dropped silently.
    if (!Sys_IsMainThread() || xanim_clientNotifyCount >= XANIM_CLIENT_NOTIFY_MAX)
        return;
    int at = xanim_clientNotifyCount;
    // Insertion from the back. The strict comparison keeps marks of equal fraction in arrival
    // order: with 0.2, 0.6 queued, a new 0.6 goes last, while a 0.4 moves the 0.6 up one slot.
    while (at > 0 && xanim_clientNotify[at - 1].fraction > fraction)
    {
        xanim_clientNotify[at] = xanim_clientNotify[at - 1];
        --at;
    }
    xanim_clientNotify[at].name = name;
    xanim_clientNotify[at].type = type;
    xanim_clientNotify[at].fraction = fraction;
    ++xanim_clientNotifyCount;
}

void XAnim_QueueMark(const XAnimInfo *info, const XAnimNotifyInfo &mark, float fraction)
{
    XAnim_Queue(mark.name ? Scr_StringFromId(mark.name, 0) : nullptr, info->notifyType, fraction);
}

// The fraction of an advance of delta from oldTime at which the next mark of
// the marks node is reached, measured on the times of the timing node.
float XAnim_NodeFraction(const DObj *obj, const XAnimTree *tree, unsigned marksNode, const XAnimInfo *timing,
                         float end, float delta)
{
    XAnimInfo *info = XAnim_Info(marksNode);
    // 1.0 means the whole advance can be taken without a stop. It is the answer here because no
    // entity or notify name is there to hear a mark.
    if (!obj->entnum || !info->notifyName)
        return 1.0f;
    const float start = timing->time;
    // A node at the end gets its "end" with the advance itself; nothing lies
    // ahead to stop at (stopping there would never finish the step).
    if (start == 1.0f)
        return 1.0f;
    const XAnimParts *parts = XAnim_MarkParts(tree, info);
    // With no mark ahead m stays 1.0, which makes the end of the animation the stopping point for
    // an advance that wraps or ends at 1.0.
    float m = 1.0f;
    if (parts && parts->notetrackCount)
    {
        int i = XAnimGetNextNotifyIndex(parts, start);
        if (i >= 0)
            m = parts->notetracks[i].time;
    }
    // Whole loops completed since oldTime; they are added to the mark's time so that the distance
    // from oldTime stays right after a wrap.
    const int c = timing->cycleCount - timing->oldCycleCount;
    const bool wrapped = start > end;
    if (wrapped && m < end)
        return ((float)(c + 1) + m - timing->oldTime) / delta;
    // A mark exactly at end is left for the next advance, except at 1.0. With oldTime and start
    // 0.2, delta 0.4, end 0.6 and a mark at 0.3, the result is (0 + 0.3 - 0.2) / 0.4 = 0.25. With
    // start 0.9, delta 0.3 and no mark ahead, the wrap stops at (1.0 - 0.9) / 0.3, a third of the
    // way.
    if (m >= start && (wrapped || m < end || end == 1.0f))
        return ((float)c + m - timing->oldTime) / delta;
    return 1.0f;
}

// Earliest stop in a sync group. The same sync node is passed down the whole recursion because the
// group's marks are all measured on its time, not on the children's own.
float XAnim_SyncFraction(const DObj *obj, const XAnimTree *tree, unsigned node, const XAnimInfo *sync, float end,
                         float delta)
{
    float best = XAnim_NodeFraction(obj, tree, node, sync, end, delta);
    for (unsigned c = XAnim_Info(node)->firstChild; c; c = XAnim_Info(c)->next)
    {
        const XAnimInfo *child = XAnim_Info(c);
        // A child without weight, or on its way to none, cannot stop the step, and neither can
        // anything below it.
        if (child->goalWeight == 0.0f || child->weight == 0.0f)
            continue;
        float f = XAnim_SyncFraction(obj, tree, c, sync, end, delta);
        if (f < best)
            best = f;
    }
    return best;
}

// Root motion of one animation at a time: yaw (z, w) in units of 1/32767.
void XAnim_GetDeltaForTime(const XAnimParts *parts, float time, float *yaw, Vec3 *trans)
{
    const XAnimDeltaPart *delta = parts->delta;
    const bool small = XAnimHasSmallIndices(parts);
    // At the end, or with no frame span to divide, the last key is read directly and no interval
    // is searched.
    const bool last = time == 1.0f || parts->numframes == 0;
    const float frameTime = parts->numframes * time;
    const int frame = (int)frameTime;
    // Finds the pair of keys around the current frame: k is the lower key and phi the share of the
    // way to the next. The index array holds intervals + 1 values, and intervals must be at least
    // 1, which the size tests below ensure.
    auto interval = [&](const void *indices, int intervals, int *k, float *phi) {
        int lo = 0, hi = intervals;
        if (small)
        {
            const uint8_t *index = (const uint8_t *)indices;
            // Keeps index[lo] at or below frame and narrows to one interval. With indices 0, 10,
            // 30 and frameTime 15, mid 1 holds 10, so lo becomes 1 and phi is (15 - 10) / 20 =
            // 0.25.
            while (hi - lo > 1)
            {
                int mid = (lo + hi) / 2;
                if ((int)index[mid] > frame)
                    hi = mid;
                else
                    lo = mid;
            }
            // Two keys on the same frame give a zero span; phi is then 0 instead of a division by
            // zero.
            float span = (float)(index[lo + 1] - index[lo]);
            *phi = span > 0 ? (frameTime - index[lo]) / span : 0.0f;
        }
        else
        {
            const uint16_t *index = (const uint16_t *)indices;
            while (hi - lo > 1)
            {
                int mid = (lo + hi) / 2;
                if ((int)index[mid] > frame)
                    hi = mid;
                else
                    lo = mid;
            }
            float span = (float)(index[lo + 1] - index[lo]);
            *phi = span > 0 ? (frameTime - index[lo]) / span : 0.0f;
        }
        if (*phi < 0)
            *phi = 0;
        if (*phi > 1)
            *phi = 1;
        *k = lo;
    };
    // No rotation, in the stored units; it stands when the animation has no delta or no rotation
    // keys.
    yaw[0] = 0.0f;
    yaw[1] = 32767.0f;
    const XAnimDeltaPartQuat *quat = delta ? delta->quat : nullptr;
    if (quat)
    {
        // size counts intervals, not keys: 0 means one constant key in frame0, and n means n + 1
        // keys, with the last at index n.
        if (!quat->size)
        {
            yaw[0] = quat->u.frame0[0];
            yaw[1] = quat->u.frame0[1];
        }
        else if (last)
        {
            yaw[0] = quat->u.frames.frames[quat->size][0];
            yaw[1] = quat->u.frames.frames[quat->size][1];
        }
        else
        {
            int k;
            float phi;
            interval(XAnimDeltaQuatIndices(quat), quat->size, &k, &phi);
            const int16_t *a = quat->u.frames.frames[k];
            const int16_t *b = quat->u.frames.frames[k + 1];
            // Components are interpolated separately and not renormalized, so the pair may be
            // shorter than 32767 between keys.
            yaw[0] = a[0] + (b[0] - a[0]) * phi;
            yaw[1] = a[1] + (b[1] - a[1]) * phi;
        }
    }
    *trans = {0, 0, 0};
    const XAnimDeltaPartTrans *t = delta ? delta->trans : nullptr;
    if (!t)
        return;
    if (!t->size)
    {
        *trans = t->u.frame0;
        return;
    }
    float q[3];
    const XAnimDeltaPartTransFrames &frames = t->u.frames;
    auto key = [&](int k, int e) -> float {
        // Keys are packed triplets of 8-bit or 16-bit values, so component e of key k is element 3
        // * k + e.
        return t->smallTrans ? (float)((const uint8_t *)frames.frames)[3 * k + e]
                             : (float)((const uint16_t *)frames.frames)[3 * k + e];
    };
    if (last)
    {
        for (int e = 0; e < 3; ++e)
            q[e] = key(t->size, e);
    }
    else
    {
        int k;
        float phi;
        interval(XAnimDeltaTransIndices(t), t->size, &k, &phi);
        for (int e = 0; e < 3; ++e)
            q[e] = key(k, e) + (key(k + 1, e) - key(k, e)) * phi;
    }
    // Keys are unsigned steps above mins, and size is the length of one step: mins -10, size 0.5
    // and key 40 give 10.
    trans->x = frames.mins.x + frames.size.x * q[0];
    trans->y = frames.mins.y + frames.size.y * q[1];
    trans->z = frames.mins.z + frames.size.z * q[2];
}

// Running weighted sums. trans is a sum, not an average, until XAnim_TreeDelta divides it by
// weight.
struct XAnimDeltaAccum
{
    float yaw[2];
    float weight;
    Vec3 trans;
};

// Adds the pose of the delta track at one time, with yaw brought from units of 1/32767 to unit
// scale before weighting.
void XAnim_AbsDeltaWeighted(const XAnimParts *parts, float time, float k, XAnimDeltaAccum *accum)
{
    float yaw[2];
    Vec3 trans;
    XAnim_GetDeltaForTime(parts, time, yaw, &trans);
    accum->yaw[0] += yaw[0] * k / 32767.0f;
    accum->yaw[1] += yaw[1] * k / 32767.0f;
    accum->weight += k;
    accum->trans.x += trans.x * k;
    accum->trans.y += trans.y * k;
    accum->trans.z += trans.z * k;
}

// Adds the motion between two times. The translation is turned into the facing at t2 when
// frameOfSecond is set, else into the facing at t1.
void XAnim_RelDeltaWeighted(const XAnimParts *parts, float t1, float t2, float k, bool frameOfSecond,
                            XAnimDeltaAccum *accum)
{
    float y1[2], y2[2];
    Vec3 a, b;
    XAnim_GetDeltaForTime(parts, t1, y1, &a);
    XAnim_GetDeltaForTime(parts, t2, y2, &b);
    const XAnimDeltaPartTrans *t = parts->delta ? parts->delta->trans : nullptr;
    // A looping animation whose time went backwards has wrapped, so its end position is carried
    // one loop further. If x runs from 0 to 100, going from 90 to 10 becomes 90 to 110, a travel
    // of 20 instead of -80.
    if (parts->looping && t1 > t2 && t && t->size >= 1)
    {
        // One loop's travel: last key less first key.
        Vec3 first, lastKey;
        float q0[3], q1[3];
        for (int e = 0; e < 3; ++e)
        {
            q0[e] = t->smallTrans ? (float)((const uint8_t *)t->u.frames.frames)[e]
                                  : (float)((const uint16_t *)t->u.frames.frames)[e];
            q1[e] = t->smallTrans ? (float)((const uint8_t *)t->u.frames.frames)[3 * t->size + e]
                                  : (float)((const uint16_t *)t->u.frames.frames)[3 * t->size + e];
        }
        first = {q0[0], q0[1], q0[2]};
        lastKey = {q1[0], q1[1], q1[2]};
        // mins would cancel in the difference between the two keys, so only the step size is
        // applied.
        b.x += (lastKey.x - first.x) * t->u.frames.size.x;
        b.y += (lastKey.y - first.y) * t->u.frames.size.y;
        b.z += (lastKey.z - first.z) * t->u.frames.size.z;
    }
    // Each yaw product below carries the 32767 scale twice; one factor removes both.
    const float inv = 1.0f / (32767.0f * 32767.0f);
    // The inverse of the first rotation times the second, which leaves the turn from t1 to t2. If
    // the first is (0, 32767), the result is just the second at unit scale.
    accum->yaw[0] += k * (y1[1] * y2[0] - y1[0] * y2[1]) * inv;
    accum->yaw[1] += k * (y1[1] * y2[1] + y1[0] * y2[0]) * inv;
    Vec3 d = {(b.x - a.x) * k, (b.y - a.y) * k, (b.z - a.z) * k};
    const float *yaw = frameOfSecond ? y2 : y1;
    float z = yaw[0], w = yaw[1];
    float D = z * z + w * w;
    if (D != 0.0f)
    {
        // Cosine and sine of the full angle from the half-angle pair. Dividing by D allows for a
        // pair that is not of full length, and a zero pair skips the turn altogether.
        float c = 1.0f - 2.0f * z * z / D;
        float s = 2.0f * z * w / D;
        // Turns by the negative angle, from the animation's space into the chosen facing. At a yaw
        // of 90 degrees c is 0 and s is 1, so a move of (1, 0) becomes (0, -1).
        Vec3 r = {d.x * c + d.y * s, d.y * c - d.x * s, d.z};
        d = r;
    }
    accum->trans.x += d.x;
    accum->trans.y += d.y;
    accum->trans.z += d.z;
    accum->weight += k;
}

float XAnim_DeltaWeight(const XAnimInfo *info, bool useGoal)
{
    return useGoal ? info->goalWeight : info->weight;
}

// Adds the motion of a subtree to accum with total weight k. init means accum holds nothing yet,
// so the call must clear or overwrite it; nested is false only at the start node and down a chain
// of single weighted children below it.
void XAnim_TreeDelta(const XAnimTree *tree, unsigned node, float k, bool init, bool nested, bool absolute,
                     bool useGoal, XAnimDeltaAccum *accum)
{
    const XAnimInfo *info = XAnim_Info(node);
    if (XAnim_IsAnimNode(tree, info))
    {
        if (init)
            memset(accum, 0, sizeof(*accum));
        const XAnimParts *parts = info->u.parts;
        // An animation without a delta adds no weight either, so it does not dilute the
        // translation of its siblings.
        if (parts && parts->delta)
        {
            // Absolute motion reads the pose at time alone; relative motion covers oldTime to time
            // and is expressed in the facing at its end.
            if (absolute)
                XAnim_AbsDeltaWeighted(parts, info->time, k, accum);
            else
                XAnim_RelDeltaWeighted(parts, info->oldTime, info->time, k, true, accum);
        }
        return;
    }
    unsigned first = 0, count = 0;
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
    {
        if (XAnim_DeltaWeight(XAnim_Info(c), useGoal) != 0.0f)
        {
            if (!first)
                first = c;
            ++count;
        }
    }
    // With no weighted child, a first call must still clear accum, because the caller may have
    // passed an uninitialized temp.
    if (count == 0)
    {
        if (init)
            memset(accum, 0, sizeof(*accum));
        return;
    }
    // A single weighted child stands in for its parent: it receives k and its own weight is
    // ignored, so a lone child at 0.3 counts in full.
    if (count == 1)
    {
        XAnim_TreeDelta(tree, first, k, init, nested, absolute, useGoal, accum);
        return;
    }
    XAnimDeltaAccum temp;
    // The first contribution can be summed and scaled in accum itself. A later one needs its own
    // sum, since scaling accum would also change what siblings already put there.
    XAnimDeltaAccum *into = init ? accum : &temp;
    bool firstDone = false;
    for (unsigned c = first; c; c = XAnim_Info(c)->next)
    {
        float w = XAnim_DeltaWeight(XAnim_Info(c), useGoal);
        if (w == 0.0f)
            continue;
        // The first weighted child is called with init set, which is what initializes temp.
        XAnim_TreeDelta(tree, c, w, !firstDone, true, absolute, useGoal, into);
        firstDone = true;
    }
    // The start node needs an average, not a share of a parent. Children of weight 1 and 3 with x
    // of 4 and 8 sum to 28, and dividing by 4 gives 7. yaw stays an unnormalized sum.
    if (!nested)
    {
        if (accum->weight != 0.0f)
        {
            float inv = 1.0f / accum->weight;
            accum->trans = {accum->trans.x * inv, accum->trans.y * inv, accum->trans.z * inv};
        }
        return;
    }
    // Rescales the children's sums to one contribution of weight k: yaw to a length of about k,
    // and translation to its average times k. The 28 over weight 4 above becomes 3.5 for k = 0.5.
    if (init)
    {
        float len2 = accum->yaw[0] * accum->yaw[0] + accum->yaw[1] * accum->yaw[1];
        if (len2 != 0.0f)
        {
            float s = k * XAnim_RSqrt(len2);
            accum->yaw[0] *= s;
            accum->yaw[1] *= s;
        }
        if (accum->weight != 0.0f)
        {
            float s = k / accum->weight;
            accum->trans = {accum->trans.x * s, accum->trans.y * s, accum->trans.z * s};
        }
        accum->weight = k;
        return;
    }
    // The same scaling as above, applied to temp while it is added, so that accum keeps the
    // siblings' sums.
    float len2 = temp.yaw[0] * temp.yaw[0] + temp.yaw[1] * temp.yaw[1];
    if (len2 != 0.0f)
    {
        float s = k * XAnim_RSqrt(len2);
        accum->yaw[0] += temp.yaw[0] * s;
        accum->yaw[1] += temp.yaw[1] * s;
    }
    if (temp.weight != 0.0f)
    {
        float s = k / temp.weight;
        accum->trans.x += temp.trans.x * s;
        accum->trans.y += temp.trans.y * s;
        accum->trans.z += temp.trans.z * s;
    }
    accum->weight += k;
}

// Turns an empty sum into the identity (0, 1). Other pairs pass through at the length they have.
void XAnim_OutputYaw(const float *in, float *out)
{
    if (in[0] == 0.0f && in[1] == 0.0f)
    {
        out[0] = 0.0f;
        out[1] = 1.0f;
        return;
    }
    out[0] = in[0];
    out[1] = in[1];
}
} // namespace

// Passing null for either hook restores the direct script call.
void XAnimSetNotifyHooks(XAnimNotifyFn notify, XAnimRunThreadsFn runThreads)
{
    xanim_notifyHook = notify;
    xanim_runThreadsHook = runThreads;
}

void XAnim_ServerNotify(const DObj *obj, uint16_t notifyName, uint16_t markName)
{
    if (xanim_notifyHook)
    {
        // entnum is stored one above the entity number, with 0 for none: 5 means entity 4. Callers
        // must rule out 0 first, as XAnim_ProcessServerNotify does.
        xanim_notifyHook(obj->entnum - 1, notifyName, markName);
        return;
    }
    // The entity's script object hears the node's notify name with the
    // mark's name as its one parameter.
    Scr_AddConstString(SCRIPTINSTANCE_SERVER, markName);
    // The final 1 counts the parameter pushed just above, so the push must come first.
    Scr_NotifyEntity(SCRIPTINSTANCE_SERVER, obj->entnum - 1, XANIM_SCRIPT_ENTITY_CLASS, notifyName, 1);
}

void XAnim_RunWaitingThreads()
{
    if (xanim_runThreadsHook)
        xanim_runThreadsHook();
    else
        Scr_RunWaitingThreads(0);
}

void XAnimSetNotetrackTimeHook(XAnimAddTimeFn add)
{
    xanim_addTimeHook = add;
}

// Reports the time of each mark with this name, in track order, so a repeated name gives several
// values. A blend entry or one without data adds nothing.
void XAnimAddNotetrackTimes(const XAnim *anims, unsigned animIndex, uint16_t name)
{
    const XAnimEntry &entry = anims->entries[animIndex];
    if (!entry.isAnim || !entry.u.parts)
        return;
    const XAnimParts *parts = entry.u.parts;
    for (int i = 0; i < parts->notetrackCount; ++i)
    {
        if (parts->notetracks[i].name != name)
            continue;
        if (xanim_addTimeHook)
        {
            xanim_addTimeHook(parts->notetracks[i].time);
            continue;
        }
        Scr_AddFloat(SCRIPTINSTANCE_SERVER, parts->notetracks[i].time);
        Scr_AddArrayElement(SCRIPTINSTANCE_SERVER);
    }
}

// First mark at or after time, or -1. Callers walk on from the result, which relies on marks in
// ascending time order. For marks 0.1, 0.5, 0.9, a time of 0.5 gives 1 and 0.95 gives -1.
int XAnimGetNextNotifyIndex(const XAnimParts *parts, float time)
{
    for (int i = 0; i < parts->notetrackCount; ++i)
    {
        if (parts->notetracks[i].time >= time)
            return i;
    }
    return -1;
}

void XAnim_QueueClear()
{
    xanim_clientNotifyCount = 0;
}

int XAnimGetClientNotifyCount()
{
    return xanim_clientNotifyCount;
}

// The pointer leads into the live queue: a later insertion can shift another mark into the slot,
// and a clear lets it be reused.
const XAnimClientNotify *XAnimGetClientNotify(int index)
{
    return index >= 0 && index < xanim_clientNotifyCount ? &xanim_clientNotify[index] : nullptr;
}

// Must run before the advance is stored, since info->time is read as the start and newTime as the
// end. Marks from the start up to but not including the end are sent; one exactly at the end falls
// to the next advance.
void XAnim_ProcessServerNotify(const DObj *obj, XAnimInfo *info, float newTime)
{
    if (!obj->entnum || !info->notifyName)
        return;
    const float t = info->time, x = newTime;
    const uint16_t end = XAnim_EndString();
    // A node already resting at 1.0 has no marks left to pass and sends only the end string.
    if (t == 1.0f)
    {
        XAnim_Notify(obj, info, end);
        return;
    }
    const XAnimParts *parts = XAnim_MarkParts(obj->tree, info);
    int i = parts && parts->notetrackCount ? XAnim_NextMark(info, parts, t) : -1;
    if (i < 0)
    {
        if (t > x || x == 1.0f)
            XAnim_Notify(obj, info, end);
        return;
    }
    const XAnimNotifyInfo *marks = parts->notetracks;
    const int count = parts->notetrackCount;
    if (t > x)
    {
        // A fresh search cannot land here, as it yields a mark at or after t, which is above x.
        // Only a kept index that already points into the new loop can, so sending starts from it.
        if (marks[i].time < x)
        {
            for (; i < count && x > marks[i].time; ++i)
                XAnim_Notify(obj, info, marks[i].name);
            return;
        }
        if (marks[i].time < t)
            return;
        // A wrap sends the rest of the track, then its beginning up to x. With marks 0.1, 0.5,
        // 0.95 and a move from 0.9 to 0.2, the order is 0.95, 0.1.
        for (; i < count; ++i)
            XAnim_Notify(obj, info, marks[i].name);
        for (int j = 0; j < count && x > marks[j].time; ++j)
            XAnim_Notify(obj, info, marks[j].name);
        return;
    }
    // Reaching 1.0 includes marks at 1.0 itself, because the next call from there sends only the
    // end string.
    if (x == 1.0f)
    {
        if (marks[i].time >= t)
        {
            for (; i < count; ++i)
                XAnim_Notify(obj, info, marks[i].name);
        }
        return;
    }
    if (marks[i].time >= x || marks[i].time < t)
        return;
    for (bool firstMark = true; i < count && x > marks[i].time; ++i, firstMark = false)
    {
        // Lets threads woken by one mark run before the next is sent; none are run before the
        // first or after the last.
        if (!firstMark)
            XAnim_RunWaitingThreads();
        XAnim_Notify(obj, info, marks[i].name);
    }
}

// Runs after the advance, unlike the server side: oldTime is the start and time the end. Each mark
// is queued with its share of delta, and the search is fresh each time, leaving notifyIndex alone.
void XAnim_ProcessClientNotify(const XAnimTree *tree, XAnimInfo *info, float delta)
{
    const float h = info->oldTime, f = info->time;
    if (h == 1.0f)
    {
        XAnim_Queue(Scr_StringFromId(XAnim_EndString(), 0), info->notifyType, 1.0f);
        return;
    }
    // Every fraction below divides by delta.
    if (delta == 0.0f)
        return;
    if (XAnim_IsAnimNode(tree, info))
    {
        const XAnimParts *parts = info->u.parts;
        if (!parts || !parts->notetrackCount)
            return;
        const XAnimNotifyInfo *marks = parts->notetracks;
        const int count = parts->notetrackCount;
        int i = XAnimGetNextNotifyIndex(parts, h);
        if (h > f)
        {
            for (int j = i < 0 ? count : i; j < count; ++j)
                XAnim_QueueMark(info, marks[j], (marks[j].time - h) / delta);
            // Marks after the wrap lie one loop further on, hence the 1.0. From 0.9 to 0.2 with
            // delta 0.3, a mark at 0.95 gets about 0.17 and one at 0.1 gets (0.1 - 0.9 + 1.0) /
            // 0.3, about 0.67.
            for (int j = 0; j < count && f > marks[j].time; ++j)
                XAnim_QueueMark(info, marks[j], (marks[j].time - h + 1.0f) / delta);
            return;
        }
        if (i < 0)
            return;
        for (int j = i; j < count && (f == 1.0f || marks[j].time < f); ++j)
            XAnim_QueueMark(info, marks[j], (marks[j].time - h) / delta);
        return;
    }
    // A sync node queues no marks of its own here, only the end string, placed where the group
    // reached 1.0: from 0.8 with delta 0.4 that is 0.5.
    if (XAnim_IsSyncNode(tree, info) && (h > f || f == 1.0f))
        XAnim_Queue(Scr_StringFromId(XAnim_EndString(), 0), info->notifyType, (1.0f - h) / delta);
}

// Share of step that can pass before the next mark below node, with 1.0 for no stop. Nothing is
// advanced; new times go into locals.
float XAnim_TimeToNextEvent(const DObj *obj, unsigned node, float step)
{
    const XAnimTree *tree = obj->tree;
    const XAnimInfo *info = XAnim_Info(node);
    if (info->goalWeight == 0.0f || info->weight == 0.0f)
        return 1.0f;
    if (XAnim_IsAnimNode(tree, info))
    {
        const XAnimParts *parts = info->u.parts;
        // The share of the animation covered by step: frequency 0.5, rate 2 and step 0.05 give
        // 0.05.
        float delta = parts ? parts->frequency * info->rate * step : 0.0f;
        if (delta == 0.0f)
            return 1.0f;
        float t;
        int c;
        XAnim_AdvanceTime(info, parts->looping != 0, delta, &t, &c);
        // Compares positions counted in loops plus time. If the node already stands beyond the end
        // of this advance, there is nothing ahead to stop at.
        if (info->time - t > (float)(c - info->cycleCount))
            return 1.0f;
        return XAnim_NodeFraction(obj, tree, node, info, t, delta);
    }
    if (XAnim_IsSyncNode(tree, info))
    {
        // The group moves on one shared time, so its speed comes from the average over the node's
        // children and not from a single animation.
        float delta = XAnimGetAverageRateFrequency(tree, node) * info->rate * step;
        if (delta == 0.0f)
            return 1.0f;
        float t;
        int c;
        XAnim_AdvanceTime(info, !(info->u.blend.flags & XANIM_FLAG_SYNC_NONLOOP), delta, &t, &c);
        if (info->time - t > (float)(c - info->cycleCount))
            return 1.0f;
        return XAnim_SyncFraction(obj, tree, node, info, t, delta);
    }
    // A plain blend node only scales the step for its children. Their results are shares of the
    // scaled step and so equally shares of step, which lets the smallest be returned unchanged.
    float childStep = info->rate * step;
    if (childStep == 0.0f)
        return 1.0f;
    float best = 1.0f;
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
    {
        float f = XAnim_TimeToNextEvent(obj, c, childStep);
        if (f < best)
            best = f;
    }
    return best;
}

void XAnimCalcDelta(unsigned anim, const XAnim *anims, Vec3 *trans, float *yaw2, float time)
{
    const XAnimEntry &entry = anims->entries[anim];
    // Blend entries and animations without root motion report no movement and the identity yaw.
    if (!entry.isAnim || !entry.u.parts || !entry.u.parts->delta)
    {
        *trans = {0, 0, 0};
        yaw2[0] = 0.0f;
        yaw2[1] = 1.0f;
        return;
    }
    float yaw[2];
    XAnim_GetDeltaForTime(entry.u.parts, time, yaw, trans);
    yaw[0] /= 32767.0f;
    yaw[1] /= 32767.0f;
    XAnim_OutputYaw(yaw, yaw2);
}

// Motion of one animation between two times, in the facing at time1. A weight of 1 makes the sums
// the result itself, and yaw already comes back at unit scale.
void XAnimCalcRelDelta(unsigned anim, const XAnim *anims, Vec3 *trans, float *yaw2, float time1, float time2)
{
    const XAnimEntry &entry = anims->entries[anim];
    if (!entry.isAnim || !entry.u.parts || !entry.u.parts->delta)
    {
        *trans = {0, 0, 0};
        yaw2[0] = 0.0f;
        yaw2[1] = 1.0f;
        return;
    }
    XAnimDeltaAccum accum = {};
    XAnim_RelDeltaWeighted(entry.u.parts, time1, time2, 1.0f, false, &accum);
    *trans = accum.trans;
    XAnim_OutputYaw(accum.yaw, yaw2);
}

// Pose of the delta tracks at the current times, blended by goal weights below the node of anim.
// Without a tree or a node the zeroed accum gives no movement and the identity yaw.
void XAnimCalcAbsDelta(const DObj *obj, unsigned anim, Vec3 *trans, float *yaw2)
{
    unsigned node = obj->tree ? XAnimFindInfo(obj->tree, anim, 0) : 0;
    XAnimDeltaAccum accum = {};
    if (node)
        XAnim_TreeDelta(obj->tree, node, 1.0f, true, false, true, true, &accum);
    *trans = accum.trans;
    XAnim_OutputYaw(accum.yaw, yaw2);
}

// Motion of the whole tree from each animation's oldTime to its time, so it must be read before
// oldTime is moved up.
void XAnimCalcTreeRelDelta(const DObj *obj, Vec3 *trans, float *yaw2, bool useGoalWeight)
{
    unsigned root = obj->tree ? XAnim_TreeRoot(obj->tree) : 0;
    XAnimDeltaAccum accum = {};
    if (root)
        XAnim_TreeDelta(obj->tree, root, 1.0f, true, false, false, useGoalWeight, &accum);
    *trans = accum.trans;
    XAnim_OutputYaw(accum.yaw, yaw2);
}
