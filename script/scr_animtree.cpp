// Animation trees for scripts. While scripts compile, every "%name" that a
// file writes after its "#using_animtree" leaves a 32-bit placeholder in the
// code, threaded into a pending list per (tree, animation name). After the
// load each used tree file "animtrees/<name>.atr" is parsed into a hierarchy
// of blocks, animations no script names are left out unless a block asks to
// keep them, the rest is numbered into an animation list of the animation
// system, and every placeholder receives (tree slot << 16) | index.
#include "script/scr_compiler_local.h"

#include <stdio.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "database/database.h"
#include "server/server.h"

namespace
{
enum
{
    SCR_ANIM_USER_SETS = 2,
    SCR_ANIM_MAX_TREES = 127,   // slots 1..127 of a user set
    SCR_ANIM_NAME_SIZE = 256,
    SCR_ANIM_FLAGS_NAME = VAR_INT_KEY_BIAS,   // the array key of the integer 0
    SCR_ANIM_TREE_REFS = 0,                   // tree object child: the reference table
    SCR_ANIM_TREE_LIST = 1,                   // tree object child: the built list
};

enum
{
    ANIM_PROP_LOOPSYNC = 0x01,
    ANIM_PROP_NONLOOPSYNC = 0x02,
    ANIM_PROP_COMPLETE = 0x08,
    ANIM_PROP_ADDITIVE = 0x10,
    ANIM_PROP_FORCELOAD = 0x28,   // 0x20 and the "complete" bit
    ANIM_PROP_FORCE = 0x20,
};

struct ScrAnimTreeSlot
{
    unsigned treeObject;   // while loading
    XAnim *anims;          // once built (null: the tree was never referenced)
    char name[SCR_ANIM_NAME_SIZE];
};

struct ScrAnimUserSet
{
    ScrAnimTreeSlot slots[SCR_ANIM_MAX_TREES + 1];
    int count;
};

struct ScrAnimTreeState
{
    bool loading;
    unsigned treeTable;   // array: canonical tree name -> tree object
    ScrAnimUserSet sets[SCR_ANIM_USER_SETS];
    unsigned currentTable;   // the reference table of the file's "#using_animtree"
    int currentSlot;
    unsigned nodeRoot;   // while a tree is built
    int builtSet;        // the user set whose trees script values name
    // The trees the last load built, for a load told that the memory they
    // lie in lives on (a quick restart keeps the level's memory): it takes a
    // list of the same name and entries from them instead of a copy.
    bool reuseNext;   // asked for the next load
    bool reuseLast;   // this load's
    ScrAnimUserSet lastSets[SCR_ANIM_USER_SETS];
};
ScrAnimTreeState scr_anim[SCRIPTINSTANCE_COUNT];

struct ScrAnimParse
{
    int inst;
    const char *start;
    const char *pos;   // null once the text ended
    int length;
    unsigned table;    // the tree's reference table
    bool keepAll;
    int depth;         // blocks open
};

// Blocks nest at most this deep: every walk over a tree recurses once per
// level, and a damaged file must not run the stack out.
const int SCR_ANIM_MAX_DEPTH = 64;

const char *(*scr_animTreeFileHook)(const char *path, int *length);

bool Scr_IsAnimIdentifier(const char *text)
{
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(text[0]))
        return false;
    for (const char *s = text + 1; *s; ++s)
    {
        if (!alpha(*s) && !(*s >= '0' && *s <= '9'))
            return false;
    }
    return true;
}

inline ScrStackValue Scr_Peek(int inst, unsigned record)
{
    const ScrVariable *v = Scr_ChildEntry(inst, record);
    return ScrStackValue{v->u.value, Scr_EntryType(v)};
}

unsigned Scr_FirstChildRecord(int inst, unsigned object)
{
    return Scr_ObjectEntry(inst, object)->nextSibling;
}

unsigned Scr_NextChildRecord(int inst, unsigned record)
{
    unsigned next = Scr_ChildEntry(inst, record)->nextSibling;
    return next ? Scr_RecordOfId(inst, next) : 0;
}

