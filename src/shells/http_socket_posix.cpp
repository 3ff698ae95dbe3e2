// The HTTP server's system calls on POSIX: sockets, poll, a pipe to wake
// the poll, and SIGINT/SIGTERM taken by a thread of our own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "shells/http_socket.h"

namespace stickwise::net {
namespace {

// Reduces errno to a few outcomes that a polling loop can act on. The listening socket, accepted
// sockets and both ends of the wake-up pipe are non-blocking, so Wait is where such a loop sleeps,
// and kWouldBlock sends it back there. Waker joins that wait through the pipe's read end. Stop
// signals take a separate path: StopRequests blocks them on construction, Watch starts the thread
// that collects one, and Finish ends that thread.
int Fd(Socket socket) { return static_cast<int>(socket); }

void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

Status StartSockets() { return Ok(); }

// Leaves the socket blocking, which is what makes ConnectLoopback wait for its connection. The
// caller owns the descriptor and closes it.
Result<Socket> NewStreamSocket() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error(std::strerror(errno));
  return Socket{fd};
}

bool ListenOnLoopback(Socket socket, int port) {
  // Lets a restarted server take its port back at once; on Linux no other
  // socket can bind an address that is listened on.
  int one = 1;
  ::setsockopt(Fd(socket), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The cast keeps the low 16 bits, so `port` must lie within 0 to 65535: 65536 would turn into 0,
  // which asks for a free port.
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(Fd(socket), reinterpret_cast<sockaddr*>(&address),
             sizeof address) != 0 ||
      ::listen(Fd(socket), SOMAXCONN) != 0) {
    return false;
  }
  // A client may vanish between the poll and the accept; a blocking accept would then stall the
  // caller.
  SetNonBlocking(Fd(socket));
  return true;
}

int LocalPort(Socket socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

void CloseSocket(Socket socket) {
  if (socket != kNoSocket) ::close(Fd(socket));
}

bool ConnectLoopback(Socket socket, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(Fd(socket), reinterpret_cast<sockaddr*>(&address),
                   sizeof address) == 0;
}

Accepted Accept(Socket listening) {
  // On Linux an accepted socket does not take over the listener's O_NONBLOCK, so both flags are
  // requested here.
  int fd =
      ::accept4(Fd(listening), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EINTR || errno == ECONNABORTED)
      return {Accepted::Kind::kRetry};
    // The connection stays queued and the listener stays readable, so accepting again at once
    // would spin.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS ||
        errno == ENOMEM) {
      return {Accepted::Kind::kOutOfRoom};
    }
    return {Accepted::Kind::kNone};
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return {Accepted::Kind::kAccepted, fd};
}

Transfer Receive(Socket socket, char* buffer, size_t size) {
  while (true) {
    ssize_t n = ::recv(Fd(socket), buffer, size, 0);
    if (n > 0) return {Transfer::Kind::kDone, static_cast<size_t>(n)};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return {Transfer::Kind::kWouldBlock};
    }
    // Reached on an orderly close (0 bytes) and on other errors. A `size` of 0 would also land
    // here, so the buffer must have room.
    return {Transfer::Kind::kEnded};
  }
}

Transfer Send(Socket socket, const char* data, size_t size) {
  while (true) {
    ssize_t n = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
    // May be less than `size`; the caller sends the rest.
    if (n >= 0) return {Transfer::Kind::kDone, static_cast<size_t>(n)};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return {Transfer::Kind::kWouldBlock};
    }
    return {Transfer::Kind::kEnded};
  }
}

void ShutdownSending(Socket socket) { ::shutdown(Fd(socket), SHUT_WR); }

int Wait(std::vector<Watch>& watches, int timeout_ms) {
  std::vector<pollfd> polled;
  polled.reserve(watches.size());
  for (const Watch& w : watches) {
    short events = 0;
    if (w.read) events |= POLLIN;
    if (w.write) events |= POLLOUT;
    // poll skips negative descriptors and zeroes their revents, so `polled` keeps the same indexes
    // as `watches`.
    polled.push_back({w.socket == kNoSocket ? -1 : Fd(w.socket), events, 0});
  }
  int ready = ::poll(polled.data(), polled.size(), timeout_ms);
  // The out fields are not updated on this path, so check the count before reading them.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  for (size_t i = 0; i < watches.size(); ++i) {
    watches[i].ready = polled[i].revents != 0;
    watches[i].invalid = (polled[i].revents & POLLNVAL) != 0;
  }
  return ready;
}

Waker::Waker() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  watched_ = fds[0];
  woken_ = fds[1];
}

Waker::~Waker() {
  CloseSocket(watched_);
  CloseSocket(woken_);
}

void Waker::Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] ssize_t n = ::write(Fd(woken_), &byte, 1);
}

void Waker::Drain() {
  char drain[256];
  // Many wake-ups collapse into one: 300 pending bytes go in reads of 256 and 44, and the next
  // read fails on the empty pipe, ending the loop.
  while (::read(Fd(watched_), drain, sizeof drain) > 0) {
  }
}

struct StopRequests::State {
  sigset_t signals;
  std::thread waiter;
};

StopRequests::StopRequests() : state_(std::make_unique<State>()) {
  // Termination signals are taken by a thread of our own, so stopping
  // never happens inside a signal handler.
  sigemptyset(&state_->signals);
  sigaddset(&state_->signals, SIGINT);
  sigaddset(&state_->signals, SIGTERM);
  // sigwait needs the signals blocked; left unblocked in some thread, their default action would
  // end the process.
  pthread_sigmask(SIG_BLOCK, &state_->signals, nullptr);
}

StopRequests::~StopRequests() { Finish(); }

void StopRequests::Watch(std::function<void()> on_stop) {
  // Call once: assigning over a thread that is still joinable terminates the program.
  state_->waiter = std::thread([this, on_stop = std::move(on_stop)] {
    int signal = 0;
    sigwait(&state_->signals, &signal);
    on_stop();
  });
}

void StopRequests::Finish() {
  // Covers a watch that never began and the destructor running after an explicit Finish.
  if (!state_->waiter.joinable()) return;
  // Wakes the waiter if no signal has; it then runs `on_stop` too.
  pthread_kill(state_->waiter.native_handle(), SIGTERM);
  state_->waiter.join();
}

void FillRandom(std::span<unsigned char> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may deliver fewer bytes than asked, so the loop requests the remainder.
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no randomness: refuse to run with a guessable token
    }
    filled += static_cast<size_t>(n);
  }
}

}  // namespace stickwise::net
