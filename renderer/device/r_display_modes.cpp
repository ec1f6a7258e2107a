// The adapter's display modes: the sorted table that "r_mode" and
// "r_displayRefresh" name, and the refresh-rate fallback for a size.
#include "renderer/r_local.h"

#include <stdlib.h>

#include "core/core.h"

namespace
{
// A mode below this floor in either dimension gets no "r_mode" name, so 640x400 fails on height
// alone. It still stays in the table, and its refresh rate still counts.
const int R_MIN_MODE_WIDTH = 640;
const int R_MIN_MODE_HEIGHT = 480;

// Orders a mode against a wanted size and rate: negative when the mode sorts first, zero on an
// exact match. Width decides before height and height before rate, so modes of one size lie side
// by side with rising rates. The sort in R_EnumDisplayModes and the search in R_ClosestRefreshRate
// both rely on this one order.
int R_CompareModeKey(const D3DDISPLAYMODE &mode, int width, int height, int hz)
{
    if ((int)mode.Width != width)
        return (int)mode.Width < width ? -1 : 1;
    if ((int)mode.Height != height)
        return (int)mode.Height < height ? -1 : 1;
    if ((int)mode.RefreshRate != hz)
        return (int)mode.RefreshRate < hz ? -1 : 1;
    return 0;
}

int R_CompareModes(const void *a, const void *b)
{
    const D3DDISPLAYMODE &right = *(const D3DDISPLAYMODE *)b;
    return R_CompareModeKey(*(const D3DDISPLAYMODE *)a, (int)right.Width, (int)right.Height, (int)right.RefreshRate);
}

int R_CompareRates(const void *a, const void *b)
{
    unsigned left = *(const unsigned *)a;
    unsigned right = *(const unsigned *)b;
    // Comparing instead of subtracting matters here: as unsigned values, 59 - 60 would wrap to a
    // huge number.
    return left < right ? -1 : left > right ? 1 : 0;
}

// Appends a name to the shared pool; null when the pool is full.
const char *R_AddModeName(RDisplayModes *modes, int *poolUsed, const char *text)
{
    int length = (int)strlen(text) + 1;
    // The length counts the terminator, so "640x480" takes 8 bytes. The test comes before the
    // copy, so a name that does not fit leaves the pool and its used count unchanged.
    if (*poolUsed + length > (int)sizeof(modes->stringPool))
        return nullptr;
    char *name = modes->stringPool + *poolUsed;
    memcpy(name, text, (size_t)length);
    *poolUsed += length;
    return name;
}
// A second registration keeps a dvar's old names: an adapter whose modes
// changed (another interface, another adapter) gives the dvar its new list,
// and a choice past its end falls back to the default.
void R_SetModeNames(const Dvar *dvar, int count, int defaultIndex)
{
    Dvar *names = const_cast<Dvar *>(dvar);
    if (names->domain.enumeration.stringCount == count)
        return;
    names->domain.enumeration.stringCount = count;
    names->reset.integer = defaultIndex;
    // Indexes run from 0 to count - 1: with 10 names a stored index of 12 is reset, while 9 stays.
    if (names->current.integer >= count)
        Dvar_SetInt(dvar, defaultIndex, DVAR_SOURCE_INTERNAL);
    if (names->latched.integer >= count)
        names->latched.integer = names->current.integer;
}
} // namespace

