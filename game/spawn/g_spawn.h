// Map entity spawning: the reader of the map's entity string into spawn
// variables, the class spawn tables, the fields a block gives an entity,
// the world entity and the script structs. Included through game/g_local.h.
#pragma once

#include <stdint.h>

#include "script/script.h"

struct SpawnVars;
struct GameEntity;

enum
{
    ENTITY_TOKEN_SIZE = 1024,   // a token keeps at most 1023 characters
    G_NEW_STRING_MAX = 16384,   // with the terminating zero
    CS_DESTRUCTIBLE_DEFS = 2915,
    MAX_DESTRUCTIBLE_DEFS = 64,    // slots 0 .. 63
    EF_DESTRUCTIBLE = 0x20000,     // lerp.eFlags of an entity with a destructible definition
    SPAWNFLAG_CLIENT_SIDE = 0x2,   // "script_model" and "script_origin" that only clients have
};

// The entity string the next block is read from, and back to its start.
void G_SetEntityTokenPosition(const char *start);
void G_ResetEntityParsePoint();

// The next block of the entity string; false when the string has no further
// block. A malformed block is an error of code 1.
bool G_ParseSpawnVars(SpawnVars *spawnVars);
// Whether the key (case ignored) is in the block; *out gets its value or the
// default.
bool G_SpawnString(const SpawnVars *spawnVars, const char *key, const char *defaultValue, const char **out);
// The same over the block being spawned (level.spawnVars), and typed reads.
bool G_LevelSpawnString(const char *key, const char *defaultValue, const char **out);
bool G_SpawnInt(const char *key, const char *defaultValue, int *out);
bool G_SpawnFloat(const char *key, const char *defaultValue, float *out);
// A value that is not a vector (G_ParseSpawnVector) gives the default, with
// a developer message naming the key and the value.
bool G_SpawnVector(const char *key, const char *defaultValue, float *out);
// A map vector: one to three numbers apart by white space (missing ones are
// 0), each finite and within MAP_VECTOR_LIMIT of 0; false for any other text,
// *out then (0 0 0).
enum
{
    MAP_VECTOR_LIMIT = 1000000,   // past every map's reach, far inside a float's
};
bool G_ParseSpawnVector(const char *text, float *out);
// False, after a developer message naming the block's class, the key and the
// value, when a vector key of the block in level.spawnVars (an entity field
// or a script field of vector type) does not hold a map vector: such a block
// is not spawned, and the level goes on.
bool G_CheckSpawnVectors();
// A new script string (one reference) of the text, "\n" turned into a line
// break.
ScrStringId G_NewString(const char *text);

// The level start's spawn of the map's entities.
void SpawnEntities();
void G_SpawnEntitiesFromString();
// False, after a warning naming the map, when the spawned level has no
// player start.
bool G_CheckPlayerStart();
void SP_worldspawn();
// Spawns the block in level.spawnVars; one whose vectors are refused
// (G_CheckSpawnVectors) spawns nothing.
void G_CallSpawn();
// A script's spawn of a class: 1 when spawned.
int G_CallSpawnEntity(GameEntity *ent);
// The slot (0 .. 63) of a destructible definition among its config strings,
// registered when new.
int G_DestructibleIndex(const char *name);

void G_ParseField(const char *key, const char *value, GameEntity *ent, int noModel);
void G_ParseSpawnFields(GameEntity *ent, int noModel);
void G_SpawnScriptStructs();
void G_CreateSpawnerBaseline(GameEntity *spawner);

// Class spawn routines.
void SP_info_player_start(GameEntity *ent);
void SP_info_player_respawn(GameEntity *ent);
void SP_trigger_radius(GameEntity *ent);
void SP_script_model(GameEntity *ent);
void SP_script_origin(GameEntity *ent);
void SP_script_vehicle_collmap(GameEntity *ent);
void SP_script_camera(GameEntity *ent);
void SP_info_grenade_hint(GameEntity *ent);
void SP_trigger_use(GameEntity *ent);
void SP_trigger_multiple(GameEntity *ent);
void SP_trigger_disk(GameEntity *ent);
void SP_trigger_friendlychain(GameEntity *ent);
void SP_trigger_hurt(GameEntity *ent);
void SP_trigger_once(GameEntity *ent);
void SP_trigger_damage(GameEntity *ent);
void SP_trigger_lookat(GameEntity *ent);
void SP_script_brushmodel(GameEntity *ent);
void SP_script_vehicle(GameEntity *ent);
void G_SpawnTurret(GameEntity *ent, const char *weaponInfo,
                   bool scripted = false);   // scripted: a bad name is a script error
// Entity debug information and simple spawns.
void SP_info_notnull(GameEntity *ent);
void SP_info_volume(GameEntity *ent);
void SP_light(GameEntity *ent);
void SP_sound_blend(GameEntity *ent);

// What the spawn code hands to the path, vehicle, actor, item and model code.
// Path nodes: the node from the block's classname (unless the level's graph
// comes from fast files), then its per-level set-up.
void Path_SpawnNode(const char *classname, const SpawnVars *spawnVars);
void Path_SpawnLevelNode(const SpawnVars *spawnVars);
void SP_info_vehicle_node(const SpawnVars *spawnVars, bool rotate);
void Actor_PrepareSpawnerBaseline(GameEntity *ent);
// The weapon index of a name, registered when register is set; 0 for none.
int G_WeaponIndexForSpawn(const char *name, bool registerIt);
void G_SpawnItem(GameEntity *ent, int weaponIndex);
void G_SetModel(GameEntity *ent, const char *name);
// The level scripts' "initstructs" and "createstruct" of "codescripts/struct"
// (0 for none), kept with the level's script handles; the setter serves the
// tests.
void GScr_GetStructHandles(int *initStructs, int *createStruct);
void GScr_SetStructHandles(int initStructs, int createStruct);
void G_DObjUpdate(GameEntity *ent);
