#include "shells/http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/dispatch.h"
#include "shells/http_socket.h"
#include "shells/page_files.h"

namespace stickwise {
namespace {

using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One answer as the client saw it; status 0 when none came.
struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

// A client connection (over the server's own socket layer) that sends raw
// bytes, so that a test can send what no well-behaved client would, and
// reads answers framed by Content-Length.
class RawClient {
 public:
  explicit RawClient(int port) {
    if (!net::StartSockets()) return;
    Result<net::Socket> socket = net::NewStreamSocket();
    if (!socket) return;
    socket_ = *socket;
    connected_ = net::ConnectLoopback(socket_, port);
  }
  ~RawClient() { net::CloseSocket(socket_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  net::Socket socket() const { return socket_; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      net::Transfer sent = net::Send(socket_, bytes.data(), bytes.size());
      if (sent.kind != net::Transfer::Kind::kDone || sent.bytes == 0)
        return false;
      bytes.remove_prefix(sent.bytes);
    }
    return true;
  }

  Reply Receive(milliseconds timeout = milliseconds(5000)) {
    Reply reply;
    size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill(timeout)) return reply;
    }
    reply.head = pending_.substr(0, end);
    pending_.erase(0, end + 4);
    reply.status = std::atoi(reply.head.c_str() + 9);
    size_t length = 0;
    size_t at = reply.head.find("Content-Length: ");
    if (at != std::string::npos) {
      length = std::strtoul(reply.head.c_str() + at + 16, nullptr, 10);
    }
    while (pending_.size() < length) {
      if (!Fill(timeout)) return Reply{};
    }
    reply.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return reply;
  }

  // True when the server ends the connection within `timeout`, dropping
  // whatever else it sends.
  bool ClosedWithin(milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (!Readable(milliseconds(20))) continue;
      char buffer[4096];
      if (net::Receive(socket_, buffer, sizeof buffer).kind !=
          net::Transfer::Kind::kDone) {
        return true;
      }
    }
    return false;
  }

 private:
  bool Readable(milliseconds timeout) {
    std::vector<net::Watch> watch = {{.socket = socket_, .read = true}};
    return net::Wait(watch, static_cast<int>(timeout.count())) > 0;
  }

  bool Fill(milliseconds timeout) {
    if (!Readable(timeout)) return false;
    char buffer[65536];
    net::Transfer got = net::Receive(socket_, buffer, sizeof buffer);
    if (got.kind != net::Transfer::Kind::kDone) return false;
    pending_.append(buffer, got.bytes);
    return true;
  }

  net::Socket socket_ = net::kNoSocket;
  bool connected_ = false;
  std::string pending_;
};

