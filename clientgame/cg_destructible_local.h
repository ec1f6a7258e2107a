// Between the files of the client's destructibles: where a piece is, its
// breaks with their effects, sounds and debris, its fire and its wobble.
#pragma once

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"

struct PhysConstraint;

// The piece's bone in the world, else the entity's origin.
Vec3 CG_DestructiblePiecePoint(const Destructible *record, int piece);
// The first constraint of that kind in the piece's constraint data; null for none.
const PhysConstraint *CG_DestructiblePieceConstraint(const DestructiblePiece &piece, int type);

// The piece left state oldState for a lower one (or none): the state's
// debris, break effect and sound, and the vehicle's notice.
void CG_DestructiblePieceBreak(Destructible *record, int piece, int oldState, const Vec3 &dir, int meansOfDeath,
                               int time);
// A piece destroyed outright throws its old model when that has a physics
// preset, its constraint object freed.
void CG_DestructibleLaunchPieceModel(Destructible *record, int piece, int oldState, const Vec3 &dir,
                                     int meansOfDeath, int time);
// The piece's fire: its effect unless the earlier one still plays, and the
// burn times; nothing while the destructible already burns.
void CG_DestructibleStartBurning(Destructible *record, int piece, int time);

// A hit on a piece whose constraint shakes: the bone's angular velocities grow.
void CG_DestructibleWobbleHit(Destructible *record, int piece, const Vec3 &point, const Vec3 &dir,
                              int meansOfDeath);
// Each frame: every bone entry springs back; settled entries and empty rows go.
void CG_DestructibleWobbleFrame(int msec);
void CG_DestructibleFreeBoneRow(Destructible *record);
