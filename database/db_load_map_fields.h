// Field access for the map layouts (collision map, common and game maps, map
// entities, light definitions, graphics world). Their records belong to
// subsystems whose structures do not exist yet, so the walkers treat them as
// opaque byte records and reach each field by its offset. Internal to
// database/.
#pragma once

#include <stdint.h>
#include <string.h>

#include "database/db_layout.h"

inline void *DB_RecAt(void *record, uint32_t offset)
{
    return (char *)record + offset;
}

inline int32_t DB_RecI32(const void *record, uint32_t offset)
{
    int32_t value;
    memcpy(&value, (const char *)record + offset, 4);
    return value;
}

inline int16_t DB_RecI16(const void *record, uint32_t offset)
{
    int16_t value;
    memcpy(&value, (const char *)record + offset, 2);
    return value;
}

inline uint16_t DB_RecU16(const void *record, uint32_t offset)
{
    uint16_t value;
    memcpy(&value, (const char *)record + offset, 2);
    return value;
}

inline uint8_t DB_RecU8(const void *record, uint32_t offset)
{
    return *((const uint8_t *)record + offset);
}

inline void *DB_RecPtr(const void *record, uint32_t offset)
{
    void *value;
    memcpy(&value, (const char *)record + offset, sizeof(value));
    return value;
}

inline uint16_t *DB_RecScrString(void *record, uint32_t offset)
{
    return (uint16_t *)DB_RecAt(record, offset);
}

// A count that is the product of record fields. A negative factor gives -1,
// which the stream checks refuse, so two negative fields cannot make a
// positive count; a product past any block saturates.
inline int64_t DB_CountProduct(int64_t a, int64_t b)
{
    if (a < 0 || b < 0)
        return -1;
    if (a && b > INT64_MAX / a)
        return INT64_MAX;
    return a * b;
}
