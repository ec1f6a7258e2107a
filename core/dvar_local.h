// Dvar internals shared by the dvar source files (dvar.cpp and its
// dvar_*.cpp companions) and their tests. Nothing outside core/ includes it.
#pragma once

#include "core/dvar.h"

// The string store behind string values and external names (one reference
// per distinct text a record holds), the assignment of the three string
// values with their sharing rule, and the mutable lookup.
const char *Dvar_InternString(const char *text);
void Dvar_ReleaseString(const char *text);
void Dvar_AssignStringValues(Dvar *dvar, const char *current, const char *latched, const char *reset);
Dvar *Dvar_FindMalleableVar(const char *name);
// Every record, by hash bucket 0..255 and chain, or in the order of
// creation. The records are taken under the table's read lock and the
// callback runs outside it (it may raise errors); dvars created meanwhile
// are not visited.
void Dvar_ForEachInHashOrder(void (*callback)(Dvar *dvar, void *userData), void *userData);
void Dvar_ForEachInPoolOrder(void (*callback)(Dvar *dvar, void *userData), void *userData);
DvarValue Dvar_UsedComponents(DvarType type, DvarValue value);
bool Dvar_CheatsDisabled();
