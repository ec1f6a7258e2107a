// Console variables (dvars): named, typed values with a default, a domain
// and flags. Modules register their dvars, keep the returned record and read
// its current value directly; changes go through the setters below.
#pragma once

#include <stdint.h>

// The type of a dvar's value (one byte in the record).
enum DvarType : uint8_t
{
    DVAR_TYPE_BOOL = 0,
    DVAR_TYPE_FLOAT = 1,
    DVAR_TYPE_VEC2 = 2,
    DVAR_TYPE_VEC3 = 3,
    DVAR_TYPE_VEC4 = 4,
    DVAR_TYPE_INT = 5,
    DVAR_TYPE_ENUM = 6,
    DVAR_TYPE_STRING = 7,
    DVAR_TYPE_COLOR = 8,
    DVAR_TYPE_COUNT = 9,
};

// Dvar flags (16 bits in the record).
enum DvarFlags : uint16_t
{
    DVAR_ARCHIVE = 0x1,         // written to the profile's "config.cfg"
    DVAR_USERINFO = 0x2,        // part of the client's user-info string
    DVAR_SERVERINFO = 0x4,      // part of the server-info string
    DVAR_SYSTEMINFO = 0x8,      // part of the system-info string
    DVAR_WRITE_PROTECTED = 0x10,           // write-protected: no console or script changes
    DVAR_LATCHED = 0x20,          // outside changes wait in the latched value
    DVAR_READ_ONLY = 0x40,            // read-only: no console or script changes
    DVAR_CHEAT_PROTECTED = 0x80,          // no console changes unless "sv_cheats" is set
    DVAR_SERVER_EXTRA = 0x100,  // consumed by the server from the modified flags
    DVAR_FS_PATH = 0x200,       // given by the file system's path dvars; not tested here
    DVAR_SERVERINFO2 = 0x400,   // server info as well
    DVAR_MENU_WRITABLE = 0x800, // level scripts may set it while a menu level runs
    DVAR_SAVED = 0x1000,        // written into saved games
    DVAR_EXTERNAL = 0x4000,     // created by a set before any registration
    DVAR_SECRET = 0x8000,       // a password: dumps and lists show it hidden
};

// Who asks for a change: the program's own code skips every protection.
enum DvarSetSource
{
    DVAR_SOURCE_INTERNAL = 0,
    DVAR_SOURCE_CONSOLE = 1,
    DVAR_SOURCE_SCRIPT = 2,
};

union DvarValue
{
    bool enabled;
    int integer;
    unsigned unsignedInt;
    float value;
    float vector[4];
    const char *string;
    uint8_t color[4];
};
static_assert(sizeof(DvarValue) == 16, "DvarValue layout");

union DvarLimits
{
    struct
    {
        int stringCount;
        const char **strings;
    } enumeration;
    struct
    {
        int min;
        int max;
    } integer;
    struct
    {
        float min;
        float max;
    } value;    // float and every vector component
};
static_assert(sizeof(DvarLimits) == 8, "DvarLimits layout");

struct Dvar
{
    const char *name;        // the registrant's static text; interned when external
    const char *description;
    uint16_t flags;
    uint8_t type;            // DvarType
    uint8_t modified;        // 1 after every change of current; cleared by readers
    uint8_t hasSavedValue;
    DvarValue current;
    DvarValue latched;
    DvarValue reset;
    DvarValue saved;
    DvarLimits domain;
    Dvar *hashNext;
};
static_assert(sizeof(Dvar) == 92, "Dvar layout");

enum
{
    DVAR_MAX_COUNT = 4096,
    DVAR_HASH_SIZE = 256,
    DVAR_INVALID_ENUM_INDEX = -1337,
    DVAR_MAX_STRING_LENGTH = 1023,
};

// Every change of a current value ORs the dvar's flags into this word;
// readers clear the bits they have handled.
extern int dvar_modifiedFlags;
extern const Dvar *sv_cheats;
extern const Dvar *sv_restoreDvars;

// Table, lookup and registration.
void Dvar_Init();
void Dvar_Shutdown();
// Moves the texts that the dvars keep in the server instance's script string
// table into the dvar system's own store, giving the table its references
// back: the table may then start afresh while the dvars live on.
void Dvar_MoveStringsOutOfScriptTable();
bool Dvar_IsInitialized();
int Dvar_GetCount();   // records in use
// Moves whenever a record is added or the table is cleared, so a caller that
// kept a failed look-up knows when to look again.
unsigned Dvar_GetGeneration();
const Dvar *Dvar_FindVar(const char *name);
bool Dvar_IsValidName(const char *name);
int Dvar_GenerateHashValue(const char *name);
Dvar *Dvar_RegisterNew(const char *name, DvarType type, uint16_t flags, const char *description, DvarValue value,
                       DvarLimits domain);
void Dvar_Reregister(Dvar *dvar, const char *name, DvarType type, uint16_t flags, const char *description,
                     DvarValue value, DvarLimits domain);
const Dvar *Dvar_RegisterVariant(const char *name, DvarType type, uint16_t flags, DvarValue value, DvarLimits domain,
                                 const char *description);
const Dvar *Dvar_RegisterBool(const char *name, bool value, uint16_t flags, const char *description);
const Dvar *Dvar_RegisterInt(const char *name, int value, int min, int max, uint16_t flags, const char *description);
const Dvar *Dvar_RegisterFloat(const char *name, float value, float min, float max, uint16_t flags,
                               const char *description);
const Dvar *Dvar_RegisterVec2(const char *name, float x, float y, float min, float max, uint16_t flags,
                              const char *description);
const Dvar *Dvar_RegisterVec3(const char *name, float x, float y, float z, float min, float max, uint16_t flags,
                              const char *description);
