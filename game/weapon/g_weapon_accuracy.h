// The AI accuracy graphs that bullet, projectile and gas weapons name: text
// files "accuracy/aivsai/<name>" and "accuracy/aivsplayer/<name>" that begin
// "WEAPONACCUFILE", then the knot count and the knots (x, y), x rising from
// 0 to 1.
#pragma once

struct WeaponDef;

enum
{
    ACCURACY_GRAPH_COUNT = 2,         // vs AI, vs player
    ACCURACY_GRAPH_KNOT_SLOTS = 16,   // the reading buffer
    ACCURACY_GRAPH_MAX_KNOTS = 15,    // a graph holds at most this many
    ACCURACY_FILE_HEADER_LEN = 14,    // "WEAPONACCUFILE"
    ACCURACY_FILE_BODY_BUFFER = 8192,   // the text after the header stays below this
};

// Loads both graphs of the weapon into the low hunk; false (with a warning or
// error on the server channel) stops the weapon's load.
bool G_LoadWeaponAccuracyGraphs(WeaponDef *weapDef);
// One graph file from "accuracy/<folder>/<graph name>"; true with no knots for
// weapons without graphs (any type but bullet, projectile and gas) and for an
// empty name.
bool G_LoadWeaponAccuracyFile(const char *graphName, const WeaponDef *weapDef, const char *folder,
                              float (*knots)[2], int *knotCount);
// The text after the header; `path` names the file in messages.
bool G_ParseWeaponAccuracyGraph(const char *text, const char *path, float (*knots)[2], int *knotCount);