// Entries of a node are the children named by a string (animation names);
// the block flags sit under an integer key.
bool Scr_IsAnimEntry(int inst, unsigned record)
{
    return Scr_GetVariableName(inst, record) < VAR_OBJECT_KEY_BASE;
}

[[noreturn]] void Scr_AnimTreeError(ScrAnimParse &p, const char *message)
{
    const int offset = p.pos ? (int)(p.pos - p.start) : p.length;
    Com_EndParseSession();
    Scr_CompileError(p.inst, offset, "%s", message);
    // Reached only while compile errors are merely recorded.
    Com_Error(ERR_SCRIPT_COMPILE, ERR_LITERAL_MARKER "%s", message);
}

unsigned Scr_AnimPropertyFlags(const char *word)
{
    static const struct
    {
        const char *word;
        unsigned flags;
    } table[] = {
        {"loopsync", ANIM_PROP_LOOPSYNC}, {"nonloopsync", ANIM_PROP_NONLOOPSYNC}, {"complete", ANIM_PROP_COMPLETE},
        {"additive", ANIM_PROP_ADDITIVE}, {"forceload", ANIM_PROP_FORCELOAD},
    };
    for (const auto &row : table)
    {
        if (!strcmp(word, row.word))
            return row.flags;
    }
    return 0;
}

void Scr_AddVoidLeaf(int inst, unsigned node, bool loop)
{
    ScrStringId name = Scr_InternString(loop ? "void_loop" : "void", inst, 0);
    Scr_NewChildVariableAtEnd(name, inst, node, Scr_ChildBucket(node, name));
    Scr_ReleaseString(name, inst);
}

// The entries of one node, up to its "}" (a block) or the end of the text
// (the root). complete: the node's leaves are all kept.
void Scr_AnimTreeParseNode(ScrAnimParse &p, unsigned node, bool complete, bool root)
{
    const int inst = p.inst;
    for (;;)
    {
        const char *token = Com_Parse(&p.pos);
        if (!token[0])
        {
            if (!root)
                Scr_AnimTreeError(p, "unexpected end of file");
            if (!Scr_FirstChildRecord(inst, node))
                Scr_AddVoidLeaf(inst, node, false);
            return;
        }
        if (!strcmp(token, "}"))
        {
            if (root)
                Scr_AnimTreeError(p, "bad token");
            if (Com_ParseOnLine(&p.pos)[0])
                Scr_AnimTreeError(p, "token not allowed after '}'");
            return;
        }
        if (!strcmp(token, "{"))
            Scr_AnimTreeError(p, "no animation specified for this block");
        if (!Scr_IsAnimIdentifier(token))
            Scr_AnimTreeError(p, "bad token");

        ScrStringId name = Scr_InternLowercaseStringOfLength(inst, token, 0, (int)strlen(token) + 1);
        if (Scr_FindVariable(node, name, inst))
        {
            Scr_ReleaseString(name, inst);
            Scr_AnimTreeError(p, "duplicate animation");
        }
        // The node's key holds its own reference from here on.
        unsigned entry = Scr_RecordOfId(inst, Scr_NewChildVariableAtEnd(name, inst, node, Scr_ChildBucket(node, name)));
        Scr_ReleaseString(name, inst);

        unsigned flags = 0;
        bool block = false;
        const char *next = Com_ParseOnLine(&p.pos);
        if (!next[0])
        {
            block = !strcmp(Com_Parse(&p.pos), "{");
            if (!block)
                Com_UngetToken();
        }
        else if (!strcmp(next, ":"))
        {
            for (;;)
            {
                const char *word = Com_ParseOnLine(&p.pos);
                if (!word[0])
                    break;
                unsigned f = Scr_AnimPropertyFlags(word);
                if (!f)
                    Scr_AnimTreeError(p, "unknown anim property");
                flags |= f;
            }
            if (strcmp(Com_Parse(&p.pos), "{"))
                Scr_AnimTreeError(p, "properties cannot be applied to primitive animations");
            block = true;
        }
        else if (Scr_IsAnimIdentifier(next))
        {
            Scr_AnimTreeError(p, "FIXME: aliases not yet implemented");
        }
        else
        {
            Scr_AnimTreeError(p, "bad token");
        }

        const bool referenced = Scr_FindVariable(p.table, name, inst) != 0;
        if (!block)
        {
            // A leaf no script names goes again, unless everything is kept.
            if (!referenced && !complete && !p.keepAll)
                Scr_RemoveVariable(name, inst, node);
            continue;
        }
        if (Com_ParseOnLine(&p.pos)[0])
            Scr_AnimTreeError(p, "token not allowed after '{'");
        const bool kept = referenced || complete || p.keepAll;
        const bool childComplete =
            complete || (flags & ANIM_PROP_FORCE) || ((flags & ANIM_PROP_COMPLETE) && kept);
        if (p.depth >= SCR_ANIM_MAX_DEPTH)
            Scr_AnimTreeError(p, "anim tree blocks nested too deeply");
        unsigned child = Scr_AllocArray(inst);
        Scr_SetVariableValue(inst, ScrStackValue{child, SCR_TYPE_OBJECT}, entry);
        ++p.depth;
        Scr_AnimTreeParseNode(p, child, childComplete, false);
        --p.depth;
        if (!Scr_FirstChildRecord(inst, child) && kept)
            Scr_AddVoidLeaf(inst, child, (flags & ANIM_PROP_LOOPSYNC) != 0);
        if (Scr_FirstChildRecord(inst, child))
            Scr_SetVariableValue(inst, ScrStackValue{flags, SCR_TYPE_INT},
                                 Scr_GetVariable(inst, child, SCR_ANIM_FLAGS_NAME));
        else
            Scr_RemoveVariable(name, inst, node);
    }
}

