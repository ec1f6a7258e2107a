// The map's entity string: the collision map keeps the entities that the
// game spawns and drops the ones it turns into records of its own; the
// "misc_model" entities become the collidable static models.
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "collision/cm_local.h"
#include "renderer/renderer.h"

namespace
{
typedef std::vector<std::pair<std::string, std::string>> SpawnVars;

// Reads one quoted or bare token; false at the end of the text.
bool NextToken(const char *&p, std::string &token)
{
    while (*p && (unsigned char)*p <= ' ')
        ++p;
    if (!*p)
        return false;
    token.clear();
    if (*p == '"')
    {
        ++p;
        while (*p && *p != '"')
            token += *p++;
        if (*p != '"')
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadEntityString: unterminated text in map %s",
                      cm_clipMap.name);
        ++p;
        return true;
    }
    if (*p == '{' || *p == '}')
    {
        token = *p++;
        return true;
    }
    while (*p && (unsigned char)*p > ' ' && *p != '"' && *p != '{' && *p != '}')
        token += *p++;
    return true;
}

// What a walk over the entity text holds while it runs: the terminated copy
// it parses, the tokens, the block's pairs and what it gathers. A text the
// parse or a visitor refuses ends the walk with an error that runs no
// destructor of its frame, so each kind of walk keeps its own store here
// (the next walk of that kind takes it over) and empties it when it ends.
// A walk is not entered again from inside itself.
struct EntityWalk
{
    std::string source;
    std::string token, key, value;
    SpawnVars vars;
    std::string kept;
    std::vector<StaticModel> models;
    std::vector<const char *> keys, values;
};
EntityWalk loadWalk, staticModelWalk, visitWalk, countWalk;

// The walk's text: a terminated copy of length bytes at most.
const char *BeginWalk(EntityWalk &walk, const char *text, int length)
{
    walk.source.assign(text ? text : "", text ? strnlen(text, (size_t)length) : 0);
    return walk.source.c_str();
}

void EndWalk(EntityWalk &walk)
{
    walk = EntityWalk();
}

// One { } block into walk.vars; false at the end of the text.
bool ParseSpawnVars(const char *&p, EntityWalk &walk)
{
    SpawnVars &vars = walk.vars;
    vars.clear();
    std::string &token = walk.token;
    if (!NextToken(p, token))
        return false;
    if (token != "{")
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadEntityString: found %s when expecting { in map %s",
                  token.c_str(), cm_clipMap.name);
    for (;;)
    {
        std::string &key = walk.key, &value = walk.value;
        if (!NextToken(p, key))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadEntityString: EOF without closing brace in map %s",
                      cm_clipMap.name);
        if (key == "}")
            return true;
        if (!NextToken(p, value) || value == "}" || value == "{")
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadEntityString: closing brace without data in map %s",
                      cm_clipMap.name);
        vars.emplace_back(key.substr(0, 63), value.substr(0, 63));
    }
}

const char *Value(const SpawnVars &vars, const char *key)
{
    for (const auto &kv : vars)
        if (!I_strnicmp(kv.first.c_str(), key, 2147483647))
            return kv.second.c_str();
    return nullptr;
}

bool IsFilteredEntity(const SpawnVars &vars)
{
    static const char *const filtered[] = {
        "misc_model",         "misc_prefab",         "dyn_brushmodel",   "dyn_model",
        "dyn_pointconstraint", "dyn_distanceconstraint", "dyn_hingeconstraint", "reflection_probe",
        "info_corona",        "info_null",           "func_group",
    };
    const char *classname = Value(vars, "classname");
    if (!classname)
        return false;
    for (const char *name : filtered)
        if (!I_strnicmp(classname, name, 2147483647))
            return true;
    return !I_strnicmp(classname, "light", 2147483647) && !Value(vars, "pl#");
}

const char *rawEntities;
int rawEntityLength;
} // namespace

void CMod_LoadEntityString(const char *name)
{
    int length;
    const char *text = (const char *)Com_GetBspLump(39, 1, &length);
    MapEnts *ents = (MapEnts *)Hunk_AllocAlign(4, sizeof(MapEnts));
    char *nameCopy = (char *)Hunk_AllocAlign(1, (int)strlen(name) + 1);
    strcpy(nameCopy, name);
    ents->name = nameCopy;
    cm_clipMap.mapEnts = ents;
    // The lump need not be terminated; parse a terminated copy.
    EntityWalk &walk = loadWalk;
    const char *p = BeginWalk(walk, text, length);
    std::string &kept = walk.kept;
    kept.clear();
    const char *blockStart = p;
    while (ParseSpawnVars(p, walk))
    {
        if (!IsFilteredEntity(walk.vars))
            kept.append(blockStart, p);
        blockStart = p;
    }
    ents->numEntityChars = (int)kept.size() + 1;
    ents->entityString = (char *)Hunk_AllocAlign(1, ents->numEntityChars);
    memcpy(ents->entityString, kept.c_str(), kept.size() + 1);
    EndWalk(walk);
    rawEntities = text;
    rawEntityLength = text ? length : 0;
}

