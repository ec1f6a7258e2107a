// The screen boxes of the published aim targets, several targets at a time,
// one per lane, in a form written once over the lane width: four lanes for
// every processor the engine runs on (bg_aim_assist.cpp), eight for those
// with the wide vector registers (bg_aim_assist_wide.cpp). A width's
// operations come from its lane record W:
//   V, N           the vector of N floats, one per target
//   Set(f)         f in every lane; AllSet() every bit set; Zero()
//   Min, Max       as minps and maxps: the second value when the first does
//                  not compare below (above) it
//   And, Or, AndNot, Xor, Greater, Less (all bits set where true), Mask (a
//   bit per lane)
//   Gather(slots, offset, out)   the four floats at offset bytes into each of
//                  N slots, turned: out[k] holds float k of each
//   Scatter(in, out)    the reverse: out[lane][k] is lane's value of in[k]
//   Store(p, v)    N floats
// +, -, * and / are the compiler's lane by lane operations, each rounded as
// the scalar one is (no fused product and sum: neither width's code may be
// built for processors that have one).
//
// Everything here is a template over W, so that the two widths, built for
// different processors in different files, share no compiled function.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "gameshared/bg_aim_assist_local.h"

// What the screen pass of a frame works from.
struct AimScreenPass
{
    const AimTargetSlot *published;   // the published targets by slot
    const uint8_t *order;             // the slot of each place of the list
    int targetCount;
    Axis3 viewAxis;
    Vec3 viewOrigin;
    float tanHalfFovX, tanHalfFovY;
};

// The screen targets of the published list, in its order, into made and
// their keys into keys (each slot of a target on screen; keys past them are
// left as they are); gives how many are on screen.
int AimScreen_BoxesNarrow(const AimScreenPass &pass, AimScreenTarget *made, float *keys);
// The same eight targets at a time, on processors that have the wide
// registers (AimScreen_WideAvailable); to the bit the same.
int AimScreen_BoxesWide(const AimScreenPass &pass, AimScreenTarget *made, float *keys);
bool AimScreen_WideAvailable();

// The screen boxes of N targets at a time, one per lane: the 8 corners of
// each target's bounds taken into view space and projected. Each lane does
// the operations of the scalar sum origin + x * axis0 + y * axis1 + z * axis2
// (in view space) in that order and then those of AimAssist_Project, so every
// corner comes out the same to the bit. Corner c takes bit 0 for the x
// extent, bit 1 for y and bit 2 for z. A corner behind the near plane (one
// unit out) divides by one instead and its screen position is then made not
// a number, which the box never takes: a new value replaces the box's only
// when it compares below (above), as the scalar comparisons would, and the
// eight are taken in pairs (c, c + 4), then pairs 0 and 2, 1 and 3, then the
// two results, which is the order the box of one target was always taken in.
// The last step of a corner's projection, the division by the field of
// view's tangent, is done once for each edge of the box instead: a correctly
// rounded division by a positive number keeps the order of its dividends and
// their signs, so the quotient of the least dividend is the least quotient,
// to the bit. The box starts from infinity and is limited to 1e30 after the
// division, as the scalar box starts from 1e30.
template <class W> struct AimScreenBoxes
{
    typename W::V mins[2], maxs[2];   // x and y; 1e30 and -1e30 when no corner is in front
    typename W::V inFront;            // all bits set where a corner is in front
};

// One view axis of the eight corners of N targets: per lane, the dot
// products Vec3Dot forms of the entity's three axes and of its origin less
// the view origin with the view axis (parts: per component, the three axes
// and then the origin), then each corner's sum in the order given above.
// Corner c + 4 * h is at [c][h].
template <class W, class V>
inline void AimScreen_CornersAlong(const V parts[3][4], const V axis[3], const V bounds[2][3], V out[4][2])
{
    V row[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        row[k] = parts[0][k] * axis[0] + parts[1][k] * axis[1] + parts[2][k] * axis[2];
    const V z0 = bounds[0][2] * row[2], z1 = bounds[1][2] * row[2];
    const V x0 = row[3] + bounds[0][0] * row[0];
    const V x1 = row[3] + bounds[1][0] * row[0];
    const V y0 = bounds[0][1] * row[1], y1 = bounds[1][1] * row[1];
    const V edge[4] = {x0 + y0, x1 + y0, x0 + y1, x1 + y1};
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        out[c][0] = edge[c] + z0;
        out[c][1] = edge[c] + z1;
    }
}

