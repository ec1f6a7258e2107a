// The entities of dynamic props, their joints and ropes: their keys, and
// the statements of the map description that write them.
#include <string.h>
#include <strings.h>

#include <utility>

#include "tools/mapwriter/mapwriter.h"

namespace mapwriter
{
namespace
{
// Ties an entity class to the statement word that writes it. The keys array has no stored length,
// so it must end in nullptr.
struct ClassKeys
{
    const char *classname;
    const char *statement;
    const char *const *keys;
};

const char *const PROP_KEYS[] = {"classname",     "type",       "model",      "physicsmodel", "destroyEfx",
                                 "destroyPieces", "origin",     "angles",     "centerofmass", "health",
                                 "physPreset",    "targetname", "spawnflags", nullptr};
// Shared by the two constraint classes and by the rope, so a key added here is taken by all three.
const char *const CONSTRAINT_KEYS[] = {"classname",    "targetname",  "target",    "target2",    "origin",   "angles",
                                       "health",       "min_angle",   "max_angle", "damp",       "length",   "distance",
                                       "length_scale", "force_scale", "width",     "spawnflags", "material", nullptr};
const char *const INFO_NULL_KEYS[] = {"classname", "targetname", "target", "target2", "origin", "angles", nullptr};
const char *const SCRIPT_ENTITY_KEYS[] = {"classname", "targetname", "origin", "angles", "model", nullptr};

const ClassKeys CLASSES[] = {
    {"dyn_model", "dynmodel", PROP_KEYS},
    {"dyn_brushmodel", "dynbrushmodel", PROP_KEYS},
    {"dyn_pointconstraint", "pointconstraint", CONSTRAINT_KEYS},
    {"dyn_hingeconstraint", "hingeconstraint", CONSTRAINT_KEYS},
    {"rope", "rope", CONSTRAINT_KEYS},
    {"info_null", "infonull", INFO_NULL_KEYS},
    {"script_model", "scriptmodel", SCRIPT_ENTITY_KEYS},
};

// Class names match in any letter case. The result points into the static table, and is nullptr
// for an unknown class.
const ClassKeys *ClassOf(const std::string &classname)
{
    for (const ClassKeys &c : CLASSES)
        if (!strcasecmp(c.classname, classname.c_str()))
            return &c;
    return nullptr;
}

// Nothing is escaped here; DynamicEntityText refuses keys and values that hold a quote before it
// calls this.
std::string Quote(const std::string &text)
{
    return "\"" + text + "\"";
}
}   // namespace

bool IsDynamicEntityClass(const std::string &classname)
{
    return ClassOf(classname) != nullptr;
}

bool DynamicEntityTakesKey(const std::string &classname, const std::string &key)
{
    const ClassKeys *c = ClassOf(classname);
    // For an unknown class c is null and the loop ends at once, so such a class takes no key.
    for (int i = 0; c && c->keys[i]; ++i)
        if (!strcasecmp(c->keys[i], key.c_str()))
            return true;
    return false;
}

bool DynamicEntityText(const EntityDesc &entity, std::string *text, std::string *error)
{
    if (!IsDynamicEntityClass(entity.classname))
    {
        *error = "'" + entity.classname + "' is not an entity of dynamic props";
        return false;
    }
    // The entity is gathered in a local block, so *text stays as it was when a later key is
    // refused.
    std::string block = "{\n\"classname\" " + Quote(entity.classname) + "\n";
    for (const auto &kv : entity.keys)
    {
        // Every key list contains "classname", but the block already opens with it, so a second
        // one is refused here.
        if (!DynamicEntityTakesKey(entity.classname, kv.first) || !strcasecmp(kv.first.c_str(), "classname"))
        {
            *error = "'" + entity.classname + "' takes no key '" + kv.first + "'";
            return false;
        }
        if (kv.first.find('"') != std::string::npos || kv.second.find('"') != std::string::npos)
        {
            *error = "an entity key or value holds a quote";
            return false;
        }
        block += Quote(kv.first) + " " + Quote(kv.second) + "\n";
    }
    *text += block + "}\n";
    return true;
}

// The return value tells whether the first word is one of these statements, and *ok whether it was
// well formed. A lone "dynmodel" returns true with *ok false.
bool ParseDynamicEntityStatement(const std::vector<std::string> &words, std::string *entities, bool *ok,
                                 std::string *error)
{
    *ok = true;
    if (words.empty())
        return false;
    const ClassKeys *c = nullptr;
    // Statement words must match in exact case, unlike class names.
    for (const ClassKeys &k : CLASSES)
        if (words[0] == k.statement)
            c = &k;
    if (!c)
        return false;
    EntityDesc entity;
    entity.classname = c->classname;
    size_t at = 1;
    // Props are recognised by the address of their key list, so a new prop class has to share
    // PROP_KEYS.
    bool isProp = c->keys == PROP_KEYS;
    if (isProp)
    {
        if (words.size() < 2)
        {
            *ok = false;
            *error = words[0] + " takes a model, then keys and values";
            return true;
        }
        bool brush = !strcmp(c->classname, "dyn_brushmodel");
        // "dynbrushmodel 3" gives the model "*3", and "dynmodel crate" gives "xmodel/crate".
        entity.keys.emplace_back("model", brush ? "*" + words[1] : "xmodel/" + words[1]);
        at = 2;
    }
    // The subtraction cannot wrap, since words holds at least at entries here. For dynmodel,
    // crate, health, 50 it is 4 - 2 = 2, one pair.
    if ((words.size() - at) % 2)
    {
        *ok = false;
        *error = words[0] + " takes keys and values in pairs";
        return true;
    }
    for (; at < words.size(); at += 2)
        entity.keys.emplace_back(words[at], words[at + 1]);
    *ok = DynamicEntityText(entity, entities, error);
    return true;
}
}   // namespace mapwriter
