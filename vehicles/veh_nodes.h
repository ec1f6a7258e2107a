// Vehicle path nodes: the table of nodes that "info_vehicle_node" and
// "info_vehicle_node_rotate" map entities become (never game entities), their
// links and derived values, the path position a vehicle walks its path with,
// the node builtins and fields of script class 3, and the path debug drawing.
// Included through vehicles/vehicles.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

struct SpawnVars;
typedef uint16_t ScrStringId;

enum
{
    VEH_MAX_PATH_NODES = 4000,
    VEH_PATH_NODE_FIELD_COUNT = 8,
    VEH_DEBUG_PATH_MAX_STEPS = 50000,
    SCR_CLASS_VEHICLE_NODE = 3,
};

// A speed of the map is in mph; nodes keep units per second.
constexpr float VEH_MPH_TO_UNITS = 17.6f;
// One server step of a path position, in seconds.
constexpr float VEH_PATH_STEP_TIME = 0.05f;
// The angles of a node that were never given.
constexpr float VEH_NODE_ANGLES_UNSET = 3.1415927f;

struct VehicleNode
{
    ScrStringId targetname;   // required
    ScrStringId target;       // the next node's name
    ScrStringId script_linkname;
    ScrStringId script_noteworthy;
    int16_t index;   // its own index
    int32_t rotate;  // 1 for "info_vehicle_node_rotate"
    float speed;     // units per second; -1 unset
    float lookahead; // seconds; -1 unset
    Vec3 origin;
    Vec3 dir;     // unit vector to the next node
    Vec3 angles;  // VEH_NODE_ANGLES_UNSET in each component: not set
    float length; // distance to the next node
    int16_t next; // -1 none
    int16_t prev; // a node that targets this one, -1 none
};
static_assert(sizeof(VehicleNode) == 68, "VehicleNode layout");
static_assert(offsetof(VehicleNode, rotate) == 12 && offsetof(VehicleNode, origin) == 24 &&
                  offsetof(VehicleNode, length) == 60 && offsetof(VehicleNode, prev) == 66,
              "VehicleNode layout");

// A vehicle's place on its path, stepped once per server frame.
struct VehiclePathPos
{
    int16_t node;   // the node whose segment holds the position, -1 none
    int16_t atEnd;  // the path has ended
    float frac;     // of the way from node to its next node
    float speed;    // interpolated path speed
    float lookahead;
    float rotateBlend;   // how much the rotate nodes' angles count
    Vec3 position;
    Vec3 angles;
    Vec3 lookPoint;
    VehicleNode switchNode;   // the node as this vehicle sees it; unset when targetname is 0
    VehicleNode savedNode;    // the table's node, untouched
};
static_assert(sizeof(VehiclePathPos) == 192, "VehiclePathPos layout");
static_assert(offsetof(VehiclePathPos, switchNode) == 56 && offsetof(VehiclePathPos, savedNode) == 124,
              "VehiclePathPos layout");

// The node table.
extern VehicleNode g_vehicleNodes[VEH_MAX_PATH_NODES];
extern int16_t g_vehicleNodeCount;

// Map spawning, the level start's links, and the level's end.
void SP_info_vehicle_node(const SpawnVars *spawnVars, bool rotate);
void VEH_LinkPathNodes();
void VEH_FreePathNodes();     // script objects, strings, count 0
void VEH_RemoveNodeObjects(); // script objects only (a saved game replaces them)

// Derived node values, as the links fill them in.
float VEH_GetNodeSpeed(int node);
float VEH_GetNodeLookahead(int node);
Vec3 VEH_GetNodeAngles(int node);

// Unset copies of a node, and a copy that takes its own string references
// (the destination's are released).
void VEH_ClearNode(VehicleNode *node, int index);
void VEH_CopyNode(VehicleNode *dst, const VehicleNode *src);
void VEH_ReleaseNode(VehicleNode *node);   // drops its strings and leaves it unset

// Path positions.
void VEH_ResetPathPos(VehiclePathPos *pos);
void VEH_InitPathPos(VehiclePathPos *pos, int node);
bool VEH_StepPathPos(VehiclePathPos *pos, int waitNode);   // whether the wait node was met
void VEH_SetSwitchNode(VehiclePathPos *pos, int from, int to);
float VEH_GetRotateBlend(const VehiclePathPos *pos);
Vec3 VEH_GetLookPoint(const VehiclePathPos *pos);
bool VEH_ProjectOntoPath(VehiclePathPos *pos, const Vec3 &dir, int waitNode);
void VEH_BlendRotateAngles(VehiclePathPos *pos);

// Script class 3: fields, the node argument of vehicle methods, builtins.
void VEH_AddNodeFields();
void VEH_GetNodeField(int fieldIndex, int nodeIndex);
int Scr_GetVehicleNodeArg(unsigned argIndex);
void GScr_GetVehicleNode();
void GScr_GetVehicleNodeArray();
void GScr_GetAllVehicleNodes();

// The path that "g_vehicleDrawPath" names, drawn each frame.
void VEH_DrawPathDebug();
