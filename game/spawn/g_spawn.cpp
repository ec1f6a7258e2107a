// Map entity spawning: the world entity from the first block of the entity
// string, every further block through the class spawn tables, the classes
// scripts may spawn, and the destructible definitions' config strings.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "server/server.h"

namespace
{
// Turns the map's entity string into entities when a level starts, and serves scripts that spawn a
// class later. SpawnEntities reads one block at a time into level.spawnVars: the first must
// describe the world, and each later one goes through G_CallSpawn, which either hands it to
// another system, drops it, or makes an entity and runs the routine found for its class. The
// routines and key lookups read that same shared block, so a block must be finished with before
// the next is read. Scripts come in through G_CallSpawnEntity with an entity of their own and
// reach only the first class table and weapon items.
const int kInst = SCRIPTINSTANCE_SERVER;

// A routine may free the entity it is given, as SP_script_struct does, so a caller must not use
// the entity after the call.
typedef void (*SpawnRoutine)(GameEntity *ent);

struct SpawnRow
{
    const char *name;
    SpawnRoutine spawn;
};

// A turret needs its weapon before anything else.
void SP_turret(GameEntity *ent)
{
    const char *weaponInfo;
    // Only a missing key is an error here; a key with an empty value still goes on to
    // G_SpawnTurret. The key is read from level.spawnVars, so this routine works only while the
    // turret's own block is loaded.
    if (!G_LevelSpawnString("weaponinfo", "", &weaponInfo))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "no weaponinfo specified for turret");
    G_SpawnTurret(ent, weaponInfo);
}

// Script structs are made by G_SpawnScriptStructs; no entity stays.
void SP_script_struct(GameEntity *ent)
{
    // G_CallSpawn has already taken an entity for the block, so without this each script struct
    // would hold on to an entity slot.
    G_FreeEntity(ent);
}

// Classes that scripts may also spawn; searched first.
const SpawnRow kScriptSpawns[] = {
    {"info_player_start", SP_info_player_start},
    {"info_player_respawn", SP_info_player_respawn},
    {"info_notnull", SP_info_notnull},
    {"info_notnull_big", SP_info_notnull},
    {"info_volume", SP_info_volume},
    {"trigger_radius", SP_trigger_radius},
    {"sound_blend", SP_sound_blend},
    {"script_model", SP_script_model},
    {"script_origin", SP_script_origin},
    {"script_vehicle_collmap", SP_script_vehicle_collmap},
    {"script_camera", SP_script_camera},
};
// The row count is pinned, so adding or removing a class means changing this number too. The same
// holds for the map table below.
static_assert(sizeof(kScriptSpawns) / sizeof(kScriptSpawns[0]) == 11, "script spawn table");

// Classes spawned only from the map.
const SpawnRow kMapSpawns[] = {
    {"info_grenade_hint", SP_info_grenade_hint},
    {"trigger_use", SP_trigger_use},
    {"trigger_use_touch", SP_trigger_use},
    {"trigger_multiple", SP_trigger_multiple},
    {"trigger_disk", SP_trigger_disk},
    {"trigger_friendlychain", SP_trigger_friendlychain},
    {"trigger_hurt", SP_trigger_hurt},
    {"trigger_once", SP_trigger_once},
    {"trigger_damage", SP_trigger_damage},
    {"trigger_lookat", SP_trigger_lookat},
    {"light", SP_light},
    {"misc_mg42", SP_turret},
    {"misc_turret", SP_turret},
    {"script_brushmodel", SP_script_brushmodel},
    {"script_struct", SP_script_struct},
    {"script_vehicle", SP_script_vehicle},
};
static_assert(sizeof(kMapSpawns) / sizeof(kMapSpawns[0]) == 16, "map spawn table");

// The array's size comes from its type, so the tables need no closing row. Names must match
// exactly, case included; null means the class is not in that table.
template <size_t N> SpawnRoutine FindSpawn(const SpawnRow (&rows)[N], const char *classname)
{
    for (const SpawnRow &row : rows)
        if (!strcmp(row.name, classname))
            return row.spawn;
    return nullptr;
}

