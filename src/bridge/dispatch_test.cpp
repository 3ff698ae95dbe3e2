#include "bridge/dispatch.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

// A table with one command that echoes its path, counting its runs.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Add("read_text", {{"path", ArgType::kString}},
               [this](const Args& args) -> Result<Json> {
                 ++runs_;
                 return Json(args.Str("path"));
               });
    table_.Add("app.wait", {{"sinceVersion", ArgType::kInteger}},
               [](const Args& args) -> Result<Json> {
                 return Json(args.Int("sinceVersion"));
               });
    table_.Add("boom", {}, [](const Args&) -> Result<Json> {
      throw std::runtime_error("out of cheese");
    });
  }

  // The answer as the page sees it: JSON text, or "error: message".
  std::string Call(std::string_view name, const Json& args) {
    Result<Json> r = table_.Invoke(name, args);
    return r ? r->dump() : "error: " + r.error();
  }

  CommandTable table_;
  int runs_ = 0;
};

TEST_F(DispatchTest, RejectionsNameCommandAndArgumentAndRunNothing) {
  struct Case {
    std::string name;
    Json args;
    std::string answer;
  } cases[] = {
      {"Read_Text", {{"path", "x"}}, "error: unknown command \"Read_Text\""},
      {"read_text", Json::object(),
       "error: read_text needs the argument path (a string)"},
      {"read_text",
       {{"path", 7}},
       "error: the argument path of read_text must be a string, not an "
       "integer"},
      {"read_text",
       {{"path", nullptr}},
       "error: the argument path of read_text must be a string, not null"},
      {"read_text", Json::array({"x"}),
       "error: the arguments of read_text must be an object, not an array"},
      {"app.wait",
       {{"sinceVersion", 1.5}},
       "error: the argument sinceVersion of app.wait must be an integer, not "
       "a number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.name, c.args), c.answer) << c.name << " " << c.args;
  }
  EXPECT_EQ(runs_, 0);
}

TEST_F(DispatchTest, ExtraArgumentsAreIgnored) {
  EXPECT_EQ(Call("read_text", {{"path", "/a"}, {"extra", true}}), "\"/a\"");
  EXPECT_EQ(Call("read_text", {{"path", "/a"}}), "\"/a\"");
  EXPECT_EQ(runs_, 2);
}

TEST_F(DispatchTest, WholeNumberGivenAsFloatCountsAsInteger) {
  EXPECT_EQ(Call("app.wait", {{"sinceVersion", 3.0}}), "3");
}

TEST_F(DispatchTest, ExceptionInHandlerBecomesOneMessage) {
  EXPECT_EQ(Call("boom", Json::object()), "error: boom failed: out of cheese");
}

TEST_F(DispatchTest, NullArgumentsMeanNoArguments) {
  EXPECT_EQ(Call("boom", nullptr), "error: boom failed: out of cheese");
  EXPECT_EQ(Call("read_text", nullptr),
            "error: read_text needs the argument path (a string)");
}

}  // namespace
}  // namespace stickwise
