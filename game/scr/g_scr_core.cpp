// The general-purpose builtins: printing and console channels, messages to
// the players, assertions, type tests, dvars, time, entity arrays and
// spawning at run time.
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ai/ai.h"
#include "client/client.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "server/server.h"

namespace
{
// Runs the builtins through which server scripts print, message players, test values, read and set
// dvars and spawn entities. A builtin takes its parameters by index from the script machine,
// checks them, does its work and pushes a result if it has one. Bad input goes to GScr_Error or
// GScr_ParamError, which do not return, so the code after a check can rely on it. Game messages
// and localized dvar values are put together by GScr_BuildMessageString. State that outlives a
// call includes the print channel kept here and GScr_FrameSpawnCount, which GScr_Spawn raises and
// G_OkToSpawn reads.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // Counts the terminator, so the longest message text is 1023 bytes.
    GAME_MESSAGE_SIZE = 1024,
    DVAR_VALUE_SIZE = 1536,
    // Half-widths around the map centre, not full sizes: the box is 262144 units wide and 131072
    // high.
    SPAWN_RANGE_XY = 131072,
    SPAWN_RANGE_Z = 65536,
    // Characters kept without the terminator, hence the + 1 where the buffer is declared.
    CLIENT_NAME_KEEP = 31,
    DVAR_NAME_PARAM_SIZE = 256,   // setdvar's and setsaveddvar's copy of the name
};

// Shared by print and println; it stays as the script set it until setprintchannel or
// GScr_ResetPrintChannel changes it.
int g_scrPrintChannel = CON_CHANNEL_SCRIPT;

void SendCommand(int clientNum, int type, const char *fmt, ...) VRN_PRINTF(3, 4);
void SendCommand(int clientNum, int type, const char *fmt, ...)
{
    // The 64 bytes beyond a full message leave room for the command word, numbers and quotes
    // around it. vsnprintf cuts anything longer and still terminates it.
    char command[GAME_MESSAGE_SIZE + 64];
    va_list args;
    va_start(args, fmt);
    vsnprintf(command, sizeof(command), fmt, args);
    va_end(args);
    SV_GameSendServerCommand(clientNum, type, command);
}

bool IsEntityParam(unsigned index)
{
    // The object type is asked for only once the parameter is known to be an object; other values
    // end the test at the first half.
    return Scr_GetType(kInst, index) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, index) == SCR_TYPE_ENTITY;
}

// Every character a letter, digit or '_'.
void CheckLocalizedReference(unsigned index, const char *text)
{
    for (const char *p = text; *p; ++p)
    {
        // The cast matters: isalnum is undefined for negative values, which a plain char can give
        // for bytes above 127. An empty reference passes.
        if (!isalnum((unsigned char)*p) && *p != '_')
            GScr_ParamError(index,
                            "Illegal localized string reference: %s must contain only alpha-numeric characters "
                            "and underscores",
                            text);
    }
}

// Rejects the message separator bytes; true when the text has letters that a
// localized string should carry.
bool CheckPlainText(unsigned index, const char *text, const char *context)
{
    bool letters = false;
    for (const char *p = text; *p; ++p)
    {
        const unsigned char c = (unsigned char)*p;
        // These are 0x14 to 0x16. MessageByte lets them through, so a script text holding one
        // would otherwise look like a separator written by GScr_BuildMessageString.
        if (c == 20 || c == 21 || c == 22)
            GScr_ParamError(index, "bad escape character (%i) present in string", c);
        if (isalpha(c))
            letters = true;
    }
    // Texts without letters, such as "12:30", need no translation and pass quietly, as does
    // everything while loc_warnings is off.
    if (!letters || !Dvar_GetBool("loc_warnings"))
        return false;
    // The popup error may return; the text then counts as unlocalized just as after the warning.
    if (Dvar_GetBool("loc_warningsAsErrors"))
        Com_ErrorMayReturn(ERR_POPUP_ALT,
                  "non-localized %s strings are not allowed to have letters in them: \"%s\"", context, text);
    else
        Com_Printf(CON_CHANNEL_PARSERSCRIPT,
                   "WARNING: Non-localized %s string is not allowed to have letters in it. Must be changed over to a "
                   "localized string: \"%s\"\n",
                   context, text);
    return true;
}

