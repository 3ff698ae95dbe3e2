#include "views/window.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "base/constants.h"
#include "base/settings_store.h"
#include "base/text_format.h"
#include "data/settings_records.h"

namespace stickwise {
namespace {

constexpr char kInstall[] = "/games/DCS World";

// Keeps jobs until the test runs them, in the order it chooses; changes
// apply at once (the test is the only thread).
class FakeRunner : public TaskRunner {
 public:
  void Run(std::function<void()> job) override { jobs_.push_back(job); }
  void Post(std::function<void()> change) override { change(); }

  size_t pending() const { return jobs_.size(); }
  // Runs the job queued `index`-th among those pending.
  void RunAt(size_t index) {
    ASSERT_LT(index, jobs_.size());
    auto job = jobs_[index];
    jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
    job();
  }
  void RunNext() { RunAt(0); }
  void RunAll() {
    while (!jobs_.empty()) RunNext();
  }

 private:
  std::deque<std::function<void()>> jobs_;
};

SourceFile Joystick(const std::string& module, const std::string& seat) {
  std::string folder = seat.empty() ? "" : seat + "/";
  return SourceFile::InMemory(
      "DCS World/Mods/aircraft/" + module + "/Input/" + folder +
          "joystick/default.lua",
      "{name = _('Trigger'), category = _('Weapons'), down = 1},\n");
}

// Three jets by the catalogue's display names (A-10C II, F-16C Viper,
// F-4E Phantom II) and one helicopter; F-4E has two seats.
std::vector<SourceFile> Installation() {
  return {Joystick("F-16C", "F-16C"), Joystick("F-4E", "F-4E-Pilot"),
          Joystick("F-4E", "F-4E-WSO"), Joystick("A-10C_2", "A-10C_2"),
          Joystick("UH-1H", "UH-1H")};
}

// Records what the model asked for and answers from what the test set.
struct Fakes {
  std::vector<std::string> loads;                  // "module/seat#numbers"
  std::vector<std::string> load_roots;             // of the last load
  std::map<std::string, std::string> load_errors;  // by seat
  // Seats that load nothing, with what their files lack.
  std::map<std::string, std::vector<std::string>> empty_seats;
  SharedCommandNumbers numbers;
  std::map<std::string, std::vector<SourceFile>> folders;
  std::vector<std::optional<std::string>> remembered;

  WindowServices Services() {
    WindowServices s;
    s.list_installs = [] {
      return std::vector<InstallRecord>{
          {"C:\\Games\\DCS World", "C:\\Users\\me\\Saved Games\\DCS", "reg"}};
    };
    auto files_of =
        [this](const std::string& root) -> Result<std::vector<SourceFile>> {
      auto found = folders.find(root);
      if (found == folders.end()) return Error(root + " is not there");
      return found->second;
    };
    s.scan_installation = [files_of](const std::string& root,
                                     const auto& progress) {
      auto files = files_of(root);
      if (files && progress) {
        progress(WalkProgress{1234, static_cast<int64_t>(files->size()), root});
      }
      return files;
    };
    s.walk_folder = [files_of](const std::string& root,
                               const auto&) -> Result<WalkedFolder> {
      auto files = files_of(root);
      if (!files) return Error(files.error());
      return WalkedFolder{InstallFolderName(root), *files};
    };
    s.shared_numbers = [this](const std::vector<ModuleEntry>&)
        -> Result<SharedCommandNumbers> { return numbers; };
    s.classify = [](const std::vector<ModuleEntry>& modules) {
      std::map<std::string, AircraftType> types;
      for (const auto& m : modules) {
        types[m.id] =
            m.id == "UH-1H" ? AircraftType::kHelicopter : AircraftType::kJet;
      }
      return types;
    };
    s.load_seat =
        [this](const ModuleEntry& module, const std::string& seat,
               const std::map<std::string, SourceFile>&,
               const SharedCommandNumbers& numbers,
               const std::vector<std::string>& roots) -> Result<LoadedSeat> {
      load_roots = roots;
      loads.push_back(module.id + "/" + seat + "#" +
                      std::to_string(numbers.size()));
      if (load_errors.count(seat)) return Error(load_errors[seat]);
      LoadedSeat loaded;
      loaded.aircraft = SummariseModule(module);
      loaded.seat = seat;
      if (auto empty = empty_seats.find(seat); empty != empty_seats.end()) {
        loaded.diagnostics = empty->second;
        return loaded;
      }
      loaded.commands = {
          Command{"Trigger", {"Weapons"}, "d1", KeySource::kStock, false}};
      loaded.categories = {"Weapons"};
      return loaded;
    };
    s.remember_saved_games = [this](std::optional<std::string> dir) {
      remembered.push_back(dir);
    };
    return s;
  }
};

class WindowModelTest : public ::testing::Test {
 protected:
  WindowModelTest() : model_(settings_, runner_, fakes_.Services()) {
    fakes_.folders["/games/DCS World"] = Installation();
    fakes_.folders["/games/Empty"] = {};
    fakes_.folders["/games/Stray"] = {
        SourceFile::InMemory("Stray/Scripts/readme.lua", "")};
  }

