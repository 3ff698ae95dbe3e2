#include "shells/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/json_parse.h"
#include "base/shell.h"
#include "bridge/dispatch.h"
#include "shells/page_files.h"

namespace stickwise {
namespace {

using Clock = std::chrono::steady_clock;

// After an answer that ends its connection, what the client still sends is
// read and dropped for a little while (up to a few megabytes), so that the
// client sees the answer rather than a reset.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr size_t kLingerBytes = 8 * 1024 * 1024;
// One connection's share of one turn of the loop, so that a fast sender
// cannot starve the others.
constexpr size_t kReadPerTurn = 1024 * 1024;
// After running out of file descriptors, new connections wait this long.
constexpr std::chrono::milliseconds kAcceptPause{100};

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string JsonAnswer(int status, const Json& body, bool close) {
  return HttpAnswer(status, "application/json",
                    body.dump(-1, ' ', false, Json::error_handler_t::replace),
                    close);
}

std::string Refusal(int status, std::string_view reason) {
  // The page's bridge reads a 403 as "refused"; every other refusal shows
  // its text.
  if (status == 403) return JsonAnswer(403, Json("forbidden"), true);
  return HttpAnswer(status, "text/plain; charset=utf-8", reason, true);
}

void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void Wake(int fd) {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
}

}  // namespace

// The reading, writing and timing of every connection on one thread, and a
// pool of workers for the calls themselves.
class BridgeServer::Loop {
 public:
  explicit Loop(BridgeServer& server) : server_(server) {
    gate_.port = server.port_;
    gate_.token = server.token_;
    gate_.max_body = server.limits_.max_body;
  }

  void Run() {
    const size_t count = std::max<size_t>(limits().workers, 1);
    for (size_t i = 0; i < count; ++i)
      workers_.emplace_back([this] { Work(); });
    while (!server_.stopping_) Turn();
    {
      std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    more_work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    for (auto& [id, connection] : connections_) ::close(connection.fd);
    connections_.clear();
  }

 private:
  enum class Phase { kHead, kBody, kWorking, kWriting, kLinger, kClosed };

  struct Connection {
    uint64_t id = 0;
    int fd = -1;
    Phase phase = Phase::kHead;
    std::string in;  // read and not yet used
    std::string out;
    size_t written = 0;
    size_t dropped = 0;  // while lingering
    Clock::time_point deadline;
    bool head_begun = false;
    bool keep_alive = true;
    Admission admission;
  };

  struct Job {
    uint64_t connection = 0;
    Admission::Kind kind = Admission::Kind::kPageFile;
    std::string what;
    std::string body;
    bool close = false;
    bool long_poll = false;  // holds one of the long-poll places
    bool shorten = false;    // a long poll with no place: answer at once
    std::string answer;
  };

  const ServerLimits& limits() const { return server_.limits_; }

  // ---- The loop ------------------------------------------------------------

  void Turn() {
    std::vector<pollfd> polled;
    std::vector<uint64_t> ids;
    polled.push_back({server_.wake_[0], POLLIN, 0});
    Clock::time_point now = Clock::now();
    const bool accepting = now >= accept_pause_until_;
    polled.push_back({accepting ? server_.listen_fd_ : -1, POLLIN, 0});
    std::optional<Clock::time_point> next;
    if (!accepting) next = accept_pause_until_;
    for (auto& [id, c] : connections_) {
      short events = 0;
      if (c.phase == Phase::kWriting) {
        events = POLLOUT;
      } else if (c.phase != Phase::kWorking) {
        events = POLLIN;
      }
      if (events == 0) continue;
      polled.push_back({c.fd, events, 0});
      ids.push_back(id);
      if (!next || c.deadline < *next) next = c.deadline;
    }
    int timeout = -1;
    if (next) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
      timeout = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 60'000));
    }
    int ready = ::poll(polled.data(), polled.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      // Nothing sensible is left to wait on; stop serving.
      server_.stopping_ = true;
      return;
    }
    now = Clock::now();
    if (ready > 0) {
      if (polled[0].revents != 0) TakeAnswers(now);
      if (polled[1].revents != 0) Accept(now);
      for (size_t i = 0; i < ids.size(); ++i) {
        const short revents = polled[i + 2].revents;
        if (revents == 0) continue;
        auto it = connections_.find(ids[i]);
        if (it == connections_.end()) continue;
        Connection& c = it->second;
        if (revents & POLLNVAL) {
          c.phase = Phase::kClosed;
        } else if (c.phase == Phase::kWriting) {
          Flush(c, now);
        } else {
          Read(c, now);
        }
      }
    }
    for (auto& [id, c] : connections_) {
      if (c.phase != Phase::kWorking && c.phase != Phase::kClosed &&
          c.deadline <= now) {
        c.phase = Phase::kClosed;
      }
    }
    std::erase_if(connections_, [](auto& entry) {
      if (entry.second.phase != Phase::kClosed) return false;
      ::close(entry.second.fd);
      return true;
    });
  }

