// Restoring script state. A saved state is outside input: the whole stream
// is read into plain records first and checked against the compiled program
// and the interpreter's limits (indexes, kinds, code positions at
// instruction starts, stack sizes, the shape of the thread registries), and
// only a state that passes becomes objects. A bad state is a drop error that
// leaves the instance as it was.
#include "script/scr_savestate_local.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "core/core.h"

namespace
{
enum LoadKey
{
    KEY_RAW = 0,      // a non-array child's 24-bit name
    KEY_INT = 1,
    KEY_STRING = 2,   // text offset
    KEY_OBJECT = 3,   // save index
};

struct LoadValue
{
    unsigned type;
    uint32_t a;   // save index, text offset, float offset, raw bits, program offset + 1 (0 null), stack index
};

struct LoadChild
{
    LoadValue value;
    unsigned keyKind;
    uint32_t key;
};

struct LoadStack
{
    unsigned count;
    uint32_t pos;   // program offset + 1, 0 for none
    unsigned local;
    unsigned time;
    unsigned firstValue;
    unsigned frames;   // code position markers among the values
};

struct LoadObject
{
    unsigned kind;
    unsigned ref;      // kind data object (threads, removed entities)
    uint32_t name;     // name bits: notify name text offset + 1, wait time, class index
    unsigned parent;   // child thread's parent
    unsigned kindData; // entity number and local client
    unsigned firstChild;
    unsigned childCount;
};

// Kept between loads: a drop error unwinds past any destructor.
struct LoadScratch
{
    std::vector<LoadObject> objects;   // [0] unused
    std::vector<LoadChild> children;
    std::vector<LoadValue> stackValues;
    std::vector<LoadStack> stacks;
    std::vector<float> floats;
    std::vector<char> texts;
    const uint8_t *program;
    int inst;
    std::vector<uint8_t> starts;      // 1 at each instruction start of the program
    std::vector<uint32_t> previous;   // at an instruction's end: its start + 1
    std::vector<unsigned> refs;    // references each object takes
    std::vector<uint8_t> listed;   // times a thread appears in the thread lists
    std::vector<unsigned> waitsOn; // the object in whose name list a thread waits
    std::vector<uint8_t> paused;   // times a thread appears in the pause table
    unsigned waiters;              // threads in the name lists
    std::vector<unsigned> names;   // one object's children, ordered by name
    unsigned stacksChecked;        // saved stacks met in the thread lists and frozen threads
    LoadValue game;
    unsigned roots[5 + SCR_CLASS_COUNT];
    unsigned time;
    unsigned count;
};
LoadScratch scr_load;

enum
{
    ROOT_LEVEL,
    ROOT_ANIM,
    ROOT_TIME,
    ROOT_PAUSE,
    ROOT_FREE_ENT,
    ROOT_CLASS0,
    SCR_LOAD_MAX_TEXT = 8191,
    SCR_LOAD_MAX_REFS = 0xFFFF,
};

[[noreturn]] void Scr_LoadFail(const char *reason)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Scr_LoadState: corrupt script state (%s)", reason);
}

inline void Scr_LoadCheck(bool ok, const char *reason)
{
    if (!ok)
        Scr_LoadFail(reason);
}

// ---------------------------------------------------------------------------
// The instruction starts of the program: a walk from its start by opcode
// and operand sizes.

const uint8_t kOperandSizes[OP_COUNT] = {
    0, 0, 0, 0, 1, 1, 2, 2, 4, 4, 2, 2, 12, 0, 0, 0, 0, 0, 0, 4, 0, 4, 2, 1, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 0, 1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 1, 0, 0, 0, 1, 2, 0, 2, 2,
    0, 1, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 3, 0, 0, 0, 4, 4, 0, 4, 0, 8, 4, 8, 4, 0, 0,
    1, 0, 0, 0, 2, 2, 2, 2, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 0, 0, 4, 2, 0, 0, 0, 8, 2, 2, 2, 1, 1,
};

void Scr_FindInstructionStarts(const uint8_t *start, const uint8_t *end, std::vector<uint8_t> &starts,
                               std::vector<uint32_t> &previous)
{
    const size_t size = start && end > start ? (size_t)(end - start) : 0;
    starts.assign(size, 0);
    previous.assign(size + 1, 0);
    size_t at = 0;
    while (at < size)
    {
        const unsigned op = start[at];
        if (op >= OP_COUNT)
            break;
        starts[at] = 1;
        size_t length = 1 + kOperandSizes[op];
        if (op == OP_EndSwitch)
        {
            if (at + 3 > size)
                break;
            length += 8 * (size_t)(start[at + 1] | start[at + 2] << 8);
        }
        if (at + length <= size)
            previous[at + length] = (uint32_t)at + 1;
        at += length;
    }
}

inline bool Scr_IsInstructionStart(uint32_t offset)
{
    return offset < scr_load.starts.size() && scr_load.starts[offset];
}

// The opcode of the instruction that ends at the offset, -1 when none does.
inline int Scr_OpcodeBefore(uint32_t offset)
{
    if (offset >= scr_load.previous.size() || !scr_load.previous[offset])
        return -1;
    return scr_load.program[scr_load.previous[offset] - 1];
}

inline bool Scr_IsFunctionStart(uint32_t offset)
{
    return offset > 0 && Scr_IsInstructionStart(offset) && scr_load.program[offset - 1] == OP_End &&
           (offset == 1 || Scr_OpcodeBefore(offset) == OP_End);
}

inline bool Scr_IsScriptCall(int op)
{
    return op >= OP_CallScriptNoArgs && op <= OP_CallScriptMethodPointer;
}

