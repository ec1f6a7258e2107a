// Friendly chains: node sequences linked by target and targetname that
// friendly actors follow behind the player; their numbering at level start,
// the player's chain node, and the choice of an actor's node on the chain.
#include "ai/ai_path_local.h"

#include <float.h>
#include <limits.h>
#include <string.h>

#include <algorithm>

#include "ai/ai_actor.h"
#include "ai/ai_actors.h"
#include "client/client.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
enum
{
    CONNECTION_STATE_ACTIVE = 10,
};

// Built once per level; a graph from a fast file brings its own arrays.
uint16_t s_chainOrder[PATH_MAX_NODES];
// The inverse of s_chainOrder. If node 7 is sorted into slot 2, s_chainOrder[2] is 7 and
// s_chainSlotByNode[7] is 2; the two must be rebuilt together.
uint16_t s_chainSlotByNode[PATH_MAX_NODES];

const char *NameOf(ScrStringId id)
{
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "";
}

// Numbers the chain below N: N takes the id and position, each node that N
// targets the next position (0 stays 0). Walked with a stack of its own:
// chains may be as long as the node array.
void Label(int start, int id, int pos)
{
    // Static because two arrays of this size would weigh on the call stack, so Label must not be
    // entered again while it runs. Each entry carries its own position, so the order in which
    // nodes are popped does not affect the numbering.
    static uint16_t s_stack[PATH_MAX_NODES];
    static int16_t s_stackPos[PATH_MAX_NODES];
    int depth = 0;
    s_stack[depth] = (uint16_t)start;
    s_stackPos[depth++] = (int16_t)pos;
    const uint32_t count = g_path.nodeCount;
    while (depth)
    {
        --depth;
        PathNode *n = &g_path.nodes[s_stack[depth]];
        const int16_t nPos = s_stackPos[depth];
        n->chainId = (int16_t)id;
        n->chainPos = nPos;
        if (!n->target)
            continue;
        for (uint32_t m = 0; m < count; ++m)
        {
            PathNode *next = &g_path.nodes[m];
            if (next->targetname != n->target)
                continue;
            if (next == n)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "node '%s' targets itself\n", NameOf(n->targetname));
            if (next->spawnflags & PNF_NOT_CHAIN)
                continue;
            if (depth >= PATH_MAX_NODES)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "found chain loop including node with name '%s'\n",
                          NameOf(next->targetname));
            s_stack[depth] = (uint16_t)m;
            // A head at 1 gives its targets 2 and theirs 3. A head at 0 passes 0 to everything
            // below it, which marks the whole tree as outside any chain.
            s_stackPos[depth++] = (int16_t)(nPos ? nPos + 1 : 0);
        }
    }
}

// Ids sort downwards so that id 0, the nodes in no chain, lands at the end: ids 0, 2, 1 become 2,
// 1, 0. Within a chain positions rise, and nodes of one position are grouped by parent. The index
// as last key leaves no two nodes equal, so the order does not depend on the sort.
bool ChainOrderLess(uint16_t a, uint16_t b)
{
    const PathNode &x = g_path.nodes[a];
    const PathNode &y = g_path.nodes[b];
    if (x.chainId != y.chainId)
        return x.chainId > y.chainId;
    if (x.chainPos != y.chainPos)
        return x.chainPos < y.chainPos;
    if (x.chainParent != y.chainParent)
        return x.chainParent < y.chainParent;
    if (x.type != y.type)
        return x.type > y.type;
    return a < b;
}

PathNode *ChainParent(const PathNode *node)
{
    return node->chainParent >= 0 ? &g_path.nodes[node->chainParent] : nullptr;
}

int SlotOf(const PathNode *node)
{
    // The node must lie in g_path.nodes, as its index is found by pointer subtraction.
    return g_path.chainSlotByNode[node - g_path.nodes];
}

PathNode *ChainAt(int slot)
{
    return &g_path.nodes[g_path.chainOrder[slot]];
}

// One search's candidates: the highest position wins, equal positions by a
// uniform draw from the game's random sequence.
struct Pool
{
    PathNode *best = nullptr;
    int ties = 0;
    void Offer(PathNode *node)
    {
        if (!best || node->chainPos > best->chainPos)
        {
            best = node;
            ties = 1;
            return;
        }
        if (node->chainPos != best->chainPos)
            return;
        ++ties;
        // The nth equal candidate replaces the current one with a chance of about 1 in n, which
        // leaves all of them equally likely without storing them. For draws up to 32767, the
        // second wins at 16383 or less and the third at 10922 or less. Only ties use up a draw.
        if (ties * G_RandomDraw() <= 0x7FFF)
            best = node;
    }
};

