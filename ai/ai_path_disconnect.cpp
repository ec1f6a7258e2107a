// Path links that movable entities (doors, gates, vehicles with dynamic
// paths) cut while they stand in the way.
//
// A node keeps its enabled links first and its disconnected ones after
// them; each link counts the entities that block it. Every blocked link is
// remembered by a disconnect record in the blocking entity's own circular
// list, so that moving or freeing the entity gives exactly its links back.
// The records come from one pool whose record 0 heads the free list.
#include "ai/ai_path_local.h"

#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const float kEntityReach = 266.0f;   // nodes this far outside the entity's bounds have links it may cut
const Vec3 kLinkBoxMins = {-15.0f, -15.0f, 18.0f};
const Vec3 kLinkBoxMaxs = {15.0f, 15.0f, 72.0f};
const int kLinkBlockMask = 0x2820011;
const uint16_t kFreeList = 0;   // the sentinel record

PathDisconnectRecord *Records()
{
    return g_pathLevel.disconnects;
}

void Unlink(uint16_t index)
{
    PathDisconnectRecord *r = Records();
    r[r[index].prev].next = r[index].next;
    r[r[index].next].prev = r[index].prev;
}

// Puts the record at the end of the circular list that head starts.
void LinkBefore(uint16_t head, uint16_t index)
{
    PathDisconnectRecord *r = Records();
    const uint16_t last = r[head].prev;
    r[index].prev = last;
    r[index].next = head;
    r[last].next = index;
    r[head].prev = index;
}

// The first free record, or 0 when the pool is used up.
uint16_t TakeRecord()
{
    const uint16_t index = Records()[kFreeList].next;
    if (index == kFreeList)
        return 0;
    Unlink(index);
    return index;
}

void AddToEntity(GameEntity *ent, uint16_t index)
{
    PathDisconnectRecord *r = Records();
    if (!ent->pathLinks)
    {
        r[index].prev = r[index].next = index;
        ent->pathLinks = index;
    }
    else
        LinkBefore(ent->pathLinks, index);
}

void SwapLinks(PathNode *node, int a, int b)
{
    if (a == b)
        return;
    const PathLink keep = node->links[a];
    node->links[a] = node->links[b];
    node->links[b] = keep;
}

bool LinkIsCut(const PathNode *node, const PathNode *target, int entityNum)
{
    return SV_SightTraceToEntity(node->origin, target->origin, kLinkBoxMins, kLinkBoxMaxs, entityNum,
                                 kLinkBlockMask) != 0;
}

// One more entity blocks the link; its first blocker moves it behind the
// enabled links.
void DisconnectLink(PathNode *node, int linkIndex)
{
    PathLink &link = node->links[linkIndex];
    ++link.disconnectCount;
    if (link.disconnectCount == 1)
    {
        --node->enabledLinkCount;
        SwapLinks(node, linkIndex, node->enabledLinkCount);
    }
}

// One blocker fewer on the node's disconnected link to the target; with
// none left the link is enabled again.
void ReconnectLink(PathNode *node, uint16_t target)
{
    for (int i = node->enabledLinkCount; i < node->totalLinkCount; ++i)
    {
        PathLink &link = node->links[i];
        if (link.target != target)
            continue;
        if (link.disconnectCount > 0)
            --link.disconnectCount;
        if (link.disconnectCount == 0)
        {
            SwapLinks(node, i, node->enabledLinkCount);
            ++node->enabledLinkCount;
        }
        return;
    }
}

bool InsideBounds(const Vec3 &p, const Vec3 &mins, const Vec3 &maxs)
{
    return p.x >= mins.x && p.x <= maxs.x && p.y >= mins.y && p.y <= maxs.y && p.z >= mins.z && p.z <= maxs.z;
}
}   // namespace

