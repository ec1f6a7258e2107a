// The platform folder: the program's Windows resources (varnhold.rc, the
// manifest), the benchmarking kit that an outside benchmarking tool drives
// the program through, the graphics vendor's driver interface, the video
// library's frame query and the texture reads of compiled pixel shaders.
#pragma once

#include "platform/automation/automation.h"
#include "platform/nvapi/nv_driver.h"
#include "platform/shader_sampling/shader_sampling.h"
#include "platform/video/video_lib.h"
