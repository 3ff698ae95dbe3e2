/*
 * Checks the stored records through an in-memory store, along with the elapsed-time and release
 * texts. The round-trip tests save a value, often compare the raw stored text or its fields as
 * well, and load it back; others put malformed text straight into the store and expect it to read
 * as absent. Keys written out as literals pin the stored names, so renaming a key constant fails
 * here rather than losing users' settings unnoticed.
 */
#include "data/settings_records.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;

// The cases sit on both sides of each change of unit. 90 s is 1.5 minutes and 150 s is 2.5, and
// both round to the even 2. 47 h 29 min is 2849 minutes, or 47.48 hours, and stays in hours;
// eleven minutes more gives 47.67, which rounds to 48 and so turns into 2 days.
TEST(FormatElapsedTest, RoundsToTheNearestUnit) {
  struct Case {
    int64_t elapsed_ms;
    const char* text;
  };
  const Case cases[] = {
      {0, "moments ago"},
      {29 * kSecond, "moments ago"},
      {30 * kSecond, "moments ago"},  // halves go to the even neighbour
      {90 * kSecond, "2 minutes ago"},
      {150 * kSecond, "2 minutes ago"},
      {-5 * kMinute, "moments ago"},  // a clock set back
      {1 * kMinute, "1 minute ago"},
      {2 * kMinute, "2 minutes ago"},
      {59 * kMinute + 29 * kSecond, "59 minutes ago"},
      {59 * kMinute + 40 * kSecond, "1 hour ago"},
      {89 * kMinute, "1 hour ago"},
      {90 * kMinute, "2 hours ago"},
      {47 * kHour + 29 * kMinute, "47 hours ago"},
      {47 * kHour + 40 * kMinute, "2 days ago"},
      {83 * kHour, "3 days ago"},
  };
  // A fixed present keeps the test independent of the clock; the result depends on the difference
  // between the two times.
  const int64_t now = 1'786'000'000'000;
  for (const Case& c : cases) {
    EXPECT_EQ(FormatElapsed(now - c.elapsed_ms, now), c.text)
        << c.elapsed_ms << " ms";
  }
}

// The version comes from the build and the date from constants in the source, so a new release has
// to change these expectations too.
TEST(ReleaseLinesTest, ShowTheRelease) {
  EXPECT_EQ(ReleaseVersionLine(), "Stickwise v1.51");
  EXPECT_EQ(ReleaseDateLine(), "Updated 10 August 2026");
}

TEST(SelectionTest, RoundTripsAndIgnoresMalformedValues) {
  MemorySettingsStore store;
  EXPECT_EQ(LoadSelection(store), std::nullopt);

  SaveSelection(store, {"F14", std::string("F-14B-Pilot")});
  // The exact text is compared, so the field order and the compact form are pinned along with the
  // values.
  EXPECT_EQ(*store.Get("stickwise.selection"),
            R"({"moduleId":"F14","seatId":"F-14B-Pilot"})");
  EXPECT_EQ(LoadSelection(store),
            (SavedSelection{"F14", std::string("F-14B-Pilot")}));

  SaveSelection(store, {"F-16C", std::nullopt});
  EXPECT_EQ(*store.Get("stickwise.selection"),
            R"({"moduleId":"F-16C","seatId":null})");
  EXPECT_EQ(LoadSelection(store), (SavedSelection{"F-16C", std::nullopt}));

  // The list covers broken JSON, a wrong outer type, a missing or numeric moduleId and a numeric
  // seatId. The last one shows that a good moduleId does not rescue a bad seat.
  for (const char* bad :
       {"", "{", "[]", R"({"seatId":"x"})", R"({"moduleId":3,"seatId":null})",
        R"({"moduleId":"F-16C","seatId":7})"}) {
    store.Set("stickwise.selection", bad);
    EXPECT_EQ(LoadSelection(store), std::nullopt) << bad;
  }
}

