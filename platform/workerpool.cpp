// The worker pool: one queue under one lock, the workers and the groups'
// owners taking tasks off it.
#include "platform/workerpool.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace platform {

WorkerPool::WorkerPool(int workers) {
  threads_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (...) {
      // Out of threads or memory: the pool works with those it has, the
      // groups' owners running what no worker takes.
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    assert(queue_.empty() && "a TaskGroup outlived its pool");
    ending_ = true;
  }
  taskQueued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    taskQueued_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++task.group->begun_;
    runTask(task, lock);
    // The owner may destroy the group as soon as it sees no task begun: it is
    // not touched after this.
    if (--task.group->begun_ == 0) task.group->ended_.notify_all();
  }
}

void WorkerPool::runTask(Task& task, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    task.run();
  } catch (...) {
    failure = std::current_exception();
  }
  // The task's captures go before the group can be told it ended.
  task.run = nullptr;
  lock.lock();
  if (failure && !task.group->failure_) task.group->failure_ = std::move(failure);
}

TaskGroup::~TaskGroup() { wait(); }

void TaskGroup::run(std::function<void()> task) {
  {
    std::lock_guard lock(pool_.mutex_);
    pool_.queue_.push_back({this, std::move(task)});
  }
  pool_.taskQueued_.notify_one();
}

std::exception_ptr TaskGroup::wait() {
  std::unique_lock lock(pool_.mutex_);
  auto mine = [this](const WorkerPool::Task& task) { return task.group == this; };
  for (;;) {
    auto queued = std::find_if(pool_.queue_.begin(), pool_.queue_.end(), mine);
    if (queued == pool_.queue_.end()) break;
    WorkerPool::Task task = std::move(*queued);
    pool_.queue_.erase(queued);
    pool_.runTask(task, lock);
  }
  awaitBegun(lock);
  return std::exchange(failure_, nullptr);
}

void TaskGroup::cancel() {
  // Destroyed once the lock is let go, whatever their captures do.
  std::vector<std::function<void()>> dropped;
  std::unique_lock lock(pool_.mutex_);
  std::erase_if(pool_.queue_, [this, &dropped](WorkerPool::Task& task) {
    if (task.group != this) return false;
    dropped.push_back(std::move(task.run));
    return true;
  });
  awaitBegun(lock);
}

void TaskGroup::awaitBegun(std::unique_lock<std::mutex>& lock) {
  ended_.wait(lock, [this] { return begun_ == 0; });
}

}  // namespace platform
