// The IP filter list: parsing of "a.b.c.d" masks (a 0 octet matches any
// value), adding into the first free entry and the "g_banIPs" text.
#include "game/client/g_ip_filter.h"

#include <string.h>

#include "core/core.h"
#include "game/game.h"

IPFilter g_ipFilters[MAX_IPFILTERS];
int g_ipFilterCount;

namespace
{
constexpr uint32_t kFreeCompare = 0xFFFFFFFFu;
constexpr int kBannedIPTextSize = 1536;
// An octet's run of digits is read into a number buffer of 128 characters;
// a run that would not fit is refused instead of overrunning it. Shorter runs
// of any length keep the low 8 bits of their value, as "256" keeps 0.
constexpr int kMaxOctetDigits = 127;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

IPFilter *FirstFreeFilter()
{
    for (int i = 0; i < g_ipFilterCount; ++i)
    {
        if (g_ipFilters[i].compare == kFreeCompare)
            return &g_ipFilters[i];
    }
    return nullptr;
}
}   // namespace

int G_ParseIPFilter(const char *text, IPFilter *filter)
{
    uint32_t mask = 0;
    uint32_t compare = 0;
    const char *p = text;
    for (int i = 0; i < 4; ++i)
    {
        if (!IsDigit(*p))
        {
            Com_Printf(CON_CHANNEL_SERVER, "Bad filter address: %s\n", p);
            return 0;
        }
        const char *run = p;
        // Unsigned arithmetic wraps by 2^32, which keeps the low 8 bits of
        // the whole number however long the run.
        uint32_t value = 0;
        int digits = 0;
        while (IsDigit(*p))
        {
            if (++digits > kMaxOctetDigits)
            {
                Com_Printf(CON_CHANNEL_SERVER, "Bad filter address: %s\n", run);
                return 0;
            }
            value = value * 10 + (uint32_t)(*p - '0');
            ++p;
        }
        const uint32_t octet = value & 0xFFu;
        compare |= octet << (8 * i);
        if (octet)
            mask |= 0xFFu << (8 * i);
        if (!*p)
            break;
        ++p;   // any one separator
    }
    filter->mask = mask;
    filter->compare = compare;
    return 1;
}

void G_AddIPFilter(const char *text)
{
    IPFilter *filter = FirstFreeFilter();
    if (!filter)
    {
        if (g_ipFilterCount == MAX_IPFILTERS)
        {
            Com_Printf(CON_CHANNEL_SERVER, "IP filter list is full\n");
            return;
        }
        filter = &g_ipFilters[g_ipFilterCount++];
    }
    if (!G_ParseIPFilter(text, filter))
        filter->compare = kFreeCompare;
    G_UpdateBannedIPDvar();
}

int G_RemoveIPFilter(const char *text)
{
    IPFilter parsed;
    if (!G_ParseIPFilter(text, &parsed))
        return -1;
    for (int i = 0; i < g_ipFilterCount; ++i)
    {
        IPFilter &filter = g_ipFilters[i];
        if (filter.mask == parsed.mask && filter.compare == parsed.compare)
        {
            filter.compare = kFreeCompare;
            G_UpdateBannedIPDvar();
            return 1;
        }
    }
    return 0;
}

void G_UpdateBannedIPDvar()
{
    char text[kBannedIPTextSize];
    text[0] = 0;
    int pos = 0;
    for (int i = 0; i < g_ipFilterCount; ++i)
    {
        const uint32_t compare = g_ipFilters[i].compare;
        if (compare == kFreeCompare)
            continue;
        Com_sprintfPos(text, sizeof(text), &pos, "%i.%i.%i.%i ", (int)(compare & 0xFF), (int)((compare >> 8) & 0xFF),
                       (int)((compare >> 16) & 0xFF), (int)(compare >> 24));
    }
    if (gdvar.g_banIPs)
        Dvar_SetString(gdvar.g_banIPs, text);
}

void G_ClearIPFilters()
{
    memset(g_ipFilters, 0, sizeof(g_ipFilters));
    g_ipFilterCount = 0;
}
