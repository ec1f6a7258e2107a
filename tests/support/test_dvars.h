// One registered setting against its expected type, default, range, flags
// and description text, for the tables of settings subsystems register.
#pragma once

#include <gtest/gtest.h>

#include "core/core.h"

namespace testdvars
{
struct SettingCase
{
    const char *name;
    DvarType type;
    double value;   // the default (0 or 1 for a bool)
    double min;
    double max;
    const char *description;
};

inline void ExpectSetting(const SettingCase &c)
{
    SCOPED_TRACE(c.name);
    const Dvar *dvar = Dvar_FindVar(c.name);
    ASSERT_NE(nullptr, dvar);
    EXPECT_EQ(c.type, dvar->type);
    EXPECT_EQ(0, dvar->flags);
    EXPECT_STREQ(c.description, dvar->description);
    if (c.type == DVAR_TYPE_FLOAT)
    {
        EXPECT_FLOAT_EQ((float)c.value, dvar->reset.value);
        EXPECT_FLOAT_EQ((float)c.min, dvar->domain.value.min);
        EXPECT_FLOAT_EQ((float)c.max, dvar->domain.value.max);
    }
    else if (c.type == DVAR_TYPE_INT)
    {
        EXPECT_EQ((int)c.value, dvar->reset.integer);
        EXPECT_EQ((int)c.min, dvar->domain.integer.min);
        EXPECT_EQ((int)c.max, dvar->domain.integer.max);
    }
    else
    {
        EXPECT_EQ(c.value != 0.0, dvar->reset.enabled);
    }
}
} // namespace testdvars