  // Opens the installation and runs the build; background jobs stay queued
  // (in order: seat load, shared numbers, types).
  void OpenBuilt() {
    model_.OpenFiles(Installation(), "DCS World", kInstall);
    runner_.RunNext();
    ASSERT_TRUE(model_.has_catalogue());
  }

  std::string Selection() const {
    return model_.selected_aircraft().value_or("-") + "/" +
           model_.selected_seat().value_or("-");
  }

  MemorySettingsStore settings_;
  FakeRunner runner_;
  Fakes fakes_;
  WindowModel model_;
};

TEST_F(WindowModelTest, OpeningRestoresTheSavedSelectionOrFallsBack) {
  struct Case {
    std::optional<SavedSelection> saved;
    std::string expected;
  } cases[] = {
      {std::nullopt, "A-10C_2/A-10C_2"},  // first by display name
      {SavedSelection{"F-4E", "F-4E-WSO"}, "F-4E/F-4E-WSO"},
      {SavedSelection{"F-4E", std::nullopt}, "F-4E/F-4E-Pilot"},
      // The seat is gone: the module stays with its default seat.
      {SavedSelection{"F-4E", "F-4E-RIO"}, "F-4E/F-4E-Pilot"},
      // The module is gone: the first aircraft and its default seat.
      {SavedSelection{"Mi-8MT", "Mi-8MT"}, "A-10C_2/A-10C_2"},
  };
  for (const auto& c : cases) {
    MemorySettingsStore settings;
    if (c.saved) SaveSelection(settings, *c.saved);
    FakeRunner runner;
    WindowModel model(settings, runner, fakes_.Services());
    model.OpenFiles(Installation(), "DCS World");
    EXPECT_TRUE(model.busy());
    runner.RunAll();
    std::string name = c.saved ? c.saved->module_id : "nothing saved";
    EXPECT_FALSE(model.busy()) << name;
    EXPECT_EQ(model.selected_aircraft().value_or("-") + "/" +
                  model.selected_seat().value_or("-"),
              c.expected)
        << name;
    std::optional<SavedSelection> stored = LoadSelection(settings);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->module_id + "/" + stored->seat_id.value_or("-"),
              c.expected)
        << name;
    ASSERT_TRUE(model.loaded_seat()) << name;
    EXPECT_EQ(
        model.loaded_seat()->aircraft.id + "/" + model.loaded_seat()->seat,
        c.expected);
  }
}

TEST_F(WindowModelTest, TypeCountsReadZeroUntilTheTypesArrive) {
  OpenBuilt();
  ASSERT_EQ(runner_.pending(), 3u);  // load, numbers, types
  Json options = model_.ToJson()["typeOptions"];
  EXPECT_EQ(options[0]["label"], "All (4)");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(options[i]["count"], 0) << options[i];
    EXPECT_EQ(options[i]["disabled"], true) << options[i];
  }
  EXPECT_FALSE(model_.SetTypeFilter("jet"));

