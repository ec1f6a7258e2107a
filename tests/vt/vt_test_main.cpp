// Entry of the rigid-body library's test program, which links the library
// alone: the library gets the tests' job threads and proxy bounds for its
// host.
#include <gtest/gtest.h>

#include "tests/support/test_process.h"
#include "tests/vt/vt_test_bounds.h"
#include "tests/vt/vt_test_jobs.h"

int main(int argc, char **argv)
{
    testprocess::OwnFolder folder;
    SetUnhandledExceptionFilter(testprocess::ReportUnhandledFault);
    vttest::JobRunner::Install();
    vttest::InstallProxyBounds();
    ::testing::InitGoogleTest(&argc, argv);
    testprocess::StartMainThreadWatcher();
    int result = RUN_ALL_TESTS();
    vttest::JobRunner::Get().SetWorkers(0);
    return result;
}
