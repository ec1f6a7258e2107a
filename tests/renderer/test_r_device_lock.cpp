// The device lock: an acquire or release tells whether it changed the lock,
// only the owner can release it, and a thread that gives it up while it waits
// for another renderer thread never deadlocks against that thread.
#include "renderer/renderer.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace
{
using namespace std::chrono_literals;

class DeviceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whatever an earlier test left behind on this thread.
        while (R_ReleaseDeviceLock())
        {
        }
    }
    void TearDown() override
    {
        while (R_ReleaseDeviceLock())
        {
        }
    }
};

// Runs work on a thread and waits for it at most `limit`; a thread still
// running then is left behind (the process ends it) and the test fails.
bool FinishesWithin(std::chrono::seconds limit, std::function<void()> work)
{
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return done.wait_for(limit) == std::future_status::ready;
}

TEST_F(DeviceLockTest, AcquireAndReleaseReportWhetherTheyChangedTheLock)
{
    EXPECT_EQ(R_AcquireDeviceLock(), 1);
    EXPECT_EQ(R_AcquireDeviceLock(), 0);
    EXPECT_EQ(R_ReleaseDeviceLock(), 1);
    EXPECT_EQ(R_ReleaseDeviceLock(), 0);

    // Another thread takes the free lock the same way.
    int first = -1, second = -1, release = -1;
    std::thread other(
        [&]
        {
            first = R_AcquireDeviceLock();
            second = R_AcquireDeviceLock();
            release = R_ReleaseDeviceLock();
        });
    other.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(release, 1);
}

TEST_F(DeviceLockTest, AReleaseByANonOwnerReturnsZeroAndLeavesTheOwnerHoldingIt)
{
    ASSERT_EQ(R_AcquireDeviceLock(), 1);

    int strangerRelease = -1;
    std::thread stranger([&] { strangerRelease = R_ReleaseDeviceLock(); });
    stranger.join();
    EXPECT_EQ(strangerRelease, 0);

    // A third thread still waits for the owner.
    std::atomic<bool> waiterHasIt{false};
    std::atomic<int> waiterAcquire{-1};
    std::thread waiter(
        [&]
        {
            waiterAcquire = R_AcquireDeviceLock();
            waiterHasIt = true;
            R_ReleaseDeviceLock();
        });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(waiterHasIt.load());
    EXPECT_EQ(R_AcquireDeviceLock(), 0);   // still the owner
    EXPECT_EQ(R_ReleaseDeviceLock(), 1);
    waiter.join();
    EXPECT_TRUE(waiterHasIt.load());
    EXPECT_EQ(waiterAcquire.load(), 1);
    EXPECT_EQ(R_ReleaseDeviceLock(), 0);
}

// The main thread holds the device and hands work to a second thread that
// needs it, giving the lock up while it waits (the second idiom); a third
// thread takes the lock when it needs it (the first idiom) all the while.
// Only one of them is ever inside.
TEST_F(DeviceLockTest, GivingTheLockUpWhileWaitingNeverDeadlocksAgainstAThreadThatTakesIt)
{
    constexpr int kRounds = 10000;
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        int requested = 0;
        int served = 0;
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<bool> stop{false};
        std::atomic<int> waiterGaveUp{0};
    };
    auto shared = std::make_shared<Shared>();
    auto touchDevice = [shared]
    {
        if (shared->inside.fetch_add(1) != 0)
            ++shared->overlaps;
        shared->inside.fetch_sub(1);
    };

    bool finished =
        FinishesWithin(120s,
                       [shared, touchDevice]
                       {
                           std::thread backend(
                               [shared, touchDevice]
                               {
                                   for (int round = 1; round <= kRounds; ++round)
                                   {
                                       std::unique_lock<std::mutex> lock(shared->mutex);
                                       shared->changed.wait(lock, [&] { return shared->requested >= round; });
                                       lock.unlock();
                                       int acquired = R_AcquireDeviceLock();
                                       touchDevice();
                                       if (acquired)
                                           R_ReleaseDeviceLock();
                                       lock.lock();
                                       shared->served = round;
                                       shared->changed.notify_all();
                                   }
                               });
                           std::thread database(
                               [shared, touchDevice]
                               {
                                   while (!shared->stop)
                                   {
                                       int acquired = R_AcquireDeviceLock();
                                       touchDevice();
                                       if (acquired)
                                           R_ReleaseDeviceLock();
                                       std::this_thread::yield();
                                   }
                               });

                           R_AcquireDeviceLock();
                           for (int round = 1; round <= kRounds; ++round)
                           {
                               touchDevice();
                               int released = R_ReleaseDeviceLock();
                               shared->waiterGaveUp += released;
                               {
                                   std::unique_lock<std::mutex> lock(shared->mutex);
                                   shared->requested = round;
                                   shared->changed.notify_all();
                                   shared->changed.wait(lock, [&] { return shared->served >= round; });
                               }
                               if (released)
                                   R_AcquireDeviceLock();
                           }
                           R_ReleaseDeviceLock();
                           shared->stop = true;
                           backend.join();
                           database.join();
                       });
    ASSERT_TRUE(finished) << "the device lock deadlocked";
    EXPECT_EQ(shared->waiterGaveUp.load(), kRounds);
    EXPECT_EQ(shared->overlaps.load(), 0);
}
}   // namespace
