// The objective and battle-map marker builtins. Neither has a record of its
// own: each builtin reads the config string, changes some keys of its info
// string and stores it again, so keys it does not name keep their values.
#include "game/scr/g_scr_objectives.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/g_configstrings.h"
#include "game/g_fields.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
// Delivery type handed to SV_GameSendServerCommand. In this code only the "J" command of
// objective_add goes out as droppable; the "V" notifies use the reliable type.
const int kDroppableCommand = 0;
const int kReliableCommand = 1;

enum
{
    CONFIGSTRING_CHARS = 1024,   // what a config string holds, its terminator included
    // Counted without the terminator, so a text of the full 1023 characters still fits the
    // 1024-byte buffers the builtins pass around.
    OBJECTIVE_TEXT_MAX = 1023,
    // The limit itself is refused, so the longest text let through has 1009 characters. With the
    // 13 of the mark that makes 1022, which stays within OBJECTIVE_TEXT_MAX.
    UNLOCALIZED_TEXT_LIMIT = 1010,   // room left for "UNLOCALIZED: " in front
    OBJECTIVE_ICON_MAX = 63,
};

const char kUpdatedText[] = "GAME_OBJECTIVESUPDATED";
const char kUnlocalizedMark[] = "UNLOCALIZED: ";

// The order must follow ObjectiveStateNumber, because the position of a name in this table is the
// number that gets stored: "done" is entry 3, which is OBJST_DONE.
const char *const kStateNames[OBJST_COUNT] = {"empty", "active", "invisible", "done", "current", "failed"};

// An info string being edited: the config string is read into the first
// 1024 bytes; the rest is the room the info-string setters may write into.
struct InfoText
{
    char text[MAX_INFO_STRING];
};

// The builtins edit this local copy, so one that returns early after an error leaves the config
// string as it was.
void ReadConfigstring(int index, InfoText *info)
{
    SV_GetConfigstring(index, info->text, CONFIGSTRING_CHARS);
}

// Stores the edited info string; one that no longer fits a config string is
// refused whole, so that what the clients read is never cut in the middle
// of a key.
bool StoreConfigstring(int index, const InfoText &info, const char *kind, int number)
{
    // strlen leaves out the terminator: 1023 characters pass, 1024 are refused. An edit can grow
    // past the limit because the buffer is larger than a config string.
    if (strlen(info.text) >= CONFIGSTRING_CHARS)
    {
        GScr_Error("%s %i does not fit in its configuration string (more than %i characters): %s\n", kind, number,
                   CONFIGSTRING_CHARS - 1, info.text);
        return false;
    }
    SV_SetConfigstring(index, info.text);
    return true;
}

void SetKeyInt(InfoText *info, const char *key, int value)
{
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 bytes are enough.
    char text[16];
    Com_sprintf(text, sizeof(text), "%i", value);
    Info_SetValueForKey(info->text, key, text);
}

void SendCommand(int type, const char *fmt, ...) VRN_PRINTF(2, 3);
void SendCommand(int type, const char *fmt, ...)
{
    // The longest command built here is the notify with a text: 8 characters around at most 1023
    // of text, plus the terminator, make 1032 of the 1088 bytes. Anything longer would be cut by
    // vsnprintf, losing the closing quote.
    char command[CONFIGSTRING_CHARS + 64];
    va_list args;
    va_start(args, fmt);
    vsnprintf(command, sizeof(command), fmt, args);
    va_end(args);
    SV_GameSendServerCommand(-1, type, command);
}

bool IsEntityParam(unsigned index)
{
    // The object type is asked for only once the parameter is known to be an object, so the order
    // of the two tests matters.
    return Scr_GetType(kInst, index) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, index) == SCR_TYPE_ENTITY;
}

// The objective number of parameter index, -1 after the error.
int ObjectiveIndexParam(unsigned index)
{
    const int number = Scr_GetInt(kInst, index);
    // The bound also protects the neighbouring config strings: the slots run from 277 to 292, and
    // number 16 would land on 293, the first battle-map marker.
    if (number >= 0 && number < OBJECTIVE_SLOTS)
        return number;
    GScr_ParamError(index, "index %i is an illegal objective index. Valid indexes are 0 to %i\n", number,
                    OBJECTIVE_SLOTS - 1);
    return -1;
}

