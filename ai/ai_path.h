// The path graph: path nodes placed by the level designer ("node_"
// entities), the links between them, node claims by sentients, links that
// movable entities disconnect, friendly chains, node visibility, the node
// tree for spatial queries, the path lump of the compiled map and the
// searches over the graph.
//
// PathNode, PathLink and PathData are stored byte for byte in a level zone
// ("game_map_sp") and partly in saved games: their layouts are file formats.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "game/game.h"

struct ActorPath;
struct AnimScript;
struct GameEntity;
struct Sentient;
struct SpawnVars;
struct Actor;
struct ActorGoal;

typedef uint16_t ScrStringId;

enum
{
    PATH_MAX_NODES = 8192,
    PATH_MAX_TOTAL_LINKS = 0x80000,
    PATH_MAX_DISCONNECT_RECORDS = 2048,   // record 0 is the free list's sentinel
    PATH_NODE_TYPE_COUNT = 20,
    PATH_NEAREST_MAX_CANDIDATES = 256,    // the set-aside list of the nearest-node search
    PATH_NODE_DONTLINK_BIT = 0x100000,    // in a base node's type bits and a query's type mask
    PATH_ALL_NODE_TYPES = 0xFFFFF,        // every type bit, DONTLINK nodes included (bit 0)
    PATH_LUMP = 40,
    PATH_LUMP_VERSION = 8,
    PATH_FREE_TIME_HELD = 0x7FFFFFFF,
};

enum PathNodeType
{
    NODE_BADNODE = 0,
    NODE_PATHNODE = 1,
    NODE_COVER_STAND = 2,
    NODE_COVER_CROUCH = 3,
    NODE_COVER_CROUCH_WINDOW = 4,
    NODE_COVER_PRONE = 5,
    NODE_COVER_RIGHT = 6,
    NODE_COVER_LEFT = 7,
    NODE_COVER_WIDE_RIGHT = 8,
    NODE_COVER_WIDE_LEFT = 9,
    NODE_CONCEALMENT_STAND = 10,
    NODE_CONCEALMENT_CROUCH = 11,
    NODE_CONCEALMENT_PRONE = 12,
    NODE_REACQUIRE = 13,
    NODE_BALCONY = 14,
    NODE_SCRIPTED = 15,
    NODE_NEGOTIATION_BEGIN = 16,
    NODE_NEGOTIATION_END = 17,
    NODE_TURRET = 18,
    NODE_GUARD = 19,
};

// Spawnflags (16 bits).
enum
{
    PNF_DONTLINK = 0x1,
    PNF_NOT_CHAIN = 0x2,
    PNF_DONTSTAND = 0x4,
    PNF_DONTCROUCH = 0x8,
    PNF_DONTPRONE = 0x10,
    PNF_PRIORITY = 0x40,
    PNF_ANGLE_VALID = 0x8000,
};

// Allowed stances as a 3-bit set.
enum
{
    PATH_STANCE_STAND = 1,
    PATH_STANCE_CROUCH = 2,
    PATH_STANCE_PRONE = 4,
};

struct PathLink
{
    float cost;                 // horizontal length when built; 15 for a negotiation link
    uint16_t target;            // node index
    uint8_t disconnectCount;    // entities blocking the link
    uint8_t negotiation;        // 1: begin node to the end node its target names
    uint8_t badPlaceCount[4];   // per team 0..3
};
static_assert(sizeof(PathLink) == 12, "PathLink layout");

