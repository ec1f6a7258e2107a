// The client's mirror of destructibles: its own piece health, fed by the
// server's hit events, the burning of pieces and the client's saved block.
#pragma once

#include <stdint.h>

#include "clientgame/cg_destructible_view.h"
#include "core/core.h"

struct Destructible;
struct DestructibleDef;
struct MemoryFile;

// The record of that entity and local client, else a free one; a full pool
// ends the level with "Ran out of cg destructibles".
Destructible *CG_AllocDestructible(int entityNum, int localClientNum);
void CG_FreeDestructible(Destructible *record);
// The record of that entity and local client; null when it has none.
Destructible *CG_FindDestructible(int entityNum, int localClientNum);

// A client-only destructible from a client-side map entity: the entity gets
// a record, its origin and angles become its trajectories' bases, and it
// turns into a type-6 entity with the destructible flag and no ground
// entity. A null definition spawns nothing (null).
struct centity;
Destructible *CG_SpawnClientDestructible(int localClientNum, centity *ent, const DestructibleDef *def);

// Damage to one piece of the mirror: true when the piece changed state.
// Explosions and burns set the piece burning at the given client time. A
// loss within a state plays the piece's damage sound; a change of state
// plays the break of every state passed (debris, effect, sound, the
// vehicle's notice), rebuilds the display object and throws the piece's own
// model when it is destroyed outright. With propagate, the pieces whose
// parent this is take their share, and theirs in turn; a blow hurts each
// piece once, even when the definition's parent links run in a loop. point
// and dir default to the piece's point and straight up.
bool CG_DestructiblePieceDamage(Destructible *record, int piece, int damage, int meansOfDeath, bool propagate,
                                int time, const Vec3 *point = nullptr, const Vec3 *dir = nullptr);

// A hit event's five state masks: each piece whose implied health is below
// the mirror's takes the difference, along the event's direction, or for an
// explosion from its centre (origin) to the piece.
void CG_DestructibleHitEvent(Destructible *record, const uint32_t masks[5], int meansOfDeath, int time,
                             const Vec3 *origin = nullptr, const Vec3 *dir = nullptr, bool explosion = false);

// Burning pieces stop 60 s after their last burn hit, checked every 300 ms of
// frame time. The clock is the frames' milliseconds so far: the time that
// damage is given.
void CG_DestructibleBurnCheck(int msec);
int CG_DestructibleClock();
// How far a fire has grown: (time - burnStartTime) x 0.0002, within 0..1.
float CG_DestructibleBurnFraction(const Destructible *record, int time);

// The mirror's set-up while a client entity's display object is built: the
// record of that entity and local client, its pieces at full health on the
// first set-up or, for local client 0, as the game state told of it (the
// saved entry is then used up). Until its first damage a destructible with
// a pristine model shows that one alone; otherwise the pieces give their
// models as on the server, less the local client's disabled labels.
// Returns the new model count; *loopSound is the body's loop alias, null
// for none. A definition of null leaves the list as it is.
struct DObjModel;
int CG_DestructibleUpdateModels(int localClientNum, int entityNum, const DestructibleDef *def, DObjModel *list,
                                int count, const char **loopSound);
// The disabled piece labels of a local client (0..3), from the server's
// disable-pieces event; a null label empties the list.
enum
{
    CG_DESTRUCTIBLE_LOCAL_CLIENTS = 4,
};
void CG_DisableDestructiblePieces(const char *label, int localClientNum);
// The disable-pieces event: its parameter is the label's script string as
// the server sends it, 0 empties the list.
void CG_DestructibleDisablePiecesEvent(int localClientNum, int eventParm);

// The client's saved block: the definition goes by name and is registered
// again on reading, never kept as an address. The reader refuses a count
// above the pool, indexes outside it or not rising, and entity numbers
// outside the pool's range.
void CG_WriteDestructibles(MemoryFile *file);
bool CG_ReadDestructibles(MemoryFile *file);

// Bone wobble: a row per shaken destructible, of up to 32 bones, each with
// its rest orientation and three angular offsets and velocities.
enum
{
    CG_BONE_WOBBLE_ROWS = 32,
    CG_BONE_WOBBLE_ENTRIES = 32,
};
struct CgBoneWobbleEntry
{
    uint16_t bone;   // script string of the bone
    uint16_t piece;
    Quat baseRotation;
    Vec3 offset;
    Vec3 velocity;
};
static_assert(sizeof(CgBoneWobbleEntry) == 44, "CgBoneWobbleEntry layout");
struct CgBoneWobbleRow
{
    CgBoneWobbleEntry entries[CG_BONE_WOBBLE_ENTRIES];
    int count;   // 0: free
};
static_assert(sizeof(CgBoneWobbleRow) == 1412, "CgBoneWobbleRow layout");
// The bone's entry in the record's row; null when it does not wobble.
const CgBoneWobbleEntry *CG_DestructibleBoneWobble(const Destructible *record, uint16_t bone);
// For the skeleton pass: a wobbling bone's world axes turned by its offsets,
// degrees about its own forward, left and up axes; false (axes kept) when
// the bone does not wobble.
bool CG_DestructibleWobbleBoneAxis(const Destructible *record, uint16_t bone, Axis3 *axis);
void CG_ResetDestructibleWobble();
// The client's share of the common frame: the burn checks and the wobble.
void CG_DestructibleFrame(int msec);
