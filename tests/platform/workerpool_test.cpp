// The worker pool: every task run once, on a worker or on the group's owner;
// waits that finish while every worker is busy, or with none; tasks dropped
// by cancel; a task's exception handed back; groups inside groups.
#include "platform/workerpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::TaskGroup;
using platform::WorkerPool;

// Holds the pool's only worker in a task until release(), so that the
// tasks queued meanwhile find no free worker.
class BusyWorker {
 public:
  explicit BusyWorker(WorkerPool& pool) : group_(pool) {
    group_.run([this] {
      begun_.count_down();
      released_.wait();
    });
    begun_.wait();
  }
  ~BusyWorker() { release(); }
  void release() {
    if (!releasedOnce_.exchange(true)) released_.count_down();
  }

 private:
  std::latch begun_{1};
  std::latch released_{1};
  std::atomic<bool> releasedOnce_{false};
  TaskGroup group_;  // destroyed first: waits for the task
};

TEST(WorkerPoolTest, StartsTheWorkersAskedFor) {
  for (int workers : {-3, 0, 1, 4}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    EXPECT_EQ(pool.workerCount(), std::max(workers, 0));
  }
}

TEST(WorkerPoolTest, EveryTaskRunsOnceOnAWorkerOrOnTheWaitingThread) {
  for (int workers : {0, 1, 3, 8}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    std::mutex guard;
    std::multiset<int> ran;
    std::set<std::thread::id> threads;
    TaskGroup group(pool);
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i) {
      group.run([&, i] {
        std::lock_guard lock(guard);
        ran.insert(i);
        threads.insert(std::this_thread::get_id());
      });
    }
    EXPECT_EQ(group.wait(), nullptr);
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(ran.count(i), 1u) << i;
    // Never more threads than the workers and the one waiting.
    EXPECT_LE(threads.size(), static_cast<std::size_t>(workers) + 1);
    if (workers == 0) {
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

TEST(WorkerPoolTest, AWaitFinishesOnTheWaitingThreadWhileEveryWorkerIsBusy) {
  WorkerPool pool(1);
  BusyWorker busy(pool);
  std::atomic<int> ran{0};
  std::atomic<bool> elsewhere{false};
  const std::thread::id waiting = std::this_thread::get_id();
  TaskGroup group(pool);
  for (int i = 0; i < 5; ++i) {
    group.run([&] {
      ++ran;
      if (std::this_thread::get_id() != waiting) elsewhere = true;
    });
  }
  // The worker is held until after the wait: it returns only if the waiting
  // thread ran the tasks itself.
  EXPECT_EQ(group.wait(), nullptr);
  EXPECT_EQ(ran, 5);
  EXPECT_FALSE(elsewhere);
}

TEST(WorkerPoolTest, CancelDropsTheTasksNoWorkerBegan) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(1);
    BusyWorker busy(pool);
    TaskGroup group(pool);
    for (int i = 0; i < 5; ++i) group.run([&ran] { ++ran; });
    group.cancel();
    EXPECT_EQ(ran, 0);
    // Nothing is left for the worker once it is free, nor for the group's end.
    busy.release();
  }
  EXPECT_EQ(ran, 0);
}

TEST(WorkerPoolTest, CancelWaitsForTheTasksTheWorkersBegan) {
  WorkerPool pool(2);
  std::latch begun(1);
  std::latch released(1);
  std::atomic<bool> finished{false};
  TaskGroup group(pool);
  group.run([&] {
    begun.count_down();
    released.wait();
    finished = true;
  });
  begun.wait();
  std::thread releaser([&released] { released.count_down(); });
  group.cancel();
  EXPECT_TRUE(finished);
  releaser.join();
}

TEST(WorkerPoolTest, TheFirstExceptionComesBackFromTheWaitAndTheOtherTasksStillRun) {
  for (int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    std::atomic<int> ran{0};
    TaskGroup group(pool);
    group.run([] { throw std::runtime_error("first"); });
    for (int i = 0; i < 10; ++i) group.run([&ran] { ++ran; });
    std::exception_ptr failure = group.wait();
    ASSERT_NE(failure, nullptr);
    try {
      std::rethrow_exception(failure);
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_EQ(ran, 10);
    // The group starts again without it.
    group.run([&ran] { ++ran; });
    EXPECT_EQ(group.wait(), nullptr);
    EXPECT_EQ(ran, 11);
  }
}

// Jobs that are themselves the pool's tasks and give the pool tasks of their
// own, as files converted at once whose writes share the pool: every job
// waits on a pool whose workers may all be taken by the other jobs.
TEST(WorkerPoolTest, GroupsInsideTheTasksOfAGroupFinishOnAnyNumberOfWorkers) {
  for (int workers : {0, 1, 2, 4}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    std::atomic<int> ran{0};
    TaskGroup jobs(pool);
    for (int job = 0; job < 8; ++job) {
      jobs.run([&pool, &ran] {
        TaskGroup parts(pool);
        for (int part = 0; part < 6; ++part) parts.run([&ran] { ++ran; });
        EXPECT_EQ(parts.wait(), nullptr);
      });
    }
    EXPECT_EQ(jobs.wait(), nullptr);
    EXPECT_EQ(ran, 48);
  }
}

}  // namespace
