// The physics joints of the map's constraints between dynamic entities, the
// world and script entities: made when a prop's physics object is made,
// released when the prop's damage passes the joint's break health.
// Included through physics/physics.h.
#pragma once

struct DynEntDef;
struct DynEntClient;

// Makes the joints of the entity's constraint slots that have none yet,
// waking each partner prop whose physics object is missing.
void DynEnt_CreateConstraints(DynEntDef *def);
// Releases the joints whose break health the entity's damage passes.
void DynEntCl_BreakConstraints(DynEntClient *client, DynEntDef *def);
