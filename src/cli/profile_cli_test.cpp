/*
 * Runs `ProfileCli` in process on string streams and compares its answer code, standard output and
 * standard error with exact expected text. Input comes from a fixture profile, from strings passed
 * as standard input, or from files made in a temporary folder. The cases go from intact profiles,
 * through refused input, to files that hold no profile or stop early. In those last two groups
 * output is still printed, so the tests check it together with the message on `err`.
 */
#include "cli/profile_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/posix_files.h"
#include "base/temp_dir.h"
#include "data/cut_profiles.h"
#include "data/input_folders.h"
#include "data/profile_format.h"

namespace stickwise {
namespace {

// The device name is taken from this file name: the part before the braces, without the space, is
// the "Force Stick" that the read test expects. Renaming the fixture changes that result.
const std::string kForceStick =
    std::string(STICKWISE_FIXTURES) +
    "/profiles/Force Stick "
    "{0F1E2D3C-0000-1111-2222-333344445556}.diff.lua";

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

// `args` are the words after "profile". `input` stands in for standard input, which only `write`
// reads, so the other verbs leave it empty.
CliRun Profile(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int code = ProfileCli(args, in, out, err);
  return {code, out.str(), err.str()};
}

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string rather than a failure.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ProfileCliTest, ReadPrintsTheProfileWithTheDeviceNameOfTheFile) {
  CliRun run = Profile({"read", kForceStick});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Json json = Json::parse(run.out);
  EXPECT_EQ(json["deviceName"], "Force Stick");
  EXPECT_EQ(json["entries"].size(), 2u);
  EXPECT_EQ(json["entries"][0]["key"], "d3001pnilu3002cd17vd1vpnilvu0");
  EXPECT_EQ(json["otherBlocks"][0]["name"], "ffDiffs");
}

TEST(ProfileCliTest, RoundtripAndReadThenWriteGiveTheFileBack) {
  std::string original = ReadWhole(kForceStick);
  ASSERT_FALSE(original.empty());
  CliRun roundtrip = Profile({"roundtrip", kForceStick});
  ASSERT_EQ(roundtrip.code, 0) << roundtrip.err;
  EXPECT_EQ(roundtrip.out, original);

  // The second route goes through JSON: what `read` prints, final line feed included, is fed to
  // `write`. It gives the same bytes only if the entries and the other blocks both survive the
  // conversion.
  CliRun read = Profile({"read", kForceStick});
  CliRun write = Profile({"write"}, read.out);
  ASSERT_EQ(write.code, 0) << write.err;
  EXPECT_EQ(write.out, original);
}

// Neither deviceName nor otherBlocks is given, so both may be left out. The expected text has
// "added" before "name" although the input has them the other way round, numbers the array element
// [1], and ends without a line feed.
TEST(ProfileCliTest, WriteTakesAProfileObject) {
  CliRun run = Profile({"write"}, R"({"entries": [
      {"key": "d1", "name": "Fire", "added": [{"key": "JOY_BTN1"}]}]})");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "local diff = {\n\t[\"keyDiffs\"] = {\n\t\t[\"d1\"] = {\n"
            "\t\t\t[\"added\"] = {\n\t\t\t\t[1] = {\n"
            "\t\t\t\t\t[\"key\"] = \"JOY_BTN1\",\n\t\t\t\t},\n\t\t\t},\n"
            "\t\t\t[\"name\"] = \"Fire\",\n\t\t},\n\t},\n}\nreturn diff");
}

