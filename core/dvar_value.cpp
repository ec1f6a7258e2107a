// Dvar values: texts and values, domains, the one setter with its
// protections, the typed and by-name setters and the getters.
#include <float.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar_local.h"
#include "sound/sound.h"

// Description given to dvars that the by-name setters create because no dvar of that name exists
// yet.
static const char *const DVAR_EXTERNAL_DESCRIPTION = "External Dvar";

// ---------------------------------------------------------------------------
// Texts and values.

const char *Dvar_ValueToString(const Dvar *dvar, DvarValue value)
{
    // Numbers are formatted through va, while enum and string values return the stored pointer
    // itself. Callers that keep the text, or change the dvar while using it, must copy it first.
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        return value.enabled ? "1" : "0";
    case DVAR_TYPE_FLOAT:
        return va("%g", value.value);
    case DVAR_TYPE_VEC2:
        return va("%g %g", value.vector[0], value.vector[1]);
    case DVAR_TYPE_VEC3:
        return va("%g %g %g", value.vector[0], value.vector[1], value.vector[2]);
    case DVAR_TYPE_VEC4:
        return va("%g %g %g %g", value.vector[0], value.vector[1], value.vector[2], value.vector[3]);
    case DVAR_TYPE_INT:
        return va("%i", value.integer);
    case DVAR_TYPE_ENUM:
        if (dvar->domain.enumeration.stringCount == 0)
            return "";
        // An index outside the list (a refused value) is shown as its number
        // rather than read from beyond the list.
        if (value.integer < 0 || value.integer >= dvar->domain.enumeration.stringCount)
            return va("%i", value.integer);
        return dvar->domain.enumeration.strings[value.integer];
    case DVAR_TYPE_STRING:
        return value.string ? value.string : "";
    case DVAR_TYPE_COLOR:
        // Bytes are shown as fractions of 255, the form Dvar_StringToValue reads back: byte 255
        // prints as 1, and 51 prints as 0.2.
        return va("%g %g %g %g", value.color[0] / 255.0f, value.color[1] / 255.0f, value.color[2] / 255.0f,
                  value.color[3] / 255.0f);
    default:
        return "";
    }
}

