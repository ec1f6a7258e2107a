// The goal tests: a goal is a vertical cylinder (radius across, height up and
// down) with an optional goal volume entity; the near, at-node and at-point
// tests are fixed cylinders 80 units high.
#include "ai/ai.h"

#include <math.h>

#include "server/server.h"

namespace
{
float Dist2DSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool InCylinder(const Vec3 &a, const Vec3 &b, float radius, float height)
{
    return fabsf(a.z - b.z) <= height && Dist2DSq(a, b) <= radius * radius;
}
} // namespace

bool Actor_PointInGoal(const Vec3 &point, const ActorGoal *goal)
{
    if (!InCylinder(point, goal->pos, goal->radius, goal->height))
        return false;
    return !goal->volume || SV_EntityContact(&point.x, &point.x, goal->volume);
}

bool Actor_PointInGoalMargin(const Vec3 &point, const ActorGoal *goal, float margin)
{
    return InCylinder(point, goal->pos, goal->radius + margin, goal->height);
}

bool Actor_PointNear(const Vec3 &a, const Vec3 &b) { return InCylinder(a, b, 30.0f, 80.0f); }

bool Actor_AtNode(const Vec3 &point, const PathNode *node) { return InCylinder(point, node->origin, 15.0f, 80.0f); }

bool Actor_AtPoint(const Vec3 &a, const Vec3 &b) { return InCylinder(a, b, 2.0f, 80.0f); }

bool Actor_WithinRadius(const Vec3 &a, const Vec3 &b, float radius) { return InCylinder(a, b, radius, 80.0f); }
