// Parse sessions, first layer: one session per call depth with
// space-delimited tokens, quoted strings and '//' comments.
#include "core/com_parse.h"

#include <string.h>

namespace
{
constexpr int MAX_TOKEN_CHARS = 1024;
constexpr int MAX_PARSE_SESSIONS = 16;

struct ParseSessionLite
{
    char token[MAX_TOKEN_CHARS];
    const char *name;
};

ParseSessionLite sessions[MAX_PARSE_SESSIONS];
int depth;
} // namespace

void Com_InitParse()
{
    depth = 0;
}

void Com_BeginParseSession(const char *name)
{
    if (depth < MAX_PARSE_SESSIONS - 1)
        ++depth;
    sessions[depth].name = name;
    sessions[depth].token[0] = 0;
}

void Com_EndParseSession()
{
    if (depth > 0)
        --depth;
}

void Com_ResetParseSessions()
{
    depth = 0;
}

const char *Com_Parse(const char **data)
{
    char *token = sessions[depth].token;
    int len = 0;
    token[0] = 0;
    const char *p = *data;
    if (!p)
        return token;
    for (;;)
    {
        while (*p && (unsigned char)*p <= ' ')
            ++p;
        if (p[0] == '/' && p[1] == '/')
        {
            while (*p && *p != '\n')
                ++p;
            continue;
        }
        break;
    }
    if (!*p)
    {
        *data = p;
        return token;
    }
    if (*p == '"')
    {
        ++p;
        while (*p && *p != '"')
        {
            if (len < MAX_TOKEN_CHARS - 1)
                token[len++] = *p;
            ++p;
        }
        if (*p == '"')
            ++p;
    }
    else
    {
        while (*p && (unsigned char)*p > ' ')
        {
            if (len < MAX_TOKEN_CHARS - 1)
                token[len++] = *p;
            ++p;
        }
    }
    token[len] = 0;
    *data = p;
    return token;
}
