// The path drawn with one-frame debug lines 16 units above its points: the
// lookahead in red, the rest in blue, a negotiation's traversal in cyan.
#include "ai/ai_actor_path_local.h"

#include "game/g_debug_draw.h"

namespace
{
const float RED[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float BLUE[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float CYAN[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const float RAISE = 16.0f;

Vec3 Raised(const Vec3 &p)
{
    return Vec3{p.x, p.y, p.z + RAISE};
}
} // namespace

void Path_DebugDraw(const Vec3 &actorPos, const ActorPath *path, bool withLookahead)
{
    const int count = path->pointCount;
    if (count <= 0 || count > path->builtPointCount || path->builtPointCount > ACTOR_PATH_POINTS)
        return;
    const Vec3 from = Raised(actorPos);
    if (withLookahead)
    {
        const float d = path->lookaheaddist;
        const Vec3 tip = {from.x + path->lookaheaddir.x * d, from.y + path->lookaheaddir.y * d,
                          from.z + path->lookaheaddir.z * d};
        G_DebugLine(from, tip, RED, 0);
    }
    Vec3 prev = Raised(path->currentPoint);
    G_DebugLine(from, prev, BLUE, 0);
    for (int i = count - 2; i >= 0; --i)
    {
        const Vec3 next = Raised(PathPos(path, i));
        const bool traversal = path->endIndex > 0 && i == path->endIndex - 1;
        G_DebugLine(prev, next, traversal ? CYAN : BLUE, 0);
        prev = next;
    }
}
