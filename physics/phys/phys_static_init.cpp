// Start-up state of the physics module, given before WinMain: the object
// pools start with empty lists, and at process exit their live lists are
// emptied again.
#include "physics/physics.h"

// Referred to by the physics services so that this file is always linked.
int phys_staticInitAnchor;

namespace
{
struct PhysStaticInit
{
    PhysStaticInit() { Phys_InitObjectPools(); }
    ~PhysStaticInit() { Phys_ReleaseObjectPools(); }
};

PhysStaticInit phys_staticInit;
} // namespace
