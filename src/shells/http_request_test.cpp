/*
 * Checks the text side of the HTTP server without opening a socket: reading a request head,
 * deciding whether to admit it, building an answer, and making and comparing tokens. The admission
 * tests follow the server's own path, in which ParseRequestHead turns raw text into a head and
 * AdmitRequest judges that head against a Gate. Tables pair raw input with the expected error text
 * or status, so a change to either shows up here. The tests share no state and can run in any
 * order.
 */
#include "shells/http_request.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

TEST(HttpRequestTest, ReadsAStrictHead) {
  // The head is passed without its closing blank line, just as the server cuts it off before
  // parsing. Differently cased names are gathered under one lower-case lookup in order of arrival,
  // and the spaces and tab around abc are trimmed.
  Result<HttpRequestHead> head = ParseRequestHead(
      "POST /invoke/app.state?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8\r\n"
      "X-Stickwise-Token:  abc \t\r\nx-stickwise-token: def\r\n"
      "Connection: keep-alive, Close");
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(head->method, "POST");
  EXPECT_EQ(head->Path(), "/invoke/app.state");
  EXPECT_EQ(head->Values("x-stickwise-token"),
            (std::vector<std::string_view>{"abc", "def"}));
  // Close counts even as the second item of a list and with a capital letter.
  EXPECT_FALSE(head->KeepAlive());
  EXPECT_TRUE(ParseRequestHead("GET / HTTP/1.1\r\nHost: a")->KeepAlive());
  // With no Connection header the version decides: 1.1 keeps the connection, 1.0 ends it.
  EXPECT_FALSE(ParseRequestHead("GET / HTTP/1.0\r\nHost: a")->KeepAlive());

  // Every head that two readers could read two ways is refused.
  struct Case {
    // A std::string, because the NUL case needs an explicit length: 16 bytes for the request line
    // and its CRLF, 7 for the Host line, then the NUL and b, making 25. A plain C string would end
    // at the NUL and hide it.
    std::string head;
    const char* error;
  } cases[] = {
      {"", "the request line is not METHOD TARGET VERSION"},
      {"GET /  HTTP/1.1", "the request line is not METHOD TARGET VERSION"},
      {"GET / HTTP/2", "the version is not HTTP/1.0 or HTTP/1.1"},
      {"GET http://evil.example/ HTTP/1.1",
       "the target is not an absolute path"},
      {"GET / HTTP/1.1\nHost: a",
       "a line of the request head does not end with CRLF"},
      {"GET / HTTP/1.1\r\nHost: a\rX: b",
       "a line of the request head does not end with CRLF"},
      {"GET / HTTP/1.1\r\nHost : a", "a header name is not a token"},
      {"GET / HTTP/1.1\r\nHost: a\r\n b: c", "a header name is not a token"},
      {"GET / HTTP/1.1\r\nHost a", "a header line without a colon"},
      {"GET / HTTP/1.1\r\nHost: a\x01",
       "a header value holds a control character"},
      {std::string("GET / HTTP/1.1\r\nHost: a\0b", 25),
       "a NUL byte in the request head"},
  };
  for (const Case& c : cases) {
    Result<HttpRequestHead> bad = ParseRequestHead(c.head);
    ASSERT_FALSE(bad) << c.head;
    EXPECT_EQ(bad.error(), c.error) << c.head;
  }
}

