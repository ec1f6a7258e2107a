// The scripts that the map's entities name: the scripts of each AI type and
// the dog animation scripts, traversal scripts and the animation scripts of
// turret weapons. Both passes walk the entity string the same way, so that
// the set pass takes exactly the handles the load pass listed.
#include "game/scr/g_scr_load_local.h"
#include "game/weapon/g_turret.h"

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

const char *const kAiTypeLabels[] = {"main", "precache", "spawner"};

// A folder and a name from the entity string, which never holds more than
// the spawn variables' buffer: no script path is cut short. The script
// loader refuses names that would leave the folder.
enum
{
    ENTITY_SCRIPT_FILE_SIZE = MAX_SPAWN_VARS_CHARS + 32,
};

struct DogAnimScript
{
    const char *name;
    AnimScriptSlot slot;
};

const DogAnimScript kDogAnimScripts[] = {
    {"dog_combat", ANIMSCRIPT_COMBAT},     {"dog_death", ANIMSCRIPT_DEATH}, {"dog_init", ANIMSCRIPT_INIT},
    {"dog_pain", ANIMSCRIPT_PAIN},         {"dog_move", ANIMSCRIPT_MOVE},   {"dog_scripted", ANIMSCRIPT_SCRIPTED},
    {"dog_stop", ANIMSCRIPT_STOP},         {"dog_flashed", ANIMSCRIPT_FLASHED},
};

enum EntityScriptKind
{
    ENTITY_SCRIPTS_NONE,
    ENTITY_SCRIPTS_ACTOR,       // name: the AI type
    ENTITY_SCRIPTS_TRAVERSAL,   // name: the traversal
    ENTITY_SCRIPTS_TURRET,      // name: the weapon
};

struct EntityScripts
{
    EntityScriptKind kind;
    const char *classname;
    const char *name;
};

EntityScripts GScr_EntityScripts(const SpawnVars *vars)
{
    EntityScripts e = {ENTITY_SCRIPTS_NONE, "", ""};
    G_SpawnString(vars, "classname", "", &e.classname);
    if (!I_strnicmp(e.classname, "actor_", 6))
    {
        e.kind = ENTITY_SCRIPTS_ACTOR;
        e.name = e.classname + 6;
    }
    else if (!strcmp(e.classname, "node_negotiation_begin"))
    {
        G_SpawnString(vars, "animscript", "", &e.name);
        if (e.name[0])
            e.kind = ENTITY_SCRIPTS_TRAVERSAL;
    }
    else if (!strcmp(e.classname, "misc_mg42") || !strcmp(e.classname, "misc_turret"))
    {
        e.kind = ENTITY_SCRIPTS_TURRET;
        G_SpawnString(vars, "weaponinfo", "", &e.name);
    }
    return e;
}

// Every block after the world's, then back to the start of the string.
template <typename Visit> void GScr_ForEachMapEntity(const char *routine, Visit visit)
{
    SpawnVars vars;
    G_ResetEntityParsePoint();
    if (!G_ParseSpawnVars(&vars))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s: no entities", routine);
    while (G_ParseSpawnVars(&vars))
        visit(GScr_EntityScripts(&vars));
    G_ResetEntityParsePoint();
}

// Names seen so far in one walk, compared without case.
struct NameSet
{
    std::vector<std::string> names;
    bool AddIfAbsent(const char *name)
    {
        for (const std::string &seen : names)
        {
            if (!I_stricmp(seen.c_str(), name))
                return false;
        }
        names.emplace_back(name);
        return true;
    }
};

bool GScr_IsDogType(const char *type)
{
    return I_stristr(type, "dog") || I_stristr(type, "hound");
}

void GScr_ScriptFile(char *out, int size, const char *folder, const char *name)
{
    Com_sprintf(out, size, "%s%s", folder, name);
}

void GScr_LoadDogAnimScripts(ScrFunctionList *list)
{
    for (const DogAnimScript &dog : kDogAnimScripts)
    {
        char file[64];
        GScr_ScriptFile(file, sizeof(file), "animscripts/", dog.name);
        GScr_LoadLevelScriptAndLabel(list, file, "main");
    }
}

void GScr_SetDogAnimScripts(ScrFunctionList *list)
{
    for (const DogAnimScript &dog : kDogAnimScripts)
    {
        char file[64];
        GScr_ScriptFile(file, sizeof(file), "animscripts/", dog.name);
        GScr_SetAnimScript(list, &g_scr_data.dogAnimScripts.named[dog.slot], dog.name, file);
    }
}

// The weapon a turret names, with the load pass's messages or the set pass's
// errors; 0 when it cannot serve.
int GScr_TurretWeapon(const EntityScripts &e, bool errors)
{
    return G_TurretWeaponForMap(e.name, e.classname, errors);
}