// The least and the greatest of the eight corners' values, in the pairs and
// the order given above; a value that is not a number is never taken.
template <class W, class V> inline void AimScreen_Extent(const V v[4][2], V *least, V *greatest)
{
    const V high = W::Set(__builtin_inff()), low = W::Set(-__builtin_inff());
    V lo[4], hi[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        lo[c] = W::Min(v[c][1], W::Min(v[c][0], high));
        hi[c] = W::Max(v[c][1], W::Max(v[c][0], low));
    }
    *least = W::Min(W::Min(lo[0], lo[2]), W::Min(lo[1], lo[3]));
    *greatest = W::Max(W::Max(hi[0], hi[2]), W::Max(hi[1], hi[3]));
}

// The least and the greatest of the corners' components along a view axis
// across the view, each scaled by its corner's reciprocal.
template <class W, class V>
inline void AimScreen_ExtentAlong(const V parts[3][4], const V axis[3], const V bounds[2][3], const V inv[4][2],
                                  V *least, V *greatest)
{
    V v[4][2];
    AimScreen_CornersAlong<W>(parts, axis, bounds, v);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        v[c][0] = v[c][0] * inv[c][0];
        v[c][1] = v[c][1] * inv[c][1];
    }
    AimScreen_Extent<W>(v, least, greatest);
}

// One view axis at a time, so that few values live at once: the forward
// distances give each corner's reciprocal, made not a number behind the
// near plane (a product with it is not one either); then the left and the
// up components are scaled by it. Mostly every corner of the targets lies
// in front, and the reciprocals are plain quotients. The screen's x is minus
// the left component: since a rounded product, a rounded quotient, and the
// minimum and the maximum as the box takes them (the second value when the
// first does not compare below, or above) all commute with the sign, the
// box's x is taken from the left components as they are and turned once.
template <class W, class V>
void AimScreen_Project(const V parts[3][4], const V viewAxes[3][3], const V bounds[2][3], V tanX, V tanY,
                       AimScreenBoxes<W> *out)
{
    const V one = W::Set(1.0f);
    const V sign = W::Set(-0.0f);
    const V allSet = W::AllSet();
    V v[4][2], inv[4][2];
    AimScreen_CornersAlong<W>(parts, viewAxes[0], bounds, v);
    V ahead[4][2];
    V aheadAll = allSet;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h)
        {
            ahead[c][h] = W::Greater(v[c][h], one);
            aheadAll = W::And(aheadAll, ahead[c][h]);
        }
    }
    if (W::Mask(aheadAll) == (1 << W::N) - 1)
    {
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
        {
            inv[c][0] = one / v[c][0];
            inv[c][1] = one / v[c][1];
        }
        out->inFront = allSet;
    }
    else
    {
        V aheadAny = W::Zero();
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
        {
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h)
            {
                aheadAny = W::Or(aheadAny, ahead[c][h]);
                inv[c][h] = W::Or(one / W::Max(v[c][h], one), W::AndNot(ahead[c][h], allSet));
            }
        }
        out->inFront = aheadAny;
    }
    const V limitHigh = W::Set(1e30f), limitLow = W::Set(-1e30f);
    V least, greatest;
    AimScreen_ExtentAlong<W>(parts, viewAxes[1], bounds, inv, &least, &greatest);
    out->mins[0] = W::Xor(W::Max(greatest / tanX, limitLow), sign);
    out->maxs[0] = W::Xor(W::Min(least / tanX, limitHigh), sign);
    AimScreen_ExtentAlong<W>(parts, viewAxes[2], bounds, inv, &least, &greatest);
    out->mins[1] = W::Min(least / tanY, limitHigh);
    out->maxs[1] = W::Max(greatest / tanY, limitLow);
}

