// Compiled once for every test program but the rigid-body library's: the test
// framework and the standard headers that most test files include. Only
// headers that no change of ours touches belong here; the engine's own stay
// out, so that a change to one rebuilds just the files that include it. The
// system's <windows.h> stays out too: its macros (near, far, ...) would meet
// names of files that do not include it.
#pragma once

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
