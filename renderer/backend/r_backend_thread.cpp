// The frame's end on the front end and the Backend thread: a finished frame
// is handed to the thread with at most one frame in flight, or executed
// inline on the calling thread; the wait for an idle back end; and what the
// thread does when an error unwinds on it.
#include "renderer/r_backend_local.h"

#include <windows.h>

#include <mutex>

#include "client/client.h"
#include "core/core.h"
#include "database/database.h"
#include "renderer/device/r_dvars.h"

namespace
{
const RBackEndFrameFns s_ownFns = {RB_ExecuteFrame, RB_BeginFrame, RB_Draw3DViews, RB_EndFrame, RB_SwapBuffers};
RBackEndFrameFns s_fns = s_ownFns;

// The idle event is reset together with giving the thread work and set by
// the thread only when it finds none left, so these two steps must not
// interleave: a hand-off between the thread's look at the slot and its
// setting of the event would leave the event set over a pending frame.
std::mutex s_idleLock;

bool R_IsBackEndThreaded()
{
    return r_smp_backend->current.enabled && Dvar_GetBool("sys_smp_allowed") &&
           Sys_GetThreadHandle(THREAD_BACKEND) != nullptr;
}

void R_MarkBackEndIdleIfDone()
{
    std::lock_guard<std::mutex> hold(s_idleLock);
    if (!r_handoff.handoffFrame.load(std::memory_order_acquire) &&
        r_handoff.remoteNesting.load(std::memory_order_acquire) == 0)
        Sys_SetEvent(R_EVENT_BACKEND_IDLE);
}

bool R_IsAnyWorkerRunning()
{
    for (int worker = 0; worker < Jobs_GetWorkerCount(); ++worker)
    {
        if (Jobs_IsWorkerRunning(worker))
            return true;
    }
    return false;
}

// The frame's jobs are the workers' to run; but the queues take jobs while
// every worker is off too (they are created suspended, and each one can be
// turned off), and then nobody else would ever run them: this thread does.
void R_WaitForHandOffJobs()
{
    while (!Jobs_AreFrameJobsDone())
    {
        if (!R_IsAnyWorkerRunning() && Jobs_RunUntil(Jobs_AreFrameJobsDone))
            return;
        Sleep(1);
    }
}

void R_HandOffFrame()
{
    int released = R_ReleaseDeviceLock();
    Sys_ServiceBackendOnMainThread();
    if (released)
        R_AcquireDeviceLock();

    released = R_ReleaseDeviceLock();
    R_WaitForHandOffJobs();
    if (released)
        R_AcquireDeviceLock();

    Jobs_ApplyWorkerEnables();
    // Stand-in: the skinned-vertex cache buffer's lock, until the scene locks it.

    int locked = R_AcquireDeviceLock();
    BackEndFrameData *frame = r_handoff.backEndData;
    R_SwapFrameData();
    Sys_ResetEvent(R_EVENT_FRAME_DONE);
    {
        std::lock_guard<std::mutex> hold(s_idleLock);
        Sys_ResetEvent(R_EVENT_BACKEND_IDLE);
        r_handoff.handoffFrame.store(frame, std::memory_order_release);
    }
    Sys_SetEvent(R_EVENT_BACKEND_WORK);
    Sys_SetEvent(EVENT_JOB_AVAILABLE);
    if (locked)
        R_ReleaseDeviceLock();
}

void R_ExecuteFrameInline()
{
    if (Sys_IsMainThread())
        Jobs_WaitUntil(Jobs_AreFrameJobsDone);
    // Stand-in: the skinned-vertex cache buffer's lock, until the scene locks it.
    Sys_ServiceBackendOnMainThread();
    BackEndFrameData *frame = r_handoff.backEndData;
    R_SwapFrameData();

    int locked = R_AcquireDeviceLock();
    s_fns.beginFrame(frame);
    s_fns.draw3DViews();
    s_fns.endFrame();
    if (Sys_IsRenderThread())
        Sys_SignalBackEndDone();
    if (frame->frameFlags & R_FRAME_EXECUTE)
        s_fns.swapBuffers();
    if (locked)
        R_ReleaseDeviceLock();
}

// The loading screen, drawn by whole frames on this thread while the main
// thread keeps a remote update open.
void RB_RemoteScreenUpdateLoop()
{
    r_handoff.remoteActive.store(true, std::memory_order_release);
    r_handoff.remoteAck.store(1, std::memory_order_release);
    while (r_handoff.remoteNesting.load(std::memory_order_acquire) != 0)
    {
        int locked = R_AcquireDeviceLock();
        SCR_UpdateScreen();
        if (locked)
            R_ReleaseDeviceLock();
    }
    // The acknowledgement comes first: the main thread takes a cleared
    // remoteActive as the loop's end too, and must not see it before the
    // acknowledgement that it clears afterwards.
    r_handoff.remoteAck.store(1, std::memory_order_release);
    r_handoff.remoteActive.store(false, std::memory_order_release);
}

std::atomic<bool> s_remoteLoopAborted;

void RB_BackEndLoop()
{
    R_ReleaseDeviceLock();
    for (;;)
    {
        Sys_WaitForEvent(R_EVENT_BACKEND_WORK, INFINITE);
        for (;;)
        {
            BackEndFrameData *frame = r_handoff.handoffFrame.exchange(nullptr, std::memory_order_acq_rel);
            r_handoff.backEndFrame.store(frame, std::memory_order_release);
            if (frame)
            {
                int locked = R_AcquireDeviceLock();
                s_fns.executeFrame();
                if (locked)
                    R_ReleaseDeviceLock();
            }
            if (r_handoff.remoteNesting.load(std::memory_order_acquire) == 0)
                break;
            // The loading screen's frames record into the frame buffers in
            // turn, so a frame handed off while the last one was presenting
            // is executed before them, not overwritten by them.
            if (r_handoff.handoffFrame.load(std::memory_order_acquire))
                continue;
            RB_RemoteScreenUpdateLoop();
            break;
        }
        r_handoff.backEndFrame.store(nullptr, std::memory_order_release);
        R_MarkBackEndIdleIfDone();
    }
}
} // namespace