void Path_ConnectPathsForEntity(GameEntity *ent)
{
    ent->flags |= FL_PATHS_CONNECTED;
    const uint16_t head = ent->pathLinks;
    ent->pathLinks = 0;
    // Record 0 is the free list's head and never an entity's.
    if (head == kFreeList || head >= PATH_MAX_DISCONNECT_RECORDS)
        return;
    PathDisconnectRecord *r = Records();
    uint16_t index = head;
    int steps = 0;
    do
    {
        const PathDisconnectRecord &rec = r[index];
        if (rec.node < g_path.nodeCount)
            ReconnectLink(Path_NodeAt(rec.node), rec.target);
        index = rec.next;
    } while (index != head && index != kFreeList && index < PATH_MAX_DISCONNECT_RECORDS &&
             ++steps < PATH_MAX_DISCONNECT_RECORDS);
    // The whole list goes back to the front of the free list at once.
    const uint16_t last = r[head].prev;
    const uint16_t firstFree = r[kFreeList].next;
    r[kFreeList].next = head;
    r[head].prev = kFreeList;
    r[last].next = firstFree;
    r[firstFree].prev = last;
}

void Path_DisconnectPathsForEntity(GameEntity *ent)
{
    Path_ConnectPathsForEntity(ent);
    ent->flags &= ~FL_PATHS_CONNECTED;
    ent->pathDisconnectTime = G_LevelTime();
    const Vec3 reach = {kEntityReach, kEntityReach, kEntityReach};
    const Vec3 mins = Vec3Sub(ent->absmin, reach);
    const Vec3 maxs = Vec3Add(ent->absmax, reach);
    const uint32_t count = Path_SpawnedNodeCount() < g_path.nodeCount ? Path_SpawnedNodeCount() : g_path.nodeCount;
    for (uint32_t n = 0; n < count; ++n)
    {
        PathNode *node = Path_NodeAt((int)n);
        const bool negotiation = node->type == NODE_NEGOTIATION_BEGIN || node->type == NODE_NEGOTIATION_END;
        if (!negotiation && !InsideBounds(node->origin, mins, maxs))
            continue;
        for (int i = node->totalLinkCount - 1; i >= 0; --i)
        {
            PathLink &link = node->links[i];
            if (link.target >= g_path.nodeCount || !LinkIsCut(node, Path_NodeAt(link.target), ent->s.number))
                continue;
            // Refused before anything changes: a count that wrapped would
            // reconnect the link while 256 entities still block it.
            if (link.disconnectCount == 0xFF)
                Scr_Error(SCRIPTINSTANCE_SERVER,
                          "too many disconnects on a single path link (overflow on disconnect count)", false);
            const uint16_t index = TakeRecord();
            if (!index)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Max number of disconnected paths exceeded");
            Records()[index].node = (uint16_t)n;
            Records()[index].target = link.target;
            AddToEntity(ent, index);
            DisconnectLink(node, i);
        }
    }
}

void Path_DisconnectPathsForAllEntities()
{
    const int wanted = FL_DISCONNECTED_PATHS | FL_PATHS_CONNECTED;
    const int count = G_EntityCount();
    for (int i = 0; i < count && i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (ent->inUse && (ent->flags & wanted) == wanted)
            Path_DisconnectPathsForEntity(ent);
    }
}

int Path_GetDisconnectedLinks(const GameEntity *ent, PathDisconnectRecord *out, int capacity)
{
    const uint16_t head = ent->pathLinks;
    if (head == kFreeList || head >= PATH_MAX_DISCONNECT_RECORDS)
        return 0;
    const PathDisconnectRecord *r = Records();
    int count = 0;
    uint16_t index = head;
    do
    {
        out[count++] = PathDisconnectRecord{r[index].node, r[index].target, 0, 0};
        index = r[index].next;
    } while (index != head && index != kFreeList && index < PATH_MAX_DISCONNECT_RECORDS && count < capacity);
    return count;
}

bool Path_RestoreDisconnectedLink(GameEntity *ent, int nodeIndex, int target)
{
    if (nodeIndex < 0 || (uint32_t)nodeIndex >= g_pathLevel.spawnedNodeCount)
        return false;
    PathNode *node = Path_NodeAt(nodeIndex);
    for (int i = 0; i < node->totalLinkCount; ++i)
    {
        PathLink &link = node->links[i];
        if (link.target != target)
            continue;
        const uint16_t index = TakeRecord();
        if (!index || link.disconnectCount == 255)
            return false;
        Records()[index].node = (uint16_t)nodeIndex;
        Records()[index].target = (uint16_t)target;
        AddToEntity(ent, index);
        ++link.disconnectCount;
        return true;
    }
    return false;
}