struct PathNode
{
    // Constant part (bytes 0..67).
    int32_t type;
    uint16_t spawnflags;
    ScrStringId targetname;
    ScrStringId script_linkname;
    ScrStringId script_noteworthy;
    ScrStringId target;
    ScrStringId animscript;
    int32_t animscriptFunc;         // the traversal script's function handle (begin nodes only)
    Vec3 origin;
    float yaw;                      // degrees in [0, 360)
    float forward[2];               // cos, sin of the yaw
    float radius;
    float minusedistsq;
    int16_t overlapNode[2];         // -1 none
    int16_t chainId;                // 0 not in a chain
    int16_t chainPos;
    int16_t chainParent;            // -1 none
    uint16_t totalLinkCount;
    PathLink *links;
    // Dynamic part (bytes 68..127), cleared at level start.
    SentientHandle owner;
    int32_t freeTime;               // doubles as the invalid time of team 0
    int32_t invalidTime[3];         // teams 1..3
    int32_t playerLosTime;          // level time until which a player looks along the node
    uint16_t enabledLinkCount;
    int16_t overlapClaimCount;
    int16_t turretEntNumber;        // -1 none
    int16_t usageCount;
    // Search scratch.
    int32_t searchId;
    PathNode *openNext;
    PathNode *openPrev;
    PathNode *parent;
    float costSoFar;
    float estimate;
    float costScale;
};
static_assert(sizeof(PathNode) == 128, "PathNode layout");
static_assert(offsetof(PathNode, animscriptFunc) == 16, "PathNode layout");
static_assert(offsetof(PathNode, origin) == 20, "PathNode layout");
static_assert(offsetof(PathNode, yaw) == 32, "PathNode layout");
static_assert(offsetof(PathNode, radius) == 44, "PathNode layout");
static_assert(offsetof(PathNode, overlapNode) == 52, "PathNode layout");
static_assert(offsetof(PathNode, chainId) == 56, "PathNode layout");
static_assert(offsetof(PathNode, totalLinkCount) == 62, "PathNode layout");
static_assert(offsetof(PathNode, links) == 64, "PathNode layout");
static_assert(offsetof(PathNode, owner) == 68, "PathNode layout");
static_assert(offsetof(PathNode, freeTime) == 72, "PathNode layout");
static_assert(offsetof(PathNode, invalidTime) == 76, "PathNode layout");
static_assert(offsetof(PathNode, enabledLinkCount) == 92, "PathNode layout");
static_assert(offsetof(PathNode, overlapClaimCount) == 94, "PathNode layout");
static_assert(offsetof(PathNode, turretEntNumber) == 96, "PathNode layout");
static_assert(offsetof(PathNode, usageCount) == 98, "PathNode layout");
static_assert(offsetof(PathNode, searchId) == 100, "PathNode layout");
static_assert(offsetof(PathNode, openNext) == 104, "PathNode layout");
static_assert(offsetof(PathNode, parent) == 112, "PathNode layout");
static_assert(offsetof(PathNode, costSoFar) == 116, "PathNode layout");
enum
{
    PATH_NODE_DYNAMIC_OFFSET = 68,
    PATH_NODE_SAVED_DYNAMIC_END = 100,   // saved games keep bytes 68..99
};

// Origin and type bits (1 << type, plus PATH_NODE_DONTLINK_BIT) of a node.
struct PathBaseNode
{
    Vec3 origin;
    uint32_t typeBits;
};
static_assert(sizeof(PathBaseNode) == 16, "PathBaseNode layout");

// The 2-D node tree: an inner record splits at `value` along axis 0 (x) or
// 1 (y) into child[0] (up to the split) and child[1]; a leaf (axis -1)
// holds `count` node indices. A level zone stores these records: a leaf's
// count sits at 8 and its indices at 12, where an inner record's children are.
struct PathNodeTree
{
    int32_t axis;
    float value;
    union
    {
        PathNodeTree *child[2];
        struct
        {
            int32_t count;
            uint16_t *nodes;
        };
    };
};
static_assert(sizeof(PathNodeTree) == 16, "PathNodeTree layout");
static_assert(offsetof(PathNodeTree, child) == 8, "PathNodeTree layout");
static_assert(offsetof(PathNodeTree, count) == 8, "PathNodeTree layout");
static_assert(offsetof(PathNodeTree, nodes) == 12, "PathNodeTree layout");

struct PathData
{
    const char *mapName;
    uint32_t nodeCount;
    PathNode *nodes;                // room for PATH_MAX_NODES
    PathBaseNode *baseNodes;
    uint32_t chainNodeCount;
    uint16_t *chainSlotByNode;
    uint16_t *chainOrder;
    uint32_t visBytes;              // (n * (n - 1) + 7) / 8
    uint8_t *vis;
    uint32_t nodeTreeCount;
    PathNodeTree *nodeTree;
};
static_assert(sizeof(PathData) == 44, "PathData layout");

// A link disconnected by an entity; records form circular lists by index.
struct PathDisconnectRecord
{
    uint16_t node;
    uint16_t target;
    uint16_t prev;
    uint16_t next;
};
static_assert(sizeof(PathDisconnectRecord) == 8, "PathDisconnectRecord layout");

// One candidate of a radius query: the node and its horizontal squared
// distance to the query point.
struct PathNodeCandidate
{
    PathNode *node;
    float distSq;
};

// A 2-D half-plane: a point p is inside when normal . p.xy <= dist.
struct PathHalfPlane
{
    float normal[2];
    float dist;
};

// The level's graph and its per-level state.
extern PathData g_path;
struct PathLevel
{
    uint32_t spawnedNodeCount;    // nodes set up this level: the bound of iteration and visibility
    int extraNodeCount;           // nodes dropped by Path_AddNode past PATH_MAX_NODES
    int extraLevelNodeCount;      // the same for Path_SpawnLevelNode
    PathLink *links;              // all links, nodes in order
    uint32_t totalLinkCount;
    uint16_t *treeNodeIndices;    // the node tree's leaves index into this
    PathDisconnectRecord disconnects[PATH_MAX_DISCONNECT_RECORDS];
    bool fromFastFile;            // the graph came whole from the level's zone
    char clearMessage[256];       // the first reason the graph was cleared this level
    uint32_t searchCounter;       // the number of the latest search
    Vec3 lastSearchGoal;          // the goal position of the latest search
};
extern PathLevel g_pathLevel;

