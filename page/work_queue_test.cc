/*
 * Uses promises to hold the worker thread at known points, so that the order of jobs and the
 * effect of Stop can be checked.
 */
#include "page/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace plumo {
namespace {

TEST(WorkQueueTest, DoesJobsInOrderOffTheCallersThread) {
  // Needs no lock: only the worker adds to it, and it is read after the queue's destructor has
  // joined that thread.
  std::vector<int> done;
  std::promise<std::thread::id> worker;
  std::promise<void> finished;
  {
    WorkQueue queue;
    queue.Post([&] { worker.set_value(std::this_thread::get_id()); });
    for (int i = 0; i < 5; ++i) queue.Post([&done, i] { done.push_back(i); });
    queue.Post([&] { finished.set_value(); });
    // Waits inside the block, since leaving it stops the queue and would drop jobs not yet begun.
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_NE(worker.get_future().get(), std::this_thread::get_id());
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkQueueTest, StopFinishesTheJobInHandAndDropsTheRest) {
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> done{0};
  WorkQueue queue;
  queue.Post([&] {
    started.set_value();
    released.wait();
    ++done;
  });
  queue.Post([&] { ++done; });
  started.get_future().wait();
  std::thread stopper([&] { queue.Stop(); });
  // Gives Stop time to clear the second job; released earlier, the worker could still take it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release.set_value();
  stopper.join();
  EXPECT_EQ(done, 1);
  queue.Post([&] { ++done; });  // after Stop: dropped, never run
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace plumo