void CheckLength(unsigned index, int written, int length, int extra, const char *context, int size)
{
    // extra stands for the bytes added besides the text, and >= keeps one byte for the terminator.
    // With size 1024, written 1000 and extra 1, a length of 22 gives 1023 and fits; 23 gives 1024
    // and is the error.
    if (written + length + extra >= size)
        GScr_ParamError(index, "%s is too long. Max length is %i\n", context, size);
}

// Bytes a message may carry; the rest show as '.'.
char MessageByte(unsigned char c)
{
    // The gaps take out 0, 7 to 13 (tab and line breaks among them), 24 to 27 and everything above
    // 127. One byte always gives one byte, so lengths checked beforehand still hold.
    if ((c >= 1 && c <= 6) || (c >= 14 && c <= 23) || (c >= 28 && c <= 127))
        return (char)c;
    return '.';
}

void PlayerMessageName(const GameEntity *ent, char *out, int size)
{
    // The caller must have made sure that the entity has a client; there is no test here.
    const ClientState &cs = ent->client->clientState;
    char name[CLIENT_NAME_KEEP + 1];
    if (cs.clanAbbrev[0])
        Com_sprintf(name, sizeof(name), "[%s]%s", cs.clanAbbrev, cs.name);
    else
        Com_sprintf(name, sizeof(name), "%s", cs.name);
    // The colour code is added after the name was cut to 31 characters, so a long name cannot push
    // it out. Clan "ABC" and name "Bob" give "[ABC]Bob^7". At most 33 characters result, which
    // fits the caller's 64 bytes.
    Com_sprintf(out, size, "%s^7", name);
}

const char *DvarNameParam()
{
    // Only the name is read here, but the callers go on to read the value at index 1, so both
    // parameters are required up front.
    if (Scr_GetNumParam(kInst) < 2)
        GScr_Error("parameter %d does not exist", 2);
    const char *name = Scr_GetString(kInst, 0);
    if (!Dvar_IsValidName(name))
        GScr_Error("Dvar %s has an invalid dvar name", name);
    // Cut to its copy's room, a name would set another dvar than the one
    // the script reads back.
    const int length = (int)strlen(name);
    // 255 characters pass and 256 do not, which leaves room for the terminator in the callers'
    // buffers.
    if (length >= DVAR_NAME_PARAM_SIZE)
        GScr_Error("Dvar name is too long (%i characters, at most %i)", length, DVAR_NAME_PARAM_SIZE - 1);
    return name;
}

void PushDvarText(const char *name)
{
    Scr_AddString(kInst, Dvar_GetVariantString(name));
}

} // namespace

// out must hold keep + 1 bytes, as the terminator can land on out[keep].
void GScr_DvarValueText(char *out, int keep)
{
    char built[DVAR_VALUE_SIZE];
    const char *text;
    // A localized value takes in all the parameters from the second on, so further texts or
    // players are joined to it. In the other case only the second parameter is read.
    if (Scr_GetType(kInst, 1) == SCR_TYPE_ISTRING)
        text = GScr_BuildMessageString(1, (int)Scr_GetNumParam(kInst) - 1, "Dvar Value", built, sizeof(built));
    else
        text = Scr_GetString(kInst, 1);
    int i = 0;
    for (; text[i] && i < keep; ++i)
        out[i] = text[i] == '"' ? '\'' : text[i];
    out[i] = 0;
}

// Messages carry script texts of any length: they are cut to what the error
// keeps.
void GScr_ParamError(unsigned index, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Scr_ParamErrorV(index, SCRIPTINSTANCE_SERVER, fmt, args);
    va_end(args);
    abort();   // Scr_ParamError leaves the builtin
}

