// Loading "mp/playeranim.script": the first pass registers the animation
// names in the "multiplayer" tree, the tree gives the animations their
// lengths, speeds and looping, and the second pass stores the scripts.
#include "gameshared/animscript/bg_animscript_local.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "database/database.h"
#include "gameshared/bg_misc.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

PlayerAnimScriptData *globalScriptData;

namespace
{
const char kScriptName[] = "mp/playeranim.script";
const char kTreeName[] = "multiplayer";

// The first pass's list; its entries' addresses stay put until the tree is
// built, which writes each entry's placeholder.
AnimScriptTempEntry bg_animTempList[ANIM_MAX_ANIMATIONS];
int bg_animTempCount;
// Set while a load runs. It tells FillAnimationsFromTree and BG_GetAnimEntryForIndex that the
// list's placeholders may be used.
bool bg_animTempActive;

// The animation names of the current pass by their hash: the first pass's
// list, or the record's animations in the second. A slot holds an index plus
// one; only the lowest index of names that compare equal is kept, the one a
// walk of the list in order would find.
enum
{
    // 1024 slots for at most 512 names leave half of them empty, which is what ends the probing in
    // AnimationNameSlot. The wrap by mask needs the power of two.
    ANIM_NAME_SLOTS = 2 * ANIM_MAX_ANIMATIONS,   // a power of two with room to spare
};
int16_t bg_animNameSlots[ANIM_NAME_SLOTS];

// Slots hold bare indexes, so the same number means a list entry or a record entry depending on
// whether bg_animParse.tempList is set.
void AnimationNameAt(int index, int *hash, const char **name)
{
    if (bg_animParse.tempList)
    {
        *hash = bg_animParse.tempList[index].hash;
        *name = bg_animParse.tempList[index].name;
        return;
    }
    *hash = globalScriptData->animations[index].nameHash;
    *name = globalScriptData->animations[index].name;
}

// The slot holding the name, or the empty slot where it would go.
int AnimationNameSlot(int hash, const char *name)
{
    // Linear probing from the low ten bits of the hash: 1030 starts at slot 6, then tries 7, and
    // slot 1023 is followed by 0. The unsigned cast keeps a negative hash in range.
    for (int slot = (int)((uint32_t)hash & (ANIM_NAME_SLOTS - 1));; slot = (slot + 1) & (ANIM_NAME_SLOTS - 1))
    {
        const int held = bg_animNameSlots[slot] - 1;
        // An empty slot proves the name absent, since names are not removed one by one and a run
        // of filled slots has no gaps.
        if (held < 0)
            return slot;
        int heldHash;
        const char *heldName;
        AnimationNameAt(held, &heldHash, &heldName);
        // Different names can share a hash, so the text decides; comparing the hashes first spares
        // most string compares.
        if (heldHash == hash && !I_stricmp(heldName, name))
            return slot;
    }
}

int FindAnimationName(int hash, const char *name)
{
    // An empty slot holds 0, so a name that is not there comes out as -1.
    return bg_animNameSlots[AnimationNameSlot(hash, name)] - 1;
}

void AddAnimationName(int index)
{
    int hash;
    const char *name;
    AnimationNameAt(index, &hash, &name);
    const int slot = AnimationNameSlot(hash, name);
    // A filled slot already has an equal name with a lower index, as indexes are added in rising
    // order. In the second pass all the tree's "unused" entries meet here and the first one keeps
    // the slot.
    if (!bg_animNameSlots[slot])
        bg_animNameSlots[slot] = (int16_t)(index + 1);
}

int bg_animTreeUserSet;
XAnim *bg_playerAnims;

// The script's text while a load runs, so that the second pass does not read
// the file again. It is a copy: the file's buffer lives in temporary hunk
// memory, which the tree's build between the passes needs. Kept for the next
// load; a load that failed leaves bg_animLoadText set, the next one resets it.
char *bg_animLoadCopy;
// Bytes allocated for the copy, which grows but does not shrink.
size_t bg_animLoadCopySize;
// While this is set, BG_LoadAnimScriptText hands it out instead of reading the script.
const char *bg_animLoadText;

// bg_animLoadText must be null on entry, or the text to copy would be the held copy itself.
const char *HoldScriptText()
{
    void *fsBuffer;
    const char *text = BG_LoadAnimScriptText(&fsBuffer);
    // The terminator is counted, so the copy is a complete string.
    const size_t size = strlen(text) + 1;
    if (size > bg_animLoadCopySize)
    {
        // Kept in a pointer of its own, so that a failed realloc leaves the old buffer and its
        // size valid for the next load.
        char *grown = (char *)realloc(bg_animLoadCopy, size);
        if (!grown)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't load player animation script %s\n", kScriptName);
        bg_animLoadCopy = grown;
        bg_animLoadCopySize = size;
    }
    memcpy(bg_animLoadCopy, text, size);
    // Set when the script came from the file system. The text of a raw file asset belongs to the
    // database and is not freed here.
    if (fsBuffer)
        FS_FreeFile(fsBuffer);
    return bg_animLoadCopy;
}

// Duration (ms, at least 500), speed (units per second) and looping of an
// animation of the tree.
void MeasureAnimation(const XAnim *anims, int index, PlayerAnimEntry *entry)
{
    // These defaults stand for a tree node that is not a primitive animation, as the function
    // returns before measuring it.
    entry->duration = 500;
    entry->moveSpeed = 0.0f;
    if (!XAnimIsPrimitive(anims, (unsigned)index))
        return;
    const float length = XAnimGetLength(anims, (unsigned)index);
    // Seconds to milliseconds: 1.5 gives 1500, while 0.3 gives 300 and leaves the 500 set above.
    const int duration = (int)(length * 1000.0f);
    if (duration > 500)
        entry->duration = duration;
    // A zero length would divide by zero below; such an entry keeps speed 0.
    if (length > 0.0f)
    {
        Vec3 trans = {};
        float yaw[2] = {0.0f, 1.0f};
        XAnimCalcDelta((unsigned)index, anims, &trans, yaw, 1.0f);
        const float distance = sqrtf(trans.x * trans.x + trans.y * trans.y + trans.z * trans.z);
        // The true length is used, not the raised duration: 90 units in 0.3 seconds is a speed of
        // 300, though the duration says 500.
        entry->moveSpeed = distance / length;
    }
    // Added to the flags, so the caller has to assign its own flags before the call.
    if (XAnimIsLooped(anims, (unsigned)index))
        entry->flags |= ANIMFL_LOOPING;
}

void FillAnimationsFromTree(PlayerAnimScriptData *data, const XAnim *anims)
{
    // Checked before anything is written, because both the record's animations and tempForIndex
    // below have ANIM_MAX_ANIMATIONS entries.
    if (anims->size > ANIM_MAX_ANIMATIONS)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Animation tree '%s' has %i entries, more than the %i of the player animations",
                  kTreeName, anims->size, (int)ANIM_MAX_ANIMATIONS);
    memset(data->animations, 0, sizeof(data->animations));
    data->numAnimations = anims->size;
    // Entry 0 is the tree's root. It is filled by hand, and the loop over the list's entries
    // starts at 1.
    PlayerAnimEntry &root = data->animations[0];
    I_strncpyz(root.name, "root", sizeof(root.name));
    root.nameHash = BG_KeywordHash(root.name);
    root.blendTime = -1;
    root.duration = 500;
    root.flags = ANIMFL_EXISTS | ANIMFL_NONE;
    // The first entry of the list that the tree placed at each index, found
    // in one walk of the list rather than one per index.
    int16_t tempForIndex[ANIM_MAX_ANIMATIONS];
    // -1 marks an index without a list entry, since 0 is a valid place in the list.
    for (int16_t &temp : tempForIndex)
        temp = -1;
    for (int i = 0; bg_animTempActive && i < bg_animTempCount; ++i)
    {
        // The tree's build writes the placeholder and its low 16 bits are the tree index: 0x10005
        // stands for index 5. One still 0 was not placed, and without the test for it the entry
        // would count as index 0.
        const uint32_t placeholder = bg_animTempList[i].index;
        const int index = (int)(placeholder & 0xffff);
        if (placeholder && index < data->numAnimations && tempForIndex[index] < 0)
            tempForIndex[index] = (int16_t)i;
    }
    for (int i = 1; i < data->numAnimations; ++i)
    {
        PlayerAnimEntry &entry = data->animations[i];
        const AnimScriptTempEntry *temp = tempForIndex[i] >= 0 ? &bg_animTempList[tempForIndex[i]] : nullptr;
        if (!temp)
        {
            // An animation of the tree that the script does not name keeps its index, so the
            // numbering matches the tree, but it has no EXISTS flag and no measured duration.
            I_strncpyz(entry.name, "unused", sizeof(entry.name));
            entry.nameHash = BG_KeywordHash(entry.name);
            entry.blendTime = -1;
            entry.flags = ANIMFL_NONE;
            continue;
        }
        I_strncpyz(entry.name, temp->name, sizeof(entry.name));
        entry.nameHash = temp->hash;
        entry.blendTime = -1;
        // Assigned before MeasureAnimation, which may add the looping flag.
        entry.flags = ANIMFL_EXISTS;
        MeasureAnimation(anims, i, &entry);
    }
}

