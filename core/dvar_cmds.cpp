// The console side of dvars: a console line that names a dvar, and the
// commands that set, toggle and reset dvars.
#include <stdlib.h>
#include <string.h>

#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar_local.h"
#include "core/sys_events.h"
#include "ui/ui.h"

// Turns console lines into dvar reads and changes. Dvar_AddCommands binds the command names to
// their handlers, while Dvar_Command takes a line whose first word is itself a dvar's name. Both
// take their input from the current line through Cmd_Argc and Cmd_Argv, so they must run while
// that line is the parsed one. Most values travel as text to Dvar_SetFromStringByName with
// DVAR_SOURCE_CONSOLE, which keeps the dvars' protection flags in force. The creating commands
// register with DVAR_EXTERNAL instead, and leave a dvar that already has a fitting type as it is.
static const char *const DVAR_EXTERNAL_DESCRIPTION = "External Dvar";

// Joins the arguments from firstIndex on with single blanks into a buffer of
// 4096 characters; an argument that would fill it ends the text unadded.
void Dvar_GetCombinedString(int firstIndex, char *combined)
{
    // Terminating first gives an empty text when there are no arguments from firstIndex on, or
    // when the first one is already too long.
    combined[0] = 0;
    // Counts argument characters only; the blanks before argument i number i - firstIndex and are
    // added where needed.
    int taken = 0;
    int argc = Cmd_Argc();
    for (int i = firstIndex; i < argc; ++i)
    {
        const char *arg = Cmd_Argv(i);
        int length = (int)strlen(arg);
        // The sum is the text with its blanks and terminator, so with 4096 characters the joined
        // text holds at most 4092. Arguments are dropped whole, never cut, and nothing after the
        // first one that does not fit is tried.
        if (taken + length + (i - firstIndex + 1) >= CMD_MAX_LINE - 2)
            break;
        // For "set x 10 20" with firstIndex 2, "10" lands at 0 and "20" at 2 + 1 = 3; the blank
        // then replaces the terminator that the first copy left at 2.
        char *out = combined + taken + (i - firstIndex);
        if (i != firstIndex)
            out[-1] = ' ';
        memcpy(out, arg, length + 1);
        taken += length;
    }
}

// False means only that the first word names no dvar, so the caller can try something else. True
// means the line was consumed, even if the set was refused.
bool Dvar_Command()
{
    const Dvar *dvar = Dvar_FindVar(Cmd_Argv(0));
    if (!dvar)
        return false;
    if (Cmd_Argc() == 1)
    {
        // A private copy, so that converting the reset value in the same Com_Printf call cannot
        // disturb this text. It is cut at 1023 characters, and strncpy adds no terminator when it
        // cuts, hence the explicit one.
        char current[DVAR_MAX_STRING_LENGTH + 1];
        strncpy(current, Dvar_ValueToString(dvar, dvar->current), sizeof(current) - 1);
        current[sizeof(current) - 1] = 0;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" is: \"%s^7\" default: \"%s^7\"\n", dvar->name, current,
                   Dvar_ValueToString(dvar, dvar->reset));
        if (Dvar_HasLatchedValue(dvar))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "latched: \"%s\"\n", Dvar_ValueToString(dvar, dvar->latched));
        Dvar_PrintDomain((DvarType)dvar->type, dvar->domain);
        return true;
    }
    char combined[CMD_MAX_LINE];
    Dvar_GetCombinedString(1, combined);
    // Everything after the name is one value, so a vector can be typed without quotes, as in "name
    // 1 0 0".
    Dvar_SetFromStringByName(Cmd_Argv(0), combined, DVAR_SOURCE_CONSOLE);
    return true;
}

// "set" and its forms: the dvar that was set, or null after a usage or name
// message.
static const Dvar *Dvar_SetCommand(const char *usage)
{
    if (Cmd_Argc() < 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return nullptr;
    }
    const char *name = Cmd_Argv(1);
    if (!Dvar_IsValidName(name))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "invalid variable name: %s\n", name);
        return nullptr;
    }
    char combined[CMD_MAX_LINE];
    Dvar_GetCombinedString(2, combined);
    // The record goes back to the caller so that "sets", "seta" and "setu" can add their flag to
    // it.
    return Dvar_SetFromStringByName(name, combined, DVAR_SOURCE_CONSOLE);
}

// Modules hold these records as const, so the cast is needed to change one. Flags are only added
// here, never removed, and null (a failed Dvar_SetCommand) is ignored.
static void Dvar_AddFlags(const Dvar *dvar, uint16_t flags)
{
    if (dvar)
        const_cast<Dvar *>(dvar)->flags |= flags;
}

