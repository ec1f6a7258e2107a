// Damaged saved script states: forged fields refused one by one with the
// loader's drop error, and a seeded mutation run that never crashes.
#include "tests/script/scr_test_support.h"
#include "tests/support/scr_state_damage.h"
#include "tests/support/test_random.h"

#include <functional>

namespace
{
using scrstate::kInst;

// A thread stack's identifying numbers, read from live memory. Positions are offsets from the
// program start, the form the saved image uses, so count and pos together serve as a search key
// for the stack's record in the image.
struct LiveStack
{
    unsigned count;
    int32_t pos;
    int32_t firstReturn;   // -1 when the stack holds no frame
};

// Turns a 32-bit code address into an offset from the program start. A null address gives -1,
// which reads as 0xFFFFFFFF when cast to unsigned, the same value the null resume position case
// writes into the image.
int32_t Rel(uint32_t value)
{
    return value ? (int32_t)(reinterpret_cast<const uint8_t *>((uintptr_t)value) - Scr_GetProgramStart(kInst)) : -1;
}

// The stacks of the time lists of the live world.
std::vector<LiveStack> TimeListStacks()
{
    std::vector<LiveStack> out;
    const unsigned times = scr_varPub[kInst].timeArrayId;
    // Two levels are walked: each child of the time array holds the id of a list, and each entry
    // of that list holds the address of one thread's stack.
    for (unsigned id = Scr_GetFirstChildId(times, kInst); id; id = Scr_GetNextSiblingId(kInst, id))
    {
        unsigned list = Scr_ChildEntry(kInst, Scr_RecordOfId(kInst, id))->u.value;
        for (unsigned e = Scr_GetFirstChildId(list, kInst); e; e = Scr_GetNextSiblingId(kInst, e))
        {
            const uint8_t *b =
                reinterpret_cast<const uint8_t *>((uintptr_t)Scr_ChildEntry(kInst, Scr_RecordOfId(kInst, e))->u.value);
            LiveStack s;
            uint32_t pos;
            uint16_t count;
            // The fields are copied out with memcpy because the stack is a packed byte block: a
            // value's four bytes follow directly on its type byte, so they need not be aligned.
            memcpy(&pos, b + SCR_STACK_POS, 4);
            memcpy(&count, b + SCR_STACK_COUNT, 2);
            s.count = count;
            s.pos = Rel(pos);
            s.firstReturn = -1;
            // Stops at the lowest code position on the stack, the return position nearest the
            // bottom. A null one yields -1 from Rel, so the search goes on past it.
            for (unsigned i = 0; i < count && s.firstReturn < 0; ++i)
            {
                const uint8_t *p = b + SCR_STACK_HEADER + SCR_STACK_VALUE_SIZE * i;
                uint32_t v;
                memcpy(&v, p + 1, 4);
                if (p[0] == SCR_TYPE_CODEPOS)
                    s.firstReturn = Rel(v);
            }
            out.push_back(s);
        }
    }
    return out;
}

// Where the bytes occur in the image, once; npos otherwise.
size_t FindOnce(const std::vector<uint8_t> &image, const std::vector<uint8_t> &bytes)
{
    size_t found = std::string::npos;
    // The search starts at 4 because the first four bytes of an image hold its length. A match
    // there would not be a saved field.
    for (size_t i = 4; i + bytes.size() <= image.size(); ++i)
    {
        if (memcmp(&image[i], bytes.data(), bytes.size()))
            continue;
        // A second match makes the place ambiguous. Giving up lets the patch report failure, where
        // picking one of the two could forge an unrelated field and test something else.
        if (found != std::string::npos)
            return std::string::npos;
        found = i;
    }
    return found;
}

// The n low bytes of v, lowest first, as the image stores its numbers: Le(0x1234, 2) gives 0x34,
// 0x12.
std::vector<uint8_t> Le(uint32_t v, int n)
{
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
    return b;
}

class SaveStateDamageTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the image is saved, and the stacks are read after that
        // from the world still live, so their counts and positions match what the image holds.
        ScrDataTest::SetUp();
        image = scrstate::WorldImage();
        ASSERT_FALSE(image.empty());
        programSize = (int)(Scr_GetProgramEnd(kInst) - Scr_GetProgramStart(kInst));
        // A stack without a return position belongs to a thread waiting in its outermost function
        // and becomes sleeper; one with a frame becomes deep. If several stacks are of one sort,
        // the last one walked is kept.
        for (const LiveStack &s : TimeListStacks())
            (s.firstReturn < 0 ? sleeper : deep) = s;
    }
    std::vector<uint8_t> image;
    int programSize = 0;
    LiveStack sleeper{}, deep{};
};