void R_SetBackEndFrameFns(const RBackEndFrameFns *fns)
{
    s_fns = fns ? *fns : s_ownFns;
}

void R_SetRendererRegistered(bool registered)
{
    r_handoff.rendererRegistered = registered;
}

void R_EndFrame(int frameFlags)
{
    if (!r_handoff.backEndData)
        return;
    r_handoff.backEndData->frameFlags = frameFlags;
    // An open remote update sends the thread into its loading-screen loop
    // even before it has set remoteActive; a frame handed off then would wait
    // in the slot until the update ends, and the next frame's wait for it
    // would never return. The main thread is the only one that changes the
    // nesting, so its own view of it is exact.
    bool remote = r_handoff.remoteActive.load(std::memory_order_acquire) ||
                  (Sys_IsMainThread() && r_handoff.remoteNesting.load(std::memory_order_acquire) != 0);
    if (R_IsBackEndThreaded() && !remote)
    {
        R_HandOffFrame();
        return;
    }
    if (Sys_IsMainThread())
        R_WaitForBackEnd();
    R_ExecuteFrameInline();
}

void R_WaitForBackEnd()
{
    if (Sys_IsRenderThread())
        return;
    if (!r_dx.rendererInitialized || !Dvar_GetBool("sys_smp_allowed") || !r_handoff.rendererRegistered)
        return;
    int released = R_ReleaseDeviceLock();
    if (Sys_IsMainThread() && r_handoff.remoteNesting.load(std::memory_order_acquire) != 0)
    {
        // The main thread's own open update keeps the thread in its loop, so
        // only the handed-off frame can be waited for; the device lock the
        // caller takes back keeps the loading screen out meanwhile.
        while (r_handoff.handoffFrame.load(std::memory_order_acquire))
            Sleep(1);
        Sys_WaitForEvent(R_EVENT_FRAME_DONE, INFINITE);
    }
    else if (!Sys_IsMainThread())
    {
        Sys_WaitForEvent(R_EVENT_BACKEND_IDLE, INFINITE);
    }
    else
    {
        // A present that lost the device waits for the main thread's device
        // test, so the main thread goes on testing while it waits here.
        while (Sys_GetEventHandle(R_EVENT_BACKEND_IDLE) && !Sys_WaitForEvent(R_EVENT_BACKEND_IDLE, 1))
        {
            if (!Sys_IsEventSet(R_EVENT_DEVICE_USABLE))
                R_ServiceMainThreadStep();
        }
    }
    if (released)
        R_AcquireDeviceLock();
}

void R_ServiceMainThreadStep()
{
    RB_CheckDevice();
}

