// What the seat, rider and use files share.
#pragma once

#include "core/core.h"

struct GameEntity;
struct Vehicle;
struct VehicleInfo;

const VehicleInfo &VEH_InfoOf(const Vehicle *veh);
// The world matrix of one of the vehicle's bones; false for a missing bone (-1).
bool VEH_WorldBone(GameEntity *vehicle, int bone, Matrix43 *out);
