// The message stream's strings, 64-bit reads, angles and rewritten bit
// fields: the limits of each string writer, the translations of each reader,
// and reads that run into the end of the data.
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "net/net.h"
#include "tests/support/test_console.h"
#include "tests/support/test_guard.h"

namespace
{
// Writer tests fill a roomy message and compare its bytes with those Text builds, while Captured
// collects what the writers print. Reader tests run over Fenced bytes and check three results
// together: the text returned, the bytes consumed and the overflowed flag. The last test builds
// the same message twice with different field values and shows that a marked field can be
// rewritten in place to turn one into the other.
struct Written
{
    // msg writes straight into this storage, so the vector must not be resized while msg is in
    // use.
    std::vector<uint8_t> buffer;
    Msg msg;
    explicit Written(int size = 20000) : buffer((size_t)size) { MSG_Init(&msg, buffer.data(), size); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(buffer.begin(), buffer.begin() + msg.curSize); }
};

// A read-only message over bytes that end where a no-access page begins, so
// a reader that looks past the end faults.
struct Fenced
{
    testguard::GuardedBuffer guard;
    Msg msg;
    explicit Fenced(const std::vector<uint8_t> &bytes) : guard(bytes)
    {
        memset(&msg, 0, sizeof(msg));
        MSG_InitReadOnly(&msg, guard.data, (int)bytes.size());
        MSG_BeginReading(&msg);
    }
};

// Without the terminator the bytes stand for a message that ends in the middle of a string.
std::vector<uint8_t> Text(const std::string &s, bool terminated = true)
{
    std::vector<uint8_t> bytes(s.begin(), s.end());
    if (terminated)
        bytes.push_back(0);
    return bytes;
}

// The action is a plain function pointer and cannot capture, so callers hand it their state
// through static variables. Old output is cleared first, and the hook is removed again before the
// text is returned.
std::string Captured(void (*action)())
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    action();
    Sys_SetConsoleCapture(nullptr);
    return testconsole::g_console;
}

