// Dynamic entities: the type table, the lists kept with the collision map,
// ids across both lists, the console variables, and the check of lists that
// came from outside before anything uses them.
#include <string.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"

namespace
{
struct DynEntTypeInfo
{
    const char *name;
    bool hasPhysics;
    bool canBeDestroyed;
};
// The type number is the index, so the rows must keep the order of the type constants.
const DynEntTypeInfo DYNENT_TYPES[DYNENT_TYPE_COUNT] = {
    {"invalid", false, false},
    {"clutter", true, false},
    {"destruct", true, true},
};

// The collision map learns its dynamic-entity step from us when the program starts.
struct DynEntLoaderInstall
{
    // This runs among the program's global constructors, whose order across files is not fixed, so
    // CM_SetDynEntLoader must work before main and without any set-up.
    DynEntLoaderInstall() { CM_SetDynEntLoader(DynEnt_LoadEntities); }
};
DynEntLoaderInstall dynent_loaderInstall;

// This is the room in the arrays, not the number in use, so the lookups below also reach extra
// model slots that no prop has taken yet.
int ClientLength(const DynEntLists &l, int list)
{
    return DynEnt_ClientCapacity(l, list);
}
}   // namespace

int DynEnt_ClientCapacity(const DynEntLists &l, int list)
{
    if (list != DYNENT_LIST_MODEL)
        return l.counts[DYNENT_COUNT_BRUSHES];
    // The smaller of the planned length and the real capacity counts. With 300 map models and a
    // capacity of 300 the result is 300 and leaves no room for extra models. Brushes get no extra
    // slots at all.
    int planned = l.counts[DYNENT_COUNT_MAP_MODELS] + DYNENT_EXTRA_SLOTS;
    return l.clientModelCapacity < planned ? l.clientModelCapacity : planned;
}

// Only the pointers are copied, so writes through them change the collision map's own records.
// Fetch the set anew rather than keep it across a map load.
DynEntLists DynEnt_Lists()
{
    CM_DynEntFields f = CM_GetDynEntFields();
    DynEntLists l;
    l.counts = f.counts;
    l.defs = (DynEntDef **)f.defs;
    l.poses = (DynEntPose **)f.poses;
    l.clients = (DynEntClient **)f.clients;
    l.servers = (DynEntServer **)f.servers;
    l.colls = (DynEntColl **)f.colls;
    l.constraintCount = f.constraintCount;
    l.constraints = f.constraints;
    l.clientModelCapacity = f.clientModelCapacity;
    return l;
}

const char *DynEnt_TypeName(int type)
{
    return type >= 0 && type < DYNENT_TYPE_COUNT ? DYNENT_TYPES[type].name : "invalid";
}

bool DynEnt_TypeHasPhysics(int type)
{
    return type >= 0 && type < DYNENT_TYPE_COUNT && DYNENT_TYPES[type].hasPhysics;
}

bool DynEnt_TypeCanBeDestroyed(int type)
{
    return type >= 0 && type < DYNENT_TYPE_COUNT && DYNENT_TYPES[type].canBeDestroyed;
}

// Both lists share one run of ids, models first. With 300 map models, brush 5 gets 305 plus
// DYNENT_EXTRA_SLOTS. The base uses the map's model count, not the client's, so brush ids stay the
// same when the client list gains extra models.
DynEntId DynEnt_MakeId(int list, uint16_t index)
{
    if (list == DYNENT_LIST_MODEL)
        return index;
    DynEntLists l = DynEnt_Lists();
    return (DynEntId)(index + l.counts[DYNENT_COUNT_MAP_MODELS] + DYNENT_EXTRA_SLOTS);
}

// Reverses DynEnt_MakeId. A brush index is tested against its count here; a model index is not,
// and DynEnt_GetEntityDef and the lookups like it do that. The outputs can be written even when
// the result is false, so read them only after true.
bool DynEnt_SplitId(DynEntId id, int *list, uint16_t *index)
{
    if (id == DYNENT_ID_NONE)
        return false;
    DynEntLists l = DynEnt_Lists();
    int brushBase = l.counts[DYNENT_COUNT_MAP_MODELS] + DYNENT_EXTRA_SLOTS;
    if (id < brushBase)
    {
        *list = DYNENT_LIST_MODEL;
        *index = id;
        return l.defs[DYNENT_LIST_MODEL] != nullptr;
    }
    *list = DYNENT_LIST_BRUSH;
    *index = (uint16_t)(id - brushBase);
    return *index < l.counts[DYNENT_COUNT_BRUSHES] && l.defs[DYNENT_LIST_BRUSH];
}

