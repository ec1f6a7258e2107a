// The marks of bad places on path links: which links a cylinder, an arc, a
// brush or a flame arc covers, the per-team counters they add to, and the
// remembered list that takes back exactly what was added.
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "ai/ai_path_local.h"
#include "core/core.h"
#include "game/game.h"

namespace
{
// Works out which path links a bad place covers, raises their per-team counters and later lowers
// them again. Badplace_Mark picks a marker by shape: cylinders and fires test every spawned node,
// flames flood outwards along links, and brushes look for links that enter the volume. All of them
// end in MarkLink, which records the link's index in the slot's chunk chain as it raises the
// counters. Badplace_Unmark walks that chain rather than repeating the geometry, then gives the
// chunks back to the free list that all slots share.
const float kNodeReach = 256.0f;        // horizontal reach beyond the radius of the nodes tested
const float kNodeReachHeight = 128.0f;  // the same above and below the half-height
const int kBrushCandidates = 512;
const int kFlameStartCandidates = 64;
const int kAnyNodeType = (PATH_ALL_NODE_TYPES & ~1) | PATH_NODE_DONTLINK_BIT;   // every type but bad nodes

struct MarkContext
{
    int teamMask;
    int32_t *chunk;   // the slot's chain head
};

// ---- The remembered links ----

void ReadyChunks()
{
    // Runs once until Badplace_ResetMarks clears the flag. The heads need explicit setting because
    // a zeroed head would name chunk 0 instead of an empty chain.
    if (g_badPlaces.chunksReady)
        return;
    for (int i = 0; i < BADPLACE_MARK_CHUNKS; ++i)
        g_badPlaces.chunks[i].next = i + 1 < BADPLACE_MARK_CHUNKS ? i + 1 : BADPLACE_MARK_NONE;
    g_badPlaces.freeChunk = 0;
    for (int32_t &head : g_badPlaces.firstChunk)
        head = BADPLACE_MARK_NONE;
    g_badPlaces.chunksReady = true;
}

// Mask 0x0E touches counters 1, 2 and 3. Counters are bytes held within 0 to 255, so they never
// wrap: taking 1 from 0 leaves 0.
void Adjust(PathLink &link, int teamMask, int delta)
{
    for (int team = 0; team < 4; ++team)
    {
        if (!(teamMask & (1 << team)))
            continue;
        const int v = link.badPlaceCount[team] + delta;
        link.badPlaceCount[team] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// Marks the link and remembers it; a link the pool has no room for is left
// unmarked, so that nothing is ever taken back that was not added.
void MarkLink(MarkContext &ctx, PathLink *link)
{
    // The position in the level's link array is what gets remembered, so a link outside that array
    // cannot be marked.
    const ptrdiff_t index = link - g_pathLevel.links;
    if (!g_pathLevel.links || index < 0 || (uint32_t)index >= g_pathLevel.totalLinkCount)
        return;
    int32_t head = *ctx.chunk;
    // Just the head chunk can have room, since a fresh chunk goes in front of a full one: the 63rd
    // link of a slot opens its second chunk.
    if (head == BADPLACE_MARK_NONE || g_badPlaces.chunks[head].count == BADPLACE_MARK_CHUNK_LINKS)
    {
        const int32_t fresh = g_badPlaces.freeChunk;
        if (fresh == BADPLACE_MARK_NONE)
        {
            if (!g_badPlaces.poolFullWarned)
                Com_PrintWarning(CON_CHANNEL_AI, "^3bad places cover more links than they can remember; "
                                                 "further links stay unmarked\n");
            // Limits the warning to once until the marks are reset.
            g_badPlaces.poolFullWarned = true;
            return;
        }
        g_badPlaces.freeChunk = g_badPlaces.chunks[fresh].next;
        g_badPlaces.chunks[fresh].next = head;
        g_badPlaces.chunks[fresh].count = 0;
        *ctx.chunk = head = fresh;
    }
    BadPlaceMarkChunk &c = g_badPlaces.chunks[head];
    c.links[c.count++] = (uint32_t)index;
    Adjust(*link, ctx.teamMask, +1);
}

// ---- Cylinders and arcs ----

struct ArcTest
{
    Vec3 o;
    float r, h;
    bool fullCircle;
    float span;
    float n0[2], n1[2];   // the edge planes' normals, through o
    Vec3 centroid;
};

float Dist2Sq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

ArcTest MakeArcTest(const BadPlaceArc &arc)
{
    ArcTest t = {};
    t.o = arc.origin;
    t.r = arc.radius;
    t.h = arc.halfHeight;
    // Only exactly 0 and 360 count as a full circle, which lets AnglePasses skip the edge planes.
    t.fullCircle = arc.angle0 == 0.0f && arc.angle1 == 360.0f;
    // An arc across yaw 0 gives a negative difference: from 350 to 20 is -330, which becomes 30.
    t.span = arc.angle1 - arc.angle0;
    if (t.span < 0.0f)
        t.span += 360.0f;
    const float a0 = arc.angle0 * COM_DEG2RAD, a1 = arc.angle1 * COM_DEG2RAD;
    // Both normals point into the arc. For yaws 0 to 90 they are (0, 1) and (1, 0), so a point
    // with x and y both positive lies in front of both planes.
    t.n0[0] = -sinf(a0);
    t.n0[1] = cosf(a0);
    t.n1[0] = sinf(a1);
    t.n1[1] = -cosf(a1);
    t.centroid = Badplace_ArcCentroid(arc);
    return t;
}

// A point exactly on the edge plane counts as in front of it.
bool Positive(const float n[2], const Vec3 &p, const Vec3 &o)
{
    return n[0] * (p.x - o.x) + n[1] * (p.y - o.y) >= 0.0f;
}

bool NodeInReach(const ArcTest &t, const Vec3 &p)
{
    // Nodes outside the shape are tested too, because their links may cross it: a radius of 200
    // takes in nodes less than 456 units away.
    const float reach = t.r + kNodeReach, up = t.h + kNodeReachHeight;
    const float dz = p.z - t.o.z;
    return Dist2Sq(p, t.o) < reach * reach && dz * dz < up * up;
}

// Heights are relative to the origin. With h 40, a node at -50 passes if its target is at 0 but
// not at -45; a node strictly between bottom and top passes whatever its target's height.
bool VerticalPasses(const ArcTest &t, float zN, float zT)
{
    if (zN <= -t.h)
        return zT > -t.h;
    if (zN >= t.h)
        return zT < t.h;
    return true;
}

bool ReachPasses(const ArcTest &t, const Vec3 &n, const Vec3 &target)
{
    // One end within the circle is enough here; height was already judged by VerticalPasses.
    const float rSq = t.r * t.r;
    if (Dist2Sq(n, t.o) <= rSq || Dist2Sq(target, t.o) <= rSq)
        return true;
    const float ex = target.x - n.x, ey = target.y - n.y;
    const float eLenSq = ex * ex + ey * ey;
    // A link with no horizontal length, starting outside the circle, can never enter it; leaving
    // here also avoids dividing by zero below.
    if (!(eLenSq > 0.0f))
        return false;
    const float dx = n.x - t.o.x, dy = n.y - t.o.y;
    const float b = -(dx * ex + dy * ey);
    // Starting outside and not heading towards the centre, the link cannot meet the circle.
    if (!(b > 0.0f))
        return false;
    const float disc = b * b - (dx * dx + dy * dy - rSq) * eLenSq;
    if (!(disc > 0.0f))
        return false;
    const float root = sqrtf(disc);
    // These are the fractions of the link at which it enters and leaves the circle. Radius 100
    // with ends at x -200 and 200 through the centre gives b 80000, root 40000, t1 0.25 and t2
    // 0.75, which are x -100 and 100.
    const float t1 = (b - root) / eLenSq, t2 = (b + root) / eLenSq;
    // The link ends before it reaches the circle.
    if (!(t1 < 1.0f))
        return false;
    const float z1 = n.z + (target.z - n.z) * t1 - t.o.z;
    if (z1 > -t.h && z1 < t.h)
        return true;
    if (!(t2 < 1.0f))
        return false;
    const float z2 = n.z + (target.z - n.z) * t2 - t.o.z;
    if (z2 > -t.h && z2 < t.h)
        return true;
    // Both crossings lie outside the height band, but on opposite sides, so the link passes
    // through it inside the circle.
    return (z1 >= t.h && z2 <= -t.h) || (z1 <= -t.h && z2 >= t.h);
}

bool AnglePasses(const ArcTest &t, const Vec3 &n, const Vec3 &target)
{
    if (t.fullCircle)
        return true;
    const bool n0 = Positive(t.n0, n, t.o), t0 = Positive(t.n0, target, t.o);
    const bool n1 = Positive(t.n1, n, t.o), t1 = Positive(t.n1, target, t.o);
    // Below 180 degrees the arc is where both half-planes overlap, so a link fails if both its
    // ends are behind the same edge. From 180 up it is the two half-planes together, and one end
    // in front of either edge is enough.
    if (t.span < 180.0f)
        return !(!n0 && !t0) && !(!n1 && !t1);
    if (n0 || t0)
        return true;
    return n1 || t1;
}

// Step 3 of the cylinder marking for one node: the links it covers.
void MarkNodeLinks(MarkContext &ctx, const ArcTest &t, PathNode *node)
{
    const float nodeToCentroid = Dist2Sq(node->origin, t.centroid);
    const float zN = node->origin.z - t.o.z;
    for (int i = 0; i < node->totalLinkCount; ++i)
    {
        PathLink *link = &node->links[i];
        if (link->target >= g_pathLevel.spawnedNodeCount)
            continue;
        const Vec3 &target = g_path.nodes[link->target].origin;
        // Links leading away from the centroid stay open, so an actor inside can still path out:
        // from a node 50 units off, a target at 120 is skipped and one at 30 goes on to the other
        // tests. Equal distances are not skipped.
        if (Dist2Sq(target, t.centroid) > nodeToCentroid)
            continue;
        if (!VerticalPasses(t, zN, target.z - t.o.z))
            continue;
        if (!ReachPasses(t, node->origin, target))
            continue;
        if (!AnglePasses(t, node->origin, target))
            continue;
        MarkLink(ctx, link);
    }
}

void MarkCylinder(MarkContext &ctx, const BadPlaceArc &arc)
{
    const ArcTest t = MakeArcTest(arc);
    for (uint32_t i = 0; i < g_pathLevel.spawnedNodeCount; ++i)
    {
        PathNode *node = &g_path.nodes[i];
        if (NodeInReach(t, node->origin))
            MarkNodeLinks(ctx, t, node);
    }
}

// ---- Brushes ----

bool PointTouches(GameEntity *volume, const Vec3 &p)
{
    // The point is passed as a box of no size.
    return Badplace_BoxTouchesVolume(volume, p, p);
}

// Marks links that run from a node outside the volume to one inside it. Links starting inside are
// left alone, so paths out of the volume stay open.
void MarkBrush(MarkContext &ctx, const BadPlaceBrush &brush)
{
    GameEntity *volume = brush.volume;
    if (!volume)
        return;
    static PathNodeCandidate found[kBrushCandidates];
    // Takes the larger extent about the origin: mins.z -16 and maxs.z 96 search 96 units.
    const float height = fmaxf(fabsf(volume->mins.z), fabsf(volume->maxs.z));
    int count = Path_NodesInRadius(volume->currentOrigin, found, kBrushCandidates, kAnyNodeType, brush.radius, height);
    count = count < 0 ? 0 : count > kBrushCandidates ? kBrushCandidates : count;
    // This table persists between calls and must be all zero on entry, which the last loop of the
    // function restores.
    static uint8_t inside[PATH_MAX_NODES];
    int insideCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const int index = Path_NodeIndex(found[i].node);
        if (index >= 0 && index < PATH_MAX_NODES && PointTouches(volume, found[i].node->origin))
        {
            inside[index] = 1;
            ++insideCount;
        }
    }
    // With no node inside, the walk over every spawned node is skipped.
    if (insideCount)
    {
        for (uint32_t n = 0; n < g_pathLevel.spawnedNodeCount; ++n)
        {
            PathNode *node = &g_path.nodes[n];
            if (inside[n])
                continue;
            for (int i = 0; i < node->totalLinkCount; ++i)
            {
                const uint16_t target = node->links[i].target;
                if (target < g_pathLevel.spawnedNodeCount && inside[target])
                    MarkLink(ctx, &node->links[i]);
            }
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const int index = Path_NodeIndex(found[i].node);
        if (index >= 0 && index < PATH_MAX_NODES)
            inside[index] = 0;
    }
}

// ---- Flame arcs ----

PathNode *FlameStartNode(const BadPlaceArc &arc, const Vec3 &centroid)
{
    // Tries the flame's origin first, then the centroid with half the radius. At each point, if no
    // nearest node is returned but candidates were listed, the first candidate serves.
    PathNodeCandidate list[kFlameStartCandidates];
    int count = 0;
    PathNode *node = Path_NearestNode(arc.origin, list, kFlameStartCandidates, kAnyNodeType, arc.radius, nullptr, 0,
                                      &count, true);
    if (node)
        return node;
    if (count > 0)
        return list[0].node;
    count = 0;
    node = Path_NearestNode(centroid, list, kFlameStartCandidates, kAnyNodeType, arc.radius * 0.5f, nullptr, 0,
                            &count, true);
    if (node)
        return node;
    return count > 0 ? list[0].node : nullptr;
}

// Breadth-first from the start node, level by level, each level run in the
// reverse order of its queueing; the first node of a level past the reach
// ends the flood.
void MarkFlame(MarkContext &ctx, const BadPlaceArc &arc, int floodDepth)
{
    const ArcTest t = MakeArcTest(arc);
    PathNode *start = FlameStartNode(arc, t.centroid);
    if (!start)
        return;
    // A node is queued in this run if its entry equals the current stamp, which saves clearing the
    // table on each call. When the stamp wraps to 0 the table is cleared, so old entries cannot
    // match again.
    static uint16_t levelNodes[2][PATH_MAX_NODES];
    static uint32_t queuedStamp[PATH_MAX_NODES];
    static uint32_t stamp;
    if (++stamp == 0)
    {
        memset(queuedStamp, 0, sizeof(queuedStamp));
        stamp = 1;
    }
    int cur = 0, curCount = 1;
    levelNodes[0][0] = (uint16_t)Path_NodeIndex(start);
    queuedStamp[levelNodes[0][0]] = stamp;
    for (int depth = 0; curCount > 0; ++depth)
    {
        // The whole level is checked before any of it is marked, so one node out of reach leaves
        // its entire level unmarked.
        for (int i = 0; i < curCount; ++i)
        {
            if (!NodeInReach(t, g_path.nodes[levelNodes[cur][i]].origin))
                return;
        }
        for (int i = 0; i < curCount; ++i)
            MarkNodeLinks(ctx, t, &g_path.nodes[levelNodes[cur][i]]);
        // Depth counts from 0 at the start node: a floodDepth of 0 marks from that node alone, and
        // 10 allows eleven levels.
        if (depth == floodDepth)
            return;
        const int next = cur ^ 1;
        int nextCount = 0;
        for (int i = 0; i < curCount; ++i)
        {
            const PathNode *node = &g_path.nodes[levelNodes[cur][i]];
            for (int l = 0; l < node->totalLinkCount; ++l)
            {
                const uint16_t target = node->links[l].target;
                if (target >= g_pathLevel.spawnedNodeCount || queuedStamp[target] == stamp)
                    continue;
                // Stamping at queueing rather than at visiting keeps a node from entering a level
                // twice, so a level never outgrows its array.
                queuedStamp[target] = stamp;
                levelNodes[next][nextCount++] = target;
            }
        }
        for (int a = 0, b = nextCount - 1; a < b; ++a, --b)
        {
            const uint16_t tmp = levelNodes[next][a];
            levelNodes[next][a] = levelNodes[next][b];
            levelNodes[next][b] = tmp;
        }
        cur = next;
        curCount = nextCount;
    }
}
}   // namespace

Vec3 Badplace_ArcCentroid(const BadPlaceArc &arc)
{
    float span = arc.angle1 - arc.angle0;
    if (span < 0.0f)
        span += 360.0f;
    // An empty arc would divide by zero below, so its origin stands in for the centroid.
    if (!(span > 0.0f))
        return arc.origin;
    const float m = (arc.angle0 + span * 0.5f) * COM_DEG2RAD;
    // This is the sector centroid formula with the span in degrees: radius 300 and span 90 give
    // about 180 units along the middle yaw. At 360 the sine is practically zero and the result is
    // the centre.
    const float dist = arc.radius * sinf(span * 0.5f * COM_DEG2RAD) * (240.0f / 3.14159265f) / span;
    return Vec3{arc.origin.x + cosf(m) * dist, arc.origin.y + sinf(m) * dist, arc.origin.z};
}

// The slot's shape, team mask and parms must be filled in first, as everything is read from there.
void Badplace_Mark(int slot)
{
    ReadyChunks();
    const BadPlace &bp = g_badPlaces.slots[slot];
    MarkContext ctx{bp.teamMask, &g_badPlaces.firstChunk[slot]};
    switch (bp.shape)
    {
    case BADPLACE_CYLINDER:
    case BADPLACE_FIRE:
        MarkCylinder(ctx, bp.parms.arc);
        break;
    case BADPLACE_BRUSH:
        MarkBrush(ctx, bp.parms.brush);
        break;
    case BADPLACE_FLAME:
        MarkFlame(ctx, bp.parms.arc, bp.floodDepth);
        break;
    default:
        break;
    }
}

void Badplace_Unmark(int slot)
{
    ReadyChunks();
    // The mask must still be the one used for marking, or other teams' counters would be lowered;
    // the slot may be cleared only afterwards.
    const int teamMask = g_badPlaces.slots[slot].teamMask;
    int32_t c = g_badPlaces.firstChunk[slot];
    while (c != BADPLACE_MARK_NONE)
    {
        BadPlaceMarkChunk &chunk = g_badPlaces.chunks[c];
        for (int i = 0; i < chunk.count; ++i)
        {
            // Indices are checked against the present link array, and any beyond its end are
            // passed over.
            if (g_pathLevel.links && chunk.links[i] < g_pathLevel.totalLinkCount)
                Adjust(g_pathLevel.links[chunk.links[i]], teamMask, -1);
        }
        // Read before the chunk joins the free list, which overwrites its next.
        const int32_t next = chunk.next;
        chunk.next = g_badPlaces.freeChunk;
        chunk.count = 0;
        g_badPlaces.freeChunk = c;
        c = next;
    }
    g_badPlaces.firstChunk[slot] = BADPLACE_MARK_NONE;
}

void Badplace_ResetMarks()
{
    // Clearing the flag makes ReadyChunks rebuild the free list and empty every slot's chain.
    g_badPlaces.chunksReady = false;
    g_badPlaces.poolFullWarned = false;
    ReadyChunks();
}
