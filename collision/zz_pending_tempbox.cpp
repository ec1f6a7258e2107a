// Stand-in for the thread's temporary box model until the box traces land:
// only the handle, which the links need.
#include "collision/cm_local.h"
unsigned CM_TempBoxModel(const Vec3 &, const Vec3 &, int)
{
    return 16383;
}
