// Internals of the player animation script's parser and loader: the keyword
// tables, the per-pass parse state (vehicles, defines, the string buffer and
// the vehicle loop) and the temporary animation list of the first pass.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/animscript/bg_animscript_standins.h"

struct XAnim;

enum
{
    ANIM_SECTION_DEFINES,
    ANIM_SECTION_ANIMATIONS,
    ANIM_SECTION_CANNED_ANIMATIONS,
    ANIM_SECTION_STATECHANGES,
    ANIM_SECTION_EVENTS,
    ANIM_SECTION_COUNT,
};

enum PlayerAnimConditionKind
{
    ANIM_CONDTYPE_SET,     // a 64-bit set of table indexes
    ANIM_CONDTYPE_VALUE,   // one value
    ANIM_CONDTYPE_FLAG,    // present or not
    ANIM_CONDTYPE_NAME,    // one word, stored as its keyword hash
};

enum
{
    ANIM_VEHICLE_TYPE_COUNT = 2,   // "DEFAULT", "TANK"
    ANIM_SEAT_COUNT = 9,           // driver, four gunners, four passengers
    ANIM_MAX_GUNNERS = 4,
    ANIM_MAX_PASSENGERS = 4,
    ANIM_SEAT_GUNNER_FIRST_BIT = 1,
    ANIM_SEAT_PASSENGER_FIRST_BIT = 5,
    ANIM_ERROR_TEXT_SIZE = 1024,
};

// An entry of the first pass's animation list. `index` is the placeholder
// that the "multiplayer" tree's build fills with (tree slot << 16) | index.
struct AnimScriptTempEntry
{
    uint32_t index;
    int hash;
    char name[ANIM_NAME_CHARS];
};
static_assert(sizeof(AnimScriptTempEntry) == 72, "AnimScriptTempEntry layout");

struct AnimScriptVehicle
{
    char name[ANIM_VEHICLE_NAME_CHARS];
    int vehicleType;   // index in the vehicle types table
    int seatMask;      // bit 0 drivers, bits 1..n gunners, bits 5..4+n passengers
};

struct AnimScriptCondition
{
    const char *name;
    int kind;                    // PlayerAnimConditionKind
    AnimScriptKeyword *values;   // the value names, or null
};

// What one pass keeps besides the record it fills.
struct AnimScriptParseState
{
    AnimScriptTempEntry *tempList;   // set in the first pass only
    int *tempCount;
    const char *levelName;

    AnimScriptVehicle vehicles[ANIM_MAX_VEHICLES];
    int numVehicles;
    AnimScriptKeyword vehicleKeywords[ANIM_MAX_VEHICLES + 1];   // the condition "VEHICLE_NAME"

    AnimScriptKeyword defineNames[ANIM_COND_COUNT][ANIM_MAX_DEFINES_PER_CONDITION + 1];
    uint64_t defineSets[ANIM_COND_COUNT][ANIM_MAX_DEFINES_PER_CONDITION];
    int numDefines[ANIM_COND_COUNT];

    char stringBuffer[ANIM_STRING_BUFFER_SIZE];
    int stringUsed;

    bool inVehicleLoop;
    int loopVehicle;   // index of the vehicle the loop's text is read for
    ParseState loopStart;
};

extern AnimScriptParseState bg_animParse;

// Keyword tables, each ended by an entry without a name.
extern AnimScriptKeyword animSectionKeywords[ANIM_SECTION_COUNT + 1];
extern AnimScriptKeyword animStateKeywords[ANIM_STATE_COUNT + 1];
extern AnimScriptKeyword animMoveTypeKeywords[ANIM_MT_COUNT + 1];
extern AnimScriptKeyword animEventKeywords[ANIM_ET_COUNT + 1];
extern AnimScriptKeyword animBodyPartKeywords[4 + 1];
extern AnimScriptKeyword animVehicleTypeKeywords[ANIM_VEHICLE_TYPE_COUNT + 1];
extern AnimScriptKeyword animConditionKeywords[ANIM_COND_COUNT + 1];
extern AnimScriptKeyword animWeaponClassKeywords[];
extern AnimScriptKeyword animSeatKeywords[ANIM_SEAT_COUNT + 1];
extern const AnimScriptCondition animConditions[ANIM_COND_COUNT];

// Parse errors: a drop error naming the script and the current line.
[[noreturn]] void BG_AnimParseError(const char *fmt, ...) VRN_PRINTF(1, 2);
int BG_IndexForString(AnimScriptKeyword *table, const char *token, bool allowFail);
// The same for a token whose BG_KeywordHash the caller has.
int BG_IndexForHashedString(AnimScriptKeyword *table, const char *token, int hash, bool allowFail);
const char *BG_StringForIndex(AnimScriptKeyword *table, int index);
char *BG_CopyStringIntoBuffer(const char *text);
// Fills the name lookup of BG_AnimationIndexForString for the pass that
// starts: the first pass's list, or the record's animations.
void BG_ResetAnimationNameLookup();
int BG_AnimationIndexForString(const char *name);
const AnimScriptTempEntry *BG_GetAnimEntryForIndex(int index);
void BG_AddVehicleToAnimScript(const char *name, int vehicleType, int drivers, int gunners, int passengers);

// One pass over the script: with a temporary list the animation names are
// registered, without one the record's scripts are stored.
void BG_AnimParseAnimScript(AnimScriptTempEntry *tempList, int *tempCount, const char *levelName);
// The conditions line of an item, its first word already read; false when the item is dropped for the
// current vehicle of a vehicle loop.
bool BG_ParseConditions(const char **text, const char *firstWord, PlayerAnimItem *item);
uint64_t BG_ParseConditionBits(const char **text, int condition);

// Where the commands of an item stand, for the flags of their animations.
struct AnimScriptCommandContext
{
    int section;
    int moveType;   // -1 outside the animation sections
    int event;      // -1 outside the events section
};
void BG_ParseCommands(const char **text, PlayerAnimItem *item, const AnimScriptCommandContext &context);

// The raw text of the script for a pass; the caller gives it back.
const char *BG_LoadAnimScriptText(void **fsBuffer);