// Type display names ("BAD NODE", "Path", "Cover Stand", ...) and the
// classnames of types 1..19.
const char *Path_NodeTypeName(int type);
int Path_NodeTypeForClassname(const char *classname);   // -1 when not a node classname
inline int Path_NodeIndex(const PathNode *node)
{
    return (int)(node - g_path.nodes);
}
inline PathNode *Path_NodeAt(int index)
{
    return &g_path.nodes[index];
}

// ---- Spawning and level set-up ----
void Path_SpawnNode(const char *classname, const SpawnVars *vars);
void Path_AddNode(int type, const SpawnVars *vars);
void Path_SpawnLevelNode(const SpawnVars *vars);
void Path_InitBaseNodes();
void Path_ResetNodeDynamicState(PathNode *node);
void Path_InitLevel(int restart);
void Path_Shutdown();
void Path_InitDisconnectRecords();
void Path_ResetLinks();
void Path_DropNodeToFloor(PathNode *node);

// Lookup and numbering.
PathNode *Scr_GetPathnode(unsigned int argIndex);
void Scr_AddPathnode(PathNode *node);
int Path_SaveNodeIndex(const PathNode *node);   // index + 1, 0 for none
PathNode *Path_LoadNode(int number);
PathNode *Path_FirstNode();
PathNode *Path_NextNode(PathNode *node);
bool Path_NodesVisible(int a, int b);
bool Path_NodesNearlyVisible(int a, int b);
bool Path_IsLinkInBadPlace(int nodeIndex, int targetIndex, int team);
int Path_NodeAllowedStances(const PathNode *node);
void Path_GetTurretNodeArc(const PathNode *node, float *yaw1, float *yaw2);

// ---- Spatial queries (the node tree) ----
// Builds the tree over the first nodeCount nodes into g_path.nodeTree.
void Path_BuildNodeTree();
int Path_NodesInRadius(const Vec3 &point, PathNodeCandidate *list, int capacity, int typeMask, float radius,
                       float height);
PathNode *Path_NearestNode(const Vec3 &point, PathNodeCandidate *list, int capacity, int typeMask, float radius,
                           const PathHalfPlane *planes, int planeCount, int *outCount, bool unlimitedHeight);

// ---- Claims ----
Sentient *Path_GetNodeOwner(PathNode *node);
bool Path_CanClaimNode(PathNode *node, Sentient *sentient);
void Path_RecordClaim(PathNode *node, Sentient *sentient);
void Path_ClaimNode(Sentient *sentient, PathNode *node);
void Path_RelinquishNode(Sentient *sentient, int holdMs);
void Path_MarkNodeInvalid(PathNode *node, int team);

// ---- Disconnections by entities ----
void Path_DisconnectPathsForEntity(GameEntity *ent);
// Saved games: the links an entity blocks (node and target; the list
// fields zero), and one such link given back to it on a load, whose node
// order the saved node state already holds. False for a link the graph
// lacks or a full record pool.
int Path_GetDisconnectedLinks(const GameEntity *ent, PathDisconnectRecord *out, int capacity);
bool Path_RestoreDisconnectedLink(GameEntity *ent, int nodeIndex, int target);
void Path_ConnectPathsForEntity(GameEntity *ent);
void Path_DisconnectPathsForAllEntities();

// ---- Friendly chains ----
void Path_BuildChains();
void Sentient_SetFriendlyChain(Sentient *sentient, const char *name);
PathNode *Path_NearestNodeInChain(PathNode *chainNode, const Vec3 &point);
PathNode *Path_ChooseFriendlyChainNode(Actor *actor, PathNode *chainNode, int minOffset, int maxOffset,
                                       bool allowBackwards);

// ---- Graph build and storage ----
void Path_InitPaths();
// With fast files: the level's graph whole from the zone's "game_map_sp"
// asset "maps/<mapName>.d3dbsp", checked first; a missing or damaged asset
// leaves an empty graph (false). Runs before the level's entities spawn.
bool Path_LoadFromZone(const char *mapName);
bool Path_LoadFromMap();
void Path_ConnectPaths();
bool Path_TestLink(PathNode *from, PathNode *to, float *distance, uint8_t *negotiation);
void Path_BuildNodeVis(uint8_t *bits, uint32_t byteCount);
void Path_SetupLinks(PathLink *links, uint32_t totalLinkCount, const uint8_t *vis);
bool Path_CheckOverlaps();
void Path_SaveToMap();
void Path_ClearGraph(const char *message);
// The run-length form of the visibility bytes. Pack returns the bytes
// written (out must hold 2 * size + 2); unpack returns false on a bad
// stream (a 0xFF control byte, a run past the input) and never writes past
// outSize.
uint32_t Path_PackVis(const uint8_t *in, uint32_t size, uint8_t *out);
bool Path_UnpackVis(const uint8_t *in, uint32_t inSize, uint8_t *out, uint32_t outSize);

