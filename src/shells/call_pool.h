// The threads that run bridge calls for a shell whose own loop must never
// block on a command.
//
// Threads start on demand, up to a limit, and stay until the pool stops; a
// call waits in the queue while every thread is busy. A call that never ran
// is released on the thread that stops the pool (or that submits after the
// stop), never on a worker, so a call holding things that belong to the
// submitting thread's loop can be dropped safely.
//
// Thread safety: Submit, Stop and Join are called from one thread (the
// submitting one); AllEnded from any.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace stickwise {

template <class Call>
class CallPool {
 public:
  // Runs one call on a worker thread; owns it from then on.
  using Runner = std::function<void(std::unique_ptr<Call>)>;

  // `on_thread_end`, when set, runs on each worker thread as it leaves its
  // loop, after AllEnded can see it gone (a chance to wake a loop that waits
  // for AllEnded).
  CallPool(int max_threads, Runner runner,
           std::function<void()> on_thread_end = {})
      : max_threads_(max_threads),
        runner_(std::move(runner)),
        on_thread_end_(std::move(on_thread_end)) {}
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;
  ~CallPool() { Join(); }

  // Queues `call`; after Stop, releases it at once instead.
  void Submit(std::unique_ptr<Call> call) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // `call` is released here
    queue_.push_back(std::move(call));
    // Each idle thread takes one queued call; calls beyond them need more
    // threads while the limit allows.
    if (queue_.size() > static_cast<size_t>(idle_) &&
        static_cast<int>(threads_.size()) < max_threads_) {
      ++live_;
      threads_.emplace_back([this] { Work(); });
    } else {
      wake_.notify_one();
    }
  }

  // Releases the calls not yet started (on the calling thread) and lets the
  // threads end after their current call. Returns without waiting for them.
  void Stop() {
    std::deque<std::unique_ptr<Call>> dropped;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      dropped.swap(queue_);
    }
    wake_.notify_all();
  }

  // True once every thread has left its loop.
  bool AllEnded() {
    std::lock_guard lock(mutex_);
    return live_ == 0;
  }

  // Stops the pool and waits for every thread to end.
  void Join() {
    Stop();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    threads_.clear();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) break;
      std::unique_ptr<Call> call = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      runner_(std::move(call));
      lock.lock();
    }
    --live_;
    lock.unlock();
    if (on_thread_end_) on_thread_end_();
  }

  const int max_threads_;
  Runner runner_;
  std::function<void()> on_thread_end_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Call>> queue_;
  std::vector<std::thread> threads_;  // touched by the submitting thread only
  int idle_ = 0;
  int live_ = 0;
  bool stopping_ = false;
};

}  // namespace stickwise
