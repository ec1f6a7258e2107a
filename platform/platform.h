// The platform folder: the program's Windows resources (varnhold.rc, the
// manifest), the benchmarking kit that an outside benchmarking tool drives
// the program through, the graphics vendor's driver interface and the video
// library's frame query.
#pragma once

#include "platform/automation/automation.h"
#include "platform/nvapi/nv_driver.h"
#include "platform/video/video_lib.h"