// The settings of one choice: lo and hi bound the wanted chain positions, both included. A chain
// node at position 5 with offsets -2 and 1 gives 3 to 6.
struct Choice
{
    Actor *actor;
    int chainId;
    int lo, hi;
    int now;

    int OpposingTeam() const
    {
        const int team = actor->sentient ? actor->sentient->team : 0;
        return team == SENTIENT_TEAM_AXIS     ? SENTIENT_TEAM_ALLIES
               : team == SENTIENT_TEAM_ALLIES ? SENTIENT_TEAM_AXIS
                                              : 0;
    }

    // Another actor that has this as its chain node blocks it, even if it has not claimed it,
    // unless that actor is on the opposing team. This is more than a query: Path_CanClaimNode in
    // the claims code may make a displaced holder give up its node.
    bool Qualifies(PathNode *node) const
    {
        if (!Path_CanClaimNode(node, actor->sentient))
            return false;
        const int opposing = OpposingTeam();
        for (Actor *other = Actor_FirstActor(-1); other; other = Actor_NextActor(other, -1))
        {
            if (other == actor || other->chainnode != node)
                continue;
            if (!other->sentient || other->sentient->team != opposing)
                return false;
        }
        return true;
    }

    // A chain fills one unbroken run of slots, so the scans can stop at the first foreign id. The
    // bound is tested first, which keeps ChainAt within the chain slots.
    bool InChain(int slot) const { return slot < (int)g_path.chainNodeCount && ChainAt(slot)->chainId == chainId; }

    // Searches the branches below x, deepest first, for the position nearest hi. Children sit one
    // position further on, so the scan ends at x + 1 and skips nodes of other parents. From
    // position 4 with hi 6 it reaches 6 through 5, and settles for 5 only if nothing at 6
    // qualifies. With x at hi or beyond, the result is null.
    PathNode *Forward(PathNode *x, int depth = 0) const
    {
        Pool pool;
        const int limit = std::min(x->chainPos + 1, hi);
        for (int s = SlotOf(x) + 1; InChain(s) && ChainAt(s)->chainPos <= limit; ++s)
        {
            PathNode *n = ChainAt(s);
            if (ChainParent(n) != x)
                continue;
            if (n->chainPos < hi && depth < PATH_MAX_NODES)
                if (PathNode *further = Forward(n, depth + 1))
                    pool.Offer(further);
            // Nodes at hi all compete in the draw, but one short of hi is offered only while the
            // pool is empty, so it never displaces a find made deeper.
            if (Qualifies(n) && (n->chainPos == hi || (n->chainPos >= lo && !pool.best)))
                pool.Offer(n);
        }
        return pool.best;
    }

    // Looks for a place on other branches when x is the last node of its own. Meeting a child of x
    // returns null, even if candidates were already pooled, because then the branch does go on.
    PathNode *Scan(PathNode *x) const
    {
        Pool pool;
        for (int s = SlotOf(x) + 1; InChain(s) && ChainAt(s)->chainPos <= hi; ++s)
        {
            PathNode *n = ChainAt(s);
            if (ChainParent(n) == x)
                return nullptr;
            if (n->chainPos >= lo && Qualifies(n))
                pool.Offer(n);
        }
        return pool.best;
    }

    // Climbs the single line of parents, first down to hi and then through the window, testing x
    // itself if it lies inside. From position 9 with window 3 to 6 it tests 6, 5, 4 and 3 in turn.
    // Both loops share one step count, so the climb is bounded.
    PathNode *Back(PathNode *x) const
    {
        uint32_t steps = 0;
        while (x && x->chainPos > hi && steps++ < g_path.nodeCount)
            x = ChainParent(x);
        while (x && x->chainPos >= lo && steps++ < 2 * g_path.nodeCount)
        {
            if (Qualifies(x))
                return x;
            x = ChainParent(x);
        }
        return nullptr;
    }