bool HasPrefix(const char *text, const char *prefix)
{
    return !strncmp(text, prefix, strlen(prefix));
}

// The weapon item a "weapon_" class names; false when it names no weapon.
bool G_SpawnWeaponItem(const char *classname, GameEntity *ent)
{
    // The caller must have checked the "weapon_" prefix, because its length is skipped unseen. The
    // weapon is registered only while the level is initializing.
    const int weapon = G_WeaponIndexForSpawn(classname + strlen("weapon_"), level.initializing != 0);
    if (!weapon)
        return false;
    // A null entity means the weapon comes from a map block. The entity is taken only once the
    // weapon is known, so an unknown name uses up no slot.
    if (!ent)
    {
        ent = G_Spawn();
        G_ParseSpawnFields(ent, 0);
    }
    G_SpawnItem(ent, weapon);
    return true;
}

// "spawnflags" 0x2 or "clientside" 1: the class exists on the clients only.
bool G_IsClientSideOnly(int spawnflags)
{
    if (spawnflags & SPAWNFLAG_CLIENT_SIDE)
        return true;
    const char *clientside;
    return G_LevelSpawnString("clientside", "", &clientside) && atoi(clientside) == 1;
}

void G_SetDestructibleIndex(GameEntity *ent)
{
    const char *def;
    // A missing or empty definition leaves the entity as it was. Slot 0 is a valid index, so the
    // flag is needed to mark an entity that has a definition.
    if (!G_LevelSpawnString("destructibledef", "", &def) || !def[0])
        return;
    ent->s.lerp.eFlags |= EF_DESTRUCTIBLE;
    ent->s.un1 = G_DestructibleIndex(def);
}
}   // namespace

// Stops at the first slot that is empty or holds the name in any case, which relies on slots being
// filled from the front without gaps. If slots 0 and 1 hold "barrel" and "car", "CAR" returns 1,
// while "crate" returns 2 and is written to config string 2917.
int G_DestructibleIndex(const char *name)
{
    char text[SV_CONFIGSTRING_SIZE];
    int slot = 0;
    for (; slot < MAX_DESTRUCTIBLE_DEFS; ++slot)
    {
        SV_GetConfigstring(CS_DESTRUCTIBLE_DEFS + slot, text, sizeof(text));
        if (!text[0] || !I_stricmp(text, name))
            break;
    }
    // With every slot taken the next config string belongs to another range.
    if (slot == MAX_DESTRUCTIBLE_DEFS)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "destructibledef \"%s\": all %d destructible definition config strings are taken",
                  name, MAX_DESTRUCTIBLE_DEFS);
    // The text still holds what the last slot read contained; empty means the name is new.
    if (!text[0])
        SV_SetConfigstring(CS_DESTRUCTIBLE_DEFS + slot, name);
    return slot;
}

