// Stand-in for the target list's attack-mode flag until the target list exists: no entity is an attack-mode target.
#include "game/g_targets.h"

int Target_GetAttackModeFlag(const GameEntity *)
{
    return 0;
}
