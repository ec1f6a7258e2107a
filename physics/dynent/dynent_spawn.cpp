// Building the level's dynamic entities from the compiled map's entity text:
// one definition per "dyn_model" and "dyn_brushmodel" block, with its model,
// effect, pieces and preset, sorted into the model and brush lists.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "effects/effects.h"
#include "physics/dynent/dynent_local.h"
#include "renderer/renderer.h"

namespace
{
// The keys of one dynamic-entity block.
struct DynEntParse
{
    // A string left empty means its key was absent. That is allowed for all of them but model,
    // without which FindModel ends the load.
    std::string type, model, physicsModel, destroyEfx, destroyPieces, physPreset, targetname;
    Vec3 origin = {0, 0, 0}, angles = {0, 0, 0}, centerOfMass = {0, 0, 0};
    int health = 0;
    int spawnflags = 0;
};

// Presets made for spawn flag 16 during this load: at most one per
// dynamic entity of the map.
PhysPreset *dynent_generatedPresets;
// Both numbers are reset at the start of each load, together with the array pointer.
int dynent_generatedCount;
int dynent_generatedCapacity;

// Totals of a first walk over the map's entities, used to size the arrays that the second walk
// fills.
struct CountPass
{
    int dynEnts = 0;
    int constraints = 0;
};

void CountOne(void *context, const char *const *keys, const char *const *values, int count)
{
    CountPass *pass = (CountPass *)context;
    const char *classname = DynEnt_EntityValue(keys, values, count, "classname");
    if (!classname)
        return;
    // The same class test as in LoadOne, so this total is enough room for every definition.
    if (DynEnt_IsDynEntClass(classname))
        ++pass->dynEnts;
    else if (DynEnt_IsConstraintClass(classname))
        ++pass->constraints;
}

// "xmodel/name" and "xmodel\name" name the model "name".
std::string CutModelFolder(const char *value)
{
    // The separator is required, so "xmodel_crate" stays whole. Once six letters have matched,
    // value[6] is at worst the terminator.
    if (!I_strnicmp(value, "xmodel", 6) && (value[6] == '/' || value[6] == '\\'))
        return value + 7;
    return value;
}

// The name without the extension that follows its last separator.
std::string CutExtension(const char *value)
{
    std::string name = value;
    size_t separator = name.find_last_of("/\\");
    size_t dot = name.rfind('.');
    // "fx/smoke.efx" becomes "fx/smoke", while the dot in "fx.old/smoke" belongs to a folder and
    // stays.
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        name.resize(dot);
    return name;
}

Vec3 ReadVec3(const char *text)
{
    // Numbers missing from the text stay 0: "10 20" gives {10, 20, 0}.
    Vec3 v = {0, 0, 0};
    sscanf(text, "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

DynEntParse ParseBlock(const char *const *keys, const char *const *values, int count)
{
    DynEntParse p;
    // Unknown keys are skipped, and of a repeated key the last value wins, whereas
    // DynEnt_EntityValue returns the first.
    for (int i = 0; i < count; ++i)
    {
        const char *key = keys[i], *value = values[i];
        if (!I_stricmp(key, "type"))
            p.type = value;
        else if (!I_stricmp(key, "model"))
            p.model = CutModelFolder(value);
        else if (!I_stricmp(key, "physicsmodel"))
            p.physicsModel = CutModelFolder(value);
        else if (!I_stricmp(key, "destroyEfx"))
            p.destroyEfx = CutExtension(value);
        else if (!I_stricmp(key, "destroyPieces"))
            p.destroyPieces = CutExtension(value);
        else if (!I_stricmp(key, "origin"))
            p.origin = ReadVec3(value);
        else if (!I_stricmp(key, "angles"))
            p.angles = ReadVec3(value);
        else if (!I_stricmp(key, "centerofmass"))
            p.centerOfMass = ReadVec3(value);
        else if (!I_stricmp(key, "health"))
            p.health = atoi(value);
        else if (!I_stricmp(key, "physPreset"))
            p.physPreset = value;
        else if (!I_stricmp(key, "targetname"))
            p.targetname = value;
        else if (!I_stricmp(key, "spawnflags"))
            p.spawnflags = atoi(value) & DYNENT_SPAWNFLAGS_KEPT;
    }
    return p;
}

// Names from the entity text lead to files: none may climb out of the game's folders.
void CheckName(const char *key, const std::string &name)
{
    // An empty name stands for an absent key and passes.
    if (!name.empty() && Com_IsUnsafeContentName(name.c_str()))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity %s [%s] has a bad name\n", key, name.c_str());
}

// Case does not matter, and a block without a type is clutter. An unknown name ends the load:
// nothing is returned after Com_Error, which must not come back here.
int ParseType(const std::string &name)
{
    if (name.empty())
        return DYNENT_TYPE_CLUTTER;
    for (int type = DYNENT_TYPE_CLUTTER; type < DYNENT_TYPE_COUNT; ++type)
        if (!I_stricmp(name.c_str(), DynEnt_TypeName(type)))
            return type;
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Invalid Dyn Entity type [%s]\n", name.c_str());
}

// An inline model number given as "*n"; the world model 0 and numbers past
// the collision map's models are refused.
uint16_t InlineModel(const std::string &value)
{
    // The + 1 skips the star, which the callers have already checked. "*12" gives 12; "*" has no
    // digits and "*3a" leaves text behind, so both are refused.
    char *end = nullptr;
    long number = strtol(value.c_str() + 1, &end, 10);
    if (!end || *end || end == value.c_str() + 1 || number <= 0 || number >= CM_NumInlineModels())
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity inline model [%s] does not exist\n", value.c_str());
    // The range test above has to come before this narrowing to 16 bits.
    return (uint16_t)number;
}

// Entities with the same model share one preset, found again by the model's name. An entity
// without a model gets a new one each time. When the array is full the caller's own preset comes
// back, which may be null.
PhysPreset *GeneratedPreset(const XModel *model, PhysPreset *found)
{
    const char *modelName = model ? model->name : nullptr;
    for (int i = 0; modelName && i < dynent_generatedCount; ++i)
        if (!I_stricmp(dynent_generatedPresets[i].name, modelName))
            return &dynent_generatedPresets[i];
    if (dynent_generatedCount >= dynent_generatedCapacity)
        return found;
    PhysPreset *preset = &dynent_generatedPresets[dynent_generatedCount++];
    memset(preset, 0, sizeof(*preset));
    if (modelName)
    {
        preset->name = Com_DuplicateStringInHunk(modelName);
    }
    else
    {
        // The count was already raised above, so the first preset, if unnamed, is called "1". The
        // buffer ends with this block, hence the copy in the hunk.
        char number[16];
        snprintf(number, sizeof(number), "%d", dynent_generatedCount);
        preset->name = Com_DuplicateStringInHunk(number);
    }
    preset->sndAliasPrefix = "";
    return preset;
}

// Later choices override earlier ones: the model's preset, then the one named by the entity, then
// a generated one if the spawn flag asks for it. "default" is used only when these leave nothing.
PhysPreset *ChoosePreset(const DynEntParse &p, const XModel *model)
{
    PhysPreset *preset = model ? (PhysPreset *)model->physPreset : nullptr;
    if (!p.physPreset.empty())
    {
        // A name that fails to load leaves the model's preset in place.
        if (PhysPreset *named = Phys_LoadPreset(p.physPreset.c_str(), Hunk_Alloc))
            preset = named;
    }
    if (p.spawnflags & DYNENT_SPAWNFLAG_GENERATED_PRESET)
    {
        if (preset)
            Com_PrintWarning(CON_CHANNEL_PHYSICS,
                             "WARNING: auto generating new PhysPreset for dynent [%.1f,%.1f,%.1f] with preset [%s]\n",
                             p.origin.x, p.origin.y, p.origin.z, preset->name);
        // The preset found so far is passed on only as the fallback for a full array.
        preset = GeneratedPreset(model, preset);
    }
    if (preset)
        return preset;
    preset = Phys_LoadPreset("default", Hunk_Alloc);
    if (model)
        Com_PrintError(CON_CHANNEL_PHYSICS,
                       "ERROR: no physics preset specified for the DynEntity at [%.1f,%.1f,%.1f] with xModel [%s]\n",
                       p.origin.x, p.origin.y, p.origin.z, model->name);
    else
        Com_PrintError(CON_CHANNEL_PHYSICS,
                       "ERROR: no physics preset specified for the DynEntity at [%.1f,%.1f,%.1f]\n", p.origin.x,
                       p.origin.y, p.origin.z);
    return preset;
}

XModel *FindModel(const std::string &name)
{
    // An empty name takes the same path as a failed load, so the caller never gets null and can
    // read the model at once.
    XModel *model = name.empty() ? nullptr : XModelLoad(name.c_str(), R_ModelAlloc, R_ModelAlloc);
    if (!model || XModelBad(model))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't find xmodel [%s] for Dyn Entity.\n", name.c_str());
    return model;
}

// State carried through the second walk. Definitions and targetnames are added in step, so
// targetnames[i] belongs to defs[i] until the sort.
struct EntityLoad
{
    DynEntDef *defs;
    std::vector<std::string> *targetnames;   // beside each definition, until the ids are known
    // Counts the map's entities only, not the extra slots allocated behind them.
    int capacity;
    int filled;
    std::vector<DynEntConstraintParse> *constraintParses;
    MapConstraint *constraints;
    int constraintCount;
};

// Turns one parsed block into a definition. The constraints must already be loaded, because the
// last step binds their ends to this entity.
void InitDefFromEntity(const DynEntParse &p, DynEntDef *def, EntityLoad *load)
{
    // The zeroes carry meaning: a null model marks a brush entity for the sort and the list split
    // later.
    memset(def, 0, sizeof(*def));
    // All names are checked before any of them is used to load something.
    CheckName("model", p.model);
    CheckName("physicsmodel", p.physicsModel);
    CheckName("destroyEfx", p.destroyEfx);
    CheckName("destroyPieces", p.destroyPieces);
    CheckName("physPreset", p.physPreset);
    def->type = ParseType(p.type);
    if (!p.model.empty() && p.model[0] == '*')
    {
        def->brushModel = InlineModel(p.model);
        def->contents = CM_InlineModelContents(def->brushModel);
    }
    else
    {
        def->model = FindModel(p.model);
        def->contents = def->model->contents;
        if (def->model->collLod < 0)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Dyn Entity xmodel [%s] has no collision LOD set.\n",
                      p.model.c_str());
    }
    // Only the "*n" form sets a number. InlineModel refuses 0, so a 0 left here cannot be mistaken
    // for a given model.
    if (!p.physicsModel.empty() && p.physicsModel[0] == '*')
        def->physicsBrushModel = InlineModel(p.physicsModel);
    if (!p.destroyEfx.empty())
    {
        def->destroyFx = FX_FindDynEntEffect(p.destroyEfx.c_str());
        if (!def->destroyFx)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't find fx [%s] for Dyn Entity.\n", p.destroyEfx.c_str());
    }
    if (!p.destroyPieces.empty())
    {
        def->destroyPieces = XModelPiecesLoad(p.destroyPieces.c_str());
        if (!def->destroyPieces)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't find pieces [%s] for Dyn Entity.\n",
                      p.destroyPieces.c_str());
    }
    // Types without physics keep a null preset.
    if (DynEnt_TypeHasPhysics(def->type))
        def->physPreset = ChoosePreset(p, def->model);
    def->targetname = DynEnt_InternName(p.targetname);
    def->origin = p.origin;
    Axis3 axis;
    AnglesToAxis(p.angles, axis);
    AxisToQuat(axis, def->rotation);
    def->centerOfMass = p.centerOfMass;
    def->health = p.health;
    // The generated-preset bit has done its work in ChoosePreset. The remaining spawn flags become
    // definition flags unchanged, so both sets must agree on their bit values.
    def->flags = p.spawnflags & ~DYNENT_SPAWNFLAG_GENERATED_PRESET;
    // The slots are single bytes, so memset can write the marker into each. It has to run before
    // the binding below, which is handed this array.
    memset(def->constraints, DYNENT_CONSTRAINT_NONE, sizeof(def->constraints));
    DynEnt_BindConstraintEnds(p.targetname, MAP_CONSTRAINT_ATTACH_DYNENT, axis, p.origin, load->constraintParses,
                              load->constraints, load->constraintCount, def->constraints);
}

void LoadOne(void *context, const char *const *keys, const char *const *values, int count)
{
    EntityLoad *load = (EntityLoad *)context;
    const char *classname = DynEnt_EntityValue(keys, values, count, "classname");
    // The capacity test keeps the walk out of the extra slots behind the map's own definitions.
    if (!classname || !DynEnt_IsDynEntClass(classname) || load->filled >= load->capacity)
        return;
    DynEntParse p = ParseBlock(keys, values, count);
    InitDefFromEntity(p, &load->defs[load->filled], load);
    load->targetnames->push_back(p.targetname);
    ++load->filled;
}

// Brush entities first by inline model, then model entities grouped by model.
bool SortsBefore(const DynEntDef &a, const DynEntDef &b)
{
    // True when exactly one of the two is a brush entity; that one goes first.
    if (!a.model != !b.model)
        return !a.model;
    if (!a.model)
        return a.brushModel < b.brushModel;
    // Two entities with the same model compare as equal, and the stable sort then keeps them in
    // map order.
    return strcmp(a.model->name, b.model->name) < 0;
}

// An empty array is null rather than a zero-sized block; the server code tests for that to skip a
// list.
template <typename T> T *AllocArray(int count)
{
    return count > 0 ? (T *)Hunk_AllocAlign(32, count * (int)sizeof(T)) : nullptr;
}
}   // namespace

