// The path graph's debug views: node links, the nearest node, claims, the
// find-path tool, node visibility and friendly chains, drawn each game frame
// into the server's debug line and string pools while their dvars ask.
#include "ai/ai_path_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ai/ai.h"
#include "clientgame/clientgame.h"

namespace
{
const float RED[4] = {1, 0, 0, 1};
const float GREEN[4] = {0, 1, 0, 1};
const float BLUE[4] = {0, 0, 1, 1};
const float YELLOW[4] = {1, 1, 0, 1};
const float MAGENTA[4] = {1, 0, 1, 1};
const float CYAN[4] = {0, 1, 1, 1};
const float WHITE[4] = {1, 1, 1, 1};

// Indexed by node type. Path_DrawNode maps a type outside the table to entry 0. If
// PATH_NODE_TYPE_COUNT grows and no row is added here, the new row is all zeros: black with zero
// alpha.
const float TYPE_COLOURS[PATH_NODE_TYPE_COUNT][4] = {
    {1, 0, 0, 1},          {1, 0, 1, 1},          {0, 0.54f, 0.66f, 1},  {0, 0.93f, 0.72f, 1},
    {0, 0.7f, 0.5f, 1},    {0, 0.6f, 0.46f, 1},   {0.85f, 0.85f, 0.1f, 1}, {1, 0.7f, 0, 1},
    {0.75f, 0.75f, 0, 1},  {0.75f, 0.53f, 0.38f, 1}, {0, 0, 1, 1},       {0, 0, 0.75f, 1},
    {0, 0, 0.5f, 1},       {0.52f, 0.52f, 0.6f, 1}, {0.5f, 0.5f, 0, 1},  {0.72f, 0.72f, 0.83f, 1},
    {0.5f, 0.6f, 0.5f, 1}, {0.6f, 0.5f, 0.5f, 1}, {0, 0.93f, 0.72f, 1},  {0.7f, 0, 0, 1},
};

const float LINK_RAISE = 16.0f;
const float CROSS_HALF = 8.0f;
const float ARROW_SIZE = 8.0f;
const float NO_NODE_CIRCLE = 192.0f;
const float FIND_PATH_WIDTH_LIMIT = 5000.0f;
const float TEXT_MIN_SCALE = 0.1f;

// A dvar that is not registered reads as 0, which every view below takes as "off". The three
// readers each use a different member of the dvar's current value, so the one called has to match
// the dvar's type.
int DvarInt(const char *name)
{
    const Dvar *d = Dvar_FindVar(name);
    return d ? d->current.integer : 0;
}
float DvarFloat(const char *name)
{
    const Dvar *d = Dvar_FindVar(name);
    return d ? d->current.value : 0.0f;
}
bool DvarBool(const char *name)
{
    const Dvar *d = Dvar_FindVar(name);
    return d && d->current.enabled;
}

Vec3 Raised(const Vec3 &v, float dz)
{
    return {v.x, v.y, v.z + dz};
}
// Height is left out, so a node on the floor above or below counts as near when it is close in
// plan.
float HorizontalDistSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

void String(const Vec3 &at, const float *colour, float scale, const char *text)
{
    G_AddDebugString(at, colour, scale, text);
}

// Text scale for a label at that point: larger farther from the player.
float LabelScale(const Vec3 &at)
{
    // Entity 0 is taken as the player; without a client there is no distance to measure and a
    // fixed scale is used.
    const GameEntity *player = &g_entities[0];
    if (!player->inUse || !player->client)
        return 0.5f;
    const float dx = at.x - player->currentOrigin.x, dy = at.y - player->currentOrigin.y,
                dz = at.z - player->currentOrigin.z;
    // At 3600 units the scale is 0.5 and at 7200 it is 1.0. The floor of 0.1 takes over below 720
    // units, where 0.5 * 720 / 3600 = 0.1.
    const float scale = 0.5f * sqrtf(dx * dx + dy * dy + dz * dz) / 3600.0f;
    return scale < TEXT_MIN_SCALE ? TEXT_MIN_SCALE : scale;
}

// Nodes from elsewhere (a sentient's stale cache) are drawn only when they
// are nodes of this level's graph.
bool IsGraphNode(const PathNode *node)
{
    // Only addresses are compared, so a stale pointer is never dereferenced here. The end is
    // exclusive: with 10 spawned nodes, index 9 passes and index 10 does not.
    return node && g_path.nodes && node >= g_path.nodes && node < g_path.nodes + Path_SpawnedNodeCount();
}

// One non-zero counter among the four is enough to mark the link.
bool HasBadPlace(const PathLink &link)
{
    return link.badPlaceCount[0] || link.badPlaceCount[1] || link.badPlaceCount[2] || link.badPlaceCount[3];
}

// Two short lines from a point 8 units past the middle of from-to, 8 units
// above and below the middle: an arrowhead pointing toward `to`.
void Arrowhead(const Vec3 &from, const Vec3 &to, const float *colour)
{
    const Vec3 mid = {(from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f, (from.z + to.z) * 0.5f};
    Vec3 dir = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float len = sqrtf(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // Ends at the same point give no direction, and the divisions below would be by zero.
    if (len <= 0.0f)
        return;
    // From (0, 0, 0) to (100, 0, 0) the middle is x = 50 and the tip x = 58; the strokes run from
    // the tip to (50, 0, 8) and (50, 0, -8).
    const Vec3 tip = {mid.x + dir.x / len * ARROW_SIZE, mid.y + dir.y / len * ARROW_SIZE,
                      mid.z + dir.z / len * ARROW_SIZE};
    G_DebugLine(tip, Raised(mid, ARROW_SIZE), colour, 0);
    G_DebugLine(tip, Raised(mid, -ARROW_SIZE), colour, 0);
}

// Looks only at the first linkCount links, so the caller decides through ShownLinkCount whether
// disconnected links can match. The pointer returned points into the node's own array.
const PathLink *FindLink(const PathNode *node, int linkCount, int target)
{
    for (int i = 0; i < linkCount; ++i)
    {
        if (node->links[i].target == target)
            return &node->links[i];
    }
    return nullptr;
}

// Enabled links are stored ahead of disconnected ones, so a shorter count is all it takes to hide
// the disconnected ones. A node without a link array counts as having none, which keeps the
// callers' loops from indexing a null pointer.
int ShownLinkCount(const PathNode *node, bool allLinks)
{
    if (!node->links)
        return 0;
    return allLinks ? node->totalLinkCount : node->enabledLinkCount;
}

// Colour tells direction and bad places. Linked both ways: cyan with no bad place, yellow with one
// in each direction, blue with one in a single direction. Linked one way: red, or magenta with a
// bad place, and an arrowhead along the link.
void DrawLink(int fromIndex, const PathLink &link, bool allLinks)
{
    const PathNode *a = Path_NodeAt(fromIndex);
    if (link.target >= Path_SpawnedNodeCount())
        return;
    const PathNode *b = Path_NodeAt(link.target);
    // A negotiation whose begin or end node has an overlap claim is left out of the view.
    if (a->type == NODE_NEGOTIATION_BEGIN && b->type == NODE_NEGOTIATION_END &&
        (a->overlapClaimCount || b->overlapClaimCount))
        return;
    const Vec3 from = Raised(a->origin, LINK_RAISE);
    const Vec3 to = Raised(b->origin, LINK_RAISE);
    // The way back is looked up under the same allLinks choice. When only enabled links are shown,
    // a pair whose return link is disconnected is therefore drawn as one-way.
    const PathLink *back = FindLink(b, ShownLinkCount(b, allLinks), fromIndex);
    if (back)
    {
        // The pair is drawn once, by the node stored later.
        if (fromIndex < (int)link.target)
            return;
        const bool forwardBad = HasBadPlace(link), backBad = HasBadPlace(*back);
        if (!forwardBad && !backBad)
            G_DebugLine(from, to, CYAN, 0);
        else if (forwardBad && backBad)
            G_DebugLine(from, to, YELLOW, 0);
        else
        {
            // The arrowhead points along the direction that has the bad place, so the ends are
            // swapped when it is the return link.
            G_DebugLine(from, to, BLUE, 0);
            if (forwardBad)
                Arrowhead(from, to, BLUE);
            else
                Arrowhead(to, from, BLUE);
        }
        return;
    }
    const float *colour = HasBadPlace(link) ? MAGENTA : RED;
    G_DebugLine(from, to, colour, 0);
    Arrowhead(from, to, colour);
}

// Mode 1 shows enabled links, 2 adds node numbers, 3 shows disconnected links too, and 4 does
// both.
void DrawNodesView(const Vec3 &view)
{
    const int mode = DvarInt("ai_showNodes");
    if (!mode)
        return;
    const float maxDist = DvarFloat("ai_showNodesDist");
    const bool allLinks = mode == 3 || mode == 4;
    const bool numbers = mode == 2 || mode == 4;
    for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
    {
        const PathNode *node = Path_NodeAt((int)i);
        // A distance of zero or less means no limit. Squares are compared to spare a square root
        // per node.
        if (maxDist > 0.0f && HorizontalDistSq(node->origin, view) > maxDist * maxDist)
            continue;
        // Comes before the link check so that nodes without links get their number as well.
        if (numbers)
        {
            char text[16];
            snprintf(text, sizeof(text), "%i", (int)i);
            String(node->origin, WHITE, LabelScale(node->origin), text);
        }
        const int count = ShownLinkCount(node, allLinks);
        // Nothing to draw from this node: a red cross 16 units wide, just above the origin, marks
        // it instead.
        if (!count)
        {
            const Vec3 c = Raised(node->origin, 1.0f);
            G_DebugLine({c.x - CROSS_HALF, c.y, c.z}, {c.x + CROSS_HALF, c.y, c.z}, RED, 0);
            G_DebugLine({c.x, c.y - CROSS_HALF, c.z}, {c.x, c.y + CROSS_HALF, c.z}, RED, 0);
            continue;
        }
        for (int l = 0; l < count; ++l)
            DrawLink((int)i, node->links[l], allLinks);
    }
}

// Scratch shared by the nearest-node view, the claims view and the direct search of the find-path
// tool. Each fills it anew, so its entries have to be used before the next one runs.
PathNodeCandidate s_candidates[PATH_NEAREST_MAX_CANDIDATES];

// Returns the nearest node and leaves the candidates in s_candidates; only the first *count
// entries belong to this call.
PathNode *NearestToView(const Vec3 &view, int *count)
{
    return Path_NearestNode(view, s_candidates, PATH_NEAREST_MAX_CANDIDATES, PATH_ALL_NODE_TYPES,
                            DvarFloat("ai_showNodesDist"), nullptr, 0, count, true);
}

// A value of 1 draws the one nearest node, or a red circle around the view when there is none. A
// larger value draws up to that many candidates: 5 with three found draws three, and with none
// found draws nothing.
void DrawNearestNodeView(const Vec3 &view)
{
    const int shown = DvarInt("ai_showNearestNode");
    if (shown <= 0)
        return;
    int count = 0;
    PathNode *nearest = NearestToView(view, &count);
    if (shown > 1)
    {
        for (int i = 0; i < count && i < shown; ++i)
            Path_DrawNode(s_candidates[i].node);
        return;
    }
    if (nearest)
        Path_DrawNode(nearest);
    else
        G_DebugCircle(view, {0, 0, 1}, NO_NODE_CIRCLE, RED, 0, 0);
}

// Labels up to the dvar's number of candidates with their owner and with whichever claim times
// still lie ahead.
void DrawClaimedNodesView(const Vec3 &view)
{
    const int shown = DvarInt("ai_debugClaimedNodes");
    if (shown <= 0)
        return;
    int count = 0;
    // Called for the candidates it leaves in s_candidates; the nearest node itself is not needed.
    NearestToView(view, &count);
    const int now = G_LevelTime();
    for (int i = 0; i < count && i < shown; ++i)
    {
        PathNode *node = s_candidates[i].node;
        Path_DrawNode(node);
        const float scale = LabelScale(node->origin);
        Vec3 at = node->origin;
        char text[64];
        if (const Sentient *owner = Sentient_FromHandle(&node->owner))
        {
            const GameEntity *ent = Sentient_GetEntity(owner);
            // An owner without an entity is shown as -1, which keeps it apart from a node with no
            // owner.
            snprintf(text, sizeof(text), "Owner: %d", ent ? ent->s.number : -1);
            String(at, GREEN, scale, text);
        }
        else
            String(at, WHITE, scale, "Owner: None");
        // Each further line sits 12 * scale higher, 6 units at scale 0.5. The height moves on only
        // after a line was drawn, so skipped lines leave no gap.
        at.z += 12.0f * scale;
        // Slot 1 holds the allies' time and slot 0 the axis'. The remaining time is scaled by
        // 0.001, so 2500 left reads "2.5".
        if (node->invalidTime[1] > now)
        {
            snprintf(text, sizeof(text), "Invalid Ally: %2.1f", (node->invalidTime[1] - now) * 0.001f);
            String(at, WHITE, scale, text);
            at.z += 12.0f * scale;
        }
        if (node->invalidTime[0] > now)
        {
            snprintf(text, sizeof(text), "Invalid Axis: %2.1f", (node->invalidTime[0] - now) * 0.001f);
            String(at, WHITE, scale, text);
            at.z += 12.0f * scale;
        }
        // PATH_FREE_TIME_HELD is a marker and not a time to count down to, so it must not be
        // printed as a delay.
        if (node->freeTime > now && node->freeTime != PATH_FREE_TIME_HELD)
        {
            snprintf(text, sizeof(text), "Delay: %2.1f", (node->freeTime - now) * 0.001f);
            String(at, WHITE, scale, text);
        }
    }
}

// What the tool remembers between frames. The start and goal mean something only once their flags
// are set, and turning the tool off clears everything.
struct FindPathTool
{
    bool hasStart, hasGoal;
    Vec3 start, goal;
    bool searched;          // the pair was searched at least once
    // Set once normal and offset have been worked out. From then on "ai_debugFindPathLock" can
    // hold them still while the start and goal move.
    bool corridorKept;
    // Horizontal unit vector at right angles to the line from goal to start; offset is measured
    // along it and may be negative.
    float normal[2];
    float offset;
};
FindPathTool s_tool;

// Searches between the stored start and goal, either as an ordinary request or, with
// "ai_debugFindPathDirect", along a corridor. The path is initialised first, so a failed search
// does not leave the previous route in it.
bool SearchTool(ActorPath *path)
{
    Path_Init(path);
    if (!DvarBool("ai_debugFindPathDirect"))
        return Path_FindPath(path, 0, s_tool.start, s_tool.goal, true);
    // The first direct search always computes the corridor, since there is nothing to hold yet;
    // later ones keep it only while the lock is on.
    if (!s_tool.corridorKept || !DvarBool("ai_debugFindPathLock"))
    {
        float dx = s_tool.start.x - s_tool.goal.x, dy = s_tool.start.y - s_tool.goal.y;
        const float len = sqrtf(dx * dx + dy * dy);
        // A start straight above the goal has no horizontal direction. The normal then stays zero
        // and the offset has no effect.
        if (len > 0.0f)
        {
            dx /= len;
            dy /= len;
        }
        // Turns the direction by a quarter. With the start at (100, 0) and the goal at (0, 0) the
        // direction is (1, 0) and the normal (0, 1), so a width of 50 moves the line to y = 50.
        s_tool.normal[0] = -dy;
        s_tool.normal[1] = dx;
        float width = DvarFloat("ai_debugFindPathWidth");
        if (width > FIND_PATH_WIDTH_LIMIT)
            width = FIND_PATH_WIDTH_LIMIT;
        if (width < -FIND_PATH_WIDTH_LIMIT)
            width = -FIND_PATH_WIDTH_LIMIT;
        s_tool.offset = width;
        s_tool.corridorKept = true;
    }
    // The corridor's reference line through start and goal, moved by the offset.
    const Vec3 shift = {s_tool.normal[0] * s_tool.offset, s_tool.normal[1] * s_tool.offset, 0};
    G_DebugLine({s_tool.start.x + shift.x, s_tool.start.y + shift.y, s_tool.start.z},
                {s_tool.goal.x + shift.x, s_tool.goal.y + shift.y, s_tool.goal.z}, CYAN, 0);
    int count = 0;
    // The limit of 64 must not exceed the size of s_candidates. Clearing bit 0 of the mask leaves
    // out nodes of type 0.
    PathNode *startNode = Path_NearestNode(s_tool.start, s_candidates, 64, PATH_ALL_NODE_TYPES & ~1, 192.0f,
                                           nullptr, 0, &count, false);
    if (!startNode)
        return false;
    return Path_FindDirectPath(path, startNode, s_tool.goal, s_tool.normal, s_tool.offset);
}

// The ends are set by looking around: modes 1, 4 and 5 put the start at the view each frame, and
// mode 2 puts the goal there. Other non-zero modes leave both ends alone and search again.
void RunFindPathTool(const Vec3 &view)
{
    const int mode = DvarInt("ai_debugFindPath");
    if (!mode)
    {
        // Both ends have to be placed again after the tool was off.
        s_tool = FindPathTool{};
        return;
    }
    if (mode == 1 || mode == 4 || mode == 5)
    {
        s_tool.start = view;
        s_tool.hasStart = true;
    }
    else if (mode == 2)
    {
        s_tool.goal = view;
        s_tool.hasGoal = true;
    }
    if (!s_tool.hasStart || !s_tool.hasGoal)
        return;
    if (s_tool.start.x == s_tool.goal.x && s_tool.start.y == s_tool.goal.y && s_tool.start.z == s_tool.goal.z)
        return;
    ActorPath *path = Path_ScriptScratchPath();
    // When the search below is skipped, what the scratch path still holds from an earlier frame
    // decides whether there is a path to draw.
    bool found = path->pointCount > 0;
    // Mode 4 keeps the path it found, though its start follows the view, so
    // that the path is seen to advance as an actor walking it would.
    if (!s_tool.searched || mode != 4)
    {
        // Since searched stays set until mode 0, switching from mode 1 to mode 4 goes on with the
        // path mode 1 found last.
        found = SearchTool(path);
        s_tool.searched = true;
        for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
        {
            const PathNode *node = Path_NodeAt((int)i);
            // A node carrying the current search counter was reached by the latest search, so the
            // numbers show how far it spread. A counter of 0 is excluded because it would match
            // nodes whose searchId is still 0.
            if (node->searchId != (int32_t)g_pathLevel.searchCounter || !g_pathLevel.searchCounter)
                continue;
            char text[16];
            snprintf(text, sizeof(text), "%i", (int)i);
            String(node->origin, WHITE, LabelScale(node->origin), text);
        }
    }
    if (!found || path->pointCount <= 0)
        return;
    // Modes 4 and 5 advance the path as if an actor stood at the start.
    const bool moving = mode == 4 || mode == 5;
    // Done before drawing so that the picture shows the path as already advanced this frame.
    if (moving)
        Path_Update(path, s_tool.start, false, false, true);
    Path_DebugDraw(s_tool.start, path, moving);
}

// Draws lines from the player's nearest node to the others: green when both visibility tests pass,
// yellow for full visibility only, red for near visibility only, and none when both fail.
void DrawVisibilityView()
{
    const int mode = DvarInt("ai_showVisData");
    if (!mode)
        return;
    GameEntity *player = &g_entities[0];
    if (!player->sentient)
        return;
    PathNode *from = Sentient_NearestNode(player->sentient);
    if (!IsGraphNode(from))
        return;
    const float maxDist = DvarFloat("ai_showVisDataDist");
    const int fromIndex = Path_NodeIndex(from);
    const uint32_t coverTypes = 0x1FFCu | (1u << NODE_TURRET);   // cover, concealment, turret
    for (uint32_t i = 0; i < Path_SpawnedNodeCount(); ++i)
    {
        if ((int)i == fromIndex)
            continue;
        const PathNode *node = Path_NodeAt((int)i);
        // Unlike in the node view, a distance of 0 is not "no limit" here: it leaves only nodes at
        // the same horizontal position.
        if (HorizontalDistSq(node->origin, from->origin) > maxDist * maxDist)
            continue;
        // The range is checked before the shift, because shifting a 32-bit value by a negative
        // amount or by 32 or more is undefined.
        if (mode == 2 && (node->type < 0 || node->type >= 32 || !(coverTypes & (1u << node->type))))
            continue;
        const bool sight = Path_NodesVisible(fromIndex, (int)i);
        const bool nearSight = Path_NodesNearlyVisible(fromIndex, (int)i);
        const float *colour = sight && nearSight ? GREEN : sight ? YELLOW : nearSight ? RED : nullptr;
        if (colour)
            G_DebugLine(from->origin, node->origin, colour, 0);
    }
}

// Shows a single chain: in mode 1 the one of the player's stored chain node, in mode 2 the one of
// the node nearest to the player.
void DrawFriendlyChainsView()
{
    const int mode = DvarInt("ai_showFriendlyChains");
    if (mode != 1 && mode != 2)
        return;
    GameEntity *player = &g_entities[0];
    if (!player->sentient)
        return;
    PathNode *reference =
        mode == 1 ? player->sentient->friendlyChainNode : Sentient_NearestNode(player->sentient);
    // A chainId of 0 means the node is on no chain; without this check the loop would label every
    // node that has none.
    if (!IsGraphNode(reference) || !reference->chainId || !g_path.chainOrder)
        return;
    for (uint32_t slot = 0; slot < g_path.chainNodeCount && slot < Path_SpawnedNodeCount(); ++slot)
    {
        const int index = g_path.chainOrder[slot];
        if (index >= (int)Path_SpawnedNodeCount())
            continue;
        const PathNode *node = Path_NodeAt(index);
        if (node->chainId != reference->chainId)
            continue;
        char text[32];
        // Both formats take the same single argument, so one call serves the reference node and
        // the others.
        snprintf(text, sizeof(text), node == reference ? "CURRENT %i" : "%i", node->chainPos);
        String(node->origin, WHITE, LabelScale(node->origin), text);
        if (node->radius != 0.0f)
            G_DebugCircle(node->origin, {0, 0, 1}, node->radius, WHITE, 0, 0);
    }
    for (Actor &actor : g_actors)
    {
        // Each actor is joined to its own chain node, even when that node is on a different chain
        // from the one labelled above.
        if (!actor.inUse || !actor.sentient || !IsGraphNode(actor.chainnode))
            continue;
        Vec3 eye;
        Sentient_GetEyePosition(actor.sentient, &eye);
        G_DebugLine(eye, actor.chainnode->origin, WHITE, 0);
    }
}
}   // namespace

void Path_DrawNode(const PathNode *node)
{
    // A type outside the table is treated as 0, so the colour lookup stays within its array and
    // the name matches the colour.
    const int type = node->type >= 0 && node->type < PATH_NODE_TYPE_COUNT ? node->type : 0;
    G_DebugBox(node->origin, {-16, -16, 0}, {16, 16, 16}, node->yaw, TYPE_COLOURS[type], 0, 0);
    const Vec3 label = Raised(node->origin, 8.0f);
    String(label, YELLOW, LabelScale(label), Path_NodeTypeName(type));
}

// Needs a player client for the view and a loaded graph. The views run one after another because
// several of them refill s_candidates; each one checks its own dvar and returns when it is off.
void Path_DrawDebug()
{
    GameEntity *player = &g_entities[0];
    if (!player->client || !g_path.nodes)
        return;
    const Vec3 view = CL_DebugViewOrigin();
    DrawNodesView(view);
    DrawNearestNodeView(view);
    DrawClaimedNodesView(view);
    RunFindPathTool(view);
    DrawVisibilityView();
    DrawFriendlyChainsView();
    // The bad places draw their own view ("ai_showBadPlaces") as they think,
    // earlier in the same frame.
}