// The tree file's text, or null when there is none. The text is copied into
// the high temporary memory (released after the parse, or by the error
// clean-up when the parse raises) so that an error report can still show
// the line; without a hunk it is parsed where it was read.
const char *Scr_ReadAnimTreeText(const char *path, int *length, void **fileBuffer)
{
    *fileBuffer = nullptr;
    const char *text;
    if (scr_animTreeFileHook)
    {
        text = scr_animTreeFileHook(path, length);
        if (!text)
            return nullptr;
    }
    else if (Dvar_GetBool("useFastFile"))
    {
        RawFile *raw = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, path, false).rawfile;
        if (!raw || !raw->buffer)
            return nullptr;
        *length = raw->len;
        text = raw->buffer;
    }
    else
    {
        *length = FS_ReadFile(path, fileBuffer);
        if (*length < 0)
            return nullptr;
        text = static_cast<const char *>(*fileBuffer);
    }
    const HunkMemory *hunk = Hunk_GetMemory();
    if (!hunk || !hunk->base)
        return text;
    char *copy = static_cast<char *>(Hunk_AllocateTempMemoryHigh(*length + 1));
    memcpy(copy, text, (size_t)*length);
    copy[*length] = 0;
    if (*fileBuffer)
        FS_FreeFile(*fileBuffer);
    *fileBuffer = nullptr;
    return copy;
}

// A running server names the trees it loads in the config strings that
// clients read, each once, in the first free of the 16 slots.
void Scr_PublishAnimTreeName(const char *name)
{
    char current[SV_CONFIGSTRING_SIZE];
    int free = 0;
    for (int index = CS_ANIMTREE_FIRST; index <= CS_ANIMTREE_LAST; ++index)
    {
        SV_GetConfigstring(index, current, (int)sizeof(current));
        if (!current[0])
        {
            if (!free)
                free = index;
        }
        else if (!I_stricmp(current, name))
        {
            return;
        }
    }
    if (!free)
        return;
    ConfigStringBundleEntry entry = {free, name};
    SV_SetConfigstringBundle(&entry, 1);
}

