// The platform folder: the program's Windows resources (varnhold.rc, the
// manifest), the benchmarking kit that an outside benchmarking tool drives
// the program through, and the graphics vendor's driver interface.
#pragma once

#include "platform/automation/automation.h"
#include "platform/nvapi/nv_driver.h"
