// Internals of the send path (sv_send.cpp): the frame's byte totals and the
// average line, fragments, and one message outside the frame's pass.
#pragma once

struct ServerClient;

// A client on the loopback queues or the local network: it gets a message
// every frame.
bool SV_IsNearClient(const ServerClient *cl);

// Step by step over the frame's pass: the totals start at 0, and after the
// messages the average line takes the frame (it prints every 20th frame in
// which a client was due while "sv_showAverageBPS" is set).
void SV_ResetFrameByteTotals();
void SV_ReportAverageBPS(int clientsDue);
// The next fragment of the client's queued message; the last one clears the
// frame of the next message.
void SV_TransmitNextFragment(ServerClient *cl);
// A message with a snapshot to one client now, as the frame's pass would
// send it (the last snapshot of a client that is being dropped).
void SV_SendClientSnapshot(ServerClient *cl);
// A message of that size went to the client: the scripts' network budget
// takes it as the frame's largest (the first slot's always) and its spawn
// count starts again (sv_scr_game_commands.cpp).
void SV_RecordMessageForScriptBudget(int clientNum, int size);