void Dvar_Set_f()
{
    Dvar_SetCommand("USAGE: set <variable> <value>\n");
}

void Dvar_SetS_f()
{
    // The set runs first, as it is the argument; the flag is then added to the returned record
    // without looking at whether the value changed.
    Dvar_AddFlags(Dvar_SetCommand("USAGE: sets <variable> <value>\n"), DVAR_SERVERINFO);
}

void Dvar_SetA_f()
{
    Dvar_AddFlags(Dvar_SetCommand("USAGE: seta <variable> <value>\n"), DVAR_ARCHIVE);
}

void Dvar_SetU_f()
{
    Dvar_AddFlags(Dvar_SetCommand("USAGE: setu <variable> <value>\n"), DVAR_USERINFO);
}

// The value is passed on as text, so source and destination may differ in type; the text is then
// converted for the destination. Only the source has to exist at this point.
void Dvar_SetFromDvar_f()
{
    if (Cmd_Argc() != 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: setfromdvar <dest_dvar> <source_dvar>\n");
        return;
    }
    const Dvar *source = Dvar_FindVar(Cmd_Argv(2));
    if (!source)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' doesn't exist\n", Cmd_Argv(2));
        return;
    }
    // The copy keeps the source's text apart from whatever the set does, which matters when both
    // names are the same dvar.
    char text[DVAR_MAX_STRING_LENGTH + 1];
    strncpy(text, Dvar_ValueToString(source, source->current), sizeof(text) - 1);
    text[sizeof(text) - 1] = 0;
    Dvar_SetFromStringByName(Cmd_Argv(1), text, DVAR_SOURCE_CONSOLE);
}

void Dvar_Reset_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: reset <variable>\n");
        return;
    }
    const Dvar *dvar = Dvar_FindVar(Cmd_Argv(1));
    // An unknown name is ignored without a message.
    if (dvar)
        Dvar_Reset(dvar, DVAR_SOURCE_CONSOLE);
}

// Steps from the current value, not from a latched one that is still waiting. Returns false only
// for types that have no natural next value; true does not promise that the setter accepted the
// change.
bool Dvar_ToggleSimple(const Dvar *dvar)
{
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        Dvar_SetBoolFromSource(dvar, !dvar->current.enabled, DVAR_SOURCE_CONSOLE);
        return true;
    case DVAR_TYPE_INT:
    {
        int min = dvar->domain.integer.min;
        int max = dvar->domain.integer.max;
        int value;
        // When the domain holds both 0 and 1 the toggle is off/on: 5 goes to 0, then to 1.
        // Otherwise it swaps the ends: in 2..8, 5 goes to 2, then 8, then 2 again.
        if (min <= 0 && max >= 1)
            value = dvar->current.integer == 0 ? 1 : 0;
        else
            value = dvar->current.integer == min ? max : min;
        Dvar_SetInt(dvar, value, DVAR_SOURCE_CONSOLE);
        return true;
    }
    case DVAR_TYPE_FLOAT:
    {
        float min = dvar->domain.value.min;
        float max = dvar->domain.value.max;
        float value;
        // Same rule as for integers: in 0..0.5 the value 1 is out of reach, so 0.25 goes to 0,
        // then to 0.5.
        if (min <= 0.0f && max >= 1.0f)
            value = dvar->current.value == 0.0f ? 1.0f : 0.0f;
        else
            value = dvar->current.value == min ? max : min;
        Dvar_SetFloat(dvar, value, DVAR_SOURCE_CONSOLE);
        return true;
    }
    case DVAR_TYPE_ENUM:
    {
        int count = dvar->domain.enumeration.stringCount;
        // With no names there is no valid index to move to, so the value stays and the toggle
        // still counts as handled.
        if (count == 0)
            return true;
        int next = dvar->current.integer + 1;
        // With three names the index runs 0, 1, 2, 0. The test for a negative index brings
        // DVAR_INVALID_ENUM_INDEX back to 0 as well.
        Dvar_SetInt(dvar, next >= count || next < 0 ? 0 : next, DVAR_SOURCE_CONSOLE);
        return true;
    }
    default:
        Com_Printf(CON_CHANNEL_DONT_FILTER, "'toggle' with no arguments makes no sense for dvar '%s'\n", dvar->name);
        return false;
    }
}

