// Stand-in: the key-name table, bindings and key-down state until the client keeps its own; tests set them.
#include "client/client.h"

#include <ctype.h>
#include <stdio.h>

#include "core/core.h"

namespace
{
// Holds a name, a bound command and a down flag per key number, in three arrays indexed alike.
// Setters and queries ignore numbers out of range, and queries that take a client answer only for
// client 0. A key prints as its table name if set, else its character, else hex.
char g_keyNames[KEY_COUNT][KEY_NAME_SIZE];
char g_bindings[KEY_COUNT][KEY_NAME_SIZE];
bool g_keyDown[KEY_COUNT];

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (char)tolower((unsigned char)c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

void KeyName(int keynum, char *out)
{
    if (g_keyNames[keynum][0])
        I_strncpyz(out, g_keyNames[keynum], KEY_NAME_SIZE);
    else if (keynum > ' ' && keynum < 127)
        snprintf(out, KEY_NAME_SIZE, "%c", keynum);
    else
        snprintf(out, KEY_NAME_SIZE, "0x%02x", keynum);
}

bool ValidKey(int keynum)
{
    return keynum >= 0 && keynum < KEY_COUNT;
}
}   // namespace

int Key_StringToKeynum(const char *name)
{
    if (!name || !name[0])
        return -1;
    // A lone character is its own key number with case kept, so "A" gives 65 and a one-letter
    // table name is never matched.
    if (!name[1])
        return (unsigned char)name[0];
    // Takes exactly two hex digits after a lowercase x: "0x1b" gives 1 * 16 + 11 = 27. With a bad
    // digit the text falls through to the name table.
    if (name[0] == '0' && name[1] == 'x' && name[2] && name[3] && !name[4])
    {
        const int high = HexDigit(name[2]);
        const int low = HexDigit(name[3]);
        if (high >= 0 && low >= 0)
            return high * 16 + low;
    }
    for (int i = 0; i < KEY_COUNT; ++i)
        if (g_keyNames[i][0] && !I_stricmp(g_keyNames[i], name))
            return i;
    return -1;
}

const char *Key_GetBinding(int localClientNum, int keynum)
{
    return localClientNum == 0 && ValidKey(keynum) ? g_bindings[keynum] : "";
}

int Key_GetBindingKeyNames(const char *command, char (*names)[KEY_NAME_SIZE])
{
    // Both rows are filled first, so names needs room for two, and a row without a key reads
    // KEY_UNBOUND.
    I_strncpyz(names[0], "KEY_UNBOUND", KEY_NAME_SIZE);
    I_strncpyz(names[1], "KEY_UNBOUND", KEY_NAME_SIZE);
    int count = 0;
    for (int i = 0; i < KEY_COUNT && count < 2; ++i)
    {
        // Keys with no binding are skipped, so an empty command matches none.
        if (g_bindings[i][0] && !I_stricmp(g_bindings[i], command))
            KeyName(i, names[count++]);
    }
    return count;
}

bool Key_IsDown(int localClientNum, int keynum)
{
    return localClientNum == 0 && ValidKey(keynum) && g_keyDown[keynum];
}

void Key_SetKeyNameForTest(int keynum, const char *name)
{
    if (ValidKey(keynum))
        I_strncpyz(g_keyNames[keynum], name, KEY_NAME_SIZE);
}

void Key_SetBindingForTest(int keynum, const char *command)
{
    if (ValidKey(keynum))
        I_strncpyz(g_bindings[keynum], command, KEY_NAME_SIZE);
}

void Key_ClearBindingsForTest()
{
    for (int i = 0; i < KEY_COUNT; ++i)
    {
        g_keyNames[i][0] = 0;
        g_bindings[i][0] = 0;
        g_keyDown[i] = false;
    }
}

void Key_SetDownForTest(int keynum, bool down)
{
    if (ValidKey(keynum))
        g_keyDown[keynum] = down;
}
