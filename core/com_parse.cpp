// Parse sessions and the tokenizer: per-thread stacks of named sessions, the
// three tokenizer modes (space-delimited words, C-like tokens, comma-separated
// fields) and the helpers built on them. Nothing is allocated and the text is
// never copied: tokens live in the session's buffer until the next read.
#include "core/com_parse.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/sys_thread.h"

namespace
{
// Size of the stack buffers that Com_ParseError and Com_ParsePrintV format into; vsnprintf cuts a
// longer message to 4095 characters and the terminator.
constexpr int MAX_PARSE_MESSAGE = 4096;

// The base session's defaults, so that a record is usable even before
// Com_InitParse has run.
constexpr ParseThreadInfo Com_BaseParseThreadInfo()
{
    // The braces zero every field, so only the non-zero defaults are set here. They have to stay
    // in step with Com_InitParseSession, which sets the same values when a session is opened. The
    // prefixes are empty strings and not null because they are printed with %s.
    ParseThreadInfo info{};
    info.parseInfo[0].lines = 1;
    info.parseInfo[0].spaceDelimited = 1;
    info.parseInfo[0].errorPrefix = "";
    info.parseInfo[0].warningPrefix = "";
    info.parseInfo[0].backupLines = 1;
    return info;
}

// Slot 0 belongs to the main thread, slot 1 to the Backend thread.
ParseThreadInfo g_parseThreadInfo[PARSE_THREAD_COUNT] = {Com_BaseParseThreadInfo(), Com_BaseParseThreadInfo()};

// Multi-character operators of the C-like mode; the first match wins.
const char *const g_parseOperators[] = {
    "+=", "-=", "*=", "/=", "&=", "|=", "++", "--", "&&", "||", "<=", ">=", "==", "!=",
};

// Puts a slot back to its defaults, since an earlier session may have left its modes and prefixes
// in it. The name is kept as a pointer, so the caller's string must stay valid as long as the
// session may be named in a message.
void Com_InitParseSession(ParseSession *session, const char *name)
{
    session->token[0] = 0;
    session->lines = 1;
    session->ungetToken = 0;
    session->spaceDelimited = 1;
    session->keepStringQuotes = 0;
    session->csv = 0;
    session->negativeNumbers = 0;
    session->errorPrefix = "";
    session->warningPrefix = "";
    session->backupLines = 1;
    session->backupText = nullptr;
    session->name = name;
}

// Parsing on any other thread would share the sessions of another thread,
// which nothing guards; stop at once instead.
ParseThreadInfo *Com_RequireParseThreadInfo(const char *caller)
{
    // Every tokenizer call and setter comes through here, directly or by way of
    // Com_CurrentParseSession; the error printers call Com_GetParseThreadInfo themselves, so that
    // they can still report from a thread without sessions.
    ParseThreadInfo *info = Com_GetParseThreadInfo();
    if (!info)
        Sys_Error("%s: this thread has no parse sessions", caller);
    return info;
}

// The pointer refers to the innermost session at this moment. After a session begins or ends it
// has to be fetched again.
ParseSession *Com_CurrentParseSession(const char *caller)
{
    ParseThreadInfo *info = Com_RequireParseThreadInfo(caller);
    return &info->parseInfo[info->parseInfoNum];
}

inline bool Com_IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

inline bool Com_IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends one character; characters beyond the buffer are dropped (the
// caller still consumes them).
inline void Com_AddTokenChar(char *token, int *len, int c)
{
    // The last byte is kept free for the terminator, which the callers write at token[len] once
    // the token is complete.
    if (*len < MAX_TOKEN_CHARS - 1)
        token[(*len)++] = (char)c;
}

// Skips every character up to and including the space, counting line breaks.
// Null at the end of the text.
const char *Com_SkipWhitespace(ParseSession *session, const char *data, bool *hasNewLines)
{
    int c;
    // The cast to unsigned char matters: where char is signed, a byte of 128 or more would be
    // negative, compare as below the space and be skipped as a blank.
    while ((c = (unsigned char)*data) <= ' ')
    {
        if (!c)
            return nullptr;
        if (c == '\n')
        {
            ++session->lines;
            *hasNewLines = true;
        }
        ++data;
    }
    return data;
}

// Called once a token's first character is known, so a read that finds only the end of the text or
// of the line leaves both positions alone. The pair belongs to the thread and not to the session.
void Com_NoteTokenStart(ParseThreadInfo *info, const char *data)
{
    info->prevTokenPos = info->tokenPos;
    info->tokenPos = data;
}

// One comma-separated field. A line break ends a field and is left in place;
// commas inside double quotes belong to the field and "" stands for '"'.
const char *Com_ParseCsvField(ParseThreadInfo *info, ParseSession *session, const char **data_p,
                              bool allowLineBreaks)
{
    char *token = session->token;
    const char *data = *data_p;
    if (allowLineBreaks)
    {
        while (*data == '\r' || *data == '\n')
        {
            // Only the line feed counts as a line, so a carriage return and line feed pair adds
            // one.
            if (*data == '\n')
                ++session->lines;
            ++data;
        }
    }
    else
    {
        // A separate pointer looks past the carriage returns, because the caller's position may
        // not move when the line turns out to have ended.
        const char *look = data;
        while (*look == '\r')
            ++look;
        if (*look == '\n')
            return token;   // the line has ended: empty field, position kept
        data = look;
    }

    if (!*data)
    {
        *data_p = nullptr;
        return token;
    }

    // From here the field may still be empty, as the middle one of a,,b is. The token then looks
    // like the one for an ended line, but the position has moved past the comma.
    Com_NoteTokenStart(info, data);
    int len = 0;
    bool inQuotes = false;
    for (;;)
    {
        int c = (unsigned char)*data;
        if (!c)
            break;
        // Tested before the quote handling, so carriage returns are dropped inside quoted fields
        // too.
        if (c == '\r')
        {
            ++data;
            continue;
        }
        if (inQuotes)
        {
            if (c == '"')
            {
                // Example: the field "b,""c""" followed by a comma gives b,"c". The first quote
                // opens, each doubled quote adds one quote character, and the last one, with a
                // comma behind it, closes.
                if (data[1] == '"')
                {
                    Com_AddTokenChar(token, &len, '"');
                    data += 2;
                    continue;
                }
                inQuotes = false;
                ++data;
                continue;
            }
            // A line break inside quotes is field text and does not end the field, but it still
            // has to be counted to keep later line numbers right.
            if (c == '\n')
                ++session->lines;
            Com_AddTokenChar(token, &len, c);
            ++data;
            continue;
        }
        if (c == '"')
        {
            inQuotes = true;
            ++data;
            continue;
        }
        if (c == ',')
        {
            ++data;
            break;
        }
        // The break is not consumed or counted here. A following Com_ParseOnLine stops at it,
        // while a following Com_Parse steps over it and counts it.
        if (c == '\n')
            break;
        Com_AddTokenChar(token, &len, c);
        ++data;
    }
    token[len] = 0;

    // At the end of the text a field that holds something is returned with
    // the position left at the end, so that the next read ends the text.
    if (!*data && !len)
        data = nullptr;
    *data_p = data;
    return token;
}
} // namespace

void Com_InitParse()
{
    for (ParseThreadInfo &info : g_parseThreadInfo)
    {
        // Index 0 is the base session, which exists without a Com_BeginParseSession and is never
        // ended.
        info.parseInfoNum = 0;
        info.tokenPos = nullptr;
        info.prevTokenPos = nullptr;
        info.line[0] = 0;
        Com_InitParseSession(&info.parseInfo[0], nullptr);
    }
}

// Picks the slot by the calling thread, which is why the sessions need no lock. Null on any other
// thread; callers must test for it or use Com_RequireParseThreadInfo.
ParseThreadInfo *Com_GetParseThreadInfo()
{
    if (Sys_IsMainThread())
        return &g_parseThreadInfo[0];
    if (Sys_IsRenderThread())
        return &g_parseThreadInfo[1];
    return nullptr;
}

void Com_BeginParseSession(const char *name)
{
    ParseThreadInfo *info = Com_RequireParseThreadInfo("Com_BeginParseSession");
    // The test comes before the increment, so the highest index in use is MAX_PARSE_DEPTH and
    // parseInfo needs one entry more than that, for the base session.
    if (info->parseInfoNum == MAX_PARSE_DEPTH)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Already parsing:\n");
        for (int i = 1; i <= info->parseInfoNum; ++i)
        {
            const char *open = info->parseInfo[i].name;
            Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%i. %s\n", i, open ? open : "");
        }
        Com_Error(ERR_FATAL, "Com_BeginParseSession: session overflow trying to parse %s\n", name ? name : "");
        return;
    }
    ++info->parseInfoNum;
    // The new session starts from the defaults and inherits no mode, prefix or line from the outer
    // one.
    Com_InitParseSession(&info->parseInfo[info->parseInfoNum], name);
}

