// Stand-in until the player animation records exist: whether a client's record marks a scripted prone pose.
#pragma once

enum
{
    BG_STANCE_STANDIN_CLIENTS = 4,
};

// Tests set a client's entry; the answer for any other client is false.
extern bool bgScriptedPronePose[BG_STANCE_STANDIN_CLIENTS];
bool BG_HasScriptedPronePose(int clientNum);