// Where a frame goes on when its callee returns: right after a call.
inline bool Scr_IsReturnPos(uint32_t offset)
{
    return Scr_IsInstructionStart(offset) && Scr_IsScriptCall(Scr_OpcodeBefore(offset));
}

// A waittillmatch's count byte: where its thread waits for a notify.
inline bool Scr_IsMatchCount(uint32_t offset)
{
    return offset > 0 && Scr_IsInstructionStart(offset - 1) && scr_load.program[offset - 1] == OP_WaittillMatch;
}

// Where a saved stack is kept.
enum StackPlace
{
    STACK_TIME_LIST,   // runs at its time
    STACK_NAME_LIST,   // waits for a notify
    STACK_FROZEN,      // its object went while a called function has end-ons
};

// Where a waiting thread goes on. From a time list: after a wait or
// waittillframeend, after a waittill or a matched waittillmatch that a
// notify woke, or after a call whose callee's end-on fired. From a name
// list: after a waittill, or at a waittillmatch's count byte, which the
// notify reads. (A frozen thread has no position of its own.)
bool Scr_IsResumePos(uint32_t offset, StackPlace place)
{
    if (Scr_IsMatchCount(offset))
        return place == STACK_NAME_LIST;
    if (!Scr_IsInstructionStart(offset))
        return false;
    const int op = Scr_OpcodeBefore(offset);
    if (place == STACK_NAME_LIST)
        return op == OP_Waittill;
    return op == OP_Wait || op == OP_WaitTillFrameEnd || op == OP_Waittill || op == OP_WaittillMatch ||
           Scr_IsScriptCall(op);
}

// ---------------------------------------------------------------------------
// Reading into the scratch records.

inline unsigned ReadByte(MemoryFile *file)
{
    uint8_t b = 0;
    MemFile_ReadData(file, 1, &b);
    return b;
}
inline unsigned ReadShort(MemoryFile *file)
{
    uint8_t b[2] = {0, 0};
    MemFile_ReadData(file, 2, b);
    return (unsigned)(b[0] | b[1] << 8);
}
inline uint32_t ReadInt(MemoryFile *file)
{
    return (uint32_t)MemFile_ReadInt(file);
}

unsigned ReadText(MemoryFile *file)
{
    const char *text = MemFile_ReadString(file);
    const size_t length = strlen(text);
    Scr_LoadCheck(length <= SCR_LOAD_MAX_TEXT, "string too long");
    const unsigned offset = (unsigned)scr_load.texts.size();
    scr_load.texts.insert(scr_load.texts.end(), text, text + length + 1);
    return offset;
}

// The rest of a reference whose tag byte was read; the index is checked
// against the object count.
unsigned ReadIndexAfterTag(MemoryFile *file, unsigned tag)
{
    const unsigned code = tag >> 3;
    const unsigned v = code ? Scr_IndexOfCacheCode(code) : ReadShort(file);
    Scr_PushIndexCache(v);
    Scr_LoadCheck(v <= scr_load.count, "object index past the table");
    return v;
}

unsigned ReadRef(MemoryFile *file, unsigned low3)
{
    const unsigned tag = ReadByte(file);
    Scr_LoadCheck((tag & 7) == low3, "bad reference tag");
    return ReadIndexAfterTag(file, tag);
}

uint32_t ReadCodePos(MemoryFile *file)
{
    const int32_t offset = (int32_t)ReadInt(file);
    if (offset < 0)
        return 0;
    Scr_LoadCheck((size_t)offset < scr_load.starts.size(), "code position outside the program");
    return (uint32_t)offset + 1;
}

LoadValue ReadValue(MemoryFile *file, bool inStack);

unsigned ReadStack(MemoryFile *file)
{
    LoadStack s;
    s.count = ReadShort(file);
    Scr_LoadCheck(s.count <= SCR_VM_STACK_SIZE - 2, "saved stack too large");
    s.pos = ReadCodePos(file);
    s.local = ReadRef(file, 0);
    s.time = ReadByte(file);
    s.frames = 0;
    // A stack holds no stack, so its values follow each other here.
    s.firstValue = (unsigned)scr_load.stackValues.size();
    for (unsigned i = 0; i < s.count && !file->hasError; ++i)
    {
        LoadValue v = ReadValue(file, true);
        if (v.type == SCR_TYPE_CODEPOS)
        {
            ++s.frames;
            Scr_LoadCheck(s.frames < SCR_VM_MAX_CALL_FRAMES, "saved stack has too many frames");
            Scr_LoadCheck(v.a && Scr_IsReturnPos(v.a - 1), "return position not after a call");
        }
        scr_load.stackValues.push_back(v);
    }
    scr_load.stacks.push_back(s);
    return (unsigned)scr_load.stacks.size() - 1;
}