bool R_IsFrameFenceDone(int jobType)
{
    // Stand-in: the skinning fence, until the scene issues it.
    if (jobType == 18)
        return true;
    BackEndFrameData *data = r_handoff.backEndData;
    if (!data || !data->fence)
        return true;
    int locked = R_AcquireDeviceLock();
    bool done = data->fence->GetData(nullptr, 0, 0) == S_OK;
    if (locked)
        R_ReleaseDeviceLock();
    return done;
}

void RB_BackendThread(unsigned)
{
    for (;;)
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            if (r_handoff.remoteActive.load(std::memory_order_acquire))
            {
                r_handoff.remoteAck.store(1, std::memory_order_release);
                r_handoff.remoteActive.store(false, std::memory_order_release);
                r_handoff.backEndFrame.store(nullptr, std::memory_order_release);
                s_remoteLoopAborted.store(true, std::memory_order_release);
            }
            else if (r_handoff.backEndFrame.load(std::memory_order_acquire))
            {
                Sys_Error("%s", Com_GetErrorMessage());
            }
            continue;
        }
        RB_BackEndLoop();
    }
}

// ---------------------------------------------------------------------------
// Remote screen updates

namespace
{
// Without a Backend thread nobody would answer the bracket's waits.
bool R_AreRemoteUpdatesAllowed()
{
    return Dvar_GetBool("useFastFile") && Sys_IsMainThread() && Dvar_GetBool("sys_smp_allowed") &&
           r_handoff.rendererRegistered && clientConnectionState != 10 &&
           Sys_GetThreadHandle(THREAD_BACKEND) != nullptr;
}

// Sleeps, servicing the device, until the thread acknowledges; on the way out
// a thread that has left its loop (an error ended it) counts as an answer.
void R_WaitForRemoteAck(bool orLoopLeft)
{
    while (!r_handoff.remoteAck.load(std::memory_order_acquire) &&
           !(orLoopLeft && !r_handoff.remoteActive.load(std::memory_order_acquire)))
    {
        if (orLoopLeft)
            r_handoff.remoteWaitDepth.fetch_add(1, std::memory_order_acq_rel);
        Sleep(1);
        if (orLoopLeft)
            r_handoff.remoteWaitDepth.fetch_sub(1, std::memory_order_acq_rel);
        Sys_ServiceBackendOnMainThread();
    }
}
} // namespace

void R_BeginRemoteScreenUpdate()
{
    if (!R_AreRemoteUpdatesAllowed())
        return;
    bool first;
    {
        std::lock_guard<std::mutex> hold(s_idleLock);
        first = r_handoff.remoteNesting.fetch_add(1, std::memory_order_acq_rel) == 0;
        if (first)
            Sys_ResetEvent(R_EVENT_BACKEND_IDLE);
    }
    if (first)
        Sys_SetEvent(R_EVENT_BACKEND_WORK);
}

void R_EndRemoteScreenUpdate()
{
    if (!R_AreRemoteUpdatesAllowed())
        return;
    if (r_handoff.remoteNesting.load(std::memory_order_acquire) != 1)
    {
        if (r_handoff.remoteNesting.load(std::memory_order_acquire) > 1)
            r_handoff.remoteNesting.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    int released = R_ReleaseDeviceLock();
    // A look-up of the loading screen may wait for loaded zones to be handed
    // over, which the main thread cannot do while it waits here: the Backend
    // may do it itself meanwhile.
    DB_BeginBackendWait();
    R_WaitForRemoteAck(false);
    r_handoff.remoteAck.store(0, std::memory_order_release);
    r_handoff.remoteNesting.store(0, std::memory_order_release);
    R_WaitForRemoteAck(true);
    DB_EndBackendWait();
    if (released)
        R_AcquireDeviceLock();
    r_handoff.remoteAck.store(0, std::memory_order_release);
    // A loop that an error ended left the thread waiting with the update
    // still open; woken now, it finds nothing to do and reports idle.
    if (s_remoteLoopAborted.exchange(false, std::memory_order_acq_rel))
        Sys_SetEvent(R_EVENT_BACKEND_WORK);
}

int R_EndAllRemoteScreenUpdates()
{
    int open = r_handoff.remoteNesting.load(std::memory_order_acquire);
    for (int i = 0; i < open; ++i)
        R_EndRemoteScreenUpdate();
    return open;
}

void R_BeginRemoteScreenUpdates(int count)
{
    for (int i = 0; i < count; ++i)
        R_BeginRemoteScreenUpdate();
}
