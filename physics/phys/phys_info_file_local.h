// The reading both physics text formats share: a header word, then an info
// string below 8192 bytes.
#pragma once

enum PhysInfoFileKind
{
    PHYS_INFO_FILE_PRESET,
    PHYS_INFO_FILE_CONSTRAINTS,
};

enum
{
    PHYS_INFO_PATH_SIZE = 64,
    PHYS_INFO_TEXT_SIZE = 8192,   // the text after the header is shorter
};

// Reads the file of the kind for name into text (terminated) and answers
// true; false after the file's message when it is missing, too long a name,
// of another kind, too big, or holds a quote or a semicolon.
bool Phys_ReadInfoFile(PhysInfoFileKind kind, const char *name, char *text /* PHYS_INFO_TEXT_SIZE */);

// A number a file gave for one of its keys, with the range a body can take.
struct PhysInfoRange
{
    const char *key;
    float value;
    float low, high;
};

// True when every value lies in its range (a value that is not a number lies
// in none); otherwise prints the first one that does not, naming the file,
// its key and the value as the text gives it, and answers false.
bool Phys_CheckInfoRanges(PhysInfoFileKind kind, const char *name, const char *text, const PhysInfoRange *ranges,
                          int count);
// The refusal of the value text gives for key.
void Phys_PrintBadInfoValue(PhysInfoFileKind kind, const char *name, const char *text, const char *key);
