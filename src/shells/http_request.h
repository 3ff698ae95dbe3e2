// The HTTP/1.1 of browser mode: reading a request's head, deciding from the
// head alone whether the request may go on, and writing answers.
//
// Browser mode answers only its own page on 127.0.0.1, so it reads a strict
// subset of the protocol: CRLF line ends, no folded header lines, bodies
// framed by Content-Length only. Everything else is refused rather than
// guessed at, so that a request can never be read two ways.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace stickwise {

struct HttpRequestHead {
  std::string method;     // "GET", "POST", ...
  std::string target;     // as sent: "/invoke/app.state", "/?token=..."
  int minor_version = 1;  // HTTP/1.0 or HTTP/1.1
  // In the order sent; names lower-cased, values without surrounding blanks.
  std::vector<std::pair<std::string, std::string>> headers;

  // Every value of the header `name` (lower case), in order.
  std::vector<std::string_view> Values(std::string_view name) const;
  // The target up to its query.
  std::string_view Path() const;
  // HTTP/1.1 keeps the connection open unless told "close"; HTTP/1.0 is
  // always closed after the answer.
  bool KeepAlive() const;
};

// Parses the request line and header fields: the text before the empty line
// that ends the head, without it. Failure: what is malformed.
Result<HttpRequestHead> ParseRequestHead(std::string_view head);

// What the server may do with a request, decided from its head before a
// byte of its body is read.
struct Admission {
  enum class Kind { kRefused, kPageFile, kInvoke };
  Kind kind = Kind::kRefused;
  // kRefused: the status and a short text saying why.
  int status = 0;
  std::string reason;
  // kPageFile: the path; kInvoke: the command name, percent-decoded.
  std::string what;
  // kInvoke: the body's length in bytes.
  size_t body_length = 0;
  // The client waits for "100 Continue" before it sends the body.
  bool expect_continue = false;
};

struct Gate {
  int port = 0;
  std::string_view token;
  size_t max_body = 0;
};

// In this order:
// - not exactly one Host header, or more than one Origin: 400;
// - a Host other than 127.0.0.1:PORT or localhost:PORT, or an Origin other
//   than the page's own (a page of another site reaching for us, or DNS
//   rebinding): 403;
// - a body framed otherwise than by one Content-Length: 400 (411 for a
//   Transfer-Encoding);
// - GET of a page file (no body allowed, Range and conditional headers
//   ignored); POST /invoke/NAME with the run's token in X-Stickwise-Token,
//   else 403; a body over `max_body`: 413; other paths 404, other methods
//   405.
Admission AdmitRequest(const HttpRequestHead& head, const Gate& gate);

// "OK", "Forbidden", ...
std::string_view StatusReason(int status);

// A whole answer as one buffer, to go out in one write: status line,
// Content-Type, Content-Length, Cache-Control: no-store, `extra` headers,
// "Connection: close" when `close`, then the body.
std::string HttpAnswer(
    int status, std::string_view content_type, std::string_view body,
    bool close,
    const std::vector<std::pair<std::string_view, std::string_view>>& extra =
        {});

// 128 random bits from the operating system, as 32 lowercase hex digits.
std::string RandomToken();

// Compares without an early exit, so the time taken tells nothing about
// where two texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace stickwise
