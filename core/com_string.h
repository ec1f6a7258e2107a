// Shared text and memory routines: va's rotating buffers, bounded formatting,
// copy, compare and case routines, colour codes, wildcard matching of names
// and paths, path extensions, the string hash, byte-order accessors, the
// calendar time and memory fill; plus the surface-type table and the small
// placement routines that the game and physics code share.
#pragma once

#include <stdint.h>

#include "core/com_print.h"   // VRN_PRINTF
#include "core/com_types.h"

// ---------------------------------------------------------------------------
// Formatting

// Formats into the next of the calling engine thread's 16 rotating
// 1024-character buffers and returns it; the result stays valid for the next
// 15 calls on the same thread. A result of 1024 characters or more is a drop
// error.
char *va(const char *fmt, ...) VRN_PRINTF(1, 2);

// Formats at most size characters including the terminator and always
// terminates. Returns the length, or -1 when the text was cut.
int Com_sprintf(char *dest, int size, const char *fmt, ...) VRN_PRINTF(3, 4);

// Appends at *pos. Returns -1 without writing when *pos is already at
// size - 1; when the text filled the rest of the buffer or was cut, *pos
// becomes size - 1, else it advances by the length written.
int Com_sprintfPos(char *dest, int size, int *pos, const char *fmt, ...) VRN_PRINTF(4, 5);

// ---------------------------------------------------------------------------
// Copy, compare, search, case

enum { I_STRNICMP_WHOLE = 0x7FFFFFFF };   // count that compares whole texts

void I_strncpyz(char *dest, const char *src, int destsize);
// Appends within the buffer; a buffer whose text already fills it is fatal.
void I_strncat(char *dest, int size, const char *src);
// -1, 0 or 1. The case-insensitive forms fold only 'A'..'Z'.
int I_strnicmp(const char *s0, const char *s1, int n);
int I_stricmp(const char *s0, const char *s1);
// The C runtime's atof and atoi, to the bit: a plain decimal ("-12.5",
// "300") is converted here, which is exact and several times faster than the
// runtime's locale-aware reader; anything else (spaces, exponents, more
// digits than a double holds exactly, trailing text) goes to the runtime.
double I_atof(const char *s);
int I_atoi(const char *s);
int I_strncmp(const char *s0, const char *s1, int n);
int I_strcmp(const char *s0, const char *s1);
// First case-insensitive occurrence of part in text, or null.
const char *I_stristr(const char *text, const char *part);
inline char *I_stristr(char *text, const char *part)
{
    return const_cast<char *>(I_stristr(static_cast<const char *>(text), part));
}
// 0 when text matches pattern ('*' any run, '?' one character, other
// characters without regard to case), else -1 or 1.
int I_stricmpwild(const char *pattern, const char *text);
char *I_strlwr(char *s);
char *I_strupr(char *s);

// ---------------------------------------------------------------------------
// Colour codes: '^' followed by a digit selects colour 0..9.

bool I_IsColorCode(const char *s);
int ColorIndex(char c);                 // digit value, 7 for anything else
// Removes colour codes and unprintable characters in place; returns s.
char *I_CleanStr(char *s);
int I_DrawStrlen(const char *s);        // characters without colour codes
bool Com_IsWordChar(int c);             // letters, digits, '-', '_'

// ---------------------------------------------------------------------------
// Matching names and paths

// True when name begins with text that filter matches: '*' runs, '?' one
// character, '[...]' sets with ranges.
bool Com_Filter(const char *filter, const char *name);
// The same after ':' and '\\' become '/' in both (at most 63 characters).
bool Com_FilterPath(const char *filter, const char *path);
int Com_HashKey(const char *string, int maxlen);

// ---------------------------------------------------------------------------
// Paths

// The '.' of the last component's extension, or the end of the path.
const char *Com_GetExtension(const char *path);
// Appends extension when the last component has none.
void Com_DefaultExtension(char *path, int size, const char *extension);
// name into out (size bytes) with extension appended when it has none; false
// when the whole of it does not fit, as a cut name would name another file.
bool Com_NameWithDefaultExtension(char *out, int size, const char *name, const char *extension);
enum { COM_IMAGE_PATH_LEN = 64 };
// "images/" + name + ".zqi" into a 64-character buffer; longer is a drop error.
void Com_GetImagePath(const char *imageName, char *path);
bool Com_IsXModelPath(const char *name);

