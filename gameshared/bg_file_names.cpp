// Names that become part of a file path.
#include "gameshared/bg_misc.h"

#include <string.h>

bool BG_IsPlainFileName(const char *name)
{
    return name && !strstr(name, "..") && !strchr(name, '/') && !strchr(name, '\\') && !strchr(name, ':');
}
