// World geometry visitors: objects that receive every collision brush and
// every terrain leaf of the collision map that a box, or a swept sphere,
// touches. What a visitor keeps of them is its class's business.
#pragma once

#include "collision/collision.h"
#include "core/core.h"

// The query's copy of the calling thread's trace stamp and partition stamps.
struct ColgeomCheckStamp
{
    int traceCount;
    int *partitionTraceCounts;
};

class visitor_base_t
{
public:
    // Leaves the object with this class's operation table; with bit 0 of
    // flags set, also frees it (an object made with new).
    virtual void destroy(int flags);
};

class colgeom_visitor_t : public visitor_base_t
{
public:
    virtual void reset();
    virtual void reserved();
    virtual void visit_brush(const CollisionBrush *brush) = 0;
    virtual void visit_tree_node(const CollisionAabbTree *node) = 0;
    // The cached box query: a box strictly inside the last grown box with the
    // same mask keeps the lists; any other walks the map again over the box
    // grown by extent on each axis.
    virtual void query_box(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, const Vec3 &extent) = 0;

    // Vectors are groups of four floats; the fourth is a fraction or unused.
    float mins[4];   // the box of the last query (a sweep's: around start and end)
    float maxs[4];
    float sweepStart[4];   // fraction 0
    float sweepEnd[4];     // fraction 1
    float radius;
    float sweepDelta[4];                   // end - start
    float radius4[4];                      // the radius in every slot
    int contentsMask;                      // brushes and trees sharing no bit with it are passed over
    const ColgeomCheckStamp *checkStamp;   // during a query only; null otherwise

protected:
    colgeom_visitor_t();
};
static_assert(sizeof(colgeom_visitor_t) == 112, "colgeom_visitor_t layout");

enum
{
    COLGEOM_STATIC_BRUSHES = 512,
    COLGEOM_STATIC_NODES = 512,
};

// The physics query's visitor: separate lists of brushes (each once) and
// terrain nodes; what does not fit is dropped.
class static_colgeom_visitor_t : public colgeom_visitor_t
{
public:
    static_colgeom_visitor_t();
    void reset() override;
    void visit_brush(const CollisionBrush *brush) override;
    void visit_tree_node(const CollisionAabbTree *node) override;
    void query_box(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, const Vec3 &extent) override;

    int nodeCount;
    const CollisionAabbTree *nodes[COLGEOM_STATIC_NODES];
    int brushCount;
    const CollisionBrush *brushes[COLGEOM_STATIC_BRUSHES];
};
static_assert(sizeof(static_colgeom_visitor_t) == 112 + 4 + 4 * 512 + 4 + 4 * 512, "static visitor layout");

// One list of {kind, reference} (kind 1 a brush, 0 a terrain node) of a fixed
// capacity, in the form the brush-list traces take. A brush in several
// leaves is listed once per leaf; what does not fit is dropped.
template <int N> class colgeom_visitor_inlined_t : public colgeom_visitor_t
{
public:
    colgeom_visitor_inlined_t() : count(0), entries() {}
    void visit_brush(const CollisionBrush *brush) override
    {
        if (count < N)
        {
            entries[count].isBrush = 1;
            entries[count++].brush = brush;
        }
    }
    void visit_tree_node(const CollisionAabbTree *node) override
    {
        if (count < N)
        {
            entries[count].isBrush = 0;
            entries[count++].tree = node;
        }
    }
    void query_box(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, const Vec3 &extent) override;

    int count;
    TraceGeometryEntry entries[N];
};
static_assert(sizeof(colgeom_visitor_inlined_t<200>) == 112 + 4 + 8 * 200, "inline visitor layout");
static_assert(sizeof(colgeom_visitor_inlined_t<500>) == 112 + 4 + 8 * 500, "inline visitor layout");

// Stores the box and mask in the visitor and hands it every brush and terrain
// leaf the box touches (faces that meet count). The lists are not emptied.
void CM_VisitBoxGeometry(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, colgeom_visitor_t *visitor);

// True when the box lies strictly inside the visitor's cached box and the
// mask is its mask: the lists already hold the answer.
bool CM_VisitorKeepsBox(const colgeom_visitor_t *visitor, const Vec3 &boxMins, const Vec3 &boxMaxs, int mask);
// The inline visitor's emptying before a new walk: no entries, empty bounds.
void CM_EmptyInlineVisitor(colgeom_visitor_t *visitor, int *count);

template <int N>
void colgeom_visitor_inlined_t<N>::query_box(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, const Vec3 &extent)
{
    if (CM_VisitorKeepsBox(this, boxMins, boxMaxs, mask))
        return;
    CM_EmptyInlineVisitor(this, &count);
    Vec3 grownMins = {boxMins.x - extent.x, boxMins.y - extent.y, boxMins.z - extent.z};
    Vec3 grownMaxs = {boxMaxs.x + extent.x, boxMaxs.y + extent.y, boxMaxs.z + extent.z};
    CM_VisitBoxGeometry(grownMins, grownMaxs, mask, this);
}

extern template class colgeom_visitor_inlined_t<200>;
extern template class colgeom_visitor_inlined_t<500>;

// The records other subsystems embed start (and are reset) with their class
// table, empty bounds (mins 1e38, maxs -1e38) and no entries.
void CM_InitGeomVisitor(colgeom_visitor_inlined_t<200> *visitor);

// The same for the sphere of the visitor's radius moving from its sweep start
// to its sweep end, with its mask; the caller sets those four.
void CM_VisitCapsuleGeometry(colgeom_visitor_t *visitor);

// The walks the two queries are made of.
struct CollisionLeaf;
bool CM_CapsuleTouchesBox(const colgeom_visitor_t *visitor, const Vec3 &boxMins, const Vec3 &boxMaxs);
void CM_VisitLeafBrushNodeBox(colgeom_visitor_t *visitor, int node);
void CM_VisitLeafAabbTreesBox(colgeom_visitor_t *visitor, const CollisionLeaf *leaf);
void CM_VisitAabbTreeBox(colgeom_visitor_t *visitor, const CollisionAabbTree *tree);
void CM_VisitLeafBrushesCapsule(colgeom_visitor_t *visitor, const CollisionLeaf *leaf);
void CM_VisitLeafBrushNodeCapsule(colgeom_visitor_t *visitor, int node, const Vec4 &p1, const Vec4 &p2);
void CM_VisitLeafAabbTreesCapsule(colgeom_visitor_t *visitor, const CollisionLeaf *leaf);
void CM_VisitAabbTreeCapsule(colgeom_visitor_t *visitor, const CollisionAabbTree *tree);
