// The grammar of "mp/playeranim.script": sections, defines, the pre-processor
// lines, the vehicle loop, conditions, value lists and commands.
#include "gameshared/animscript/bg_animscript_local.h"

#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "gameshared/bg_misc.h"
#include "gameshared/weapon/bg_weapons.h"
#include "script/script.h"

// Reads the animation script word by word and turns it into a list of names or into stored items,
// depending on the pass. BG_AnimParseAnimScript runs one pass: it resets the shared parse state,
// then hands each word to directive handling or to the handler of the current section, which opens
// scripts and passes their contents to ParseItem. An item goes through BG_ParseConditions first
// and BG_ParseCommands second, because the conditions decide whether the item is kept and which
// strafe flags its animations get. With a temporary list set, items land in a scratch record and
// names are looked up for registration; without one, results go into globalScriptData. Vehicles
// and defines have to be read before the text that uses them, and both are read afresh in each
// pass.
AnimScriptParseState bg_animParse;

AnimScriptKeyword animSectionKeywords[ANIM_SECTION_COUNT + 1] = {
    {"defines", 0}, {"animations", 0}, {"canned_animations", 0}, {"statechanges", 0}, {"events", 0}, {nullptr, 0},
};

// With a single state, its index is 0 wherever a state is looked up, so "statechange COMBAT
// COMBAT" selects scriptStateChange[0][0].
AnimScriptKeyword animStateKeywords[ANIM_STATE_COUNT + 1] = {{"COMBAT", 0}, {nullptr, 0}};

// An entry's position is the move type's number, so the order has to follow the ANIM_MT_ values.
// It is also the bit number in a MOVETYPE set: "IDLE" is bit 1 and "FLINCH_FORWARD" is bit 32.
// Slot 0 is a filler that keeps real types above zero, which MarkAnimation relies on.
AnimScriptKeyword animMoveTypeKeywords[ANIM_MT_COUNT + 1] = {
    {"** UNUSED **", 0},
    {"IDLE", 0},
    {"IDLECR", 0},
    {"IDLEPRONE", 0},
    {"WALK", 0},
    {"WALKBK", 0},
    {"WALKCR", 0},
    {"WALKCRBK", 0},
    {"WALKPRONE", 0},
    {"WALKPRONEBK", 0},
    {"RUN", 0},
    {"RUNBK", 0},
    {"RUNCR", 0},
    {"RUNCRBK", 0},
    {"TURNRIGHT", 0},
    {"TURNLEFT", 0},
    {"TURNRIGHTCR", 0},
    {"TURNLEFTCR", 0},
    {"CLIMBUP", 0},
    {"CLIMBDOWN", 0},
    {"SPRINT", 0},
    {"MANTLE_ROOT", 0},
    {"MANTLE_UP_57", 0},
    {"MANTLE_UP_51", 0},
    {"MANTLE_UP_45", 0},
    {"MANTLE_UP_39", 0},
    {"MANTLE_UP_33", 0},
    {"MANTLE_UP_27", 0},
    {"MANTLE_UP_21", 0},
    {"MANTLE_OVER_HIGH", 0},
    {"MANTLE_OVER_MID", 0},
    {"MANTLE_OVER_LOW", 0},
    {"FLINCH_FORWARD", 0},
    {"FLINCH_BACKWARD", 0},
    {"FLINCH_LEFT", 0},
    {"FLINCH_RIGHT", 0},
    {"STUMBLE_FORWARD", 0},
    {"STUMBLE_BACKWARD", 0},
    {"STUMBLE_WALK_FORWARD", 0},
    {"STUMBLE_WALK_BACKWARD", 0},
    {"STUMBLE_CROUCH_FORWARD", 0},
    {"STUMBLE_CROUCH_BACKWARD", 0},
    {"STUMBLE_SPRINT_FORWARD", 0},
    {"SWIM", 0},
    {"SWIMBK", 0},
    {nullptr, 0},
};

// The position becomes the index into scriptEvents and is compared with the ANIM_ET_ values in
// MarkAnimation, so both orders have to stay equal.
AnimScriptKeyword animEventKeywords[ANIM_ET_COUNT + 1] = {
    {"PAIN", 0},
    {"DEATH", 0},
    {"FIREWEAPON", 0},
    {"JUMP", 0},
    {"JUMPBK", 0},
    {"LAND", 0},
    {"DROPWEAPON", 0},
    {"RAISEWEAPON", 0},
    {"CLIMBMOUNT", 0},
    {"CLIMBDISMOUNT", 0},
    {"RELOAD", 0},
    {"CROUCH_TO_PRONE", 0},
    {"PRONE_TO_CROUCH", 0},
    {"STAND_TO_CROUCH", 0},
    {"CROUCH_TO_STAND", 0},
    {"STAND_TO_PRONE", 0},
    {"PRONE_TO_STAND", 0},
    {"MELEEATTACK", 0},
    {"KNIFE_MELEE", 0},
    {"KNIFE_MELEE_CHARGE", 0},
    {"SHELLSHOCK", 0},
    {"VEHICLE_ENTRY", 0},
    {"VEHICLE_CHANGE_SEAT", 0},
    {"VEHICLE_EXIT", 0},
    {"SCRIPTEVENT", 0},
    {nullptr, 0},
};

// The filler in slot 0 makes real body parts start at 1; BG_ParseCommands accepts only an index
// above 0.
AnimScriptKeyword animBodyPartKeywords[4 + 1] = {
    {"** UNUSED **", 0}, {"LEGS", 0}, {"TORSO", 0}, {"BOTH", 0}, {nullptr, 0},
};

AnimScriptKeyword animVehicleTypeKeywords[ANIM_VEHICLE_TYPE_COUNT + 1] = {{"DEFAULT", 0}, {"TANK", 0}, {nullptr, 0}};

// The index found here is used directly on animConditions and on the per-condition define arrays,
// so this table and animConditions have to list the conditions in the same order.
AnimScriptKeyword animConditionKeywords[ANIM_COND_COUNT + 1] = {
    {"PLAYERANIMTYPE", 0},
    {"WEAPONCLASS", 0},
    {"MOUNTED", 0},
    {"MOVETYPE", 0},
    {"UNDERHAND", 0},
    {"CROUCHING", 0},
    {"FIRING", 0},
    {"WEAPON_POSITION", 0},
    {"STRAFING", 0},
    {"PERK", 0},
    {"ATTACHMENT", 0},
    {"VEHICLE_NAME", 0},
    {"VEHICLE_SEAT_TO", 0},
    {"VEHICLE_SEAT_FROM", 0},
    {"VEHICLE_ANIM_STAGE", 0},
    {"VEHICLE_ENTRY_POS", 0},
    {"EVENT", 0},
    {nullptr, 0},
};

AnimScriptKeyword animWeaponClassKeywords[WEAPCLASS_COUNT + 1] = {
    {"RIFLE", 0},          {"MG", 0},     {"SMG", 0},        {"SPREAD", 0}, {"PISTOL", 0}, {"GRENADE", 0},
    {"ROCKETLAUNCHER", 0}, {"TURRET", 0}, {"NON-PLAYER", 0}, {"GAS", 0},    {"ITEM", 0},   {nullptr, 0},
};