  runner_.RunAll();
  options = model_.ToJson()["typeOptions"];
  EXPECT_EQ(options[1]["label"], "Jets (3)");
  EXPECT_EQ(options[2]["label"], "Propeller (0)");
  EXPECT_EQ(options[2]["disabled"], true);
  EXPECT_EQ(options[3]["label"], "Helicopters (1)");
  const std::optional<std::string> jet = model_.selected_aircraft();
  ASSERT_TRUE(model_.SetTypeFilter("helicopter"));
  Json shown = model_.ToJson()["aircraft"];
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["id"], "UH-1H");
  // The jet the filter hides gives way to the helicopter, which loads.
  EXPECT_NE(jet, "UH-1H");
  EXPECT_EQ(model_.selected_aircraft(), "UH-1H");
  EXPECT_EQ(model_.ToJson()["selectedAircraft"], "UH-1H");
  EXPECT_TRUE(model_.loading());
  runner_.RunAll();
  ASSERT_TRUE(model_.loaded_seat());
  EXPECT_EQ(model_.loaded_seat()->aircraft.id, "UH-1H");
  // Back to all: the helicopter stays selected.
  ASSERT_TRUE(model_.SetTypeFilter("all"));
  EXPECT_EQ(model_.selected_aircraft(), "UH-1H");
  EXPECT_FALSE(model_.SetTypeFilter("prop"));
  EXPECT_FALSE(model_.SetTypeFilter("tank"));
}

// Only the load of the current selection may land, whichever finishes
// first; a superseded load's error is dropped as well.
TEST_F(WindowModelTest, SupersededLoadsAreDropped) {
  OpenBuilt();
  runner_.RunAll();
  fakes_.load_errors["F-16C"] = "F-16C: no such file";
  ASSERT_TRUE(model_.SelectAircraft("F-16C"));
  EXPECT_TRUE(model_.loading());
  EXPECT_FALSE(model_.loaded_seat());
  ASSERT_TRUE(model_.SelectAircraft("F-4E"));
  ASSERT_EQ(runner_.pending(), 2u);
  runner_.RunAt(1);  // F-4E finishes first
  ASSERT_TRUE(model_.loaded_seat());
  EXPECT_EQ(model_.loaded_seat()->aircraft.id, "F-4E");
  runner_.RunNext();  // then the F-16C load fails
  EXPECT_FALSE(model_.load_error());
  ASSERT_TRUE(model_.loaded_seat());
  EXPECT_EQ(model_.loaded_seat()->aircraft.id, "F-4E");
  EXPECT_FALSE(model_.loading());

  // The other order: the old load lands first and is ignored.
  ASSERT_TRUE(model_.SelectSeat("F-4E-WSO"));
  ASSERT_TRUE(model_.SelectAircraft("F-16C"));
  runner_.RunNext();
  EXPECT_TRUE(model_.loading());
  EXPECT_FALSE(model_.loaded_seat());
  runner_.RunNext();
  EXPECT_EQ(model_.load_error(), "F-16C: no such file");
  EXPECT_EQ(model_.ToJson()["loadError"], "F-16C: no such file");
}

TEST_F(WindowModelTest, SelectionRulesSaveAndReload) {
  OpenBuilt();
  runner_.RunAll();
  fakes_.loads.clear();
  ASSERT_TRUE(model_.SelectAircraft("F-4E"));
  EXPECT_EQ(Selection(), "F-4E/F-4E-Pilot");  // A-10C_2 is not an F-4E seat
  EXPECT_TRUE(model_.ToJson()["showSeat"]);
  ASSERT_TRUE(model_.SelectSeat("F-4E-WSO"));
  EXPECT_EQ(LoadSelection(settings_)->seat_id, "F-4E-WSO");
  EXPECT_FALSE(model_.SelectSeat("F-16C"));
  EXPECT_FALSE(model_.SelectAircraft("Mi-8MT"));
  // Choosing the same again loads nothing.
  ASSERT_TRUE(model_.SelectAircraft("F-4E"));
  runner_.RunAll();
  EXPECT_EQ(fakes_.loads,
            (std::vector<std::string>{"F-4E/F-4E-Pilot#0", "F-4E/F-4E-WSO#0"}));
  ASSERT_TRUE(model_.SelectAircraft("F-16C"));
  EXPECT_FALSE(model_.ToJson()["showSeat"]);

  // "Aircraft not listed…" opens the dialog and keeps the selection.
  ASSERT_TRUE(model_.SelectAircraft("__not-listed__"));
  EXPECT_EQ(model_.ToJson()["missingDialogOpen"], true);
  EXPECT_EQ(Selection(), "F-16C/F-16C");
}

