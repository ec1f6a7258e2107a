// The platform folder: the program's Windows resources (varnhold.rc, the
// manifest) and the benchmarking kit that an outside benchmarking tool drives
// the program through.
#pragma once

#include "platform/automation/automation.h"
