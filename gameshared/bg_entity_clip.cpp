// Which entities the server's entity trace tests against their models rather
// than their boxes.
#include "gameshared/bg_misc.h"

namespace
{
constexpr int SOLID_BMODEL = 0xffffff;   // the packed box of a brush-model entity
}

bool BG_EntityClipsWithModel(const EntityState *es)
{
    if (es->eType == ET_VEHICLE || es->eType == ET_VEHICLE_CORPSE)
        return true;
    if (es->solid == SOLID_BMODEL)
        return false;
    return es->eType != ET_ACTOR && es->eType != ET_PLAYER;
}