// The state named by parameter index, -1 after the error.
int ObjectiveStateParam(unsigned index)
{
    const char *name = Scr_GetString(kInst, index);
    // The match is exact and minds the case: "done" gives 3, while "Done" runs through the whole
    // table and ends in the error.
    for (int state = 0; state < OBJST_COUNT; ++state)
    {
        if (!strcmp(name, kStateNames[state]))
            return state;
    }
    GScr_ParamError(index,
                    "Illegal objective state \"%s\". Valid states are \"empty\", \"active\", \"invisible\", \"done\", "
                    "\"current\", \"failed\"\n",
                    name);
    return -1;
}

int ObjectiveState(const InfoText &info)
{
    // The state is kept as decimal text. A slot without the key reads as 0, which is OBJST_EMPTY.
    return atoi(Info_ValueForKey(info.text, "state"));
}

// Checks of a whole objective text as it is stored: its length, the
// characters that would break the info string or the notify command, and
// unprintable bytes (the message builder's separators 20 and 21 may stay
// when separatorsAllowed).
bool CheckObjectiveText(unsigned index, const char *text, bool separatorsAllowed)
{
    if (strlen(text) > OBJECTIVE_TEXT_MAX)
    {
        GScr_ParamError(index, "Objective strings is too long (> %i): %s\n", OBJECTIVE_TEXT_MAX, text);
        return false;
    }
    // A backslash separates keys from values in an info string, and a double quote would close the
    // quoted argument that GScr_ObjectiveNotify puts the text in.
    if (strchr(text, '"') || strchr(text, ';') || strchr(text, '\\'))
    {
        GScr_ParamError(
            index, "Objective strings can not have a \", a ;, or a \\ in them. Illegal objective string: %s\n", text);
        return false;
    }
    for (const char *p = text; *p; ++p)
    {
        // The cast makes a byte such as 0xE9 count as 233 in both the range test and the message,
        // rather than as a negative number where char is signed.
        const unsigned char c = (unsigned char)*p;
        // Both separators lie below 32, so they have to be let through before the range test.
        if (separatorsAllowed && (c == 20 || c == 21))
            continue;
        if (c < 32 || c > 126)
        {
            GScr_ParamError(index, "Illegal character '%c'(ascii %i) in objective string: %s\n", c, c, text);
            return false;
        }
    }
    return true;
}

// The objective text of a single parameter: a localized string's reference
// or the parameter's text (marked when it should have been localized);
// false after an error.
bool SingleObjectiveText(unsigned index, char *out, int size)
{
    // A localized string is stored as its reference, not as translated text. The reference goes in
    // without the unlocalized mark.
    if (Scr_GetType(kInst, index) == SCR_TYPE_ISTRING)
    {
        const char *reference = Scr_StringFromId(Scr_GetLocalizedString(index), kInst);
        // A reference of one character or none skips this stricter test and meets only
        // CheckObjectiveText below.
        if (strlen(reference) > 1)
        {
            for (const char *p = reference; *p; ++p)
            {
                // isalnum is defined only for unsigned char values and EOF, hence the cast; a
                // negative char would be undefined behaviour.
                if (!isalnum((unsigned char)*p) && *p != '_')
                {
                    GScr_ParamError(
                        index,
                        "Illegal localized string reference: %s (must contain only alpha-numeric characters "
                        "and underscores",
                        reference);
                    return false;
                }
            }
        }
        if (!CheckObjectiveText(index, reference, false))
            return false;
        I_strncpyz(out, reference, size);
        return true;
    }
    const char *text = Scr_GetString(kInst, index);
    // A false result stores the text unchanged; a true one leads on to the mark below.
    if (!GScr_CheckPlainText(index, text, "Objective String"))
    {
        if (!CheckObjectiveText(index, text, false))
            return false;
        I_strncpyz(out, text, size);
        return true;
    }
    if (strlen(text) >= UNLOCALIZED_TEXT_LIMIT)
    {
        GScr_ParamError(index, "%s is too long. Max length is %i\n", "Objective String", CONFIGSTRING_CHARS);
        return false;
    }
    Com_sprintf(out, size, "%s%s", kUnlocalizedMark, text);
    // The check runs on the marked text, so the mark counts towards the length and the stored
    // string is what gets judged.
    return CheckObjectiveText(index, out, false);
}

// The icon key from the material name of parameter index; false after an
// error.
bool SetObjectiveIcon(InfoText *info, unsigned index)
{
    const char *name = Scr_GetString(kInst, index);
    // An empty name skips the checks but still goes through G_MaterialIndex and sets the icon key.
    if (name[0])
    {
        for (const char *p = name; *p; ++p)
        {
            const unsigned char c = (unsigned char)*p;
            if (c < 32 || c > 126)
            {
                GScr_ParamError(index, "Illegal character '%c'(ascii %i) in objective icon name: %s\n", c, c, name);
                return false;
            }
        }
        if (strlen(name) > OBJECTIVE_ICON_MAX)
        {
            GScr_ParamError(index, "Objective icon name is too long (> %i): %s\n", OBJECTIVE_ICON_MAX, name);
            return false;
        }
    }
    // The key holds the material's index, not its name, so the length limit above concerns the
    // parameter and not the space used in the info string.
    SetKeyInt(info, "icon", G_MaterialIndex(name));
    return true;
}