// Fills each field of WorkRecord, so the equality checks after loading would notice one that was
// dropped. The second entry's name holds backslashes and quotes, which must survive JSON escaping.
WorkRecord SampleRecord() {
  Binding throttle{"JOY_Z", {}, std::nullopt, AxisFilter{}};
  throttle.filter->deadzone = 0.05;
  throttle.filter->curvature = {0, 0.2, 0.5, 1};
  WorkRecord record;
  record.entries = {
      DiffEntry{"a2004cdnil", "Throttle", true, {throttle}, {}, {}},
      DiffEntry{"d3001pnilu3001cd22vd1vpnilvunil",
                "Gear \\\"up\\\"",
                false,
                {Binding{"JOY_BTN3", {"JOY_BTN1"}, std::nullopt, std::nullopt}},
                {Binding{"JOY_BTN4", {}, std::nullopt, std::nullopt}},
                {}},
  };
  // Holds just the second entry, so it differs from `entries` and a mix-up of the two lists would
  // show.
  record.learned_from = std::vector<DiffEntry>{record.entries[1]};
  record.loaded_from = "copied from F-16C Viper";
  record.device_id = "x56-stick";
  record.saved_at = 1'786'000'000'123;
  return record;
}

TEST(WorkRecordTest, StoresTheRecordUnderItsContextAndReadsItBack) {
  MemorySettingsStore store;
  WorkRecord record = SampleRecord();
  ASSERT_TRUE(SaveWork(store, "F-16C", "F-16C", "x56-stick", record));

  auto text = store.Get("stickwise.work.F-16C::F-16C::x56-stick");
  ASSERT_TRUE(text);
  Json json = Json::parse(*text);
  std::vector<std::string> fields;
  for (auto it = json.begin(); it != json.end(); ++it)
    fields.push_back(it.key());
  // Iteration has to follow the order in which ToJson added the fields. A Json type that sorts its
  // keys would put deviceId first and fail here.
  EXPECT_EQ(fields,
            (std::vector<std::string>{"entries", "learnedFrom", "loadedFrom",
                                      "deviceId", "savedAt"}));
  EXPECT_EQ(json["entries"][0]["added"][0]["filter"]["deadzone"], 0.05);
  EXPECT_TRUE(json["entries"][1]["added"][0]["filterRaw"].is_null());
  EXPECT_EQ(json["savedAt"], 1'786'000'000'123);

  EXPECT_EQ(LoadWork(store, "F-16C", "F-16C", "x56-stick"), record);
  // The same module and seat with another device form a different key, so records of two devices
  // do not mix.
  EXPECT_EQ(LoadWork(store, "F-16C", "F-16C", "x56-throttle"), std::nullopt);

  ClearWork(store, "F-16C", "F-16C", "x56-stick");
  EXPECT_EQ(LoadWork(store, "F-16C", "F-16C", "x56-stick"), std::nullopt);
}

TEST(WorkRecordTest, NullOptionalFieldsRoundTrip) {
  MemorySettingsStore store;
  WorkRecord record = SampleRecord();
  record.learned_from.reset();
  record.loaded_from.reset();
  ASSERT_TRUE(SaveWork(store, "A", "B", "C", record));
  Json json = Json::parse(*store.Get(WorkKey("A", "B", "C")));
  EXPECT_TRUE(json["learnedFrom"].is_null());
  EXPECT_TRUE(json["loadedFrom"].is_null());
  EXPECT_EQ(LoadWork(store, "A", "B", "C"), record);
}

// Each text fails one rule of WorkRecord::FromJson or does not parse at all: no entries, entries
// of the wrong type, an element without a key, or an optional field of the wrong type. One store
// serves all cases, since each Set replaces the value before it.
TEST(WorkRecordTest, UnusableValuesReadAsAbsent) {
  const char* cases[] = {
      "not json",
      "null",
      "[]",
      R"({"entries":[],"deviceId":"x56-stick","savedAt":1})",
      R"({"entries":{},"deviceId":"x56-stick","savedAt":1})",
      R"({"deviceId":"x56-stick","savedAt":1})",
      R"({"entries":[{"name":"no key"}],"savedAt":1})",
      R"({"entries":[{"key":"d1"}],"loadedFrom":5})",
      R"({"entries":[{"key":"d1"}],"learnedFrom":"x"})",
  };
  MemorySettingsStore store;
  for (const char* text : cases) {
    store.Set(WorkKey("M", "S", "D"), text);
    EXPECT_EQ(LoadWork(store, "M", "S", "D"), std::nullopt) << text;
  }
  // The smallest usable record.
  store.Set(WorkKey("M", "S", "D"), R"({"entries":[{"key":"d1"}]})");
  // The device id and the time are left out here, which shows that they are not required.
  auto record = LoadWork(store, "M", "S", "D");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->entries[0].key, "d1");
}

