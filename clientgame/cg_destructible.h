// The client's mirror of destructibles: its own piece health, fed by the
// server's hit events, the burning of pieces and the client's saved block.
#pragma once

#include <stdint.h>

struct Destructible;
struct DestructibleDef;
struct MemoryFile;

// The record of that entity and local client, else a free one; a full pool
// ends the level with "Ran out of cg destructibles".
Destructible *CG_AllocDestructible(int entityNum, int localClientNum);
void CG_FreeDestructible(Destructible *record);

// Damage to one piece of the mirror: true when the piece changed state.
// Explosions and burns set the piece burning at the given client time.
bool CG_DestructiblePieceDamage(Destructible *record, int piece, int damage, int meansOfDeath, bool propagate,
                                int time);

// A hit event's five state masks: each piece whose implied health is below
// the mirror's takes the difference.
void CG_DestructibleHitEvent(Destructible *record, const uint32_t masks[5], int meansOfDeath, int time);

// Burning pieces stop 60 s after their last burn hit, checked every 300 ms of
// frame time. The clock is the frames' milliseconds so far: the time that
// damage is given.
void CG_DestructibleBurnCheck(int msec);
int CG_DestructibleClock();

// The client's saved block: the definition goes by name and is registered
// again on reading, never kept as an address. The reader refuses a count
// above the pool, indexes outside it or not rising, and entity numbers
// outside the pool's range.
void CG_WriteDestructibles(MemoryFile *file);
bool CG_ReadDestructibles(MemoryFile *file);