// The position is the bit number in a seat set and has to agree with the bits of
// AnimScriptVehicle::seatMask: driver 0, gunners from 1, passengers from 5. BG_ParseConditions
// intersects the two.
AnimScriptKeyword animSeatKeywords[ANIM_SEAT_COUNT + 1] = {
    {"DRIVER", 0},     {"GUNNER1", 0},    {"GUNNER2", 0},    {"GUNNER3", 0},    {"GUNNER4", 0},
    {"PASSENGER1", 0}, {"PASSENGER2", 0}, {"PASSENGER3", 0}, {"PASSENGER4", 0}, {nullptr, 0},
};

namespace
{
AnimScriptKeyword animMountedKeywords[] = {{"** UNUSED **", 0}, {"MG42", 0}, {nullptr, 0}};
AnimScriptKeyword animWeaponPositionKeywords[] = {{"HIP", 0}, {"ADS", 0}, {nullptr, 0}};
// "LEFT" and "RIGHT" have to stay at 1 and 2, the values MarkAnimation compares with.
AnimScriptKeyword animStrafingKeywords[] = {{"NOT", 0}, {"LEFT", 0}, {"RIGHT", 0}, {nullptr, 0}};
AnimScriptKeyword animPerkKeywords[] = {{"** UNUSED **", 0}, {"LASTSTAND", 0}, {"GRENADEDEATH", 0}, {nullptr, 0}};
AnimScriptKeyword animAttachmentKeywords[] = {{"** UNUSED **", 0}, {"BAYONET", 0}, {nullptr, 0}};
AnimScriptKeyword animEntryPosKeywords[] = {{"SIDE_LEFT", 0}, {"SIDE_RIGHT", 0}, {"REAR", 0}, {nullptr, 0}};

// Compared with strcmp, so unlike the keywords this variable is recognised only in lower case.
const char kVehicleNameVariable[] = "%vehicle_name";

enum
{
    // These repeat the positions in animStrafingKeywords; a change of that table has to be made
    // here too.
    STRAFING_LEFT = 1,
    STRAFING_RIGHT = 2,
};
}   // namespace

// Tells BG_ParseConditions how to read what follows a condition's name. A SET uses its value table
// for bit numbers; a VALUE without a table is read as a plain number. VEHICLE_NAME points into the
// parse state, so its words are whatever vehicles the current pass has added, not a fixed list.
const AnimScriptCondition animConditions[ANIM_COND_COUNT] = {
    {"PLAYERANIMTYPE", ANIM_CONDTYPE_SET, animPlayerAnimTypeKeywords},
    {"WEAPONCLASS", ANIM_CONDTYPE_SET, animWeaponClassKeywords},
    {"MOUNTED", ANIM_CONDTYPE_VALUE, animMountedKeywords},
    {"MOVETYPE", ANIM_CONDTYPE_SET, animMoveTypeKeywords},
    {"UNDERHAND", ANIM_CONDTYPE_FLAG, nullptr},
    {"CROUCHING", ANIM_CONDTYPE_FLAG, nullptr},
    {"FIRING", ANIM_CONDTYPE_FLAG, nullptr},
    {"WEAPON_POSITION", ANIM_CONDTYPE_VALUE, animWeaponPositionKeywords},
    {"STRAFING", ANIM_CONDTYPE_VALUE, animStrafingKeywords},
    {"PERK", ANIM_CONDTYPE_VALUE, animPerkKeywords},
    {"ATTACHMENT", ANIM_CONDTYPE_VALUE, animAttachmentKeywords},
    {"VEHICLE_NAME", ANIM_CONDTYPE_VALUE, bg_animParse.vehicleKeywords},
    {"VEHICLE_SEAT_TO", ANIM_CONDTYPE_SET, animSeatKeywords},
    {"VEHICLE_SEAT_FROM", ANIM_CONDTYPE_SET, animSeatKeywords},
    {"VEHICLE_ANIM_STAGE", ANIM_CONDTYPE_VALUE, nullptr},
    {"VEHICLE_ENTRY_POS", ANIM_CONDTYPE_VALUE, animEntryPosKeywords},
    {"EVENT", ANIM_CONDTYPE_NAME, nullptr},
};

