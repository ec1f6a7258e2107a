// Hit-location damage table: the key list and the file text.
#include <stdio.h>

#include "tools/defwriter/defwriter.h"

namespace ldw
{
// The position in this list is the index into Table::multiplier and also the order in the file. A
// name left out at the end would be a null pointer, which KeyNames cannot turn into a string.
const char *const locationNames[LOCATION_COUNT] = {
    "none",           "helmet",          "head",            "neck",           "torso_upper",
    "torso_lower",    "right_arm_upper", "left_arm_upper",  "right_arm_lower", "left_arm_lower",
    "right_hand",     "left_hand",       "right_leg_upper", "left_leg_upper", "right_leg_lower",
    "left_leg_lower", "right_foot",      "left_foot",       "gun",
};

std::vector<std::string> KeyNames()
{
    return std::vector<std::string>(locationNames, locationNames + LOCATION_COUNT);
}

std::string WriteTableFile(const Table &table)
{
    std::string text = "LOCDMGTABLE";
    for (int loc = 0; loc < LOCATION_COUNT; ++loc)
    {
        // An unset multiplier leaves its key out, while a multiplier of 0 is still written: the
        // default table ends in "\gun\0".
        if (!table.multiplier[loc])
            continue;
        char value[64];
        snprintf(value, sizeof(value), "%.9g", (double)*table.multiplier[loc]);
        text += std::string("\\") + locationNames[loc] + "\\" + value;
    }
    // Extra pairs follow unchecked, so one may repeat a location's key.
    for (const auto &pair : table.extra)
        text += "\\" + pair.first + "\\" + pair.second;
    return text;
}

Table DefaultTable()
{
    // The values go by position, in the order of locationNames: 1 + 3 + 2 + 6 + 6 + 1 = 19
    // entries.
    const float multipliers[LOCATION_COUNT] = {
        1.0f,                 // none
        4.0f, 4.0f, 2.0f,     // helmet, head, neck
        1.0f, 1.0f,           // torso
        1.0f, 1.0f, 0.75f, 0.75f, 0.5f, 0.5f,   // arms and hands
        1.0f, 1.0f, 0.75f, 0.75f, 0.5f, 0.5f,   // legs and feet
        0.0f,                 // gun
    };
    Table table;
    for (int loc = 0; loc < LOCATION_COUNT; ++loc)
        table.multiplier[loc] = multipliers[loc];
    return table;
}
}   // namespace ldw
