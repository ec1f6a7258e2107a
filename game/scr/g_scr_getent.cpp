// The builtins that find map entities by the value of a string field:
// getent (one entity) and getentarray (all of them, or every entity).
#include <stdio.h>
#include <string.h>

#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

ScrStringId EntityString(const GameEntity &ent, int ofs)
{
    ScrStringId id;
    memcpy(&id, reinterpret_cast<const uint8_t *>(&ent) + ofs, sizeof(id));
    return id;
}

// The generic entity field a key names (argument 2): its row, or -1 when
// getent's key names no field (getentarray's is an error). A field of
// another table and a field that is no script string are errors against
// the key.
int GenericStringField(bool array)
{
    const ScrStringId keyId = Scr_GetConstLowercaseString(kInst, 1);
    const char *key = Scr_StringFromId(keyId, kInst);
    const int field = Scr_FindClassField(key, kInst, 0);
    char message[1100];
    if (field < 0)
    {
        if (!array)
            return -1;
        snprintf(message, sizeof(message), "key '%s' does not internally belong to entities", key);
        Scr_ParamError(1, kInst, message);
    }
    if ((field & GFIELD_CLASS_MASK) || field >= GENTITY_FIELD_COUNT)
    {
        if (array)
            snprintf(message, sizeof(message), "key '%s' does not internally belong to generic entities", key);
        else
            snprintf(message, sizeof(message), "key does not internally belong to generic entities");
        Scr_ParamError(1, kInst, message);
    }
    if (g_entityFields[field].type != GFT_STRING)
        Scr_ParamError(1, kInst, "key is not internally a string");
    return field;
}
}   // namespace

void GScr_GetEnt()
{
    if (Scr_GetNumParam(kInst) != 2)
        Scr_ReportError(kInst, "illegal call to getent()\n");
    const ScrStringId value = Scr_GetConstString(kInst, 0);
    const int field = GenericStringField(false);
    if (field < 0)
        return;
    const int ofs = g_entityFields[field].ofs;
    const bool players = !strcmp(Scr_StringFromId(value, kInst), "player");
    GameEntity *found = nullptr;
    bool reported = false;
    for (int i = 0; i < level.num_entities; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || EntityString(*ent, ofs) != value)
            continue;
        if (found && players)
        {
            found = ent;
            break;
        }
        if (found && !reported)
        {
            Scr_ReportError(kInst, "getent used with more than one entity");
            reported = true;
        }
        found = ent;
    }
    if (found)
        Scr_AddEntity(found);
}

void GScr_GetEntArray()
{
    if (Scr_GetNumParam(kInst) == 0)
    {
        Scr_MakeArray(kInst);
        for (int i = 0; i < level.num_entities; ++i)
        {
            if (!g_entities[i].inUse)
                continue;
            Scr_AddEntity(&g_entities[i]);
            Scr_AddArrayElement(kInst);
        }
        return;
    }
    const ScrStringId value = Scr_GetConstString(kInst, 0);
    const int field = GenericStringField(true);
    const int ofs = g_entityFields[field].ofs;
    Scr_MakeArray(kInst);
    for (int i = 0; i < level.num_entities; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || EntityString(*ent, ofs) != value)
            continue;
        Scr_AddEntity(ent);
        Scr_AddArrayElement(kInst);
    }
}