TEST(ProfileCliTest, BadInputExitsWithOneMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } cases[] = {
      {{},
       "",
       "stickwise profile: usage: stickwise profile read FILE | write < JSON "
       "| roundtrip FILE\n"},
      {{"print"},
       "",
       "stickwise profile: unknown subcommand print (use read FILE, write or "
       "roundtrip FILE)\n"},
      {{"read"}, "", "stickwise profile: read needs one FILE\n"},
      {{"roundtrip", "a", "b"},
       "",
       "stickwise profile: roundtrip needs one FILE\n"},
      {{"write", "x"}, "", "stickwise profile: write takes no arguments\n"},
      {{"read", "/nonexistent/Stick.diff.lua"},
       "",
       "stickwise profile: cannot read /nonexistent/Stick.diff.lua: " +
           SystemText("No such file or directory", kErrorPathNotFound) + "\n"},
      {{"read", STICKWISE_FIXTURES},
       "",
       "stickwise profile: cannot read " STICKWISE_FIXTURES
       ": it is a folder\n"},
      {{"write"},
       "{\"entries\": [",
       "stickwise profile: the input is not valid JSON: parse error at line 1, "
       "column 14: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal\n"},
      {{"write"},
       std::string(50000, '[') + std::string(50000, ']'),
       "stickwise profile: the input is nested more than 256 levels deep\n"},
      {{"write"},
       "[]",
       "stickwise profile: profile must be an object, not an array\n"},
      {{"write"},
       R"({"entries": [{"key": "d1", "added": [{"key": 1}]}]})",
       "stickwise profile: entries[0].added[0].key must be a string, not a "
       "number\n"},
  };
  // Comparing the whole of `err` also catches a second line, and the empty `out` shows that
  // nothing is printed before the input is refused. In the cut JSON case the input is 13
  // characters long, so the parser reports its end at column 14.
  for (const Case& c : cases) {
    CliRun run = Profile(c.args, c.input);
    EXPECT_EQ(run.code, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, c.message);
  }
}

// Zero bytes without end (as from /dev/zero), except that it gives up after
// 64 MB so that a reader without a limit ends too; counts what was taken.
class EndlessZeros : public std::streambuf {
 public:
  // Counted in whole buffers of 4096 bytes as they are handed over, so it can run slightly ahead
  // of what the reader has consumed.
  size_t served = 0;

 protected:
  // Called when the buffer is used up; `setg` makes the same bytes readable again. The first byte
  // is returned without being consumed, through `to_int_type` so that it cannot be mistaken for
  // the end of the stream.
  int_type underflow() override {
    if (served >= 64u << 20) return traits_type::eof();
    served += sizeof chunk_;
    setg(chunk_, chunk_, chunk_ + sizeof chunk_);
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  char chunk_[4096] = {};
};

TEST(ProfileCliTest, WriteStopsReadingAnEndlessInputAtTheLimit) {
  EndlessZeros zeros;
  std::istream in(&zeros);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ProfileCli({"write"}, in, out, err), 2);
  EXPECT_EQ(err.str(),
            "stickwise profile: standard input is larger than 16 MB, too "
            "large to be a profile\n");
  EXPECT_EQ(out.str(), "");
  // `ReadAtMost` checks the size after each 64 KiB chunk, so it may pass the limit by up to one
  // chunk; the 1 MiB margin allows for that.
  EXPECT_LE(zeros.served, kMaxProfileBytes + (1u << 20));
}

// Files that are no profile at all are refused with one line (before, a
// FIFO hung and /dev/zero grew without end); each is set up in a fresh
// folder.
TEST(ProfileCliTest, WhatCannotBeAProfileIsRefusedWithOneLine) {
  if (kOnWindows) GTEST_SKIP() << "Windows has no FIFOs or /dev/zero";
  TempDir tmp;
  // Nothing ever opens the other end, so a plain blocking open for reading would wait forever.
  const std::string fifo = tmp / "Pipe.diff.lua";
  ASSERT_TRUE(MakeFifo(fifo));
  const std::string loop = tmp / "Loop.diff.lua";
  // The link points to itself, so following it never reaches a file and the system reports an
  // error.
  ASSERT_TRUE(MakeSymlink(loop, loop.c_str()));
  const std::string huge = tmp.Put("Huge.diff.lua");
  // One byte over the limit, the smallest size that must be refused. Resizing sets the length
  // without the test having to write the content.
  std::filesystem::resize_file(huge, kMaxProfileBytes + 1);
  // 309 characters with the extension, more than common file systems allow in one name. The file
  // is never created; the lookup itself fails.
  const std::string long_name = tmp / (std::string(300, 'x') + ".diff.lua");
  // Two forms of message are expected: system errors gain "cannot read " in `ReadProfileArgument`,
  // while refusals that are already sentences pass unchanged.
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {fifo, fifo + " is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {loop, "cannot read " + loop + ": Too many levels of symbolic links"},
      {long_name, "cannot read " + long_name + ": File name too long"},
      {huge, huge + " is larger than 16 MB, too large to be a profile"},
  };
  for (const auto& c : cases) {
    for (const char* verb : {"read", "roundtrip"}) {
      CliRun run = Profile({verb, c.path});
      EXPECT_EQ(run.code, 2) << c.message;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "stickwise profile: " + c.message + "\n");
    }
  }
}

