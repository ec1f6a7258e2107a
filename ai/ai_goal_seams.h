// What goals and path requests ask of senses, cover and suppression, in one
// place for the goal code.
#pragma once

#include "core/core.h"
#include "ai/ai_cover.h"
#include "ai/ai_senses.h"
#include "ai/ai_suppression.h"