const Dvar *Dvar_RegisterVec4(const char *name, float x, float y, float z, float w, uint16_t flags,
                              const char *description);
const Dvar *Dvar_RegisterString(const char *name, const char *value, uint16_t flags, const char *description);
// valueList is null-terminated and must outlive the dvar.
const Dvar *Dvar_RegisterEnum(const char *name, int defaultIndex, const char **valueList, uint16_t flags,
                              const char *description);
const Dvar *Dvar_RegisterColor(const char *name, float r, float g, float b, float a, uint16_t flags,
                               const char *description);
void Dvar_Sort();
void Dvar_ForEach(void (*callback)(const char *name));
void Dvar_ForEachDvar(void (*callback)(const Dvar *dvar, void *userData), void *userData);

// Values, domains and conversions.
const char *Dvar_ValueToString(const Dvar *dvar, DvarValue value);
// The current value as dumps and lists show it: "<hidden>" for a secret
// dvar with a value.
const char *Dvar_DisplayedValue(const Dvar *dvar);
DvarValue Dvar_StringToValue(DvarType type, DvarLimits domain, const char *string);
int Dvar_StringToEnum(const DvarLimits *domain, const char *string);
bool Dvar_ValueInDomain(DvarType type, DvarValue value, DvarLimits domain);
DvarValue Dvar_ClampValueToDomain(DvarType type, DvarValue value, DvarValue resetValue, DvarLimits domain);
const char *Dvar_DomainToString(DvarType type, DvarLimits domain, char *buffer, int bufferSize, int *outLineCount);
void Dvar_PrintDomain(DvarType type, DvarLimits domain);
bool Dvar_ValuesEqual(DvarType type, DvarValue a, DvarValue b);
bool Dvar_HasLatchedValue(const Dvar *dvar);
bool Dvar_AnyLatchedValues();
void Dvar_ClearModified(const Dvar *dvar);
void Dvar_ClearModifiedFlags(int mask);

// Setting. Every change passes through Dvar_SetVariant.
void Dvar_SetVariant(Dvar *dvar, DvarValue value, DvarSetSource source);
void Dvar_SetLatchedValue(Dvar *dvar, DvarValue value);
void Dvar_AssignCurrentValue(Dvar *dvar, DvarValue value);
void Dvar_UpdateResetValue(Dvar *dvar, DvarValue value);
void Dvar_SetBoolFromSource(const Dvar *dvar, bool value, DvarSetSource source);
void Dvar_SetBool(const Dvar *dvar, bool value);
void Dvar_SetInt(const Dvar *dvar, int value, DvarSetSource source);
void Dvar_SetFloat(const Dvar *dvar, float value, DvarSetSource source);
void Dvar_SetFloatDirect(const Dvar *dvar, float value);
void Dvar_SetVec3(const Dvar *dvar, float x, float y, float z);
void Dvar_SetColor(const Dvar *dvar, float r, float g, float b);
void Dvar_SetString(const Dvar *dvar, const char *value);
void Dvar_SetFromString(const Dvar *dvar, const char *string, DvarSetSource source);
void Dvar_Reset(const Dvar *dvar, DvarSetSource source);
void Dvar_SetBoolByName(const char *name, bool value);
void Dvar_SetIntByName(const char *name, int value);
void Dvar_SetFloatByName(const char *name, float value);
void Dvar_SetStringByName(const char *name, const char *value);
const Dvar *Dvar_SetFromStringByName(const char *name, const char *string, DvarSetSource source);
void Dvar_ResetDvars(uint16_t mask, DvarSetSource source);
void Dvar_ResetCheatDvars();
void Dvar_ClearServerInfoFlag();
// Gives "snd_speakerConfiguration" the sound system's current speaker names
// and brings its values into them.
void Dvar_UpdateSpeakerConfigDomain();

// By-name reads: false, 0 or "" when the dvar does not exist.
bool Dvar_GetBool(const char *name);
int Dvar_GetInt(const char *name);
const char *Dvar_GetString(const char *name);
const char *Dvar_GetVariantString(const char *name);
void Dvar_GetUnpackedColor(const Dvar *dvar, float *outColor);

// Console side: the dvar commands and a console line naming a dvar.
void Dvar_AddCommands();
bool Dvar_Command();
void Dvar_GetCombinedString(int firstIndex, char *combined);
bool Dvar_ToggleSimple(const Dvar *dvar);
void Dvar_Set_f();
void Dvar_SetS_f();
void Dvar_SetA_f();
void Dvar_SetU_f();
void Dvar_Toggle_f();
void Dvar_TogglePrint_f();
void Dvar_SetFromDvar_f();
void Dvar_Reset_f();

// Info strings of the dvars having a bit of the mask, in one static buffer
// each call overwrites; the user-info form adds "name" and "clanAbbrev".
char *Dvar_InfoString(int localClientNum, int mask);
char *Dvar_InfoStringBig(int mask);
void Dvar_SetConfigStrings(int firstIndex, int count, int mask);

// Saved games: the block of dvars with DVAR_SAVED, and putting back the
// values that a loaded game changed (when "sv_restoreDvars" is set).
struct MemoryFile;
void Dvar_SaveDvars(MemoryFile *file);
void Dvar_LoadDvars(MemoryFile *file);
void Dvar_RestoreSavedValues();

// Named dvar lists in small text files of "name value" lines. Writing
// appends to the terminated text in the buffer; false when it is too small.
// Reading resets every named dvar first; flags, when given, has one entry
// per name, and a name whose entry is 0 must be given by the text.
bool Dvar_WriteListToBuffer(const char **names, int count, char *buffer, int size);
bool Dvar_SetListFromText(const char **names, int count, const int *flags, const char *text, const char *fileName);
