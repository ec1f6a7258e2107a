// Turret records: each turret entity holds one of 96.
#pragma once

enum
{
    TURRET_RECORD_COUNT = 96,
};

// Whether one of the 96 turret records is free.
bool G_CanSpawnTurret();
