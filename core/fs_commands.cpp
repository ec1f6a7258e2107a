// The file system's console commands and the printout of the search path.
#include "core/files.h"
#include "core/fs_handles.h"
#include "core/fs_purelist.h"
#include "core/fs_searchpath.h"

#include <string.h>

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "ui/ui.h"

namespace
{
// Lets a user list files, touch one and print the search path from the console.
// FS_RegisterCommands ties each name to its handler and one of these static records, and
// FS_RemoveCommands takes the same names away. The listing handlers search from searchPathHead
// through FS_ListFilteredFiles, print the names and give the list back; the two path handlers
// share FS_PrintSearchPath and differ only in whether other languages are left out.
ConsoleCommand fs_pathCmd;
ConsoleCommand fs_fullPathCmd;
ConsoleCommand fs_dirCmd;
ConsoleCommand fs_fdirCmd;
ConsoleCommand fs_touchFileCmd;

void FS_Path_f()
{
    FS_PrintSearchPath(true);
}

void FS_FullPath_f()
{
    FS_PrintSearchPath(false);
}

void FS_Dir_f()
{
    int argc = Cmd_Argc();
    // The command's own name counts, so "dir maps" gives 2 and "dir maps cfg" gives 3.
    if (argc < 2 || argc > 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "usage: dir <directory> [extension]\n");
        return;
    }
    const char *path = Cmd_Argv(1);
    const char *extension = argc == 3 ? Cmd_Argv(2) : "";
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Directory of %s %s\n", path, extension);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "---------------\n");
    int count = 0;
    const char **names = FS_ListFilteredFiles(searchPathHead, path, extension, nullptr, false, &count);
    for (int i = 0; i < count; ++i)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", names[i]);
    Sys_FreeFileList(names);
}

void FS_FDir_f()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "usage: fdir <filter>\n");
        Com_Printf(CON_CHANNEL_DONT_FILTER, "example: fdir *maps/*.d3dbsp\n");
        return;
    }
    const char *filter = Cmd_Argv(1);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "---------------\n");
    int count = 0;
    const char **names = FS_ListFilteredFiles(searchPathHead, "", "", filter, false, &count);
    FS_SortNameList(names, count);
    char name[FS_MAX_OSPATH];
    for (int i = 0; i < count; ++i)
    {
        // FS_ForwardSlashes edits in place, so it gets a local copy; the list's own names are
        // const.
        I_strncpyz(name, names[i], sizeof(name));
        FS_ForwardSlashes(name);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", name);
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%d files listed\n", count);
    Sys_FreeFileList(names);
}

void FS_TouchFile_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: touchFile <file>\n");
        return;
    }
    mainThreadFileTouched = 1;
    // A null handle pointer turns the open into an existence check, so no handle is taken and
    // nothing needs closing.
    FS_FOpenFileRead(Cmd_Argv(1), nullptr);
}
} // namespace

void FS_RegisterCommands()
{
    Cmd_AddCommand("path", FS_Path_f, &fs_pathCmd);
    Cmd_AddCommand("fullpath", FS_FullPath_f, &fs_fullPathCmd);
    Cmd_AddCommand("dir", FS_Dir_f, &fs_dirCmd);
    Cmd_AddCommand("fdir", FS_FDir_f, &fs_fdirCmd);
    Cmd_AddCommand("touchFile", FS_TouchFile_f, &fs_touchFileCmd);
}

void FS_RemoveCommands()
{
    // A command added in FS_RegisterCommands needs its line here too, or it stays registered.
    Cmd_RemoveCommand("path");
    Cmd_RemoveCommand("fullpath");
    Cmd_RemoveCommand("dir");
    Cmd_RemoveCommand("fdir");
    Cmd_RemoveCommand("touchFile");
}

void FS_PrintSearchPath(bool skipOtherLanguages)
{
    int language = FS_CurrentLanguage();
    const char *languageName = Loc_GetLanguageName(language);
    bool ignoreLocalized = fs_ignoreLocalized && fs_ignoreLocalized->current.enabled;
    Com_Printf(CON_CHANNEL_FILES, "Current language: %s\n", languageName ? languageName : "");
    if (ignoreLocalized)
        Com_Printf(CON_CHANNEL_FILES, "    localized assets are being ignored\n");
    Com_Printf(CON_CHANNEL_FILES, "Current search path:\n");
    // Printed in the order in which an open tries the locations.
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        // With language 0 current, a localized location of language 2 is skipped here but shown by
        // "fullpath". While localized assets are ignored, even those of language 0 are skipped.
        // Locations that are not localized always pass.
        if (skipOtherLanguages && sp->isLocalized && (ignoreLocalized || sp->language != language))
            continue;
        const char *spLanguage = Loc_GetLanguageName(sp->language);
        if (sp->zqd)
        {
            Com_Printf(CON_CHANNEL_FILES, "%s (%i files)\n", sp->zqd->osPath, sp->zqd->memberCount);
            if (sp->isLocalized)
                Com_Printf(CON_CHANNEL_FILES, "    localized assets zqd file for %s\n", spLanguage);
            // A count of 0 means no pure list is in force, so neither line would mean anything.
            if (fs_numPure)
                Com_Printf(CON_CHANNEL_FILES, FS_IsZqdOnPureList(sp->zqd) ? "    on the pure list\n"
                                                                           : "    not on the pure list\n");
        }
        else if (sp->searchFolder)
        {
            Com_Printf(CON_CHANNEL_FILES, "%s/%s\n", sp->searchFolder->path, sp->searchFolder->folder);
            if (sp->isLocalized)
                Com_Printf(CON_CHANNEL_FILES, "    localized assets game folder for %s\n", spLanguage);
        }
    }
    Com_Printf(CON_CHANNEL_FILES, "\nFile Handles:\n");
    for (int i = 1; i < FS_MAX_FILE_HANDLES; ++i)
    {
        // A slot that another thread has claimed but not yet filled also has a non-null file, so
        // it can show up with an empty name.
        if (fsh[i].file)
            Com_Printf(CON_CHANNEL_FILES, "handle %i: %s\n", i, fsh[i].name);
    }
}