void Com_EndParseSession()
{
    ParseThreadInfo *info = Com_RequireParseThreadInfo("Com_EndParseSession");
    if (info->parseInfoNum == 0)
    {
        Com_Error(ERR_FATAL, "Com_EndParseSession: session underflow");
        return;
    }
    // Nothing is cleared: the outer session becomes current again with the line, modes and token
    // it had.
    --info->parseInfoNum;
}

void Com_ResetParseSessions()
{
    // Drops all nested sessions of the main thread's slot only. The base session becomes current
    // with whatever modes and prefixes it has; they are not set back to the defaults.
    g_parseThreadInfo[0].parseInfoNum = 0;
}

int Com_GetCurrentParseLine()
{
    return Com_CurrentParseSession("Com_GetCurrentParseLine")->lines;
}

void Com_SetParseSpaceDelimited(int spaceDelimited)
{
    Com_CurrentParseSession("Com_SetParseSpaceDelimited")->spaceDelimited = (uint8_t)(spaceDelimited != 0);
}

void Com_SetParseKeepQuotes(int keepStringQuotes)
{
    Com_CurrentParseSession("Com_SetParseKeepQuotes")->keepStringQuotes = (uint8_t)(keepStringQuotes != 0);
}

void Com_SetParseCsv(int csv)
{
    // This mode is tested first in Com_ParseToken, so while it is on the space-delimited,
    // quote-keeping and negative-number settings have no effect on how a token is read.
    Com_CurrentParseSession("Com_SetParseCsv")->csv = (uint8_t)(csv != 0);
}

