// Destructible definition files: the readers behind DestructibleDef_Register.
#pragma once

#include "game/game.h"

enum
{
    DESTRUCTIBLE_DEF_FILE_LIMIT = 16384,     // a body after the header is shorter than this
    DESTRUCTIBLE_PIECE_FILE_LIMIT = 8192,
};

// The file's definition (hunk memory), or null after the file's message.
DestructibleDef *DestructibleDef_Load(const char *name);
// A loaded definition of that name, else DestructibleDef_Load, entered in the
// file-data table with its name recorded.
DestructibleDef *DestructibleDef_LoadFromFile(const char *name);
// Zeroes the piece and fills its five states from "destructiblepiece/<name>";
// a file that cannot be read leaves them zero.
void DestructiblePiece_Load(const char *name, DestructiblePiece *piece);
