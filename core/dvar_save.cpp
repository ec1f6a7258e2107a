// Dvars in saved games: the block of saved dvars written with the game
// state, and putting back the values a loaded game changed.
#include <string.h>

#include "core/com_error.h"
#include "core/com_memfile.h"
#include "core/com_print.h"
#include "core/dvar_local.h"

namespace
{
enum { SAVE_STRING_MAX = 1023 };

void Dvar_SaveOne(Dvar *dvar, void *userData)
{
    if (!(dvar->flags & DVAR_SAVED))
        return;
    MemoryFile *file = (MemoryFile *)userData;
    int nameLength = (int)strlen(dvar->name);
    if (nameLength > SAVE_STRING_MAX)
    {
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Truncating dvar name '%s' in save game\n", dvar->name);
        nameLength = SAVE_STRING_MAX;
    }
    MemFile_AppendInt(file, nameLength);
    MemFile_AppendBytes(file, nameLength, dvar->name);
    const char *text = Dvar_ValueToString(dvar, dvar->current);
    int textLength = (int)strlen(text);
    if (textLength > SAVE_STRING_MAX)
    {
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: Truncating dvar value '%s' for dvar '%s' in save game\n", text,
                       dvar->name);
        textLength = SAVE_STRING_MAX;
    }
    MemFile_AppendInt(file, textLength);
    MemFile_AppendBytes(file, textLength, text);
}

void Dvar_RestoreOne(Dvar *dvar, void *)
{
    if (!dvar->hasSavedValue)
        return;
    Dvar_SetVariant(dvar, dvar->saved, DVAR_SOURCE_INTERNAL);
    dvar->hasSavedValue = 0;
    if (dvar->type == DVAR_TYPE_STRING)
        Dvar_ReleaseString(dvar->saved.string);
    memset(&dvar->saved, 0, sizeof(dvar->saved));
}

// Reads one length-prefixed text of the block into a buffer of
// SAVE_STRING_MAX + 1 characters; false at the block's end.
bool Dvar_ReadSavedText(MemoryFile *file, char *text, bool endAllowed)
{
    int length = MemFile_ReadInt(file);
    if (endAllowed && length < 0)
        return false;
    if (length < 0 || length > SAVE_STRING_MAX)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SAVE_STRING_MAX_SIZE exceeded in save game");
    MemFile_ReadData(file, length, text);
    text[length] = 0;
    return !file->hasError;
}
} // namespace

void Dvar_SaveDvars(MemoryFile *file)
{
    Dvar_ForEachInHashOrder(Dvar_SaveOne, file);
    MemFile_AppendInt(file, -1);
}

void Dvar_RestoreSavedValues()
{
    if (!sv_restoreDvars || !sv_restoreDvars->current.enabled)
        return;
    Dvar_ForEachInPoolOrder(Dvar_RestoreOne, nullptr);
}

// A saved game is outside input: it may only change dvars that the program
// itself marks as saved. Any other name, known or not, is skipped, so a
// crafted file can neither set protected dvars nor create new ones.
void Dvar_LoadDvars(MemoryFile *file)
{
    Dvar_RestoreSavedValues();
    char name[SAVE_STRING_MAX + 1];
    char text[SAVE_STRING_MAX + 1];
    while (!file->hasError)
    {
        if (!Dvar_ReadSavedText(file, name, true) || !Dvar_ReadSavedText(file, text, false))
            break;
        Dvar *dvar = Dvar_FindMalleableVar(name);
        if (!dvar || !(dvar->flags & DVAR_SAVED) || (dvar->flags & DVAR_EXTERNAL) || dvar == sv_restoreDvars)
        {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: dvar '%s' in save game is not a saved dvar; skipped\n",
                             name);
            continue;
        }
        if (dvar->hasSavedValue && dvar->type == DVAR_TYPE_STRING)
            Dvar_ReleaseString(dvar->saved.string);
        dvar->saved = dvar->current;
        if (dvar->type == DVAR_TYPE_STRING)
            dvar->saved.string = Dvar_InternString(dvar->current.string);
        dvar->hasSavedValue = 1;
        DvarValue value = Dvar_StringToValue((DvarType)dvar->type, dvar->domain, text);
        Dvar_SetVariant(dvar, value, DVAR_SOURCE_INTERNAL);
    }
}