    // The qualifying node nearest the window outside it; with held, only
    // nodes held until now or later, the window itself counting as 0.
    PathNode *Outside(PathNode *x, bool held) const
    {
        PathNode *best = nullptr;
        int bestDistance = INT_MAX;
        for (int s = SlotOf(x); InChain(s); ++s)
        {
            PathNode *n = ChainAt(s);
            if (held && n->freeTime < now)
                continue;
            int distance;
            if (n->chainPos < lo)
                distance = lo - n->chainPos;
            else if (n->chainPos > hi)
                distance = n->chainPos - hi;
            else if (held)
                distance = 0;
            else
                continue;
            // An equal distance replaces the earlier find, which favours the node further along.
            // With window 3 to 6, a node at 1 and one at 8 are both 2 away, and the one at 8 wins.
            if (!Qualifies(n) || distance > bestDistance)
                continue;
            best = n;
            bestDistance = distance;
            // Positions only rise from here on, so no later node can be nearer.
            if (n->chainPos > hi)
                return best;
        }
        return best;
    }
};
}   // namespace

void Path_BuildChains()
{
    g_path.chainOrder = s_chainOrder;
    g_path.chainSlotByNode = s_chainSlotByNode;
    const uint32_t count = g_path.nodeCount;
    for (uint32_t a = 0; a < count; ++a)
    {
        PathNode *node = &g_path.nodes[a];
        node->chainParent = -1;
        node->chainId = 0;
        node->chainPos = 0;
    }
    for (uint32_t a = 0; a < count; ++a)
    {
        PathNode *node = &g_path.nodes[a];
        // Without the name test, a node with no targetname would match every node with no target,
        // as both hold 0. Nodes flagged PNF_NOT_CHAIN get no parent and so can only be heads.
        if (!node->targetname || (node->spawnflags & PNF_NOT_CHAIN))
            continue;
        for (uint32_t b = 0; b < count; ++b)
        {
            PathNode *from = &g_path.nodes[b];
            if (from->target != node->targetname)
                continue;
            // One parent per node is the rule: a chain may branch, since several nodes can share a
            // targetname, but never merge. Label and the climbs through ChainParent rely on it.
            if (node->chainParent >= 0)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "multiple nodes target node with name '%s'\n",
                          NameOf(node->targetname));
            if (from == node)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "node with name '%s' targets itself\n",
                          NameOf(node->targetname));
            node->chainParent = (int16_t)b;
            // A temporary mark for a node that targets another. Labelling replaces it with a real
            // id or 0, while nodes linked to nothing keep their 0.
            from->chainId = -1;
        }
    }
    for (uint32_t a = 0; a < count; ++a)
    {
        const PathNode *node = &g_path.nodes[a];
        int at = node->chainParent;
        // A node in a loop meets itself again within count steps. One that merely leads up into a
        // loop runs out of steps, and the loop is reported from its own members. This must come
        // before labelling, which starts at heads and would never reach a loop.
        for (uint32_t step = 0; at >= 0 && step < count; ++step)
        {
            if (at == (int)a)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "found chain loop including node with name '%s'\n",
                          NameOf(node->targetname));
            at = g_path.nodes[at].chainParent;
        }
    }
    int chainId = 1;
    for (uint32_t a = 0; a < count; ++a)
    {
        PathNode *node = &g_path.nodes[a];
        if (node->chainId != -1 || node->chainParent != -1)
            continue;
        // The tree below an excluded head is still walked, since the -1 marks in it must become 0.
        // Real ids start at 1 because 0 means no chain.
        if (node->spawnflags & PNF_NOT_CHAIN)
            Label((int)a, 0, 0);
        else
            Label((int)a, chainId++, 1);
    }
    for (uint32_t a = 0; a < count; ++a)
        s_chainOrder[a] = (uint16_t)a;
    std::sort(s_chainOrder, s_chainOrder + count, ChainOrderLess);
    for (uint32_t slot = 0; slot < count; ++slot)
        s_chainSlotByNode[s_chainOrder[slot]] = (uint16_t)slot;
    uint32_t slot = 0;
    // The sort put id 0 last, so the first 0 ends the chain nodes and its slot is their count.
    for (; slot < count && g_path.nodes[s_chainOrder[slot]].chainId; ++slot)
    {
        const PathNode *node = &g_path.nodes[s_chainOrder[slot]];
        if (node->type == NODE_BADNODE)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Error: bad node [%d] in friendly chain at (%g %g %g)\n", (int)slot,
                      node->origin.x, node->origin.y, node->origin.z);
    }
    g_path.chainNodeCount = slot;
}

