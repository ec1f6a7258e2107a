// The level's draw-compass-friendlies switch, set by level scripts.
#include "ai/ai.h"

namespace
{
int s_drawCompassFriendlies;
}   // namespace

void Actor_SetDrawCompassFriendlies(int value)
{
    s_drawCompassFriendlies = value;
}

int Actor_GetDrawCompassFriendlies()
{
    return s_drawCompassFriendlies;
}
