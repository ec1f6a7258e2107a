// What the game's field code uses of actors and path nodes: the actor field
// table (field indexes 0x4000 + row), the entity of an actor, and path nodes
// as script objects of class 2.
#pragma once

struct Actor;
struct GameEntity;
struct PathNode;

void Actor_AddScriptFields();
void Actor_SetField(int row, Actor *actor);
void Actor_GetField(int row, Actor *actor);
GameEntity *Actor_GetEntity(const Actor *actor);

int Path_NodeIndex(const PathNode *node);   // -1 for none
// Builtin argument index as a path node ("not a pathnode" otherwise).
PathNode *Scr_GetPathnode(unsigned index);
void Scr_GetPathnodeField(unsigned nodeIndex, int fieldIndex);
const char *Path_GetScriptFieldName(int fieldIndex);

// The stand-ins take the node array and the field names from the caller.
void Path_SetNodesForFields(PathNode *base, int stride, int count);
void Path_SetFieldNamesForFields(const char *const *names, int count);