namespace
{
bool FirstPass()
{
    // The list pointer doubles as the marker of the pass, so it has to be set before anything here
    // asks which pass is running.
    return bg_animParse.tempList != nullptr;
}

int FoldCase(int c)
{
    // Folds ASCII letters only and leaves other bytes alone, independent of the locale.
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Most words are compared with keywords they are not: the first letters
// tell those apart without the full comparison.
bool Is(const char *token, const char *word)
{
    // The casts keep bytes above 127 from turning negative. An empty token begins with the
    // terminator, so it fails against a non-empty word at this first test.
    return FoldCase((unsigned char)token[0]) == FoldCase((unsigned char)word[0]) && !I_stricmp(token, word);
}

// The index of the word in a short keyword table, -1 when it is none of
// them: the same answer as BG_IndexForString's, without hashing a word that
// is mostly no keyword at all.
int IndexOfWord(const AnimScriptKeyword *table, const char *token)
{
    // Either a null or an empty name ends the table, so an empty entry in the middle would hide
    // those after it.
    for (int i = 0; table[i].name && table[i].name[0]; ++i)
    {
        if (Is(token, table[i].name))
            return i;
    }
    return -1;
}

// The text past the blanks before the line's next word or its break.
const char *PastLineBlanks(const char *text)
{
    // The line break is not passed, so the caller can tell it from a word. A carriage return
    // counts as a blank, and the cast stops bytes above 127 from being taken for blanks.
    while (*text != '\n' && *text && (unsigned char)*text <= ' ')
        ++text;
    return text;
}

// The parser's read of the next word on the line. Nearly every line ends with
// a read that finds nothing; when only blanks stand before the line break that
// answer needs no tokenizer call. Comments, the text's end and a word put back
// are left to the tokenizer.
bool bg_wordPutBack;

const char *ParseOnLine(const char **text)
{
    // The text is left where it is, so further calls at the line's end also give "" until
    // Com_Parse crosses the break. The flag has to be tested because a word put back is not
    // visible at the text position; without it that word would be missed.
    if (*text && !bg_wordPutBack && *PastLineBlanks(*text) == '\n')
        return "";
    // The tokenizer call below delivers the word that was put back, so the flag holds for one read
    // only.
    bg_wordPutBack = false;
    return Com_ParseOnLine(text);
}

// Drops one trailing comma in place; true when there was one.
bool DropComma(char *word)
{
    // An empty word is left alone. "mg," becomes "mg", while a lone "," becomes empty, which
    // callers may have to check.
    const size_t length = strlen(word);
    if (length && word[length - 1] == ',')
    {
        word[length - 1] = 0;
        return true;
    }
    return false;
}

// Keeps a word beyond the next read, which reuses the tokenizer's word. The target has to hold
// MAX_TOKEN_CHARS.
void CopyToken(char *out, const char *token)
{
    I_strncpyz(out, token, MAX_TOKEN_CHARS);
}

// Meaningful only inside a vehicle loop: outside it loopVehicle is 0 whether or not a vehicle
// exists, so callers test inVehicleLoop first.
const AnimScriptVehicle &CurrentVehicle()
{
    return bg_animParse.vehicles[bg_animParse.loopVehicle];
}

// Reads tokens up to the word `end`; false at the end of the text.
bool SkipTo(const char **text, const char *end)
{
    for (;;)
    {
        // The end word itself is consumed too. Everything before it is passed without regard to
        // braces or directives, so the first occurrence of the word ends the skip.
        const char *token = Com_Parse(text);
        if (!*text)
            return false;
        if (Is(token, end))
            return true;
    }
}

// Passes over an item's block that the vehicle loop leaves out.
void SkipItemBlock(const char **text)
{
    // BG_ParseConditions has already read the conditions line, so the next word has to be the
    // item's brace. Nested braces are counted here, and the closing one is consumed, leaving the
    // text where a parsed item would have left it.
    const char *token = Com_Parse(text);
    if (strcmp(token, "{"))
        BG_AnimParseError("BG_AnimParseAnimScript: expected '{'");
    for (int depth = 1; depth > 0;)
    {
        token = Com_Parse(text);
        if (!*text)
            BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file: %s", "item");
        if (!strcmp(token, "{"))
            ++depth;
        else if (!strcmp(token, "}"))
            --depth;
    }
}

// ----------------------------------------------------------------------------
// Pre-processor lines.

void ParseIf(const char **text)
{
    // A matching condition just lets the text continue; its "#END_IF" is later met by
    // ParseDirective, which ignores it. A condition that fails skips the text here, including the
    // "#END_IF". The word is copied because its values are read before it is used in the error
    // message.
    char conditional[MAX_TOKEN_CHARS];
    CopyToken(conditional, ParseOnLine(text));
    if (!conditional[0])
        BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
    bool matched = false;
    if (Is(conditional, "level_name"))
    {
        // Without a level name the comparison is with "", which no word on the line can equal, so
        // the block is skipped.
        const char *level = bg_animParse.levelName ? bg_animParse.levelName : "";
        // The script names levels without their directory: "mp/mp_test" is compared as "mp_test".
        if (!I_strnicmp(level, "mp/", 3))
            level += 3;
        bool any = false;
        for (;;)
        {
            const char *name = ParseOnLine(text);
            if (!name[0])
                break;
            any = true;
            // The loop goes on after a match so that the remaining names are consumed; otherwise
            // the main loop would read them as script text.
            if (Is(name, level))
                matched = true;
        }
        if (!any)
            BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
    }
    else if (Is(conditional, "vehicle_anim_type"))
    {
        const char *type = ParseOnLine(text);
        if (!type[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected #IF <conditional> <value>");
        if (!bg_animParse.inVehicleLoop)
            BG_AnimParseError("BG_AnimParseAnimScript: #IF vehicle_anim_type found outside of #FOR_ALL_VEHICLES loop");
        // The answer belongs to the vehicle of the current round. The loop re-reads its text for
        // each vehicle, so the same line can match for one and skip for the next.
        const AnimScriptVehicle &vehicle = CurrentVehicle();
        if (vehicle.vehicleType < 0 || vehicle.vehicleType >= ANIM_VEHICLE_TYPE_COUNT)
            BG_AnimParseError("BG_AnimParseAnimScript: unknown vehicle type for %s", vehicle.name);
        matched = Is(type, animVehicleTypeKeywords[vehicle.vehicleType].name);
    }
    else
    {
        BG_AnimParseError("BG_AnimParseAnimScript: unknown pre-processor conditional (%s)", conditional);
    }
    if (!matched && !SkipTo(text, "#END_IF"))
        BG_AnimParseError("BG_AnimParseAnimScript: expected #END_IF, reached end of file");
}

// Reads a vehicle line such as "#ADD_VEHICLE jeep DEFAULT drivers 1 passengers 3", which ends up
// as the counts {1, 0, 3}. The seat words may come in any order, and a seat kind that is not named
// has no seats.
void ParseAddVehicle(const char **text)
{
    char name[MAX_TOKEN_CHARS];
    CopyToken(name, ParseOnLine(text));
    // The second read is made only when there was a name, so one message covers both missing
    // words.
    const char *typeName = name[0] ? ParseOnLine(text) : "";
    if (!name[0] || !typeName[0])
        BG_AnimParseError("BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>");
    const int type = BG_IndexForString(animVehicleTypeKeywords, typeName, false);
    int counts[3] = {0, 0, 0};   // drivers, gunners, passengers
    const char *const seatWords[3] = {"drivers", "gunners", "passengers"};
    for (;;)
    {
        const char *word = ParseOnLine(text);
        if (!word[0])
            break;
        int seat = -1;
        for (int i = 0; i < 3; ++i)
        {
            if (Is(word, seatWords[i]))
                seat = i;
        }
        if (seat < 0)
            BG_AnimParseError("BG_AnimParseAnimScript: unknown token (%s) in #ADD_VEHICLE command", word);
        const char *count = ParseOnLine(text);
        if (!count[0])
            BG_AnimParseError("BG_AnimParseAnimScript: missing index for seat type");
        // A repeated seat word replaces the earlier count, and atoi gives 0 for text that is no
        // number.
        counts[seat] = atoi(count);
    }
    BG_AddVehicleToAnimScript(name, type, counts[0], counts[1], counts[2]);
}

// Reads "set <condition> <name> = <values>" and stores the values as a bit set under the name.
// BG_ParseConditionBits later accepts that name wherever this condition's values are expected.
void ParseDefine(const char **text)
{
    const char *token = ParseOnLine(text);
    if (!token[0])
        BG_AnimParseError("BG_AnimParseAnimScript: expected condition type string");
    const int condition = BG_IndexForString(animConditionKeywords, token, false);
    // A define is stored as a 64-bit set, so conditions that hold one value, a flag or a name hash
    // cannot have one.
    if (animConditions[condition].kind != ANIM_CONDTYPE_SET)
        BG_AnimParseError("BG_AnimParseAnimScript: can not make a define of type '%s'", animConditions[condition].name);
    char defineName[MAX_TOKEN_CHARS];
    CopyToken(defineName, ParseOnLine(text));
    if (!defineName[0])
        BG_AnimParseError("BG_AnimParseAnimScript: expected condition define string");
    token = ParseOnLine(text);
    if (!token[0])
        BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found end of line");
    if (strcmp(token, "="))
        BG_AnimParseError("BG_AnimParseAnimScript: expected '=', found '%s'", token);
    // A reference, so the increment below updates the pass state itself.
    int &count = bg_animParse.numDefines[condition];
    if (count >= ANIM_MAX_DEFINES_PER_CONDITION)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum defines for condition %s (%i)",
                          animConditions[condition].name, (int)ANIM_MAX_DEFINES_PER_CONDITION);
    // The values are read before the define is entered, so it may build on earlier defines of the
    // same condition but cannot name itself.
    const uint64_t set = BG_ParseConditionBits(text, condition);
    AnimScriptKeyword &define = bg_animParse.defineNames[condition][count];
    // defineName lives on the stack, while the keyword table keeps the pointer for the rest of the
    // pass; the copy in the string buffer lasts that long.
    define.name = BG_CopyStringIntoBuffer(defineName);
    define.hash = BG_KeywordHash(define.name);
    bg_animParse.defineSets[condition][count] = set;
    ++count;
    // Lookups stop at the entry without a name, so it has to follow the newest define. The check
    // above keeps the count within the limit, and the table's one extra entry holds the terminator
    // when it is full.
    bg_animParse.defineNames[condition][count] = AnimScriptKeyword{nullptr, 0};
}

// ----------------------------------------------------------------------------
// The vehicle loop.

void BeginVehicleLoop(const char **text)
{
    // There is only one saved start and one loop index, so loops cannot nest.
    if (bg_animParse.inVehicleLoop)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", "#FOR_ALL_VEHICLES");
    if (!bg_animParse.numVehicles)
    {
        // With no vehicles the body would have no current vehicle, so it is passed over whole, end
        // marker included, and no loop is started.
        if (!SkipTo(text, "#END_FOR_ALL_VEHICLES"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file");
        return;
    }
    if (!*text)
        BG_AnimParseError("BG_AnimParseAnimScript: internal error");
    // The marker has been read already, so each round resumes at the first word after it. Only the
    // tokenizer's position is saved, not the section depth, so braces opened in the loop have to
    // be closed in it.
    Com_ParseGetState(&bg_animParse.loopStart, *text);
    bg_animParse.inVehicleLoop = true;
    bg_animParse.loopVehicle = 0;
}

void EndVehicleLoop(const char **text)
{
    if (!bg_animParse.inVehicleLoop)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", "#END_FOR_ALL_VEHICLES");
    // With three vehicles the body is read for indexes 0, 1 and 2: the first two end markers raise
    // the index to 1 and 2 and jump back, and the third raises it to 3 and falls through to leave
    // the loop.
    if (++bg_animParse.loopVehicle < bg_animParse.numVehicles)
    {
        if (!bg_animParse.loopStart.text)
            BG_AnimParseError("BG_AnimParseAnimScript: internal error");
        Com_ParseSetState(&bg_animParse.loopStart, text);
        return;
    }
    bg_animParse.inVehicleLoop = false;
    bg_animParse.loopVehicle = 0;
}

// True when the token was a pre-processor line or a vehicle-loop marker and
// has been handled.
bool ParseDirective(const char **text, const char *token)
{
    if (Is(token, "#IF"))
        ParseIf(text);
    else if (Is(token, "#END_IF"))
        ;
    else if (Is(token, "#FOR_ALL_VEHICLES"))
        BeginVehicleLoop(text);
    else if (Is(token, "#END_FOR_ALL_VEHICLES"))
        EndVehicleLoop(text);
    else
        return false;
    return true;
}

// ----------------------------------------------------------------------------
// Items.

PlayerAnimItem bg_scratchItem;   // the first pass parses items here and keeps none

// Gives a cleared record to parse into. In the second pass this is the next free slot of the
// shared pool, but the slot is not claimed here: ParseItem raises the counters once the item is
// accepted, so a dropped item's slot is handed out again.
PlayerAnimItem *NewItem(PlayerAnimItemList *list)
{
    if (FirstPass() || !list)
    {
        memset(&bg_scratchItem, 0, sizeof(bg_scratchItem));
        return &bg_scratchItem;
    }
    PlayerAnimScriptData *data = globalScriptData;
    if (list->count >= ANIM_MAX_ITEMS_PER_SCRIPT)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum items per script (%i)",
                          (int)ANIM_MAX_ITEMS_PER_SCRIPT);
    if (data->numScriptItems >= ANIM_MAX_ITEMS)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum global items (%i)", (int)ANIM_MAX_ITEMS);
    PlayerAnimItem *item = &data->scriptItems[data->numScriptItems];
    // The slot may hold the conditions of an item that was dropped, and numCommands has to start
    // at 0.
    memset(item, 0, sizeof(*item));
    return item;
}

// An item: its conditions line (its first word already read), "{", its
// commands and "}".
void ParseItem(const char **text, const char *firstWord, PlayerAnimItemList *list,
               const AnimScriptCommandContext &context)
{
    // The conditions have to be parsed before the commands, because MarkAnimation reads the item's
    // strafing condition while the commands are stored.
    PlayerAnimItem *item = NewItem(list);
    if (!BG_ParseConditions(text, firstWord, item))
    {
        // The item's block is still unread when the conditions reject it; without this the main
        // loop would meet its "{" and raise an error.
        SkipItemBlock(text);
        return;
    }
    const char *token = Com_Parse(text);
    if (strcmp(token, "{"))
        BG_AnimParseError("BG_AnimParseAnimScript: expected '{'");
    BG_ParseCommands(text, item, context);
    // Only a pool slot is entered in the list. Both counters rise together, after the commands are
    // complete.
    if (item != &bg_scratchItem)
    {
        ++globalScriptData->numScriptItems;
        list->items[list->count++] = item;
    }
}

void ExpectOpenBrace(const char **text)
{
    // Com_Parse crosses line breaks, so the brace may stand on the line after the header.
    const char *token = Com_Parse(text);
    if (strcmp(token, "{"))
        BG_AnimParseError("BG_AnimParseAnimScript: expected '{'");
}

// Returns null in the first pass, which makes NewItem use the scratch record and leaves the stored
// lists untouched. With `clear`, a later script for the same slot replaces the earlier one;
// without it, as for events, items of a repeated block are added to the list.
PlayerAnimItemList *SelectList(PlayerAnimItemList *list, bool clear)
{
    if (FirstPass())
        return nullptr;
    if (clear)
        list->count = 0;
    return list;
}

// ----------------------------------------------------------------------------
// Sections.

struct SectionState
{
    int section;
    // 0 outside any block. The two animation sections use 1 inside a state and 2 inside a move
    // type; state changes and events use only 1, inside their script.
    int depth;
    // Index of the state block that is open; only the animation sections set it.
    int state;
    PlayerAnimItemList *list;   // the selected script (null in the first pass)
    AnimScriptCommandContext context;
};

// Handles one word of either animation section according to the depth: first "state <name> {",
// then "<move type> {", and below that the first word of an item. The matching closing braces are
// counted down in BG_AnimParseAnimScript.
void ParseAnimationsToken(const char **text, const char *token, SectionState &s)
{
    if (s.depth == 0)
    {
        if (!Is(token, "state"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected 'state'");
        const char *name = Com_Parse(text);
        if (!name[0])
            BG_AnimParseError("BG_AnimParseAnimScript: expected state type");
        s.state = BG_IndexForString(animStateKeywords, name, false);
        ExpectOpenBrace(text);
        s.depth = 1;
        return;
    }
    if (s.depth == 1)
    {
        const int moveType = BG_IndexForString(animMoveTypeKeywords, token, false);
        // The two sections share one grammar and differ only in the table that receives their
        // scripts.
        PlayerAnimItemList *lists = s.section == ANIM_SECTION_ANIMATIONS ? globalScriptData->scriptAnims[s.state]
                                                                         : globalScriptData->scriptCannedAnims[s.state];
        s.list = SelectList(&lists[moveType], true);
        s.context = AnimScriptCommandContext{s.section, moveType, -1};
        ExpectOpenBrace(text);
        s.depth = 2;
        return;
    }
    ParseItem(text, token, s.list, s.context);
}

void ParseStateChangesToken(const char **text, const char *token, SectionState &s)
{
    if (s.depth == 0)
    {
        if (!Is(token, "statechange"))
            BG_AnimParseError("BG_AnimParseAnimScript: expected 'statechange', got '%s'", token);
        // The states index scriptStateChange in the order they are written, and both have to be on
        // the line of "statechange".
        int states[2];
        for (int &state : states)
        {
            const char *name = ParseOnLine(text);
            if (!name[0])
                BG_AnimParseError("BG_AnimParseAnimScript: expected <state type>");
            state = BG_IndexForString(animStateKeywords, name, false);
        }
        s.list = SelectList(&globalScriptData->scriptStateChange[states[0]][states[1]], true);
        s.context = AnimScriptCommandContext{s.section, -1, -1};
        ExpectOpenBrace(text);
        s.depth = 1;
        return;
    }
    ParseItem(text, token, s.list, s.context);
}

void ParseEventsToken(const char **text, const char *token, SectionState &s)
{
    if (s.depth == 0)
    {
        const int event = BG_IndexForString(animEventKeywords, token, false);
        // The list is not cleared, so several blocks of one event add up. ResetPassState empties
        // the event lists once before the second pass instead.
        s.list = SelectList(&globalScriptData->scriptEvents[event], false);
        s.context = AnimScriptCommandContext{s.section, -1, event};
        ExpectOpenBrace(text);
        s.depth = 1;
        return;
    }
    ParseItem(text, token, s.list, s.context);
}

// "#ADD_VEHICLE" is accepted only in this section; ParseDirective does not know it, so elsewhere
// it reaches the section's own handler as an ordinary word.
void ParseDefinesToken(const char **text, const char *token)
{
    if (Is(token, "set"))
        ParseDefine(text);
    else if (Is(token, "#ADD_VEHICLE"))
        ParseAddVehicle(text);
    else
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
}

// Puts everything a pass builds up back to its start, so the second pass reads the same defines
// and vehicles as the first instead of adding to them.
void ResetPassState(AnimScriptTempEntry *tempList, int *tempCount, const char *levelName)
{
    // Keywords of the player animation types come from the weapon side's list.
    BG_InitPlayerAnimTypeKeywords();
    AnimScriptParseState &p = bg_animParse;
    p.tempList = tempList;
    p.tempCount = tempCount;
    p.levelName = levelName;
    memset(p.vehicles, 0, sizeof(p.vehicles));
    p.numVehicles = 0;
    memset(p.vehicleKeywords, 0, sizeof(p.vehicleKeywords));
    memset(p.defineNames, 0, sizeof(p.defineNames));
    memset(p.defineSets, 0, sizeof(p.defineSets));
    memset(p.numDefines, 0, sizeof(p.numDefines));
    // Resetting the buffer ends the life of the strings copied in the previous pass; the keyword
    // tables that pointed to them are cleared just above.
    p.stringBuffer[0] = 0;
    p.stringUsed = 0;
    p.inVehicleLoop = false;
    p.loopVehicle = 0;
    bg_wordPutBack = false;
    memset(&p.loopStart, 0, sizeof(p.loopStart));
    // Has to come after tempList is set, since the pass decides which names the lookup is filled
    // from.
    BG_ResetAnimationNameLookup();
    if (!tempList)
    {
        // Event scripts append, so without this a new parse would add to the items of an earlier
        // one. The other lists are cleared when their script is opened.
        for (PlayerAnimItemList &list : globalScriptData->scriptEvents)
            list.count = 0;
    }
}
}   // namespace

// ----------------------------------------------------------------------------

uint64_t BG_ParseConditionBits(const char **text, int condition)
{
    // Reads names joined by "AND" and "MINUS" up to the line's end and combines them from left to
    // right. For WEAPONCLASS, "RIFLE AND SMG" gives bits 0 and 2, which is 5, and "all MINUS
    // PISTOL" gives every bit except bit 4.
    const AnimScriptCondition &cond = animConditions[condition];
    uint64_t result = 0;
    bool removing = false;
    bool anything = false;   // a name, "none" or "MINUS" was read
    bool finished = false;   // the last name was ended by its comma
    bool pending = false;    // an "AND" or "MINUS" waits for its name
    char name[MAX_TOKEN_CHARS];
    name[0] = 0;

    // Ends the name collected so far: finds its bits and adds or removes them. Defines are tried
    // first, then "all", then the value table, so a define hides a value of the same name.
    auto apply = [&]()
    {
        uint64_t set;
        const int hash = BG_KeywordHash(name);
        // The define lookup may fail without an error; the table lookup below may not. The hash is
        // computed once for both.
        const int define = BG_IndexForHashedString(bg_animParse.defineNames[condition], name, hash, true);
        if (define >= 0)
            set = bg_animParse.defineSets[condition][define];
        else if (Is(name, "all"))
            set = ~0ull;
        else
        {
            const int index = BG_IndexForHashedString(cond.values, name, hash, false);
            // The set has 64 bits, and shifting by 64 or more would be undefined.
            if (index >= 64)
                BG_AnimParseError("BG_ParseConditionBits: index out of range (%i, max is %i)", index, 63);
            set = 1ull << index;
        }
        if (removing)
        {
            // A removal with nothing collected starts from the full set, so "MINUS PISTOL" means
            // every class but pistols. Without this it would remove a bit from an empty set and
            // stay empty.
            if (!result)
                result = ~0ull;
            result &= ~set;
        }
        else
        {
            result |= set;
        }
        // An empty name tells the loop that no name is open.
        name[0] = 0;
        anything = true;
    };

    for (;;)
    {
        char word[MAX_TOKEN_CHARS];
        CopyToken(word, ParseOnLine(text));
        if (!word[0])
            break;
        // "none" stands for bit 0 and counts only where a name could begin; in the middle of a
        // name it is an ordinary word. Written as "none," it also ends the value list at once and
        // leaves the rest of the line for the next condition.
        if (!name[0] && (Is(word, "none") || Is(word, "none,")))
        {
            result |= 1;
            anything = true;
            finished = false;
            if (Is(word, "none,"))
                return result;
            continue;
        }
        // "NOT" is a second spelling of "MINUS", so later error messages show "MINUS" for it.
        if (Is(word, "NOT"))
            strcpy(word, "MINUS");
        const bool isAnd = Is(word, "AND");
        const bool isMinus = Is(word, "MINUS");
        if (isAnd || isMinus)
        {
            // Names may consist of several words, so it is the connecting word that shows the open
            // name is complete.
            if (name[0])
            {
                apply();
            }
            else if (finished || (anything && isAnd))
            {
                BG_AnimParseError("BG_ParseConditionBits: unexpected end of condition");
            }
            else if (!isMinus || removing)
            {
                // Reached by an "AND" with nothing before it and by a "MINUS" directly after
                // another one.
                BG_AnimParseError("BG_ParseConditionBits: unexpected '%s'", word);
            }
            finished = false;
            pending = true;
            // Holds until the next connecting word: in "all MINUS PISTOL AND MG" the "AND"
            // switches back to adding.
            removing = isMinus;
            continue;
        }
        const bool comma = DropComma(word);
        if (!word[0])
            BG_AnimParseError("BG_ParseConditionBits: unexpected '%s'", ",");
        // Words without a connector between them form one name, joined by single blanks.
        if (name[0])
            I_strncat(name, MAX_TOKEN_CHARS, " ");
        I_strncat(name, MAX_TOKEN_CHARS, word);
        pending = false;
        if (comma)
        {
            apply();
            finished = true;
        }
    }
    // The end of the line completes the last name. Without an open name, an empty list or a
    // connecting word left hanging is an error.
    if (name[0])
        apply();
    else if (!anything || pending)
        BG_AnimParseError("BG_ParseConditionBits: unexpected end of condition");
    return result;
}

// Fills the item's conditions from the rest of its line. The result is false only inside a vehicle
// loop, when the current vehicle has none of the seats asked for; the caller then has to skip the
// item's block.
bool BG_ParseConditions(const char **text, const char *firstWord, PlayerAnimItem *item)
{
    item->numConditions = 0;
    bool first = true;
    for (;;)
    {
        // The first word was read by the caller, with the line break before
        // it: only later words must stand on its line.
        char word[MAX_TOKEN_CHARS];
        CopyToken(word, first ? firstWord : ParseOnLine(text));
        if (!word[0])
            break;
        // "default" has to stand alone and leaves the item without conditions. It returns before
        // the seat test, so inside a loop such an item is kept for every vehicle.
        if (first && Is(word, "default"))
        {
            const char *more = ParseOnLine(text);
            if (more[0])
                BG_AnimParseError("BG_ParseConditions: unexpected '%s'", more);
            return true;
        }
        first = false;
        // The comma after a condition's name or value is optional.
        DropComma(word);
        const int index = BG_IndexForString(animConditionKeywords, word, false);
        if (item->numConditions >= ANIM_MAX_CONDITIONS_PER_ITEM)
            BG_AnimParseError("BG_ParseConditions: exceeded maximum conditions per item (%i)",
                              (int)ANIM_MAX_CONDITIONS_PER_ITEM);
        PlayerAnimItemCondition &condition = item->conditions[item->numConditions++];
        condition.index = index;
        condition.value[0] = condition.value[1] = 0;
        const AnimScriptCondition &cond = animConditions[index];
        switch (cond.kind)
        {
        case ANIM_CONDTYPE_SET:
        {
            const uint64_t set = BG_ParseConditionBits(text, index);
            // The set is split into its low and high halves: "MOVETYPE FLINCH_FORWARD" is bit 32,
            // so value[0] is 0 and value[1] is 1.
            condition.value[0] = (uint32_t)set;
            condition.value[1] = (uint32_t)(set >> 32);
            break;
        }
        case ANIM_CONDTYPE_VALUE:
        {
            char value[MAX_TOKEN_CHARS];
            CopyToken(value, ParseOnLine(text));
            if (!value[0])
                BG_AnimParseError("BG_ParseConditions: expected condition value, found end of line");
            DropComma(value);
            if (!strcmp(value, kVehicleNameVariable))
            {
                if (!bg_animParse.inVehicleLoop)
                    BG_AnimParseError("BG_ParseConditions: %%vehicle_name found outside of #FOR_ALL_VEHICLES loop");
                // The loop index is stored directly, so each round of the loop yields an item for
                // its own vehicle.
                condition.value[0] = (uint32_t)bg_animParse.loopVehicle;
            }
            else if (cond.values)
            {
                condition.value[0] = (uint32_t)BG_IndexForString(cond.values, value, false);
            }
            else
            {
                // Only VEHICLE_ANIM_STAGE has no value table; its value is a number in the script,
                // and "2" is stored as 2.
                condition.value[0] = (uint32_t)atoi(value);
            }
            break;
        }
        case ANIM_CONDTYPE_FLAG:
            // A flag takes no value, so the next word on the line is already another condition.
            condition.value[0] = 1;
            break;
        default:
        {
            char value[MAX_TOKEN_CHARS];
            CopyToken(value, ParseOnLine(text));
            if (!value[0])
                BG_AnimParseError("BG_ParseConditions: expected condition value, found end of line");
            DropComma(value);
            // Only the hash is kept, not the text, so whatever tests this condition has to compare
            // hashes made by the same function.
            condition.value[0] = (uint32_t)BG_KeywordHash(value);
            break;
        }
        }
    }
    if (first)
        BG_AnimParseError("BG_ParseConditions: no conditions found");

    // Inside a vehicle loop an item is kept only for vehicles that have one
    // of the seats it names.
    if (bg_animParse.inVehicleLoop)
    {
        // Going through uint32_t keeps a mask with its top bit set from spreading into the upper
        // 32 bits.
        const uint64_t seats = (uint64_t)(uint32_t)CurrentVehicle().seatMask;
        for (int i = 0; i < item->numConditions; ++i)
        {
            const PlayerAnimItemCondition &c = item->conditions[i];
            if (c.index != ANIM_COND_VEHICLE_SEAT_TO && c.index != ANIM_COND_VEHICLE_SEAT_FROM)
                continue;
            const uint64_t set = c.value[0] | ((uint64_t)c.value[1] << 32);
            // Each seat condition has to share a seat with the vehicle. One driver and two gunners
            // make the mask 7; "VEHICLE_SEAT_TO GUNNER3" is bit 3, or 8, and 8 & 7 is 0, so the
            // item is dropped. An empty set does not drop it.
            if (set && !(set & seats))
                return false;
        }
    }
    return true;
}

namespace
{
// The animation name after a body part: words joined by "+", each may be
// "%vehicle_name".
void ParseAnimationName(const char **text, char *name)
{
    // Pieces are joined without a separator: for a vehicle named "jeep", "pb_ + %vehicle_name +
    // _idle" becomes "pb_jeep_idle". The caller's buffer has to hold MAX_TOKEN_CHARS.
    name[0] = 0;
    for (;;)
    {
        const char *word = ParseOnLine(text);
        if (!word[0] || !strcmp(word, "+"))
            BG_AnimParseError("BG_ParseCommands: expected animation");
        if (!strcmp(word, kVehicleNameVariable))
        {
            if (!bg_animParse.inVehicleLoop)
                BG_AnimParseError("BG_ParseCommands: %%vehicle_name variable used outside #FOR_ALL_VEHICLES loop");
            word = CurrentVehicle().name;
        }
        I_strncat(name, MAX_TOKEN_CHARS, word);
        // A "+" goes on with the name. Space-delimited words are told from a
        // look at the text; past a comment the tokenizer reads the next word
        // and puts it back.
        const char *look = PastLineBlanks(*text);
        if (look[0] == '/' && (look[1] == '/' || look[1] == '*'))
        {
            const char *next = ParseOnLine(text);
            if (!strcmp(next, "+"))
                continue;
            if (next[0])
            {
                Com_UngetToken();
                // Tells ParseOnLine not to judge by the text position. BG_ParseCommands reads the
                // rest of the line next and gets this word there.
                bg_wordPutBack = true;
            }
            return;
        }
        // A "+" with ASCII text directly after it, as in "+fast", is not a joining sign and ends
        // the name here.
        if (look[0] != '+' || ((unsigned char)look[1] > ' ' && (unsigned char)look[1] < 128))
            return;
        // Consumes the "+" itself; the next round then demands another word.
        ParseOnLine(text);
    }
}

// Idle poses and all mantles, for which MarkAnimation sets the move speed to zero. The range test
// depends on the mantle types being consecutive, from MANTLE_ROOT to MANTLE_OVER_LOW.
bool IsStillMoveType(int moveType)
{
    return moveType == ANIM_MT_IDLE || moveType == ANIM_MT_IDLECR || moveType == ANIM_MT_IDLEPRONE ||
           (moveType >= ANIM_MT_MANTLE_ROOT && moveType <= ANIM_MT_MANTLE_OVER_LOW);
}

// What the place of a command tells its animation (second pass).
void MarkAnimation(const PlayerAnimItem *item, const PlayerAnimItemCommand &cmd, int part,
                   const AnimScriptCommandContext &context, int duration)
{
    // The entry belongs to the animation, not to the command, so flags from all commands that use
    // the same animation add up.
    PlayerAnimEntry &anim = globalScriptData->animations[cmd.animIndex[part]];
    // Type 0 is the filler and -1 means no move type. Animations played on the torso alone are not
    // recorded for the move type.
    if (context.moveType > 0 && (cmd.bodyPart[part] == ANIM_BP_LEGS || cmd.bodyPart[part] == ANIM_BP_BOTH))
        anim.moveTypes |= 1ull << context.moveType;
    if ((context.moveType == ANIM_MT_CLIMBUP || context.moveType == ANIM_MT_CLIMBDOWN) && anim.moveSpeed != 0.0f)
        anim.flags |= ANIMFL_CLIMBING;
    for (int i = 0; i < item->numConditions; ++i)
    {
        if (item->conditions[i].index != ANIM_COND_STRAFING)
            continue;
        if (item->conditions[i].value[0] == STRAFING_LEFT)
            anim.flags |= ANIMFL_STRAFE_LEFT;
        else if (item->conditions[i].value[0] == STRAFING_RIGHT)
            anim.flags |= ANIMFL_STRAFE_RIGHT;
    }
    if (context.moveType >= 0 && IsStillMoveType(context.moveType))
        anim.moveSpeed = 0.0f;
    // Outside the events section the event is -1 and ends in the default case.
    switch (context.event)
    {
    case ANIM_ET_DEATH:
        anim.moveSpeed = 0.0f;
        anim.flags |= ANIMFL_DEATH;
        break;
    case ANIM_ET_RELOAD:
    case ANIM_ET_VEHICLE_ENTRY:
    case ANIM_ET_VEHICLE_CHANGE_SEAT:
    case ANIM_ET_VEHICLE_EXIT:
        anim.moveSpeed = 0.0f;
        break;
    case ANIM_ET_SCRIPTEVENT:
        anim.moveSpeed = 0.0f;
        anim.flags |= ANIMFL_SCRIPTEVENT;
        break;
    case ANIM_ET_FIREWEAPON:
        anim.flags |= ANIMFL_FIRINGANIM;
        // Runs after the command's line has been read, so for firing this replaces a "blendtime"
        // written there.
        anim.blendTime = 30;
        break;
    case ANIM_ET_KNIFE_MELEE:
    case ANIM_ET_KNIFE_MELEE_CHARGE:
        anim.flags |= ANIMFL_KNIFE_MELEE;
        break;
    default:
        break;
    }
    // The command stores its duration in 16 bits, clamped by ToInt16; the flag records that the
    // stored number is not the real one.
    if (duration < INT16_MIN || duration > INT16_MAX)
        anim.flags |= ANIMFL_DURATION_OVERFLOW;
}

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t ToInt16(int value)
{
    if (value > INT16_MAX)
        return INT16_MAX;
    if (value < INT16_MIN)
        return INT16_MIN;
    return (int16_t)value;
}

void ParseSound(const char **text, PlayerAnimItemCommand *cmd)
{
    const char *alias = ParseOnLine(text);
    if (!alias[0])
        BG_AnimParseError("BG_ParseCommands: expected sound");
    if (strstr(alias, ".wav"))
        BG_AnimParseError("BG_ParseCommands: wav files not supported, only sound scripts");
    // The alias is resolved only when results are stored and a callback is set; otherwise the
    // field keeps the zero from the command's memset.
    if (!FirstPass() && globalScriptData->callbacks.soundAlias)
        cmd->soundAlias = globalScriptData->callbacks.soundAlias(alias);
}
}   // namespace

// Reads an item's commands, one per line, after the caller has read "{", and consumes the closing
// "}". The first word of a command may follow line breaks, but its parameters have to stay on its
// line, because the end of the line ends the command.
void BG_ParseCommands(const char **text, PlayerAnimItem *item, const AnimScriptCommandContext &context)
{
    const bool store = !FirstPass();
    for (;;)
    {
        // The tokenizer's word, read in place: each is done with before the
        // next read.
        const char *token = Com_Parse(text);
        if (!*text)
            BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file: %s", "commands");
        if (!strcmp(token, "}"))
            return;
        // Also counted in the first pass, on the scratch item, so too many commands are reported
        // there already.
        if (item->numCommands >= ANIM_MAX_COMMANDS_PER_ITEM)
            BG_AnimParseError("BG_ParseCommands: exceeded maximum number of animations (%i)",
                              (int)ANIM_MAX_COMMANDS_PER_ITEM);
        PlayerAnimItemCommand *cmd = &item->commands[item->numCommands++];
        memset(cmd, 0, sizeof(*cmd));

        int durations[2] = {0, 0};
        // Index of the body part the parameters apply to; -1 until one is read. Parameters that
        // need an animation test it, while "sound" may stand alone.
        int part = -1;
        bool endOfItem = false;
        for (;;)
        {
            const int bodyPart = IndexOfWord(animBodyPartKeywords, token);
            // A command takes at most two parts, such as "LEGS a TORSO b", and none after "BOTH".
            // A part too many matches no later branch and ends as an unknown parameter.
            if (bodyPart > 0 && part < 1 && (part < 0 || cmd->bodyPart[0] != ANIM_BP_BOTH))
            {
                ++part;
                cmd->bodyPart[part] = (int16_t)bodyPart;
                char name[MAX_TOKEN_CHARS];
                ParseAnimationName(text, name);
                const int index = BG_AnimationIndexForString(name);
                cmd->animIndex[part] = (int16_t)index;
                // The animation's own length is the default; a "duration" later on the line
                // replaces it for this command only.
                durations[part] = store ? globalScriptData->animations[index].duration : 0;
            }
            else if (Is(token, "sound"))
            {
                ParseSound(text, cmd);
            }
            else if (part >= 0 && Is(token, "duration"))
            {
                const char *value = ParseOnLine(text);
                if (!value[0])
                    BG_AnimParseError("BG_ParseCommands: expected duration value");
                durations[part] = atoi(value);
            }
            else if (part >= 0 && Is(token, "turretanim"))
            {
                if (cmd->bodyPart[part] != ANIM_BP_BOTH)
                    BG_AnimParseError("BG_ParseCommands: Turret animations can only be played on the 'both' body part");
                if (store)
                    globalScriptData->animations[cmd->animIndex[part]].flags |= ANIMFL_TURRET;
            }
            else if (part >= 0 && Is(token, "blendtime"))
            {
                const char *value = ParseOnLine(text);
                if (!value[0])
                    BG_AnimParseError("BG_ParseCommands: expected blendtime value");
                // Written to the shared animation entry, so the value applies wherever that
                // animation is used and the last one read stays.
                if (store)
                    globalScriptData->animations[cmd->animIndex[part]].blendTime = atoi(value);
            }
            else if (part >= 0 && Is(token, "attach"))
            {
                const char *tag = ParseOnLine(text);
                if (!tag[0])
                    BG_AnimParseError("BG_ParseCommands: expected attach tag name");
                if (store)
                {
                    // A command holds one tag. A second "attach" on the line replaces it, and the
                    // earlier string's reference has to be given back first.
                    if (cmd->tagName)
                        Scr_ReleaseString(cmd->tagName, SCRIPTINSTANCE_SERVER);
                    cmd->tagName = Scr_InternString(tag, SCRIPTINSTANCE_SERVER, 0);
                }
            }
            else if (part >= 0 && Is(token, "turn_to_turret"))
            {
                cmd->flags |= ANIMCMD_TURN_TO_TURRET;
            }
            else if (part >= 0 && Is(token, "throw_grenade"))
            {
                cmd->flags |= ANIMCMD_THROW_GRENADE;
            }
            else if (!strcmp(token, "{"))
            {
                // No block opens inside an item.
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            }
            else if (!strcmp(token, "}"))
            {
                // The item's end on the command's own line.
                endOfItem = true;
                // Leaves only the inner loop, so the durations and marks of this last command are
                // still stored below.
                break;
            }
            else
            {
                BG_AnimParseError("BG_ParseCommands: unknown parameter '%s'", token);
            }
            token = ParseOnLine(text);
            if (!token[0])
                break;
        }
        // Done after the whole line is read, since "duration" may follow the name. A command
        // without a body part leaves part at -1 and skips this loop.
        for (int i = 0; i <= part; ++i)
        {
            cmd->animDuration[i] = ToInt16(durations[i]);
            if (store)
                MarkAnimation(item, *cmd, i, context, durations[i]);
        }
        if (endOfItem)
            return;
    }
}

void BG_AnimParseAnimScript(AnimScriptTempEntry *tempList, int *tempCount, const char *levelName)
{
    void *fsBuffer = nullptr;
    const char *start = BG_LoadAnimScriptText(&fsBuffer);
    ResetPassState(tempList, tempCount, levelName);
    Com_BeginParseSession("BG_AnimParseAnimScript");

    const char *text = start;
    // Section -1 means none has been named yet; an ordinary word before the first section name is
    // an error.
    SectionState s = {-1, 0, 0, nullptr, {-1, -1, -1}};
    for (;;)
    {
        // Read in place: every use of the word comes before the next read.
        const char *token = Com_Parse(&text);
        if (!text)
            break;
        if (!token[0])
            continue;
        // Handles a comment opener that arrives as a word of its own. If its end is missing, the
        // text is used up and the checks after the loop decide.
        if (!strcmp(token, "/*"))
        {
            if (!SkipTo(&text, "*/"))
                break;
            continue;
        }
        const int section = IndexOfWord(animSectionKeywords, token);
        // Section names are recognised before anything else and only outside blocks, so they
        // cannot serve as names of scripts or conditions.
        if (section >= 0)
        {
            if (s.depth > 0)
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            s.section = section;
            continue;
        }
        // Directives are handled before the section's own words, so they work in every section and
        // between items at any depth.
        if (ParseDirective(&text, token))
            continue;
        // The handlers consume the braces they expect, so one that arrives here belongs to
        // nothing.
        if (!strcmp(token, "{"))
            BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
        if (!strcmp(token, "}"))
        {
            if (s.depth == 0)
                BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
            // An item's own "}" is consumed in BG_ParseCommands, so this one closes a script or a
            // state. In the animation sections, 2 to 1 closes the move type and 1 to 0 the state;
            // elsewhere 1 to 0 closes the script.
            if (--s.depth <= 1)
            {
                // Closing a script (or the state around the move types).
                s.list = nullptr;
                s.context = AnimScriptCommandContext{s.section, -1, -1};
            }
            continue;
        }
        switch (s.section)
        {
        case ANIM_SECTION_DEFINES:
            ParseDefinesToken(&text, token);
            break;
        case ANIM_SECTION_ANIMATIONS:
        case ANIM_SECTION_CANNED_ANIMATIONS:
            ParseAnimationsToken(&text, token, s);
            break;
        case ANIM_SECTION_STATECHANGES:
            ParseStateChangesToken(&text, token, s);
            break;
        case ANIM_SECTION_EVENTS:
            ParseEventsToken(&text, token, s);
            break;
        default:
            BG_AnimParseError("BG_AnimParseAnimScript: unexpected '%s'", token);
        }
    }
    // At the end of the text no loop and no block may be open; either would mean that a closing
    // marker is missing.
    if (bg_animParse.inVehicleLoop)
        BG_AnimParseError("BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file");
    if (s.depth > 0)
        BG_AnimParseError("BG_AnimParseAnimScript: unexpected end of file: %s",
                          s.section >= 0 ? animSectionKeywords[s.section].name : "");
    Com_EndParseSession();
    // The words read point into or come from this text, so it is released only after the last
    // read. A null buffer means there is nothing to give back.
    if (fsBuffer)
        FS_FreeFile(fsBuffer);
}
