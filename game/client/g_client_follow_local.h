// The scoreboard command built from a list of entries, for the tests of its
// size limits (four clients never reach them).
#pragma once

struct ScoreboardEntry
{
    int clientNum;
    int ping;   // -1 while connecting
    int statusIcon;
    int kills;
    int assists;
    int downs;
    int revives;
    int headshots;
};

enum
{
    SCOREBOARD_TEXT_LIMIT = 1400,      // entries past this are left out
    SCOREBOARD_COMMAND_LIMIT = 1432,   // a longer command is not sent
    SCOREBOARD_COMMAND_SIZE = 1536,
};

// The 'b' command of the entries that fit into out (SCOREBOARD_COMMAND_SIZE
// bytes); false, with the message printed, when it is too long to send.
bool G_BuildScoreboardCommand(const ScoreboardEntry *entries, int count, char *out);
