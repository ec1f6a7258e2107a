// The config-string presets both sides of the protocol share: a game state
// carries only the config strings that differ from them. Included through
// net/net.h.
#pragma once

enum
{
    NET_CONFIGSTRING_PRESET_COUNT = 577,
    NET_CONFIGSTRING_PRESETS_BELOW_CASE_FOLDED = 203,   // indexes below 1413
    NET_CONFIGSTRING_CASE_FOLDED_FIRST = 1413,          // from here on presets compare without case
};

struct NetConfigstringPreset
{
    int index;
    const char *text;
};

// The table, sorted by index.
const NetConfigstringPreset *NET_ConfigstringPresets();
// The preset text of a config-string index; null when the index has none.
const char *NET_ConfigstringPreset(int index);
