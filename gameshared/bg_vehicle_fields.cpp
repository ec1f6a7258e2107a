// The custom fields of vehicle files: names of the vehicle and traction
// types (in any letter case), speeds in miles per hour, thousandths and the
// script strings of tag names.
#include "gameshared/bg_misc.h"

#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "script/script.h"

namespace
{
const char *const s_vehicleTypeNames[] = {"4 wheel", "tank", "plane", "boat", "artillery", "helicopter"};
const char *const s_tractionTypeNames[] = {"TRACTION_TYPE_FRONT", "TRACTION_TYPE_BACK", "TRACTION_TYPE_ALL_WD"};

// Inches per second in one mile per hour.
constexpr float MPH_TO_INCHES_PER_SEC = 17.6f;

template <size_t N> int FindName(const char *const (&names)[N], const char *text)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (I_stricmp(names[i], text) == 0)
            return (int)i;
    }
    return -1;
}
}   // namespace

bool BG_ParseVehicleField(unsigned char *record, const char *text, int type, int offset)
{
    unsigned char *field = record + offset;
    switch (type)
    {
    case VEH_FIELD_TYPE:
    {
        const int index = FindName(s_vehicleTypeNames, text);
        if (index < 0)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unknown vehicle type [%s]\n", text);
        const int16_t vehicleType = (int16_t)index;   // the record's type is 16-bit
        memcpy(field, &vehicleType, sizeof(vehicleType));
        return true;
    }
    case VEH_FIELD_TRACTION:
    {
        const int index = FindName(s_tractionTypeNames, text);
        if (index < 0)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unknown traction type [%s]\n", text);
        memcpy(field, &index, sizeof(index));
        return true;
    }
    case VEH_FIELD_MPH_TO_INCHES_PER_SEC:
    {
        const float value = (float)I_atof(text) * MPH_TO_INCHES_PER_SEC;
        memcpy(field, &value, sizeof(value));
        return true;
    }
    case VEH_FIELD_SCALE_THOUSANDTH:
    {
        const float value = (float)I_atof(text) * 0.001f;
        memcpy(field, &value, sizeof(value));
        return true;
    }
    case VEH_FIELD_SCRIPT_STRING:
    {
        // A tag that no script string names cannot be on any model: 0, and
        // the file adds nothing to the string table.
        const ScrStringId id = Scr_FindLowercaseString(text, SCRIPTINSTANCE_SERVER);
        memcpy(field, &id, sizeof(id));
        return true;
    }
    default:
        // A row of the caller's table beyond the custom types: the table is
        // wrong, not the file.
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Bad vehicle field type %i\n", type);
    }
}