DynEntDef *DynEnt_GetDef(DynEntId id)
{
    int list;
    uint16_t index;
    return DynEnt_SplitId(id, &list, &index) ? DynEnt_GetEntityDef(index, list) : nullptr;
}

DynEntPose *DynEnt_GetPose(DynEntId id)
{
    int list;
    uint16_t index;
    return DynEnt_SplitId(id, &list, &index) ? DynEnt_GetClientPose(index, list) : nullptr;
}

// Despite its type, index is a place within the one list, not an id across both; DynEnt_GetDef
// takes the id.
DynEntDef *DynEnt_GetEntityDef(DynEntId index, int list)
{
    DynEntLists l = DynEnt_Lists();
    if (list < 0 || list >= DYNENT_LIST_COUNT || !l.defs[list] || index >= ClientLength(l, list))
        return nullptr;
    return &l.defs[list][index];
}

DynEntPose *DynEnt_GetClientPose(DynEntId index, int list)
{
    DynEntLists l = DynEnt_Lists();
    if (list < 0 || list >= DYNENT_LIST_COUNT || !l.poses[list] || index >= ClientLength(l, list))
        return nullptr;
    return &l.poses[list][index];
}

DynEntClient *DynEnt_GetClientEntity(DynEntId index, int list)
{
    DynEntLists l = DynEnt_Lists();
    if (list < 0 || list >= DYNENT_LIST_COUNT || !l.clients[list] || index >= ClientLength(l, list))
        return nullptr;
    return &l.clients[list][index];
}

// The address tells the list: a definition 7 records past the start of a list has index 7. A copy
// of a definition lies in neither list, so it gives false and leaves the outputs alone.
bool DynEnt_IndexOfDef(const DynEntDef *def, int *list, uint16_t *index)
{
    DynEntLists l = DynEnt_Lists();
    for (int k = 0; k < DYNENT_LIST_COUNT; ++k)
    {
        const DynEntDef *first = l.defs[k];
        if (!first || def < first || def >= first + ClientLength(l, k))
            continue;
        *list = k;
        *index = (uint16_t)(def - first);
        return true;
    }
    return false;
}

void DynEnt_GetLocalBounds(const DynEntDef *def, Vec3 *mins, Vec3 *maxs)
{
    *mins = {0, 0, 0};
    *maxs = {0, 0, 0};
    // A prop with neither kind of model keeps the zero box set above. The brush call is handed the
    // address of x alone, so Vec3 must keep x, y and z together in that order.
    if (def->model)
        XModelGetBounds(def->model, mins, maxs);
    else if (def->brushModel && (int)def->brushModel < CM_NumInlineModels())
        CM_ModelBounds(def->brushModel, &mins->x, &maxs->x);
}

// The defaults of the bullet and explosion settings are repeated as fallbacks in dynent_hits.cpp,
// such as 800 for the bullet force. Change both together, or the value will depend on whether the
// setting is registered yet.
void DynEnt_RegisterDvars()
{
    const uint16_t flags = DVAR_CHEAT_PROTECTED;
    Dvar_RegisterFloat("dynEnt_bulletForce", 800.0f, 0.0f, 1000000.0f, flags, "Force applied from bullet hit");
    Dvar_RegisterFloat("dynEnt_explodeForce", 12500.0f, 0.0f, 1000000.0f, flags, "Force applied from explosion hit");
    Dvar_RegisterFloat("dynEnt_explodeUpbias", 0.5f, 0.0f, 2.0f, flags,
                       "Upward bias applied to force directions from explosion hits");
    Dvar_RegisterFloat("dynEnt_explodeSpinScale", 4.0f, 0.0f, 100.0f, flags,
                       "Scale of the random offset from the center of mass for explosion forces.");
    Dvar_RegisterFloat("dynEnt_explodeMinForce", 40.0f, 0.0f, 3.4028235e38f, flags,
                       "Force below which dynents won't even bother waking up");
    Dvar_RegisterInt("dynEnt_explodeMaxEnts", 20, 0, 4096, flags,
                     "The maximum number of dynents that can be awakened by one explosion");
    Dvar_RegisterInt("dynEnt_spawnedLimit", 50, 0, 256, flags,
                     "The max number of extra dynents (not placed on Dezodaz, spawned from script, or destructibles)");
    Dvar_RegisterVec3("dynEntPieces_velocity", 0.0f, 0.0f, 0.0f, -1000.0f, 1000.0f, flags,
                      "Initial breakable pieces velocity");
    Dvar_RegisterVec3("dynEntPieces_angularVelocity", 0.0f, 0.0f, 0.0f, -180.0f, 180.0f, flags,
                      "Initial breakable pieces angular velocity");
    Dvar_RegisterFloat("dynEntPieces_impactForce", 1000.0f, 0.0f, 1000000.0f, flags,
                       "Force applied when breakable is destroyed");
}

