// The player animation types of "mp/playeranimtypes.txt", which weapons and
// the player animation script share.
#include "gameshared/bg_weapons_local.h"

PlayerAnimTypes bg_playerAnimTypes;

void BG_LoadPlayerAnimTypes()
{
    // WEAPON_STUB
}

void BG_InitPlayerAnimTypeKeywords()
{
    // WEAPON_STUB
}