TEST(HttpRequestTest, AdmitsOnlyTheOwnPageWithItsToken) {
  // Port, token and largest body. The body limit is inclusive: a Content-Length of 1000 is
  // admitted and 1001 gets 413.
  const Gate gate{8080, "tok", 1000};
  const std::string call = "POST /invoke/app.state HTTP/1.1\r\n";
  // Has no CRLF at its end, so each case that adds a header must begin with one; used alone, it
  // leaves a POST without a length, hence 411.
  const std::string good = "Host: 127.0.0.1:8080\r\nX-Stickwise-Token: tok";
  struct Case {
    std::string head;
    int status;  // 0: admitted
  } cases[] = {
      {call + good + "\r\nContent-Length: 2", 0},
      {call + "Host: localhost:8080\r\nOrigin: http://localhost:8080\r\n"
              "X-Stickwise-Token: tok\r\nContent-Length: 0",
       0},
      {call + good + "\r\nContent-Length: 1000", 0},
      // Host and Origin.
      {call + "X-Stickwise-Token: tok\r\nContent-Length: 2", 400},
      {call + good + "\r\nHost: evil.example\r\nContent-Length: 2", 400},
      {call + "Host: 127.0.0.1:8081\r\nX-Stickwise-Token: tok", 403},
      {call + "Host: 127.0.0.1\r\nX-Stickwise-Token: tok", 403},
      {call + "Host: LOCALHOST:8080\r\nX-Stickwise-Token: tok", 403},
      {call + good + "\r\nOrigin: null\r\nContent-Length: 2", 403},
      {call + good + "\r\nOrigin: http://127.0.0.1:8080/\r\nContent-Length: 2",
       403},
      {call + good +
           "\r\nOrigin: http://127.0.0.1:8080\r\nOrigin: http://127.0.0.1:8080"
           "\r\nContent-Length: 2",
       400},
      // The token: exactly once, exactly right.
      {call + "Host: 127.0.0.1:8080\r\nContent-Length: 2", 403},
      {call + good + "\r\nX-Stickwise-Token: tok\r\nContent-Length: 2", 403},
      {call + "Host: 127.0.0.1:8080\r\nX-Stickwise-Token: to", 403},
      {"POST /invoke/app.state?token=tok HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
       "Cookie: token=tok\r\nContent-Length: 2",
       403},
      // The body's framing and size, judged only once the token is good.
      {call + "Host: 127.0.0.1:8080\r\nContent-Length: 99999999999", 403},
      {call + good + "\r\nContent-Length: 1001", 413},
      {call + good + "\r\nContent-Length: 99999999999999999999", 400},
      {call + good + "\r\nContent-Length: 2\r\nContent-Length: 2", 400},
      {call + good + "\r\nContent-Length: -1", 400},
      {call + good + "\r\nContent-Length: 2\r\nTransfer-Encoding: chunked",
       411},
      {call + good, 411},
      // Methods and paths.
      {"GET /assets/x.js HTTP/1.1\r\nHost: 127.0.0.1:8080", 0},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 5", 400},
      {"PUT /invoke/app.state HTTP/1.1\r\n" + good, 405},
      {"POST /other HTTP/1.1\r\n" + good, 404},
      {"POST /invoke/ HTTP/1.1\r\n" + good + "\r\nContent-Length: 2", 404},
      {"POST /invoke/a/b HTTP/1.1\r\n" + good + "\r\nContent-Length: 2", 404},
      {"POST /invoke/a%zz HTTP/1.1\r\n" + good + "\r\nContent-Length: 2", 404},
  };
  // Some cases also fix the order of the checks. PUT and POST /other carry no length yet expect
  // 405 and 404, so method and path are judged before the missing length. A length of twenty nines
  // does not fit in 64 bits and is malformed (400), not merely too large (413).
  for (const Case& c : cases) {
    Result<HttpRequestHead> head = ParseRequestHead(c.head);
    // Each head here must parse, so that a refusal can come only from AdmitRequest.
    ASSERT_TRUE(head) << c.head << ": " << head.error();
    Admission admission = AdmitRequest(*head, gate);
    // The status is compared only for a refusal; both admitted kinds count as 0.
    EXPECT_EQ(
        admission.kind == Admission::Kind::kRefused ? admission.status : 0,
        c.status)
        << c.head << ": " << admission.reason;
  }

  // The command name is percent-decoded, %61 being a, and Expect is matched whatever its case.
  Admission invoke = AdmitRequest(
      *ParseRequestHead("POST /invoke/app.w%61it HTTP/1.1\r\n" + good +
                        "\r\nContent-Length: 12\r\nExpect: 100-Continue"),
      gate);
  EXPECT_EQ(invoke.kind, Admission::Kind::kInvoke);
  EXPECT_EQ(invoke.what, "app.wait");
  EXPECT_EQ(invoke.body_length, 12u);
  EXPECT_TRUE(invoke.expect_continue);
  // A page file needs no token header: the browser's first load has the token only in the query,
  // which is dropped from the path. The Range header does not stop admission.
  Admission file = AdmitRequest(
      *ParseRequestHead("GET /?token=tok HTTP/1.1\r\nHost: localhost:8080\r\n"
                        "Range: bytes=0-1,0-1"),
      gate);
  EXPECT_EQ(file.kind, Admission::Kind::kPageFile);
  EXPECT_EQ(file.what, "/");
  // The limit is 1048576 bytes and the length one more; the message gives the limit in whole
  // megabytes.
  EXPECT_EQ(AdmitRequest(
                *ParseRequestHead(call + good + "\r\nContent-Length: 1048577"),
                Gate{8080, "tok", 1 << 20})
                .reason,
            "the arguments may not exceed 1 MB");
}

TEST(HttpRequestTest, AnswersInOneBuffer) {
  EXPECT_EQ(HttpAnswer(200, "application/json", "{}", false),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Content-Length: 2\r\nCache-Control: no-store\r\n\r\n{}");
  // An empty body still states its length of 0, and extra headers come before Connection, which is
  // written only when the connection is to close.
  EXPECT_EQ(HttpAnswer(413, "text/plain", "", true, {{"X-A", "b"}}),
            "HTTP/1.1 413 Content Too Large\r\nContent-Type: text/plain\r\n"
            "Content-Length: 0\r\nCache-Control: no-store\r\nX-A: b\r\n"
            "Connection: close\r\n\r\n");
}

TEST(HttpTokenTest, TokensAreRandomHex) {
  std::string a = RandomToken(), b = RandomToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  // Lower-case hex needs no escaping, which matters because Url() puts the token into the query as
  // it is.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  // A correct prefix is not enough; the lengths must match too.
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(ConstantTimeEquals("", "a"));
}

}  // namespace
}  // namespace stickwise
