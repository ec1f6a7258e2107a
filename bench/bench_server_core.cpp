// The server's core costs: the frame's own work per game frame.
#include "bench/bench_server_frame.h"

namespace
{
const bool registered = (RegisterServerFrameBench(), true);
}   // namespace
