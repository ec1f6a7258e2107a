// The host's contact responses per pair of materials.
#include "physics/vt/vt_pair_response.h"

#include "physics/vt/vt_collision_local.h"

namespace
{
// Finds the one slot shared by (a, b) and (b, a), so setting and reading agree in either order.
VT_PairResponse *Entry(int a, int b)
{
    if (a < b)
    {
        int t = a;
        a = b;
        b = t;
    }
    // After the swap b is the smaller, so this one test rejects a negative in either place.
    if (!vt_collision || b < 0)
        return nullptr;
    // Materials 1 and 3 become a = 3, b = 1, index 6 + 1 = 7.
    int index = a * (a + 1) / 2 + b;
    if (index >= VT_PAIR_RESPONSE_COUNT)
        return nullptr;
    return &vt_collision->pairResponse[index];
}
}   // namespace

void VT_SetPairResponse(int a, int b, float friction, float bounce, int value, uint8_t flag)
{
    VT_PairResponse *entry = Entry(a, b);
    if (!entry)
        return;
    entry->friction = friction;
    entry->bounce = bounce;
    entry->value = value;
    entry->flag = flag;
}

const VT_PairResponse *VT_GetPairResponse(int a, int b)
{
    return Entry(a, b);
}