// A value of a toggle sequence; for an enum, a valid index written in
// decimal digits stands for that index's name.
static const char *Dvar_ToggleValue(const Dvar *dvar, const char *arg)
{
    // The empty argument must leave here: it would pass the digit loop, and atoi would turn it
    // into index 0.
    if (dvar->type != DVAR_TYPE_ENUM || !arg[0])
        return arg;
    for (const char *p = arg; *p; ++p)
    {
        // One character that is not a digit makes the whole argument a name, so "-1" and "2x" are
        // passed through unchanged.
        if (*p < '0' || *p > '9')
            return arg;
    }
    int index = atoi(arg);
    if (index >= 0 && index < dvar->domain.enumeration.stringCount)
        return dvar->domain.enumeration.strings[index];
    // An index beyond the list stays as typed: with the names "low" and "high", "1" becomes "high"
    // but "7" stays "7".
    return arg;
}

// Shared by "toggle" and "togglep", which is why the usage line takes the command's name from
// argument 0. Returns false when nothing was attempted, so that "togglep" prints no result.
static bool Dvar_ToggleInternal()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <variable> <optional value sequence>\n", Cmd_Argv(0));
        return false;
    }
    const char *name = Cmd_Argv(1);
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "toggle failed: dvar '%s' not found.\n", name);
        return false;
    }
    if (Cmd_Argc() == 2)
        return Dvar_ToggleSimple(dvar);

    char current[DVAR_MAX_STRING_LENGTH + 1];
    strncpy(current, Dvar_ValueToString(dvar, dvar->current), sizeof(current) - 1);
    current[sizeof(current) - 1] = 0;
    int argc = Cmd_Argc();
    // Stops before the last value, since that one has no successor; a current value equal to it
    // falls through to the first. For "toggle x 1 2 3", 2 gives 3, while 3 and 9 both give 1. A
    // single value is simply set.
    for (int i = 2; i + 1 < argc; ++i)
    {
        // The comparison is on text and ignores case, so "1" and "1.0" differ. The first match
        // wins: in "1 2 1 3" the 3 is never reached, because 1 always leads to 2.
        if (I_stricmp(current, Dvar_ToggleValue(dvar, Cmd_Argv(i))) == 0)
        {
            Dvar_SetFromStringByName(name, Dvar_ToggleValue(dvar, Cmd_Argv(i + 1)), DVAR_SOURCE_CONSOLE);
            return true;
        }
    }
    Dvar_SetFromStringByName(name, Dvar_ToggleValue(dvar, Cmd_Argv(2)), DVAR_SOURCE_CONSOLE);
    return true;
}

void Dvar_Toggle_f()
{
    Dvar_ToggleInternal();
}

void Dvar_TogglePrint_f()
{
    if (!Dvar_ToggleInternal())
        return;
    const Dvar *dvar = Dvar_FindVar(Cmd_Argv(1));
    if (dvar)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s toggled to %s\n", dvar->name, Dvar_ValueToString(dvar, dvar->current));
}

// "setfromlocString": a text beginning with "@" is a localization key.
static void Dvar_SetFromLocalizedStr_f()
{
    if (Cmd_Argc() < 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: setFromLocalizedString <variable> <string>\n");
        return;
    }
    const char *name = Cmd_Argv(1);
    if (!Dvar_IsValidName(name))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "invalid variable name: %s\n", name);
        return;
    }
    char combined[CMD_MAX_LINE];
    Dvar_GetCombinedString(2, combined);
    // Only a leading "@" of the joined text counts; the key is everything after it, blanks
    // included.
    if (combined[0] == '@')
    {
        const char *translated = Loc_TranslateCompositeString(combined + 1, "dvar string", 1);
        // Without a translation the text is set as typed, with its "@".
        if (translated && translated[0])
            I_strncpyz(combined, translated, sizeof(combined));
    }
    Dvar_SetFromStringByName(name, combined, DVAR_SOURCE_CONSOLE);
}

static void Dvar_SetToTime_f()
{
    if (Cmd_Argc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: set <variable>\n");
        return;
    }
    const char *name = Cmd_Argv(1);
    if (!Dvar_IsValidName(name))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "invalid variable name: %s\n", name);
        return;
    }
    // The value is the millisecond count at the moment of the command, in decimal text; further
    // arguments are ignored.
    Dvar_SetFromStringByName(name, va("%i", Sys_Milliseconds()), DVAR_SOURCE_CONSOLE);
}

// ---------------------------------------------------------------------------
// Listing.

