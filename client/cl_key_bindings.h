// Key numbers, key names and the bindings of the local client, as the
// script library reads them.
#pragma once

enum
{
    KEY_COUNT = 256,
    KEY_NAME_SIZE = 128,
};

// A single character is its own code, "0x" and two hex digits that code,
// anything else a key name (case ignored); -1 when unknown.
int Key_StringToKeynum(const char *name);
// The command bound to a key of a local client; "" when none.
const char *Key_GetBinding(int localClientNum, int keynum);
// The names of the first two keys bound to the command (case ignored), the
// slots without a key "KEY_UNBOUND"; gives how many of the two are bound.
int Key_GetBindingKeyNames(const char *command, char (*names)[KEY_NAME_SIZE]);
// Whether the key of a local client is held down now.
bool Key_IsDown(int localClientNum, int keynum);

// The stand-in's key-name table and bindings (local client 0), for tests.
void Key_SetKeyNameForTest(int keynum, const char *name);
void Key_SetBindingForTest(int keynum, const char *command);
void Key_ClearBindingsForTest();   // and releases every key
void Key_SetDownForTest(int keynum, bool down);