LoadValue ReadValue(MemoryFile *file, bool inStack)
{
    const unsigned tag = ReadByte(file);
    LoadValue v{SCR_TYPE_UNDEFINED, 0};
    if (tag & 7)
    {
        Scr_LoadCheck((tag & 7) == 1, "bad value tag");
        v.type = SCR_TYPE_OBJECT;
        v.a = ReadIndexAfterTag(file, tag);
        return v;
    }
    v.type = tag >> 3;
    switch (v.type)
    {
    case SCR_TYPE_UNDEFINED:
        break;
    case SCR_TYPE_PRECODEPOS:
    case SCR_TYPE_DEVELOPER_CODEPOS:
        Scr_LoadCheck(inStack, "frame marker outside a saved stack");
        break;
    case SCR_TYPE_STRING:
    case SCR_TYPE_ISTRING:
        v.a = ReadText(file);
        break;
    case SCR_TYPE_VECTOR:
        v.a = (unsigned)scr_load.floats.size();
        for (int i = 0; i < 3; ++i)
        {
            uint32_t bits = ReadInt(file);
            float f;
            memcpy(&f, &bits, 4);
            scr_load.floats.push_back(f);
        }
        break;
    case SCR_TYPE_FLOAT:
    case SCR_TYPE_INT:
    case SCR_TYPE_ANIMATION:
        v.a = ReadInt(file);
        break;
    case SCR_TYPE_CODEPOS:
        Scr_LoadCheck(inStack, "code position outside a saved stack");
        v.a = ReadCodePos(file);
        break;
    case SCR_TYPE_FUNCTION:
        v.a = ReadCodePos(file);
        // A call through a function value goes where it points: never null,
        // and at a function's start (every function ends with OP_End).
        Scr_LoadCheck(v.a && Scr_IsFunctionStart(v.a - 1), "function value not at a function");
        break;
    case SCR_TYPE_STACK:
        Scr_LoadCheck(!inStack, "saved stack inside a saved stack");
        v.a = ReadStack(file);
        break;
    default:
        Scr_LoadFail("bad value type");
    }
    return v;
}

void ReadChild(MemoryFile *file, bool array, LoadChild &c)
{
    c.value = ReadValue(file, false);
    if (!array)
    {
        unsigned b0 = ReadByte(file), b1 = ReadByte(file), b2 = ReadByte(file);
        c.keyKind = KEY_RAW;
        c.key = b0 | b1 << 8 | b2 << 16;
        return;
    }
    const unsigned tag = ReadByte(file);
    int key = 0;
    switch (tag)
    {
    case 0:
        break;
    case 1:
        key = (int8_t)ReadByte(file);
        break;
    case 2:
        key = (int16_t)ReadShort(file);
        break;
    case 3:
        key = (int32_t)ReadInt(file);
        Scr_LoadCheck(key >= VAR_INT_KEY_MIN && key <= VAR_INT_KEY_MAX, "array key out of range");
        break;
    case 4:
        c.keyKind = KEY_STRING;
        c.key = ReadText(file);
        Scr_LoadCheck(scr_load.texts[c.key] != 0, "empty string key");
        return;
    default:
        Scr_LoadCheck((tag & 7) == 5, "bad array key");
        c.keyKind = KEY_OBJECT;
        c.key = ReadIndexAfterTag(file, tag);
        Scr_LoadCheck(c.key != 0, "object key of no object");
        return;
    }
    c.keyKind = KEY_INT;
    c.key = (uint32_t)key;
}

void ReadObject(MemoryFile *file, LoadObject &o)
{
    const unsigned tag = ReadByte(file);
    o.ref = o.name = o.parent = o.kindData = 0;
    static const unsigned kindOfLow3[6] = {0, SCR_TYPE_THREAD, SCR_TYPE_NOTIFY_THREAD, SCR_TYPE_TIME_THREAD,
                                           SCR_TYPE_CHILD_THREAD, SCR_TYPE_REMOVED_ENTITY};
    const unsigned low3 = tag & 7;
    if (low3)
    {
        Scr_LoadCheck(low3 <= 5, "bad object tag");
        o.kind = kindOfLow3[low3];
        o.ref = ReadIndexAfterTag(file, tag);
    }
    else
    {
        o.kind = tag >> 3;
        Scr_LoadCheck(o.kind == SCR_TYPE_STRUCT || o.kind == SCR_TYPE_ARRAY || o.kind == SCR_TYPE_REMOVED_THREAD ||
                          o.kind == SCR_TYPE_ENTITY,
                      "bad object kind");
    }
    switch (o.kind)
    {
    case SCR_TYPE_NOTIFY_THREAD:
    {
        const unsigned hasName = ReadByte(file);
        Scr_LoadCheck(hasName <= 1, "bad notify name flag");
        if (hasName)
            o.name = ReadText(file) + 1;
        break;
    }
    case SCR_TYPE_TIME_THREAD:
        o.name = ReadInt(file);
        Scr_LoadCheck(o.name <= SCR_TIME_MASK, "bad wait time");
        break;
    case SCR_TYPE_CHILD_THREAD:
        o.parent = ReadRef(file, 0);
        break;
    case SCR_TYPE_ENTITY:
        o.kindData = ReadShort(file);
        o.name = ReadShort(file);
        Scr_LoadCheck(o.name < SCR_CLASS_COUNT, "bad entity class");
        break;
    default:
        break;
    }
    o.childCount = ReadShort(file);
    Scr_LoadCheck(scr_load.children.size() + o.childCount <= VARIABLELIST_CHILD_COUNT, "too many children");
    o.firstChild = (unsigned)scr_load.children.size();
    const bool array = o.kind == SCR_TYPE_ARRAY;
    for (unsigned i = 0; i < o.childCount; ++i)
    {
        LoadChild c{};
        ReadChild(file, array, c);
        scr_load.children.push_back(c);
        if (file->hasError)
            break;
    }
}

// ---------------------------------------------------------------------------
// Checks of the whole state before anything is built.

inline const LoadObject &Obj(unsigned index)
{
    return scr_load.objects[index];
}

inline bool IsThreadKind(unsigned index)
{
    const unsigned k = Obj(index).kind;
    return index && k >= SCR_TYPE_THREAD && k <= SCR_TYPE_CHILD_THREAD;
}