TEST_F(SaveStateDamageTest, ForgedFieldsAreRefused)
{
    // Rel gives -1 for a null position, so these stop the test before such a value is used as a
    // search pattern or as an offset into the program.
    ASSERT_GE(sleeper.pos, 0);
    ASSERT_GE(deep.firstReturn, 0);
    struct Case
    {
        const char *name;
        // Edits a copy of the image in place. It returns false when the field to forge was not
        // found exactly once, which fails the test rather than loading an image that was never
        // damaged.
        std::function<bool(std::vector<uint8_t> &)> patch;
        const char *message;
    };
    // A stack record by its count and resume position.
    auto stackAt = [&](const std::vector<uint8_t> &b, const LiveStack &live) {
        // In the image a stack starts with two bytes of count and four of resume position, with
        // its values after that. The six bytes together are far more likely to be unique than
        // either field alone.
        std::vector<uint8_t> head = Le(live.count, 2), pos = Le((uint32_t)live.pos, 4);
        head.insert(head.end(), pos.begin(), pos.end());
        return FindOnce(b, head);
    };
    auto sleeperAt = [&](const std::vector<uint8_t> &b) { return stackAt(b, sleeper); };
    auto setPos = [&](std::vector<uint8_t> &b, uint32_t pos) {
        size_t at = sleeperAt(b);
        if (at == std::string::npos)
            return false;
        // Skips the two count bytes, so the position changes and the count stays valid.
        scrstate::Put32(b, at + 2, pos);
        return true;
    };
    auto returnValue = [&]() {
        // A saved value starts with a tag byte whose type sits above the low three bits, hence the
        // times 8. For a code position four bytes of program offset follow, five bytes in all.
        std::vector<uint8_t> value = {SCR_TYPE_CODEPOS * 8};
        std::vector<uint8_t> pos = Le((uint32_t)deep.firstReturn, 4);
        value.insert(value.end(), pos.begin(), pos.end());
        return value;
    };
    // One more (undefined) value in deep's stack, below its frame marker
    // or above it.
    auto extraValue = [&](std::vector<uint8_t> &b, bool aboveMarker) {
        // Both places are looked up before anything changes. The count is overwritten in place, so
        // marker still holds when the insertion, which shifts all later bytes, comes last.
        const size_t head = stackAt(b, deep);
        const size_t marker = FindOnce(b, returnValue());
        if (head == std::string::npos || marker == std::string::npos)
            return false;
        // The count grows with the extra value so that the record still parses to its end. An
        // undefined value is a tag byte with nothing after it, so one inserted byte is enough.
        scrstate::Put16(b, head, deep.count + 1);
        b.insert(b.begin() + (long)(aboveMarker ? marker + 5 : marker), (uint8_t)(SCR_TYPE_UNDEFINED * 8));
        return true;
    };
    // The next position in "deep" after a script call (through the pointer).
    int32_t laterReturn = -1;
    {
        const uint8_t *code = Scr_GetProgramStart(kInst);
        uint32_t start = 0, end = 0;
        // The function searched is the one containing deep's first return position, that is, the
        // caller at the bottom of the stack.
        Scr_FindFunctionBounds(kInst, (uint32_t)deep.firstReturn, &start, &end);
        for (int32_t at = deep.firstReturn + 1; at < (int32_t)end && laterReturn < 0; ++at)
        {
            // The return position is the byte after the opcode: a call at offset 200 returns to
            // 201. With no such call laterReturn stays -1, and the case that needs it fails in its
            // patch.
            if (code[at] == OP_CallScriptPointer)
                laterReturn = at + 1;
        }
    }
    // Each message names one particular check of the loader, so a patch has to damage its own
    // field and leave the rest consistent enough for that check to be the one that speaks.
    const Case cases[] = {
        {"resume position past the program", [&](std::vector<uint8_t> &b) { return setPos(b, (uint32_t)programSize + 10); },
         "code position outside the program"},
        {"resume position inside the wait",
         [&](std::vector<uint8_t> &b) { return setPos(b, (uint32_t)sleeper.pos - 1); }, "resume position not after a wait"},
        {"resume position at the function start",
         [&](std::vector<uint8_t> &b) {
             // A function's first byte is inside the program but has no wait before it, so the
             // range check passes and the check for a preceding wait has to refuse it.
             return setPos(b, (uint32_t)(scrstate::WorldFunction("sleeper") - Scr_GetProgramStart(kInst)));
         },
         "resume position not after a wait"},
        {"null resume position in a time list", [&](std::vector<uint8_t> &b) { return setPos(b, 0xFFFFFFFFu); },
         "waiting thread without a resume position"},
        {"return position off the call",
         [&](std::vector<uint8_t> &b) {
             std::vector<uint8_t> value = {SCR_TYPE_CODEPOS * 8};
             std::vector<uint8_t> pos = Le((uint32_t)deep.firstReturn, 4);
             value.insert(value.end(), pos.begin(), pos.end());
             size_t at = FindOnce(b, value);
             if (at == std::string::npos)
                 return false;
             // The offset plus 1 steps over the tag byte. The new position lies one byte beyond
             // the real return, still inside the program but no longer directly behind a call.
             scrstate::Put32(b, at + 1, (uint32_t)deep.firstReturn + 1);
             return true;
         },
         "return position not after a call"},
        // Right after a wait, but in a function whose code there expects
        // other locals than the frame brings.
        {"resume position after another function's wait",
         [&](std::vector<uint8_t> &b) { return setPos(b, (uint32_t)deep.pos); },
         "saved frame locals do not match its function"},
        {"return position after a later call of the caller",
         [&](std::vector<uint8_t> &b) {
             size_t at = FindOnce(b, returnValue());
             if (at == std::string::npos || laterReturn < 0)
                 return false;
             // This position does follow a call in the same function, so the check for a preceding
             // call accepts it. What gives it away is that the locals expected there differ from
             // those the frame brings.
             scrstate::Put32(b, at + 1, (uint32_t)laterReturn);
             return true;
         },
         "saved frame locals do not match its function"},
        {"return position dropped from the frames",
         [&](std::vector<uint8_t> &b) {
             const size_t head = stackAt(b, deep);
             const size_t at = FindOnce(b, returnValue());
             if (head == std::string::npos || at == std::string::npos)
                 return false;
             // The count drops by one and the marker's five bytes go with it, so the remaining
             // values still line up. The frame is then left with no position that tells which
             // function it belongs to.
             scrstate::Put16(b, head, deep.count - 1);
             b.erase(b.begin() + (long)at, b.begin() + (long)at + 5);
             return true;
         },
         "saved stack frames without their functions"},
        // After a script call, where the code takes the call's result
        // from a stack that holds none.
        {"resume position after a call, without its result",
         [&](std::vector<uint8_t> &b) { return setPos(b, (uint32_t)deep.firstReturn); },
         "saved frame values do not match its function"},
        {"a value more under a frame marker than the call left",
         [&](std::vector<uint8_t> &b) { return extraValue(b, false); }, "saved frame values do not match its function"},
        {"a value more on a waiting frame than the wait left",
         [&](std::vector<uint8_t> &b) { return extraValue(b, true); }, "saved frame values do not match its function"},
        {"stack count past the value stack",
         [&](std::vector<uint8_t> &b) {
             size_t at = sleeperAt(b);
             if (at == std::string::npos)
                 return false;
             // The size of the value stack itself must already be refused, so the largest count a
             // state may carry is below it.
             scrstate::Put16(b, at, SCR_VM_STACK_SIZE);
             return true;
         },
         "saved stack too large"},
        {"local object index past the table",
         [&](std::vector<uint8_t> &b) {
             size_t at = sleeperAt(b);
             if (at == std::string::npos)
                 return false;
             // The first value's tag lies behind two bytes of count and four of position. Tag 0 is
             // followed by a two-byte object index; if the old tag was of another type, room for
             // that index is inserted first. The index then becomes 0xFFFF.
             const size_t tag = at + 6;
             const bool full = (b[tag] >> 3) == 0;
             b[tag] = 0;
             if (!full)
                 b.insert(b.begin() + (long)tag + 1, 2, 0);
             scrstate::Put16(b, tag + 1, 0xFFFF);
             return true;
         },
         "object index past the table"},
        {"cut in the middle", [&](std::vector<uint8_t> &b) { b.resize(b.size() / 2); return true; },
         "Trying to read corrupted file"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = image;
        ASSERT_TRUE(c.patch(b));
        // Patches may insert or erase bytes, so the length in the first four bytes is brought up
        // to date; otherwise a stale length could be refused before the forged field is reached.
        // The cut image keeps its old length on purpose, as the mismatch is what that case is
        // about.
        if (strcmp(c.name, "cut in the middle") != 0)
        {
            int32_t length = (int32_t)b.size();
            memcpy(b.data(), &length, 4);
        }
        scrstate::Outcome o = scrstate::LoadAndRun(b);
        EXPECT_FALSE(o.loaded);
        EXPECT_EQ(ERR_DROP, o.errorCode);
        EXPECT_NE(std::string::npos, o.message.find(c.message)) << o.message;
        EXPECT_EQ(0, scr_varPub[kInst].levelId) << "a refused state builds nothing";
    }
    // The image itself loads and runs on.
    scrstate::Outcome o = scrstate::LoadAndRun(image);
    // Loading the untouched image last shows that the refusals above came from the patches, and
    // that the refused loads left nothing behind that hinders a good one.
    EXPECT_TRUE(o.loaded) << o.message;
    EXPECT_NE(std::string::npos, scrstate::Log().find("woke 42 5")) << scrstate::Log();
    EXPECT_NE(std::string::npos, scrstate::Log().find("deep 10 20")) << scrstate::Log();
}

// pause[self][thread] = the object a waiter or an end-on waits on, as the
// live world holds it.
struct PauseEntry
{
    // The first three are object ids, with the key base already taken off. The list is the id of
    // the array filed under self, needed to add or remove entries, and record is the entry's own
    // slot, needed to overwrite its value.
    unsigned self, thread, object, list, record;
};

// Collects the entries into a vector before a forge touches the table, so that adding or removing
// variables cannot disturb a walk along the sibling links.
std::vector<PauseEntry> PauseEntries()
{
    std::vector<PauseEntry> out;
    const unsigned pause = scr_varPub[kInst].pauseArrayId;
    for (unsigned id = Scr_GetFirstChildId(pause, kInst); id; id = Scr_GetNextSiblingId(kInst, id))
    {
        const ScrVariable *c = Scr_ChildEntry(kInst, Scr_RecordOfId(kInst, id));
        for (unsigned e = Scr_GetFirstChildId(c->u.value, kInst); e; e = Scr_GetNextSiblingId(kInst, e))
        {
            const unsigned record = Scr_RecordOfId(kInst, e);
            const ScrVariable *w = Scr_ChildEntry(kInst, record);
            // Objects used as keys are stored with VAR_OBJECT_KEY_BASE added to their id. It is
            // subtracted here and has to be added again when an entry is removed by name.
            out.push_back({Scr_EntryName(c) - VAR_OBJECT_KEY_BASE, Scr_EntryName(w) - VAR_OBJECT_KEY_BASE,
                           w->u.value, c->u.value, record});
        }
    }
    return out;
}

// Files pause[list's self][thread] = object, taking a reference on it.
void AddPauseEntry(unsigned list, unsigned thread, unsigned object)
{
    const unsigned id = Scr_GetNewObjectVariable(thread, kInst, list);
    // The table entry holds a reference of its own, so it is taken before the object is stored.
    Scr_AddRefToObject(kInst, object);
    Scr_SetVariableValue(kInst, ScrStackValue{object, SCR_TYPE_OBJECT}, Scr_ChildEntry(kInst, id)->index);
}

// The thread layer takes a waiter off its name list and the pause table
// together, finding the one through the other: a state where the two
// disagree would leave a waiter that no cancel ever takes off (the level's
// end would spin for ever).
TEST_F(SaveStateDamageTest, PauseTableThatDisagreesWithTheNameListsIsRefused)
{
    struct Case
    {
        const char *name;
        // Unlike the byte patches above, this changes the live world just before it is saved, so
        // the image is well formed and only its contents disagree. It returns false when the world
        // has no entry to work on.
        std::function<bool()> forge;
        const char *message;
    };
    const Case cases[] = {
        {"an entry naming another object than the one waited on",
         [] {
             const std::vector<PauseEntry> entries = PauseEntries();
             if (entries.empty())
                 return false;
             // The thread and its self stay as they were; just the object waited on is swapped for
             // the anim object, which is certain to exist but is not where this thread waits.
             Scr_AddRefToObject(kInst, scr_varPub[kInst].animId);
             Scr_SetVariableValue(kInst, ScrStackValue{scr_varPub[kInst].animId, SCR_TYPE_OBJECT},
                                  entries.back().record);
             return true;
         },
         "pause table entry of a thread that does not wait there"},
        {"an entry for a thread that waits for a time",
         [] {
             const std::vector<PauseEntry> entries = PauseEntries();
             const unsigned times = scr_varPub[kInst].timeArrayId;
             for (unsigned id = Scr_GetFirstChildId(times, kInst); id; id = Scr_GetNextSiblingId(kInst, id))
             {
                 const unsigned list = Scr_ChildEntry(kInst, Scr_RecordOfId(kInst, id))->u.value;
                 for (unsigned e = Scr_GetFirstChildId(list, kInst); e; e = Scr_GetNextSiblingId(kInst, e))
                 {
                     const unsigned thread =
                         Scr_EntryName(Scr_ChildEntry(kInst, Scr_RecordOfId(kInst, e))) - VAR_OBJECT_KEY_BASE;
                     // The thread's self decides which list of the pause table it belongs in.
                     // Using that list keeps the filing correct, so the sole error left is that
                     // the thread waits for a time and not on an object.
                     const unsigned self = Scr_ObjectEntry(kInst, thread)->u.o.kindData;
                     for (const PauseEntry &p : entries)
                     {
                         if (p.self == self)
                         {
                             AddPauseEntry(p.list, thread, p.object);
                             return true;
                         }
                     }
                 }
             }
             return false;
         },
         "pause table entry of a thread that does not wait there"},
        {"an entry filed under another thread",
         [] {
             const std::vector<PauseEntry> entries = PauseEntries();
             for (const PauseEntry &e : entries)
             {
                 for (const PauseEntry &f : entries)
                 {
                     // An entry with the same self lives in the same list, so moving it there
                     // would change nothing. Two different selves are needed.
                     if (f.self == e.self)
                         continue;
                     // The new entry is made before the old one is removed, so the object stays
                     // referenced throughout. The thread ends up in the table once, with the right
                     // object but under the wrong self.
                     AddPauseEntry(f.list, e.thread, e.object);
                     Scr_SafeRemoveVariable(VAR_OBJECT_KEY_BASE + e.thread, kInst, e.list);
                     return true;
                 }
             }
             return false;
         },
         "pause table entry under another thread"},
        {"a waiter missing from it",
         [] {
             const std::vector<PauseEntry> entries = PauseEntries();
             if (entries.empty())
                 return false;
             // Takes away just the pause table's side. The thread still stands in the name list it
             // waits on, which is the disagreement the loader has to notice.
             Scr_SafeRemoveVariable(VAR_OBJECT_KEY_BASE + entries.back().thread, kInst, entries.back().list);
             return true;
         },
         "waiting thread missing from the pause table"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        bool forged = false;
        // The forge runs inside WorldImage, so its result is carried out through the captured flag
        // and checked once the image is back.
        const std::vector<uint8_t> b = scrstate::WorldImage([&] { forged = c.forge(); });
        ASSERT_TRUE(forged);
        ASSERT_FALSE(b.empty());
        scrstate::Outcome o = scrstate::LoadAndRun(b);
        EXPECT_FALSE(o.loaded);
        EXPECT_EQ(ERR_DROP, o.errorCode);
        EXPECT_NE(std::string::npos, o.message.find(c.message)) << o.message;
    }
    EXPECT_TRUE(scrstate::LoadAndRun(scrstate::WorldImage()).loaded);
}

// A waiter that a notify woke but that has not run yet waits for its time
// with the notify's arguments on its stack: such a state loads, and the
// waiter gets them.
TEST_F(SaveStateDamageTest, AWaiterWokenButNotYetRunComesBackWithTheNotifyArguments)
{
    // The notify runs just before the save, so the waiter is already due but has not continued.
    // Its argument 7 replaces the 42 that the unchanged image logs, which is how the log line
    // shows that the saved arguments were used.
    const std::vector<uint8_t> b = scrstate::WorldImage([] { scrstate::Notify("go", 7, true); });
    ASSERT_FALSE(b.empty());
    scrstate::Outcome o = scrstate::LoadAndRun(b);
    ASSERT_TRUE(o.loaded) << o.message;
    EXPECT_NE(std::string::npos, scrstate::Log().find("woke 7 5")) << scrstate::Log();
}

TEST_F(SaveStateDamageTest, DamagedStatesNeverCrash)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        int loaded = 0, refused = 0;
        for (int i = 0; i < 150; ++i)
        {
            // Each case draws from its own stream, chosen by seed and case number. A failure can
            // therefore be repeated from the two numbers in its message without running the cases
            // before it.
            scrstate::Random rng = testrandom::Stream(seed, "script state", i);
            std::vector<uint8_t> b = scrstate::Damage(image, rng, programSize);
            scrstate::Outcome o = scrstate::LoadAndRun(b);
            // Damage may hit bytes that do not matter, so both a load and a refusal can be
            // acceptable. The first unacceptable outcome ends the test, with its seed and case in
            // the message.
            ASSERT_TRUE(scrstate::AcceptableOutcome(o)) << "seed " << seed << " case " << i << ": " << o.errorCode
                                                        << " " << o.message;
            (o.loaded ? loaded : refused)++;
        }
        // Both counts must be above zero for every seed's 150 cases. If all were refused, the
        // damage would be too coarse to get past the early checks; if all loaded, it would not be
        // reaching anything the loader verifies.
        EXPECT_GT(refused, 0) << "seed " << seed;
        EXPECT_GT(loaded, 0) << "seed " << seed;
    }
}
} // namespace