// ---- Searches ----
struct PathFloodResult
{
    Vec3 goalPos;
    float bestDistSq;
    PathNode *bestNode;
};
bool Path_FindPath(ActorPath *path, int team, const Vec3 &fromPos, const Vec3 &toPos, bool allowNegotiation);
bool Path_FindPathFromNode(const Vec3 &fromPos, const Vec3 &toPos, ActorPath *path, int team, PathNode *startNode,
                           bool allowNegotiation, bool ignoreBadPlaces);
bool Path_FindPathBetweenNodes(const Vec3 &fromPos, PathNode *goalNode, ActorPath *path, int team,
                               PathNode *startNode, const Vec3 *toPos, bool allowNegotiation, bool ignoreBadPlaces);
bool Path_FindPathInsidePlanes(int planeCount, const PathHalfPlane *planes, const Vec3 &fromPos, ActorPath *path,
                               int team, PathNode *startNode, PathNode *goalNode, const Vec3 *toPos,
                               bool allowNegotiation, bool ignoreBadPlaces);
bool Path_FindPathInsidePlanesToPos(int planeCount, const PathHalfPlane *planes, const Vec3 &fromPos,
                                    ActorPath *path, int team, PathNode *startNode, const Vec3 &toPos,
                                    bool allowNegotiation, bool ignoreBadPlaces);
bool Path_FindPathAway(const Vec3 &fromPos, ActorPath *path, int team, const Vec3 &point, float radius);
bool Path_FindPathAwayInsidePlanes(int planeCount, const PathHalfPlane *planes, ActorPath *path, int team,
                                   const Vec3 &fromPos, const Vec3 &point, float radius);
bool Path_FindPathInGoalArea(const Vec3 &fromPos, const Vec3 &targetPos, ActorPath *path, int team,
                             const ActorGoal *goal, float distanceSquared);
bool Path_FindPathInGoalAreaInsidePlanes(const Vec3 &fromPos, int planeCount, ActorPath *path, int team,
                                         const Vec3 &targetPos, const ActorGoal *goal, float distanceSquared,
                                         const PathHalfPlane *planes);
bool Path_FindPathToClosestNode(PathNode *startNode, const Vec3 &fromPos, PathNode *goalNode, ActorPath *path,
                                int team, const Vec3 &goalPos);
PathNode *Path_FindLikelyEnemyNode(PathNode *node, Sentient *actorSentient, Sentient *enemySentient);
void Path_FloodClosestToPoint(PathNode *startNode, int team, PathFloodResult *result);
bool Path_FindDirectPath(ActorPath *path, PathNode *startNode, const Vec3 &toPos, const float normal[2],
                         float offset);
// Builds the actor path from a finished search: the parent chain from
// goalNode back to startNode, ended by the goal position when useGoalPos is
// set. False, leaving an empty path, when the chain crosses a negotiation
// that is not allowed.
bool Path_BuildFromSearch(ActorPath *path, int team, const Vec3 &actorPos, const Vec3 *goalPos, PathNode *startNode,
                          PathNode *goalNode, bool useGoalPos, bool allowNegotiation);

// ---- Script built-ins and debug views ----
void Path_AddScriptFields();
// The field of that index of the node of that number, pushed; nothing for
// a number past the spawned nodes or an index past the table.
void Scr_GetPathnodeField(unsigned nodeIndex, int fieldIndex);
const char *Path_GetScriptFieldName(int fieldIndex);   // "" past the table
void G_SetPathnodeScriptVariable(PathNode *node, const char *key, const char *value);
void Path_ReleaseNodeScriptObjects();
void Path_DrawDebug();
// A node as the debug views draw it this frame: a box turned by its yaw in
// its type's colour, the type's name above it, larger farther from the player.
void Path_DrawNode(const PathNode *node);
void Path_RegisterDvars();
// The node built-ins of the game's function table.
void GScr_GetNode();
void GScr_GetNodeArray();
void GScr_GetAllNodes();
void GScr_SetNodePriority();
void GScr_IsNodeOccupied();
void GScr_SetTurretNode();
void GScr_UnsetTurretNode();
void GScr_FindPath();
