// Display-object handle tables. One fixed pool serves the server game and the
// client game; each side keeps a table from its entity numbers to pool
// slots, 0 meaning none. Slot 0 is never handed out so that 0 can mean none.
#include "core/com_dobj.h"

#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/com_error.h"
#include "script/script.h"

static_assert((int)DOBJ_CLIENT_HANDLE_COUNT == (int)CLIENT_DOBJ_HANDLE_COUNT, "client handle table size");

namespace
{
DObj com_dobjPool[DOBJ_POOL_SIZE];
uint8_t com_dobjInUse[DOBJ_POOL_SIZE];
int com_dobjFreeCount = DOBJ_USABLE_COUNT;
int com_dobjLastSlot = 1;
int16_t com_serverDObjHandles[DOBJ_SERVER_HANDLE_COUNT];
int16_t com_clientDObjHandles[DOBJ_LOCAL_CLIENT_COUNT * DOBJ_CLIENT_HANDLE_COUNT];
ComOwnPlayerQuery com_ownPlayerQuery;
DObj com_dobjOverflow;

// Where the new object of an entity is built: its pool slot, entered in the
// entity's table entry. A full pool raises "No free DObjs", and an entity
// outside its table is a caller fault refused before anything is written past
// the table. Only while drop errors are passed over (unattended cube-map
// generation) does the creation go on after that, into a throwaway record
// that no table refers to, so that slot 0 stays unused and every handle keeps
// naming a counted slot.
DObj *Com_NewDObjRecord(const char *caller, int16_t *table, int tableSize, int entnum)
{
    if (entnum < 0 || entnum >= tableSize)
    {
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s: bad entity number %i", caller, entnum);
        return &com_dobjOverflow;
    }
    int slot = Com_AllocDObjSlot();
    table[entnum] = (int16_t)slot;
    if (!slot)
    {
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "No free DObjs");
        return &com_dobjOverflow;
    }
    return &com_dobjPool[slot];
}

// The pool raises "No free DObjs" as soon as it holds no free slot, so the
// creation that takes the last one raises it too, once its object is built:
// the level is dropped before anything asks for a slot that is not there. A
// creation that already raised (into the throwaway record) does not again.
void Com_CheckFreeDObjs(const DObj *obj)
{
    if (obj != &com_dobjOverflow && !com_dobjFreeCount)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "No free DObjs");
}

void Com_ReleaseDObjHandle(int16_t *handle)
{
    int slot = *handle;
    if (!slot)
        return;
    ++com_dobjFreeCount;
    com_dobjInUse[slot] = 0;
    *handle = 0;
    DObjFree(&com_dobjPool[slot]);
}

int Com_OwnPlayerEntityNumber(int localClientNum)
{
    if (com_ownPlayerQuery)
        return com_ownPlayerQuery(localClientNum);
    return CG_GetOwnPlayerEntityNumber(localClientNum);
}

typedef void (*DObjVisitFn)(DObj *obj);

void Com_VisitAllDObjs(DObjVisitFn visit)
{
    for (int16_t handle : com_clientDObjHandles)
    {
        if (handle)
            visit(&com_dobjPool[handle]);
    }
    for (int16_t handle : com_serverDObjHandles)
    {
        if (handle)
            visit(&com_dobjPool[handle]);
    }
}
} // namespace

void Com_InitDObjs()
{
    memset(com_dobjInUse, 0, sizeof(com_dobjInUse));
    memset(com_serverDObjHandles, 0, sizeof(com_serverDObjHandles));
    memset(com_clientDObjHandles, 0, sizeof(com_clientDObjHandles));
    com_dobjFreeCount = DOBJ_USABLE_COUNT;
    com_dobjLastSlot = 1;
}

int Com_AllocDObjSlot()
{
    int slot = 0;
    for (int i = com_dobjLastSlot + 1; i < DOBJ_POOL_SIZE; ++i)
    {
        if (!com_dobjInUse[i])
        {
            slot = i;
            break;
        }
    }
    if (!slot)
    {
        for (int i = 1; i <= com_dobjLastSlot; ++i)
        {
            if (!com_dobjInUse[i])
            {
                slot = i;
                break;
            }
        }
    }
    if (!slot)
        return 0;
    --com_dobjFreeCount;
    com_dobjLastSlot = slot;
    com_dobjInUse[slot] = 1;
    return slot;
}

