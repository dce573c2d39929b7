// A pool of worker threads that its owner shares among the jobs of a run, and
// the groups of tasks a job gives it: a task that no worker has begun can
// always be run by the group's own thread or dropped, so that no job ever
// waits for a worker to come free.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class TaskGroup;

// Worker threads taking tasks first come, first served. The pool has no
// state of its own beyond the object: whoever owns it hands it to the jobs
// that share it.
class WorkerPool {
 public:
  // Starts up to `workers` threads (none for 0 or less): fewer when the system
  // refuses to start more, which workerCount() then says.
  explicit WorkerPool(int workers);
  // Every TaskGroup given this pool must have been destroyed first: the
  // workers are told to end once the queue is empty, and joined.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int workerCount() const { return static_cast<int>(threads_.size()); }

 private:
  friend class TaskGroup;
  struct Task {
    TaskGroup* group;
    std::function<void()> run;
  };

  void work();
  // Runs a task taken off the queue, the lock not held; takes it again after.
  void runTask(Task& task, std::unique_lock<std::mutex>& lock);

  // Guards the queue and the counts of every group on this pool.
  std::mutex mutex_;
  std::condition_variable taskQueued_;
  std::deque<Task> queue_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// Tasks a job gives a pool, waited for together. run, wait and cancel are
// called by one thread, the group's owner; the tasks run on the workers, or
// on the owner inside wait.
class TaskGroup {
 public:
  explicit TaskGroup(WorkerPool& pool) : pool_(pool) {}
  // Waits for the tasks as wait() does.
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Queues task for the next free worker.
  void run(std::function<void()> task);
  // Runs on this thread every task of the group that no worker has begun,
  // then waits for those the workers began: it returns on a pool of no free
  // worker too. The exception the first task to throw let out, else null;
  // the group's later tasks still run.
  std::exception_ptr wait();
  // Drops the tasks of the group that no worker has begun and waits for those
  // the workers began.
  void cancel();

 private:
  friend class WorkerPool;

  // Waits, the pool's lock held, for the tasks the workers began.
  void awaitBegun(std::unique_lock<std::mutex>& lock);

  WorkerPool& pool_;
  // Both under the pool's lock.
  int begun_ = 0;  // tasks of the group on a worker now
  std::exception_ptr failure_;
  std::condition_variable ended_;
};

}  // namespace platform
