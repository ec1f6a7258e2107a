// The server script instance's builtin function and method tables, the
// lookups the compiler resolves names through, and the argument helpers that
// builtins of several topics share.
#pragma once

struct Actor;

#include "game/game.h"

struct GameEntity;

// One row of a builtin function table. Names are lower case; lookups compare
// them exactly.
struct BuiltinDef
{
    const char *name;
    BuiltinFunction handler;
    int developerOnly;
};

// One row of a method table: the handler receives the object the method was
// called on.
struct BuiltinMethodDef
{
    const char *name;
    BuiltinMethod handler;
    int developerOnly;
};

enum
{
    SENTIENT_FUNCTION_COUNT = 6,
    SCRIPT_FUNCTION_COUNT = 342,
    ACTOR_METHOD_COUNT = 107,
    SENTIENT_METHOD_COUNT = 5,
    PLAYER_METHOD_COUNT = 114,
    SCRIPT_MOVER_METHOD_COUNT = 18,
    VEHICLE_METHOD_COUNT = 68,
    HUD_ELEM_METHOD_COUNT = 20,
    ENTITY_METHOD_COUNT = 224,
};

extern const BuiltinDef sentientFunctionTable[SENTIENT_FUNCTION_COUNT];
extern const BuiltinDef scriptFunctionTable[SCRIPT_FUNCTION_COUNT];
extern const BuiltinMethodDef actorMethodTable[ACTOR_METHOD_COUNT];
extern const BuiltinMethodDef sentientMethodTable[SENTIENT_METHOD_COUNT];
extern const BuiltinMethodDef playerMethodTable[PLAYER_METHOD_COUNT];
extern const BuiltinMethodDef scriptMoverMethodTable[SCRIPT_MOVER_METHOD_COUNT];
extern const BuiltinMethodDef vehicleMethodTable[VEHICLE_METHOD_COUNT];
extern const BuiltinMethodDef hudElemMethodTable[HUD_ELEM_METHOD_COUNT];
extern const BuiltinMethodDef entityMethodTable[ENTITY_METHOD_COUNT];

// Per-table lookups: the handler of the row whose name equals name, or null.
// Only the actor and entity lookups report the developer-only mark (unchanged
// on a miss).
BuiltinFunction GScr_GetSentientFunction(const char *name);
BuiltinMethod GScr_GetActorMethod(const char *name, int *developerOnly);
BuiltinMethod GScr_GetSentientMethod(const char *name);
// The player lookup takes the name in and out: on a match the name becomes the
// table's own copy.
BuiltinMethod GScr_GetPlayerMethod(const char **name);
BuiltinMethod GScr_GetScriptMoverMethod(const char *name);
BuiltinMethod GScr_GetVehicleMethod(const char *name);
BuiltinMethod GScr_GetHudElemMethod(const char *name);
BuiltinMethod GScr_GetEntityMethod(const char *name, int *developerOnly);

// Creates the four script classes (entity, hud element, path node, vehicle
// node), registers their field names and reads the level editor's key lists.
// Once per level load.
void GScr_AddFieldsForClasses();

// The entity a method was called on; a script error against the calling
// object when it is not an entity (or, for the player form, not a player).
GameEntity *GScr_EntityForRef(scr_entref_t entref);
// The actor behind an actor method's entity reference; null after raising
// "not an actor" when the reference is no entity or the entity no actor.
Actor *GScr_ActorForRef(scr_entref_t entref);
GameEntity *GScr_PlayerForRef(scr_entref_t entref);

// The entity every player method is called on: an object error when it is
// not an entity ("not an entity") or not a player ("entity %i is not a
// player"); null after the error.
GameEntity *GScr_PlayerMethodEntity(scr_entref_t entref);
// The player a method that changes one client's view runs on: an entity in
// use with a client, else the script error invalidText that names the
// method; null after an error.
GameEntity *GScr_ClientEntityForRef(scr_entref_t entref, const char *invalidText);

// The weapon index named by a script parameter: while the level starts an
// unknown weapon is loaded and registered, afterwards only loaded weapons are
// found. 0 after the weapon-name error.
int GScr_WeaponIndexParam(unsigned index);

// Raises the script error for a weapon name that is not loaded, blaming the
// first parameter.
void GScr_WeaponNameError(const char *weaponName);

// Team masks: axis 2, allies 4, neutral 8, all 14 (names without case); an
// unknown name is a script error naming the builtin.
int GScr_TeamMaskFromName(const char *teamName, const char *builtinName);
// The masks of every parameter from firstParam on, OR-ed.
int GScr_TeamMaskFromParams(unsigned firstParam, const char *builtinName);
// Species from a script string: "human" 0, "dog" 1, "all" 2.
int GScr_SpeciesFromName(ScrStringId species);
