// The dynamic-entity step of loading a map from its file. The records are
// the physics side's; the collision map only holds their counts and lists
// and refuses a map with more dynamic entities than their ids can name.
#include <string.h>

#include "collision/cm_local.h"

namespace
{
CM_DynEntLoader dynEntLoader;
const int DYNENT_MAX = 4095;
// Entries the client model arrays were made with. The used length stored
// beside them shrinks at every reset, so it cannot tell this afterwards.
uint16_t dynEntClientModelCapacity;

} // namespace

void CM_SetDynEntLoader(CM_DynEntLoader loader)
{
    dynEntLoader = loader;
}

void CM_LoadDynEntities()
{
    memset(cm_clipMap.dynEntCount, 0, sizeof(cm_clipMap.dynEntCount));
    memset(cm_clipMap.dynEntDefList, 0, sizeof(cm_clipMap.dynEntDefList));
    memset(cm_clipMap.dynEntPoseList, 0, sizeof(cm_clipMap.dynEntPoseList));
    memset(cm_clipMap.dynEntClientList, 0, sizeof(cm_clipMap.dynEntClientList));
    memset(cm_clipMap.dynEntServerList, 0, sizeof(cm_clipMap.dynEntServerList));
    memset(cm_clipMap.dynEntCollList, 0, sizeof(cm_clipMap.dynEntCollList));
    cm_clipMap.mapConstraintCount = 0;
    cm_clipMap.mapConstraints = nullptr;
    static const char *const dynamic[] = {"dyn_brushmodel", "dyn_model"};
    int count = CMod_CountEntities(dynamic, 2);
    if (count > DYNENT_MAX)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Found [%d] Dyn Entities, Max is [%d]\n", count, DYNENT_MAX);
    dynEntClientModelCapacity = 0;
    if (dynEntLoader)
        dynEntLoader();
    CM_NoteDynEntCapacity();
}

void CM_NoteDynEntCapacity()
{
    dynEntClientModelCapacity = cm_clipMap.dynEntCount[1];
}

CM_DynEntFields CM_GetDynEntFields()
{
    CM_DynEntFields f;
    f.counts = cm_clipMap.dynEntCount;
    f.defs = cm_clipMap.dynEntDefList;
    f.poses = cm_clipMap.dynEntPoseList;
    f.clients = cm_clipMap.dynEntClientList;
    f.servers = cm_clipMap.dynEntServerList;
    f.colls = cm_clipMap.dynEntCollList;
    f.constraintCount = &cm_clipMap.mapConstraintCount;
    f.constraints = &cm_clipMap.mapConstraints;
    f.clientModelCapacity = dynEntClientModelCapacity;
    return f;
}

int CM_NumInlineModels()
{
    return cm_clipMap.cmodels ? cm_clipMap.numSubModels : 0;
}

int CM_InlineModelContents(unsigned index)
{
    if (!cm_clipMap.cmodels || index >= (unsigned)cm_clipMap.numSubModels)
        return 0;
    const ClipModel &model = cm_clipMap.cmodels[index];
    return model.leaf.brushContents | model.leaf.terrainContents;
}