// The seven flag columns of "dvarlist".
static void Dvar_FlagColumns(uint16_t flags, char *columns)
{
    // Each flag has a fixed place and a blank when absent, so the names in the list line up:
    // archive with cheat protection gives four blanks, "A", a blank and "C". The buffer needs
    // eight characters, terminator included.
    columns[0] = (flags & (DVAR_SERVERINFO | DVAR_SERVERINFO2)) ? 'S' : ' ';
    columns[1] = (flags & DVAR_USERINFO) ? 'U' : ' ';
    columns[2] = (flags & DVAR_READ_ONLY) ? 'R' : ' ';
    columns[3] = (flags & DVAR_WRITE_PROTECTED) ? 'I' : ' ';
    columns[4] = (flags & DVAR_ARCHIVE) ? 'A' : ' ';
    columns[5] = (flags & DVAR_LATCHED) ? 'L' : ' ';
    columns[6] = (flags & DVAR_CHEAT_PROTECTED) ? 'C' : ' ';
    columns[7] = 0;
}

static void Dvar_ListOne(const Dvar *dvar, void *userData)
{
    // Callback of Dvar_ForEachDvar; userData is the name filter, and null lets every dvar through.
    const char *filter = (const char *)userData;
    if (filter && !Com_Filter(filter, dvar->name))
        return;
    char columns[8];
    Dvar_FlagColumns(dvar->flags, columns);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s %s \"%s\"\n", columns, dvar->name, Dvar_DisplayedValue(dvar));
}

static void Dvar_List_f()
{
    const char *filter = Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr;
    // The cast only fits the filter into the void pointer; Dvar_ListOne reads it back as const.
    Dvar_ForEachDvar(Dvar_ListOne, const_cast<char *>(filter));
    // Counts all records in use, not just those the filter let through.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n%i total dvars\n", Dvar_GetCount());
}

static void Dvar_Dump_f()
{
    Com_DvarDump(CON_CHANNEL_DONT_FILTER, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
}

static void Dvar_ListSavedOne(Dvar *dvar, void *userData)
{
    if (!(dvar->flags & DVAR_SAVED))
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, " %s \"%s\"\n", dvar->name, Dvar_ValueToString(dvar, dvar->current));
    // userData is the counter of Dvar_ListSaved_f, raised only for dvars with DVAR_SAVED, so the
    // total matches the lines printed.
    ++*(int *)userData;
}

static void Dvar_ListSaved_f()
{
    int count = 0;
    Dvar_ForEachInPoolOrder(Dvar_ListSavedOne, &count);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n%i total SAVED dvars\n", count);
}

static void Dvar_RestoreDvars_f()
{
    Dvar_RestoreSavedValues();
}

// ---------------------------------------------------------------------------
// Creating dvars from configuration files and menus.

// The dvar of that name unless it is registered (not external) with a type
// the command does not accept.
static const Dvar *Dvar_FindForCreation(const char *name, bool *refused, bool (*accepts)(uint8_t type))
{
    // Three outcomes: null when the name is free; refused for a registered dvar of an unfitting
    // type; otherwise a dvar that fits or is external. An external one is never refused, whatever
    // its type, so the caller must still compare types.
    const Dvar *dvar = Dvar_FindVar(name);
    *refused = dvar && !(dvar->flags & DVAR_EXTERNAL) && !accepts(dvar->type);
    return dvar;
}

static void Dvar_RegisterBool_f()
{
    if (Cmd_Argc() != 3)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default>\n", Cmd_Argv(0));
        return;
    }
    const char *name = Cmd_Argv(1);
    bool refused;
    const Dvar *dvar =
        Dvar_FindForCreation(name, &refused, [](uint8_t type) { return type == DVAR_TYPE_BOOL; });
    if (refused)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not a boolean dvar\n", name);
        return;
    }
    // A dvar that is already boolean keeps its value and flags, so running the same configuration
    // again does not reset it. An external one of another type goes on to be registered as
    // boolean.
    if (dvar && dvar->type == DVAR_TYPE_BOOL)
        return;
    // The default is read as a number: "2" gives true, but "true" gives false because atoi yields
    // 0 for it.
    Dvar_RegisterBool(name, atoi(Cmd_Argv(2)) != 0, DVAR_EXTERNAL, DVAR_EXTERNAL_DESCRIPTION);
}

