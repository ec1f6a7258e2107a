// Moving game objects between the game and the script stack: entities as
// arguments and results, notifies to an entity's script object, and the end
// of a hud element's script object.
#include "game/g_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int SCR_CLASS_ENTITY_OBJECT = 0;
const int SCR_CLASS_HUDELEM_OBJECT = 1;
}   // namespace

bool G_GetClassObjectParam(unsigned index, int classNum, ScrEntRef *out)
{
    if (Scr_GetType(kInst, index) != SCR_TYPE_OBJECT || Scr_GetObjectTypeOfParam(kInst, index) != SCR_TYPE_ENTITY)
        return false;
    Scr_GetEntityRef(kInst, index, out);
    return out->classnum == classNum;
}

void Scr_AddEntity(GameEntity *ent)
{
    Scr_AddObject(kInst, Scr_GetEntityObject(ent->s.number, kInst, SCR_CLASS_ENTITY_OBJECT, 0));
}

GameEntity *Scr_GetEntity(unsigned index)
{
    ScrEntRef ref;
    if (!G_GetClassObjectParam(index, SCR_CLASS_ENTITY_OBJECT, &ref) || ref.entnum >= MAX_GENTITIES)
    {
        Scr_ParamError(index, kInst, "not an entity");
        return nullptr;   // only while a notify runs, where errors do not leave
    }
    return &g_entities[ref.entnum];
}

GameEntity *Scr_GetEntityOrNull()
{
    if (Scr_GetType(kInst, 0) == SCR_TYPE_UNDEFINED)
        return nullptr;
    ScrEntRef ref;
    Scr_GetEntityRef(kInst, 0, &ref);
    if (ref.classnum != SCR_CLASS_ENTITY_OBJECT || ref.entnum >= MAX_GENTITIES)
        return nullptr;
    return &g_entities[ref.entnum];
}

void Scr_Notify(GameEntity *ent, uint16_t notify, unsigned paramCount)
{
    Scr_NotifyEntity(kInst, ent->s.number, SCR_CLASS_ENTITY_OBJECT, notify, paramCount);
}

void HudElem_Free(GameHudElem *hud)
{
    const int index = HudElem_IndexOf(hud);
    if (index < 0)
        return;
    Scr_NotifyEntity(kInst, index, SCR_CLASS_HUDELEM_OBJECT, scr_const.death, 0);
    HudElem_ReleaseStringFields(hud);
    Scr_RemoveEntityObject(SCR_CLASS_HUDELEM_OBJECT, index, kInst);
}
