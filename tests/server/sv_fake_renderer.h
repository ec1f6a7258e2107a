// A server that ends for a restart starts the local client's renderer again
// (the shutdown, then the client's renderer start): tests that reach it run
// it in the program's window class, on the fake device.
#pragma once

#include "client/client.h"
#include "core/core.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tests/support/fake_d3d9.h"

namespace svtest
{
inline void StartRendererOnTheFakeDevice()
{
    static bool windowClassRegistered;
    if (!windowClassRegistered)
        Sys_RegisterWindowClass();
    windowClassRegistered = true;
    R_SetDirect3DCreate9(faked3d::Create);
    barematerials::Install();
    // The loose test folder holds no fonts.
    devfont::Install();
}

// A renderer a restart started goes before the hunk its images live on.
inline void StopRendererOnTheFakeDevice()
{
    if (r_dx.rendererInitialized)
        R_Shutdown(true);
    // The client forgets it too, or a later spawn without fast files would
    // stop a renderer that is no longer there.
    CL_ShutdownRenderer();
    // The shutdown emptied the registry; the records go, the loader stays
    // for the next start.
    barematerials::Records().clear();
    // The font source stays: suites start the renderer once and a later
    // test's restart starts it again.
}
}   // namespace svtest