void Com_SetParseNegativeNumbers(int negativeNumbers)
{
    // Used by the C-like mode alone. When it is off, -5 is read as the two tokens - and 5.
    Com_CurrentParseSession("Com_SetParseNegativeNumbers")->negativeNumbers = (uint8_t)(negativeNumbers != 0);
}

void Com_SetParseErrorPrefix(const char *prefix)
{
    // The pointer is stored, not the text, so the string must outlive its use by the session. Null
    // becomes an empty string because Com_ParseError prints the prefix with %s.
    Com_CurrentParseSession("Com_SetParseErrorPrefix")->errorPrefix = prefix ? prefix : "";
}

void Com_SetParseWarningPrefix(const char *prefix)
{
    Com_CurrentParseSession("Com_SetParseWarningPrefix")->warningPrefix = prefix ? prefix : "";
}

// Reads one token into the session's buffer and moves the caller's position past it. An empty
// token alone does not mean the end of the text: an empty quoted string or a line end gives one
// too. At the end the position becomes null, and a read from a null position returns an empty
// token again.
const char *Com_ParseToken(const char **data_p, bool allowLineBreaks)
{
    ParseThreadInfo *info = Com_RequireParseThreadInfo("Com_ParseToken");
    ParseSession *session = &info->parseInfo[info->parseInfoNum];
    char *token = session->token;
    token[0] = 0;

    const char *data = *data_p;
    // Saved even for a null position, so that an unget of an end-of-text
    // read reads the end again.
    session->backupLines = session->lines;
    session->backupText = data;
    if (!data)
        return token;

    if (session->csv)
        return Com_ParseCsvField(info, session, data_p, allowLineBreaks);

    bool hasNewLines = false;
    int c;
    // Blanks and comments may alternate any number of times before a token, so the loop runs until
    // a character that starts neither.
    for (;;)
    {
        data = Com_SkipWhitespace(session, data, &hasNewLines);
        if (!data)
        {
            *data_p = nullptr;
            return token;
        }
        // A break inside a block comment sets the flag as well, so a token behind a multi-line
        // comment counts as being on a later line.
        if (hasNewLines && !allowLineBreaks)
        {
            // The position stays before the line break, so the read that
            // crosses it later counts it; do not count it twice.
            session->lines = session->backupLines;
            return token;
        }
        c = (unsigned char)*data;
        if (c == '/' && data[1] == '/')
        {
            data += 2;
            // Stops in front of the line break and leaves it to Com_SkipWhitespace, which counts
            // it and sets the flag.
            while (*data && *data != '\n')
                ++data;
        }
        else if (c == '/' && data[1] == '*')
        {
            data += 2;
            while (*data && !(data[0] == '*' && data[1] == '/'))
            {
                if (*data == '\n')
                {
                    ++session->lines;
                    hasNewLines = true;
                }
                ++data;
            }
            // Not true for a comment that is never closed; data then stays on the terminator and
            // the next whitespace skip reports the end of the text.
            if (*data)
                data += 2;
        }
        else
        {
            break;
        }
    }

    Com_NoteTokenStart(info, data);
    int len = 0;

    if (c == '"')
    {
        // With the quotes kept, an empty string comes back as two quote characters and can be told
        // from the end of the line or text.
        if (session->keepStringQuotes)
            Com_AddTokenChar(token, &len, '"');
        ++data;
        for (;;)
        {
            c = (unsigned char)*data;
            if (!c)
                break;   // not closed: the text ends after the string
            ++data;
            // Only an escaped quote or backslash is resolved; in any other pair the backslash
            // stays in the token. The escaped character bypasses the closing-quote test below, so
            // "a\"b" yields a"b.
            if (c == '\\' && (*data == '"' || *data == '\\'))
            {
                c = (unsigned char)*data;
                ++data;
            }
            else if (c == '"')
            {
                if (session->keepStringQuotes)
                    Com_AddTokenChar(token, &len, '"');
                break;
            }
            if (c == '\n')
                ++session->lines;
            Com_AddTokenChar(token, &len, c);
        }
    }
    else if (session->spaceDelimited)
    {
        // A byte of 128 or more ends a word; one that starts a token is a
        // token of its own, so every read moves on.
        do
        {
            // Punctuation stays with its word here: foo{ is one token, so scripts read in this
            // mode need blanks around their braces.
            Com_AddTokenChar(token, &len, c);
            ++data;
            c = (unsigned char)*data;
        } while (c > ' ' && c < 128);
    }
    else if (Com_IsDigit(c) || (c == '.' && Com_IsDigit((unsigned char)data[1])) ||
             (session->negativeNumbers && c == '-' && Com_IsDigit((unsigned char)data[1])))
    {
        do
        {
            Com_AddTokenChar(token, &len, c);
            ++data;
            c = (unsigned char)*data;
        } while (Com_IsDigit(c) || c == '.');
        // Example: 1.5e-3 takes 1.5 in the loop above, then the e, the sign, and the 3 as the
        // exponent's first character.
        if (c == 'e' || c == 'E')
        {
            Com_AddTokenChar(token, &len, c);
            ++data;
            c = (unsigned char)*data;
            if (c == '-' || c == '+')
            {
                Com_AddTokenChar(token, &len, c);
                ++data;
                c = (unsigned char)*data;
            }
            // The exponent's first character; never the end of the text or
            // a blank, which would step past the text or swallow a line break.
            if (c > ' ')
            {
                Com_AddTokenChar(token, &len, c);
                ++data;
                c = (unsigned char)*data;
            }
            while (Com_IsDigit(c))
            {
                Com_AddTokenChar(token, &len, c);
                ++data;
                c = (unsigned char)*data;
            }
        }
    }
    else if (Com_IsLetter(c) || c == '_' || c == '/' || c == '\\')
    {
        // A slash or backslash can start such a token but not continue one, so a/b is read as a
        // and then /b.
        do
        {
            Com_AddTokenChar(token, &len, c);
            ++data;
            c = (unsigned char)*data;
        } while (Com_IsLetter(c) || Com_IsDigit(c) || c == '_');
    }
    else
    {
        bool matched = false;
        for (const char *op : g_parseOperators)
        {
            // Looking at data[1] cannot leave the text: data[0] is not the terminator here, so
            // data[1] is at worst the terminator itself.
            if (data[0] == op[0] && data[1] == op[1])
            {
                Com_AddTokenChar(token, &len, op[0]);
                Com_AddTokenChar(token, &len, op[1]);
                data += 2;
                matched = true;
                break;
            }
        }
        if (!matched)
        {
            // Any other character is a token by itself, which also guarantees that the read moves
            // forward.
            Com_AddTokenChar(token, &len, c);
            ++data;
        }
    }

    token[len] = 0;
    *data_p = data;
    return token;
}