void SP_worldspawn()
{
    const char *text;
    G_LevelSpawnString("classname", "", &text);
    if (I_stricmp(text, "worldspawn") != 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SP_worldspawn: The first entity isn't 'worldspawn'");
    SV_SetConfigstring(2, "vrn-sp");

    // A map without a track writes an empty string instead of leaving the config string untouched.
    if (G_LevelSpawnString("ambienttrack", "", &text) && text[0])
    {
        // The largest case is the 2 characters of the prefix, 1023 of value and the closing zero:
        // 1026, exactly the buffer's size.
        char ambience[ENTITY_TOKEN_SIZE + 2];   // a value of any length the reader keeps
        snprintf(ambience, sizeof(ambience), "n\\%s", text);
        SV_SetConfigstring(1413, ambience);
    }
    else
        SV_SetConfigstring(1413, "");

    G_LevelSpawnString("message", "", &text);
    SV_SetConfigstring(3, text);

    // The default is written to the dvar as well, so a map without the key gets 800 and not
    // whatever value was there before.
    G_LevelSpawnString("gravity", "800", &text);
    Dvar_SetFromStringByName("g_gravity", text, DVAR_SOURCE_INTERNAL);

    if (G_LevelSpawnString("northyaw", "", &text) && text[0])
    {
        SV_SetConfigstring(1414, text);
        // A yaw of 90 gives a north of (0, 1). Without the key the result is (1, 0), the same as a
        // yaw of 0.
        const float yaw = (float)atof(text) * COM_DEG2RAD;
        level.compassNorth[0] = cosf(yaw);
        level.compassNorth[1] = sinf(yaw);
    }
    else
    {
        SV_SetConfigstring(1414, "0");
        level.compassNorth[0] = 1.0f;
        level.compassNorth[1] = 0.0f;
    }

    // The world has a fixed slot and is filled in directly, without G_Spawn.
    GameEntity *world = &g_entities[ENTITYNUM_WORLD];
    world->s.number = ENTITYNUM_WORLD;
    Scr_SetStringFromText("worldspawn", &world->classname);
    world->inUse = 1;

    float ambient, diffuseFraction, sunLight;
    Vec3 color, direction;
    G_SpawnFloat("ambient", "0", &ambient);
    G_SpawnFloat("diffuseFraction", "0", &diffuseFraction);
    G_SpawnFloat("sunLight", "1", &sunLight);
    G_SpawnVector("sunColor", "1 1 1", &color.x);
    ColorNormalize(color, color);
    // What is left of the sunlight after the ambient and diffuse shares: sunLight 1.5, ambient 0.5
    // and diffuseFraction 0.25 give 1 * 0.75 = 0.75. An ambient above the sunlight would turn the
    // colour negative, so the scale stops at 0.
    float scale = (sunLight - ambient) * (1.0f - diffuseFraction);
    if (scale < 0.0f)
        scale = 0.0f;
    level.sunColor = Vec3{color.x * scale, color.y * scale, color.z * scale};
    G_SpawnVector("sunDirection", "0 0 0", &direction.x);
    const float pitch = direction.x * COM_DEG2RAD, yaw = direction.y * COM_DEG2RAD;
    // The key holds pitch and yaw in degrees; its third number is not used. Positive pitch points
    // down, hence the negated sine: pitch -90 gives straight up, and the default gives (1, 0, 0).
    level.sunDirection = Vec3{cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch)};
}

