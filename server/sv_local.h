// Internals of the server world shared by the files of the server folder.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "server/server.h"

// Leaves of the world under a box, in the order the tree walk meets them.
struct SvLeafList
{
    int count;
    bool overflowed;            // more leaves than the list holds
    int lastLeaf;               // the last leaf with a cluster the walk reached, -1 for none
};
void SV_ListLeaves(const Vec3 &mins, const Vec3 &maxs, uint16_t *list, int maxCount, SvLeafList *out);