const char *Com_Parse(const char **data_p)
{
    ParseSession *session = Com_CurrentParseSession("Com_Parse");
    // An ungot token is read again from the saved position, whatever position the caller passes.
    // It is tokenized anew, so a mode changed since the unget applies to it. The line goes back
    // too, or the breaks before the token would be counted twice.
    if (session->ungetToken)
    {
        session->ungetToken = 0;
        *data_p = session->backupText;
        session->lines = session->backupLines;
    }
    return Com_ParseToken(data_p, true);
}

const char *Com_ParseOnLine(const char **data_p)
{
    ParseSession *session = Com_CurrentParseSession("Com_ParseOnLine");
    if (session->ungetToken)
    {
        session->ungetToken = 0;
        // Outside the space-delimited mode the token is handed back from the buffer, where it
        // still stands, with position and line left behind it. Otherwise it is read again under
        // the same-line rule, so a token that was reached across a line break comes back empty.
        if (!session->spaceDelimited)
            return session->token;
        *data_p = session->backupText;
        session->lines = session->backupLines;
    }
    return Com_ParseToken(data_p, false);
}

void Com_UngetToken()
{
    ParseSession *session = Com_CurrentParseSession("Com_UngetToken");
    if (session->ungetToken)
        Com_ParseError("UngetToken called twice");
    // Only the flag is set; the next Com_Parse or Com_ParseOnLine does the stepping back. One
    // backup position is held per session, so only the last read can be undone.
    session->ungetToken = 1;
}