bool Scr_LoadAnimTreeFile(const char *name, int inst, unsigned root, unsigned table)
{
    if (Dvar_GetBool("sv_running"))
        Scr_PublishAnimTreeName(name);
    char path[SCR_ANIM_NAME_SIZE + 16];
    snprintf(path, sizeof(path), "animtrees/%s.atr", name);
    int length = 0;
    void *fileBuffer;
    const char *text = Scr_ReadAnimTreeText(path, &length, &fileBuffer);
    if (!text)
        return false;
    Scr_SetCompileSource(inst, path, text, length);
    Com_BeginParseSession("Scr_AnimTreeParse");
    Com_SetParseSpaceDelimited(0);
    ScrAnimParse p = {inst, text, text, length, table, inst == SCRIPTINSTANCE_SERVER && com_animCheck, 0};
    Scr_AnimTreeParseNode(p, root, false, true);
    Com_EndParseSession();
    Scr_SetCompileSource(inst, nullptr, nullptr, 0);
    if (fileBuffer)
        FS_FreeFile(fileBuffer);
    else
        Hunk_ClearTempMemoryHigh();
    return Scr_FirstChildRecord(inst, root) != 0;
}

int Scr_CountAnimations(int inst, unsigned node)
{
    int count = 0;
    for (unsigned r = Scr_FirstChildRecord(inst, node); r; r = Scr_NextChildRecord(inst, r))
    {
        if (!Scr_IsAnimEntry(inst, r))
            continue;
        ScrStackValue v = Scr_Peek(inst, r);
        count += v.type == SCR_TYPE_OBJECT ? Scr_CountAnimations(inst, v.value) : 1;
    }
    return count ? count + 1 : 0;
}

void Scr_LoadLeafAnimations(int inst, unsigned node, XAnimAllocFn alloc)
{
    for (unsigned r = Scr_FirstChildRecord(inst, node); r; r = Scr_NextChildRecord(inst, r))
    {
        if (!Scr_IsAnimEntry(inst, r))
            continue;
        ScrStackValue v = Scr_Peek(inst, r);
        if (v.type == SCR_TYPE_OBJECT)
            Scr_LoadLeafAnimations(inst, v.value, alloc);
        else
            XAnimFindData(Scr_StringFromId((ScrStringId)Scr_GetVariableName(inst, r), inst), alloc);
    }
}

void Scr_WritePlaceholder(uint32_t address, uint32_t value)
{
    memcpy(reinterpret_cast<void *>((uintptr_t)address), &value, sizeof(value));
}

uint32_t Scr_ReadPlaceholder(uint32_t address)
{
    uint32_t value;
    memcpy(&value, reinterpret_cast<const void *>((uintptr_t)address), sizeof(value));
    return value;
}

void Scr_ResolveAnimReferences(int inst, unsigned table, unsigned name, unsigned index, const char *treeName,
                               int slot)
{
    unsigned record = Scr_FindVariable(table, name, inst);
    if (!record)
        return;
    uint32_t p = Scr_Peek(inst, record).value;
    if (!p)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "duplicate animation '%s' in 'animtrees/%s.atr'",
                  Scr_StringFromId((ScrStringId)name, inst), treeName);
    const uint32_t value = (uint32_t)slot << 16 | index;
    while (p)
    {
        uint32_t next = Scr_ReadPlaceholder(p);
        Scr_WritePlaceholder(p, value);
        p = next;
    }
    Scr_SetVariableValue(inst, ScrStackValue{0, SCR_TYPE_INT}, record);
}

struct ScrAnimNumbering
{
    int inst;
    XAnim *anims;
    unsigned table;
    const char *treeName;
    int slot;
    bool checksum;
};

unsigned Scr_CreateAnimNodes(ScrAnimNumbering &n, unsigned node, unsigned index, const char *name,
                             unsigned firstChild, unsigned flags)
{
    const int inst = n.inst;
    uint32_t &h = scr_checksum[inst];
    unsigned childCount = 0;
    for (unsigned r = Scr_FirstChildRecord(inst, node); r; r = Scr_NextChildRecord(inst, r))
        childCount += Scr_IsAnimEntry(inst, r);
    if (n.checksum)
        h = (((h * 31 + index) * 31 + firstChild) * 31 + childCount) * 31 + (flags & 0xFFFF);
    XAnimBlend(n.anims, index, name, firstChild, childCount, flags);
    unsigned nextFree = firstChild + childCount;
    unsigned b = firstChild;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (unsigned r = Scr_FirstChildRecord(inst, node); r; r = Scr_NextChildRecord(inst, r))
        {
            if (!Scr_IsAnimEntry(inst, r))
                continue;
            const unsigned childName = Scr_GetVariableName(inst, r);
            const char *text = Scr_StringFromId((ScrStringId)childName, inst);
            ScrStackValue v = Scr_Peek(inst, r);
            if (v.type != SCR_TYPE_OBJECT)
            {
                if (pass)
                    continue;
                if (n.checksum)
                    h = h * 31 + b;
                XAnimCreate(n.anims, text, b);
            }
            else
            {
                unsigned flagsRecord = Scr_FindVariable(v.value, SCR_ANIM_FLAGS_NAME, inst);
                unsigned childFlags = flagsRecord ? Scr_Peek(inst, flagsRecord).value : 0;
                if (((childFlags & ANIM_PROP_ADDITIVE) != 0) != (pass == 1))
                    continue;
                nextFree = Scr_CreateAnimNodes(n, v.value, b, text, nextFree, childFlags);
            }
            Scr_ResolveAnimReferences(inst, n.table, childName, b, n.treeName, n.slot);
            ++b;
        }
    }
    return nextFree;
}

