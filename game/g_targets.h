// What other game code reads of the target list.
#pragma once

struct GameEntity;

// Flag 0x1 of the entity's target record (an attack-mode target); 0 for none
// or an entity not in the list.
int Target_GetAttackModeFlag(const GameEntity *ent);
