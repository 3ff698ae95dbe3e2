#include "shells/http_server.h"

#include <algorithm>
#include <condition_variable>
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
#include "shells/http_socket.h"
#include "shells/page_files.h"
#include "shells/page_watch.h"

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

}  // namespace

// The reading, writing and timing of every connection on one thread, and a
// pool of workers for the calls themselves.
class BridgeServer::Loop {
 public:
  explicit Loop(BridgeServer& server)
      : server_(server),
        page_(server.limits_.page_gone_after, server.limits_.first_call_within,
              Clock::now()) {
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
    for (auto& [id, connection] : connections_)
      net::CloseSocket(connection.socket);
    connections_.clear();
  }

 private:
  enum class Phase { kHead, kBody, kWorking, kWriting, kLinger, kClosed };

  struct Connection {
    uint64_t id = 0;
    net::Socket socket = net::kNoSocket;
    Phase phase = Phase::kHead;
    std::string in;  // read and not yet used
    std::string out;
    size_t written = 0;
    size_t dropped = 0;  // while lingering
    Clock::time_point deadline;
    // Since when the connection has waited for its client: to send a
    // request, or to take an answer.
    Clock::time_point since;
    bool head_begun = false;
    bool keep_alive = true;
    // A request on it carried the token.
    bool proven = false;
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
    std::vector<net::Watch> watches;
    std::vector<uint64_t> ids;
    watches.push_back({.socket = server_.waker_->socket(), .read = true});
    Clock::time_point now = Clock::now();
    const bool accepting = now >= accept_pause_until_;
    watches.push_back(
        {.socket = accepting ? server_.listen_socket_ : net::kNoSocket,
         .read = true});
    std::optional<Clock::time_point> next;
    if (!accepting) next = accept_pause_until_;
    if (std::optional<Clock::time_point> look = page_.NextLook()) {
      if (!next || *look < *next) next = look;
    }
    for (auto& [id, c] : connections_) {
      net::Watch watch{.socket = c.socket};
      if (c.phase == Phase::kWriting) {
        watch.write = true;
      } else if (c.phase != Phase::kWorking) {
        watch.read = true;
      }
      if (!watch.read && !watch.write) continue;
      watches.push_back(watch);
      ids.push_back(id);
      if (!next || c.deadline < *next) next = c.deadline;
    }
    int timeout = -1;
    if (next) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
      timeout = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 60'000));
    }
    int ready = net::Wait(watches, timeout);
    if (ready < 0) {
      // Nothing sensible is left to wait on; stop serving.
      server_.stopping_ = true;
      return;
    }
    now = Clock::now();
    if (ready > 0) {
      if (watches[0].ready) TakeAnswers(now);
      // Connections are read before new ones are taken in, so that one whose
      // request has come shows its token before it could be made to give
      // way.
      for (size_t i = 0; i < ids.size(); ++i) {
        const net::Watch& watch = watches[i + 2];
        if (!watch.ready) continue;
        auto it = connections_.find(ids[i]);
        if (it == connections_.end()) continue;
        Connection& c = it->second;
        if (watch.invalid) {
          c.phase = Phase::kClosed;
        } else if (c.phase == Phase::kWriting) {
          Flush(c, now);
        } else {
          Read(c, now);
        }
      }
      if (watches[1].ready) Accept(now);
    }
    for (auto& [id, c] : connections_) {
      if (c.phase != Phase::kWorking && c.phase != Phase::kClosed &&
          c.deadline <= now) {
        c.phase = Phase::kClosed;
      }
    }
    std::erase_if(connections_, [](auto& entry) {
      if (entry.second.phase != Phase::kClosed) return false;
      net::CloseSocket(entry.second.socket);
      return true;
    });
    if (page_.Gone(now)) server_.stopping_ = true;
  }

  void Accept(Clock::time_point now) {
    const size_t most = limits().max_connections;
    const size_t most_unproven = most - std::min(limits().page_reserve, most);
    // Connections taken in from here on have not been read yet; they are
    // not made to give way in the turn that took them in.
    const uint64_t first_new = next_id_;
    size_t open = 0;
    size_t unproven = 0;
    for (const auto& [id, c] : connections_) {
      if (c.phase == Phase::kClosed) continue;
      ++open;
      if (!c.proven) ++unproven;
    }
    while (true) {
      const bool full = open >= most || unproven >= most_unproven;
      Connection* giving_way = nullptr;
      if (full) {
        giving_way = LongestWaitingUnproven(first_new);
        // The ones just taken in may give way in the next turn; until then
        // the newcomers wait in the system's queue.
        if (giving_way == nullptr && next_id_ > first_new) return;
      }
      net::Accepted accepted = net::Accept(server_.listen_socket_);
      if (accepted.kind == net::Accepted::Kind::kRetry) continue;
      if (accepted.kind == net::Accepted::Kind::kOutOfRoom) {
        accept_pause_until_ = now + kAcceptPause;
      }
      if (accepted.kind != net::Accepted::Kind::kAccepted) return;
      if (full) {
        if (giving_way == nullptr) {
          static const std::string kBusy =
              HttpAnswer(503, "text/plain; charset=utf-8",
                         "too many connections", /*close=*/true);
          net::Send(accepted.socket, kBusy.data(), kBusy.size());
          net::CloseSocket(accepted.socket);
          continue;
        }
        net::CloseSocket(giving_way->socket);
        giving_way->socket = net::kNoSocket;
        giving_way->phase = Phase::kClosed;
        --open;
        --unproven;
      }
      Connection c;
      c.id = next_id_++;
      c.socket = accepted.socket;
      c.since = now;
      c.deadline = now + limits().first_bytes_time;
      connections_.emplace(c.id, std::move(c));
      ++open;
      ++unproven;
    }
  }

  // The connection without the token, taken in before `first_new`, that
  // can best be dropped: one lingering after its last answer, else the one
  // that has waited longest for its client. Null when there is none (those
  // without the token are all having a call answered).
  Connection* LongestWaitingUnproven(uint64_t first_new) {
    Connection* best = nullptr;
    auto rank = [](const Connection& c) {
      return std::pair(c.phase != Phase::kLinger, c.since);
    };
    for (auto& [id, c] : connections_) {
      if (id >= first_new || c.proven) continue;
      if (c.phase != Phase::kHead && c.phase != Phase::kWriting &&
          c.phase != Phase::kLinger) {
        continue;
      }
      if (best == nullptr || rank(c) < rank(*best)) best = &c;
    }
    return best;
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
      net::Transfer got = net::Receive(c.socket, buffer, want);
      if (got.kind == net::Transfer::Kind::kWouldBlock) return;
      if (got.kind == net::Transfer::Kind::kEnded) {
        // The client has gone (or failed); a request cut short is dropped.
        c.phase = Phase::kClosed;
        return;
      }
      const size_t n = got.bytes;
      budget -= std::min(budget, n);
      if (c.phase == Phase::kLinger) {
        c.dropped += n;
        if (c.dropped > kLingerBytes) c.phase = Phase::kClosed;
        continue;
      }
      c.in.append(buffer, n);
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
          // Admitted only with the token.
          c.proven = true;
          break;
      }
      if (c.admission.expect_continue &&
          c.in.size() < c.admission.body_length) {
        net::Transfer sent =
            net::Send(c.socket, kContinue.data(), kContinue.size());
        if (sent.kind != net::Transfer::Kind::kDone ||
            sent.bytes != kContinue.size()) {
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
    page_.CallStarted(Clock::now());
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
    c.since = now;
    c.deadline = now + limits().write_time;
    Flush(c, now);
  }

  void Flush(Connection& c, Clock::time_point now) {
    while (c.written < c.out.size()) {
      net::Transfer sent = net::Send(c.socket, c.out.data() + c.written,
                                     c.out.size() - c.written);
      if (sent.kind == net::Transfer::Kind::kDone && sent.bytes > 0) {
        c.written += sent.bytes;
        continue;
      }
      if (sent.kind == net::Transfer::Kind::kWouldBlock) return;
      c.phase = Phase::kClosed;
      return;
    }
    c.out = std::string();
    c.written = 0;
    if (!c.keep_alive) {
      net::ShutdownSending(c.socket);
      c.in = std::string();
      c.phase = Phase::kLinger;
      c.deadline = now + kLingerTime;
      return;
    }
    c.phase = Phase::kHead;
    c.since = now;
    c.head_begun = false;
    c.deadline = now + limits().idle_time;
    // The client may have sent its next request before this answer.
    Advance(c, now);
  }

  void TakeAnswers(Clock::time_point now) {
    server_.waker_->Drain();
    std::vector<Job> done;
    {
      std::lock_guard lock(mutex_);
      done.swap(done_);
    }
    for (Job& job : done) {
      if (job.long_poll) --long_polls_;
      page_.CallEnded(now);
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
      server_.waker_->Wake();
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
  PageWatch page_;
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
  if (Status started = net::StartSockets(); !started) {
    sockets_error_ = started.error();
    return;
  }
  waker_ = std::make_unique<net::Waker>();
  if (!waker_->ok()) sockets_error_ = waker_->error();
}

BridgeServer::~BridgeServer() { net::CloseSocket(listen_socket_); }

Result<int> BridgeServer::Bind(int port) {
  const std::string where =
      port == 0 ? "127.0.0.1" : "127.0.0.1:" + std::to_string(port);
  if (!sockets_error_.empty()) {
    return Error("cannot listen on " + where + ": " + sockets_error_);
  }
  Result<net::Socket> socket = net::NewStreamSocket();
  if (!socket)
    return Error("cannot listen on " + where + ": " + socket.error());
  if (port < 0 || port > 65535 || !net::ListenOnLoopback(*socket, port)) {
    net::CloseSocket(*socket);
    if (port == 0) return Error("cannot listen on 127.0.0.1");
    return Error("cannot listen on " + where + " (is the port in use?)");
  }
  net::CloseSocket(listen_socket_);
  listen_socket_ = *socket;
  port_ = net::LocalPort(listen_socket_);
  return port_;
}

void BridgeServer::Run() {
  if (listen_socket_ == net::kNoSocket) return;
  Loop(*this).Run();
}

void BridgeServer::Stop() {
  stopping_ = true;
  if (waker_ && waker_->ok()) waker_->Wake();
}

std::string BridgeServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

int RunServe(const CommandTable& table, const ServeOptions& options,
             net::StopRequests& stop_requests, std::ostream& out,
             std::ostream& err) {
  ServerLimits limits;
  limits.page_gone_after = options.page_gone_after;
  BridgeServer server(table, RandomToken(), limits);
  Result<int> bound = server.Bind(options.port);
  if (!bound) {
    err << "stickwise: " << bound.error() << "\n";
    return 1;
  }
  out << server.Url() << "\n" << std::flush;
  if (options.open_page) {
    Status opened = options.open_page(server.Url());
    if (!opened) {
      err << "stickwise: " << opened.error() << "\n";
      return 1;
    }
  } else if (options.open_browser) {
    Status opened = LaunchUrlOpener(server.Url());
    if (!opened) err << "stickwise: " << opened.error() << "\n";
  }
  stop_requests.Watch([&] {
    if (options.on_stop) options.on_stop();
    server.Stop();
  });
  server.Run();
  // Run() also ends when the page has gone or the loop fails; the watch
  // then runs on_stop itself before it ends.
  stop_requests.Finish();
  return 0;
}

}  // namespace stickwise
