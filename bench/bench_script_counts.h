// What the game benchmarks count in the server's script machine to check a
// timed frame: a level field's int, the children of an object and the
// threads waiting on a time.
#pragma once

#include "script/scr_local.h"
#include "script/scr_vm_local.h"
#include "script/script.h"

// The int a level field holds (-1 when it holds no int).
inline int BenchLevelInt(int inst, unsigned field)
{
    ScrStackValue v = Scr_EvalFieldValue(inst, scr_varPub[inst].levelId, field);
    const int value = v.type == SCR_TYPE_INT ? (int)v.value : -1;
    Scr_ReleaseStackSlot(inst, &v);
    return value;
}

// The children of a script object, through its sibling chain.
inline int BenchChildCount(int inst, unsigned object)
{
    int count = 0;
    for (unsigned record = Scr_ObjectEntry(inst, object)->nextSibling; record;)
    {
        ++count;
        const unsigned next = Scr_ChildEntry(inst, record)->nextSibling;
        record = next ? Scr_ChildEntry(inst, next)->index : 0;
    }
    return count;
}

// Threads waiting on a time: the entries of every time list.
inline int BenchTimeWaiters(int inst)
{
    const unsigned times = scr_varPub[inst].timeArrayId;
    if (!times)
        return 0;
    int count = 0;
    for (unsigned record = Scr_ObjectEntry(inst, times)->nextSibling; record;)
    {
        const ScrVariable *list = Scr_ChildEntry(inst, record);
        if (Scr_EntryType(list) == SCR_TYPE_OBJECT)
            count += BenchChildCount(inst, list->u.value);
        const unsigned next = list->nextSibling;
        record = next ? Scr_ChildEntry(inst, next)->index : 0;
    }
    return count;
}