template <class W> int AimScreen_Boxes(const AimScreenPass &pass, AimScreenTarget *made, float *keys)
{
    typedef typename W::V V;
    const int N = W::N;
    // The view axes' components, for N dot products at a time.
    V viewAxes[3][3];
    for (int j = 0; j < 3; ++j)
    {
        for (int c = 0; c < 3; ++c)
            viewAxes[j][c] = W::Set(pass.viewAxis[j][c]);
    }
    const V viewPos[3] = {W::Set(pass.viewOrigin.x), W::Set(pass.viewOrigin.y), W::Set(pass.viewOrigin.z)};
    const V tanX = W::Set(pass.tanHalfFovX), tanY = W::Set(pass.tanHalfFovY);
    const V screenLow = W::Set(-1.0f), screenHigh = W::Set(1.0f), half = W::Set(0.5f);
    const int targetCount = pass.targetCount;
    int count = 0;
    for (int first = 0; first < targetCount; first += N)
    {
        // Past the end of the list the first target of the group fills the lanes.
        const AimTargetSlot *lanes[N];
#pragma GCC unroll 8
        for (int lane = 0; lane < N; ++lane)
            lanes[lane] = &pass.published[pass.order[first + lane < targetCount ? first + lane : first]];
        // The placements turned: the origin's x, y, z and axis 0's x; axis
        // 0's y, z and axis 1's x, y; axis 1's z and axis 2's x, y, z.
        V q[3][4];
#pragma GCC unroll 3
        for (int part = 0; part < 3; ++part)
            W::Gather(lanes, offsetof(AimTargetSlot, pose.placement) + 4 * sizeof(float) * part, q[part]);
        // Per component, the three axes and then the origin less the view origin.
        const V parts[3][4] = {{q[0][3], q[1][2], q[2][1], q[0][0] - viewPos[0]},
                               {q[1][0], q[1][3], q[2][2], q[0][1] - viewPos[1]},
                               {q[1][1], q[2][0], q[2][3], q[0][2] - viewPos[2]}};
        // The bounds: minimum x, y, z, maximum x and then maximum x, y, z and velocity x.
        V lowRow[4], highRow[4];
        W::Gather(lanes, offsetof(AimTargetSlot, target.mins), lowRow);
        W::Gather(lanes, offsetof(AimTargetSlot, target.maxs), highRow);
        const V bounds[2][3] = {{lowRow[0], lowRow[1], lowRow[2]}, {highRow[0], highRow[1], highRow[2]}};
        AimScreenBoxes<W> boxes;
        AimScreen_Project<W>(parts, viewAxes, bounds, tanX, tanY, &boxes);

        // The depth of a corner past the near plane, 0.9995117 * (1 - 1 / forward),
        // always lies within 0..1, so only x and y can put the box off screen:
        // left out when no corner is in front, when the box is empty, or when
        // it lies wholly beside the screen.
        V keep = W::And(boxes.inFront,
                        W::And(W::Less(boxes.mins[0], boxes.maxs[0]), W::Less(boxes.mins[1], boxes.maxs[1])));
        const V beside = W::Or(W::Or(W::Less(boxes.maxs[0], screenLow), W::Greater(boxes.mins[0], screenHigh)),
                               W::Or(W::Less(boxes.maxs[1], screenLow), W::Greater(boxes.mins[1], screenHigh)));
        keep = W::AndNot(beside, keep);
        // Clamped to the screen; the key is the squared distance of the
        // box's centre from the screen centre.
        const V clip[4] = {W::Max(screenLow, boxes.mins[0]), W::Max(screenLow, boxes.mins[1]),
                           W::Min(screenHigh, boxes.maxs[0]), W::Min(screenHigh, boxes.maxs[1])};
        const V cx = (clip[0] + clip[2]) * half;
        const V cy = (clip[1] + clip[3]) * half;
        alignas(32) float laneKeys[N];
        W::Store(laneKeys, cx * cx + cy * cy);
        alignas(16) float box[N][4];   // per lane: clipMins then clipMaxs
        W::Scatter(clip, box);
        const int inList = targetCount - first < N ? targetCount - first : N;
        const int kept = W::Mask(keep) & ((1 << inList) - 1);
#pragma GCC unroll 8
        for (int lane = 0; lane < N; ++lane)
        {
            if (!(kept & (1 << lane)))
                continue;
            const AimTarget &target = lanes[lane]->target;
            AimScreenTarget &screen = made[count];
            screen.entIndex = target.entIndex;
            memcpy(screen.clipMins, box[lane], sizeof(box[lane]));
            memcpy(screen.aimPos, &lanes[lane]->pose.aimPos, sizeof(screen.aimPos));
            memcpy(screen.velocity, target.velocity, sizeof(screen.velocity));
            screen.distSqr = target.worldDistSqr;
            screen.crosshairDistSqr = laneKeys[lane];
            keys[count++] = laneKeys[lane];
        }
    }
    static_assert(offsetof(AimScreenTarget, clipMaxs) == offsetof(AimScreenTarget, clipMins) + 8,
                  "the screen box is stored in one piece");
    return count;
}
