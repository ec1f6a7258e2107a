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

void GScr_GetSubStr()
{
    const std::string text = Scr_GetString(kInst, 0);
    const int length = (int)text.size();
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
    Scr_AddString(kInst, text.substr((size_t)start, (size_t)(end - start)).c_str());
}

void GScr_ToLower()
{
    std::string text = Scr_GetString(kInst, 0);
    if (text.size() >= SCR_STRING_BUILTIN_LIMIT)
        Error("string too long");
    for (char &c : text)
        c = (char)tolower((unsigned char)c);
    Scr_AddString(kInst, text.c_str());
}

void GScr_StrTok()
{
    const std::string text = Scr_GetString(kInst, 0);
    const std::string separators = Scr_GetString(kInst, 1);
    Scr_MakeArray(kInst);
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t end = text.find_first_of(separators, pos);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop - pos >= SCR_STRING_BUILTIN_LIMIT)
            Error("string too long");
        if (stop > pos)
        {
            Scr_AddString(kInst, text.substr(pos, stop - pos).c_str());
            Scr_AddArrayElement(kInst);
        }
        pos = stop + 1;
    }
}