float GScr_IntRangeFloat(unsigned index, float value, float scale, const char *what)
{
    // The largest float below 2^31: a product strictly inside stays inside
    // the int range after any rounding of the caller's.
    const float kIntRangeEnd = 2147483520.0f;
    const float scaled = value * scale;
    // Written as a negated "inside" test so that NaN, which fails both comparisons, ends in the
    // error too. A value of 3000000 with scale 1000 gives 3000000000 and is refused.
    if (!(scaled > -kIntRangeEnd && scaled < kIntRangeEnd))
        GScr_ParamError(index, "%s %g is out of range", what, (double)value);
    return scaled;
}

void GScr_Error(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    Scr_ErrorV(SCRIPTINSTANCE_SERVER, false, fmt, args);
    va_end(args);
    abort();   // Scr_Error leaves the builtin
}

void GScr_CheckSpawnRange(const char *kind, const Vec3 &origin)
{
    Vec3 centre;
    G_GetMapCenter(centre);
    const Vec3 lo{centre.x - SPAWN_RANGE_XY, centre.y - SPAWN_RANGE_XY, centre.z - SPAWN_RANGE_Z};
    const Vec3 hi{centre.x + SPAWN_RANGE_XY, centre.y + SPAWN_RANGE_XY, centre.z + SPAWN_RANGE_Z};
    // The first axis outside raises the error; the limits themselves are allowed. With the centre
    // at x = 1000, x may run from -130072 to 132072. A NaN coordinate fails the test and is
    // refused as well.
    for (int i = 0; i < 3; ++i)
    {
        if (origin[i] >= lo[i] && origin[i] <= hi[i])
            continue;
        GScr_Error(
            "Trying to spawn %s at position (%0.2f, %0.2f, %0.2f) will place it outside of map ranges that can be "
            "sent across the network.\n Which given a map center (%0.2f, %0.2f, %0.2f) should be between (%0.2f, "
            "%0.2f, %0.2f) to (%0.2f, %0.2f, %0.2f)\n",
            kind, origin.x, origin.y, origin.z, centre.x, centre.y, centre.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    }
}

namespace
{
void SetEntityString(ScrStringId *slot, ScrStringId id)
{
    // The slot comes first here but last in Scr_ReplaceString.
    Scr_ReplaceString(kInst, id, slot);
}

void PushBool(bool value)
{
    Scr_AddInt(kInst, value ? 1 : 0);
}
} // namespace

bool GScr_CheckPlainText(unsigned index, const char *text, const char *context)
{
    // Gives other source files the check, whose own function is local to this one.
    return CheckPlainText(index, text, context);
}

char *GScr_BuildMessageString(int first, int last, const char *context, char *out, int size)
{
    // written is both the length so far and the next free index. With last below first, as when a
    // message has no parameters, the loop is skipped and the result is an empty string.
    int written = 0;
    const int count = (int)Scr_GetNumParam(kInst);
    for (int i = first; i <= last; ++i)
    {
        const unsigned index = (unsigned)i;
        // Indexes count from 0 but the error names parameters from 1, hence i + 1.
        if (i >= count)
            GScr_Error("parameter %d does not exist", i + 1);
        // Declared outside the branches because text may point into it until the copy loop below
        // has run.
        char nameText[64];
        const char *text;
        bool unlocalized = false;
        const unsigned type = Scr_GetType(kInst, index);
        if (type == SCR_TYPE_ISTRING)
        {
            text = Scr_StringFromId(Scr_GetLocalizedString(index), kInst);
            CheckLocalizedReference(index, text);
            const int length = (int)strlen(text);
            CheckLength(index, written, length, 1, context, size);
            // A reference that opens the message gets no separator. For the parameters &"GAME_HI",
            // player Bob and "12" the result is GAME_HI, 0x15, Bob^7, 0x15, 12.
            if (written)
                out[written++] = 0x14;
        }
        else if (IsEntityParam(index))
        {
            const GameEntity *ent = Scr_GetEntity(index);
            // Must come before PlayerMessageName, which reads through the client pointer.
            if (!ent->client)
                GScr_ParamError(index, "Entity is not a player");
            PlayerMessageName(ent, nameText, sizeof(nameText));
            text = nameText;
            CheckLength(index, written, (int)strlen(text), 1, context, size);
            if (text[0])
                out[written++] = 0x15;
        }
        else
        {
            text = Scr_GetString(kInst, index);
            unlocalized = CheckPlainText(index, text, context);
            const int length = (int)strlen(text);
            CheckLength(index, written, length, 1, context, size);
            // Unlike a reference, a plain text gets its separator even at the start of the
            // message. An empty one adds nothing at all.
            if (text[0])
                out[written++] = 0x15;
            if (unlocalized)
            {
                static const char kMark[] = "UNLOCALIZED: ";
                // The check above did not count the mark, so the room is tested again. written - 1
                // takes back the separator just stored, and 14 is that separator plus the 13
                // characters of the mark. An unlocalized text has letters, so its separator was
                // surely written.
                CheckLength(index, written - 1, length, 14, context, size);
                memcpy(out + written, kMark, sizeof(kMark) - 1);
                written += (int)sizeof(kMark) - 1;
            }
        }
        // Names, references and plain texts all go through the same byte filter; the separators
        // were stored directly and do not.
        for (const char *p = text; *p; ++p)
            out[written++] = MessageByte((unsigned char)*p);
    }
    out[written] = 0;
    return out;
}

void GScr_SendGameMessage(int clientNum, const char *prefix)
{
    char message[GAME_MESSAGE_SIZE];
    GScr_BuildMessageString(0, (int)Scr_GetNumParam(kInst) - 1, "Game Message", message, sizeof(message));
    // For iprintln the prefix is "f", so a text HELLO goes out as f "HELLO".
    SendCommand(clientNum, 0, "%s \"%s\"", prefix, message);
}

void GScr_CopyQuotedCommandText(const char *text, char *out, int size)
{
    int written = 0;
    // The limit is on bytes kept, not bytes read: dropped characters use no room. size must be at
    // least 1 for the terminator.
    for (const char *p = text; *p && written < size - 1; ++p)
    {
        // Read as unsigned so that bytes from 0x80 up are kept; as negative chars they would fall
        // under the < 0x20 test and be lost.
        const unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\' || c < 0x20 || c == 0x7f)
            continue;
        out[written++] = (char)c;
    }
    out[written] = 0;
}

void GScr_ResetPrintChannel()
{
    g_scrPrintChannel = CON_CHANNEL_SCRIPT;
}

int GScr_GetPrintChannel()
{
    return g_scrPrintChannel;
}

bool G_OkToSpawn()
{
    // Each counted spawn is taken as 50 on top of the largest snapshot. After 3 spawns a snapshot
    // size of 649 gives 799 and still passes, while 650 does not. A count of 4 is refused whatever
    // the size. This only answers the question; GScr_Spawn does not consult it.
    return GScr_FrameSpawnCount * 50 + SV_GetMaxSnapshotSize() <= 799 && GScr_FrameSpawnCount <= 3;
}

// ---------------------------------------------------------------------------
// Printing and messages.

void GScr_CreatePrintChannel()
{
    if (Scr_GetNumParam(kInst) != 1)
        GScr_Error("illegal call to createprintchannel()");
    // The table keeps a name of at most CON_CHANNEL_NAME_SIZE - 1 characters:
    // a longer one would be stored cut, found by its cut form alone and
    // never by the name the script gave.
    const char *name = Scr_GetString(kInst, 0);
    const int length = (int)strlen(name);
    if (length >= CON_CHANNEL_NAME_SIZE)
        GScr_ParamError(0, "channel name is too long (%i characters, at most %i)", length, CON_CHANNEL_NAME_SIZE - 1);
    if (!Con_OpenChannel(name, true))
        GScr_Error("Unable to create new channel.  Maximum number of channels exeeded.");
}

void GScr_SetPrintChannel()
{
    if (Scr_GetNumParam(kInst) != 1)
        GScr_Error("illegal call to setprintchannel()");
    // Stays -1 for an unknown name or a parameter that is neither string nor integer, so these
    // cases share the error below.
    int channel = -1;
    const unsigned type = Scr_GetType(kInst, 0);
    if (type == SCR_TYPE_STRING)
    {
        if (!Con_GetChannel(Scr_GetString(kInst, 0), &channel))
            channel = -1;
    }
    else if (type == SCR_TYPE_INT)
    {
        channel = Scr_GetInt(kInst, 0);
    }
    // The range is tested first, so Con_IsChannelOpen is asked only about channels 0 to 255.
    if (channel < 0 || channel > 255 || !Con_IsChannelOpen(channel))
        GScr_ParamError(0, "Invalid Print Channel");
    if (!Con_ScriptHasPermission(channel))
        GScr_Error("Script does not have permission to print to this channel");
    const int previous = g_scrPrintChannel;
    // Changed only after every check has passed, so a failed call leaves the old channel in use.
    // The old number is returned so that a script can put it back.
    g_scrPrintChannel = channel;
    Scr_AddInt(kInst, previous);
}

static void PrintParams(bool lineBreak)
{
    // Silences the line break as well as the parameters.
    if (Dvar_GetBool("g_no_script_spam"))
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    // Parameters are printed one after another with nothing between them. The "%s" keeps percent
    // signs in script text from being read as formats.
    for (unsigned i = 0; i < count; ++i)
        Com_Printf(g_scrPrintChannel, "%s", Scr_GetDebugString(kInst, i));
    if (lineBreak)
        Com_Printf(g_scrPrintChannel, "\n");
}

void GScr_Print()
{
    PrintParams(false);
}

void GScr_PrintLn()
{
    PrintParams(true);
}

void GScr_IPrintLn()
{
    // -1 addresses every client.
    GScr_SendGameMessage(-1, "f");
}

void GScr_IPrintLnBold()
{
    GScr_SendGameMessage(-1, "g");
}

void GScr_CoopInfo()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 2 && count != 3)
        GScr_Error("Incorrect number of parameters");
    // The position in this table is the number sent to the client and the case taken below, so the
    // order must not change: "msgcoop_message_player" is 4.
    static const char *const kKinds[] = {
        "msgcoop_1stplace",       "msgcoop_playerdown",     "msgcoop_killstreakwon", "msgcoop_killstreaklost",
        "msgcoop_message_player", "msgcoop_message_all",    "msgcoop_collectible",
    };
    // Players have the entity numbers below MAX_GAME_CLIENTS, the same pairing that
    // GScr_GetPlayers uses. Other entities and values that are no entity end in the error.
    const int player = IsEntityParam(1) ? Scr_GetEntity(1)->s.number : -1;
    if (player < 0 || player >= MAX_GAME_CLIENTS)
        GScr_Error("Parameter 2 (player) is either invalid or not a player");
    const char *kindName = Scr_GetString(kInst, 0);
    int kind = -1;
    for (int i = 0; i < (int)(sizeof(kKinds) / sizeof(kKinds[0])); ++i)
        if (!I_stricmp(kindName, kKinds[i]))
            kind = i;
    if (kind < 0)
        GScr_Error("Parameter 1 (msgcoop_*) is invalid");
    // The text is the command's last word: quotes, backslashes and control
    // bytes would end it or start another command on the client.
    char text[GAME_MESSAGE_SIZE];
    // Without a third parameter the text is empty. Only the two message kinds, 4 and 5, send it;
    // the others ignore it.
    GScr_CopyQuotedCommandText(count == 3 ? Scr_GetString(kInst, 2) : "", text, sizeof(text));
    switch (kind)
    {
    case 0:
    case 6:
        SendCommand(-1, 0, "%c %i %i", '^', kind, player);
        break;
    case 1:
        SendCommand(-1, 1, "%c %i %i", '^', kind, player);
        break;
    case 2:
    case 3:
        // Sent to the one player concerned, so his number is left out: killstreaklost for player 1
        // sends "^ 3" to client 1.
        SendCommand(player, 1, "%c %i", '^', kind);
        break;
    case 4:
        SendCommand(player, 1, "%c %i %i %s", '^', kind, player, text);
        break;
    default:
        // Reached by kind 5 alone, since unknown names were refused above: the text goes to all
        // clients along with the player's number.
        SendCommand(-1, 1, "%c %i %i %s", '^', kind, player, text);
        break;
    }
}