// The manual mails command pairs to the support address; the page has it
// from the window slice from the start, before any folder is open.
TEST_F(WindowModelTest, CarriesTheSupportAddressInEveryState) {
  EXPECT_EQ(model_.ToJson()["supportAddress"], std::string(kSupportAddress));
  OpenBuilt();
  runner_.RunAll();
  EXPECT_EQ(model_.ToJson()["supportAddress"], std::string(kSupportAddress));
}

TEST_F(WindowModelTest, SharedNumbersReloadTheSeatWhenTheyChange) {
  fakes_.numbers = {{"iCommandPlaneGear", 68}};
  OpenBuilt();
  runner_.RunAll();
  EXPECT_EQ(fakes_.loads, (std::vector<std::string>{"A-10C_2/A-10C_2#0",
                                                    "A-10C_2/A-10C_2#1"}));
  // A rebuild whose numbers come out the same loads once, for the new
  // catalogue's shared files.
  model_.OpenFiles({Joystick("TF-51D", "")}, "aircraft");
  runner_.RunAll();
  EXPECT_EQ(fakes_.loads.size(), 3u);
  EXPECT_EQ(fakes_.loads.back(), "A-10C_2/A-10C_2#1");
}

TEST_F(WindowModelTest, TheCommandListSaysWhatTheSeatsFilesLack) {
  const std::string why =
      "Input/default_CE.lua is included but is not in this installation.";
  fakes_.empty_seats["A-10C_2"] = {why};
  OpenBuilt();
  runner_.RunAll();
  Json seat = model_.SeatJson();
  EXPECT_EQ(seat["summary"], "0 commands \u00B7 0 with a profile key");
  EXPECT_EQ(seat["commands"], Json::array());
  EXPECT_EQ(seat["diagnostics"], Json::array({why}));
  ASSERT_TRUE(model_.SelectAircraft("F-16C").ok());
  runner_.RunAll();
  EXPECT_EQ(model_.SeatJson()["diagnostics"], Json::array());
}

TEST_F(WindowModelTest, AFolderWithoutAircraftChangesNothing) {
  OpenBuilt();
  runner_.RunAll();
  ASSERT_TRUE(model_.SelectAircraft("F-16C"));
  runner_.RunAll();
  Json before = model_.ToJson();
  size_t loads = fakes_.loads.size();

  model_.OpenFolder(PickerId::kMods, "/games/Empty");
  runner_.RunAll();
  Json after = model_.ToJson();
  EXPECT_EQ(fakes_.loads.size(), loads);
  // Not shown as added: the picker says the folder held no aircraft.
  EXPECT_EQ(after["pickers"]["mods"]["picked"], nullptr);
  EXPECT_EQ(after["pickers"]["mods"]["error"], NoAircraftMessage("Empty"));
  after["pickers"]["mods"]["error"] = nullptr;
  EXPECT_EQ(after, before);

  // Files that form no aircraft join the files so far; the aircraft and
  // the selection stay.
  model_.OpenFolder(PickerId::kMods, "/games/Stray");
  runner_.RunAll();
  after = model_.ToJson();
  EXPECT_EQ(after["pickers"]["mods"]["error"], nullptr);  // a new attempt
  EXPECT_EQ(after["aircraft"], before["aircraft"]);
  EXPECT_EQ(Selection(), "F-16C/F-16C");
  EXPECT_EQ(after["startError"], nullptr);
  EXPECT_FALSE(model_.busy());
}