// The lists hold pointers into scriptItems, so lists and items are cleared together. The
// animations stay, because the second pass looks its names up in them.
void ClearScripts(PlayerAnimScriptData *data)
{
    memset(data->scriptAnims, 0, sizeof(data->scriptAnims));
    memset(data->scriptCannedAnims, 0, sizeof(data->scriptCannedAnims));
    memset(data->scriptStateChange, 0, sizeof(data->scriptStateChange));
    memset(data->scriptEvents, 0, sizeof(data->scriptEvents));
    memset(data->scriptItems, 0, sizeof(data->scriptItems));
    data->numScriptItems = 0;
}

// The reload animations are the ones a player model needs before the tree
// of a player exists.
void MarkReloadAnimations(PlayerAnimScriptData *data)
{
    for (PlayerAnimEntry &entry : data->animations)
        entry.used = 0;
    // With a tree present no animation stays marked, as the marks were cleared just above.
    if (data->animTree)
        return;
    const PlayerAnimItemList &list = data->scriptEvents[ANIM_ET_RELOAD];
    for (int i = 0; i < list.count; ++i)
    {
        const PlayerAnimItem *item = list.items[i];
        for (int c = 0; c < item->numCommands; ++c)
        {
            const PlayerAnimItemCommand &cmd = item->commands[c];
            for (int part = 0; part < 2; ++part)
            {
                // A command has two body part slots. Part 0 is unused, and its animation index is
                // not looked at.
                if (cmd.bodyPart[part] && cmd.animIndex[part] >= 0 && cmd.animIndex[part] < ANIM_MAX_ANIMATIONS)
                    data->animations[cmd.animIndex[part]].used = 1;
            }
        }
    }
}
}   // namespace

