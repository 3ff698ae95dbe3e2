// Browser mode: the page and the command bridge over HTTP on 127.0.0.1.
//
// Every bridge call (POST /invoke/NAME, JSON argument object as the body)
// must carry the per-run token in the X-Stickwise-Token header; a Host
// header other than 127.0.0.1:PORT or localhost:PORT, or an Origin header
// other than the page's own, gets 403 and runs nothing. Answers: 200 with
// the JSON result, 400 with the JSON string message.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "base/result.h"

namespace httplib {
class Server;
}

namespace stickwise {

class CommandTable;

// 128 random bits from the operating system, as 32 lowercase hex digits.
std::string RandomToken();

// Compares without an early exit, so the time taken tells nothing about
// where two texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

class BridgeServer {
 public:
  // `table` must outlive the server.
  BridgeServer(const CommandTable& table, std::string token);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: a free port) and answers the port bound.
  Result<int> Bind(int port);
  // Serves until Stop(). REQUIRES: Bind succeeded.
  void Run();
  // Safe from any thread.
  void Stop();

  int port() const { return port_; }
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string Url() const;

 private:
  const CommandTable& table_;
  std::string token_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
};

struct ServeOptions {
  int port = 0;
  bool open_browser = true;
};

// Runs browser mode until SIGINT or SIGTERM: binds, prints the URL line to
// `out` and flushes, opens the browser unless told not to. Answers the exit
// code; a failure to bind is printed to `err`.
int RunServe(const CommandTable& table, const ServeOptions& options,
             std::ostream& out, std::ostream& err);

}  // namespace stickwise