// The reader never fails, so text without a profile in it reads as an empty
// one; the command line says so rather than pass it off in silence. (A
// profile cut short is damaged, which the next test covers.)
TEST(ProfileCliTest, AFileWithoutBindingsIsSaidSoOnStandardError) {
  TempDir tmp;
  const std::string original = ReadWhole(kForceStick);
  // The little-endian byte order mark, then a zero byte after each character, which is UTF-16 as
  // long as the fixture is plain ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : original) {
    utf16 += c;
    utf16 += '\0';
  }
  // "\x7F" and "ELF" are separate literals because a hex escape takes in every hex digit after it,
  // and E is one.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"garbage",
       "\x7F"
       "ELF\x02\x01 not a profile {{{ ]] \"\n"},
      {"UTF-16", utf16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp.Put("Stick.diff.lua", c.text);
    CliRun read = Profile({"read", path});
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(Json::parse(read.out)["entries"], Json::array());
    EXPECT_EQ(read.err, "stickwise profile: no bindings could be read from " +
                            path + "; it holds no profile, or an empty one\n");
    CliRun roundtrip = Profile({"roundtrip", path});
    EXPECT_EQ(roundtrip.out, "local diff = {\n}\nreturn diff");
    EXPECT_EQ(roundtrip.err, read.err);
  }
}

// A profile that stops early answers 2 with one line saying where it ends.
// What could be read is still printed, for whoever wants to rescue it: the
// JSON says where the file ends, and the roundtrip writes a whole profile.
TEST(ProfileCliTest, ADamagedProfileSaysWhereItEndsAndAnswers2) {
  TempDir tmp;
  const std::string whole = WholeStickText();
  const std::string path = tmp.Put(kWholeStickFile, whole);
  CliRun intact = Profile({"read", path});
  EXPECT_EQ(intact.code, 0);
  EXPECT_EQ(intact.err, "");
  EXPECT_FALSE(Json::parse(intact.out).contains("endsEarlyAtLine"));

  for (const ProfileCut& cut : ProfileCuts()) {
    SCOPED_TRACE(cut.what);
    // Overwrites the same path, so the file name, and with it the device name expected below,
    // stays the same for each cut.
    tmp.Put(kWholeStickFile, CutText(whole, cut));
    const std::string message =
        "stickwise profile: " + path + ": ends early at line " +
        std::to_string(cut.line) + " \u2014 the file may be damaged\n";
    CliRun read = Profile({"read", path});
    EXPECT_EQ(read.code, 2);
    EXPECT_EQ(read.err, message);
    Json json = Json::parse(read.out);
    EXPECT_EQ(json["deviceName"], "Saitek Pro Flight X-56 Rhino Stick");
    EXPECT_EQ(json["endsEarlyAtLine"], cut.line);
    // Key and axis bindings share the one `entries` array, so the number that survives a cut is
    // the sum of both.
    EXPECT_EQ(json["entries"].size(), cut.keys + cut.axes);

    CliRun roundtrip = Profile({"roundtrip", path});
    EXPECT_EQ(roundtrip.code, 2);
    EXPECT_EQ(roundtrip.err, message);
    // Reading the rescued text back shows that it is complete and has lost no further entries. The
    // device name passed here does not matter, as only the damage and the entry count are checked.
    DeviceDiff rescued = ReadProfile(roundtrip.out, "Stick");
    EXPECT_EQ(rescued.damage, std::nullopt);
    EXPECT_EQ(rescued.entries.size(), cut.keys + cut.axes);
  }
}

}  // namespace
}  // namespace stickwise
