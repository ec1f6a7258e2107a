// Long runs of damaged compiled map files through the map loaders:
//   fuzz_maps [seed [count]]. Each case changes a few bytes or words of a
// generated map (the sample world with primary lights, world grid and burn
// map, in a fixed-form or a directory-form file) or cuts it short, then
// builds the clip map and the world record from it and, when it loaded, runs
// traces and queries over it. Every case loads or is refused with a drop
// error; a crash or hang ends the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "tests/collision/cm_trace_probe.h"
#include "tools/mapwriter/mapwriter.h"

namespace mw = mapwriter;

namespace
{
void Discard(const char *) {}

std::vector<uint8_t> SampleFile(uint32_t version)
{
    std::vector<mw::Lump> lumps = mw::WorldLumps(mw::SampleWorld(), version);
    std::vector<mw::PrimaryLight> lights(4);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        lights[i].type = (uint8_t)i;
        lights[i].radius = 100;
        lights[i].cosOuter = 0.5f;
        lights[i].rotationLimit = i == 3 ? 0.5f : 1.0f;
        lights[i].defName = "light";
    }
    lumps.push_back(mw::PrimaryLightLump(lights, version >= 17));
    const int32_t grid[4] = {-2, -2, 2, 2};
    for (const mw::Lump &l : mw::WorldGridLumps(grid, std::vector<mw::GridCell>(16, mw::GridCell{1, 2, 3, 4})))
        lumps.push_back(l);
    const int32_t burn[4] = {0, 0, 3, 3};
    std::vector<std::vector<uint8_t>> bitmaps(2, std::vector<uint8_t>(32, 0x5a));
    for (const mw::Lump &l : mw::BurnMapLumps(burn, {{0, 0, 1}, {2, 1, 0}}, bitmaps))
        lumps.push_back(l);
    return version >= 19 ? mw::BuildDirectory(version, lumps) : mw::BuildFixed(version, lumps);
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(Discard);
    Dvar_Init();
    Com_InitDvars();
    const std::vector<uint8_t> good[] = {SampleFile(16), SampleFile(31)};
    std::mt19937 rng(seed);
    long loaded = 0;
    for (long i = 0; i < count; ++i)
    {
        std::vector<uint8_t> bytes = good[rng() % 2];
        unsigned kind = rng() % 8;
        if (kind == 0)
            bytes.resize(rng() % bytes.size());
        for (int k = 1 + (int)(rng() % 6); k > 0 && !bytes.empty(); --k)
        {
            size_t at = rng() % bytes.size();
            if (kind < 4 && at + 4 <= bytes.size())
            {
                // A forged count, index, offset or length.
                uint32_t forged = rng() % 2 ? 0xffffffffu - rng() % 64 : rng() % 64;
                memcpy(&bytes[at & ~(size_t)3], &forged, 4);
            }
            else
                bytes[at] = (uint8_t)rng();
        }
        // Exactly the file's bytes on the heap, so a read past the end touches
        // memory the allocator can flag.
        uint8_t *copy = (uint8_t *)malloc(bytes.size() ? bytes.size() : 1);
        memcpy(copy, bytes.data(), bytes.size());
        Com_InitHunkMemoryOfSize(8 << 20);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            Com_AdoptBsp("maps/fuzz.d3dbsp", copy, (uint32_t)bytes.size(), false);
            int checksum;
            CM_LoadMap("fuzz", &checksum);
            Com_LoadComMapFromBsp("maps/fuzz.d3dbsp");
            unsigned sum = 0;
            for (float x = -64; x <= 64; x += 16)
                for (float y = -64; y <= 64; y += 16)
                    if (const ComWorldGridCell *cell = Com_WorldGridCellAt(x, y))
                        sum += cell->word;
            const ComWorldRecord *world = CM_GetWorldRecord();
            for (uint32_t b = 0; b < world->burnCellCount; ++b)
                sum += world->burnCells[b].bitmap[31];
            sum += cmtest::TraceProbe();
            (void)sum;
            ++loaded;
        }
        else
        {
            int code = Com_GetLastErrorCode();
            if (code != ERR_DROP)
            {
                printf("seed %u case %ld: error code %d: %s\n", seed, i, code, Com_GetErrorMessage());
                return 1;
            }
        }
        com_errorEntered = 0;
        Com_FreeBsp();
        free(copy);
        Com_ReleaseHunkMemory();
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused\n", seed, count, loaded, count - loaded);
    return 0;
}
