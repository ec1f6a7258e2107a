// Stand-in until the client commands exist: ConcatArgs over the server command's arguments.
#include "game/g_debug_seams.h"

#include <string.h>

#include "core/core.h"

// Joins the server command's arguments in a static buffer, so the returned text lasts only until
// the next call.
const char *ConcatArgs(int start)
{
    static char line[1024];
    int length = 0;
    const int count = Cmd_ServerArgc();
    for (int i = start; i < count; ++i)
    {
        const char *word = Cmd_ServerArgv(i);
        const int wordLength = (int)strlen(word);
        // Stops at the first word that would not fit whole, which leaves room for its blank and
        // the closing zero; the blank after the previous word then stays.
        if (length + wordLength >= (int)sizeof(line) - 1)
            break;
        memcpy(line + length, word, (size_t)wordLength);
        length += wordLength;
        if (i != count - 1)
            line[length++] = ' ';
    }
    line[length] = 0;
    return line;
}
