// Stand-in until the searches (Path_NearestNode, Path_FindPath, Path_FindDirectPath) land.
#include "ai/ai_path_local.h"

// Each search here reports that nothing was found: no node, a candidate count of zero, no path.
// The path argument is left untouched, so callers must check the result first.
PathNode *Path_NearestNode(const Vec3 &, PathNodeCandidate *, int, int, float, const PathHalfPlane *, int, int *outCount,
                           bool)
{
    if (outCount)
        *outCount = 0;
    return nullptr;
}

bool Path_FindPath(ActorPath *, int, const Vec3 &, const Vec3 &, bool)
{
    return false;
}

bool Path_FindDirectPath(ActorPath *, PathNode *, const Vec3 &, const float *, float)
{
    return false;
}