static bool Dvar_IsDecimalDigits(const char *text)
{
    // Empty text is not a number, and neither is a signed one: "-1" fails on its first character.
    if (!*text)
        return false;
    for (const char *p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// Tries a full name without case, then an index in decimal digits, then a prefix of a name. The
// order matters: a name made of digits wins over the index of the same number. Empty text picks
// entry 0 if there is one.
int Dvar_StringToEnum(const DvarLimits *domain, const char *string)
{
    int count = domain->enumeration.stringCount;
    const char **names = domain->enumeration.strings;
    if (!string[0])
        return count > 0 ? 0 : DVAR_INVALID_ENUM_INDEX;
    for (int i = 0; i < count; ++i)
    {
        if (I_stricmp(string, names[i]) == 0)
            return i;
    }
    // Only digits go on to the index and prefix steps, so an abbreviated word such as "ste" for
    // "stereo" is refused.
    if (!Dvar_IsDecimalDigits(string))
        return DVAR_INVALID_ENUM_INDEX;
    int index = atoi(string);
    if (index >= 0 && index < count)
        return index;
    // A number too large to be an index may still begin a name. With the names "640x480" and
    // "1280x720", "1280" is no index below 2, so the prefix match returns 1.
    size_t length = strlen(string);
    for (int i = 0; i < count; ++i)
    {
        if (I_strnicmp(string, names[i], (int)length) == 0)
            return i;
    }
    return DVAR_INVALID_ENUM_INDEX;
}

static uint8_t Dvar_ColorByte(float component)
{
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 instead
    // of reaching the integer cast.
    if (!(component >= 0.0f))
        component = 0.0f;
    else if (component > 1.0f)
        component = 1.0f;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut
    // to 255.
    return (uint8_t)(int)(component * 255.0f + 0.5f);
}

// Does no domain check beyond the enum lookup; Dvar_SetVariant does that. A string value is not
// copied: the result points at the caller's text, which must live until the value has been
// assigned.
DvarValue Dvar_StringToValue(DvarType type, DvarLimits domain, const char *string)
{
    DvarValue value;
    // Components that the text does not supply stay zero: "1 2" for a VEC3 gives (1, 2, 0).
    memset(&value, 0, sizeof(value));
    if (!string)
        string = "";
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        // Only a leading nonzero integer counts as true, so "2" is true while the word "true"
        // reads as 0, hence false.
        value.enabled = atoi(string) != 0;
        break;
    case DVAR_TYPE_FLOAT:
        value.value = (float)atof(string);
        break;
    case DVAR_TYPE_VEC2:
        sscanf(string, "%g %g", &value.vector[0], &value.vector[1]);
        break;
    case DVAR_TYPE_VEC3:
        // The form with parentheses needs commas, as in "(1, 2, 3)"; the plain form is separated
        // by blanks only.
        if (string[0] == '(')
            sscanf(string, "( %g, %g, %g )", &value.vector[0], &value.vector[1], &value.vector[2]);
        else
            sscanf(string, "%g %g %g", &value.vector[0], &value.vector[1], &value.vector[2]);
        break;
    case DVAR_TYPE_VEC4:
        sscanf(string, "%g %g %g %g", &value.vector[0], &value.vector[1], &value.vector[2], &value.vector[3]);
        break;
    case DVAR_TYPE_INT:
        value.integer = atoi(string);
        break;
    case DVAR_TYPE_ENUM:
        value.integer = Dvar_StringToEnum(&domain, string);
        break;
    case DVAR_TYPE_STRING:
        value.string = string;
        break;
    case DVAR_TYPE_COLOR:
    {
        // Parsed as floats first and then clamped per component, so "2 0.5 0 1" becomes the bytes
        // 255, 128, 0, 255. A missing alpha stays 0.
        float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        sscanf(string, "%g %g %g %g", &c[0], &c[1], &c[2], &c[3]);
        for (int i = 0; i < 4; ++i)
            value.color[i] = Dvar_ColorByte(c[i]);
        break;
    }
    default:
        break;
    }
    return value;
}

// Counts the floats in use, so one loop serves FLOAT and the vector types; a FLOAT is treated as a
// vector of one. Other types give 0.
static int Dvar_VectorComponents(DvarType type)
{
    switch (type)
    {
    case DVAR_TYPE_FLOAT:
        return 1;
    case DVAR_TYPE_VEC2:
        return 2;
    case DVAR_TYPE_VEC3:
        return 3;
    case DVAR_TYPE_VEC4:
        return 4;
    default:
        return 0;
    }
}

// Tells whether Dvar_SetVariant may accept a value. All components of a vector share one min and
// max, and both limits are included.
bool Dvar_ValueInDomain(DvarType type, DvarValue value, DvarLimits domain)
{
    switch (type)
    {
    case DVAR_TYPE_FLOAT:
    case DVAR_TYPE_VEC2:
    case DVAR_TYPE_VEC3:
    case DVAR_TYPE_VEC4:
    {
        int n = Dvar_VectorComponents(type);
        for (int i = 0; i < n; ++i)
        {
            float v = value.vector[i];
            // The negated test refuses NaN as well, since NaN compares false with both limits.
            if (!(v >= domain.value.min && v <= domain.value.max))
                return false;
        }
        return true;
    }
    case DVAR_TYPE_INT:
        return value.integer >= domain.integer.min && value.integer <= domain.integer.max;
    case DVAR_TYPE_ENUM:
        // Index 0 is valid even when the list is empty, so an enum without names still has one
        // acceptable value; Dvar_ValueToString shows it as empty text.
        return value.integer == 0 || (value.integer >= 0 && value.integer < domain.enumeration.stringCount);
    default:
        return true;
    }
}

// Moves a value into the domain instead of refusing it. Numbers go to the nearer limit, component
// by component: with limits 0 to 1, (-2, 0.5, 3) becomes (0, 0.5, 1). An enum has no nearest entry
// and takes the reset index.
DvarValue Dvar_ClampValueToDomain(DvarType type, DvarValue value, DvarValue resetValue, DvarLimits domain)
{
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        // Reads the first byte of the value rather than the bool, so any nonzero byte becomes a
        // proper true.
        value.enabled = value.color[0] != 0;
        break;
    case DVAR_TYPE_FLOAT:
    case DVAR_TYPE_VEC2:
    case DVAR_TYPE_VEC3:
    case DVAR_TYPE_VEC4:
    {
        int n = Dvar_VectorComponents(type);
        for (int i = 0; i < n; ++i)
        {
            // NaN fails this comparison and so becomes the minimum.
            if (!(value.vector[i] >= domain.value.min))
                value.vector[i] = domain.value.min;
            else if (value.vector[i] > domain.value.max)
                value.vector[i] = domain.value.max;
        }
        break;
    }
    case DVAR_TYPE_INT:
        if (value.integer < domain.integer.min)
            value.integer = domain.integer.min;
        else if (value.integer > domain.integer.max)
            value.integer = domain.integer.max;
        break;
    case DVAR_TYPE_ENUM:
        if (value.integer < 0 || value.integer >= domain.enumeration.stringCount)
            value.integer = resetValue.integer;
        break;
    default:
        break;
    }
    return value;
}

