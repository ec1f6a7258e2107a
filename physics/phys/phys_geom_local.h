// Internals of the collision shapes: the pooled records and the one test
// every gathered contact candidate goes through.
#pragma once

#include "physics/physics.h"

// Fills the common fields of a new shape (the class table is set by the
// allocation) and marks where it came from.
void Phys_InitGeomCommon(phys_gjk_geom *geom, uint32_t userData, int surfaceType, int temporary);

// Tests one candidate point (owner's frame) against the set's depth and
// angle tolerances and appends it as a feature point when it passes. A point
// is written only while the scratch keeps room for it and for what the
// contact builder carves behind the points: every point's list entries and
// the builder's fixed share (VT_GATHER_RESERVED_BYTES); false when it was
// dropped for want of room.
bool Phys_GatherTestPoint(VT_FeatureSet *set, const float *point);

// Bytes of scratch one gathered point takes in all: its record and its list
// entries.
enum
{
    PHYS_GATHER_BYTES_PER_POINT = (int)(sizeof(VT_FeaturePoint) + VT_GATHER_LIST_BYTES_PER_POINT),
};

// A pooled shape is its class record followed by the pool's two links.
template <typename Geom> constexpr uint32_t PhysPooledGeomBytes()
{
    return (uint32_t)(sizeof(Geom) + sizeof(PhysPoolLinks));
}

template <typename Geom> inline PhysPoolLinks *PhysPooledGeomLinks(Geom *geom)
{
    return (PhysPoolLinks *)((char *)geom + sizeof(Geom));
}

template <typename Geom> inline Geom *PhysPooledGeomOf(PhysPoolLinks *links)
{
    return (Geom *)((char *)links - sizeof(Geom));
}