void R_EnumDisplayModes(unsigned adapter)
{
    RDisplayModes *modes = &r_dx.displayModes;
    UINT available = r_dx.d3d9->GetAdapterModeCount(adapter, D3DFMT_X8R8G8B8);
    if (available > R_MAX_DISPLAY_MODES)
        available = R_MAX_DISPLAY_MODES;
    modes->modeCount = 0;
    for (UINT i = 0; i < available; ++i)
    {
        D3DDISPLAYMODE mode;
        if (FAILED(r_dx.d3d9->EnumAdapterModes(adapter, D3DFMT_X8R8G8B8, i, &mode)))
            continue;
        // Direct3D 9 reports 0 for the adapter's default rate. Replacing it before the sort keeps
        // 0 Hz out of the rate list and out of later searches.
        if (mode.RefreshRate == 0)
            mode.RefreshRate = 60;
        modes->modes[modes->modeCount++] = mode;
    }
    qsort(modes->modes, (size_t)modes->modeCount, sizeof(modes->modes[0]), R_CompareModes);

    unsigned rates[R_MAX_DISPLAY_MODES];
    int rateCount = 0;
    int resolutionCount = 0;
    int poolUsed = 0;
    for (int i = 0; i < modes->modeCount; ++i)
    {
        const D3DDISPLAYMODE &mode = modes->modes[i];
        rates[rateCount++] = mode.RefreshRate;
        if ((int)mode.Width < R_MIN_MODE_WIDTH || (int)mode.Height < R_MIN_MODE_HEIGHT)
            continue;
        if (resolutionCount)
        {
            // Equal sizes are neighbours after the sort, so looking one mode back finds repeats:
            // 800x600 at 60 and at 75 Hz yields one name.
            const D3DDISPLAYMODE &last = modes->modes[i - 1];
            if (last.Width == mode.Width && last.Height == mode.Height)
                continue;
        }
        const char *name = R_AddModeName(modes, &poolUsed, va("%ix%i", mode.Width, mode.Height));
        if (name)
            modes->resolutionNames[resolutionCount++] = name;
    }
    modes->resolutionNames[resolutionCount] = nullptr;
    if (!resolutionCount)
        R_FatalInitError(va("No valid resolutions of %i x %i or above found", R_MIN_MODE_WIDTH, R_MIN_MODE_HEIGHT));

    qsort(rates, (size_t)rateCount, sizeof(rates[0]), R_CompareRates);
    int refreshCount = 0;
    int defaultRefresh = -1;
    for (int i = 0; i < rateCount; ++i)
    {
        if (i && rates[i] == rates[i - 1])
            continue;
        const char *name = R_AddModeName(modes, &poolUsed, va("%i Hz", rates[i]));
        if (!name)
            break;
        // The rates rise, so this picks the lowest one of at least 60: 59, 60, 75 gives index 1.
        // If none reaches 60, the highest listed rate becomes the default below.
        if (defaultRefresh < 0 && rates[i] >= 60)
            defaultRefresh = refreshCount;
        modes->refreshNames[refreshCount++] = name;
    }
    modes->refreshNames[refreshCount] = nullptr;
    if (defaultRefresh < 0)
        defaultRefresh = refreshCount - 1;

    r_mode = Dvar_RegisterEnum("r_mode", 0, modes->resolutionNames, DVAR_ARCHIVE | DVAR_LATCHED,
                               "Direct X resolution mode");
    R_SetModeNames(r_mode, resolutionCount, 0);
    // 0x200: kept with the display settings the user tunes.
    r_displayRefresh = Dvar_RegisterEnum("r_displayRefresh", defaultRefresh, modes->refreshNames,
                                         (uint16_t)(DVAR_ARCHIVE | DVAR_LATCHED | 0x200), "Refresh rate");
    R_SetModeNames(r_displayRefresh, refreshCount, defaultRefresh);
}

int R_ClosestRefreshRate(int width, int height, int hz)
{
    const RDisplayModes *modes = &r_dx.displayModes;
    int lo = 0;
    int hi = modes->modeCount - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int order = R_CompareModeKey(modes->modes[mid], width, height, hz);
        if (order == 0)
            return hz;
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // After a miss, hi is the last mode below the wanted key and lo the first above it. With
    // 800x600 at 60, 75 and 85 Hz, asking for 80 returns 75 here, while asking for 50 falls
    // through to lo and returns 60.
    if (hi >= 0 && (int)modes->modes[hi].Width == width && (int)modes->modes[hi].Height == height)
        return (int)modes->modes[hi].RefreshRate;
    // Past the last mode there is no next one to take a rate from.
    if (lo >= modes->modeCount)
        return hz;
    return (int)modes->modes[lo].RefreshRate;
}