static void Dvar_RegisterInt_f()
{
    if (Cmd_Argc() != 5)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default> <min> <max>\n", Cmd_Argv(0));
        return;
    }
    const char *name = Cmd_Argv(1);
    int min = atoi(Cmd_Argv(3));
    int max = atoi(Cmd_Argv(4));
    // Checked before the look-up, so a reversed range is reported even for a dvar that exists.
    // Equal ends are allowed and leave a single value.
    if (max < min)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %i should not be greater than max %i\n", name, min, max);
        return;
    }
    bool refused;
    // An enum is accepted too, since its value is an integer index.
    const Dvar *dvar = Dvar_FindForCreation(
        name, &refused, [](uint8_t type) { return type == DVAR_TYPE_INT || type == DVAR_TYPE_ENUM; });
    if (refused)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not an integer dvar\n", name);
        return;
    }
    // An existing integer or enum dvar keeps its own domain; the default and range given here are
    // then unused.
    if (dvar && (dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM))
        return;
    Dvar_RegisterInt(name, atoi(Cmd_Argv(2)), min, max, DVAR_EXTERNAL, DVAR_EXTERNAL_DESCRIPTION);
}

static void Dvar_RegisterFloat_f()
{
    if (Cmd_Argc() != 5)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <name> <default> <min> <max>\n", Cmd_Argv(0));
        return;
    }
    const char *name = Cmd_Argv(1);
    float min = (float)atof(Cmd_Argv(3));
    float max = (float)atof(Cmd_Argv(4));
    if (max < min)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar %s: min %g should not be greater than max %g\n", name, min, max);
        return;
    }
    bool refused;
    const Dvar *dvar =
        Dvar_FindForCreation(name, &refused, [](uint8_t type) { return type == DVAR_TYPE_FLOAT; });
    if (refused)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "dvar '%s' is not a float dvar\n", name);
        return;
    }
    // As with the other two commands, a dvar that already fits is left alone, range included.
    if (dvar && dvar->type == DVAR_TYPE_FLOAT)
        return;
    Dvar_RegisterFloat(name, (float)atof(Cmd_Argv(2)), min, max, DVAR_EXTERNAL, DVAR_EXTERNAL_DESCRIPTION);
}

void Dvar_AddCommands()
{
    // The records are static because their addresses are handed to Cmd_AddCommand and must stay
    // valid after this function returns. Each command needs a record of its own.
    static ConsoleCommand s_toggleCmd;
    static ConsoleCommand s_togglePrintCmd;
    static ConsoleCommand s_setCmd;
    static ConsoleCommand s_setSCmd;
    static ConsoleCommand s_setACmd;
    static ConsoleCommand s_setUCmd;
    static ConsoleCommand s_setFromDvarCmd;
    static ConsoleCommand s_setFromLocCmd;
    static ConsoleCommand s_setToTimeCmd;
    static ConsoleCommand s_resetCmd;
    static ConsoleCommand s_listCmd;
    static ConsoleCommand s_dumpCmd;
    static ConsoleCommand s_boolCmd;
    static ConsoleCommand s_intCmd;
    static ConsoleCommand s_floatCmd;
    static ConsoleCommand s_restoreCmd;
    static ConsoleCommand s_listSavedCmd;
    Cmd_AddCommand("toggle", Dvar_Toggle_f, &s_toggleCmd);
    Cmd_AddCommand("togglep", Dvar_TogglePrint_f, &s_togglePrintCmd);
    Cmd_AddCommand("set", Dvar_Set_f, &s_setCmd);
    Cmd_AddCommand("sets", Dvar_SetS_f, &s_setSCmd);
    Cmd_AddCommand("seta", Dvar_SetA_f, &s_setACmd);
    Cmd_AddCommand("setu", Dvar_SetU_f, &s_setUCmd);
    Cmd_AddCommand("setfromdvar", Dvar_SetFromDvar_f, &s_setFromDvarCmd);
    Cmd_AddCommand("setfromlocString", Dvar_SetFromLocalizedStr_f, &s_setFromLocCmd);
    Cmd_AddCommand("setdvartotime", Dvar_SetToTime_f, &s_setToTimeCmd);
    Cmd_AddCommand("reset", Dvar_Reset_f, &s_resetCmd);
    Cmd_AddCommand("dvarlist", Dvar_List_f, &s_listCmd);
    Cmd_AddCommand("dvardump", Dvar_Dump_f, &s_dumpCmd);
    Cmd_AddCommand("dvar_bool", Dvar_RegisterBool_f, &s_boolCmd);
    Cmd_AddCommand("dvar_int", Dvar_RegisterInt_f, &s_intCmd);
    Cmd_AddCommand("dvar_float", Dvar_RegisterFloat_f, &s_floatCmd);
    Cmd_AddCommand("restoreDvars", Dvar_RestoreDvars_f, &s_restoreCmd);
    Cmd_AddCommand("dvarlist_saved", Dvar_ListSaved_f, &s_listSavedCmd);
}
