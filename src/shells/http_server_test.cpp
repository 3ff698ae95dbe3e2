#include "shells/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "bridge/dispatch.h"
#include "shells/page_files.h"

namespace stickwise {
namespace {

// A real server on a free loopback port with one command that counts runs.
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
    server_ = std::make_unique<BridgeServer>(table_, "secret-token");
    auto port = server_->Bind(0);
    ASSERT_TRUE(port) << port.error();
    port_ = *port;
    thread_ = std::thread([this] { server_->Run(); });
    // The listener is ready once it answers.
    httplib::Client probe("127.0.0.1", port_);
    for (int i = 0; i < 200 && !probe.Get("/"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void TearDown() override {
    server_->Stop();
    thread_.join();
  }

  httplib::Result Post(const std::string& path, const std::string& body,
                       httplib::Headers headers) {
    httplib::Client client("127.0.0.1", port_);
    return client.Post(path.c_str(), headers, body, "application/json");
  }

  std::string Host() { return "127.0.0.1:" + std::to_string(port_); }

  CommandTable table_;
  std::atomic<int> runs_{0};
  std::unique_ptr<BridgeServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(BridgeServerTest, AnswersResultsAndMessages) {
  auto ok = Post("/invoke/touch", R"({"what":"x"})",
                 {{"X-Stickwise-Token", "secret-token"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"touched":"x"})");

  auto failed = Post("/invoke/touch", R"({"what":"fail"})",
                     {{"X-Stickwise-Token", "secret-token"}});
  EXPECT_EQ(failed->status, 400);
  EXPECT_EQ(failed->body, R"("no such thing")");

  auto unknown =
      Post("/invoke/Touch", "{}", {{"X-Stickwise-Token", "secret-token"}});
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(unknown->body, R"("unknown command \"Touch\"")");

  auto bad = Post("/invoke/touch", "{not json",
                  {{"X-Stickwise-Token", "secret-token"}});
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->body, R"("the arguments of touch are not valid JSON")");
  EXPECT_EQ(runs_, 2);
}

TEST_F(BridgeServerTest, RefusesCallsWithoutTheRightTokenHostOrOrigin) {
  std::string own = "http://" + Host();
  struct Case {
    const char* what;
    httplib::Headers headers;
  } cases[] = {
      {"no token", {}},
      {"wrong token", {{"X-Stickwise-Token", "secret-tokeN"}}},
      {"longer token", {{"X-Stickwise-Token", "secret-token-and-more"}}},
      {"foreign host",
       {{"X-Stickwise-Token", "secret-token"}, {"Host", "evil.example:80"}}},
      {"foreign origin",
       {{"X-Stickwise-Token", "secret-token"},
        {"Origin", "http://evil.example"}}},
      {"origin of another port",
       {{"X-Stickwise-Token", "secret-token"},
        {"Origin", "http://127.0.0.1:1"}}},
  };
  for (const Case& c : cases) {
    auto res = Post("/invoke/touch", R"({"what":"x"})", c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 403) << c.what;
  }
  EXPECT_EQ(runs_, 0);

  auto own_origin =
      Post("/invoke/touch", R"({"what":"x"})",
           {{"X-Stickwise-Token", "secret-token"}, {"Origin", own}});
  EXPECT_EQ(own_origin->status, 200);
  auto localhost =
      Post("/invoke/touch", R"({"what":"x"})",
           {{"X-Stickwise-Token", "secret-token"},
            {"Host", "localhost:" + std::to_string(port_)},
            {"Origin", "http://localhost:" + std::to_string(port_)}});
  EXPECT_EQ(localhost->status, 200);
  EXPECT_EQ(runs_, 2);
}

TEST_F(BridgeServerTest, ServesThePageWithItsPolicy) {
  httplib::Client client("127.0.0.1", port_);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
            kContentSecurityPolicy);
  EXPECT_EQ(client.Get("/no-such-file.js")->status, 404);
  auto foreign = client.Get("/", {{"Host", "evil.example"}});
  EXPECT_EQ(foreign->status, 403);
}

TEST(BridgeTokenTest, TokensAreRandomHex) {
  std::string a = RandomToken(), b = RandomToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(ConstantTimeEquals("", "a"));
}

}  // namespace
}  // namespace stickwise
