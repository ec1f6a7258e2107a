// Buoyancy and water entry: before each step, awake objects in water get
// lift, water drag and the push of the moving surface, and ripple and splash;
// vehicles afloat are driven by their throttle and steering; kinematic bodies
// only splash as they enter. Included through physics/physics.h.
#pragma once

#include "physics/phys/phys_geom.h"
#include "physics/vt/vt_library.h"

struct PhysObj;

enum
{
    PHYS_WATER_STATE_MAX = 10,   // frames in water counted
    PHYS_CONTENTS_WATER = 0x20,
};

// Dynamic objects without a vehicle record.
void Phys_ObjBuoyancy(PhysObj *obj, VT_Body *body, float dt);
// Dynamic objects with a vehicle record: the box is the vehicle's buoyancy
// box in its own frame.
void Phys_VehicleBuoyancy(VT_Body *body, float dt, const float *boxMins, const float *boxMaxs);
// Kinematic bodies: only the splash as they enter.
void Phys_KinematicWaterEntry(VT_Body *body);

// The lift of the renderer's water under the shape (or of water brushes when
// the shape is above it); true while the object floats and is not sinking.
bool Phys_FloatInDynamicWater(float dt, phys_gjk_geom *shape, PhysObj *obj);
// The lift of the collision map's water brushes; true while not sinking.
bool Phys_FloatInWaterBrushes(phys_gjk_geom *shape, float dt, PhysObj *obj);

// (row0 . v, row1 . v, row2 . v): a world vector in the rows' frame.
void PhysMat44_InverseRotateVector(float *out, const VT_Transform m, const float *v);