void GScr_Print3d()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2 || count > 6)
        GScr_Error("illegal call to print3d()");
}

void GScr_Line()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2 || count > 6)
        GScr_Error("illegal call to line()");
    Vec3 start;
    Vec3 end;
    Scr_GetVector(kInst, 0, &start.x);
    Scr_GetVector(kInst, 1, &end.x);
    // Opaque white unless given. The third parameter fills red, green and blue, and the fourth
    // sets alpha on its own.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (count > 2)
        Scr_GetVector(kInst, 2, colour);
    if (count > 3)
        colour[3] = Scr_GetFloat(kInst, 3);
    const int depthTest = count > 4 ? Scr_GetInt(kInst, 4) : 0;
    const int duration = count > 5 ? Scr_GetInt(kInst, 5) : 0;
    G_DebugLineWithDuration(start, end, colour, depthTest, duration);
}

// ---------------------------------------------------------------------------
// Assertions and type tests.

void GScr_Assert()
{
    if (!Scr_GetInt(kInst, 0))
        GScr_Error("assert fail");
}

void GScr_AssertEx()
{
    // The message parameter is read only when the assertion fails.
    if (!Scr_GetInt(kInst, 0))
        GScr_Error("assert fail: %s", Scr_GetString(kInst, 1));
}

void GScr_AssertMsg()
{
    GScr_Error("assert fail: %s", Scr_GetString(kInst, 0));
}