// ---------------------------------------------------------------------------
// Byte order. The accessors start out as Swap_Init installs them; start-up
// calls Swap_InitForHost before any file is read.

extern int16_t (*BigShort)(int16_t value);
extern int16_t (*LittleShort)(int16_t value);
extern int32_t (*BigLong)(int32_t value);
extern int32_t (*LittleLong)(int32_t value);
extern uint32_t (*LittleULong)(uint32_t value);
extern int64_t (*LittleLong64)(int64_t value);
extern float (*LittleFloat)(float value);

void Swap_Init();          // little-endian host
void Swap_InitSwapped();   // big-endian host
void Swap_InitForHost();   // probes the host and calls one of the above

// ---------------------------------------------------------------------------
// Calendar time and memory fill

struct ComTime
{
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;     // 0..11
    int tm_year;    // years since 1900
    int tm_wday;
    int tm_yday;
    int tm_isdst;
};
static_assert(sizeof(ComTime) == 36, "ComTime layout");

// Seconds of the current calendar time; fills the local time when given.
int Com_RealTime(ComTime *out);

void Com_Memset4(void *dest, uint32_t value, int count);   // count 32-bit words
void Com_Memset(void *dest, int value, int size);

// ---------------------------------------------------------------------------
// Surface types: the number a material carries in bits 20..24 of its
// surface flags.

enum SurfaceType
{
    SURF_TYPE_DEFAULT = 0,
    SURF_TYPE_BARK,
    SURF_TYPE_BRICK,
    SURF_TYPE_CARPET,
    SURF_TYPE_CLOTH,
    SURF_TYPE_CONCRETE,
    SURF_TYPE_DIRT,
    SURF_TYPE_FLESH,
    SURF_TYPE_FOLIAGE,
    SURF_TYPE_GLASS,
    SURF_TYPE_GRASS,
    SURF_TYPE_GRAVEL,
    SURF_TYPE_ICE,
    SURF_TYPE_METAL,
    SURF_TYPE_MUD,
    SURF_TYPE_PAPER,
    SURF_TYPE_PLASTER,
    SURF_TYPE_ROCK,
    SURF_TYPE_SAND,
    SURF_TYPE_SNOW,
    SURF_TYPE_WATER,
    SURF_TYPE_WOOD,
    SURF_TYPE_ASPHALT,
    SURF_TYPE_CERAMIC,
    SURF_TYPE_PLASTIC,
    SURF_TYPE_RUBBER,
    SURF_TYPE_CUSHION,
    SURF_TYPE_FRUIT,
    SURF_TYPE_PAINTED_METAL,
    SURF_TYPE_PLAYER,
    SURF_TYPE_TALL_GRASS,
    SURF_TYPE_COUNT,   // 31
};
enum { SURF_TYPE_SHIFT = 20, SURF_TYPE_MASK = 0x1F << SURF_TYPE_SHIFT };

extern const char *const Com_SurfaceTypeNames[SURF_TYPE_COUNT];
int Com_SurfaceTypeFromName(const char *name);   // -1 when unknown
bool Com_SurfaceTypeIsImpactSet(int surfaceType);
float Com_SurfaceContactScale(int surfaceType);
float Com_SurfaceSecondaryScale(int surfaceType);

// ---------------------------------------------------------------------------
// Leaning and orientations

// An origin followed by three axis rows (forward, left, up).
struct Orientation
{
    Vec3 origin;
    Axis3 axis;
};
static_assert(sizeof(Orientation) == 48, "Orientation layout");

float LeanEase(float leanFraction);   // f * (2 - |f|)
// Moves position 20 * LeanEase(f) along the right vector of the angles
// (0, yaw, 16 * LeanEase(f)); nothing for a fraction of 0.
void AddLeanToPosition(Vec3 &position, float yaw, float leanFraction);
// B expressed in A: out may be a or b.
void Orient_Concatenate(const Orientation &a, const Orientation &b, Orientation &out);
