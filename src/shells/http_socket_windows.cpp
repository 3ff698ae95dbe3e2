// The HTTP server's system calls on Windows: Winsock, WSAPoll, a loopback
// datagram socket connected to itself to wake the poll (WSAPoll waits on
// sockets only), console control events for the stop requests, and the
// system's preferred random number generator.
// clang-format off
// winsock2.h must come before windows.h, and windows.h before bcrypt.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "base/windows_text.h"
#include "shells/http_socket.h"

namespace stickwise::net {
namespace {

SOCKET Raw(Socket socket) { return static_cast<SOCKET>(socket); }
Socket Ours(SOCKET socket) {
  return socket == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(socket);
}

std::string SystemMessage(int code) {
  return WindowsErrorText(static_cast<unsigned long>(code));
}

// A socket is inheritable by default; child programs (the browser) must
// not hold the server's sockets open.
void NotInherited(SOCKET socket) {
  ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT,
                         0);
}

void SetNonBlocking(SOCKET socket) {
  u_long on = 1;
  ::ioctlsocket(socket, FIONBIO, &on);
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Status StartSockets() {
  // Winsock counts its starts; one per process is kept for its whole life.
  static const int started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) return Error(SystemMessage(started));
  return Ok();
}

Result<Socket> NewStreamSocket() {
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return Error(SystemMessage(::WSAGetLastError()));
  return Ours(s);
}

bool ListenOnLoopback(Socket socket, int port) {
  // On Windows, SO_REUSEADDR would let another program bind the same
  // address and take the page's calls; this option forbids any sharing.
  BOOL on = TRUE;
  ::setsockopt(Raw(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address = Loopback(port);
  if (::bind(Raw(socket), reinterpret_cast<const sockaddr*>(&address),
             sizeof address) != 0 ||
      ::listen(Raw(socket), SOMAXCONN) != 0) {
    return false;
  }
  SetNonBlocking(Raw(socket));
  return true;
}

int LocalPort(Socket socket) {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(Raw(socket), reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

void CloseSocket(Socket socket) {
  if (socket != kNoSocket) ::closesocket(Raw(socket));
}

bool ConnectLoopback(Socket socket, int port) {
  sockaddr_in address = Loopback(port);
  return ::connect(Raw(socket), reinterpret_cast<const sockaddr*>(&address),
                   sizeof address) == 0;
}

Accepted Accept(Socket listening) {
  SOCKET s = ::accept(Raw(listening), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR || error == WSAECONNRESET) {
      return {Accepted::Kind::kRetry};
    }
    if (error == WSAEMFILE || error == WSAENOBUFS) {
      return {Accepted::Kind::kOutOfRoom};
    }
    return {Accepted::Kind::kNone};
  }
  NotInherited(s);
  // An accepted socket inherits the listening socket's non-blocking mode;
  // set it anyway, as the loop depends on it.
  SetNonBlocking(s);
  BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
  return {Accepted::Kind::kAccepted, Ours(s)};
}

Transfer Receive(Socket socket, char* buffer, size_t size) {
  while (true) {
    const int want = static_cast<int>(std::min<size_t>(size, 1 << 30));
    const int n = ::recv(Raw(socket), buffer, want, 0);
    if (n > 0) return {Transfer::Kind::kDone, static_cast<size_t>(n)};
    if (n == 0) return {Transfer::Kind::kEnded};
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (error == WSAEWOULDBLOCK) return {Transfer::Kind::kWouldBlock};
    return {Transfer::Kind::kEnded};
  }
}

Transfer Send(Socket socket, const char* data, size_t size) {
  while (true) {
    const int want = static_cast<int>(std::min<size_t>(size, 1 << 30));
    const int n = ::send(Raw(socket), data, want, 0);
    if (n >= 0) return {Transfer::Kind::kDone, static_cast<size_t>(n)};
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (error == WSAEWOULDBLOCK) return {Transfer::Kind::kWouldBlock};
    return {Transfer::Kind::kEnded};
  }
}

void ShutdownSending(Socket socket) { ::shutdown(Raw(socket), SD_SEND); }

int Wait(std::vector<Watch>& watches, int timeout_ms) {
  // Entries without a socket stay out of the array WSAPoll sees.
  std::vector<WSAPOLLFD> polled;
  std::vector<size_t> index;
  polled.reserve(watches.size());
  for (size_t i = 0; i < watches.size(); ++i) {
    Watch& w = watches[i];
    w.ready = w.invalid = false;
    if (w.socket == kNoSocket) continue;
    WSAPOLLFD entry{};
    entry.fd = Raw(w.socket);
    if (w.read) entry.events |= POLLRDNORM;
    if (w.write) entry.events |= POLLWRNORM;
    polled.push_back(entry);
    index.push_back(i);
  }
  if (polled.empty()) {
    ::Sleep(timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    return 0;
  }
  const int ready =
      ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeout_ms);
  if (ready == SOCKET_ERROR) return ::WSAGetLastError() == WSAEINTR ? 0 : -1;
  for (size_t k = 0; k < polled.size(); ++k) {
    Watch& w = watches[index[k]];
    w.ready = polled[k].revents != 0;
    w.invalid = (polled[k].revents & POLLNVAL) != 0;
  }
  return ready;
}

Waker::Waker() {
  if (Status started = StartSockets(); !started) {
    error_ = started.error();
    return;
  }
  // A datagram socket on 127.0.0.1 connected to itself: a wake-up is one
  // datagram to itself, and being connected, it takes none from elsewhere.
  SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error_ = SystemMessage(::WSAGetLastError());
    return;
  }
  sockaddr_in address = Loopback(0);
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
          0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(s, reinterpret_cast<const sockaddr*>(&address),
                sizeof address) != 0) {
    error_ = SystemMessage(::WSAGetLastError());
    ::closesocket(s);
    return;
  }
  SetNonBlocking(s);
  watched_ = Ours(s);
  woken_ = watched_;
}

Waker::~Waker() { CloseSocket(watched_); }

void Waker::Wake() {
  const char byte = 1;
  // A full buffer already holds a wake-up.
  ::send(Raw(woken_), &byte, 1, 0);
}

void Waker::Drain() {
  char drain[256];
  while (::recv(Raw(watched_), drain, sizeof drain, 0) > 0) {
  }
}

// Console control events arrive on a thread the system starts for them;
// the handler hands them to the one StopRequests that is watching.
struct StopRequests::State {
  std::mutex mutex;
  std::function<void()> on_stop;  // empty once called
  bool finished = false;
  HANDLE done = nullptr;  // set by Finish
};

namespace {

std::atomic<StopRequests::State*>& Watching() {
  static std::atomic<StopRequests::State*> state{nullptr};
  return state;
}

// Runs `on_stop` unless it has run.
void RunOnce(StopRequests::State& state) {
  std::function<void()> on_stop;
  {
    std::lock_guard lock(state.mutex);
    on_stop.swap(state.on_stop);
  }
  if (on_stop) on_stop();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  StopRequests::State* state = Watching().load();
  if (state == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RunOnce(*state);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process once this returns (or after about five
      // seconds): give the running calls that long to finish.
      RunOnce(*state);
      ::WaitForSingleObject(state->done, 4500);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

StopRequests::StopRequests() : state_(std::make_unique<State>()) {
  state_->done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

StopRequests::~StopRequests() {
  Finish();
  // The event stays open: a console handler may still be returning from its
  // wait on it, and the process ends soon after.
}

void StopRequests::Watch(std::function<void()> on_stop) {
  {
    std::lock_guard lock(state_->mutex);
    state_->on_stop = std::move(on_stop);
  }
  Watching().store(state_.get());
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void StopRequests::Finish() {
  if (state_->finished) return;
  state_->finished = true;
  RunOnce(*state_);
  if (state_->done != nullptr) ::SetEvent(state_->done);
  if (Watching().load() == state_.get()) {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    Watching().store(nullptr);
  }
}

void FillRandom(std::span<unsigned char> bytes) {
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes.data(),
                                        static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    std::abort();  // no randomness: refuse to run with a guessable token
  }
}

}  // namespace stickwise::net
