// Where the pointer fields of a built zone went: for every pointer field the
// walk filled, its place in the inflated stream, how it was filled and what
// it names. Valid after a successful ZW_BuildStream of the zone, and only for
// tests that damage one field of a good zone: the writer itself never needs
// it, so it stays out of zonewriter.h.
#pragma once

#include <stdint.h>

#include <vector>

#include "tools/zonewriter/zonewriter.h"

enum ZwFieldFill
{
    ZW_FILL_FOLLOWS,    // rules 1 and 2: the data follows (-1 or another marker)
    ZW_FILL_TEXT,       // rule 3: -1, the text follows
    ZW_FILL_REF,        // a stream reference of data written earlier
    ZW_FILL_ASSET,      // rule 4: -1 or -2, the asset follows
    ZW_FILL_ALIAS_REF,  // a stream reference of an earlier alias slot
    ZW_FILL_NULL,       // 0
};

struct ZwFieldOffset
{
    ZwFieldFill fill;
    ZwRec record;           // the node that holds the field, at base 0
    uint32_t offset;        // of the field in that node
    uint32_t streamOffset;  // of the field's 4 bytes in the inflated stream
    int block;              // where the field's record landed
    uint32_t blockOffset;   // of the field in that block
    ZwRec target;           // what the field names (the child, the view, the asset)
};

// The bytes of one node in the inflated stream.
struct ZwStreamSpan
{
    ZwRec record;           // the node, at base 0
    uint32_t streamOffset;
    uint32_t size;
    int block;
};

// Every pointer field of every node that has bytes in the stream, in stream
// order. Fields of block-1 and deferred data have none and are left out.
std::vector<ZwFieldOffset> ZW_FieldOffsets(const ZwZone *zone);
// Every node that has bytes in the stream, in stream order.
std::vector<ZwStreamSpan> ZW_StreamSpans(const ZwZone *zone);
