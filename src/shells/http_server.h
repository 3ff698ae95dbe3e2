// Browser mode: the page and the command bridge over HTTP on 127.0.0.1.
//
// Every bridge call (POST /invoke/NAME, JSON argument object as the body)
// must carry the per-run token in the X-Stickwise-Token header; a Host
// header other than 127.0.0.1:PORT or localhost:PORT, or an Origin header
// other than the page's own, gets 403 and runs nothing. Answers: 200 with
// the JSON result, 400 with the JSON string message.
//
// Built so that nothing from outside can crash it or hold it up:
// - One thread reads every connection without blocking. A request's head is
//   judged (Host, Origin, token, size) before a byte of its body is read;
//   a refused body is never stored. Heads and bodies that arrive too slowly
//   are cut off, and an idle connection costs a file descriptor, not a
//   thread.
// - Connections that have shown the token have places of their own; a
//   crowd of connections that have not (idle, dripping or reconnecting)
//   gives way, oldest first, to new ones, so the page is never locked out.
// - Complete requests run on a fixed pool of workers; each answer leaves in
//   one write.
// - Long polls may hold only some of the workers; a long poll beyond them
//   is answered at once with what has changed so far, so the page's other
//   calls always find a free worker.
// - JSON nested too deeply is refused before it is parsed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "base/result.h"
#include "shells/http_request.h"

namespace stickwise {

class CommandTable;
namespace net {
class StopRequests;
class Waker;
}  // namespace net

struct ServerLimits {
  // A new connection must begin its first request within this time. A
  // browser sends its request as soon as it has connected (or, for a
  // connection opened ahead, drops it unused when the server closes it), so
  // only an idle or hostile client waits longer; a few seconds still cover
  // a machine busy enough to delay the browser.
  std::chrono::milliseconds first_bytes_time{3'000};
  // The whole head of a request must arrive within this time of its first
  // byte (the page's heads come in one packet), and its body within
  // `body_time` of the head.
  std::chrono::milliseconds head_time{5'000};
  std::chrono::milliseconds body_time{30'000};
  // A kept-alive connection with no request under way is closed after this
  // time.
  std::chrono::milliseconds idle_time{60'000};
  // An answer the client does not take in this time is dropped with its
  // connection.
  std::chrono::milliseconds write_time{30'000};
  size_t max_head = 16 * 1024;
  size_t max_body = 16 * 1024 * 1024;
  // At most this many connections at once. `page_reserve` of the places are
  // kept for connections that have shown the token (the page's: a browser
  // keeps about six per server, and more tabs share them); connections that
  // have not may hold the rest. A new connection that finds no place takes
  // the one of a connection that has not shown the token and has waited
  // longest for its client, which is dropped, so that the page's new
  // connection (which cannot show the token before it is taken in) always
  // gets in; only when no such connection can give way is it answered 503.
  size_t max_connections = 256;
  size_t page_reserve = 32;
  size_t workers = 16;
  // The long-poll command, the argument that bounds its wait in
  // milliseconds, and how many such calls may wait at once.
  std::string long_poll = "app.wait";
  std::string long_poll_timeout = "timeoutMs";
  size_t max_long_polls = 8;
  // When not zero, the server stops once the page has made no call for this
  // long with none running (PageWatch), or has made none within
  // `first_call_within` of the start: for a page shown by a browser
  // program, whose window this program cannot see close.
  std::chrono::milliseconds page_gone_after{0};
  std::chrono::milliseconds first_call_within{60'000};
};

class BridgeServer {
 public:
  // `table` must outlive the server.
  BridgeServer(const CommandTable& table, std::string token,
               ServerLimits limits = {});
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: a free port) and answers the port bound.
  Result<int> Bind(int port);
  // Serves until Stop(), on the calling thread; calls still running when it
  // stops are finished first. REQUIRES: Bind succeeded.
  void Run();
  // Safe from any thread, also before Run().
  void Stop();

  int port() const { return port_; }
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string Url() const;

 private:
  class Loop;

  const CommandTable& table_;
  std::string token_;
  ServerLimits limits_;
  int port_ = 0;
  // A net::Socket (http_socket.h).
  std::intptr_t listen_socket_ = -1;
  // Stop() and the workers wake the loop through it.
  std::unique_ptr<net::Waker> waker_;
  // Why sockets cannot be used, when they cannot.
  std::string sockets_error_;
  std::atomic<bool> stopping_{false};
};

struct ServeOptions {
  int port = 0;
  bool open_browser = true;
  // When set, shows the page instead of the default browser: called with
  // the page's address once the server listens; a failure ends the program.
  std::function<Status(const std::string& url)> open_page;
  // ServerLimits::page_gone_after.
  std::chrono::milliseconds page_gone_after{0};
  // Called once the program has been told to stop, before the server
  // finishes its running calls: the place to wake long polls.
  std::function<void()> on_stop;
};

// Runs browser mode until the program is told to stop (SIGINT or SIGTERM;
// Ctrl+C or the console closing on Windows) or, when watched for, the page
// has gone: binds, prints the URL line to `out` and flushes, shows the page
// (open_page, or the default browser unless told not to). Answers the exit
// code; a failure to bind or to show the page is printed to `err`. The stop
// requests are taken through `stop_requests`, which the caller makes before
// it starts any thread (on POSIX a thread started earlier could still take
// a signal and die of it).
int RunServe(const CommandTable& table, const ServeOptions& options,
             net::StopRequests& stop_requests, std::ostream& out,
             std::ostream& err);

}  // namespace stickwise
