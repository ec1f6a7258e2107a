// State maps inside the material topics: the text reader behind
// Material_LoadStateMap, usable on a text already in memory.
#pragma once

#include "renderer/material/r_material_local.h"

enum
{
    STATEMAP_MAX_NAME = 64,   // "statemaps/%s.sm" must fit a game path
};

// Parses a whole state-map text in its own parse session named path; errors
// are printed with the file and line. Returns the state map on the permanent
// hunk, named name, or null.
StateMap *Material_ParseStateMapText(const char *name, const char *path, const char *text);
