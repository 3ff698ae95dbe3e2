// The few system calls under browser mode's HTTP server: loopback TCP
// sockets that never block, waiting on many of them at once, a channel that
// wakes that wait from another thread, the requests to stop the program,
// and random bytes for the token. POSIX sockets and signals in
// http_socket_posix.cpp, Winsock and console control events in
// http_socket_windows.cpp; everything the server decides (what it reads,
// answers and refuses) stays in http_server.cpp, the same on every
// platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace stickwise::net {

// A socket (a file descriptor on POSIX, a SOCKET on Windows).
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Makes the sockets usable; called before any other function here, as often
// as wanted. Failure: the system's text.
Status StartSockets();

// A TCP socket, not inherited by child programs. Failure: the system's text.
Result<Socket> NewStreamSocket();
// Binds `socket` to 127.0.0.1:`port` (0: a free port) so that no other
// socket can share the address, listens, and switches it to calls that
// never wait. False when that fails.
bool ListenOnLoopback(Socket socket, int port);
// The local port `socket` is bound to; 0 when it cannot be told.
int LocalPort(Socket socket);
void CloseSocket(Socket socket);
// Connects `socket` to 127.0.0.1:`port`, waiting until it is connected (the
// client's side, for tests); false when that fails.
bool ConnectLoopback(Socket socket, int port);

struct Accepted {
  enum class Kind {
    kAccepted,
    kNone,       // nothing waiting, or a failure worth no retry
    kRetry,      // interrupted, or the client gave up: accept again
    kOutOfRoom,  // out of descriptors or memory: wait before accepting
  };
  Kind kind = Kind::kNone;
  // With kAccepted: a socket that never waits, with Nagle's delay off, not
  // inherited by child programs.
  Socket socket = kNoSocket;
};
Accepted Accept(Socket listening);

struct Transfer {
  enum class Kind {
    kDone,        // `bytes` moved (for a read, more than 0)
    kWouldBlock,  // nothing can move now
    kEnded,       // the peer closed the connection (reads), or it failed
  };
  Kind kind = Kind::kEnded;
  size_t bytes = 0;
};
// Interrupted calls are retried. Sending never raises a signal.
Transfer Receive(Socket socket, char* buffer, size_t size);
Transfer Send(Socket socket, const char* data, size_t size);
// No more sending on `socket`; reading goes on.
void ShutdownSending(Socket socket);

// One socket to wait on. kNoSocket entries are left out of the wait.
struct Watch {
  Socket socket = kNoSocket;
  bool read = false;
  bool write = false;
  // Out: something happened (readable, writable, closed or failed).
  bool ready = false;
  // Out: the socket is not open.
  bool invalid = false;
};
// Waits up to `timeout_ms` (-1: without limit) for something to happen on
// any of `watches`. Answers how many are ready (0 also when the wait was
// interrupted), or -1 when waiting itself failed.
int Wait(std::vector<Watch>& watches, int timeout_ms);

// Wakes a Wait from another thread: Wake() makes `socket()` readable until
// Drain() reads the wake-ups.
class Waker {
 public:
  // Check ok() before use; failure: the system's text.
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  Socket socket() const { return watched_; }
  // Safe from any thread.
  void Wake();
  void Drain();

 private:
  Socket watched_ = kNoSocket;
  Socket woken_ = kNoSocket;
  std::string error_;
};

// The program's stop requests: SIGINT and SIGTERM on POSIX; Ctrl+C,
// Ctrl+Break and the closing of the console on Windows. Made before any
// thread that must not take the requests (POSIX: the signals are blocked in
// the making thread and in the threads it starts later).
class StopRequests {
 public:
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Calls `on_stop` on a thread of its own when the program is told to
  // stop, at most once, until Finish().
  void Watch(std::function<void()> on_stop);
  // Ends the watch, calling `on_stop` if it has not run (so whatever it
  // releases is released either way), and waits for it to end. Called once
  // the program has stopped serving.
  void Finish();

  // The platform's own.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Fills `bytes` from the system's source of randomness; stops the program
// when there is none, rather than run with a guessable token.
void FillRandom(std::span<unsigned char> bytes);

}  // namespace stickwise::net
