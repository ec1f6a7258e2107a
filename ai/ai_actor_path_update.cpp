// Following a path frame by frame: the current point's progress, moving
// back onto travelled points, the lookahead and its area budget, the
// forward direction, and the first lookahead of a new path.
#include "ai/ai_actor_path_local.h"

#include "ai/ai_path.h"

namespace
{
// Follows a path by keeping currentPoint level with the actor and aiming at a lookahead farther
// along. Path_Update first moves the current point ahead or back, then walks the area budget to
// find a lookahead, probes the way to it and last derives the forward direction. The budget in
// lookaheadArea links the frames: clear probes grow it and failed or skipped ones shrink it, so
// the aim reaches farther on open ground and draws in near obstacles. Travelled points stay stored
// between pointCount and builtPointCount, which lets MoveBack return to them.
const float GENTLE_CHORD_COS = 0.866f;
const float GENTLE_TURN_COS = 0.173f;
// Added to a share of the segment, so the result lies just past the plane: 0.02 units on a segment
// of 200.
const float ADVANCE_BIAS = 0.0001f;

// Positive when a lies ahead of b along dir, in 2-D. The callers treat 0 as not ahead.
float Dot2(const Vec3 &dir, const Vec3 &a, const Vec3 &b)
{
    return dir.x * (a.x - b.x) + dir.y * (a.y - b.y);
}

// The corner at point i + 1 between segments i + 1 and i is gentle.
bool GentleCorner(const ActorPath *path, int i)
{
    if (i + 2 >= path->builtPointCount)
        return false;
    const PathPoint &seg = path->points[i];
    const PathPoint &prev = path->points[i + 1];
    const Vec3 &after = PathPos(path, i), &before = PathPos(path, i + 2);
    float cx = after.x - before.x, cy = after.y - before.y;
    const float chord = sqrtf(cx * cx + cy * cy);
    if (chord <= 0.0f)
        return false;
    cx /= chord;
    cy /= chord;
    // The segment may differ from the chord across the corner by about 30 degrees and from the
    // segment before it by about 80. A right angle with equal legs fails the first test, at 45
    // degrees.
    return seg.direction[0] * cx + seg.direction[1] * cy >= GENTLE_CHORD_COS &&
           seg.direction[0] * prev.direction[0] + seg.direction[1] * prev.direction[1] >= GENTLE_TURN_COS;
}

// Where the plane through origin at right angles to dir crosses the
// segment from a (behind) to b (ahead), nudged ahead.
Vec3 CrossPlane(const Vec3 &dir, const Vec3 &origin, const Vec3 &a, const Vec3 &b)
{
    const float sa = Dot2(dir, a, origin), sb = Dot2(dir, b, origin);
    // With a 30 behind the plane and b 70 ahead, t is 30 / 100 plus the bias. A segment that does
    // not advance along dir gives b, and this case also avoids dividing by zero.
    float t = sb - sa > 0.0f ? -sa / (sb - sa) + ADVANCE_BIAS : 1.0f;
    if (t < 0.0f)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Takes the point the walk found, after the step test.
void SetLookahead(ActorPath *path, const Vec3 &actorPos, const PathAreaWalk &walk, bool skipTrace)
{
    // The current point may have passed the old lookahead since the last frame. The index is
    // brought back into the current range first, because the branch that keeps the old lookahead
    // aims with it.
    if (path->lookaheadIndex >= path->pointCount - 1)
    {
        path->lookaheadIndex = (int16_t)(path->pointCount - 1);
        path->lookaheadFraction = 0.0f;
    }
    bool take = true;
    // Without a probe nothing shows that the way is clear, so the budget shrinks as after a
    // failure, but the new point is still taken.
    if (skipTrace)
        Path_ShrinkArea(path);
    else if (Path_CanStepToLookahead(path, actorPos, walk.point))
        Path_GrowArea(path);
    else
    {
        const int old = path->lookaheadIndex;
        // The first failure after a clear probe keeps the old lookahead. The flag has to be read
        // before Path_ShrinkArea clears it; a second failure in a row then finds it unset and
        // takes the new, usually nearer, point.
        take = !((path->flags & PATH_FLAG_LOOKAHEAD_CLEAR) && old >= 0 && old < path->pointCount &&
                 path->lookaheadFraction <= path->points[old].length);
        Path_ShrinkArea(path);
    }
    if (take)
    {
        Path_AimLookahead(path, actorPos, walk.point);
        path->lookaheadIndex = (int16_t)walk.index;
        path->lookaheadFraction = walk.fraction;
        path->flags &= ~(PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH);
        if (walk.reachedEnd)
            path->flags |= PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH;
    }
    else
    {
        // The old lookahead stays; the actor moved, so aim at it again.
        Path_AimLookahead(path, actorPos, Path_PointOnSegment(path, path->lookaheadIndex, path->lookaheadFraction));
    }
}

void FindLookahead(ActorPath *path, const Vec3 &actorPos, bool skipTrace)
{
    PathAreaWalk walk;
    Path_WalkArea(path, actorPos, path->pointCount - 2, path->currentSegmentLength, path->lookaheadArea,
                  path->minLookaheadPoints, path->minLookaheadPoints == 2, &walk);
    SetLookahead(path, actorPos, walk, skipTrace);
    if (walk.reachedEnd)
    {
        // At the end of the path part of the budget is unspent, and clear probes would go on
        // growing it. The cap runs after SetLookahead so that it also covers this frame's growth.
        const float cap = walk.sum > PATH_LOOKAHEAD_AREA_START ? walk.sum : (float)PATH_LOOKAHEAD_AREA_START;
        if (path->lookaheadArea > cap)
            path->lookaheadArea = cap;
    }
}

// The current point moves ahead to where the plane through the actor at
// right angles to the lookahead direction crosses the path.
void AdvanceCurrentPoint(ActorPath *path, const Vec3 &actorPos)
{
    const Vec3 &dir = path->lookaheaddir;
    for (int j = path->pointCount - 2; j >= path->endIndex; --j)
    {
        // Points level with or behind the actor are skipped, so one call can pass several corners.
        // If point 4 is behind and point 3 ahead, pointCount becomes 5 and segment 3 is current.
        // With no point ahead, nothing changes.
        if (Dot2(dir, PathPos(path, j), actorPos) <= 0.0f)
            continue;
        const Vec3 &start = j == path->pointCount - 2 ? path->currentPoint : PathPos(path, j + 1);
        path->currentPoint = CrossPlane(dir, actorPos, start, PathPos(path, j));
        path->pointCount = (int16_t)(j + 2);
        path->currentSegmentLength = Dist2D(path->currentPoint, PathPos(path, j));
        return;
    }
}

void ConsumeTravelled(ActorPath *path, const Vec3 &actorPos)
{
    float sum = 0.0f;
    for (int k = path->pointCount - 1; k + 1 < path->builtPointCount; ++k)
        sum += path->points[k].length * PathLineDist(path, k, actorPos);
    float area = path->lookaheadArea - sum;
    // The floor never raises a budget: 500 less a sum of 450 gives 64 rather than 50, but a budget
    // of 40 stays 40.
    if (area < PATH_AREA_FLOOR)
        area = path->lookaheadArea < PATH_AREA_FLOOR ? path->lookaheadArea : PATH_AREA_FLOOR;
    path->lookaheadArea = area;
}

// The actor was pushed back: travelled points near it become current again.
void MoveBack(ActorPath *path, const Vec3 &actorPos)
{
    const Vec3 &dir = path->lookaheaddir;
    // Regaining stops once this share is reached, about 300 for a budget of 1700, though the last
    // piece added may overshoot it.
    const float limit = PATH_BACKTRACK_SHARE * path->lookaheadArea;
    float regained = 0.0f;
    Vec3 ahead = path->currentPoint;   // the point ahead of the one tried
    for (int k = path->pointCount - 1; k < path->builtPointCount; ++k)
    {
        const Vec3 &p = PathPos(path, k);
        if (Dist2D(p, actorPos) > PATH_BACKTRACK_RADIUS)
        {
            // Path_IsFollowingNodes answers false while this is set; Path_Update clears it at the
            // start of each call.
            path->flags |= PATH_FLAG_BACKTRACK_FAR;
            break;
        }
        const int seg = k - 1;   // from point k to the point ahead
        // Point k is behind the actor, so the plane crosses between it and the point ahead. Only
        // the part from the crossing onward is regained, and the search is over.
        if (Dot2(dir, p, actorPos) <= 0.0f)
        {
            const Vec3 cross = CrossPlane(dir, actorPos, p, ahead);
            regained += Dist2D(cross, ahead) * PathLineDist(path, seg, actorPos);
            path->currentPoint = cross;
            path->pointCount = (int16_t)(seg + 2);
            path->currentSegmentLength = Dist2D(cross, PathPos(path, seg));
            break;
        }
        regained += Dist2D(p, ahead) * PathLineDist(path, seg, actorPos);
        ahead = p;
        // Point k is still ahead of the actor: it starts the current segment.
        path->currentPoint = p;
        path->pointCount = (int16_t)(k + 1);
        path->currentSegmentLength = path->points[seg].length;
        if (regained >= limit)
            break;
    }
    // Less is given back when the last probe was not clear, since the full amount would undo part
    // of the shrinking.
    if (!(path->flags & PATH_FLAG_LOOKAHEAD_CLEAR))
        regained *= PATH_AREA_SHRINK_CLEAR;
    float area = path->lookaheadArea + regained;
    path->lookaheadArea = area > (float)PATH_LOOKAHEAD_AREA_MAX ? (float)PATH_LOOKAHEAD_AREA_MAX : area;
}
} // namespace

Vec3 Path_PointOnSegment(const ActorPath *path, int i, float fraction)
{
    const PathPoint &e = path->points[i];
    Vec3 p = e.position;
    // The last built point has no segment behind it, and a zero length would divide by zero below;
    // both give the point itself.
    if (i + 1 >= path->builtPointCount || e.length <= 0.0f)
        return p;
    if (fraction > e.length)
        fraction = e.length;
    if (fraction < 0.0f)
        fraction = 0.0f;
    const Vec3 &from = PathPos(path, i + 1);
    p.x -= e.direction[0] * fraction;
    p.y -= e.direction[1] * fraction;
    // With length 100, fraction 25, this point at height 40 and the one behind at 60, the result
    // is at 45.
    p.z += (from.z - e.position.z) * (fraction / e.length);
    return p;
}

void Path_WalkArea(const ActorPath *path, const Vec3 &origin, int first, float firstLength, float area, int minPoints,
                   bool raiseOnGentle, PathAreaWalk *out)
{
    float sum = 0.0f;
    int passed = 0;
    for (int i = first; i >= path->endIndex && i >= 0; --i, ++passed)
    {
        const float length = i == first ? firstLength : path->points[i].length;
        // A segment whose line runs through origin adds nothing, so a straight way ahead costs no
        // budget and the walk goes on; segments off to the side spend it.
        const float dist = PathLineDist(path, i, origin);
        sum += length * dist;
        // passed is 1 on the second segment, where the corner just rounded can be judged. If it is
        // gentle, the walk may stop no earlier than the fourth segment instead of the third.
        if (raiseOnGentle && passed == 1 && minPoints == 2 && GentleCorner(path, i))
            minPoints = 3;
        if (sum >= area && passed >= minPoints && dist > 0.0f)
        {
            // The overshoot turned back into length: a first segment of length 100 at distance 20
            // sums to 2000, so a budget of 1000 gives 50 back from point i. When minPoints held
            // the walk on after the budget was spent, this can exceed the segment and is clamped
            // to its start.
            float fraction = (sum - area) / dist;
            if (fraction > length)
                fraction = length;
            out->index = i;
            out->fraction = fraction;
            out->sum = sum;
            out->reachedEnd = false;
            out->point = Path_PointOnSegment(path, i, fraction);
            return;
        }
    }
    const int end = path->endIndex;
    out->index = end;
    out->fraction = 0.0f;
    out->sum = sum;
    out->reachedEnd = true;
    out->point = end == path->pointCount - 1 ? path->currentPoint : PathPos(path, end);
}

void Path_ShrinkArea(ActorPath *path)
{
    // The rate depends on the flag, so it is chosen before the flags are cleared. After a clear
    // probe, two failures take 1000 to 750 and then to about 422.
    float area = path->lookaheadArea * ((path->flags & PATH_FLAG_LOOKAHEAD_CLEAR) ? PATH_AREA_SHRINK_CLEAR
                                                                                 : PATH_AREA_SHRINK);
    path->lookaheadArea = area < PATH_AREA_MIN ? PATH_AREA_MIN : area;
    path->flags &= ~(PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH | PATH_FLAG_LOOKAHEAD_CLEAR |
                     PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
}

void Path_GrowArea(ActorPath *path)
{
    // The added constant lets a budget at its minimum recover: 0.001 becomes about 6.4, and 1000
    // becomes about 1183.
    const float area = path->lookaheadArea * PATH_AREA_GROWTH + PATH_AREA_GROWTH_ADD;
    path->lookaheadArea = area > (float)PATH_LOOKAHEAD_AREA_MAX ? (float)PATH_LOOKAHEAD_AREA_MAX : area;
    // The first clear probe sets one flag and the next sets the other, which
    // Path_ComputeForwardDir requires before it predicts.
    path->flags |= (path->flags & PATH_FLAG_LOOKAHEAD_CLEAR) ? PATH_FLAG_LOOKAHEAD_CLEAR_TWICE
                                                            : PATH_FLAG_LOOKAHEAD_CLEAR;
}

void Path_AimLookahead(ActorPath *path, const Vec3 &actorPos, const Vec3 &point)
{
    const float dx = point.x - actorPos.x, dy = point.y - actorPos.y;
    const float dist = sqrtf(dx * dx + dy * dy);
    // The height is divided by the 2-D distance too, so x and y have unit length and z is a slope:
    // an offset of 30, 40, 10 gives 0.6, 0.8, 0.2 and distance 50. Standing on the point gives a
    // zero direction, which Path_Update reads as the current point having been reached.
    if (dist > 0.0f)
        path->lookaheaddir = Vec3{dx / dist, dy / dist, (point.z - actorPos.z) / dist};
    else
        path->lookaheaddir = Vec3{0.0f, 0.0f, 0.0f};
    path->lookaheaddist = dist;
}

void Path_ComputeForwardDir(ActorPath *path, const Vec3 &actorPos)
{
    const Vec3 &dir = path->lookaheaddir;
    // The lookahead direction is the default and stays whenever no prediction can be made below.
    path->forwardDir[0] = dir.x;
    path->forwardDir[1] = dir.y;
    if (!(path->flags & PATH_FLAG_LOOKAHEAD_CLEAR_TWICE) || path->pointCount <= 1 ||
        (path->flags & PATH_FLAG_LOOKAHEAD_END))
        return;
    const float reach = path->lookaheaddist < PATH_PREDICT_DIST ? path->lookaheaddist : PATH_PREDICT_DIST;
    // The spot the actor would reach by walking at most 60 units toward the lookahead. The rest
    // finds where the lookahead would be from there, so forwardDir turns before the corner does.
    const Vec3 q = {actorPos.x + dir.x * reach, actorPos.y + dir.y * reach, actorPos.z};
    if (Dot2(dir, path->currentPoint, q) > 0.0f)
        return;
    for (int j = path->pointCount - 2; j >= path->endIndex; --j)
    {
        const Vec3 &p = PathPos(path, j);
        if (Dot2(dir, p, q) <= 0.0f)
            continue;
        const PathPoint &e = path->points[j];
        // What is left of the segment from q to point j, measured along the segment. q may lie off
        // the path, so the value is kept between 0 and the segment's usable length.
        float first = e.direction[0] * (p.x - q.x) + e.direction[1] * (p.y - q.y);
        const float full = j == path->pointCount - 2 ? path->currentSegmentLength : e.length;
        if (first > full)
            first = full;
        if (first < 0.0f)
            first = 0.0f;
        PathAreaWalk walk;
        Path_WalkArea(path, q, j, first, path->lookaheadArea, 0, false, &walk);
        float fx = walk.point.x - q.x, fy = walk.point.y - q.y;
        const float len = sqrtf(fx * fx + fy * fy);
        if (len > 0.0f)
        {
            path->forwardDir[0] = fx / len;
            path->forwardDir[1] = fy / len;
        }
        return;
    }
}

// False is returned only when a cut path could not be continued and was cleared. skipTrace drops
// the step probe, consumeTravelled charges the budget for segments already behind, and
// allowBacktrack lets a pushed actor regain points.
bool Path_Update(ActorPath *path, const Vec3 &actorPos, bool skipTrace, bool consumeTravelled, bool allowBacktrack)
{
    path->flags &= ~PATH_FLAG_BACKTRACK_FAR;
    if (path->pointCount <= 0 || !Path_IsSound(path))
        return true;
    // No segment is left before the end, so there is nothing to walk and the aim is the current
    // point itself.
    if (path->endIndex == path->pointCount - 1)
    {
        Path_AimLookahead(path, actorPos, path->currentPoint);
        path->flags |= PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH;
        path->lookaheadIndex = path->endIndex;
        path->lookaheadFraction = 0.0f;
        Path_ComputeForwardDir(path, actorPos);
        return true;
    }
    // The current point is level with or behind the actor, which counts as progress along the
    // path; otherwise the actor has fallen back from it.
    if (Dot2(path->lookaheaddir, path->currentPoint, actorPos) <= 0.0f)
    {
        if ((path->flags & PATH_FLAG_CUT) && path->pointCount <= PATH_RESEARCH_POINTS)
        {
            // Searches again from where the actor stands toward pathgoalpos, which is why a trim
            // that sets PATH_FLAG_CUT must keep that position.
            if (Path_FindPath(path, path->team, actorPos, path->pathgoalpos,
                              (path->flags & PATH_FLAG_NEGOTIATION_OK) != 0))
                return true;
            // No way on from here: the old points would leave the lookahead
            // where it was and the actor walking past it, so the path is
            // dropped and the goal logic asks for a new one.
            Path_CreditTravelled(path, actorPos);
            Path_Clear(path);
            return false;
        }
        // After a probe that was not clear, the current point holds still until the budget has
        // shrunk to this size.
        if ((path->flags & PATH_FLAG_LOOKAHEAD_CLEAR) || path->lookaheadArea <= 16384.0f)
            AdvanceCurrentPoint(path, actorPos);
        if (consumeTravelled)
            ConsumeTravelled(path, actorPos);
    }
    else if (allowBacktrack && path->lookaheadArea >= PATH_AREA_FLOOR)
        MoveBack(path, actorPos);
    if (path->endIndex == path->pointCount - 1)
    {
        Path_AimLookahead(path, actorPos, path->currentPoint);
        path->flags |= PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH;
        path->lookaheadIndex = path->endIndex;
        path->lookaheadFraction = 0.0f;
    }
    else
        FindLookahead(path, actorPos, skipTrace);
    // Runs last, since it reads the direction, the budget and the flags set above.
    Path_ComputeForwardDir(path, actorPos);
    return true;
}

void Path_Reproject(ActorPath *path, const Vec3 &actorPos)
{
    if (!Path_IsSound(path))
        return;
    if (path->pointCount <= 0 || path->builtPointCount > ACTOR_PATH_POINTS ||
        path->pointCount > path->builtPointCount)
        return;
    // The nearest point (2-D) of the segments that following may still use.
    int best = -1;
    float bestDistSq = 0.0f;
    Vec3 bestPoint = path->currentPoint;
    // Travelled segments are searched too, so pointCount may rise as well as fall. On equal
    // distances the segment nearer the goal wins.
    const int last = path->builtPointCount - 2;
    for (int i = path->endIndex; i <= last; ++i)
    {
        const Vec3 &a = PathPos(path, i + 1), &b = PathPos(path, i);
        const float sx = b.x - a.x, sy = b.y - a.y;
        const float lenSq = sx * sx + sy * sy;
        float t = lenSq > 0.0f ? ((actorPos.x - a.x) * sx + (actorPos.y - a.y) * sy) / lenSq : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Vec3 p = {a.x + sx * t, a.y + sy * t, a.z + (b.z - a.z) * t};
        const float dx = actorPos.x - p.x, dy = actorPos.y - p.y;
        const float dSq = dx * dx + dy * dy;
        if (best < 0 || dSq < bestDistSq)
        {
            best = i;
            bestDistSq = dSq;
            bestPoint = p;
        }
    }
    if (best >= 0)
    {
        path->currentPoint = bestPoint;
        path->pointCount = (int16_t)(best + 2);
        path->currentSegmentLength = Dist2D(bestPoint, PathPos(path, best));
    }
    // A budget shrunk at the old position would put the new lookahead very close, so it starts
    // from at least this much.
    if (path->lookaheadArea < 1024.0f)
        path->lookaheadArea = 1024.0f;
    // Neither consuming nor backtracking is wanted, because the current point has just been placed
    // beside the actor.
    Path_Update(path, actorPos, false, false, false);
}

bool Path_PredictLookaheadPos(const ActorPath *path, const Vec3 &actorPos, float out[2])
{
    // out is not written when this returns false.
    if (path->pointCount <= 1 || (path->flags & PATH_FLAG_LOOKAHEAD_END))
        return false;
    const float reach = path->lookaheaddist < PATH_PREDICT_DIST ? path->lookaheaddist : PATH_PREDICT_DIST;
    out[0] = actorPos.x + path->lookaheaddir.x * reach;
    out[1] = actorPos.y + path->lookaheaddir.y * reach;
    return true;
}

void Path_FirstLookahead(ActorPath *path, const Vec3 &actorPos)
{
    // A copy, because Path_AimLookahead overwrites lookaheaddir before the function ends. bestCos
    // starts below any cosine so that the first point is taken.
    const Vec3 d = path->lookaheaddir;
    const int first = path->pointCount - 2;
    float sum = 0.0f, bestSum = 0.0f, bestCos = -2.0f;
    float prevAlong = 0.0f, prevSide = 0.0f;
    bool spent = false, spentWorse = false;
    for (int i = first; i >= path->endIndex && i >= 0; --i)
    {
        const PathPoint &e = path->points[i];
        const float along = e.direction[0] * d.x + e.direction[1] * d.y;
        const float side = e.direction[0] * (actorPos.y - e.position.y) - e.direction[1] * (actorPos.x - e.position.x);
        // From one segment to the next both the heading against the old direction and the actor's
        // side of the line have flipped, so the path folds back around the actor and the
        // comparison of points is dropped.
        if (i != first && along * prevAlong < 0.0f && side * prevSide < 0.0f)
        {
            Path_AimLookahead(path, actorPos, path->currentPoint);
            Path_Update(path, actorPos, false, true, true);
            return;
        }
        prevAlong = along;
        prevSide = side;
        sum += (i == first ? path->currentSegmentLength : e.length) * PathLineDist(path, i, actorPos);
        const float dx = e.position.x - actorPos.x, dy = e.position.y - actorPos.y;
        const float dist = sqrtf(dx * dx + dy * dy);
        const float cosine = dist > 0.0f ? (dx * d.x + dy * d.y) / dist : 1.0f;
        if (sum >= path->lookaheadArea)
        {
            spent = true;
            // Notes whether the point where the budget ran out lies farther from the old direction
            // than the best one before it.
            spentWorse = cosine < bestCos;
            if (!spentWorse && cosine > bestCos)
            {
                bestCos = cosine;
                bestSum = sum;
            }
            break;
        }
        if (cosine > bestCos)
        {
            bestCos = cosine;
            bestSum = sum;
        }
    }
    // Aiming at the current point replaces the old path's direction, by which Path_Update would
    // otherwise judge progress.
    Path_AimLookahead(path, actorPos, path->currentPoint);
    if (spentWorse || (!spent && bestSum < sum))
    {
        Path_Update(path, actorPos, false, true, true);
        // If the probe fails, the budget drops to what reaching the best aligned point cost: 2000
        // becomes 900 when bestSum is 900, and never less than the floor through this step.
        if (!(path->flags & PATH_FLAG_LOOKAHEAD_CLEAR) && bestSum < path->lookaheadArea)
            path->lookaheadArea = bestSum < PATH_AREA_FLOOR ? PATH_AREA_FLOOR : bestSum;
    }
    else
        Path_Update(path, actorPos, false, false, true);
}
