// Internals of the file download that rides in a client's server messages:
// the client commands that drive it and the test of a requested name.
#pragma once

struct ServerClient;
struct Msg;

// Appends the download's next blocks (or its refusal) to a message the
// server builds for the client.
void SV_WriteDownloadToClient(ServerClient *cl, Msg *msg);

enum
{
    SV_DOWNLOAD_RESEND_MSEC = 1000,   // unacknowledged blocks go again after this
};

// Whether a client may fetch the file: while a mod runs ("fs_game" set), one
// of the archives the level references ("sv_referencedZqdNames", each with
// ".zqd"), named by a plain relative path. Anything else (another extension,
// "..", an absolute path, a drive, a backslash, a name the list lacks) is not
// on the server as far as a client can tell.
bool SV_IsDownloadableName(const char *name);

// The download commands, on the server argument stack.
void SV_BeginDownload_f(ServerClient *cl);
void SV_NextDownload_f(ServerClient *cl);
void SV_StopDownload_f(ServerClient *cl);
void SV_DoneDownload_f(ServerClient *cl);
void SV_RetransmitDownload_f(ServerClient *cl);