// A real server on a free loopback port, with short time limits, a command
// that counts runs and a long poll that waits until the test lets it go.
class BridgeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Add("touch", {{"what", Schema::String()}},
               Schema::Object({{"touched", Schema::String()}}),
               [this](const Args& args) -> Result<Json> {
                 ++runs_;
                 if (args.Str("what") == "fail") return Error("no such thing");
                 return Json({{"touched", args.Str("what")}});
               });
    table_.Add("wait", {OptionalArg("timeoutMs", Schema::Integer())},
               Schema::String(), [this](const Args& args) -> Result<Json> {
                 if (args.OptInt("timeoutMs") == 0) return Json("at once");
                 std::unique_lock lock(mutex_);
                 ++waiting_;
                 changed_.notify_all();
                 changed_.wait(lock, [this] { return released_; });
                 return Json("waited");
               });
    server_ = std::make_unique<BridgeServer>(table_, "secret-token", Limits());
    auto port = server_->Bind(0);
    ASSERT_TRUE(port) << port.error();
    port_ = *port;
    thread_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    Release();
    server_->Stop();
    thread_.join();
  }

  // Time limits short enough for a test.
  virtual ServerLimits Limits() {
    ServerLimits limits;
    limits.first_bytes_time = milliseconds(300);
    limits.head_time = milliseconds(300);
    limits.idle_time = milliseconds(2000);
    limits.max_body = 1000;
    limits.workers = 4;
    limits.long_poll = "wait";
    limits.max_long_polls = 2;
    return limits;
  }

  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Blocks until `n` long polls are waiting inside the command.
  bool WaitersReach(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return waiting_ >= n; });
  }

  std::string Host() { return "127.0.0.1:" + std::to_string(port_); }

  // A bridge call with the right token and Host, plus `extra` header lines.
  std::string Call(const std::string& name, const std::string& body,
                   const std::string& extra = "") {
    return "POST /invoke/" + name + " HTTP/1.1\r\nHost: " + Host() +
           "\r\nX-Stickwise-Token: secret-token\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  Reply Exchange(const std::string& request) {
    RawClient client(port_);
    client.Send(request);
    return client.Receive();
  }

  CommandTable table_;
  std::atomic<int> runs_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
  std::unique_ptr<BridgeServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(BridgeServerTest, AnswersResultsAndMessages) {
  struct Case {
    std::string name, body;
    int status;
    std::string answer;
  } cases[] = {
      {"touch", R"({"what":"x"})", 200, R"({"touched":"x"})"},
      {"touch", R"({"what":"fail"})", 400, R"("no such thing")"},
      {"Touch", "{}", 400, R"("unknown command \"Touch\"")"},
      {"touch", std::string(300, '[') + std::string(300, ']'), 400,
       R"("the arguments of touch are nested more than 256 levels deep")"},
      // The name comes percent-decoded, as the page's encodeURIComponent
      // sends it.
      {"t%6Fuch", R"({"what":"y"})", 200, R"({"touched":"y"})"},
  };
  for (const Case& c : cases) {
    Reply reply = Exchange(Call(c.name, c.body));
    EXPECT_EQ(reply.status, c.status) << c.name << " " << c.body;
    EXPECT_EQ(reply.body, c.answer) << c.name << " " << c.body;
  }
  Reply bad = Exchange(Call("touch", "{not json"));
  EXPECT_EQ(bad.status, 400);
  EXPECT_THAT(bad.body,
              StartsWith(R"("the arguments of touch are not valid)"
                         R"( JSON: parse error at line 1, column 3)"));
  EXPECT_EQ(runs_, 3);
}

TEST_F(BridgeServerTest, RefusesFromTheHeadAloneAndRunsNothing) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"no token",
       "POST /invoke/touch HTTP/1.1\r\nHost: " + Host() +
           "\r\nContent-Length: 12\r\n\r\n{\"what\":\"x\"}",
       403},
      {"a second Host after the right one",
       Call("touch", R"({"what":"x"})", "Host: evil.example\r\n"), 400},
      {"foreign origin",
       Call("touch", R"({"what":"x"})", "Origin: http://evil.example\r\n"),
       403},
      {"over the body limit", Call("touch", std::string(1001, ' ')), 413},
      {"chunked", Call("touch", "", "Transfer-Encoding: chunked\r\n"), 411},
      {"folded header line",
       Call("touch", R"({"what":"x"})", "X-A: 1\r\n  folded\r\n"), 400},
  };
  for (const Case& c : cases) {
    RawClient client(port_);
    client.Send(c.request);
    EXPECT_EQ(client.Receive().status, c.status) << c.what;
    EXPECT_TRUE(client.ClosedWithin(milliseconds(3000))) << c.what;
  }
  EXPECT_EQ(runs_, 0);
}

TEST_F(BridgeServerTest, RefusesAnUnauthenticatedBodyBeforeItIsSent) {
  // The head promises 100 MB; the answer comes without a byte of it.
  RawClient client(port_);
  client.Send("POST /invoke/touch HTTP/1.1\r\nHost: " + Host() +
              "\r\nContent-Length: 104857600\r\n\r\n");
  Reply reply = client.Receive();
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.body, R"("forbidden")");
  // A client that waits for leave to send is told to go on only when the
  // head is good.
  RawClient asks(port_);
  const std::string body = R"({"what":"z"})";
  asks.Send("POST /invoke/touch HTTP/1.1\r\nHost: " + Host() +
            "\r\nX-Stickwise-Token: secret-token\r\nExpect: 100-continue\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n");
  EXPECT_EQ(asks.Receive().status, 100);
  asks.Send(body);
  EXPECT_EQ(asks.Receive().body, R"({"touched":"z"})");
}

