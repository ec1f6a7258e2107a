// The IP filter list of the game console commands "addip", "removeip" and
// "listip", mirrored into the dvar "g_banIPs".
#pragma once

#include <stdint.h>

enum
{
    MAX_IPFILTERS = 1024,
};

// One byte per octet, the first octet in the low byte; a mask byte of 0xFF
// makes its octet count, 0 lets any value match.
struct IPFilter
{
    uint32_t mask;
    uint32_t compare;
};
static_assert(sizeof(IPFilter) == 8, "IPFilter layout");

// The list lives as long as the program; the count of entries in use or
// once used only grows, and a removed entry stays counted as a free one.
extern IPFilter g_ipFilters[MAX_IPFILTERS];
extern int g_ipFilterCount;

// 1 with the parsed filter stored, 0 (and the message printed) for a bad address.
int G_ParseIPFilter(const char *text, IPFilter *filter);
void G_AddIPFilter(const char *text);
// Removes the first entry equal to the parsed text: 1 when one was removed,
// 0 when none matched, -1 for a bad address.
int G_RemoveIPFilter(const char *text);
void G_UpdateBannedIPDvar();
// Only tests empty the list.
void G_ClearIPFilters();
