/*
 * Runs the file and Saved Games commands through CommandTable::Invoke against temporary folders
 * and a fake registry. Answers are mostly compared as dumped text, which pins the order of the
 * fields as well as their values. Refused calls are checked too, for their message or for leaving
 * a file as it was.
 */
#include "bridge/native_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/fake_registry.h"
#include "base/temp_dir.h"

namespace stickwise {
namespace {

// The key under which the test stores the install's Path value, so that discovery finds the
// temporary folder.
constexpr char kRelease[] = "SOFTWARE\\Eagle Dynamics\\DCS World";

}  // namespace
TEST(FileCommandsTest, AnswerJsonWithFieldsInOrder) {
  TempDir tmp;
  FakeRegistry registry;
  tmp.Folder("DCS World/Mods");
  std::string dcs = tmp / "DCS World";
  registry.At(RegistryHive::kCurrentUser, kRelease).Set("Path", dcs);
  // The byte FF can't occur in valid UTF-8. It is there to show what read_text makes of it.
  tmp.Put("DCS World/Mods/a.lua", "text \xFF");
  CommandTable table;
  DiscoverySources sources;
  sources.registry = &registry;
  // Answers "not set" for any variable, so the environment of the machine running the test can't
  // add installs to the list.
  sources.getenv = [](const char*) { return std::optional<std::string>(); };
  RegisterFileCommands(table, sources);

  Result<Json> installs = table.Invoke("dcs_installs", Json::object());
  ASSERT_TRUE(installs.ok()) << installs.error();
  // Json(dcs).dump() adds the quotes and escapes, so the comparison also holds for paths with
  // backslashes.
  EXPECT_EQ(installs->dump(), "[{\"path\":" + Json(dcs).dump() +
                                  ",\"saved_games\":null,\"source\":"
                                  "\"registry DCS World\"}]");

  Result<Json> scan = table.Invoke("scan_install", Json{{"root", dcs}});
  ASSERT_TRUE(scan.ok()) << scan.error();
  // `path` starts with the name of the scanned folder itself, while `full` is the native absolute
  // path. `path` comes before `full`, so the order is that of insertion, not of the alphabet.
  EXPECT_EQ(scan->dump(), "[{\"path\":\"DCS World/Mods/a.lua\",\"full\":" +
                              Json(NativePath(dcs + "/Mods/a.lua")).dump() +
                              "}]");

  // The undeclared argument `x` is ignored and doesn't fail the call.
  Result<Json> text =
      table.Invoke("read_text", Json{{"path", dcs + "/Mods/a.lua"}, {"x", 1}});
  ASSERT_TRUE(text.ok()) << text.error();
  // The invalid byte comes back as the replacement character U+FFFD, which keeps the answer valid
  // JSON text.
  EXPECT_EQ(*text, Json("text \uFFFD"));

  // The test never makes the folder "out", so the write also has to create missing parents.
  std::string target = tmp / "out/new.lua";
  Result<Json> written =
      table.Invoke("write_file", Json{{"path", target}, {"contents", "hello"}});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, Json(target));
  EXPECT_EQ(Slurp(target), "hello");

  // Without `contents` the call is refused before anything is written: the file still holds
  // "hello", not an empty text.
  Result<Json> refused = table.Invoke("write_file", Json{{"path", target}});
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(Slurp(target), "hello");

  Result<Json> missing =
      table.Invoke("scan_install", Json{{"root", tmp / "gone"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), tmp / "gone" + " is not there");
}

TEST(InputFolderCommandsTest, AnswerJsonWithFieldsInOrder) {
  TempDir saved;
  // One file serves two commands: input_folders lists it under its aircraft folder, and
  // known_devices takes the device name "Stick" from the part before the braces.
  saved.Put("Config/Input/F-16C_50/joystick/Stick {AB}.diff.lua");
  CommandTable table;
  RegisterInputFolderCommands(table, nullptr);

  Result<Json> folders =
      table.Invoke("input_folders", Json{{"savedGames", saved.path()}});
  ASSERT_TRUE(folders.ok()) << folders.error();
  EXPECT_EQ(folders->dump(), "[{\"name\":\"F-16C_50\",\"path\":" +
                                 Json(saved / "Config/Input/F-16C_50").dump() +
                                 ",\"profiles\":[\"Stick {AB}.diff.lua\"]}]");

  Result<Json> devices =
      table.Invoke("known_devices", Json{{"savedGames", saved.path()}});
  ASSERT_TRUE(devices.ok()) << devices.error();
  EXPECT_EQ(devices->dump(),
            "[{\"name\":\"Stick\",\"file_name\":\"Stick {AB}.diff.lua\"}]");

  // A command without arguments also accepts null in place of an object. With no registry the
  // answer is an empty list, not an error.
  Result<Json> ids = table.Invoke("joystick_ids", nullptr);
  ASSERT_TRUE(ids.ok()) << ids.error();
  EXPECT_EQ(ids->dump(), "[]");

  // The slash would lead into a subfolder, so the name is refused with a message that quotes it.
  Result<Json> refused =
      table.Invoke("write_profile", Json{{"folder", saved.path()},
                                         {"fileName", "a/b.lua"},
                                         {"contents", "x"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "a/b.lua is not a plain file name");

  Result<Json> written = table.Invoke(
      "write_profile",
      Json{{"folder", saved.path()}, {"fileName", "b.lua"}, {"contents", "x"}});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, Json(saved / "b.lua"));
}

}  // namespace stickwise
