// Info strings: backslash-separated key and value pairs ("\key\value..."),
// and filling a record from one through a field table.
#pragma once

#include <stdint.h>

enum
{
    MAX_INFO_STRING = 1536,     // normal info strings: 1535 characters at most
    BIG_INFO_STRING = 8192,     // the big info string: 8191 characters at most
    BIG_INFO_KEY = 8192,        // keys and values are shorter than this
    BIG_INFO_VALUE = 8192,
};

// The value of key (compared without regard to case), or "" when it is absent
// or either argument is null. Results alternate between two buffers of the
// calling (engine) thread, so a result survives one further call on that
// thread and is never touched by other threads.
const char *Info_ValueForKey(const char *s, const char *key);
// Copies the next pair at *head into key and value (each BIG_INFO_KEY
// characters; longer texts are cut) and advances *head; "" at the end.
void Info_NextPair(const char **head, char *key, char *value);
// Removes the first pair whose key equals key exactly.
void Info_RemoveKey(char *s, const char *key);
// Sets key to value, replacing an earlier value; an empty value removes the
// key. Refusals and overflows are printed, never raised.
void Info_SetValueForKey(char *s, const char *key, const char *value);
// True when s holds neither a double quote nor a semicolon.
bool Info_Validate(const char *s);

// The big info string (one buffer of BIG_INFO_STRING, main thread only).
char *Info_GetBigInfoString();
void Info_RemoveKey_Big(const char *key);
void Info_SetValueForKey_Big(const char *key, const char *value);

// ---------------------------------------------------------------------------
// Field tables

enum FieldType
{
    FIELD_TYPE_STRING = 0,          // through the string-copy callback
    FIELD_TYPE_STRING_1024 = 1,     // char[1024] in the record
    FIELD_TYPE_STRING_64 = 2,       // char[64]
    FIELD_TYPE_STRING_256 = 3,      // char[256]
    FIELD_TYPE_INT = 4,
    FIELD_TYPE_BOOL = 5,            // int32, 0 or 1
    FIELD_TYPE_FLOAT = 6,
    FIELD_TYPE_MILLISECONDS = 7,    // seconds in the text, int32 ms stored
    FIELD_TYPE_FX = 8,              // const EffectDef *
    FIELD_TYPE_XMODEL = 9,          // XModel *
    FIELD_TYPE_MATERIAL = 10,       // Material *
    FIELD_TYPE_SOUND = 11,          // SoundAliasList *
    FIELD_TYPE_CUSTOM = 12,         // first type of the caller's own
};

struct FieldDef
{
    const char *name;
    int32_t offset;
    int32_t type;
};
static_assert(sizeof(FieldDef) == 12, "FieldDef layout");

// Returns the copy of value to keep; the pointer is stored at the field.
typedef const char *(*InfoStringCopyFn)(const char *value);
// Handles a type from FIELD_TYPE_CUSTOM up to the caller's limit; false ends
// the parse with false.
typedef bool (*InfoCustomFieldFn)(unsigned char *record, const char *value, int type, int offset);

// For every row in order, applies the non-empty value of its key in info to
// the record. A custom callback that fails ends the parse with false; a
// missing model makes it return false after filling everything else. Custom
// types run from FIELD_TYPE_CUSTOM up to customLimit (exclusive); any other
// unknown type is the drop error "Bad field type %i\n".
bool Info_ParseFieldTable(void *record, const FieldDef *fields, int fieldCount, const char *info,
                          int customLimit, InfoCustomFieldFn customCallback,
                          InfoStringCopyFn stringCopy);