  void Accept(Clock::time_point now) {
    while (true) {
      int fd = ::accept4(server_.listen_fd_, nullptr, nullptr,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS ||
            errno == ENOMEM) {
          accept_pause_until_ = now + kAcceptPause;
        }
        return;
      }
      if (connections_.size() >= limits().max_connections) {
        static const std::string kBusy =
            HttpAnswer(503, "text/plain; charset=utf-8", "too many connections",
                       /*close=*/true);
        [[maybe_unused]] ssize_t n =
            ::send(fd, kBusy.data(), kBusy.size(), MSG_NOSIGNAL);
        ::close(fd);
        continue;
      }
      // Answers go out in one write each; nothing is gained by holding
      // back a short one.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      Connection c;
      c.id = next_id_++;
      c.fd = fd;
      c.deadline = now + limits().idle_time;
      connections_.emplace(c.id, std::move(c));
    }
  }

  void Read(Connection& c, Clock::time_point now) {
    char buffer[64 * 1024];
    size_t budget = kReadPerTurn;
    while (budget > 0) {
      size_t want = sizeof buffer;
      if (c.phase == Phase::kHead) {
        if (c.in.size() > limits().max_head) break;
        want = std::min(want, limits().max_head + 1 - c.in.size());
      } else if (c.phase == Phase::kBody) {
        want = std::min(want, c.admission.body_length - c.in.size());
      } else if (c.phase != Phase::kLinger) {
        return;
      }
      ssize_t n = ::recv(c.fd, buffer, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        // The client has gone (or failed); a request cut short is dropped.
        c.phase = Phase::kClosed;
        return;
      }
      budget -= std::min(budget, static_cast<size_t>(n));
      if (c.phase == Phase::kLinger) {
        c.dropped += static_cast<size_t>(n);
        if (c.dropped > kLingerBytes) c.phase = Phase::kClosed;
        continue;
      }
      c.in.append(buffer, static_cast<size_t>(n));
      Advance(c, now);
    }
  }

  // Moves a connection on as far as the bytes read so far allow.
  void Advance(Connection& c, Clock::time_point now) {
    if (c.phase == Phase::kHead) {
      const size_t end = c.in.find("\r\n\r\n");
      if (end == std::string::npos || end > limits().max_head) {
        if (c.in.size() > limits().max_head) {
          Refuse(c, 431, "the request head is too large", now);
        } else if (!c.in.empty() && !c.head_begun) {
          c.head_begun = true;
          c.deadline = now + limits().head_time;
        }
        return;
      }
      Result<HttpRequestHead> head =
          ParseRequestHead(std::string_view(c.in).substr(0, end));
      c.in.erase(0, end + 4);
      if (!head) {
        Refuse(c, 400, head.error(), now);
        return;
      }
      c.keep_alive = head->KeepAlive();
      c.admission = AdmitRequest(*head, gate_);
      switch (c.admission.kind) {
        case Admission::Kind::kRefused:
          Refuse(c, c.admission.status, c.admission.reason, now);
          return;
        case Admission::Kind::kPageFile:
          Dispatch(c);
          return;
        case Admission::Kind::kInvoke:
          break;
      }
      if (c.admission.expect_continue &&
          c.in.size() < c.admission.body_length) {
        ssize_t n =
            ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        if (n != static_cast<ssize_t>(kContinue.size())) {
          c.phase = Phase::kClosed;
          return;
        }
      }
      c.phase = Phase::kBody;
      c.deadline = now + limits().body_time;
    }
    if (c.phase == Phase::kBody && c.in.size() >= c.admission.body_length) {
      Dispatch(c);
    }
  }

  void Refuse(Connection& c, int status, std::string_view reason,
              Clock::time_point now) {
    // What follows a refused head cannot be told apart from the next
    // request, so the connection ends with this answer.
    c.keep_alive = false;
    StartWriting(c, Refusal(status, reason), now);
  }

  void Dispatch(Connection& c) {
    Job job;
    job.connection = c.id;
    job.kind = c.admission.kind;
    job.what = std::move(c.admission.what);
    if (job.kind == Admission::Kind::kInvoke) {
      job.body = c.in.substr(0, c.admission.body_length);
      c.in.erase(0, c.admission.body_length);
      if (job.what == limits().long_poll) {
        if (long_polls_ < limits().max_long_polls) {
          ++long_polls_;
          job.long_poll = true;
        } else {
          job.shorten = true;
        }
      }
    }
    job.close = !c.keep_alive;
    c.phase = Phase::kWorking;
    {
      std::lock_guard lock(mutex_);
      todo_.push_back(std::move(job));
    }
    more_work_.notify_one();
  }

  void StartWriting(Connection& c, std::string answer, Clock::time_point now) {
    c.out = std::move(answer);
    c.written = 0;
    c.phase = Phase::kWriting;
    c.deadline = now + limits().write_time;
    Flush(c, now);
  }