void Sentient_SetFriendlyChain(Sentient *sentient, const char *name)
{
    if (gdvar.g_spawnai && !gdvar.g_spawnai->current.enabled)
        return;
    const ScrStringId id = Scr_FindString(name, SCRIPTINSTANCE_SERVER);
    // Several nodes can share a name. A sentient already on one of them stays there instead of
    // jumping to the first in slot order.
    if (sentient->friendlyChainNode && id && sentient->friendlyChainNode->targetname == id)
        return;
    for (uint32_t slot = 0; id && g_path.chainOrder && slot < g_path.chainNodeCount; ++slot)
    {
        PathNode *node = ChainAt((int)slot);
        if (node->targetname != id)
            continue;
        sentient->friendlyChainNode = node;
        // When the sentient belongs to a client, entity 0's sentient is given the same chain node.
        if (sentient->ent && sentient->ent->client && clientConnectionState == CONNECTION_STATE_ACTIVE &&
            g_entities[0].sentient)
            g_entities[0].sentient->friendlyChainNode = node;
        return;
    }
    // Reached only when no chain node has the name; this pass just decides which error applies. An
    // id of 0 skips both searches and counts as a node that does not exist.
    for (uint32_t n = 0; id && n < g_pathLevel.spawnedNodeCount; ++n)
        if (g_path.nodes[n].targetname == id)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Node '%s' is not part of a friendly chain\n", name);
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Friendly chain node '%s' does not exist\n", name);
}

PathNode *Path_NearestNodeInChain(PathNode *chainNode, const Vec3 &point)
{
    // A null chain node gives id 0, which no slot below chainNodeCount carries, so the result is
    // null. At equal distance the node in the earlier slot stays.
    const int chainId = chainNode ? chainNode->chainId : 0;
    PathNode *best = nullptr;
    float bestDistSq = FLT_MAX;
    for (uint32_t slot = 0; g_path.chainOrder && slot < g_path.chainNodeCount; ++slot)
    {
        PathNode *node = ChainAt((int)slot);
        if (node->chainId != chainId)
            continue;
        const float dx = node->origin.x - point.x, dy = node->origin.y - point.y, dz = node->origin.z - point.z;
        const float distSq = dx * dx + dy * dy + dz * dz;
        if (!best || distSq < bestDistSq)
        {
            best = node;
            bestDistSq = distSq;
        }
    }
    return best;
}

PathNode *Path_ChooseFriendlyChainNode(Actor *actor, PathNode *chainNode, int minOffset, int maxOffset,
                                       bool allowBackwards)
{
    if (!chainNode || !g_path.chainOrder || !actor)
        return nullptr;
    const Choice c{actor, chainNode->chainId, chainNode->chainPos + minOffset, chainNode->chainPos + maxOffset,
                   G_LevelTime()};
    PathNode *cur = actor->chainnode;
    const bool curOnChain = cur && cur->chainId == c.chainId;
    if (curOnChain)
    {
        // A node the actor already has at the far end of the window is kept without asking
        // Qualifies again.
        if (cur->chainPos == c.hi)
            return cur;
        if (cur->chainPos < c.hi)
        {
            if (PathNode *node = c.Forward(cur))
                return node;
            if (PathNode *node = c.Scan(cur))
                return node;
            if (cur->chainPos >= c.lo)
                return cur;
        }
        // Applies to an actor past the window, and also to one short of it that found nothing
        // ahead: both stay put.
        if (!allowBackwards)
            return cur;
        if (cur->chainPos >= c.lo)
            if (PathNode *node = c.Back(cur))
                return node;
    }
    if (maxOffset > 0)
        if (PathNode *node = c.Forward(chainNode))
            return node;
    // The climb starts at chainNode itself, so offset 0 is included. With minOffset 1 or more the
    // window lies wholly beyond it and no parent could be inside.
    if (minOffset < 1)
        if (PathNode *node = c.Back(chainNode))
            return node;
    // Starting over from the head brings in branches that do not pass through chainNode.
    PathNode *head = chainNode;
    for (uint32_t steps = 0; ChainParent(head) && steps < g_path.nodeCount; ++steps)
        head = ChainParent(head);
    if (head->chainPos < c.hi)
        if (PathNode *node = c.Forward(head))
            return node;
    if (curOnChain)
        return cur;
    if (PathNode *node = c.Outside(head, false))
        return node;
    // Only an actor with no chain node at all may fall back on held nodes; one whose node is on
    // another chain gets null.
    return cur ? nullptr : c.Outside(head, true);
}
