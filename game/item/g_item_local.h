// What the item files share: an item's model, bounds and ammunition.
#pragma once

struct GameEntity;

// eType, index, slot 0, the world model of the variant, bounds and contents.
void Item_SetupWeaponEntity(GameEntity *ent, int itemIndex);
// The ammunition of an item nobody carried: a random amount between the
// weapon's drop minimum and maximum, for the weapon and (without a shared
// ammunition cap) its alternate weapon.
void Item_SetRandomAmmo(GameEntity *ent, int weapon);
// The ammunition of a map item with "count": that many rounds, at most the
// weapon's maximum.
void Item_SetAmmoFromCount(GameEntity *ent, int weapon, int count);
// The shared game generator's [-1, 1).
float Item_CRandom();