TEST_F(BridgeServerTest, KeepsConnectionsOpenAndAnswersInOrder) {
  RawClient client(port_);
  // Two calls in one send, then a third after the answers.
  client.Send(Call("touch", R"({"what":"a"})") +
              Call("touch", R"({"what":"b"})"));
  EXPECT_EQ(client.Receive().body, R"({"touched":"a"})");
  EXPECT_EQ(client.Receive().body, R"({"touched":"b"})");
  client.Send(Call("touch", R"({"what":"c"})", "Connection: close\r\n"));
  Reply last = client.Receive();
  EXPECT_EQ(last.body, R"({"touched":"c"})");
  EXPECT_THAT(last.head, HasSubstr("Connection: close"));
  EXPECT_TRUE(client.ClosedWithin(milliseconds(3000)));
}

TEST_F(BridgeServerTest, CutsOffSlowHeadsWithoutHoldingUpOthers) {
  // A kept-alive connection may wait for its next call longer than a new
  // one may wait for its first.
  RawClient kept(port_);
  kept.Send(Call("touch", R"({"what":"k"})"));
  EXPECT_EQ(kept.Receive().status, 200);
  RawClient silent(port_);
  std::vector<std::unique_ptr<RawClient>> drips;
  for (int i = 0; i < 16; ++i) {
    drips.push_back(std::make_unique<RawClient>(port_));
    drips.back()->Send("POST /invoke/touch HTTP/1.1\r\n");
  }
  // More workers' worth of slow heads than there are workers: calls still
  // pass.
  EXPECT_EQ(Exchange(Call("touch", R"({"what":"x"})")).status, 200);
  auto start = std::chrono::steady_clock::now();
  for (int step = 0; step < 100; ++step) {
    bool all_closed = true;
    for (auto& drip : drips) {
      if (!drip->Send("X")) continue;
      all_closed = false;
    }
    if (all_closed) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  // Each byte came within the limit, but the whole head did not.
  for (auto& drip : drips) EXPECT_TRUE(drip->ClosedWithin(milliseconds(100)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));
  // A new connection that sends nothing is not kept waiting for.
  EXPECT_TRUE(silent.ClosedWithin(milliseconds(1000)));
  kept.Send(Call("touch", R"({"what":"k"})"));
  EXPECT_EQ(kept.Receive().status, 200);
}

// The server with its real connection limits and time limits, for crowds.
class CrowdedServerTest : public BridgeServerTest {
 protected:
  ServerLimits Limits() override {
    ServerLimits limits;
    limits.workers = 4;
    return limits;
  }
};

// More connections than the server has places for, none of which has shown
// the token: they sit silent, or send one byte of a head, or reconnect as
// soon as they are dropped. The page's calls, on a connection it already
// used and on a new one, are answered all the same.
TEST_F(CrowdedServerTest, ThePageGetsThroughACrowdOfIdleConnections) {
  enum class Crowd { kSilent, kOneByte, kReconnecting };
  const struct {
    const char* what;
    Crowd crowd;
  } kCases[] = {{"silent", Crowd::kSilent},
                {"one byte each", Crowd::kOneByte},
                {"reconnecting", Crowd::kReconnecting}};
  constexpr size_t kCrowd = 300;
  ASSERT_GT(kCrowd, Limits().max_connections);
  for (const auto& c : kCases) {
    RawClient page(port_);
    page.Send(Call("touch", R"({"what":"before"})"));
    ASSERT_EQ(page.Receive().status, 200) << c.what;

    std::vector<std::unique_ptr<RawClient>> crowd;
    for (size_t i = 0; i < kCrowd; ++i) {
      crowd.push_back(std::make_unique<RawClient>(port_));
      if (c.crowd == Crowd::kOneByte) crowd.back()->Send("P");
    }
    // The reconnecting crowd replaces each connection the server ends (or
    // answers: a refusal ends it too) with a new one.
    std::atomic<bool> done{false};
    std::atomic<int> reconnected{0};
    std::thread churn;
    if (c.crowd == Crowd::kReconnecting) {
      churn = std::thread([&] {
        while (!done) {
          std::vector<net::Watch> watches;
          for (auto& client : crowd)
            watches.push_back({.socket = client->socket(), .read = true});
          if (net::Wait(watches, 20) <= 0) continue;
          for (size_t i = 0; i < crowd.size(); ++i) {
            if (!watches[i].ready) continue;
            crowd[i] = std::make_unique<RawClient>(port_);
            ++reconnected;
          }
        }
      });
      // Let the churn begin before the page calls.
      for (int i = 0; i < 200 && reconnected == 0; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    }

    RawClient fresh(port_);
    fresh.Send(Call("touch", R"({"what":"fresh"})"));
    Reply answer = fresh.Receive(milliseconds(2000));
    EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.head;
    page.Send(Call("touch", R"({"what":"again"})"));
    EXPECT_EQ(page.Receive(milliseconds(2000)).status, 200) << c.what;

    done = true;
    if (churn.joinable()) churn.join();
  }
}

TEST_F(BridgeServerTest, LongPollsBeyondTheirPlacesAnswerAtOnce) {
  std::vector<std::unique_ptr<RawClient>> polls;
  for (int i = 0; i < 2; ++i) {
    polls.push_back(std::make_unique<RawClient>(port_));
    polls.back()->Send(Call("wait", "{}"));
  }
  ASSERT_TRUE(WaitersReach(2));
  // Both places are taken: the next long poll is answered without waiting,
  // and other calls still find a worker.
  EXPECT_EQ(Exchange(Call("wait", "{}")).body, R"("at once")");
  EXPECT_EQ(Exchange(Call("touch", R"({"what":"x"})")).status, 200);
  Release();
  for (auto& poll : polls) EXPECT_EQ(poll->Receive().body, R"("waited")");
  // The places are free again.
  {
    std::lock_guard lock(mutex_);
    released_ = false;
  }
  RawClient again(port_);
  again.Send(Call("wait", "{}"));
  EXPECT_TRUE(WaitersReach(3));
}

TEST_F(BridgeServerTest, ServesThePageWholeWithItsPolicy) {
  const std::string get = "GET / HTTP/1.1\r\nHost: " + Host() + "\r\n";
  Reply page = Exchange(get + "\r\n");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.head, HasSubstr("Content-Type: text/html; charset=utf-8"));
  EXPECT_THAT(page.head, HasSubstr(std::string("Content-Security-Policy: ") +
                                   kContentSecurityPolicy));
  // Ranges are not served: a request for many parts gets the file once.
  std::string ranges = "Range: bytes=0-10";
  for (int i = 0; i < 2000; ++i) ranges += ",0-10";
  Reply ranged = Exchange(get + ranges + "\r\n\r\n");
  EXPECT_EQ(ranged.status, 200);
  EXPECT_EQ(ranged.body, page.body);
  EXPECT_EQ(
      Exchange("GET /no-such-file.js HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n")
          .status,
      404);
  EXPECT_EQ(Exchange("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n").status,
            403);
}

// A server that watches for its page to go, with times short enough for a
// test; `hold` runs until released.
class PageGoneTest : public ::testing::Test {
 protected:
  void Start(milliseconds first_call_within) {
    table_.Add("hold", {}, Schema::String(),
               [this](const Args&) -> Result<Json> {
                 std::unique_lock lock(mutex_);
                 holding_ = true;
                 changed_.notify_all();
                 changed_.wait(lock, [this] { return released_; });
                 return Json("held");
               });
    ServerLimits limits;
    limits.workers = 2;
    limits.page_gone_after = milliseconds(200);
    limits.first_call_within = first_call_within;
    server_ = std::make_unique<BridgeServer>(table_, "secret-token", limits);
    auto port = server_->Bind(0);
    ASSERT_TRUE(port) << port.error();
    port_ = *port;
    ended_ = std::async(std::launch::async, [this] { server_->Run(); });
  }
  void TearDown() override {
    Release();
    server_->Stop();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool Ended(milliseconds within) {
    return ended_.wait_for(within) == std::future_status::ready;
  }

  CommandTable table_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  std::unique_ptr<BridgeServer> server_;
  std::future<void> ended_;
  int port_ = 0;
};

TEST_F(PageGoneTest, ACallStillRunningKeepsTheServerUpThenSilenceEndsIt) {
  Start(milliseconds(5000));
  RawClient page(port_);
  page.Send(
      "POST /invoke/hold HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
      "\r\nX-Stickwise-Token: secret-token\r\n"
      "Content-Length: 0\r\n\r\n");
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(5),
                                  [this] { return holding_; }));
  }
  // Three times the silence allowed, with the call running all along.
  EXPECT_FALSE(Ended(milliseconds(600)));
  Release();
  EXPECT_EQ(page.Receive().body, R"("held")");
  EXPECT_TRUE(Ended(milliseconds(5000)));
}

TEST_F(PageGoneTest, APageThatNeverCallsEndsTheServer) {
  Start(milliseconds(100));
  EXPECT_TRUE(Ended(milliseconds(5000)));
}

}  // namespace
}  // namespace stickwise
