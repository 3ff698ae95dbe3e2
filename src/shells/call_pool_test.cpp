/*
 * Checks how CallPool limits its threads and where it releases calls. The runner reports each call
 * to a shared Board and then blocks until the test lets that id leave, so the test decides which
 * calls are running at a given moment. A call's destructor reports the releasing thread to the
 * same Board. The Board is declared before the pool because calls the pool still holds refer to
 * it.
 */
#include "shells/call_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace stickwise {
namespace {

// What happened to the calls of one test: which started, which may finish,
// on which thread each was released, and how many ran at once.
class Board {
 public:
  void Started(int id) {
    std::lock_guard lock(mutex_);
    started_.insert(id);
    ++running_;
    peak_ = std::max(peak_, running_);
    changed_.notify_all();
  }
  // Blocks until `id` may finish.
  void AwaitLeave(int id) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return leave_.count(id) > 0; });
    --running_;
  }
  void Leave(int id) {
    std::lock_guard lock(mutex_);
    leave_.insert(id);
    changed_.notify_all();
  }
  void AwaitStarted(size_t count) {
    std::unique_lock lock(mutex_);
    // Counts the ids that ever started, not those running now, so a wait for 3 succeeds even after
    // call 1 has left.
    changed_.wait(lock, [&] { return started_.size() >= count; });
  }
  void Released(int id) {
    std::lock_guard lock(mutex_);
    released_on_[id] = std::this_thread::get_id();
  }

  std::set<int> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }
  std::map<int, std::thread::id> released_on() {
    std::lock_guard lock(mutex_);
    return released_on_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> started_;
  std::set<int> leave_;
  std::map<int, std::thread::id> released_on_;
  int running_ = 0;
  int peak_ = 0;
};

struct TestCall {
  TestCall(Board& b, int i) : board(b), id(i) {}
  ~TestCall() { board.Released(id); }
  Board& board;
  int id;
};

using Pool = CallPool<TestCall>;

Pool::Runner RunOnBoard() {
  // The runner owns the call, so its destructor runs on the worker as the lambda returns.
  return [](std::unique_ptr<TestCall> call) {
    call->board.Started(call->id);
    call->board.AwaitLeave(call->id);
  };
}

TEST(CallPoolTest, QueuedCallsWaitForAFreeThreadUpToTheLimit) {
  Board board;
  Pool pool(2, RunOnBoard());
  for (int id = 1; id <= 3; ++id) {
    pool.Submit(std::make_unique<TestCall>(board, id));
  }
  board.AwaitStarted(2);
  EXPECT_EQ(board.started(), (std::set<int>{1, 2}));
  board.Leave(1);
  board.AwaitStarted(3);  // the freed thread takes the queued call
  board.Leave(2);
  board.Leave(3);
  pool.Join();
  EXPECT_EQ(board.peak(), 2);
  EXPECT_EQ(board.released_on().size(), 3u);
}

TEST(CallPoolTest, StopReleasesUnstartedCallsOnTheStoppingThread) {
  Board board;
  std::mutex mutex;
  int threads_ended = 0;
  Pool pool(1, RunOnBoard(), [&] {
    std::lock_guard lock(mutex);
    ++threads_ended;
  });
  pool.Submit(std::make_unique<TestCall>(board, 1));
  pool.Submit(std::make_unique<TestCall>(board, 2));
  // Without this wait, Stop could find call 1 still queued and drop it along with call 2.
  board.AwaitStarted(1);

  pool.Stop();
  const std::thread::id self = std::this_thread::get_id();
  EXPECT_EQ(board.released_on().at(2), self);  // never ran
  EXPECT_FALSE(pool.AllEnded());               // call 1 is still running
  pool.Submit(std::make_unique<TestCall>(board, 3));
  EXPECT_EQ(board.released_on().at(3), self);  // after the stop: at once

  // Call 1 must be let go before Join, which waits for its thread and would otherwise never
  // return.
  board.Leave(1);
  pool.Join();
  EXPECT_TRUE(pool.AllEnded());
  EXPECT_EQ(board.started(), (std::set<int>{1}));
  EXPECT_NE(board.released_on().at(1), self);  // released by its runner
  std::lock_guard lock(mutex);
  EXPECT_EQ(threads_ended, 1);
}

}  // namespace
}  // namespace stickwise