// A position key from parameter index: each coordinate cut towards zero,
// once it is known to fit an int.
void SetPositionKey(InfoText *info, const char *key, const float *position, unsigned index)
{
    // For example, the position (10.9, -3.7, 64) is stored as "10 -3 64".
    int whole[3];
    for (int i = 0; i < 3; ++i)
        whole[i] = (int)GScr_IntRangeFloat(index, position[i], 1.0f, "position coordinate");
    char text[64];
    Com_sprintf(text, sizeof(text), "%i %i %i", whole[0], whole[1], whole[2]);
    Info_SetValueForKey(info->text, key, text);
}

// objective_string and objective_string_nomessage: the message of every
// parameter after the index becomes the text; false after an error.
bool SetObjectiveStringFromMessage(int *number, int *state, char *text, int size)
{
    *number = ObjectiveIndexParam(0);
    if (*number < 0)
        return false;
    // The first and last parameter to join: with an index and two message parts the count is 3 and
    // the range is 1 to 2.
    GScr_BuildMessageString(1, (int)Scr_GetNumParam(kInst) - 1, "Objective String", text, size);
    // Separators are allowed here because the text comes from the message builder. The joined text
    // is checked as one, so an error is reported on parameter 1 whichever part caused it.
    if (!CheckObjectiveText(1, text, true))
        return false;
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + *number, &info);
    Info_SetValueForKey(info.text, "str", text);
    *state = ObjectiveState(info);
    // The state has been handed out by now even if the store fails, so a caller must look at the
    // result before using it.
    return StoreConfigstring(CS_OBJECTIVES + *number, info, "objective", *number);
}

// objective_current and objective_additionalcurrent: every index parameter
// is checked before anything changes.
void MakeObjectivesCurrent(bool othersStay)
{
    const unsigned count = Scr_GetNumParam(kInst);
    // Flags rather than a list, so an index given twice does no harm. With no parameters at all no
    // flag is set, and objective_current then only turns the current objectives back to active.
    bool named[OBJECTIVE_SLOTS] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        const int number = ObjectiveIndexParam(i);
        if (number < 0)
            return;
        named[number] = true;
    }
    // Suppose 2 is current and 5 is named. Objective 5 becomes current; 2 drops to active, or
    // stays current when othersStay is set. Unnamed objectives in other states, such as done or
    // failed, are skipped without a store.
    for (int number = 0; number < OBJECTIVE_SLOTS; ++number)
    {
        InfoText info;
        ReadConfigstring(CS_OBJECTIVES + number, &info);
        if (named[number])
            SetKeyInt(&info, "state", OBJST_CURRENT);
        else if (!othersStay && ObjectiveState(info) == OBJST_CURRENT)
            SetKeyInt(&info, "state", OBJST_ACTIVE);
        else
            continue;
        // A refused store ends the call without a notify; objectives with lower numbers have
        // already been stored by then.
        if (!StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number))
            return;
    }
    // One notify covers the whole call, however many objectives changed.
    GScr_ObjectiveNotify(OBJST_CURRENT, kUpdatedText);
}

// The marker number of parameter index, -1 after the error (the two
// builtins word the error apart).
int MarkerIndexParam(unsigned index, bool addMarker)
{
    const int number = Scr_GetInt(kInst, index);
    // Markers occupy config strings 293 to 300, so the valid numbers are 0 to 7.
    if (number >= 0 && number < MAX_BATTLEMAP_MARKERS)
        return number;
    if (addMarker)
        GScr_ParamError(index, "Index %i is an illegal configString index. Valid indexes are 0 to %i\n", number,
                        MAX_BATTLEMAP_MARKERS - 1);
    else
        GScr_ParamError(index, "index %i is an illegal configString index. Valid indexes are 0 to %i\n", number,
                        MAX_BATTLEMAP_MARKERS - 1);
    return -1;
}
}   // namespace

