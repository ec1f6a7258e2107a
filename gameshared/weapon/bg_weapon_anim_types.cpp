// The player animation types of "mp/playeranimtypes.txt", which weapons and
// the player animation script share.
#include "gameshared/weapon/bg_weapons_local.h"

#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/bg_misc.h"

// Reads the list of type names into one table, from a loaded raw file or from the file system, and
// notes the positions of three particular names. A second step turns that table into the keyword
// array of the animation script, so BG_LoadPlayerAnimTypes has to run before
// BG_InitPlayerAnimTypeKeywords. The array is one entry longer than the list can be, which leaves
// room for the end mark even when the list is full.
static_assert(ANIM_PLAYER_ANIM_TYPE_KEYWORDS == MAX_PLAYER_ANIM_TYPES + 1, "a keyword per type and the end");

PlayerAnimTypes bg_playerAnimTypes;

namespace
{
const char kPlayerAnimTypesFile[] = "mp/playeranimtypes.txt";

// False when the file names more types than the list holds.
bool ReadPlayerAnimTypes(const char *text)
{
    Com_BeginParseSession("BG_AnimParseAnimScript");
    for (;;)
    {
        const char *token = Com_Parse(&text);
        if (!text)
            break;
        if (!token[0])
            continue;
        // Tested before storing, so a list of exactly the maximum length passes and one name more
        // fails.
        if (bg_playerAnimTypes.count == MAX_PLAYER_ANIM_TYPES)
        {
            Com_EndParseSession();
            return false;
        }
        // The high end: a file read from the file system holds the low end's
        // temporary memory while its names are copied.
        const size_t length = strlen(token);
        char *name = (char *)Hunk_AllocAlign(1, (int)length + 1);
        memcpy(name, token, length + 1);
        const int index = bg_playerAnimTypes.count++;
        bg_playerAnimTypes.names[index] = name;
        if (!strcmp(name, "revivee"))
            bg_playerAnimTypes.revivee = index;
        else if (!strcmp(name, "sniper"))
            bg_playerAnimTypes.sniper = index;
        else if (!strcmp(name, "briefcase"))
            bg_playerAnimTypes.briefcase = index;
    }
    Com_EndParseSession();
    return true;
}

[[noreturn]] void PlayerAnimTypesExceeded()
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Player anim type array size exceeded");
}
}   // namespace

void BG_LoadPlayerAnimTypes()
{
    bg_playerAnimTypes = PlayerAnimTypes{};
    // 0 is a real index, so -1 marks a name that the file does not have.
    bg_playerAnimTypes.revivee = -1;
    bg_playerAnimTypes.sniper = -1;
    bg_playerAnimTypes.briefcase = -1;
    if (Dvar_GetBool("useFastFile"))
    {
        const RawFile *raw = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, kPlayerAnimTypesFile).rawfile;
        if (!raw || !raw->buffer)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't load file '%s'", kPlayerAnimTypesFile);
        if (!ReadPlayerAnimTypes(raw->buffer))
            PlayerAnimTypesExceeded();
        return;
    }
    void *buffer = nullptr;
    if (FS_ReadFile(kPlayerAnimTypesFile, &buffer) < 0 || !buffer)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't load file '%s'", kPlayerAnimTypesFile);
    const bool read = ReadPlayerAnimTypes((const char *)buffer);
    // Freed before the overflow is raised, because PlayerAnimTypesExceeded does not return. This
    // is why the reader reports an overflow through its result.
    FS_FreeFile(buffer);
    if (!read)
        PlayerAnimTypesExceeded();
}

void BG_InitPlayerAnimTypeKeywords()
{
    // Clearing first gives the array its end: with three types, entries 0 to 2 are filled and
    // entry 3 keeps a null name.
    memset(animPlayerAnimTypeKeywords, 0, sizeof(animPlayerAnimTypeKeywords));
    for (int i = 0; i < bg_playerAnimTypes.count && i < MAX_PLAYER_ANIM_TYPES; ++i)
    {
        animPlayerAnimTypeKeywords[i].name = bg_playerAnimTypes.names[i];
        animPlayerAnimTypeKeywords[i].hash = BG_KeywordHash(bg_playerAnimTypes.names[i]);
    }
}