const char *CM_GetMapEntityString()
{
    return cm_clipMap.mapEnts ? cm_clipMap.mapEnts->entityString : nullptr;
}

// A static model's model from the model registry (its file; a map file is
// only read with fast files off). Null when it is missing.
static XModel *CM_RegisterStaticModel(const char *name)
{
    XModel *model = XModelLoad(name, R_ModelAlloc, R_ModelAlloc);
    return model && !XModelBad(model) ? model : nullptr;
}

void CM_LoadStaticModels()
{
    EntityWalk &walk = staticModelWalk;
    const char *p = BeginWalk(walk, rawEntities, rawEntityLength);
    const SpawnVars &vars = walk.vars;
    std::vector<StaticModel> &models = walk.models;
    models.clear();
    while (ParseSpawnVars(p, walk))
    {
        const char *classname = Value(vars, "classname");
        if (!classname || I_strnicmp(classname, "misc_model", 2147483647))
            continue;
        Vec3 origin = {0, 0, 0}, angles = {0, 0, 0};
        float scale = 1.0f;
        std::string model;
        for (const auto &kv : vars)
        {
            const char *key = kv.first.c_str(), *value = kv.second.c_str();
            if (!I_strnicmp(key, "model", 2147483647))
            {
                model = value;
                if (!I_strnicmp(value, "xmodel", 6) && (value[6] == '/' || value[6] == '\\'))
                    model = value + 7;
            }
            else if (!I_strnicmp(key, "origin", 2147483647))
                sscanf(value, "%f %f %f", &origin.x, &origin.y, &origin.z);
            else if (!I_strnicmp(key, "angles", 2147483647))
                sscanf(value, "%f %f %f", &angles.x, &angles.y, &angles.z);
            else if (!I_strnicmp(key, "modelscale", 2147483647))
                sscanf(value, "%f", &scale);
        }
        if (model.empty())
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Missing model name at %.0f %.0f %.0f", origin.x, origin.y,
                      origin.z);
        if (scale == 0.0f)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Static model [%s] has scale of 0.0", model.c_str());
        // The name comes from the map: it may not lead out of the model folder.
        if (Com_IsUnsafeContentName(model.c_str()))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Static model [%s] has a bad name in map %s", model.c_str(),
                      cm_clipMap.name);
        XModel *xmodel = CM_RegisterStaticModel(model.c_str());
        if (!xmodel)
            continue;
        StaticModel out;
        memset(&out, 0, sizeof(out));
        out.xmodel = xmodel;
        out.origin = origin;
        Axis3 axis;
        AnglesToAxis(angles, axis);
        // A world offset d becomes the model's point (forward . d, left . d, up . d) / scale.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out.invScaledAxis[i][j] = axis[j][i] / scale;
        float scaled[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                scaled[3 * i + j] = axis[i][j] * scale;
        // A model without collision surfaces has no bounds and is not kept.
        if (!XModelGetCollSurfBounds(scaled, &out.absmax, &out.absmin, xmodel))
            continue;
        for (int k = 0; k < 3; ++k)
        {
            out.absmin[k] += origin[k];
            out.absmax[k] += origin[k];
        }
        models.push_back(out);
    }
    cm_clipMap.numStaticModels = (int)models.size();
    cm_clipMap.staticModelList = nullptr;
    if (!models.empty())
    {
        cm_clipMap.staticModelList =
            (StaticModel *)Hunk_AllocAlign(4, (int)(sizeof(StaticModel) * models.size()));
        memcpy(cm_clipMap.staticModelList, models.data(), sizeof(StaticModel) * models.size());
    }
    EndWalk(walk);
}

void CM_VisitMapEntities(CM_MapEntityVisitor visit, void *context)
{
    EntityWalk &walk = visitWalk;
    const char *p = BeginWalk(walk, rawEntities, rawEntityLength);
    const SpawnVars &vars = walk.vars;
    std::vector<const char *> &keys = walk.keys, &values = walk.values;
    while (ParseSpawnVars(p, walk))
    {
        keys.clear();
        values.clear();
        for (const auto &kv : vars)
        {
            keys.push_back(kv.first.c_str());
            values.push_back(kv.second.c_str());
        }
        visit(context, keys.data(), values.data(), (int)vars.size());
    }
    EndWalk(walk);
}

int CMod_CountEntities(const char *const *classnames, int count)
{
    EntityWalk &walk = countWalk;
    const char *p = BeginWalk(walk, rawEntities, rawEntityLength);
    int found = 0;
    while (ParseSpawnVars(p, walk))
    {
        const char *classname = Value(walk.vars, "classname");
        for (int i = 0; classname && i < count; ++i)
            if (!I_strnicmp(classname, classnames[i], 2147483647))
                ++found;
    }
    EndWalk(walk);
    return found;
}
