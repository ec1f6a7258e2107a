// The key-binding queries of scripts: the keys bound to a command and the
// command bound to a key.
#include "client/client.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
}   // namespace

void GScr_GetKeyBinding()
{
    char names[2][KEY_NAME_SIZE];
    const int count = Key_GetBindingKeyNames(Scr_GetString(kInst, 0), names);
    Scr_MakeArray(kInst);
    Scr_AddLocalizedString(names[0]);
    Scr_AddArrayKeyedElement(kInst, scr_const.key1);
    Scr_AddLocalizedString(names[1]);
    Scr_AddArrayKeyedElement(kInst, scr_const.key2);
    Scr_AddInt(kInst, count);
    Scr_AddArrayKeyedElement(kInst, scr_const.count);
}

void GScr_GetCommandFromKey()
{
    const int keynum = Key_StringToKeynum(Scr_GetString(kInst, 0));
    Scr_AddString(kInst, keynum < 0 ? "" : Key_GetBinding(0, keynum));
}
