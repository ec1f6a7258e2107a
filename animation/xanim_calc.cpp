// Blend calculation: an object's anim tree turned into local bone transforms.
// Every weighted animation is sampled at its time in one pass over its packed
// streams, the results are blended down the tree in levels of a per-call
// buffer, additive nodes are applied on top, and bones no animation touches
// take the model's base local rotation.
#include "animation/xanim_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"

namespace
{
struct XAnimCalcBuffer
{
    XAnimCalcBone bones[XANIM_CALC_BUFFER_BONES];
    uint32_t touched[DOBJ_PART_WORDS];
    uint32_t ignore[DOBJ_PART_WORDS];
};

struct XAnimCalcContext
{
    const DObj *obj;
    const XAnimTree *tree;
    int numBones;
    XAnimCalcBuffer *buffer;
};

inline bool XAnim_Skip(const XAnimCalcBuffer *buffer, unsigned bone)
{
    return bone >= DOBJ_MAX_PARTS || XAnim_MaskBit(buffer->ignore, bone);
}

void XAnim_ClearBones(const XAnimCalcContext &ctx, XAnimCalcBone *target)
{
    for (int b = 0; b < ctx.numBones; ++b)
    {
        if (!XAnim_MaskBit(ctx.buffer->ignore, (unsigned)b))
            memset(&target[b], 0, sizeof(target[b]));
    }
}

void XAnim_NormalizeByWeight(const XAnimCalcContext &ctx, XAnimCalcBone *target)
{
    for (int b = 0; b < ctx.numBones; ++b)
    {
        XAnimCalcBone &t = target[b];
        if (XAnim_MaskBit(ctx.buffer->ignore, (unsigned)b) || t.weight == 0.0f)
            continue;
        float inv = 1.0f / t.weight;
        for (int k = 0; k < 4; ++k)
            t.q[k] *= inv;
        for (int k = 0; k < 3; ++k)
            t.t[k] *= inv;
    }
}

void XAnim_ScaleToWeight(const XAnimCalcContext &ctx, float weight, XAnimCalcBone *target)
{
    for (int b = 0; b < ctx.numBones; ++b)
    {
        XAnimCalcBone &t = target[b];
        if (XAnim_MaskBit(ctx.buffer->ignore, (unsigned)b))
            continue;
        float len2 = t.q[0] * t.q[0] + t.q[1] * t.q[1] + t.q[2] * t.q[2] + t.q[3] * t.q[3];
        if (len2 != 0.0f)
        {
            float s = weight * XAnim_RSqrt(len2);
            for (int k = 0; k < 4; ++k)
                t.q[k] *= s;
        }
        if (t.weight != 0.0f)
        {
            float s = weight / t.weight;
            for (int k = 0; k < 3; ++k)
                t.t[k] *= s;
            t.weight = weight;
        }
    }
}

void XAnim_AddScaledLevel(const XAnimCalcContext &ctx, float weight, const XAnimCalcBone *source,
                          XAnimCalcBone *target)
{
    for (int b = 0; b < ctx.numBones; ++b)
    {
        if (XAnim_MaskBit(ctx.buffer->ignore, (unsigned)b))
            continue;
        const XAnimCalcBone &s = source[b];
        XAnimCalcBone &t = target[b];
        float len2 = s.q[0] * s.q[0] + s.q[1] * s.q[1] + s.q[2] * s.q[2] + s.q[3] * s.q[3];
        if (len2 != 0.0f)
        {
            float scale = weight * XAnim_RSqrt(len2);
            for (int k = 0; k < 4; ++k)
                t.q[k] += s.q[k] * scale;
        }
        if (s.weight != 0.0f)
        {
            float scale = weight / s.weight;
            for (int k = 0; k < 3; ++k)
                t.t[k] += s.t[k] * scale;
            t.weight += weight;
        }
    }
}

void XAnim_ApplyAdditive(const XAnimCalcContext &ctx, float weight, const XAnimCalcBone *source,
                         XAnimCalcBone *target)
{
    for (int b = 0; b < ctx.numBones; ++b)
    {
        if (XAnim_MaskBit(ctx.buffer->ignore, (unsigned)b))
            continue;
        const XAnimCalcBone &s = source[b];
        XAnimCalcBone &t = target[b];
        float len2 = s.q[0] * s.q[0] + s.q[1] * s.q[1] + s.q[2] * s.q[2] + s.q[3] * s.q[3];
        if (len2 != 0.0f)
        {
            float n = sqrtf(len2);
            float sc = n * weight;
            float u[4] = {s.q[0] / n, s.q[1] / n, s.q[2] / n, s.q[3] / n};
            float r[4] = {u[0] * sc, u[1] * sc, u[2] * sc, 1.0f - sc + u[3] * sc};
            const float *a = t.q;
            float out[4];
            out[0] = a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1];
            out[1] = a[3] * r[1] - a[0] * r[2] + a[1] * r[3] + a[2] * r[0];
            out[2] = a[3] * r[2] + a[0] * r[1] - a[1] * r[0] + a[2] * r[3];
            out[3] = a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2];
            memcpy(t.q, out, sizeof(out));
        }
        for (int k = 0; k < 3; ++k)
            t.t[k] += s.t[k] * weight;
    }
}

