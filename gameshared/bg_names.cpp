// Names of the entity types and events, for debug displays and messages.
#include "gameshared/gameshared.h"

namespace
{
// Indexed by entity type, so the order must follow the enum. A missing last string would still
// compile and leave a null entry.
const char *const kEntityTypeNames[ET_EVENTS] = {
    "General",          "Player",      "Corpse",        "Item",         "Missle",
    "Invisible entity", "Scriptmover", "Sound blend",   "FX",           "Loop FX",
    "Primary Light",    "MG42",        "Plane",         "Vehicle",      "Vehicle collmap",
    "Vehicle corpse",   "Actor",       "Actor spawner", "Actor corpse",
};

#define VRN_EVENT_NAME(name) #name,
// Stringizing the shared event list keeps each name at its event's own number.
const char *const kEventNames[EV_MAX_EVENTS] = {VRN_EVENT_LIST(VRN_EVENT_NAME)};
#undef VRN_EVENT_NAME
}   // namespace

const char *BG_GetEntityTypeName(int eType)
{
    // Values from ET_EVENTS up have no entry, so callers must expect null.
    if (eType < 0 || eType >= ET_EVENTS)
        return nullptr;
    return kEntityTypeNames[eType];
}

const char *BG_GetEventName(int event)
{
    if (event < 0 || event >= EV_MAX_EVENTS)
        return nullptr;
    return kEventNames[event];
}
