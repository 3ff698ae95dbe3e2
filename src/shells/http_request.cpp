/*
 * Turns the text of a request head into checked fields, decides from them what the request may do,
 * and builds the bytes of an answer. ParseRequestHead lower-cases header names and keeps repeated
 * headers as separate entries; AdmitRequest depends on both, since it looks names up by exact
 * match and counts their values. Its verdict is a refusal with a status, a page path, or a command
 * name with a body length. No state is kept between calls, and the body itself is not read here.
 */
#include "shells/http_request.h"

#include <algorithm>
#include <cstdlib>

#include "base/text_format.h"
#include "shells/http_socket.h"

namespace stickwise {
namespace {

constexpr std::string_view kInvokePrefix = "/invoke/";

// The character set HTTP allows in methods and header names. Blanks, colons and slashes are
// outside it, so "Host" is a token and "Host " is not.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Visible characters, blanks and bytes above 0x7F; no control characters.
bool IsFieldValue(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Plain char may be signed, which would make a UTF-8 byte such as 0xC3 negative and fail the
    // comparison with 0x20.
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7F);
  });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Comparing the sizes first avoids building two lowered copies for texts that cannot match.
  return a.size() == b.size() && AsciiLowered(a) == AsciiLowered(b);
}

// A decimal Content-Length; false for anything else or a value past 2^63.
bool ParseLength(std::string_view text, size_t* length) {
  // Eighteen digits stay below 10^18, so the sum below cannot overflow a 64-bit size_t. Leading
  // zeros count as digits, and a sign or blank is refused in the loop.
  if (text.empty() || text.size() > 18) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  *length = value;
  return true;
}

// Answers -1 for a character that is no hex digit, which keeps it apart from the digit 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; false for a broken escape.
bool PercentDecode(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Both digits must exist: in "a%2" the escape starts at 1 and 1 + 2 reaches the size 3, so it
    // is refused. On failure `out` keeps what was decoded so far.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
    // Skips the two digits, and the loop's own step skips the percent sign. Decoded text is not
    // decoded again: "%2541" gives "%41". A plus sign stays a plus sign.
    i += 2;
  }
  return true;
}

// "16 MB" for whole megabytes, else "1000 bytes".
std::string Size(size_t bytes) {
  // 16777216 bytes are printed as "16 MB", while 1572864, one and a half megabytes, is printed in
  // bytes rather than rounded.
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MB";
  }
  return std::to_string(bytes) + " bytes";
}

// The kind is left at its default, kRefused.
Admission Refuse(int status, std::string reason) {
  Admission admission;
  admission.status = status;
  admission.reason = std::move(reason);
  return admission;
}

}  // namespace

// The match is exact, so `name` must be lower case. The views point into `headers` and are valid
// only while this head exists unchanged.
std::vector<std::string_view> HttpRequestHead::Values(
    std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [key, value] : headers) {
    if (key == name) values.push_back(value);
  }
  return values;
}

std::string_view HttpRequestHead::Path() const {
  std::string_view path = target;
  // "/?token=x" gives "/". Without a question mark find answers npos, and substr then takes the
  // whole target. The result is a view into `target`.
  return path.substr(0, path.find('?'));
}

bool HttpRequestHead::KeepAlive() const {
  if (minor_version == 0) return false;
  for (std::string_view value : Values("connection")) {
    // A list of options; only "close" matters here.
    size_t start = 0;
    // With "keep-alive, close" the first comma is at 10, so the second item starts at 11 and is
    // trimmed to "close". The last item sets `start` to size + 1, which ends the loop.
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string_view::npos) comma = value.size();
      if (EqualsIgnoringCase(TrimBlanks(value.substr(start, comma - start)),
                             "close")) {
        return false;
      }
      start = comma + 1;
    }
  }
  return true;
}

Result<HttpRequestHead> ParseRequestHead(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) {
    return Error("a NUL byte in the request head");
  }
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Splits at each CRLF and adds the remainder as the last line. At least one line is therefore
  // stored, even for an empty head, and lines.front() below is valid.
  while (true) {
    const size_t end = head.find("\r\n", start);
    std::string_view line = head.substr(start, end == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : end - start);
    // Catches a CR or LF standing alone. Some readers take a bare LF as a line end, so letting it
    // through could hide a header inside another one's value.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      return Error("a line of the request head does not end with CRLF");
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 2;
  }

  HttpRequestHead request;
  const std::string_view line = lines.front();
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos
                            ? std::string_view::npos
                            : line.find(' ', first + 1);
  // Exactly two blanks are accepted. In "GET / HTTP/1.1" they are at 3 and 5, which makes the
  // target one character long; a doubled blank is refused.
  if (second == std::string_view::npos ||
      line.find(' ', second + 1) != std::string_view::npos) {
    return Error("the request line is not METHOD TARGET VERSION");
  }
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(request.method)) return Error("the method is not a token");
  // The leading slash rules out the other target forms of HTTP, such as "*" and a full URL. Bytes
  // above 0x7E must arrive percent-encoded.
  if (request.target.empty() || request.target[0] != '/' ||
      !std::all_of(request.target.begin(), request.target.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
      })) {
    return Error("the target is not an absolute path");
  }
  if (version == "HTTP/1.1") {
    request.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    request.minor_version = 0;
  } else {
    return Error("the version is not HTTP/1.0 or HTTP/1.1");
  }

  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view field = lines[i];
    // The first colon separates name and value, so "Host: localhost:8080" keeps its port in the
    // value.
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) {
      return Error("a header line without a colon");
    }
    // A blank before the colon or at the start (a folded line) would let
    // two readers see two different headers.
    const std::string_view name = field.substr(0, colon);
    if (!IsToken(name)) return Error("a header name is not a token");
    const std::string_view value = TrimBlanks(field.substr(colon + 1));
    if (!IsFieldValue(value)) {
      return Error("a header value holds a control character");
    }
    // Repeated names are neither merged nor overwritten, which lets AdmitRequest refuse a
    // duplicate instead of choosing one.
    request.headers.emplace_back(AsciiLowered(name), std::string(value));
  }
  return request;
}

