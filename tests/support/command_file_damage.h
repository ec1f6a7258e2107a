// Damaged command files (the loopback client's "sv_localCommandFile" and the
// movement runner's input) for the seeded mutation test and the long fuzz
// runs: a sample of every statement, one damage at a time (cuts, odd bytes,
// numbers at and past their edges, long words, many words, lines repeated),
// and the check that a read either kept sound commands or refused the file
// with one of the reader's own faults.
#pragma once

#include <string.h>

#include <string>

#include "server/sv_local.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace commanddamage
{
inline std::string SampleFile()
{
    return "# a walk and a turn\n"
           "origin 10 -20.5 30\r\n"
           "angles 0 90 0 # facing north\n"
           "\n"
           "0 0 127 0 0 90 0\n"
           "50 0x400 0 -127 -45 360 180\n"
           "\t100  1 64 64 1e2 0 0\n"
           "150 4294967295 -1 1 0 -90 0\n"
           "200 0 0 0 0 0 0\n";
}

inline const char *const kInserts[] = {
    "\n",
    "\r",
    "\t",
    " ",
    "#",
    "0",
    "-",
    "0x",
    "e9",
    "nan",
    "inf",
    "1e400",
    "-0",
    "2147483647",
    "2147483648",
    "4294967296",
    "0xffffffff",
    "127",
    "-128",
    "1000000",
    "1000001",
    "origin 1 2 3\n",
    "angles 1 2 3\n",
    "origin\n",
    "50 0 0 0 0 0 0 0\n",
    "9999999999999999999999999",
};

inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    const uint32_t kind = rng.Below(7);
    if (textdamage::CommonEdit(rng, bytes, kind, kInserts, 4))
        return bytes;
    switch (kind)
    {
    case 4:   // a word longer than the reader keeps
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1),
                     std::string(60 + rng.Below(2000), (char)('0' + rng.Below(10))));
        break;
    case 5:   // a line of many words
    {
        std::string line;
        for (uint32_t n = 8 + rng.Below(200); n > 0; --n)
            line += std::to_string(rng.Below(1000)) + " ";
        bytes += line + (rng.Below(2) ? "\n" : "");
        break;
    }
    default:   // a line repeated many times
        textdamage::RepeatLine(rng, bytes, 300);
        break;
    }
    return bytes;
}

// Empty when a read that returned good kept sound commands in file order, or
// one that returned false names a line of the text and one of the reader's
// faults, with nothing kept; else what is wrong.
inline std::string Check(bool good, const SvCommandFile &file, const std::string &text)
{
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (!good)
    {
        if (file.commands || file.commandCount)
            return "a refused file kept commands";
        if (file.badLine < 1 || file.badLine > lines)
            return "the bad line is not a line of the file";
        if (!memchr(file.fault, 0, sizeof(file.fault)))
            return "the fault is not terminated";
        const char *const faults[] = {"origin takes three numbers",
                                      "angles takes three numbers",
                                      "origin comes before the first command",
                                      "angles comes before the first command",
                                      "a command is: time buttons forward right pitch yaw roll",
                                      "the time is a whole number of ms from 0, not '",
                                      "the buttons are a whole number of 32 bits, not '",
                                      "the forward and right moves are whole numbers from -127 to 127",
                                      "the view angles are three numbers of degrees"};
        for (const char *fault : faults)
        {
            if (!strncmp(file.fault, fault, strlen(fault)))
                return "";
        }
        return std::string("not one of the reader's faults: ") + file.fault;
    }
    if (file.badLine || file.fault[0])
        return "a kept file names a fault";
    if (file.commandCount < 0 || file.commandCount > file.commandCapacity || (file.commandCount && !file.commands))
        return "the command count does not fit the list";
    if ((file.hasOrigin && (file.originLine < 1 || file.originLine > lines)) ||
        (file.hasAngles && (file.anglesLine < 1 || file.anglesLine > lines)))
        return "origin or angles on no line of the file";
    int last = 0;
    for (int i = 0; i < file.commandCount; ++i)
    {
        const SvFileCommand &c = file.commands[i];
        if (c.line <= last || c.line > lines)
            return "commands out of their lines' order";
        last = c.line;
        if (c.cmd.serverTime < 0 || c.cmd.forwardmove < -127 || c.cmd.rightmove < -127)
            return "a command outside its ranges";
        for (int a = 0; a < 3; ++a)
        {
            if (c.cmd.angles[a] < 0 || c.cmd.angles[a] > 0xffff)
                return "an angle outside 16 bits";
        }
    }
    return "";
}
}   // namespace commanddamage