TEST_F(WindowModelTest, AnOpenInstallationIsNotOfferedAgainAndTheDemoSaysSo) {
  model_.OfferInstalls({InstallRecord{"/games/DCS", std::nullopt, "demo"}});
  fakes_.folders["/games/DCS"] = fakes_.folders["/games/DCS World"];
  model_.OpenInstall(PickerId::kStart, "/games/DCS");
  runner_.RunAll();
  Json state = model_.ToJson();
  ASSERT_TRUE(model_.has_catalogue());
  EXPECT_TRUE(state["topBar"]["demo"]);
  EXPECT_TRUE(state["pickers"]["mods"]["installs"].empty());
  EXPECT_EQ(state["pickers"]["start"]["installs"].size(), 1u);
}

TEST_F(WindowModelTest, OpeningAnInstallationWithoutAircraftNamesItsPath) {
  fakes_.folders["C:\\Games\\DCS World"] = fakes_.folders["/games/Stray"];
  model_.Start();
  runner_.RunAll();
  model_.OpenInstall(PickerId::kStart, "C:\\Games\\DCS World");
  EXPECT_EQ(model_.ToJson()["pickers"]["start"]["progress"]["text"],
            "0 files checked \u00B7 0 kept");
  runner_.RunAll();
  EXPECT_EQ(model_.start_error(),
            "No aircraft found in \"C:\\Games\\DCS World\". Pick your DCS "
            "World folder \u2014 the one containing Mods, Config and bin "
            "\u2014 or its Mods\\aircraft folder. Not an individual module, "
            "Input or joystick folder: the aircraft and seat names come from "
            "the folder path, so choosing too deep leaves nothing to identify "
            "them by.");
  EXPECT_EQ(NoAircraftMessage(std::nullopt).substr(0, 32),
            "No aircraft found in that folder");
  EXPECT_FALSE(model_.has_catalogue());
  EXPECT_FALSE(model_.busy());
  // The installation's Saved Games folder is remembered for the lookups.
  EXPECT_EQ(fakes_.remembered, (std::vector<std::optional<std::string>>{
                                   "C:\\Users\\me\\Saved Games\\DCS"}));

  // A failed scan shows under the picker and clears the progress.
  model_.OpenInstall(PickerId::kStart, "/gone");
  runner_.RunAll();
  Json picker = model_.ToJson()["pickers"]["start"];
  EXPECT_EQ(picker["error"], "/gone is not there");
  EXPECT_EQ(picker["scanning"], false);
  EXPECT_EQ(fakes_.remembered.back(), std::nullopt);
}

TEST_F(WindowModelTest, AddAnotherFolderFromTheDialog) {
  OpenBuilt();
  runner_.RunAll();
  model_.SetMissingDialogOpen(true);
  model_.BeginAddFolder();
  EXPECT_TRUE(model_.busy());
  EXPECT_EQ(model_.ToJson()["missingDialogOpen"], false);
  model_.AddFolder(std::nullopt);  // cancelled
  EXPECT_FALSE(model_.busy());

  model_.BeginAddFolder();
  model_.AddFolder("/nowhere");
  runner_.RunAll();
  EXPECT_FALSE(model_.busy());
  EXPECT_EQ(model_.start_error(), "/nowhere is not there");

  fakes_.folders["/sg/Mods/aircraft"] = {
      SourceFile::InMemory("aircraft/Mod-X/Input/joystick/default.lua", "")};
  model_.BeginAddFolder();
  model_.AddFolder("/sg/Mods/aircraft");
  runner_.RunAll();
  EXPECT_FALSE(model_.busy());
  EXPECT_FALSE(model_.start_error());
  EXPECT_EQ(model_.ToJson()["topBar"]["text"],
            "5 aircraft \u00B7 6 files read of 6 scanned");
  // The loader may read includes from both folders.
  EXPECT_EQ(fakes_.load_roots,
            (std::vector<std::string>{kInstall, "/sg/Mods/aircraft"}));
}

