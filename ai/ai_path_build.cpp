// Building the path graph's links: every pair of linkable nodes is tested by
// walking a simulated actor from one to the other with the AI physics.
#include "ai/ai_path_local.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include "ai/ai_phys_local.h"
#include "core/universal/com_memory.h"
#include "game/game.h"

namespace
{
enum
{
    LINK_WALK_MAX_STEPS = 96,
    LINK_WALK_CLIP_MASK = 0x2820011,
    ENT_FLAG_DISCONNECTS_PATHS = 0x100,
    PROGRESS_STEP = 20,
};
const float LINK_REACH_HORIZONTAL_SQ = 256.0f * 256.0f;
const float LINK_REACH_VERTICAL = 128.0f;
const float LINK_WALK_STEP = 4.0f;
const float LINK_WALK_MAX_FALL = 32.0f;
const float LINK_WALK_STEP_HEIGHT = 50.0f;
const float LINK_ARRIVAL_MAX_ABOVE = 32.0f;
const float LINK_ARRIVAL_HEIGHT = 18.0f;
const float NEGOTIATION_LINK_COST = 15.0f;

// The walker: an actor's physics record of its own, reused by every test.
ActorPhysics s_walker;

float HorizontalDistanceSq(const Vec3 &a, const Vec3 &b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

bool IsLinkable(const PathNode *node)
{
    return node->type != NODE_BADNODE && !(node->spawnflags & PNF_DONTLINK);
}

void ResetWalker(const Vec3 &origin)
{
    ActorPhysics &w = s_walker;
    w.footstepAccum = 0;
    w.onGround = 0;
    w.groundNormalZ = 0.0f;
    w.groundtype = 0;
    w.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    w.physicsMode = AIPHYS_WALK;
    w.prone = 0;
    w.touchCount = 0;
    w.hitStuck = 0;
    w.collided = 0;
    // Nothing is passed by the walker's traces: it is no entity.
    AIPhys_InitRecord(&w, ENTITYNUM_NONE, Vec3{-15.5f, -15.5f, 0.0f}, Vec3{15.5f, 15.5f, 72.0f});
    w.origin = origin;
    w.clipMask = LINK_WALK_CLIP_MASK;
    w.gravity = gdvar.g_gravity ? gdvar.g_gravity->current.value : 800.0f;
}

// One step of the walker by a horizontal delta; false when it is stuck or it
// touched an entity.
bool WalkerStep(float dx, float dy)
{
    s_walker.moveDelta = Vec3{dx, dy, 0.0f};
    s_walker.physicsMode = AIPHYS_WALK;
    if (!AIPhys_MoveWithStepHeight(&s_walker, LINK_WALK_STEP_HEIGHT))
        return false;
    return s_walker.touchCount == 0;
}

// What Path_ConnectPaths holds while it runs: the scratch links and the
// entity contents it changed, given back also when it ends with an error.
struct ConnectScratch
{
    PathLink *links;
    int *contents;
    int entityCount;
};
ConnectScratch s_connect;

void ConnectScratch_Release()
{
    if (s_connect.contents)
    {
        for (int i = 0; i < s_connect.entityCount; ++i)
            if (g_entities[i].inUse)
                g_entities[i].contents = s_connect.contents[i];
        Z_Free(s_connect.contents);
    }
    if (s_connect.links)
        Z_Free(s_connect.links);
    memset(&s_connect, 0, sizeof(s_connect));
}

// "%d%%\n" each time (counter / total) * 5 moves on.
void Progress(int counter, int total, int *shown)
{
    if (total <= 0)
        return;
    int percent = (counter / total) * 5;
    if (percent != *shown)
    {
        *shown = percent;
        Com_Printf(CON_CHANNEL_AI, "%d%%\n", percent);
    }
}
} // namespace

bool Path_TestLink(PathNode *from, PathNode *to, float *distance, uint8_t *negotiation)
{
    *negotiation = 0;
    if (from->type == NODE_NEGOTIATION_BEGIN && to->type == NODE_NEGOTIATION_END && from->target &&
        from->target == to->targetname)
    {
        *distance = NEGOTIATION_LINK_COST;
        *negotiation = 1;
        return true;
    }

    const Vec3 &a = from->origin;
    const Vec3 &b = to->origin;
    if (fabsf(b.z - a.z) > LINK_REACH_VERTICAL)
        return false;
    float distSq = HorizontalDistanceSq(a, b);
    if (distSq > LINK_REACH_HORIZONTAL_SQ)
        return false;
    *distance = sqrtf(distSq);

    ResetWalker(a);
    float lastGroundZ = -FLT_MAX;
    for (int step = 0;; ++step)
    {
        float dx = b.x - s_walker.origin.x, dy = b.y - s_walker.origin.y;
        float remaining = sqrtf(dx * dx + dy * dy);
        if (remaining <= LINK_WALK_STEP)
            break;
        if (step == LINK_WALK_MAX_STEPS)
            return false;
        float scale = LINK_WALK_STEP / remaining;
        if (!WalkerStep(dx * scale, dy * scale))
            return false;
        // The fall is measured from the ground before this step: a walker that
        // snaps down a ledge in one step has fallen as far as one that drops.
        if (s_walker.origin.z < lastGroundZ - LINK_WALK_MAX_FALL)
            return false;
        if (s_walker.onGround)
            lastGroundZ = s_walker.origin.z;
    }

    if (lastGroundZ - b.z > LINK_ARRIVAL_MAX_ABOVE)
        return false;
    if (!WalkerStep(b.x - s_walker.origin.x, b.y - s_walker.origin.y))
        return false;
    return fabsf(s_walker.origin.z - b.z) <= LINK_ARRIVAL_HEIGHT;
}

void Path_ConnectPaths()
{
    Com_Printf(CON_CHANNEL_AI, "Connecting paths...\n");
    if (g_pathLevel.links)
        Com_Error(1, "\x15"
                     "Cannot calculate paths on a map_restart if paths already exist");
    if (g_path.nodeCount >= PATH_MAX_NODES)
        Com_Error(1, "\x15PATH_MAX_NODES (%i) exceeded.  Check log for nodecount\n", PATH_MAX_NODES);

    ConnectScratch_Release();
    s_connect.links = (PathLink *)Z_Malloc(PATH_MAX_TOTAL_LINKS * (int)sizeof(PathLink));
    s_connect.entityCount = G_EntityCount();
    if (s_connect.entityCount > MAX_GENTITIES)
        s_connect.entityCount = MAX_GENTITIES;
    s_connect.contents = (int *)Z_Malloc((s_connect.entityCount + 1) * (int)sizeof(int));
    // Entities that disconnect paths do so once the graph is built; they must
    // not keep the builder from making the links they will cut.
    for (int i = 0; i < s_connect.entityCount; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse)
            continue;
        s_connect.contents[i] = ent->contents;
        if (ent->flags & ENT_FLAG_DISCONNECTS_PATHS)
            ent->contents = 0;
    }

