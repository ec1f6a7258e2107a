// Packed animations as zone assets: the "xanim" record description the zone
// writer takes, filled from a packed animation.
#pragma once

#include "tools/animwriter/animwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace aw
{
// The description's texts point into name and packed, which must outlive it.
ZwXAnimDesc ZoneDesc(const char *name, const Packed &packed);

// The zone writer's hook for "xanim <name> <description file>" lines: the
// description packed and added to the zone (the packed records are kept for
// the life of the program).
bool AddDescribedXAnim(ZwZone *zone, const char *name, const std::string &text, std::string *error);
} // namespace aw
