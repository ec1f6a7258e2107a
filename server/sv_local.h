// Internals of the server world shared by the files of the server folder.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "server/server.h"

