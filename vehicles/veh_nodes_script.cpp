// Vehicle nodes in level scripts: their eight read-only fields, the node
// argument of the vehicle methods and the three lookup builtins.
#include "vehicles/vehicles.h"

#include <string.h>

#include "game/game.h"
#include "script/script.h"
#include "vehicles/veh_nodes_local.h"

namespace
{
// Scripts hold a vehicle node as an object whose number is the node's index in g_vehicleNodes.
// VEH_AddNodeFields registers the field table row by row, and VEH_GetNodeField later receives that
// row number and finds the type and offset to read there. The two keyed builtins resolve their key
// through the same table, then compare string ids over the whole node array and push an object for
// a match.
const int kInst = SCRIPTINSTANCE_SERVER;

void AddNode(int index)
{
    Scr_AddObject(kInst, Scr_GetEntityObject(index, kInst, SCR_CLASS_VEHICLE_NODE, 0));
}

// The string-typed node field that argument 1 names; null (nothing to
// return) for a name that is no node field.
const VehNodeField *KeyField()
{
    const VehNodeField *field = VEH_FindNodeField(Scr_GetString(kInst, 1));
    // Matches compares string ids, so a vector or float key such as "origin" or "speed" is a
    // script error, while an unknown name quietly gives null.
    if (field && field->type != GFT_STRING)
    {
        Scr_Error(kInst, "key is not internally a string", false);
        return nullptr;
    }
    return field;
}

// The field must be GFT_STRING: the bytes at its offset are read as a string id whatever they
// hold. Ids are compared, not characters.
bool Matches(int index, const VehNodeField *field, ScrStringId value)
{
    ScrStringId id;
    memcpy(&id, reinterpret_cast<const uint8_t *>(&g_vehicleNodes[index]) + field->ofs, sizeof(id));
    return id == value;
}
}   // namespace

// The table's order is the field index scripts are given.
const VehNodeField g_vehicleNodeFields[VEH_PATH_NODE_FIELD_COUNT] = {
    {"targetname", offsetof(VehicleNode, targetname), GFT_STRING},
    {"target", offsetof(VehicleNode, target), GFT_STRING},
    {"script_linkname", offsetof(VehicleNode, script_linkname), GFT_STRING},
    {"script_noteworthy", offsetof(VehicleNode, script_noteworthy), GFT_STRING},
    {"origin", offsetof(VehicleNode, origin), GFT_VECTOR},
    {"angles", offsetof(VehicleNode, angles), GFT_VECTOR},
    {"speed", offsetof(VehicleNode, speed), GFT_FLOAT},
    {"lookahead", offsetof(VehicleNode, lookahead), GFT_FLOAT},
};

const VehNodeField *VEH_FindNodeField(const char *name)
{
    for (const VehNodeField &field : g_vehicleNodeFields)
    {
        if (!I_stricmp(field.name, name))
            return &field;
    }
    return nullptr;
}

void VEH_AddNodeFields()
{
    for (int row = 0; row < VEH_PATH_NODE_FIELD_COUNT; ++row)
        Scr_AddClassField(SCR_CLASS_VEHICLE_NODE, kInst, g_vehicleNodeFields[row].name, row);
}

void VEH_GetNodeField(int fieldIndex, int nodeIndex)
{
    // A node object can be read after its level's nodes went.
    if (nodeIndex < 0 || nodeIndex >= g_vehicleNodeCount || fieldIndex < 0 || fieldIndex >= VEH_PATH_NODE_FIELD_COUNT)
        return;
    const VehNodeField &field = g_vehicleNodeFields[fieldIndex];
    Scr_GetGenericField(reinterpret_cast<uint8_t *>(&g_vehicleNodes[nodeIndex]), field.type, field.ofs, 0);
}

int Scr_GetVehicleNodeArg(unsigned argIndex)
{
    ScrEntRef ref;
    Scr_GetEntityRef(kInst, argIndex, &ref);
    // The class is tested too, because an object of another class can carry a number that is also
    // a valid node index.
    if (ref.classnum != SCR_CLASS_VEHICLE_NODE || ref.entnum >= (unsigned)g_vehicleNodeCount)
    {
        Scr_ParamError(argIndex, kInst, "Not a vehicle node");
        return -1;
    }
    return ref.entnum;
}

// The scan goes on after the first match to detect a second one. Nothing is pushed until it ends,
// so neither the error nor a search without a match leaves a node as the result.
void GScr_GetVehicleNode()
{
    const ScrStringId value = Scr_GetConstString(kInst, 0);
    const VehNodeField *field = KeyField();
    if (!field)
        return;
    int found = -1;
    for (int i = 0; i < g_vehicleNodeCount; ++i)
    {
        if (!Matches(i, field, value))
            continue;
        if (found >= 0)
        {
            Scr_Error(kInst, "GetVehicleNode used with more than one node", false);
            return;
        }
        found = i;
    }
    if (found >= 0)
        AddNode(found);
}

void GScr_GetVehicleNodeArray()
{
    const ScrStringId value = Scr_GetConstString(kInst, 0);
    const VehNodeField *field = KeyField();
    if (!field)
        return;
    // Made before the scan, so a valid key that matches nothing returns an empty array, while an
    // unknown key returns no value at all.
    Scr_MakeArray(kInst);
    for (int i = 0; i < g_vehicleNodeCount; ++i)
    {
        if (!Matches(i, field, value))
            continue;
        // Each node is pushed and then at once taken into the array; the two calls must stay
        // paired in this order.
        AddNode(i);
        Scr_AddArrayElement(kInst);
    }
}

void GScr_GetAllVehicleNodes()
{
    Scr_MakeArray(kInst);
    for (int i = 0; i < g_vehicleNodeCount; ++i)
    {
        AddNode(i);
        Scr_AddArrayElement(kInst);
    }
}