void GScr_IsDefined()
{
    const unsigned type = Scr_GetType(kInst, 0);
    if (type == SCR_TYPE_OBJECT)
    {
        const unsigned objectType = Scr_GetObjectTypeOfParam(kInst, 0);
        // A variable can still hold an object whose entity or thread is gone; scripts must see it
        // as undefined.
        PushBool(objectType != SCR_TYPE_REMOVED_ENTITY && objectType != SCR_TYPE_REMOVED_THREAD);
        return;
    }
    PushBool(type != SCR_TYPE_UNDEFINED);
}

void GScr_IsString()
{
    // Localized strings have a type of their own and give 0 here.
    PushBool(Scr_GetType(kInst, 0) == SCR_TYPE_STRING);
}

void GScr_IsArray()
{
    PushBool(Scr_GetType(kInst, 0) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, 0) == SCR_TYPE_ARRAY);
}

static const GameEntity *EntityParamOrNull()
{
    // Lets the tests below answer 0 for values that are not entities instead of raising an error.
    return IsEntityParam(0) ? Scr_GetEntity(0) : nullptr;
}

void GScr_IsAlive()
{
    const GameEntity *ent = EntityParamOrNull();
    // For actors Actor_IsAlive decides and health is not looked at. Any other entity counts as
    // alive while its health is above 0, player or not.
    PushBool(ent && (ent->actor ? Actor_IsAlive(ent->actor) : ent->health > 0));
}

