// Dodging: two corners around a blocker go into the path between the actor
// and the first point beyond the blocker that the second corner reaches.
#include "ai/ai_actor_path_local.h"

#include <string.h>

#include "game/game.h"

namespace
{
const float kDodgeClearance = 37.5f;   // points this near the second corner are passed over
const float kPullBack = 15.0f;         // each corner moves this far back toward the one before it
const float kHullRadius = 15.0f;
const int kMaxKeptIndex = ACTOR_PATH_POINTS - 4;   // the kept points, two corners and the actor's point fit

// Whether the 2-D segment from a to b keeps clear of the entity's box,
// taken as a circle around its origin (the actors walk around each other,
// so the box's corners are no wall).
bool ClearOfEntity(const Vec3 &a, const Vec3 &b, const GameEntity *ent)
{
    const float half = fmaxf(fmaxf(ent->maxs.x, -ent->mins.x), fmaxf(ent->maxs.y, -ent->mins.y));
    const float r = half + kHullRadius;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float ox = ent->currentOrigin.x - a.x, oy = ent->currentOrigin.y - a.y;
    const float lenSq = dx * dx + dy * dy;
    float t = lenSq > 0.0f ? (ox * dx + oy * dy) / lenSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float cx = ox - dx * t, cy = oy - dy * t;
    return cx * cx + cy * cy >= r * r;
}

struct DodgeTrace
{
    int ignoreEntity;
    int contentsMask;
    const int *list;
    int count;
};

bool DodgeStep(const DodgeTrace &t, const Vec3 &from, const Vec3 &to)
{
    for (int i = 0; i < t.count; ++i)
    {
        const int num = t.list[i];
        if (num < 0 || num >= ENTITYNUM_WORLD || num == t.ignoreEntity || !g_entities[num].inUse)
            continue;
        if (!ClearOfEntity(from, to, &g_entities[num]))
            return false;
    }
    return Path_CanStepTo(from, to, nullptr, t.ignoreEntity, t.contentsMask, PATH_STEP_HEIGHT, true);
}

// p moved kPullBack toward prev when farther than that.
Vec3 PullBack(const Vec3 &p, const Vec3 &prev)
{
    const float dx = prev.x - p.x, dy = prev.y - p.y;
    const float d = sqrtf(dx * dx + dy * dy);
    if (d <= kPullBack)
        return p;
    return Vec3{p.x + dx / d * kPullBack, p.y + dy / d * kPullBack, p.z};
}

// Point i's direction and length toward point i + 1.
void LinkPoint(ActorPath *path, int i)
{
    PathPoint &p = path->points[i];
    const Vec3 &next = path->points[i + 1].position;
    const float dx = next.x - p.position.x, dy = next.y - p.position.y;
    const float d = sqrtf(dx * dx + dy * dy);
    p.length = d;
    p.direction[0] = d > 0.0f ? dx / d : 0.0f;
    p.direction[1] = d > 0.0f ? dy / d : 0.0f;
}
}   // namespace

bool Path_Dodge(ActorPath *path, const Vec3 &actorPos, const Vec3 corners[2], int startIndex, int ignoreEntity,
                int contentsMask, const int *entityList, int entityCount)
{
    if (!Path_IsSound(path) || path->pointCount < 2 || !corners || (entityCount > 0 && !entityList))
        return false;
    const DodgeTrace trace = {ignoreEntity, contentsMask, entityList, entityCount < 0 ? 0 : entityCount};
    Vec3 c[2] = {corners[0], corners[1]};
    c[0].z = c[1].z = actorPos.z;
    if (!DodgeStep(trace, actorPos, c[0]) || !DodgeStep(trace, c[0], c[1]))
        return false;

    if (startIndex > path->pointCount - 2)
        startIndex = path->pointCount - 2;
    int i = startIndex;
    while (i > path->endIndex && Dist2D(PathPos(path, i), c[1]) < kDodgeClearance)
        --i;
    int target = -1;
    for (; i >= path->endIndex; --i)
    {
        if (DodgeStep(trace, c[1], PathPos(path, i)))
        {
            target = i;
            break;
        }
    }
    if (target < 0)
        return false;

    if (target > kMaxKeptIndex)
    {
        const int n = target - kMaxKeptIndex;
        Path_TrimFromGoal(path, n, true);
        path->flags |= PATH_FLAG_CUT;   // the route goes on beyond the points kept
        target -= n;
    }

    // Kept: the points from the goal to the target; then the corners and
    // the actor's own point.
    const Vec3 start = actorPos;
    c[0] = PullBack(c[0], start);
    c[1] = PullBack(c[1], c[0]);
    const Vec3 inserted[3] = {c[1], c[0], start};
    for (int k = 0; k < 3; ++k)
    {
        PathPoint &p = path->points[target + 1 + k];
        p.position = inserted[k];
        p.node = -1;
        p.direction[0] = p.direction[1] = 0.0f;
        p.length = 0.0f;
    }
    path->pointCount = (int16_t)(target + 4);
    path->builtPointCount = path->pointCount;
    for (int k = target; k < path->pointCount - 1; ++k)
        LinkPoint(path, k);
    path->dodgePointCount = 2;
    path->lookaheadIndex = (int16_t)(path->pointCount - 1);
    path->lookaheadFraction = 0.0f;
    path->currentPoint = start;
    path->currentSegmentLength = path->points[path->pointCount - 2].length;
    path->flags &= ~(PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_LOOKAHEAD_CLEAR | PATH_FLAG_FINAL_APPROACH |
                     PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
    // The lookahead starts at the first corner: a budget kept from the
    // straight path would look past both corners at the blocker, and the
    // actor would walk on into it while the budget shrank.
    path->lookaheadArea = PATH_AREA_FLOOR;
    Path_FirstLookahead(path, actorPos);
    return true;
}
