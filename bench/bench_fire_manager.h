// The fire manager's frame update with all 256 fires against its 33 ms
// period: every record passes a stage in the measured update and the ones in
// their second stage try to spread to every neighbour (the ground under them
// is burned already, so the table stays full). "period_share" is the update's
// time over 33 ms; the aim is at most 0.02. Included by the client side's
// shared benchmark program, which starts the core services first.
#pragma once

#include <benchmark/benchmark.h>

#include "core/core.h"
#include "gameshared/bg_fire_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/fire_save_damage.h"

namespace benchfire
{
inline firesavedamage::Level g_level;

inline void SetUp()
{
    BG_RegisterDvars();
    Dvar_SetFromStringByName("fire_spread_probability", "1", DVAR_SOURCE_INTERNAL);
    FireMgr_ClearStandIns();
    fireStandIns.hasGround = true;
    firesavedamage::SetUpLevel(&g_level);
    // Two fully burnable cells: 512 sub-cells for 256 fires, every one burned.
    for (int i = 0; i < 512; ++i)
        FireMgr_StartFire(0, Vec3{12.0f + 24 * (i % 32), 12.0f + 24 * ((i / 32) % 16), 0}, 1.0f, false);
}

inline void BM_FireManagerUpdate(benchmark::State &state)
{
    SetUp();
    int now = 100000;
    for (auto _ : state)
    {
        for (int n = 0; n < FIRE_RECORD_COUNT; ++n)
        {
            FireRecord &fire = fireMgr.fires[n];
            fire.cell = 0;
            fire.stage = (uint8_t)(n % 3);
            fire.nextTime = now;
            fire.spreadProbability = 1.0f;
        }
        now += FIRE_UPDATE_PERIOD;
        fireStandIns.time = now;
        fireStandIns.callCount = 0;
        FireMgr_Update(0);
    }
    state.counters["period_share"] = benchmark::Counter((double)state.iterations() * FIRE_UPDATE_PERIOD * 0.001,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FireMgr_Shutdown();
}
BENCHMARK(BM_FireManagerUpdate);
}   // namespace benchfire