TEST_F(WindowModelTest, ARestartOffersTheRememberedFolderAndBringsBackItsMods) {
  fakes_.folders["/sg/Mods/aircraft"] = {
      SourceFile::InMemory("aircraft/Mod-X/Input/joystick/default.lua", "")};
  model_.Start();
  model_.OpenFolder(PickerId::kStart, "/games/DCS World");  // by hand
  runner_.RunAll();
  model_.OpenFolder(PickerId::kMods, "/sg/Mods/aircraft");
  runner_.RunAll();
  ASSERT_TRUE(model_.SelectAircraft("Mod-X"));
  runner_.RunAll();

  // The next run, on the same settings: the folder follows the discovered
  // installation, once, and opens by walking as it did before.
  FakeRunner runner;
  int scans = 0;
  WindowServices services = fakes_.Services();
  auto scan = services.scan_installation;
  services.scan_installation = [&](const std::string& root,
                                   const auto& progress) {
    ++scans;
    return scan(root, progress);
  };
  WindowModel next(settings_, runner, services);
  next.Start();
  Json offered = next.ToJson()["pickers"]["start"]["installs"];
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0]["path"], "C:\\Games\\DCS World");
  EXPECT_EQ(offered[1]["path"], "/games/DCS World");

  next.OpenInstall(PickerId::kStart, "/games/DCS World");
  runner.RunAll();
  EXPECT_EQ(scans, 0);
  ASSERT_TRUE(next.has_catalogue());
  // The mod aircraft is back and stays selected; nothing fell back to the
  // first aircraft on the way.
  EXPECT_EQ(next.selected_aircraft(), "Mod-X");
  EXPECT_EQ(LoadSelection(settings_)->module_id, "Mod-X");
  EXPECT_EQ(next.ToJson()["pickers"]["mods"]["picked"], "aircraft");
  EXPECT_EQ(fakes_.load_roots, (std::vector<std::string>{"/games/DCS World",
                                                         "/sg/Mods/aircraft"}));
  std::vector<RecentFolder> recent = LoadRecentFolders(settings_);
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].mods,
            (std::vector<OpenedFolder>{{"/sg/Mods/aircraft", false}}));
}

// A remembered installation that now holds no aircraft (emptied, or turned
// into something that is not a folder) opens nothing: its mod folders do
// not open alone as if they were the installation, and the picker says why.
TEST_F(WindowModelTest, AVanishedInstallationDoesNotOpenWithItsModsAlone) {
  fakes_.folders["/sg/Mods/aircraft"] = {
      SourceFile::InMemory("aircraft/Mod-X/Input/joystick/default.lua", "")};
  model_.Start();
  model_.OpenFolder(PickerId::kStart, "/games/DCS World");
  runner_.RunAll();
  model_.OpenFolder(PickerId::kMods, "/sg/Mods/aircraft");
  runner_.RunAll();

  const struct {
    std::optional<std::vector<SourceFile>> files;  // nullopt: gone
    std::string error;
  } cases[] = {
      {std::vector<SourceFile>{}, NoAircraftMessage("DCS World")},
      {std::nullopt, "/games/DCS World is not there"},
  };
  for (const auto& c : cases) {
    if (c.files) {
      fakes_.folders["/games/DCS World"] = *c.files;
    } else {
      fakes_.folders.erase("/games/DCS World");
    }
    FakeRunner runner;
    WindowModel next(settings_, runner, fakes_.Services());
    next.Start();
    next.OpenInstall(PickerId::kStart, "/games/DCS World");
    runner.RunAll();
    EXPECT_FALSE(next.has_catalogue()) << c.error;
    EXPECT_EQ(next.ToJson()["pickers"]["start"]["error"], c.error);
  }
}

TEST(WindowTextTest, DigitsAndFolderNames) {
  EXPECT_EQ(GroupDigits(0), "0");
  EXPECT_EQ(GroupDigits(999), "999");
  EXPECT_EQ(GroupDigits(1000), "1,000");
  EXPECT_EQ(GroupDigits(1234567), "1,234,567");
  EXPECT_EQ(ProgressText({12345, 67, "x"}),
            "12,345 files checked \u00B7 67 kept");
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/me/Games/DCS World", "DCS World"},
      {"/home/me/Games/DCS World//", "DCS World"},
      {"C:\\Program Files\\Eagle Dynamics\\DCS World",
       "C:\\Program Files\\Eagle Dynamics\\DCS World"},
      {"DCS", "DCS"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallFolderName(c.path), c.name);
}

}  // namespace
}  // namespace stickwise
