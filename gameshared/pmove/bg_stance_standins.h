// Stand-in: whether a client's animation record marks a scripted prone pose. The record keeps no such mark, so
// the answer is settable per client (by tests) and false in the game.
#pragma once

enum
{
    BG_STANCE_STANDIN_CLIENTS = 4,
};

// Tests set a client's entry; the answer for any other client is false.
extern bool bgScriptedPronePose[BG_STANCE_STANDIN_CLIENTS];
bool BG_HasScriptedPronePose(int clientNum);