// Callers count on this not returning: BG_IndexForHashedString and BG_AnimationIndexForString have
// no return value after it.
void BG_AnimParseError(const char *fmt, ...)
{
    char text[ANIM_ERROR_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The finished text goes in as an argument, so a percent sign from the script is not read as a
    // format. The line is the parser's current one.
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s: (%s, line %i)", text, kScriptName, Com_GetCurrentParseLine());
}

int BG_IndexForString(AnimScriptKeyword *table, const char *token, bool allowFail)
{
    return BG_IndexForHashedString(table, token, BG_KeywordHash(token), allowFail);
}

int BG_IndexForHashedString(AnimScriptKeyword *table, const char *token, int hash, bool allowFail)
{
    // A table ends at a null or an empty name.
    for (int i = 0; table[i].name && table[i].name[0]; ++i)
    {
        // Hashes are filled in on first use, which is why the table is not const. A hash of 0
        // means not computed yet.
        if (!table[i].hash)
            table[i].hash = BG_KeywordHash(table[i].name);
        if (table[i].hash == hash && !I_stricmp(table[i].name, token))
            return i;
    }
    // With allowFail the caller tests for -1; without it an unknown token ends the load with a
    // parse error.
    if (allowFail)
        return -1;
    BG_AnimParseError("BG_IndexForString: unknown token '%s'", token);
}

const char *BG_StringForIndex(AnimScriptKeyword *table, int index)
{
    // The tables carry no length, so the entries are counted up to the terminator to check the
    // index.
    int count = 0;
    while (table[count].name && table[count].name[0])
        ++count;
    if (index < 0 || index >= count)
        BG_AnimParseError("BG_StringForIndex: index out of range (%i, max is %i)", index, count - 1);
    return table[index].name;
}

char *BG_CopyStringIntoBuffer(const char *text)
{
    AnimScriptParseState &p = bg_animParse;
    const int length = (int)strlen(text) + 1;
    // The buffer's last byte stays free.
    if (p.stringUsed + length > ANIM_STRING_BUFFER_SIZE - 1)
        BG_AnimParseError("BG_CopyStringIntoBuffer: out of buffer space");
    char *copy = p.stringBuffer + p.stringUsed;
    memcpy(copy, text, (size_t)length);
    // The terminator is stored too: with 10 bytes used, "abc" is copied to offset 10 and leaves 14
    // used. The returned pointer is good as long as the buffer is not reused.
    p.stringUsed += length;
    return copy;
}

// To be run whenever bg_animParse changes between list and record. Slots left from the other one
// would be compared with the wrong names.
void BG_ResetAnimationNameLookup()
{
    memset(bg_animNameSlots, 0, sizeof(bg_animNameSlots));
    const AnimScriptParseState &p = bg_animParse;
    if (p.tempList)
    {
        for (int i = 0; i < *p.tempCount && i < ANIM_MAX_ANIMATIONS; ++i)
            AddAnimationName(i);
        return;
    }
    const PlayerAnimScriptData *data = globalScriptData;
    for (int i = 0; data && i < ANIM_MAX_ANIMATIONS && i < data->numAnimations; ++i)
        AddAnimationName(i);
}

int BG_AnimationIndexForString(const char *name)
{
    const int hash = BG_KeywordHash(name);
    AnimScriptParseState &p = bg_animParse;
    const int found = FindAnimationName(hash, name);
    // In the first pass an unknown name is appended to the list; in the second it is an error,
    // since the tree has been built by then.
    if (p.tempList)
    {
        if (found >= 0)
            return found;
        // A longer name would be cut when copied, and the full name would not match its own entry
        // the next time.
        if (strlen(name) >= ANIM_NAME_CHARS)
            BG_AnimParseError("BG_AnimationIndexForString: animation name '%s' is longer than %i characters", name,
                              ANIM_NAME_CHARS - 1);
        if (*p.tempCount >= ANIM_MAX_ANIMATIONS)
            BG_AnimParseError("BG_AnimationIndexForString: exceeded maximum player animations (%i)",
                              (int)ANIM_MAX_ANIMATIONS);
        const int index = (*p.tempCount)++;
        AnimScriptTempEntry &entry = p.tempList[index];
        // 0 means not placed until the tree's build writes the index.
        entry.index = 0;
        entry.hash = hash;
        I_strncpyz(entry.name, name, sizeof(entry.name));
        // Reads the hash and the name back from the entry, so both have to be stored first.
        AddAnimationName(index);
        // Passes the address of the placeholder inside the list, not a copy of it.
        Scr_AddPlayerAnimReference(entry.name, &entry.index, bg_animTreeUserSet);
        return index;
    }
    if (found >= 0)
        return found;
    BG_AnimParseError("BG_AnimationIndexForString: unknown player animation '%s'", name);
}

const AnimScriptTempEntry *BG_GetAnimEntryForIndex(int index)
{
    const int count = globalScriptData ? globalScriptData->numAnimations : 0;
    if (index < 0 || index >= count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Player animation index %i out of 0 to %i range", index, count - 1);
    // Outside a load the list is out of use, so a valid index gives null as well.
    if (!bg_animTempActive)
        return nullptr;
    for (int i = 0; i < bg_animTempCount; ++i)
    {
        // The second test matters for index 0, which a placeholder not written yet would otherwise
        // match.
        if ((int)(bg_animTempList[i].index & 0xffff) == index && bg_animTempList[i].index)
            return &bg_animTempList[i];
    }
    return nullptr;
}

void BG_AddVehicleToAnimScript(const char *name, int vehicleType, int drivers, int gunners, int passengers)
{
    AnimScriptParseState &p = bg_animParse;
    for (int i = 0; i < p.numVehicles; ++i)
    {
        // The first definition of a name wins; a repeat is ignored even when its seats differ.
        if (!I_stricmp(p.vehicles[i].name, name))
            return;
    }
    if (p.numVehicles >= ANIM_MAX_VEHICLES)
        BG_AnimParseError("BG_AnimParseAnimScript: exceeded maximum vehicles (%i)", (int)ANIM_MAX_VEHICLES);
    if (strlen(name) >= ANIM_VEHICLE_NAME_CHARS)
        BG_AnimParseError("BG_AnimParseAnimScript: vehicle name '%s' is longer than %i characters", name,
                          ANIM_VEHICLE_NAME_CHARS - 1);
    if (vehicleType < 0 || vehicleType >= ANIM_VEHICLE_TYPE_COUNT)
        BG_AnimParseError("BG_AnimParseAnimScript: unknown vehicle type for %s", name);
    // These limits keep the shifts below within the seat bits. Drivers need no upper limit,
    // because any number above 0 sets the same single bit.
    if (drivers < 0 || gunners < 0 || gunners > ANIM_MAX_GUNNERS || passengers < 0 || passengers > ANIM_MAX_PASSENGERS)
        BG_AnimParseError("BG_AnimParseAnimScript: seat count out of range in #ADD_VEHICLE %s (at most %i gunners and "
                          "%i passengers)",
                          name, (int)ANIM_MAX_GUNNERS, (int)ANIM_MAX_PASSENGERS);
    AnimScriptVehicle &vehicle = p.vehicles[p.numVehicles];
    I_strncpyz(vehicle.name, name, sizeof(vehicle.name));
    vehicle.vehicleType = vehicleType;
    vehicle.seatMask = drivers > 0 ? 1 : 0;
    // One bit per seat: two gunners set the first gunner bit and the one after it.
    for (int i = 0; i < gunners; ++i)
        vehicle.seatMask |= 1 << (ANIM_SEAT_GUNNER_FIRST_BIT + i);
    for (int i = 0; i < passengers; ++i)
        vehicle.seatMask |= 1 << (ANIM_SEAT_PASSENGER_FIRST_BIT + i);
    // The keyword points at the name inside p.vehicles, so that array must stay in place while the
    // keywords are in use.
    p.vehicleKeywords[p.numVehicles] = AnimScriptKeyword{vehicle.name, BG_KeywordHash(vehicle.name)};
    ++p.numVehicles;
    // Moves the terminator behind the new last keyword. With all 16 vehicles added it goes to
    // index 16, so the keyword table needs one slot more than the vehicles.
    p.vehicleKeywords[p.numVehicles] = AnimScriptKeyword{nullptr, 0};
}

int BG_GetVehicleIndexForScriptString(ScrStringId name)
{
    if (!name)
        return -1;
    const char *text = Scr_StringFromId(name, SCRIPTINSTANCE_SERVER);
    for (int i = 0; i < bg_animParse.numVehicles; ++i)
    {
        if (!I_stricmp(bg_animParse.vehicles[i].name, text))
            return i;
    }
    return -1;
}

const char *BG_LoadAnimScriptText(void **fsBuffer)
{
    *fsBuffer = nullptr;
    // fsBuffer stays null here, so a caller that frees what it was given leaves the held copy
    // alone.
    if (bg_animLoadText)
        return bg_animLoadText;
    if (Dvar_GetBool("useFastFile"))
    {
        const RawFile *raw = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, kScriptName).rawfile;
        if (!raw || !raw->buffer)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't load player animation script %s\n", kScriptName);
        return raw->buffer;
    }
    if (FS_ReadFile(kScriptName, fsBuffer) < 0 || !*fsBuffer)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Couldn't load player animation script %s\n", kScriptName);
    return (const char *)*fsBuffer;
}

XAnim *BG_GetPlayerAnimList()
{
    // Null from the start of a load until the tree has been found, then the tree of the latest
    // load.
    return bg_playerAnims;
}

void BG_LoadPlayerAnimScript(const char *levelName)
{
    PlayerAnimScriptData *data = globalScriptData;
    if (!data)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "BG_LoadPlayerAnimScript: no player animation record");
    const int inst = SCRIPTINSTANCE_SERVER;

    memset(bg_animTempList, 0, sizeof(bg_animTempList));
    bg_animTempCount = 0;
    bg_animTempActive = true;
    bg_playerAnims = nullptr;

    data->torsoAnim = Scr_FindString("torso", inst);
    data->legsAnim = Scr_FindString("legs", inst);
    data->turningAnim = Scr_FindString("turning", inst);

    // The level's trees of a running server, else the set of everything else.
    const Dvar *running = Dvar_FindVar("sv_running");
    bg_animTreeUserSet = running && Dvar_GetBool("sv_running") ? 1 : 0;
    int slot;
    // Named before the pass, so that a script without animations still has its tree.
    Scr_UsingAnimTree(kTreeName, bg_animTreeUserSet, inst, &slot);

    data->numAnimations = 0;
    // A load that failed may have left this set; HoldScriptText would then take the old text
    // instead of reading the script.
    bg_animLoadText = nullptr;
    bg_animLoadText = HoldScriptText();
    // The first pass collects the names and registers their references, which the tree's build
    // after it resolves.
    BG_AnimParseAnimScript(bg_animTempList, &bg_animTempCount, levelName);

    Scr_PrecacheAnimTrees(inst, Scr_AllocAnimTreeMemory, bg_animTreeUserSet, false);
    XAnim *anims = Scr_FindAnimTree(kTreeName);
    if (!anims)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not find animation tree '%s'", kTreeName);
    bg_playerAnims = anims;
    // Must come before the second pass, which finds its animation names in the record filled here.
    FillAnimationsFromTree(data, anims);

    ClearScripts(data);
    // No list is passed this time, and the commands get the tree's own indexes.
    BG_AnimParseAnimScript(nullptr, nullptr, levelName);

    bg_animLoadText = nullptr;

    // Needs the reload event's items, which exist only after the second pass.
    MarkReloadAnimations(data);

    // From here on BG_GetAnimEntryForIndex gives null for a valid index, and the list is free for
    // the next load.
    bg_animTempActive = false;
    bg_animTempCount = 0;
}
