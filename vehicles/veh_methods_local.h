// What the vehicle method files share.
#pragma once

#include "game/game.h"

// The vehicle a vehicle method is called on: an object that is not an entity
// (a number above 0xffff) is the script error "not an entity"; an entity
// without a script vehicle is VEH_GetVehicleEntity's error. Null after an
// error (the error normally leaves the method; inside a notify it returns).
GameEntity *VEH_MethodVehicle(scr_entref_t entref);