void GScr_IsPlayer()
{
    const GameEntity *ent = EntityParamOrNull();
    PushBool(ent && ent->client);
}

void GScr_IsAI()
{
    const GameEntity *ent = EntityParamOrNull();
    PushBool(ent && ent->actor);
}

void GScr_IsSentient()
{
    const GameEntity *ent = EntityParamOrNull();
    PushBool(ent && ent->sentient);
}

void GScr_IsGodMode()
{
    const GameEntity *ent = EntityParamOrNull();
    // Either of the two lowest flag bits is enough.
    PushBool(ent && (ent->flags & 0x3));
}

// ---------------------------------------------------------------------------
// Dvars.

void GScr_GetDvar()
{
    PushDvarText(Scr_GetString(kInst, 0));
}

void GScr_GetDvarInt()
{
    // atoi reads the leading number only: "12abc" gives 12, "3.9" gives 3 and text without a
    // number gives 0.
    Scr_AddInt(kInst, atoi(Dvar_GetVariantString(Scr_GetString(kInst, 0))));
}

void GScr_GetDvarFloat()
{
    Scr_AddFloat(kInst, (float)atof(Dvar_GetVariantString(Scr_GetString(kInst, 0))));
}

void GScr_GetDebugDvar()
{
    GScr_GetDvar();
}

