// The class names of game entities, as the physics code reads them, until
// the game entities keep their own.
#include "game/game.h"

namespace
{
// Stand-in until the game entities carry their own fields: class names by entity number.
uint16_t g_entityClassNames[1024];
} // namespace

uint16_t G_GetEntityClassName(const GameEntity *ent)
{
    if (!ent || ent->s.number < 0 || ent->s.number >= (int)(sizeof(g_entityClassNames) / sizeof(g_entityClassNames[0])))
        return 0;
    return g_entityClassNames[ent->s.number];
}

void G_SetEntityClassName(int entnum, uint16_t classname)
{
    if (entnum >= 0 && entnum < (int)(sizeof(g_entityClassNames) / sizeof(g_entityClassNames[0])))
        g_entityClassNames[entnum] = classname;
}
