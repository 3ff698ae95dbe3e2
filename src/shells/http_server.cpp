#include "shells/http_server.h"

#include <httplib.h>
#include <signal.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/shell.h"
#include "bridge/dispatch.h"
#include "shells/page_files.h"

namespace stickwise {
namespace {

constexpr const char* kTokenHeader = "X-Stickwise-Token";

void Answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                  "application/json");
}

}  // namespace

std::string RandomToken() {
  unsigned char bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no randomness: refuse to run with a guessable token
    }
    filled += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

BridgeServer::BridgeServer(const CommandTable& table, std::string token)
    : table_(table),
      token_(std::move(token)),
      server_(std::make_unique<httplib::Server>()) {
  // Long polls hold a worker each; leave room for the page's other calls.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };

  // Every request must name this server by its loopback address; anything
  // else is a page of another site trying to reach us (DNS rebinding).
  server_->set_pre_routing_handler([this](const httplib::Request& req,
                                          httplib::Response& res) {
    std::string host = req.get_header_value("Host");
    std::string port = std::to_string(port_);
    bool host_ok = host == "127.0.0.1:" + port || host == "localhost:" + port;
    bool origin_ok = !req.has_header("Origin") ||
                     req.get_header_value("Origin") == "http://" + host;
    if (host_ok && origin_ok)
      return httplib::Server::HandlerResponse::Unhandled;
    Answer(res, 403, Json("forbidden"));
    return httplib::Server::HandlerResponse::Handled;
  });

  server_->Get(
      R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
        auto file = ServePageFile(req.path);
        if (!file) {
          res.status = 404;
          res.set_content("not found", "text/plain; charset=utf-8");
          return;
        }
        res.set_header("Content-Security-Policy", kContentSecurityPolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::move(file->body), file->content_type);
      });

  server_->Post(R"(/invoke/([^/]+))", [this](const httplib::Request& req,
                                             httplib::Response& res) {
    if (!ConstantTimeEquals(req.get_header_value(kTokenHeader), token_)) {
      Answer(res, 403, Json("forbidden"));
      return;
    }
    std::string name = req.matches[1];
    Json args = req.body.empty() ? Json::object()
                                 : Json::parse(req.body, nullptr,
                                               /*allow_exceptions=*/false);
    if (args.is_discarded()) {
      Answer(res, 400,
             Json("the arguments of " + name + " are not valid JSON"));
      return;
    }
    Result<Json> result = table_.Invoke(name, args);
    if (result) {
      Answer(res, 200, *result);
    } else {
      Answer(res, 400, Json(result.error()));
    }
  });
}

BridgeServer::~BridgeServer() = default;

Result<int> BridgeServer::Bind(int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ < 0) return Error("cannot listen on 127.0.0.1");
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) {
      return Error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                   " (is the port in use?)");
    }
    port_ = port;
  }
  return port_;
}

void BridgeServer::Run() { server_->listen_after_bind(); }

void BridgeServer::Stop() { server_->stop(); }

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
    server.Stop();
  });
  server.Run();
  // Run() also ends if listening fails; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}

}  // namespace stickwise