// The comparison is case-sensitive, and the token stays consumed even when it does not match. At
// the end of the text the token is empty and is reported as a mismatch.
bool Com_MatchToken(const char **data_p, const char *match, bool warningOnly)
{
    const char *token = Com_Parse(data_p);
    if (strcmp(token, match) == 0)
        return true;
    if (warningOnly)
        Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, match);
    else
        Com_ParseError("MatchToken: got '%s', expected '%s'\n", token, match);
    return false;
}

// Consumes the line break as well and counts it, so the next read starts on the following line. On
// a last line without a break the position stops at the terminator, and the next read turns it
// into null.
void Com_SkipRestOfLine(const char **data_p)
{
    const char *p = *data_p;
    if (!p)
        return;
    ParseSession *session = Com_CurrentParseSession("Com_SkipRestOfLine");
    while (*p)
    {
        if (*p++ == '\n')
        {
            ++session->lines;
            break;
        }
    }
    *data_p = p;
}

const char *Com_ParseRestOfLine(const char **data_p)
{
    ParseThreadInfo *info = Com_RequireParseThreadInfo("Com_ParseRestOfLine");
    // The words are gathered in the thread's own line buffer because each read overwrites the
    // session's token. The result holds until the next call on this thread.
    char *line = info->line;
    line[0] = 0;
    for (;;)
    {
        const char *token = Com_ParseOnLine(data_p);
        if (!token[0])
            break;
        // Original spacing and comments are lost: foo, three blanks, bar and a trailing comment
        // give "foo bar". The line break itself is not consumed.
        if (line[0])
            I_strncat(line, MAX_TOKEN_CHARS, " ");
        I_strncat(line, MAX_TOKEN_CHARS, token);
    }
    return line;
}

bool Com_SkipBracedSection(const char **data_p, int depth)
{
    // A "{" met at depth 1 opens a nested section: it is reported and the
    // depth stays at 1, so the skip ends at that nested section's "}" and
    // the caller, told so, is still inside the outer section.
    bool nested = false;
    // With depth 0 the opening brace is expected as the next token and raises the depth to 1; any
    // other token ends the loop after that single read. The position test ends the loop when the
    // text runs out before the braces balance.
    do
    {
        const char *token = Com_Parse(data_p);
        if (token[0] && !token[1])
        {
            if (token[0] == '{')
            {
                if (depth == 1)
                    nested = true;
                else
                    ++depth;
            }
            else if (token[0] == '}')
            {
                --depth;
            }
        }
    } while (depth > 0 && *data_p);
    return nested;
}

// Expects the form ( 1 2 3 ). In the space-delimited mode the blanks next to the parentheses are
// required, since (1 would be a single word. A token that is not a number becomes 0 through atof.
void Com_ParseVec3(const char **data_p, float *v)
{
    Com_MatchToken(data_p, "(", false);
    for (int i = 0; i < 3; ++i)
        v[i] = (float)atof(Com_Parse(data_p));
    Com_MatchToken(data_p, ")", false);
}

