// Map entities that take their shape from one of the map's inline (brush)
// models: the model's index comes from the entity string, so it is checked
// against the loaded map before it is used.
#include "collision/collision.h"
#include "game/game.h"
#include "server/server.h"

bool SV_SetBrushModel(GameEntity *ent)
{
    const int index = ent->s.index;
    if (index <= 0 || index >= CM_NumInlineModels())
        return false;
    float mins[3], maxs[3];
    CM_ModelBounds((unsigned)index, mins, maxs);
    ent->mins = {mins[0], mins[1], mins[2]};
    ent->maxs = {maxs[0], maxs[1], maxs[2]};
    ent->bmodel = 1;
    ent->contents = CM_InlineModelContents((unsigned)index);
    SV_LinkEntity(ent);
    return true;
}
