// Packed animations as zone assets: the "xanim" record description the zone
// writer takes, filled from a packed animation.
#pragma once

#include "tools/animwriter/animwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace aw
{
// The description's texts point into name and packed, which must outlive it.
ZwXAnimDesc ZoneDesc(const char *name, const Packed &packed);
} // namespace aw