void GScr_ObjectiveNotify(int state, const char *text)
{
    // The number after "V" tells the cases apart: 0 with the text, 1 for done, 2 for failed. The
    // text is sent between double quotes, so a caller must not pass one that contains a quote.
    switch (state)
    {
    case OBJST_ACTIVE:
    case OBJST_CURRENT:
        SendCommand(kReliableCommand, "%c \"%i\" \"%s\"", 'V', 0, text);
        break;
    case OBJST_DONE:
        SendCommand(kReliableCommand, "%c \"%i\"", 'V', 1);
        break;
    case OBJST_FAILED:
        SendCommand(kReliableCommand, "%c \"%i\"", 'V', 2);
        break;
    default:
        break;
    }
}

void GScr_ClearObjectives()
{
    for (int number = 0; number < OBJECTIVE_SLOTS; ++number)
        SV_SetConfigstring(CS_OBJECTIVES + number, "");
}

void GScr_Objective_Add()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2)
    {
        GScr_Error("objective_add needs at least the first two parameters out of its parameter list of: index state "
                   "[string] [position]\n");
        return;
    }
    const int number = ObjectiveIndexParam(0);
    if (number < 0)
        return;
    const int state = ObjectiveStateParam(1);
    if (state < 0)
        return;

    // The slot is not cleared first: adding over a used objective without a string, position or
    // icon keeps the old ones.
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + number, &info);
    SetKeyInt(&info, "state", state);
    char text[CONFIGSTRING_CHARS];
    // Stands in when no string is given. Otherwise the pointer moves to text, which is declared
    // outside the block below so that it still exists at the notify.
    const char *notifyText = kUpdatedText;
    if (count > 2)
    {
        if (!SingleObjectiveText(2, text, sizeof(text)))
            return;
        Info_SetValueForKey(info.text, "str", text);
        notifyText = text;
    }
    if (count > 3)
    {
        float position[3];
        Scr_GetVector(kInst, 3, position);
        SetPositionKey(&info, "org0", position, 3);
    }
    if (count > 4 && !SetObjectiveIcon(&info, 4))
        return;
    // Every parameter has been checked by now, so an earlier error changes nothing, and clients
    // are sent the commands only after the store has succeeded.
    if (!StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number))
        return;
    SendCommand(kDroppableCommand, "%c \"%i\"", 'J', 3);
    GScr_ObjectiveNotify(state, notifyText);
}

void GScr_Objective_Delete()
{
    const int number = ObjectiveIndexParam(0);
    if (number >= 0)
        SV_SetConfigstring(CS_OBJECTIVES + number, "");
}

void GScr_Objective_State()
{
    const int number = ObjectiveIndexParam(0);
    if (number < 0)
        return;
    const int state = ObjectiveStateParam(1);
    if (state < 0)
        return;
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + number, &info);
    SetKeyInt(&info, "state", state);
    // The old state is not compared, so setting the state an objective already has sends its
    // notify again.
    if (StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number))
        GScr_ObjectiveNotify(state, kUpdatedText);
}

void GScr_Objective_String()
{
    int number;
    int state;
    char text[CONFIGSTRING_CHARS];
    if (!SetObjectiveStringFromMessage(&number, &state, text, sizeof(text)))
        return;
    // For a done objective the notify would repeat the done command, which carries no text, so the
    // string changes silently.
    if (state != OBJST_DONE)
        GScr_ObjectiveNotify(state, text);
}

void GScr_Objective_String_NoMessage()
{
    int number;
    int state;
    char text[CONFIGSTRING_CHARS];
    // The result needs no test: an error has already been reported, and nothing follows that would
    // use the outputs.
    SetObjectiveStringFromMessage(&number, &state, text, sizeof(text));
}

void GScr_Objective_Icon()
{
    const int number = ObjectiveIndexParam(0);
    if (number < 0)
        return;
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + number, &info);
    if (SetObjectiveIcon(&info, 1))
        StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number);
}

void GScr_Objective_Position()
{
    const int number = ObjectiveIndexParam(0);
    if (number < 0)
        return;
    float position[3];
    Scr_GetVector(kInst, 1, position);
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + number, &info);
    // Writes the same key as position slot 0 of objective_additionalposition, so each replaces a
    // position set by the other.
    SetPositionKey(&info, "org0", position, 1);
    StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number);
}