// The checks build on one another: counts first, then the record pointers, then the entries read
// through them. This order relies on Com_Error not returning after ERR_DROP.
void DynEnt_CheckLists()
{
    DynEntLists l = DynEnt_Lists();
    const uint16_t *c = l.counts;
    int inlineModels = CM_NumInlineModels();
    int constraints = *l.constraints ? *l.constraintCount : 0;
    if (*l.constraintCount < 0 || (*l.constraintCount > 0 && !*l.constraints))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity lists: bad constraint count [%d]\n", *l.constraintCount);
    // The client model list holds the map's models and the extra slots; the
    // server lists are as long as the map's.
    if (c[DYNENT_COUNT_MAP_MODELS] > DYNENT_MAX_MAP_ENTITIES || c[DYNENT_COUNT_BRUSHES] > DYNENT_MAX_MAP_ENTITIES ||
        c[DYNENT_COUNT_MAP_MODELS] + c[DYNENT_COUNT_BRUSHES] > DYNENT_MAX_MAP_ENTITIES ||
        c[DYNENT_COUNT_CLIENT_MODELS] < c[DYNENT_COUNT_MAP_MODELS] ||
        c[DYNENT_COUNT_CLIENT_MODELS] > c[DYNENT_COUNT_MAP_MODELS] + DYNENT_EXTRA_SLOTS ||
        c[DYNENT_COUNT_CLIENT_MODELS] > l.clientModelCapacity ||
        c[DYNENT_COUNT_SERVER_MODELS] != c[DYNENT_COUNT_MAP_MODELS] ||
        c[DYNENT_COUNT_SERVER_BRUSHES] != c[DYNENT_COUNT_BRUSHES])
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity lists: bad counts [%d %d %d %d %d]\n", c[0], c[1], c[2],
                  c[3], c[4]);
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        // length takes in the extra slots, mapLength only the props the map placed. Only the map's
        // entries are walked below.
        int length = ClientLength(l, list);
        int mapLength = list == DYNENT_LIST_MODEL ? c[DYNENT_COUNT_MAP_MODELS] : c[DYNENT_COUNT_BRUSHES];
        // A level without props may bring no lists at all.
        if ((mapLength || l.defs[list]) && length &&
            (!l.defs[list] || !l.poses[list] || !l.clients[list] || !l.colls[list]))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity lists: list %d has no records\n", list);
        // colls holds the two client lists first and the server lists after them, hence the 2
        // added to list.
        if (mapLength && (!l.servers[list] || !l.colls[2 + list]))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity lists: list %d has no server records\n", list);
        for (int i = 0; i < mapLength; ++i)
        {
            // A brush entry must not carry a model as well, since DynEnt_GetLocalBounds and
            // DynEnt_GetSurfaceType would take the model first. A physicsBrushModel of 0 passes as
            // none.
            const DynEntDef &def = l.defs[list][i];
            bool isModel = list == DYNENT_LIST_MODEL;
            if ((isModel && !def.model) || (!isModel && (def.model || !def.brushModel)) ||
                (!isModel && def.brushModel >= inlineModels) ||
                (def.physicsBrushModel && def.physicsBrushModel >= inlineModels))
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity lists: entry %d of list %d names no model\n", i,
                          list);
            // With 3 constraints, slots 0 to 2 and the empty mark pass, while 3 is refused.
            for (uint8_t slot : def.constraints)
                if (slot != DYNENT_CONSTRAINT_NONE && slot >= constraints)
                    Com_Error(ERR_DROP,
                              ERR_LITERAL_MARKER "Dyn Entity lists: entry %d of list %d names constraint %d\n", i, list,
                              slot);
            // The type lookups would quietly treat a number past the table as a prop without
            // physics; here it stops the load instead.
            if (def.type < 0 || def.type >= DYNENT_TYPE_COUNT)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity lists: entry %d of list %d has type %d\n", i, list,
                          def.type);
        }
    }
}
