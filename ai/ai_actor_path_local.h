// Internals of actor paths shared by the record, update, trim, query and
// step topics.
#pragma once

#include <math.h>

#include "ai/ai.h"

enum
{
    PATH_LOOKAHEAD_AREA_SHORT = 4096,
    PATH_BACKTRACK_RADIUS = 256,
    PATH_RESEARCH_POINTS = 8,   // a cut path is searched again at this many points
};

const float PATH_AREA_MIN = 0.001f;
const float PATH_AREA_FLOOR = 64.0f;   // consuming travelled area keeps this much
const float PATH_AREA_GROWTH = 1.1764705f;
const float PATH_AREA_GROWTH_ADD = 6.4f;
const float PATH_AREA_SHRINK = 0.5625f;
const float PATH_AREA_SHRINK_CLEAR = 0.75f;
const float PATH_BACKTRACK_SHARE = 0.17647055f;
const float PATH_PREDICT_DIST = 60.0f;

// A point of the path: valid for 0 <= i < builtPointCount.
inline const Vec3 &PathPos(const ActorPath *path, int i)
{
    return path->points[i].position;
}

// The 2-D distance of p from the line of segment i (point i + 1 to point i).
inline float PathLineDist(const ActorPath *path, int i, const Vec3 &p)
{
    const PathPoint &e = path->points[i];
    const float dx = p.x - e.position.x, dy = p.y - e.position.y;
    return fabsf(e.direction[0] * dy - e.direction[1] * dx);
}

inline float Dist2D(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}

// The node of a path point, or null when the point is no node or names
// none of the level's nodes.
PathNode *Path_PointNode(const ActorPath *path, int i);
void Path_AddNegotiationUsage(const ActorPath *path, int delta);

// The area walk: from origin over the segments from first (its first
// length firstLength) toward endIndex, summing length x distance of origin
// from each segment's line, until the sum reaches area.
struct PathAreaWalk
{
    int index;        // segment the walk ended on (point index)
    float fraction;   // back from that point along its segment
    float sum;        // area summed
    bool reachedEnd;  // the budget was not spent before endIndex
    Vec3 point;
};
void Path_WalkArea(const ActorPath *path, const Vec3 &origin, int first, float firstLength, float area, int minPoints,
                   bool raiseOnGentle, PathAreaWalk *out);
// The point fraction back from point i on segment i, its height interpolated.
Vec3 Path_PointOnSegment(const ActorPath *path, int i, float fraction);

// The budget.
void Path_ShrinkArea(ActorPath *path);
void Path_GrowArea(ActorPath *path);
// Points lookaheaddir and lookaheaddist at a point.
void Path_AimLookahead(ActorPath *path, const Vec3 &actorPos, const Vec3 &point);
void Path_ComputeForwardDir(ActorPath *path, const Vec3 &actorPos);
// The step test of the lookahead (dodges honoured).
bool Path_CanStepToLookahead(const ActorPath *path, const Vec3 &from, const Vec3 &to);
// Chooses the first lookahead of a path just built from the old direction.
void Path_FirstLookahead(ActorPath *path, const Vec3 &actorPos);
