// Dynamic entities across a break: the saved game's block of the map's
// client entities (state, pose and physics state) and the gamestate section
// of the entities that moved from where the map placed them.
// Included through physics/physics.h.
#pragma once

#include "core/core.h"

struct MemoryFile;
struct Msg;

enum
{
    DYNENT_SAVED_CLIENT_SIZE = 16,
    DYNENT_SAVED_POSE_SIZE = 32,
    DYNENT_SAVED_DESC_SIZE = 104,
};

// Appends both lists' block to a saved game.
void DynEnt_SaveState(MemoryFile *file);
// Reads the block after the level and its entities are loaded. A block that
// does not fit the level (its lengths, a bad pose or awake byte, cut short)
// is a drop error; nothing is changed before the block has been read whole.
// A pose or a physics state outside the world, a pose rotation of no length
// or a physics axis that is not a rotation is refused so; pose rotations are
// made unit length and saved speeds clamp as the gamestate's do. A physics
// state that is not finite, or whose mass or material no body can have,
// leaves its entity without a body.
void DynEnt_LoadState(MemoryFile *file);

// The moved map entities, then the terminator -1. Stops at the first write
// that does not fit (the message's overflow flag is then set).
void DynEnt_WriteGameState(Msg *msg);
// Reads entries up to the terminator or the end of the data. An entry that
// names no map entity, repeats one, or carries values that are not finite is
// a drop error.
void DynEnt_ReadGameState(Msg *msg);
// A rotation as four bytes, each (128 + trunc(128 c)) mod 256.
void DynEnt_WriteQuat(Msg *msg, const Quat &quat);
// The four components (b - 128) / 128, not normalised.
void DynEnt_ReadQuat(Msg *msg, Quat *quat);