bool DynEnt_IsDynEntClass(const char *classname)
{
    return !I_stricmp(classname, "dyn_brushmodel") || !I_stricmp(classname, "dyn_model");
}

bool DynEnt_IsConstraintClass(const char *classname)
{
    return !I_stricmp(classname, "dyn_pointconstraint") || !I_stricmp(classname, "dyn_hingeconstraint") ||
           !I_stricmp(classname, "rope");
}

// The first match wins, without regard to case. The result is the caller's own string, not a copy.
const char *DynEnt_EntityValue(const char *const *keys, const char *const *values, int count, const char *key)
{
    for (int i = 0; i < count; ++i)
        if (!I_stricmp(keys[i], key))
            return values[i];
    return nullptr;
}

int DynEnt_GeneratedPresetCount()
{
    return dynent_generatedCount;
}

// Loads in two walks: one counts, so each array can be allocated once at its size, and one fills.
// Sorting, the split into lists and the constraint ids follow, since each depends on the finished
// order.
void DynEnt_LoadEntities()
{
    DynEnt_CollectMapEntities();
    DynEntLists l = DynEnt_Lists();
    // Everything is reset before the first possible Com_Error, so a dropped load leaves no
    // pointers or counts of the previous level behind.
    memset(l.counts, 0, DYNENT_COUNT_SLOTS * sizeof(uint16_t));
    for (int k = 0; k < DYNENT_LIST_COUNT; ++k)
        l.defs[k] = nullptr, l.poses[k] = nullptr, l.clients[k] = nullptr, l.servers[k] = nullptr;
    for (int k = 0; k < 4; ++k)
        l.colls[k] = nullptr;
    *l.constraintCount = 0;
    *l.constraints = nullptr;
    dynent_generatedPresets = nullptr;
    dynent_generatedCount = dynent_generatedCapacity = 0;

    CountPass pass;
    CM_VisitMapEntities(CountOne, &pass);
    if (pass.dynEnts > DYNENT_MAX_MAP_ENTITIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Found [%d] Dyn Entities, Max is [%d]\n", pass.dynEnts,
                  DYNENT_MAX_MAP_ENTITIES);

    // The extra slots lie behind the map's entities, where they later extend the client model
    // list.
    DynEntDef *defs = AllocArray<DynEntDef>(pass.dynEnts + DYNENT_EXTRA_SLOTS);
    std::vector<DynEntConstraintParse> constraintParses;
    MapConstraint *constraints = AllocArray<MapConstraint>(pass.constraints);
    // Must come before the LoadOne walk, in which each definition looks for constraint ends
    // carrying its targetname.
    if (constraints)
        DynEnt_LoadConstraints(&constraintParses, constraints, pass.constraints);
    // One per entity is enough, since GeneratedPreset adds at most one on each call.
    dynent_generatedPresets = AllocArray<PhysPreset>(pass.dynEnts);
    dynent_generatedCapacity = pass.dynEnts;

    std::vector<std::string> targetnames;
    EntityLoad load = {defs, &targetnames, pass.dynEnts, 0, &constraintParses, constraints, pass.constraints};
    CM_VisitMapEntities(LoadOne, &load);
    int count = load.filled;

    // Sort through an order of indexes so each definition keeps its targetname text.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    // For a crate model, inline model 4 and a barrel model, in that order, the result is {1, 2,
    // 0}: the brush, then barrel before crate.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return SortsBefore(defs[a], defs[b]); });
    std::vector<DynEntDef> sorted(count);
    std::vector<std::string> sortedNames(count);
    for (int i = 0; i < count; ++i)
    {
        // Collected in scratch arrays, as moving definitions within defs would overwrite some that
        // are still to be read.
        sorted[i] = defs[order[i]];
        sortedNames[i] = targetnames[order[i]];
    }
    if (count)
        memcpy(defs, sorted.data(), count * sizeof(DynEntDef));

    int brushCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool isModel = defs[i].model != nullptr;
        // The list flag joins the spawn flags already stored, so it is added rather than assigned.
        defs[i].flags |= isModel ? DYNENT_DEF_IN_MODEL_LIST : DYNENT_DEF_IN_BRUSH_LIST;
        brushCount += isModel ? 0 : 1;
    }
    int modelCount = count - brushCount;
    l.defs[DYNENT_LIST_BRUSH] = brushCount ? defs : nullptr;
    // Both lists share one block. With 3 brushes and 5 models, the brushes are defs[0] to defs[2],
    // the models defs[3] to defs[7], and the extra slots carry on from model index 5.
    l.defs[DYNENT_LIST_MODEL] = defs + brushCount;
    l.counts[DYNENT_COUNT_MAP_MODELS] = (uint16_t)modelCount;
    // Only the client count takes in the extra slots; the server has copies of the map's own
    // entities alone.
    l.counts[DYNENT_COUNT_CLIENT_MODELS] = (uint16_t)(modelCount + DYNENT_EXTRA_SLOTS);
    l.counts[DYNENT_COUNT_BRUSHES] = (uint16_t)brushCount;
    l.counts[DYNENT_COUNT_SERVER_MODELS] = (uint16_t)modelCount;
    l.counts[DYNENT_COUNT_SERVER_BRUSHES] = (uint16_t)brushCount;
    // Marks the extra slots as bound to no constraint, since LoadOne never filled them.
    for (int i = count; i < count + DYNENT_EXTRA_SLOTS; ++i)
        memset(defs[i].constraints, DYNENT_CONSTRAINT_NONE, sizeof(defs[i].constraints));

    // Ends bound to a dynamic entity learn its id now that the lists are known.
    for (int i = 0; i < count; ++i)
    {
        for (uint8_t slot : defs[i].constraints)
        {
            if (slot == DYNENT_CONSTRAINT_NONE || slot >= pass.constraints)
                continue;
            // A slot tells only which constraint is bound, not which end, so both are compared by
            // name.
            for (int end = 0; end < 2; ++end)
            {
                MapConstraintEnd &e = constraints[slot].ends[end];
                // The kind is tested as well, so an end attached to something else under the same
                // name keeps its id. With 3 brushes, defs[4] gets the id of model 1.
                if (e.attachKind == MAP_CONSTRAINT_ATTACH_DYNENT &&
                    !I_stricmp(constraintParses[slot].endNames[end].c_str(), sortedNames[i].c_str()))
                    e.id = i < brushCount ? DynEnt_MakeId(DYNENT_LIST_BRUSH, (uint16_t)i)
                                          : DynEnt_MakeId(DYNENT_LIST_MODEL, (uint16_t)(i - brushCount));
            }
        }
    }
    if (constraints)
    {
        // Script entities have no definition to hold constraint slots, hence the null last
        // argument.
        for (const DynEntMapEntity &e : DynEnt_MapEntities(DYNENT_MAP_ENTITY_SCRIPT))
        {
            Axis3 axis;
            AnglesToAxis(e.angles, axis);
            DynEnt_BindConstraintEnds(e.targetname, MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY, axis, e.origin,
                                      &constraintParses, constraints, pass.constraints, nullptr);
        }
        // Runs after the ends on both dynamic and script entities have been bound.
        DynEnt_SetRopeLengths(constraintParses, constraints, pass.constraints);
    }
    *l.constraintCount = pass.constraints;
    *l.constraints = constraints;

    // The arrays below run parallel to the definitions: one index reaches an entity's definition,
    // pose, client, server and sector records. The client model arrays need room for the extra
    // slots too.
    int modelLength = modelCount + DYNENT_EXTRA_SLOTS;
    l.poses[DYNENT_LIST_MODEL] = AllocArray<DynEntPose>(modelLength);
    l.clients[DYNENT_LIST_MODEL] = AllocArray<DynEntClient>(modelLength);
    l.colls[0] = AllocArray<DynEntColl>(modelLength);
    l.poses[DYNENT_LIST_BRUSH] = AllocArray<DynEntPose>(brushCount);
    l.clients[DYNENT_LIST_BRUSH] = AllocArray<DynEntClient>(brushCount);
    l.colls[1] = AllocArray<DynEntColl>(brushCount);
    // The server arrays leave out the extra slots, matching the server counts above.
    // DynEntSv_InitEntities gives them their contents.
    l.servers[DYNENT_LIST_MODEL] = AllocArray<DynEntServer>(modelCount);
    l.colls[2] = AllocArray<DynEntColl>(modelCount);
    l.servers[DYNENT_LIST_BRUSH] = AllocArray<DynEntServer>(brushCount);
    l.colls[3] = AllocArray<DynEntColl>(brushCount);
}