void GScr_GetDebugDvarInt()
{
    GScr_GetDvarInt();
}

void GScr_GetDebugDvarFloat()
{
    GScr_GetDvarFloat();
}

void GScr_SetDvar()
{
    char name[DVAR_NAME_PARAM_SIZE];
    // The name is copied before the value parameter is read; its length was checked, so nothing is
    // cut.
    I_strncpyz(name, DvarNameParam(), sizeof(name));
    char value[DVAR_VALUE_SIZE];
    GScr_DvarValueText(value, DVAR_VALUE_SIZE - 1);
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
    {
        // A name not yet known becomes a new dvar. Its external flag sends later setdvar calls on
        // it to the branch below.
        Dvar_RegisterString(name, value, DVAR_EXTERNAL, "External Dvar");
        return;
    }
    if (dvar->flags & DVAR_EXTERNAL)
    {
        Dvar_SetFromString(dvar, value, DVAR_SOURCE_SCRIPT);
        return;
    }
    if (dvar->flags & DVAR_MENU_WRITABLE)
    {
        // The comparison ignores case and looks at the first five characters: on "menu_main" the
        // set is allowed, on "main_menu_" it is not. Without a running server it is refused too.
        if (Dvar_GetBool("sv_running") && !I_strnicmp(Dvar_GetString("mapname"), "menu_", 5))
        {
            Dvar_SetFromString(dvar, value, DVAR_SOURCE_SCRIPT);
            return;
        }
        GScr_Error(
            "Invalid Dvar set: %s - Menu-Writable Dvars can be changed by script, but only from levels that start "
            "with '%s'.\n",
            name, "menu_");
    }
    GScr_Error("Invalid Dvar set: %s - Internal Dvars cannot be changed by script. Use 'setsaveddvar' to alter SAVED "
               "internal dvars\n",
               name);
}

void GScr_SetSavedDvar()
{
    char name[DVAR_NAME_PARAM_SIZE];
    I_strncpyz(name, DvarNameParam(), sizeof(name));
    // One byte larger than in GScr_SetDvar because keep is the full DVAR_VALUE_SIZE here, which
    // lets a plain text reach 1536 characters.
    char value[DVAR_VALUE_SIZE + 1];
    GScr_DvarValueText(value, DVAR_VALUE_SIZE);
    const Dvar *dvar = Dvar_FindVar(name);
    // Unlike setdvar this never creates a dvar. The test also has to come before the flags are
    // read.
    if (!dvar)
        GScr_Error("SetSavedDvar(): The dvar \"%s\" does not exist.", name);
    if (!(dvar->flags & DVAR_SAVED))
        GScr_Error("SetSavedDvar can only be called on dvars with the SAVED flag set");
    Dvar_SetFromString(dvar, value, DVAR_SOURCE_SCRIPT);
}

// ---------------------------------------------------------------------------
// Time, state and entity arrays.

void GScr_GetTime()
{
    Scr_AddInt(kInst, level.time);
}

void GScr_GetDifficulty()
{
    static const char *const kNames[] = {"easy", "medium", "hard", "fu"};
    int skill = Dvar_GetInt("g_gameskill");
    // Held to 0..3 because the value indexes the table: -1 gives "easy" and 7 the last name.
    if (skill < 0)
        skill = 0;
    if (skill > 3)
        skill = 3;
    Scr_AddString(kInst, kNames[skill]);
}

void GScr_GetNumRestarts()
{
    Scr_AddInt(kInst, SV_GetLevelRestartCount());
}

