// The string builtins: substring tests and cuts, lower case and splitting.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    SCR_STRING_BUILTIN_LIMIT = 1024,
};

[[noreturn]] void Error(const char *message)
{
    Scr_Error(kInst, message, false);
    abort();   // Scr_Error leaves the builtin
}
} // namespace

void GScr_IsSubStr()
{
    const char *text = Scr_GetString(kInst, 0);
    const char *part = Scr_GetString(kInst, 1);
    Scr_AddInt(kInst, strstr(text, part) ? 1 : 0);
}

// A script error leaves a builtin without running its destructors: what a
// builtin holds on the heap is taken only once nothing it still does can
// raise, or a script that repeats the mistake would lose memory each time.
// The pushes below release the parameters, so the texts are copied first.

void GScr_GetSubStr()
{
    const char *text = Scr_GetString(kInst, 0);
    const int length = (int)strlen(text);
    int start = Scr_GetInt(kInst, 1);
    int end = Scr_GetNumParam(kInst) > 2 ? Scr_GetInt(kInst, 2) : length;
    // Out-of-range indexes would read outside the text: both are kept to
    // its bounds, and an end before the start takes nothing.
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < 0 ? 0 : (end > length ? length : end);
    if (end < start)
        end = start;
    if (end - start > SCR_STRING_BUILTIN_LIMIT)
        Error("string too long");
    char piece[SCR_STRING_BUILTIN_LIMIT + 1];
    memcpy(piece, text + start, (size_t)(end - start));
    piece[end - start] = 0;
    Scr_AddString(kInst, piece);
}

void GScr_ToLower()
{
    const char *text = Scr_GetString(kInst, 0);
    const size_t length = strlen(text);
    if (length >= SCR_STRING_BUILTIN_LIMIT)
        Error("string too long");
    char lower[SCR_STRING_BUILTIN_LIMIT];
    for (size_t i = 0; i <= length; ++i)
        lower[i] = (char)tolower((unsigned char)text[i]);
    Scr_AddString(kInst, lower);
}

void GScr_StrTok()
{
    const char *textParam = Scr_GetString(kInst, 0);
    const char *separatorsParam = Scr_GetString(kInst, 1);
    // Every piece is measured before anything is copied.
    for (const char *p = textParam; *p;)
    {
        const size_t piece = strcspn(p, separatorsParam);
        if (piece >= SCR_STRING_BUILTIN_LIMIT)
            Error("string too long");
        p += piece;
        if (*p)
            ++p;
    }
    const std::string text = textParam;
    const std::string separators = separatorsParam;
    Scr_MakeArray(kInst);
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t end = text.find_first_of(separators, pos);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > pos)
        {
            char piece[SCR_STRING_BUILTIN_LIMIT];
            memcpy(piece, text.data() + pos, stop - pos);
            piece[stop - pos] = 0;
            Scr_AddString(kInst, piece);
            Scr_AddArrayElement(kInst);
        }
        pos = stop + 1;
    }
}
