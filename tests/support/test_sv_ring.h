// What tests read of the server commands queued for clients: the reliable
// rings of the client slots themselves. A listener is a client slot (the
// last) made active for a test so that commands to every client reach a
// ring; its commands read back as sent to every client (client number -1,
// no client record). The other slots' commands read back with their numbers,
// in slot order after the listener's, each ring oldest first.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "server/sv_client_local.h"
#include "server/sv_commands_local.h"

namespace testsvring
{
const int kListenerSlot = SV_MAX_CLIENTS - 1;

struct Queued
{
    int clientNum;          // -1: to every client (the listener's ring)
    ServerClient *client;   // null for every client
    int type;               // the reliable flag
    int reliable;
    char text[SV_RELIABLE_COMMAND_SIZE];
};

// The slot Listen made active; null when it made none.
inline ServerClient *&ListenerMade()
{
    static ServerClient *made;
    return made;
}

// Every slot's ring empty.
inline void Clear()
{
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        ServerClient *cl = SV_ClientSlot(i);
        if (!cl)
            continue;
        memset(&cl->reliable, 0, sizeof(cl->reliable));
        cl->pendingDropReason[0] = 0;
    }
}

inline void Unlisten();

// Frees the listener at the end of every test, so that no later test finds
// a client it did not connect.
struct UnlistenAtTestEnd : ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override { Unlisten(); }
};

// The listener slot active (when it is free) and every ring empty; it is
// freed again when the test ends.
inline void Listen()
{
    static bool watching;
    if (!watching)
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new UnlistenAtTestEnd);
        watching = true;
    }
    ServerClient *cl = SV_ClientSlot(kListenerSlot);
    if (cl && cl->state == SV_CS_FREE)
    {
        cl->state = SV_CS_ACTIVE;
        cl->netchan.remoteAddress.type = NA_LOOPBACK;
        ListenerMade() = cl;
    }
    Clear();
}

// The listener slot free again, when Listen made it.
inline void Unlisten()
{
    if (ServerClient *cl = ListenerMade())
        memset(cl, 0, sizeof(*cl));
    ListenerMade() = nullptr;
    Clear();
}

// A free slot active for the guard's life, so that commands that may be
// dropped reach its ring too.
struct ActiveSlot
{
    ServerClient *cl;
    explicit ActiveSlot(int clientNum) : cl(SV_ClientSlot(clientNum))
    {
        if (cl && cl->state == SV_CS_FREE)
            cl->state = SV_CS_ACTIVE;
        else
            cl = nullptr;
    }
    // Free again; what its ring holds stays readable.
    ~ActiveSlot()
    {
        if (cl)
            cl->state = SV_CS_FREE;
    }
};

// The pending commands of one slot: acknowledge + 1 .. sequence.
inline std::vector<std::string> Texts(int clientNum)
{
    std::vector<std::string> texts;
    const ServerClient *cl = SV_ClientSlot(clientNum);
    if (!cl)
        return texts;
    for (int n = cl->reliable.acknowledge + 1; n <= cl->reliable.sequence; ++n)
        texts.push_back(SV_ReliableCommand(cl, n)->text);
    return texts;
}

inline std::vector<Queued> All()
{
    std::vector<Queued> all;
    const bool listening = ListenerMade() != nullptr;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < SV_MAX_CLIENTS; ++i)
        {
            const bool isListener = listening && i == kListenerSlot;
            if (isListener != (pass == 0))
                continue;
            ServerClient *cl = SV_ClientSlot(i);
            if (!cl)
                continue;
            for (int n = cl->reliable.acknowledge + 1; n <= cl->reliable.sequence; ++n)
            {
                const SvReliableCommand *c = SV_ReliableCommand(cl, n);
                Queued q;
                q.clientNum = isListener ? -1 : i;
                q.client = isListener ? nullptr : cl;
                q.type = c->reliable;
                q.reliable = c->reliable;
                memcpy(q.text, c->text, sizeof(q.text));
                all.push_back(q);
            }
        }
    }
    return all;
}

inline int Count()
{
    return (int)All().size();
}

// The command at index i of All(); null past the end.
inline const Queued *Get(int i)
{
    static Queued held;
    const std::vector<Queued> all = All();
    if (i < 0 || i >= (int)all.size())
        return nullptr;
    held = all[(size_t)i];
    return &held;
}

// The texts of All().
inline std::vector<std::string> AllTexts()
{
    std::vector<std::string> texts;
    for (const Queued &q : All())
        texts.push_back(q.text);
    return texts;
}
} // namespace testsvring
