/*
 * Tests the command table from the outside: calls go through Invoke, and the answer or error text
 * is compared word for word. A global environment turns answer checking on before the first test,
 * so the handlers here are held to their declared results as well. That switch is shared by the
 * process, so the test that installs its own reporter has to put the usual one back before it
 * ends. The last test covers the manifest, including a clash between two shapes of one name.
 */
#include "bridge/dispatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

namespace stickwise {
namespace {

// Every table in the test binary holds its answers against their declared
// shapes, so a ToJson that drifts from its declaration fails the test that
// reaches it.
void FailTestsOnDrift() {
  // ADD_FAILURE records a failure without leaving the function, so Invoke still returns its error
  // to the test that made the call.
  CheckAnswers(true, [](const std::string& drift) { ADD_FAILURE() << drift; });
}

// Turns answer checking on once, before the tests run. A test that changes the setting changes it
// for the tests after it too.
class AnswerChecks : public ::testing::Environment {
 public:
  void SetUp() override { FailTestsOnDrift(); }
};
// The variable exists for its initialiser, which registers the environment before main starts.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const kAnswerChecks =
    ::testing::AddGlobalTestEnvironment(new AnswerChecks);

using S = Schema;

// A table of a few commands that echo what their handlers saw, counting
// their runs.
class DispatchTest : public ::testing::Test {
 protected:
  // Registers one command per kind of declaration: a required argument, an optional one, nested
  // shapes and a handler that throws. GoogleTest builds a new fixture for each test, so the table
  // and the count start fresh.
  void SetUp() override {
    table_.Add("read_text", {{"path", S::String()}}, S::String(),
               [this](const Args& args) -> Result<Json> {
                 ++runs_;
                 return Json(args.Str("path"));
               });
    table_.Add("app.wait",
               {{"sinceVersion", S::Integer()},
                OptionalArg("timeoutMs", S::Integer())},
               S::String(), [this](const Args& args) -> Result<Json> {
                 ++runs_;
                 std::optional<long long> timeout = args.OptInt("timeoutMs");
                 return Json(std::to_string(args.Int("sinceVersion")) + " " +
                             (timeout ? std::to_string(*timeout) : "-"));
               });
    table_.Add(
        "file.save",
        {{"nameParts", S::Array(S::String().OrNull())},
         OptionalArg("seatId", S::String().OrNull()),
         OptionalArg("filters", S::Array(S::Object({{"name", S::String()}})))},
        S::String(), [this](const Args& args) -> Result<Json> {
          ++runs_;
          // OptStr gives nullopt both for an absent seatId and for a null one, so the two cases
          // answer the same text.
          return Json(args.OptStr("seatId").value_or("no seat"));
        });
    table_.Add("boom", {}, S::Null(), [](const Args&) -> Result<Json> {
      throw std::runtime_error("out of cheese");
    });
  }

  // The answer as the page sees it: JSON text, or "error: message".
  std::string Call(std::string_view name, const Json& args) {
    Result<Json> r = table_.Invoke(name, args);
    // dump() writes a string answer with its quotes, so a handler's text cannot be mistaken for an
    // error: the answer x arrives as "x", while an error has no quotes around it.
    return r ? r->dump() : "error: " + r.error();
  }