void GScr_Objective_AdditionalPosition()
{
    const int number = ObjectiveIndexParam(0);
    if (number < 0)
        return;
    const int slot = Scr_GetInt(kInst, 1);
    if (slot < 0 || slot >= OBJECTIVE_POSITION_SLOTS)
    {
        GScr_ParamError(1, "index %i is an illegal position index. Valid indexes are 0 to %i\n", slot,
                        OBJECTIVE_POSITION_SLOTS - 1);
        return;
    }
    if (Scr_GetNumParam(kInst) < 3)
    {
        // The message counts parameters from one: its 3 is the parameter read below at index 2.
        GScr_Error("parameter %d does not exist", 3);
        return;
    }
    char orgKey[8];
    char entKey[8];
    Com_sprintf(orgKey, sizeof(orgKey), "org%d", slot);
    Com_sprintf(entKey, sizeof(entKey), "ent%d", slot);
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + number, &info);
    // A slot holds either an entity or a position. Entity 85 in slot 3 sets ent3 to 85 and removes
    // org3; a vector does the reverse, so no stale key competes with the new one.
    if (IsEntityParam(2))
    {
        const GameEntity *ent = Scr_GetEntity(2);
        if (!ent)
            return;
        SetKeyInt(&info, entKey, ent->s.number);
        Info_RemoveKey(info.text, orgKey);
    }
    else
    {
        float position[3];
        Scr_GetVector(kInst, 2, position);
        SetPositionKey(&info, orgKey, position, 2);
        Info_RemoveKey(info.text, entKey);
    }
    StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number);
}

void GScr_Objective_Current()
{
    MakeObjectivesCurrent(false);
}

void GScr_Objective_AdditionalCurrent()
{
    MakeObjectivesCurrent(true);
}

void GScr_Objective_Ring()
{
    const int number = ObjectiveIndexParam(0);
    if (number < 0)
        return;
    InfoText info;
    ReadConfigstring(CS_OBJECTIVES + number, &info);
    const char *ring = Info_ValueForKey(info.text, "ring");
    // A missing key counts as off, so the first call turns the ring on and the next turns it off.
    // The answer is worked out before the key is rewritten.
    const bool off = !ring[0] || !strcmp(ring, "0");
    Info_SetValueForKey(info.text, "ring", off ? "1" : "0");
    StoreConfigstring(CS_OBJECTIVES + number, info, "objective", number);
}

void GScr_BattleMap_AddMarker()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 3)
    {
        GScr_Error("battlemap_addmarker needs at least three parameters out of its parameter list of: index shader "
                   "{entity or vector} [scale]\n");
        return;
    }
    const int number = MarkerIndexParam(0, true);
    if (number < 0)
        return;
    InfoText info;
    ReadConfigstring(CS_BATTLEMAP_MARKERS + number, &info);
    // The marker keeps its shader by name, while an objective icon is kept as a material index.
    Info_SetValueForKey(info.text, "shader", Scr_GetString(kInst, 1));
    // A marker follows an entity or stands at a position, never both.
    if (IsEntityParam(2))
    {
        const GameEntity *ent = Scr_GetEntity(2);
        if (!ent)
            return;
        SetKeyInt(&info, "ent", ent->s.number);
        Info_RemoveKey(info.text, "vec");
    }
    else if (Scr_GetType(kInst, 2) == SCR_TYPE_VECTOR)
    {
        float position[3];
        Scr_GetVector(kInst, 2, position);
        char text[128];
        // Unlike objective positions, marker positions keep their fraction: 10.5 is written as
        // 10.500000.
        Com_sprintf(text, sizeof(text), "%f %f %f", position[0], position[1], position[2]);
        Info_SetValueForKey(info.text, "vec", text);
        Info_RemoveKey(info.text, "ent");
    }
    else
    {
        // Any other type, undefined included, ends here before the store, so the marker keeps its
        // former shader and place.
        GScr_ParamError(2, "Marker is neither an entity nor a vector.\n");
        return;
    }
    if (count > 3)
    {
        const float scale = Scr_GetFloat(kInst, 3);
        // Zero is accepted. When the scale parameter is left out, a scale set earlier for this
        // marker stays.
        if (scale < 0.0f)
        {
            GScr_ParamError(3, "Negative scale.\n");
            return;
        }
        char text[64];
        Com_sprintf(text, sizeof(text), "%f", scale);
        Info_SetValueForKey(info.text, "scale", text);
    }
    StoreConfigstring(CS_BATTLEMAP_MARKERS + number, info, "battle-map marker", number);
}

void GScr_BattleMap_RemoveMarker()
{
    // Tested before the index is read, so a call without parameters gets this usage error instead
    // of an index error.
    if (Scr_GetNumParam(kInst) < 1)
    {
        GScr_Error("battlemap_removemarker needs one parameter: index\n");
        return;
    }
    const int number = MarkerIndexParam(0, false);
    if (number >= 0)
        SV_SetConfigstring(CS_BATTLEMAP_MARKERS + number, "");
}