// Writes the description into the caller's buffer and returns that buffer, so the call can stand
// directly in a print. outLineCount may be null; it counts the enum entries written and is 0 for
// other types.
const char *Dvar_DomainToString(DvarType type, DvarLimits domain, char *buffer, int bufferSize, int *outLineCount)
{
    if (outLineCount)
        *outLineCount = 0;
    if (bufferSize <= 0)
        return buffer;
    buffer[0] = 0;
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        snprintf(buffer, bufferSize, "Domain is 0 or 1");
        break;
    case DVAR_TYPE_FLOAT:
    case DVAR_TYPE_VEC2:
    case DVAR_TYPE_VEC3:
    case DVAR_TYPE_VEC4:
    {
        float min = domain.value.min;
        float max = domain.value.max;
        // The extreme float values mark a side without a limit, so they are worded as open instead
        // of being printed as huge numbers. INT uses INT_MIN and INT_MAX in the same way.
        bool noMin = min == -FLT_MAX;
        bool noMax = max == FLT_MAX;
        if (type == DVAR_TYPE_FLOAT)
        {
            if (noMin && noMax)
                snprintf(buffer, bufferSize, "Domain is any number");
            else if (noMin)
                snprintf(buffer, bufferSize, "Domain is any number %g or smaller", max);
            else if (noMax)
                snprintf(buffer, bufferSize, "Domain is any number %g or bigger", min);
            else
                snprintf(buffer, bufferSize, "Domain is any number from %g to %g", min, max);
        }
        else
        {
            int n = Dvar_VectorComponents(type);
            if (noMin && noMax)
                snprintf(buffer, bufferSize, "Domain is any %iD vector", n);
            else if (noMin)
                snprintf(buffer, bufferSize, "Domain is any %iD vector with components %g or smaller", n, max);
            else if (noMax)
                snprintf(buffer, bufferSize, "Domain is any %iD vector with components %g or bigger", n, min);
            else
                snprintf(buffer, bufferSize, "Domain is any %iD vector with components from %g to %g", n, min, max);
        }
        break;
    }
    case DVAR_TYPE_INT:
    {
        int min = domain.integer.min;
        int max = domain.integer.max;
        if (min == INT_MIN && max == INT_MAX)
            snprintf(buffer, bufferSize, "Domain is any integer");
        else if (min == INT_MIN)
            snprintf(buffer, bufferSize, "Domain is any integer %i or smaller", max);
        else if (max == INT_MAX)
            snprintf(buffer, bufferSize, "Domain is any integer %i or bigger", min);
        else
            snprintf(buffer, bufferSize, "Domain is any integer from %i to %i", min, max);
        break;
    }
    case DVAR_TYPE_ENUM:
    {
        int used = snprintf(buffer, bufferSize, "Domain is one of the following:");
        // If even the heading does not fit, no entries are added and the line count stays 0.
        if (used < 0 || used >= bufferSize)
            break;
        int lines = 0;
        for (int i = 0; i < domain.enumeration.stringCount; ++i)
        {
            // Each entry begins with its newline, so the text ends without one. Entry 3 called
            // "quad" becomes a new line reading "     3: quad" without its first two blanks.
            int n = snprintf(buffer + used, bufferSize - used, "\n  %2i: %s", i, domain.enumeration.strings[i]);
            // snprintf returns the length it needed, so a result that reaches the remaining space
            // means the entry was cut. It is then removed and not counted.
            if (n < 0 || n >= bufferSize - used)
            {
                buffer[used] = 0;   // keep only whole lines
                break;
            }
            used += n;
            ++lines;
        }
        if (outLineCount)
            *outLineCount = lines;
        break;
    }
    case DVAR_TYPE_STRING:
        snprintf(buffer, bufferSize, "Domain is any text");
        break;
    case DVAR_TYPE_COLOR:
        snprintf(buffer, bufferSize, "Domain is any 4-component color, in RGBA format");
        break;
    default:
        break;
    }
    buffer[bufferSize - 1] = 0;
    return buffer;
}

