// The fixture of the client's protocol tests: the network variables set up,
// the Huffman code built, the loopback queues emptied after each test.
#pragma once

#include <gtest/gtest.h>

#include "tests/client/cl_net_test_env.h"

namespace cltest
{
class NetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        nettest::Reset();
        MSG_InitHuffmanOnce();
    }
    void TearDown() override { NET_ClearLoopback(); }
};
}   // namespace cltest
