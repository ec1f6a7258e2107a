// What the game's map-entity code uses of script objects: storing a value as
// an object's field, copying one object's variables to another, the object a
// level thread returns, and an error report that lets the builtin go on.
#pragma once

// Stores the value on top of the stack (pushed with Scr_AddInt, Scr_AddString
// and the like) as the field of that canonical name of the object.
void Scr_PushObjectField(int inst, unsigned object, unsigned name);
// Copies every variable of the server instance's source object to the target.
void Scr_CopyFields(unsigned source, unsigned target);
// Runs the function as a level thread and gives the object it returned, with
// a reference for the caller (Scr_ReleaseObjectRef); 0 when it returned
// anything else or was still waiting.
unsigned Scr_ExecLevelThreadReturningObject(int inst, unsigned handle, unsigned paramCount);
void Scr_ReleaseObjectRef(int inst, unsigned object);
// A new empty object with one reference for the caller (a connecting
// client's); Scr_ReleaseObjectRef frees it.
unsigned Scr_AllocObject(int inst);
// Reports a script error of the running builtin the way a raised one is
// reported, without leaving the builtin: the builtin goes on and returns its
// value.
void Scr_ReportError(int inst, const char *message);