void Dvar_PrintDomain(DvarType type, DvarLimits domain)
{
    // A long enum list is shortened to the entries that fit here.
    char text[1024];
    Com_Printf(CON_CHANNEL_SYSTEM, "  %s\n", Dvar_DomainToString(type, domain, text, sizeof(text), nullptr));
}

// Compares only what the type uses, so leftover bytes in unused components do not make two values
// differ. Strings are compared by content with case, and null equals empty text.
bool Dvar_ValuesEqual(DvarType type, DvarValue a, DvarValue b)
{
    switch (type)
    {
    case DVAR_TYPE_BOOL:
        // Compares the stored bytes, the same view Dvar_ClampValueToDomain takes of a bool.
        return a.color[0] == b.color[0];
    case DVAR_TYPE_FLOAT:
    case DVAR_TYPE_VEC2:
    case DVAR_TYPE_VEC3:
    case DVAR_TYPE_VEC4:
    {
        int n = Dvar_VectorComponents(type);
        for (int i = 0; i < n; ++i)
        {
            if (a.vector[i] != b.vector[i])
                return false;
        }
        return true;
    }
    case DVAR_TYPE_STRING:
        return strcmp(a.string ? a.string : "", b.string ? b.string : "") == 0;
    default:
        // INT, ENUM and COLOR are compared as one whole integer; for a color that covers its four
        // bytes at once.
        return a.unsignedInt == b.unsignedInt;
    }
}

bool Dvar_HasLatchedValue(const Dvar *dvar)
{
    // No separate flag records a pending change: it exists exactly while latched differs from
    // current. Code that sets current must therefore set latched too, unless a pending change is
    // meant.
    return !Dvar_ValuesEqual((DvarType)dvar->type, dvar->current, dvar->latched);
}

void Dvar_ClearModified(const Dvar *dvar)
{
    // Callers hold const pointers, yet the modified mark is theirs to clear once they have acted
    // on a change.
    const_cast<Dvar *>(dvar)->modified = 0;
}

void Dvar_ClearModifiedFlags(int mask)
{
    // dvar_modifiedFlags collects the flags of all changed dvars, so clearing a mask affects that
    // kind of dvar as a whole. The modified marks of single dvars stay set.
    dvar_modifiedFlags &= ~mask;
}

// ---------------------------------------------------------------------------
// The setter.

void Dvar_SetLatchedValue(Dvar *dvar, DvarValue value)
{
    // The three string values may share stored text, so they are assigned together, with the two
    // unchanged ones passed back in. Writing one pointer alone would bypass that sharing.
    if (dvar->type == DVAR_TYPE_STRING)
        Dvar_AssignStringValues(dvar, dvar->current.string, value.string, dvar->reset.string);
    else
        dvar->latched = Dvar_UsedComponents((DvarType)dvar->type, value);
}

// Sets current and latched together, which also drops any pending change. It does not mark the
// dvar as modified; Dvar_SetVariant does that.
void Dvar_AssignCurrentValue(Dvar *dvar, DvarValue value)
{
    if (dvar->type == DVAR_TYPE_STRING)
    {
        Dvar_AssignStringValues(dvar, value.string, value.string, dvar->reset.string);
    }
    else
    {
        dvar->current = Dvar_UsedComponents((DvarType)dvar->type, value);
        dvar->latched = dvar->current;
    }
}

