// Stand-in: turret records taken and calls recorded until turrets exist; free once no entity in use holds one.
#include "game/game.h"

#include "core/core.h"

// Hands out turret records from a fixed array and notes the requests that succeed. No free list is
// kept: a record is taken exactly while an entity in use points at it, so freeing the entity or
// clearing its pointer gives the record back.
struct TurretInfo
{
    char weaponInfo[TURRET_WEAPON_NAME_SIZE];
};

TurretSpawnCalls g_turretSpawnCalls;

namespace
{
TurretInfo g_turretRecords[TURRET_RECORD_COUNT];

bool RecordHeld(const TurretInfo *turret)
{
    for (const GameEntity &ent : g_entities)
        if (ent.inUse && ent.turret == turret)
            return true;
    return false;
}

TurretInfo *FreeRecord()
{
    for (TurretInfo &t : g_turretRecords)
        if (!RecordHeld(&t))
            return &t;
    return nullptr;
}
}   // namespace

void G_SpawnTurret(GameEntity *ent, const char *weaponInfo)
{
    TurretInfo *record = FreeRecord();
    if (!record)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_SpawnTurret: max number of turrets (%d) exceeded",
                  TURRET_RECORD_COUNT);
    I_strncpyz(record->weaponInfo, weaponInfo, sizeof(record->weaponInfo));
    // This pointer is what marks the record as held. If the entity already held another record,
    // overwriting the pointer releases that one.
    ent->turret = record;
    ++g_turretSpawnCalls.count;
    g_turretSpawnCalls.lastEntity = ent->s.number;
    I_strncpyz(g_turretSpawnCalls.lastWeaponInfo, weaponInfo, sizeof(g_turretSpawnCalls.lastWeaponInfo));
}

bool G_CanSpawnTurret()
{
    return FreeRecord() != nullptr;
}