// The turret's weapon sets the animation script of its slot, or clears it.
void G_SetTurretAnimScript(ScrFunctionList *list, const EntityScripts &e)
{
    const int weapon = GScr_TurretWeapon(e, true);
    AnimScript *slot = &g_scr_data.humanAnimScripts.turret[weapon];
    const char *animScript = G_GetWeaponAnimScript(weapon);
    if (!animScript[0])
    {
        Scr_ReplaceString(kInst, 0, &slot->name);
        slot->func = 0;
        return;
    }
    char file[ENTITY_SCRIPT_FILE_SIZE];
    GScr_ScriptFile(file, sizeof(file), "animscripts/", animScript);
    GScr_SetAnimScript(list, slot, animScript, file);
}
}   // namespace

void GScr_LoadScriptsAndAnimsForEntities(ScrFunctionList *list)
{
    NameSet aiTypes;
    NameSet traversals;
    bool dogsLoaded = false;
    GScr_ForEachMapEntity("GScr_LoadScriptsAndAnimsForEntities", [&](const EntityScripts &e) {
        char file[ENTITY_SCRIPT_FILE_SIZE];
        switch (e.kind)
        {
        case ENTITY_SCRIPTS_ACTOR:
            if (!aiTypes.AddIfAbsent(e.name))
                break;
            if (!dogsLoaded && GScr_IsDogType(e.name))
            {
                GScr_LoadDogAnimScripts(list);
                dogsLoaded = true;
            }
            GScr_ScriptFile(file, sizeof(file), "aitype/", e.name);
            for (const char *label : kAiTypeLabels)
                GScr_LoadLevelScriptAndLabel(list, file, label);
            break;
        case ENTITY_SCRIPTS_TRAVERSAL:
            if (!traversals.AddIfAbsent(e.name))
                break;
            Com_Printf(CON_CHANNEL_SYSTEM, "animscripts/traverse/%s", e.name);
            GScr_ScriptFile(file, sizeof(file), "animscripts/traverse/", e.name);
            GScr_LoadLevelScriptAndLabel(list, file, "main");
            break;
        case ENTITY_SCRIPTS_TURRET:
        {
            const int weapon = GScr_TurretWeapon(e, false);
            const char *animScript = weapon ? G_GetWeaponAnimScript(weapon) : "";
            if (!animScript[0])
                break;
            GScr_ScriptFile(file, sizeof(file), "animscripts/", animScript);
            GScr_LoadLevelScriptAndLabel(list, file, "main");
            break;
        }
        case ENTITY_SCRIPTS_NONE:
            break;
        }
    });
}

void GScr_SetScriptsAndAnimsForEntities(ScrFunctionList *list)
{
    // Seen is per walk, as on the load side: the file-data table outlives a
    // fast restart, whose load lists every type's handles again, so a record
    // kept from the last start takes this load's handles.
    NameSet aiTypes;
    NameSet traversals;
    bool dogsSet = false;
    GScr_ForEachMapEntity("GScr_SetScriptsAndAnimsForEntities", [&](const EntityScripts &e) {
        char file[ENTITY_SCRIPT_FILE_SIZE];
        switch (e.kind)
        {
        case ENTITY_SCRIPTS_ACTOR:
        {
            if (!aiTypes.AddIfAbsent(e.name))
                break;
            if (!dogsSet && GScr_IsDogType(e.name))
            {
                GScr_SetDogAnimScripts(list);
                dogsSet = true;
            }
            GScr_ScriptFile(file, sizeof(file), "aitype/", e.name);
            AiTypeScripts *scripts = static_cast<AiTypeScripts *>(Hunk_FindDataForFile(e.name, FILE_DATA_AITYPE_SCRIPTS));
            const bool kept = scripts != nullptr;
            if (!kept)
                scripts = static_cast<AiTypeScripts *>(Hunk_AllocLow(sizeof(AiTypeScripts)));
            scripts->main = GScr_SetScriptAndLabel(list, file, kAiTypeLabels[0]);
            scripts->precache = GScr_SetScriptAndLabel(list, file, kAiTypeLabels[1]);
            scripts->spawner = GScr_SetScriptAndLabel(list, file, kAiTypeLabels[2]);
            if (!kept)
                Hunk_SetDataForFile(e.name, FILE_DATA_AITYPE_SCRIPTS, scripts, Hunk_AllocLow);
            break;
        }
        case ENTITY_SCRIPTS_TRAVERSAL:
        {
            if (!traversals.AddIfAbsent(e.name))
                break;
            GScr_ScriptFile(file, sizeof(file), "animscripts/traverse/", e.name);
            const int handle = GScr_SetScriptAndLabel(list, file, "main");
            Hunk_SetDataForFile(e.name, FILE_DATA_TRAVERSAL_SCRIPT, reinterpret_cast<void *>((intptr_t)handle),
                                Hunk_AllocLow);
            break;
        }
        case ENTITY_SCRIPTS_TURRET:
            G_SetTurretAnimScript(list, e);
            break;
        case ENTITY_SCRIPTS_NONE:
            break;
        }
    });
}

void GScr_LoadEntityTurretWeapons()
{
    GScr_ForEachMapEntity("GScr_LoadScriptsAndAnimsForEntities", [](const EntityScripts &e) {
        if (e.kind == ENTITY_SCRIPTS_TURRET)
            GScr_TurretWeapon(e, false);
    });
}