// Changes only what a later reset returns to; the current and latched values stay as they are.
void Dvar_UpdateResetValue(Dvar *dvar, DvarValue value)
{
    if (dvar->type == DVAR_TYPE_STRING)
        Dvar_AssignStringValues(dvar, dvar->current.string, dvar->latched.string, value.string);
    else
        dvar->reset = Dvar_UsedComponents((DvarType)dvar->type, value);
}

// Looks the dvar up by name on each call. While no "logfile" dvar exists, Dvar_GetInt gives 0 and
// nothing is logged.
static bool Dvar_IsLogging()
{
    // The dvar may still be the external text of a "+set logfile".
    return Dvar_GetInt("logfile") != 0;
}

// The setters above and below end here. The order is domain, protections, latching, then the
// change itself. Value and type must match, because the value carries no type of its own.
void Dvar_SetVariant(Dvar *dvar, DvarValue value, DvarSetSource source)
{
    if (!dvar || !dvar->name)
        return;
    DvarType type = (DvarType)dvar->type;
    if (Dvar_IsLogging())
        Com_Printf(CON_CHANNEL_LOGFILE_ONLY, "      dvar set %s %s\n", dvar->name, Dvar_ValueToString(dvar, value));

    // Checked for every source, internal ones included. A refused number leaves the dvar as it
    // was, but a refused enum falls back to its reset value. That second call passes this check,
    // so it goes no deeper, and it still meets the protections below because the source is kept.
    if (!Dvar_ValueInDomain(type, value, dvar->domain))
    {
        Com_Printf(CON_CHANNEL_ERROR, "'%s' is not a valid value for dvar '%s'\n", Dvar_ValueToString(dvar, value),
                   dvar->name);
        Dvar_PrintDomain(type, dvar->domain);
        // A reset value outside the domain would refuse itself again.
        if (type == DVAR_TYPE_ENUM && Dvar_ValueInDomain(type, dvar->reset, dvar->domain))
            Dvar_SetVariant(dvar, dvar->reset, source);
        return;
    }

    // Only console and script meet the protections and latching. Other sources skip this block and
    // change even read-only or latched dvars at once.
    if (source == DVAR_SOURCE_CONSOLE || source == DVAR_SOURCE_SCRIPT)
    {
        if (dvar->flags & DVAR_READ_ONLY)
        {
            Com_Printf(CON_CHANNEL_ERROR, "%s is read only.\n", dvar->name);
            return;
        }
        if (dvar->flags & DVAR_WRITE_PROTECTED)
        {
            Com_Printf(CON_CHANNEL_ERROR, "%s is write protected.\n", dvar->name);
            return;
        }
        // This applies to the console but not to scripts. Until sv_cheats exists, cheats count as
        // disabled.
        if (source == DVAR_SOURCE_CONSOLE && (dvar->flags & DVAR_CHEAT_PROTECTED) && !(sv_cheats && sv_cheats->current.enabled))
        {
            Com_Printf(CON_CHANNEL_ERROR, "%s is cheat protected.\n", dvar->name);
            return;
        }
        // The current value stays in use and only latched changes. With current 1, setting 2
        // stores latched 2 and prints the notice; setting 1 afterwards makes both equal again,
        // which cancels the change without a message.
        if (dvar->flags & DVAR_LATCHED)
        {
            Dvar_SetLatchedValue(dvar, value);
            if (Dvar_HasLatchedValue(dvar))
                Com_Printf(CON_CHANNEL_SYSTEM, "%s will be changed upon restarting.\n", dvar->name);
            return;
        }
    }

    // Setting the value already in use is not a modification, so no flags are raised. Latched is
    // still written, since an earlier pending change must not survive.
    if (Dvar_ValuesEqual(type, value, dvar->current))
    {
        Dvar_SetLatchedValue(dvar, value);
        return;
    }
    // Adds the dvar's own flags to the shared word, so a system can test one flag to learn that
    // some dvar of its kind changed, then clear it with Dvar_ClearModifiedFlags.
    dvar_modifiedFlags |= dvar->flags;
    Dvar_AssignCurrentValue(dvar, value);
    dvar->modified = 1;
}

// ---------------------------------------------------------------------------
// Typed setters.

static Dvar *Dvar_Mutable(const Dvar *dvar)
{
    // Dvars are handed out as const so that changes go through the setters; the typed setters cast
    // here before calling Dvar_SetVariant.
    return const_cast<Dvar *>(dvar);
}