// A compile error blamed on compiled code. The file that held the code is no
// longer at hand, so the report carries the message alone; the code
// position's source line is looked up once source positions are kept for
// the whole load.
void Scr_ReportUndefinedAnims(int inst, unsigned table, const char *treeName)
{
    for (unsigned r = Scr_FirstChildRecord(inst, table); r; r = Scr_NextChildRecord(inst, r))
    {
        uint32_t first = Scr_Peek(inst, r).value;
        if (!first)
            continue;
        char message[1400];
        snprintf(message, sizeof(message), "animation '%s' not defined in anim tree '%s'",
                 Scr_StringFromId((ScrStringId)Scr_GetVariableName(inst, r), inst), treeName);
        const uint8_t *code = reinterpret_cast<const uint8_t *>((uintptr_t)first);
        if (scr_compile[inst].program && code >= Scr_GetProgramStart(inst) && code < Scr_GetProgramEnd(inst))
            Scr_CompileErrorAtCode(inst, code, "%s", message);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", message);
    }
}

bool Scr_SameAnimEntries(const XAnim *a, const XAnim *b)
{
    if (a->size != b->size)
        return false;
    for (int i = 0; i < a->size; ++i)
    {
        const XAnimEntry &x = a->entries[i];
        const XAnimEntry &y = b->entries[i];
        if (x.isAnim != y.isAnim || x.numChildren != y.numChildren || x.parent != y.parent ||
            memcmp(&x.u, &y.u, sizeof(x.u)))
            return false;
    }
    return true;
}

// The list of the name that the last load built in the user set when it has
// the entries of the one just built, else null.
XAnim *Scr_FindLastAnimTree(const ScrAnimTreeState &st, int set, const char *name, const XAnim *built)
{
    if (!st.reuseLast)
        return nullptr;
    const ScrAnimUserSet &last = st.lastSets[set];
    for (int slot = 1; slot <= last.count; ++slot)
    {
        XAnim *anims = last.slots[slot].anims;
        if (anims && !strcmp(last.slots[slot].name, name))
            return Scr_SameAnimEntries(anims, built) ? anims : nullptr;
    }
    return nullptr;
}