void GScr_GetEntByNum()
{
    const int number = Scr_GetInt(kInst, 0);
    // The range is checked before the table is indexed. For a number out of range or a free slot
    // nothing is pushed.
    if (number >= 0 && number < MAX_GENTITIES && g_entities[number].inUse)
        Scr_AddEntity(&g_entities[number]);
}

void GScr_GetSpawnerArray()
{
    if (Scr_GetNumParam(kInst))
        GScr_Error("cannot call getspawnerarray with parameters");
    // The array has to exist before the loop: each entity is pushed and then added to it by
    // Scr_AddArrayElement. With no spawner in use the script gets an empty array.
    Scr_MakeArray(kInst);
    for (int i = 0; i < level.num_entities && i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        Scr_AddEntity(ent);
        Scr_AddArrayElement(kInst);
    }
}

void GScr_GetPlayers()
{
    Scr_MakeArray(kInst);
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        if (g_clients[i].connected != 2)
            continue;
        // Client i owns entity i, so the client's index serves for both tables.
        Scr_AddEntity(&g_entities[i]);
        Scr_AddArrayElement(kInst);
    }
}

// ---------------------------------------------------------------------------
// Spawning.

void GScr_OkToSpawn()
{
    PushBool(G_OkToSpawn());
}

void GScr_Spawn()
{
    const ScrStringId classname = Scr_GetConstString(kInst, 0);
    Vec3 origin;
    // All parameters are read and the position checked before G_Spawn, so an error in them leaves
    // no half-made entity behind.
    Scr_GetVector(kInst, 1, &origin.x);
    const int spawnflags = Scr_GetNumParam(kInst) > 2 ? Scr_GetInt(kInst, 2) : 0;
    const char *name = Scr_StringFromId(classname, kInst);
    GScr_CheckSpawnRange("entity", origin);
    // Held only once no error can leave the builtin without its release.
    Scr_AddRefToStringId(classname, kInst);
    // script_origin entities do not use up the spawn budget that G_OkToSpawn works out.
    if (strcmp(name, "script_origin") != 0)
        ++GScr_FrameSpawnCount;
    GameEntity *ent = G_Spawn();
    SetEntityString(&ent->classname, classname);
    Scr_ReleaseString(classname, kInst);
    // Origin and flags are set before the class spawn runs, so that it can work from them.
    ent->currentOrigin = origin;
    ent->spawnflags = spawnflags;
    if (!G_CallSpawnEntity(ent))
        GScr_Error("unable to spawn \"%s\" entity", Scr_StringFromId(ent->classname, kInst));
    Scr_AddEntity(ent);
}

void GScr_SpawnCollision()
{
    const char *model = Scr_GetString(kInst, 0);
    if (!model[0])
        GScr_ParamError(0, "SpawnCollision: Collision model name %s is not valid.", model);
    char modelName[256];
    // Copied before the other parameters are read, and used only after the entity exists.
    I_strncpyz(modelName, model, sizeof(modelName));
    const ScrStringId targetname = Scr_GetConstString(kInst, 1);
    Vec3 origin, angles;
    Scr_GetVector(kInst, 2, &origin.x);
    Scr_GetVector(kInst, 3, &angles.x);
    GameEntity *ent = G_Spawn();
    // The class is fixed, so the script chooses only model, targetname, origin and angles.
    Scr_SetStringFromText("script_model", &ent->classname);
    ent->model = (uint16_t)G_ModelIndex(modelName);
    // Held only once no error can leave the builtin without its release.
    Scr_AddRefToStringId(targetname, kInst);
    SetEntityString(&ent->targetname, targetname);
    Scr_ReleaseString(targetname, kInst);
    ent->currentOrigin = origin;
    ent->currentAngles = angles;
    G_CallSpawnEntity(ent);
    // Added after the class spawn and with |=, so the flags which that spawn set are kept.
    ent->s.lerp.eFlags |= 0x200;
    Scr_AddEntity(ent);
}

void GScr_GetBrushModelCenter()
{
    // Every call ends in this script error; no centre is ever returned.
    GScr_Error("Depricated - use GetOrigin.\n");
}