// Null is treated as empty text. The buffer must hold DVAR_MAX_STRING_LENGTH + 1 characters, and
// longer text is cut.
static void Dvar_CopyBounded(char *buffer, const char *text)
{
    strncpy(buffer, text ? text : "", DVAR_MAX_STRING_LENGTH);
    // strncpy writes no terminator when the text fills the whole length.
    buffer[DVAR_MAX_STRING_LENGTH] = 0;
}

void Dvar_SetFromString(const Dvar *dvar, const char *string, DvarSetSource source)
{
    // The text may be one of the dvar's own values or a rotating buffer:
    // take a copy before anything is released or formatted.
    char text[DVAR_MAX_STRING_LENGTH + 1];
    Dvar_CopyBounded(text, string);
    DvarValue value = Dvar_StringToValue((DvarType)dvar->type, dvar->domain, text);
    // Caught here so that the message can quote the text that was typed; Dvar_SetVariant would
    // know only an index. The reset value is then set in its place, under the same source.
    if (dvar->type == DVAR_TYPE_ENUM && value.integer == DVAR_INVALID_ENUM_INDEX)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "'%s' is not a valid value for dvar '%s'\n", text, dvar->name);
        Dvar_PrintDomain((DvarType)dvar->type, dvar->domain);
        value = dvar->reset;
    }
    Dvar_SetVariant(Dvar_Mutable(dvar), value, source);
}

// The typed setters share this pattern: a dvar of the matching type gets the value directly, any
// other gets it as text parsed for its own type. True therefore sets a FLOAT dvar to 1 and a
// STRING dvar to "1".
void Dvar_SetBoolFromSource(const Dvar *dvar, bool value, DvarSetSource source)
{
    if (dvar->type == DVAR_TYPE_BOOL)
    {
        DvarValue v;
        memset(&v, 0, sizeof(v));
        v.enabled = value;
        Dvar_SetVariant(Dvar_Mutable(dvar), v, source);
        return;
    }
    Dvar_SetFromString(dvar, value ? "1" : "0", source);
}

