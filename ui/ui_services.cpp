// Services that other subsystems use of the user interface and localization:
// the language names table and the lookup by name are complete; menus and the
// localized-string table arrive with the menu system.
#include "ui/ui.h"

#include <string.h>

namespace
{
const char *const languageNames[LANGUAGE_COUNT] = {
    "english", "french", "german", "italian", "spanish", "british", "russian", "polish",
    "korean", "taiwanese", "japanese", "chinese", "thai", "leet", "czech",
};

bool Loc_NamesEqualNoCase(const char *a, const char *b)
{
    for (;; ++a, ++b)
    {
        int ca = (unsigned char)*a;
        int cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}
} // namespace

const char *Loc_GetLanguageName(int index)
{
    if (index < 0 || index >= LANGUAGE_COUNT)
        return nullptr;
    return languageNames[index];
}

bool Loc_LanguageIndexFromName(const char *name, int *index)
{
    if (name)
    {
        for (int i = 0; i < LANGUAGE_COUNT; ++i)
        {
            if (Loc_NamesEqualNoCase(name, languageNames[i]))
            {
                *index = i;
                return true;
            }
        }
    }
    *index = 0;
    return false;
}

void Loc_RegisterDvars() {}

void Loc_InitLanguages() {}

// No localized strings are loaded yet, so nothing has a translation.
const char *Loc_TranslateCompositeString(const char *, const char *, int)
{
    return nullptr;
}

void Loc_CreateStringTable() {}

void Loc_ClearStringTable() {}

void Loc_DestroyStringTable() {}

bool UI_IsFullscreenMenuOpen(int)
{
    return false;
}

void UI_SetActiveMenu(int, int) {}

void UI_SetMapName(const char *) {}
