// Parse sessions and the tokenizer.
#pragma once

void Com_InitParse();
void Com_BeginParseSession(const char *name);
void Com_EndParseSession();
void Com_ResetParseSessions();
// Returns the next token (empty at the end of the text) and advances *data.
const char *Com_Parse(const char **data);