void Dvar_SetBool(const Dvar *dvar, bool value)
{
    Dvar_SetBoolFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetInt(const Dvar *dvar, int value, DvarSetSource source)
{
    // For an ENUM the number is the index of an entry, never its name. An index outside the list
    // is refused by Dvar_SetVariant.
    if (dvar->type == DVAR_TYPE_INT || dvar->type == DVAR_TYPE_ENUM)
    {
        DvarValue v;
        memset(&v, 0, sizeof(v));
        v.integer = value;
        Dvar_SetVariant(Dvar_Mutable(dvar), v, source);
        return;
    }
    char text[32];
    snprintf(text, sizeof(text), "%i", value);
    Dvar_SetFromString(dvar, text, source);
}

void Dvar_SetFloat(const Dvar *dvar, float value, DvarSetSource source)
{
    if (dvar->type == DVAR_TYPE_FLOAT)
    {
        DvarValue v;
        memset(&v, 0, sizeof(v));
        v.value = value;
        Dvar_SetVariant(Dvar_Mutable(dvar), v, source);
        return;
    }
    // Other types parse the printed number, so 2.7 set on an INT dvar becomes "2.7" and is stored
    // as 2.
    char text[64];
    snprintf(text, sizeof(text), "%g", value);
    Dvar_SetFromString(dvar, text, source);
}

void Dvar_SetFloatDirect(const Dvar *dvar, float value)
{
    Dvar_SetFloat(dvar, value, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetVec3(const Dvar *dvar, float x, float y, float z)
{
    if (dvar->type == DVAR_TYPE_VEC3)
    {
        DvarValue v;
        memset(&v, 0, sizeof(v));
        v.vector[0] = x;
        v.vector[1] = y;
        v.vector[2] = z;
        Dvar_SetVariant(Dvar_Mutable(dvar), v, DVAR_SOURCE_INTERNAL);
        return;
    }
    // A dvar with fewer components takes the leading ones: a VEC2 gets x and y. A VEC4 gets 0 as
    // its fourth.
    char text[128];
    snprintf(text, sizeof(text), "%g %g %g", x, y, z);
    Dvar_SetFromString(dvar, text, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetColor(const Dvar *dvar, float r, float g, float b)
{
    if (dvar->type == DVAR_TYPE_COLOR)
    {
        DvarValue v;
        memset(&v, 0, sizeof(v));
        v.color[0] = Dvar_ColorByte(r);
        v.color[1] = Dvar_ColorByte(g);
        v.color[2] = Dvar_ColorByte(b);
        // The caller gives no alpha, so the color is made opaque; the text form below passes 1 for
        // the same reason.
        v.color[3] = 255;
        Dvar_SetVariant(Dvar_Mutable(dvar), v, DVAR_SOURCE_INTERNAL);
        return;
    }
    char text[128];
    snprintf(text, sizeof(text), "%g %g %g %g", r, g, b, 1.0f);
    Dvar_SetFromString(dvar, text, DVAR_SOURCE_INTERNAL);
}

void Dvar_SetString(const Dvar *dvar, const char *value)
{
    char text[DVAR_MAX_STRING_LENGTH + 1];
    // Copied before any change, because value may be text that the dvar itself holds.
    Dvar_CopyBounded(text, value);
    DvarValue v;
    memset(&v, 0, sizeof(v));
    if (dvar->type == DVAR_TYPE_STRING)
    {
        v.string = text;
        Dvar_SetVariant(Dvar_Mutable(dvar), v, DVAR_SOURCE_INTERNAL);
    }
    else if (dvar->type == DVAR_TYPE_ENUM)
    {
        // Unknown text gives an invalid index, which Dvar_SetVariant reports as a number before it
        // falls back to the reset value.
        v.integer = Dvar_StringToEnum(&dvar->domain, text);
        Dvar_SetVariant(Dvar_Mutable(dvar), v, DVAR_SOURCE_INTERNAL);
    }
    else
    {
        Dvar_SetFromString(dvar, text, DVAR_SOURCE_INTERNAL);
    }
}

void Dvar_Reset(const Dvar *dvar, DvarSetSource source)
{
    // A reset is an ordinary set, so from the console it can be refused by a protection, and on a
    // latched dvar it waits for the restart.
    Dvar_SetVariant(Dvar_Mutable(dvar), dvar->reset, source);
}

// ---------------------------------------------------------------------------
// By-name setters: a missing dvar is created as an external string dvar.

static const Dvar *Dvar_CreateExternal(const char *name, const char *text)
{
    char value[DVAR_MAX_STRING_LENGTH + 1];
    // Cuts overlong text and turns null into empty text before the dvar is registered.
    Dvar_CopyBounded(value, text);
    return Dvar_RegisterString(name, value, DVAR_EXTERNAL, DVAR_EXTERNAL_DESCRIPTION);
}

void Dvar_SetBoolByName(const char *name, bool value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (dvar)
        Dvar_SetBool(dvar, value);
    else
        Dvar_CreateExternal(name, value ? "1" : "0");
}

// An existing dvar keeps its type and receives the number through the typed setter; a new one is
// created as a string holding the printed number.
void Dvar_SetIntByName(const char *name, int value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (dvar)
    {
        Dvar_SetInt(dvar, value, DVAR_SOURCE_INTERNAL);
        return;
    }
    char text[32];
    snprintf(text, sizeof(text), "%i", value);
    Dvar_CreateExternal(name, text);
}

void Dvar_SetFloatByName(const char *name, float value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (dvar)
    {
        Dvar_SetFloat(dvar, value, DVAR_SOURCE_INTERNAL);
        return;
    }
    char text[64];
    snprintf(text, sizeof(text), "%g", value);
    Dvar_CreateExternal(name, text);
}

void Dvar_SetStringByName(const char *name, const char *value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (dvar)
        Dvar_SetString(dvar, value);
    else
        Dvar_CreateExternal(name, value);
}

// Returns the dvar in both cases, whether it was found or just created. A refused value does not
// show in the result, so callers who care must compare the current value.
const Dvar *Dvar_SetFromStringByName(const char *name, const char *string, DvarSetSource source)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return Dvar_CreateExternal(name, string);
    Dvar_SetFromString(dvar, string, source);
    return dvar;
}

// ---------------------------------------------------------------------------
// Getters.

bool Dvar_GetBool(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    // A missing dvar reads as false, so callers cannot tell it from one that is switched off. The
    // other by-name getters likewise return 0 or empty text.
    if (!dvar)
        return false;
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        return dvar->current.enabled;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
        return dvar->current.integer != 0;
    case DVAR_TYPE_FLOAT:
        return dvar->current.value != 0.0f;
    case DVAR_TYPE_STRING:
        // The text is read as an integer: "1" is true, while "yes" and "0.5" are false.
        return atoi(dvar->current.string) != 0;
    default:
        return atoi(Dvar_ValueToString(dvar, dvar->current)) != 0;
    }
}

int Dvar_GetInt(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return 0;
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        return dvar->current.enabled ? 1 : 0;
    case DVAR_TYPE_INT:
    case DVAR_TYPE_ENUM:
        return dvar->current.integer;
    case DVAR_TYPE_FLOAT:
        // The cast drops the fraction toward zero: 2.9 gives 2 and -1.9 gives -1.
        return (int)dvar->current.value;
    case DVAR_TYPE_STRING:
        return atoi(dvar->current.string);
    default:
        // Vectors and colors read as the leading integer of their text: (2.5, 1, 0) prints as "2.5
        // 1 0" and gives 2.
        return atoi(Dvar_ValueToString(dvar, dvar->current));
    }
}

// The result can be the dvar's own text or a buffer of va, so it is for immediate use;
// Dvar_InfoString copies it at once.
const char *Dvar_GetString(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return "";
    return Dvar_ValueToString(dvar, dvar->current);
}

const char *Dvar_GetVariantString(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        return "";
    return Dvar_ValueToString(dvar, dvar->current);
}

// outColor needs room for four floats. A dvar of another type is parsed from its text, so its
// components are clamped to 0..1 and rounded to steps of 1/255: 0.5 becomes byte 128 and returns
// as about 0.502.
void Dvar_GetUnpackedColor(const Dvar *dvar, float *outColor)
{
    DvarValue color;
    if (dvar->type == DVAR_TYPE_COLOR)
        color = dvar->current;
    else
        color = Dvar_StringToValue(DVAR_TYPE_COLOR, dvar->domain, Dvar_ValueToString(dvar, dvar->current));
    for (int i = 0; i < 4; ++i)
        outColor[i] = color.color[i] / 255.0f;
}

// ---------------------------------------------------------------------------
// The speaker list changes with the sound device; the enum follows it.

void Dvar_UpdateSpeakerConfigDomain()
{
    Dvar *dvar = Dvar_FindMalleableVar("snd_speakerConfiguration");
    // A dvar of the same name may still be an external string, which has no enum domain to
    // replace.
    if (!dvar || dvar->type != DVAR_TYPE_ENUM)
        return;
    const char **names = SND_GetSpeakerConfigNames();
    int count = 0;
    // The list ends with a null pointer. A null list counts as empty.
    while (names && names[count])
        ++count;
    dvar->domain.enumeration.stringCount = count;
    // The domain keeps the pointer, not a copy, so the array must stay valid for as long as the
    // dvar uses it.
    dvar->domain.enumeration.strings = names;
    // Clamped after the domain is replaced, since the check needs the new count: with three names,
    // index 5 becomes the reset index, while index 2 stays even if its name is now another.
    // Assigned directly, so no modified mark is set and nothing is printed.
    dvar->current = Dvar_ClampValueToDomain(DVAR_TYPE_ENUM, dvar->current, dvar->reset, dvar->domain);
    dvar->latched = Dvar_ClampValueToDomain(DVAR_TYPE_ENUM, dvar->latched, dvar->reset, dvar->domain);
}

const char *Dvar_DisplayedValue(const Dvar *dvar)
{
    // A null string counts as empty, like in Dvar_ValuesEqual. An empty secret is shown as empty,
    // which tells the user that nothing has been set.
    const bool empty = dvar->type == DVAR_TYPE_STRING && (!dvar->current.string || !dvar->current.string[0]);
    if ((dvar->flags & DVAR_SECRET) && !empty)
        return "<hidden>";
    return Dvar_ValueToString(dvar, dvar->current);
}
