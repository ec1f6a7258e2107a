// Code position tables: for every opcode the compiler writes while the
// instance keeps debug information, the source positions that belong to it.
// A position recorded as "pending" takes the next statement start's.
#include "script/scr_compiler_local.h"

#include <stdlib.h>
#include <string.h>

namespace
{
// Ties one opcode address to a run of entries in sources, from firstSource up to firstSource +
// sourceCount. Lookups are appended as code is written and must stay in ascending codePos order,
// because Scr_FindSourcePos searches them by halving.
struct ScrCodePosLookup
{
    const uint8_t *codePos;
    int firstSource;
    int sourceCount;
    uint32_t unused[3];
};
// The sum is 4 + 4 + 4 + 12 bytes, so this holds only where a pointer takes four bytes.
static_assert(sizeof(ScrCodePosLookup) == 24, "ScrCodePosLookup layout");

struct ScrSourcePos
{
    int pos;
    int flags;
};
static_assert(sizeof(ScrSourcePos) == 8, "ScrSourcePos layout");

struct ScrCodePosTables
{
    bool active;
    ScrCodePosLookup *lookups;
    int lookupCount, lookupCapacity;
    ScrSourcePos *sources;
    int sourceCount, sourceCapacity;
    // Index into sources of the entry that waits for a position, or -1 for none; zero is a real
    // entry, so it cannot mean "none" while the tables are active.
    int pendingIndex;
    int pendingEndIndex;
};
ScrCodePosTables scr_codePos[SCRIPTINSTANCE_COUNT];

// Doubles a full array; the first block has the instance's initial size.
template <typename T> void Grow(T *&array, int &capacity, int count, int initial)
{
    // Returns with room for at least one more element. With capacity 16, a count of 15 changes
    // nothing and a count of 16 grows the array to 32. The block may move, so pointers into it
    // must be taken afterwards.
    if (count < capacity && array)
        return;
    const int grown = capacity && array ? capacity * 2 : initial;
    array = static_cast<T *>(realloc(array, sizeof(T) * (size_t)grown));
    if (!array)
        Sys_Error("out of memory for script code positions");
    capacity = grown;
}

// Initial sizes: the server instance compiles far more script than the
// client instance.
const int scr_initialLookups[SCRIPTINSTANCE_COUNT] = {262144, 16384};
const int scr_initialSources[SCRIPTINSTANCE_COUNT] = {393216, 16};
} // namespace

void Scr_CreateCodePosTables(int inst)
{
    // Dropping first frees the tables of an earlier run; without developer mode the instance then
    // stays inactive and the recording functions return at once.
    Scr_DropCodePosTables(inst);
    if (!Scr_IsDeveloper(inst))
        return;
    ScrCodePosTables &t = scr_codePos[inst];
    t.active = true;
    t.pendingIndex = -1;
    t.pendingEndIndex = -1;
    Grow(t.lookups, t.lookupCapacity, 0, scr_initialLookups[inst]);
    Grow(t.sources, t.sourceCapacity, 0, scr_initialSources[inst]);
    memset(t.lookups, 0, sizeof(ScrCodePosLookup) * (size_t)t.lookupCapacity);
}

void Scr_DropCodePosTables(int inst)
{
    ScrCodePosTables &t = scr_codePos[inst];
    free(t.lookups);
    free(t.sources);
    t = ScrCodePosTables();
}

void Scr_RecordSourcePos(int inst, int sourcePos, int flags)
{
    ScrCodePosTables &t = scr_codePos[inst];
    const ScrCompileState &cs = scr_compile[inst];
    if (!t.active || cs.codeMode == SCR_CODE_DISCARDED)
        return;
    // The statement flag survives only while the compiler stands at a statement start, whatever
    // the caller passed.
    if (!cs.statementStart)
        flags &= ~SOURCEPOS_STATEMENT;
    Grow(t.lookups, t.lookupCapacity, t.lookupCount, scr_initialLookups[inst]);
    Grow(t.sources, t.sourceCapacity, t.sourceCount, scr_initialSources[inst]);
    // Positions recorded for the same opcode share one lookup. Two for opcode A and then one for B
    // give {A, 0, 2} and {B, 2, 1}.
    if (!t.lookupCount || t.lookups[t.lookupCount - 1].codePos != cs.lastOpcode)
        t.lookups[t.lookupCount++] = {cs.lastOpcode, t.sourceCount, 0, {0, 0, 0}};
    ScrCodePosLookup &lookup = t.lookups[t.lookupCount - 1];
    int index = t.sourceCount;
    t.sources[index] = {sourcePos, flags};
    if (sourcePos == SOURCEPOS_PENDING)
        t.pendingIndex = index;
    else if (sourcePos == SOURCEPOS_END_OF_FUNCTION)
        t.pendingEndIndex = index;
    else if ((flags & SOURCEPOS_STATEMENT) && t.pendingIndex >= 0)
    {
        t.sources[t.pendingIndex].pos = sourcePos;
        t.pendingIndex = -1;
    }
    ++lookup.sourceCount;
    ++t.sourceCount;
}

void Scr_UnrecordSourcePos(int inst)
{
    ScrCodePosTables &t = scr_codePos[inst];
    if (!t.active || !t.lookupCount || scr_compile[inst].codeMode == SCR_CODE_DISCARDED)
        return;
    ScrCodePosLookup &lookup = t.lookups[t.lookupCount - 1];
    if (!lookup.sourceCount)
        return;
    // Takes back the newest position only; a lookup left without positions goes too, so that a
    // search cannot land on an empty run.
    --lookup.sourceCount;
    --t.sourceCount;
    if (!lookup.sourceCount)
        --t.lookupCount;
}

int Scr_GetSourcePosCount(int inst)
{
    return scr_codePos[inst].sourceCount;
}

bool Scr_FindSourcePos(int inst, const uint8_t *codePos, int index, int *sourcePos, int *flags)
{
    const ScrCodePosTables &t = scr_codePos[inst];
    int lo = 0, hi = t.lookupCount - 1, found = -1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        // Keeps the last lookup at or below codePos, so an address inside an opcode's operands
        // finds that opcode. With lookups at 100 and 108, address 105 gives the one at 100, and 99
        // gives none.
        if (t.lookups[mid].codePos <= codePos)
        {
            found = mid;
            lo = mid + 1;
        }
        else
            hi = mid - 1;
    }
    if (found < 0 || index >= t.lookups[found].sourceCount)
        return false;
    const ScrSourcePos &s = t.sources[t.lookups[found].firstSource + index];
    *sourcePos = s.pos;
    *flags = s.flags;
    return true;
}

// Completes the entry recorded as SOURCEPOS_END_OF_FUNCTION, not the one in pendingIndex, which
// Scr_RecordSourcePos fills itself.
void Scr_FillPendingSourcePos(int inst, int sourcePos)
{
    ScrCodePosTables &t = scr_codePos[inst];
    if (!t.active || t.pendingEndIndex < 0)
        return;
    t.sources[t.pendingEndIndex].pos = sourcePos;
    t.sources[t.pendingEndIndex].flags |= SOURCEPOS_PATCHED;
    t.pendingEndIndex = -1;
}

bool Scr_HasCodePosTables(int inst)
{
    return scr_codePos[inst].active;
}