// The order of the tests matters. Classes read by other systems leave before the vector check,
// special classes follow, and the tables come last, so no entity is taken for a block that spawns
// nothing on the server, script structs aside.
void G_CallSpawn()
{
    const char *classname;
    if (!G_LevelSpawnString("classname", "", &classname))
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_CallSpawn: NULL classname\n");
        return;
    }
    if (HasPrefix(classname, "dyn_"))
        return;   // the physics code reads its own entities
    if (HasPrefix(classname, "node_"))
    {
        // A dvar that is missing counts as fast files being off, so the node is then built from
        // the block. The per-level set-up runs in both cases.
        if (!useFastFile || !useFastFile->current.enabled)
            Path_SpawnNode(classname, &level.spawnVars);
        Path_SpawnLevelNode(&level.spawnVars);
        return;
    }
    if (!strcmp(classname, "info_vehicle_node") || !strcmp(classname, "info_vehicle_node_rotate"))
    {
        SP_info_vehicle_node(&level.spawnVars, !strcmp(classname, "info_vehicle_node_rotate"));
        return;
    }
    // Script structs are checked where they are made (G_SpawnScriptStructs).
    if (strcmp(classname, "script_struct") != 0 && !G_CheckSpawnVectors())
        return;
    if (!strcmp(classname, "info_intermission"))
    {
        G_ParseSpawnFields(G_Spawn(), 0);
        return;
    }
    if (HasPrefix(classname, "actor_"))
    {
        GameEntity *ent = G_Spawn();
        // The 1 leaves the block's model key unapplied, so Actor_Spawn gets the entity without
        // that model set.
        G_ParseSpawnFields(ent, 1);
        Actor_Spawn(ent);
        return;
    }
    // An unknown weapon falls through to the tables, where no row has this prefix, and so ends in
    // the message about a missing spawn function.
    if (HasPrefix(classname, "weapon_") && G_SpawnWeaponItem(classname, nullptr))
        return;

    int spawnflags;
    G_SpawnInt("spawnflags", "0", &spawnflags);
    if (!strcmp(classname, "script_model"))
    {
        const char *def;
        // The presence of the key decides, even with an empty value: a model with a destructible
        // definition is never tested for being client-side only.
        if (G_LevelSpawnString("destructibledef", "", &def))
        {
            if (G_DestructibleDefSpawnsElsewhere(def))
                return;
        }
        else if (G_IsClientSideOnly(spawnflags))
        {
            const char *model;
            // No entity is made on the server, but the model still goes through G_ModelIndex.
            if (G_LevelSpawnString("model", "", &model) && model[0])
                G_ModelIndex(model);
            return;
        }
    }
    else if (!strcmp(classname, "script_origin") && G_IsClientSideOnly(spawnflags))
    {
        return;
    }
    // Dropped quietly; further on they would be reported as having no spawn function.
    if (!strcmp(classname, "occlusion_override") || !strcmp(classname, "undertow_volume") || !strcmp(classname, "rope"))
        return;

    SpawnRoutine spawn = FindSpawn(kScriptSpawns, classname);
    if (!spawn)
        spawn = FindSpawn(kMapSpawns, classname);
    if (!spawn)
    {
        Com_Printf(CON_CHANNEL_SERVER, "%s doesn't have a spawn function\n", classname);
        return;
    }
    // The routine runs last because it relies on the parsed fields and may free the entity.
    GameEntity *ent = G_Spawn();
    G_ParseSpawnFields(ent, 0);
    G_SetDestructibleIndex(ent);
    G_DObjUpdate(ent);
    spawn(ent);
}

int G_CallSpawnEntity(GameEntity *ent)
{
    if (!ent->classname)
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_CallSpawnEntity: NULL classname\n");
        return 0;
    }
    const char *classname = Scr_StringFromId(ent->classname, kInst);
    if (HasPrefix(classname, "actor_"))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "cannot spawn AI directly; use spawners instead\n");
    // The script's entity is passed in, so no new one is taken and no map block is parsed into it.
    if (HasPrefix(classname, "weapon_") && G_SpawnWeaponItem(classname, ent))
        return 1;
    if (SpawnRoutine spawn = FindSpawn(kScriptSpawns, classname))
    {
        spawn(ent);
        return 1;
    }
    // Classes found only in the map table, such as "light", end here too. The entity is not freed,
    // so it remains the caller's to deal with.
    Com_Printf(CON_CHANNEL_SERVER, "%s cannot be spawned dynamically\n", classname);
    return 0;
}

bool G_CheckPlayerStart()
{
    // A spawned player start is an "info_player_deathmatch" (SP_info_player_start).
    for (int i = 0; i < level.num_entities && i < MAX_GENTITIES; ++i)
    {
        const GameEntity &ent = g_entities[i];
        if (ent.inUse && !ent.client && ent.classname &&
            !strcmp(Scr_StringFromId(ent.classname, kInst), "info_player_deathmatch"))
            return true;
    }
    // Without one the player never appears, and nothing else would say why.
    Com_PrintWarning(CON_CHANNEL_SERVER,
                     "WARNING: map \"%s\" has no info_player_start: the player has nowhere to spawn\n",
                     Dvar_GetString("mapname"));
    return false;
}

void SpawnEntities()
{
    if (!G_ParseSpawnVars(&level.spawnVars))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SpawnEntities: no entities");
    SP_worldspawn();
    // Each pass replaces the contents of level.spawnVars, so the world block must be fully used
    // before this loop.
    while (G_ParseSpawnVars(&level.spawnVars))
        G_CallSpawn();
    // G_SpawnScriptStructs walks the same string from the current position, so it has to be back
    // at the start.
    G_ResetEntityParsePoint();
}

void G_SpawnEntitiesFromString()
{
    SpawnEntities();
}
