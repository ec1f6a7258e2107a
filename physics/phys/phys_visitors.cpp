// The visitor classes: their construction, lists and cached box query.
#include "physics/phys/phys_visitors.h"

#include <new>

void visitor_base_t::destroy(int flags)
{
    void *self = this;
    // What is left answers only to the root's table, so a stray call on a
    // destroyed visitor reaches none of its lists.
    new (self) visitor_base_t;
    if (flags & 1)
        ::operator delete(self);
}

colgeom_visitor_t::colgeom_visitor_t()
    : mins(), maxs(), sweepStart(), sweepEnd(), radius(0.0f), sweepDelta(), radius4(), contentsMask(0),
      checkStamp(nullptr)
{
    // Inverted bounds make CM_VisitorKeepsBox refuse any ordinary box, so the first query walks
    // the map.
    for (int axis = 0; axis < 3; ++axis)
    {
        mins[axis] = 1e38f;
        maxs[axis] = -1e38f;
    }
    sweepEnd[3] = 1.0f;
}

void colgeom_visitor_t::reset() {}

void colgeom_visitor_t::reserved() {}

bool CM_VisitorKeepsBox(const colgeom_visitor_t *visitor, const Vec3 &boxMins, const Vec3 &boxMaxs, int mask)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Both differences must be negative. With cached bounds 0 to 100, a box from 1 to 50 gives
        // -1 and -50 and passes this axis, while one from 0 to 50 gives 0 and forces a new walk.
        float below = visitor->mins[axis] - boxMins[axis];
        float above = boxMaxs[axis] - visitor->maxs[axis];
        if ((below > above ? below : above) >= 0.0f)
            return false;
    }
    // A narrower mask is refused too, as the lists could hold brushes it does not want.
    return mask == visitor->contentsMask;
}

void CM_EmptyInlineVisitor(colgeom_visitor_t *visitor, int *count)
{
    *count = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        visitor->mins[axis] = 1e38f;
        visitor->maxs[axis] = -1e38f;
    }
}

static_colgeom_visitor_t::static_colgeom_visitor_t() : nodeCount(0), nodes(), brushCount(0), brushes() {}

void static_colgeom_visitor_t::reset()
{
    nodeCount = 0;
    brushCount = 0;
}

void static_colgeom_visitor_t::visit_brush(const CollisionBrush *brush)
{
    if (brushCount >= COLGEOM_STATIC_BRUSHES)
        return;
    // A brush can be listed in several leaves and the partition stamps cover only terrain, so
    // repeats are searched for here.
    for (int i = 0; i < brushCount; ++i)
        if (brushes[i] == brush)
            return;
    brushes[brushCount++] = brush;
}

void static_colgeom_visitor_t::visit_tree_node(const CollisionAabbTree *node)
{
    // The partition stamps already keep a node from coming twice.
    if (nodeCount < COLGEOM_STATIC_NODES)
        nodes[nodeCount++] = node;
}

void static_colgeom_visitor_t::query_box(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, const Vec3 &extent)
{
    if (CM_VisitorKeepsBox(this, boxMins, boxMaxs, mask))
        return;
    // The walk only appends, so the lists are emptied first. It also stores the grown box for
    // later queries: a box from 0 to 10 with extent 5 still answers for one from 3 to 13.
    reset();
    Vec3 grownMins = {boxMins.x - extent.x, boxMins.y - extent.y, boxMins.z - extent.z};
    Vec3 grownMaxs = {boxMaxs.x + extent.x, boxMaxs.y + extent.y, boxMaxs.z + extent.z};
    CM_VisitBoxGeometry(grownMins, grownMaxs, mask, this);
}

template class colgeom_visitor_inlined_t<200>;
template class colgeom_visitor_inlined_t<500>;

void CM_InitGeomVisitor(colgeom_visitor_inlined_t<200> *visitor)
{
    // Builds the object in the caller's storage and runs no destructor on what was there, so the
    // same call also resets a used record.
    new (visitor) colgeom_visitor_inlined_t<200>();
}
