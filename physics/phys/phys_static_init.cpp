// Start-up state of the physics module, given before WinMain: the object
// pools start with empty lists, the rigid-body library has its host, and at
// process exit the pools' live lists are emptied again.
#include "physics/physics.h"

// Referred to by the physics services so that this file is always linked.
int phys_staticInitAnchor;

namespace
{
struct PhysStaticInit
{
    PhysStaticInit()
    {
        Phys_InitObjectPools();
        Physics_SetLibraryHost();
    }
    ~PhysStaticInit() { Phys_ReleaseObjectPools(); }
};

PhysStaticInit phys_staticInit;
} // namespace
