// Parse sessions and the text tokenizer shared by the system's text formats.
//
// A parse session is a named, nested context holding the current token, the
// line number for messages, the unget flag and the tokenizer's modes. The
// main thread and the Backend thread each have their own stack of sessions;
// no other thread may parse.
#pragma once

#include <stdint.h>

#include "core/com_print.h"

enum
{
    MAX_TOKEN_CHARS = 1024,         // a token holds at most 1023 characters
    MAX_PARSE_SESSIONS = 16,        // the base session and 15 nested ones
    MAX_PARSE_DEPTH = MAX_PARSE_SESSIONS - 1,
    PARSE_THREAD_COUNT = 2,         // the main thread and the Backend thread
};

struct ParseSession
{
    char token[MAX_TOKEN_CHARS];
    int32_t lines;                  // current line, starting at 1
    uint8_t ungetToken;             // 1: the last token is read again
    uint8_t spaceDelimited;         // 1: tokens are runs of non-blank characters
    uint8_t keepStringQuotes;       // 1: quoted tokens keep their quotes
    uint8_t csv;                    // 1: tokens are comma-separated fields
    uint8_t negativeNumbers;        // 1: '-' before a digit starts a number
    const char *errorPrefix;        // put in front of fatal parse errors
    const char *warningPrefix;      // put in front of printed errors and warnings
    int32_t backupLines;            // line and position before the last token
    const char *backupText;
    const char *name;               // normally the file name
};

struct ParseThreadInfo
{
    ParseSession parseInfo[MAX_PARSE_SESSIONS];
    int32_t parseInfoNum;           // index of the current session; 0 is the base
    const char *tokenPos;           // start of the current token
    const char *prevTokenPos;       // start of the token before it
    char line[MAX_TOKEN_CHARS];     // Com_ParseRestOfLine's result
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ParseSession) == 1056, "ParseSession layout");
static_assert(sizeof(ParseThreadInfo) == 16 * 1056 + 12 + 1024, "ParseThreadInfo layout");
#endif

// What Com_ParseGetState saves of the current session and the text position.
struct ParseState
{
    int32_t lines;
    const char *text;
    int32_t ungetToken;
    int32_t backupLines;
    const char *backupText;
};

void Com_InitParse();
// The calling thread's record, or null on a thread that may not parse.
ParseThreadInfo *Com_GetParseThreadInfo();
void Com_BeginParseSession(const char *name);
void Com_EndParseSession();
// Ends all nested parsing of the main thread (the error clean-up).
void Com_ResetParseSessions();
int Com_GetCurrentParseLine();

// Mode setters: single stores on the current session.
void Com_SetParseSpaceDelimited(int spaceDelimited);
void Com_SetParseKeepQuotes(int keepStringQuotes);
void Com_SetParseCsv(int csv);
void Com_SetParseNegativeNumbers(int negativeNumbers);
void Com_SetParseErrorPrefix(const char *prefix);
void Com_SetParseWarningPrefix(const char *prefix);

// The next token in the session's buffer (empty at the end of the text, where
// *data becomes null, or at a line break when line breaks are not allowed).
const char *Com_ParseToken(const char **data, bool allowLineBreaks);
// The next token with line breaks allowed, after honouring an unget.
const char *Com_Parse(const char **data);
// The next token of the current line, after honouring an unget.
const char *Com_ParseOnLine(const char **data);
void Com_UngetToken();
bool Com_MatchToken(const char **data, const char *match, bool warningOnly);
void Com_SkipRestOfLine(const char **data);
const char *Com_ParseRestOfLine(const char **data);
// Skips tokens from the given depth until it falls to 0 or the text ends.
// A "{" met at depth 1 does not go deeper: the result becomes true, and the
// skip stops at the "}" that closes that nested section. A caller inside a
// section (depth 1) thus passes one nested section per call and learns that
// it did; a false result means the section itself was closed.
bool Com_SkipBracedSection(const char **data, int depth);
void Com_ParseVec3(const char **data, float *v);

// A drop error naming the session's file and line.
void Com_ParseError(const char *fmt, ...) VRN_PRINTF(1, 2);
// The same message printed on "parserscript"; parsing goes on.
void Com_ParsePrintError(const char *fmt, ...) VRN_PRINTF(1, 2);
void Com_ParsePrintWarning(const char *fmt, ...) VRN_PRINTF(1, 2);

void Com_ParseGetState(ParseState *state, const char *data);
void Com_ParseSetState(const ParseState *state, const char **data);

// Removes "//" and "/* */" comments in place (keeping the line breaks inside
// block comments and leaving quoted strings alone); returns the new length.
int Com_Compress(char *data);