void Scr_CreateAnimTree(int set, int inst, int slot, XAnimAllocFn alloc, bool checksum)
{
    ScrAnimTreeState &st = scr_anim[inst];
    ScrAnimTreeSlot &s = st.sets[set].slots[slot];
    const unsigned tree = s.treeObject;
    if (Scr_FindVariable(tree, SCR_ANIM_TREE_LIST, inst))
        return;
    unsigned refRecord = Scr_FindVariable(tree, SCR_ANIM_TREE_REFS, inst);
    if (!refRecord)
    {
        s.anims = nullptr;
        return;
    }
    const unsigned table = Scr_Peek(inst, refRecord).value;
    // What the build puts on the low hunk lies above this mark: the list,
    // its names and its file-data record.
    const int lowMark = Hunk_GetLowMark();
    st.nodeRoot = Scr_AllocArray(inst);
    if (!Scr_LoadAnimTreeFile(s.name, inst, st.nodeRoot, table))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "unknown anim tree '%s'", s.name);
    const int count = Scr_CountAnimations(inst, st.nodeRoot);
    XAnim *anims = XAnimCreateAnims(s.name, count, alloc);
    ScrStringId rootName = Scr_InternString("root", inst, 0);
    Scr_ResolveAnimReferences(inst, table, rootName, 0, s.name, slot);
    Scr_ReleaseString(rootName, inst);
    if (!Dvar_GetBool("useFastFile"))
        Scr_LoadLeafAnimations(inst, st.nodeRoot, alloc);
    ScrAnimNumbering n = {inst, anims, table, s.name, slot, checksum && SV_GetRestartState() != SV_MAP_RESTART_IN_PROGRESS};
    Scr_CreateAnimNodes(n, st.nodeRoot, 0, "root", 1, 0);
    Scr_ReportUndefinedAnims(inst, table, s.name);

    Scr_RemoveVariable(SCR_ANIM_TREE_REFS, inst, tree);
    Scr_ReleaseObject(st.nodeRoot, inst);
    st.nodeRoot = 0;
    XAnimSetupSync(anims, 0);
    // A list the last load built in memory that lives on, with the same
    // entries, serves again: the copy goes back to the hunk, or each quick
    // restart of a level would add its trees to the level's memory until it
    // ran out. The copy is the last thing on the low hunk: its animations'
    // data were loaded before, or its entries would name other data. A
    // temporary block out above it would go with it, so then it stays.
    const HunkMemory *hunk = Hunk_GetMemory();
    const char *at = reinterpret_cast<const char *>(anims);
    if (hunk->base && at >= hunk->base + lowMark && at < hunk->base + hunk->lowPermanent &&
        hunk->lowTemp == hunk->lowPermanent)
    {
        if (XAnim *last = Scr_FindLastAnimTree(st, set, s.name, anims))
        {
            Hunk_ResetLowToMark(lowMark);
            anims = last;
        }
    }
    Scr_SetVariableValue(inst, ScrStackValue{(uint32_t)(uintptr_t)anims, SCR_TYPE_INT},
                         Scr_GetVariable(inst, tree, SCR_ANIM_TREE_LIST));
    s.anims = anims;
}
} // namespace

namespace
{
void Scr_FreeAnimTreeTable(int inst)
{
    ScrAnimTreeState &st = scr_anim[inst];
    if (st.nodeRoot)
        Scr_ReleaseObject(st.nodeRoot, inst);
    st.nodeRoot = 0;
    if (st.treeTable)
    {
        Scr_ClearObject(st.treeTable, inst);
        Scr_ReleaseObject(st.treeTable, inst);
    }
    st.treeTable = 0;
    st.currentTable = 0;
    st.currentSlot = 0;
    for (ScrAnimUserSet &us : st.sets)
        for (ScrAnimTreeSlot &s : us.slots)
            s.treeObject = 0;
}
} // namespace

void Scr_BeginLoadAnimTrees(int set, int inst)
{
    ScrAnimTreeState &st = scr_anim[inst];
    if (st.loading)
        Scr_FreeAnimTreeTable(inst);
    st.loading = true;
    st.reuseLast = st.reuseNext;
    st.reuseNext = false;
    for (int i = 0; i < SCR_ANIM_USER_SETS; ++i)
    {
        if (st.reuseLast)
            st.lastSets[i] = st.sets[i];
        else
            st.lastSets[i].count = 0;
    }
    // Every set starts over, not only the one named: the trees of all sets
    // lived in the table of the last load, which is gone, and their lists in
    // that level's memory. A set the load then adds to (the player's tree
    // goes to set 0 when no server runs) would otherwise keep the last load's
    // slots ahead of its new ones, found first by name and never built again.
    (void)set;
    for (ScrAnimUserSet &us : st.sets)
    {
        us.count = 0;
        us.slots[0] = ScrAnimTreeSlot();
    }
    st.treeTable = Scr_AllocArray(inst);
}

void Scr_EndLoadAnimTrees(int inst)
{
    ScrAnimTreeState &st = scr_anim[inst];
    if (!st.loading)
        return;
    // The strings of the load lose their loading user with the loader's own
    // end of the load; the trees intern none of that user.
    Scr_FreeAnimTreeTable(inst);
    st.loading = false;
    st.reuseLast = false;
    // The loader ends a phase an error cut short itself, but not this one.
    Scr_AnimTreesLoaded(inst);
}