Admission AdmitRequest(const HttpRequestHead& head, const Gate& gate) {
  const std::vector<std::string_view> hosts = head.Values("host");
  if (hosts.size() != 1) return Refuse(400, "one Host header is required");
  const std::vector<std::string_view> origins = head.Values("origin");
  if (origins.size() > 1) return Refuse(400, "more than one Origin header");
  const std::string port = std::to_string(gate.port);
  const std::string_view host = hosts[0];
  // The port is part of the comparison: with gate.port 8080, "localhost" alone or "localhost:80"
  // is refused.
  if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
    return Refuse(403, "forbidden");
  }
  if (!origins.empty() && origins[0] != "http://" + std::string(host)) {
    return Refuse(403, "forbidden");
  }

  // Refused even when a Content-Length is present too, because the two could disagree about where
  // the body ends.
  if (!head.Values("transfer-encoding").empty()) {
    return Refuse(411, "a body must be sent with a Content-Length");
  }
  const std::vector<std::string_view> lengths = head.Values("content-length");
  size_t body_length = 0;
  // Two equal lengths are refused as well. A missing header passes this point with body_length 0;
  // the POST branch checks for that case later.
  if (lengths.size() > 1 ||
      (lengths.size() == 1 && !ParseLength(lengths[0], &body_length))) {
    return Refuse(400, "the Content-Length is not one whole number");
  }

  const std::string_view path = head.Path();
  if (head.method == "GET") {
    if (body_length != 0) return Refuse(400, "a GET request has no body");
    Admission admission;
    admission.kind = Admission::Kind::kPageFile;
    // The query is dropped, but percent escapes stay as sent. Whether such a file exists is not
    // decided here.
    admission.what = path;
    return admission;
  }
  if (head.method != "POST") return Refuse(405, "method not allowed");
  if (!path.starts_with(kInvokePrefix)) return Refuse(404, "not found");

  const std::vector<std::string_view> tokens = head.Values("x-stickwise-token");
  // The token is checked before the name is decoded, so without it every path under the prefix
  // gets the same 403, whatever name it holds.
  if (tokens.size() != 1 || !ConstantTimeEquals(tokens[0], gate.token)) {
    return Refuse(403, "forbidden");
  }
  std::string name;
  const std::string_view encoded = path.substr(kInvokePrefix.size());
  if (encoded.empty() || encoded.find('/') != std::string_view::npos ||
      !PercentDecode(encoded, &name)) {
    return Refuse(404, "not found");
  }
  // A POST without arguments must still say "Content-Length: 0"; leaving the header out is
  // refused.
  if (lengths.empty()) return Refuse(411, "a body needs a Content-Length");
  // A body of exactly max_body bytes is still accepted.
  if (body_length > gate.max_body) {
    return Refuse(413, "the arguments may not exceed " + Size(gate.max_body));
  }
  Admission admission;
  admission.kind = Admission::Kind::kInvoke;
  admission.what = std::move(name);
  admission.body_length = body_length;
  for (std::string_view expect : head.Values("expect")) {
    // Any other expectation is ignored rather than refused.
    if (EqualsIgnoringCase(expect, "100-continue")) {
      admission.expect_continue = true;
    }
  }
  return admission;
}

std::string_view StatusReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    // Covers 500 and every status not listed above. HttpAnswer still sends the number it was
    // given, so a new status needs its own case to get a fitting text.
    default:
      return "Internal Server Error";
  }
}

std::string HttpAnswer(
    int status, std::string_view content_type, std::string_view body,
    bool close,
    const std::vector<std::pair<std::string_view, std::string_view>>& extra) {
  std::string answer;
  // 256 bytes are an estimate for the status line and headers, to avoid regrowing the buffer; a
  // longer head still works.
  answer.reserve(256 + body.size());
  answer += "HTTP/1.1 ";
  answer += std::to_string(status);
  answer += ' ';
  answer += StatusReason(status);
  answer += "\r\nContent-Type: ";
  answer += content_type;
  answer += "\r\nContent-Length: ";
  // The length comes from the body itself. On a kept-open connection the client uses it to find
  // where the next answer starts.
  answer += std::to_string(body.size());
  answer += "\r\nCache-Control: no-store\r\n";
  for (const auto& [name, value] : extra) {
    answer += name;
    answer += ": ";
    answer += value;
    answer += "\r\n";
  }
  // HTTP/1.1 connections persist by default, so leaving this line out tells the client it may send
  // another request.
  if (close) answer += "Connection: close\r\n";
  answer += "\r\n";
  answer += body;
  return answer;
}

std::string RandomToken() {
  unsigned char bytes[16];
  net::FillRandom(bytes);
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first, so each byte gives exactly two digits: 0x3f becomes "3f" and 0x05 becomes
    // "05".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // A difference in length is recorded up front. The shorter text is padded with zero bytes below,
  // so otherwise it would equal a longer one that ends in NULs.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Differences are collected with OR and can never be cleared again: 'c' against 'd' gives
    // 0x07, and later equal bytes leave it nonzero.
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

}  // namespace stickwise