// The key interval holding frame f among count + 1 sorted indices: k with
// index[k] <= f < index[k + 1], searched from the proportional guess.
template <typename T> int XAnim_FindInterval(const T *index, int count, int f, float time)
{
    int k = (int)(count * time);
    if (k >= count)
        k = count - 1;
    if (k < 0)
        k = 0;
    if ((int)index[k] > f)
    {
        int lo = 0, hi = k;    // answer in [lo, hi)
        while (hi - lo > 1)
        {
            int mid = (lo + hi) / 2;
            if ((int)index[mid] > f)
                hi = mid;
            else
                lo = mid;
        }
        return lo;
    }
    int lo = k, hi = count;     // index[lo] <= f; answer in [lo, hi)
    while (hi - lo > 1)
    {
        int mid = (lo + hi) / 2;
        if ((int)index[mid] > f)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

template <typename T> float XAnim_Fraction(const T *index, int k, float frameTime)
{
    float span = (float)((int)index[k + 1] - (int)index[k]);
    float phi = span > 0 ? (frameTime - (float)index[k]) / span : 0.0f;
    if (phi < 0)
        phi = 0;
    if (phi > 1)
        phi = 1;
    return phi;
}

// Reads one track's frame indices from the streams and finds the key
// interval (j, phi) at the frame time; j = -1 takes the last key.
struct XAnimSampler
{
    const XAnimParts *parts;
    bool small;
    bool atEnd;
    float time;
    float frameTime;
    int frame;
    const uint8_t *bytes;
    const int16_t *shorts;
    const uint16_t *frameIndices;

    void Interval(int k, int *j, float *phi)
    {
        if (small)
        {
            const uint8_t *index = bytes;
            bytes += k + 1;
            if (atEnd)
            {
                *j = -1;
                return;
            }
            *j = XAnim_FindInterval(index, k, frame, time);
            *phi = XAnim_Fraction(index, *j, frameTime);
            return;
        }
        if (k < 64)
        {
            const uint16_t *index = (const uint16_t *)shorts;
            shorts += k + 1;
            if (atEnd)
            {
                *j = -1;
                return;
            }
            *j = XAnim_FindInterval(index, k, frame, time);
            *phi = XAnim_Fraction(index, *j, frameTime);
            return;
        }
        const uint16_t *coarse = (const uint16_t *)shorts;
        int coarseCount = ((k - 1) >> 8) + 2;
        shorts += coarseCount;
        const uint16_t *index = frameIndices;
        frameIndices += k + 1;
        if (atEnd)
        {
            *j = -1;
            return;
        }
        // The block of at most 256 intervals first, then the interval in it.
        int block = XAnim_FindInterval(coarse, coarseCount - 1, frame, time);
        int first = block * XANIM_COARSE_STEP;
        int intervals = k - first < XANIM_COARSE_STEP ? k - first : XANIM_COARSE_STEP;
        *j = first + XAnim_FindInterval(index + first, intervals, frame, 0.0f);
        *phi = XAnim_Fraction(index, *j, frameTime);
    }
};

void XAnim_CalcAnimation(const XAnimCalcContext &ctx, const XAnimInfo *info, float weight, XAnimCalcBone *target)
{
    const XAnimParts *parts = info->u.parts;
    if (!parts || !info->animToModel)
        return;
    XAnimCalcBuffer *buffer = ctx.buffer;
    const uint8_t *map = XAnim_MapBytes(info->animToModel);
    uint32_t mask[DOBJ_PART_WORDS];
    memcpy(mask, map, sizeof(mask));
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
        buffer->touched[k] |= mask[k] & ~buffer->ignore[k];
    const uint8_t *bones = map + XANIM_MAP_HEADER;
    int mapCount = map[16];

    XAnimSampler s;
    s.parts = parts;
    s.small = XAnimHasSmallIndices(parts);
    s.atEnd = !(info->time != 1.0f && parts->numframes != 0);
    s.time = info->time;
    s.frameTime = parts->numframes * info->time;
    s.frame = (int)s.frameTime;
    s.bytes = parts->byteStream;
    s.shorts = parts->shortStream;
    s.frameIndices = parts->frameIndices;
    const int16_t *keys = parts->shortKeys;
    const uint8_t *byteKeys = parts->byteKeys;
    const float *floats = parts->floatStream;
    const float scale = weight * (1.0f / 32767.0f);
    auto bone = [&](int i) -> unsigned { return i < mapCount ? bones[i] : (unsigned)XANIM_BONE_NONE; };

    int i = 0;
    for (int n = 0; n < parts->categoryCounts[XANIM_ROT_NONE]; ++n, ++i)
    {
        unsigned m = bone(i);
        if (!XAnim_Skip(buffer, m))
            target[m].q[3] += weight;
    }
    for (int c = XANIM_ROT_SIMPLE; c <= XANIM_ROT_FULL; ++c)
    {
        const int width = c == XANIM_ROT_SIMPLE ? 2 : 4;
        for (int n = 0; n < parts->categoryCounts[c]; ++n, ++i)
        {
            int k = *s.shorts++;
            const int16_t *trackKeys = keys;
            keys += (k + 1) * width;
            int j;
            float phi = 0;
            s.Interval(k, &j, &phi);
            unsigned m = bone(i);
            if (XAnim_Skip(buffer, m))
                continue;
            float *q = target[m].q + (4 - width);
            if (j < 0)
            {
                const int16_t *last = trackKeys + k * width;
                for (int e = 0; e < width; ++e)
                    q[e] += last[e] * scale;
                continue;
            }
            const int16_t *k0 = trackKeys + j * width;
            const int16_t *k1 = k0 + width;
            float w0 = (1.0f - phi) * scale, w1 = phi * scale;
            for (int e = 0; e < width; ++e)
                q[e] += w0 * k0[e] + w1 * k1[e];
        }
    }
    for (int n = 0; n < parts->categoryCounts[XANIM_ROT_SIMPLE_ONE]; ++n, ++i)
    {
        const int16_t *key = s.shorts;
        s.shorts += 2;
        unsigned m = bone(i);
        if (XAnim_Skip(buffer, m))
            continue;
        target[m].q[2] += key[0] * scale;
        target[m].q[3] += key[1] * scale;
    }
    for (int n = 0; n < parts->categoryCounts[XANIM_ROT_FULL_ONE]; ++n, ++i)
    {
        const int16_t *key = s.shorts;
        s.shorts += 4;
        unsigned m = bone(i);
        if (XAnim_Skip(buffer, m))
            continue;
        for (int e = 0; e < 4; ++e)
            target[m].q[e] += key[e] * scale;
    }
    for (int c = XANIM_TRANS_SMALL; c <= XANIM_TRANS_WIDE; ++c)
    {
        for (int n = 0; n < parts->categoryCounts[c]; ++n)
        {
            unsigned m = bone(*s.bytes++);
            int k = *s.shorts++;
            const float *minSize = floats;
            floats += 6;
            const uint8_t *small = byteKeys;
            const uint16_t *wide = (const uint16_t *)keys;
            if (c == XANIM_TRANS_SMALL)
                byteKeys += 3 * (k + 1);
            else
                keys += 3 * (k + 1);
            int j;
            float phi = 0;
            s.Interval(k, &j, &phi);
            if (XAnim_Skip(buffer, m))
                continue;
            XAnimCalcBone &t = target[m];
            for (int e = 0; e < 3; ++e)
            {
                float q;
                if (j < 0)
                    q = c == XANIM_TRANS_SMALL ? (float)small[3 * k + e] : (float)wide[3 * k + e];
                else if (c == XANIM_TRANS_SMALL)
                    q = (1.0f - phi) * small[3 * j + e] + phi * small[3 * (j + 1) + e];
                else
                    q = (1.0f - phi) * wide[3 * j + e] + phi * wide[3 * (j + 1) + e];
                t.t[e] += (minSize[e] + minSize[3 + e] * q) * weight;
            }
            t.weight += weight;
        }
    }
    for (int n = 0; n < parts->categoryCounts[XANIM_TRANS_ONE]; ++n)
    {
        unsigned m = bone(*s.bytes++);
        const float *v = floats;
        floats += 3;
        if (XAnim_Skip(buffer, m))
            continue;
        for (int e = 0; e < 3; ++e)
            target[m].t[e] += v[e] * weight;
        target[m].weight += weight;
    }
    for (int n = 0; n < parts->categoryCounts[XANIM_TRANS_NONE]; ++n)
    {
        unsigned m = bone(*s.bytes++);
        if (!XAnim_Skip(buffer, m))
            target[m].weight += weight;
    }
}

bool XAnim_IsAdditive(const XAnimCalcContext &ctx, unsigned node)
{
    const XAnimInfo *info = XAnim_Info(node);
    return !XAnim_IsAnimNode(ctx.tree, info) && (info->u.blend.flags & XANIM_FLAG_ADDITIVE);
}

unsigned XAnim_NextWeighted(unsigned node)
{
    for (; node; node = XAnim_Info(node)->next)
    {
        if (XAnim_Info(node)->weight != 0.0f)
            return node;
    }
    return 0;
}

bool XAnim_TakeLevel(const XAnimCalcContext &ctx, int *level, XAnimCalcBone **out)
{
    if (*level + ctx.numBones > XANIM_CALC_BUFFER_BONES)
    {
        Com_PrintWarning(CON_CHANNEL_ANIM, "max calculation buffer exceeded\n");
        return false;
    }
    *out = &ctx.buffer->bones[*level];
    *level += ctx.numBones;
    return true;
}

void XAnim_CalcNode(const XAnimCalcContext &ctx, unsigned node, float weight, bool init, bool nested, int level,
                    XAnimCalcBone *target)
{
    const XAnimInfo *info = XAnim_Info(node);
    if (XAnim_IsAnimNode(ctx.tree, info))
    {
        if (init)
            XAnim_ClearBones(ctx, target);
        XAnim_CalcAnimation(ctx, info, weight, target);
        return;
    }
    unsigned first = XAnim_NextWeighted(info->firstChild);
    if (!first || XAnim_IsAdditive(ctx, first))
    {
        if (init)
            XAnim_ClearBones(ctx, target);
        return;
    }
    unsigned second = XAnim_NextWeighted(XAnim_Info(first)->next);
    unsigned additive = 0;
    XAnimCalcBone *accum = nullptr;
    if (!second || XAnim_IsAdditive(ctx, second))
    {
        XAnim_CalcNode(ctx, first, weight, init, nested, level, target);
        additive = second;
    }
    else
    {
        if (init)
            accum = target;
        else if (!XAnim_TakeLevel(ctx, &level, &accum))
            return;
        XAnim_CalcNode(ctx, first, XAnim_Info(first)->weight, true, true, level, accum);
        unsigned child = second;
        for (; child; child = XAnim_NextWeighted(XAnim_Info(child)->next))
        {
            if (XAnim_IsAdditive(ctx, child))
                break;
            XAnim_CalcNode(ctx, child, XAnim_Info(child)->weight, false, true, level, accum);
        }
        additive = child;
        if (!nested)
            XAnim_NormalizeByWeight(ctx, target);
        else if (init)
            XAnim_ScaleToWeight(ctx, weight, target);
        else
            XAnim_AddScaledLevel(ctx, weight, accum, target);
    }
    if (!additive)
        return;
    XAnimCalcBone *add = accum && accum != target ? accum : nullptr;
    if (!add && !XAnim_TakeLevel(ctx, &level, &add))
        return;
    bool blended = false;
    for (unsigned child = additive; child; child = XAnim_NextWeighted(XAnim_Info(child)->next))
    {
        XAnim_CalcNode(ctx, child, XAnim_Info(child)->weight, !blended, true, level, add);
        blended = true;
    }
    if (blended)
        XAnim_ApplyAdditive(ctx, weight, add, target);
}
} // namespace

void XAnimCalc(DObj *obj, const uint32_t *mask)
{
    XAnimCalcBuffer buffer;
    uint32_t *partBits = obj->skel.partBits[DOBJ_SKEL_SET];
    bool all = true;
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        buffer.ignore[k] = ~mask[k] | partBits[k];
        if (buffer.ignore[k] != ~0u)
            all = false;
    }
    if (all)
        return;
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        partBits[k] |= mask[k];
        buffer.touched[k] = buffer.ignore[k];
    }
    XAnimCalcContext ctx = {obj, obj->tree, obj->numBones, &buffer};
    XAnimCalcBone *target = (XAnimCalcBone *)obj->skel.mat;
    unsigned root = XAnim_TreeRoot(obj->tree);
    if (root && obj->tree->anims)
        XAnim_CalcNode(ctx, root, 1.0f, true, false, 0, target);
    int bone = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (!model)
            continue;
        for (int b = 0; b < model->numBones; ++b, ++bone)
        {
            if (bone >= DOBJ_MAX_PARTS || XAnim_MaskBit(buffer.touched, (unsigned)bone))
                continue;
            XAnimCalcBone &t = target[bone];
            memset(&t, 0, sizeof(t));
            if (b < model->numRootBones || !model->quats)
                t.q[3] = 1.0f;
            else
            {
                const int16_t *q = &model->quats[4 * (b - model->numRootBones)];
                for (int e = 0; e < 4; ++e)
                    t.q[e] = q[e] / 32767.0f;
            }
        }
    }
}