void Scr_ForgetAnimTrees(int inst)
{
    scr_anim[inst] = ScrAnimTreeState();
}

void Scr_ReuseLastAnimTrees(int inst)
{
    scr_anim[inst].reuseNext = true;
}

bool Scr_IsLoadingAnimTrees(int inst)
{
    return scr_anim[inst].loading;
}

unsigned Scr_UsingAnimTree(const char *name, int set, int inst, int *outSlot)
{
    ScrAnimTreeState &st = scr_anim[inst];
    if (!st.loading)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "anim tree '%s' used while no scripts are loading", name);
    ScrAnimUserSet &us = st.sets[set];
    ScrStringId canonical = Scr_InternCanonicalFilename(inst, name);
    unsigned record = Scr_FindVariable(st.treeTable, canonical, inst);
    unsigned tree;
    int slot = 0;
    if (record)
    {
        tree = Scr_Peek(inst, record).value;
        for (int i = 1; i <= us.count; ++i)
        {
            if (us.slots[i].treeObject == tree)
            {
                slot = i;
                break;
            }
        }
    }
    else
    {
        if (us.count >= SCR_ANIM_MAX_TREES)
        {
            Scr_ReleaseString(canonical, inst);
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "more than %d anim trees in one load ('%s')", SCR_ANIM_MAX_TREES,
                      name);
        }
        // The slot keeps the name the tree file is read under: a longer one
        // would be cut to the name of another file.
        if (Scr_GetStringLength(canonical, inst) >= SCR_ANIM_NAME_SIZE)
        {
            Scr_ReleaseString(canonical, inst);
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "anim tree name longer than %d characters ('%s')",
                      SCR_ANIM_NAME_SIZE - 1, name);
        }
        record = Scr_GetNewVariable(inst, canonical, st.treeTable);
        tree = Scr_AllocStruct(inst);
        Scr_SetVariableValue(inst, ScrStackValue{tree, SCR_TYPE_OBJECT}, record);
        slot = ++us.count;
        ScrAnimTreeSlot &s = us.slots[slot];
        s.treeObject = tree;
        s.anims = nullptr;
        snprintf(s.name, sizeof(s.name), "%s", Scr_StringFromId(canonical, inst));
    }
    unsigned refs = Scr_GetVariable(inst, tree, SCR_ANIM_TREE_REFS);
    unsigned table;
    if (Scr_Peek(inst, refs).type != SCR_TYPE_OBJECT)
    {
        table = Scr_AllocArray(inst);
        Scr_SetVariableValue(inst, ScrStackValue{table, SCR_TYPE_OBJECT}, refs);
    }
    else
    {
        table = Scr_Peek(inst, refs).value;
    }
    Scr_ReleaseString(canonical, inst);
    *outSlot = slot;
    return table;
}

void Scr_UsingTree(int inst, ScrStringId name, int pos)
{
    ScrAnimTreeState &st = scr_anim[inst];
    ScrCompileState &cs = scr_compile[inst];
    if (!st.loading)
    {
        // A compile outside a script load keeps no trees: the file's trees
        // are only counted so that references are still checked for one.
        ++cs.animTree;
        return;
    }
    const char *text = Scr_StringFromId(name, inst);
    const bool valid = Scr_IsIdentifier(text);
    int set;
    if (Dvar_GetBool("sv_running"))
    {
        if (!valid)
            Scr_CompileError(inst, pos, "bad anim tree name");
        set = 1;
    }
    else
    {
        if (!valid)
            return;
        set = 0;
    }
    int slot;
    st.currentTable = Scr_UsingAnimTree(text, set, inst, &slot);
    st.currentSlot = slot;
    cs.animTree = slot;
}

