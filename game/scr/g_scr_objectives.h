// The mission objectives and battle-map markers: each is one config string,
// an info string that the clients read.
#pragma once

enum
{
    CS_OBJECTIVES = 277,
    OBJECTIVE_SLOTS = 16,
    CS_BATTLEMAP_MARKERS = 293,
    MAX_BATTLEMAP_MARKERS = 8,
    OBJECTIVE_POSITION_SLOTS = 8,
};

enum ObjectiveStateNumber
{
    OBJST_EMPTY = 0,
    OBJST_ACTIVE = 1,
    OBJST_INVISIBLE = 2,
    OBJST_DONE = 3,
    OBJST_CURRENT = 4,
    OBJST_FAILED = 5,
    OBJST_COUNT = 6,
};

// Tells every client (reliably) that objectives reached a state: active and
// current carry the text; empty and invisible send nothing.
void GScr_ObjectiveNotify(int state, const char *text);
// Empties the objective config strings (a level starts).
void GScr_ClearObjectives();
