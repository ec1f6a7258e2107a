// Undoing a blocked move: every think keeps the motion state it started
// with, and a path vehicle that runs into the space kept around a
// player-driven vehicle goes back to it and stops.
#include "vehicles/veh_ground_local.h"

#include <emmintrin.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
// The record up to its entity number: the path position and motion state
// (the record's layout is fixed, see veh_record.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const size_t kMoveStateSize = offsetof(Vehicle, entNum);
#pragma GCC diagnostic pop
uint8_t s_moveState[VEH_MAX_VEHICLES][kMoveStateSize];

uint8_t *MoveStateOf(const Vehicle *veh)
{
    return s_moveState[veh - g_vehicles];
}

// memcpy of the move state, in sixteen-byte moves: a string move of this
// size starts slowly, and every think saves one.
void CopyMoveState(void *to, const void *from)
{
    static_assert(kMoveStateSize % 8 == 0, "the move state in eight-byte steps");
    uint8_t *out = static_cast<uint8_t *>(to);
    const uint8_t *in = static_cast<const uint8_t *>(from);
    size_t at = 0;
    for (; at + 16 <= kMoveStateSize; at += 16)
        _mm_storeu_si128((__m128i *)(out + at), _mm_loadu_si128((const __m128i *)(in + at)));
    if (at < kMoveStateSize)
        _mm_storel_epi64((__m128i *)(out + at), _mm_loadl_epi64((const __m128i *)(in + at)));
}

// The driven vehicle's box grown by the margin horizontally and, when it is
// lower than it is wide, up and down to its width.
void BlockingBox(const Vehicle &other, Vec3 *mins, Vec3 *maxs)
{
    *mins = Vec3Add(other.origin, other.mins);
    *maxs = Vec3Add(other.origin, other.maxs);
    for (int i = 0; i < 2; ++i)
    {
        (*mins)[i] -= VEH_BLOCK_MARGIN;
        (*maxs)[i] += VEH_BLOCK_MARGIN;
    }
    VEH_GrowToWidth(mins, maxs);
}

// Whether any record has a driver. Most frames have none: the flags or'd
// together in four independent chains, with no test or branch per record,
// cost a fraction of the scan that finds the driven ones.
bool AnyDriven()
{
    static_assert(VEH_MAX_VEHICLES % 4 == 0, "the records in fours");
    int32_t a = 0, b = 0, c = 0, d = 0;
    for (int i = 0; i < VEH_MAX_VEHICLES; i += 4)
    {
        a |= g_vehicles[i].flags;
        b |= g_vehicles[i + 1].flags;
        c |= g_vehicles[i + 2].flags;
        d |= g_vehicles[i + 3].flags;
    }
    return ((a | b | c | d) & VEH_FLAG_DRIVER) != 0;
}
}   // namespace

void VEH_SaveMoveState(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    veh->prevOrigin = veh->origin;
    veh->prevAngles = veh->angles;
    CopyMoveState(MoveStateOf(veh), veh);
}

void VEH_CheckBlockingVehicles(GameEntity *ent)
{
    if (!AnyDriven())
        return;
    Vehicle *veh = ent->vehicle;
    for (const Vehicle &other : g_vehicles)
    {
        // The driver flag first: most records have none, and it is the one
        // word of theirs the scan then reads.
        if (!(other.flags & VEH_FLAG_DRIVER) || &other == veh || other.entNum == VEH_ENTNUM_NONE)
            continue;
        Vec3 mins, maxs;
        BlockingBox(other, &mins, &maxs);
        if (!SV_EntityContact(&mins.x, &maxs.x, ent))
            continue;
        // The saved copy's node strings are the ones the record still holds.
        memcpy(static_cast<void *>(veh), MoveStateOf(veh), kMoveStateSize);
        VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
        veh->speed = 0.0f;
        return;
    }
}