void Scr_EmitAnimationReference(int inst, uint8_t *placeholder, ScrStringId name, unsigned table)
{
    const uint32_t self = (uint32_t)(uintptr_t)placeholder;
    unsigned record = Scr_FindVariable(table, name, inst);
    if (record)
    {
        Scr_WritePlaceholder(self, Scr_Peek(inst, record).value);
    }
    else
    {
        record = Scr_GetNewVariable(inst, name, table);
        Scr_WritePlaceholder(self, 0);
    }
    Scr_SetVariableValue(inst, ScrStackValue{self, SCR_TYPE_INT}, record);
}

void Scr_EmitAnimation(int inst, uint8_t *placeholder, ScrStringId name, int)
{
    const ScrAnimTreeState &st = scr_anim[inst];
    if (st.loading && st.currentTable)
        Scr_EmitAnimationReference(inst, placeholder, name, st.currentTable);
    Scr_ReleaseString(name, inst);
}

void Scr_AddPlayerAnimReference(const char *name, uint32_t *placeholder, int set)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStringId id = Scr_InternLowercaseStringOfLength(inst, name, 0, (int)strlen(name) + 1);
    int slot;
    unsigned table = Scr_UsingAnimTree("multiplayer", set, inst, &slot);
    Scr_EmitAnimationReference(inst, reinterpret_cast<uint8_t *>(placeholder), id, table);
    Scr_ReleaseString(id, inst);
}

void Scr_PrecacheAnimTrees(int inst, XAnimAllocFn alloc, int set, bool checksum)
{
    scr_anim[inst].builtSet = set;
    ScrAnimTreeState &st = scr_anim[inst];
    if (!st.loading)
        return;
    for (int slot = 1; slot <= st.sets[set].count; ++slot)
        Scr_CreateAnimTree(set, inst, slot, alloc, checksum);
}

void Scr_AnimTreeParse(int inst, const char *text, unsigned root, unsigned table)
{
    Com_BeginParseSession("Scr_AnimTreeParse");
    Com_SetParseSpaceDelimited(0);
    ScrAnimParse p = {inst, text, text, (int)strlen(text), table, inst == SCRIPTINSTANCE_SERVER && com_animCheck, 0};
    Scr_AnimTreeParseNode(p, root, false, true);
    Com_EndParseSession();
}

XAnim *Scr_FindAnimTree(const char *name)
{
    char canonical[SCR_MAX_FILENAME_LENGTH];
    Scr_CanonicalFilename(name, canonical);
    const ScrAnimTreeState &st = scr_anim[SCRIPTINSTANCE_SERVER];
    for (const ScrAnimUserSet &us : st.sets)
    {
        for (int slot = 1; slot <= us.count; ++slot)
        {
            if (!strcmp(us.slots[slot].name, canonical))
                return us.slots[slot].anims;
        }
    }
    return nullptr;
}

int Scr_FindAnimTreeSlot(const XAnim *anims)
{
    const ScrAnimUserSet &us = scr_anim[SCRIPTINSTANCE_SERVER].sets[1];
    for (int slot = us.count; slot >= 1; --slot)
    {
        if (us.slots[slot].anims == anims)
            return slot;
    }
    return 0;
}

void Scr_SetAnimTreeFileHook(const char *(*read)(const char *path, int *length))
{
    scr_animTreeFileHook = read;
}

XAnim *Scr_GetAnimTreeOfSlot(int inst, int set, int slot)
{
    const ScrAnimUserSet &us = scr_anim[inst].sets[set];
    return slot >= 1 && slot <= us.count ? us.slots[slot].anims : nullptr;
}

XAnim *Scr_GetScriptAnimTree(int slot, const char **name)
{
    return Scr_GetInstanceAnimTree(SCRIPTINSTANCE_SERVER, slot, name);
}

int Scr_GetScriptAnimTreeCount()
{
    const ScrAnimTreeState &st = scr_anim[SCRIPTINSTANCE_SERVER];
    return st.sets[st.builtSet].count;
}

XAnim *Scr_GetInstanceAnimTree(int inst, int slot, const char **name)
{
    const ScrAnimTreeState &st = scr_anim[inst];
    const ScrAnimUserSet &us = st.sets[st.builtSet];
    if (slot < 1 || slot > us.count)
    {
        *name = "";
        return nullptr;
    }
    *name = us.slots[slot].name;
    return us.slots[slot].anims;
}