DObj *Com_ServerDObjCreate(int entnum, const DObjModel *list, uint16_t numModels, XAnimTree *tree)
{
    DObj *obj = Com_NewDObjRecord("Com_ServerDObjCreate", com_serverDObjHandles, DOBJ_SERVER_HANDLE_COUNT, entnum);
    DObjCreate(obj, tree, list, numModels, (uint16_t)(entnum + 1));
    obj->flags |= DOBJ_FLAG_SERVER;
    obj->ownerClient = DOBJ_SERVER_OWNER;
    Com_CheckFreeDObjs(obj);
    return obj;
}

DObj *Com_ServerDObjCreate(int entnum, XModel **models, uint16_t numModels, XAnimTree *tree)
{
    DObj *obj = Com_NewDObjRecord("Com_ServerDObjCreate", com_serverDObjHandles, DOBJ_SERVER_HANDLE_COUNT, entnum);
    DObjCreate(obj, tree, models, numModels, (uint16_t)(entnum + 1));
    obj->flags |= DOBJ_FLAG_SERVER;
    obj->ownerClient = DOBJ_SERVER_OWNER;
    Com_CheckFreeDObjs(obj);
    return obj;
}

DObj *Com_ClientDObjCreate(int entnum, XModel **models, uint16_t numModels, XAnimTree *tree,
                           uint8_t localClientNum)
{
    DObj *obj = Com_NewDObjRecord("Com_ClientDObjCreate", com_clientDObjHandles, DOBJ_CLIENT_HANDLE_COUNT, entnum);
    DObjCreate(obj, tree, models, numModels, (uint16_t)(entnum + 1));
    if (entnum == Com_OwnPlayerEntityNumber(localClientNum))
        obj->flags |= DOBJ_FLAG_LOCAL_PLAYER;
    obj->ownerClient = localClientNum;
    Com_CheckFreeDObjs(obj);
    return obj;
}

DObj *Com_GetServerDObj(int entnum)
{
    if (entnum < 0 || entnum >= DOBJ_SERVER_HANDLE_COUNT)
        return nullptr;
    int slot = com_serverDObjHandles[entnum];
    return slot ? &com_dobjPool[slot] : nullptr;
}

DObj *Com_GetClientDObj(int localClientNum, int entnum)
{
    if (localClientNum < 0 || localClientNum >= DOBJ_LOCAL_CLIENT_COUNT || entnum < 0 ||
        entnum >= DOBJ_CLIENT_HANDLE_COUNT)
        return nullptr;
    int slot = com_clientDObjHandles[localClientNum * DOBJ_CLIENT_HANDLE_COUNT + entnum];
    return slot ? &com_dobjPool[slot] : nullptr;
}

void Com_ClientDObjFree(int entnum)
{
    if (entnum < 0 || entnum >= DOBJ_CLIENT_HANDLE_COUNT)
        return;
    Com_ReleaseDObjHandle(&com_clientDObjHandles[entnum]);
}

void Com_ServerDObjRelease(int entnum)
{
    if (entnum < 0 || entnum >= DOBJ_SERVER_HANDLE_COUNT)
        return;
    Com_ReleaseDObjHandle(&com_serverDObjHandles[entnum]);
}

void Com_ResetClientDObjSkeletons()
{
    for (int16_t handle : com_clientDObjHandles)
    {
        if (handle)
            memset(&com_dobjPool[handle].skel, 0, sizeof(com_dobjPool[handle].skel));
    }
}

void Com_DetachAllDObjs()
{
    Com_VisitAllDObjs(DObjSaveModelList);
}

void Com_RebuildAllDObjs()
{
    Com_VisitAllDObjs(DObjRebuildFromModelList);
}

int Com_GetFreeDObjCount()
{
    return com_dobjFreeCount;
}

int Com_GetLastDObjSlot()
{
    return com_dobjLastSlot;
}

XAnimTree *Com_AllocAnimTree(XAnim *anims)
{
    unsigned nodeNum = MT_AllocIndex(0, sizeof(XAnimTree));
    XAnimTree *tree = static_cast<XAnimTree *>(MT_NodeAddress(0, nodeNum));
    tree->anims = anims;
    tree->infoIndex = 0;
    return tree;
}

void Com_FreeAnimTree(XAnimTree *tree)
{
    unsigned rootInfo = tree->infoIndex & 0xffff;
    if (rootInfo)
        XAnimFreeInfo(tree, rootInfo);
    unsigned nodeNum = (unsigned)((reinterpret_cast<char *>(tree) - mt_arenaBase[0]) / MT_NODE_SIZE);
    MT_FreeIndex(sizeof(XAnimTree), 0, nodeNum);
}

void Com_SetOwnPlayerQuery(ComOwnPlayerQuery query)
{
    com_ownPlayerQuery = query;
}