inline bool IsKind(unsigned index, unsigned kind)
{
    return index && Obj(index).kind == kind;
}

void CountRef(unsigned index)
{
    if (index)
        Scr_LoadCheck(++scr_load.refs[index] < SCR_LOAD_MAX_REFS, "too many references to one object");
}

// The instruction a thread resumes after (or, for a match, inside).
uint32_t ResumeOpcode(uint32_t offset)
{
    if (Scr_IsMatchCount(offset))
        return offset - 1;
    return scr_load.previous[offset] - 1;
}

inline bool IsNameOf(const LoadObject &parent, const LoadChild &c, unsigned name)
{
    // Arrays are never notified nor frozen: an element whose int key
    // stands for a reserved name is a plain element.
    return parent.kind != SCR_TYPE_ARRAY && c.keyKind == KEY_RAW && c.key == name;
}

// The local variables of a frame's local object: every child is one
// (named by a variable name), except a frozen thread's own saved stack,
// which the thread gives up before any of its frames runs again.
unsigned FrameLocals(unsigned local, bool frozenHolder)
{
    const LoadObject &o = Obj(local);
    unsigned locals = 0;
    for (unsigned i = 0; i < o.childCount; ++i)
    {
        const LoadChild &c = scr_load.children[o.firstChild + i];
        if (frozenHolder && IsNameOf(o, c, VAR_NAME_ENDON_LIST))
            continue;
        Scr_LoadCheck(c.keyKind == KEY_RAW && c.key < VAR_OBJECT_KEY_BASE, "saved frame holds no variable");
        ++locals;
    }
    return locals;
}

// A frame goes on at pos (program offset + 1; 0 for a frame that never
// resumes) with its locals and its own values on the stack (those above
// the marker of the frame below): the compiled code there must expect
// exactly that many locals, inside one function, and find the values it
// left there. Code that finds fewer takes values from below its frame.
// A caller below its callee still waits for the call's result; a waiter
// at a match keeps the values to match (the count byte after the opcode
// says how many); a waiter that a notify woke has the notify's arguments on
// top, which the code there takes up to its frame's marker.
void CheckFrame(uint32_t pos, unsigned locals, unsigned values, StackPlace place, bool innermost)
{
    if (!pos)
        return;
    const uint32_t op = ResumeOpcode(pos - 1);
    uint32_t start, end;
    Scr_LoadCheck(Scr_FindFunctionBounds(scr_load.inst, op, &start, &end) && pos - 1 < end,
                  "saved position outside a function");
    unsigned compiledLocals = 0;
    int depth = 0;
    Scr_LoadCheck(Scr_GetResumePoint(scr_load.inst, op, &compiledLocals, &depth) && compiledLocals == locals,
                  "saved frame locals do not match its function");
    const unsigned code = scr_load.program[op];
    bool atLeast = false;
    if (!innermost)
        --depth;
    else if (code == OP_WaittillMatch)
        depth += scr_load.program[op + 1];
    else if (code == OP_Waittill && place == STACK_TIME_LIST)
        atLeast = true;
    Scr_LoadCheck(depth >= 0 && (atLeast ? values >= (unsigned)depth : values == (unsigned)depth),
                  "saved frame values do not match its function");
}

// The values of the frame whose values end below `top` (from the marker
// below it, or from the stack's start); *marker is that marker's index, -1
// for none.
unsigned FrameValues(const LoadStack &s, unsigned top, int *marker)
{
    unsigned at = top;
    while (at > 0 && scr_load.stackValues[s.firstValue + at - 1].type != SCR_TYPE_CODEPOS)
        --at;
    *marker = (int)at - 1;
    return top - at;
}

// A caller that named its callee directly called the function that the
// frame above it is in.
void CheckCallee(uint32_t ret, uint32_t inner)
{
    if (!inner)
        return;
    const uint32_t op = ResumeOpcode(ret - 1);
    const unsigned code = scr_load.program[op];
    if (code != OP_CallScriptNoArgs && code != OP_CallScript && code != OP_CallScriptMethod)
        return;
    uint32_t target;
    memcpy(&target, scr_load.program + op + 1, 4);
    const uint32_t callee = target - (uint32_t)(uintptr_t)scr_load.program;
    uint32_t start, end;
    Scr_LoadCheck(Scr_FindFunctionBounds(scr_load.inst, ResumeOpcode(inner - 1), &start, &end) && start == callee,
                  "saved frame is not in the function its caller called");
}

