// The vehicle node key table, shared by the spawn parser and the node
// fields of script class 3.
#pragma once

#include "vehicles/veh_nodes.h"

struct VehNodeField
{
    const char *name;
    int ofs;    // position in VehicleNode
    int type;   // GameFieldType
};

extern const VehNodeField g_vehicleNodeFields[VEH_PATH_NODE_FIELD_COUNT];

// The key's row, whatever its letter case; null when it is no node key.
const VehNodeField *VEH_FindNodeField(const char *name);
