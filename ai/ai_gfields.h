// What the game's field code uses of actors and path nodes: the actor field
// table (field indexes 0x4000 + row), the entity of an actor, and path nodes
// as script objects of class 2.
#pragma once

struct Actor;
struct GameEntity;
struct PathNode;

// One row of the actor field table. A special routine takes the actor and
// its row; a null setter or getter means the typed write or read of the
// game's field code at the row's offset in the Actor record.
struct ActorFieldDef;
typedef void (*ActorFieldRoutine)(Actor *actor, const ActorFieldDef *field);
struct ActorFieldDef
{
    const char *name;   // lower case, as scripts write it
    int ofs;            // byte offset in Actor
    int type;           // GameFieldType
    ActorFieldRoutine setter;
    ActorFieldRoutine getter;
};
static_assert(sizeof(ActorFieldDef) == 20, "ActorFieldDef layout");

enum
{
    ACTOR_FIELD_COUNT = 87,
};

// The 87 rows and a last row with a null name; a field's index is its row.
extern const ActorFieldDef g_actorFields[ACTOR_FIELD_COUNT + 1];

void Actor_AddScriptFields();
void Actor_SetField(int row, Actor *actor);
void Actor_GetField(int row, Actor *actor);
GameEntity *Actor_GetEntity(const Actor *actor);

// The record a field table's offsets address for an actor: the actor for
// g_actorFields, its entity for g_entityFields, its sentient for the
// sentient table. Any other table is a drop error.
void *BaseForFields(const void *fields, Actor *actor);
// The first row of the table named so (case ignored), null when none.
const ActorFieldDef *Actor_FindFieldByName(const ActorFieldDef *fields, const char *name);

// Path nodes as script objects of class 2: their field table, lookup and
// numbering are the path graph's.
#include "ai/ai_path.h"