TEST(MsgStringTest, WritersKeepTheirLimits)
{
    struct Case
    {
        const char *name;
        // Counted without the terminator: 1023 characters plus the zero make 1024 bytes.
        size_t length;
        bool big;
        bool written;   // whole, else an empty string
        // Null means the writer must print no complaint.
        const char *message;
    } cases[] = {
        {"1023 characters", 1023, false, true, nullptr},
        {"1024 characters", 1024, false, false, "MSG_WriteString: MAX_STRING_CHARS"},
        {"big, 8191 characters", 8191, true, true, nullptr},
        {"big, 8192 characters", 8192, true, false, "MSG_WriteString: BIG_INFO_STRING"},
        {"empty", 0, false, true, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Static variables can be used in a lambda without a capture, which Captured requires. All
        // three are set again on each pass, so w never refers to the message of an earlier case.
        static std::string s;
        static bool big;
        static Written *w;
        s.assign(c.length, 'x');
        big = c.big;
        Written written;
        w = &written;
        std::string out =
            Captured([] { big ? MSG_WriteBigString(&w->msg, s.c_str()) : MSG_WriteString(&w->msg, s.c_str()); });
        // Being over the length limit is not an overflow: the buffer has room for all of these,
        // and the writer sends a single zero byte in place of the text.
        EXPECT_EQ(written.msg.overflowed, 0);
        if (c.written)
            EXPECT_EQ(written.Bytes(), Text(s));
        else
            EXPECT_EQ(written.Bytes(), std::vector<uint8_t>{0});
        if (c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("MSG_WriteString"), std::string::npos) << out;
    }
}

TEST(MsgStringTest, AStringThatDoesNotFitWholeIsNotWritten)
{
    // "abcdef" and its zero take 7 of the 8 bytes. "a" needs two, so it is refused whole and the
    // flag is set, rather than leaving a string without its end.
    Written w(8);
    MSG_WriteString(&w.msg, "abcdef");
    EXPECT_EQ(w.msg.overflowed, 0);
    MSG_WriteString(&w.msg, "a");
    EXPECT_EQ(w.msg.overflowed, 1);
    EXPECT_EQ(w.Bytes(), Text("abcdef"));
    // The apostrophe of typesetting goes out as the plain one.
    Written quoted;
    // The hex escape ends at the s, which is no hex digit, so this is the single byte 0x92
    // followed by an s.
    MSG_WriteString(&quoted.msg, "it\x92s");
    EXPECT_EQ(quoted.Bytes(), Text("it's"));
}

TEST(MsgStringTest, ReadersTranslateAndStopAsTheirKindSays)
{
    // Selects which of the three read functions the switch below calls.
    enum Reader
    {
        STRING,
        BIG,
        LINE
    };
    struct Case
    {
        const char *name;
        Reader reader;
        std::vector<uint8_t> bytes;
        const char *expected;
        // The terminator or newline that ends the text is counted: "say hi" and its newline make
        // 7, and "next" stays unread. Where the data simply stops, only the characters count and
        // the flag is set, yet the text read so far is still returned.
        int consumed;   // bytes the read takes
        bool overflowed;
    } cases[] = {
        {"apostrophe", STRING, Text("it\x92s"), "it's", 5, false},
        {"percent kept in a plain string", STRING, Text("100%"), "100%", 5, false},
        {"percent in a big string", BIG, Text("%s%d"), ".s.d", 5, false},
        {"apostrophe in a big string", BIG, Text("\x92"), "'", 2, false},
        {"a line ends at a newline", LINE, Text("say hi\nnext"), "say hi", 7, false},
        {"percent in a line", LINE, Text("50%\n"), "50.", 4, false},
        {"a line without a newline", LINE, Text("last"), "last", 5, false},
        {"string at the end of the data", STRING, Text("tail", false), "tail", 4, true},
        {"big string at the end", BIG, Text("tail", false), "tail", 4, true},
        {"line at the end", LINE, Text("tail", false), "tail", 4, true},
        {"nothing left: string", STRING, {}, "", 0, true},
        {"nothing left: big", BIG, {}, "", 0, true},
        {"nothing left: line", LINE, {}, "", 0, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Fenced f(c.bytes);
        ASSERT_TRUE(f.guard.ok);
        std::string got;
        // MSG_ReadStringLine is given no length, so the array must have the size it expects.
        char line[MSG_STRING_LINE_SIZE];
        char plain[64];
        switch (c.reader)
        {
        case STRING:
            MSG_ReadString(&f.msg, plain, sizeof(plain));
            got = plain;
            break;
        case BIG:
            got = MSG_ReadBigString(&f.msg);
            break;
        case LINE:
            MSG_ReadStringLine(&f.msg, line);
            got = line;
            break;
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(f.msg.readCount, c.consumed);
        EXPECT_EQ(f.msg.overflowed, c.overflowed ? 1 : 0);
    }
}

TEST(MsgStringTest, ALongStringIsCutToTheDestinationButConsumedWhole)
{
    std::string thirty(30, 'q');
    std::vector<uint8_t> bytes = Text(thirty);
    // A marker behind the string: reading it back shows that the cursor passed all 30 characters
    // and the zero, not just the part kept.
    bytes.push_back(7);
    Fenced f(bytes);
    char dest[16];
    // Nonzero filler, so the terminator found in dest must have been written by the read.
    memset(dest, 0x55, sizeof(dest));
    MSG_ReadString(&f.msg, dest, sizeof(dest));
    // 16 bytes hold 15 characters and the zero.
    EXPECT_EQ(std::string(dest), std::string(15, 'q'));
    EXPECT_EQ(f.msg.readCount, 31);
    EXPECT_EQ(MSG_ReadByte(&f.msg), 7);
    // A line longer than its buffer keeps 1023 characters.
    std::string longLine(1500, 'z');
    Fenced g(Text(longLine + "\n"));
    char line[MSG_STRING_LINE_SIZE];
    MSG_ReadStringLine(&g.msg, line);
    EXPECT_EQ(strlen(line), 1023u);
    // The 1500 characters and the newline are consumed, though only 1023 are kept; the zero added
    // by Text is not touched.
    EXPECT_EQ(g.msg.readCount, 1501);
}

TEST(MsgTest, Int64AndAngles)
{
    // Eight bytes, low byte first, with the top bit of the last one set so that the sign bit is
    // covered too. The ninth byte is too little for a second value, which reads as 0 and leaves
    // the cursor at 8.
    Fenced f({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81, 0xAA});
    EXPECT_EQ(MSG_ReadInt64(&f.msg), (int64_t)0x8102030405060708ull);
    EXPECT_EQ(MSG_ReadInt64(&f.msg), 0) << "one byte left";
    EXPECT_EQ(f.msg.overflowed, 1);
    EXPECT_EQ(f.msg.readCount, 8);

    struct Angle
    {
        float degrees;
        // Degrees times 65536 / 360, cut toward zero and kept to 16 bits. -0.005 gives -0.91 and
        // so 0; -0.01 gives -1.82, so -1, which is 0xFFFF; 450 gives 81920, which wraps to 16384.
        int expected;
    } angles[] = {{90.0f, 16384}, {-0.005f, 0}, {-0.01f, 0xFFFF}, {180.0f, 32768}, {359.99f, 65534}, {450.0f, 16384}};
    for (const Angle &a : angles)
    {
        SCOPED_TRACE(a.degrees);
        Written w;
        MSG_WriteAngle16(&w.msg, a.degrees);
        ASSERT_EQ(w.msg.curSize, 2);
        EXPECT_EQ(w.buffer[0] | (w.buffer[1] << 8), a.expected);
    }
}

TEST(MsgTest, RewrittenBitsChangeOnlyTheirField)
{
    struct Case
    {
        const char *name;
        int before;   // bits written ahead of the field
        int bits;     // the field's width
    } cases[] = {
        {"fresh bit byte", 0, 5}, {"inside the bit byte", 2, 4}, {"crossing into a new byte", 6, 5},
        {"whole bytes", 3, 16},   {"low bits and bytes", 7, 13}, {"32 bits", 1, 32},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Written first(64);
        Written second(64);
        // Both messages go through the same calls, so they can differ only in the bits of the
        // marked field.
        auto build = [&](Written &w, int fieldValue)
        {
            // Skipped at 0 so that the field itself has to open the first bit byte.
            if (c.before)
                MSG_WriteBits(&w.msg, 0x5A5A5A5A, c.before);
            MsgBitMark mark;
            // The mark is taken directly before the field is written, because it records where
            // those bits will start. With 6 bits ahead and a width of 5, two bits finish the open
            // byte and three go into a new one.
            MSG_MarkBits(&w.msg, c.bits, &mark);
            MSG_WriteBits(&w.msg, fieldValue, c.bits);
            // The writes from here on move the message past the field, so the rewrite has to work
            // from the mark and not from the current end.
            MSG_WriteByte(&w.msg, 0xC3);
            MSG_WriteBits(&w.msg, 0x3, 3);   // goes on filling the bit byte
            MSG_WriteLong(&w.msg, 0x11223344);
            return mark;
        };
        MsgBitMark mark = build(first, 0);
        build(second, -1);
        std::vector<uint8_t> before = first.Bytes();
        MSG_RewriteBits(&mark, &first.msg, -1);
        EXPECT_EQ(first.Bytes(), second.Bytes()) << "the rewrite equals writing the value in the first place";
        EXPECT_EQ(first.msg.curSize, (int)before.size()) << "nothing appended";
        // Going back to zero shows that the rewrite also clears bits; one that only set them would
        // pass the check with -1.
        MSG_RewriteBits(&mark, &first.msg, 0);
        EXPECT_EQ(first.Bytes(), before);
    }
}
}   // namespace
