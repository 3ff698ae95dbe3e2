// A process that writes work through the real SQLite settings store is
// killed with SIGKILL right after a write was reported done; the next start
// must read that write back intact. The child is this test program itself,
// running the disabled child test below.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "data/settings_records.h"
#include "data/temp_saved_games.h"

extern char** environ;

namespace stickwise {
namespace {

constexpr const char* kDbVariable = "STICKWISE_CRASH_DB";
constexpr int kReportFd = 3;
// How many kills a run makes: enough to land at many points of a write,
// small enough for every test run (about 4 s for 200 in a plain build; a
// sanitizer build starts each child far more slowly, so it makes fewer).
// STICKWISE_CRASH_KILLS overrides it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultKills = 50;
#else
constexpr int kDefaultKills = 200;
#endif

// The work written as number `n`: its size varies so writes span pages.
WorkRecord NumberedWork(int64_t n) {
  WorkRecord work;
  for (int64_t i = 0; i <= n % 17; ++i) {
    work.entries.push_back(DiffEntry{
        "d" + std::to_string(3000 + i) + "pnilu" + std::to_string(n),
        "Cmd",
        false,
        {Binding{
            "JOY_BTN" + std::to_string(i + 1), {}, std::nullopt, std::nullopt}},
        {},
        {}});
  }
  work.loaded_from = "write " + std::to_string(n);
  work.device_id = "x56-stick";
  work.saved_at = n;
  return work;
}

// The child: writes numbered work forever, reporting each number once its
// write is done.
TEST(SettingsCrashChild, DISABLED_WritesUntilKilled) {
  const char* file = std::getenv(kDbVariable);
  struct stat report {};
  if (!file || fstat(kReportFd, &report) != 0 || !S_ISFIFO(report.st_mode)) {
    GTEST_SKIP() << "only run as the crash test's child";
  }
  // Never outlive a parent that stopped reading for long.
  alarm(120);
  auto store = SqliteSettingsStore::Open(file);
  ASSERT_TRUE(store);
  int64_t n = 1;
  if (auto last = LoadWork(**store, "F-16C", "F-16C", "x56-stick")) {
    n = last->saved_at + 1;
  }
  for (;; ++n) {
    if (!SaveWork(**store, "F-16C", "F-16C", "x56-stick", NumberedWork(n))) {
      std::abort();
    }
    if (write(kReportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
      std::abort();
    }
  }
}

// A pipe whose two ends are above kReportFd and close on exec.
bool MakeHighPipe(int fds[2]) {
  int low[2];
  if (pipe(low) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fds[i] = fcntl(low[i], F_DUPFD_CLOEXEC, 10);
    close(low[i]);
  }
  return fds[0] >= 0 && fds[1] >= 0;
}

// Kills the child however the test ends, so no writer is left behind.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Kills and reaps it now; answers the wait status.
  int KillNow() {
    int status = 0;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_;
};

TEST(SettingsCrashTest, AWriteReportedDoneSurvivesSigkill) {
  int kills = kDefaultKills;
  if (const char* text = std::getenv("STICKWISE_CRASH_KILLS")) {
    kills = std::atoi(text);
  }
  TempSavedGames dir;
  const std::string file = dir / "settings.sqlite3";
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(kDbVariable) + "=" + file);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter =
      "--gtest_filter=SettingsCrashChild.DISABLED_WritesUntilKilled";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

  std::mt19937 random(20260810);
  int64_t last_reported = 0;
  auto started = std::chrono::steady_clock::now();
  for (int kill_no = 0; kill_no < kills; ++kill_no) {
    // Both ends sit above the report descriptor and close on exec, so the
    // child holds exactly one copy of the write end, at kReportFd.
    int fds[2];
    ASSERT_TRUE(MakeHighPipe(fds));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kReportFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(
        posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()),
        0);
    posix_spawn_file_actions_destroy(&actions);
    ChildGuard guard(child);
    close(fds[1]);

    // Kill right after the k-th report, k from 1 to 4.
    int wanted = 1 + static_cast<int>(random() % 4);
    int64_t n = 0;
    for (int seen = 0; seen < wanted;) {
      ssize_t got = read(fds[0], &n, sizeof n);
      ASSERT_EQ(got, static_cast<ssize_t>(sizeof n)) << "the child stopped";
      last_reported = n;
      ++seen;
    }
    int status = guard.KillNow();
    ASSERT_TRUE(WIFSIGNALED(status));
    // Reports that were sent before the kill count too.
    while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
      last_reported = n;
    }
    close(fds[0]);

    auto store = SqliteSettingsStore::Open(file);
    ASSERT_TRUE(store) << store.error();
    auto read_back = LoadWork(**store, "F-16C", "F-16C", "x56-stick");
    ASSERT_TRUE(read_back) << "kill " << kill_no;
    // Intact: exactly the record written as its number, no older.
    EXPECT_EQ(*read_back, NumberedWork(read_back->saved_at));
    ASSERT_GE(read_back->saved_at, last_reported) << "kill " << kill_no;
  }
  auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();
  std::cout << "[ crash    ] " << kills << " kills, last write "
            << last_reported << ", " << seconds << " s\n";
}

}  // namespace
}  // namespace stickwise
