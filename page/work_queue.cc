/*
 * Runs posted jobs one at a time on a thread of its own, which takes them from a deque guarded,
 * like the stop flag, by mutex_.
 */
#include "page/work_queue.h"

namespace plumo {

WorkQueue::WorkQueue() : thread_([this] { Work(); }) {}

WorkQueue::~WorkQueue() { Stop(); }

void WorkQueue::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  posted_.notify_one();
}

void WorkQueue::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  posted_.notify_one();
  // No longer joinable after a first Stop, so the destructor can call Stop again.
  if (thread_.joinable()) thread_.join();
}

void WorkQueue::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      posted_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run without the lock, so that a job can itself call Post.
    job();
  }
}

}  // namespace plumo
