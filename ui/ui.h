// User interface and localization: what the core services and the asset
// database use of it.
#pragma once

enum
{
    LANGUAGE_COUNT = 15,
};

// The language names indexed by "loc_language".
const char *Loc_GetLanguageName(int index);     // null outside 0..14
bool Loc_LanguageIndexFromName(const char *name, int *index);

void Loc_RegisterDvars();
void Loc_InitLanguages();
const char *Loc_TranslateCompositeString(const char *text, const char *typeText, int flags);

void Loc_CreateStringTable();
void Loc_ClearStringTable();
void Loc_DestroyStringTable();

bool UI_IsFullscreenMenuOpen(int localClientNum);
void UI_SetActiveMenu(int localClientNum, int menu);
void UI_SetMapName(const char *mapName);
