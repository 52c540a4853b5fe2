#ifndef PLUMO_PAGE_WORK_QUEUE_H_
#define PLUMO_PAGE_WORK_QUEUE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plumo {

// One thread that does jobs in the order they were posted, so that slow work (a store
// read, a wait for the writers' lock) never holds the thread that serves connections.
class WorkQueue {
 public:
  WorkQueue();
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void Post(std::function<void()> job);
  // Finishes the job in hand, drops those that wait, and ends the thread.
  void Stop();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last, so that it starts once the rest is there
};

}  // namespace plumo

#endif  // PLUMO_PAGE_WORK_QUEUE_H_
