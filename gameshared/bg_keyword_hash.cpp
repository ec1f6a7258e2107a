// The keyword hash that the player animation script's keyword tables store
// beside each keyword.
#include "gameshared/bg_misc.h"

int BG_KeywordHash(const char *text)
{
    // Unsigned arithmetic: a long text wraps instead of overflowing.
    uint32_t hash = 0;
    for (uint32_t i = 0; text[i]; ++i)
    {
        int c = (unsigned char)text[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash += (uint32_t)c * (i + 119u);
    }
    // The tables use -1 as their end marker, so no keyword may hash to it.
    if (hash == 0xffffffffu)
        hash = 0;
    return (int)hash;
}
