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

enum
{
    ACTOR_CONSOLE_SENTIENT_FIELD_COUNT = 8,
    ACTOR_CONSOLE_ENTITY_FIELD_COUNT = 7,
};
// The "ai" console's tables of an actor's sentient and entity fields, in the
// actor table's row form, each ended by a row with a null name.
extern const ActorFieldDef g_actorConsoleSentientFields[ACTOR_CONSOLE_SENTIENT_FIELD_COUNT + 1];
extern const ActorFieldDef g_actorConsoleEntityFields[ACTOR_CONSOLE_ENTITY_FIELD_COUNT + 1];

// The "ai" console command on the arguments of the client command being
// handled: argument 1 the target, 2 the field word, 3 to 5 the value.
void AI_ConsoleCommand();

// What a row's routines make of it, for the console, which writes without
// the script stack.
enum ActorFieldKind
{
    ACTOR_FIELD_TYPED = 0,        // the typed write (or a routine the console skips)
    ACTOR_FIELD_READ_ONLY,
    ACTOR_FIELD_NAMED_BY_GETTER,  // read-only; the getter names what the record holds
    ACTOR_FIELD_SECONDS,          // seconds in, milliseconds stored
    ACTOR_FIELD_GOAL_RADIUS,      // at least 4
    ACTOR_FIELD_SPECIES,          // 0 human or 1 dog only
    ACTOR_FIELD_WEAPON,           // a loaded weapon's index only
};
int ActorField_Kind(const ActorFieldDef *field);
// The name the getter of a NAMED_BY_GETTER row gives; null when it gives none.
const char *ActorField_GetterName(Actor *actor, const ActorFieldDef *field);
// Seconds to milliseconds, rounded to the nearest; the ends of int past them.
int ActorField_SecondsToMsec(double seconds);
float ActorField_GoalRadius(float radius);
// The species (0 human, 1 dog) with its network state and display object;
// false, and nothing changed, for any other value.
bool Actor_SetSpeciesIndex(Actor *actor, int species);
// Whether the index names a weapon the level has loaded.
bool Actor_IsLoadedWeapon(int weapon);

// The record a field table's offsets address for an actor: the actor for
// g_actorFields, its entity for g_entityFields and the console's entity
// table, its sentient for the sentient tables. Any other table is a drop
// error.
void *BaseForFields(const void *fields, Actor *actor);
// The first row of the table named so (case ignored), null when none.
const ActorFieldDef *Actor_FindFieldByName(const ActorFieldDef *fields, const char *name);

// Path nodes as script objects of class 2: their field table, lookup and
// numbering are the path graph's.
#include "ai/ai_path.h"