// The saved stack of the thread, kept in the given place. A frozen stack
// has no position and ends with the frame marker of the frozen function:
// an end-on there resumes that function's caller at the marker's return
// position.
void CheckStack(const LoadStack &s, unsigned thread, StackPlace place)
{
    const bool frozen = place == STACK_FROZEN;
    if (frozen)
    {
        Scr_LoadCheck(!s.pos, "frozen thread with a resume position");
        Scr_LoadCheck(s.count && scr_load.stackValues[s.firstValue + s.count - 1].type == SCR_TYPE_CODEPOS,
                      "frozen thread not in a called function");
    }
    Scr_LoadCheck(s.pos || frozen, "waiting thread without a resume position");
    Scr_LoadCheck(!s.pos || Scr_IsResumePos(s.pos - 1, place), "resume position not after a wait");
    Scr_LoadCheck(IsThreadKind(s.local), "saved stack of no thread");
    unsigned local = s.local;
    unsigned locals = FrameLocals(local, frozen && local == thread);
    int marker = -1;
    CheckFrame(s.pos, locals, FrameValues(s, s.count, &marker), place, true);
    uint32_t inner = s.pos;
    for (unsigned f = 0; f < s.frames; ++f)
    {
        Scr_LoadCheck(IsKind(local, SCR_TYPE_CHILD_THREAD), "saved stack frames without their functions");
        local = Obj(local).parent;
        Scr_LoadCheck(IsThreadKind(local), "saved stack frames without their functions");
        const unsigned frameLocals = FrameLocals(local, frozen && local == thread);
        locals += frameLocals;
        // Each frame marker counted is below the frame above it.
        const uint32_t ret = scr_load.stackValues[s.firstValue + (unsigned)marker].a;
        CheckFrame(ret, frameLocals, FrameValues(s, (unsigned)marker, &marker), place, false);
        CheckCallee(ret, inner);
        inner = ret;
    }
    // The outermost frame is the thread's own: a chain of locals deeper
    // than the frames would return into a frame that was never saved.
    Scr_LoadCheck(!IsKind(local, SCR_TYPE_CHILD_THREAD), "saved stack frames without their functions");
    Scr_LoadCheck(local == thread, "saved stack of another thread");
    Scr_LoadCheck(locals < SCR_VM_LOCAL_STACK_SIZE, "saved stack holds too many locals");
    ++scr_load.stacksChecked;
}

void CountValueRefs(const LoadValue &v)
{
    if (v.type == SCR_TYPE_OBJECT)
        CountRef(v.a);
    if (v.type != SCR_TYPE_STACK)
        return;
    const LoadStack &s = scr_load.stacks[v.a];
    CountRef(s.local);
    for (unsigned i = 0; i < s.count; ++i)
        CountValueRefs(scr_load.stackValues[s.firstValue + i]);
}

// A registry's own array: the registry is its only holder, so that no
// script can reach it and nothing else changes it.
void CheckPrivateArray(unsigned index, const char *reason)
{
    Scr_LoadCheck(IsKind(index, SCR_TYPE_ARRAY) && scr_load.refs[index] == 1, reason);
}

// Elements of a time list or a name list (of the owner's notify list):
// keyed by thread objects of the kind that wait under this list's time or
// name, each thread in one list only, each holding a saved stack (a name
// list's end-on entries hold none). The thread layer finds a waiter's list
// again by the thread's name and loops until it is gone from there.
void CheckWaiters(unsigned list, unsigned kind, uint32_t time, const char *name, unsigned owner)
{
    const StackPlace place = name ? STACK_NAME_LIST : STACK_TIME_LIST;
    CheckPrivateArray(list, "thread list is not a list of its own");
    const LoadObject &o = Obj(list);
    for (unsigned i = 0; i < o.childCount; ++i)
    {
        const LoadChild &c = scr_load.children[o.firstChild + i];
        Scr_LoadCheck(c.keyKind == KEY_OBJECT && IsKind(c.key, kind), "thread list entry of no thread");
        const LoadObject &thread = Obj(c.key);
        Scr_LoadCheck(!scr_load.listed[c.key]++, "thread waits in two lists");
        if (name)
        {
            scr_load.waitsOn[c.key] = owner;
            ++scr_load.waiters;
        }
        if (name)
            Scr_LoadCheck(thread.name && !strcmp(&scr_load.texts[thread.name - 1], name), "waiter under another name");
        else
            Scr_LoadCheck(thread.name == time, "waiter under another time");
        if (c.value.type == SCR_TYPE_STACK)
        {
            CheckStack(scr_load.stacks[c.value.a], c.key, place);
            continue;
        }
        Scr_LoadCheck(name && c.value.type == SCR_TYPE_UNDEFINED, "thread list entry without its stack");
    }
}

// Each child of an object has a name of its own: loading finds or makes
// the child by name, so a second one would take the first one's place and
// leave the object with fewer children than the state counts (a frame
// short of its locals).
void CheckNamesUnique(const LoadObject &o)
{
    std::vector<unsigned> &names = scr_load.names;
    names.clear();
    for (unsigned i = 0; i < o.childCount; ++i)
        names.push_back(o.firstChild + i);
    auto less = [](unsigned a, unsigned b) {
        const LoadChild &x = scr_load.children[a], &y = scr_load.children[b];
        if (x.keyKind != y.keyKind)
            return x.keyKind < y.keyKind;
        if (x.keyKind == KEY_STRING)
            return strcmp(&scr_load.texts[x.key], &scr_load.texts[y.key]) < 0;
        return x.key < y.key;
    };
    std::sort(names.begin(), names.end(), less);
    for (size_t i = 1; i < names.size(); ++i)
        Scr_LoadCheck(less(names[i - 1], names[i]), "two children of one name");
}

// Copying a shared array copies every array among its elements, one call
// inside the other, and so does stripping the game variable: arrays whose
// elements lead back to one of them would go on for ever. Copying on write
// keeps a script from making them.
void CheckArraysEnd()
{
    // Index 0 is no object; only arrays lead on to other arrays.
    auto isArray = [](int i) { return i > 0 && IsKind((unsigned)i, SCR_TYPE_ARRAY); };
    auto childCount = [&](int i) { return isArray(i) ? (int)Obj((unsigned)i).childCount : 0; };
    auto childAt = [&](int i, int k) {
        const LoadChild &c = scr_load.children[Obj((unsigned)i).firstChild + (unsigned)k];
        return c.value.type == SCR_TYPE_OBJECT && isArray((int)c.value.a) ? (int)c.value.a : -1;
    };
    Scr_LoadCheck(Com_FindLoop((int)scr_load.count + 1, childCount, childAt) < 0, "array holds itself");
}