void Com_ParseError(const char *fmt, ...)
{
    char msg[MAX_PARSE_MESSAGE];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    msg[sizeof(msg) - 1] = 0;

    ParseThreadInfo *info = Com_GetParseThreadInfo();
    // The base session has no file name to show, so outside a begun session the message goes out
    // without prefix, file and line.
    if (info && info->parseInfoNum > 0)
    {
        const ParseSession *session = &info->parseInfo[info->parseInfoNum];
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%sFile %s, line %i: %s", session->errorPrefix,
                  session->name ? session->name : "", session->lines, msg);
    }
    else
    {
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", msg);
    }
}

namespace
{
// Shared body of the two printers below. The callers own the va_list and end it after this
// returns.
void Com_ParsePrintV(int kind, const char *fmt, va_list ap)
{
    char msg[MAX_PARSE_MESSAGE];
    vsnprintf(msg, sizeof(msg), fmt, ap);
    msg[sizeof(msg) - 1] = 0;

    char text[MAX_PARSE_MESSAGE];
    ParseThreadInfo *info = Com_GetParseThreadInfo();
    if (info && info->parseInfoNum > 0)
    {
        const ParseSession *session = &info->parseInfo[info->parseInfoNum];
        Com_sprintf(text, sizeof(text), "%sFile %s, line %i: %s", session->warningPrefix,
                    session->name ? session->name : "", session->lines, msg);
    }
    else
    {
        I_strncpyz(text, msg, sizeof(text));
    }
    // The finished text is passed as an argument of "%s" because it can contain a percent sign
    // taken from a script, which would be read as a conversion.
    if (kind == PRINT_KIND_ERROR)
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "%s", text);
    else
        Com_PrintWarning(CON_CHANNEL_PARSERSCRIPT, "%s", text);
}
} // namespace

void Com_ParsePrintError(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Com_ParsePrintV(PRINT_KIND_ERROR, fmt, ap);
    va_end(ap);
}

void Com_ParsePrintWarning(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Com_ParsePrintV(PRINT_KIND_WARNING, fmt, ap);
    va_end(ap);
}

// The position is passed in because the caller holds it, not the session. The token text, the
// modes and the prefixes are not saved.
void Com_ParseGetState(ParseState *state, const char *data)
{
    const ParseSession *session = Com_CurrentParseSession("Com_ParseGetState");
    state->lines = session->lines;
    state->text = data;
    state->ungetToken = session->ungetToken;
    state->backupLines = session->backupLines;
    state->backupText = session->backupText;
}

// Works on the current session, so the same session must be innermost as when the state was taken,
// and the text it points into must still exist.
void Com_ParseSetState(const ParseState *state, const char **data)
{
    ParseSession *session = Com_CurrentParseSession("Com_ParseSetState");
    session->lines = state->lines;
    *data = state->text;
    session->ungetToken = (uint8_t)(state->ungetToken != 0);
    session->backupLines = state->backupLines;
    session->backupText = state->backupText;
}

// Strips comments in place and returns the new length without the terminator. Writing can never
// overtake reading, as each step stores at most as many characters as it consumes.
int Com_Compress(char *data)
{
    if (!data)
        return 0;
    char *out = data;
    const char *in = data;
    while (*in)
    {
        if (in[0] == '/' && in[1] == '/')
        {
            while (*in && *in != '\n')
                ++in;
        }
        else if (in[0] == '/' && in[1] == '*')
        {
            in += 2;
            while (*in && !(in[0] == '*' && in[1] == '/'))
            {
                // Breaks inside a removed block comment are kept so that line numbers in later
                // messages still fit the source: a, a comment spanning two lines, then b becomes
                // a, a line break and b, length 3.
                if (*in == '\n')
                    *out++ = '\n';
                ++in;
            }
            if (*in)
                in += 2;
        }
        else if (*in == '"')
        {
            // Comment marks inside a quoted string are part of the string,
            // as the tokenizer reads it.
            *out++ = *in++;
            while (*in && *in != '"')
            {
                // Copies the backslash here and the escaped character below, so an escaped quote
                // does not end the string.
                if (in[0] == '\\' && (in[1] == '"' || in[1] == '\\'))
                    *out++ = *in++;
                *out++ = *in++;
            }
            if (*in)
                *out++ = *in++;
        }
        else
        {
            *out++ = *in++;
        }
    }
    *out = 0;
    return (int)(out - data);
}