TEST(PreferencesTest, SaveFolderIsPlainTextAndTheDialogFlagIsOne) {
  MemorySettingsStore store;
  EXPECT_EQ(StoredSaveFolder(store), std::nullopt);
  StoreSaveFolder(store, "/home/p/Saved Games/DCS");
  EXPECT_EQ(*store.Get("stickwise.saveDir.v1"), "/home/p/Saved Games/DCS");
  EXPECT_EQ(StoredSaveFolder(store), "/home/p/Saved Games/DCS");
  store.Set("stickwise.saveDir.v1", "");
  EXPECT_EQ(StoredSaveFolder(store), std::nullopt);

  EXPECT_FALSE(ExportDialogOff(store));
  // Text that looks like a yes still does not count; the flag has to be "1".
  store.Set("stickwise.exportDialog.off", "true");
  EXPECT_FALSE(ExportDialogOff(store));
  SetExportDialogOff(store);
  EXPECT_EQ(*store.Get("stickwise.exportDialog.off"), "1");
  EXPECT_TRUE(ExportDialogOff(store));
}

TEST(RecentFoldersTest, NewestFirstAtMostTenWithModsUnderTheirInstallation) {
  std::vector<RecentFolder> recent;
  for (int i = 0; i < 12; ++i) {
    // Twelve folders go in and ten stay: /dcs11 ends up first, while /dcs0 and /dcs1 drop off the
    // end.
    recent = RememberFolder(recent, {"/dcs" + std::to_string(i), true});
  }
  ASSERT_EQ(recent.size(), kMaxRecentFolders);
  EXPECT_EQ(recent.front().folder.path, "/dcs11");
  EXPECT_EQ(recent.back().folder.path, "/dcs2");

  // Mods join the installation they were added to, which moves first; the
  // same folder again moves, never doubles, and keeps how it was opened.
  recent = RememberMods(recent, "/dcs5", {"/mods-a", false});
  recent = RememberMods(recent, "/dcs5", {"/mods-b", false});
  recent = RememberMods(recent, "/dcs5", {"/mods-a", true});
  ASSERT_EQ(recent.front().folder.path, "/dcs5");
  // /mods-a was added, pushed back by /mods-b and then added again as an installation, so it leads
  // with the new flag and appears once.
  EXPECT_EQ(recent.front().mods,
            (std::vector<OpenedFolder>{{"/mods-a", true}, {"/mods-b", false}}));
  recent = RememberFolder(recent, {"/dcs5", false});
  EXPECT_EQ(recent.front().mods.size(), 2u) << "reopening keeps its mods";
  EXPECT_FALSE(recent.front().folder.installation);
  EXPECT_EQ(RememberMods(recent, "/never-opened", {"/m", false}), recent);

  MemorySettingsStore store;
  SaveRecentFolders(store, recent);
  // Comparing whole lists checks the order, the flags and the nested mods together.
  EXPECT_EQ(LoadRecentFolders(store), recent);
}

// The first two values are not arrays and give an empty list. In the third, /a and /c are kept: /b
// has no installation flag, 7 is not an object, and the text under "mods" costs /c its mods but
// not its place.
TEST(RecentFoldersTest, MalformedValuesReadAsAbsentElementByElement) {
  const struct {
    const char* stored;
    size_t kept;
  } kCases[] = {
      {"not json", 0},
      {R"({"path":"/a","installation":true})", 0},
      {R"([{"path":"/a","installation":true},{"path":"","installation":true},)"
       R"({"path":"/b"},7,{"path":"/c","installation":false,"mods":"x"}])",
       2},
  };
  for (const auto& c : kCases) {
    MemorySettingsStore store;
    store.Set(kRecentFoldersKey, c.stored);
    EXPECT_EQ(LoadRecentFolders(store).size(), c.kept) << c.stored;
  }
}

}  // namespace
}  // namespace stickwise
