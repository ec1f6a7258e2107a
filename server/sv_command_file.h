// Command files: user commands written as text, one statement a line, read by
// the loopback client's feed and by the movement runner.
//
//   # a comment, to the end of the line
//   origin x y z              where the player starts   } both before the
//   angles pitch yaw roll     the view angles at start   } first command
//   time buttons forward right pitch yaw roll
//                             one command: its time in ms (0 to 2^31 - 1),
//                             the button bits (decimal or 0x hexadecimal,
//                             32 bits), the forward and right moves (-127 to
//                             127) and the view angles in degrees
//
// Numbers are finite and within a million; words are separated by blanks,
// tabs and carriage returns.
#pragma once

#include "core/core.h"
#include "gameshared/gameshared.h"

enum
{
    SV_COMMAND_FAULT_SIZE = 160,
};

struct SvFileCommand
{
    int line;   // 1-based
    UserCmd cmd;
};

struct SvCommandFile
{
    bool hasOrigin;
    bool hasAngles;
    int originLine;
    int anglesLine;
    Vec3 origin;
    Vec3 angles;
    SvFileCommand *commands;   // heap; SV_FreeCommandFile releases it
    int commandCount;
    int commandCapacity;
    // A refused file: the 1-based number of the bad line and what is wrong.
    int badLine;
    char fault[SV_COMMAND_FAULT_SIZE];
};

// Reads size bytes of text. False for a bad line (badLine and fault say which
// and why), with no commands kept; the record is cleared first either way.
bool SV_ParseCommandFile(const char *text, int size, SvCommandFile *out);
void SV_FreeCommandFile(SvCommandFile *file);
