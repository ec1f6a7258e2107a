// A collision shape as the rigid-body library asks it: the host's shape
// classes derive from this one and answer its operations; the distance
// search, the contact builder and the broad phase call nothing else of a
// shape. Included through physics/vt/vt_library.h.
//
// Points and directions are in the shape's own frame unless said otherwise;
// vectors are kept as 16-byte groups of four floats (the fourth unused).
#pragma once

struct VT_FeatureSet;

struct VT_Shape
{
    // Slot order is fixed: a host class's own operations follow these.

    // The farthest point along the direction.
    virtual void support(const float *direction, float *out) const = 0;   // 0
    // A point inside, where the distance search starts.
    virtual void center(float *out) const = 0;   // 1
    // The candidate contact points of the face nearest the set's reference
    // point and gather direction, appended to the set.
    virtual void gather_contact_points(VT_FeatureSet *set) const = 0;   // 2
    // The rounding every support point is grown by.
    virtual float get_margin() const = 0;        // 3
    virtual void set_margin(float margin) = 0;   // 4
    // The bounds of the shape placed by the transform (rotation rows then
    // translation row), in the transform's frame.
    virtual void get_world_bounds(const float (*transform)[4], float *mins, float *maxs) = 0;   // 5
    // A ray from start along direction, up to fraction of it: on a hit
    // before fraction, the fraction it hit at and the surface's normal.
    virtual bool raycast(const float *start, const float *direction, float fraction, float *outFraction,
                         float *outNormal) const = 0;   // 6

protected:
    ~VT_Shape() = default;
};