void Scr_CheckState()
{
    const unsigned n = scr_load.count;
    scr_load.refs.assign(n + 1, 0);
    scr_load.listed.assign(n + 1, 0);
    scr_load.waitsOn.assign(n + 1, 0);
    scr_load.paused.assign(n + 1, 0);
    scr_load.waiters = 0;
    scr_load.stacksChecked = 0;
    unsigned stacks = 0;
    for (unsigned i = 1; i <= n; ++i)
    {
        const LoadObject &o = Obj(i);
        CheckNamesUnique(o);
        CountRef(o.ref);
        CountRef(o.parent);
        for (unsigned k = 0; k < o.childCount; ++k)
        {
            const LoadChild &c = scr_load.children[o.firstChild + k];
            if (c.keyKind == KEY_OBJECT)
                CountRef(c.key);
            CountValueRefs(c.value);
        }
    }
    CountValueRefs(scr_load.game);
    for (unsigned r : scr_load.roots)
        CountRef(r);

    for (unsigned i = 1; i <= n; ++i)
    {
        const LoadObject &o = Obj(i);
        if (o.kind >= SCR_TYPE_THREAD && o.kind <= SCR_TYPE_CHILD_THREAD)
            Scr_LoadCheck(o.ref != 0, "thread of no object");
        if (o.kind == SCR_TYPE_CHILD_THREAD)
        {
            // The chain up to the thread ends: no loop.
            unsigned p = o.parent, steps = 0;
            while (IsKind(p, SCR_TYPE_CHILD_THREAD) && steps++ <= n)
                p = Obj(p).parent;
            Scr_LoadCheck(IsThreadKind(p) && steps <= n, "child thread of no thread");
        }
        if (o.kind == SCR_TYPE_REMOVED_ENTITY)
            Scr_LoadCheck(!o.ref || IsKind(o.ref, SCR_TYPE_REMOVED_ENTITY), "removed entity queue broken");
        if (o.kind == SCR_TYPE_ENTITY)
            Scr_LoadCheck(IsKind(scr_load.roots[ROOT_CLASS0 + o.name], SCR_TYPE_ARRAY), "entity of no class array");
        for (unsigned k = 0; k < o.childCount; ++k)
        {
            const LoadChild &c = scr_load.children[o.firstChild + k];
            if (c.value.type == SCR_TYPE_STACK)
                ++stacks;
            // A frozen thread (one waiting for a notify under no name) keeps
            // its saved stack here, and the thread layer takes what a frozen
            // thread holds here for one; under any other thread it would be
            // taken for a local.
            if (IsThreadKind(i) && IsNameOf(o, c, VAR_NAME_ENDON_LIST))
            {
                Scr_LoadCheck(o.kind == SCR_TYPE_NOTIFY_THREAD && !o.name, "frozen stack of a thread that is not frozen");
                Scr_LoadCheck(c.value.type == SCR_TYPE_STACK, "frozen thread without its stack");
                CheckStack(scr_load.stacks[c.value.a], i, STACK_FROZEN);
            }
            // The time table names its lists by wake times, which take every
            // 24-bit value: it is never notified.
            if (IsNameOf(o, c, VAR_NAME_NOTIFY_LIST) && i != scr_load.roots[ROOT_TIME])
            {
                Scr_LoadCheck(c.value.type == SCR_TYPE_OBJECT, "notify list is not an array");
                CheckPrivateArray(c.value.a, "notify list is not a list of its own");
                const LoadObject &names = Obj(c.value.a);
                for (unsigned j = 0; j < names.childCount; ++j)
                {
                    const LoadChild &nc = scr_load.children[names.firstChild + j];
                    Scr_LoadCheck(nc.keyKind == KEY_STRING && nc.value.type == SCR_TYPE_OBJECT,
                                  "notify list entry is not a name list");
                    CheckWaiters(nc.value.a, SCR_TYPE_NOTIFY_THREAD, 0, &scr_load.texts[nc.key], i);
                }
            }
        }
    }
    Scr_LoadCheck(scr_load.game.type != SCR_TYPE_STACK, "saved stack outside the thread lists");

    const unsigned *roots = scr_load.roots;
    Scr_LoadCheck(IsKind(roots[ROOT_LEVEL], SCR_TYPE_STRUCT), "level is not a structure");
    Scr_LoadCheck(IsKind(roots[ROOT_ANIM], SCR_TYPE_STRUCT), "anim is not a structure");
    Scr_LoadCheck(IsKind(roots[ROOT_TIME], SCR_TYPE_STRUCT), "time table is not a structure");
    Scr_LoadCheck(IsKind(roots[ROOT_PAUSE], SCR_TYPE_ARRAY), "pause table is not an array");
    for (unsigned c = 0; c < SCR_CLASS_COUNT; ++c)
        Scr_LoadCheck(!roots[ROOT_CLASS0 + c] || IsKind(roots[ROOT_CLASS0 + c], SCR_TYPE_ARRAY),
                      "entity class table is not an array");
    unsigned queued = roots[ROOT_FREE_ENT], steps = 0;
    while (queued && steps++ <= n)
    {
        Scr_LoadCheck(IsKind(queued, SCR_TYPE_REMOVED_ENTITY), "removed entity queue broken");
        queued = Obj(queued).ref;
    }
    Scr_LoadCheck(!queued, "removed entity queue loops");
    CheckArraysEnd();

    const LoadObject &times = Obj(roots[ROOT_TIME]);
    for (unsigned i = 0; i < times.childCount; ++i)
    {
        const LoadChild &c = scr_load.children[times.firstChild + i];
        Scr_LoadCheck(c.value.type == SCR_TYPE_OBJECT, "time list is not an array");
        Scr_LoadCheck(c.keyKind == KEY_RAW, "time list without its time");
        CheckWaiters(c.value.a, SCR_TYPE_TIME_THREAD, c.key, nullptr, 0);
    }
    const LoadObject &pause = Obj(roots[ROOT_PAUSE]);
    unsigned pausedCount = 0;
    for (unsigned i = 0; i < pause.childCount; ++i)
    {
        const LoadChild &c = scr_load.children[pause.firstChild + i];
        Scr_LoadCheck(c.keyKind == KEY_OBJECT && c.value.type == SCR_TYPE_OBJECT, "pause table entry is not an array");
        CheckPrivateArray(c.value.a, "pause table entry is not a list of its own");
        const LoadObject &paused = Obj(c.value.a);
        for (unsigned j = 0; j < paused.childCount; ++j)
        {
            const LoadChild &e = scr_load.children[paused.firstChild + j];
            Scr_LoadCheck(e.keyKind == KEY_OBJECT && IsThreadKind(e.key) && e.value.type == SCR_TYPE_OBJECT,
                          "pause table entry of no thread");
            // pause[self][thread] names the object whose name list holds
            // the thread, filed under the thread's own self (a waiter's
            // object, an end-on's maker): the thread layer takes a waiter
            // off both together, and a cancel that finds the list by one
            // and the thread by the other would never empty either.
            Scr_LoadCheck(Obj(e.key).ref == c.key, "pause table entry under another thread");
            Scr_LoadCheck(scr_load.waitsOn[e.key] == e.value.a && !scr_load.paused[e.key]++,
                          "pause table entry of a thread that does not wait there");
            ++pausedCount;
        }
    }
    Scr_LoadCheck(pausedCount == scr_load.waiters, "waiting thread missing from the pause table");
    // Every saved stack was met once in a time list, a name list or a
    // frozen thread: one anywhere else would never run nor be freed.
    Scr_LoadCheck(scr_load.stacksChecked == stacks, "saved stack outside the thread lists");
}