  CommandTable table_;
  int runs_ = 0;
};

// Runs a table of bad calls, from an unknown name to a misfit deep inside an argument, and
// compares the whole sentence each time. The name check is case-sensitive, so Read_Text is unknown
// although read_text exists.
TEST_F(DispatchTest, RejectionsNameCommandAndArgumentAndRunNothing) {
  const Json kParts = Json::array({"a"});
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
      // Numbers no 64-bit integer holds are refused before any conversion.
      {"app.wait",
       {{"sinceVersion", 1e300}},
       "error: the argument sinceVersion of app.wait must be an integer, not "
       "a number out of range"},
      {"app.wait",
       {{"sinceVersion", 9223372036854775808ull}},
       "error: the argument sinceVersion of app.wait must be an integer, not "
       "a number out of range"},
      {"app.wait",
       {{"sinceVersion", 9223372036854775808.0}},
       "error: the argument sinceVersion of app.wait must be an integer, not "
       "a number out of range"},
      // An optional argument that is given must fit like any other.
      {"app.wait",
       {{"sinceVersion", 1}, {"timeoutMs", 1e300}},
       "error: the argument timeoutMs of app.wait must be an integer, not a "
       "number out of range"},
      {"app.wait",
       {{"sinceVersion", 1}, {"timeoutMs", "5"}},
       "error: the argument timeoutMs of app.wait must be an integer, not a "
       "string"},
      {"app.wait",
       {{"sinceVersion", 1}, {"timeoutMs", nullptr}},
       "error: the argument timeoutMs of app.wait must be an integer, not "
       "null"},
      {"file.save",
       {{"nameParts", kParts}, {"seatId", 3}},
       "error: the argument seatId of file.save must be a string or null, "
       "not an integer"},
      // Inside arrays and objects the sentence names the part.
      {"file.save",
       {{"nameParts", {"a", nullptr, 1}}},
       "error: the argument nameParts[2] of file.save must be a string or "
       "null, not an integer"},
      {"file.save",
       {{"nameParts", kParts}, {"filters", {{{"name", false}}}}},
       "error: the argument filters[0].name of file.save must be a string, "
       "not a boolean"},
      {"file.save",
       {{"nameParts", kParts}, {"filters", {Json::object()}}},
       "error: the argument filters[0].name of file.save must be a string, "
       "not nothing"},
  };
  for (const Case& c : cases) {
    // The name and arguments are printed on failure, since the cases share this one line.
    EXPECT_EQ(Call(c.name, c.args), c.answer) << c.name << " " << c.args;
  }
  // The handlers of read_text, app.wait and file.save count their runs, so zero shows that the
  // refusals came before any of them was called.
  EXPECT_EQ(runs_, 0);
}

// Calls that must be accepted: optional arguments left out, nulls where the shape allows them,
// whole numbers written as floating point, and members that nobody declared.
TEST_F(DispatchTest, OptionalAndNullableArgumentsReachTheHandler) {
  // The null item is allowed because nameParts is declared as an array of strings or nulls.
  const Json kParts = Json::array({"a", nullptr});
  EXPECT_EQ(Call("app.wait", {{"sinceVersion", 3}}), R"("3 -")");
  // 3.0 fits the integer shape because it has no fraction, and the handler reads it as 3. The 1.5
  // in the test above is refused.
  EXPECT_EQ(Call("app.wait", {{"sinceVersion", 3.0}, {"timeoutMs", -20}}),
            R"("3 -20")");
  // The lowest 64-bit integer is accepted. It is written as a subtraction because
  // 9223372036854775808 alone does not fit a long long, even with a minus sign in front.
  EXPECT_EQ(Call("app.wait", {{"sinceVersion", -9223372036854775807LL - 1}}),
            R"("-9223372036854775808 -")");
  EXPECT_EQ(Call("file.save", {{"nameParts", kParts}}), R"("no seat")");
  EXPECT_EQ(Call("file.save", {{"nameParts", kParts}, {"seatId", nullptr}}),
            R"("no seat")");
  EXPECT_EQ(Call("file.save", {{"nameParts", kParts}, {"seatId", "WSO"}}),
            R"("WSO")");
  // Members an argument's object does not declare are ignored, as are
  // arguments a command does not take.
  EXPECT_EQ(Call("file.save", {{"nameParts", kParts},
                               {"filters", {{{"name", "x"}, {"more", 1}}}},
                               {"extra", true}}),
            R"("no seat")");
  // Three calls of app.wait and four of file.save, so each accepted call ran its handler once.
  EXPECT_EQ(runs_, 7);
}

// The exception's own text follows the command name. The command takes no arguments, so it is
// reached with null just as with an empty object, while read_text still misses its path when given
// null.
TEST_F(DispatchTest, ExceptionInHandlerBecomesOneMessage) {
  EXPECT_EQ(Call("boom", Json::object()), "error: boom failed: out of cheese");
  EXPECT_EQ(Call("boom", nullptr), "error: boom failed: out of cheese");
  EXPECT_EQ(Call("read_text", nullptr),
            "error: read_text needs the argument path (a string)");
}

TEST_F(DispatchTest, ASecondRegistrationOfANameIsRefused) {
  try {
    // This handler would answer "second" and needs no path, so the calls after the catch would
    // show it if it had replaced the first one.
    table_.Add("read_text", {}, S::String(),
               [](const Args&) -> Result<Json> { return Json("second"); });
    // Reached only when Add returns without throwing.
    ADD_FAILURE() << "the second read_text was taken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "the command read_text is registered twice");
  }
  // The first registration stands, arguments and all.
  EXPECT_EQ(Call("read_text", {{"path", "x"}}), R"("x")");
  EXPECT_EQ(Call("read_text", Json::object()),
            "error: read_text needs the argument path (a string)");
}

// Answers that depart from their declared shape, each as the failure it
// becomes and the report the checker hands on.
TEST(AnswerCheckTest, AnswerThatDriftsBecomesAFailure) {
  // Answers are checked exactly: a required field may not be missing, an extra field is not
  // ignored as it is for arguments, and the fields must come in the declared order. Only `note`
  // may be left out.
  const Schema record =
      S::Named("Record", S::Object({{"path", S::String()},
                                    {"saved_games", S::String().OrNull()},
                                    OptionalField("note", S::String())}));
  struct Case {
    Json answer;
    std::string failure;  // empty: the answer passes
  } cases[] = {
      {Json::parse(R"([{"path":"a","saved_games":null}])"), ""},
      {Json::parse(R"([{"path":"a","saved_games":"b","note":"c"}])"), ""},
      {Json::parse(R"([{"path":"a"}])"),
       "[0].saved_games must be a string or null, not nothing"},
      {Json::parse(R"([{"path":"a","saved_games":null,"source":"x"}])"),
       "[0].source must be no such field, not a string"},
      {Json::parse(R"([{"saved_games":null,"path":"a"}])"),
       "[0].path must be a field in its declared place, not a string"},
      {Json::parse(R"([{"path":1,"saved_games":null}])"),
       "[0].path must be a string, not an integer"},
      {Json::parse(R"({"path":"a"})"),
       "the answer must be an array, not an "
       "object"},
  };
  std::vector<std::string> reported;
  // Replaces the reporter that fails the test, because drift is expected here. The new one refers
  // to the local `reported`, so it must be taken out again before this function returns.
  CheckAnswers(true,
               [&](const std::string& drift) { reported.push_back(drift); });
  for (const Case& c : cases) {
    CommandTable table;
    table.Add("dcs_installs", {}, S::Array(record),
              [&](const Args&) -> Result<Json> { return c.answer; });
    Result<Json> answer = table.Invoke("dcs_installs", {});
    if (c.failure.empty()) {
      EXPECT_TRUE(answer) << answer.error();
    } else {
      // An answer that wrongly passes reads as "passed", so the comparison fails with a clear text
      // and error() is not called on a success.
      EXPECT_EQ(answer ? "passed" : answer.error(),
                "dcs_installs answered what its declaration does not allow: " +
                    c.failure);
    }
  }
  // Seven cases, of which two pass, so five reports: one for each failure and none for the answers
  // that fit.
  EXPECT_EQ(reported.size(), 5u);

  // With checking off, the program hands answers on as they are.
  CheckAnswers(false);
  CommandTable table;
  // The answer 3 does not fit the declared null, so with checking on this call would fail.
  table.Add("hid_read", {}, S::Null(),
            [](const Args&) -> Result<Json> { return Json(3); });
  EXPECT_EQ(table.Invoke("hid_read", {})->dump(), "3");
  // Puts back the setting of the global environment for the tests that run after this one.
  FailTestsOnDrift();
}

TEST(ManifestTest, DescribesArgumentsAnswersAndNamedShapes) {
  CommandTable table;
  // Used both as an argument and inside the result. The same shape under the same name twice is no
  // conflict, and the manifest lists it once under "types".
  const Schema picker = S::Named("PickerId", S::Enum({"start", "mods"}));
  // `root` is both optional and nullable, and the manifest shows these apart: "optional" says it
  // may be absent, the "nullable" type says it may be null.
  table.Add("window.open_folder",
            {{"picker", picker}, OptionalArg("root", S::String().OrNull())},
            S::Named("Folder", S::Object({{"picker", picker},
                                          {"sizes", S::Map(S::Integer())}})),
            [](const Args&) -> Result<Json> { return Json(nullptr); });
  Result<Json> manifest = table.Manifest();
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(*manifest, Json::parse(R"({
    "commands": [{
      "name": "window.open_folder",
      "args": [
        {"name": "picker", "type": {"type": "ref", "name": "PickerId"},
         "optional": false},
        {"name": "root", "type": {"type": "nullable", "of": {"type": "string"}},
         "optional": true}],
      "result": {"type": "ref", "name": "Folder"}}],
    "types": {
      "Folder": {"type": "object", "fields": [
        {"name": "picker", "type": {"type": "ref", "name": "PickerId"},
         "optional": false},
        {"name": "sizes", "type": {"type": "map", "values": {"type": "integer"}},
         "optional": false}]},
      "PickerId": {"type": "enum", "values": ["start", "mods"]}}})"));

  // One name for two shapes would give the page a wrong type.
  table.Add("window.set_tab", {{"picker", S::Named("PickerId", S::String())}},
            S::Null(), [](const Args&) -> Result<Json> { return Json(); });
  EXPECT_EQ(table.Manifest().error(),
            "two different shapes are both called PickerId");
}

}  // namespace
}  // namespace stickwise