    uint32_t nodeCount = g_path.nodeCount;
    int linkableCount = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (IsLinkable(&g_path.nodes[i]))
            ++linkableCount;

    uint32_t total = 0;
    int counter = 0, shown = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        PathNode *node = &g_path.nodes[i];
        node->totalLinkCount = 0;
        node->links = nullptr;
        if (!IsLinkable(node))
            continue;
        uint32_t first = total;
        for (uint32_t j = 0; j < nodeCount; ++j)
        {
            PathNode *other = &g_path.nodes[j];
            if (j == i || !IsLinkable(other))
                continue;
            float distance = 0.0f;
            uint8_t negotiation = 0;
            if (!Path_TestLink(node, other, &distance, &negotiation))
                continue;
            if (total >= PATH_MAX_TOTAL_LINKS)
            {
                ConnectScratch_Release();
                Com_Error(1, "\x15PATH_MAX_TOTAL_LINKS (%i) exceeded", PATH_MAX_TOTAL_LINKS);
            }
            PathLink *link = &s_connect.links[total++];
            memset(link, 0, sizeof(*link));
            link->cost = distance;
            link->target = (uint16_t)j;
            link->negotiation = negotiation;
        }
        node->totalLinkCount = (uint16_t)(total - first);
        if (!node->totalLinkCount)
            Com_PrintError(CON_CHANNEL_AI, "ERROR: Pathnode (%s) at (%g %g %g) has no connections leaving it\n",
                           Path_NodeTypeName(node->type), node->origin.x, node->origin.y, node->origin.z);
        counter += PROGRESS_STEP;
        Progress(counter, linkableCount, &shown);
    }

    Com_Printf(CON_CHANNEL_AI, "Connecting paths done.\n");
    Path_SetupLinks(s_connect.links, total, nullptr);
    ConnectScratch_Release();
}