// ---------------------------------------------------------------------------
// Building the checked state.

inline unsigned ObjectOf(int inst, unsigned index)
{
    return index ? scr_saveTables[inst].objectOfIndex[index] : 0;
}

// A reference read from the state: the object gains one reference.
inline unsigned TakeRef(int inst, unsigned index)
{
    const unsigned object = ObjectOf(inst, index);
    if (object)
        Scr_AddRefToObject(inst, object);
    return object;
}

inline uint32_t CodePosOf(int inst, uint32_t pos)
{
    return pos ? (uint32_t)(uintptr_t)(Scr_GetProgramStart(inst) + (pos - 1)) : 0;
}

ScrStackValue BuildValue(int inst, const LoadValue &v);

uint32_t BuildStack(int inst, const LoadStack &s)
{
    const unsigned size = s.count * SCR_STACK_VALUE_SIZE + SCR_STACK_HEADER;
    uint8_t *block = static_cast<uint8_t *>(MT_AllocBlock((int)size, inst));
    const uint32_t pos = CodePosOf(inst, s.pos);
    const uint16_t count = (uint16_t)s.count, blockSize = (uint16_t)size;
    const uint16_t local = (uint16_t)TakeRef(inst, s.local);
    memcpy(block + SCR_STACK_POS, &pos, 4);
    memcpy(block + SCR_STACK_COUNT, &count, 2);
    memcpy(block + SCR_STACK_SIZE, &blockSize, 2);
    memcpy(block + SCR_STACK_LOCAL, &local, 2);
    block[SCR_STACK_TIME] = (uint8_t)s.time;
    for (unsigned i = 0; i < s.count; ++i)
    {
        ScrStackValue v = BuildValue(inst, scr_load.stackValues[s.firstValue + i]);
        uint8_t *p = block + SCR_STACK_HEADER + SCR_STACK_VALUE_SIZE * i;
        p[0] = (uint8_t)v.type;
        memcpy(p + 1, &v.value, 4);
    }
    return (uint32_t)(uintptr_t)block;
}

ScrStackValue BuildValue(int inst, const LoadValue &v)
{
    ScrStackValue out{0, v.type};
    switch (v.type)
    {
    case SCR_TYPE_OBJECT:
        out.value = TakeRef(inst, v.a);
        if (!out.value)
            out.type = SCR_TYPE_UNDEFINED;
        break;
    case SCR_TYPE_STRING:
    case SCR_TYPE_ISTRING:
        out.value = Scr_InternString(&scr_load.texts[v.a], inst, 0);
        break;
    case SCR_TYPE_VECTOR:
    {
        float *vec = Scr_AllocVector(inst);
        memcpy(vec, &scr_load.floats[v.a], sizeof(float) * 3);
        out.value = (uint32_t)(uintptr_t)vec;
        break;
    }
    case SCR_TYPE_CODEPOS:
    case SCR_TYPE_FUNCTION:
        out.value = CodePosOf(inst, v.a);
        break;
    case SCR_TYPE_STACK:
        out.value = BuildStack(inst, scr_load.stacks[v.a]);
        break;
    default:
        out.value = v.a;
        break;
    }
    return out;
}