  void Flush(Connection& c, Clock::time_point now) {
    while (c.written < c.out.size()) {
      ssize_t n = ::send(c.fd, c.out.data() + c.written,
                         c.out.size() - c.written, MSG_NOSIGNAL);
      if (n > 0) {
        c.written += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      c.phase = Phase::kClosed;
      return;
    }
    c.out = std::string();
    c.written = 0;
    if (!c.keep_alive) {
      ::shutdown(c.fd, SHUT_WR);
      c.in = std::string();
      c.phase = Phase::kLinger;
      c.deadline = now + kLingerTime;
      return;
    }
    c.phase = Phase::kHead;
    c.head_begun = false;
    c.deadline = now + limits().idle_time;
    // The client may have sent its next request before this answer.
    Advance(c, now);
  }

  void TakeAnswers(Clock::time_point now) {
    char drain[256];
    while (::read(server_.wake_[0], drain, sizeof drain) > 0) {
    }
    std::vector<Job> done;
    {
      std::lock_guard lock(mutex_);
      done.swap(done_);
    }
    for (Job& job : done) {
      if (job.long_poll) --long_polls_;
      auto it = connections_.find(job.connection);
      if (it == connections_.end()) continue;
      StartWriting(it->second, std::move(job.answer), now);
    }
  }

  // ---- The workers ---------------------------------------------------------

  void Work() {
    while (true) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        more_work_.wait(lock, [this] { return quitting_ || !todo_.empty(); });
        if (quitting_) return;
        job = std::move(todo_.front());
        todo_.pop_front();
      }
      job.answer = Answer(job);
      job.body = std::string();
      {
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(job));
      }
      Wake(server_.wake_[1]);
    }
  }

  std::string Answer(const Job& job) const {
    if (job.kind == Admission::Kind::kPageFile) {
      std::optional<PageFile> file = ServePageFile(job.what);
      if (!file) {
        return HttpAnswer(404, "text/plain; charset=utf-8", "not found",
                          job.close);
      }
      return HttpAnswer(200, file->content_type, file->body, job.close,
                        {{"Content-Security-Policy", kContentSecurityPolicy},
                         {"X-Content-Type-Options", "nosniff"}});
    }
    Result<Json> args =
        job.body.empty() ? Result<Json>(Json::object()) : ParseJson(job.body);
    if (!args) {
      return JsonAnswer(
          400, Json("the arguments of " + job.what + " are " + args.error()),
          job.close);
    }
    if (job.shorten && args->is_object()) {
      (*args)[limits().long_poll_timeout] = 0;
    }
    Result<Json> result = server_.table_.Invoke(job.what, *args);
    if (!result) return JsonAnswer(400, Json(result.error()), job.close);
    return JsonAnswer(200, *result, job.close);
  }

  BridgeServer& server_;
  Gate gate_;
  std::map<uint64_t, Connection> connections_;
  uint64_t next_id_ = 1;
  size_t long_polls_ = 0;
  Clock::time_point accept_pause_until_;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable more_work_;
  std::deque<Job> todo_;
  std::vector<Job> done_;
  bool quitting_ = false;
};

BridgeServer::BridgeServer(const CommandTable& table, std::string token,
                           ServerLimits limits)
    : table_(table), token_(std::move(token)), limits_(std::move(limits)) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_[0] = wake_[1] = -1;
  }
}

BridgeServer::~BridgeServer() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_[0] >= 0) ::close(wake_[0]);
  if (wake_[1] >= 0) ::close(wake_[1]);
}

Result<int> BridgeServer::Bind(int port) {
  const std::string where =
      port == 0 ? "127.0.0.1" : "127.0.0.1:" + std::to_string(port);
  if (wake_[0] < 0) {
    return Error("cannot listen on " + where + ": " + std::strerror(errno));
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Error("cannot listen on " + where + ": " + std::strerror(errno));
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (port < 0 || port > 65535 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    if (port == 0) return Error("cannot listen on 127.0.0.1");
    return Error("cannot listen on " + where + " (is the port in use?)");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  SetNonBlocking(fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = fd;
  port_ = ntohs(address.sin_port);
  return port_;
}

void BridgeServer::Run() {
  if (listen_fd_ < 0) return;
  Loop(*this).Run();
}

void BridgeServer::Stop() {
  stopping_ = true;
  if (wake_[1] >= 0) Wake(wake_[1]);
}

std::string BridgeServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

int RunServe(const CommandTable& table, const ServeOptions& options,
             std::ostream& out, std::ostream& err) {
  // Termination signals are taken by a thread of our own, so stopping the
  // server never happens inside a signal handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  BridgeServer server(table, RandomToken());
  Result<int> bound = server.Bind(options.port);
  if (!bound) {
    err << "stickwise: " << bound.error() << "\n";
    return 1;
  }
  out << server.Url() << "\n" << std::flush;
  if (options.open_browser) {
    Status opened = LaunchUrlOpener(server.Url());
    if (!opened) err << "stickwise: " << opened.error() << "\n";
  }
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    if (options.on_stop) options.on_stop();
    server.Stop();
  });
  server.Run();
  // Run() also ends if the loop fails; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}

}  // namespace stickwise
