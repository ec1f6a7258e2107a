// Display-object handle tables: the fixed pool of display objects shared by
// the server game and the client game, the tables that map server entities
// and client entities to pool slots, and the animation-tree records.
#pragma once

#include <stdint.h>

struct DObj;
struct DObjModel;
struct XAnim;
struct XAnimTree;
struct XModel;

enum
{
    DOBJ_POOL_SIZE = 3072,                  // slot 0 is reserved, 1..3071 usable
    DOBJ_USABLE_COUNT = DOBJ_POOL_SIZE - 1,
    DOBJ_SERVER_HANDLE_COUNT = 1024,        // one per server entity
    DOBJ_LOCAL_CLIENT_COUNT = 1,
    DOBJ_CLIENT_HANDLE_COUNT = 2176,        // per local client: snapshot entities, then own objects
    DOBJ_SERVER_OWNER = 255,                // ownerClient of a server object
};

// Drops every object (without releasing them: the level memory goes with
// them) and empties both tables.
void Com_InitDObjs();

// A free pool slot, marked in use, or 0 when none is left. The search starts
// after the last slot taken and wraps to slot 1.
int Com_AllocDObjSlot();

// Build the object of an entity in a new pool slot. A creation that finds no
// free slot raises the drop error "No free DObjs" and builds nothing. The
// list form hangs each model after the first at its parent tag; the
// model-array form melds them.
DObj *Com_ServerDObjCreate(int entnum, const DObjModel *list, uint16_t numModels, XAnimTree *tree);
DObj *Com_ServerDObjCreate(int entnum, XModel **models, uint16_t numModels, XAnimTree *tree);
DObj *Com_ClientDObjCreate(int entnum, XModel **models, uint16_t numModels, XAnimTree *tree,
                           uint8_t localClientNum);

// The entity's object, or null when it has none.
DObj *Com_GetServerDObj(int entnum);
DObj *Com_GetClientDObj(int localClientNum, int entnum);

// Release the entity's object, if any. The server game's Com_ServerDObjFree
// and its entity release run Com_ServerDObjRelease.
void Com_ClientDObjFree(int entnum);
void Com_ServerDObjRelease(int entnum);

// Zero the skeleton state of every client object.
void Com_ResetClientDObjSkeletons();

// Around an asset change: every live object (client table, then server
// table) keeps its model list and lets go of zone data, then is rebuilt.
void Com_DetachAllDObjs();
void Com_RebuildAllDObjs();

// Pool counters: free usable slots (3071 when empty) and the last slot taken.
int Com_GetFreeDObjCount();
int Com_GetLastDObjSlot();

// Animation-tree records, 8-byte blocks of script instance 0's memory tree.
XAnimTree *Com_AllocAnimTree(XAnim *anims);
void Com_FreeAnimTree(XAnimTree *tree);

// Test hook: answers the client game's own-player entity number in place of
// the client game (null hands the question back to it).
typedef int (*ComOwnPlayerQuery)(int localClientNum);
void Com_SetOwnPlayerQuery(ComOwnPlayerQuery query);