void BuildKind(int inst, unsigned index)
{
    const LoadObject &lo = Obj(index);
    const unsigned object = ObjectOf(inst, index);
    ScrVariable *o = Scr_ObjectEntry(inst, object);
    unsigned name = 0;
    switch (lo.kind)
    {
    case SCR_TYPE_NOTIFY_THREAD:
        name = lo.name ? Scr_InternString(&scr_load.texts[lo.name - 1], inst, 0) : 0;
        break;
    case SCR_TYPE_TIME_THREAD:
    case SCR_TYPE_ENTITY:
        name = lo.name;
        break;
    case SCR_TYPE_CHILD_THREAD:
        name = TakeRef(inst, lo.parent);
        break;
    default:
        break;
    }
    o->typeWord = (o->typeWord & (uint32_t)VAR_STAT_MASK) | lo.kind | (uint32_t)name << VAR_NAME_SHIFT;
    o->u.o.kindData = (uint16_t)(lo.kind == SCR_TYPE_ENTITY ? lo.kindData : TakeRef(inst, lo.ref));
}

void BuildChildren(int inst, unsigned index)
{
    const LoadObject &lo = Obj(index);
    const unsigned object = ObjectOf(inst, index);
    for (unsigned i = 0; i < lo.childCount; ++i)
    {
        const LoadChild &c = scr_load.children[lo.firstChild + i];
        const ScrStackValue value = BuildValue(inst, c.value);
        unsigned name = c.key;
        if (c.keyKind == KEY_INT)
            name = Scr_IntKeyName((int)c.key);
        else if (c.keyKind == KEY_STRING)
            name = Scr_InternString(&scr_load.texts[c.key], inst, 0);
        else if (c.keyKind == KEY_OBJECT)
            name = VAR_OBJECT_KEY_BASE + TakeRef(inst, c.key);
        const unsigned record = Scr_GetVariable(inst, object, name);
        // The element took its own reference on the key.
        if (c.keyKind == KEY_STRING)
            Scr_ReleaseString((ScrStringId)name, inst);
        else if (c.keyKind == KEY_OBJECT)
            Scr_ReleaseObject(name - VAR_OBJECT_KEY_BASE, inst);
        Scr_SetVariableValue(inst, value, record);
    }
}
} // namespace

void Scr_LoadState(MemoryFile *file, int inst)
{
    LoadScratch &s = scr_load;
    s.objects.clear();
    s.children.clear();
    s.stackValues.clear();
    s.stacks.clear();
    s.floats.clear();
    s.texts.clear();
    s.program = Scr_GetProgramStart(inst);
    s.inst = inst;
    Scr_FindInstructionStarts(Scr_GetProgramStart(inst), Scr_GetProgramEnd(inst), s.starts, s.previous);
    Scr_ResetIndexCache();

    s.time = ReadInt(file) & SCR_TIME_MASK;
    s.count = ReadShort(file);
    Scr_LoadCheck(!file->hasError, "cut short");
    Scr_LoadCheck(s.count <= SCR_SAVE_MAX_OBJECTS && Scr_HasFreeObjects(inst, (int)s.count), "too many objects");
    s.objects.resize(s.count + 1);
    for (unsigned i = 1; i <= s.count; ++i)
    {
        ReadObject(file, s.objects[i]);
        Scr_LoadCheck(!file->hasError, "cut short");
    }
    s.game = ReadValue(file, false);
    for (unsigned &r : s.roots)
        r = ReadRef(file, 0);
    Scr_LoadCheck(!file->hasError, "cut short");
    Scr_LoadCheck(Scr_HasFreeChildren(inst, (int)s.children.size() + 1), "too many children");
    Scr_CheckState();

    // Nothing below can fail on the state's account.
    ScrSaveTables &t = scr_saveTables[inst];
    memset(t.indexOfObject, 0, sizeof(t.indexOfObject));
    memset(t.objectOfIndex, 0, sizeof(t.objectOfIndex));
    t.count = s.count;
    t.processed = s.count;
    ScrVarPub &pub = scr_varPub[inst];
    pub.time = s.time;
    Scr_ResetVm(inst);
    for (unsigned i = 1; i <= s.count; ++i)
    {
        const unsigned object = Scr_AllocStruct(inst);
        t.objectOfIndex[i] = (uint16_t)object;
        t.indexOfObject[object] = (uint16_t)i;
    }
    for (unsigned i = 1; i <= s.count; ++i)
        BuildKind(inst, i);
    for (unsigned i = 1; i <= s.count; ++i)
        BuildChildren(inst, i);
    pub.gameId = (uint16_t)Scr_AllocChildVariable(inst);
    Scr_SetVariableValue(inst, BuildValue(inst, s.game), pub.gameId);
    pub.levelId = (uint16_t)TakeRef(inst, s.roots[ROOT_LEVEL]);
    pub.animId = (uint16_t)TakeRef(inst, s.roots[ROOT_ANIM]);
    pub.timeArrayId = (uint16_t)TakeRef(inst, s.roots[ROOT_TIME]);
    pub.pauseArrayId = (uint16_t)TakeRef(inst, s.roots[ROOT_PAUSE]);
    pub.freeEntList = (uint16_t)TakeRef(inst, s.roots[ROOT_FREE_ENT]);
    // The level's scripts made the class arrays before the save was read;
    // the saved ones replace them.
    for (unsigned c = 0; c < SCR_CLASS_COUNT; ++c)
    {
        const unsigned old = pub.classes[c].entArrayId;
        pub.classes[c].entArrayId = (uint16_t)TakeRef(inst, s.roots[ROOT_CLASS0 + c]);
        if (old)
            Scr_ReleaseObject(old, inst);
    }
}

void Scr_LoadFinish(int inst)
{
    const ScrSaveTables &t = scr_saveTables[inst];
    for (unsigned i = 1; i <= t.count; ++i)
        Scr_ReleaseObject(t.objectOfIndex[i], inst);
}
